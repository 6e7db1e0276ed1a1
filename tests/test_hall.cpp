// The hall of smiths: order by score, the twenty best kept, the latest game known, and a damaged
// hall file kept aside while a new hall begins.  The screen is read back from the console.

#include "tests/dialog_fixture.h"

#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "game/hall.h"
#include "support/fileio.h"
#include "support/paths.h"
#include "ui/options.h"
#include "ui/summary.h"
#include "world/ledger.h"

using namespace dialogtest;

namespace
{

HALL_ENTRY game(int score)
{
    HALL_ENTRY e;
    e.myScore = score;
    e.myGoldEarned = score / 2;
    e.myTurns = 1000 + score;
    e.myEnd = LEDGER_END_DIED;
    e.myDate = "2026-12-25";
    e.myChronicle = "chronicle-2026-12-25-game.txt";
    return e;
}

std::string slurp(const std::string &path)
{
    std::ifstream is(path, std::ios::binary);
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
}

void spit(const std::string &path, const std::string &data)
{
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    os << data;
}

// Each test has a folder of its own for its hall file.
class HallTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        myDir = myFolder.path();
        myPath = myFolder.file("hall.txt");
    }

    TESTGAME_FOLDER myFolder{TESTGAME_FOLDER::STAY};
    std::string myDir, myPath;
};

