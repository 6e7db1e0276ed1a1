// The mouse on the world screen and in the pop-ups, and the message history's lines, on the real
// screen objects under SDL's dummy video driver; mouse input is fed into the input queue.

#include "tests/dialog_fixture.h"

#include "ui/display.h"
#include "ui/history.h"
#include "ui/infoline.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/window.h"

using namespace dialogtest;

namespace
{

// Mouse events built by mouseAt() are pushed into the input queue and then read by the same
// handlers that serve the keyboard. A pointer move writes a description to the info line, while a
// click matters to an open pop-up. Pop-ups read input until they close, so their events must be
// queued before they are opened. The remaining tests cover the message history and when the window
// presents a frame. Cell coordinates are those of the console, with the smith's square at (40,
// 20).
INPUT_EVENT mouseAt(INPUT_KIND kind, int x, int y)
{
    INPUT_EVENT e;
    std::memset(&e, 0, sizeof(e));
    e.myKind = kind;
    e.myX = x;
    e.myY = y;
    e.myButton = 1;
    return e;
}

class MouseTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        info_clear();
        myMap = newArena();
        // The arena puts the smith at the centre of the view, (40, 20).
        myAdventurer = testgame_place(myMap, MOBTYPE_ADVENTURER, 2, 1);
        // Sight is rebuilt before drawing, so that the screen shows the adventurer just placed at
        // (41, 20).
        myMap->rebuildFOV();
        redrawWorld();
    }

    void TearDown() override
    {
        info_clear();
        // The info line and the input queue outlive a test, so leftovers would reach the next one.
        input_clear();
        DialogTest::TearDown();
    }

    MAP *myMap = nullptr;
    MOB *myAdventurer = nullptr;
};

}  // namespace

TEST_F(MouseTest, ASquareIsDescribedAsExamineDescribesIt)
{
    ASSERT_TRUE(myAdventurer);
    std::string own = mouse_describeCell(40, 20);
    // rfind() with position 0 matches only at the start, so this checks the opening words.
    EXPECT_EQ(own.rfind("You see a floor.", 0), 0u) << own;
    std::string next = mouse_describeCell(41, 20);
    EXPECT_NE(next.find("adventurer"), std::string::npos) << next;
    EXPECT_EQ(next.back(), '.') << "no trailing blanks: " << next;

    // The same text examine writes to the log.
    glbMessagePanel->clear();
    glbDisplay->lookup(41, 20).describeSquare(false);
    EXPECT_NE(logText().find(next), std::string::npos) << logText();

    EXPECT_EQ(mouse_describeCell(40, 45), "") << "the message log is not the map";
    EXPECT_EQ(mouse_describeCell(-1, -1), "");
    EXPECT_EQ(mouse_describeCell(0, 0), "") << "outside the smith's sight";
}

TEST_F(MouseTest, ThePointerWritesTheInfoLineAndACommandClearsIt)
{
    input_push(mouseAt(INPUT_MOUSEMOVE, 41, 20));
    // A pointer move is handled without counting as a command, hence the false result.
    EXPECT_FALSE(game_handleKey(gfx_getInput(false)));
    EXPECT_EQ(info_get(), mouse_describeCell(41, 20));
    redrawWorld();
    // Reads eight columns, exactly the length of "You see " with its trailing blank.
    EXPECT_EQ(screenRow(INFOLINE_Y, INFOLINE_X, INFOLINE_X + 8), "You see ");

    input_push(mouseAt(INPUT_MOUSEMOVE, -1, -1));
    game_handleKey(gfx_getInput(false));
    EXPECT_EQ(info_get(), "") << "the pointer left the console";

    input_push(mouseAt(INPUT_MOUSEMOVE, 40, 20));
    game_handleKey(gfx_getInput(false));
    EXPECT_NE(info_get(), "");
    game_handleKey('5');
    EXPECT_EQ(info_get(), "") << "a command clears it";
    // The pointer moves posted nothing, so the single command comes from the key.
    ASSERT_EQ(posted().size(), 1u);
}

TEST_F(MouseTest, AClickOutsideAPlainPopUpClosesItAsEscapeWould)
{
    // A click on the pop-up itself and mouse moves are no key; the click outside is Escape.
    input_push(mouseAt(INPUT_CLICK, 40, 12));
    input_push(mouseAt(INPUT_MOUSEMOVE, 2, 2));
    input_push(mouseAt(INPUT_CLICK, 2, 45));
    EXPECT_EQ(popupText("A short text.", 0), 27);
    EXPECT_FALSE(glbPopUpActive);
}

TEST_F(MouseTest, AClickOutsideAQuestionDoesNothing)
{
    // The click is queued before the digits: had it closed the question, the answer could not be
    // "12".
    input_push(mouseAt(INPUT_CLICK, 2, 45));
    pressText("12");
    pressEnter();
    BUF answer = popupQuestion("How much?");
    EXPECT_STREQ(answer.buffer(), "12");
}

TEST_F(MouseTest, HistoryHoldsWhatScrolledOffTheLog)
{
    glbMessagePanel->clearHistory();
    glbMessagePanel->clear();
    for (int i = 0; i < 25; i++) {
        BUF line;
        line.sprintf("Line %d.", i);
        msg_report(line);
        msg_newturn();
    }
    std::vector<std::string> lines = history_lines();
    // The history may hold other lines too, so the loop below counts the numbered ones.
    ASSERT_GE(lines.size(), 25u);
    int found = 0;
    for (const std::string &l : lines)
        found += l.find("Line ") != std::string::npos;
    EXPECT_EQ(found, 25) << "every line, also those scrolled off the log";
    EXPECT_NE(lines.front().find("Line 0."), std::string::npos) << lines.front();

    // Ctrl-P shows it; Escape closes it.
    pressEscape();
    game_handleKey(GFX_KEYCTRLP);
    EXPECT_FALSE(glbPopUpActive);
    EXPECT_TRUE(posted().empty());
}

TEST_F(MouseTest, AFrameIsPresentedOnlyWhenTheConsoleChanged)
{
    // Brings the window up to date first, so that the next call has nothing new to present.
    redrawWorld();
    EXPECT_FALSE(window_present()) << "the same frame again";
    gfx_printchar(3, 45, 'Z', ATTR_WHITE);
    EXPECT_TRUE(window_present());
    EXPECT_FALSE(window_present());
    // A fade leaves the characters and colours of the cells as they are, so comparing cells alone
    // would miss it.
    TCOD_console_set_fade(128, TCOD_black);
    EXPECT_TRUE(window_present()) << "a fade changes the picture";
    TCOD_console_set_fade(255, TCOD_black);
    EXPECT_TRUE(window_present());
    // The console itself has not changed here, so without the forced flag the next call would
    // present nothing.
    window_forcePresent();
    EXPECT_TRUE(window_present()) << "an exposed window is drawn again";
    redrawWorld();
}
