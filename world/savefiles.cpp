#include "world/savefiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "support/fileio.h"
#include "support/paths.h"

namespace
{

enum KEPT
{
    KEPT_NOTHING,  // this run holds no file of its game
    KEPT_ASIDE,    // the loaded save is set aside under NAME.playing
    KEPT_INPLACE,  // the save under its own names is this run's game (saved, or not movable)
};

std::mutex theLock;
KEPT theKept = KEPT_NOTHING;
int theKeptTurn = -1;  // the turn of the game kept on disk (aside or in place)
std::string theNotice;
int theFolderFd = -1;  // the save's folder, locked
int theLockFd = -1;    // the lock file, locked

void releaseLocks()
{
    for (int *fd : {&theFolderFd, &theLockFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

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

bool moveFile(const std::string &from, const std::string &to, int *error = nullptr)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    int err = errno;
    if (error)
        *error = err;
    std::fprintf(stderr, "Could not rename %s to %s (%s).\n", from.c_str(), to.c_str(),
                 std::strerror(err));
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

// Something at a name of the save's files that is not a file (a folder, a pipe, a link to
// nothing) belongs to no game: it is kept as a damaged copy, so that it never stands in the way
// of the save.  True when the name is free now or holds a file.
bool clearNonFile(const std::string &path)
{
    if (!exists(path) || fileio_isregular(path.c_str()))
        return true;
    std::string kept, why;
    if (fileio_keepdamaged(path, &kept, &why)) {
        std::fprintf(stderr,
                     "%s is not a file; it is kept as %s and the game goes on without "
                     "it.\n",
                     path.c_str(), kept.c_str());
        addNotice(path + " is not a file; it is kept as " + kept +
                  " and the game goes on without it.");
        return true;
    }
    std::fprintf(stderr,
                 "%s is not a file and cannot be moved aside (%s); the game goes on "
                 "without it.\n",
                 path.c_str(), why.c_str());
    return false;
}

void removeAll(bool aside)
{
    for (const std::string &file : paths_savefiles()) {
        const std::string path = aside ? savefiles_asidepath(file) : file;
        if (clearNonFile(path))
            removeFile(path);
    }
    syncSaveFolder();
}

}  // namespace

SAVELOCK_RESULT
savefiles_lock(std::string *why)
{
    std::lock_guard<std::mutex> hold(theLock);
    if (theFolderFd >= 0 || theLockFd >= 0)
        return SAVELOCK_HELD;
    const std::string folder = fileio_dirname(paths_save());
    const std::string busy = "another Korbalund game is already being played on the save in " +
                             folder + "; only one game at a time can use it";
    // The folder itself is the lock: it cannot be deleted or replaced by a link while a game
    // holds it, as a lock file can.
    std::string folderWhy, fileWhy;
    FILEIO_LOCK_NAMES onFolder = fileio_lockfolder(folder, theFolderFd, &folderWhy);
    // Games of earlier versions lock only the lock file, so it is held as well; a lock file
    // that is a link or cannot be made does not matter while the folder is held.
    FILEIO_LOCK_NAMES onFile = onFolder == FILEIO_LOCKBUSY
                                   ? FILEIO_LOCKFAILED
                                   : fileio_lockfile(paths_savelock(), theLockFd, &fileWhy);
    if (onFolder == FILEIO_LOCKBUSY || onFile == FILEIO_LOCKBUSY) {
        releaseLocks();
        if (why)
            *why = busy;
        return SAVELOCK_BUSY;
    }
    if (onFolder != FILEIO_LOCKED && onFile != FILEIO_LOCKED) {
        if (why)
            *why = folderWhy + ", and " + fileWhy;
        return SAVELOCK_NONE;
    }
    // Writes of the save that a killed run left unfinished are nobody's now.
    for (const std::string &file : paths_savefiles())
        fileio_removeunfinished(file);
    return SAVELOCK_HELD;
}

std::string savefiles_asidepath(const std::string &path)
{
    return path + ".playing";
}

std::string savefiles_damagedpath(const std::string &path, int n)
{
    return fileio_damagedpath(path, n);
}

bool savefiles_anyexist()
{
    for (const std::string &file : paths_savefiles()) {
        if (exists(file) || exists(savefiles_asidepath(file)))
            return true;
    }
    return false;
}

bool savefiles_restore()
{
    std::lock_guard<std::mutex> hold(theLock);
    const std::string save = paths_save();
    const std::string aside = savefiles_asidepath(save);
    // A copy of this run's own game is not a game left behind.
    if (theKept != KEPT_NOTHING || exists(save) || !exists(aside) || !clearNonFile(aside) ||
        !exists(aside))
        return false;
    // The save comes back last: until then the copy is still found as a copy.
    for (const std::string &file : companions()) {
        const std::string from = savefiles_asidepath(file);
        if (exists(from) && clearNonFile(from) && exists(from) && clearNonFile(file))
            moveFile(from, file);
    }
    if (!moveFile(aside, save))
        return false;
    syncSaveFolder();
    std::fprintf(stderr,
                 "The last game on %s did not end with a save; it continues from the "
                 "game as it was last saved.\n",
                 save.c_str());
    addNotice("The last game was not saved when it ended (the program was stopped, failed or "
              "could not write the save), so it continues from the game as it was last saved.  "
              "The turns played since then are lost.");
    return true;
}

void savefiles_setaside(int turn)
{
    std::lock_guard<std::mutex> hold(theLock);
    const std::string save = paths_save();
    theKeptTurn = turn;
    // A copy left beside a newer save is older than it: the newer save wins.  Without such a
    // copy, files already aside were moved there by a run that stopped half way through this.
    bool olderCopy = exists(savefiles_asidepath(save));
    bool ok = clearNonFile(savefiles_asidepath(save));
    int err = ok ? 0 : EEXIST;
    for (const std::string &file : companions()) {
        // A side file that is not a file is kept aside as damaged, or else left out.
        if (!clearNonFile(file) || !clearNonFile(savefiles_asidepath(file)))
            continue;
        if (exists(file))
            ok = moveFile(file, savefiles_asidepath(file), &err) && ok;
        else if (olderCopy)
            removeFile(savefiles_asidepath(file));
    }
    // The save moves last, so a run stopped before this still finds it under its own name.
    ok = ok && moveFile(save, savefiles_asidepath(save), &err);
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
    const std::string folder = fileio_dirname(save);
    std::fprintf(stderr,
                 "The save %s could not be set aside while it is played (%s); it stays "
                 "where it is.\n",
                 save.c_str(), std::strerror(err));
    addNotice("Your saved game could not be set aside in " + folder + " while you play (" +
              std::string(std::strerror(err)) +
              "), so it stays where it is.  This game may not "
              "be saved there when you quit; if it is not, the next start continues from the save "
              "as it is now.");
    theKept = KEPT_INPLACE;
}

void savefiles_keepdamaged(const char *why, bool unreadable)
{
    std::lock_guard<std::mutex> hold(theLock);
    const std::string save = paths_save();
    const std::vector<std::string> files = paths_savefiles();
    std::string kept, whyNot;
    // The save and its files are kept as one group, under the one rule for damaged files.
    bool moved = fileio_keepdamaged(files, &kept, &whyNot);
    for (size_t i = moved ? 1 : files.size(); i < files.size(); i++) {
        if (exists(files[i]))
            std::fprintf(stderr, "Could not keep %s aside with the damaged save.\n",
                         files[i].c_str());
    }

    bool copyFollows = theKept == KEPT_NOTHING && exists(savefiles_asidepath(save));
    const char *state = unreadable ? "cannot be read" : "is damaged";
    const char *next =
        copyFollows ? "the game set aside before it continues" : "a new world begins";
    if (moved) {
        std::fprintf(stderr, "The save file %s %s (%s).  It is kept as %s and %s.\n", save.c_str(),
                     state, why, kept.c_str(), next);
    } else {
        std::fprintf(stderr, "The save file %s %s (%s) and cannot be moved aside (%s); %s.\n",
                     save.c_str(), state, why, whyNot.c_str(), next);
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

void savefiles_saved(int turn)
{
    std::lock_guard<std::mutex> hold(theLock);
    if (theKept == KEPT_ASIDE)
        removeAll(true);
    theKept = KEPT_INPLACE;
    theKeptTurn = turn;
}

void savefiles_gameover()
{
    std::lock_guard<std::mutex> hold(theLock);
    if (theKept == KEPT_NOTHING)
        return;
    removeAll(theKept == KEPT_ASIDE);
    theKept = KEPT_NOTHING;
    theKeptTurn = -1;
}

bool savefiles_holding()
{
    std::lock_guard<std::mutex> hold(theLock);
    return theKept == KEPT_ASIDE;
}

SAVEKEPT_NAMES
savefiles_kept(int *turn)
{
    std::lock_guard<std::mutex> hold(theLock);
    SAVEKEPT_NAMES kept = SAVEKEPT_NOTHING;
    if (theKept == KEPT_ASIDE && exists(savefiles_asidepath(paths_save())))
        kept = SAVEKEPT_ASIDE;
    else if (theKept == KEPT_INPLACE && exists(paths_save()))
        kept = SAVEKEPT_SAVE;
    if (turn)
        *turn = kept == SAVEKEPT_NOTHING ? -1 : theKeptTurn;
    return kept;
}

std::string savefiles_loadedpath(const std::string &path)
{
    bool ofTheSave = false;
    for (const std::string &file : paths_savefiles())
        ofTheSave = ofTheSave || file == path;
    std::lock_guard<std::mutex> hold(theLock);
    return theKept == KEPT_ASIDE && ofTheSave ? savefiles_asidepath(path) : path;
}

std::string savefiles_takenotice()
{
    std::lock_guard<std::mutex> hold(theLock);
    std::string notice;
    notice.swap(theNotice);
    return notice;
}

void savefiles_reset()
{
    std::lock_guard<std::mutex> hold(theLock);
    theKept = KEPT_NOTHING;
    theKeptTurn = -1;
    theNotice.clear();
    releaseLocks();
}

bool savefiles_lockheld()
{
    std::lock_guard<std::mutex> hold(theLock);
    if (theFolderFd >= 0 || theLockFd >= 0)
        return true;
    return fileio_folderlocked(fileio_dirname(paths_save()));
}
