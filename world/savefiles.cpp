#include "world/savefiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "support/fileio.h"
#include "support/paths.h"

namespace {

enum KEPT
{
    KEPT_NOTHING,   // this run holds no file of its game
    KEPT_ASIDE,     // the loaded save is set aside under NAME.playing
    KEPT_INPLACE,   // the save under its own names is this run's game (saved, or not movable)
};

std::mutex theLock;
KEPT theKept = KEPT_NOTHING;
std::string theNotice;
int theLockFd = -1;

bool exists(const std::string &path)
{
    return fileio_exists(path.c_str());
}

void addNotice(const std::string &text)
{
    if (!theNotice.empty())
        theNotice += "\n\n";
    theNotice += text;
}

// Removes a file that may be missing; a failure other than its absence is told.
void removeFile(const std::string &path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        std::fprintf(stderr, "Could not remove %s (%s).\n", path.c_str(), std::strerror(errno));
}

bool moveFile(const std::string &from, const std::string &to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    std::fprintf(stderr, "Could not rename %s to %s (%s).\n", from.c_str(), to.c_str(),
                 std::strerror(errno));
    return false;
}

void syncSaveFolder()
{
    fileio_syncfolder(fileio_dirname(paths_save()));
}

// The files that come with the save, without the save itself.
std::vector<std::string> companions()
{
    std::vector<std::string> files = paths_savefiles();
    files.erase(files.begin());
    return files;
}

void removeAll(bool aside)
{
    for (const std::string &file : paths_savefiles())
        removeFile(aside ? savefiles_asidepath(file) : file);
    syncSaveFolder();
}

}  // namespace

SAVELOCK_RESULT
savefiles_lock(std::string *why)
{
    std::lock_guard<std::mutex> hold(theLock);
    if (theLockFd >= 0)
        return SAVELOCK_HELD;
    const std::string path = paths_savelock();
    // A folder the game may not write still lets it lock a lock file that is already there.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        if (why)
            *why = "the lock file " + path + " cannot be made (" + std::strerror(errno) + ")";
        return SAVELOCK_NONE;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            if (why)
                *why = "another Korbalund game is already being played on the save in " +
                       fileio_dirname(paths_save()) + "; only one game at a time can use it";
            return SAVELOCK_BUSY;
        }
        if (why)
            *why = "the lock file " + path + " cannot be locked (" + std::strerror(err) + ")";
        return SAVELOCK_NONE;
    }
    theLockFd = fd;
    return SAVELOCK_HELD;
}

std::string
savefiles_asidepath(const std::string &path)
{
    return path + ".playing";
}

std::string
savefiles_damagedpath(const std::string &path, int n)
{
    return n == 0 ? path + ".damaged" : path + ".damaged." + std::to_string(n);
}

bool
savefiles_anyexist()
{
    for (const std::string &file : paths_savefiles()) {
        if (exists(file) || exists(savefiles_asidepath(file)))
            return true;
    }
    return false;
}

bool
savefiles_restore()
{
    std::lock_guard<std::mutex> hold(theLock);
    const std::string save = paths_save();
    const std::string aside = savefiles_asidepath(save);
    // A copy of this run's own game is not a game left behind.
    if (theKept != KEPT_NOTHING || exists(save) || !exists(aside))
        return false;
    // The save comes back last: until then the copy is still found as a copy.
    for (const std::string &file : companions()) {
        if (exists(savefiles_asidepath(file)))
            moveFile(savefiles_asidepath(file), file);
    }
    if (!moveFile(aside, save))
        return false;
    syncSaveFolder();
    std::fprintf(stderr, "The last game on %s did not end with a save; it continues from the "
                 "game as it was last saved.\n", save.c_str());
    addNotice("The last game was not saved when it ended (the program was stopped, failed or "
              "could not write the save), so it continues from the game as it was last saved.  "
              "The turns played since then are lost.");
    return true;
}

