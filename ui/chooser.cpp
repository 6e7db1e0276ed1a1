/*
 * Keeps a box of text lines, turns keys and mouse events into a highlighted line, draws the box,
 * and runs the key loop that yields the player's pick. Appended text is copied and the box's width
 * and height grow with it, while its edges are worked out from the anchor whenever they are
 * needed. menu_run works on the shared glbChooser, which must be filled first: each pass redraws,
 * reads a key and offers it to processKey, then tries Enter, Escape, hot keys and the caller's
 * handler. runMenuSelection maps the resulting line to a value from a parallel list.
 */
#include "ui/chooser.h"

#include <cstdlib>
#include <cstring>

#include "creatures/glbdef.h"
#include "game/engine.h"
#include "ui/input.h"
#include "ui/worldscreen.h"

CHOOSER *glbChooser = nullptr;

CHOOSER::CHOOSER()
    : myX(0), myY(0), myWidth(0), myHeight(0), myMinWidth(0), myJustifyX(JUSTIFY_CENTER),
      myJustifyY(JUSTIFY_CENTER), myIndent(0), myRightMargin(0), myBorder(false),
      myBorderAttr(ATTR_BORDER), myBorderChar(' '), myChoiceAttr(ATTR_LIGHTGREY),
      mySelectedAttr(ATTR_INVERSE), myBarAttr(ATTR_INVERSE), myPrequelAttr(ATTR_LIGHTGREY),
      mySelectedBarAttr(ATTR_INVERSE), myChoice(-1)
{}

CHOOSER::~CHOOSER()
{
    clear();
}

// Stores only the anchor. Because getX and getY apply the current size, a centred box stays
// centred as lines are added later.
void CHOOSER::move(int x, int y, Justify jx, Justify jy)
{
    myX = x;
    myY = y;
    myJustifyX = jx;
    myJustifyY = jy;
}

void CHOOSER::setBorder(bool on, unsigned char ch, ATTR_NAMES attr)
{
    myBorder = on;
    myBorderChar = ch;
    myBorderAttr = attr;
}

// Choices already appended keep the normal attribute stored with them; the other attributes are
// looked up at drawing time, so they change for existing lines too.
void CHOOSER::setAttr(ATTR_NAMES normal, ATTR_NAMES selected, ATTR_NAMES bar,
                      ATTR_NAMES selectedBar)
{
    myChoiceAttr = normal;
    myPrequelAttr = normal;
    mySelectedAttr = selected;
    myBarAttr = bar;
    mySelectedBarAttr = selectedBar;
}

void CHOOSER::setIndent(int indent)
{
    myIndent = indent;
}

void CHOOSER::setRigthMargin(int margin)
{
    myRightMargin = margin;
}

// The width only grows here, and it uses the indent and margin of this moment, so set both before
// adding lines.
void CHOOSER::widenFor(const char *text)
{
    int width = (int)std::strlen(text) + myIndent + myRightMargin;
    if (width > myWidth)
        myWidth = width;
}

static char *copyText(const char *text)
{
    size_t len = std::strlen(text);
    char *copy = (char *)std::malloc(len + 1);
    std::memcpy(copy, text, len + 1);
    return copy;
}

int CHOOSER::appendChoice(const char *text, int fill)
{
    if (!text)
        text = "";
    // The three lists run in parallel: entry i of each describes choice i, so they must grow and
    // be cleared together.
    myChoices.append(copyText(text));
    myFills.append(fill);
    myAttrs.append(myChoiceAttr);
    widenFor(text);
    myHeight++;
    return myChoices.entries() - 1;
}

int CHOOSER::appendChoice(BUF text, int fill)
{
    return appendChoice(text.buffer(), fill);
}

void CHOOSER::setPrequel(const char *text)
{
    for (int i = 0; i < myPrequel.entries(); i++)
        std::free(myPrequel(i));
    // Take the old lines off the height while the list still knows their count.
    myHeight -= myPrequel.entries();
    myPrequel.clear();
    if (!text)
        return;

    BUF rest;
    rest.strcpy(text);
    while (rest.strlen() > 0) {
        BUF line = rest.extractLine();
        // A line without a string still gets an empty row.
        const char *t = line.isstring() ? line.buffer() : "";
        myPrequel.append(copyText(t));
        widenFor(t);
        myHeight++;
    }
}

