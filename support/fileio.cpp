/*
 * Reads, replaces, appends to, locks and sets aside files through POSIX calls, telling failure by
 * the return value and, in many cases, errno or a text in why. The whole-file and stream readers
 * share one opening step that admits regular files only. A replacement resolves links, writes and
 * syncs a temporary beside the target, renames it over the target and syncs the folder; the
 * temporary's name lets a later cleanup find leftovers. A damaged file is renamed into a short
 * numbered row of older copies. Locks are flock locks that live as long as the descriptor handed
 * back.
 */
#include "support/fileio.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int fileio_openread(const char *path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is dropped again once the
    // file is known to be a regular one.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    // Checking the descriptor and not the path ties the answer to the very file that was opened,
    // even if the name changes meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno; fileio_readall relies on EINVAL to choose
        // its message.
        errno = EINVAL;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE *fileio_fopenread(const char *path)
{
    int fd = fileio_openread(path);
    if (fd < 0)
        return nullptr;
    // From here the stream owns the descriptor, and fclose ends both; only a failed fdopen leaves
    // it to be closed here.
    std::FILE *fp = fdopen(fd, "rb");
    if (!fp)
        ::close(fd);
    return fp;
}

bool fileio_isregular(const char *path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool fileio_exists(const char *path)
{
    struct stat st;
    // lstat looks at the name itself, so a link whose target is gone still exists here, while
    // fileio_isregular follows it and says false.
    return path && lstat(path, &st) == 0;
}

// Reads to the end of the file without relying on its reported size. After a failure out may hold
// the chunks read so far, so callers must go by the return value.
bool fileio_readall(const char *path, std::string &out, size_t maxbytes, std::string *why)
{
    out.clear();
    int fd = fileio_openread(path);
    if (fd < 0) {
        if (why)
            *why = errno == EINVAL ? "it is not a regular file" : std::strerror(errno);
        return false;
    }
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            if (why)
                *why = std::strerror(err);
            ::close(fd);
            errno = err;
            return false;
        }
        if (n == 0)
            break;
        // Tested before the append, so out does not outgrow maxbytes. With a limit of 10000,
        // chunks of 8192 and 1808 bytes just fit; one byte more fails with EFBIG.
        if (out.size() + (size_t)n > maxbytes) {
            if (why)
                *why = "it is too large";
            ::close(fd);
            errno = EFBIG;
            return false;
        }
        out.append(chunk, (size_t)n);
    }
    ::close(fd);
    return true;
}

// The newline is consumed but not stored, and a last line without one still counts. With maxlen 3,
// "abc\n" is whole, while "abcd\n" gives "abc" with toolong set, the d already taken from the
// stream.
bool fileio_readline(std::FILE *fp, std::string &line, size_t maxlen, bool &toolong)
{
    line.clear();
    toolong = false;
    // The stream is this thread's alone, so the unlocked read saves a lock per byte.
    int c = getc_unlocked(fp);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        if (line.size() >= maxlen) {
            toolong = true;
            return true;
        }
        line += (char)c;
        c = getc_unlocked(fp);
    }
    return true;
}

