#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/chronicle.h"
#include "support/byteorder.h"
#include "support/rand.h"
#include "tests/helpers/testgame.h"
#include "tests/world_fixture.h"
#include "world/savefile.h"
#include "world/savefiles.h"
#include "world/seedstate.h"
#include "world/simulator.h"
#include "world/speed.h"

namespace
{

const char *VILLAGE = "^^^^^^^^\n"
                      "^.<..1.W\n"
                      "^.$(.*.^\n"
                      "^..>.F.^\n"
                      "^^^^^^^^\n";

std::string slurp(const char *path)
{
    std::ifstream is(path, std::ios::binary);
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
}

void spit(const char *path, const std::string &data)
{
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    os.write(data.data(), data.size());
}

bool exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

std::string saved(const MAP &map)
{
    std::ostringstream os;
    map.save(os);
    return os.str();
}

// The four bytes of a little-endian 32-bit integer, lowest first.
std::string littleEndian(int value)
{
    uint32_t v = (uint32_t)value;
    return std::string{(char)(v & 0xff), (char)((v >> 8) & 0xff), (char)((v >> 16) & 0xff),
                       (char)(v >> 24)};
}

// How a machine of the given order lays a word out in its memory, and the word it holds when
// its memory has these four bytes.
std::string memoryOf(uint32_t word, BYTEORDER_NAMES machine)
{
    std::string bytes = littleEndian((int)word);
    return machine == BYTEORDER_LITTLE ? bytes : std::string(bytes.rbegin(), bytes.rend());
}

uint32_t wordIn(const std::string &bytes, BYTEORDER_NAMES machine)
{
    uint32_t word = 0;
    for (int i = 0; i < 4; i++) {
        int at = machine == BYTEORDER_LITTLE ? 3 - i : i;
        word = (word << 8) | (unsigned char)bytes[at];
    }
    return word;
}

// Plays a machine of the other byte order for as long as it lives.
struct MACHINE_OF_ORDER
{
    explicit MACHINE_OF_ORDER(BYTEORDER_NAMES order) { glbByteOrder = order; }
    ~MACHINE_OF_ORDER() { glbByteOrder = BYTEORDER_HOST; }
};

void putInt(std::string &data, size_t offset, int value)
{
    int32_t v = value;
    std::memcpy(&data[offset], &v, 4);
}

// Every creature and item stands on a square of its own room and the census matches.
void expectConsistent(MAP *map)
{
    ASSERT_NE(map->getAvatar(), nullptr);
    EXPECT_EQ(map->getAvatar()->getDefinition(), MOBTYPE_YOU);
    int counts[NUM_MOBS] = {};
    for (int r = 0; r < map->getNumRooms(); r++) {
        ROOM *room = map->getRoom(r);
        EXPECT_EQ(room->myId, r);
        for (int i = 0; i < room->myMobs.entries(); i++) {
            MOB *mob = room->myMobs(i);
            EXPECT_EQ(mob->getPos().room(), room);
            EXPECT_EQ(mob->getPos().map(), map);
            counts[mob->getDefinition()]++;
        }
        for (int i = 0; i < room->myItems.entries(); i++)
            EXPECT_EQ(room->myItems(i)->getPos().room(), room);
        for (int y = 0; y < room->myHeight; y++)
            for (int x = 0; x < room->myWidth; x++)
                EXPECT_LT(room->getTile(x, y), NUM_TILES);
    }
    for (int t = 0; t < NUM_MOBS; t++)
        EXPECT_EQ(map->getMobCount((MOB_NAMES)t), counts[t]);
}

// Each test runs in a folder of its own, so saves never meet those of other tests.
class MapSave : public ::testing::Test
{
protected:
    MapSave() : world((rand_setseed(5), VILLAGE), MOB::create(MOBTYPE_YOU))
    {
        // A world with something in every part of the file.
        MAP *map = world.map();
        ROOM *side = world.addPlainRoom(3, 2);
        world.addPortal(world.pos(side->myId, 2, 1), world.pos(0, 2, 2, 3));
        side->myMatrix[1] = 4;
        MOB *orc = MOB::create(MOBTYPE_ORC);
        orc->setPos(world.pos(side->myId, 0, 0));
        MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
        adv->setPos(world.pos(0, 4, 3));
        adv->gainGold(40);
        map->getSimulator()->startAdventure(adv);
        map->killAdventurer();
        map->retireAdventurer();
        map->setForgeTipShown(true);
        world.pos(0, 4, 1).setFlag(MAPFLAG_TRAP, true);
        spd_settime(1234);
    }
    // Loads a damaged file: it must be refused, kept aside and leave the game as it was.
    void expectRefused(const std::string &data, const char *what)
    {
        spit("korbalund.sav", data);
        spd_settime(777);
        testing::internal::CaptureStderr();
        MAP *map = MAP::load();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(map, nullptr) << what;
        delete map;
        EXPECT_NE(err.find("korbalund.sav is damaged"), std::string::npos) << what << ": " << err;
        EXPECT_FALSE(exists("korbalund.sav")) << what;
        EXPECT_EQ(slurp("korbalund.sav.damaged"), data) << what;
        EXPECT_EQ(spd_gettime(), 777) << what;
    }

