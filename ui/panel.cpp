/*
 * Keeps a grid of zero-terminated text rows beside a grid of cell colours and writes into it as a
 * terminal would. appendText, newLine, newLineIfStarted and setIndent take the lock, then act at
 * once or, while a pause is unacknowledged, queue the write through holdBack. writeText does the
 * wrapping and passes each row change to startNewLine, which moves the cursor with doNewLine and
 * decides whether to pause. releaseHeldText later replays the queue in its original order. Locked
 * methods call other locked methods, so the lock has to be re-entrant; helpers such as writeText
 * and putChar take no lock and rely on their caller holding it.
 */
#include "ui/panel.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/check.h"

// The copy comes from malloc, so whoever ends up owning it must release it with std::free, not
// delete[].
static char *copyText(const char *text)
{
    size_t len = std::strlen(text);
    char *copy = (char *)std::malloc(len + 1);
    std::memcpy(copy, text, len + 1);
    return copy;
}

// Bytes from 128 up never count as blank, whatever the locale says. Newline does count, which
// matters where writeText skips blanks after a wrap.
static bool isBlank(char c)
{
    unsigned char u = (unsigned char)c;
    return u < 128 && std::isspace(u);
}

PANEL::PANEL(int width, int height, bool history)
    : myLines(nullptr), myX(0), myY(0), myWidth(0), myHeight(0), myCursorRow(0), myCursorCol(0),
      myIndent(0), myRightMargin(1), myAttrs(nullptr), myBorder(false), myBorderAttr(ATTR_NORMAL),
      myBorderChar(' '), myTransparent(false), myCurAttr(ATTR_LIGHTGREY), myHasHistory(history),
      myHistoryLimit(0), myHistoryDropped(0), myMorePending(false), myReleasing(false),
      myWritingMore(false)
{
    // resize needs myLines null here, so that it copies no old rows and freeLines returns at once.
    // It also needs myCurAttr set, because new cells take that colour.
    resize(width, height);
    myCursorRow = 0;
    myCursorCol = 0;
}

PANEL::~PANEL()
{
    freeLines();
    clearHistory();
    for (int i = 0; i < myHeld.entries(); i++)
        std::free(myHeld(i).myText);
}

// Rows are zero-filled, so each starts as an empty string. The arrays have at least one element
// even for a panel of height or width zero.
void PANEL::allocLines(int width, int height, char **&lines, int **&attrs) const
{
    lines = new char *[height > 0 ? height : 1];
    attrs = new int *[height > 0 ? height : 1];
    for (int r = 0; r < height; r++) {
        lines[r] = new char[width + ROW_SLACK];
        std::memset(lines[r], 0, width + ROW_SLACK);
        attrs[r] = new int[width > 0 ? width : 1];
        for (int c = 0; c < width; c++)
            attrs[r][c] = myCurAttr;
    }
}

// Walks the rows by myHeight, so it must run before myHeight takes a new value.
void PANEL::freeLines()
{
    if (!myLines)
        return;
    for (int r = 0; r < myHeight; r++) {
        delete[] myLines[r];
        delete[] myAttrs[r];
    }
    delete[] myLines;
    delete[] myAttrs;
    myLines = nullptr;
    myAttrs = nullptr;
}

void PANEL::resize(int width, int height)
{
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    myLock.lock();
    char **lines;
    int **attrs;
    allocLines(width, height, lines, attrs);
    if (myLines) {
        int keepRows = height < myHeight ? height : myHeight;
        int keepCols = width < myWidth ? width : myWidth;
        for (int r = 0; r < keepRows; r++) {
            // The new row is already zeroed, so a shorter old row stays terminated. The explicit
            // zero after it covers a row cut at keepCols.
            std::strncpy(lines[r], myLines[r], keepCols);
            lines[r][keepCols] = 0;
            for (int c = 0; c < keepCols; c++)
                attrs[r][c] = myAttrs[r][c];
        }
    }
    freeLines();
    myLines = lines;
    myAttrs = attrs;
    myWidth = width;
    myHeight = height;
    // Kept history rows are buffers of the old width, and scrollDown copies myWidth + ROW_SLACK
    // bytes out of them. Keeping them across a widening would make it read past their end.
    clearHistory();
    // Clamping to the last cell comes first and to zero second, so a panel of size zero ends with
    // the cursor at 0 and not at -1.
    if (myCursorCol > myWidth - 1)
        myCursorCol = myWidth - 1;
    if (myCursorRow > myHeight - 1)
        myCursorRow = myHeight - 1;
    if (myCursorCol < 0)
        myCursorCol = 0;
    if (myCursorRow < 0)
        myCursorRow = 0;
    myLock.unlock();
}

