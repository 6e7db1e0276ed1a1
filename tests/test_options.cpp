// The options menu and its game type dialog, driven with keys.

#include "tests/dialog_fixture.h"

#include <ctime>
#include <thread>

#include "ui/options.h"

using namespace dialogtest;

namespace
{

// Tests queue their keys first and then call optionsMenu(), which reads them from the queue until
// one closes the menu. So each sequence must end with a key that leaves the menu, such as Escape,
// Play or Quit.
class OptionsTest : public DialogTest
{
protected:
    void TearDown() override
    {
        // The clock is set for the whole program, not for one test. Left in place, watchingClock
        // would go on reading the screen, and perhaps typing an answer, in the tests that follow.
        gfx_setClock(nullptr);
        DialogTest::TearDown();
    }

    // Queues n presses; zero or a negative n queues none. The menu opens on its first line by
    // default, so down(OPTION_PLAY) lands on Play.
    void down(int n)
    {
        for (int i = 0; i < n; i++)
            pressDown();
    }
};

// A clock that looks at the screen at every reading: once the text is on it, it notes where and
// types the answer.
int theNow = 0;
const char *theAwaited = nullptr;
// Typed once when the text appears; 0 means only look.
char theAnswer = 0;
// -1 until the text is seen. It also keeps the answer from being typed twice in one watch.
int theSeenRow = -1;
std::string theSeenScreen[50];
int watchingClock()
{
    // Time moves by 20 at each reading, however fast the test runs, and is not set back between
    // watches, so it does not run backwards from one dialog to the next.
    theNow += 20;
    if (theSeenRow < 0 && theAwaited && findRow(theAwaited) >= 0) {
        theSeenRow = findRow(theAwaited);
        // The whole screen is copied because the dialog has closed, and may be drawn over, by the
        // time the test can look.
        for (int y = 0; y < 50; y++)
            theSeenScreen[y] = screenRow(y);
        if (theAnswer)
            pressChar(theAnswer);
    }
    return theNow;
}

// Call this before opening the dialog. The text is kept as a pointer, so it must outlive the
// watch, as a literal does. The old screen copy is not wiped, so check theSeenRow before reading
// theSeenScreen.
void watchFor(const char *text, char answer)
{
    theAwaited = text;
    theAnswer = answer;
    theSeenRow = -1;
    gfx_setClock(watchingClock);
}

}  // namespace

TEST_F(OptionsTest, MenuListsTheNineOptions)
{
    buildOptionsMenu(OPTION_TOGGLECOINS);
    ASSERT_EQ(glbChooser->numChoices(), NUM_OPTIONS);
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_INSTRUCTIONS), "[A] Instructions");
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_TOGGLEFULLSCREEN), "[D] Toggle Full Screen");
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_SEED), "[F] New game from a seed...");
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_TODAY), "[G] Today's village");
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_HALL), "[H] Hall of Smiths");
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_QUIT), "[L] Quit");
    EXPECT_EQ(glbChooser->getChoice(), OPTION_TOGGLECOINS);
    EXPECT_TRUE(glbChooserActive);

    // On screen: every line with its letter, the highlighted one inverted.
    buildOptionsMenu(OPTION_PLAY);
    redrawWorld();
    const char *shown[] = {
        "[A] Instructions",       "[B] Play",           "[C] Toggle Coins",
        "[D] Toggle Full Screen", "[E] Game Type",      "[F] New game from a seed...",
        "[G] Today's village",    "[H] Hall of Smiths", "[L] Quit"};
    for (const char *line : shown)
        EXPECT_GE(findRow(line), 0) << line;
    int play = findRow("[B] Play");
    ASSERT_GE(play, 0);
    int x = (int)screenRow(play).find("[B] Play");
    EXPECT_TRUE(hasBack(x, play, ATTR_INVERSE));
    EXPECT_FALSE(hasBack(x, findRow("[A] Instructions"), ATTR_INVERSE));
    glbChooserActive = false;
}

