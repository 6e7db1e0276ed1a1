/*
 * Reads and changes the squares of rooms and walks between them. A POS holds only a map pointer, a
 * room index, a square and a quarter-turn angle; tiles, flags, mobs and items belong to the ROOM
 * that room() looks up anew, which is why the setters can be const. Movement runs through delta(),
 * which splits a displacement into single squares for stepSquare(), where a portal may change
 * room, square and angle. Displacements are given in the viewer frame and turned into the room's
 * frame by rotateToLocal().
 */
#include "world/pos.h"

#include "support/check.h"
#include "support/rand.h"
#include "world/map.h"
#include "world/savefile.h"

namespace
{
int sign(int v)
{
    return (v > 0) - (v < 0);
}

bool passable(int tile)
{
    return (glb_tileflags(tile) & TILEFLAG_PASSABLE) != 0;
}
}  // namespace

// A negative room index or a null map is enough for room() to return null, so a default POS
// answers with the fallback values until it is assigned.
POS::POS() : myRoomId(-1), myMap(nullptr), myX(0), myY(0), myAngle(0) {}

// Masking keeps the low two bits, so an angle of 5 becomes 1 and -1 becomes 3.
POS::POS(MAP *map, int roomid, int x, int y, int angle)
    : myRoomId(roomid), myMap(map), myX(x), myY(y), myAngle(angle & 3)
{}

bool POS::sameSquare(const POS &other) const
{
    return myRoomId == other.myRoomId && myX == other.myX && myY == other.myY;
}

bool POS::operator==(const POS &other) const
{
    return sameSquare(other) && myMap == other.myMap && myAngle == other.myAngle;
}

ROOM *POS::room() const
{
    if (myRoomId < 0 || !myMap)
        return nullptr;
    return myMap->myRooms(myRoomId);
}

int POS::tile() const
{
    ROOM *r = room();
    if (!r)
        return TILE_INVALID;
    return r->getTile(myX, myY);
}

// The room when the square lies inside it.  The grids do not check their indices, so every
// square access below goes through here.
static ROOM *squareRoom(const POS &pos)
{
    ROOM *r = pos.room();
    if (!r || pos.myX < 0 || pos.myY < 0 || pos.myX >= r->myWidth || pos.myY >= r->myHeight)
        return nullptr;
    return r;
}

int POS::flag() const
{
    ROOM *r = squareRoom(*this);
    return r ? r->getFlag(myX, myY) : 0;
}

void POS::setFlag(MAPFLAG_NAMES flag, bool on) const
{
    if (ROOM *r = squareRoom(*this))
        r->setFlag(myX, myY, flag, on);
}

void POS::setTile(TILE_NAMES tile) const
{
    if (ROOM *r = squareRoom(*this))
        r->setTile(myX, myY, tile);
}

ROOMTYPE_NAMES
POS::roomType() const
{
    ROOM *r = room();
    return r ? r->myType : ROOMTYPE_X;
}

// Hands out a pointer, not a copy; white is static so that the fallback outlives the call.
const unsigned char *POS::color() const
{
    static const unsigned char white[3] = {255, 255, 255};
    ROOM *r = room();
    return r ? r->myColor : white;
}

MOB *POS::mob() const
{
    ROOM *r = room();
    return r ? r->getMob(myX, myY) : nullptr;
}

ITEM *POS::item() const
{
    ROOM *r = room();
    return r ? r->getItem(myX, myY) : nullptr;
}

int POS::getAllMobs(PTRLIST<MOB *> &list) const
{
    if (ROOM *r = room())
        r->getAllMobs(myX, myY, list);
    return list.entries();
}

int POS::getAllItems(PTRLIST<ITEM *> &list) const
{
    if (ROOM *r = room())
        r->getAllItems(myX, myY, list);
    return list.entries();
}

int POS::allItems(PTRLIST<ITEM *> &list) const
{
    list.clear();
    return getAllItems(list);
}

// Appends without clearing, so the returned count includes whatever the list already held. Without
// a room the list stays as it was.
int POS::getAllRoomMobs(PTRLIST<MOB *> &list) const
{
    if (ROOM *r = room()) {
        for (int i = 0; i < r->myMobs.entries(); i++)
            list.append(r->myMobs(i));
    }
    return list.entries();
}

int POS::getAllRoomItems(PTRLIST<ITEM *> &list) const
{
    if (ROOM *r = room()) {
        for (int i = 0; i < r->myItems.entries(); i++)
            list.append(r->myItems(i));
    }
    return list.entries();
}