void PANEL::shrinkToFit()
{
    myLock.lock();
    // The rows in use: those above the cursor, and the cursor's row when it holds text.
    int used = myCursorRow;
    if (myHeight > 0 && myCursorRow < myHeight && myLines[myCursorRow][0])
        used++;
    // An empty panel keeps its size, as does one already full.
    if (used >= 1 && used < myHeight) {
        int oldHeight = myHeight;
        resize(myWidth, used);
        // Half of the rows given up go above the text: a panel of 20 rows with 6 used moves down
        // by (20 - 6) / 2 = 7.
        move(myX, myY + (oldHeight - used) / 2);
    }
    myLock.unlock();
}

void PANEL::move(int x, int y)
{
    myLock.lock();
    myX = x;
    myY = y;
    myLock.unlock();
}

void PANEL::setIndent(int indent)
{
    myLock.lock();
    // The change waits its turn in the queue, so that text held before it still wraps with the old
    // indent.
    if (myMorePending && !myReleasing) {
        holdBack(HELD_INDENT, indent, nullptr);
    } else {
        myIndent = indent < 0 ? 0 : indent;
    }
    myLock.unlock();
}

void PANEL::setRigthMargin(int margin)
{
    myLock.lock();
    myRightMargin = margin < 0 ? 0 : margin;
    myLock.unlock();
}

void PANEL::setBorder(bool on, unsigned char ch, ATTR_NAMES attr)
{
    myLock.lock();
    myBorder = on;
    myBorderChar = ch;
    myBorderAttr = attr;
    myLock.unlock();
}

void PANEL::setTransparent(bool transparent)
{
    myLock.lock();
    myTransparent = transparent;
    myLock.unlock();
}

void PANEL::setAttr(ATTR_NAMES attr)
{
    myLock.lock();
    myCurAttr = attr;
    for (int r = 0; r < myHeight; r++)
        for (int c = 0; c < myWidth; c++)
            myAttrs[r][c] = attr;
    myLock.unlock();
}

void PANEL::setCurrentAttr(ATTR_NAMES attr)
{
    myLock.lock();
    myCurAttr = attr;
    myLock.unlock();
}

ATTR_NAMES PANEL::getCurrentAttr() const
{
    myLock.lock();
    ATTR_NAMES attr = myCurAttr;
    myLock.unlock();
    return attr;
}

// Changes colours only and leaves the text alone. The rectangle is clipped to the panel, so it may
// start at negative coordinates or reach past the edges.
void PANEL::fillRect(int x, int y, int w, int h, ATTR_NAMES attr)
{
    myLock.lock();
    for (int r = y < 0 ? 0 : y; r < y + h && r < myHeight; r++)
        for (int c = x < 0 ? 0 : x; c < x + w && c < myWidth; c++)
            myAttrs[r][c] = attr;
    myLock.unlock();
}

//
// Writing
//

void PANEL::clearRow(int row)
{
    // The slack is wiped too, since scrolling copies whole row buffers. Cells take the current
    // colour, so a colour meant for the cleared row must be set beforehand.
    std::memset(myLines[row], 0, myWidth + ROW_SLACK);
    for (int c = 0; c < myWidth; c++)
        myAttrs[row][c] = myCurAttr;
}

// Writes one character at the cursor without wrapping; callers check the column first. A gap
// between the row's end and the cursor is filled with spaces, because a zero there would hide what
// follows. The terminator moves only when writing at or past the end, so overwriting inside a row
// keeps its tail.
void PANEL::putChar(char c)
{
    char *line = myLines[myCursorRow];
    int len = (int)std::strlen(line);
    for (int i = len; i < myCursorCol; i++)
        line[i] = ' ';
    if (myCursorCol >= len)
        line[myCursorCol + 1] = 0;
    line[myCursorCol] = c;
    // The text buffer has slack beyond the width, but the colour row has none.
    if (myCursorCol < myWidth)
        myAttrs[myCursorRow][myCursorCol] = myCurAttr;
    myCursorCol++;
}

