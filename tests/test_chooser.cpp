// The menu widget: navigation, layout, drawing read back from the console, and the selection
// loop fed with keys.

#include "tests/dialog_fixture.h"

#include "creatures/glbdef.h"

using namespace dialogtest;

namespace
{

// A bare widget at the top left, as wide as its texts.
class ChooserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        openScreen();
        myChooser.move(0, 0, CHOOSER::JUSTIFY_START, CHOOSER::JUSTIFY_START);
    }

    // The five names repeat after the fifth, so n may be larger than the table.
    void fill(int n)
    {
        static const char *const names[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
        for (int i = 0; i < n; i++)
            myChooser.appendChoice(names[i % 5]);
    }

    CHOOSER myChooser;
};

}  // namespace

TEST_F(ChooserTest, NavigationWrapsOnlyForSingleSteps)
{
    struct CASE
    {
        int start;
        int key;
        int expected;
    };
    // With three lines, a step down from 2 wraps to 0 and a step up from 0 wraps to 2. Page keys
    // stop at the ends instead. 'j' and '2' act as down, 'k' and '8' as up.
    const CASE cases[] = {
        // from  key               to
        {2, GFX_KEYDOWN, 0},
        {0, GFX_KEYUP, 2},
        {1, 'j', 2},
        {1, 'k', 0},
        {0, '2', 1},
        {0, '8', 2},
        {0, GFX_KEYPAGEDOWN, 2},
        {2, GFX_KEYPAGEUP, 0},
        {1, GFX_KEYHOME, 0},
        {0, GFX_KEYEND, 2},
    };
    fill(3);
    for (const CASE &c : cases) {
        myChooser.setChoice(c.start);
        // processKey() takes the key by reference and sets it to 0 once used, so it needs a copy
        // that can be changed. A key it has no use for keeps its value for the caller.
        int key = c.key;
        EXPECT_TRUE(myChooser.processKey(key)) << c.key;
        EXPECT_EQ(key, 0);
        EXPECT_EQ(myChooser.getChoice(), c.expected) << "from " << c.start << " key " << c.key;
    }

    int other = 'x';
    myChooser.setChoice(1);
    EXPECT_FALSE(myChooser.processKey(other));
    EXPECT_EQ(other, 'x');
    EXPECT_EQ(myChooser.getChoice(), 1);
}

TEST_F(ChooserTest, SetChoiceClampsAndEmptyMenusHighlightZero)
{
    // On an empty menu any choice becomes 0; with lines present it is held between 0 and the last
    // one. Only setNoChoice() gives -1 here.
    myChooser.setChoice(5);
    EXPECT_EQ(myChooser.getChoice(), 0);
    fill(3);
    myChooser.setChoice(-4);
    EXPECT_EQ(myChooser.getChoice(), 0);
    myChooser.setChoice(9);
    EXPECT_EQ(myChooser.getChoice(), 2);
    myChooser.setNoChoice();
    EXPECT_EQ(myChooser.getChoice(), -1);
}

TEST_F(ChooserTest, PrequelKeepsEmptyLinesButNoTrailingOne)
{
    struct CASE
    {
        const char *text;
        int lines;
    };
    // A final newline ends its line without opening another. "\nWhat now?\n\n" is therefore an
    // empty line, the question and an empty line: three, not four.
    const CASE cases[] = {
        {"one\n", 1}, {"one\n\ntwo", 3}, {"\nWhat now?\n\n", 3}, {"a\nb\nc", 3}, {nullptr, 0},
    };
    myChooser.appendChoice("x");
    for (const CASE &c : cases) {
        myChooser.setPrequel(c.text);
        EXPECT_EQ(myChooser.numPrequelLines(), c.lines) << (c.text ? c.text : "null");
        // The extra row is the single choice appended above. The count also shows that
        // setPrequel() replaces the earlier text instead of adding to it.
        EXPECT_EQ(myChooser.getHeight(), c.lines + 1);
    }
    myChooser.setPrequel("one\n\ntwo");
    EXPECT_STREQ(myChooser.getPrequelLine(1), "");
}

