// Inputs the fuzzers found that once hung or crashed the game, each read the way the game
// reads it.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "ui/config.h"

namespace
{

// A private file holding exactly the given bytes, removed again with the fixture.
class FuzzInput : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (!myPath.empty())
            unlink(myPath.c_str());
    }

    const char *write(const std::string &bytes)
    {
        TearDown();
        char path[] = "/tmp/korbalund-regression-XXXXXX";
        int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ((ssize_t)bytes.size(), ::write(fd, bytes.data(), bytes.size()));
        close(fd);
        myPath = path;
        return myPath.c_str();
    }

    std::string myPath;
};

// Runs the reader in a child process so that a reader that never returns fails the test
// instead of stopping the whole test program; the child's exit status is the reader's verdict.
int runChild(int (*reader)(const char *path), const char *path)
{
    pid_t child = fork();
    if (child == 0)
        _exit(reader(path));
    int status = 0;
    for (int waited = 0; waited < 100; waited++) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(100 * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -2;
}

// 0 when the file was refused and every setting is the default.
int loadRefused(const char *path)
{
    CONFIG config;
    if (config.load(path))
        return 1;
    CONFIG defaults;
    defaults.setDefaults();
    bool same = config.myDynamicCoins == defaults.myDynamicCoins &&
                config.myMusicVolume == defaults.myMusicVolume &&
                config.myMusicEnable == defaults.myMusicEnable &&
                config.myFullScreen == defaults.myFullScreen &&
                std::string(config.myMusicFile) == defaults.myMusicFile;
    return same ? 0 : 3;
}

}  // namespace

// A settings file as the game writes it, with the music file name's value replaced.
std::string withMusicFile(const std::string &value)
{
    return "coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = true\n    file = " + value +
           "\n    volume = 40\n}\n\nscreen\n{\n    full = true\n}\n";
}

// Each file once hung or crashed the reader; each must be refused as damaged, with every
// setting left at its default.
//  - a file of one byte: libtcod's lexer reads it forever;
//  - a string left open with more than a lexer buffer (512 bytes) of text after it: libtcod
//    writes its error message from the unterminated buffer and reads past its end (found under
//    AddressSanitizer; in a plain build it may pass unnoticed or crash).
TEST_F(FuzzInput, DamagedConfigurationIsRefused)
{
    const std::string cases[] = {
        "c",
        "\n",
        withMusicFile("\"" + std::string(600, 'a')),
        withMusicFile("\"\xfa\xfa" + std::string(300, '\xd3')) + std::string(300, '\xd3'),
    };
    for (const std::string &bytes : cases) {
        SCOPED_TRACE(testing::Message() << "file of " << bytes.size() << " bytes: "
                                        << bytes.substr(0, 60));
        int verdict = runChild(loadRefused, write(bytes));
        EXPECT_NE(-2, verdict) << "CONFIG::load never returned";
        EXPECT_EQ(0, verdict);
    }
}
