#pragma once

// Small worlds for the world's tests: a village built from a picture given as text, more rooms
// added from pictures or as plain rectangles, and portals between them.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/helpers/testgame.h"
#include "world/fragment.h"
#include "world/map.h"
#include "world/simulator.h"

class TESTWORLD
{
public:
    // Room 0 is built from the picture as the game builds a village.  No avatar.
    explicit TESTWORLD(const char *village, MOB *avatar = nullptr,
                       DIFFICULTY_NAMES difficulty = DIFFICULTY_NORMAL)
    {
        FRAGMENT *frag = fragment(village);
        PTRLIST<FRAGMENT *> saved = MAP::theFragRooms[ROOMTYPE_VILLAGE];
        MAP::theFragRooms[ROOMTYPE_VILLAGE].clear();
        MAP::theFragRooms[ROOMTYPE_VILLAGE].append(frag);
        myMap = new MAP(1, difficulty, avatar, nullptr);
        MAP::theFragRooms[ROOMTYPE_VILLAGE] = saved;
    }

    ~TESTWORLD()
    {
        if (myMap)
            delete myMap;
        for (FRAGMENT *frag : myFragments)
            delete frag;
    }

    TESTWORLD(const TESTWORLD &) = delete;
    TESTWORLD &operator=(const TESTWORLD &) = delete;

    MAP *map() const { return myMap; }
    ROOM *room(int id) const { return myMap->myRooms(id); }
    POS pos(int room, int x, int y, int angle = 0) const { return POS(myMap, room, x, y, angle); }

    FRAGMENT *fragment(const char *picture)
    {
        // Written as a fragment file and read as the game reads its fragments.
        const std::string path =
            myPictures.file("picture-" + std::to_string(myFragments.size()) + ".map");
        std::ofstream(path, std::ios::binary) << picture;
        FRAGMENT *frag = new FRAGMENT();
        const char *error = frag->read(path.c_str());
        EXPECT_EQ(error, nullptr) << picture;
        myFragments.push_back(frag);
        return frag;
    }

    // Another room built from a picture, in village style (no turning, nothing scattered).
    ROOM *addRoom(const char *picture)
    {
        return fragment(picture)->buildRoom(myMap, ROOMTYPE_VILLAGE);
    }

    // A w x h room of one tile, without the fragments' border.
    ROOM *addPlainRoom(int w, int h, TILE_NAMES tile = TILE_FLOOR)
    {
        ROOM *room = new ROOM();
        room->resize(w, h);
        room->myId = myMap->myRooms.entries();
        room->setMap(myMap);
        myMap->myRooms.append(room);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                room->setTile(x, y, tile);
        return room;
    }

    void addPortal(POS src, POS dst)
    {
        PORTAL portal;
        portal.mySrc = src;
        portal.myDst = dst;
        src.room()->addPortal(portal);
    }

    // Hands the world over, e.g. to a test of reference counting.
    MAP *release()
    {
        MAP *map = myMap;
        myMap = nullptr;
        return map;
    }

private:
    MAP *myMap;
    std::vector<FRAGMENT *> myFragments;
    TESTGAME_FOLDER myPictures{TESTGAME_FOLDER::STAY};
};
