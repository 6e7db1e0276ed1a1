// The window's geometry rules and renderer setting, the input queue and its mouse codes, the menu's mouse handling and
// the message history's scrolling; none of them needs a window.

#include <gtest/gtest.h>

#include <cstring>

#include "ui/chooser.h"
#include "ui/config.h"
#include "ui/gfxengine.h"
#include "ui/history.h"
#include "ui/input.h"
#include "ui/window.h"

namespace
{

TEST(WindowCell, TheRuleFitsFiftyRowsThenEightyColumns)
{
    struct CASE
    {
        int areaW, areaH;
        int cellW, cellH;
    };
    // Areas are the usable desktop less 20 x 40 for the window's frame.
    const CASE cases[] = {
        {1366 - 20, 768 - 40, 8, 14},    // a laptop: a 640 x 700 window
        {1920 - 20, 1080 - 40, 12, 20},  // 960 x 1000
        {3840 - 20, 2160 - 40, 24, 42},  // 4K: 1920 x 2100
        {1280 - 20, 720 - 40, 8, 13},
        {1024 - 20, 1000 - 40, 11, 19},  // the old fixed window
        {300, 200, 5, 8},                // never below 8 pixels high
        {20000, 10000, 37, 64},          // never above 64
        {500, 2000, 6, 11},              // narrow: lowered until 80 columns fit
        {479, 2000, 5, 9},
        {300, 2000, 5, 8},  // even the smallest cell is too wide: the smallest
    };
    for (const CASE &c : cases) {
        WINDOW_CELL cell = window_cellForArea(c.areaW, c.areaH);
        EXPECT_EQ(cell.myWidth, c.cellW) << c.areaW << "x" << c.areaH;
        EXPECT_EQ(cell.myHeight, c.cellH) << c.areaW << "x" << c.areaH;
    }
}

// The console is centred and its border is subtracted before dividing by the cell size: pixel (32,
// 40) gives (32 - 20) / 12 = 1 and (40 - 20) / 20 = 1. A 700 x 600 window scales the console by
// 600 / 1000, to 576 x 600, which leaves (700 - 576) / 2 = 62 on the left. Pixel -1 needs a range
// check before the division, since -1 / 12 is 0 in C++ and would pass for the first cell.
TEST(WindowCell, PixelsToCellsThroughTheBorders)
{
    struct CASE
    {
        int winW, winH, px, py;
        bool inside;
        int cx, cy;
    };
    const WINDOW_CELL cell = {12, 20};
    const CASE cases[] = {
        // 1000 x 1040: the 960 x 1000 console at (20, 20).
        {1000, 1040, 19, 500, false, 0, 0},
        {1000, 1040, 20, 20, true, 0, 0},
        {1000, 1040, 31, 39, true, 0, 0},
        {1000, 1040, 32, 40, true, 1, 1},
        {1000, 1040, 979, 1019, true, 79, 49},
        {1000, 1040, 980, 500, false, 0, 0},
        {1000, 1040, 500, 1020, false, 0, 0},
        // An odd border: the extra pixel goes right and down.
        {1001, 1041, 20, 20, true, 0, 0},
        {1001, 1041, 980, 1020, false, 0, 0},
        // Exactly the console.
        {960, 1000, 0, 0, true, 0, 0},
        {960, 1000, 959, 999, true, 79, 49},
        {960, 1000, -1, 0, false, 0, 0},
        // A window smaller than the console shrinks it: 576 x 600 at (62, 0).
        {700, 600, 61, 300, false, 0, 0},
        {700, 600, 62, 0, true, 0, 0},
        {700, 600, 637, 599, true, 79, 49},
        {700, 600, 638, 300, false, 0, 0},
    };
    for (const CASE &c : cases) {
        // No cell has index -7, so a hit that fails to set the outputs shows up.
        int cx = -7, cy = -7;
        bool inside = window_pixelToCell(c.winW, c.winH, cell, c.px, c.py, cx, cy);
        EXPECT_EQ(inside, c.inside) << c.winW << "x" << c.winH << " at " << c.px << "," << c.py;
        // Rows outside the console carry 0, 0 only as filler, so their cells are not compared.
        if (inside && c.inside) {
            EXPECT_EQ(cx, c.cx) << c.px << "," << c.py;
            EXPECT_EQ(cy, c.cy) << c.px << "," << c.py;
        }
    }
    // 1001 - 960 leaves 41 pixels: 20 on the left and 21 on the right.
    WINDOW_RECT r = window_consoleRect(1001, 1041, cell);
    EXPECT_EQ(r.myX, 20);
    EXPECT_EQ(r.myY, 20);
    EXPECT_EQ(r.myWidth, 960);
    EXPECT_EQ(r.myHeight, 1000);
}

// The smallest window is 80 x 50 of the smallest cell; nothing smaller is kept for the next
// start (a window dragged down to 1 x 1 would otherwise open that way again).
TEST(WindowSize, NothingBelowTheSmallestCellIsRemembered)
{
    WINDOW_CELL smallest = window_smallestCell();
    EXPECT_EQ(smallest.myWidth, 5);
    EXPECT_EQ(smallest.myHeight, 8);
    EXPECT_EQ(window_minimumWidth(), 400);
    EXPECT_EQ(window_minimumHeight(), 400);
    struct CASE
    {
        int w, h;
        bool kept;
    };
    const CASE cases[] = {
        {1, 1, false},     {0, 0, false},     {-400, 400, false},
        {399, 400, false}, {400, 399, false}, {400, 400, true},
        {640, 700, true},  {960, 1000, true}, {16384, 400, true},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(window_isRememberable(c.w, c.h), c.kept) << c.w << "x" << c.h;
}

// The accelerated renderer is asked for by hand in the settings; a file that does not ask
// holds exactly what earlier games write, since they refuse any setting they do not know.
TEST(WindowRenderer, TheSettingIsReadAndWrittenOnlyWhenAsked)
{
    const std::string earlier =
        "coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = false\n"
        "    file = \"\"\n    volume = 0\n}\n\nscreen\n{\n    full = false\n"
        "    width = 960\n    height = 1000\n}\n\n";
    CONFIG config;
    ASSERT_EQ(config.parse(earlier), nullptr);
    EXPECT_FALSE(config.myAccelerated);
    EXPECT_EQ(config.text(), earlier);

    std::string asked = earlier;
    asked.insert(asked.find("    width"), "    accelerated = true\n");
    ASSERT_EQ(config.parse(asked), nullptr);
    EXPECT_TRUE(config.myAccelerated);
    EXPECT_EQ(config.myWindowWidth, 960);
    std::string written = config.text();
    EXPECT_NE(written.find("    accelerated = true\n"), std::string::npos) << written;
    CONFIG again;
    ASSERT_EQ(again.parse(written), nullptr);
    EXPECT_TRUE(again.myAccelerated);

    asked.replace(asked.find("true\n    width"), 4, "false");
    ASSERT_EQ(config.parse(asked), nullptr);
    EXPECT_FALSE(config.myAccelerated);
    EXPECT_EQ(config.text().find("accelerated"), std::string::npos);

    CONFIG *before = glbConfig;
    glbConfig = &again;
    EXPECT_TRUE(window_isAccelerated());
    glbConfig = &config;
    EXPECT_FALSE(window_isAccelerated());
    glbConfig = before;
}

// Builds an event of any kind; a position of -1 lies on no cell, for events where the place
// doesn't matter.
INPUT_EVENT inputOf(INPUT_KIND kind, int x = -1, int y = -1)
{
    INPUT_EVENT e;
    // Must come before the assignments below; it zeroes the fields that a test leaves alone, such
    // as the wheel and the key modifiers.
    std::memset(&e, 0, sizeof(e));
    e.myKind = kind;
    e.myX = x;
    e.myY = y;
    e.myButton = 1;
    return e;
}

INPUT_EVENT keyOf(TCOD_keycode_t vk, char c, bool ctrl = false)
{
    INPUT_EVENT e = inputOf(INPUT_KEY);
    e.myKey.vk = vk;
    e.myKey.c = c;
    e.myKey.lctrl = ctrl;
    e.myKey.pressed = true;
    return e;
}

// The input queue is shared by the whole program, so it is emptied on both sides of each test to
// keep events from leaking into the next one.
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override { input_clear(); }
    void TearDown() override { input_clear(); }
};

TEST_F(InputTest, MouseInputReachesOnlyTheReadersThatAskForIt)
{
    input_push(inputOf(INPUT_MOUSEMOVE, 3, 4));
    input_push(inputOf(INPUT_MOUSEMOVE, 5, 6));  // replaces the move before it
    input_push(keyOf(TCODK_CHAR, 'a'));
    input_push(inputOf(INPUT_CLICK, 7, 8));
    EXPECT_EQ(gfx_getInput(false), GFX_KEYMOUSEMOVE);
    EXPECT_EQ(gfx_mouseX(), 5);
    EXPECT_EQ(gfx_mouseY(), 6);
    EXPECT_EQ(gfx_getInput(false), 'a');
    EXPECT_EQ(gfx_getInput(false), GFX_KEYMOUSECLICK);
    EXPECT_EQ(gfx_mouseX(), 7);

    // The keyboard readers pass over the mouse.
    input_push(inputOf(INPUT_MOUSEMOVE, 1, 1));
    input_push(inputOf(INPUT_WHEEL));
    input_push(keyOf(TCODK_CHAR, 'b'));
    EXPECT_EQ(gfx_getKey(false), 'b');

    INPUT_EVENT wheel = inputOf(INPUT_WHEEL);
    wheel.myWheel = -1;
    input_push(wheel);
    wheel.myWheel = 2;
    input_push(wheel);
    EXPECT_EQ(gfx_getInput(false), GFX_KEYWHEELDOWN);
    EXPECT_EQ(gfx_getInput(false), GFX_KEYWHEELUP);
}

TEST_F(InputTest, CtrlPHasACodeOfItsOwn)
{
    input_push(keyOf(TCODK_CHAR, 'p', true));
    input_push(keyOf(TCODK_CHAR, 'p'));
    input_push(keyOf(TCODK_CHAR, 'x', true));
    EXPECT_EQ(gfx_getKey(false), GFX_KEYCTRLP);
    EXPECT_EQ(gfx_getKey(false), 'p');
    EXPECT_EQ(gfx_getKey(false), 'x') << "other control keys read as before";
}

TEST_F(InputTest, ClearingDropsInputButNotAClose)
{
    input_push(keyOf(TCODK_CHAR, 'a'));
    // The close sits between two events that must go, so clearing has to pick it out of the middle
    // of the queue.
    input_push(inputOf(INPUT_QUIT));
    input_push(inputOf(INPUT_CLICK, 1, 1));
    input_clear();
    INPUT_EVENT e;
    // Popping the close also matters for later tests, because the input_clear() in TearDown would
    // leave it queued.
    ASSERT_TRUE(input_pop(e));
    EXPECT_EQ(e.myKind, INPUT_QUIT);
    EXPECT_FALSE(input_pop(e));
}

TEST(ChooserMouse, ThePointerHighlightsAClickTakesTheWheelMoves)
{
    CHOOSER menu;
    menu.move(40, 25, CHOOSER::JUSTIFY_CENTER, CHOOSER::JUSTIFY_CENTER);
    menu.setIndent(1);
    menu.setRigthMargin(1);
    menu.setPrequel("Pick one:\n");
    menu.appendChoice("First");
    menu.appendChoice("Second");
    menu.appendChoice("Third");
    menu.setChoice(0);
    // Four lines (one prequel) centred on row 25: rows 23 to 26; 11 cells from column 35.
    ASSERT_EQ(menu.getY(), 23);
    ASSERT_EQ(menu.getX(), 35);
    struct CELLCASE
    {
        int x, y, choice;
    };
    const CELLCASE cells[] = {
        {35, 23, -1},                                                        // the prequel
        {35, 24, 0},  {45, 25, 1}, {40, 26, 2}, {34, 25, -1}, {46, 25, -1},  // the border columns
        {40, 27, -1},                                                        // below
    };
    for (const CELLCASE &c : cells)
        EXPECT_EQ(menu.choiceAt(c.x, c.y), c.choice) << c.x << "," << c.y;

    input_clear();
    input_push(inputOf(INPUT_MOUSEMOVE, 40, 26));
    int key = gfx_getInput(false);
    EXPECT_TRUE(menu.processKey(key));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(menu.getChoice(), 2);

    input_push(inputOf(INPUT_MOUSEMOVE, 10, 10));
    key = gfx_getInput(false);
    EXPECT_TRUE(menu.processKey(key)) << "a move off the menu is used and changes nothing";
    EXPECT_EQ(menu.getChoice(), 2);

    input_push(inputOf(INPUT_CLICK, 40, 24));
    key = gfx_getInput(false);
    EXPECT_FALSE(menu.processKey(key));
    EXPECT_EQ(key, 10) << "a click on a line takes it as Enter";
    EXPECT_EQ(menu.getChoice(), 0);

    input_push(inputOf(INPUT_CLICK, 5, 5));
    key = gfx_getInput(false);
    EXPECT_TRUE(menu.processKey(key));
    EXPECT_EQ(key, 0) << "a click beside the menu does nothing";

    key = GFX_KEYWHEELDOWN;
    EXPECT_TRUE(menu.processKey(key));
    EXPECT_EQ(menu.getChoice(), 1);
    key = GFX_KEYWHEELUP;
    menu.processKey(key);
    key = GFX_KEYWHEELUP;
    menu.processKey(key);
    EXPECT_EQ(menu.getChoice(), 0) << "the wheel stops at the ends";
}

TEST(History, ScrollingKeysStayWithinTheLog)
{
    struct CASE
    {
        int key, top, count, visible, next;
    };
    const CASE cases[] = {
        {GFX_KEYUP, 5, 100, 46, 4},
        {GFX_KEYUP, 0, 100, 46, 0},
        {GFX_KEYDOWN, 54, 100, 46, 54},
        {GFX_KEYDOWN, 10, 100, 46, 11},
        {GFX_KEYPAGEUP, 30, 100, 46, 0},
        {GFX_KEYPAGEDOWN, 0, 100, 46, 46},
        {GFX_KEYPAGEDOWN, 46, 100, 46, 54},
        {GFX_KEYHOME, 40, 100, 46, 0},
        {GFX_KEYEND, 0, 100, 46, 54},
        {GFX_KEYEND, 0, 10, 46, 0},  // a short log never scrolls
        {GFX_KEYWHEELDOWN, 0, 100, 46, 3},
        {GFX_KEYWHEELUP, 2, 100, 46, 0},
        {'x', 7, 100, 46, -1},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(history_scroll(c.key, c.top, c.count, c.visible), c.next)
            << "key " << c.key << " from " << c.top;
}

}  // namespace
