#include "bench/bench_worlds.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/autoplay.h"
#include "support/rand.h"
#include "support/text.h"
#include "world/fragment.h"
#include "world/map.h"

namespace
{

// Turns the scripted smith plays before a world counts as busy.
const int BENCH_BUSYTURNS = 3000;
// Creatures the village holds at least once the benchmarks' visitors have arrived.
const int BENCH_BUSYMOBS = 32;

// Adventurers with gold and a few items each, standing about the village, until it is busy.
void crowd(MAP *world)
{
    ROOM *village = world->getRoom(0);
    // The village may end below the target: the filling stops as soon as no valid square is found.
    while (world->getNumMobs() < BENCH_BUSYMOBS) {
        POS pos = village->getRandomPos(POS(), nullptr);
        if (!pos.valid())
            return;
        MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
        // With 20 creatures present the newcomer is given 70 gold.
        adv->gainGold(50 + world->getNumMobs());
        for (int i = 0; i < 3; i++) {
            ITEM *item = ITEM::create(ITEM_INGOT);
            item->setMaterial((MATERIAL_NAMES)(MATERIAL_BASE + 1 + i));
            adv->addItem(item);
        }
        adv->move(pos, false);
    }
}

int countInventory(const MOB *mob)
{
    return mob->getInventory().entries();
}

}  // namespace

void bench_loadData()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    MAP::init();
    text_init();
}

const PTRLIST<BENCH_WORLD> &bench_worlds()
{
    static PTRLIST<BENCH_WORLD> worlds;
    static bool built = false;
    if (built)
        return worlds;
    built = true;
    bench_loadData();

    // The new-world constructor picks a random village; offering it one at a time fixes the
    // choice.
    PTRLIST<FRAGMENT *> &villages = MAP::theFragRooms[ROOMTYPE_VILLAGE];
    PTRLIST<FRAGMENT *> all = villages;
    for (int i = 0; i < all.entries(); i++) {
        villages.clear();
        villages.append(all(i));
        BENCH_WORLD entry;
        entry.myVillage.strcpy(all(i)->getName());
        {
            AUTOPLAY game(DIFFICULTY_NORMAL, 1000 + i);
            game.playUntil(BENCH_BUSYTURNS);
            entry.myWorld = new MAP(*game.world());
        }
        entry.myWorld->incRef();
        // The visitors stand where they stood in every run.
        rand_setseed(2000 + i);
        crowd(entry.myWorld);
        entry.myWorld->rebuildFOV();
        worlds.append(entry);
    }
    villages = all;
    return worlds;
}

MAP *bench_withOrcs(const MAP *busy, int orcs)
{
    MAP *world = new MAP(*busy);
    world->incRef();
    ROOM *village = world->getRoom(0);
    MOB *smith = world->myAvatar;
    if (smith) {
        // In the open middle of the village, where it sees the most of it, and too tough to
        // die of the orcs.
        smith->myHP = 1 << 28;
        POS middle = village->spiralSearch(
            village->buildPos(village->getWidth() / 2, village->getHeight() / 2), 0, true);
        smith->move(middle, false);
        world->rebuildFOV();
    }
    // The orcs where the smith sees them first, then anywhere.
    std::vector<POS> seen;
    for (int y = 0; y < village->getHeight(); y++) {
        for (int x = 0; x < village->getWidth(); x++) {
            POS pos = village->buildPos(x, y);
            if ((pos.flag() & MAPFLAG_FOV) && (glb_tileflags(pos.tile()) & TILEFLAG_PASSABLE) &&
                !pos.mob())
                seen.push_back(pos);
        }
    }
    for (int i = 0; i < orcs; i++) {
        POS pos;
        if (!seen.empty()) {
            size_t pick = (size_t)rand_choice((int)seen.size());
            pos = seen[pick];
            seen.erase(seen.begin() + pick);
        } else {
            pos = village->getRandomPos(POS(), nullptr);
        }
        if (!pos.valid())
            break;
        MOB::create(MOBTYPE_ORC)->move(pos, false);
    }
    world->rebuildFOV();
    return world;
}

MAP *bench_tiled(const MAP *busy, int times)
{
    MAP *world = new MAP(*busy);
    world->incRef();
    ROOM *village = world->getRoom(0);
    const int w = village->getWidth(), h = village->getHeight();
    const int iw = w - 2, ih = h - 2;
    std::vector<unsigned char> tiles(village->myTiles, village->myTiles + w * h);
    std::vector<unsigned char> flags(village->myFlags, village->myFlags + w * h);
    const int tw = iw * times + 2, th = ih * times + 2;
    village->resize(tw, th);
    for (int y = 0; y < th; y++) {
        for (int x = 0; x < tw; x++) {
            bool border = x == 0 || y == 0 || x == tw - 1 || y == th - 1;
            int from = border ? 0 : ((x - 1) % iw + 1) + ((y - 1) % ih + 1) * w;
            village->myTiles[x + y * tw] = tiles[from];
            village->myFlags[x + y * tw] = flags[from] & MAPFLAG_TRAP;
        }
    }
    // The grids were laid anew under the world's feet: what it remembers of them is gone.
    world->squaresChanged();
    world->rebuildFOV();
    return world;
}

int bench_countItems(const MAP *world)
{
    int items = 0;
    for (int r = 0; r < world->getNumRooms(); r++) {
        const ROOM *room = world->getRoom(r);
        items += room->myItems.entries();
        for (int m = 0; m < room->myMobs.entries(); m++)
            items += countInventory(room->myMobs(m));
    }
    if (world->getSimulator()) {
        const PTRLIST<MOB *> &cave = world->getSimulator()->getAdventurers();
        for (int m = 0; m < cave.entries(); m++)
            items += countInventory(cave(m));
    }
    return items;
}

long bench_worldBytes(const MAP *world)
{
    long bytes = 0;
    int mobs = world->getNumMobs();
    for (int r = 0; r < world->getNumRooms(); r++) {
        const ROOM *room = world->getRoom(r);
        // Widened to long before multiplying, so the product is not computed in int.
        long squares = (long)room->getWidth() * room->getHeight();
        bytes += squares * (2 + sizeof(int) * ROOM_DISTLAYERS);
    }
    if (world->getSimulator())
        mobs += world->getSimulator()->getNumAdventurers();
    bytes += (long)mobs * sizeof(MOB) + (long)bench_countItems(world) * sizeof(ITEM);
    return bytes;
}

double bench_cputime()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // For example, 2 seconds and 500000000 nanoseconds give 2.5.
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}
