// Text panels: the terminal-like text model (headless) and its drawing (read back from the
// root console on SDL's dummy video driver).

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <thread>

#include <libtcod.hpp>

#include "ui/gfxengine.h"
#include "ui/panel.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

// The root console belongs to the whole process, so the static flag keeps initRoot to a single
// call. What an earlier test drew is still on it, so a test clears or fills the cells it compares.
void openConsole()
{
    static bool open = false;
    if (!open) {
        TCODConsole::initRoot(80, 50, "Korbalund", false);
        open = true;
    }
}

std::string screenRow(int y, int x0, int x1)
{
    std::string row;
    for (int x = x0; x < x1; x++)
        row += (char)TCODConsole::root->getChar(x, y);
    return row;
}

// Queues the two events that a typed letter makes, the key press and its text. c must lie in 'a'
// to 'z', because the scancode is counted on from SDL_SCANCODE_A: 'g' gives A + 6, which is
// SDL_SCANCODE_G. SDL_PushEvent copies the event, so the locals may go on return.
void pressLetter(char c)
{
    SDL_Event down;
    std::memset(&down, 0, sizeof(down));
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = (SDL_Keycode)c;
    down.key.keysym.scancode = (SDL_Scancode)(SDL_SCANCODE_A + (c - 'a'));
    SDL_PushEvent(&down);
    SDL_Event typed;
    std::memset(&typed, 0, sizeof(typed));
    typed.type = SDL_TEXTINPUT;
    typed.text.text[0] = c;
    SDL_PushEvent(&typed);
}

// The message log's shape: 40 wide, 10 high, a right margin of one.
class LogPanel : public ::testing::Test
{
protected:
    LogPanel() : myLog(40, 10, true) {}
    PANEL myLog;
};

}  // namespace

TEST_F(LogPanel, WrapsAtTheLastBlankOfTheSentence)
{
    // 39 characters fit on a row; the blank at the break is not carried over.
    myLog.appendText("The quick brown fox jumps over the lazy dog again.");
    EXPECT_STREQ(myLog.getLine(0).c_str(), "The quick brown fox jumps over the lazy");
    EXPECT_STREQ(myLog.getLine(1).c_str(), "dog again.");
    EXPECT_EQ(myLog.getCursorRow(), 1);
    EXPECT_EQ(myLog.getCursorCol(), 10);
}

TEST_F(LogPanel, BreaksAWordLongerThanTheRowHard)
{
    std::string word(45, 'x');
    myLog.appendText(word.c_str());
    EXPECT_EQ(std::string(myLog.getLine(0)), std::string(39, 'x'));
    EXPECT_EQ(std::string(myLog.getLine(1)), std::string(6, 'x'));
}

// Prompt and first sentence take 2 + 35 = 37 of the 39 usable columns, so the 7 characters of the
// last text do not fit and go to row 1 together. The blanks after the full stop stay on row 0.
TEST_F(LogPanel, MovesAShortSentenceThatDoesNotFitWhole)
{
    myLog.appendText("> ");
    myLog.appendText("You hit the orc with your hammer.  ");
    myLog.appendText("Orcish!");
    EXPECT_STREQ(myLog.getLine(0).c_str(), "> You hit the orc with your hammer.  ");
    EXPECT_STREQ(myLog.getLine(1).c_str(), "Orcish!");
}

// The indent takes effect when a row is begun, so it is set before newLine: row 2 gets two blanks
// and "ef" starts at column 2. With the indent back at 0, row 3 begins at column 0 and the second
// newLineIfStarted does nothing.
TEST_F(LogPanel, LineBreaksIndentAndAttributes)
{
    myLog.setCurrentAttr(ATTR_WHITE);
    myLog.appendText("ab\ncd");
    myLog.setIndent(2);
    myLog.setCurrentAttr(ATTR_RED);
    myLog.newLine();
    myLog.appendText("ef");
    myLog.setIndent(0);
    myLog.newLineIfStarted();
    myLog.newLineIfStarted();
    EXPECT_STREQ(myLog.getLine(0).c_str(), "ab");
    EXPECT_STREQ(myLog.getLine(1).c_str(), "cd");
    EXPECT_STREQ(myLog.getLine(2).c_str(), "  ef");
    EXPECT_EQ(myLog.getCursorRow(), 3) << "the second call finds the cursor at column 0";
    EXPECT_EQ(myLog.getCellAttr(0, 0), ATTR_WHITE);
    EXPECT_EQ(myLog.getCellAttr(2, 2), ATTR_RED);
    myLog.setAttr(ATTR_GREEN);
    EXPECT_EQ(myLog.getCellAttr(0, 0), ATTR_GREEN);
    // The rectangle is given column first, while getCellAttr takes the row first. It covers
    // columns 1 and 2 from row 1 down, and its 50 rows are cut off at the panel's last row, 9.
    myLog.fillRect(1, 1, 2, 50, ATTR_BLUE);
    EXPECT_EQ(myLog.getCellAttr(1, 1), ATTR_BLUE);
    EXPECT_EQ(myLog.getCellAttr(9, 2), ATTR_BLUE);
    EXPECT_EQ(myLog.getCellAttr(1, 3), ATTR_GREEN);
}

