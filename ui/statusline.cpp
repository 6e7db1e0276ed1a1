#include "ui/statusline.h"

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/ptrlist.h"
#include "ui/gfxengine.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/speed.h"

namespace
{

bool upkeepPhase(int turn)
{
    int slot = turn % 5;
    if (slot < 0)
        slot += 5;
    int phase = glbPhaseOrder[slot];
    return phase == 0 || phase == 2;
}

ATTR_NAMES healthAttr(int hp, int maxhp)
{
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

// The parts of the line in the widest form that fits, each with its colour.
int buildParts(int hp, int maxhp, int turn, int forgeLeft, PART parts[3])
{
    for (int form = 0; form < 4; form++) {
        const char *gap = form == 0 ? "  " : " ";
        int n = 0;
        parts[n++] = {"HP " + std::to_string(hp) + "/" + std::to_string(maxhp),
                      healthAttr(hp, maxhp)};
        parts[n++] = {gap + std::string(form >= 2 ? "T" : "Turn ") + std::to_string(turn),
                      ATTR_LIGHTGREY};
        if (forgeLeft >= 0)
            parts[n++] = {gap + std::string(form >= 3 ? "F" : "Forge ") +
                              std::to_string(forgeLeft),
                          ATTR_ORANGE};
        size_t length = 0;
        for (int i = 0; i < n; i++)
            length += parts[i].myText.size();
        if (length <= (size_t)STATUSLINE_WIDTH || form == 3)
            return n;
    }
    return 0;
}

}  // namespace

int status_turnsUntilDone(int now, int timer)
{
    if (timer < 0)
        return -1;
    // The job needs timer upkeep turns to count down and one more that finds it at 0.
    long long ticks = (long long)timer + 1;
    // Every five turns hold three upkeep turns; walk the last, partial cycle turn by turn.
    long long turns = (ticks - 1) / 3 * 5;
    ticks -= (ticks - 1) / 3 * 3;
    long long t = now + turns;
    for (;;) {
        turns++;
        if (upkeepPhase((int)(t % 5)) && --ticks == 0)
            break;
        t++;
    }
    return turns > 0x7fffffff ? 0x7fffffff : (int)turns;
}

int status_forgeTurnsLeft(MAP *map)
{
    if (!map)
        return -1;
    PTRLIST<MOB *> forges;
    map->getRoomMobsOfType(forges, MOBTYPE_FORGE);
    int best = -1;
    for (int i = 0; i < forges.entries(); i++) {
        MOB *forge = forges(i);
        // A forge off the map or destroyed takes no upkeep turns.
        if (forge->getHP() <= 0 || !forge->getPos().valid())
            continue;
        ITEM *job = forge->lookupItem(ITEM_WORKING);
        if (!job)
            continue;
        int left = status_turnsUntilDone(map->getPublishedTurn(), job->getTimer());
        if (left >= 0 && (best < 0 || left < best))
            best = left;
    }
    return best;
}

std::string status_text(int hp, int maxhp, int turn, int forgeLeft)
{
    PART parts[3];
    int n = buildParts(hp, maxhp, turn, forgeLeft, parts);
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
    if (!ended.empty()) {
        parts[n++] = {ended, map->getLedger().myEnd == LEDGER_END_DIED ? ATTR_RED : ATTR_LIGHTGREY};
    } else if (avatar) {
        n = buildParts(avatar->getHP(), avatar->getMaxHP(), map->getPublishedTurn(),
                       status_forgeTurnsLeft(map), parts);
    } else {
        return;
    }
    int x = STATUSLINE_X;
    for (int i = 0; i < n; i++)
        for (char c : parts[i].myText)
            if (x < STATUSLINE_X + STATUSLINE_WIDTH)
                gfx_printchar(x++, STATUSLINE_Y, (unsigned char)c, parts[i].myAttr);
    while (x < STATUSLINE_X + STATUSLINE_WIDTH)
        gfx_printchar(x++, STATUSLINE_Y, ' ', ATTR_NORMAL);
}
