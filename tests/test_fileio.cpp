#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fileio.h"
#include "tests/helpers/testgame.h"

namespace
{

class FileIo : public testing::Test
{
protected:
    std::string path(const char *name) const { return myDir + "/" + name; }

    void spit(const std::string &p, const std::string &data)
    {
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

    struct CASE { const char *name; bool opens; };
    const CASE cases[] = {
        {"plain", true}, {"link", true}, {"fifo", false}, {"folder", false},
        {"zero", false}, {"missing", false},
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
    EXPECT_TRUE(fileio_readall(path("big").c_str(), bytes, 1000));
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_FALSE(fileio_readall(path("big").c_str(), bytes, 999, &why));
    EXPECT_EQ(why, "it is too large");
}

// A line longer than the bound stops the reader after the bound, never after the whole line.
TEST_F(FileIo, LinesAreReadWithABound)
{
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
    small.rlim_cur = 16;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    bool ok = fileio_writeatomic(target.c_str(), std::string(100, 'z'), &why);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(why.empty());
    ASSERT_TRUE(fileio_readall(target.c_str(), bytes, 100));
    EXPECT_EQ(bytes, "first");
    std::string cmd = "test $(ls " + myDir + " | wc -l) -eq 3";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "a temporary was left behind";

    // A folder that does not exist is a failed write, not a crash.
    EXPECT_FALSE(fileio_writeatomic(path("none/save").c_str(), "x", &why));
}

TEST(FileIoNames, FoldersAndJoins)
{
    struct CASE { const char *path; const char *dir; };
    const CASE cases[] = {
        {"korbalund.sav", "."}, {"run/korbalund.sav", "run"}, {"/korbalund.sav", "/"},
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
    EXPECT_TRUE(fileio_mkdirs(deep, 0700));
    spit(path("file"), "x");
    EXPECT_FALSE(fileio_mkdirs(path("file"), 0700));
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
