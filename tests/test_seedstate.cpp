// What decides a game besides its squares: the generator's state, the seed record in the save,
// and distance maps that follow the tiles they were computed over.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "creatures/item.h"
#include "support/rand.h"
#include "tests/picture_world.h"
#include "world/map.h"
#include "world/savefile.h"
#include "world/seedstate.h"

namespace
{

std::vector<int> draws(int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; i++)
        out.push_back(rand_choice(1000000));
    return out;
}

TEST(RANDSTATE, AGeneratorGoesOnFromItsSavedStateAlone)
{
    rand_setseed64(99);
    draws(700);  // past one refill of the state words
    RAND_STATE state;
    rand_getstate(state);
    std::vector<int> expected = draws(1000);

    rand_setseed(1);
    ASSERT_TRUE(rand_setstate(state));
    EXPECT_EQ(draws(1000), expected);

    // States no generator can be in are refused and leave it alone.
    RAND_STATE bad = state;
    bad.myIndex = 626;
    EXPECT_FALSE(rand_setstate(bad));
    bad = state;
    for (uint32_t &w : bad.myWords)
        w = 0;
    EXPECT_FALSE(rand_setstate(bad));
}

TEST(RANDSTATE, SeedsUpTo32BitsSeedAsBeforeAndLargerOnesUseAllTheirBits)
{
    rand_setseed(12345);
    std::vector<int> old = draws(20);
    rand_setseed64(12345);
    EXPECT_EQ(draws(20), old);

    rand_setseed64(12345ULL | (1ULL << 32));
    std::vector<int> high = draws(20);
    EXPECT_NE(high, old);
    rand_setseed64(12345ULL | (2ULL << 32));
    EXPECT_NE(draws(20), high);
}

SEEDSTATE sample()
{
    SEEDSTATE s;
    s.myHasSeed = true;
    s.mySeed = 0x123456789abcdefULL;
    s.myBeganUnrecorded = true;
    s.myLastSpeak = 4711;
    s.myUniqueId = 812;
    rand_setseed64(5);
    draws(3);
    rand_getstate(s.myRand);
    return s;
}

TEST(SEEDSTATE, TheRecordReadsBackWhole)
{
    SEEDSTATE s = sample();
    std::ostringstream os;
    seedstate_save(os, s);
    std::istringstream is(os.str());
    SEEDSTATE back;
    ASSERT_TRUE(seedstate_load(is, back));
    EXPECT_TRUE(back.myHasSeed);
    EXPECT_TRUE(back.myBeganUnrecorded);
    EXPECT_EQ(back.mySeed, s.mySeed);
    EXPECT_EQ(back.myLastSpeak, 4711);
    EXPECT_EQ(back.myUniqueId, 812);
    EXPECT_EQ(back.myRand.myIndex, s.myRand.myIndex);
    EXPECT_EQ(0, std::memcmp(back.myRand.myWords, s.myRand.myWords, sizeof(s.myRand.myWords)));
}

TEST(SEEDSTATE, DamagedRecordsAreRefusedAndChangeNothing)
{
    std::ostringstream os;
    seedstate_save(os, sample());
    const std::string good = os.str();
    struct CASE
    {
        const char *what;
        size_t offset;
        int value;
    };
    // flags, seed (two words), last speech, unique id, generator index, 624 words
    const CASE cases[] = {
        {"unknown flags", 0, 4},
        {"negative unique id", 16, -1},
        {"generator index past its words", 20, 626},
        {"negative generator index", 20, -1},
    };
    for (const CASE &c : cases) {
        std::string bad = good;
        int32_t v = c.value;
        bad.replace(c.offset, 4, reinterpret_cast<const char *>(&v), 4);
        std::istringstream is(bad);
        SEEDSTATE s;
        s.myLastSpeak = 77;
        EXPECT_FALSE(seedstate_load(is, s)) << c.what;
        EXPECT_EQ(s.myLastSpeak, 77) << c.what;
    }
    // All-zero generator words with a seeded index.
    std::string zero = good.substr(0, 24) + std::string(624 * 4, '\0');
    std::istringstream is(zero);
    SEEDSTATE s;
    EXPECT_FALSE(seedstate_load(is, s));
    for (size_t n = 0; n < good.size(); n += 97) {
        std::istringstream cut(good.substr(0, n));
        EXPECT_FALSE(seedstate_load(cut, s)) << n;
    }
}

