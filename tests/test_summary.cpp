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
        if (++theUpFor % 20 == 0 && theAnswered < theAnswers.size())
            pressChar(theAnswers[theAnswered++]);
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
           "Score:         20", "The hall of smiths: 1st of the 20 best.",
           "[C] Read the chronicle", "TALLY"},
          "cxxxxxx");
    summary_endOfGame(glbMap);
    for (size_t i = 0; i < theWatched.size(); i++)
        EXPECT_TRUE(theSeen[i]) << theWatched[i];
    EXPECT_FALSE(glbPopUpActive);

    // The chronicle is in the user's folder under today's name.
    std::string path = paths_userfile(chronicle_filename(chronicle_today(), 0, 1));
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
    EXPECT_TRUE(fileio_exists(paths_userfile(chronicle_filename(chronicle_today(), 0, 2)).c_str()));
    std::remove(path.c_str());
    std::remove(paths_userfile(chronicle_filename(chronicle_today(), 0, 2)).c_str());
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

}  // namespace
