// Spatial queries that creatures and the display need: cached breadth-first distance maps, the
// avatar's field of view, screen offsets between rooms, the search for a free square, and the
// flight of missiles.  Everything steps with POS::delta, so it all works through portals.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <libtcod.hpp>

#include "creatures/mob.h"
#include "support/check.h"
#include "support/rand.h"
#include "world/displayevent.h"
#include "world/map.h"
#include "world/scrpos.h"

int glbMobsInFOV[NUM_MOBS];
std::atomic<long> glbDistMapSearches(0);

// The field of view is computed on a screen-shaped window of 81 x 51 cells around the viewer.
static const int SIGHT_RADIUSX = 40;
static const int SIGHT_RADIUSY = 25;

static bool sight_passable(const POS &pos)
{
    return (glb_tileflags(pos.tile()) & TILEFLAG_PASSABLE) != 0;
}

// The position names a square of the grid of an existing room, so its flags may be touched.
static bool sight_ongrid(const POS &pos)
{
    MAP *map = pos.map();
    if (!map || pos.roomId() < 0 || pos.roomId() >= map->getNumRooms())
        return false;
    ROOM *room = map->getRoom(pos.roomId());
    return room && pos.x() >= 0 && pos.y() >= 0 && pos.x() < room->getWidth() &&
           pos.y() < room->getHeight();
}

// The flags of every tile code a grid can hold, for the loops over every cell in view.
static const unsigned char *sight_tileFlags()
{
    static const struct TABLE
    {
        unsigned char flags[256];
        TABLE()
        {
            for (int i = 0; i < 256; i++)
                flags[i] = (unsigned char)glb_tileflags(i);
        }
    } table;
    return table.flags;
}

int MAP::lookupDistMap(POS goal) const
{
    for (int i = 0; i < MAP_DISTMAPS; i++) {
        if (myDistMapPos[i].valid() && myDistMapPos[i].sameSquare(goal))
            return i;
    }
    return -1;
}

int MAP::allocDistMap(POS goal)
{
    int slot = -1;
    for (int i = 0; i < MAP_DISTMAPS; i++) {
        if (!myDistMapPos[i].valid()) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < MAP_DISTMAPS; i++) {
            if (myDistMapWeight[i] < myDistMapWeight[slot])
                slot = i;
        }
    }

    myDistMapWeight[slot] = 1;
    myDistMapPos[slot] = goal;
    clearDistMap(slot);
    return slot;
}

// The breadth-first search of a distance map inside one room that has no portal, so that no
// step leads out of it: the step counts are the room's own, with the corner rule of POS::delta
// (a diagonal step needs one of the two squares beside it to exist, open or not).  The counts
// are those of the search through positions, whatever order it takes the squares in.
static void sight_roomDistances(ROOM *room, int slot, POS goal)
{
    const int w = room->myWidth, h = room->myHeight;
    const unsigned char *tiles = room->myTiles;
    const unsigned char *flags = sight_tileFlags();
    int *dist = room->myDists + (long)slot * w * h;

    static thread_local std::vector<int> queue;
    queue.clear();
    queue.reserve((size_t)w * h);
    int start = goal.x() + goal.y() * w;
    dist[start] = 0;
    queue.push_back(start);
    for (size_t head = 0; head < queue.size(); head++) {
        int p = queue[head];
        int px = p % w, py = p / w;
        int d = dist[p] + 1;
        for (int dy = -1; dy <= 1; dy++) {
            int qy = py + dy;
            if (qy < 0 || qy >= h)
                continue;
            for (int dx = -1; dx <= 1; dx++) {
                int qx = px + dx;
                if ((!dx && !dy) || qx < 0 || qx >= w)
                    continue;
                int q = qx + qy * w;
                if (dist[q] >= 0 || !(flags[tiles[q]] & TILEFLAG_PASSABLE))
                    continue;
                if (dx && dy && tiles[qx + py * w] == TILE_INVALID &&
                    tiles[px + qy * w] == TILE_INVALID)
                    continue;
                dist[q] = d;
                queue.push_back(q);
            }
        }
    }
}

