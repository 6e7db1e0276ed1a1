// The main loop's key table, the victory claim, the death fade and starting a new game, run on
// the real screen objects with the engine's commands caught.

#include "tests/dialog_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "support/text.h"
#include "ui/infoline.h"
#include "ui/options.h"
#include "ui/shopdialogs.h"

using namespace dialogtest;

namespace
{

class GameLoopTest : public DialogTest
{
protected:
    void TearDown() override
    {
        gfx_setClock(nullptr);
        DialogTest::TearDown();
    }

    int count(ACTION_NAMES action) const
    {
        int n = 0;
        for (const COMMAND &cmd : posted())
            n += cmd.myAction == action;
        return n;
    }
};

// A clock that moves 20 ms at every reading (every frame reads it a few times).  The fade ends
// a little after five seconds and clears the key buffer; a second later, while the loss pop-up
// is waiting, the clock types the given keys.
int theNow = 0;
bool theLateKeysTyped = false;
const char *theLateKeys = nullptr;
int fadeClock()
{
    theNow += 20;
    if (theNow > 6000 && theLateKeys && !theLateKeysTyped) {
        theLateKeysTyped = true;
        for (const char *k = theLateKeys; *k; k++) {
            if (*k == '\n')
                pressEnter();
            else if (*k == 'v')
                pressDown();
            else if (*k == '\x1b')
                pressEscape();
            else
                pressChar(*k);
        }
    }
    return theNow;
}

void startClock(const char *lateKeys)
{
    theNow = 0;
    theLateKeysTyped = false;
    theLateKeys = lateKeys;
    gfx_setClock(fadeClock);
}

}  // namespace

TEST_F(GameLoopTest, DirectionKeysBump)
{
    struct CASE
    {
        int key;
        int dx, dy;
    };
    const CASE cases[] = {
        {'5', 0, 0}, {'.', 0, 0},        {' ', 0, 0},  {'h', -1, 0},
        {'n', 1, 1}, {GFX_KEYUP, 0, -1}, {'9', 1, -1}, {GFX_KEYEND, -1, 1},
    };
    newArena();
    for (const CASE &c : cases) {
        posted().clear();
        EXPECT_FALSE(game_handleKey(c.key));
        ASSERT_EQ(posted().size(), 1u) << c.key;
        EXPECT_EQ(posted()[0].myAction, ACTION_BUMP);
        EXPECT_EQ(posted()[0].myDX, c.dx) << c.key;
        EXPECT_EQ(posted()[0].myDY, c.dy) << c.key;
    }
}

TEST_F(GameLoopTest, PlainKeys)
{
    newArena();
    EXPECT_FALSE(game_handleKey('w'));
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myAction, ACTION_WAIT);

    posted().clear();
    EXPECT_TRUE(game_handleKey('Q'));
    EXPECT_FALSE(game_handleKey(0));
    EXPECT_FALSE(game_handleKey('Z'));
    EXPECT_TRUE(posted().empty());

    bool full = glbConfig->myFullScreen;
    game_handleKey('P');
    EXPECT_EQ(glbConfig->myFullScreen, !full);
    game_handleKey('P');
    EXPECT_EQ(glbConfig->myFullScreen, full);
}

TEST_F(GameLoopTest, EscapeWakesBeforeItOpensTheMenu)
{
    MAP *map = newArena();
    MOB *avatar = map->getAvatar();

    avatar->myMeditatePos = avatar->getPos();
    EXPECT_FALSE(game_handleKey(27));
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myAction, ACTION_MEDITATE);
    avatar->myMeditatePos = POS();

    posted().clear();
    avatar->myIsWaiting = true;
    EXPECT_FALSE(game_handleKey(27));
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myAction, ACTION_STOPWAIT);
    avatar->myIsWaiting = false;

    // Otherwise the options menu opens; its Quit ends the game.
    posted().clear();
    pressUp();
    pressEnter();
    EXPECT_TRUE(game_handleKey(27));
    EXPECT_TRUE(posted().empty());

    // The dead never meditate.
    avatar->myMeditatePos = avatar->getPos();
    avatar->myHP = 0;
    pressEscape();
    EXPECT_FALSE(game_handleKey(27));
    EXPECT_TRUE(posted().empty());
    avatar->myMeditatePos = POS();
}