TEST_F(ChooserTest, WidthGrowsWithTextsAndClearNarrowsIt)
{
    myChooser.setIndent(1);
    myChooser.setRigthMargin(1);
    myChooser.appendChoice("abc");
    // Indent 1, the longest text 3 and margin 1 make 5. A shorter choice changes nothing, and the
    // 13 characters of the prequel later make it 15.
    EXPECT_EQ(myChooser.getWidth(), 5);
    myChooser.appendChoice("a");
    EXPECT_EQ(myChooser.getWidth(), 5);
    myChooser.setPrequel("a longer line");
    EXPECT_EQ(myChooser.getWidth(), 15);
    myChooser.setChoice(1);
    myChooser.clear();
    // Once cleared, the width is 0 and not 2: indent and margin count only when there is text.
    EXPECT_EQ(myChooser.getWidth(), 0);
    EXPECT_EQ(myChooser.getHeight(), 0);
    EXPECT_EQ(myChooser.getChoice(), -1);
    EXPECT_EQ(myChooser.numChoices(), 0);
}

TEST_F(ChooserTest, JustificationPlacesTheBox)
{
    struct CASE
    {
        const char *text;
        CHOOSER::Justify how;
        int left;
    };
    // Centring subtracts half the width, rounded down: 40 - 5 / 2 and 40 - 4 / 2 both give 38.
    // JUSTIFY_END subtracts all of it, so four characters start at 36.
    const CASE cases[] = {
        {"12345", CHOOSER::JUSTIFY_CENTER, 38},
        {"1234", CHOOSER::JUSTIFY_CENTER, 38},
        {"1234", CHOOSER::JUSTIFY_START, 40},
        {"1234", CHOOSER::JUSTIFY_END, 36},
    };
    for (const CASE &c : cases) {
        myChooser.clear();
        myChooser.appendChoice(c.text);
        myChooser.appendChoice(c.text);
        myChooser.move(40, 25, c.how, c.how);
        EXPECT_EQ(myChooser.getX(), c.left) << c.text << " " << c.how;
    }
    myChooser.move(40, 25, CHOOSER::JUSTIFY_CENTER, CHOOSER::JUSTIFY_END);
    // Two lines ending at 25 start at 25 - 2 = 23.
    EXPECT_EQ(myChooser.getY(), 23);
}

TEST_F(ChooserTest, DrawsTextsHighlightAndFillBars)
{
    TCODConsole::root->clear();
    myChooser.setIndent(1);
    myChooser.setRigthMargin(1);
    myChooser.setPrequel("Hello");
    myChooser.appendChoice("half bar!", 50);
    myChooser.appendChoice("full", 100);
    myChooser.appendChoice("none");
    // The highlighted line has no fill bar, so inverse cells in its row can only come from the
    // highlight, and those in the two rows above only from the bars.
    myChooser.setChoice(2);
    ASSERT_EQ(myChooser.getWidth(), 11);
    myChooser.redraw();

    // Twelve cells are read although the box is eleven wide; the last one shows that drawing stops
    // at the box's edge.
    EXPECT_EQ(screenRow(0, 0, 12), " Hello     " + std::string(" "));
    EXPECT_EQ(screenRow(1, 0, 11), " half bar! ");
    EXPECT_EQ(screenRow(3, 0, 11), " none      ");
    // Half of eleven cells, rounded, is six.
    for (int x = 0; x < 11; x++) {
        EXPECT_EQ(hasBack(x, 1, ATTR_INVERSE), x < 6) << "half bar cell " << x;
        EXPECT_TRUE(hasBack(x, 2, ATTR_INVERSE)) << "full bar cell " << x;
        EXPECT_TRUE(hasBack(x, 3, ATTR_INVERSE)) << "highlight cell " << x;
        EXPECT_TRUE(hasFore(x, 0, ATTR_LIGHTGREY)) << "prequel cell " << x;
    }
}

