/*
 * Keeps a room's squares in flat row-major grids (tiles, flags, layered distances) and owns the
 * mobs and items on it, deleting them with the room. Mobs and items sit in lists and are found by
 * comparing positions, so the lists, not the grids, say what stands where. A copied room starts
 * detached; setMap ties its contents to a map and counts its mobs there, after which addMob and
 * removeMob keep that census and changed tiles or portals notify the map.
 */
#include <cstring>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "world/map.h"

ROOM::ROOM()
    : myId(-1), myWidth(0), myHeight(0), myTiles(nullptr), myFlags(nullptr), myDists(nullptr),
      myMap(nullptr), myMatrix{0, 0, 0, 0}, myColor{64, 64, 64}, myType(ROOMTYPE_X), myDepth(0),
      myFragment(nullptr)
{}

// Every distance layer.
static const uint64_t ROOM_ALLLAYERS = ~(uint64_t)0;

ROOM::ROOM(const ROOM &other) : ROOM()
{
    copyFrom(other, ROOM_ALLLAYERS);
}

// Distance layers whose bit is clear in the mask are allocated but left unset, so they must be
// written before anything reads them.
ROOM::ROOM(const ROOM &other, uint64_t layers) : ROOM()
{
    copyFrom(other, layers);
}

ROOM &ROOM::operator=(const ROOM &other)
{
    // Assigning a room to itself would delete the very contents it is about to copy.
    if (this != &other) {
        deleteContents();
        copyFrom(other, ROOM_ALLLAYERS);
    }
    return *this;
}

ROOM::~ROOM()
{
    deleteContents();
}

// Appends to the mob and item lists without emptying them, so a room that already holds any needs
// deleteContents first.
void ROOM::copyFrom(const ROOM &other, uint64_t layers)
{
    // Not resize(): its clearing of the distance layers would only be overwritten here, and
    // the engine copies the world after every command.
    freeGrids();
    int squares = other.myWidth * other.myHeight;
    if (other.myWidth > 0 && other.myHeight > 0) {
        myWidth = other.myWidth;
        myHeight = other.myHeight;
        myTiles = new unsigned char[squares];
        myFlags = new unsigned char[squares];
        myDists = new int[ROOM_DISTLAYERS * squares];
        std::memcpy(myTiles, other.myTiles, squares);
        std::memcpy(myFlags, other.myFlags, squares);
        // The wanted layers in runs, each run one block.
        for (int layer = 0; layer < ROOM_DISTLAYERS;) {
            if (!(layers >> layer & 1)) {
                layer++;
                continue;
            }
            int end = layer;
            while (end < ROOM_DISTLAYERS && (layers >> end & 1))
                end++;
            std::memcpy(myDists + (size_t)layer * squares, other.myDists + (size_t)layer * squares,
                        sizeof(int) * (size_t)(end - layer) * squares);
            layer = end;
        }
    }
    std::memcpy(myColor, other.myColor, sizeof(myColor));
    std::memcpy(myMatrix, other.myMatrix, sizeof(myMatrix));
    // These portals still point at the other room's map until setMap redirects them.
    myPortals = other.myPortals;
    myId = other.myId;
    myType = other.myType;
    myDepth = other.myDepth;
    myFragment = other.myFragment;
    myMap = nullptr;
    for (int i = 0; i < other.myMobs.entries(); i++)
        myMobs.append(other.myMobs(i)->copy());
    for (int i = 0; i < other.myItems.entries(); i++)
        myItems.append(other.myItems(i)->copy());
}

void ROOM::freeGrids()
{
    delete[] myTiles;
    delete[] myFlags;
    delete[] myDists;
    myTiles = nullptr;
    myFlags = nullptr;
    myDists = nullptr;
    myWidth = myHeight = 0;
}

// The old squares are lost even when the size stays the same; a size of zero or less leaves no
// grids.
void ROOM::resize(int w, int h)
{
    freeGrids();
    if (w <= 0 || h <= 0)
        return;
    myWidth = w;
    myHeight = h;
    myTiles = new unsigned char[w * h]();
    myFlags = new unsigned char[w * h]();
    // Every layer starts unreachable, so a layer read before its slot is built is harmless.
    // -1 is all bits set, so one memset fills the layers.
    myDists = new int[ROOM_DISTLAYERS * w * h];
    std::memset(myDists, 0xff, sizeof(int) * ROOM_DISTLAYERS * w * h);
}

void ROOM::setFlag(int x, int y, MAPFLAG_NAMES flag, bool on)
{
    if (on)
        myFlags[x + y * myWidth] |= flag;
    else
        myFlags[x + y * myWidth] &= ~flag;
}

