#include <gtest/gtest.h>

#include <sstream>

#include "support/rand.h"
#include "tests/world_fixture.h"
#include "world/pos.h"

namespace
{

TEST(Pos, DefaultNamesNoSquare)
{
    POS pos;
    EXPECT_EQ(pos.tile(), TILE_INVALID);
    EXPECT_FALSE(pos.valid());
    EXPECT_EQ(pos.delta(1, 0), pos);
    EXPECT_EQ(pos.mob(), nullptr);
    EXPECT_EQ(pos.item(), nullptr);
    EXPECT_EQ(pos.getDistance(0), -1);
    const unsigned char *c = pos.color();
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[1], 255);
    EXPECT_EQ(c[2], 255);
}

TEST(Pos, RotationsFollowTheAngleTable)
{
    struct CASE
    {
        int angle, lx, ly, wx, wy;
    };
    // (dx, dy) = (1, 2) turned to the room's frame and to the viewer's frame.
    const CASE cases[] = {
        {0, 1, 2, 1, 2},   {1, -2, 1, 2, -1}, {2, -1, -2, -1, -2},
        {3, 2, -1, -2, 1}, {7, 2, -1, -2, 1},
    };
    for (const CASE &c : cases) {
        POS pos(nullptr, -1, 0, 0, 0);
        pos.myAngle = c.angle;
        int dx = 1, dy = 2;
        pos.rotateToLocal(dx, dy);
        EXPECT_EQ(dx, c.lx) << "angle " << c.angle;
        EXPECT_EQ(dy, c.ly) << "angle " << c.angle;
        pos.rotateToWorld(dx, dy);
        EXPECT_EQ(dx, 1) << "angle " << c.angle;
        EXPECT_EQ(dy, 2) << "angle " << c.angle;
        dx = 1, dy = 2;
        pos.rotateToWorld(dx, dy);
        EXPECT_EQ(dx, c.wx) << "angle " << c.angle;
        EXPECT_EQ(dy, c.wy) << "angle " << c.angle;
    }
    EXPECT_EQ(POS().rotate(5).angle(), 1);
    POS p;
    p.setAngle(-1);
    EXPECT_EQ(p.angle(), 3);
}

class PosStep : public ::testing::Test
{
protected:
    // Room 0: a 5 x 3 floor with a border of nothing (fragment style).
    PosStep() : world(".....\n.....\n.....\n") {}
    TESTWORLD world;
};

TEST_F(PosStep, StraightStepsStayInTheRoom)
{
    POS p = world.pos(0, 1, 1);
    POS q = p.delta(3, 0);
    EXPECT_EQ(q.x(), 4);
    EXPECT_EQ(q.y(), 1);
    EXPECT_EQ(q.roomId(), 0);
    EXPECT_EQ(p.delta4Direction(0), world.pos(0, 1, 2));
    EXPECT_EQ(p.delta4Direction(1), world.pos(0, 2, 1));
    EXPECT_EQ(p.delta4Direction(2), world.pos(0, 1, 0));
    EXPECT_EQ(p.delta4Direction(3), world.pos(0, 0, 1));
}

TEST_F(PosStep, TurnedViewerStepsInTheRoomFrame)
{
    POS p = world.pos(0, 2, 2, 1);
    // At angle 1 a step east on screen is a step south in the room.
    POS q = p.delta(1, 0);
    EXPECT_EQ(q.x(), 2);
    EXPECT_EQ(q.y(), 3);
    EXPECT_EQ(q.angle(), 1);
}

TEST_F(PosStep, SteppingOffTheGridGivesNoRoom)
{
    ROOM *plain = world.addPlainRoom(3, 1);
    POS p = world.pos(plain->myId, 2, 0);
    POS q = p.delta(1, 0);
    EXPECT_EQ(q.roomId(), -1);
    EXPECT_EQ(q.x(), 3);
    EXPECT_EQ(q.y(), 0);
    EXPECT_FALSE(q.valid());
    // Further steps from nowhere stay put.
    EXPECT_EQ(q.delta(1, 0), q);
}

TEST_F(PosStep, DiagonalGoesRoundCornersTheOpenWay)
{
    ROOM *r = world.addPlainRoom(2, 2);
    int id = r->myId;
    struct CASE
    {
        TILE_NAMES right, below;
        bool arrives;
    };
    const CASE cases[] = {
        {TILE_FLOOR, TILE_FLOOR, true},   {TILE_WALL, TILE_FLOOR, true},
        {TILE_INVALID, TILE_FLOOR, true}, {TILE_FLOOR, TILE_INVALID, true},
        {TILE_WALL, TILE_WALL, true},     {TILE_INVALID, TILE_INVALID, false},
    };
    for (const CASE &c : cases) {
        r->setTile(1, 0, c.right);
        r->setTile(0, 1, c.below);
        POS q = world.pos(id, 0, 0).delta(1, 1);
        EXPECT_EQ(q.valid(), c.arrives) << c.right << " " << c.below;
        if (c.arrives) {
            EXPECT_EQ(q.x(), 1);
            EXPECT_EQ(q.y(), 1);
        }
    }
}

