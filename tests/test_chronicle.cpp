// The chronicle as a file: its name, its width, a failed write, and a game continued from a save
// older than the ledger.  What an ended game leaves, kept by the engine in the step that ends
// it: the chronicle and the hall's place, once per game, and no save of an ended world.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "creatures/mob.h"
#include "game/chronicle.h"
#include "game/engine.h"
#include "game/hall.h"
#include "support/fileio.h"
#include "support/paths.h"
#include "tests/helpers/testgame.h"
#include "world/savefiles.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/speed.h"

namespace
{

TEST(Chronicle, FileNamesTellTheDayAndTheSeed)
{
    struct CASE
    {
        bool known;
        SEED seed;
        int n;
        const char *name;
    };
    const CASE cases[] = {
        {false, 0, 1, "chronicle-2026-12-25-game.txt"},
        {false, 7, 2, "chronicle-2026-12-25-game-2.txt"},
        {true, 42, 1, "chronicle-2026-12-25-seed-42.txt"},
        {true, 42, 3, "chronicle-2026-12-25-seed-42-3.txt"},
        {true, 0, 1, "chronicle-2026-12-25-seed-0.txt"},
        {true, SEED_MAX, 1, "chronicle-2026-12-25-seed-18446744073709551615.txt"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(chronicle_filename("2026-12-25", c.known, c.seed, c.n), c.name);
    std::string today = chronicle_today();
    EXPECT_EQ(today.size(), 10u);
    EXPECT_EQ(today[4], '-');
}

class ChronicleFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testgame_loadData();
        spd_settime(500);
        myMap = testgame_newWorld();
        // A long name, so that wrapping is needed.
        MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
        BUF name;
        name.strcpy("Hkovceko Quarnathilien the Exceedingly Reckless");
        adv->setName(name);
        adv->move(myMap->spiralSearch(myMap->getAvatar()->getPos(), 2, true), false);
        ledger_arrived(adv);
    }
    void TearDown() override { delete myMap; }

    MAP *myMap = nullptr;
    TESTGAME_FOLDER myFolder{TESTGAME_FOLDER::STAY};
    std::string myDir = myFolder.path();
};

TEST_F(ChronicleFile, WrittenWholeOrNotAtAll)
{
    // The folder sub does not exist yet, so the write has to make it.
    std::string path = fileio_join(myDir, "sub/chronicle.txt");
    std::string why;
    ASSERT_TRUE(chronicle_write(myMap, path, &why)) << why;
    std::ifstream is(path);
    std::ostringstream os;
    os << is.rdbuf();
    EXPECT_EQ(os.str(), chronicle_text(myMap));

    // A folder that cannot be written leaves nothing behind and says why.
    ASSERT_EQ(chmod(myDir.c_str(), 0500), 0);
    // Root may write whatever the mode says, so the refusal can be seen only as an ordinary user.
    if (geteuid() != 0) {
        EXPECT_FALSE(chronicle_write(myMap, fileio_join(myDir, "other.txt"), &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(fileio_exists(fileio_join(myDir, "other.txt").c_str()));
    }
    // Given back before going on; otherwise TearDown could not remove the files inside.
    ASSERT_EQ(chmod(myDir.c_str(), 0700), 0);
    // A path through a plain file is no folder.
    EXPECT_FALSE(chronicle_write(myMap, path + "/inside.txt", &why));
}

TEST_F(ChronicleFile, LinesKeepToTheirWidth)
{
    // The default width and a narrower one, which forces more wrapping.
    for (int width : {CHRONICLE_WIDTH, 46}) {
        std::istringstream lines(chronicle_text(myMap, width));
        int n = 0;
        for (std::string line; std::getline(lines, line); n++)
            EXPECT_LE((int)line.size(), width) << width << ": " << line;
        // Without this an empty text would pass, as the loop above would have no line to check.
        EXPECT_GT(n, 20);
    }
}

TEST_F(ChronicleFile, AGameFromAnOlderSaveSaysWhereItsLedgerBegan)
{
    myMap->getLedger().begin(1234, 10, true);
    std::string text = chronicle_text(myMap);
    EXPECT_NE(text.find("Seed:        unknown (the game began before recordings)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("continued from an older save at turn 1234"), std::string::npos);
    EXPECT_EQ(text.find("At the start:"), std::string::npos);
    std::string summary = chronicle_summary(myMap).buffer();
    EXPECT_NE(summary.find("Counted only since this game was continued"), std::string::npos);
}

// A game played on a real engine in the test's folder (its save there, the user's folder with
// the chronicles and the hall inside it), the commands posted as the screen posts them.
class GameEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testgame_loadData();
        savefiles_reset();
        const char *was = std::getenv("XDG_DATA_HOME");
        myOldData = was ? was : "";
        setenv("XDG_DATA_HOME", myFolder.file("user").c_str(), 1);
    }
    void TearDown() override
    {
        stop();
        savefiles_reset();
        setenv("XDG_DATA_HOME", myOldData.c_str(), 1);
    }

    // A run of the game: an engine keeping its ended games, and the saved game continued (true)
    // or a new one begun from the seed.
    bool start(long seed)
    {
        stop();
        savefiles_reset();
        myEngine = seed >= 0 ? new ENGINE(nullptr, (SEED)seed) : new ENGINE(nullptr);
        myEngine->setHallPath(paths_hall());
        myPosted = 0;
        post(COMMAND(ACTION_RESTART, 1, 0, 0, 0));
        return myEngine->awaitRebuild();
    }
    // The run ends without a word, as under kill -9: nothing is saved.
    void stop()
    {
        delete myEngine;
        myEngine = nullptr;
    }
    // Posts a command and waits until the engine has carried out everything posted.
    void post(const COMMAND &cmd)
    {
        myEngine->myCommands.append(cmd);
        myPosted++;
        while (myEngine->idleCount() < myPosted + 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool claim()
    {
        post(COMMAND(ACTION_CLAIM, 0, 0, 0, 0));
        return myEngine->awaitClaim();
    }
    HALL hall()
    {
        HALL h;
        EXPECT_TRUE(hall_load(paths_hall(), h));
        return h;
    }
    std::string chronicleOf(uint64_t seed, int n)
    {
        return paths_userfile(chronicle_filename(chronicle_today(), true, seed, n));
    }
    bool exists(const std::string &path) { return fileio_exists(path.c_str()); }
    const std::string mySave = paths_save();
    const std::string myCopy = savefiles_asidepath(paths_save());

    TESTGAME_FOLDER myFolder;
    std::string myOldData;
    ENGINE *myEngine = nullptr;
    int myPosted = 0;
};

TEST_F(GameEnd, ADeathIsKeptInTheStepThatEndsTheGame)
{
    ASSERT_FALSE(start(4));
    // With orcs alive the victory is refused, and nothing is kept.
    EXPECT_FALSE(claim());
    EXPECT_FALSE(exists(paths_hall()));

    post(COMMAND(ACTION_EXPIRE, 0, 0, 0, 0));
    // On disk before the screen has shown anything of the end.
    HALL h = hall();
    ASSERT_EQ(h.entries(), 1);
    HALL_ENTRY e = h.entry(0);
    EXPECT_EQ(e.myEnd, LEDGER_END_DIED);
    EXPECT_TRUE(e.myHasSeed);
    EXPECT_EQ(e.mySeed, 4u);
    EXPECT_EQ(e.myStart, 1);
    EXPECT_EQ(e.myChronicle, chronicle_filename(chronicle_today(), true, 4, 1));
    ASSERT_TRUE(exists(chronicleOf(4, 1)));
    MAP *world = myEngine->copyMap();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(e.myTurns, world->getLedger().myEndTurn);
    CHRONICLE_KEPT kept;
    ASSERT_TRUE(myEngine->keptEnd(world, kept));
    EXPECT_EQ(kept.myChronicle, chronicleOf(4, 1));
    EXPECT_TRUE(kept.myEntered);
    EXPECT_EQ(kept.myPlace, 0);
    world->decRef();

    // The village goes on behind the end, and the game is kept only once; its world is never
    // saved.
    for (int i = 0; i < 5; i++)
        post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
    post(COMMAND(ACTION_SAVE, 0, 0, 0, 0));
    EXPECT_TRUE(myEngine->awaitSave());
    EXPECT_FALSE(exists(mySave));
    EXPECT_EQ(hall().entries(), 1);
    EXPECT_FALSE(exists(chronicleOf(4, 2)));

    // A world the engine did not keep is none of its games.
    MAP *other = testgame_newWorld();
    EXPECT_FALSE(myEngine->keptEnd(other, kept));
    delete other;
}

// The game goes on after the last orc dies until "v" is accepted; until then it is a game like
// any other, set aside while it is played and saved at the end; once claimed it is over.
TEST_F(GameEnd, AWonGameIsKeptUntilItIsClaimedAndThenNeverSaved)
{
    {
        MAP *won = testgame_newWorld();
        testgame_giveSeed(won, 77);
        won->myNumOrcs = 0;
        ASSERT_TRUE(won->save());
        delete won;
    }
    // Killed before "v" or "Q": the won game comes back at the next start.
    ASSERT_TRUE(start(-1));
    for (int i = 0; i < 3; i++)
        post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
    EXPECT_TRUE(exists(myCopy));
    stop();
    ASSERT_TRUE(start(-1));
    MAP *world = myEngine->copyMap();
    EXPECT_EQ(world->getNumOrcs(), 0);
    world->decRef();
    EXPECT_FALSE(exists(paths_hall()));

    // "Q": saved as a living game, and continued won.
    post(COMMAND(ACTION_SAVE, 0, 0, 0, 0));
    EXPECT_TRUE(myEngine->awaitSave());
    EXPECT_TRUE(exists(mySave));
    stop();
    ASSERT_TRUE(start(-1));

    // "v": ended, kept, and the set-aside copy gone at once.
    EXPECT_TRUE(claim());
    EXPECT_FALSE(exists(myCopy));
    HALL h = hall();
    ASSERT_EQ(h.entries(), 1);
    EXPECT_EQ(h.entry(0).myEnd, LEDGER_END_VICTORY);
    EXPECT_EQ(h.entry(0).mySeed, 77u);
    EXPECT_TRUE(exists(chronicleOf(77, 1)));
    world = myEngine->copyMap();
    EXPECT_TRUE(world->getLedger().isClosed());
    CHRONICLE_KEPT kept;
    EXPECT_TRUE(myEngine->keptEnd(world, kept));
    world->decRef();

    // The window closed during the victory text: the claimed world is not saved, so it cannot
    // be claimed again after a reload.  Nor is it claimed twice in one run.
    post(COMMAND(ACTION_SAVE, 0, 0, 0, 0));
    EXPECT_TRUE(myEngine->awaitSave());
    EXPECT_FALSE(exists(mySave));
    EXPECT_FALSE(claim());
    EXPECT_EQ(hall().entries(), 1);
    stop();
    EXPECT_FALSE(start(-1));
}

// A game the hall holds already is neither entered nor chronicled again: what was kept then is
// what is kept now.
TEST_F(GameEnd, AGameIsKeptOnce)
{
    MAP *world = testgame_newWorld();
    testgame_giveSeed(world, 12);
    world->getAvatar()->myHP = 0;
    ledger_checkEnd(world);
    CHRONICLE_KEPT first = chronicle_keep(world, paths_hall());
    ASSERT_FALSE(first.myChronicle.empty()) << first.myChronicleWhy;
    CHRONICLE_KEPT again = chronicle_keep(world, paths_hall());
    EXPECT_EQ(again.myChronicle, first.myChronicle);
    EXPECT_EQ(again.myPlace, first.myPlace);
    EXPECT_TRUE(again.myEntered);
    EXPECT_EQ(hall().entries(), 1);
    EXPECT_FALSE(exists(chronicleOf(12, 2)));
    delete world;
}

}  // namespace
