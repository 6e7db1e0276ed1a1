#include "ui/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <grp.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/helpers/asplayer.h"
#include "tests/helpers/testgame.h"

namespace
{

class ConfigFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        myDir = myFolder.path();
        myPath = myFolder.file("korbalund.cfg");
    }
    void write(const std::string &text) { std::ofstream(myPath, std::ios::binary) << text; }
    std::string read() const
    {
        std::ifstream in(myPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void expectDefaults(const CONFIG &c)
    {
        EXPECT_TRUE(c.myDynamicCoins);
        EXPECT_FALSE(c.myFullScreen);
        EXPECT_FALSE(c.myMusicEnable);
        EXPECT_STREQ(c.myMusicFile, "");
        EXPECT_EQ(c.myMusicVolume, 0);
    }

    TESTGAME_FOLDER myFolder{TESTGAME_FOLDER::STAY};
    std::string myDir, myPath;
};

TEST_F(ConfigFile, SaveWritesTheFiveSettingsInOrder)
{
    CONFIG c;
    c.setDefaults();
    c.myDynamicCoins = false;
    c.myFullScreen = true;
    c.myMusicEnable = true;
    c.myMusicVolume = 42;
    c.save(myPath.c_str());
    EXPECT_EQ(read(), "coins\n{\n    dynamic = false\n}\n\n"
                      "music\n{\n    enable = true\n    file = \"\"\n    volume = 42\n}\n\n"
                      "screen\n{\n    full = true\n}\n\n");
}

TEST_F(ConfigFile, SaveThenLoadGivesTheSameValues)
{
    write("coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = true\n"
          "    file = \"tunes/a \\\"b\\\".ogg\"\n    volume = 7\n}\n\nscreen\n{\n    full = "
          "true\n}\n\n");
    CONFIG a;
    ASSERT_TRUE(a.load(myPath.c_str()));
    EXPECT_FALSE(a.myDynamicCoins);
    EXPECT_TRUE(a.myMusicEnable);
    EXPECT_STREQ(a.myMusicFile, "tunes/a \"b\".ogg");
    EXPECT_EQ(a.myMusicVolume, 7);
    EXPECT_TRUE(a.myFullScreen);

    a.save(myPath.c_str());
    CONFIG b;
    ASSERT_TRUE(b.load(myPath.c_str()));
    EXPECT_EQ(b.myDynamicCoins, a.myDynamicCoins);
    EXPECT_EQ(b.myMusicEnable, a.myMusicEnable);
    EXPECT_STREQ(b.myMusicFile, a.myMusicFile);
    EXPECT_EQ(b.myMusicVolume, a.myMusicVolume);
    EXPECT_EQ(b.myFullScreen, a.myFullScreen);
}

TEST_F(ConfigFile, MissingFileGivesDefaults)
{
    CONFIG c;
    // No file is not an error, unlike a bad one, for which load returns false.
    EXPECT_TRUE(c.load(myPath.c_str()));
    expectDefaults(c);
}

TEST_F(ConfigFile, MalformedFilesGiveDefaultsWithoutEndingTheGame)
{
    const char *cases[] = {
        "coins\n{\n    dynamic = maybe\n}\n",
        "coins\n{\n    dynamic = false\n",
        "screen { full = true } music { enable = true }\n",
        "\x01\x02\xff\xfe{{{{}}}}\"unterminated",
        "music\n{\n    enable = false\n    file = \"x\"\n    volume = notanumber\n}\n",
        "weather\n{\n    snow = true\n}\n",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        write(text);
        CONFIG c;
        c.myFullScreen = true;
        EXPECT_FALSE(c.load(myPath.c_str()));
        expectDefaults(c);
    }
}

// The settings as the game wrote them before this reader, each exactly as CONFIG::save wrote it.
TEST_F(ConfigFile, FilesWrittenByEarlierGamesReadBackExactly)
{
    struct CASE
    {
        const char *what;
        std::string text;
        bool coins, music, full;
        const char *file;
        int volume, w, h;
    };
    const CASE cases[] = {
        {"defaults",
         "coins\n{\n    dynamic = true\n}\n\nmusic\n{\n    enable = false\n    file = \"\"\n"
         "    volume = 0\n}\n\nscreen\n{\n    full = false\n}\n\n",
         true, false, false, "", 0, 0, 0},
        {"changed, with a window size",
         "coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = true\n"
         "    file = \"music/Ballad of the \\\"Smith\\\" C:\\\\x.ogg\"\n    volume = -40\n}\n\n"
         "screen\n{\n    full = true\n    width = 1280\n    height = 1000\n}\n\n",
         false, true, true, "music/Ballad of the \"Smith\" C:\\x.ogg", -40, 1280, 1000},
        {"any order, comments and blank lines",
         "// the player's notes\nscreen { height = 600 full = true width = 800 }\n/* music\n   "
         "below */\n"
         "\n\nmusic\n{\n    volume = 7 // loud\n    file=\"\xc3\xa9t\xc3\xa9.ogg\"\n    enable = "
         "true\n}\r\n"
         "coins\n{\n  /* */ dynamic = false\n}",
         false, true, true, "\xc3\xa9t\xc3\xa9.ogg", 7, 800, 600},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        CONFIG config;
        ASSERT_TRUE(config.load(myPath.c_str()));
        EXPECT_EQ(config.myDynamicCoins, c.coins);
        EXPECT_EQ(config.myMusicEnable, c.music);
        EXPECT_EQ(config.myFullScreen, c.full);
        EXPECT_STREQ(config.myMusicFile, c.file);
        EXPECT_EQ(config.myMusicVolume, c.volume);
        EXPECT_EQ(config.myWindowWidth, c.w);
        EXPECT_EQ(config.myWindowHeight, c.h);
    }
}

// Only what the game writes is read: every other text is refused whole, with the defaults and
// one line on standard error, and the game starts.  The first case crashed libtcod's parser.
TEST_F(ConfigFile, AnythingButTheGamesOwnSettingsIsRefused)
{
    const std::string good =
        "coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = true\n    file = \"a\"\n"
        "    volume = 3\n}\n\nscreen\n{\n    full = true\n}\n\n";
    const std::string cases[] = {
        "coins\n{\n    dice roll = 3d6\n    dynamic = false\n}\n" + good.substr(29),
        good + "weather\n{\n    snow = true\n}\n",
        good + "coins\n{\n    colour = true\n}\n",
        good + "coins\n{\n    dynamic = true\n}\n",
        "music \"theme\"\n{\n    enable = true\n    file = \"a\"\n    volume = 3\n}\ncoins { "
        "dynamic = true }\n"
        "screen { full = true }\n",
        "coins { dynamic = 1 }\nmusic { enable = true file = \"a\" volume = 3 }\nscreen { full = "
        "true }\n",
        "coins { dynamic = true }\nmusic { enable = true file = a volume = 3 }\nscreen { full = "
        "true }\n",
        "coins { dynamic = true }\nmusic { enable = true file = \"a\" volume = 0x10 }\nscreen { "
        "full = true }\n",
        "coins { dynamic = true }\nmusic { enable = true file = \"a\" volume = 99999999999 "
        "}\nscreen { full = true }\n",
        "coins { dynamic = true }\nmusic { enable = true file = \"a\" volume = \"3\" }\nscreen { "
        "full = true }\n",
        "coins { dynamic = true }\nmusic { enable = true file = \"a\\q\" volume = 3 }\nscreen { "
        "full = true }\n",
        "coins { dynamic = true }\nmusic { enable = true file = \"a\nb\" volume = 3 }\nscreen { "
        "full = true }\n",
        "coins { dynamic = true }\nmusic { enable = true file = \"a\\x00\" volume = 3 }\nscreen { "
        "full = true }\n",
        good + "/* not closed",
        good + "screen {",
        good + "}",
        "coins { dynamic = true }\nmusic { enable = true volume = 3 }\nscreen { full = true }\n",
        good.substr(0, good.size() - 5),
        good + std::string(70000, ' '),
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE(text.substr(0, 120));
        write(text);
        CONFIG c;
        c.myFullScreen = true;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.load(myPath.c_str()));
        std::string err = testing::internal::GetCapturedStderr();
        expectDefaults(c);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(myPath), std::string::npos) << err;
    }
}