TEST_F(GameLoopTest, VictoryIsRefusedWhileOrcsLive)
{
    MAP *map = newArena();
    map->myNumOrcs = 3;
    EXPECT_FALSE(game_handleKey('v'));
    EXPECT_NE(logText().find("You haven't achieved victory conditions."), std::string::npos)
        << logText();
    EXPECT_TRUE(posted().empty());
    // The refusal is reported and that is all: no fresh prompt follows it.
    std::string after = logText().substr(logText().find("conditions."));
    EXPECT_EQ(after.find('>'), std::string::npos) << logText();

    map->myNumOrcs = 0;
    map->getAvatar()->myHP = 0;
    glbMessagePanel->clear();
    EXPECT_FALSE(game_handleKey('v'));
    EXPECT_NE(logText().find("You haven't achieved victory conditions."), std::string::npos);
    EXPECT_TRUE(posted().empty());
}

TEST_F(GameLoopTest, VictoryCountsTheGoldAndStartsANewGame)
{
    MAP *map = newArena();
    map->myNumOrcs = 0;
    MOB *avatar = map->getAvatar();
    avatar->gainGold(50 - avatar->getGold());
    pressChar('x');  // closes the victory text
    pressChar('x');  // closes the summary
    pressChar('x');  // closes the welcome
    pressEscape();   // leaves the options menu
    EXPECT_FALSE(game_handleKey('v'));
    EXPECT_STREQ(text_lookupvariable("GOLD"), "50");
    // No adventurer died: the gold is divided by one.
    EXPECT_STREQ(text_lookupvariable("GOLDPER"), "50") << "a whole sum is shown whole";
    // The claim goes to the engine first, then the new game of the same type.
    ASSERT_EQ(count(ACTION_CLAIM), 1);
    ASSERT_EQ(count(ACTION_RESTART), 1);
    EXPECT_EQ(posted()[0].myAction, ACTION_CLAIM);
    EXPECT_EQ(posted()[1].myDX, 1);
    EXPECT_EQ(posted()[1].myDY, DIFFICULTY_NORMAL);

    map->killAdventurer();
    map->killAdventurer();
    map->killAdventurer();
    pressChar('x');
    pressChar('x');
    pressChar('x');
    pressEscape();
    game_handleKey('v');
    EXPECT_STREQ(text_lookupvariable("GOLDPER"), "16.7") << "anything else with one decimal";
}

TEST_F(GameLoopTest, ReloadLevelRestartsTheCurrentGameType)
{
    newWorld(DIFFICULTY_LONG);
    glbMessagePanel->appendText("Something old.");
    pressChar('x');
    EXPECT_FALSE(reloadLevel(false));
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myAction, ACTION_RESTART);
    EXPECT_EQ(posted()[0].myDX, 1);
    EXPECT_EQ(posted()[0].myDY, DIFFICULTY_LONG);
    EXPECT_EQ(logText().find("Something old."), std::string::npos);
    EXPECT_STREQ(glbMessagePanel->getLine(0).c_str(), "> ");

    posted().clear();
    pressChar('x');
    EXPECT_FALSE(reloadLevel(true));
    EXPECT_TRUE(posted().empty());
}

TEST_F(GameLoopTest, NewGameKeyAsksFirst)
{
    struct CASE
    {
        const char *keys;  // the answer, then whatever closes the welcome
        bool restarts;
    };
    const CASE cases[] = {{"n", false}, {"yx", true}, {"Yx", true}, {"q", false}};
    MAP *map = newWorld();
    for (const CASE &c : cases) {
        posted().clear();
        gfx_clearKeyBuf();
        glbMessagePanel->appendText("Still here.");
        pressText(c.keys);
        EXPECT_FALSE(game_handleKey('R'));
        EXPECT_EQ(gfx_getKey(false), 0) << c.keys;
        EXPECT_EQ(count(ACTION_RESTART), c.restarts ? 1 : 0) << c.keys;
        // Declining leaves the game and its log as they were.
        EXPECT_EQ(logText().find("Still here.") != std::string::npos, !c.restarts) << c.keys;
    }
    // Once the smith is dead there is nothing to lose: no question.
    posted().clear();
    map->getAvatar()->myHP = 0;
    pressChar('x');
    EXPECT_FALSE(game_handleKey('R'));
    EXPECT_EQ(count(ACTION_RESTART), 1);
}