// Frees the copied texts before dropping their pointers. The highlight is lost as well, so a
// caller rebuilding a menu has to read getChoice first and set it again afterwards.
void CHOOSER::clear()
{
    for (int i = 0; i < myPrequel.entries(); i++)
        std::free(myPrequel(i));
    for (int i = 0; i < myChoices.entries(); i++)
        std::free(myChoices(i));
    myPrequel.clear();
    myChoices.clear();
    myFills.clear();
    myAttrs.clear();
    myHeight = 0;
    myWidth = myMinWidth;
    myChoice = -1;
}

void CHOOSER::setChoice(int choice)
{
    int n = myChoices.entries();
    if (choice >= n)
        choice = n - 1;
    // Tested after the upper bound, because an empty list has just turned choice into -1; the
    // result is then 0, an index with no line behind it.
    if (choice < 0)
        choice = 0;
    myChoice = choice;
}

bool CHOOSER::processKey(int &key)
{
    int n = myChoices.entries();
    switch (key) {
    case GFX_KEYMOUSEMOVE:
    case GFX_KEYMOUSECLICK: {
        int c = choiceAt(gfx_mouseX(), gfx_mouseY());
        if (c >= 0)
            setChoice(c);
        if (key == GFX_KEYMOUSECLICK && c >= 0) {
            // The click is handed on as Enter, so menu_run picks the line just highlighted.
            key = 10;
            return false;
        }
        key = 0;
        return true;
    }
    case GFX_KEYWHEELUP:
    case GFX_KEYWHEELDOWN:
        // The wheel stops at both ends, as setChoice clamps. The test keeps an empty menu at its
        // present choice.
        if (n)
            setChoice(myChoice + (key == GFX_KEYWHEELUP ? -1 : 1));
        key = 0;
        return true;
    default: break;
    }
    int dx = 0, dy = 0;
    // Work on a copy, so that key reaches the switch below unchanged when it is no direction.
    int probe = key;
    if (gfx_cookDir(probe, dx, dy, GFX_COOKDIR_VERT)) {
        // Cursor movement wraps: with 5 choices, down from 4 gives 5 and then 0, and up from 0
        // gives -1 and then 4.
        int c = myChoice + dy;
        if (c < 0)
            c += n;
        if (c >= n)
            c -= n;
        setChoice(c);
        key = 0;
        return true;
    }
    switch (key) {
    case GFX_KEYPAGEUP: setChoice(myChoice - 10); break;
    case GFX_KEYPAGEDOWN: setChoice(myChoice + 10); break;
    case GFX_KEYHOME: setChoice(0); break;
    case GFX_KEYEND: setChoice(n - 1); break;
    default: return false;
    }
    key = 0;
    return true;
}

// Gives the first cell of a span. With size 21, centring on 40 starts at 30 and covers 30 to 50;
// with size 20, ending at 80 starts at 60 and covers up to 79.
static int justified(int anchor, int size, CHOOSER::Justify how)
{
    switch (how) {
    case CHOOSER::JUSTIFY_START: return anchor;
    case CHOOSER::JUSTIFY_END: return anchor - size;
    case CHOOSER::JUSTIFY_CENTER: break;
    }
    return anchor - size / 2;
}

int CHOOSER::choiceAt(int sx, int sy) const
{
    int left = getX(), top = getY();
    // With top at 10 and two prequel lines, row 13 is choice 1; prequel rows come out negative and
    // are rejected.
    int i = sy - top - myPrequel.entries();
    if (sx < left || sx >= left + myWidth || i < 0 || i >= myChoices.entries())
        return -1;
    return i;
}

int CHOOSER::getX() const
{
    return justified(myX, myWidth, myJustifyX);
}

int CHOOSER::getY() const
{
    return justified(myY, myHeight, myJustifyY);
}