TEST_F(PosStep, DiagonalPrefersXFirstThroughAPortal)
{
    // From (0, 0) of room A a diagonal may go via (1, 0), which is a portal into room B, or via
    // (0, 1).  Both ways are open, so the x-first way through the portal wins.
    ROOM *a = world.addPlainRoom(2, 2);
    ROOM *b = world.addPlainRoom(3, 3);
    world.addPortal(world.pos(a->myId, 1, 0), world.pos(b->myId, 1, 1));
    POS q = world.pos(a->myId, 0, 0).delta(1, 1);
    EXPECT_EQ(q.roomId(), b->myId);
    EXPECT_EQ(q.x(), 1);
    EXPECT_EQ(q.y(), 2);

    // Through the portal the way is blocked: the y-first way stays in room A.
    b->setTile(1, 2, TILE_WALL);
    q = world.pos(a->myId, 0, 0).delta(1, 1);
    EXPECT_EQ(q.roomId(), a->myId);
    EXPECT_EQ(q.x(), 1);
    EXPECT_EQ(q.y(), 1);

    // With no y-first way at all, the blocked x-first square is still where it leads.
    a->setTile(0, 1, TILE_INVALID);
    q = world.pos(a->myId, 0, 0).delta(1, 1);
    EXPECT_EQ(q.roomId(), b->myId);
    EXPECT_EQ(q.x(), 1);
    EXPECT_EQ(q.y(), 2);
}

TEST_F(PosStep, PortalTurnsTheTraveller)
{
    ROOM *a = world.addPlainRoom(5, 1);
    ROOM *b = world.addPlainRoom(5, 1);
    world.addPortal(world.pos(a->myId, 3, 0), world.pos(b->myId, 2, 0, 2));
    EXPECT_TRUE(world.pos(a->myId, 3, 0).flag() & MAPFLAG_PORTAL);
    EXPECT_TRUE(world.pos(b->myId, 2, 0).flag() & MAPFLAG_PORTAL);

    POS at = world.pos(a->myId, 2, 0).delta(1, 0);
    EXPECT_EQ(at.roomId(), b->myId);
    EXPECT_EQ(at.x(), 2);
    EXPECT_EQ(at.angle(), 2);
    // Forward for the traveller is now west in room B.
    POS on = at.delta(1, 0);
    EXPECT_EQ(on.roomId(), b->myId);
    EXPECT_EQ(on.x(), 1);
    // A longer step carries its rest through the portal, turned.
    POS far = world.pos(a->myId, 1, 0).delta(3, 0);
    EXPECT_EQ(far.roomId(), b->myId);
    EXPECT_EQ(far.x(), 1);
    EXPECT_EQ(far.angle(), 2);
}

TEST_F(PosStep, PortalIntoAnotherWorldIsAProgrammingError)
{
    TESTWORLD other(".\n");
    ROOM *a = world.addPlainRoom(3, 1);
    PORTAL portal;
    portal.mySrc = world.pos(a->myId, 2, 0);
    portal.myDst = other.pos(0, 1, 1);
    a->myPortals.append(portal);
    a->setFlag(2, 0, MAPFLAG_PORTAL, true);
    EXPECT_DEATH(world.pos(a->myId, 1, 0).delta(1, 0), "dst.map\\(\\) == myMap");
}

TEST_F(PosStep, DistanceAndDirection)
{
    POS a = world.pos(0, 1, 1);
    POS b = world.pos(0, 4, 3);
    EXPECT_EQ(a.dist(b), 3);
    EXPECT_EQ(b.dist(a), 3);
    // No relation to an invalid square: larger than any distance in the room.
    EXPECT_EQ(a.dist(POS()), 7 + 5);

    int dx, dy;
    a.dirTo(b, dx, dy);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, 1);
    a.rotate(1).dirTo(b, dx, dy);
    // Room direction (1, 1) seen by a viewer turned a quarter: (1, -1).
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, -1);
    a.dirTo(a, dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST_F(PosStep, RotationMatrixTurnsTheRows)
{
    ROOM *r = world.room(0);
    const int m[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; i++)
        r->myMatrix[i] = m[i];
    struct CASE
    {
        int angle;
        int expect[4];
    };
    const CASE cases[] = {
        {0, {1, 2, 3, 4}},
        {1, {3, 4, -1, -2}},
        {2, {-1, -2, -3, -4}},
        {3, {-3, -4, 1, 2}},
    };
    for (const CASE &c : cases) {
        int *got = world.pos(0, 1, 1, c.angle).rotationMatrix();
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(got[i], c.expect[i]) << "angle " << c.angle << " entry " << i;
    }
    // Without a room the previous result stays.
    int *got = POS().rotationMatrix();
    EXPECT_EQ(got[0], -3);
}

TEST_F(PosStep, SquareAccessOutsideTheGridIsHarmless)
{
    POS outside = world.pos(0, 50, 50);
    EXPECT_EQ(outside.tile(), TILE_INVALID);
    EXPECT_EQ(outside.flag(), 0);
    outside.setFlag(MAPFLAG_TRAP, true);
    outside.setTile(TILE_FLOOR);
    outside.setDistance(0, 5);
    EXPECT_EQ(outside.getDistance(0), -1);

    POS inside = world.pos(0, 2, 2);
    inside.setFlag(MAPFLAG_TRAP, true);
    EXPECT_EQ(inside.flag(), MAPFLAG_TRAP);
    inside.setFlag(MAPFLAG_TRAP, false);
    EXPECT_EQ(inside.flag(), 0);
    inside.setDistance(3, 17);
    EXPECT_EQ(inside.getDistance(3), 17);
    EXPECT_EQ(inside.roomType(), ROOMTYPE_VILLAGE);
}

TEST(Pos, SaveWritesFourIntegers)
{
    POS pos(nullptr, 3, -2, 7, 1);
    std::stringstream ss;
    pos.save(ss);
    EXPECT_EQ(ss.str().size(), 16u);
    POS back;
    back.load(ss);
    EXPECT_TRUE(back.sameSquare(pos));
    EXPECT_EQ(back.angle(), 1);
    EXPECT_EQ(back.map(), nullptr);
}

}  // namespace