TEST_F(GameLoopTest, DeathFadeLetsTheWorldRunAndSwallowsKeys)
{
    newArena();
    startClock(nullptr);
    pressChar('a');
    deathCoolDown();
    int turns = count(ACTION_PASSTURN);
    EXPECT_GE(turns, 24);
    EXPECT_LE(turns, 25);
    EXPECT_EQ(gfx_getKey(false), 0);
    EXPECT_EQ(TCOD_console_get_fade(), 255);
}

TEST_F(GameLoopTest, DeathLeadsThroughTheLossToANewGame)
{
    MAP *map = newArena();
    map->getAvatar()->myHP = 0;
    // After the fade: close the loss text and the summary; the menu opens on Play, so Enter
    // plays on; then close the welcome.
    startClock("xx\nx");
    bool quit = true;
    EXPECT_FALSE(game_checkEndOfGame(quit));
    EXPECT_FALSE(quit);
    EXPECT_GE(count(ACTION_PASSTURN), 24);
    EXPECT_EQ(count(ACTION_RESTART), 1);
    EXPECT_EQ(gfx_getKey(false), 0);

    // A living smith ends nothing.
    posted().clear();
    map->getAvatar()->myHP = 5;
    EXPECT_FALSE(game_checkEndOfGame(quit));
    EXPECT_TRUE(posted().empty());
}

// After a death, Escape in the options menu leaves the village of the ended game on screen,
// dimmed, with its log readable; there only the menu, the texts, the history and Q do anything,
// and a new game starts from the menu alone.
TEST_F(GameLoopTest, EscapeAfterADeathLeavesTheVillageToBeReadAgain)
{
    MAP *map = newArena();
    map->getAvatar()->myHP = 0;
    msg_report("An orc hits you.  ");
    // The loss text, the summary, then Escape in the menu.
    startClock("xx\x1b");
    bool quit = true;
    EXPECT_FALSE(game_checkEndOfGame(quit));
    EXPECT_FALSE(quit);
    EXPECT_EQ(count(ACTION_RESTART), 0);
    EXPECT_TRUE(game_endShown());
    EXPECT_FALSE(glbChooserActive);
    EXPECT_EQ(info_get().rfind("The game is over.", 0), 0u) << "the top line says what now";
    EXPECT_EQ(info_get().substr(info_get().size() - 10), "[Q]: quit.") << "it fits the line";
    // Once told, the end is not told again.
    posted().clear();
    EXPECT_FALSE(game_checkEndOfGame(quit));
    EXPECT_TRUE(posted().empty());

    // The map view is dimmed; the log is not.
    gfx_setClock(steppingClock);
    redrawWorld();
    TCODColor smith = foreAt(40, 20);
    EXPECT_LE(std::max({smith.r, smith.g, smith.b}), 90) << "the dead smith, dimmed";
    int row = -1;
    for (int y = 40; y < 50 && row < 0; y++)
        if (screenRow(y, 20, 60).find("An orc hits you.") != std::string::npos)
            row = y;
    ASSERT_GE(row, 0) << "the log still tells what killed him";
    int x = 20 + (int)screenRow(row, 20, 60).find("An orc");
    EXPECT_TRUE(hasFore(x, row, ATTR_LIGHTGREY));

    // Keys that would play do nothing.
    for (int key : {'5', 'h', 'w', 'i', 'x', 'R', 'v', 'P', 'W'}) {
        EXPECT_FALSE(game_handleKey(key)) << (char)key;
        EXPECT_FALSE(glbChooserActive || glbPopUpActive) << (char)key;
    }
    EXPECT_TRUE(posted().empty());
    // Help, about and the history open (each closed by the key after it).
    for (int key : {(int)'?', (int)'a', (int)GFX_KEYCTRLP}) {
        pressEscape();
        EXPECT_FALSE(game_handleKey(key)) << key;
    }
    EXPECT_EQ(gfx_getKey(false), 0) << "each read its key";
    // O or Escape opens the menu; leaving it keeps the village; Play starts the next game.
    pressEscape();
    EXPECT_FALSE(game_handleKey('O'));
    pressEscape();
    EXPECT_FALSE(game_handleKey(27));
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(game_endShown());
    pressEnter();  // Play, then the welcome
    pressChar('x');
    EXPECT_FALSE(game_handleKey(27));
    EXPECT_EQ(count(ACTION_RESTART), 1);
    EXPECT_TRUE(game_handleKey('Q'));

    // A living smith's world is played again.
    newArena();
    EXPECT_FALSE(game_checkEndOfGame(quit));
    EXPECT_FALSE(game_endShown());
}

