#include "support/paths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "support/fileio.h"

#ifndef KORBALUND_BUILD_DIR
#define KORBALUND_BUILD_DIR ""
#endif

namespace
{
struct LAYOUT
{
    bool myWorking = true;
    std::string myData = "..";  // folder holding text.txt and rooms/
    std::string mySaveDir = ".";
    std::string myConfig = "../korbalund.cfg";
    std::string myUserDir;  // empty: from the environment
};

LAYOUT theLayout;

std::string realPath(const std::string &path)
{
    char buf[PATH_MAX];
    if (path.empty() || !realpath(path.c_str(), buf))
        return std::string();
    return buf;
}

// The folder the program lives in, with every symlink resolved.  The program itself need not
// exist (tests name one that was never built), only its folder.
std::string programFolder(const std::string &exe)
{
    std::string path = exe.empty() ? realPath("/proc/self/exe") : realPath(exe);
    if (!path.empty())
        return fileio_dirname(path);
    return exe.empty() ? std::string() : realPath(fileio_dirname(exe));
}

bool holdsData(const std::string &dir)
{
    return !dir.empty() && fileio_isregular(fileio_join(dir, "text.txt").c_str()) &&
           fileio_exists(fileio_join(dir, "rooms").c_str());
}

std::string homeFolder()
{
    const char *home = std::getenv("HOME");
    if (home && home[0])
        return home;
    if (const passwd *pw = getpwuid(getuid()))
        if (pw->pw_dir && pw->pw_dir[0])
            return pw->pw_dir;
    return std::string();
}

// The game's folder under an XDG base folder; empty when there is neither the variable nor a home.
std::string envGameDir(const char *variable, const char *fallback)
{
    std::string home = homeFolder();
    std::string base = paths_xdgdir(std::getenv(variable), home.c_str(), fallback);
    return base.empty() ? base : fileio_join(base, "korbalund");
}

std::string envUserDir()
{
    return envGameDir("XDG_DATA_HOME", ".local/share");
}
std::string envConfigDir()
{
    return envGameDir("XDG_CONFIG_HOME", ".config");
}

// The shipped data for a program outside the working-folder layout: given with --data, else
// installed beside the program (the Debian games layout or the plain one), else the build
// tree's copy when the program is the build tree's.  Empty when none holds the data.
std::string findData(const PATHS_OPTIONS &options, const std::string &exeDir, bool inBuildTree)
{
    if (!options.myDataDir.empty())
        return options.myDataDir;
    if (!exeDir.empty()) {
        for (const char *share : {"../share/games/korbalund", "../share/korbalund"}) {
            std::string dir = realPath(fileio_join(exeDir, share));
            if (holdsData(dir))
                return dir;
        }
    }
    if (inBuildTree)
        return exeDir;
    return std::string();
}

// A refused start leaves the working-folder layout behind, as before any start.
bool failWith(std::string *why, const std::string &text)
{
    theLayout = LAYOUT();
    if (why)
        *why = text;
    return false;
}
}  // namespace

std::string paths_xdgdir(const char *xdgvalue, const char *home, const char *fallback)
{
    // Only an absolute value counts; an unset, empty or relative one falls back to the default.
    if (xdgvalue && xdgvalue[0] == '/')
        return xdgvalue;
    if (!home || !home[0])
        return std::string();
    return fileio_join(home, fallback);
}

bool paths_init(const PATHS_OPTIONS &options, std::string *why)
{
    theLayout = LAYOUT();
    std::string exeDir = programFolder(options.myExe);
    std::string buildDir = realPath(KORBALUND_BUILD_DIR);
    bool inBuildTree = !buildDir.empty() && exeDir == buildDir;

    theLayout.myUserDir = options.myUserDir;
    if (paths_userdir().empty())
        return failWith(why, "no home folder to keep the game in; name one with --user DIR");

    // A program started in its build tree beside the data plays as the tests and tools do.  An
    // installed program never does, wherever it is started.
    if (inBuildTree && holdsData("..")) {
        theLayout.myWorking = true;
        if (!options.myDataDir.empty())
            theLayout.myData = options.myDataDir;
        if (!holdsData(theLayout.myData))
            return failWith(why, "the folder " + theLayout.myData +
                                     " does not hold the game's data (text.txt and rooms/)");
    } else {
        theLayout.myWorking = false;
        theLayout.myData = findData(options, exeDir, inBuildTree);
        if (theLayout.myData.empty())
            return failWith(why, "cannot find the game's data (text.txt and rooms/) beside " +
                                     (exeDir.empty() ? std::string("the program") : exeDir) +
                                     "; name the folder with --data DIR");
        if (!holdsData(theLayout.myData))
            return failWith(why, "the folder " + theLayout.myData +
                                     " does not hold the game's data (text.txt and rooms/)");
        theLayout.mySaveDir = paths_userdir();
        std::string configDir = options.myUserDir.empty() ? envConfigDir() : options.myUserDir;
        if (configDir.empty())
            return failWith(why, "no home folder for the settings; name one with --user DIR");
        theLayout.myConfig = fileio_join(configDir, "korbalund.cfg");
        if (!fileio_mkdirs(configDir, 0700))
            return failWith(why, "cannot make the folder " + configDir + " (" +
                                     std::strerror(errno) + ")");
    }
    if (!fileio_mkdirs(paths_userdir(), 0700))
        return failWith(why, "cannot make the folder " + paths_userdir() + " (" +
                                 std::strerror(errno) + ")");
    return true;
}

void paths_reset()
{
    theLayout = LAYOUT();
}

bool paths_workinglayout()
{
    return theLayout.myWorking;
}

std::string paths_text()
{
    return fileio_join(theLayout.myData, "text.txt");
}
std::string paths_rooms()
{
    return fileio_join(theLayout.myData, "rooms");
}
std::string paths_config()
{
    return theLayout.myConfig;
}
std::string paths_save()
{
    return fileio_join(theLayout.mySaveDir, "korbalund.sav");
}
std::string paths_savememory()
{
    return fileio_join(theLayout.mySaveDir, "korbalund.mem");
}
std::string paths_saverecording()
{
    return fileio_join(theLayout.mySaveDir, "korbalund.rec");
}
std::string paths_savelock()
{
    return fileio_join(theLayout.mySaveDir, "korbalund.lock");
}

std::vector<std::string> paths_savefiles()
{
    return {paths_save(), paths_savememory(), paths_saverecording()};
}

std::string paths_userdir()
{
    return theLayout.myUserDir.empty() ? envUserDir() : theLayout.myUserDir;
}

std::string paths_userrooms()
{
    return fileio_join(paths_userdir(), "rooms");
}

std::string paths_userfile(const std::string &name)
{
    return fileio_join(paths_userdir(), name);
}

std::string paths_hall()
{
    return paths_userfile("hall.txt");
}

std::string paths_chroniclename(const std::string &date, bool seedKnown, uint64_t seed, int n)
{
    std::string name =
        "chronicle-" + date + (seedKnown ? "-seed-" + std::to_string(seed) : "-game");
    if (n > 1)
        name += "-" + std::to_string(n);
    return name + ".txt";
}

std::string paths_keptrecording(uint64_t seed, int endTurn)
{
    return paths_userfile("korbalund-" + std::to_string(seed) + "-" + std::to_string(endTurn) +
                          ".rec");
}