// "saves/a.sav" gives "saves", "/a" gives "/" and a bare "a" gives ".", so the result can be
// opened as a folder.
std::string fileio_dirname(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string fileio_join(const std::string &dir, const std::string &name)
{
    // Leaving out "." makes this undo fileio_dirname for a bare name: "." and "a" give "a" again.
    if (dir.empty() || dir == ".")
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

bool fileio_mkdirs(const std::string &dir, unsigned mode)
{
    if (dir.empty())
        return false;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    std::string parent = fileio_dirname(dir);
    // Parents come first, by recursion: for "a/b/c" the calls go down to "a", whose parent "."
    // ends them, and the folders are then made from "a" inward.
    if (parent != dir && parent != "." && parent != "/" && !fileio_mkdirs(parent, mode))
        return false;
    if (::mkdir(dir.c_str(), mode) == 0)
        return true;
    // The folder may have appeared since the stat above, made by another process or, for a path
    // ending in '/', by the recursion itself. That counts as success if it really is a folder.
    if (errno != EEXIST)
        return false;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    errno = ENOTDIR;
    return false;
}

namespace
{
// One write may take only part of the data, so the loop goes on from where it stopped. A write of
// 0 bytes also fails, possibly without setting errno, hence the EIO fallbacks in the callers.
bool writeFully(int fd, const char *data, size_t len)
{
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        len -= (size_t)n;
    }
    return true;
}

}  // namespace

// A new or renamed entry is sure to survive a power loss only once its folder is synced too.
// Failure is not reported, as the change itself is already made.
void fileio_syncfolder(const std::string &dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

// Finds the name a rename has to replace, since renaming onto a link would replace the link and
// not its file. A link is followed only if this user owns it and its folder belongs to this user
// or root, with no write permission for group or others.
bool fileio_writetarget(const std::string &path, std::string &target, std::string *why)
{
    target = path;
    const uid_t me = geteuid();
    // As many links as the system itself follows in one path.
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        // A name that does not exist yet also ends the walk, so new files can be written.
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        const std::string dir = fileio_dirname(target);
        struct stat folder;
        if (st.st_uid != me) {
            if (why)
                *why = target + " is a link that another user made";
            return false;
        }
        if (stat(dir.c_str(), &folder) != 0 || (folder.st_uid != me && folder.st_uid != 0) ||
            (folder.st_mode & (S_IWGRP | S_IWOTH))) {
            if (why)
                *why = target + " is a link in a folder that others may write";
            return false;
        }
        std::string points(PATH_MAX, '\0');
        ssize_t n = readlink(target.c_str(), &points[0], points.size());
        // readlink cuts a long target short without an error, so a completely filled buffer is
        // taken as a failure.
        if (n <= 0 || (size_t)n >= points.size()) {
            if (why)
                *why = target + " is a link that cannot be read";
            return false;
        }
        points.resize((size_t)n);
        // A relative target counts from the link's own folder: "saves/cur" pointing to "old/a"
        // leads to "saves/old/a".
        target = points[0] == '/' ? points : fileio_join(dir, points);
    }
    if (why)
        *why = path + " is a chain of links too long to follow";
    return false;
}

namespace
{
// Shared by fileio_writeatomic, which makes these names, and fileio_removeunfinished, which looks
// for them; the two must agree.
const char UNFINISHED_MARK[] = ".writing-";
const size_t UNFINISHED_RANDOM = 6;  // the X's of mkstemp
}  // namespace

bool fileio_writeatomic(const char *path, const std::string &data, std::string *why, unsigned mode)
{
    std::string target;
    if (!fileio_writetarget(path ? path : "", target, why)) {
        errno = EPERM;
        return false;
    }
    std::string dir = fileio_dirname(target);
    // The temporary stands in the target's own folder because rename cannot move a file between
    // file systems.
    std::string temp = target + UNFINISHED_MARK + std::string(UNFINISHED_RANDOM, 'X');
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        if (why)
            *why = std::strerror(errno);
        return false;
    }
    bool ok = writeFully(fd, data.data(), data.size());
    int err = ok ? 0 : errno;
    // mkstemp makes the file readable by its owner only, so the wanted mode is set here; fchmod
    // does not apply the umask.
    if (ok && fchmod(fd, mode) != 0)
        err = errno, ok = false;
    // Syncing before the rename keeps a crash from leaving the final name on contents that did not
    // reach the disk.
    if (ok && fsync(fd) != 0)
        err = errno, ok = false;
    if (::close(fd) != 0 && ok)
        err = errno, ok = false;
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0)
        err = errno, ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        if (why)
            *why = std::strerror(err ? err : EIO);
        errno = err;
        return false;
    }
    fileio_syncfolder(dir);
    return true;
}