TEST_F(OptionsTest, LeavingTheMenu)
{
    struct CASE
    {
        int downs;
        bool escape;
        bool quit;
    };
    const CASE cases[] = {
        {OPTION_PLAY, false, false},
        {OPTION_QUIT, false, true},
        {0, true, false},
        {-1, false, true},  // up from the first line is Quit
    };
    for (const CASE &c : cases) {
        gfx_clearKeyBuf();
        if (c.downs < 0)
            pressUp();
        down(c.downs > 0 ? c.downs : 0);
        if (c.escape)
            pressEscape();
        else
            pressEnter();
        EXPECT_EQ(optionsMenu(), c.quit) << c.downs;
        EXPECT_FALSE(glbChooserActive);
    }
    EXPECT_TRUE(posted().empty());
}

TEST_F(OptionsTest, ToggleCoinsTwiceChangesNothing)
{
    bool before = glbConfig->myDynamicCoins;
    down(OPTION_TOGGLECOINS);
    pressEnter();
    // Toggling leaves the menu open, so an Escape is needed to end the call.
    pressEscape();
    optionsMenu();
    EXPECT_EQ(glbConfig->myDynamicCoins, !before);
    // The coin stack holds the opposite of the setting: with dynamic coins switched from on to
    // off, myConstant becomes true.
    EXPECT_EQ(glbCoinStack->myConstant.load(), before);
    EXPECT_FLOAT_EQ(glbCoinStack->myLastRatio.load(), -1.0f);

    // A new call opens on the first line again, so the same number of presses reaches the coins
    // line.
    down(OPTION_TOGGLECOINS);
    pressEnter();
    pressEscape();
    optionsMenu();
    EXPECT_EQ(glbConfig->myDynamicCoins, before);
    EXPECT_EQ(glbCoinStack->myConstant.load(), !before);
}

TEST_F(OptionsTest, GameTypeEscapeReturnsToTheMenuOnGameType)
{
    newWorld();
    down(OPTION_GAMETYPE);
    pressEnter();
    pressEscape();  // leaves the game type dialog
    pressEscape();  // leaves the options menu
    EXPECT_FALSE(optionsMenu());
    EXPECT_EQ(glbChooser->getChoice(), OPTION_GAMETYPE);
    EXPECT_TRUE(posted().empty());
}

TEST_F(OptionsTest, OnlyANewGameTypeRestarts)
{
    struct CASE
    {
        bool world;
        int downs;    // in the game type dialog, from the current type
        char answer;  // to the question, 0 when none is expected
        bool restarts;
        int difficulty;
    };
    const CASE cases[] = {
        {true, 0, 0, false, 0},
        {true, 1, 'y', true, DIFFICULTY_LONG},
        {true, 2, 'Y', true, DIFFICULTY_DIFFICULT},
        // Anything but "y" keeps the game going.
        {true, 1, 'n', false, 0},
        {true, 2, ' ', false, 0},
        // Without a world any choice starts one, and nothing is asked.
        {false, 0, 0, true, DIFFICULTY_NORMAL},
    };
    for (const CASE &c : cases) {
        posted().clear();
        gfx_clearKeyBuf();
        if (c.world)
            newWorld();
        else
            publish(nullptr);
        down(OPTION_GAMETYPE);
        pressEnter();
        down(c.downs);
        pressEnter();
        if (c.answer)
            pressChar(c.answer);
        pressEscape();
        optionsMenu();
        EXPECT_EQ(gfx_getKey(false), 0) << "every key was read";
        ASSERT_EQ(posted().size(), c.restarts ? 1u : 0u) << c.downs << " " << c.answer;
        if (c.restarts) {
            EXPECT_EQ(posted()[0].myAction, ACTION_RESTART);
            EXPECT_EQ(posted()[0].myDX, 1);
            EXPECT_EQ(posted()[0].myDY, c.difficulty);
        }
    }
}

