// Distance maps, field of view, the search for a free square and the flight of missiles.

#include <gtest/gtest.h>

#include "creatures/mob.h"
#include "ui/display.h"
#include "world/map.h"

#include "tests/picture_world.h"

namespace
{

class MapSightTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT ends the test early. With a null myMap the delete does nothing.
    void TearDown() override { delete myMap; }

    POS at(int x, int y, int room = 0) const { return myMap->getRoom(room)->buildPos(x, y); }
    MOB *place(POS pos, MOB_NAMES type = MOBTYPE_FARMER)
    {
        MOB *mob = MOB::create(type);
        mob->setPos(pos);
        return mob;
    }

    MAP *myMap = nullptr;
};

TEST_F(MapSightTest, DistMapIsCachedPerGoal)
{
    // clang-format off
    myMap = buildWorld({{"#####",
                         "#...#",
                         "#..@#",
                         "#####"}});
    // clang-format on
    int slot = myMap->buildDistMap(at(1, 1));
    ASSERT_GE(slot, 0);
    EXPECT_EQ(myMap->myDistMapWeight[slot], 1);
    // Two columns and one row apart gives 2, not 3, because a diagonal step costs the same as a
    // straight one.
    EXPECT_EQ(at(3, 2).getDistance(slot), 2);

    // A goal naming the same square in another frame shares the slot, and nothing is
    // searched again.
    at(3, 2).setDistance(slot, 99);
    POS turned = at(1, 1).rotate(1);
    EXPECT_EQ(myMap->buildDistMap(turned), slot);
    EXPECT_EQ(myMap->myDistMapWeight[slot], 2);
    EXPECT_EQ(myMap->lookupDistMap(at(1, 1)), slot);
    // The 99 planted above is the witness: a new search would have written 2 over it.
    EXPECT_EQ(at(3, 2).getDistance(slot), 99);
    EXPECT_EQ(myMap->lookupDistMap(at(2, 1)), -1);
}

TEST_F(MapSightTest, FullCacheEvictsTheLightestSlot)
{
    // clang-format off
    myMap = buildWorld({{"###########",
                         "#.........#",
                         "#.........#",
                         "#.........#",
                         "#.........#",
                         "#.........#",
                         "#.........#",
                         "#.........#",
                         "#........@#",
                         "###########"}});
    // clang-format on
    for (int i = 0; i < MAP_DISTMAPS; i++)
        EXPECT_EQ(myMap->buildDistMap(at(1 + i % 8, 1 + i / 8)), i);
    for (int i = 0; i < MAP_DISTMAPS; i++)
        myMap->myDistMapWeight[i] = 5;
    // Slots 17 and 30 now tie as the lightest, and of the two the lower one is expected to go.
    myMap->myDistMapWeight[30] = 2;
    myMap->myDistMapWeight[17] = 2;

    EXPECT_EQ(myMap->buildDistMap(at(9, 1)), 17);
    // The new goal starts at weight 1 and does not take over the old 2, and the slot's distances
    // are measured afresh.
    EXPECT_EQ(myMap->myDistMapWeight[17], 1);
    EXPECT_EQ(at(9, 1).getDistance(17), 0);
    EXPECT_EQ(at(1, 1).getDistance(17), 8);
    // (2, 3) was the goal of slot 17, so its lookup has to fail once the slot is reused.
    EXPECT_EQ(myMap->lookupDistMap(at(2, 3)), -1);
}

TEST_F(MapSightTest, DistMapWalksRoundWallsAndMissesEnclosedSquares)
{
    // clang-format off
    myMap = buildWorld({{"#######",
                         "#.#.###",
                         "#.#.#.#",
                         "#...###",
                         "######@"}});
    // clang-format on
    int slot = myMap->buildDistMap(at(1, 1));
    struct
    {
        int x, y, dist;
    } cases[] = {
        {1, 1, 0},  {1, 2, 1}, {2, 3, 2}, {3, 2, 3}, {3, 1, 4}, {5, 2, -1},  // walled in
        {2, 1, -1},                                                          // wall
    };
    for (const auto &c : cases)
        EXPECT_EQ(at(c.x, c.y).getDistance(slot), c.dist) << c.x << "," << c.y;
}

