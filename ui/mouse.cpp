/*
 * Turns a screen cell into a description of the map square under it for the info line, and tells
 * whether a cell belongs to a panel. Cells off the display or out of sight give an empty text,
 * which clears the line.
 */
#include "ui/mouse.h"

#include "creatures/mob.h"
#include "ui/display.h"
#include "ui/gameloop.h"
#include "ui/infoline.h"
#include "ui/panel.h"
#include "world/map.h"

std::string mouse_describeCell(int sx, int sy)
{
    if (!glbDisplay || sx < glbDisplay->getX() || sy < glbDisplay->getY() ||
        sx >= glbDisplay->getX() + glbDisplay->getWidth() ||
        sy >= glbDisplay->getY() + glbDisplay->getHeight())
        return "";
    POS pos = glbDisplay->lookup(sx, sy);
    if (!pos.valid() || !(pos.flag() & MAPFLAG_FOV))
        return "";
    MOB *avatar = glbMap ? glbMap->getAvatar() : nullptr;
    bool blind = avatar && avatar->lookupItem(ITEM_BLINDED);
    BUF text = pos.describeSquareText(blind);
    std::string line = text.isstring() ? text.buffer() : "";
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

void mouse_pointAt(int sx, int sy)
{
    std::string text = mouse_describeCell(sx, sy);
    if (text.empty())
        info_clear();
    else
        info_set(text);
}

bool mouse_onPanel(const PANEL *panel, int sx, int sy)
{
    if (!panel)
        return false;
    // A margin of one cell on each side counts as the panel: at x 15 with width 50, columns 14 to
    // 65 match.
    int x0 = panel->getX() - 1, y0 = panel->getY() - 1;
    int x1 = panel->getX() + panel->getWidth(), y1 = panel->getY() + panel->getHeight();
    return sx >= x0 && sx <= x1 && sy >= y0 && sy <= y1;
}
