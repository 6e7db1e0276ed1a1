// Signals that must not cost the player a game: a hang-up quits as a termination does, a file
// size limit fails the write, and a program without a window stops at a safe point.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "support/signals.h"

namespace
{

volatile sig_atomic_t theQuit = 0;

// What the window layer does with SIGTERM: it only notes a quit for the main loop.
void windowQuit(int)
{
    theQuit = 1;
}

// Writes past a file size limit of 16 bytes; true when the write failed as too large.
bool writePastTheLimit()
{
    char name[] = "/tmp/kbsignalsXXXXXX";
    int fd = mkstemp(name);
    unlink(name);
    struct rlimit small;
    small.rlim_cur = small.rlim_max = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    char data[64] = {};
    ssize_t n = write(fd, data, sizeof(data));
    if (n == 16)
        n = write(fd, data, sizeof(data));
    return n < 0 && errno == EFBIG;
}

class SIGNALS : public ::testing::Test
{
protected:
    // Each case changes the process's signal handling, so it runs in a child of its own.
    void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "fast"; }
};

TEST_F(SIGNALS, HangUpQuitsAsTerminationDoes)
{
    EXPECT_EXIT(
        {
            signal(SIGTERM, windowQuit);
            signals_forgame();
            raise(SIGHUP);
            std::_Exit(theQuit ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SIGNALS, HangUpIgnoredAtStartStaysIgnored)
{
    EXPECT_EXIT(
        {
            signal(SIGTERM, windowQuit);
            signal(SIGHUP, SIG_IGN);
            signals_forgame();
            raise(SIGHUP);
            std::_Exit(theQuit ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SIGNALS, FileSizeLimitFailsTheWriteInsteadOfKilling)
{
    void (*setups[])() = {signals_forgame, signals_catchstop};
    for (void (*setup)() : setups) {
        EXPECT_EXIT(
            {
                setup();
                std::_Exit(writePastTheLimit() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(SIGNALS, StopSignalsOnlyAskForAStop)
{
    const int stops[] = {SIGTERM, SIGINT, SIGHUP};
    for (int sig : stops) {
        EXPECT_EXIT(
            {
                signals_catchstop();
                if (signals_stoprequested())
                    std::_Exit(2);
                raise(sig);
                std::_Exit(signals_stoprequested() == sig ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << strsignal(sig);
    }
}

// A stop that reaches another thread still wakes the one waiting for it; one that came before
// the wait ends it at once.
TEST_F(SIGNALS, AWaitForAStopWakesWhicheverThreadTheSignalReaches)
{
    EXPECT_EXIT(
        {
            signals_catchstop();
            sigset_t stops;
            sigemptyset(&stops);
            sigaddset(&stops, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &stops, nullptr);
            std::thread other([] {
                sigset_t all;
                sigemptyset(&all);
                sigaddset(&all, SIGTERM);
                pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
                kill(getpid(), SIGTERM);
            });
            signals_awaitstop();
            other.join();
            signals_awaitstop();
            std::_Exit(signals_stoprequested() == SIGTERM ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