// A name holding line breaks, tabs and other control characters is written escaped and reads
// back as it was.
TEST_F(ConfigFile, MusicFileNameWithLineBreaksReadsBackAsItWas)
{
    const char *names[] = {"two\nlines.ogg",   "cr\r\nlf",  "tab\there",
                           "bell\x07\x1f\x7f", "\\\"\\n\"", ""};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        CONFIG a;
        a.setDefaults();
        a.myMusicFile = name;
        ASSERT_TRUE(a.save(myPath.c_str()));
        const std::string text = read();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17) << "one line per setting";
        CONFIG b;
        ASSERT_TRUE(b.load(myPath.c_str()));
        EXPECT_STREQ(b.myMusicFile, name);
    }
}

// The settings go through a fresh temporary of their own: a folder planted where the old fixed
// temporary name was does not stop the write.
TEST_F(ConfigFile, WrittenThroughAFreshTemporary)
{
    ASSERT_EQ(mkdir((myPath + ".new").c_str(), 0700), 0);
    // Old content, so that finding the new volume shows the file was really replaced.
    write("old");
    CONFIG c;
    c.setDefaults();
    c.myMusicVolume = 9;
    EXPECT_TRUE(c.save(myPath.c_str()));
    EXPECT_NE(read().find("volume = 9"), std::string::npos);
}