// The indent never takes a row's last free column: an indent as wide as the panel would leave no
// room for text, and every wrap would start another row as full as the last.
void PANEL::writeIndent()
{
    int limit = wrapColumn();
    for (int i = 0; i < myIndent && myCursorCol < limit - 1; i++)
        putChar(' ');
}

// The first column that text may not use: width 40 with right margin 1 gives 39. An indent of 45
// raises that to 46, and the last test brings it back to 40.
int PANEL::wrapColumn() const
{
    int limit = myWidth - myRightMargin;
    if (limit > myWidth)
        limit = myWidth;
    // A row always takes at least one character after its indent, or wrapping could not end.
    if (limit < myIndent + 1)
        limit = myIndent + 1;
    if (limit > myWidth)
        limit = myWidth;
    return limit;
}

void PANEL::doNewLine()
{
    if (myHeight <= 0)
        return;
    myCursorCol = 0;
    // scrollUp moves the cursor up along with its text, so the increment below lands on the bottom
    // row again: in 5 rows, 4 becomes 3 and then 4. In a panel of one row the cursor cannot move
    // up, and the clamp after the increment returns it to 0.
    if (myCursorRow + 1 >= myHeight)
        scrollUp();
    myCursorRow++;
    if (myCursorRow >= myHeight)
        myCursorRow = myHeight - 1;
    writeIndent();
}

void PANEL::newLine()
{
    myLock.lock();
    if (myMorePending && !myReleasing)
        holdBack(HELD_NEWLINE, 0, nullptr);
    else
        doNewLine();
    myLock.unlock();
}

void PANEL::newLineIfStarted()
{
    myLock.lock();
    if (myMorePending && !myReleasing)
        holdBack(HELD_NEWLINEIFSTARTED, 0, nullptr);
    else if (myCursorCol != 0)
        doNewLine();
    myLock.unlock();
}

// The text is copied because the caller's buffer may be gone by the time the queue is replayed.
// The entry owns that copy until releaseHeldText or dropHeld frees it.
void PANEL::holdBack(HELD_OP op, int value, const char *text)
{
    HELD held(op);
    held.myValue = value;
    held.myText = text ? copyText(text) : nullptr;
    myHeld.append(held);
}

// False during a release even on the interface thread, so a further pause is queued rather than
// waited for while the held writes are being replayed.
bool PANEL::pausesHere() const
{
    return !myReleasing && gfx_isInterfaceThread();
}

// Returns false when the rest of the text has been held back behind a pause.
bool PANEL::startNewLine(int &linesSoFar, const char *rest)
{
    doNewLine();
    // The pause's own line never pauses; with three rows or fewer it would fill the panel.
    if (myWritingMore || myHeight <= 3 || linesSoFar < myHeight - 2)
        return true;
    // The count starts afresh for the next page. With 10 rows a pause comes once 8 lines have been
    // started.
    linesSoFar = 0;
    if (pausesHere()) {
        if (awaitKey() == 27 && myEscapeEnds) {
            // The rest is neither written nor held back; the flag lets the caller tell this from a
            // text that ran to its end.
            myTextEnded = true;
            return false;
        }
        return true;
    }
    writeMore();
    myMorePending = true;
    // Writes that arrive later are appended behind this remainder, which keeps the order of the
    // sentences.
    if (*rest)
        holdBack(HELD_TEXT, 0, rest);
    return false;
}

std::string panel_colour(ATTR_NAMES attr)
{
    std::string mark(1, PANEL_COLOUR);
    // Adding 1 keeps attribute 0 from becoming a zero byte, which would end the text early.
    // writeText subtracts it again.
    mark += (char)(attr + 1);
    return mark;
}

