#pragma once

// A rectangle of text on the console, written like a terminal: text is appended at a cursor,
// wraps at the right edge and scrolls up at the bottom.  Every cell has its own colour
// attribute.  The text model works without a console (the engine thread writes the message
// log); only redraw, erase and the waiting calls touch the console.
//
// "-- MORE --" pauses: an append that would scroll unseen text away pauses after each
// height - 2 lines.  On the interface thread the pause waits for a key there and then.  On any
// other thread (the engine's) the panel shows "-- MORE --" and holds back the rest of that
// text, and every write after it, until the interface thread acknowledges the pause with
// resumeAfterMore(); so only the interface thread ever waits for keys.

#include <string>

#include "support/ptrlist.h"
#include "support/thread.h"
#include "ui/gfxengine.h"

// Colour marks in appended text: PANEL_COLOUR and a byte holding an attribute + 1 colour what
// follows, PANEL_COLOUREND goes back to the colour the text began in; neither takes a cell, and
// neither lasts beyond the text it stands in.  panel_colour builds the first.
const char PANEL_COLOUR = '\x01';
const char PANEL_COLOUREND = '\x02';
std::string panel_colour(ATTR_NAMES attr);

class PANEL
{
public:
    PANEL(int width, int height, bool history);
    virtual ~PANEL();

    PANEL(const PANEL &) = delete;
    PANEL &operator=(const PANEL &) = delete;

    // Layout.
    void resize(int width, int height);
    // Shrinks a pop-up to the rows written so far, keeping it centred where it was.
    void shrinkToFit();
    void move(int x, int y);
    void setIndent(int indent);
    void setRigthMargin(int margin);
    void setBorder(bool on, unsigned char ch, ATTR_NAMES attr);
    void setTransparent(bool transparent);
    // Sets the current attribute and recolours every cell.
    void setAttr(ATTR_NAMES attr);
    // Sets only the attribute that following text (and cleared cells) get.
    void setCurrentAttr(ATTR_NAMES attr);
    ATTR_NAMES getCurrentAttr() const;
    void fillRect(int x, int y, int w, int h, ATTR_NAMES attr);

    // Writing.  Null text does nothing.
    void appendText(const char *text, int linesSoFar = 0);
    void newLine();
    // newLine() unless the cursor is already at column 0.
    void newLineIfStarted();
    void setCurrentLine(const char *text);
    void clear();
    void clearHistory();
    // The index, in the whole log, of the current line.  Lines are numbered from the first one
    // ever written, so a number stays with its line when the oldest lines are dropped.
    int getHistoryLine() const;
    void scrollToHistoryLine(int n);
    // Keeps at most this many lines in the history, dropping the oldest (0: no limit).
    void setHistoryLimit(int lines);
    // The number, in the whole log, of the oldest line still kept.
    int getOldestHistoryLine() const;
    // A line of text added to the end of the history, as if it had scrolled off; and the last
    // history line replaced.
    void addHistoryLine(const char *text);
    void setLastHistoryLine(const char *text);
    // Moves the first `rows` rows into the history and empties the panel.
    void moveRowsToHistory(int rows);
    // Forgets everything written after column `col` of line `line` (numbered in the whole log):
    // the cursor stands there again, with the rows above it as they were, lines pulled back from
    // the history as needed.  False, changing nothing, when that line is no longer kept, is not
    // written yet, or a "-- MORE --" holds writes back.
    bool truncateAt(int line, int col);
    // The text written from column `col` of line `line` up to the cursor, the rows run together
    // ("" when the line is no longer kept).
    std::string textSince(int line, int col) const;
    void scrollUp();
    void scrollDown();

    // Interface thread: shows "-- MORE --" and waits for a key, redrawing the screen; the pause
    // is wiped once the key has come, and writing goes on in its row.  Returns the key.
    int awaitKey();
    // Whether Escape at a "-- MORE --" reached on the interface thread ends the text there, the
    // rest unwritten (a pop-up read page by page), and whether it did since the last clear().
    void setEscapeEndsText(bool ends) { myEscapeEnds = ends; }
    bool wasTextEnded() const { return myTextEnded; }
    // Interface thread: prompt, then a line of text entry at the cursor.
    void getString(const char *prompt, char *buf, int maxlen);
    // The same, offering what buf holds as the answer (gfx_editString), drawn in offeredAttr;
    // false when the entry ended with Escape or a closed window.
    bool editString(const char *prompt, char *buf, int maxlen, ATTR_NAMES offeredAttr);

    // A pause reached off the interface thread that the player has not acknowledged yet.
    bool isMorePending() const;
    // Interface thread: waits for the key of a pending pause (redrawing the screen), then
    // writes what was held back; repeats while that reaches further pauses.  Returns at once
    // when nothing is pending, and when the window is closed.
    void resumeAfterMore();
    // Writes what was held back up to the next pause, without waiting: the key has been had.
    void releaseHeldText();

    // Drawing (interface thread).
    void redraw();
    void erase();

    // Reading the text model.
    int getX() const { return myX; }
    int getY() const { return myY; }
    int getWidth() const { return myWidth; }
    int getHeight() const { return myHeight; }
    int getCursorRow() const;
    int getCursorCol() const;
    // The text of a row ("" outside), the attribute of a cell (the current one outside).  Rows
    // are copied under the lock: another thread may write the panel at any time.
    std::string getLine(int row) const;
    ATTR_NAMES getCellAttr(int row, int col) const;
    int numHistoryLines() const;
    std::string getHistory(int idx) const;

private:
    // Each row holds a little more than the width, so that the terminating zero and a row cut
    // late always fit.
    static const int ROW_SLACK = 10;

    // A write that waits behind an unacknowledged pause.
    enum HELD_OP
    {
        HELD_TEXT,
        HELD_NEWLINE,
        HELD_NEWLINEIFSTARTED,
        HELD_INDENT
    };
    struct HELD
    {
        HELD(int op = HELD_TEXT) : myOp(op), myValue(0), myText(nullptr) {}
        int myOp;
        int myValue;
        char *myText;  // owned, allocated with the C allocator
    };

    void allocLines(int width, int height, char **&lines, int **&attrs) const;
    void freeLines();
    void clearRow(int row);
    void putChar(char c);
    void writeIndent();
    int wrapColumn() const;
    void doNewLine();
    void writeText(const char *text, int linesSoFar);
    bool startNewLine(int &linesSoFar, const char *rest);
    void writeMore();
    void eraseMore();
    bool pausesHere() const;
    void holdBack(HELD_OP op, int value, const char *text);
    void dropHeld();
    void keepInHistory(char *copy);
    char *copyRow(const char *text) const;

    char **myLines;
    int myX, myY;
    int myWidth, myHeight;
    int myCursorRow, myCursorCol;
    int myIndent;
    int myRightMargin;
    int **myAttrs;
    mutable LOCK myLock;
    bool myBorder;
    ATTR_NAMES myBorderAttr;
    unsigned char myBorderChar;
    bool myTransparent;
    ATTR_NAMES myCurAttr;
    bool myHasHistory;
    PTRLIST<char *> myHistory;
    int myHistoryLimit;
    int myHistoryDropped;  // lines dropped from the front of the history so far

    // Whether an unacknowledged "-- MORE --" holds writes back, the held writes in order,
    // whether held writes are being written out now, and whether the pause line itself is.
    bool myMorePending;
    PTRLIST<HELD> myHeld;
    bool myReleasing;
    bool myWritingMore;
    bool myEscapeEnds = false;
    bool myTextEnded = false;
};