// A configuration behind a symlink is written where the link points; the link stays.
TEST_F(ConfigFile, SymlinkedFileIsWrittenThroughTheLink)
{
    std::string real = myDir + "/dotfiles.cfg";
    std::ofstream(real) << "old";
    ASSERT_EQ(symlink(real.c_str(), myPath.c_str()), 0);
    CONFIG c;
    c.setDefaults();
    EXPECT_TRUE(c.save(myPath.c_str()));
    struct stat st;
    // lstat looks at the link itself where stat would follow it, so a link replaced by an ordinary
    // file shows here.
    ASSERT_EQ(lstat(myPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Opening myPath follows the link, so this text comes from the file it points to.
    EXPECT_NE(read().find("dynamic = true"), std::string::npos);
}

// The player's damaged file is not lost when the settings are written at exit.
TEST_F(ConfigFile, DamagedFileIsKeptAsideWhenTheSettingsAreWritten)
{
    write("screen { full = sometimes }\n");
    CONFIG c;
    testing::internal::CaptureStderr();
    // The refused load comes first, as at a real start, and the same object is then saved.
    EXPECT_FALSE(c.load(myPath.c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(c.save(myPath.c_str()));
    std::ifstream aside(myPath + ".damaged");
    std::stringstream ss;
    ss << aside.rdbuf();
    // The player's text has to be kept to the letter, so that it can still be mended by hand.
    EXPECT_EQ(ss.str(), "screen { full = sometimes }\n");
    // A new object reads the file just written, which shows that the next start no longer meets
    // the damage.
    CONFIG d;
    EXPECT_TRUE(d.load(myPath.c_str()));
}

// Damaged files are kept by the rule every damaged file of the game is kept by: a second one
// does not replace the first.  The window is told, once.
TEST_F(ConfigFile, EveryDamagedFileIsKeptAndTold)
{
    for (const char *text : {"first damaged\n", "second damaged\n"}) {
        write(text);
        CONFIG c;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.load(myPath.c_str()));
        testing::internal::GetCapturedStderr();
        std::string notice = c.takeNotice();
        EXPECT_NE(notice.find("is damaged"), std::string::npos) << notice;
        EXPECT_NE(notice.find(myPath + ".damaged"), std::string::npos) << notice;
        EXPECT_EQ(c.takeNotice(), "");
        EXPECT_TRUE(c.save(myPath.c_str()));
    }
    std::ifstream newest(myPath + ".damaged"), older(myPath + ".damaged.1");
    std::stringstream a, b;
    a << newest.rdbuf();
    b << older.rdbuf();
    EXPECT_EQ(a.str(), "second damaged\n");
    EXPECT_EQ(b.str(), "first damaged\n");
    CONFIG good;
    EXPECT_TRUE(good.load(myPath.c_str()));
    EXPECT_EQ(good.takeNotice(), "");
}

// A damaged file behind the player's own link is kept aside in the game's folder, as the link;
// nothing is written beside the file it points to, which stays as it was.
TEST_F(ConfigFile, ADamagedFileBehindALinkIsKeptInTheGamesFolder)
{
    const std::string dotfiles = myDir + "/dotfiles";
    ASSERT_EQ(mkdir(dotfiles.c_str(), 0700), 0);
    std::ofstream(dotfiles + "/korbalund.cfg") << "screen { full = sometimes }\n";
    ASSERT_EQ(symlink((dotfiles + "/korbalund.cfg").c_str(), myPath.c_str()), 0);
    CONFIG c;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.load(myPath.c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(c.save(myPath.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(myPath + ".damaged"));
    EXPECT_FALSE(std::filesystem::exists(dotfiles + "/korbalund.cfg.damaged"));
    std::ifstream kept(dotfiles + "/korbalund.cfg");
    std::stringstream ss;
    ss << kept.rdbuf();
    EXPECT_EQ(ss.str(), "screen { full = sometimes }\n");
    CONFIG d;
    EXPECT_TRUE(d.load(myPath.c_str()));
}

// Whole numbers are read by the game's one number reader: the full range of an int, nothing
// beyond it, and nothing that is not all digits.
TEST_F(ConfigFile, NumbersAreReadWithTheirBounds)
{
    struct CASE
    {
        const char *volume;
        bool ok;
        int value;
    };
    const CASE cases[] = {
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"0", true, 0},
        {"-0", true, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"1.5", false, 0},
        {"12abc", false, 0},
        {"-", false, 0},
        {"--1", false, 0},
        {"1-2", false, 0},
        {"+3", false, 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.volume);
        write(
            std::string("coins { dynamic = true }\nmusic { enable = true file = \"a\" volume = ") +
            c.volume + " }\nscreen { full = true }\n");
        CONFIG config;
        testing::internal::CaptureStderr();
        EXPECT_EQ(config.load(myPath.c_str()), c.ok);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(config.myMusicVolume, c.value);
    }
}

// A pipe or a device where the file should be is not waited on: the defaults, and the game
// starts.  (Reading it once blocked the start for ever.)
TEST_F(ConfigFile, PipeAsTheFileDoesNotStopTheStart)
{
    ASSERT_EQ(mkfifo(myPath.c_str(), 0600), 0);
    // Runs in a child process, because opening a pipe that has no writer can wait for ever. The
    // alarm then kills the child, and death by signal is not the exit with 0 asked for here. The
    // child gives 0 only if load refused, the pipe is still a pipe after save, and the coins
    // setting has its default.
    EXPECT_EXIT(
        {
            alarm(5);
            CONFIG c;
            bool ok = c.load(myPath.c_str());
            c.save(myPath.c_str());
            struct stat st;
            bool still = lstat(myPath.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
            std::exit(!ok && still && c.myDynamicCoins ? 0 : 1);
        },
        testing::ExitedWithCode(0), "cannot be read");
}

// Root ignores file modes, so the player is played by an unprivileged user when the tests run
// as root.
void becomeThePlayer()
{
    if (geteuid() != 0)
        return;
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0)
        _exit(3);
}

// A file the player made read-only is left as it is.
TEST_F(ConfigFile, ReadOnlyFileIsLeftUntouched)
{
    ASSERT_EQ(chmod(myDir.c_str(), 0777), 0);
    write("coins { dynamic = false }\nmusic { enable = true file = \"mine\" volume = 5 }\nscreen { "
          "full = true }\n");
    const std::string before = read();
    ASSERT_EQ(chmod(myPath.c_str(), 0444), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(myPath.c_str(), 65534, 65534), 0);
    }

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        becomeThePlayer();
        CONFIG c;
        if (!c.load(myPath.c_str()))
            _exit(4);
        c.myFullScreen = false;
        c.save(myPath.c_str());
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read(), before);
    struct stat st;
    ASSERT_EQ(stat(myPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// A folder the player cannot write to: the save says it failed, and neither the file nor a
// temporary copy of it is left in the folder.
TEST_F(ConfigFile, UnwritableFolderLeavesNothingBehind)
{
    const std::string folder = myFolder.file("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    const std::string path = folder + "/korbalund.cfg";

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        becomeThePlayer();
        CONFIG c;
        c.setDefaults();
        _exit(c.save(path.c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report its failure";
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace

namespace
{

// In a folder others may write (a shared --user folder), another user planted the settings
// file as a link to a file of the player's.  The game neither writes through it nor keeps
// anything beside the file it points to; it says so at the start and at the end.  Played as an
// unprivileged user, for whom owners count, and the planted link belongs to someone else.
TEST_F(ConfigFile, ALinkSomeoneElsePlantedIsNeverWrittenThrough)
{
    if (!asplayer_root())
        GTEST_SKIP() << "only root can plant a link as another user";
    ASSERT_EQ(chmod(myDir.c_str(), 0755), 0);
    const std::string shared = myDir + "/shared";
    const std::string home = myDir + "/home";
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_TRUE(asplayer_give(home));
    const std::string victim = home + "/notes.txt";
    const std::string notes = "the player's own notes\n";
    std::ofstream(victim) << notes;
    ASSERT_TRUE(asplayer_give(victim));
    const std::string cfg = shared + "/korbalund.cfg";

    for (bool damagedRead : {false, true}) {
        SCOPED_TRACE(damagedRead ? "the file read as damaged" : "no file read");
        ::unlink(cfg.c_str());
        ASSERT_EQ(
            symlink(damagedRead ? victim.c_str() : (home + "/missing.cfg").c_str(), cfg.c_str()),
            0);
        ASSERT_EQ(lchown(cfg.c_str(), ASPLAYER_INTRUDER, ASPLAYER_INTRUDER), 0);
        int pipeErr[2];
        ASSERT_EQ(pipe(pipeErr), 0);
        int status = asplayer_run([&] {
            dup2(pipeErr[1], 2);
            CONFIG c;
            c.load(cfg.c_str());
            std::string notice = c.takeNotice();
            if (notice.find("will not be kept") == std::string::npos ||
                notice.find(cfg) == std::string::npos)
                return 1;
            c.myMusicVolume = 5;
            return c.save(cfg.c_str()) ? 2 : 0;
        });
        close(pipeErr[1]);
        std::string err;
        char buf[512];
        for (ssize_t n; (n = ::read(pipeErr[0], buf, sizeof buf)) > 0;)
            err.append(buf, (size_t)n);
        close(pipeErr[0]);
        if (status == ASPLAYER_CANNOT)
            GTEST_SKIP() << "cannot play as an unprivileged user";
        EXPECT_EQ(status, 0) << err;
        EXPECT_NE(
            err.find("The settings are not written: " + cfg + " is a link that another user made"),
            std::string::npos)
            << err;
        std::ifstream in(victim);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), notes);
        EXPECT_FALSE(std::filesystem::exists(victim + ".damaged"));
        EXPECT_FALSE(std::filesystem::exists(home + "/missing.cfg"));
        EXPECT_TRUE(std::filesystem::is_symlink(cfg));
    }
}

}  // namespace
