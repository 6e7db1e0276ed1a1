#pragma once

// Every file the game reads or writes goes through here.  Readers open only regular files, and
// never block on a FIFO or a device; lines are read with a bound, so an endless line cannot grow
// without limit; writers replace a file only once its new contents are safely on disk.

#include <cstdio>
#include <string>
#include <vector>

// Opens path for reading only when it is a regular file.  A FIFO, device, directory or missing
// file gives -1 with errno set (ENOENT when missing, EINVAL when it is not a regular file).
int fileio_openread(const char *path);

// The same as a stdio stream ("rb"); null as above.
std::FILE *fileio_fopenread(const char *path);

// True when path names a regular file (following symlinks), without opening it.
bool fileio_isregular(const char *path);
// True when something (of any kind) exists at path, without following a final symlink.
bool fileio_exists(const char *path);

// Reads the whole of a regular file into out, at most maxbytes.  False when it cannot be opened
// or read, or holds more than maxbytes (then why says so); errno is kept for the caller.
bool fileio_readall(const char *path, std::string &out, size_t maxbytes,
                    std::string *why = nullptr);

// Reads one line (without its '\n') of at most maxlen characters.  Returns false at the end of
// the file with nothing read.  A longer line sets toolong and leaves the stream past the bytes
// read so far; the caller stops reading then.
bool fileio_readline(std::FILE *fp, std::string &line, size_t maxlen, bool &toolong);

// Where a write to path lands.  A symlink is followed only when the player may trust it: the
// link belongs to the player, and its folder belongs to the player (or to root) and no one else
// may write in it, the rule OpenSSH and the kernel's protected symlinks follow, link by link.
// Any other link is refused (false, why says so), so a link planted by someone else is never
// written through.  A path that is no link lands on itself.
bool fileio_writetarget(const std::string &path, std::string &target, std::string *why = nullptr);

// Writes data as the new contents of path (followed by the rule above): into a fresh temporary
// "PATH.writing-XXXXXX" in the same folder (mkstemp, never through a planted symlink), flushed
// and synced, renamed over path, and the folder synced.  mode is the new file's permission bits.
// On failure the old file is untouched, the temporary removed, and why says what went wrong
// ("No space left on device").
bool fileio_writeatomic(const char *path, const std::string &data, std::string *why = nullptr,
                        unsigned mode = 0644);
// Removes the temporaries of writes to path that never finished (the program was killed while
// it wrote).  Only the caller may write path meanwhile (it holds the lock of path's folder).
// Returns how many went.
int fileio_removeunfinished(const std::string &path);

// -- damaged files --
// Every damaged file the game finds (or anything else where one of its files belongs: a folder,
// a pipe) is kept for the player by one rule: it becomes "PATH.damaged", the copies kept before
// move up one number ("PATH.damaged.1" ... "PATH.damaged.9"), and the oldest beyond ten goes.
// Files that belong together (a save and its side files) are kept as one group: their numbers
// shift together, so copies of one number belong together.  A symlink is kept as the link, in
// its own folder: nothing beside the file it points to is touched.  The first file's new name
// goes in kept.  False (with why) when the first file is not there or cannot be moved; a copy
// that cannot move out of the way stops the shift there, so none is ever overwritten.
bool fileio_keepdamaged(const std::vector<std::string> &group, std::string *kept = nullptr,
                        std::string *why = nullptr);
bool fileio_keepdamaged(const std::string &path, std::string *kept = nullptr,
                        std::string *why = nullptr);
// The n-th newest damaged copy of path (n = 0: "PATH.damaged", else "PATH.damaged.n").
std::string fileio_damagedpath(const std::string &path, int n);
const int FILEIO_MAXDAMAGED = 10;

// -- locks --
enum FILEIO_LOCK_NAMES
{
    FILEIO_LOCKED,      // held until the descriptor is closed (or the program ends)
    FILEIO_LOCKBUSY,    // another program holds it
    FILEIO_LOCKFAILED,  // it could not be taken at all (why says why)
    NUM_FILEIO_LOCKS
};
// An exclusive lock on a folder itself, opened as a folder: nothing can replace it under a
// running game (unlike a lock file, which can be deleted or replaced by a link).  fd is the
// open folder while the lock is held, else -1.
FILEIO_LOCK_NAMES fileio_lockfolder(const std::string &dir, int &fd, std::string *why = nullptr);
// The same on a lock file, made when missing (or opened read-only in a folder the player may
// not write) and never through a symlink.
FILEIO_LOCK_NAMES fileio_lockfile(const std::string &path, int &fd, std::string *why = nullptr);
// Whether a lock on that folder is held now, by another program or through another descriptor
// (without keeping it).
bool fileio_folderlocked(const std::string &dir);

// Opens path to add to its end (O_APPEND), making it with the permission bits mode when it is
// missing; never through a symlink, and only a regular file.  The first `keep` bytes stay and
// the rest is cut off (keep < 0: all of it stays).  -1 with errno set on failure.
int fileio_openappend(const char *path, long long keep = -1, unsigned mode = 0600);

// Adds data to the end of a file opened by fileio_openappend, all or nothing: a write cut short
// (a full disk, a size limit) is taken back, so that the file ends where it ended before.  With
// sync the file is flushed to the disk as well.  False on failure, why saying what went wrong.
bool fileio_append(int fd, const std::string &data, bool sync, std::string *why = nullptr);

// Flushes a folder's entries (renames, new and removed files) to the disk.
void fileio_syncfolder(const std::string &dir);

// The folder part of a path ("." for a bare name), and a path joined to a name.
std::string fileio_dirname(const std::string &path);
std::string fileio_join(const std::string &dir, const std::string &name);

// Makes a folder and its parents with the given mode; true when it exists afterwards, else
// false with errno telling why.
bool fileio_mkdirs(const std::string &dir, unsigned mode = 0700);
