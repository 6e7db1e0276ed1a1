// The end of a game on the screen: the summary pop-up read back from the console's cells, the
// chronicle it offers, and the files it leaves in the user's folder.

#include "tests/dialog_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/chronicle.h"
#include "support/fileio.h"
#include "support/paths.h"
#include "ui/summary.h"
#include "world/speed.h"

using namespace dialogtest;

namespace
{

// While a pop-up is up, the clock notes which of the watched texts the screen shows and, a few
// frames later, types the next answer.
std::vector<std::string> theWatched;
std::vector<bool> theSeen;
std::string theAnswers;
size_t theAnswered = 0;
int theNow = 0;
int theUpFor = 0;
bool theMenuLeft = false;

int watchingClock()
{
    theNow += 20;
    if (glbPopUpActive) {
        for (size_t i = 0; i < theWatched.size(); i++) {
            if (findRow(theWatched[i].c_str()) >= 0)
                theSeen[i] = true;
        }
        // A few frames to draw it first; a pop-up paging with "-- MORE --" gets the next key.
        if (++theUpFor % 20 == 0 && theAnswered < theAnswers.size()) {
            char answer = theAnswers[theAnswered++];
            if (answer == 27)
                pressEscape();
            else
                pressChar(answer);
        }
    } else {
        theUpFor = 0;
        // The options menu after the end: left with Escape (after a victory: back to play).
        if (glbChooserActive && !theMenuLeft) {
            theMenuLeft = true;
            pressEscape();
        }
    }
    return theNow;
}

void watch(const std::vector<std::string> &texts, const char *answers)
{
    theWatched = texts;
    theSeen.assign(texts.size(), false);
    theAnswers = answers;
    theAnswered = 0;
    theUpFor = 0;
    theMenuLeft = false;
    gfx_setClock(watchingClock);
}

std::string slurp(const std::string &path)
{
    std::ifstream is(path, std::ios::binary);
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
}

class SummaryTest : public DialogTest
{
protected:
    void TearDown() override
    {
        gfx_setClock(nullptr);
        DialogTest::TearDown();
    }
};

TEST_F(SummaryTest, TheSummaryShowsTheGameAndOffersItsChronicle)
{
    spd_settime(3000);
    MAP *map = newArena();
    MOB *smith = map->getAvatar();
    MOB *orc = testgame_place(map, MOBTYPE_ORC, 2, 1);
    orc->applyDamage(smith, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
    // Nine ingots from the merchant and a sword from an adventurer.
    smith->gainGold(60);
    smith->actionShop(SHOP_BUYINGOTS, 45, MATERIAL_COPPER);
    MOB *seller = testgame_place(map, MOBTYPE_ADVENTURER, 4, 4);
    ITEM *loot = ITEM::create(ITEM_SWORD);
    loot->setMaterial(MATERIAL_IRON);
    seller->addItem(loot);
    smith->actionShopFrom(seller, SHOP_BUYFROMADVENTURER, loot->getUID(), 5);
    spd_settime(3456);
    smith->applyDamage(orc, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
    // The world goes on behind the end.
    spd_settime(3480);
    publish(map);

    // "c" reads the chronicle from the summary; any key closes it (and each page before).
    watch({"The game is over.", "You died at turn 3456, killed by an", "Ended at turn: 3456",
           "1 bought from adventurers,", "9 bought from the village", "1 by you",
           "Score:         20", "The hall of smiths: 1st of the 20 best.", "[C] Read the chronicle",
           "TALLY"},
          "cxxxxxx");
    summary_endOfGame(glbMap);
    for (size_t i = 0; i < theWatched.size(); i++)
        EXPECT_TRUE(theSeen[i]) << theWatched[i];
    EXPECT_FALSE(glbPopUpActive);

    // The chronicle is in the user's folder under today's name.
    std::string path = paths_userfile(chronicle_filename(chronicle_today(), false, 0, 1));
    std::string text = slurp(path);
    EXPECT_NE(text.find("Game type:   Normal"), std::string::npos) << path;
    EXPECT_NE(text.find("killed by an orc"), std::string::npos);
    EXPECT_NE(text.find("Ended at turn 3456\n"), std::string::npos) << text;

    // A second ended game gets a file of its own; any other key goes on without the chronicle.
    watch({"The game is over.", "TALLY", "The hall of smiths: 2nd of the 20 best."}, "x");
    summary_endOfGame(glbMap);
    EXPECT_TRUE(theSeen[0]);
    EXPECT_FALSE(theSeen[1]);
    EXPECT_TRUE(theSeen[2]);
    EXPECT_TRUE(
        fileio_exists(paths_userfile(chronicle_filename(chronicle_today(), false, 0, 2)).c_str()));
    std::remove(path.c_str());
    std::remove(paths_userfile(chronicle_filename(chronicle_today(), false, 0, 2)).c_str());
}

// The chronicle is read page by page; Escape at any "-- MORE --" closes it, the pages after it
// unshown, where any other key shows the next page.
TEST_F(SummaryTest, EscapeLeavesTheChronicleAtAnyPage)
{
    spd_settime(3000);
    MAP *map = newArena();
    MOB *smith = map->getAvatar();
    MOB *orc = testgame_place(map, MOBTYPE_ORC, 2, 1);
    spd_settime(3456);
    smith->applyDamage(orc, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
    publish(map);

    watch({"TALLY", "Orcs left to kill"}, "cxxxxxx");
    summary_endOfGame(glbMap);
    EXPECT_TRUE(theSeen[0]);
    EXPECT_TRUE(theSeen[1]) << "the last page, paged to";

    watch({"TALLY", "Orcs left to kill"}, "c\x1bxxxxx");
    summary_endOfGame(glbMap);
    EXPECT_TRUE(theSeen[0]);
    EXPECT_FALSE(theSeen[1]) << "the last page, after Escape";
    EXPECT_EQ(theAnswered, 2u);
    EXPECT_FALSE(glbPopUpActive);
    for (int n = 1; n <= 2; n++)
        std::remove(paths_userfile(chronicle_filename(chronicle_today(), false, 0, n)).c_str());
}

// The summary ends with the log's last messages before the end; what the village says while the
// screen fades after it is not among them.
TEST_F(SummaryTest, TheSummaryEndsWithTheLastWordsBeforeTheEnd)
{
    MAP *map = newArena();
    msg_newgame(nullptr, false);
    for (const char *said :
         {"Zero.", "Minus one.", "One.", "You are blocked by a wall.", "You are blocked by a wall.",
          "You see a door.  Orcs!  20 orcs come into view to the north-east.", "You die..."}) {
        msg_report(said);
        msg_newturn();
    }
    map->getAvatar()->myHP = 0;
    msg_markend();
    msg_report("An orc kills the farmer.");
    std::vector<std::string> expected = {
        "Minus one.", "One.", "You are blocked by a wall. (x2)",
        "You see a door.  Orcs!  20 orcs come into view to the north-east.", "You die..."};
    EXPECT_EQ(msg_recent(SUMMARY_LASTWORDS), expected);
    // A message longer than the pop-up is wrapped under its own start.
    std::string words = summary_lastWords();
    EXPECT_NE(words.find("\n  You see a door.  Orcs!  20 orcs come into\n    view to the "
                         "north-east.\n"),
              std::string::npos)
        << words;
    // Only the pop-up may show them.
    glbMessagePanel->clear();
    publish(map);
    watch({"The last words of the log:", "You are blocked by a wall. (x2)", "You die...",
           "An orc kills the farmer.", "Zero."},
          "x");
    summary_endOfGame(glbMap);
    EXPECT_TRUE(theSeen[0]);
    EXPECT_TRUE(theSeen[1]);
    EXPECT_TRUE(theSeen[2]);
    EXPECT_FALSE(theSeen[3]);
    EXPECT_FALSE(theSeen[4]) << "five messages, no more";
    std::remove(paths_userfile(chronicle_filename(chronicle_today(), false, 0, 1)).c_str());
}

// The summary names the seed and the type, so that the game can be played again.
TEST_F(SummaryTest, TheSummaryNamesTheGamesSeedAndType)
{
    struct CASE
    {
        DIFFICULTY_NAMES type;
        bool seeded;
        const char *line;
    };
    const CASE cases[] = {
        {DIFFICULTY_NORMAL, true, "Game:          seed 4242, Normal"},
        {DIFFICULTY_DIFFICULT, true, "Game:          seed 4242, Difficult"},
        {DIFFICULTY_LONG, false, "Game:          Long, from an unknown seed"},
    };
    for (const CASE &c : cases) {
        MAP *map = newWorld(c.type);
        if (c.seeded)
            testgame_giveSeed(map, 4242);
        else
            map->mySeedState.myHasSeed = false;
        map->getAvatar()->myHP = 0;
        watch({c.line}, "x");
        summary_endOfGame(glbMap);
        EXPECT_TRUE(theSeen[0]) << c.line;
    }
}

TEST_F(SummaryTest, DeathAndVictoryBothEndInTheSummary)
{
    // Death: the fade, the loss text, the summary, the options menu (left with Escape).
    MAP *map = newArena();
    map->getAvatar()->myHP = 0;
    watch({"The game is over.", "You died at turn"}, "xxx");
    bool quit = false;
    EXPECT_FALSE(game_checkEndOfGame(quit));
    EXPECT_TRUE(theSeen[0]);
    EXPECT_TRUE(theSeen[1]);
    EXPECT_TRUE(theMenuLeft);

    // Victory: the victory text, the summary, a new game's welcome, the options menu.
    map = newArena();
    map->myNumOrcs = 0;
    watch({"The game is over.", "Victory!"}, "xxx");
    EXPECT_FALSE(game_handleKey('v'));
    EXPECT_TRUE(theSeen[0]);
    EXPECT_TRUE(theSeen[1]);
}

// A damaged hall is told in the window, where the player looks, both when the hall is shown and
// when a game ends; it is kept by the rule of every damaged file.  A hall that cannot be written
// at the end is told with its reason.
bool theHallSeen = false;
int theHallFrames = 0;
int hallClock()
{
    theNow += 20;
    if (glbChooserActive) {
        theHallSeen = theHallSeen || (findRow("The hall of smiths was damaged.") >= 0 &&
                                      findRow("hall.txt.damaged in") >= 0 &&
                                      findRow("and a new hall begins.") >= 0);
        if (++theHallFrames == 10)
            pressChar('x');
    }
    return theNow;
}

TEST_F(SummaryTest, ADamagedHallIsToldInTheWindow)
{
    const std::string hall = paths_hall();
    ASSERT_TRUE(fileio_mkdirs(fileio_dirname(hall)));
    std::ofstream(hall) << "not a hall\n";
    theNow = 0;
    theHallSeen = false;
    theHallFrames = 0;
    testing::internal::CaptureStderr();
    gfx_setClock(hallClock);
    summary_showHall();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(theHallSeen);
    EXPECT_GE(findRow("The new hall holds no game yet."), 0);
    EXPECT_EQ(slurp(hall + ".damaged"), "not a hall\n");

    // At the end of a game.
    spd_settime(40);
    MAP *map = newArena();
    map->getAvatar()->myHP = 0;
    std::ofstream(hall) << "damaged again\n";
    watch({"The hall of smiths was damaged.  It is kept as", "hall.txt.damaged in",
           "The hall of smiths: 1st of the 20 best."},
          "x");
    testing::internal::CaptureStderr();
    summary_endOfGame(glbMap);
    testing::internal::GetCapturedStderr();
    for (size_t i = 0; i < theWatched.size(); i++)
        EXPECT_TRUE(theSeen[i]) << theWatched[i];
    EXPECT_EQ(slurp(hall + ".damaged"), "damaged again\n");
    EXPECT_EQ(slurp(hall + ".damaged.1"), "not a hall\n");

    // A user's folder that cannot be made: the hall is not written, and the window says why.
    const char *before = std::getenv("XDG_DATA_HOME");
    const std::string kept = before ? before : "";
    TESTGAME_FOLDER blocked(TESTGAME_FOLDER::STAY);
    std::ofstream(blocked.file("korbalund")) << "a file where the folder belongs";
    setenv("XDG_DATA_HOME", blocked.path().c_str(), 1);
    watch({"The hall of smiths could not be written:", "cannot make the folder"}, "x");
    testing::internal::CaptureStderr();
    summary_endOfGame(glbMap);
    testing::internal::GetCapturedStderr();
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
    for (size_t i = 0; i < theWatched.size(); i++)
        EXPECT_TRUE(theSeen[i]) << theWatched[i];

    for (const std::string &file : {hall, hall + ".damaged", hall + ".damaged.1"})
        std::remove(file.c_str());
    std::remove(paths_userfile(chronicle_filename(chronicle_today(), false, 0, 1)).c_str());
}

}  // namespace