TEST(SEEDSTATE, TheWorldsSaveKeepsItsSeedAndPace)
{
    // clang-format off
    MAP *map = buildWorld({{"#####",
                            "#..@#",
                            "#####"}});
    // clang-format on
    map->mySeedState = sample();
    std::ostringstream os;
    map->save(os);
    std::istringstream is(os.str());
    MAP back(is);
    ASSERT_EQ(back.loadError(), nullptr);
    EXPECT_EQ(back.loadVersion(), 4);
    EXPECT_EQ(back.mySeedState.mySeed, 0x123456789abcdefULL);
    EXPECT_EQ(back.mySeedState.myLastSpeak, 4711);
    EXPECT_EQ(back.mySeedState.myUniqueId, 812);

    // Cut inside the seed record, the save is refused.
    std::string cut = os.str().substr(0, os.str().size() - 100);
    std::istringstream shortIs(cut);
    MAP refused(shortIs);
    EXPECT_NE(refused.loadError(), nullptr);
    delete map;
}

// A seed is read the same way wherever the player types it: the whole 64-bit range, 0 included,
// and nothing else.
TEST(SEEDSTATE, SeedsAreEveryWholeNumberOf64Bits)
{
    struct CASE
    {
        const char *text;
        bool ok;
        SEED seed;
        const char *why;
    };
    const CASE cases[] = {
        {"0", true, 0, ""},
        {"42", true, 42, ""},
        {"18446744073709551615", true, SEED_MAX, ""},
        {"18446744073709551616", false, 0, "is above 18446744073709551615"},
        {"-1", false, 0, "is below 0"},
        {"+1", false, 0, "is not a whole number"},
        {" 1", false, 0, "is not a whole number"},
        {"0x10", false, 0, "is not a whole number"},
        {"", false, 0, "is empty"},
    };
    for (const CASE &c : cases) {
        SEED seed = 7;
        std::string why;
        EXPECT_EQ(seed_read(c.text, seed, &why), c.ok) << c.text;
        EXPECT_EQ(seed, c.ok ? c.seed : 7u) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }

    // Known or not is told beside the seed, never by its value.
    SEEDSTATE state;
    EXPECT_FALSE(state.isKnown());
    state.myHasSeed = true;
    EXPECT_TRUE(state.isKnown());
    state.myBeganUnrecorded = true;
    EXPECT_FALSE(state.isKnown());
}

TEST(DISTANCECACHE, AChangedTileOrPortalDropsTheCachedDistances)
{
    // clang-format off
    MAP *map = buildWorld({{"#######",
                            "#..#..#",
                            "#..#..#",
                            "#..#.@#",
                            "#######"}});
    // clang-format on
    ROOM *room = map->getRoom(0);
    int slot = map->buildDistMap(room->buildPos(1, 1));
    EXPECT_EQ(room->buildPos(5, 1).getDistance(slot), -1);

    // A wall turned into a door opens the way: the distances are searched anew.
    room->setTile(3, 2, TILE_DOOR);
    EXPECT_EQ(map->lookupDistMap(room->buildPos(1, 1)), -1);
    slot = map->buildDistMap(room->buildPos(1, 1));
    EXPECT_EQ(room->buildPos(5, 1).getDistance(slot), 4);

    // Setting a tile to what it already is keeps the cache.
    room->setTile(3, 2, TILE_DOOR);
    EXPECT_EQ(map->lookupDistMap(room->buildPos(1, 1)), slot);

    // So does a new portal.
    PORTAL portal;
    portal.mySrc = room->buildPos(1, 3);
    portal.myDst = room->buildPos(5, 3);
    room->addPortal(portal);
    EXPECT_EQ(map->lookupDistMap(room->buildPos(1, 1)), -1);
    delete map;
}

}  // namespace
