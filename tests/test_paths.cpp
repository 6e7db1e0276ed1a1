/*
 * Checks where the game finds its data, save, settings and per-user files by starting the path
 * rules in scratch folders and comparing the paths they give. A test lays out folders with
 * makeData and makeStart, then calls startIn, which changes the working folder and runs
 * paths_init, and reads the result through the paths_ functions. Two outcomes are told apart: the
 * working folder layout, with the save where the game was started, and a layout that keeps save
 * and settings in folders of the user. Rules, working folder and environment are shared by the
 * whole process, so the fixture sets them before each test and puts them back after it.
 */
#include "support/paths.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/helpers/testgame.h"

namespace fs = std::filesystem;

namespace
{

// A scratch folder with a home, the data laid out as the game ships it, and the game started
// from a chosen folder and program path.  The working folder and the environment are put back
// afterwards.
class PathRule : public ::testing::Test
{
protected:
    // The old folder and variables are saved before anything changes, and paths_reset comes last,
    // so a test starts with nothing left of an earlier paths_init.
    void SetUp() override
    {
        myRoot = myFolder.path();
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        myOldCwd = cwd;
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char *v = std::getenv(name);
            // The flag keeps an unset variable apart from an empty one. The value is copied, since
            // a later setenv may change the memory that getenv points to.
            mySavedEnv.push_back({name, v ? v : "", v != nullptr});
        }
        myHome = myRoot + "/home";
        fs::create_directories(myHome);
        setenv("HOME", myHome.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        paths_reset();
    }
    void TearDown() override
    {
        paths_reset();
        // A failed chdir is reported without leaving the function, so the variables are still put
        // back.
        EXPECT_EQ(chdir(myOldCwd.c_str()), 0);
        for (const SAVEDENV &e : mySavedEnv) {
            if (e.mySet)
                setenv(e.myName, e.myValue.c_str(), 1);
            else
                unsetenv(e.myName);
        }
    }

    // text.txt and rooms/ in dir, as the game reads them.
    std::string makeData(const std::string &dir)
    {
        // Makes dir as well, so the file below can be opened. Its stream is a temporary and closes
        // at the end of the statement.
        fs::create_directories(dir + "/rooms");
        std::ofstream(dir + "/text.txt") << "game::about\n    Korbalund\n#\n";
        return dir;
    }
    // A folder to start the game in; its parent holds the data when beside is set.
    std::string makeStart(const std::string &name, bool beside)
    {
        // The start folder lies one level down, so "../text.txt" from run means the text.txt that
        // makeData puts into the folder called name.
        std::string dir = myRoot + "/" + name + "/run";
        fs::create_directories(dir);
        if (beside)
            makeData(myRoot + "/" + name);
        return dir;
    }
    // Changes the folder before paths_init, which looks for the data beside the working folder.
    // Empty user and data stand for options not given. myWhy is cleared so that a message read
    // afterwards belongs to this call; a test may start several times, each start replacing the
    // last.
    bool startIn(const std::string &dir, const std::string &exe, const std::string &user = "",
                 const std::string &data = "")
    {
        EXPECT_EQ(chdir(dir.c_str()), 0);
        PATHS_OPTIONS options;
        options.myExe = exe;
        options.myUserDir = user;
        options.myDataDir = data;
        myWhy.clear();
        return paths_init(options, &myWhy);
    }
    static std::string buildTreeProgram()
    {
        return std::string(KORBALUND_BINARY_DIR) + "/korbalund";
    }
    // Resolves symlinks and "..", so that two spellings of one folder compare equal. A path that
    // does not exist comes back as given.
    static std::string real(const std::string &path)
    {
        char buf[PATH_MAX];
        return realpath(path.c_str(), buf) ? buf : path;
    }
    // Gives 0 when the path does not exist, so a check for 0700 also fails for a folder that was
    // never made.
    static unsigned mode(const std::string &path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 0777) : 0u;
    }
    // Data paths are compared through real, as they may be spelt in another way; the user's paths
    // must match as text. config is passed separately because it lies in userDir only when that
    // folder was chosen by option.
    void expectPlayerLayout(const std::string &data, const std::string &userDir,
                            const std::string &config)
    {
        EXPECT_FALSE(paths_workinglayout());
        EXPECT_EQ(real(paths_text()), real(data + "/text.txt"));
        EXPECT_EQ(real(paths_rooms()), real(data + "/rooms"));
        EXPECT_EQ(paths_userdir(), userDir);
        EXPECT_EQ(paths_save(), userDir + "/korbalund.sav");
        EXPECT_EQ(paths_savememory(), userDir + "/korbalund.mem");
        EXPECT_EQ(paths_savelock(), userDir + "/korbalund.lock");
        EXPECT_EQ(paths_config(), config);
        EXPECT_EQ(mode(userDir), 0700u);
    }

