/*
 * Builds the one-line summary of hit points, turn and forge jobs, and paints it on the world
 * screen. Drawing first asks the ledger for an ending; without one it takes the avatar's figures
 * and the sorted forge turns and picks the widest wording that fits. The plain-text variant shares
 * that choice of wording, so both agree. No state is kept between calls: each draw reads the map
 * afresh.
 */
#include "ui/statusline.h"

#include <algorithm>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/ptrlist.h"
#include "ui/gfxengine.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/speed.h"

namespace
{

ATTR_NAMES healthAttr(int hp, int maxhp)
{
    // Multiplying instead of dividing avoids rounding, and the wide type keeps the product from
    // overflowing. With a maximum of 50, 12 is red (48 < 50), 13 to 24 yellow, and 25 already
    // white.
    if ((long long)hp * 4 < maxhp)
        return ATTR_RED;
    if ((long long)hp * 2 < maxhp)
        return ATTR_YELLOW;
    return ATTR_WHITE;
}

struct PART
{
    std::string myText;
    ATTR_NAMES myAttr;
};

// The forges' part: "Forge 120", "Forges 120,340", "Forges 120 +2"; compact "F120", "F120,340",
// "F120+2"; `shown` of them at most, the rest counted.
std::string forgePart(const std::vector<int> &forges, bool compact, size_t shown)
{
    std::string text = compact ? "F" : forges.size() > 1 ? "Forges " : "Forge ";
    // Past the limit only the first entry is listed, so the caller must pass the soonest first.
    // Three forges with `shown` 2 give one number and "+2".
    size_t listed = forges.size() <= shown ? forges.size() : 1;
    for (size_t i = 0; i < listed; i++)
        text += (i ? "," : "") + std::to_string(forges[i]);
    if (listed < forges.size())
        text += (compact ? "+" : " +") + std::to_string(forges.size() - listed);
    return text;
}

// The parts of the line in the widest form that fits, each with its colour.
int buildParts(int hp, int maxhp, int turn, const std::vector<int> &forges, PART parts[3])
{
    const int FORMS = 5;
    // Each form is shorter than or as long as the one before. For 37/50, turn 812 and one forge at
    // 120 the first two need 29 and 27 columns; the third, "HP 37/50 T812 Forge 120", takes 23 and
    // is used.
    for (int form = 0; form < FORMS; form++) {
        const char *gap = form == 0 ? "  " : " ";
        int n = 0;
        parts[n++] = {"HP " + std::to_string(hp) + "/" + std::to_string(maxhp),
                      healthAttr(hp, maxhp)};
        parts[n++] = {gap + std::string(form >= 2 ? "T" : "Turn ") + std::to_string(turn),
                      ATTR_LIGHTGREY};
        if (!forges.empty())
            parts[n++] = {gap + forgePart(forges, form >= 3, form >= 4 ? 1 : 2), ATTR_ORANGE};
        size_t length = 0;
        for (int i = 0; i < n; i++)
            length += parts[i].myText.size();
        // The last form is returned even when too long, so callers must cut the text to the width
        // themselves.
        if (length <= (size_t)STATUSLINE_WIDTH || form == FORMS - 1)
            return n;
    }
    return 0;
}

}  // namespace

int status_turnsUntilDone(int now, int timer)
{
    if (timer < 0)
        return -1;
    // A throwaway item turns the timer into heartbeats, so the conversion stays the item's own.
    ITEM job;
    job.setTimer(timer);
    return spd_turnsforupkeeps(now, job.getHeartbeatsLeft());
}

int status_forgeTurnsLeft(MAP *map)
{
    std::vector<int> turns = status_forgeTurns(map);
    return turns.empty() ? -1 : turns[0];
}

std::vector<int> status_forgeTurns(MAP *map)
{
    std::vector<int> turns;
    if (!map)
        return turns;
    PTRLIST<MOB *> forges;
    map->getAllMobsOfType(forges, MOBTYPE_FORGE);
    for (int i = 0; i < forges.entries(); i++) {
        int left = forges(i)->getForgeTurnsLeft(map->getPublishedTurn());
        if (left >= 0)
            turns.push_back(left);
    }
    // Callers rely on this order: the first entry is taken as the soonest job.
    std::sort(turns.begin(), turns.end());
    return turns;
}

std::string status_text(int hp, int maxhp, int turn, const std::vector<int> &forges)
{
    PART parts[3];
    int n = buildParts(hp, maxhp, turn, forges, parts);
    std::string text;
    for (int i = 0; i < n; i++)
        text += parts[i].myText;
    return text.substr(0, STATUSLINE_WIDTH);
}

std::string status_endText(const MAP *map)
{
    const LEDGER &ledger = map->getLedger();
    if (!ledger.isClosed() || ledger.myEndTurn < 0)
        return std::string();
    const char *how = ledger.myEnd == LEDGER_END_DIED   ? "Died"
                      : ledger.myEnd == LEDGER_END_FLED ? "Fled"
                                                        : "Won";
    return std::string(how) + " at turn " + std::to_string(ledger.myEndTurn);
}

void status_draw(MAP *map)
{
    if (!map)
        return;
    PART parts[3];
    int n = 0;
    // A game that has ended stays at its end, whatever the world does behind it.
    std::string ended = status_endText(map);
    MOB *avatar = map->getAvatar();
    // The ending is tested before the avatar, so it shows even when there is none.
    if (!ended.empty()) {
        parts[n++] = {ended, map->getLedger().myEnd == LEDGER_END_DIED ? ATTR_RED : ATTR_LIGHTGREY};
    } else if (avatar) {
        n = buildParts(avatar->getHP(), avatar->getMaxHP(), map->getPublishedTurn(),
                       status_forgeTurns(map), parts);
    } else {
        return;
    }
    // Black on the map's side too, as beside the panels' text.
    gfx_printchar(STATUSLINE_X - 1, STATUSLINE_Y, ' ', ATTR_NORMAL);
    int x = STATUSLINE_X;
    for (int i = 0; i < n; i++)
        for (char c : parts[i].myText)
            if (x < STATUSLINE_X + STATUSLINE_WIDTH)
                gfx_printchar(x++, STATUSLINE_Y, (unsigned char)c, parts[i].myAttr);
    // Blanks up to the full width cover the map and any longer text drawn earlier.
    while (x < STATUSLINE_X + STATUSLINE_WIDTH)
        gfx_printchar(x++, STATUSLINE_Y, ' ', ATTR_NORMAL);
}
