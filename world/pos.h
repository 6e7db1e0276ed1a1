#pragma once

// A square of the world: room, square and the viewer's orientation.  Every query and change of a
// square goes through a POS, and stepping with delta() follows portals, so nothing above the world
// deals with room edges.

#include <iosfwd>

#include "support/attr.h"
#include "support/buf.h"
#include "support/ptrlist.h"
#include "world/tiles.h"

class MAP;
class ROOM;
class MOB;
class ITEM;

class POS
{
public:
    POS();
    POS(MAP *map, int roomid, int x, int y, int angle = 0);

    MAP *map() const { return myMap; }
    int roomId() const { return myRoomId; }
    int x() const { return myX; }
    int y() const { return myY; }
    int angle() const { return myAngle; }
    void setAngle(int angle) { myAngle = angle & 3; }
    void setMap(MAP *map) { myMap = map; }

    // Same room index, x and y: the angle and the map are not compared.
    bool sameSquare(const POS &other) const;
    // All five fields equal.
    bool operator==(const POS &other) const;
    bool operator!=(const POS &other) const { return !(*this == other); }

    // TILE_INVALID (0) for a missing room or a square outside it.
    int tile() const;
    bool valid() const { return tile() != TILE_INVALID; }
    int flag() const;
    void setFlag(MAPFLAG_NAMES flag, bool on) const;
    void setTile(TILE_NAMES tile) const;
    ROOMTYPE_NAMES roomType() const;
    ROOM *room() const;
    // The room's three colour bytes; white for a missing room.
    const unsigned char *color() const;

    MOB *mob() const;
    ITEM *item() const;
    int getAllMobs(PTRLIST<MOB *> &list) const;
    int getAllItems(PTRLIST<ITEM *> &list) const;
    // Empties the list first.
    int allItems(PTRLIST<ITEM *> &list) const;
    int getAllRoomMobs(PTRLIST<MOB *> &list) const;
    int getAllRoomItems(PTRLIST<ITEM *> &list) const;

    void addMob(MOB *mob) const;
    void removeMob(MOB *mob) const;
    void addItem(ITEM *item) const;
    void removeItem(ITEM *item) const;

    int getDistance(int layer) const;
    void setDistance(int layer, int dist) const;

    // The square dx, dy away in this position's viewer frame, through portals.
    POS delta(int dx, int dy) const;
    // By a four-way direction: 0 south, 1 east, 2 north, 3 west.
    POS delta4Direction(int dir) const;
    POS rotate(int turns) const;
    // Viewer frame to the room's frame, and back.
    void rotateToLocal(int &dx, int &dy) const;
    void rotateToWorld(int &dx, int &dy) const;
    void dirTo(POS target, int &dx, int &dy) const;
    int dist(POS other) const;
    // The room's matrix turned by the angle; the result is shared by all calls.
    int *rotationMatrix() const;

    // x, y, angle, room index; the loader sets the map.
    void save(std::ostream &os) const;
    void load(std::istream &is);

    // -- distance maps, sight, search and lines (world/map_sight.cpp) --
    MOB *traceBullet(int range, int dx, int dy, int *left = nullptr) const;
    POS traceBulletPos(int range, int dx, int dy, bool stopbefore, bool stopatmob) const;
    void displayBullet(int range, int dx, int dy, unsigned char symbol, ATTR_NAMES attr,
                       bool stopatmob) const;
    int getAllConnectedRoomMobs(PTRLIST<MOB *> &list) const;

    // -- heartbeat and invasion (world/map_heartbeat.cpp) --
    // type is a bit set of EVENTTYPE_NAMES.
    void postEvent(int type, unsigned char symbol, ATTR_NAMES attr, const char *text) const;
    void postEvent(int type, unsigned char symbol, ATTR_NAMES attr) const;
    // What the smith sees here, as examining reports it to the log; empty when blind.
    void describeSquare(bool blind) const;
    BUF describeSquareText(bool blind) const;
    bool digSquare() const;
    bool prepSquareForDestruction() const;

    int myRoomId;
    MAP *myMap;
    int myX, myY;
    int myAngle;

private:
    // The room when this position is valid, else null.
    ROOM *validRoom() const;
    // One straight step of a square, (dx, dy) in the viewer frame, from a valid position whose
    // room is r: onto a portal's source lands on its destination, turned by it; off the grid
    // the position names no room.
    void stepSquare(const ROOM *r, int dx, int dy);
};