int MAP::buildDistMap(POS goal)
{
    KB_ASSERT(goal.valid());

    // A cached map is still exact: changing a tile or a portal drops every cached map.
    int slot = lookupDistMap(goal);
    if (slot >= 0) {
        myDistMapWeight[slot] += 1;
        return slot;
    }

    slot = allocDistMap(goal);
    glbDistMapSearches.fetch_add(1, std::memory_order_relaxed);
    ROOM *room = goal.room();
    if (!room->myPortals.entries()) {
        sight_roomDistances(room, slot, goal);
        return slot;
    }

    goal.setDistance(slot, 0);
    std::vector<POS> queue;
    queue.reserve(1000);
    queue.push_back(goal);
    for (size_t head = 0; head < queue.size(); head++) {
        POS p = queue[head];
        int d = p.getDistance(slot) + 1;
        for (int angle = 0; angle < 8; angle++) {
            int dx, dy;
            rand_angletodir(angle, dx, dy);
            POS q = p.delta(dx, dy);
            if (!q.valid() || !sight_passable(q))
                continue;
            if (q.getDistance(slot) >= 0)
                continue;
            q.setDistance(slot, d);
            queue.push_back(q);
        }
    }
    return slot;
}

namespace
{
// Which squares of the rooms in view hold a creature, so that the field of view asks a room for
// the creature on a square only where there is one.  The grids are kept between views and only
// the creatures' squares are marked and cleared again, so that a view costs what it sees, not
// what the world holds.
class SIGHT_OCCUPANCY
{
public:
    ~SIGHT_OCCUPANCY()
    {
        for (const auto &used : myRooms) {
            std::vector<unsigned char> &taken = theGrids[used.first];
            const ROOM *room = used.second;
            for (int i = 0; i < room->myMobs.entries(); i++) {
                int square = squareOf(room, room->myMobs(i)->myPos);
                if (square >= 0)
                    taken[square] = 0;
            }
        }
    }

    // The room is the world's room of that index.
    bool occupied(int index, const ROOM *room, int square)
    {
        if (index != myIndex)
            select(index, room);
        return (*myTaken)[square] != 0;
    }

private:
    static int squareOf(const ROOM *room, const POS &at)
    {
        if (at.myX < 0 || at.myY < 0 || at.myX >= room->myWidth || at.myY >= room->myHeight)
            return -1;
        return at.myX + at.myY * room->myWidth;
    }

    void select(int index, const ROOM *room)
    {
        myIndex = index;
        if ((int)theGrids.size() <= index)
            theGrids.resize(index + 1);
        myTaken = &theGrids[index];
        for (const auto &used : myRooms) {
            if (used.first == index)
                return;
        }
        size_t squares = (size_t)room->myWidth * room->myHeight;
        if (myTaken->size() != squares)
            myTaken->assign(squares, 0);
        myRooms.emplace_back(index, room);
        for (int i = 0; i < room->myMobs.entries(); i++) {
            int square = squareOf(room, room->myMobs(i)->myPos);
            if (square >= 0)
                (*myTaken)[square] = 1;
        }
    }

    int myIndex = -1;
    std::vector<unsigned char> *myTaken = nullptr;
    std::vector<std::pair<int, const ROOM *>> myRooms;
    // One grid per room index, all clear between views.
    static thread_local std::vector<std::vector<unsigned char>> theGrids;
};

thread_local std::vector<std::vector<unsigned char>> SIGHT_OCCUPANCY::theGrids;
}  // namespace

// What a field of view saw: from which centre, over squares of which version, the screen map
// it made and the room index and square of every cell in view.
struct SIGHTRECORD
{
    SIGHTRECORD(const SCRPOS &screen, POS centre, int version)
        : myScreen(screen, nullptr), myCentre(centre), myVersion(version)
    {}

