#include "support/signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{

// A handler may interrupt any statement, so the flag has the type that can be written from one;
// volatile makes each poll read it again.
volatile sig_atomic_t theStopSignal = 0;

void hangupQuits(int)
{
    kill(getpid(), SIGTERM);
}

// The stop handler writes a byte here, so a thread waiting for a stop wakes whichever thread
// the signal was delivered to.
int theStopPipe[2] = {-1, -1};

void noteStop(int sig)
{
    theStopSignal = sig;
    if (theStopPipe[1] >= 0) {
        int saved = errno;
        char byte = 1;
        (void)!write(theStopPipe[1], &byte, 1);
        errno = saved;
    }
}

// A signal the program was started with ignored (nohup, a background job) stays ignored.
void catchUnlessIgnored(int sig, void (*handler)(int))
{
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

void install(int sig, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

}  // namespace

void signals_forgame()
{
    catchUnlessIgnored(SIGHUP, hangupQuits);
    install(SIGXFSZ, SIG_IGN);
    install(SIGPIPE, SIG_IGN);
}

void signals_catchstop()
{
    if (theStopPipe[0] < 0 && pipe2(theStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        theStopPipe[0] = theStopPipe[1] = -1;
    catchUnlessIgnored(SIGTERM, noteStop);
    catchUnlessIgnored(SIGINT, noteStop);
    catchUnlessIgnored(SIGHUP, noteStop);
    install(SIGXFSZ, SIG_IGN);
    install(SIGPIPE, SIG_IGN);
}

int signals_stoprequested()
{
    return theStopSignal;
}

void signals_awaitstop()
{
    while (!theStopSignal) {
        if (theStopPipe[0] < 0) {
            // No pipe to wake on: look again now and then.
            poll(nullptr, 0, 50);
            continue;
        }
        pollfd wake = {theStopPipe[0], POLLIN, 0};
        if (poll(&wake, 1, -1) > 0) {
            char byte;
            while (read(theStopPipe[0], &byte, 1) > 0) {
            }
        }
    }
}