TEST_F(MapSightTest, DistMapCountsThroughAPortal)
{
    // clang-format off
    myMap = buildWorld({{"######",
                         "#@...#",
                         "######"},
                        // clang-format on
                        // clang-format off
                        {"#####",
                         "#...#",
                         "#####"}},
                       // clang-format on
                       {{0, 4, 1, 1, 1, 1, 0}});
    // Stepping east from (3, 1) onto the portal square (4, 1) lands on (1, 1) of room 1 and costs
    // 1 like other steps. Two more steps there make 3.
    int slot = myMap->buildDistMap(at(3, 1));
    EXPECT_EQ(at(1, 1).getDistance(slot), 2);
    EXPECT_EQ(at(1, 1, 1).getDistance(slot), 1);
    EXPECT_EQ(at(3, 1, 1).getDistance(slot), 3);
}

TEST_F(MapSightTest, SpiralSearchFindsTheNearestFitSquare)
{
    // clang-format off
    myMap = buildWorld({{"#######",
                         "#.....#",
                         "#.....#",
                         "#.....#",
                         "######@"}});
    // clang-format on
    ROOM *room = myMap->getRoom(0);
    place(at(3, 2));
    struct
    {
        int radius;
        bool nomob;
        int x, y;
    } cases[] = {
        {0, false, 3, 2},  // the centre itself
        {1, false, 2, 3},  // never the centre: the first of ring 1
        {0, true, 2, 3},   // the centre is taken
        {3, false, 6, 4},  // the only floor of ring 3
    };
    for (const auto &c : cases) {
        POS found = room->spiralSearch(at(3, 2), c.radius, c.nomob);
        EXPECT_TRUE(found.sameSquare(at(c.x, c.y)))
            << c.radius << c.nomob << " gave " << found.x() << "," << found.y();
        EXPECT_EQ(found.angle(), 0);
    }
}

TEST_F(MapSightTest, SpiralSearchStopsWhenNoSquareFits)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // clang-format off
    myMap = buildWorld({{"###",
                         "#@#",
                         "###"}});
    // clang-format on
    ROOM *room = myMap->getRoom(0);
    // The only open square holds the avatar, so with nomob set no ring can supply a result and the
    // program ends.
    EXPECT_DEATH(room->spiralSearch(at(1, 1), 0, true), "No valid squares in a room\\.");
}

// A free square is an open one where no creature stands; what a creature holds inside it or a
// creature standing on a wall takes no open square.
TEST_F(MapSightTest, FreeSquareIsOpenAndUntaken)
{
    // clang-format off
    myMap = buildWorld({{"#####",
                         "#@..#",
                         "#####"}});
    // clang-format on
    ROOM *room = myMap->getRoom(0);
    EXPECT_TRUE(room->hasFreeSquare());
    MOB *farmer = place(at(2, 1));
    EXPECT_TRUE(room->hasFreeSquare());
    MOB *swallowed = place(at(2, 1), MOBTYPE_ELDER);
    swallowed->setSwallowed(true);
    place(at(0, 1), MOBTYPE_HEALER);
    // Four creatures are now in a room of three open squares, so merely comparing the two counts
    // would call it full. (3, 1) is still free.
    EXPECT_TRUE(room->hasFreeSquare());

    MOB *last = place(at(3, 1));
    EXPECT_FALSE(room->hasFreeSquare());
    // Two creatures on one square (only a damaged save does that) leave one open.
    last->setPos(at(2, 1));
    (void)farmer;
    EXPECT_TRUE(room->hasFreeSquare());
    EXPECT_TRUE(room->spiralSearch(at(1, 1), 0, true).sameSquare(at(3, 1)));

    // The same in a room with more open squares than are looked at one by one.
    delete myMap;
    // clang-format off
    myMap = buildWorld({{"############",
                         "#@.........#",
                         "############"}});
    // clang-format on
    room = myMap->getRoom(0);
    for (int x = 2; x <= 10; x++)
        last = place(at(x, 1));
    EXPECT_FALSE(room->hasFreeSquare());
    // Avatar and farmers filled all ten open squares. Moving one from x = 10 to x = 9 leaves ten
    // creatures in the room but opens a square.
    last->setPos(at(9, 1));
    EXPECT_TRUE(room->hasFreeSquare());
    EXPECT_TRUE(room->spiralSearch(at(1, 1), 0, true).sameSquare(at(10, 1)));
}

