// The chronicle as a file: its name, its width, a failed write, and a game continued from a save
// older than the ledger.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "creatures/mob.h"
#include "game/chronicle.h"
#include "support/fileio.h"
#include "tests/helpers/testgame.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/speed.h"

namespace {

TEST(Chronicle, FileNamesTellTheDayAndTheSeed)
{
    struct CASE { bool known; SEED seed; int n; const char *name; };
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
    void TearDown() override
    {
        delete myMap;
    }

    MAP *myMap = nullptr;
    TESTGAME_FOLDER myFolder{TESTGAME_FOLDER::STAY};
    std::string myDir = myFolder.path();
};

TEST_F(ChronicleFile, WrittenWholeOrNotAtAll)
{
    std::string path = fileio_join(myDir, "sub/chronicle.txt");
    std::string why;
    ASSERT_TRUE(chronicle_write(myMap, path, &why)) << why;
    std::ifstream is(path);
    std::ostringstream os;
    os << is.rdbuf();
    EXPECT_EQ(os.str(), chronicle_text(myMap));

    // A folder that cannot be written leaves nothing behind and says why.
    ASSERT_EQ(chmod(myDir.c_str(), 0500), 0);
    if (geteuid() != 0) {
        EXPECT_FALSE(chronicle_write(myMap, fileio_join(myDir, "other.txt"), &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(fileio_exists(fileio_join(myDir, "other.txt").c_str()));
    }
    ASSERT_EQ(chmod(myDir.c_str(), 0700), 0);
    // A path through a plain file is no folder.
    EXPECT_FALSE(chronicle_write(myMap, path + "/inside.txt", &why));
}

TEST_F(ChronicleFile, LinesKeepToTheirWidth)
{
    for (int width : {CHRONICLE_WIDTH, 46}) {
        std::istringstream lines(chronicle_text(myMap, width));
        int n = 0;
        for (std::string line; std::getline(lines, line); n++)
            EXPECT_LE((int)line.size(), width) << width << ": " << line;
        EXPECT_GT(n, 20);
    }
}

TEST_F(ChronicleFile, AGameFromAnOlderSaveSaysWhereItsLedgerBegan)
{
    myMap->getLedger().begin(1234, 10, true);
    std::string text = chronicle_text(myMap);
    EXPECT_NE(text.find("Seed:        unknown (the game began before recordings)"),
              std::string::npos) << text;
    EXPECT_NE(text.find("continued from an older save at turn 1234"), std::string::npos);
    EXPECT_EQ(text.find("At the start:"), std::string::npos);
    std::string summary = chronicle_summary(myMap).buffer();
    EXPECT_NE(summary.find("Counted only since this game was continued"), std::string::npos);
}

}  // namespace
