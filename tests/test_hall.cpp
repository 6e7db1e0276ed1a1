// The hall of smiths: order by score, the twenty best kept, the latest game known, and a damaged
// hall file kept aside while a new hall begins.  The screen is read back from the console.

#include "tests/dialog_fixture.h"

#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "game/hall.h"
#include "support/fileio.h"
#include "support/paths.h"
#include "ui/options.h"
#include "ui/summary.h"
#include "world/ledger.h"
#include "world/simulator.h"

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
    struct CASE
    {
        int score;
        int place;
    };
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
    struct CASE
    {
        const char *what;
        std::string data;
    };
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

// A game with a seed, as today's game enters it.
HALL_ENTRY seeded(uint64_t seed, int start, int end, int score)
{
    HALL_ENTRY e = game(0);
    e.myScore = score;
    e.myGoldEarned = score / 2;
    e.myHasSeed = true;
    e.mySeed = seed;
    e.myStart = start;
    e.myTurns = end;
    return e;
}

// Whatever the hall writes it reads back: the largest numbers each field can hold, a count of
// games at its end, and numbers no game has, which are written inside the bounds.
TEST_F(HallTest, EveryNumberWrittenReadsBack)
{
    HALL_ENTRY top = seeded(UINT64_MAX, INT_MAX, INT_MAX, INT_MAX);
    top.myGoldEarned = top.myGold = top.myRetired = INT_MAX;
    top.myOrcsByThem = top.myOrcsBySmith = INT_MAX;
    top.myType = NUM_DIFFICULTIES - 1;
    top.myEnd = NUM_LEDGER_ENDS - 1;
    HALL_ENTRY none = seeded(0, 0, 0, 0);
    none.myEnd = LEDGER_END_NONE + 1;
    HALL_ENTRY unknown = game(5);
    HALL_ENTRY wild = seeded(9, -40, -3, -7);
    wild.myGold = -1;
    wild.myType = 99;
    wild.myEnd = 0;

    HALL hall;
    for (const HALL_ENTRY &e : {top, none, unknown, wild})
        hall.add(e);
    std::string text = hall.format();
    HALL back;
    std::string why;
    ASSERT_TRUE(back.parse(text, &why)) << why << "\n" << text;
    EXPECT_EQ(back.format(), text);
    ASSERT_EQ(back.entries(), 4);
    EXPECT_EQ(back.entry(0).myScore, INT_MAX);
    EXPECT_EQ(back.entry(0).mySeed, UINT64_MAX);
    EXPECT_EQ(back.entry(0).myStart, INT_MAX);
    EXPECT_NE(text.find("score 0 earned 0 gold 0"), std::string::npos) << text;

    // The count of games at the largest number a game can have: the next game takes it, and
    // the one after numbers the kept games afresh, in their order, before it takes its own.
    HALL full;
    ASSERT_TRUE(full.parse("Korbalund hall of smiths, version 2\nnext 2147483646\n"
                           "latest 2147483645 10\n"
                           "game 2147483645 score 10 earned 10 gold 0 retired 0 orcs 0 smith 0 "
                           "start 1 turns 90 type 0 end 1 seed 3 date 2026-12-25 chronicle -\n"
                           "game 7 score 20 earned 20 gold 0 retired 0 orcs 0 smith 0 start 1 "
                           "turns 80 type 0 end 1 seed 4 date 2026-12-25 chronicle -\n",
                           &why))
        << why;
    full.add(game(30));
    EXPECT_EQ(full.latestGame(), HALL::MAXGAME);
    ASSERT_TRUE(back.parse(full.format(), &why)) << why << "\n" << full.format();
    EXPECT_EQ(back.add(game(15)), 2);
    EXPECT_EQ(back.latestGame(), 4);
    const int numbers[] = {3, 1, 4, 2};  // by score: 30, 20, 15, 10
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(back.entry(i).myGame, numbers[i]) << i;
    HALL again;
    ASSERT_TRUE(again.parse(back.format(), &why)) << why;
    EXPECT_EQ(again.format(), back.format());

    // Beyond the bounds is refused.
    struct CASE
    {
        const char *what;
        const char *line;
    };
    const CASE cases[] = {
        {"a count beyond the last game", "next 2147483648\n"},
        {"a score beyond any", "game 1 score 2147483648 earned 1 gold 1 retired 0 orcs 0 smith 0 "
                               "start 1 turns 5 type 0 end 1 seed 1 date 2026-12-25 chronicle -\n"},
        {"a seed beyond any", "game 1 score 1 earned 1 gold 1 retired 0 orcs 0 smith 0 start 1 "
                              "turns 5 type 0 end 1 seed 18446744073709551616 date 2026-12-25 "
                              "chronicle -\n"},
        {"a negative start", "game 1 score 1 earned 1 gold 1 retired 0 orcs 0 smith 0 start -1 "
                             "turns 5 type 0 end 1 seed 1 date 2026-12-25 chronicle -\n"},
        {"a seed in hexadecimal", "game 1 score 1 earned 1 gold 1 retired 0 orcs 0 smith 0 start "
                                  "1 turns 5 type 0 end 1 seed 0x10 date 2026-12-25 chronicle -\n"},
    };
    for (const CASE &c : cases) {
        HALL bad;
        EXPECT_FALSE(
            bad.parse(std::string("Korbalund hall of smiths, version 2\nnext 5\n") + c.line, &why))
            << c.what;
    }
}

