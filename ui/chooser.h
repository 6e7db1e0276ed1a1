#pragma once

// The one menu widget of the game: a box of text lines made of an optional introductory text
// (the prequel) followed by selectable choice lines, one of them highlighted.  A choice can
// carry a fill percentage, drawn as a shaded bar behind its text, which the dialogs use to grey
// out offers the smith cannot afford.  A single instance, glbChooser, serves every dialog.

#include <functional>

#include "support/buf.h"
#include "support/ptrlist.h"
#include "ui/gfxengine.h"

class CHOOSER
{
public:
    // How the box sits on its anchor: the anchor is its left or top edge, its centre, or the
    // cell just past its right or bottom edge.
    enum Justify
    {
        JUSTIFY_START,
        JUSTIFY_CENTER,
        JUSTIFY_END
    };

    CHOOSER();
    virtual ~CHOOSER();

    CHOOSER(const CHOOSER &) = delete;
    CHOOSER &operator=(const CHOOSER &) = delete;

    void move(int x, int y, Justify jx, Justify jy);
    void setBorder(bool on, unsigned char ch, ATTR_NAMES attr);
    // normal becomes the attribute of new choices and of the prequel.
    void setAttr(ATTR_NAMES normal, ATTR_NAMES selected, ATTR_NAMES bar, ATTR_NAMES selectedBar);
    void setIndent(int indent);
    void setRigthMargin(int margin);

    // Appends a copy of text with the fill (0 to 100) and the current choice attribute;
    // returns the new choice's index.
    int appendChoice(const char *text, int fill = 0);
    int appendChoice(BUF text, int fill = 0);
    // Replaces the prequel by the lines of text; null leaves no prequel.
    void setPrequel(const char *text);
    // Forgets every line; attributes, border, position, indent and margin stay.
    void clear();

    int getChoice() const { return myChoice; }
    // Clamped to the choices; 0 when there is at most one.
    void setChoice(int choice);
    void setNoChoice() { myChoice = -1; }
    int numChoices() const { return myChoices.entries(); }
    const char *getChoiceText(int idx) const { return myChoices(idx); }
    int getChoiceFill(int idx) const { return myFills(idx); }
    int numPrequelLines() const { return myPrequel.entries(); }
    const char *getPrequelLine(int idx) const { return myPrequel(idx); }

    // Cursor keys, 8/2, k/j, page up/down, home and end move the highlight.  Returns true and
    // zeroes key when it used the key.  Mouse input (gfx_getInput): the pointer highlights the
    // choice it is over and the wheel moves the highlight (both used); a click on a choice
    // highlights it and becomes Enter (not used); a click elsewhere does nothing (used).
    bool processKey(int &key);

    // The choice drawn on screen cell (sx, sy), -1 for none (the prequel, the border, outside).
    int choiceAt(int sx, int sy) const;

    // The box's left and top edge.
    int getX() const;
    int getY() const;
    int getWidth() const { return myWidth; }
    int getHeight() const { return myHeight; }

    void redraw() const;

private:
    void widenFor(const char *text);

    int myX, myY;
    int myWidth;
    int myHeight;
    int myMinWidth;
    Justify myJustifyX, myJustifyY;
    int myIndent;
    int myRightMargin;
    bool myBorder;
    ATTR_NAMES myBorderAttr;
    unsigned char myBorderChar;

public:
    ATTR_NAMES myChoiceAttr;  // given to each choice appended from now on
    ATTR_NAMES mySelectedAttr;
    ATTR_NAMES myBarAttr;
    ATTR_NAMES myPrequelAttr;
    ATTR_NAMES mySelectedBarAttr;

private:
    int myChoice;
    PTRLIST<char *> myPrequel;  // owned copies
    PTRLIST<char *> myChoices;  // owned copies
    PTRLIST<int> myFills;
    PTRLIST<ATTR_NAMES> myAttrs;
};

extern CHOOSER *glbChooser;

// What a menu's own key handler answers besides a line to choose (0 and up).
enum MENU_ANSWER
{
    MENU_READON = -2,  // the key did nothing: read the next one
    MENU_LEAVE = -1    // leave the menu, choosing nothing
};

// How one menu's key loop differs from the others.  Every field may stay as it is.
struct MENU_LOOP
{
    // keys(k) chooses line k at once (0: line k has none).  Compared exactly, so case matters.
    const PTRLIST<int> *myHotKeys = nullptr;
    // Every key the loop has no use for itself goes here, after the hot keys: the answer is
    // a line to choose, MENU_LEAVE or MENU_READON.  Without it such keys do nothing.
    std::function<int(int key)> myOtherKey;
    // Called before every frame, so that a menu whose lines follow the world can rebuild them
    // (keeping its highlight); returning false leaves the menu (nothing left to offer).
    std::function<bool()> myEachFrame;
    // Escape leaves; a question that must be answered turns this off.
    bool myEscapeLeaves = true;
    // The engine opened the menu, not a key of the player's: what was typed before its first
    // frame was on screen is no answer to it (input_dropTypedAhead).
    bool myDropTypedAhead = false;
};

// The key loop of every menu, on the menu glbChooser holds: redraws the world with the menu on
// it, reads the keyboard and the mouse, lets glbChooser move the highlight, and returns the
// line chosen by Enter, space, a click or a hot key, or what myOtherKey answered.  Escape (when
// it leaves) and a closed window return MENU_LEAVE, and so does Enter with no line highlighted.
// glbChooserActive is the caller's: it stays as it is.
int menu_run(const MENU_LOOP &loop = MENU_LOOP());

// The key loop of a menu already built in glbChooser: its k-th choice stands for values(k), and
// the k-th hot key of keys selects values(k) directly.  Enter or space take the highlighted
// value; Escape, a closed window or an empty list give defaultValue.  Clears glbChooserActive
// on every return.  Made for COMMAND, SHOP_NAMES and MATERIAL_NAMES.
template <typename T>
T runMenuSelection(const PTRLIST<T> &values, T defaultValue, const PTRLIST<int> &keys);
// The same on a loop of the caller's (whose hot keys are `keys`).
template <typename T>
T runMenuSelection(const PTRLIST<T> &values, T defaultValue, const PTRLIST<int> &keys,
                   MENU_LOOP loop);
