/*
 * Installs the process's signal handlers for two kinds of program: one turns a hangup into
 * SIGTERM, the other records the stop signal for its main loop to poll.
 */
#include "support/signals.h"

#include <csignal>
#include <unistd.h>

namespace {

// A handler may interrupt any statement, so the flag has the type that can be written from one;
// volatile makes each poll read it again.
volatile sig_atomic_t theStopSignal = 0;

void hangupQuits(int)
{
    kill(getpid(), SIGTERM);
}

// A later signal replaces an earlier one, and nothing resets the value to 0.
void noteStop(int sig)
{
    theStopSignal = sig;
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