    TESTWORLD world;
    // Made and entered after the world is built, left and removed before it goes.
    TESTGAME_FOLDER myFolder;
    std::string myDir = myFolder.path();
};

TEST_F(MapSave, SavedWorldLoadsOnceAndEqual)
{
    MAP *map = world.map();
    ASSERT_TRUE(map->save());
    std::string file = slurp("korbalund.sav");
    EXPECT_EQ(file, saved(*map));
    EXPECT_FALSE(exists("korbalund.sav.tmp"));

    // The wrong time shows that loading restores the clock. The byte comparison below depends on
    // it too, since the time is part of the save.
    spd_settime(5);
    MAP *back = MAP::load();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->loadError(), nullptr);
    EXPECT_FALSE(exists("korbalund.sav"));
    EXPECT_TRUE(exists("korbalund.sav.playing"));
    // The first load left the save under its .playing name, so a second one finds nothing to load.
    EXPECT_EQ(MAP::load(), nullptr);
    EXPECT_EQ(spd_gettime(), 1234);

    EXPECT_EQ(saved(*back), file);
    EXPECT_NE(back->getId(), map->getId());
    EXPECT_EQ(back->refCount(), 0);
    expectConsistent(back);
    EXPECT_EQ(back->getAvatar()->getUID(), map->getAvatar()->getUID());
    EXPECT_EQ(back->getDeadAdventurers(), 1);
    EXPECT_EQ(back->getRetiredAdventurers(), 1);
    EXPECT_TRUE(back->getForgeTipShown());
    EXPECT_EQ(back->getSimulator()->getNumAdventurers(), 1);
    ROOM *side = back->getRoom(1);
    ASSERT_NE(side->getPortal(2, 1), nullptr);
    EXPECT_EQ(side->getPortal(2, 1)->myDst.map(), back);
    EXPECT_EQ(side->myMatrix[1], 4);
    EXPECT_EQ(side->myColor[0], 64);
    EXPECT_TRUE(POS(back, 0, 4, 1).flag() & MAPFLAG_TRAP);
    for (int i = 0; i < MAP_DISTMAPS; i++)
        EXPECT_FALSE(back->myDistMapPos[i].valid());
    delete back;
}

// Saves written before the game kept a ledger, and those from before the mark and version
// existed, which begin with the clock, keep loading; their ledger begins when they are loaded.
TEST_F(MapSave, UnmarkedSaveFromEarlierGamesLoads)
{
    const std::string marked = saved(*world.map());
    std::ostringstream ledger, seed;
    world.map()->getLedger().save(ledger);
    seedstate_save(seed, world.map()->mySeedState);
    const size_t body = marked.size() - seed.str().size() - ledger.str().size();
    std::string version1 = marked.substr(0, body);
    putInt(version1, 4, 1);

    struct CASE
    {
        const char *what;
        std::string file;
        int version;
    };
    const CASE cases[] = {
        {"unmarked", version1.substr(8), 0},
        {"version 1", version1, 1},
    };
    for (const CASE &c : cases) {
        spit("korbalund.sav", c.file);
        spd_settime(5);
        MAP *back = MAP::load();
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(back->loadVersion(), c.version) << c.what;
        EXPECT_EQ(spd_gettime(), 1234) << c.what;
        EXPECT_EQ(back->getDeadAdventurers(), 1) << c.what;
        const LEDGER &l = back->getLedger();
        EXPECT_TRUE(l.myBeganLate) << c.what;
        EXPECT_EQ(l.myStartTurn, 1234) << c.what;
        EXPECT_EQ(l.myAdventurers.entries(), 0) << c.what;
        EXPECT_EQ(l.myEnd, LEDGER_END_NONE) << c.what;
        // Written again, it is today's save with the new ledger behind the old world.
        std::string again = saved(*back);
        EXPECT_EQ(again.substr(0, body), marked.substr(0, body)) << c.what;
        delete back;
    }
}