    bool sees(const POS &centre, int version) const
    {
        return version == myVersion && centre.myRoomId == myCentre.myRoomId &&
               centre.myX == myCentre.myX && centre.myY == myCentre.myY &&
               centre.myAngle == myCentre.myAngle;
    }

    SCRPOS myScreen;
    POS myCentre;
    int myVersion;
    std::vector<std::pair<int, int>> mySeen;
};

void MAP::countMobsInView()
{
    std::memset(glbMobsInFOV, 0, sizeof(glbMobsInFOV));
    // The rooms are those of the screen map's world.
    const MAP *world = myScreen->map();
    SIGHT_OCCUPANCY occupancy;
    int lastIndex = -1;
    ROOM *room = nullptr;
    for (const auto &seen : mySight->mySeen) {
        if (seen.first != lastIndex) {
            lastIndex = seen.first;
            room = world->getRoom(lastIndex);
        }
        int square = seen.second;
        if (!occupancy.occupied(lastIndex, room, square))
            continue;
        MOB *mob = room->getMob(square % room->myWidth, square / room->myWidth);
        if (mob)
            glbMobsInFOV[mob->getDefinition()]++;
    }
}

void MAP::rebuildFOV()
{
    POS centre;
    if (myAvatar)
        centre =
            myAvatar->getMeditatePos().valid() ? myAvatar->getMeditatePos() : myAvatar->getPos();
    // A view from where the last one was taken, over the same squares, sees what it saw: the
    // creatures moved, but the flags, the screen map and the squares in view are the same.  A
    // copy of the world takes its source's screen map.
    if (myAvatar && mySight && centre.myMap == this && mySight->sees(centre, mySquaresVersion) &&
        (!myScreen || myScreen == mySightScreen)) {
        if (!myScreen) {
            myScreen = new SCRPOS(mySight->myScreen, this);
            mySightScreen = myScreen;
        }
        countMobsInView();
        return;
    }

    mySight.reset();
    mySightScreen = nullptr;
    setAllFlags((MAPFLAG_NAMES)(MAPFLAG_FOV | MAPFLAG_ONSCREEN), false);
    std::memset(glbMobsInFOV, 0, sizeof(glbMobsInFOV));

    if (!myAvatar)
        return;

    delete myScreen;
    myScreen = new SCRPOS(centre, SIGHT_RADIUSX, SIGHT_RADIUSY);

    const int width = 2 * SIGHT_RADIUSX + 1;
    const int height = 2 * SIGHT_RADIUSY + 1;
    const int count = width * height;
    // Each cell's room and square on that room's grid (null when it shows none), found once for
    // both passes.
    static thread_local std::vector<ROOM *> cellRoom;
    static thread_local std::vector<int> cellSquare;
    cellRoom.resize(count);
    cellSquare.resize(count);
    const unsigned char *tileFlags = sight_tileFlags();
    // Every cell is in the centre's world.
    const MAP *world = myScreen->map();
    int lastId = -1;
    ROOM *lastRoom = nullptr;

    // The cells of the libtcod map are filled and read in place: the calls for each of them
    // would cost more than the field of view itself.
    TCODMap fov(width, height);
    TCOD_MapCell *fovCells = fov.data->cells;
    const SCRPOS::CELL *shown = myScreen->cells();
    for (int i = 0; i < count; i++) {
        const SCRPOS::CELL &p = shown[i];
        if (p.myRoomId != lastId) {
            lastId = p.myRoomId;
            lastRoom = (world && lastId >= 0 && lastId < world->getNumRooms())
                           ? world->getRoom(lastId)
                           : nullptr;
        }
        int flags = tileFlags[TILE_INVALID];
        ROOM *room = nullptr;
        if (lastRoom && p.myX >= 0 && p.myY >= 0 && p.myX < lastRoom->myWidth &&
            p.myY < lastRoom->myHeight) {
            room = lastRoom;
            int square = p.myX + p.myY * room->myWidth;
            cellSquare[i] = square;
            room->myFlags[square] |= MAPFLAG_ONSCREEN;
            flags = tileFlags[room->myTiles[square]];
        }
        cellRoom[i] = room;
        fovCells[i].transparent = (flags & TILEFLAG_TRANSPARENT) != 0;
        fovCells[i].walkable = (flags & TILEFLAG_PASSABLE) != 0;
    }
    // The viewer's own cell is open, and forest next to the viewer does not hide what stands in
    // it.
    for (int y = SIGHT_RADIUSY - 1; y <= SIGHT_RADIUSY + 1; y++) {
        for (int x = SIGHT_RADIUSX - 1; x <= SIGHT_RADIUSX + 1; x++) {
            int i = x + y * width;
            int tile = cellRoom[i] ? (int)cellRoom[i]->myTiles[cellSquare[i]] : (int)TILE_INVALID;
            bool centreCell = x == SIGHT_RADIUSX && y == SIGHT_RADIUSY;
            if (centreCell || (tileFlags[tile] & TILEFLAG_NEARTRANSPARENT)) {
                fovCells[i].transparent = true;
                fovCells[i].walkable = true;
            }
        }
    }

    fov.computeFov(SIGHT_RADIUSX, SIGHT_RADIUSY, 0, true, FOV_BASIC);

    auto sight = std::make_shared<SIGHTRECORD>(*myScreen, centre, mySquaresVersion);
    for (int i = 0; i < count; i++) {
        ROOM *room = cellRoom[i];
        if (!room || !fovCells[i].fov)
            continue;
        room->myFlags[cellSquare[i]] |= MAPFLAG_FOV;
        sight->mySeen.emplace_back(shown[i].myRoomId, cellSquare[i]);
    }
    mySight = sight;
    mySightScreen = myScreen;
    countMobsInView();
}

