#pragma once

// Runs part of a test as an unprivileged player.  Root ignores file modes and owners, so a test
// of who may write what, run as root, plays the player as the user "nobody" in a child process;
// run as anyone else, the child keeps the tests' own user.  Folders the player works in are
// handed over with asplayer_give.

#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The player's user when the tests run as root, and another user who plants files for them.
const uid_t ASPLAYER_NOBODY = 65534;
const uid_t ASPLAYER_INTRUDER = 65532;
// The exit status of a child that could not become the player: the test skips.
const int ASPLAYER_CANNOT = 77;

inline bool asplayer_root()
{
    return geteuid() == 0;
}

// The user the player plays as.
inline uid_t asplayer_uid()
{
    return asplayer_root() ? ASPLAYER_NOBODY : geteuid();
}

// Gives a file or folder to the player (when the tests run as root; otherwise it is theirs).
inline bool asplayer_give(const std::string &path)
{
    return !asplayer_root() || lchown(path.c_str(), ASPLAYER_NOBODY, ASPLAYER_NOBODY) == 0;
}

// Starts body in a child process as the player; its pid, for asplayer_wait.  The child ends
// with body's result, or ASPLAYER_CANNOT when it could not drop root.
inline pid_t asplayer_start(const std::function<int()> &body)
{
    pid_t child = fork();
    if (child == 0) {
        if (asplayer_root() && (setgroups(0, nullptr) != 0 ||
                                setresgid(ASPLAYER_NOBODY, ASPLAYER_NOBODY, ASPLAYER_NOBODY) != 0 ||
                                setresuid(ASPLAYER_NOBODY, ASPLAYER_NOBODY, ASPLAYER_NOBODY) != 0))
            _exit(ASPLAYER_CANNOT);
        _exit(body());
    }
    return child;
}

// The exit status of a child started above, or 128 + the signal that ended it.
inline int asplayer_wait(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return ASPLAYER_CANNOT;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Runs body as the player and waits for it.
inline int asplayer_run(const std::function<int()> &body)
{
    return asplayer_wait(asplayer_start(body));
}