// A save the game wrote before the ledger followed pieces through stacks and noted where they
// ended (version 3: seed 11 played by the scripted smith to turn 3001) loads with its ledger
// whole; its pieces' new fields start unknown, and it is written again as today's save.
TEST_F(MapSave, ASaveOfTheVersionBeforeLoadsWithItsLedger)
{
    const std::string file = slurp(KORBALUND_SOURCE_DIR "/tests/data/save-version3");
    ASSERT_FALSE(file.empty());
    spit("korbalund.sav", file);
    MAP *back = MAP::load();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->loadVersion(), 3);
    EXPECT_EQ(spd_gettime(), 3001);
    EXPECT_TRUE(back->knowsSeed());
    EXPECT_EQ(back->getSeed(), 11u);
    const LEDGER &l = back->getLedger();
    EXPECT_FALSE(l.myBeganLate);
    EXPECT_EQ(l.myForgedCount, 4);
    EXPECT_EQ(l.mySoldCount, 4);
    EXPECT_EQ(l.myBoughtCount, 1);
    EXPECT_EQ(l.myAdventurers.entries(), 3);
    ASSERT_EQ(l.myItems.entries(), 5);
    EXPECT_EQ(l.myItems(0).myType, ITEM_NONE);
    EXPECT_EQ(l.myItems(0).myForged, 12);
    EXPECT_EQ(l.myItems(0).myRepaired, -1);
    EXPECT_EQ(l.myEnd, LEDGER_END_NONE);
    EXPECT_EQ(l.myVillageItems, 0);

    // Its gold was noted at its first turn and every thousand turns from there: the first is
    // no row of the chart.  Its stories read as today's.
    std::string text = chronicle_text(back);
    EXPECT_NE(text.find("Played to turn 3001\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("turn      1 |"), std::string::npos) << text;
    EXPECT_NE(text.find("  turn   2001 |"), std::string::npos) << text;
    EXPECT_NE(text.find("An iron sword, forged at turn 12. Sold at turn 1069 to 'jip the"),
              std::string::npos)
        << text;

    std::string again = saved(*back);
    delete back;
    spit("korbalund.sav", again);
    MAP *today = MAP::load();
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->loadVersion(), 4);
    EXPECT_EQ(saved(*today), again);
    EXPECT_EQ(today->getLedger().myItems.entries(), 5);
    delete today;
}

// The save's integers are little-endian on every machine: the conversions of a little-endian
// and of a big-endian machine, each laid out in that machine's memory, give the same four bytes,
// and read them back as the same number.
TEST(SaveByteOrder, EveryMachineWritesAndReadsTheLittleEndianBytes)
{
    const int values[] = {0, 1, -1, 1234, 0x01020304, INT32_MAX, INT32_MIN, (int)0x80706050};
    for (int v : values) {
        for (BYTEORDER_NAMES machine : {BYTEORDER_LITTLE, BYTEORDER_BIG}) {
            std::string bytes = memoryOf(byteorder_tolittle((uint32_t)v, machine), machine);
            EXPECT_EQ(bytes, littleEndian(v)) << v << " on machine " << machine;
            EXPECT_EQ((int32_t)byteorder_fromlittle(wordIn(littleEndian(v), machine), machine), v)
                << v << " on machine " << machine;
        }
        // This machine's own writer and reader.
        std::ostringstream os;
        save_int(os, v);
        EXPECT_EQ(os.str(), littleEndian(v)) << v;
        std::istringstream is(os.str());
        EXPECT_EQ(load_int(is), v);
        EXPECT_TRUE(is);
    }
    EXPECT_EQ(BYTEORDER_HOST, BYTEORDER_LITTLE) << "the tests' figures are this machine's";
}