bool MAP::computeDelta(POS a, POS b, int &dx, int &dy)
{
    if (!myScreen || !sight_ongrid(a) || !sight_ongrid(b))
        return false;
    if (!(a.flag() & MAPFLAG_ONSCREEN) || !(b.flag() & MAPFLAG_ONSCREEN))
        return false;

    int ax, ay, bx, by;
    if (!myScreen->find(a, ax, ay) || !myScreen->find(b, bx, by))
        return false;

    dx = bx - ax;
    dy = by - ay;
    // Screen frame to a's room frame, then to a's own frame.
    POS shown = myScreen->lookup(ax, ay);
    shown.rotateToLocal(dx, dy);
    a.rotateToWorld(dx, dy);
    return true;
}

bool ROOM::hasFreeSquare() const
{
    // The heartbeat asks every turn of an invasion still short of orcs, so this allocates
    // nothing while the room is far from full.  The first open squares are looked at one by
    // one; past them, creatures fewer than the open squares seen leave one of them free.
    const int LOOKS = 8;
    int standing = 0;
    for (int i = 0; i < myMobs.entries(); i++) {
        const MOB *mob = myMobs(i);
        int x = mob->myPos.x(), y = mob->myPos.y();
        if (!mob->isSwallowed() && (glb_tileflags(getTile(x, y)) & TILEFLAG_PASSABLE))
            standing++;
    }
    int open = 0;
    for (int y = 0; y < myHeight; y++) {
        for (int x = 0; x < myWidth; x++) {
            if (!(glb_tileflags(myTiles[x + y * myWidth]) & TILEFLAG_PASSABLE))
                continue;
            if (++open > standing || (open <= LOOKS && !getMob(x, y)))
                return true;
        }
    }
    if (open <= LOOKS)
        return false;

    // As many creatures as open squares: free only if some share one (a damaged save).
    std::vector<bool> taken(myWidth * myHeight, false);
    for (int i = 0; i < myMobs.entries(); i++) {
        const MOB *mob = myMobs(i);
        int x = mob->myPos.x(), y = mob->myPos.y();
        if (!mob->isSwallowed() && x >= 0 && y >= 0 && x < myWidth && y < myHeight)
            taken[x + y * myWidth] = true;
    }
    for (int i = 0; i < myWidth * myHeight; i++)
        if (!taken[i] && (glb_tileflags(myTiles[i]) & TILEFLAG_PASSABLE))
            return true;
    return false;
}

