#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/fileio.h"
#include "tests/helpers/asplayer.h"
#include "tests/helpers/testgame.h"

namespace
{

class FileIo : public testing::Test
{
protected:
    std::string path(const char *name) const { return myDir + "/" + name; }

    void spit(const std::string &p, const std::string &data)
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the next line can read it.
        std::ofstream(p, std::ios::binary) << data;
    }

    TESTGAME_FOLDER myFolder{TESTGAME_FOLDER::STAY};
    std::string myDir = myFolder.path();
};

}  // namespace

// Only regular files are read: a FIFO would block the open, a directory or device is no file.
TEST_F(FileIo, OnlyRegularFilesOpen)
{
    spit(path("plain"), "abc");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/dev/zero", path("zero").c_str()), 0);
    ASSERT_EQ(symlink(path("plain").c_str(), path("link").c_str()), 0);

    struct CASE
    {
        const char *name;
        bool opens;
    };
    const CASE cases[] = {
        {"plain", true},   {"link", true},  {"fifo", false},
        {"folder", false}, {"zero", false}, {"missing", false},
    };
    for (const CASE &c : cases) {
        std::FILE *fp = fileio_fopenread(path(c.name).c_str());
        EXPECT_EQ(fp != nullptr, c.opens) << c.name;
        if (fp)
            std::fclose(fp);
        std::string bytes;
        EXPECT_EQ(fileio_readall(path(c.name).c_str(), bytes, 100), c.opens) << c.name;
    }
}

TEST_F(FileIo, ReadAllRefusesWhatIsTooLarge)
{
    spit(path("big"), std::string(1000, 'x'));
    std::string bytes, why;
    // The bound is inclusive: 1000 bytes fit a bound of 1000 and fail one of 999.
    EXPECT_TRUE(fileio_readall(path("big").c_str(), bytes, 1000));
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_FALSE(fileio_readall(path("big").c_str(), bytes, 999, &why));
    EXPECT_EQ(why, "it is too large");
}

// A line longer than the bound stops the reader after the bound, never after the whole line.
TEST_F(FileIo, LinesAreReadWithABound)
{
    // The last line has no newline and must still be returned.
    spit(path("lines"), "one\n" + std::string(50, 'y') + "\nthree");
    std::FILE *fp = fileio_fopenread(path("lines").c_str());
    ASSERT_NE(fp, nullptr);
    std::string line;
    bool toolong = false;
    ASSERT_TRUE(fileio_readline(fp, line, 10, toolong));
    EXPECT_EQ(line, "one");
    EXPECT_FALSE(toolong);
    ASSERT_TRUE(fileio_readline(fp, line, 10, toolong));
    EXPECT_TRUE(toolong);
    EXPECT_EQ(line.size(), 10u);
    std::fclose(fp);

    // The first pass stopped inside the long line, so the file is opened again. With a bound of
    // 100 the 50 y's fit and all three lines come back.
    fp = fileio_fopenread(path("lines").c_str());
    ASSERT_NE(fp, nullptr);
    std::vector<std::string> got;
    while (fileio_readline(fp, line, 100, toolong))
        got.push_back(line);
    std::fclose(fp);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], "three");
}

// The new contents replace the old only once complete; a symlink planted where a temporary
// could go is never written through.
TEST_F(FileIo, AtomicWriteReplacesWholeOrNotAtAll)
{
    const std::string target = path("save");
    spit(path("victim"), "victim");
    // If the write went through this link, "first" would land in the victim file.
    ASSERT_EQ(symlink(path("victim").c_str(), (target + ".tmp").c_str()), 0);
    ASSERT_TRUE(fileio_writeatomic(target.c_str(), "first", nullptr, 0600));
    std::string bytes;
    ASSERT_TRUE(fileio_readall(target.c_str(), bytes, 100));
    EXPECT_EQ(bytes, "first");
    ASSERT_TRUE(fileio_readall(path("victim").c_str(), bytes, 100));
    EXPECT_EQ(bytes, "victim");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file size limit fails the write half way; the old contents stay, no temporary is left.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // The limit of 16 bytes lies below the 100 to be written, so the write cannot finish.
    small.rlim_cur = 16;
    // By default SIGXFSZ kills the process. Once it is ignored, the write returns an error that
    // the function can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    bool ok = fileio_writeatomic(target.c_str(), std::string(100, 'z'), &why);
    // The limit holds for the whole process, so it is lifted before the results are checked and
    // files are used again.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(why.empty());
    ASSERT_TRUE(fileio_readall(target.c_str(), bytes, 100));
    EXPECT_EQ(bytes, "first");
    // The three names are the victim, the planted link and the target.
    std::string cmd = "test $(ls " + myDir + " | wc -l) -eq 3";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "a temporary was left behind";

    // A folder that does not exist is a failed write, not a crash.
    EXPECT_FALSE(fileio_writeatomic(path("none/save").c_str(), "x", &why));
}

