/*
 * Builds new worlds and checks that they can be played. The village test loads the room fragments,
 * makes a world from one village at a time, then walks outward from the avatar to see that the
 * needed creatures and places can be reached. It also saves each world, reads it back and compares
 * the two files. The remaining tests use small worlds drawn as text to check the settings of each
 * game type and the square where the avatar starts. Random seeds are set before the worlds whose
 * placement is checked in a loop, so a failure there can be repeated.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <tuple>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "tests/world_fixture.h"
#include "world/simulator.h"

namespace
{

// Room id, x and y. The room id is needed because squares in different rooms can have the same
// coordinates.
typedef std::tuple<int, int, int> SQUARE;

// Every square a walker can reach from start, stepping as creatures do.
std::set<SQUARE> reachable(POS start)
{
    std::set<SQUARE> seen;
    PTRLIST<POS> queue;
    queue.append(start);
    seen.insert(SQUARE(start.roomId(), start.x(), start.y()));
    while (queue.entries()) {
        POS p = queue.removeFirst();
        // All eight directions count, so two areas that touch only at a corner are joined.
        // Creatures are not looked at: one standing in a passage does not block it.
        for (int dir = 0; dir < 8; dir++) {
            int dx, dy;
            rand_angletodir(dir, dx, dy);
            POS q = p.delta(dx, dy);
            // Validity is tested first, so the tile is read only from a valid position.
            if (!q.valid() || !(glb_tileflags(q.tile()) & TILEFLAG_PASSABLE))
                continue;
            // insert() reports true only for a new square. Each square is thus queued once at
            // most, which is what ends the loop.
            if (seen.insert(SQUARE(q.roomId(), q.x(), q.y())).second)
                queue.append(q);
        }
    }
    return seen;
}

bool contains(const std::set<SQUARE> &squares, POS p)
{
    return squares.count(SQUARE(p.roomId(), p.x(), p.y())) != 0;
}

std::string saved(const MAP &map)
{
    std::ostringstream os;
    map.save(os);
    return os.str();
}

// The shipped fragments, read as the game reads them at start-up.
class ShippedVillages : public ::testing::Test
{
protected:
    // The fragment lists are global, so the present ones are set aside and emptied before loading;
    // the destructor puts them back. The path is relative, so the tests must run from a folder
    // beside "rooms". The villages get a list of their own because the test cuts the global one
    // down to a single entry.
    ShippedVillages()
    {
        for (int i = 0; i < NUM_ROOMTYPES; i++) {
            mySaved[i] = MAP::theFragRooms[i];
            MAP::theFragRooms[i].clear();
        }
        BUF bad;
        const char *error = MAP::loadFragments("../rooms", bad);
        EXPECT_EQ(error, nullptr) << bad.buffer();
        for (int i = 0; i < MAP::theFragRooms[ROOMTYPE_VILLAGE].entries(); i++)
            myVillages.append(MAP::theFragRooms[ROOMTYPE_VILLAGE](i));
    }
    ~ShippedVillages() override
    {
        // Every village is on the plain list as well.
        MAP::freeFragments();
        // Restoring comes after freeing. The other way round, freeFragments() would free the
        // fragments that were set aside and lose the loaded ones.
        for (int i = 0; i < NUM_ROOMTYPES; i++)
            MAP::theFragRooms[i] = mySaved[i];
    }

    PTRLIST<FRAGMENT *> mySaved[NUM_ROOMTYPES];
    PTRLIST<FRAGMENT *> myVillages;
};

TEST_F(ShippedVillages, EveryVillageIsAPlayableWorld)
{
    // Without this check an empty list would skip the loop and the test would pass having looked
    // at nothing.
    ASSERT_GT(myVillages.entries(), 0);
    ASSERT_GE(MAP::theFragRooms[ROOMTYPE_X].entries(), myVillages.entries());
    for (int v = 0; v < myVillages.entries(); v++) {
        const char *name = myVillages(v)->getName();
        // With a single village on the list, the generator has no other to pick, so the world is
        // known to come from this fragment.
        MAP::theFragRooms[ROOMTYPE_VILLAGE].clear();
        MAP::theFragRooms[ROOMTYPE_VILLAGE].append(myVillages(v));
        rand_setseed(100 + v);
        MAP *map = new MAP(1, DIFFICULTY_NORMAL, MOB::create(MOBTYPE_YOU), nullptr);

        ASSERT_EQ(map->getNumRooms(), 1) << name;
        ROOM *room = map->getRoom(0);
        EXPECT_EQ(room->myType, ROOMTYPE_VILLAGE) << name;
        EXPECT_EQ(room->myPortals.entries(), 0) << name;
        EXPECT_FALSE(map->myUserPortal[0].valid()) << name;
        EXPECT_FALSE(map->myUserPortal[1].valid()) << name;

        MOB *avatar = map->getAvatar();
        ASSERT_NE(avatar, nullptr) << name;
        POS at = avatar->getPos();
        ASSERT_TRUE(at.valid()) << name;
        EXPECT_EQ(at.angle(), 0);
        EXPECT_TRUE(glb_tileflags(at.tile()) & TILEFLAG_PASSABLE) << name;
        // The avatar begins next to the start square, not on it.
        EXPECT_NE(at.tile(), TILE_STARTFLOOR) << name;
        EXPECT_EQ(at.mob(), avatar) << name;

        std::set<SQUARE> walk = reachable(at);
        const MOB_NAMES needed[] = {MOBTYPE_FLETCHER, MOBTYPE_ELDER,  MOBTYPE_HEALER,
                                    MOBTYPE_MERCHANT, MOBTYPE_FARMER, MOBTYPE_FORGE};
        // Finding the creature is not enough: it must stand on a square in the avatar's walk, or
        // the player could not get to it.
        for (MOB_NAMES type : needed) {
            MOB *mob = map->findMobByType(type);
            ASSERT_NE(mob, nullptr) << name << " lacks creature type " << type;
            EXPECT_TRUE(contains(walk, mob->getPos())) << name << " type " << type;
        }
        const TILE_NAMES places[] = {TILE_DOWNSTAIRS, TILE_SNOWYPASS, TILE_STARTFLOOR};
        for (TILE_NAMES tile : places) {
            bool found = false;
            for (int y = 0; y < room->myHeight; y++)
                for (int x = 0; x < room->myWidth; x++)
                    found |= room->getTile(x, y) == tile && contains(walk, room->buildPos(x, y));
            EXPECT_TRUE(found) << name << " has no reachable tile " << tile;
        }
        // A door opens onto ground that can be stood on at both of two opposite sides.
        auto open = [room](int x, int y) {
            return (glb_tileflags(room->getTile(x, y)) & TILEFLAG_PASSABLE) != 0;
        };
        for (int y = 0; y < room->myHeight; y++) {
            for (int x = 0; x < room->myWidth; x++) {
                if (room->getTile(x, y) != TILE_DOOR && room->getTile(x, y) != TILE_SECRETDOOR)
                    continue;
                // Both open sides must lie on the same axis. A door open only to the west and
                // north, as in a corner, fails.
                bool across = open(x - 1, y) && open(x + 1, y);
                bool along = open(x, y - 1) && open(x, y + 1);
                EXPECT_TRUE(across || along) << name << " door at " << x << "," << y;
            }
        }

        // Saved and read back, the world writes the same file again.
        std::string first = saved(*map);
        // Comparing whole files covers all that save() writes, without naming fields. The checks
        // after it cover what is looked up in the loaded world: the avatar and the creature
        // counts.
        std::istringstream in(first);
        MAP back(in);
        EXPECT_EQ(back.loadError(), nullptr) << name;
        EXPECT_EQ(saved(back), first) << name;
        ASSERT_NE(back.getAvatar(), nullptr);
        EXPECT_EQ(back.getAvatar()->getUID(), avatar->getUID());
        for (int t = 0; t < NUM_MOBS; t++)
            EXPECT_EQ(back.getMobCount((MOB_NAMES)t), map->getMobCount((MOB_NAMES)t));
        delete map;
    }
}

TEST(NewWorld, GameTypeSetsTheOrcsAndTheCaveClocks)
{
    struct CASE
    {
        DIFFICULTY_NAMES type;
        int orcs;
    };
    const CASE cases[] = {
        {DIFFICULTY_NORMAL, 50}, {DIFFICULTY_LONG, 100}, {DIFFICULTY_DIFFICULT, 100}};
    int lastId = 0;
    for (const CASE &c : cases) {
        TESTWORLD world("<..\n", nullptr, c.type);
        MAP *map = world.map();
        EXPECT_EQ(map->getNumOrcs(), c.orcs);
        EXPECT_EQ(map->getDifficulty(), c.type);
        EXPECT_EQ(map->getLevel(), 1);
        // Ids must rise from one world to the next, so no two worlds made here share one.
        EXPECT_GT(map->getId(), lastId);
        lastId = map->getId();
        EXPECT_EQ(map->getAvatar(), nullptr);
        EXPECT_FALSE(map->getOrcInvasion());
        EXPECT_FALSE(map->getForgeTipShown());
        EXPECT_EQ(map->getDeadAdventurers(), 0);

        SIMULATOR *sim = map->getSimulator();
        ASSERT_NE(sim, nullptr);
        ASSERT_EQ(sim->getNumEvents(), 2);
        // Indexed by event type and zeroed first. If both events were of the same type, the other
        // entry would stay 0 and miss its expected time.
        int due[NUM_SIMEVENTS] = {};
        for (int i = 0; i < 2; i++) {
            SIMULATOR::EVENT e = sim->getEvent(i);
            EXPECT_EQ(e.myMobId, -1);
            due[e.myType] = e.myTime;
        }
        EXPECT_EQ(due[SIMEVENT_ORCSPAWN], 1);
        EXPECT_EQ(due[SIMEVENT_ARRIVAL], 20);
    }
}

TEST(NewWorld, AvatarStartsBesideTheStartSquare)
{
    // Only one square next to the start is free to stand on.
    for (int seed = 0; seed < 5; seed++) {
        rand_setseed(seed);
        // The drawing lands one square in from the room's edge: the '.' at column 2 of row 1
        // becomes (3, 2). As it is the only free neighbour, all five seeds must give the same
        // answer.
        TESTWORLD world("#####\n#<.##\n#####\n", MOB::create(MOBTYPE_YOU));
        POS at = world.map()->getAvatar()->getPos();
        EXPECT_EQ(at.x(), 3);
        EXPECT_EQ(at.y(), 2);
    }
    // Walled in all round, the avatar goes on to the next ring.
    TESTWORLD ring("#<#.\n###.\n", MOB::create(MOBTYPE_YOU));
    // The start is at (2, 1), and the free squares are (4, 1) and (4, 2). Either may be picked,
    // and both have x = 4 and distance 2.
    POS at = ring.map()->getAvatar()->getPos();
    EXPECT_EQ(at.x(), 4);
    EXPECT_EQ(at.dist(ring.pos(0, 2, 1)), 2);
}

TEST(NewWorld, WithoutStartSquareAnyFreeSquare)
{
    for (int seed = 0; seed < 10; seed++) {
        rand_setseed(seed);
        // There is no '<' in this drawing, and the only '.' is at (2, 2), so the avatar must land
        // there whatever the seed.
        TESTWORLD world("#1#\n#.#\n#~#\n", MOB::create(MOBTYPE_YOU));
        POS at = world.map()->getAvatar()->getPos();
        EXPECT_EQ(at.x(), 2);
        EXPECT_EQ(at.y(), 2);
    }
}

}  // namespace