void PANEL::writeText(const char *text, int linesSoFar)
{
    if (myHeight <= 0 || myWidth <= 0)
        return;
    // Colour marks last only for this call's text.
    ATTR_NAMES startAttr = myCurAttr;
    // Where this call's text began on the current row, in the row and in the text, and for each
    // column written since, the text it came from and its colour: a wrap goes back to them.
    int textStart = myCursorCol;
    const char *rowText = text;
    ATTR_NAMES rowAttr = myCurAttr;
    std::vector<const char *> from(myWidth + ROW_SLACK + 1, nullptr);
    std::vector<ATTR_NAMES> fromAttr(myWidth + ROW_SLACK + 1, myCurAttr);
    const char *p = text;
    while (*p) {
        if (*p == PANEL_COLOUR) {
            unsigned char a = (unsigned char)p[1];
            if (a >= 1 && a <= NUM_ATTRS)
                myCurAttr = (ATTR_NAMES)(a - 1);
            // A mark cut off at the end of the text advances by one byte only, so that p does not
            // step over the terminating zero.
            p += p[1] ? 2 : 1;
            continue;
        }
        if (*p == PANEL_COLOUREND) {
            myCurAttr = startAttr;
            p++;
            continue;
        }
        if (*p == '\n') {
            // Ends the row at the cursor, dropping whatever an earlier write left to the right of
            // it.
            myLines[myCursorRow][myCursorCol] = 0;
            linesSoFar++;
            p++;
            if (!startNewLine(linesSoFar, p)) {
                myCurAttr = startAttr;
                return;
            }
            textStart = myCursorCol;
            rowText = p;
            rowAttr = myCurAttr;
            continue;
        }
        int limit = wrapColumn();
        // The row is full. With a limit of 9, "hello brave" has put "bra" in columns 6 to 8 when
        // 'v' arrives: the search finds the blank in column 5, the row is cut there to "hello",
        // and reading resumes at that blank, which is skipped, so "brave" starts the next row.
        if (myCursorCol >= limit) {
            char *line = myLines[myCursorRow];
            const char *resume = p;
            int cut = myCursorCol;
            if (!isBlank(*p)) {
                int blank = -1;
                // Stops at textStart, because from[] knows only the columns this call has written
                // and earlier text cannot be read again.
                for (int c = myCursorCol - 1; c >= textStart; c--) {
                    if (isBlank(line[c])) {
                        blank = c;
                        break;
                    }
                }
                // Without a blank, a word that began at the row's start is split at the edge,
                // since a new row would offer no more room. One that began further right moves to
                // the next row whole.
                if (blank >= 0) {
                    cut = blank;
                } else if (textStart <= myIndent) {
                    cut = myCursorCol;
                } else {
                    cut = textStart;
                }
                if (cut == textStart) {
                    // Going back in the text also means going back to the colour in force there;
                    // marks passed since then are read again.
                    resume = rowText;
                    myCurAttr = rowAttr;
                } else if (cut < myCursorCol) {
                    resume = from[cut];
                    myCurAttr = fromAttr[cut];
                }
            }
            line[cut] = 0;
            // Blanks at the break are swallowed, a newline among them included, so a full row
            // ending in a space and a newline gives one new row and not two.
            while (isBlank(*resume))
                resume++;
            p = resume;
            linesSoFar++;
            if (!startNewLine(linesSoFar, p)) {
                myCurAttr = startAttr;
                return;
            }
            textStart = myCursorCol;
            rowText = p;
            rowAttr = myCurAttr;
            continue;
        }
        if (myCursorCol < (int)from.size()) {
            from[myCursorCol] = p;
            fromAttr[myCursorCol] = myCurAttr;
        }
        putChar(*p);
        p++;
    }
    // Colours set by marks end with the text, whatever way it is left.
    myCurAttr = startAttr;
}

void PANEL::appendText(const char *text, int linesSoFar)
{
    if (!text)
        return;
    myLock.lock();
    if (myMorePending && !myReleasing)
        holdBack(HELD_TEXT, 0, text);
    else
        writeText(text, linesSoFar);
    myLock.unlock();
}

void PANEL::setCurrentLine(const char *text)
{
    myLock.lock();
    if (myHeight > 0) {
        clearRow(myCursorRow);
        myCursorCol = 0;
    }
    myLock.unlock();
    appendText(text);
}