TEST(FileIoNames, FoldersAndJoins)
{
    struct CASE
    {
        const char *path;
        const char *dir;
    };
    const CASE cases[] = {
        {"korbalund.sav", "."},
        {"run/korbalund.sav", "run"},
        {"/korbalund.sav", "/"},
        {"/a/b/c", "/a/b"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(fileio_dirname(c.path), c.dir) << c.path;
    EXPECT_EQ(fileio_join(".", "x"), "x");
    EXPECT_EQ(fileio_join("a/", "x"), "a/x");
    EXPECT_EQ(fileio_join("a", "x"), "a/x");
}

TEST_F(FileIo, FoldersAreMadeWithTheirParents)
{
    const std::string deep = path("a/b/c");
    EXPECT_TRUE(fileio_mkdirs(deep, 0700));
    struct stat st;
    ASSERT_EQ(stat(deep.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder that is already there counts as success, but a plain file of that name does not.
    EXPECT_TRUE(fileio_mkdirs(deep, 0700));
    spit(path("file"), "x");
    EXPECT_FALSE(fileio_mkdirs(path("file"), 0700));
}

namespace
{

std::string slurp(const std::string &p)
{
    std::string bytes;
    fileio_readall(p.c_str(), bytes, 1 << 20);
    return bytes;
}

bool present(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

}  // namespace

// Every damaged file is kept by one rule: the newest as ".damaged", the ones before it moved up
// to ".damaged.1" ... ".damaged.9", ten at most, the oldest going.
TEST_F(FileIo, DamagedFilesAreKeptTenDeepNewestFirst)
{
    const std::string file = path("hall.txt");
    const int kept = FILEIO_MAXDAMAGED + 3;
    for (int i = 0; i < kept; i++) {
        spit(file, "damaged " + std::to_string(i));
        std::string as;
        ASSERT_TRUE(fileio_keepdamaged(file, &as)) << i;
        EXPECT_EQ(as, file + ".damaged");
        EXPECT_FALSE(present(file));
    }
    for (int n = 0; n < FILEIO_MAXDAMAGED; n++)
        EXPECT_EQ(slurp(fileio_damagedpath(file, n)), "damaged " + std::to_string(kept - 1 - n))
            << n;
    EXPECT_EQ(fileio_damagedpath(file, 1), file + ".damaged.1");
    EXPECT_FALSE(present(fileio_damagedpath(file, FILEIO_MAXDAMAGED)));

    // Nothing there is nothing to keep.
    std::string why;
    EXPECT_FALSE(fileio_keepdamaged(file, nullptr, &why));
    EXPECT_EQ(why, "No such file or directory");
}

// Files kept together keep matching numbers, also when one of them was missing once.
TEST_F(FileIo, AGroupOfDamagedFilesKeepsItsNumbersTogether)
{
    const std::vector<std::string> group = {path("korbalund.sav"), path("korbalund.mem")};
    for (int i = 0; i < 3; i++) {
        spit(group[0], "save " + std::to_string(i));
        if (i != 1)
            spit(group[1], "memory " + std::to_string(i));
        ASSERT_TRUE(fileio_keepdamaged(group));
    }
    EXPECT_EQ(slurp(fileio_damagedpath(group[0], 0)), "save 2");
    EXPECT_EQ(slurp(fileio_damagedpath(group[1], 0)), "memory 2");
    EXPECT_EQ(slurp(fileio_damagedpath(group[0], 1)), "save 1");
    EXPECT_FALSE(present(fileio_damagedpath(group[1], 1)));
    EXPECT_EQ(slurp(fileio_damagedpath(group[0], 2)), "save 0");
    EXPECT_EQ(slurp(fileio_damagedpath(group[1], 2)), "memory 0");
}

// A link is kept as the link, in its own folder: the file it points to and its folder are not
// touched.  A folder, too, is kept rather than removed; one that holds something and has had
// its time stops the shift, and no copy is ever written over.
TEST_F(FileIo, WhatIsKeptIsNeverOverwrittenNorFollowed)
{
    ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0700), 0);
    spit(path("elsewhere/mine.cfg"), "the player's own");
    const std::string file = path("korbalund.cfg");
    ASSERT_EQ(symlink(path("elsewhere/mine.cfg").c_str(), file.c_str()), 0);
    ASSERT_TRUE(fileio_keepdamaged(file));
    struct stat st;
    ASSERT_EQ(lstat(fileio_damagedpath(file, 0).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(path("elsewhere/mine.cfg")), "the player's own");
    EXPECT_FALSE(present(path("elsewhere/mine.cfg.damaged")));

    const std::string save = path("korbalund.sav");
    const std::string stuck = fileio_damagedpath(save, FILEIO_MAXDAMAGED - 1);
    ASSERT_EQ(mkdir(stuck.c_str(), 0700), 0);
    spit(stuck + "/inside", "x");
    for (int n = 0; n < FILEIO_MAXDAMAGED - 1; n++)
        spit(fileio_damagedpath(save, n), "copy " + std::to_string(n));
    spit(save, "newest");
    std::string why;
    EXPECT_FALSE(fileio_keepdamaged(save, nullptr, &why));
    EXPECT_NE(why.find("cannot make way"), std::string::npos) << why;
    EXPECT_EQ(slurp(save), "newest");
    for (int n = 0; n < FILEIO_MAXDAMAGED - 1; n++)
        EXPECT_EQ(slurp(fileio_damagedpath(save, n)), "copy " + std::to_string(n)) << n;
    EXPECT_EQ(slurp(stuck + "/inside"), "x");

    // An empty folder of its time goes like a file.
    ASSERT_EQ(std::remove((stuck + "/inside").c_str()), 0);
    EXPECT_TRUE(fileio_keepdamaged(save));
    EXPECT_EQ(slurp(fileio_damagedpath(save, 0)), "newest");
    EXPECT_EQ(slurp(stuck), "copy 8");
}

// Writes that a killed program left unfinished are removed; nothing else is, not even a
// player's file of a name much like them.
TEST_F(FileIo, OnlyUnfinishedWritesAreRemoved)
{
    const std::string save = path("korbalund.sav");
    spit(save, "the save");
    ASSERT_TRUE(fileio_writeatomic(path("korbalund.mem").c_str(), "memory"));
    const char *gone[] = {"korbalund.sav.writing-a8Fq2Z", "korbalund.sav.writing-000000"};
    const char *stay[] = {"korbalund.sav.backup",         "korbalund.sav.damaged",
                          "korbalund.sav.playing",        "korbalund.sav.writing-toolong",
                          "korbalund.sav.writing-a-b_c.", "korbalund.mem.writing-a8Fq2Z",
                          "other.writing-a8Fq2Z"};
    for (const char *name : gone)
        spit(path(name), "half a save");
    for (const char *name : stay)
        spit(path(name), "kept");
    ASSERT_EQ(mkdir(path("korbalund.sav.writing-Folder").c_str(), 0700), 0);
    EXPECT_EQ(fileio_removeunfinished(save), 2);
    for (const char *name : gone)
        EXPECT_FALSE(present(path(name))) << name;
    for (const char *name : stay)
        EXPECT_EQ(slurp(path(name)), "kept") << name;
    EXPECT_TRUE(present(path("korbalund.sav.writing-Folder")));
    EXPECT_EQ(slurp(save), "the save");
    EXPECT_EQ(slurp(path("korbalund.mem")), "memory");
}

// A link is written through only when the player may trust it: the player's own link, in a
// folder no one else may write; each link of a chain is judged.  Any other is refused, and the
// file it points to stays as it was.  Played as an unprivileged user, for whom the owners and
// modes count.
TEST_F(FileIo, OnlyTheLinksAPlayerMayTrustAreWrittenThrough)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(chmod(myDir.c_str(), 0755), 0);
    struct FOLDER
    {
        const char *name;
        unsigned mode;
    };
    const FOLDER folders[] = {{"own", 0700}, {"open", 0777}, {"sticky", 01777}, {"group", 0770}};
    for (const FOLDER &f : folders) {
        ASSERT_EQ(mkdir(path(f.name).c_str(), 0700), 0);
        ASSERT_EQ(chmod(path(f.name).c_str(), f.mode), 0);
        ASSERT_TRUE(asplayer_give(path(f.name)));
    }
    const std::string victim = path("own/victim");
    spit(victim, "victim");
    ASSERT_TRUE(asplayer_give(victim));

    struct CASE
    {
        const char *what;
        const char *link;  // in one of the folders
        const char *to;    // where it points (relative to the link's folder, or absolute)
        bool intruder;     // made by another user
        bool followed;
    };
    const std::string victimAbs = victim;
    const CASE cases[] = {
        {"the player's link in the player's folder", "own/cfg", "victim", false, true},
        {"a link another user planted", "sticky/cfg", victimAbs.c_str(), true, false},
        {"the player's own link in a folder anyone may write", "open/cfg", victimAbs.c_str(), false,
         false},
        {"the player's own link in a sticky shared folder", "sticky/mine", victimAbs.c_str(), false,
         false},
        {"a link in a folder the group may write", "group/cfg", victimAbs.c_str(), false, false},
        {"a trusted link to an untrusted one", "own/chain", "../open/cfg", false, false},
    };
    for (const CASE &c : cases) {
        if (c.intruder && !asplayer_root())
            continue;
        ASSERT_EQ(symlink(c.to, path(c.link).c_str()), 0) << c.what;
        ASSERT_EQ(lchown(path(c.link).c_str(), c.intruder ? ASPLAYER_INTRUDER : asplayer_uid(),
                         c.intruder ? ASPLAYER_INTRUDER : asplayer_uid()),
                  0);
    }
    for (const CASE &c : cases) {
        if (c.intruder && !asplayer_root())
            continue;
        SCOPED_TRACE(c.what);
        spit(victim, "victim");
        const std::string link = path(c.link);
        int status = asplayer_run([&] {
            std::string target, why;
            bool follows = fileio_writetarget(link, target, &why);
            if (follows != c.followed || (!follows && why.find(" is a link ") == std::string::npos))
                return 1;
            bool written = fileio_writeatomic(link.c_str(), "settings", &why);
            return written == c.followed ? 0 : 2;
        });
        if (status == ASPLAYER_CANNOT)
            GTEST_SKIP() << "cannot play as an unprivileged user";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(slurp(victim), c.followed ? "settings" : "victim");
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    }
}

// A folder is locked as itself: a second lock on it is refused until the first is let go.  A
// lock file is never opened through a link.
TEST_F(FileIo, LocksAreHeldOnTheFolderAndNeverThroughALink)
{
    int first = -1, second = -1;
    ASSERT_EQ(fileio_lockfolder(myDir, first), FILEIO_LOCKED);
    EXPECT_TRUE(fileio_folderlocked(myDir));
    EXPECT_EQ(fileio_lockfolder(myDir, second), FILEIO_LOCKBUSY);
    EXPECT_EQ(second, -1);
    close(first);
    EXPECT_FALSE(fileio_folderlocked(myDir));

    spit(path("elsewhere"), "not a lock");
    ASSERT_EQ(symlink(path("elsewhere").c_str(), path("game.lock").c_str()), 0);
    std::string why;
    EXPECT_EQ(fileio_lockfile(path("game.lock"), first, &why), FILEIO_LOCKFAILED);
    EXPECT_NE(why.find("is a link"), std::string::npos) << why;
    ASSERT_EQ(std::remove(path("game.lock").c_str()), 0);
    ASSERT_EQ(fileio_lockfile(path("game.lock"), first), FILEIO_LOCKED);
    EXPECT_EQ(fileio_lockfile(path("game.lock"), second), FILEIO_LOCKBUSY);
    close(first);
    EXPECT_EQ(fileio_lockfolder(path("missing"), first, &why), FILEIO_LOCKFAILED);
}

// Appending adds all of a piece or nothing of it, so a file written line by line never ends in
// half a line, even when the disk is full; a file is continued from a given length.
TEST_F(FileIo, AppendAddsAllOrNothing)
{
    const std::string file = path("log");
    int fd = fileio_openappend(file.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fileio_append(fd, "one\n", false));
    EXPECT_TRUE(fileio_append(fd, "two\n", true));
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A size limit stops the next piece half way: it is taken back, and the next one goes in.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 12;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    bool ok = fileio_append(fd, "three and more\n", false, &why);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(why.empty());
    std::string bytes;
    ASSERT_TRUE(fileio_readall(file.c_str(), bytes, 100));
    EXPECT_EQ(bytes, "one\ntwo\n");
    EXPECT_TRUE(fileio_append(fd, "three\n", false));
    close(fd);

    // Continued from its first line, the rest is gone.
    fd = fileio_openappend(file.c_str(), 4);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fileio_append(fd, "four\n", false));
    close(fd);
    ASSERT_TRUE(fileio_readall(file.c_str(), bytes, 100));
    EXPECT_EQ(bytes, "one\nfour\n");

    // Never through a symlink, never into what is no regular file.
    spit(path("victim"), "victim");
    ASSERT_EQ(symlink(path("victim").c_str(), path("link").c_str()), 0);
    EXPECT_LT(fileio_openappend(path("link").c_str()), 0);
    ASSERT_TRUE(fileio_readall(path("victim").c_str(), bytes, 100));
    EXPECT_EQ(bytes, "victim");
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    EXPECT_LT(fileio_openappend(path("folder").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    EXPECT_LT(fileio_openappend(path("fifo").c_str()), 0);
}
