/*
 * Walks one directory at a time over the POSIX calls, leaving out "." and ".."; opening another
 * directory or destroying the object closes the stream still held.
 */
#include "ui/dircontrol.h"

#include <cstring>

DIRECTORY::DIRECTORY() : myDir(nullptr) {}

DIRECTORY::~DIRECTORY()
{
    closedir();
}

int DIRECTORY::opendir(const char *path)
{
    closedir();
    if (!path)
        return -1;
    myDir = ::opendir(path);
    return myDir ? 0 : -1;
}

const char *DIRECTORY::readdir()
{
    if (!myDir)
        return nullptr;
    while (struct dirent *entry = ::readdir(myDir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        myName.strcpy(entry->d_name);
        // Points into myName, which the next entry overwrites.
        return myName.buffer();
    }
    return nullptr;
}

void DIRECTORY::closedir()
{
    if (myDir) {
        ::closedir(myDir);
        myDir = nullptr;
    }
}