TEST_F(OptionsTest, NoQuestionOnceTheSmithIsDead)
{
    MAP *map = newWorld();
    map->getAvatar()->myHP = 0;
    EXPECT_TRUE(options_confirmNewGame());
    pressChar('e');  // Game Type
    pressChar('b');  // Long
    pressEscape();
    optionsMenu();
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myDY, DIFFICULTY_LONG);
}

TEST_F(OptionsTest, QuestionPopUpOnScreen)
{
    newWorld();
    struct CASE
    {
        char answer;
        bool confirmed;
    };
    const CASE cases[] = {{'n', false}, {'y', true}, {'x', false}};
    for (const CASE &c : cases) {
        // The answer is typed only once the question is visible, so a true result cannot come from
        // a key queued too early.
        watchFor("Really start a new game? (y/n)", c.answer);
        EXPECT_EQ(options_confirmNewGame(), c.confirmed) << c.answer;
        EXPECT_GE(theSeenRow, 0) << "the question was on screen";
        EXPECT_FALSE(glbPopUpActive);
    }
}

TEST_F(OptionsTest, LettersActOnTheirLines)
{
    bool coins = glbConfig->myDynamicCoins;
    pressChar('c');  // Toggle Coins, at once
    pressChar('b');  // Play
    EXPECT_FALSE(optionsMenu());
    EXPECT_EQ(glbConfig->myDynamicCoins, !coins);
    pressChar('c');
    pressChar('l');  // Quit
    EXPECT_TRUE(optionsMenu());
    EXPECT_EQ(glbConfig->myDynamicCoins, coins);
    // The menu opens where it is asked to.
    pressEscape();
    optionsMenu(OPTION_PLAY);
    buildOptionsMenu(OPTION_PLAY);
    EXPECT_EQ(glbChooser->getChoice(), OPTION_PLAY);
}

TEST_F(OptionsTest, GameTypeMenuExplainsEachType)
{
    struct CASE
    {
        int type;
        const char *line;
    };
    const CASE cases[] = {
        {DIFFICULTY_NORMAL, "[A] Normal        50-59 turns     150 orcs         300 gold"},
        {DIFFICULTY_LONG, "[B] Long          35-44 turns     300 orcs         500 gold"},
        {DIFFICULTY_DIFFICULT, "[C] Difficult     25-34 turns     250 orcs         500 gold"},
    };
    for (const CASE &c : cases)
        EXPECT_STREQ(options_gameTypeLine(c.type).buffer(), c.line);

    // On screen: the heading over the columns, one line per type.
    newWorld(DIFFICULTY_LONG);
    // With 0 as answer the clock only copies the screen; the keys below close the dialog.
    watchFor("An orc is born", 0);
    pressChar('e');
    pressEscape();
    pressEscape();
    optionsMenu();
    ASSERT_GE(theSeenRow, 0);
    const std::string &heading = theSeenScreen[theSeenRow];
    int longRow = -1;
    for (int y = theSeenRow; y < 50 && longRow < 0; y++)
        if (theSeenScreen[y].find("[B] Long") != std::string::npos)
            longRow = y;
    // With the heading on row r, its second line is r + 1, Normal r + 2 and Long r + 3.
    ASSERT_EQ(longRow, theSeenRow + 3) << "the heading's two lines, then Normal, then Long";
    const std::string &line = theSeenScreen[longRow];
    // Both strings are full screen rows, so equal offsets mean that the value stands right under
    // its heading.
    EXPECT_EQ(line.find("35-44"), heading.find("An orc is born"));
    EXPECT_EQ(line.find("300 orcs"), heading.find("The orcs invade"));
    EXPECT_EQ(line.find("500 gold"), heading.find("Adventurers"));
    EXPECT_NE(theSeenScreen[theSeenRow + 1].find("every"), std::string::npos);
}

