#pragma once

// The world positions a viewer at a centre square sees at each screen offset, found by walking out
// from the centre through portals, so every cell carries the viewer's frame.

#include "world/pos.h"

class SCRPOS {
public:
    SCRPOS(POS centre, int rx, int ry);
    ~SCRPOS();

    SCRPOS(const SCRPOS &) = delete;
    SCRPOS &operator=(const SCRPOS &) = delete;

    // An invalid position outside the rectangle.
    POS lookup(int x, int y) const;
    void set(int x, int y, POS p);
    // The offset nearest the centre showing p's square (angle and map not compared).
    bool find(POS p, int &x, int &y) const;

    int getRadiusX() const { return myRadiusX; }
    int getRadiusY() const { return myRadiusY; }

private:
    POS *myCells;
    int myRadiusX, myRadiusY;
};