TEST_F(ChooserTest, BorderRingsTheBoxAndSkipsOffScreenCells)
{
    TCODConsole::root->clear();
    myChooser.setBorder(true, '*', ATTR_BORDER);
    // The ring lies outside the box: "ab" starts at (1, 1), so the border takes columns 0 to 3 and
    // rows 0 to 2.
    myChooser.move(1, 1, CHOOSER::JUSTIFY_START, CHOOSER::JUSTIFY_START);
    myChooser.appendChoice("ab");
    myChooser.redraw();
    EXPECT_EQ(screenRow(0, 0, 5), "**** ");
    EXPECT_EQ(screenRow(1, 0, 5), "*ab* ");
    EXPECT_EQ(screenRow(2, 0, 5), "**** ");

    // The box now covers columns -1 and 0 of row -1, and its ring reaches from (-2, -2) to (1, 0).
    // That leaves two border cells in view.
    myChooser.move(-1, -1, CHOOSER::JUSTIFY_START, CHOOSER::JUSTIFY_START);
    TCODConsole::root->clear();
    myChooser.redraw();
    // Only the ring's bottom row is left on the screen.
    EXPECT_EQ(screenRow(0, 0, 3), "** ");
    EXPECT_EQ(screenRow(1, 0, 3), "   ");
}

class SelectionTest : public DialogTest
{
protected:
    template <typename T>
    T run(const PTRLIST<T> &values, T def)
    {
        glbChooserActive = true;
        T result = runMenuSelection(values, def, myKeys);
        EXPECT_FALSE(glbChooserActive);
        return result;
    }

    // Line i and value i belong together: choosing a line returns the value at the same index. The
    // last line starts out highlighted.
    void build(int n)
    {
        for (int i = 0; i < n; i++) {
            glbChooser->appendChoice("line");
            myValues.append((MATERIAL_NAMES)(i + 1));
        }
        glbChooser->setChoice(n - 1);
    }

    PTRLIST<MATERIAL_NAMES> myValues;
    PTRLIST<int> myKeys;
};

TEST_F(SelectionTest, KeysChooseValues)
{
    struct CASE
    {
        const char *keys;  // typed before the loop runs
        bool enter;
        bool escape;
        MATERIAL_NAMES expected;
    };
    const CASE cases[] = {
        // Enter takes the highlighted (last) line; space the same.
        {"", true, false, MATERIAL_STEEL},
        {" ", false, false, MATERIAL_STEEL},
        // Escape gives the default even with a line highlighted.
        {"", false, true, MATERIAL_BASE},
        // Hot keys select directly; keys without a value are passed over.
        {"b", false, false, MATERIAL_IRON},
        {"qa", false, false, MATERIAL_COPPER},
        // j moves the cursor and never reaches the hot keys.
        {"j", true, false, MATERIAL_COPPER},
        // Hot keys are case-sensitive.
        {"A", false, true, MATERIAL_BASE},
    };
    build(4);
    myKeys.append('a');
    myKeys.append('b');
    // 'j' is also the hot key of the third line, but navigation sees it first. From the last line
    // it wraps to the first, and Enter then gives copper.
    myKeys.append('j');
    for (const CASE &c : cases) {
        // Keys left over from the previous case would be read first and answer the menu in its
        // place.
        gfx_clearKeyBuf();
        glbChooser->setChoice(3);
        pressText(c.keys);
        if (c.enter)
            pressEnter();
        if (c.escape)
            pressEscape();
        EXPECT_EQ(run(myValues, MATERIAL_BASE), c.expected) << "keys \"" << c.keys << "\"";
    }
}