// Fifteen lines in ten rows push five into the history. No newLine follows the last one, so line14
// sits on row 9, and its line number counts the history too: 5 + 9 = 14.
TEST_F(LogPanel, HistoryKeepsWhatScrollsOff)
{
    for (int i = 0; i < 15; i++) {
        if (i)
            myLog.newLine();
        myLog.appendText(("line" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(myLog.numHistoryLines(), 5);
    EXPECT_EQ(myLog.getCursorRow(), 9);
    EXPECT_EQ(myLog.getHistoryLine(), 14);
    EXPECT_STREQ(myLog.getHistory(0).c_str(), "line0");
    EXPECT_STREQ(myLog.getLine(0).c_str(), "line5");

    myLog.scrollToHistoryLine(12);
    EXPECT_EQ(myLog.numHistoryLines(), 3);
    EXPECT_STREQ(myLog.getLine(0).c_str(), "line3");
    EXPECT_STREQ(myLog.getLine(9).c_str(), "line12");
    EXPECT_EQ(myLog.getHistoryLine(), 12);

    myLog.setCurrentLine("> ");
    EXPECT_STREQ(myLog.getLine(9).c_str(), "> ");

    myLog.clear();
    EXPECT_EQ(myLog.numHistoryLines(), 3) << "clearing keeps the history";
    EXPECT_STREQ(myLog.getLine(0).c_str(), "");
    myLog.resize(30, 5);
    EXPECT_EQ(myLog.numHistoryLines(), 0) << "resizing empties it";
}

TEST(Panel, ScrollingDownWithoutHistoryGivesEmptyRows)
{
    PANEL panel(10, 3, false);
    panel.appendText("a");
    panel.newLine();
    panel.appendText("b");
    panel.newLine();
    panel.appendText("c");
    panel.newLine();
    EXPECT_STREQ(panel.getLine(0).c_str(), "b");
    EXPECT_EQ(panel.numHistoryLines(), 0);
    panel.scrollDown();
    EXPECT_STREQ(panel.getLine(0).c_str(), "");
    EXPECT_STREQ(panel.getLine(1).c_str(), "b");
}

// Colour marks colour what follows them, take no cell, survive a wrap and end with the text.
TEST(Panel, ColourMarksColourTheTextAfterThem)
{
    PANEL panel(12, 4, false);
    std::string text = "a " + panel_colour(ATTR_YELLOW) + "gold" + PANEL_COLOUREND + " b " +
                       panel_colour(ATTR_RED) + "redwords";
    // "a gold b" uses 8 of the 12 columns, and a blank with "redwords" would need 9 more, so the
    // word wraps and the blank at the break is dropped.
    panel.appendText(text.c_str());
    EXPECT_STREQ(panel.getLine(0).c_str(), "a gold b");
    EXPECT_STREQ(panel.getLine(1).c_str(), "redwords");
    EXPECT_EQ(panel.getCellAttr(0, 0), ATTR_LIGHTGREY);
    for (int c = 2; c < 6; c++)
        EXPECT_EQ(panel.getCellAttr(0, c), ATTR_YELLOW) << c;
    EXPECT_EQ(panel.getCellAttr(0, 7), ATTR_LIGHTGREY);
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(panel.getCellAttr(1, c), ATTR_RED) << "the wrapped word keeps its colour";
    // Red was never closed in the first text, yet a new appendText starts again from the panel's
    // current attribute, which the marks leave alone.
    panel.appendText(" after");
    EXPECT_EQ(panel.getCellAttr(1, 9), ATTR_LIGHTGREY) << "a mark lasts only for its text";
    EXPECT_EQ(panel.getCurrentAttr(), ATTR_LIGHTGREY);
}

// The cursor stands behind "last", on row 3 at column 4. Two rows are left, so it moves up to row
// 1; column 4 is still inside the five columns and stays.
TEST(Panel, ResizeKeepsTheTopLeftAndClampsTheCursor)
{
    PANEL panel(10, 4, false);
    panel.appendText("abcdefgh\n12");
    panel.appendText("\nxyz");
    panel.appendText("\nlast");
    panel.resize(5, 2);
    EXPECT_STREQ(panel.getLine(0).c_str(), "abcde");
    EXPECT_STREQ(panel.getLine(1).c_str(), "12");
    EXPECT_EQ(panel.getCursorRow(), 1);
    EXPECT_EQ(panel.getCursorCol(), 4);
    panel.resize(8, 3);
    EXPECT_STREQ(panel.getLine(2).c_str(), "");
    EXPECT_EQ(panel.getCellAttr(2, 7), ATTR_LIGHTGREY);
}

// An indent as wide as the panel still leaves each row one column of text, so writing ends.
TEST(Panel, IndentAsWideAsThePanelStillWrites)
{
    struct CASE
    {
        int width, indent, margin;
        const char *last;  // the bottom row after "ab c"
    };
    // The indent is cut back until one text column is left, and the margin gives way as well:
    // width 3 with indent 5 and margin 1 still writes in column 2. In the last case 4 - 1 - 1
    // leaves two columns, so " ab" is followed by " c".
    const CASE cases[] = {
        {1, 1, 1, "c"},
        {3, 3, 0, "  c"},
        {3, 5, 1, "  c"},
        {4, 1, 1, " c"},
    };
    for (const CASE &c : cases) {
        PANEL panel(c.width, 3, false);
        panel.setRigthMargin(c.margin);
        panel.setIndent(c.indent);
        panel.newLine();
        panel.appendText("ab c");
        EXPECT_STREQ(panel.getLine(2).c_str(), c.last)
            << "width " << c.width << ", indent " << c.indent;
        EXPECT_LE((int)std::strlen(panel.getLine(1).c_str()), c.width);
    }
}

// The closing newline leaves the cursor on an empty fifth row, which does not count. Half of the
// 26 rows saved goes above the panel, so y moves from 10 to 23.
TEST(Panel, ShrinkToFitKeepsAPopUpCentred)
{
    PANEL popup(50, 30, false);
    popup.move(15, 10);
    popup.appendText("one\ntwo\nthree\nfour\n");
    popup.shrinkToFit();
    EXPECT_EQ(popup.getHeight(), 4);
    EXPECT_EQ(popup.getY(), 10 + (30 - 4) / 2);
    EXPECT_STREQ(popup.getLine(3).c_str(), "four");

    // Text on the cursor's row is kept too.
    PANEL other(50, 30, false);
    other.move(15, 10);
    other.appendText("one\ntwo");
    other.shrinkToFit();
    EXPECT_EQ(other.getHeight(), 2);
    EXPECT_STREQ(other.getLine(1).c_str(), "two");
}

// A long report from a thread other than the interface thread: the panel shows "-- MORE --"
// after height - 2 lines and holds the rest, and every later write, until the pause is let go.
TEST_F(LogPanel, PauseOffTheInterfaceThreadHoldsTheRestBack)
{
    std::string text;
    for (int i = 0; i < 12; i++)
        text += "row" + std::to_string(i) + "\n";
    // appendText has to return even when it reaches the pause, or the join below would wait for
    // ever.
    std::thread engine([&] {
        myLog.appendText("> ");
        myLog.appendText(text.c_str());
        // These calls are held in order together with the text. Were the indent applied at once,
        // it would be back at 0 by the time "quoted" is written.
        myLog.setIndent(1);
        myLog.newLine();
        myLog.appendText("quoted");
        myLog.setIndent(0);
        myLog.newLineIfStarted();
        myLog.appendText("> ");
    });
    engine.join();

    ASSERT_TRUE(myLog.isMorePending());
    EXPECT_STREQ(myLog.getLine(0).c_str(), "> row0") << "nothing shown scrolled away unseen";
    EXPECT_STREQ(myLog.getLine(7).c_str(), "row7");
    EXPECT_STREQ(myLog.getLine(8).c_str(), "-- MORE --");

    // Fifteen lines come out in all: row0 to row11, the empty row that newLine leaves behind, "
    // quoted" and the last prompt. Ten fit, so five go to the history and row7 lands on row 2.
    myLog.releaseHeldText();
    EXPECT_FALSE(myLog.isMorePending());
    // The pause leaves nothing behind: the text goes on in its row.
    EXPECT_STREQ(myLog.getLine(2).c_str(), "row7");
    EXPECT_STREQ(myLog.getLine(3).c_str(), "row8");
    EXPECT_STREQ(myLog.getLine(6).c_str(), "row11");
    EXPECT_STREQ(myLog.getLine(7).c_str(), "");
    EXPECT_STREQ(myLog.getLine(8).c_str(), " quoted");
    EXPECT_STREQ(myLog.getLine(9).c_str(), "> ");
    EXPECT_EQ(myLog.numHistoryLines(), 5);
    for (int i = 0; i < myLog.numHistoryLines(); i++)
        EXPECT_EQ(myLog.getHistory(i).find("MORE"), std::string::npos) << myLog.getHistory(i);
}

// The interface thread is not claimed here, so the pause stays pending instead of waiting for a
// key. Each pause comes after eight lines, r0 to r7 and then r8 to r15; the second release writes
// r16 to r19.
TEST_F(LogPanel, PauseReachedWhileReleasingWaitsAgain)
{
    std::string text;
    for (int i = 0; i < 20; i++)
        text += "r" + std::to_string(i) + "\n";
    myLog.appendText(text.c_str());
    ASSERT_TRUE(myLog.isMorePending());
    myLog.releaseHeldText();
    ASSERT_TRUE(myLog.isMorePending()) << "eight more lines, then a second pause";
    EXPECT_STREQ(myLog.getLine(9).c_str(), "-- MORE --");
    EXPECT_STREQ(myLog.getLine(8).c_str(), "r15");
    myLog.releaseHeldText();
    EXPECT_FALSE(myLog.isMorePending());
    EXPECT_STREQ(myLog.getLine(8).c_str(), "r19");

    myLog.appendText(text.c_str());
    ASSERT_TRUE(myLog.isMorePending());
    myLog.clear();
    EXPECT_FALSE(myLog.isMorePending()) << "clearing drops what was held";
    myLog.appendText("fresh");
    EXPECT_STREQ(myLog.getLine(0).c_str(), "fresh");
}

// The key is queued before the text is written, because on the interface thread appendText itself
// waits at the pause until a key comes. Old keys are cleared first, so the later gfx_getKey can
// show that the pause took this one.
TEST_F(LogPanel, PauseOnTheInterfaceThreadWaitsForAKey)
{
    openConsole();
    // A clock of the test's own, so that a poll that finds no key returns at once.
    gfx_setClock([] { return 0; });
    gfx_clearKeyBuf();
    gfx_claimInterfaceThread();
    // Static, so that the lambda can use it without a capture; set to 0 separately, since an
    // initialiser would run only once in the process.
    static int redraws;
    redraws = 0;
    gfx_setScreenRedraw([] { redraws++; });
    pressLetter('a');
    std::string text;
    for (int i = 0; i < 12; i++)
        text += "row" + std::to_string(i) + "\n";
    myLog.appendText(text.c_str());
    EXPECT_FALSE(myLog.isMorePending());
    EXPECT_GE(redraws, 1);
    EXPECT_EQ(gfx_getKey(false), 0) << "the pause took the key";
    EXPECT_STREQ(myLog.getLine(8).c_str(), "row11");
    EXPECT_STREQ(myLog.getLine(4).c_str(), "row7") << "the pause is gone once the key came";
    // Paging a long text (the chronicle in its pop-up) leaves no pause in it.
    for (int r = 0; r < myLog.getHeight(); r++)
        EXPECT_EQ(myLog.getLine(r).find("MORE"), std::string::npos) << "row " << r;
    // These settings belong to the whole process. A thread left claimed would make pauses in other
    // tests wait for a key.
    gfx_setScreenRedraw(nullptr);
    gfx_releaseInterfaceThread();
    gfx_setClock(nullptr);
}

TEST(PanelDraw, TextBorderAndTransparency)
{
    openConsole();
    TCODConsole::root->clear();
    for (int x = 0; x < 80; x++)
        gfx_printchar(x, 21, '#', ATTR_WHITE);

    PANEL panel(10, 2, false);
    // Text fills columns 15 to 24 on rows 20 and 21. The border lies outside it, at columns 14 and
    // 25 and rows 19 and 22.
    panel.move(15, 20);
    panel.setBorder(true, '*', ATTR_BORDER);
    panel.appendText("hello\nab");
    panel.redraw();
    EXPECT_EQ(screenRow(19, 13, 27), " ************ ");
    EXPECT_EQ(screenRow(20, 13, 27), " *hello     * ");
    EXPECT_EQ(screenRow(21, 13, 27), "#*ab        *#");
    EXPECT_EQ(screenRow(22, 13, 27), " ************ ");
    TCODColor b = TCODConsole::root->getCharBackground(14, 20);
    EXPECT_EQ(b.r, 0xFF);
    EXPECT_EQ(b.g, 0xC0);

    // The opaque drawing replaced the # signs with blanks, so the row is filled again. Drawn
    // transparently, "ab" covers two signs and the other eight inside the panel stay.
    for (int x = 0; x < 80; x++)
        gfx_printchar(x, 21, '#', ATTR_WHITE);
    panel.setBorder(false, ' ', ATTR_NORMAL);
    panel.setTransparent(true);
    panel.redraw();
    EXPECT_EQ(screenRow(21, 14, 26), "#ab#########");

    panel.setBorder(true, '*', ATTR_BORDER);
    panel.erase();
    EXPECT_EQ(screenRow(19, 13, 27), " " + std::string(12, ' ') + " ");
    EXPECT_EQ(screenRow(21, 13, 27), "#" + std::string(12, ' ') + "#");

    // Rows off the screen are skipped, the rest still drawn.
    PANEL low(6, 3, false);
    low.move(0, 48);
    low.appendText("one\ntwo\nthree");
    low.redraw();
    EXPECT_EQ(screenRow(48, 0, 6), "one   ");
    EXPECT_EQ(screenRow(49, 0, 6), "two   ");
}

TEST(PanelDraw, GetStringTypesAtTheCursor)
{
    openConsole();
    gfx_clearKeyBuf();
    PANEL panel(20, 5, false);
    panel.move(5, 5);
    pressLetter('g');
    pressLetter('o');
    SDL_Event enter;
    std::memset(&enter, 0, sizeof(enter));
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&enter);
    char buf[30];
    panel.getString("Price? ", buf, 30);
    EXPECT_STREQ(buf, "go");
    EXPECT_STREQ(panel.getLine(0).c_str(), "Price? go");
    EXPECT_EQ(panel.getCursorRow(), 1);

    // A prompt that fills its row to the edge leaves nothing to type, and an empty answer.
    PANEL full(7, 3, false);
    // Without a margin the prompt's seven characters take all seven columns. No key is queued, so
    // getString must return by itself; the z's show that it still ends the string in the buffer.
    full.setRigthMargin(0);
    char answer[10] = "zzzzzzzzz";
    full.getString("Price? ", answer, 10);
    EXPECT_STREQ(answer, "");
    EXPECT_EQ(full.getCursorRow(), 1);
}

// A row handed out is a copy taken under the panel's lock: the engine thread may scroll or
// clear the panel at any time after, and the text read stays as it was.
TEST(PanelRows, RowsHandedOutStayAsRead)
{
    PANEL panel(20, 3, true);
    panel.appendText("first\nsecond\nthird");
    auto line = panel.getLine(0);
    panel.appendText("\nfourth");
    ASSERT_EQ(panel.numHistoryLines(), 1);
    auto history = panel.getHistory(0);
    panel.clearHistory();
    panel.appendText("\nfifth\nsixth");
    EXPECT_EQ(std::string(line), "first");
    EXPECT_EQ(std::string(history), "first");
    // A number outside the range gives an empty string. The history holds two lines by now,
    // "second" and "third", so 5 is past its end.
    EXPECT_EQ(panel.getLine(-1), "");
    EXPECT_EQ(panel.getHistory(5), "");
}

#pragma GCC diagnostic pop
