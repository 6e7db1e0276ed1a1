#include "support/paths.h"

#include <climits>
#include <cstdlib>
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
    std::string myData = "..";   // folder holding text.txt and rooms/
    std::string mySaveDir = ".";
    std::string myConfig = "../korbalund.cfg";
    std::string myUserDir;       // empty: from the environment
};

LAYOUT theLayout;

std::string realPath(const std::string &path)
{
    char buf[PATH_MAX];
    if (path.empty() || !realpath(path.c_str(), buf))
        return std::string();
    return buf;
}

bool holdsData(const std::string &dir)
{
    return fileio_isregular(fileio_join(dir, "text.txt").c_str()) &&
           fileio_exists(fileio_join(dir, "rooms").c_str());
}

std::string envUserDir()
{
    return fileio_join(paths_xdgdir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                                    ".local/share"), "korbalund");
}

std::string envConfigDir()
{
    return fileio_join(paths_xdgdir(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                    ".config"), "korbalund");
}
}

std::string
paths_xdgdir(const char *xdgvalue, const char *home, const char *fallback)
{
    // Only an absolute value counts; an unset, empty or relative one falls back to the default.
    if (xdgvalue && xdgvalue[0] == '/')
        return xdgvalue;
    std::string h = home && home[0] ? home : "/tmp";
    return fileio_join(h, fallback);
}

bool
paths_init(const PATHS_OPTIONS &options, std::string *why)
{
    theLayout = LAYOUT();
    std::string exe = realPath(options.myExe);
    if (exe.empty())
        exe = realPath("/proc/self/exe");
    std::string exeDir = fileio_dirname(exe);
    std::string buildDir = realPath(KORBALUND_BUILD_DIR);
    bool inBuildTree = !buildDir.empty() && exeDir == buildDir;

    if (!options.myUserDir.empty())
        theLayout.myUserDir = options.myUserDir;

    if (inBuildTree && options.myUserDir.empty() && options.myDataDir.empty() && holdsData("..")) {
        theLayout.myWorking = true;
    } else {
        theLayout.myWorking = false;
        std::string data;
        if (!options.myDataDir.empty())
            data = options.myDataDir;
        else if (holdsData(fileio_join(exeDir, "../share/games/korbalund")))
            data = fileio_join(exeDir, "../share/games/korbalund");
        else if (holdsData(fileio_join(exeDir, "../share/korbalund")))
            data = fileio_join(exeDir, "../share/korbalund");
        else if (inBuildTree)
            data = buildDir;
        else
            data = exeDir;
        theLayout.myData = data;
        theLayout.mySaveDir = paths_userdir();
        std::string configDir = options.myUserDir.empty() ? envConfigDir() : options.myUserDir;
        theLayout.myConfig = fileio_join(configDir, "korbalund.cfg");
        if (!fileio_mkdirs(configDir, 0700)) {
            if (why)
                *why = "cannot make the folder " + configDir;
            return false;
        }
    }
    if (!fileio_mkdirs(paths_userdir(), 0700)) {
        if (why)
            *why = "cannot make the folder " + paths_userdir();
        return false;
    }
    return true;
}

void
paths_reset()
{
    theLayout = LAYOUT();
}

bool paths_workinglayout() { return theLayout.myWorking; }

std::string paths_text() { return fileio_join(theLayout.myData, "text.txt"); }
std::string paths_rooms() { return fileio_join(theLayout.myData, "rooms"); }
std::string paths_config() { return theLayout.myConfig; }
std::string paths_save() { return fileio_join(theLayout.mySaveDir, "korbalund.sav"); }
std::string paths_savememory() { return fileio_join(theLayout.mySaveDir, "korbalund.mem"); }
std::string paths_saverecording() { return fileio_join(theLayout.mySaveDir, "korbalund.rec"); }
std::string paths_savelock() { return fileio_join(theLayout.mySaveDir, "korbalund.lock"); }

std::vector<std::string>
paths_savefiles()
{
    return {paths_save(), paths_savememory(), paths_saverecording()};
}

std::string
paths_userdir()
{
    return theLayout.myUserDir.empty() ? envUserDir() : theLayout.myUserDir;
}

std::string paths_userrooms() { return fileio_join(paths_userdir(), "rooms"); }

std::string
paths_userfile(const std::string &name)
{
    return fileio_join(paths_userdir(), name);
}

std::string paths_hall() { return paths_userfile("hall.txt"); }
