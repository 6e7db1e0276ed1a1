#include "world/scrpos.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "world/map.h"

namespace
{
int sign(int v)
{
    return (v > 0) - (v < 0);
}

SCRPOS::CELL cellOf(const POS &p)
{
    return SCRPOS::CELL{p.myRoomId, p.myX, p.myY, p.myAngle};
}

// A step of POS::delta, by one square or one diagonal, through portals.
class PORTALSTEP
{
public:
    explicit PORTALSTEP(MAP *map) : myMap(map) {}

    SCRPOS::CELL operator()(const SCRPOS::CELL &from, int dx, int dy) const
    {
        POS p(myMap, from.myRoomId, from.myX, from.myY);
        p.myAngle = from.myAngle;
        return cellOf(p.delta(dx, dy));
    }

private:
    MAP *myMap;
};

// The same walk inside one room that has no portal, where every position is the centre's room
// or none, with the centre's angle: the rules of POS::delta on the room's grid alone.  A
// position is packed into 32 bits, x + 1 and y + 1 in the low and high halves (a position off
// the grid is at most one square off it) and the top bit for one that names no room, so that
// the walk's working table stays small enough to be fast.
class ROOMSTEP
{
public:
    static const uint32_t NOROOM = 0x80000000u;

    // Whether the walk can run on the room's grid: the centre lies on it.
    static bool fits(const ROOM *room, const POS &centre)
    {
        return room->myWidth < 0x7fff && room->myHeight < 0x7fff && centre.myX >= 0 &&
               centre.myY >= 0 && centre.myX < room->myWidth && centre.myY < room->myHeight;
    }

    ROOMSTEP(const ROOM *room, const POS &centre)
        : myTiles(room->myTiles), myWidth(room->myWidth), myHeight(room->myHeight)
    {
        for (int t = 0; t < 256; t++)
            myPassable[t] = (glb_tileflags(t) & TILEFLAG_PASSABLE) != 0;
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                int lx = dx, ly = dy;
                centre.rotateToLocal(lx, ly);
                myLocal[dy + 1][dx + 1] = (uint32_t)(lx + ly * 0x10000);
            }
        }
    }

    static uint32_t pack(int x, int y) { return (uint32_t)(x + 1) | ((uint32_t)(y + 1) << 16); }
    static int unpackX(uint32_t p) { return (int)(p & 0xffff) - 1; }
    static int unpackY(uint32_t p) { return (int)((p >> 16) & 0x7fff) - 1; }

    uint32_t operator()(uint32_t from, int dx, int dy) const
    {
        if (!valid(from))
            return from;
        if (!dx || !dy)
            return move(from, dx, dy);
        // Round the corner as POS::delta does: x first when that way is open.
        uint32_t a = move(from, dx, 0);
        bool va = valid(a);
        if (va) {
            a = move(a, 0, dy);
            va = valid(a);
        }
        if (va && myPassable[tile(a)])
            return a;
        uint32_t b = move(from, 0, dy);
        bool vb = valid(b);
        if (vb) {
            b = move(b, dx, 0);
            vb = valid(b);
        }
        return (va && !vb) ? a : b;
    }

private:
    bool onGrid(uint32_t p) const
    {
        return (unsigned)unpackX(p) < (unsigned)myWidth &&
               (unsigned)unpackY(p) < (unsigned)myHeight;
    }
    int tile(uint32_t p) const
    {
        return onGrid(p) ? myTiles[unpackX(p) + unpackY(p) * myWidth] : (int)TILE_INVALID;
    }
    bool valid(uint32_t p) const { return !(p & NOROOM) && tile(p) != TILE_INVALID; }
    // A straight step of a valid position; off the grid it names no room.
    uint32_t move(uint32_t p, int dx, int dy) const
    {
        uint32_t next = p + myLocal[dy + 1][dx + 1];
        return onGrid(next) ? next : next | NOROOM;
    }

    const unsigned char *myTiles;
    int myWidth, myHeight;
    // The room-frame step of each viewer-frame step, packed, indexed [dy + 1][dx + 1].
    uint32_t myLocal[3][3];
    bool myPassable[256];
};