TEST(TodaysVillage, TheSeedIsTheUTCDate)
{
    struct CASE
    {
        std::time_t now;
        uint64_t seed;
    };
    const CASE cases[] = {
        {0, 19700101},
        {951825600, 20000229},
        {1735171199, 20241225},
        {1735171200, 20241226},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(options_todaysSeed(c.now), c.seed) << c.now;
}

namespace
{

// The seed question as it stood on screen: the row holding the offered seed, if any.
std::string theQuestionRow;
bool theRetried = false;
int seedWatchClock()
{
    theNow += 20;
    if (glbPopUpActive && theQuestionRow.empty() && findRow("The seed of the new game?") >= 0) {
        int row = findRow("> 4242");
        if (row >= 0)
            theQuestionRow = screenRow(row);
    }
    // The answer quoted back: "12ab" is not a number ...
    if (glbPopUpActive && findRow("\" is ") >= 0)
        theRetried = true;
    return theNow;
}

}  // namespace

// A new game from a seed (or from today's date) is built by the engine from that seed, after the
// question of a game in progress; the menu closes on its welcome.
TEST_F(OptionsTest, ANewGameFromASeedOrTodaysDate)
{
    struct CASE
    {
        const char *keys;  // '\x1b' is Escape
        bool smithLives;
        bool retried;
        OPTIONS_RESULT result;
        uint64_t seed;  // of the game on screen afterwards
    };
    uint64_t today = options_todaysSeed(std::time(nullptr));
    // The question of the game in progress comes first, then the seed, then the welcome.
    const CASE cases[] = {
        // The seed of the game on screen is offered: Enter plays it again.
        {"fy\nx", true, false, OPTIONS_NEWGAME, 4242},
        {"fy777\nx", true, false, OPTIONS_NEWGAME, 777},
        // No to the question keeps the game, and nothing is asked more; Escape in the seed
        // question goes back.
        {"fn\x1b", true, false, OPTIONS_LEAVE, 4242},
        {"fy\x1b\x1b", true, false, OPTIONS_LEAVE, 4242},
        // Not a seed: asked again.
        {"fy12ab\n55\nx", true, true, OPTIONS_NEWGAME, 55},
        {"fy-3\n\x1b\x1b", true, true, OPTIONS_LEAVE, 4242},
        {"gyx", true, false, OPTIONS_NEWGAME, today},
        {"gn\x1b", true, false, OPTIONS_LEAVE, 4242},
        // With the smith dead there is no game to lose and nothing to ask.
        {"f9\nx", false, false, OPTIONS_NEWGAME, 9},
    };
    // The engine itself builds the new worlds here.
    game_setCommandSink(nullptr);
    for (const CASE &c : cases) {
        MAP *map = newWorld();
        testgame_giveSeed(map, 4242);
        map->getAvatar()->myHP = c.smithLives ? map->getAvatar()->getMaxHP() : 0;
        gfx_clearKeyBuf();
        theQuestionRow.clear();
        theRetried = false;
        gfx_setClock(seedWatchClock);
        for (const char *k = c.keys; *k; k++) {
            if (*k == '\n')
                pressEnter();
            else if (*k == '\x1b')
                pressEscape();
            else
                pressChar(*k);
        }
        EXPECT_EQ(options_run(), c.result) << c.keys;
        // The engine has published the new world and goes on with a copy of it: the next
        // world is published by hand only once it rests again.
        while (glbEngine->idleCount() < game_commandsPosted() + 1)
            std::this_thread::yield();
        EXPECT_EQ(gfx_getKey(false), 0) << c.keys << ": every key was read";
        if (c.keys[0] == 'f' && c.keys[1] != 'n') {
            EXPECT_NE(theQuestionRow.find("> 4242"), std::string::npos) << theQuestionRow;
        }
        EXPECT_EQ(theRetried, c.retried) << c.keys;
        uint64_t seed = 0;
        EXPECT_TRUE(options_gameSeed(glbMap, seed));
        EXPECT_EQ(seed, c.seed) << c.keys;
        EXPECT_EQ(glbMap->getDifficulty(), DIFFICULTY_NORMAL);
        EXPECT_FALSE(glbChooserActive);
    }
    game_setCommandSink(catchCommand);
}
