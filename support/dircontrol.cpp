/*
 * Reads a directory's whole listing into a sorted vector when it is opened, then hands the names
 * out one at a time by index, so no system handle stays open between calls.
 */
#include "support/dircontrol.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>

DIRECTORY::DIRECTORY() : myOpen(false), myNext(0) {}

DIRECTORY::~DIRECTORY()
{
    closedir();
}

int DIRECTORY::opendir(const char *path)
{
    // Dropping the old listing first means that a failed open leaves nothing to read.
    closedir();
    if (!path)
        return -1;
    DIR *dir = ::opendir(path);
    if (!dir)
        return -1;
    // The whole listing is read at once and sorted.
    while (struct dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        myNames.push_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(myNames.begin(), myNames.end());
    myOpen = true;
    return 0;
}

const char *DIRECTORY::readdir()
{
    if (!myOpen || myNext >= myNames.size())
        return nullptr;
    return myNames[myNext++].c_str();
}

void DIRECTORY::closedir()
{
    myOpen = false;
    myNames.clear();
    myNext = 0;
}
