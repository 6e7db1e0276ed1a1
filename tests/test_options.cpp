// The options menu and its game type dialog, driven with keys.

#include "tests/dialog_fixture.h"

#include "ui/options.h"

using namespace dialogtest;

namespace
{

class OptionsTest : public DialogTest
{
protected:
    void down(int n)
    {
        for (int i = 0; i < n; i++)
            pressDown();
    }
};

}  // namespace

TEST_F(OptionsTest, MenuListsTheSixOptions)
{
    buildOptionsMenu(OPTION_TOGGLECOINS);
    ASSERT_EQ(glbChooser->numChoices(), NUM_OPTIONS);
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_INSTRUCTIONS), "Instructions");
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_TOGGLEFULLSCREEN), "Toggle Full Screen");
    EXPECT_STREQ(glbChooser->getChoiceText(OPTION_QUIT), "Quit");
    EXPECT_EQ(glbChooser->getChoice(), OPTION_TOGGLECOINS);
    EXPECT_TRUE(glbChooserActive);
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
        {-1, false, true},    // up from the first line is Quit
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
    pressEscape();
    optionsMenu();
    EXPECT_EQ(glbConfig->myDynamicCoins, !before);
    EXPECT_EQ(glbCoinStack->myConstant.load(), before);
    EXPECT_FLOAT_EQ(glbCoinStack->myLastRatio.load(), -1.0f);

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
    pressEscape();     // leaves the game type dialog
    pressEscape();     // leaves the options menu
    EXPECT_FALSE(optionsMenu());
    EXPECT_EQ(glbChooser->getChoice(), OPTION_GAMETYPE);
    EXPECT_TRUE(posted().empty());
}

TEST_F(OptionsTest, OnlyANewGameTypeRestarts)
{
    struct CASE
    {
        bool world;
        int downs;          // in the game type dialog, from the current type
        bool restarts;
        int difficulty;
    };
    const CASE cases[] = {
        {true, 0, false, 0},
        {true, 1, true, DIFFICULTY_LONG},
        {true, 2, true, DIFFICULTY_DIFFICULT},
        // Without a world any choice starts one.
        {false, 0, true, DIFFICULTY_NORMAL},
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
        pressEscape();
        optionsMenu();
        ASSERT_EQ(posted().size(), c.restarts ? 1u : 0u) << c.downs;
        if (c.restarts) {
            EXPECT_EQ(posted()[0].myAction, ACTION_RESTART);
            EXPECT_EQ(posted()[0].myDX, 1);
            EXPECT_EQ(posted()[0].myDY, c.difficulty);
        }
    }
}