void CHOOSER::redraw() const
{
    int left = getX();
    int top = getY();
    int numPrequel = myPrequel.entries();

    // Relies on myHeight being the number of prequel lines plus choices; a larger value would
    // index past the lists.
    for (int k = 0; k < myHeight; k++) {
        int sy = top + k;
        if (sy < 0 || sy > 49)
            continue;
        const char *text;
        ATTR_NAMES attr;
        ATTR_NAMES bar = ATTR_NORMAL;
        int barCells = 0;
        if (k < numPrequel) {
            text = myPrequel(k);
            attr = myPrequelAttr;
        } else {
            int i = k - numPrequel;
            text = myChoices(i);
            bool selected = i == myChoice;
            attr = selected ? mySelectedAttr : myAttrs(i);
            int fill = myFills(i);
            if (fill) {
                // Rounds to the nearest cell: a fill of 33 on a width of 20 gives 710 / 100, so 7
                // cells, counted from the left edge with the indent included.
                barCells = (fill * myWidth + 50) / 100;
                bar = selected ? mySelectedBarAttr : myBarAttr;
            }
        }
        int len = (int)std::strlen(text);
        for (int m = 0; m < myWidth; m++) {
            int sx = left + m;
            if (sx < 0 || sx > 79)
                continue;
            // Cells in the indent or beyond the text print as spaces, so every row is painted to
            // the full width.
            int idx = m - myIndent;
            unsigned char c = (idx >= 0 && idx < len) ? (unsigned char)text[idx] : ' ';
            gfx_printchar(sx, sy, c, m < barCells ? bar : attr);
        }
    }

    if (myBorder)
        gfx_drawRing(left, top, myWidth, myHeight, myBorderChar, myBorderAttr);
}

int menu_run(const MENU_LOOP &loop)
{
    bool first = true;
    while (!gfx_isWindowClosed()) {
        if (loop.myEachFrame && !loop.myEachFrame())
            return MENU_LEAVE;
        redrawWorld();
        // Done after the first redraw, so only keys typed before the menu was visible are dropped.
        if (first && loop.myDropTypedAhead)
            input_dropTypedAhead();
        first = false;
        int key = gfx_getInput(false);
        // The result is not needed: a used key is now 0, and a click on a choice is now 10.
        glbChooser->processKey(key);
        if (!key)
            continue;
        if (key == 10 || key == ' ') {
            int c = glbChooser->getChoice();
            // The range check covers both no highlight and index 0 of an empty menu.
            return (c >= 0 && c < glbChooser->numChoices()) ? c : MENU_LEAVE;
        }
        if (key == 27 && loop.myEscapeLeaves)
            return MENU_LEAVE;
        if (loop.myHotKeys) {
            const PTRLIST<int> &keys = *loop.myHotKeys;
            for (int i = 0; i < keys.entries() && i < glbChooser->numChoices(); i++)
                if (keys(i) == key)
                    return i;
        }
        if (loop.myOtherKey) {
            int answer = loop.myOtherKey(key);
            if (answer != MENU_READON)
                return answer;
        }
    }
    return MENU_LEAVE;
}

template <typename T>
T runMenuSelection(const PTRLIST<T> &values, T defaultValue, const PTRLIST<int> &keys,
                   MENU_LOOP loop)
{
    T result = defaultValue;
    if (values.entries()) {
        // loop is a copy, so the caller's own hot keys stay as they were.
        loop.myHotKeys = &keys;
        int line = menu_run(loop);
        // The line is checked against values as well, since myOtherKey may answer with any number.
        if (line >= 0 && line < values.entries())
            result = values(line);
    }
    glbChooserActive = false;
    return result;
}

template <typename T>
T runMenuSelection(const PTRLIST<T> &values, T defaultValue, const PTRLIST<int> &keys)
{
    return runMenuSelection(values, defaultValue, keys, MENU_LOOP());
}

// The template bodies live here, so a further value type needs its own pair of instantiations to
// link from other sources.
template COMMAND runMenuSelection<COMMAND>(const PTRLIST<COMMAND> &, COMMAND, const PTRLIST<int> &);
template COMMAND runMenuSelection<COMMAND>(const PTRLIST<COMMAND> &, COMMAND, const PTRLIST<int> &,
                                           MENU_LOOP);
template SHOP_NAMES runMenuSelection<SHOP_NAMES>(const PTRLIST<SHOP_NAMES> &, SHOP_NAMES,
                                                 const PTRLIST<int> &);
template SHOP_NAMES runMenuSelection<SHOP_NAMES>(const PTRLIST<SHOP_NAMES> &, SHOP_NAMES,
                                                 const PTRLIST<int> &, MENU_LOOP);
template MATERIAL_NAMES runMenuSelection<MATERIAL_NAMES>(const PTRLIST<MATERIAL_NAMES> &,
                                                         MATERIAL_NAMES, const PTRLIST<int> &);
template MATERIAL_NAMES runMenuSelection<MATERIAL_NAMES>(const PTRLIST<MATERIAL_NAMES> &,
                                                         MATERIAL_NAMES, const PTRLIST<int> &,
                                                         MENU_LOOP);