void PANEL::dropHeld()
{
    for (int i = 0; i < myHeld.entries(); i++)
        std::free(myHeld(i).myText);
    myHeld.clear();
    myMorePending = false;
}

void PANEL::clear()
{
    myLock.lock();
    // Clearing also forgets a pause that is still waiting, together with the writes behind it, and
    // the note that Escape ended the text.
    myTextEnded = false;
    dropHeld();
    for (int r = 0; r < myHeight; r++)
        clearRow(r);
    myCursorRow = 0;
    myCursorCol = 0;
    if (myHeight > 0)
        writeIndent();
    myLock.unlock();
}

// The top row's buffers are reused for the new bottom row, so only the history copy is allocated.
// The history keeps text without colours.
void PANEL::scrollUp()
{
    myLock.lock();
    if (myHeight > 0) {
        if (myHasHistory) {
            char *copy = new char[myWidth + ROW_SLACK];
            std::memcpy(copy, myLines[0], myWidth + ROW_SLACK);
            keepInHistory(copy);
        }
        char *top = myLines[0];
        int *topAttrs = myAttrs[0];
        for (int r = 0; r < myHeight - 1; r++) {
            myLines[r] = myLines[r + 1];
            myAttrs[r] = myAttrs[r + 1];
        }
        myLines[myHeight - 1] = top;
        myAttrs[myHeight - 1] = topAttrs;
        clearRow(myHeight - 1);
        if (myCursorRow > 0)
            myCursorRow--;
    }
    myLock.unlock();
}

// The bottom row's text is lost. The row that comes in at the top is the newest history line, in
// the current colour, or an empty row when there is no history.
void PANEL::scrollDown()
{
    myLock.lock();
    if (myHeight > 0) {
        char *bottom = myLines[myHeight - 1];
        int *bottomAttrs = myAttrs[myHeight - 1];
        for (int r = myHeight - 1; r > 0; r--) {
            myLines[r] = myLines[r - 1];
            myAttrs[r] = myAttrs[r - 1];
        }
        myLines[0] = bottom;
        myAttrs[0] = bottomAttrs;
        clearRow(0);
        int n = myHistory.entries();
        if (n > 0) {
            char *last = myHistory(n - 1);
            std::memcpy(myLines[0], last, myWidth + ROW_SLACK);
            delete[] last;
            myHistory.removeAt(n - 1);
        }
        if (myCursorRow < myHeight - 1)
            myCursorRow++;
    }
    myLock.unlock();
}

// The pause stands alone on the fresh row the text has reached; once the key has come it is
// wiped, and the text goes on in its place.
void PANEL::writeMore()
{
    myWritingMore = true;
    writeText("-- MORE --", 0);
    myWritingMore = false;
}

void PANEL::eraseMore()
{
    if (myHeight <= 0)
        return;
    clearRow(myCursorRow);
    myCursorCol = 0;
    writeIndent();
}

int PANEL::awaitKey()
{
    myLock.lock();
    writeMore();
    myLock.unlock();
    int key = gfx_awaitKeyRedrawing();
    myLock.lock();
    eraseMore();
    myLock.unlock();
    return key;
}

void PANEL::getString(const char *prompt, char *buf, int maxlen)
{
    // The caller reads the buffer even when the prompt leaves no room to type.
    if (maxlen > 0)
        buf[0] = 0;
    editString(prompt, buf, maxlen, getCurrentAttr());
}

bool PANEL::editString(const char *prompt, char *buf, int maxlen, ATTR_NAMES offeredAttr)
{
    appendText(prompt);
    // The prompt has to be on the screen before the entry starts. Only after appending it is the
    // cursor where typing begins, as the prompt may have wrapped or scrolled.
    gfx_redrawScreen();
    myLock.lock();
    int sx = myX + myCursorCol;
    int sy = myY + myCursorRow;
    ATTR_NAMES attr = getCellAttr(myCursorRow, myCursorCol);
    int room = myWidth - myCursorCol;
    myLock.unlock();
    // The entry stays on one row: it gets at most the columns left between the cursor and the
    // panel's edge.
    if (maxlen > room)
        maxlen = room;
    if (maxlen <= 0) {
        newLine();
        return true;
    }
    bool entered = gfx_editString(sx, sy, attr, buf[0] ? offeredAttr : attr, buf, maxlen);
    // What was typed becomes part of the panel's text, so that later redraws show it.
    appendText(buf);
    newLine();
    return entered;
}

