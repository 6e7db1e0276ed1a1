#pragma once

// The world positions a viewer at a centre square sees at each screen offset, found by walking out
// from the centre through portals, so every cell carries the viewer's frame.

#include <memory>

#include "world/pos.h"

class SCRPOS
{
public:
    SCRPOS(POS centre, int rx, int ry);
    // The same table again, for a copy of its world: the cells are shared, not walked anew.
    SCRPOS(const SCRPOS &other, MAP *map);
    ~SCRPOS();

    SCRPOS(const SCRPOS &) = delete;
    SCRPOS &operator=(const SCRPOS &) = delete;

    // An invalid position outside the rectangle.
    POS lookup(int x, int y) const
    {
        if (!inside(x, y))
            return POS();
        return at(x, y);
    }
    // The position at an offset inside the rectangle, unchecked: the field of view reads every
    // cell.
    POS at(int x, int y) const
    {
        const CELL &c = cell(x, y);
        POS p(myMap, c.myRoomId, c.myX, c.myY);
        p.myAngle = c.myAngle;
        return p;
    }
    // p must be in the centre's world.
    void set(int x, int y, POS p);
    // The offset nearest the centre showing p's square (angle and map not compared).
    bool find(POS p, int &x, int &y) const;

    // A cell as kept: every position of the table is in the centre's world, so only the rest of
    // it is stored.
    struct CELL
    {
        int myRoomId;
        int myX, myY;
        int myAngle;
    };
    // Every cell, row by row: offset (x, y) at (x + rx) + (y + ry) * (2 * rx + 1).
    const CELL *cells() const { return myCells.get(); }
    // The world of every cell.
    MAP *map() const { return myMap; }
    // The cell at an offset inside the rectangle, unchecked.
    const CELL &cell(int x, int y) const
    {
        return myCells.get()[(x + myRadiusX) + (y + myRadiusY) * myStride];
    }

private:
    bool inside(int x, int y) const
    {
        return x >= -myRadiusX && x <= myRadiusX && y >= -myRadiusY && y <= myRadiusY;
    }
    CELL &cellRef(int x, int y)
    {
        return myCells.get()[(x + myRadiusX) + (y + myRadiusY) * myStride];
    }

    // Shared by the tables of a world's copies, which never change them: set() takes a copy of
    // its own first.
    std::shared_ptr<CELL> myCells;
    MAP *myMap;
    int myRadiusX, myRadiusY;
    int myStride;
};