TEST_F(HallTest, GamesAreOrderedByScoreAndTheLatestIsKnown)
{
    HALL hall;
    struct CASE { int score; int place; };
    // An equal score ranks after the older game.
    const CASE cases[] = {{50, 0}, {300, 0}, {10, 2}, {300, 1}, {120, 2}};
    for (const CASE &c : cases) {
        EXPECT_EQ(hall.add(game(c.score)), c.place) << c.score;
        EXPECT_EQ(hall.latestPlace(), c.place);
        EXPECT_EQ(hall.latestScore(), c.score);
    }
    const int order[] = {300, 300, 120, 50, 10};
    ASSERT_EQ(hall.entries(), 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(hall.entry(i).myScore, order[i]);
    EXPECT_EQ(hall.entry(0).myGame, 2);
    EXPECT_EQ(hall.entry(1).myGame, 4);
    EXPECT_EQ(hall.latestGame(), 5);

    // Written and read back, it is the same hall.
    ASSERT_TRUE(hall_save(myPath, hall, nullptr));
    HALL back;
    ASSERT_TRUE(hall_load(myPath, back));
    EXPECT_EQ(back.format(), hall.format());
    EXPECT_EQ(back.latestPlace(), 2);
}

TEST_F(HallTest, OnlyTheTwentyBestAreKept)
{
    int place = 0;
    for (int score = 1; score <= 25; score++) {
        ASSERT_TRUE(hall_record(myPath, game(score * 10), place, nullptr));
        EXPECT_EQ(place, 0);
    }
    HALL hall;
    ASSERT_TRUE(hall_load(myPath, hall));
    ASSERT_EQ(hall.entries(), HALL::SIZE);
    EXPECT_EQ(hall.entry(0).myScore, 250);
    EXPECT_EQ(hall.entry(HALL::SIZE - 1).myScore, 60);

    // A game below all twenty stays out, but is still the latest.
    ASSERT_TRUE(hall_record(myPath, game(5), place, nullptr));
    EXPECT_EQ(place, -1);
    ASSERT_TRUE(hall_load(myPath, hall));
    EXPECT_EQ(hall.entries(), HALL::SIZE);
    EXPECT_EQ(hall.latestGame(), 26);
    EXPECT_EQ(hall.latestPlace(), -1);
}

TEST_F(HallTest, ADamagedHallIsKeptAsideAndANewOneBegins)
{
    HALL good;
    good.add(game(100));
    const std::string text = good.format();
    struct CASE { const char *what; std::string data; };
    const CASE cases[] = {
        {"not a hall", "hello\n"},
        {"empty", ""},
        {"a word out of place", text.substr(0, text.size() - 40) + "x\n"},
        {"a line cut short", text.substr(0, text.size() - 60) + "\n"},
        {"a negative score", text + "game 1 score -5 earned 1 gold 1 retired 0 orcs 0 smith 0 "
                                    "turns 5 type 0 end 1 date 2026-12-25 chronicle -\n"},
        {"an unknown game type", text + "game 1 score 1 earned 1 gold 1 retired 0 orcs 0 smith 0 "
                                        "turns 5 type 9 end 1 date 2026-12-25 chronicle -\n"},
        {"a game beyond the count", text + "game 99 score 1 earned 1 gold 1 retired 0 orcs 0 "
                                           "smith 0 turns 5 type 0 end 1 date 2026-12-25 "
                                           "chronicle -\n"},
        {"a chronicle in another folder", text + "game 1 score 1 earned 1 gold 1 retired 0 orcs "
                                                 "0 smith 0 turns 5 type 0 end 1 date "
                                                 "2026-12-25 chronicle ../x\n"},
        {"an endless line", text + std::string(5000, 'g') + "\n"},
    };
    for (const CASE &c : cases) {
        spit(myPath, c.data);
        testing::internal::CaptureStderr();
        int place = -1;
        EXPECT_TRUE(hall_record(myPath, game(70), place, nullptr)) << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("is damaged"), std::string::npos) << c.what;
        EXPECT_EQ(place, 0) << c.what;
        // The damaged file is kept as it was; the new hall holds the new game alone.
        EXPECT_EQ(slurp(myPath + ".damaged"), c.data) << c.what;
        HALL fresh;
        ASSERT_TRUE(hall_load(myPath, fresh)) << c.what;
        EXPECT_EQ(fresh.entries(), 1) << c.what;
        EXPECT_EQ(fresh.latestGame(), 1) << c.what;
        std::remove((myPath + ".damaged").c_str());
    }

    // A second damaged hall does not replace the first one kept aside: the newest is
    // ".damaged", the one before it ".damaged.1", as every damaged file of the game.
    spit(myPath, "first\n");
    testing::internal::CaptureStderr();
    HALL hall;
    hall_load(myPath, hall);
    spit(myPath, "second\n");
    std::string aside;
    hall_load(myPath, hall, &aside);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(aside, myPath + ".damaged");
    EXPECT_EQ(slurp(myPath + ".damaged"), "second\n");
    EXPECT_EQ(slurp(myPath + ".damaged.1"), "first\n");

    // A folder where the hall should be is not a hall, and is moved aside too.
    std::remove(myPath.c_str());
    ASSERT_EQ(mkdir(myPath.c_str(), 0700), 0);
    testing::internal::CaptureStderr();
    int place = -1;
    EXPECT_TRUE(hall_record(myPath, game(1), place, nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fileio_isregular(myPath.c_str()));
}

// The options menu's line opens the hall; the latest game stands out in yellow.
TEST_F(HallTest, TheOptionsMenuShowsTheHallWithTheLatestGame)
{
    const char *was = std::getenv("XDG_DATA_HOME");
    std::string old = was ? was : "";
    setenv("XDG_DATA_HOME", myDir.c_str(), 1);
    int place = 0;
    ASSERT_TRUE(hall_record(paths_hall(), game(400), place, nullptr));
    ASSERT_TRUE(hall_record(paths_hall(), game(900), place, nullptr));
    ASSERT_TRUE(hall_record(paths_hall(), game(100), place, nullptr));

    buildOptionsMenu(OPTION_INSTRUCTIONS);
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_HALL), "[H] Hall of Smiths");
    glbChooserActive = false;

    // Down to the hall, open it, look, close it with any key, then leave the menu.
    for (int i = 0; i < OPTION_HALL; i++)
        pressDown();
    pressEnter();
    struct LOOK { int rows[3]; bool yellow[3]; bool title; };
    static LOOK look;
    look = LOOK();
    gfx_setClock([]() {
        static int now = 0;
        now += 20;
        int title = findRow("THE HALL OF SMITHS");
        if (title >= 0 && !look.title) {
            look.title = true;
            const char *scores[3] = {"   900  ", "   400  ", "   100  "};
            for (int i = 0; i < 3; i++) {
                look.rows[i] = findRow(scores[i]);
                int x = (int)screenRow(look.rows[i]).find(scores[i]);
                look.yellow[i] = look.rows[i] >= 0 && hasFore(x + 5, look.rows[i], ATTR_YELLOW);
            }
            pressChar('x');
            pressEscape();
        }
        return now;
    });
    EXPECT_FALSE(optionsMenu());
    gfx_setClock(nullptr);
    ASSERT_TRUE(look.title);
    EXPECT_LT(look.rows[0], look.rows[1]);
    EXPECT_LT(look.rows[1], look.rows[2]);
    EXPECT_FALSE(look.yellow[0]);
    EXPECT_FALSE(look.yellow[1]);
    EXPECT_TRUE(look.yellow[2]);
    setenv("XDG_DATA_HOME", old.c_str(), 1);
}

}  // namespace