TEST_F(MapSightTest, MissilesStopAtCreaturesAndWalls)
{
    // clang-format off
    myMap = buildWorld({{"#########",
                         "#@......#",
                         "#.#.....#",
                         "#########"}});
    // clang-format on
    MOB *target = place(at(3, 1));
    MOB *avatar = myMap->getAvatar();
    int left = -1;
    EXPECT_EQ(at(1, 1).traceBullet(3, 1, 0, &left), target);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(at(1, 1).traceBullet(1, 1, 0, &left), nullptr);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(at(1, 2).traceBullet(3, 1, 0, &left), nullptr);
    EXPECT_EQ(at(1, 1).traceBullet(3, 0, 0, &left), avatar);

    // The whole vector is one step.
    EXPECT_EQ(at(1, 1).traceBullet(1, 2, 0, nullptr), target);

    struct
    {
        int x, y, range, dx;
        bool stopbefore, stopatmob;
        int ex, ey;
    } cases[] = {
        {1, 2, 5, 1, true, false, 1, 2},   // the last open square before the wall
        {1, 2, 5, 1, false, false, 2, 2},  // the wall itself
        {1, 1, 5, 1, true, true, 3, 1},    // the creature's square
        {1, 1, 5, 1, true, false, 6, 1},   // flies past it to its range
        {4, 1, 9, 1, true, false, 7, 1},   // the east wall
        {4, 1, 0, 1, true, false, 4, 1},
    };
    for (const auto &c : cases) {
        POS end = at(c.x, c.y).traceBulletPos(c.range, c.dx, 0, c.stopbefore, c.stopatmob);
        EXPECT_TRUE(end.sameSquare(at(c.ex, c.ey)))
            << c.x << "," << c.y << " gave " << end.x() << "," << end.y();
    }
}

TEST_F(MapSightTest, ForestHidesAllButTheNearestTrees)
{
    struct
    {
        bool forest;
        bool farSeen;
    } cases[] = {{true, false}, {false, true}};
    for (const auto &c : cases) {
        // clang-format off
        myMap = buildWorld({{"##########",
                             "#@.......#",
                             "##########"}});
        // clang-format on
        if (c.forest) {
            for (int x = 1; x <= 4; x++)
                at(x, 1).setTile(TILE_FOREST);
        }
        place(at(2, 1));
        place(at(6, 1));
        myMap->rebuildFOV();

        EXPECT_TRUE(at(2, 1).flag() & MAPFLAG_FOV);
        EXPECT_TRUE(at(3, 1).flag() & MAPFLAG_FOV);
        EXPECT_EQ((at(5, 1).flag() & MAPFLAG_FOV) != 0, c.farSeen);
        EXPECT_EQ(glbMobsInFOV[MOBTYPE_FARMER], c.farSeen ? 2 : 1);
        for (int x = 0; x < 10; x++)
            EXPECT_TRUE(at(x, 0).flag() & MAPFLAG_ONSCREEN);
        delete myMap;
        myMap = nullptr;
    }
}