void
savefiles_setaside()
{
    std::lock_guard<std::mutex> hold(theLock);
    const std::string save = paths_save();
    // A copy left beside a newer save is older than it: the newer save wins.  Without such a
    // copy, files already aside were moved there by a run that stopped half way through this.
    bool olderCopy = exists(savefiles_asidepath(save));
    bool ok = true;
    for (const std::string &file : companions()) {
        if (exists(file))
            ok = moveFile(file, savefiles_asidepath(file)) && ok;
        else if (olderCopy)
            removeFile(savefiles_asidepath(file));
    }
    // The save moves last, so a run stopped before this still finds it under its own name.
    ok = ok && moveFile(save, savefiles_asidepath(save));
    syncSaveFolder();
    if (ok) {
        theKept = KEPT_ASIDE;
        return;
    }
    // Moved files come back, so the save and its files stay together.
    for (const std::string &file : companions()) {
        if (!exists(file) && exists(savefiles_asidepath(file)))
            moveFile(savefiles_asidepath(file), file);
    }
    std::fprintf(stderr, "The save %s could not be set aside while it is played; it stays "
                 "where it is.\n", save.c_str());
    theKept = KEPT_INPLACE;
}

void
savefiles_keepdamaged(const char *why, bool unreadable)
{
    std::lock_guard<std::mutex> hold(theLock);
    const std::string save = paths_save();
    const std::vector<std::string> files = paths_savefiles();
    // The oldest damaged copy goes, the others move up one number, the newest has none.
    for (const std::string &file : files) {
        removeFile(savefiles_damagedpath(file, SAVEFILES_MAXDAMAGED - 1));
        for (int n = SAVEFILES_MAXDAMAGED - 2; n >= 0; n--) {
            if (exists(savefiles_damagedpath(file, n)))
                moveFile(savefiles_damagedpath(file, n), savefiles_damagedpath(file, n + 1));
        }
    }
    for (size_t i = 1; i < files.size(); i++) {
        if (exists(files[i]))
            moveFile(files[i], savefiles_damagedpath(files[i], 0));
    }
    const std::string kept = savefiles_damagedpath(save, 0);
    bool moved = moveFile(save, kept);
    syncSaveFolder();

    bool copyFollows = theKept == KEPT_NOTHING && exists(savefiles_asidepath(save));
    const char *state = unreadable ? "cannot be read" : "is damaged";
    const char *next = copyFollows ? "the game set aside before it continues" : "a new world begins";
    if (moved) {
        std::fprintf(stderr, "The save file %s %s (%s).  It is kept as %s and %s.\n",
                     save.c_str(), state, why, kept.c_str(), next);
    } else {
        std::fprintf(stderr, "The save file %s %s (%s) and cannot be moved aside; %s.\n",
                     save.c_str(), state, why, next);
    }
    if (copyFollows)
        return;
    std::string text = "Your saved game ";
    text += state;
    text += " (";
    text += why;
    text += ").  ";
    text += moved ? "It is kept as " + kept + " and a new world begins." : "A new world begins.";
    addNotice(text);
}

void
savefiles_saved()
{
    std::lock_guard<std::mutex> hold(theLock);
    if (theKept == KEPT_ASIDE)
        removeAll(true);
    theKept = KEPT_INPLACE;
}

void
savefiles_gameover()
{
    std::lock_guard<std::mutex> hold(theLock);
    if (theKept == KEPT_NOTHING)
        return;
    removeAll(theKept == KEPT_ASIDE);
    theKept = KEPT_NOTHING;
}

bool
savefiles_holding()
{
    std::lock_guard<std::mutex> hold(theLock);
    return theKept == KEPT_ASIDE;
}

std::string
savefiles_loadedpath(const std::string &path)
{
    bool ofTheSave = false;
    for (const std::string &file : paths_savefiles())
        ofTheSave = ofTheSave || file == path;
    std::lock_guard<std::mutex> hold(theLock);
    return theKept == KEPT_ASIDE && ofTheSave ? savefiles_asidepath(path) : path;
}

std::string
savefiles_takenotice()
{
    std::lock_guard<std::mutex> hold(theLock);
    std::string notice;
    notice.swap(theNotice);
    return notice;
}

void
savefiles_reset()
{
    std::lock_guard<std::mutex> hold(theLock);
    theKept = KEPT_NOTHING;
    theNotice.clear();
}

bool
savefiles_lockheld()
{
    std::lock_guard<std::mutex> hold(theLock);
    if (theLockFd >= 0)
        return true;
    int fd = ::open(paths_savelock().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return false;
    // A shared lock is refused only while a game holds its own; closing gives back what it got.
    bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
