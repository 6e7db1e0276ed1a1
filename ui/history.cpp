/*
 * Shows the message log in the shared pop-up panel. history_show copies the log once, then loops:
 * fill draws the window from the top line, a key is read, and history_scroll turns it into a new
 * top. Messages that arrive while the window is open are therefore not in it until it is opened
 * again.
 */
#include "ui/history.h"

#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/inventory.h"
#include "ui/mouse.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "ui/worldscreen.h"

namespace
{

// The pop-up panel while it shows the history: a title row, then the lines.
const int HISTORY_X = 15, HISTORY_Y = 1;
const int HISTORY_WIDTH = 50, HISTORY_HEIGHT = 48;
// Rows: the title, a blank, the lines, a blank and the keys.
const int HISTORY_VISIBLE = HISTORY_HEIGHT - 4;
const int HISTORY_WHEELSTEP = 3;

void fill(const std::vector<std::string> &lines, int top)
{
    glbPopUp->clear();
    glbPopUp->setCurrentAttr(ATTR_WHITE);
    int last =
        top + HISTORY_VISIBLE < (int)lines.size() ? top + HISTORY_VISIBLE : (int)lines.size();
    BUF title;
    title.sprintf("Message history: lines %d-%d of %d", lines.empty() ? 0 : top + 1, last,
                  (int)lines.size());
    glbPopUp->appendText(title.buffer());
    glbPopUp->newLine();
    glbPopUp->setCurrentAttr(ATTR_LIGHTGREY);
    // Runs over all 44 rows even when the log is shorter, so the row of keys stays at the bottom.
    for (int i = top; i < HISTORY_VISIBLE + top; i++) {
        glbPopUp->newLine();
        if (i < last)
            glbPopUp->appendText(lines[i].c_str());
    }
    glbPopUp->newLine();
    glbPopUp->newLine();
    glbPopUp->setCurrentAttr(ATTR_WHITE);
    glbPopUp->appendText("[Up] [Down] [PgUp] [PgDn] [Home] [End]  [Esc]");
}

}  // namespace

std::vector<std::string> history_lines()
{
    std::vector<std::string> lines;
    if (!glbMessagePanel)
        return lines;
    // One lock spans both loops, so that no line moves from the panel into the history between
    // them and gets missed.
    glbMsgLock.lock();
    for (int i = 0; i < glbMessagePanel->numHistoryLines(); i++)
        lines.push_back(glbMessagePanel->getHistory(i));
    for (int row = 0; row <= glbMessagePanel->getCursorRow(); row++)
        lines.push_back(glbMessagePanel->getLine(row));
    glbMsgLock.unlock();
    return lines;
}

int history_gameStart()
{
    int line = msg_gamestartline();
    if (line < 0 || !glbMessagePanel)
        return -1;
    // Turns a line number into an index: divider 120 with oldest 100 is index 20, and a negative
    // result means the divider is no longer held.
    int index = line - glbMessagePanel->getOldestHistoryLine();
    return index >= 0 ? index : -1;
}

int history_scroll(int key, int top, int count, int visible, int newest)
{
    int last = count > visible ? count - visible : 0;
    // With 100 lines and 44 rows the last page starts at 56; a divider at 80 moves that limit to
    // 80, leaving blank rows below the log's end.
    if (newest > last && newest < count)
        last = newest;
    int next;
    switch (key) {
    case GFX_KEYUP:
    case 'k':
    case '8': next = top - 1; break;
    case GFX_KEYDOWN:
    case 'j':
    case '2': next = top + 1; break;
    case GFX_KEYWHEELUP: next = top - HISTORY_WHEELSTEP; break;
    case GFX_KEYWHEELDOWN: next = top + HISTORY_WHEELSTEP; break;
    case GFX_KEYPAGEUP: next = top - visible; break;
    case GFX_KEYPAGEDOWN: next = top + visible; break;
    case GFX_KEYHOME: next = 0; break;
    case GFX_KEYEND: next = last; break;
    default: return -1;
    }
    // Steps may overshoot and are pulled back here, so a scrolling key never yields a negative top
    // and -1 stays free for other keys.
    if (next > last)
        next = last;
    if (next < 0)
        next = 0;
    return next;
}

void history_show()
{
    if (!glbPopUp)
        return;
    std::vector<std::string> lines = history_lines();
    int newest = history_gameStart();
    if (newest < 0)
        newest = 0;
    // Opens on the end of the log, or on this game's divider when this game fills less than
    // the window.
    int top = history_scroll(GFX_KEYEND, 0, (int)lines.size(), HISTORY_VISIBLE, newest);
    glbPopUp->resize(HISTORY_WIDTH, HISTORY_HEIGHT);
    glbPopUp->move(HISTORY_X, HISTORY_Y);
    glbPopUpActive = true;
    while (!gfx_isWindowClosed()) {
        fill(lines, top);
        redrawWorld();
        int key = gfx_getInput(false);
        if (key == 27 || key == GFX_KEYCTRLP)
            break;
        if (key == GFX_KEYMOUSECLICK && !mouse_onPanel(glbPopUp, gfx_mouseX(), gfx_mouseY()))
            break;
        int next = history_scroll(key, top, (int)lines.size(), HISTORY_VISIBLE, newest);
        if (next >= 0)
            top = next;
    }
    // Every way out of the loop comes through here, which gives up the history's tall shape before
    // the last redraw.
    glbPopUpActive = false;
    glbPopUp->clear();
    glbPopUp->erase();
    glbPopUp->resize(50, 30);
    glbPopUp->move(15, 10);
    redrawWorld();
}