void POS::addMob(MOB *mob) const
{
    if (ROOM *r = room())
        r->addMob(myX, myY, mob);
}

// Only the room is taken from this position; the square is not passed on, unlike in addMob().
void POS::removeMob(MOB *mob) const
{
    if (ROOM *r = room())
        r->removeMob(mob);
}

void POS::addItem(ITEM *item) const
{
    if (ROOM *r = room())
        r->addItem(myX, myY, item);
}

void POS::removeItem(ITEM *item) const
{
    if (ROOM *r = room())
        r->removeItem(item);
}

int POS::getDistance(int layer) const
{
    ROOM *r = squareRoom(*this);
    return r ? r->getDistance(layer, myX, myY) : -1;
}

void POS::setDistance(int layer, int dist) const
{
    if (ROOM *r = squareRoom(*this))
        r->setDistance(layer, myX, myY, dist);
}

// Lets delta() test a square and get its room with a single lookup.
ROOM *POS::validRoom() const
{
    ROOM *r = room();
    return (r && r->getTile(myX, myY) != TILE_INVALID) ? r : nullptr;
}

void POS::stepSquare(const ROOM *r, int dx, int dy)
{
    rotateToLocal(dx, dy);
    // The portal lookup comes before the bounds test, so a portal whose source lies just outside
    // the grid is still taken.
    int nx = myX + dx, ny = myY + dy;
    // Most rooms have no portal, and the walks of sight and distance step millions of times.
    const PORTAL *portal = r->myPortals.entries() ? r->getPortal(nx, ny) : nullptr;
    if (portal) {
        const POS &dst = portal->myDst;
        KB_ASSERT(dst.map() == myMap);
        // The assignment overwrites the angle, so the old one is kept and the portal's turn added
        // to it: 3 with a turn of 2 gives 5, which setAngle() masks to 1.
        int angle = myAngle;
        *this = dst;
        setAngle(angle + dst.angle());
        return;
    }
    myX = nx;
    myY = ny;
    // x and y keep their off-grid values; the room index alone marks the position as nowhere.
    if (nx < 0 || ny < 0 || nx >= r->myWidth || ny >= r->myHeight)
        myRoomId = -1;
}

POS POS::delta(int dx, int dy) const
{
    // Square by square: a straight step lands on the next square or through a portal, and the
    // rest of the way goes on in the new square's frame.  A step off the grid names no room,
    // and from a square that is not valid nothing moves any more.
    POS p = *this;
    ROOM *r = p.validRoom();
    while (r && (dx || dy)) {
        // One square per pass, diagonals first: delta(3, 1) steps (1, 1), then (1, 0) twice. What
        // remains stays in the viewer frame, and stepSquare() turns it by the angle p has by then,
        // so the walk goes straight on after a portal that turns.
        int sx = sign(dx), sy = sign(dy);
        dx -= sx;
        dy -= sy;
        if (!sx || !sy) {
            p.stepSquare(r, sx, sy);
            r = p.validRoom();
            continue;
        }
        // Round a corner by whichever way is open, x first when both are.  The y-first way is
        // only walked when the x-first one is closed: x first stands when it is open or when
        // it is the only square there at all.
        POS a = p;
        // Each way is walked on its own copy of p, because the first leg may cross a portal and so
        // change the room and angle the second leg starts from.
        a.stepSquare(r, sx, 0);
        ROOM *ra = a.validRoom();
        if (ra) {
            a.stepSquare(ra, 0, sy);
            ra = a.validRoom();
        }
        if (ra && passable(ra->getTile(a.myX, a.myY))) {
            p = a;
            r = ra;
            continue;
        }
        POS b = p;
        b.stepSquare(r, 0, sy);
        ROOM *rb = b.validRoom();
        if (rb) {
            b.stepSquare(rb, sx, 0);
            rb = b.validRoom();
        }
        // Here the x-first way is closed or missing. If both ways end on a valid square, y first
        // wins even when it is closed too; if neither does, p takes the invalid result and the
        // null room ends the loop.
        if (ra && !rb) {
            p = a;
            r = ra;
        } else {
            p = b;
            r = rb;
        }
    }
    return p;
}

// The direction is relative to the viewer, since delta() turns it by the angle.
POS POS::delta4Direction(int dir) const
{
    int dx, dy;
    rand_getdirection(dir, dx, dy);
    return delta(dx, dy);
}

