#pragma once

// Listing the entries of a directory, to find the map fragment files.  The names come sorted
// by their bytes, never in the system's order, so that two folders holding the same files list
// them alike and a seed builds the same world from them on every machine.

#include <string>
#include <vector>

class DIRECTORY
{
public:
    DIRECTORY();
    ~DIRECTORY();

    // Closes any open listing and opens path: 0 on success, -1 when it cannot be opened.
    int opendir(const char *path);
    // The next entry's name, skipping "." and ".."; null at the end or when nothing is open.
    // The text stays valid until the next call.
    const char *readdir();
    void closedir();

private:
    DIRECTORY(const DIRECTORY &) = delete;
    DIRECTORY &operator=(const DIRECTORY &) = delete;

    bool myOpen;
    std::vector<std::string> myNames;
    size_t myNext;
};
