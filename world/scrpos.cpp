/*
 * Builds the grid of positions around a viewer by stepping outward from the centre, then answers
 * lookups by offset and searches by square. Offsets run from minus to plus the radius on each
 * axis. The constructor relies on set ignoring offsets outside the rectangle, because it walks
 * square rings even when the radii differ.
 */
#include "world/scrpos.h"

namespace {
int
sign(int v)
{
    return (v > 0) - (v < 0);
}
}

SCRPOS::SCRPOS(POS centre, int rx, int ry)
    : myCells(new POS[(2 * rx + 1) * (2 * ry + 1)]), myRadiusX(rx), myRadiusY(ry)
{
    set(0, 0, centre);
    // Each ring is derived from the one inside it, one step outward, so the view bends through
    // portals the way a walker would.
    int rings = rx > ry ? rx : ry;
    for (int i = 1; i <= rings; i++) {
        for (int k = -i; k <= i; k++) {
            // Steps k toward zero to reach the neighbour one ring in: offset 2, 1 comes from 1, 0
            // by delta(1, 1), and 2, 0 from 1, 0 by delta(1, 0).
            int s = sign(k);
            set(i, k, lookup(i - 1, k - s).delta(1, s));
            set(-i, k, lookup(-i + 1, k - s).delta(-1, s));
            set(k, i, lookup(k - s, i - 1).delta(s, 1));
            set(k, -i, lookup(k - s, -i + 1).delta(s, -1));
        }
    }
}

SCRPOS::~SCRPOS()
{
    delete [] myCells;
}

POS
SCRPOS::lookup(int x, int y) const
{
    if (x < -myRadiusX || x > myRadiusX || y < -myRadiusY || y > myRadiusY)
        return POS();
    // With radii 2 and 1 a row has 5 cells, so offset 0, 0 is index 7 and 2, 1 is the last, 14.
    return myCells[(x + myRadiusX) + (y + myRadiusY) * (2 * myRadiusX + 1)];
}

void
SCRPOS::set(int x, int y, POS p)
{
    if (x < -myRadiusX || x > myRadiusX || y < -myRadiusY || y > myRadiusY)
        return;
    myCells[(x + myRadiusX) + (y + myRadiusY) * (2 * myRadiusX + 1)] = p;
}

// Portals can show one square at several offsets, so rings are searched from the inside out. When
// nothing matches, x and y stay unchanged.
bool
SCRPOS::find(POS p, int &x, int &y) const
{
    int rings = myRadiusX > myRadiusY ? myRadiusX : myRadiusY;
    for (int a = 0; a <= rings; a++) {
        for (int d = -a; d <= a; d++) {
            const int offsets[4][2] = {{a, d}, {-a, d}, {d, a}, {d, -a}};
            for (const auto &o : offsets) {
                POS q = lookup(o[0], o[1]);
                if (q.myRoomId >= 0 && q.sameSquare(p)) {
                    x = o[0];
                    y = o[1];
                    return true;
                }
            }
        }
    }
    return false;
}
