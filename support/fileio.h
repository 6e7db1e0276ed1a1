#pragma once

// Every file the game reads or writes goes through here.  Readers open only regular files, and
// never block on a FIFO or a device; lines are read with a bound, so an endless line cannot grow
// without limit; writers replace a file only once its new contents are safely on disk.

#include <cstdio>
#include <string>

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
bool fileio_readall(const char *path, std::string &out, size_t maxbytes, std::string *why = nullptr);

// Reads one line (without its '\n') of at most maxlen characters.  Returns false at the end of
// the file with nothing read.  A longer line sets toolong and leaves the stream past the bytes
// read so far; the caller stops reading then.
bool fileio_readline(std::FILE *fp, std::string &line, size_t maxlen, bool &toolong);

// Writes data as the new contents of path: into a fresh temporary in the same folder (mkstemp,
// never through a planted symlink), flushed and synced, renamed over path, and the folder synced.
// mode is the new file's permission bits.  On failure the old file is untouched, the temporary
// removed, and why says what went wrong ("No space left on device").
bool fileio_writeatomic(const char *path, const std::string &data, std::string *why = nullptr,
                        unsigned mode = 0644);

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

// Makes a folder and its parents with the given mode; true when it exists afterwards.
bool fileio_mkdirs(const std::string &dir, unsigned mode = 0700);