void ROOM::setAllFlags(MAPFLAG_NAMES flag, bool on)
{
    // One mask for the whole grid, so that the loop runs many squares at a time: the field of
    // view clears its flags every turn.
    const unsigned char keep = on ? 0xff : (unsigned char)~flag;
    // For flag 4, setting gives keep 255 and add 4; clearing gives keep 251 and add 0.
    const unsigned char add = on ? (unsigned char)flag : 0;
    unsigned char *flags = myFlags;
    const int squares = myWidth * myHeight;
    for (int i = 0; i < squares; i++)
        flags[i] = (unsigned char)((flags[i] & keep) | add);
}

void ROOM::clearDistMap(int layer)
{
    int squares = myWidth * myHeight;
    int *start = myDists + layer * squares;
    std::fill(start, start + squares, -1);
}

POS ROOM::buildPos(int x, int y) const
{
    return POS(myMap, myId, x, y, 0);
}

// The first match in list order wins; a swallowed mob is passed over here, though getAllMobs
// includes it.
MOB *ROOM::getMob(int x, int y) const
{
    for (int i = 0; i < myMobs.entries(); i++) {
        MOB *mob = myMobs(i);
        if (mob->myPos.myX == x && mob->myPos.myY == y && !mob->isSwallowed())
            return mob;
    }
    return nullptr;
}

// A corpse is returned only when nothing else lies there, so it cannot hide another item; of
// several corpses the last listed wins.
ITEM *ROOM::getItem(int x, int y) const
{
    ITEM *corpse = nullptr;
    for (int i = 0; i < myItems.entries(); i++) {
        ITEM *item = myItems(i);
        if (item->myPos.myX != x || item->myPos.myY != y)
            continue;
        if (item->getDefinition() != ITEM_CORPSE)
            return item;
        corpse = item;
    }
    return corpse;
}

// Appends without clearing the list, and the result counts what was already in it: one earlier
// entry and two mobs here return 3.
int ROOM::getAllMobs(int x, int y, PTRLIST<MOB *> &list) const
{
    for (int i = 0; i < myMobs.entries(); i++) {
        MOB *mob = myMobs(i);
        if (mob->myPos.myX == x && mob->myPos.myY == y)
            list.append(mob);
    }
    return list.entries();
}

int ROOM::getAllItems(int x, int y, PTRLIST<ITEM *> &list) const
{
    for (int i = 0; i < myItems.entries(); i++) {
        ITEM *item = myItems(i);
        if (item->myPos.myX == x && item->myPos.myY == y)
            list.append(item);
    }
    return list.entries();
}

// The coordinates are ignored, since a mob's square is the one in its own myPos. In a room without
// a map the counting is left to setMap.
void ROOM::addMob(int, int, MOB *mob)
{
    myMobs.append(mob);
    if (myMap)
        myMap->adjustMobCount(mob->getDefinition(), 1);
}

void ROOM::removeMob(MOB *mob)
{
    // Five mobs before and four after adjust the census by -1; a mob not found adjusts it by 0.
    int before = myMobs.entries();
    myMobs.removePtr(mob);
    // Count down only what was really here, so a stray removal cannot skew the census.
    if (myMap)
        myMap->adjustMobCount(mob->getDefinition(), myMobs.entries() - before);
}

// The room takes the item over and may delete it at once by merging it into a stack, so the caller
// must not use the pointer afterwards. An unmerged item keeps its own myPos.
void ROOM::addItem(int x, int y, ITEM *item)
{
    for (int i = 0; i < myItems.entries(); i++) {
        ITEM *other = myItems(i);
        if (other->myPos.myX == x && other->myPos.myY == y && other->canStackWith(item)) {
            other->combineItem(item);
            ledger_stacked(myMap, other, item);
            item->clearAllPos();
            delete item;
            return;
        }
    }
    myItems.append(item);
}

void ROOM::removeItem(ITEM *item)
{
    myItems.removePtr(item);
}

void ROOM::deleteAllItems()
{
    for (int i = myItems.entries() - 1; i >= 0; i--) {
        ITEM *item = myItems(i);
        item->clearAllPos();
        delete item;
    }
    myItems.clear();
}

void ROOM::deleteContents()
{
    for (int i = myMobs.entries() - 1; i >= 0; i--) {
        MOB *mob = myMobs(i);
        mob->clearAllPos();
        delete mob;
    }
    myMobs.clear();
    deleteAllItems();
    myPortals.clear();
    freeGrids();
}

