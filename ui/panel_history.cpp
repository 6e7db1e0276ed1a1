// The panel's history: the rows that scrolled off its top, numbered in the whole log from the
// first line ever written, and the ways back into it.

#include "ui/panel.h"

#include <cstring>

// Holds the lock over the whole sweep, since other methods read rows and count under it. Each row
// was allocated by copyRow() and belongs to the history, so it must be deleted before the list is
// emptied. The entry count is added to myHistoryDropped before clear() makes it zero.
void PANEL::clearHistory()
{
    myLock.lock();
    for (int i = 0; i < myHistory.entries(); i++)
        delete[] myHistory(i);
    // Forgotten lines keep their numbers, as dropped ones do.
    myHistoryDropped += myHistory.entries();
    myHistory.clear();
    myLock.unlock();
}

// A line's number is the dropped count plus the kept rows plus its row on the panel: with 40
// dropped, 10 kept and the cursor on row 3, the answer is 53.
int PANEL::getHistoryLine() const
{
    myLock.lock();
    int line = myHistoryDropped + myHistory.entries() + myCursorRow;
    myLock.unlock();
    return line;
}

void PANEL::scrollToHistoryLine(int n)
{
    myLock.lock();
    // The distance is taken once, before scrolling changes any of its terms. A line at or below
    // the cursor gives zero or less, and nothing scrolls.
    int steps = myHistoryDropped + myHistory.entries() + myCursorRow - n;
    for (int i = 0; i < steps; i++)
        scrollDown();
    myLock.unlock();
}

void PANEL::setHistoryLimit(int lines)
{
    myLock.lock();
    myHistoryLimit = lines < 0 ? 0 : lines;
    // A limit of 0 means no limit, so nothing is dropped then. Otherwise the oldest rows go first,
    // each one raising the number of the oldest line still kept.
    while (myHistoryLimit && myHistory.entries() > myHistoryLimit) {
        delete[] myHistory(0);
        myHistory.removeAt(0);
        myHistoryDropped++;
    }
    myLock.unlock();
}

int PANEL::getOldestHistoryLine() const
{
    myLock.lock();
    int line = myHistoryDropped;
    myLock.unlock();
    return line;
}

char *PANEL::copyRow(const char *text) const
{
    // The buffer is zeroed and filled to at most one byte short of its end, so it is terminated
    // even for overlong text; a null text gives an empty row. The fixed size matters: truncateAt()
    // copies whole buffers back into the panel. The caller owns the result.
    char *copy = new char[myWidth + ROW_SLACK];
    std::memset(copy, 0, myWidth + ROW_SLACK);
    std::strncpy(copy, text ? text : "", myWidth + ROW_SLACK - 1);
    return copy;
}

// Takes ownership of the copy; callers hold the lock. One append can exceed the limit by only one
// row, so a single removal is enough.
void PANEL::keepInHistory(char *copy)
{
    myHistory.append(copy);
    if (myHistoryLimit && myHistory.entries() > myHistoryLimit) {
        delete[] myHistory(0);
        myHistory.removeAt(0);
        myHistoryDropped++;
    }
}

void PANEL::addHistoryLine(const char *text)
{
    myLock.lock();
    if (myHasHistory)
        keepInHistory(copyRow(text));
    myLock.unlock();
}

void PANEL::setLastHistoryLine(const char *text)
{
    myLock.lock();
    int n = myHistory.entries();
    if (n > 0) {
        delete[] myHistory(n - 1);
        myHistory(n - 1) = copyRow(text);
    }
    myLock.unlock();
}

// The rows are copied out before clear() wipes them. Without a history the panel is only cleared.
void PANEL::moveRowsToHistory(int rows)
{
    myLock.lock();
    for (int r = 0; r < rows && r < myHeight && myHasHistory; r++)
        keepInHistory(copyRow(myLines[r]));
    clear();
    myLock.unlock();
}

bool PANEL::truncateAt(int line, int col)
{
    myLock.lock();
    int first = myHistoryDropped + myHistory.entries();
    bool kept = !myMorePending && myHeight > 0 && col >= 0 && col < myWidth &&
                line >= myHistoryDropped && line <= first + myCursorRow;
    if (!kept) {
        myLock.unlock();
        return false;
    }
    int row = line - first;
    if (row < 0) {
        // The line has scrolled into the history: it comes back as the bottom row of as many
        // lines as are kept up to it.
        int upTo = myHistory.entries() + row;
        int n = upTo + 1 < myHeight ? upTo + 1 : myHeight;
        for (int r = 0; r < myHeight; r++)
            clearRow(r);
        int from = upTo - (n - 1);
        for (int i = 0; i < n; i++)
            std::memcpy(myLines[i], myHistory(from + i), myWidth + ROW_SLACK);
        // The restored rows and everything newer leave the history, from the back so that indexes
        // stay valid. myHistoryDropped stays as it is, so the restored line keeps its number.
        for (int i = myHistory.entries() - 1; i >= from; i--) {
            delete[] myHistory(i);
            myHistory.removeAt(i);
        }
        row = n - 1;
    }
    for (int r = row + 1; r < myHeight; r++)
        clearRow(r);
    char *text = myLines[row];
    for (int c = col; c < myWidth + ROW_SLACK; c++)
        text[c] = 0;
    for (int c = col; c < myWidth; c++)
        myAttrs[row][c] = myCurAttr;
    myCursorRow = row;
    myCursorCol = col;
    myLock.unlock();
    return true;
}

// Rows are joined without separators. The column cuts only the first line, and the cursor's row
// ends at the cursor; a line outside the kept range gives an empty string.
std::string PANEL::textSince(int line, int col) const
{
    myLock.lock();
    std::string text;
    int first = myHistoryDropped + myHistory.entries();
    if (line >= myHistoryDropped && line <= first + myCursorRow && col >= 0) {
        for (int n = line; n <= first + myCursorRow; n++) {
            std::string row = n < first ? myHistory(n - myHistoryDropped) : myLines[n - first];
            if (n == first + myCursorRow && (int)row.size() > myCursorCol)
                row.resize(myCursorCol);
            text += n == line ? (col < (int)row.size() ? row.substr(col) : "") : row;
        }
    }
    myLock.unlock();
    return text;
}

int PANEL::numHistoryLines() const
{
    myLock.lock();
    int n = myHistory.entries();
    myLock.unlock();
    return n;
}

std::string PANEL::getHistory(int idx) const
{
    myLock.lock();
    std::string line = (idx >= 0 && idx < myHistory.entries()) ? myHistory(idx) : "";
    myLock.unlock();
    return line;
}