TEST_F(SelectionTest, EmptyListReturnsAtOnceWithoutDrawing)
{
    PTRLIST<COMMAND> none;
    TCODConsole::root->putChar(3, 3, 'Z');
    COMMAND def(ACTION_WAIT, 1, 2, 3, 4);
    // No key is queued, so the selection must return the default without waiting for one. The 'Z'
    // put on the console beforehand would be gone if a frame had been drawn.
    COMMAND got = run(none, def);
    EXPECT_EQ(got.myAction, ACTION_WAIT);
    EXPECT_EQ(got.myW, 4);
    EXPECT_EQ(TCODConsole::root->getChar(3, 3), 'Z');
}

TEST_F(SelectionTest, DrawsTheMenuOverTheWorldWhileItRuns)
{
    build(2);
    // Only the lines are replaced; the two values from build() stay and still match them one to
    // one.
    glbChooser->clear();
    glbChooser->appendChoice("First thing");
    glbChooser->appendChoice("Second thing");
    pressEscape();
    run(myValues, MATERIAL_BASE);
    // The last frame before Escape still showed the menu, centred on (40, 25).
    int row = findRow("First thing");
    ASSERT_GE(row, 0);
    // Two lines centred on row 25 start at 25 - 2 / 2 = 24.
    EXPECT_EQ(row, 24);
    EXPECT_EQ(findRow("Second thing"), 25);
}

// The one key loop under every menu: what reaches a menu's own key handler and what it answers.
TEST_F(SelectionTest, TheMenuLoopHandsOnWhatItDoesNotUse)
{
    struct CASE
    {
        const char *keys;  // 'E' stands for Escape, '\n' for Enter
        bool escapeLeaves;
        int expected;
        const char *handled;  // the keys that reached the handler
    };
    // The handler chooses line 0 for "z", leaves for "q" and reads on for everything else.
    const CASE cases[] = {
        {"\n", true, 2, ""},
        {"b", true, 1, ""},
        {"xz", true, 0, "xz"},
        {"Jq", true, MENU_LEAVE, "Jq"},
        {"jk\n", true, 2, ""},
        {"E", true, MENU_LEAVE, ""},
        // A question that must be answered: Escape goes to the handler like any other key.
        {"E\n", false, 2, "\x1b"},
    };
    build(3);
    myKeys.append('a');
    myKeys.append('b');
    for (const CASE &c : cases) {
        gfx_clearKeyBuf();
        glbChooser->setChoice(2);
        for (const char *k = c.keys; *k; k++) {
            if (*k == 'E')
                pressEscape();
            else if (*k == '\n')
                pressEnter();
            else
                pressChar(*k);
        }
        std::string handled;
        MENU_LOOP loop;
        loop.myHotKeys = &myKeys;
        loop.myEscapeLeaves = c.escapeLeaves;
        // The lambda writes to handled by reference, so the string must outlive the loop object's
        // use. Its result is a line index, MENU_LEAVE or MENU_READON; the explicit int return type
        // covers them all.
        loop.myOtherKey = [&](int key) -> int {
            handled += (char)key;
            return key == 'z' ? 0 : key == 'q' ? MENU_LEAVE : MENU_READON;
        };
        EXPECT_EQ(menu_run(loop), c.expected) << "keys \"" << c.keys << "\"";
        EXPECT_EQ(handled, c.handled) << "keys \"" << c.keys << "\"";
    }
}

TEST_F(SelectionTest, AMenuWithNothingLeftToOfferLeavesBeforeItsNextFrame)
{
    build(2);
    int frames = 0;
    MENU_LOOP loop;
    // The callback is asked before each frame, and false ends the menu. It agrees twice and
    // refuses at the third call, so the loop leaves with no key pressed and frames stands at 3.
    loop.myEachFrame = [&]() { return ++frames < 3; };
    EXPECT_EQ(menu_run(loop), MENU_LEAVE);
    EXPECT_EQ(frames, 3);

    // Enter with nothing highlighted chooses nothing.
    glbChooser->setNoChoice();
    pressEnter();
    EXPECT_EQ(menu_run(), MENU_LEAVE);
}
