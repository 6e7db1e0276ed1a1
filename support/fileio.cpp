#include "support/fileio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int
fileio_openread(const char *path)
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
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE *
fileio_fopenread(const char *path)
{
    int fd = fileio_openread(path);
    if (fd < 0)
        return nullptr;
    std::FILE *fp = fdopen(fd, "rb");
    if (!fp)
        ::close(fd);
    return fp;
}

bool
fileio_isregular(const char *path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool
fileio_exists(const char *path)
{
    struct stat st;
    return path && lstat(path, &st) == 0;
}

bool
fileio_readall(const char *path, std::string &out, size_t maxbytes, std::string *why)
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

bool
fileio_readline(std::FILE *fp, std::string &line, size_t maxlen, bool &toolong)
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

std::string
fileio_dirname(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string
fileio_join(const std::string &dir, const std::string &name)
{
    if (dir.empty() || dir == ".")
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

bool
fileio_mkdirs(const std::string &dir, unsigned mode)
{
    if (dir.empty())
        return false;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = fileio_dirname(dir);
    if (parent != dir && parent != "." && parent != "/")
        fileio_mkdirs(parent, mode);
    if (::mkdir(dir.c_str(), mode) == 0)
        return true;
    return errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace
{
bool
writeFully(int fd, const char *data, size_t len)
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

}

void
fileio_syncfolder(const std::string &dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

bool
fileio_writeatomic(const char *path, const std::string &data, std::string *why, unsigned mode)
{
    std::string target = path ? path : "";
    std::string dir = fileio_dirname(target);
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        if (why)
            *why = std::strerror(errno);
        return false;
    }
    bool ok = writeFully(fd, data.data(), data.size());
    int err = ok ? 0 : errno;
    if (ok && fchmod(fd, mode) != 0)
        err = errno, ok = false;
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

int
fileio_openappend(const char *path, long long keep, unsigned mode)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                              O_NOCTTY, mode);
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

bool
fileio_append(int fd, const std::string &data, bool sync, std::string *why)
{
    off_t before = lseek(fd, 0, SEEK_END);
    int err = before < 0 ? errno : 0;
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