POS ROOM::spiralSearch(POS centre, int radius, bool nomob) const
{
    const int cx = centre.x(), cy = centre.y();
    const int maxr = std::max(myWidth, myHeight);

    for (int r = radius; r <= maxr; r++) {
        for (int m = -r; m <= r; m++) {
            const int tries[4][2] = {
                {cx + m, cy + r}, {cx + m, cy - r}, {cx + r, cy + m}, {cx - r, cy + m}};
            for (const auto &t : tries) {
                int x = t[0], y = t[1];
                if (x < 0 || y < 0 || x >= myWidth || y >= myHeight)
                    continue;
                if (!(glb_tileflags(getTile(x, y)) & TILEFLAG_PASSABLE))
                    continue;
                if (nomob && getMob(x, y))
                    continue;
                return buildPos(x, y);
            }
        }
    }
    KB_ASSERT(!"No valid squares in a room.");
    return POS();
}

int ROOM::getConnectedRooms(PTRLIST<ROOM *> &list) const
{
    for (int i = 0; i < myPortals.entries(); i++) {
        ROOM *room = myPortals(i).myDst.room();
        if (!room)
            continue;
        bool known = false;
        for (int j = 0; j < list.entries() && !known; j++)
            known = list(j) == room;
        if (!known)
            list.append(room);
    }
    return list.entries();
}

int POS::getAllConnectedRoomMobs(PTRLIST<MOB *> &list) const
{
    ROOM *home = room();
    if (!home)
        return list.entries();
    getAllRoomMobs(list);

    PTRLIST<ROOM *> rooms;
    home->getConnectedRooms(rooms);
    for (int i = 0; i < rooms.entries(); i++) {
        ROOM *other = rooms(i);
        if (other == home)
            continue;
        for (int j = 0; j < other->myMobs.entries(); j++)
            list.append(other->myMobs(j));
    }
    return list.entries();
}

MOB *POS::traceBullet(int range, int dx, int dy, int *left) const
{
    if (left)
        *left = 0;
    if (!dx && !dy)
        return mob();

    POS p = *this;
    for (int step = 0; step < range; step++) {
        p = p.delta(dx, dy);
        MOB *hit = p.mob();
        if (hit) {
            if (left)
                *left = range - step - 1;
            return hit;
        }
        if (!sight_passable(p))
            return nullptr;
    }
    return nullptr;
}

POS POS::traceBulletPos(int range, int dx, int dy, bool stopbefore, bool stopatmob) const
{
    if (!dx && !dy)
        return *this;

    POS p = *this;
    for (int step = 0; step < range; step++) {
        POS q = p.delta(dx, dy);
        if (stopatmob && q.mob())
            return q;
        if (!sight_passable(q))
            return stopbefore ? p : q;
        p = q;
    }
    return p;
}

void POS::displayBullet(int range, int dx, int dy, unsigned char symbol, ATTR_NAMES attr,
                        bool stopatmob) const
{
    if ((!dx && !dy) || range <= 0)
        return;

    POS p = delta(dx, dy);
    for (int shown = 0; shown < range; shown++) {
        if (!p.valid() || !sight_passable(p) || (stopatmob && p.mob()))
            break;
        p.postEvent(EVENTTYPE_BULLET, symbol, attr);
        p = p.delta(dx, dy);
    }
}
