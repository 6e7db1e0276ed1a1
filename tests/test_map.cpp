/*
 * Checks the world object as a whole: finding creatures and items, copying, reference counting,
 * and sweeps over its squares. Each test starts from a fresh three-row village, adds rooms,
 * creatures or items through the fixture, then questions the map. The fixture keeps the world
 * unless a test releases it. The copy test also reads the map's fields directly, because the
 * queries alone do not show what a copy drops or rebinds.
 */
#include <gtest/gtest.h>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "tests/world_fixture.h"
#include "world/scrpos.h"

namespace
{

const char *VILLAGE = ".....>\n"
                      ".<.12.\n"
                      ".....W\n";

class MapTest : public ::testing::Test
{
protected:
    // The comma operator seeds the generator and then yields VILLAGE, so the seed is set before
    // the world's constructor runs and its random choices repeat from run to run.
    MapTest() : world((rand_setseed(3), VILLAGE), MOB::create(MOBTYPE_YOU)) {}

    MOB *place(MOB_NAMES type, int room, int x, int y)
    {
        MOB *mob = MOB::create(type);
        mob->setPos(world.pos(room, x, y));
        return mob;
    }

    TESTWORLD world;
};

TEST_F(MapTest, RegistryFindsCreaturesInOrder)
{
    MAP *map = world.map();
    MOB *avatar = map->getAvatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(map->findAvatar(), avatar);
    MOB *fletcher = map->findMobByType(MOBTYPE_FLETCHER);
    ASSERT_NE(fletcher, nullptr);
    EXPECT_EQ(map->findMob(fletcher->getUID()), fletcher);
    EXPECT_EQ(map->findMob(-5), nullptr);
    EXPECT_EQ(map->findMobByType(MOBTYPE_ORC), nullptr);

    world.addRoom("..\n");
    MOB *orc = place(MOBTYPE_ORC, 1, 1, 1);
    PTRLIST<MOB *> all;
    // Three creatures come with the village, so the orc in the new room makes four and sits last,
    // at index 3.
    EXPECT_EQ(map->getAllMobs(all), 4);
    EXPECT_EQ(all(3), orc);
    EXPECT_EQ(map->getNumMobs(), 4);
    EXPECT_EQ(map->getMobCount(MOBTYPE_ORC), 1);

    ITEM *sword = ITEM::create(ITEM_SWORD);
    sword->move(world.pos(1, 2, 1));
    PTRLIST<ITEM *> items;
    EXPECT_EQ(map->getAllItems(items), 1);
    EXPECT_EQ(items(0), sword);
}

TEST_F(MapTest, AdventurersInTheCaveFollowThoseInTheVillage)
{
    MAP *map = world.map();
    MOB *here = place(MOBTYPE_ADVENTURER, 0, 1, 3);
    MOB *below = place(MOBTYPE_ADVENTURER, 0, 2, 3);
    below->gainGold(100);
    // Starting an adventure takes the creature off the map's squares: its position is invalid
    // below, yet the full listing still finds it, after the one left in the village.
    map->getSimulator()->startAdventure(below);
    PTRLIST<MOB *> list;
    ASSERT_EQ(map->getAllMobsOfType(list, MOBTYPE_ADVENTURER), 2);
    EXPECT_EQ(list(0), here);
    EXPECT_EQ(list(1), below);
    EXPECT_FALSE(list(1)->getPos().valid());

    // Asked for the rooms alone, the cave's adventurers stay out, whatever the type asked.
    MOB *orc = place(MOBTYPE_ORC, 0, 3, 3);
    PTRLIST<MOB *> orcs, walkers;
    ASSERT_EQ(map->getRoomMobsOfType(orcs, MOBTYPE_ORC), 1);
    EXPECT_EQ(orcs(0), orc);
    ASSERT_EQ(map->getRoomMobsOfType(walkers, MOBTYPE_ADVENTURER), 1);
    EXPECT_EQ(walkers(0), here);
}

TEST_F(MapTest, CopyIsWholeAndSeparate)
{
    MAP *map = world.map();
    world.addRoom("..\n");
    place(MOBTYPE_ORC, 1, 1, 1);
    ITEM::create(ITEM_SWORD)->move(world.pos(1, 2, 1));
    world.addPortal(world.pos(1, 2, 1), world.pos(0, 1, 1, 3));
    map->myDistMapPos[4] = world.pos(0, 2, 2);
    // The weight is not carried over as it stands: 8 in the source must read 6 in the copy.
    map->myDistMapWeight[4] = 8;
    map->myScreen = new SCRPOS(world.pos(0, 1, 1), 2, 2);
    map->killAdventurer();
    map->retireAdventurer();
    map->retireAdventurer();
    map->setForgeTipShown(true);
    MOB *dead = MOB::create(MOBTYPE_ORC);
    map->addDeadMob(dead);

    // The copy lives on the stack with a count of zero, so it must not be handed to code that
    // pairs incRef() with decRef(): the last decRef() would delete it.
    MAP copy(*map);
    EXPECT_EQ(copy.getId(), map->getId());
    EXPECT_EQ(copy.getNumRooms(), 2);
    EXPECT_EQ(copy.myDeadMobs.entries(), 0);
    EXPECT_EQ(copy.getScreen(), nullptr);
    EXPECT_EQ(copy.getDeadAdventurers(), 1);
    EXPECT_EQ(copy.getRetiredAdventurers(), 2);
    EXPECT_EQ(copy.getNumOrcs(), map->getNumOrcs());
    EXPECT_TRUE(copy.getForgeTipShown());
    EXPECT_DOUBLE_EQ(copy.myDistMapWeight[4], 6);
    EXPECT_EQ(copy.myDistMapPos[4].map(), &copy);
    EXPECT_TRUE(copy.myDistMapPos[4].sameSquare(map->myDistMapPos[4]));
    EXPECT_NE(copy.getSimulator(), map->getSimulator());
    EXPECT_EQ(copy.refCount(), 0);

    PTRLIST<MOB *> a, b;
    map->getAllMobs(a);
    copy.getAllMobs(b);
    ASSERT_EQ(a.entries(), b.entries());
    // Both lists come in the same order, so index i names the same creature in each: equal UID,
    // different object, position tied to the copy's own map.
    for (int i = 0; i < a.entries(); i++) {
        EXPECT_NE(a(i), b(i));
        EXPECT_EQ(a(i)->getUID(), b(i)->getUID());
        EXPECT_EQ(b(i)->getPos().map(), &copy);
    }
    for (int t = 0; t < NUM_MOBS; t++)
        EXPECT_EQ(copy.getMobCount((MOB_NAMES)t), map->getMobCount((MOB_NAMES)t)) << t;
    ASSERT_NE(copy.getAvatar(), nullptr);
    EXPECT_NE(copy.getAvatar(), map->getAvatar());
    EXPECT_EQ(copy.getAvatar()->getUID(), map->getAvatar()->getUID());
    EXPECT_EQ(copy.getRoom(1)->myItems(0)->myPos.map(), &copy);
    EXPECT_EQ(copy.getRoom(1)->getPortal(2, 1)->myDst.map(), &copy);

    // Changing the copy leaves the source alone.
    copy.getRoom(0)->setTile(1, 1, TILE_WALL);
    EXPECT_EQ(map->getRoom(0)->getTile(1, 1), TILE_FLOOR);

    // Assigning over a world keeps its own dead list.
    MOB *mine = MOB::create(MOBTYPE_ORC);
    copy.addDeadMob(mine);
    copy = *map;
    // The source's list still holds one creature too, so a count of 1 also rules out the two lists
    // having been joined.
    EXPECT_EQ(copy.myDeadMobs.entries(), 1);
    // Assigning a world to itself must not clear the rooms before they are read.
    copy = copy;
    EXPECT_EQ(copy.getNumRooms(), 2);
    map->reapMobs();
    EXPECT_EQ(map->myDeadMobs.entries(), 0);
}

TEST_F(MapTest, LastReferenceDeletesTheWorld)
{
    // The test takes the world over from the fixture, since the last decRef() below deletes it and
    // a second delete must not follow.
    MAP *map = world.release();
    map->incRef();
    map->incRef();
    map->decRef();
    EXPECT_EQ(map->refCount(), 1);
    // Deleted here; AddressSanitizer and the leak check see to the rest.
    map->decRef();
}

TEST_F(MapTest, RoomOfTypeAndCounters)
{
    MAP *map = world.map();
    POS centre = map->findRoomOfType(ROOMTYPE_VILLAGE);
    EXPECT_EQ(centre.roomId(), 0);
    EXPECT_TRUE(glb_tileflags(centre.tile()) & TILEFLAG_PASSABLE);
    EXPECT_FALSE(map->findRoomOfType(ROOMTYPE_X).valid());

    map->cacheItemPos();
    // No item lies in this village, and glbItemCache then ends at -1.
    EXPECT_EQ(glbItemCache, -1);
    map->addDeadMob(nullptr);
    EXPECT_EQ(map->myDeadMobs.entries(), 0);

    map->setAllFlags(MAPFLAG_FOV, true);
    EXPECT_TRUE(world.pos(0, 3, 3).flag() & MAPFLAG_FOV);
    map->setAllFlags(MAPFLAG_FOV, false);
    EXPECT_FALSE(world.pos(0, 3, 3).flag() & MAPFLAG_FOV);
    world.pos(0, 3, 3).setDistance(2, 4);
    map->clearDistMap(2);
    // Clearing slot 2 replaces the 4 written above with -1, the value of a square without a
    // distance.
    EXPECT_EQ(world.pos(0, 3, 3).getDistance(2), -1);
}

}  // namespace