POS POS::rotate(int turns) const
{
    POS result = *this;
    // Only the quarter turns count, and masking first keeps any count from overflowing.
    result.setAngle((myAngle & 3) + (turns & 3));
    return result;
}

// At angle 1 a viewer step of (1, 0) becomes (0, 1) in the room. The inputs are copied first
// because each output is computed from the other one.
void POS::rotateToLocal(int &dx, int &dy) const
{
    int x = dx, y = dy;
    switch (myAngle & 3) {
    case 0:
        dx = x;
        dy = y;
        break;
    case 1:
        dx = -y;
        dy = x;
        break;
    case 2:
        dx = -x;
        dy = -y;
        break;
    case 3:
        dx = y;
        dy = -x;
        break;
    }
}

// Exact inverse of rotateToLocal(): at angle 1, (0, 1) goes back to (1, 0). A change to one switch
// needs the matching change in the other.
void POS::rotateToWorld(int &dx, int &dy) const
{
    int x = dx, y = dy;
    switch (myAngle & 3) {
    case 0:
        dx = x;
        dy = y;
        break;
    case 1:
        dx = y;
        dy = -x;
        break;
    case 2:
        dx = -x;
        dy = -y;
        break;
    case 3:
        dx = -y;
        dy = x;
        break;
    }
}

// Yields a viewer-frame step with each part -1, 0 or 1, fit for delta(); the same square gives (0,
// 0). With no known offset between the rooms the direction is random.
void POS::dirTo(POS target, int &dx, int &dy) const
{
    if (myRoomId == target.myRoomId) {
        dx = sign(target.myX - myX);
        dy = sign(target.myY - myY);
        rotateToWorld(dx, dy);
        return;
    }
    // This result is not rotated, unlike the difference of room coordinates above, so
    // computeDelta() has to deliver the viewer frame itself.
    if (myMap && myMap->computeDelta(*this, target, dx, dy)) {
        dx = sign(dx);
        dy = sign(dy);
        return;
    }
    rand_direction(dx, dy);
}

// Counts a diagonal as one step, so an offset of (3, -5) is 5 apart. Without a room here the
// answer is 1 << 20, far beyond ordinary distances.
int POS::dist(POS other) const
{
    ROOM *r = room();
    if (!r)
        return 1 << 20;
    if (valid() && other.valid()) {
        int dx = 0, dy = 0;
        bool known = true;
        if (myRoomId == other.myRoomId) {
            dx = other.myX - myX;
            dy = other.myY - myY;
        } else {
            known = myMap->computeDelta(*this, other, dx, dy);
        }
        if (known) {
            dx = dx < 0 ? -dx : dx;
            dy = dy < 0 ? -dy : dy;
            return dx > dy ? dx : dy;
        }
    }
    // Stands in for an unknown distance; width plus height is more than any two squares of this
    // room can be apart.
    return r->myWidth + r->myHeight;
}

int *POS::rotationMatrix() const
{
    static int result[4];
    ROOM *r = room();
    if (!r)
        return result;
    const int *m = r->myMatrix;
    int r0[2] = {m[0], m[1]}, r1[2] = {m[2], m[3]};
    // Each quarter turn swaps the two rows and negates one: rows (1, 0) and (0, 1) become (0, 1)
    // and (-1, 0) at angle 1.
    switch (myAngle & 3) {
    case 0:
        result[0] = r0[0];
        result[1] = r0[1];
        result[2] = r1[0];
        result[3] = r1[1];
        break;
    case 1:
        result[0] = r1[0];
        result[1] = r1[1];
        result[2] = -r0[0];
        result[3] = -r0[1];
        break;
    case 2:
        result[0] = -r0[0];
        result[1] = -r0[1];
        result[2] = -r1[0];
        result[3] = -r1[1];
        break;
    case 3:
        result[0] = -r1[0];
        result[1] = -r1[1];
        result[2] = r0[0];
        result[3] = r0[1];
        break;
    }
    return result;
}

void POS::save(std::ostream &os) const
{
    save_int(os, myX);
    save_int(os, myY);
    save_int(os, myAngle);
    save_int(os, myRoomId);
}

// Must read in the order save() writes. The map is not in the stream, so room() returns null until
// setMap() is called.
void POS::load(std::istream &is)
{
    myX = load_int(is);
    myY = load_int(is);
    myAngle = load_int(is);
    myRoomId = load_int(is);
    myMap = nullptr;
}
