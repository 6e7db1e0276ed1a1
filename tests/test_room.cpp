/*
 * Checks how a room keeps the items, creatures, portals, flags and tiles of its squares, and how
 * positions and the map read them back. Each test gets a fresh TESTWORLD holding one small room,
 * fills it through drop() and place(), then compares what the room, the map and a position report.
 * Copies of a room are tested both detached and attached to a map. The random picks are judged by
 * how often each candidate comes up, from a fixed seed so that a run can be repeated.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "tests/world_fixture.h"

namespace
{

class RoomTest : public ::testing::Test
{
protected:
    // A 3 x 2 floor inside the fragments' border: squares (1..3, 1..2).
    RoomTest() : world("...\n...\n") { rand_setseed(7); }

    // The count is set before the move, since landing on a square may merge the item into a stack
    // there and delete it. After such a merge the returned pointer must not be used.
    ITEM *drop(ITEM_NAMES type, int x, int y, int count = 1)
    {
        ITEM *item = ITEM::create(type);
        item->myCount = count;
        item->move(world.pos(0, x, y));
        return item;
    }

    MOB *place(MOB_NAMES type, int x, int y)
    {
        MOB *mob = MOB::create(type);
        mob->setPos(world.pos(0, x, y));
        return mob;
    }

    TESTWORLD world;
};

TEST_F(RoomTest, ItemOnASquarePrefersAnythingOverCorpses)
{
    EXPECT_EQ(world.pos(0, 1, 1).item(), nullptr);

    // The corpse stays on the square; it is only passed over while something else lies there.
    ITEM *corpse = drop(ITEM_CORPSE, 1, 1);
    ITEM *sword = drop(ITEM_SWORD, 1, 1);
    EXPECT_EQ(world.pos(0, 1, 1).item(), sword);
    EXPECT_EQ(corpse->getPos().x(), 1);

    // With nothing but corpses on a square, the one dropped last is returned.
    ITEM *first = drop(ITEM_CORPSE, 2, 1);
    first->myMobType = MOBTYPE_ORC;
    ITEM *second = drop(ITEM_CORPSE, 2, 1);
    second->myMobType = MOBTYPE_FARMER;
    EXPECT_EQ(world.pos(0, 2, 1).item(), second);

    // The same list is passed to all three calls. The final 6 is the 2 entries left by allItems
    // plus the room's 4 items, so getAllRoomItems adds to the list while allItems starts it
    // afresh.
    PTRLIST<ITEM *> all;
    EXPECT_EQ(world.pos(0, 1, 1).getAllItems(all), 2);
    EXPECT_EQ(all(0), corpse);
    EXPECT_EQ(world.pos(0, 2, 1).allItems(all), 2);
    EXPECT_EQ(world.pos(0, 1, 1).getAllRoomItems(all), 6);
}

TEST_F(RoomTest, StackingItemMergesAndIsDeleted)
{
    ITEM *gold = drop(ITEM_GOLD, 3, 2, 5);
    drop(ITEM_GOLD, 3, 2, 7);
    ASSERT_EQ(world.room(0)->myItems.entries(), 1);
    // The stack that lay there first survives and takes in the newcomer: 5 + 7 = 12.
    EXPECT_EQ(world.room(0)->myItems(0), gold);
    EXPECT_EQ(gold->myCount, 12);
    // Another square keeps its own stack.
    drop(ITEM_GOLD, 1, 2, 1);
    EXPECT_EQ(world.room(0)->myItems.entries(), 2);
}

TEST_F(RoomTest, CreaturesAreCountedAndSwallowedOnesHidden)
{
    MAP *map = world.map();
    MOB *orc = place(MOBTYPE_ORC, 2, 2);
    MOB *farmer = place(MOBTYPE_FARMER, 2, 2);
    EXPECT_EQ(map->getMobCount(MOBTYPE_ORC), 1);
    EXPECT_EQ(map->getMobCount(MOBTYPE_FARMER), 1);
    // Two creatures may share a square; the one placed first is returned until it is swallowed.
    EXPECT_EQ(world.pos(0, 2, 2).mob(), orc);

    orc->setSwallowed(true);
    EXPECT_EQ(world.pos(0, 2, 2).mob(), farmer);
    // Unlike mob(), getAllMobs still includes the swallowed orc.
    PTRLIST<MOB *> here;
    EXPECT_EQ(world.pos(0, 2, 2).getAllMobs(here), 2);

    world.room(0)->removeMob(orc);
    EXPECT_EQ(map->getMobCount(MOBTYPE_ORC), 0);
    // Removing a creature that is not there changes nothing.
    world.room(0)->removeMob(orc);
    EXPECT_EQ(map->getMobCount(MOBTYPE_ORC), 0);
    // removeMob took the orc out of the room without deleting it, so the test has to free it.
    delete orc;
}

TEST_F(RoomTest, CopyIsDeepAndDetached)
{
    ROOM *room = world.room(0);
    MOB *orc = place(MOBTYPE_ORC, 1, 1);
    drop(ITEM_SWORD, 2, 1);
    room->setDistance(5, 3, 2, 42);
    room->myMatrix[2] = 9;
    room->setFlag(1, 2, MAPFLAG_TRAP, true);

    ROOM copy(*room);
    EXPECT_EQ(copy.myMap, nullptr);
    EXPECT_EQ(copy.myId, room->myId);
    EXPECT_EQ(copy.myType, room->myType);
    EXPECT_EQ(copy.getDistance(5, 3, 2), 42);
    EXPECT_EQ(copy.myMatrix[2], 9);
    EXPECT_EQ(copy.getFlag(1, 2), MAPFLAG_TRAP);
    EXPECT_EQ(copy.getTile(2, 2), TILE_FLOOR);
    ASSERT_EQ(copy.myMobs.entries(), 1);
    // The copied creature is another object but keeps the UID of the one it was copied from.
    EXPECT_NE(copy.myMobs(0), orc);
    EXPECT_EQ(copy.myMobs(0)->getUID(), orc->getUID());
    ASSERT_EQ(copy.myItems.entries(), 1);
    EXPECT_NE(copy.myItems(0), room->myItems(0));

    // Changed only after the copy was made, to show that the two rooms share no tiles.
    room->setTile(2, 2, TILE_WALL);
    EXPECT_EQ(copy.getTile(2, 2), TILE_FLOOR);
}

TEST_F(RoomTest, DetachingInvalidatesItemAndPortalPositions)
{
    ROOM *room = world.room(0);
    drop(ITEM_SWORD, 2, 1);
    world.addPortal(world.pos(0, 3, 1), world.pos(0, 1, 2));
    ROOM copy(*room);
    // A copy starts without a map. Attaching and detaching it must carry along the positions
    // stored in its items and portals, or they would still point into the map it has left.
    copy.setMap(world.map());
    EXPECT_EQ(copy.myItems(0)->myPos.map(), world.map());
    copy.setMap(nullptr);
    EXPECT_EQ(copy.myItems(0)->myPos.roomId(), -1);
    EXPECT_EQ(copy.myPortals(0).mySrc.roomId(), -1);
    EXPECT_EQ(copy.myPortals(0).myDst.roomId(), -1);
}

// A room looked at without the right to change it cannot hand out a portal that could be changed.
static_assert(
    std::is_same<decltype(std::declval<const ROOM &>().getPortal(0, 0)), const PORTAL *>::value,
    "getPortal hands out read-only portals");

TEST_F(RoomTest, PortalNeedsItsFlag)
{
    ROOM *room = world.room(0);
    world.addPortal(world.pos(0, 3, 1), world.pos(0, 1, 2, 1));
    ASSERT_NE(room->getPortal(3, 1), nullptr);
    EXPECT_EQ(room->getPortal(3, 1)->myDst.angle(), 1);
    EXPECT_EQ(room->getPortal(1, 1), nullptr);
    // Coordinates outside the room give null as well.
    EXPECT_EQ(room->getPortal(-1, 40), nullptr);
    // Only the flag is cleared; that alone is enough to hide the portal.
    room->setFlag(3, 1, MAPFLAG_PORTAL, false);
    EXPECT_EQ(room->getPortal(3, 1), nullptr);
}

TEST_F(RoomTest, RandomSquaresCoverEveryCandidate)
{
    ROOM *room = world.room(0);
    room->setTile(1, 1, TILE_DOWNSTAIRS);
    room->setTile(3, 2, TILE_DOWNSTAIRS);
    // A fair pick gives each of the two stairs about 100 of the 200 draws, so more than 50 leaves
    // wide room for chance.
    int hits[2] = {0, 0};
    for (int i = 0; i < 200; i++) {
        POS p = room->getRandomTile(TILE_DOWNSTAIRS, POS(), nullptr);
        ASSERT_TRUE(p.valid());
        ASSERT_EQ(p.tile(), TILE_DOWNSTAIRS);
        hits[p.x() == 1 ? 0 : 1]++;
    }
    EXPECT_GT(hits[0], 50);
    EXPECT_GT(hits[1], 50);

    // With no matching tile in the room, the caller's fallback comes back unchanged.
    POS fallback = world.pos(0, 2, 2);
    EXPECT_EQ(room->getRandomTile(TILE_SNOWYPASS, fallback, nullptr), fallback);

    // Random free squares never hold a creature or a blocking tile.
    place(MOBTYPE_ORC, 2, 1);
    room->setTile(2, 2, TILE_WALL);
    for (int i = 0; i < 100; i++) {
        POS p = room->getRandomPos(POS(), nullptr);
        ASSERT_TRUE(p.valid());
        EXPECT_FALSE(p.x() == 2 && p.y() == 1);
        EXPECT_FALSE(p.x() == 2 && p.y() == 2);
    }
}

TEST_F(RoomTest, SharedCounterSpansRooms)
{
    // Each room now has exactly one pass, so a fair choice over the whole map splits the draws
    // about evenly. Picking per room and keeping the last would leave one counter at zero.
    world.addRoom("W\n");
    world.room(0)->setTile(1, 1, TILE_SNOWYPASS);
    int hits[2] = {0, 0};
    for (int i = 0; i < 200; i++)
        hits[world.map()->getRandomTile(TILE_SNOWYPASS).roomId()]++;
    EXPECT_GT(hits[0], 50);
    EXPECT_GT(hits[1], 50);
    EXPECT_FALSE(world.map()->getRandomTile(TILE_ICE).valid());
}

}  // namespace