// Returns how many leftovers went. It cannot tell a leftover from the temporary of a running
// write, so none may be under way for path; and path must be the resolved target, beside which the
// temporaries stand.
int fileio_removeunfinished(const std::string &path)
{
    const std::string dir = fileio_dirname(path);
    // For a bare name rfind gives npos, and npos + 1 wraps to 0, which takes the whole name.
    const std::string prefix = path.substr(path.rfind('/') + 1) + UNFINISHED_MARK;
    DIR *folder = ::opendir(dir.c_str());
    if (!folder)
        return 0;
    int removed = 0;
    const uid_t me = geteuid();
    while (struct dirent *entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // For "a.sav" the prefix "a.sav.writing-" has 14 characters, so only names of exactly 20
        // go on to the next test.
        if (name.size() != prefix.size() + UNFINISHED_RANDOM ||
            name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool random = true;
        for (size_t i = prefix.size(); i < name.size(); i++)
            random = random && std::isalnum((unsigned char)name[i]);
        // Only the game's own temporaries: plain files of this user.
        const std::string file = fileio_join(dir, name);
        struct stat st;
        if (!random || lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
            continue;
        if (::unlink(file.c_str()) == 0)
            removed++;
    }
    ::closedir(folder);
    if (removed)
        fileio_syncfolder(dir);
    return removed;
}

// Number 0, without a suffix, is the newest copy; FILEIO_MAXDAMAGED - 1 is the oldest that is
// kept.
std::string fileio_damagedpath(const std::string &path, int n)
{
    return n == 0 ? path + ".damaged" : path + ".damaged." + std::to_string(n);
}

namespace
{
bool present(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Removes a damaged copy that has had its time: a file or link, or an empty folder.  A folder
// with something in it is the player's to empty.
bool removeCopy(const std::string &path)
{
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    // Unlinking a folder fails with EISDIR or EPERM, depending on the system; rmdir then refuses a
    // folder that is not empty.
    return (errno == EISDIR || errno == EPERM) && ::rmdir(path.c_str()) == 0;
}

// Frees the first damaged name of path: the oldest copy goes, the others move up one.  False
// (with why) when a copy stays in the way.
bool makeRoom(const std::string &path, std::string *why)
{
    std::string stuck;
    int err = 0;
    const std::string oldest = fileio_damagedpath(path, FILEIO_MAXDAMAGED - 1);
    if (present(oldest) && !removeCopy(oldest))
        stuck = oldest, err = errno;
    // Going from old to new keeps each destination free: with three names, 1 moves to 2 before 0
    // moves to 1. The first copy that is stuck ends the loop.
    for (int n = FILEIO_MAXDAMAGED - 2; stuck.empty() && n >= 0; n--) {
        const std::string from = fileio_damagedpath(path, n);
        const std::string to = fileio_damagedpath(path, n + 1);
        if (!present(from))
            continue;
        // Never over another copy.
        if (present(to))
            stuck = from, err = EEXIST;
        else if (std::rename(from.c_str(), to.c_str()) != 0)
            stuck = from, err = errno;
    }
    if (!stuck.empty() && why)
        *why = "the older damaged copy " + stuck + " cannot make way (" + std::strerror(err) + ")";
    return stuck.empty();
}
}  // namespace

bool fileio_keepdamaged(const std::vector<std::string> &group, std::string *kept, std::string *why)
{
    if (kept)
        kept->clear();
    if (group.empty() || !present(group[0])) {
        if (why)
            *why = std::strerror(ENOENT);
        return false;
    }
    bool ok = true;
    std::string reason;
    for (size_t i = 0; ok && i < group.size(); i++) {
        std::string whyNot;
        // Room is made even for a side file that is absent, so its older copies move up in step
        // with the first file's.
        bool room = makeRoom(group[i], &whyNot);
        if (room && present(group[i]) &&
            std::rename(group[i].c_str(), fileio_damagedpath(group[i], 0).c_str()) != 0)
            room = false, whyNot = std::strerror(errno);
        // A side file that cannot move stays where it is; the first file decides.
        if (i == 0 && !room)
            ok = false, reason = whyNot;
    }
    for (size_t i = 0; i < group.size(); i++) {
        bool synced = false;
        // Syncs a folder only at its first appearance in the group. This runs after a failure too,
        // since some copies may already have been renamed.
        for (size_t j = 0; j < i; j++)
            synced = synced || fileio_dirname(group[j]) == fileio_dirname(group[i]);
        if (!synced)
            fileio_syncfolder(fileio_dirname(group[i]));
    }
    if (!ok) {
        if (why)
            *why = reason;
        return false;
    }
    if (kept)
        *kept = fileio_damagedpath(group[0], 0);
    return true;
}

bool fileio_keepdamaged(const std::string &path, std::string *kept, std::string *why)
{
    return fileio_keepdamaged(std::vector<std::string>{path}, kept, why);
}

namespace
{
// Takes over fd: it goes to out when the lock is won and is closed otherwise. A busy lock leaves
// why untouched, as that is an answer and not an error.
FILEIO_LOCK_NAMES lockOpened(int fd, const std::string &path, int &out, std::string *why)
{
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        out = fd;
        return FILEIO_LOCKED;
    }
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK)
        return FILEIO_LOCKBUSY;
    if (why)
        *why = path + " cannot be locked (" + std::strerror(err) + ")";
    return FILEIO_LOCKFAILED;
}
}  // namespace

FILEIO_LOCK_NAMES
fileio_lockfolder(const std::string &dir, int &fd, std::string *why)
{
    fd = -1;
    // flock needs no write access, so a folder opened for reading can be locked without making a
    // file in it.
    int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        if (why)
            *why = "the folder " + dir + " cannot be opened (" + std::strerror(errno) + ")";
        return FILEIO_LOCKFAILED;
    }
    return lockOpened(folder, dir, fd, why);
}

