// The creatures a save holds, and where they claim to stand: a save is either refused as damaged
// or loads, plays and is freed safely.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "world/simulator.h"
#include "world/speed.h"
#include "support/rand.h"
#include "world/seedstate.h"
#include "tests/world_fixture.h"

namespace
{

const char *VILLAGE = "^^^^^^^^\n"
                      "^.<..1.W\n"
                      "^.$(.*.^\n"
                      "^..>.F.^\n"
                      "^^^^^^^^\n";

std::string saved(const MAP &map)
{
    std::ostringstream os;
    map.save(os);
    return os.str();
}

std::string record(const MOB *mob)
{
    std::ostringstream os;
    mob->save(os);
    return os.str();
}

std::string intBytes(int value)
{
    int32_t v = value;
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

class SaveReferences : public ::testing::Test
{
protected:
    SaveReferences() : myWorld((rand_setseed(11), VILLAGE), MOB::create(MOBTYPE_YOU))
    {
        ITEM::initSystem();
    }
    ~SaveReferences() override { spd_settime(0); }

    // The world's save with the cave's adventurers replaced by the given creature records.
    std::string withCave(const std::string &records, int count) const
    {
        std::string good = saved(*myWorld.map());
        // The cave is followed by the game's ledger and its seed.
        std::ostringstream cave, tail;
        myWorld.map()->getSimulator()->save(cave);
        myWorld.map()->getLedger().save(tail);
        seedstate_save(tail, myWorld.map()->mySeedState);
        std::string sim = cave.str(), rest = tail.str();
        EXPECT_EQ(sim.substr(0, 4), intBytes(0)) << "the world starts with an empty cave";
        size_t start = good.size() - rest.size() - sim.size();
        return good.substr(0, start) + intBytes(count) + records + sim.substr(4) + rest;
    }

    // Loads the bytes; an accepted world is copied, played for a while and freed.
    const char *loadAndPlay(const std::string &bytes)
    {
        std::istringstream is(bytes);
        MAP *map = new MAP(is);
        map->incRef();
        const char *error = map->loadError();
        if (!error) {
            MAP *copy = new MAP(*map);
            copy->incRef();
            for (int turn = 0; turn < 30; turn++) {
                copy->rebuildFOV();
                copy->doMoveNPC();
                copy->doHeartbeat();
                copy->reapMobs();
            }
            copy->decRef();
        }
        map->decRef();
        return error;
    }

    TESTWORLD myWorld;
};

TEST_F(SaveReferences, CaveHoldsOnlyAdventurersStandingNowhere)
{
    // Creatures with a square of room 0, taken from a second world.
    TESTWORLD other(VILLAGE, MOB::create(MOBTYPE_YOU));
    MOB *smith = other.map()->getAvatar();
    MOB *adventurer = MOB::create(MOBTYPE_ADVENTURER);
    adventurer->setPos(other.pos(0, 4, 3));
    MOB *away = MOB::create(MOBTYPE_ADVENTURER);
    MOB *orc = MOB::create(MOBTYPE_ORC);

    struct CASE
    {
        const char *what;
        const MOB *mob;
        bool refused;
    };
    const CASE cases[] = {
        {"a smith in the cave whose square is in room 0", smith, true},
        {"an adventurer in the cave who claims a square of room 0", adventurer, true},
        {"an orc in the cave", orc, true},
        {"an adventurer in the cave, on no square", away, false},
    };
    for (const CASE &c : cases) {
        const char *error = loadAndPlay(withCave(record(c.mob), 1));
        if (c.refused) {
            ASSERT_NE(error, nullptr) << c.what;
            EXPECT_STREQ(error, "an adventurer in the cave is damaged") << c.what;
        } else {
            EXPECT_EQ(error, nullptr) << c.what;
        }
    }
    delete away;
    delete orc;
}

TEST_F(SaveReferences, RoomsHoldOneSmithAndNoPlaceholderCreature)
{
    // A creature added to the village before the world is saved.
    struct CASE
    {
        const char *what;
        MOB_NAMES type;
        const char *error;
    };
    const CASE cases[] = {
        {"a second smith", MOBTYPE_YOU, "there is more than one smith"},
        {"the placeholder creature type", MOBTYPE_NONE, "a creature is damaged"},
        {"an orc", MOBTYPE_ORC, nullptr},
    };
    for (const CASE &c : cases) {
        TESTWORLD world((rand_setseed(12), VILLAGE), MOB::create(MOBTYPE_YOU));
        MOB *extra = MOB::create(c.type);
        extra->setPos(world.pos(0, 6, 1));
        const char *error = loadAndPlay(saved(*world.map()));
        if (c.error)
            EXPECT_STREQ(error, c.error) << c.what;
        else
            EXPECT_EQ(error, nullptr) << c.what;
    }
}

}  // namespace
