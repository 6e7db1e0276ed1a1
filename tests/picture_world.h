#pragma once

// A small world for tests, read through the save format from pictures of its rooms: one
// string per row, one character per square (see testTile), '@' for the avatar.  Portals are
// listed apart, each from a square of one room to a square of another (or the same) room.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "world/map.h"
#include "world/simulator.h"
#include "world/speed.h"

// A portal from (x, y) of room `room` to (dx, dy) of room `droom`, turning by `angle`.
struct TESTPORTAL
{
    int room, x, y;
    int droom, dx, dy, angle;
};

inline int testTile(char c)
{
    switch (c) {
    case ' ': return TILE_INVALID;
    case '#': return TILE_WALL;
    case '>': return TILE_DOWNSTAIRS;
    case 'W': return TILE_SNOWYPASS;
    case '&': return TILE_FOREST;
    case '~': return TILE_WATER;
    default: return TILE_FLOOR;
    }
}

inline void putInt(std::ostream &os, int v)
{
    int32_t x = v;
    os.write(reinterpret_cast<const char *>(&x), sizeof(x));
}

// A world read through the save format from pictures of its rooms; '@' marks the avatar.
inline MAP *buildWorld(const std::vector<std::vector<std::string>> &rooms,
                       const std::vector<TESTPORTAL> &portals = {})
{
    std::stringstream ss;
    for (int v : {spd_gettime(), 1, 50, 0, 0, 0, 0, (int)DIFFICULTY_NORMAL})
        putInt(ss, v);
    ITEM::saveGlobal(ss);
    for (int i = 0; i < 2; i++) {
        POS().save(ss);
        putInt(ss, 0);
    }
    putInt(ss, (int)rooms.size());
    for (int r = 0; r < (int)rooms.size(); r++) {
        const std::vector<std::string> &pic = rooms[r];
        int h = (int)pic.size(), w = (int)pic[0].size();
        for (int v : {r, 0, (int)ROOMTYPE_VILLAGE, w, h, 0})
            putInt(ss, v);
        std::vector<MOB *> mobs;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (pic[y][x] == '@') {
                    MOB *you = MOB::create(MOBTYPE_YOU);
                    you->myPos = POS(nullptr, r, x, y);
                    mobs.push_back(you);
                }
        putInt(ss, (int)mobs.size());
        for (MOB *m : mobs) {
            m->save(ss);
            delete m;
        }
        std::vector<unsigned char> flags(w * h, 0);
        int n = 0;
        for (const TESTPORTAL &p : portals)
            n += p.room == r;
        putInt(ss, n);
        for (const TESTPORTAL &p : portals) {
            if (p.droom == r)
                flags[p.dx + p.dy * w] |= MAPFLAG_PORTAL;
            if (p.room != r)
                continue;
            flags[p.x + p.y * w] |= MAPFLAG_PORTAL;
            POS(nullptr, r, p.x, p.y).save(ss);
            POS(nullptr, p.droom, p.dx, p.dy, p.angle).save(ss);
        }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                ss.put((char)testTile(pic[y][x]));
        ss.write(reinterpret_cast<const char *>(flags.data()), w * h);
        ss.put(64).put(64).put(64);
        for (int i = 0; i < 4; i++)
            putInt(ss, 0);
    }
    SIMULATOR().save(ss);
    MAP *map = new MAP(ss);
    EXPECT_EQ(map->loadError(), nullptr) << map->loadError();
    return map;
}