// A big-endian machine reads every word of a save byte-swapped into its memory and swaps it back
// by the rule.  Its conversions, run on this machine, turn the save's integers around: what
// they write is the save as a big-endian machine would write it if it ignored the rule (every
// integer swapped, the bytes and the texts as they are), and reading that copy back is word for
// word what a big-endian machine does with the save itself.  It gives the same world.
TEST_F(MapSave, ABigEndianMachineReadsTheSaveAsThisOneDoes)
{
    const std::string little = saved(*world.map());
    std::string swapped;
    {
        MACHINE_OF_ORDER big(BYTEORDER_BIG);
        swapped = saved(*world.map());
    }
    ASSERT_EQ(swapped.size(), little.size());
    EXPECT_NE(swapped, little);
    // The game's mark, the first integer, stands byte-swapped at the start.
    EXPECT_EQ(swapped.substr(0, 4),
              std::string(little.rbegin() + (little.size() - 4), little.rend()));

    spd_settime(5);
    MAP *back = nullptr;
    {
        MACHINE_OF_ORDER big(BYTEORDER_BIG);
        std::istringstream is(swapped);
        back = new MAP(is);
    }
    ASSERT_EQ(back->loadError(), nullptr);
    EXPECT_EQ(spd_gettime(), 1234);
    expectConsistent(back);
    EXPECT_EQ(saved(*back), little);
    delete back;

    // Without the conversion a machine takes the other order's save for a damaged one.
    std::istringstream is(swapped);
    MAP wrong(is);
    EXPECT_NE(wrong.loadError(), nullptr);
}

TEST_F(MapSave, FailedWriteKeepsThePreviousSave)
{
    ASSERT_TRUE(world.map()->save());
    std::string before = slurp("korbalund.sav");
    // Changes the world so that a new save differs from the old one; both comparisons below rely
    // on this.
    world.map()->killAdventurer();
    // A file size limit stops the write half way: nothing is written over the good save, and
    // the limit is a failed write, not the end of the program.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit drops, since an ordinary process could not raise a lowered hard limit
    // again.
    small.rlim_cur = 64;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    bool saved = world.map()->save();
    std::string err = testing::internal::GetCapturedStderr();
    // The limit and the signal handler apply to the whole process, so they are put back before the
    // results are checked.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_NE(err.find("Could not write"), std::string::npos) << err;
    EXPECT_EQ(slurp("korbalund.sav"), before);
    // A directory planted where a fixed temporary name would go changes nothing.
    ASSERT_EQ(mkdir("korbalund.sav.tmp", 0700), 0);
    EXPECT_TRUE(world.map()->save());
    EXPECT_NE(slurp("korbalund.sav"), before);
}