namespace
{

// Dialogs as the window closes under them; each reports whether it ended as a cancellation.
bool closedMenuGivesDefault()
{
    glbChooser->clear();
    glbChooser->appendChoice("one");
    glbChooser->appendChoice("two");
    glbChooser->setChoice(1);
    glbChooserActive = true;
    PTRLIST<SHOP_NAMES> values;
    values.append(SHOP_REST);
    values.append(SHOP_REPAIR);
    PTRLIST<int> keys;
    return runMenuSelection(values, SHOP_NONE, keys) == SHOP_NONE && !glbChooserActive;
}

bool closedOptionsMenuPlaysOn()
{
    return !optionsMenu() && !glbChooserActive;
}

bool closedInventoryPostsNothing()
{
    inventoryMenu();
    return posted().empty() && !glbChooserActive;
}

bool closedThrowIsCancelled()
{
    return !doThrow(0) && posted().empty();
}

bool closedExamineLetsGoOfTheCursor()
{
    doExamine();
    return glbInvertX == -1 && glbInvertY == -1 && !glbPopUpActive;
}

bool closedTimedPopUpReturnsNoKey()
{
    return popupText("A message from the engine.", 1000) == 0 && !glbPopUpActive;
}

bool closedQuestionGivesNoAnswer()
{
    BUF answer = popupQuestion("How much will you offer?");
    return (!answer.isstring() || !*answer.buffer()) && !glbPopUpActive;
}

bool closedReloadReportsTheWindow()
{
    return reloadLevel(false);
}

bool closedDeathLeadsToTheExit()
{
    glbMap->getAvatar()->myHP = 0;
    bool quit = false;
    bool ended = game_checkEndOfGame(quit);
    return !ended && quit;
}

bool closedShopsPostNothing()
{
    MOB *adv = testgame_place(glbMap, MOBTYPE_ADVENTURER, 3, 3);
    MOB *forge = testgame_place(glbMap, MOBTYPE_FORGE, 5, 5);
    redrawWorld();
    adv->setStrategy(STRATEGY_BUY);
    runShop(adv->getUID());
    adv->setStrategy(STRATEGY_SELL);
    runShop(adv->getUID());
    runShop(forge->getUID());
    return posted().empty() && !glbChooserActive;
}

bool closedMainLoopKeyEndsNothing()
{
    return !game_handleKey('i') && !game_handleKey('x');
}

}  // namespace

TEST_F(GameLoopTest, ClosingTheWindowEndsEveryDialogAsACancellation)
{
    struct CASE
    {
        const char *name;
        bool (*run)();
    };
    const CASE cases[] = {
        {"menu", closedMenuGivesDefault},
        {"options", closedOptionsMenuPlaysOn},
        {"inventory", closedInventoryPostsNothing},
        {"throw", closedThrowIsCancelled},
        {"examine", closedExamineLetsGoOfTheCursor},
        {"pop-up", closedTimedPopUpReturnsNoKey},
        {"question", closedQuestionGivesNoAnswer},
        {"shops", closedShopsPostNothing},
        {"reload", closedReloadReportsTheWindow},
        {"death", closedDeathLeadsToTheExit},
        {"keys", closedMainLoopKeyEndsNothing},
    };
    ::testing::FLAGS_gtest_death_test_style = "fast";
    newArena();
    // A closed window stays closed, so each case closes it in a child process of its own.
    for (const CASE &c : cases) {
        EXPECT_EXIT(
            {
                // A dialog that never notices the closed window would keep the child alive.
                alarm(30);
                SDL_Event quit;
                std::memset(&quit, 0, sizeof(quit));
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
                gfx_getKey(false);
                if (!gfx_isWindowClosed())
                    std::_Exit(2);
                std::_Exit(c.run() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}
