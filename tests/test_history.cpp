// The message history (Ctrl-P) read back from the console's cells: earlier games behind their
// divider, the window opening on the game being played.

#include "tests/dialog_fixture.h"

#include "ui/history.h"

using namespace dialogtest;

namespace
{

// While the history is up, the clock keeps what the window shows and then closes it.
std::vector<std::string> theShown;
// Counts the clock readings made while the pop-up is up. showHistory() sets it back to 0, since
// closingClock() acts only on the reading that brings it to exactly 3.
int theFrames = 0;

// The time goes up by 10 at each reading and carries on from one test to the next, so it never
// runs backwards. The third reading with the pop-up active copies its rows and then types Escape.
int closingClock()
{
    static int now = 0;
    now += 10;
    if (glbPopUpActive && ++theFrames == 3) {
        theShown.clear();
        for (int r = 0; r < glbPopUp->getHeight(); r++)
            theShown.push_back(glbPopUp->getLine(r));
        pressEscape();
    }
    return now;
}

// The clock has to be in place before history_show(), because the Escape that closes the window
// comes from the clock. The rows returned are those of the third reading.
std::vector<std::string> showHistory()
{
    theShown.clear();
    theFrames = 0;
    gfx_setClock(closingClock);
    history_show();
    gfx_setClock(nullptr);
    return theShown;
}

class HistoryTest : public DialogTest
{
};

}  // namespace

TEST_F(HistoryTest, OpensOnTheNewGameWithEarlierGamesAboveItsDivider)
{
    newArena();
    msg_newgame(nullptr, false);
    for (int i = 0; i < 78; i++) {
        msg_report(("Old game, turn " + std::to_string(i) + ".").c_str());
        msg_newturn();
    }
    msg_newgame(glbMap, false);
    for (int i = 0; i < 5; i++) {
        msg_report(("New game, turn " + std::to_string(i) + ".").c_str());
        msg_newturn();
    }
    std::vector<std::string> lines = history_lines();
    int divider = history_gameStart();
    // The 78 old turns each logged a line, so the divider's index is at least 78. Stopping here
    // also keeps the lookups at divider and divider - 1 in range.
    ASSERT_GE(divider, 78);
    EXPECT_EQ(lines[divider].substr(0, 15), "--- New game: N");

    std::vector<std::string> shown = showHistory();
    ASSERT_GT(shown.size(), 4u);
    EXPECT_NE(shown[0].find("Message history: lines " + std::to_string(divider + 1) + "-"),
              std::string::npos)
        << shown[0];
    EXPECT_EQ(shown[2].substr(1, 15), "--- New game: N") << "the divider heads the window";
    EXPECT_NE(shown[3].find("New game, turn 0."), std::string::npos);
    for (const std::string &row : shown)
        EXPECT_EQ(row.find("Old game"), std::string::npos) << row;

    // The old game is still there, above the divider.
    EXPECT_NE(lines[divider - 1].find("Old game, turn 77."), std::string::npos)
        << "the bare prompt after it is not kept";
    int count = (int)lines.size();
    // The five new turns fit in the window, so the divider is the lowest line it can start on:
    // Down stays there and End from 0 jumps there, while Up still reaches the old game.
    EXPECT_EQ(history_scroll(GFX_KEYUP, divider, count, 44, divider), divider - 1);
    EXPECT_EQ(history_scroll(GFX_KEYDOWN, divider, count, 44, divider), divider);
    EXPECT_EQ(history_scroll(GFX_KEYEND, 0, count, 44, divider), divider);
}

TEST_F(HistoryTest, AGameLongerThanTheWindowOpensAtItsEnd)
{
    newArena();
    msg_newgame(nullptr, false);
    msg_report("Old.");
    msg_newturn();
    msg_newgame(glbMap, false);
    for (int i = 0; i < 100; i++) {
        msg_report(("Turn " + std::to_string(i) + ".").c_str());
        msg_newturn();
    }
    std::vector<std::string> shown = showHistory();
    int count = (int)history_lines().size();
    // When the title's last line equals the total, the window has opened on the end of the game
    // and not on its divider.
    EXPECT_NE(shown[0].find("-" + std::to_string(count) + " of " + std::to_string(count)),
              std::string::npos)
        << shown[0];
}
