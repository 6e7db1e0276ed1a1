#pragma once

// A map fragment: a small text picture of a room, read once from "../rooms" and built into rooms
// as often as worlds need them.

#include <functional>
#include <string>

#include "support/buf.h"
#include "world/tiles.h"

class MAP;
class ROOM;

class FRAGMENT
{
public:
    FRAGMENT();
    // Reads one fragment file; a bad file ends the program with exit status -1.
    explicit FRAGMENT(const char *path);
    ~FRAGMENT();

    FRAGMENT(const FRAGMENT &) = delete;
    FRAGMENT &operator=(const FRAGMENT &) = delete;

    // Reads the fragment's picture from a file.  Returns null on success, otherwise the message
    // that names the fault ("Empty map fragment " and so on; the path follows it when shown); a
    // file that cannot be opened, or is not a regular file, is empty.
    const char *read(const char *path);

    // Builds a room of that type from the picture and appends it to the map.
    ROOM *buildRoom(MAP *map, ROOMTYPE_NAMES type) const;
    // The orientation flags: bit 0 mirrors x, bit 1 mirrors y, bit 2 exchanges x and y.
    void swizzlePos(int &x, int &y, int flags) const;

    int getWidth() const { return myWidth; }
    int getHeight() const { return myHeight; }
    char getChar(int x, int y) const { return myData[x + y * myWidth]; }
    const char *getName() const { return myName.buffer(); }

    int myWidth;
    int myHeight;
    char *myData;
    BUF myName;

private:
    // Reads the picture from lines of at most 500 characters each; nextLine gives the next line
    // without its line feed, or false at the end, and sets toolong for a longer line.
    const char *parseLines(const std::function<bool(std::string &line, bool &toolong)> &nextLine);
};
