/*
 * Checks how a SCRPOS turns screen offsets around a centre into room positions, and how find()
 * goes back from a position to an offset. Each test lays out a small world, adds its portals
 * first, then builds the SCRPOS from a centre, a half-width and a half-height. The lookups are
 * compared with squares worked out by hand, through plain floor, a turned centre and portals.
 */
#include <gtest/gtest.h>

#include "tests/world_fixture.h"
#include "world/scrpos.h"

namespace
{

TEST(ScrPos, PlainRoomMapsOffsetsToSquares)
{
    TESTWORLD world("....\n....\n....\n");
    ROOM *room = world.room(0);
    const int cx = 2, cy = 2;
    SCRPOS screen(world.pos(0, cx, cy), 4, 3);
    // The window spans rx -2 to 6 and ry -1 to 5, running past the room, so getTile picks which
    // expectation applies.
    for (int y = -3; y <= 3; y++) {
        for (int x = -4; x <= 4; x++) {
            POS p = screen.lookup(x, y);
            int rx = cx + x, ry = cy + y;
            if (room->getTile(rx, ry) != TILE_INVALID) {
                EXPECT_EQ(p.roomId(), 0) << x << "," << y;
                EXPECT_EQ(p.x(), rx) << x << "," << y;
                EXPECT_EQ(p.y(), ry) << x << "," << y;
            } else {
                EXPECT_FALSE(p.valid()) << x << "," << y;
            }
        }
    }
    // One step beyond the half-width of 4 or the half-height of 3.
    EXPECT_FALSE(screen.lookup(5, 0).valid());
    EXPECT_FALSE(screen.lookup(0, -4).valid());
}

TEST(ScrPos, TurnedCentreTurnsTheView)
{
    TESTWORLD world(".....\n.....\n.....\n.....\n.....\n");
    POS centre = world.pos(0, 3, 3, 1);
    SCRPOS screen(centre, 2, 2);
    for (int y = -2; y <= 2; y++) {
        for (int x = -2; x <= 2; x++) {
            int dx = x, dy = y;
            // Rotates the copies in place; x and y stay screen offsets for the lookup.
            centre.rotateToLocal(dx, dy);
            POS p = screen.lookup(x, y);
            EXPECT_EQ(p.x(), 3 + dx) << x << "," << y;
            EXPECT_EQ(p.y(), 3 + dy) << x << "," << y;
            EXPECT_EQ(p.angle(), 1);
        }
    }
}

TEST(ScrPos, PortalShowsTheFarRoomTurned)
{
    TESTWORLD world("x\n");
    ROOM *a = world.addPlainRoom(4, 1);
    ROOM *b = world.addPlainRoom(1, 6);
    // East of (2, 0) in room A lies the top of room B, turned a quarter: walking east on
    // screen goes south in B.
    world.addPortal(world.pos(a->myId, 3, 0), world.pos(b->myId, 0, 0, 1));
    SCRPOS screen(world.pos(a->myId, 1, 0), 5, 0);
    EXPECT_EQ(screen.lookup(1, 0).x(), 2);
    POS through = screen.lookup(2, 0);
    EXPECT_EQ(through.roomId(), b->myId);
    EXPECT_EQ(through.x(), 0);
    EXPECT_EQ(through.y(), 0);
    POS beyond = screen.lookup(4, 0);
    EXPECT_EQ(beyond.roomId(), b->myId);
    EXPECT_EQ(beyond.y(), 2);
    EXPECT_EQ(beyond.angle(), 1);

    int x, y;
    ASSERT_TRUE(screen.find(world.pos(b->myId, 0, 1), x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 0);
    // Offset 2 shows (0, 0) of B, so (0, 5) would need offset 7, past the half-width of 5.
    EXPECT_FALSE(screen.find(world.pos(b->myId, 0, 5), x, y));
}

TEST(ScrPos, FindPrefersTheNearerAppearance)
{
    TESTWORLD world("x\n");
    ROOM *a = world.addPlainRoom(5, 1);
    // Walking east off (3, 0) comes back in at (1, 0): the room repeats along the row.
    world.addPortal(world.pos(a->myId, 4, 0), world.pos(a->myId, 1, 0));
    SCRPOS screen(world.pos(a->myId, 2, 0), 6, 0);
    EXPECT_EQ(screen.lookup(2, 0).x(), 1);
    EXPECT_EQ(screen.lookup(3, 0).x(), 2);
    int x, y;
    // Square (1, 0) shows at offsets -1 and 2, and the smaller distance wins.
    ASSERT_TRUE(screen.find(world.pos(a->myId, 1, 0), x, y));
    EXPECT_EQ(x, -1);
    ASSERT_TRUE(screen.find(world.pos(a->myId, 3, 0, 2), x, y));
    EXPECT_EQ(x, 1);
}

TEST(ScrPos, SetOutsideTheRectangleIsIgnored)
{
    TESTWORLD world(".\n");
    SCRPOS screen(world.pos(0, 1, 1), 1, 1);
    screen.set(2, 0, world.pos(0, 1, 1));
    EXPECT_FALSE(screen.lookup(2, 0).valid());
    // The corner (1, 1) still counts as inside.
    screen.set(1, 1, world.pos(0, 1, 1));
    EXPECT_TRUE(screen.lookup(1, 1).valid());
}

}  // namespace