// A hall written by the game before seeds were kept loads as it was and is written again in
// today's form, its games' starts and seeds not known.
TEST_F(HallTest, AHallOfTheFirstVersionKeepsLoading)
{
    const std::string old =
        "Korbalund hall of smiths, version 1\nnext 3\nlatest 2 345\n"
        "game 1 score 9876 earned 9000 gold 10 retired 1 orcs 20 smith 0 turns 7001 type 2 end 1 "
        "date 2026-12-25 chronicle chronicle-2026-12-25-game.txt\n"
        "game 2 score 345 earned 300 gold 10 retired 1 orcs 20 smith 0 turns 5003 type 0 end 3 "
        "date 2026-12-26 chronicle -\n";
    spit(myPath, old);
    HALL hall;
    ASSERT_TRUE(hall_load(myPath, hall));
    ASSERT_EQ(hall.entries(), 2);
    EXPECT_EQ(hall.entry(0).myTurns, 7001);
    EXPECT_EQ(hall.entry(0).myType, 2);
    EXPECT_EQ(hall.entry(0).myStart, -1);
    EXPECT_FALSE(hall.entry(0).myHasSeed);
    EXPECT_EQ(hall.latestPlace(), 1);

    int place = -1;
    ASSERT_TRUE(hall_record(myPath, seeded(42, 1, 6028, 139), place, nullptr));
    EXPECT_EQ(place, 2);
    std::string text = slurp(myPath);
    EXPECT_EQ(text.rfind("Korbalund hall of smiths, version 2\n", 0), 0u) << text;
    EXPECT_NE(text.find("smith 0 start - turns 7001 type 2 end 1 seed - date 2026-12-25"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("start 1 turns 6028 type 0 end 1 seed 42 date"), std::string::npos) << text;
    HALL back;
    ASSERT_TRUE(hall_load(myPath, back));
    EXPECT_EQ(back.format(), text);
}

// One game, one place: the same game entered again (its seed, type, start and end the same)
// only becomes the latest again.  Games whose seed is not known are never taken for another.
TEST_F(HallTest, AGameIsHeldOnce)
{
    struct CASE
    {
        const char *what;
        HALL_ENTRY second;
        bool same;
    };
    HALL_ENTRY first = seeded(7, 1, 4410, 300);
    HALL_ENTRY won = first;
    won.myEnd = LEDGER_END_VICTORY;
    HALL_ENTRY otherType = first;
    otherType.myType = 2;
    HALL_ENTRY unknownSeed = first;
    unknownSeed.myHasSeed = false;
    HALL_ENTRY later = first;
    later.myDate = "2027-01-02";
    later.myChronicle = "chronicle-2027-01-02-seed-7.txt";
    const CASE cases[] = {
        {"the same game", first, true},
        {"the same game, entered another day", later, true},
        {"another end turn", seeded(7, 1, 4411, 300), false},
        {"another start", seeded(7, 2, 4410, 300), false},
        {"another seed", seeded(8, 1, 4410, 300), false},
        {"another score", seeded(7, 1, 4410, 301), false},
        {"another end", won, false},
        {"another type", otherType, false},
        {"no seed known", unknownSeed, false},
    };
    for (const CASE &c : cases) {
        HALL hall;
        hall.add(game(1000));
        EXPECT_EQ(hall.add(first), 1) << c.what;
        hall.add(game(10));
        EXPECT_EQ(hall.find(c.second), c.same ? 1 : -1) << c.what;
        int place = hall.add(c.second);
        EXPECT_EQ(hall.entries(), c.same ? 3 : 4) << c.what;
        EXPECT_EQ(hall.latestPlace(), place) << c.what;
        if (c.same) {
            EXPECT_EQ(place, 1) << c.what;
            EXPECT_EQ(hall.latestGame(), 2) << c.what;
            EXPECT_EQ(hall.entry(1).myChronicle, first.myChronicle) << c.what;
        }
    }
    // A hall game of the first version has no seed: nothing is taken for it.
    HALL hall;
    HALL_ENTRY old = game(300);
    old.myTurns = 4410;
    hall.add(old);
    EXPECT_EQ(hall.find(first), -1);
}

// Each column stands as wide as its widest value under its name; numbers as long as the file
// allows keep the table within the screen, leaving out the score's details before anything
// else.
TEST_F(HallTest, TheTableKeepsItsColumns)
{
    HALL_ENTRY top = seeded(UINT64_MAX, 1, INT_MAX, INT_MAX);
    top.myGoldEarned = top.myRetired = top.myOrcsByThem = top.myOrcsBySmith = INT_MAX;
    top.myType = DIFFICULTY_DIFFICULT;
    HALL_ENTRY wide = seeded(4294967295u, 1, 123456, 2000000000);
    auto top2 = []() {
        HALL_ENTRY e = seeded(4000000000u, 1, 12000, 9876);
        e.myType = DIFFICULTY_DIFFICULT;
        return e;
    };
    struct CASE
    {
        const char *what;
        std::vector<HALL_ENTRY> games;
        std::vector<const char *> columns;  // the header's names, in order
    };
    const CASE cases[] = {
        {"today's games",
         {seeded(42, 1, 6028, 139), game(9876)},
         {"#", "Score", "Type", "End", "Turn", "Earned", "Retired", "Orcs", "Date", "Seed"}},
        {"a difficult game and a long seed",
         {seeded(4294967295u, 1, 6028, 139), top2()},
         {"#", "Score", "Type", "End", "Turn", "Earned", "Retired", "Orcs", "Date", "Seed"}},
        {"large numbers",
         {wide, seeded(7, 1, 5000, 3)},
         {"#", "Score", "Type", "End", "Turn", "Earned", "Orcs", "Date", "Seed"}},
        {"the largest numbers",
         {top, game(1)},
         {"#", "Score", "Type", "End", "Turn", "Date", "Seed"}},
    };
    for (const CASE &c : cases) {
        HALL hall;
        for (const HALL_ENTRY &e : c.games)
            hall.add(e);
        HALL_TABLE table = hall_table(hall, 76);
        ASSERT_EQ((int)table.myLines.size(), hall.entries()) << c.what;
        std::istringstream names(table.myHeader);
        for (const char *want : c.columns) {
            std::string name;
            names >> name;
            EXPECT_EQ(name, want) << c.what << ": " << table.myHeader;
        }
        EXPECT_LE(table.myHeader.size(), 76u) << c.what;
        // A number ends where its column's name ends: the score and the turn.
        size_t score = table.myHeader.find("Score") + 5;
        size_t turn = table.myHeader.find("Turn") + 4;
        for (int i = 0; i < hall.entries(); i++) {
            const std::string &line = table.myLines[i];
            HALL_ENTRY e = hall.entry(i);
            EXPECT_LE(line.size(), 76u) << c.what << ": " << line;
            std::string s = std::to_string(e.myScore), t = std::to_string(e.myTurns);
            EXPECT_EQ(line.substr(score - s.size(), s.size() + 1), s + " ")
                << c.what << ": " << line;
            EXPECT_EQ(line.substr(turn - t.size(), t.size() + 1), t + " ")
                << c.what << ": " << line;
            std::string seed = e.myHasSeed ? std::to_string(e.mySeed) : "-";
            EXPECT_EQ(line.substr(line.size() - seed.size()), seed) << c.what << ": " << line;
            EXPECT_NE(line.find(sim_difficultydef(e.myType).name), std::string::npos) << line;
        }
    }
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
    struct LOOK
    {
        int rows[3];
        bool yellow[3];
        bool title;
    };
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