// Offsets from -rx..rx by -ry..ry, as a box.
struct OFFSETBOX
{
    int myX0, myX1, myY0, myY1;
    bool holds(int x, int y) const { return x >= myX0 && x <= myX1 && y >= myY0 && y <= myY1; }
};

// The offsets around the centre whose squares lie in a box of the room around the centre in
// which every square exists.  Every step from the centre to such an offset stays in that box (the
// walk goes straight and then diagonally towards it), and there every step, diagonal or not,
// lands on the square it aims at: those cells show their own square, with no walk needed.
OFFSETBOX
scrpos_openBox(const ROOM *room, const POS &centre, int rx, int ry)
{
    // The room frame of the viewer's x and y axes.
    int ax = 1, ay = 0, bx = 0, by = 1;
    centre.rotateToLocal(ax, ay);
    centre.rotateToLocal(bx, by);
    // The squares the rectangle would cover in the room, cut to the grid.
    int reachX = ax ? rx : ry, reachY = ax ? ry : rx;
    int x0 = std::max(centre.myX - reachX, 0);
    int x1 = std::min(centre.myX + reachX, room->myWidth - 1);
    int y0 = std::max(centre.myY - reachY, 0);
    int y1 = std::min(centre.myY + reachY, room->myHeight - 1);
    // The run of squares on the centre's row, then as many rows above and below as hold no
    // missing square in that run.
    const unsigned char *row = room->myTiles + centre.myY * room->myWidth;
    int lo = centre.myX, hi = centre.myX;
    while (lo > x0 && row[lo - 1] != TILE_INVALID)
        lo--;
    while (hi < x1 && row[hi + 1] != TILE_INVALID)
        hi++;
    auto whole = [&](int y) {
        const unsigned char *r = room->myTiles + y * room->myWidth + lo;
        return !std::memchr(r, TILE_INVALID, hi - lo + 1);
    };
    int top = centre.myY, bottom = centre.myY;
    while (top > y0 && whole(top - 1))
        top--;
    while (bottom < y1 && whole(bottom + 1))
        bottom++;

    // Back into offsets: room square = centre + ox * (ax, ay) + oy * (bx, by).
    OFFSETBOX box;
    int dx0 = lo - centre.myX, dx1 = hi - centre.myX;
    int dy0 = top - centre.myY, dy1 = bottom - centre.myY;
    if (ax) {
        // The viewer's x runs along the room's x.
        box.myX0 = ax > 0 ? dx0 : -dx1;
        box.myX1 = ax > 0 ? dx1 : -dx0;
        box.myY0 = by > 0 ? dy0 : -dy1;
        box.myY1 = by > 0 ? dy1 : -dy0;
    } else {
        box.myX0 = ay > 0 ? dy0 : -dy1;
        box.myX1 = ay > 0 ? dy1 : -dy0;
        box.myY0 = bx > 0 ? dx0 : -dx1;
        box.myY1 = bx > 0 ? dx1 : -dx0;
    }
    box.myX0 = std::max(box.myX0, -rx);
    box.myX1 = std::min(box.myX1, rx);
    box.myY0 = std::max(box.myY0, -ry);
    box.myY1 = std::min(box.myY1, ry);
    return box;
}

// Walks a rectangle of cells out from its centre, ring by ring: the cell at (x, y) is derived
// from the one a step closer to the centre.  A cell inside the rectangle always comes from one
// inside it; cells outside are not kept, so they are not derived at all, and neither are the
// cells of the box, which are already known.
template <typename CELLTYPE, typename STEP>
void scrpos_walk(CELLTYPE *cells, int rx, int ry, const STEP &step, const OFFSETBOX &known)
{
    const int stride = 2 * rx + 1;
    auto at = [&](int x, int y) -> CELLTYPE & { return cells[(x + rx) + (y + ry) * stride]; };
    auto wanted = [&](int x, int y) {
        return x >= -rx && x <= rx && y >= -ry && y <= ry && !known.holds(x, y);
    };
    int rings = rx > ry ? rx : ry;
    for (int i = 1; i <= rings; i++) {
        for (int k = -i; k <= i; k++) {
            int s = sign(k);
            if (wanted(i, k))
                at(i, k) = step(at(i - 1, k - s), 1, s);
            if (wanted(-i, k))
                at(-i, k) = step(at(-i + 1, k - s), -1, s);
            if (wanted(k, i))
                at(k, i) = step(at(k - s, i - 1), s, 1);
            if (wanted(k, -i))
                at(k, -i) = step(at(k - s, -i + 1), s, -1);
        }
    }
}
}  // namespace