TEST_F(MapSave, DamagedValuesAreRefused)
{
    const std::string good = saved(*world.map());
    std::ostringstream globals;
    ITEM::saveGlobal(globals);
    // The mark and the version come first.
    const size_t mark = 8;
    const size_t header = mark + 32 + globals.str().size() + 40;
    const size_t room0 = header + 4;

    struct CASE
    {
        const char *what;
        size_t offset;
        int value;
    };
    const CASE cases[] = {
        {"a version from a newer game", 4, 1000},
        {"version zero behind the mark", 4, 0},
        {"negative time", mark, -3},
        {"time at the end of the counter", mark, 0x7ffffff0},
        {"negative orc count", mark + 8, -1},
        {"unknown game type", mark + 28, NUM_DIFFICULTIES},
        {"portal end beyond the rooms", mark + 32 + globals.str().size() + 12, 2},
        {"no rooms", header, 0},
        {"too many rooms", header, 1 << 30},
        {"room out of order", room0, 1},
        {"unknown room type", room0 + 8, NUM_ROOMTYPES},
        {"absurd width", room0 + 12, 1 << 20},
        {"absurd area", room0 + 12, 4000},
        {"zero height", room0 + 16, 0},
        {"negative item count", room0 + 20, -1},
        {"huge item count", room0 + 20, 1 << 30},
    };
    for (const CASE &c : cases) {
        std::string bad = good;
        putInt(bad, c.offset, c.value);
        expectRefused(bad, c.what);
    }

    // The last room's grids lie just before its colour, its matrix, the cave, the ledger and
    // the seed.
    std::ostringstream cave, ledger, seed;
    world.map()->getSimulator()->save(cave);
    world.map()->getLedger().save(ledger);
    seedstate_save(seed, world.map()->mySeedState);
    const ROOM *side = world.room(1);
    size_t flags = good.size() - seed.str().size() - ledger.str().size() - cave.str().size() - 16 -
                   3 - side->myWidth * side->myHeight;
    size_t tiles = flags - side->myWidth * side->myHeight;
    std::string bad = good;
    bad[tiles] = (char)NUM_TILES;
    expectRefused(bad, "unknown tile");
    bad = good;
    bad[flags] = (char)0x80;
    expectRefused(bad, "unknown square flag");

    // The portal of room 1 leads outside room 0.
    bad = good;
    size_t portal = tiles - 4 * 4 * 2;
    putInt(bad, portal + 16, 500);
    expectRefused(bad, "portal leads nowhere");

    // The ledger's counters come first: the 20th is how the game ended.
    const size_t books = good.size() - seed.str().size() - ledger.str().size();
    bad = good;
    putInt(bad, books + 19 * 4, NUM_LEDGER_ENDS);
    expectRefused(bad, "unknown end of the game");
    bad = good;
    putInt(bad, books + 3 * 4, -5);
    expectRefused(bad, "negative gold earned");
}

TEST_F(MapSave, RefusedFileLeavesItemKnowledgeAlone)
{
    glbItemIded[ITEM_SWORD] = true;
    std::string data = saved(*world.map());
    glbItemIded[ITEM_SWORD] = false;
    // Item knowledge stands early in the file and is read well before the missing last byte can be
    // noticed, so it must not take effect until the whole file is accepted.
    expectRefused(data.substr(0, data.size() - 1), "cut by one byte");
    EXPECT_FALSE(glbItemIded[ITEM_SWORD]);
}

TEST_F(MapSave, TruncatedAnywhereIsRefused)
{
    const std::string good = saved(*world.map());
    // Runs from an empty file to one byte short; the full length is a valid save.
    for (size_t len = 0; len < good.size(); len++) {
        spit("korbalund.sav", good.substr(0, len));
        testing::internal::CaptureStderr();
        MAP *map = MAP::load();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(map, nullptr) << "cut at " << len;
        ASSERT_FALSE(exists("korbalund.sav")) << "cut at " << len;
        ASSERT_TRUE(exists("korbalund.sav.damaged")) << "cut at " << len;
    }
}

TEST_F(MapSave, FlippedBytesLoadConsistentlyOrNotAtAll)
{
    const std::string good = saved(*world.map());
    rand_setseed(99);
    int refused = 0, loaded = 0;
    for (int n = 0; n < 3000; n++) {
        std::string bad = good;
        int flips = 1 + rand_choice(3);
        // XOR with a number from 1 to 255 changes the byte it hits, though two flips may meet on
        // the same byte.
        for (int f = 0; f < flips; f++)
            bad[rand_choice((int)bad.size())] ^= (char)(1 + rand_choice(255));
        spit("korbalund.sav", bad);
        testing::internal::CaptureStderr();
        MAP *map = MAP::load();
        testing::internal::GetCapturedStderr();
        if (!map) {
            refused++;
            continue;
        }
        loaded++;
        expectConsistent(map);
        // The copy lives until the end of the round, after map is deleted, so it must not depend
        // on anything map owns.
        MAP copy(*map);
        expectConsistent(&copy);
        EXPECT_EQ(saved(copy), saved(*map));
        delete map;
        if (HasFailure())
            break;
    }
    // Both outcomes must occur, or one of the two paths would have gone untested.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

}  // namespace