TEST_F(MapSightTest, ScreenDeltaNeedsAFieldOfView)
{
    // clang-format off
    myMap = buildWorld({{"######",
                         "#@...#",
                         "######"},
                        // clang-format on
                        // clang-format off
                        {"#####",
                         "#...#",
                         "#...#",
                         "#####"}},
                       // clang-format on
                       {{0, 4, 1, 1, 1, 2, 1}});
    int dx = 0, dy = 0;
    EXPECT_FALSE(myMap->computeDelta(at(1, 1), at(3, 1), dx, dy));

    myMap->rebuildFOV();
    ASSERT_TRUE(myMap->computeDelta(at(1, 1), at(3, 1), dx, dy));
    EXPECT_EQ(dx, 2);
    EXPECT_EQ(dy, 0);

    // Through the turned portal the far room's (1, 2) is the fourth square east on screen.
    ASSERT_TRUE(myMap->computeDelta(at(1, 1), at(1, 2, 1), dx, dy));
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 0);

    MAP copy(*myMap);
    EXPECT_FALSE(copy.computeDelta(copy.getRoom(0)->buildPos(1, 1), copy.getRoom(0)->buildPos(3, 1),
                                   dx, dy));
}

TEST_F(MapSightTest, ConnectedRoomsAreListedOnce)
{
    // clang-format off
    myMap = buildWorld({{"######",
                         "#@...#",
                         "#....#",
                         "######"},
                        // clang-format on
                        // clang-format off
                        {"####",
                         "#..#",
                         "#..#",
                         "####"}},
                       // clang-format on
                       {{0, 4, 1, 1, 1, 1, 0}, {0, 4, 2, 1, 1, 2, 0}, {0, 3, 2, 0, 2, 2, 0}});
    PTRLIST<ROOM *> rooms;
    EXPECT_EQ(myMap->getRoom(0)->getConnectedRooms(rooms), 2);
    EXPECT_EQ(rooms(0), myMap->getRoom(1));
    EXPECT_EQ(rooms(1), myMap->getRoom(0));

    MOB *here = place(at(2, 1));
    MOB *there = place(at(1, 1, 1));
    PTRLIST<MOB *> mobs;
    // The creatures of the asking room come first, then those next door. Room 0 also has a portal
    // into itself, yet its creatures are not added twice.
    EXPECT_EQ(at(2, 2).getAllConnectedRoomMobs(mobs), 3);
    EXPECT_EQ(mobs(0), myMap->getAvatar());
    EXPECT_EQ(mobs(1), here);
    EXPECT_EQ(mobs(2), there);
}

// The trail shows every square flown over, not the one that stops the flight.
TEST_F(MapSightTest, BulletTrailEndsBeforeWhatStopsIt)
{
    // clang-format off
    myMap = buildWorld({{"#########",
                         "#@......#",
                         "#########"}});
    // clang-format on
    place(at(4, 1));
    DISPLAY display(0, 0, 80, 40);
    myMap->setDisplay(&display);

    struct
    {
        int range;
        bool stopatmob;
        int dx;
        int shown;
    } cases[] = {
        {10, false, 1, 6}, {10, true, 1, 2}, {3, false, 1, 3},
        {0, false, 1, 0},  {5, false, 0, 0}, {5, false, -1, 0},
    };
    for (const auto &c : cases) {
        at(1, 1).displayBullet(c.range, c.dx, 0, '*', ATTR_WHITE, c.stopatmob);
        int shown = 0;
        EVENT e;
        while (display.myEventQueue.remove(e)) {
            EXPECT_EQ(e.myType, EVENTTYPE_BULLET);
            EXPECT_EQ(e.mySymbol, '*');
            EXPECT_TRUE(e.myPos.sameSquare(at(2 + shown, 1)));
            shown++;
        }
        EXPECT_EQ(shown, c.shown) << c.range << c.stopatmob << c.dx;
    }
    myMap->setDisplay(nullptr);
}

}  // namespace