const PORTAL *ROOM::getPortal(int x, int y) const
{
    // Most rooms have none, and every step asks.
    if (!myPortals.entries())
        return nullptr;
    if (x < 0 || y < 0 || x >= myWidth || y >= myHeight)
        return nullptr;
    // addPortal flags the far end as well, so the flag only rules squares out and the list
    // decides.
    if (!(getFlag(x, y) & MAPFLAG_PORTAL))
        return nullptr;
    for (int i = 0; i < myPortals.entries(); i++) {
        // The list's const access hands out copies; the stored portal itself is wanted here,
        // and it is only read.
        const PORTAL &portal = const_cast<PTRLIST<PORTAL> &>(myPortals)(i);
        if (portal.mySrc.myX == x && portal.mySrc.myY == y)
            return &portal;
    }
    return nullptr;
}

void ROOM::setTile(int x, int y, TILE_NAMES tile)
{
    unsigned char &square = myTiles[x + y * myWidth];
    if (square == (unsigned char)tile)
        return;
    square = (unsigned char)tile;
    if (myMap)
        myMap->squaresChanged();
}

void ROOM::addPortal(const PORTAL &portal)
{
    PORTAL p = portal;
    // The source is forced into this room, while the destination keeps the room id the caller
    // gave.
    p.mySrc.myRoomId = myId;
    p.mySrc.myMap = myMap;
    p.myDst.myMap = myMap;
    myPortals.append(p);
    if (myMap)
        myMap->squaresChanged();
    p.mySrc.setFlag(MAPFLAG_PORTAL, true);
    p.myDst.setFlag(MAPFLAG_PORTAL, true);
}

// Nothing is subtracted here from a former map's census, so attaching a room twice to the same map
// counts its mobs twice. Detaching with null also sets the room ids of items and portals to -1,
// and attaching again does not restore them.
void ROOM::setMap(MAP *map)
{
    myMap = map;
    for (int i = 0; i < myMobs.entries(); i++) {
        MOB *mob = myMobs(i);
        mob->setMap(map);
        if (map)
            map->adjustMobCount(mob->getDefinition(), 1);
    }
    for (int i = 0; i < myItems.entries(); i++) {
        POS &pos = myItems(i)->myPos;
        pos.myMap = map;
        if (!map)
            pos.myRoomId = -1;
    }
    for (int i = 0; i < myPortals.entries(); i++) {
        PORTAL &portal = myPortals(i);
        portal.mySrc.myMap = map;
        portal.myDst.myMap = map;
        if (!map) {
            portal.mySrc.myRoomId = -1;
            portal.myDst.myRoomId = -1;
        }
    }
}

// Draws evenly in one pass: the k-th match replaces the pick with chance 1 in k. Of three matches,
// the second survives with 1/2 times 2/3, the same 1/3 as the others. To draw across several
// rooms, start seen at 1 and pass each result as the next fallback.
POS ROOM::getRandomTile(TILE_NAMES tile, POS fallback, int *seen) const
{
    int local = 1;
    if (!seen)
        seen = &local;
    int angle = rand_choice(4);
    POS result = fallback;
    // Row by row; the squares of the tile are found a block at a time, since the heartbeat and
    // the adventurers ask for the few stairs and passes of a whole village.
    const int squares = myWidth * myHeight;
    const unsigned char *from = myTiles;
    const unsigned char *end = myTiles + squares;
    while (from < end) {
        const void *found = std::memchr(from, (unsigned char)tile, end - from);
        if (!found)
            break;
        int i = (int)((const unsigned char *)found - myTiles);
        if (!rand_choice(*seen))
            result = POS(myMap, myId, i % myWidth, i / myWidth, angle);
        (*seen)++;
        from = myTiles + i + 1;
    }
    return result;
}

// The same one-pass draw as getRandomTile, over passable squares where getMob finds nobody, so a
// swallowed mob does not block its square.
POS ROOM::getRandomPos(POS fallback, int *seen) const
{
    int local = 1;
    if (!seen)
        seen = &local;
    int angle = rand_choice(4);
    POS result = fallback;
    for (int y = 0; y < myHeight; y++) {
        for (int x = 0; x < myWidth; x++) {
            if (!(glb_tileflags(myTiles[x + y * myWidth]) & TILEFLAG_PASSABLE) || getMob(x, y))
                continue;
            if (!rand_choice(*seen))
                result = POS(myMap, myId, x, y, angle);
            (*seen)++;
        }
    }
    return result;
}

// The halves round down, so a room 7 wide and 4 high starts the search at (3, 2).
POS ROOM::findCentralPos() const
{
    return spiralSearch(buildPos(myWidth / 2, myHeight / 2), 0, false);
}