FILEIO_LOCK_NAMES
fileio_lockfile(const std::string &path, int &fd, std::string *why)
{
    fd = -1;
    // A folder the player may not write still lets them lock a lock file that is already there.
    int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    // Without O_CREAT this can only open a file that exists; if it fails too, its error is the one
    // told.
    if (file < 0 && errno != ELOOP)
        file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (file < 0) {
        if (why)
            *why = errno == ELOOP
                       ? "the lock file " + path + " is a link, which is not followed"
                       : "the lock file " + path + " cannot be made (" + std::strerror(errno) + ")";
        return FILEIO_LOCKFAILED;
    }
    struct stat st;
    if (fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(file);
        if (why)
            *why = "the lock file " + path + " is not a plain file";
        return FILEIO_LOCKFAILED;
    }
    return lockOpened(file, path, fd, why);
}

// Tries the lock and gives it straight back, so the answer may be out of date at once. A folder
// that cannot be opened counts as not locked.
bool fileio_folderlocked(const std::string &dir)
{
    int fd = -1;
    if (fileio_lockfolder(dir, fd) == FILEIO_LOCKBUSY)
        return true;
    if (fd >= 0)
        ::close(fd);
    return false;
}

// A keep of 0 or more cuts a longer file to that many bytes before appending: 100 shortens a file
// of 140 but leaves one of 80 alone. A negative keep leaves the length as it is.
int fileio_openappend(const char *path, long long keep, unsigned mode)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // With O_NONBLOCK a FIFO that has no reader fails at once instead of waiting for one.
    int fd = ::open(
        path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (keep >= 0 && keep < (long long)st.st_size && ftruncate(fd, (off_t)keep) != 0)
        err = errno;
    if (err) {
        ::close(fd);
        errno = err;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Adds the whole of data or tries to restore the old length: if 12 of 30 bytes reach a 100-byte
// file, it is cut back to 100. A failed sync is undone likewise. Nobody else may append meanwhile,
// or the cut would take their bytes too.
bool fileio_append(int fd, const std::string &data, bool sync, std::string *why)
{
    off_t before = lseek(fd, 0, SEEK_END);
    int err = before < 0 ? errno : 0;
    // Cleared so that a write that fails without setting errno is told as EIO and not as some
    // earlier error.
    errno = 0;
    if (!err && !writeFully(fd, data.data(), data.size()))
        err = errno ? errno : EIO;
    if (!err && sync && fsync(fd) != 0)
        err = errno;
    if (!err)
        return true;
    // What part of data went in is taken back; should even that fail, the first error is told.
    int cut = before >= 0 ? ftruncate(fd, before) : 0;
    (void)cut;
    if (why)
        *why = std::strerror(err);
    errno = err;
    return false;
}