    struct SAVEDENV
    {
        const char *myName;
        std::string myValue;
        bool mySet;
    };
    std::vector<SAVEDENV> mySavedEnv;
    TESTGAME_FOLDER myFolder{TESTGAME_FOLDER::STAY};
    std::string myRoot, myHome, myOldCwd, myWhy;
};

TEST_F(PathRule, WithoutAStartEveryPathIsTheWorkingFolderLayout)
{
    EXPECT_TRUE(paths_workinglayout());
    EXPECT_EQ(paths_text(), "../text.txt");
    EXPECT_EQ(paths_rooms(), "../rooms");
    EXPECT_EQ(paths_save(), "korbalund.sav");
    EXPECT_EQ(paths_config(), "../korbalund.cfg");
    std::vector<std::string> files = paths_savefiles();
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0], paths_save());
    EXPECT_EQ(paths_userdir(), myHome + "/.local/share/korbalund");
    EXPECT_EQ(paths_userrooms(), paths_userdir() + "/rooms");
}

// The names of the files a game leaves behind come from here too, in the user's folder.
TEST_F(PathRule, ChroniclesAndKeptRecordingsAreNamedHere)
{
    struct CASE
    {
        bool known;
        uint64_t seed;
        int n;
        const char *name;
    };
    // A first file carries no number, a third ends in -3. Seed 0 is a seed like others and differs
    // from an unknown one, which gives "game". The largest 64-bit seed must come out unsigned.
    const CASE cases[] = {
        {true, 7, 1, "chronicle-2026-12-25-seed-7.txt"},
        {true, 7, 3, "chronicle-2026-12-25-seed-7-3.txt"},
        {true, 0, 1, "chronicle-2026-12-25-seed-0.txt"},
        {true, UINT64_MAX, 1, "chronicle-2026-12-25-seed-18446744073709551615.txt"},
        {false, 0, 1, "chronicle-2026-12-25-game.txt"},
        {false, 0, 2, "chronicle-2026-12-25-game-2.txt"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(paths_chroniclename("2026-12-25", c.known, c.seed, c.n), c.name);
    EXPECT_EQ(paths_keptrecording(777, 5516), paths_userdir() + "/korbalund-777-5516.rec");
    EXPECT_EQ(paths_keptrecording(4294967295ULL, 1),
              paths_userdir() + "/korbalund-4294967295-1.rec");
}

TEST_F(PathRule, BuildTreeProgramBesideTheDataUsesTheWorkingFolder)
{
    std::string start = makeStart("tree", true);
    ASSERT_TRUE(startIn(start, buildTreeProgram())) << myWhy;
    EXPECT_TRUE(paths_workinglayout());
    EXPECT_EQ(paths_text(), "../text.txt");
    EXPECT_EQ(paths_rooms(), "../rooms");
    EXPECT_EQ(paths_save(), "korbalund.sav");
    EXPECT_EQ(paths_config(), "../korbalund.cfg");
    // The user's folder is made even here: chronicles and villages live there in every layout.
    EXPECT_EQ(paths_userdir(), myHome + "/.local/share/korbalund");
    EXPECT_EQ(mode(paths_userdir()), 0700u);
    // Settings belong in ../korbalund.cfg in this layout, so no settings folder is made in the
    // home.
    EXPECT_FALSE(fs::exists(myHome + "/.config"));
}

TEST_F(PathRule, UserFolderInTheWorkingLayoutMovesOnlyTheUsersFiles)
{
    std::string start = makeStart("tree", true);
    std::string user = myRoot + "/mine";
    ASSERT_TRUE(startIn(start, buildTreeProgram(), user)) << myWhy;
    EXPECT_TRUE(paths_workinglayout());
    EXPECT_EQ(paths_save(), "korbalund.sav");
    EXPECT_EQ(paths_config(), "../korbalund.cfg");
    EXPECT_EQ(paths_userdir(), user);
    EXPECT_EQ(paths_userfile("hall.txt"), user + "/hall.txt");
    EXPECT_EQ(mode(user), 0700u);
    EXPECT_FALSE(fs::exists(myHome + "/.local"));
}

TEST_F(PathRule, BuildTreeProgramElsewhereReadsTheBuildTreesDataAndKeepsGamesPerUser)
{
    std::string start = makeStart("elsewhere", false);
    // The parent of the start folder has no data, so the folder of the program is used. The build
    // folder must therefore hold text.txt and rooms when this test runs.
    ASSERT_TRUE(startIn(start, buildTreeProgram())) << myWhy;
    expectPlayerLayout(KORBALUND_BINARY_DIR, myHome + "/.local/share/korbalund",
                       myHome + "/.config/korbalund/korbalund.cfg");
    EXPECT_EQ(mode(myHome + "/.config/korbalund"), 0700u);
    EXPECT_TRUE(fs::is_empty(start));
}

TEST_F(PathRule, InstalledProgramFindsItsShareFolderAndNeverTakesTheWorkingLayout)
{
    struct CASE
    {
        const char *myBin;
        const char *myShare;
    };
    // The share folder follows from the program's path. In the second round the first round's data
    // still exists under usr/share, yet usr/local/share must be chosen.
    const CASE cases[] = {
        {"usr/games", "usr/share/games/korbalund"},
        {"usr/local/bin", "usr/local/share/korbalund"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.myBin);
        std::string prefix = myRoot + "/" + c.myBin;
        fs::create_directories(prefix);
        std::ofstream(prefix + "/korbalund") << "#!/bin/sh\n";
        std::string data = makeData(myRoot + "/" + c.myShare);
        // Started where a build tree's layout would be: the parent holds text.txt and rooms/.
        std::string start = makeStart("tree", true);
        ASSERT_TRUE(startIn(start, prefix + "/korbalund")) << myWhy;
        expectPlayerLayout(data, myHome + "/.local/share/korbalund",
                           myHome + "/.config/korbalund/korbalund.cfg");
        EXPECT_TRUE(fs::is_empty(start));
    }
}

TEST_F(PathRule, InstalledProgramFollowsASymlinkToItsOwnFolder)
{
    fs::create_directories(myRoot + "/usr/games");
    std::ofstream(myRoot + "/usr/games/korbalund") << "#!/bin/sh\n";
    std::string data = makeData(myRoot + "/usr/share/games/korbalund");
    fs::create_directories(myRoot + "/bin");
    // No data lies near the bin folder, so the start succeeds only if the link is followed to
    // usr/games and the share folder is found from there.
    fs::create_symlink(myRoot + "/usr/games/korbalund", myRoot + "/bin/korbalund");
    ASSERT_TRUE(startIn(makeStart("elsewhere", false), myRoot + "/bin/korbalund")) << myWhy;
    EXPECT_EQ(real(paths_text()), real(data + "/text.txt"));
}

TEST_F(PathRule, DataFolderOption)
{
    fs::create_directories(myRoot + "/usr/games");
    std::string exe = myRoot + "/usr/games/korbalund";
    std::string data = makeData(myRoot + "/mydata");
    std::string start = makeStart("elsewhere", false);

    // Nothing installed beside the program: refused with a pointer to --data.
    EXPECT_FALSE(startIn(start, exe));
    EXPECT_NE(myWhy.find("--data"), std::string::npos) << myWhy;
    // A refused start leaves the working folder layout in force and makes no folder in the home.
    EXPECT_TRUE(paths_workinglayout());
    EXPECT_FALSE(fs::exists(myHome + "/.config"));
    EXPECT_FALSE(fs::exists(myHome + "/.local"));

    ASSERT_TRUE(startIn(start, exe, "", data)) << myWhy;
    expectPlayerLayout(data, myHome + "/.local/share/korbalund",
                       myHome + "/.config/korbalund/korbalund.cfg");

    // Given to a build tree's program beside the data, --data still names the data.
    ASSERT_TRUE(startIn(makeStart("tree", true), buildTreeProgram(), "", data)) << myWhy;
    EXPECT_TRUE(paths_workinglayout());
    EXPECT_EQ(paths_text(), data + "/text.txt");
    EXPECT_EQ(paths_save(), "korbalund.sav");

    // A folder without the data is refused, naming it.
    EXPECT_FALSE(startIn(start, exe, "", myRoot + "/home"));
    EXPECT_NE(myWhy.find(myRoot + "/home"), std::string::npos) << myWhy;
}

TEST_F(PathRule, UserFolderOptionHoldsSaveAndSettings)
{
    std::string data = makeData(myRoot + "/mydata");
    std::string user = myRoot + "/some/deep/user";
    // Both variables name usable folders, to show that the user folder option outranks them: save
    // and settings go to one folder and neither XDG folder is made. The parents some and deep are
    // made on the way.
    setenv("XDG_DATA_HOME", (myRoot + "/xdgdata").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (myRoot + "/xdgconfig").c_str(), 1);
    ASSERT_TRUE(startIn(makeStart("elsewhere", false), buildTreeProgram(), user, data)) << myWhy;
    expectPlayerLayout(data, user, user + "/korbalund.cfg");
    EXPECT_FALSE(fs::exists(myRoot + "/xdgdata"));
    EXPECT_FALSE(fs::exists(myRoot + "/xdgconfig"));
}

TEST_F(PathRule, UserFolderThatCannotBeMadeIsRefused)
{
    // A plain file stands where a parent folder is needed, so making the folder fails with
    // ENOTDIR, and the system's words for that end the message.
    std::ofstream(myRoot + "/afile") << "x";
    EXPECT_FALSE(
        startIn(makeStart("elsewhere", false), buildTreeProgram(), myRoot + "/afile/user"));
    EXPECT_NE(myWhy.find("cannot make the folder " + myRoot + "/afile/user (Not a directory)"),
              std::string::npos)
        << myWhy;
}

// XDG_DATA_HOME and XDG_CONFIG_HOME: only an absolute value counts.
TEST_F(PathRule, XdgVariables)
{
    struct CASE
    {
        const char *myName;
        const char *myValue;  // null: unset
        bool myTaken;
    };
    const CASE cases[] = {
        {"set", "/ABS", true},
        {"unset", nullptr, false},
        {"empty", "", false},
        {"relative", "relative/dir", false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.myName);
        std::string dataValue, configValue;
        if (c.myValue) {
            // "/ABS" marks an absolute value and is replaced by a folder under myRoot, so the test
            // makes nothing outside it. An empty string has 0 as its first character and is passed
            // on unchanged.
            dataValue = c.myValue[0] == '/' ? myRoot + "/xdgdata" : c.myValue;
            configValue = c.myValue[0] == '/' ? myRoot + "/xdgconfig" : c.myValue;
            setenv("XDG_DATA_HOME", dataValue.c_str(), 1);
            setenv("XDG_CONFIG_HOME", configValue.c_str(), 1);
        } else {
            // The round before has set both variables, so without this its values would be tested
            // again.
            unsetenv("XDG_DATA_HOME");
            unsetenv("XDG_CONFIG_HOME");
        }
        std::string start = makeStart("elsewhere", false);
        ASSERT_TRUE(startIn(start, buildTreeProgram())) << myWhy;
        std::string user =
            c.myTaken ? dataValue + "/korbalund" : myHome + "/.local/share/korbalund";
        std::string config = c.myTaken ? configValue + "/korbalund/korbalund.cfg"
                                       : myHome + "/.config/korbalund/korbalund.cfg";
        expectPlayerLayout(KORBALUND_BINARY_DIR, user, config);
        // A relative value never makes a folder where the game was started.
        EXPECT_TRUE(fs::is_empty(start));
    }
}

// The same rule without any folders: a value starting with / wins, even with no home. Otherwise
// the default is joined to the home by a single slash, also when the home ends in one; with
// neither, the result is empty.
TEST(PathXdg, BaseFolderFromValueHomeAndDefault)
{
    EXPECT_EQ(paths_xdgdir("/x/data", "/home/s", ".local/share"), "/x/data");
    EXPECT_EQ(paths_xdgdir(nullptr, "/home/s", ".local/share"), "/home/s/.local/share");
    EXPECT_EQ(paths_xdgdir("", "/home/s", ".config"), "/home/s/.config");
    EXPECT_EQ(paths_xdgdir("rel", "/home/s", ".config"), "/home/s/.config");
    EXPECT_EQ(paths_xdgdir("./rel", "/home/s/", ".config"), "/home/s/.config");
    EXPECT_EQ(paths_xdgdir("/x", nullptr, ".config"), "/x");
    EXPECT_EQ(paths_xdgdir(nullptr, "", ".config"), "");
}

}  // namespace