bool PANEL::isMorePending() const
{
    myLock.lock();
    bool pending = myMorePending;
    myLock.unlock();
    return pending;
}

// Replays the held writes under one lock. The pending flag is cleared first, so finding it set
// again in the loop means that a replayed text has reached a new pause.
void PANEL::releaseHeldText()
{
    myLock.lock();
    if (myMorePending) {
        myMorePending = false;
        myReleasing = true;
        eraseMore();
        // The entries are copied with their text pointers, and ownership goes along: each one is
        // either queued again or freed below, never both. The queue is emptied first because a new
        // pause puts its own remainder at the front.
        PTRLIST<HELD> held = myHeld;
        myHeld.clear();
        for (int i = 0; i < held.entries(); i++) {
            HELD op = held(i);
            if (myMorePending) {
                // A further pause: what follows waits behind it, in the same order.
                myHeld.append(op);
                continue;
            }
            switch (op.myOp) {
            case HELD_TEXT: writeText(op.myText, 0); break;
            case HELD_NEWLINE: doNewLine(); break;
            case HELD_NEWLINEIFSTARTED:
                if (myCursorCol != 0)
                    doNewLine();
                break;
            case HELD_INDENT: myIndent = op.myValue; break;
            }
            // Right even when this text paused halfway, because holdBack made its own copy of the
            // remainder.
            std::free(op.myText);
        }
        myReleasing = false;
    }
    myLock.unlock();
}

void PANEL::resumeAfterMore()
{
    while (isMorePending()) {
        // A zero key leaves the pause pending and the held writes in place.
        if (!gfx_awaitKeyRedrawing())
            return;
        releaseHeldText();
    }
}

//
// Drawing
//

void PANEL::redraw()
{
    myLock.lock();
    for (int r = 0; r < myHeight; r++) {
        int sy = myY + r;
        if (sy < 0 || sy > 49)
            continue;
        const char *line = myLines[r];
        int c = 0;
        for (; c < myWidth && line[c]; c++)
            gfx_printchar(myX + c, sy, (unsigned char)line[c], (ATTR_NAMES)myAttrs[r][c]);
        // A transparent panel draws nothing beyond the end of each row's text, so what is already
        // on the console there stays visible.
        if (!myTransparent) {
            for (; c < myWidth; c++)
                gfx_printchar(myX + c, sy, ' ', (ATTR_NAMES)myAttrs[r][c]);
        }
    }
    if (myBorder)
        gfx_drawRing(myX, myY, myWidth, myHeight, myBorderChar, myBorderAttr);
    myLock.unlock();
}

// Blanks the console cells only, including the ring around the panel when it has a border; the
// text model is untouched, and redraw brings it back.
void PANEL::erase()
{
    myLock.lock();
    int ring = myBorder ? 1 : 0;
    for (int sy = myY - ring; sy < myY + myHeight + ring; sy++)
        for (int sx = myX - ring; sx < myX + myWidth + ring; sx++)
            gfx_printchar(sx, sy, ' ', ATTR_LIGHTGREY);
    myLock.unlock();
}

//
// Reading
//

int PANEL::getCursorRow() const
{
    myLock.lock();
    int row = myCursorRow;
    myLock.unlock();
    return row;
}

int PANEL::getCursorCol() const
{
    myLock.lock();
    int col = myCursorCol;
    myLock.unlock();
    return col;
}

std::string PANEL::getLine(int row) const
{
    myLock.lock();
    std::string line = (row >= 0 && row < myHeight) ? myLines[row] : "";
    myLock.unlock();
    return line;
}

ATTR_NAMES PANEL::getCellAttr(int row, int col) const
{
    myLock.lock();
    // The fallback matters to editString: with no right margin the cursor can stand one column
    // past the last cell.
    ATTR_NAMES attr = myCurAttr;
    if (row >= 0 && row < myHeight && col >= 0 && col < myWidth)
        attr = (ATTR_NAMES)myAttrs[row][col];
    myLock.unlock();
    return attr;
}