SCRPOS::SCRPOS(POS centre, int rx, int ry)
    : myCells(new CELL[(2 * rx + 1) * (2 * ry + 1)], std::default_delete<CELL[]>()),
      myMap(centre.myMap), myRadiusX(rx), myRadiusY(ry), myStride(2 * rx + 1)
{
    // Each ring is derived from the one inside it, one step outward, so the view bends through
    // portals the way a walker would.  Every step keeps the world: a portal leading elsewhere
    // is a programming error.
    const int count = myStride * (2 * ry + 1);
    const ROOM *room = centre.room();
    if (!room || room->myPortals.entries() || !ROOMSTEP::fits(room, centre) ||
        room->getTile(centre.myX, centre.myY) == TILE_INVALID) {
        cellRef(0, 0) = cellOf(centre);
        scrpos_walk(myCells.get(), rx, ry, PORTALSTEP(myMap), OFFSETBOX{1, 0, 1, 0});
        return;
    }

    static thread_local std::vector<uint32_t> packed;
    packed.resize(count);
    OFFSETBOX open = scrpos_openBox(room, centre, rx, ry);
    int ax = 1, ay = 0, bx = 0, by = 1;
    centre.rotateToLocal(ax, ay);
    centre.rotateToLocal(bx, by);
    const int32_t stepX = ax + ay * 0x10000, stepY = bx + by * 0x10000;
    const int32_t origin = (int32_t)ROOMSTEP::pack(centre.myX, centre.myY);
    for (int y = open.myY0; y <= open.myY1; y++) {
        uint32_t *out = packed.data() + (y + ry) * myStride + rx;
        int32_t p = origin + open.myX0 * stepX + y * stepY;
        for (int x = open.myX0; x <= open.myX1; x++, p += stepX)
            out[x] = (uint32_t)p;
    }
    scrpos_walk(packed.data(), rx, ry, ROOMSTEP(room, centre), open);

    CELL *cells = myCells.get();
    for (int i = 0; i < count; i++) {
        uint32_t p = packed[i];
        int roomId = (p & ROOMSTEP::NOROOM) ? -1 : centre.myRoomId;
        cells[i] = CELL{roomId, ROOMSTEP::unpackX(p), ROOMSTEP::unpackY(p), centre.myAngle};
    }
}

SCRPOS::SCRPOS(const SCRPOS &other, MAP *map)
    : myCells(other.myCells), myMap(map), myRadiusX(other.myRadiusX), myRadiusY(other.myRadiusY),
      myStride(other.myStride)
{}

SCRPOS::~SCRPOS() {}

void SCRPOS::set(int x, int y, POS p)
{
    if (!inside(x, y))
        return;
    if (myCells.use_count() > 1) {
        int count = myStride * (2 * myRadiusY + 1);
        std::shared_ptr<CELL> own(new CELL[count], std::default_delete<CELL[]>());
        std::copy(myCells.get(), myCells.get() + count, own.get());
        myCells = own;
    }
    cellRef(x, y) = cellOf(p);
}

bool SCRPOS::find(POS p, int &x, int &y) const
{
    int rings = myRadiusX > myRadiusY ? myRadiusX : myRadiusY;
    for (int a = 0; a <= rings; a++) {
        for (int d = -a; d <= a; d++) {
            const int offsets[4][2] = {{a, d}, {-a, d}, {d, a}, {d, -a}};
            for (const auto &o : offsets) {
                if (!inside(o[0], o[1]))
                    continue;
                const CELL &q = cell(o[0], o[1]);
                if (q.myRoomId >= 0 && q.myRoomId == p.myRoomId && q.myX == p.myX &&
                    q.myY == p.myY) {
                    x = o[0];
                    y = o[1];
                    return true;
                }
            }
        }
    }
    return false;
}
