// Creatures talk: villagers advertise their trades over their heads, a villager struck by the
// avatar yells and rouses everyone in earshot, and the avatar chats with the people it bumps
// into, which opens their shops, and checks on its forge.

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "world/map.h"
#include "world/report.h"
#include "world/requests.h"
#include "world/speed.h"

namespace
{

// The lines of each kind of yell; a line listed twice is twice as likely.
const char *theYellKeepOut[] = {"Keep out!", "Away!", "Leave!", "No Farther!", nullptr};
const char *theYellMurderer[] = {"Killer!", "Murderer!", nullptr};
const char *theYellInvader[] = {"Invader!", "ALARM!", "ALARM!", "Code Yellow!", nullptr};
const char *theYellKill[] = {"Kill it now!", "Code Gold!", "Kill!", "Eviscerate It!",
                             "Kill!",        "Kill!",      nullptr};
const char *theYellHunt[] = {"No Mercy!", "Code Blood!", "Hunt It Down!", nullptr};
const char *theYellSighted[] = {"It's here!", "Foe Sighted!", "Over here!", "I see it!", nullptr};
const char *theYellLocated[] = {"It's there!", "Foe Located!", "Over there!", nullptr};
const char *theYellTaunt[] = {"Coward!", "You Flea!", "Mendicant!", "Wimp!",
                              "Fool!",   "Urchin!",   nullptr};
const char *theYellVictory[] = {"Victory!", "The @ is dead!", "Huzzah!",
                                "Hooray!",  "Gold!",          nullptr};
const char *theYellArchers[] = {"Far Threat!", "Code Bow!", "Incoming!", "Archers!", nullptr};

const char **const theYellLines[] = {
    // lines
    theYellKeepOut,   // YELL_KEEPOUT
    theYellMurderer,  // YELL_MURDERER
    theYellInvader,   // YELL_INVADER
    theYellKill,      // YELL_KILL
    theYellHunt,      // YELL_HUNT
    theYellSighted,   // YELL_SIGHTED
    theYellLocated,   // YELL_LOCATED
    theYellTaunt,     // YELL_TAUNT
    theYellVictory,   // YELL_VICTORY
    theYellArchers,   // YELL_ARCHERS
};
static_assert(sizeof(theYellLines) / sizeof(theYellLines[0]) == NUM_YELLS, "one row per yell");

// How the avatar hears a yell.
const char *theYellFormats[] = {"%S <yell>: \"%o\"", "%S <shout>: \"%o\"", "%S <curse>: \"%o\"",
                                nullptr};

const char *theFletcherLines[] = {"Arrows for sale!", "Bows repaired!", "Kill Foes at Range!",
                                  nullptr};
const char *theElderLines[] = {"Brave warriors needed!", "Kill orcs, make gold!",
                               "Your fame lies in yonder cave!", nullptr};
const char *theHealerLines[] = {"Rest your weary body.", "Trade gold for health!",
                                "I hate being busy.", nullptr};
const char *theSmithLines[] = {"Weapons Fixed!", "Repairs Here!", "Horses Shod!", nullptr};
const char *theMerchantLines[] = {"Ingots for sale!", "All types of metals!",
                                  "Titanium fresh from Moria!", "Expand your smithy!", nullptr};
const char *theFarmerLines[] = {"Don't step on my wheat!", "Stop trampling!", "Watch your step!",
                                "Too many strangers about.", nullptr};

// What the villagers cry while the orcs invade.
const char *thePanicLines[] = {"Run!", "Run for your life!", "Flee while you can!", "ARRGHH!",
                               nullptr};

const char **advertisingLines(MOB_NAMES type)
{
    switch (type) {
    case MOBTYPE_FLETCHER: return theFletcherLines;
    case MOBTYPE_ELDER: return theElderLines;
    case MOBTYPE_HEALER: return theHealerLines;
    case MOBTYPE_SMITH: return theSmithLines;
    case MOBTYPE_MERCHANT: return theMerchantLines;
    case MOBTYPE_FARMER: return theFarmerLines;
    default: return nullptr;
    }
}

// At most one villager advertises per this many game turns, anywhere on the map.  The pause
// is counted in turns, never on the wall clock, so that the same game speaks the same lines.
const int SPEAK_PAUSE_TURNS = 50;

}  // namespace

const char *MOB::getYellMessage(YELL_NAMES kind)
{
    int idx = (int)kind;
    if (idx < 0 || idx >= NUM_YELLS)
        return nullptr;
    return rand_string(theYellLines[idx]);
}

bool MOB::actionYell(YELL_NAMES kind)
{
    int idx = (int)kind;
    if (idx < 0 || idx >= NUM_YELLS)
        return true;
    const char *line = getYellMessage(kind);

    // Everyone in the rooms joined to the yeller's hears it; the player only when the avatar
    // is among them.
    PTRLIST<MOB *> hearers;
    myPos.getAllConnectedRoomMobs(hearers);
    for (int i = 0; i < hearers.entries(); i++) {
        MOB *hearer = hearers(i);
        if (hearer->isAvatar()) {
            msg_format(rand_string(theYellFormats), this, line);
            doShout(line);
        }
        if (hearer != this && !hearer->isForge()) {
            hearer->myHeardYell[idx] = true;
            if (hearer->getPos().roomId() == myPos.roomId())
                hearer->myHeardYellNearby[idx] = true;
        }
    }
    return true;
}

void MOB::aiTrySpeaking()
{
    if (isAvatar())
        return;
    MAP *map = getMap();
    if (!map)
        return;
    MOB *avatar = map->getAvatar();
    if (!avatar || avatar->isDead())
        return;
    if (!(myPos.flag() & MAPFLAG_FOV) || !isFriends(avatar))
        return;
    // The last advertisement's turn lives in the world, so a saved game keeps its pace.
    int &lastSpeak = map->mySeedState.myLastSpeak;
    if (!(lastSpeak < map->getTime() - SPEAK_PAUSE_TURNS))
        return;
    if (!rand_chance(10))
        return;

    const char **lines = advertisingLines(myDefinition);
    const char *line = lines ? rand_string(lines) : nullptr;
    bool emote = false;
    if (hasItem(ITEM_SICK)) {
        line = "*cough*";
        emote = true;
    } else if (!line) {
        return;
    }
    if (map->getOrcInvasion())
        line = rand_string(thePanicLines);

    lastSpeak = map->getTime();
    if (emote)
        doEmote(line);
    else
        doShout(line);
}

bool MOB::actionChat(int dx, int dy)
{
    if (!isAvatar())
        return false;

    MOB *other = myPos.delta(dx, dy).mob();
    if (!other) {
        formatAndReport("%S <talk> to %O!", this);
        return false;
    }

    if (other->getDefinition() == MOBTYPE_FORGE) {
        formatAndReport("%S <check> your forge.");
        const PTRLIST<ITEM *> &held = other->getInventory();
        ITEM *job = other->lookupItem(ITEM_WORKING);
        if (job) {
            ITEM *work = nullptr;
            for (int i = held.entries() - 1; i >= 0 && !work; i--) {
                if (held(i) != job)
                    work = held(i);
            }
            if (work) {
                // In the turns the status line counts, not the job's own counter.
                int left = other->getForgeTurnsLeft(spd_gettime());
                BUF text;
                text.sprintf("*%s ready in %d turns*", work->getName().buffer(),
                             left >= 0 ? left : job->getTimer());
                other->doEmote(text.buffer());
            }
        } else if (held.entries()) {
            // Each chat hands over one finished piece.
            ITEM *work = held(0);
            formatAndReport("%S <remove> %O from the forge.", work);
            other->removeItem(work, true);
            work->setEquipped(false);
            addItem(work);
        } else {
            req_shopRequest(other->getUID());
        }
        return true;
    }

    MAP *map = getMap();
    if (map && map->getOrcInvasion()) {
        // The step does nothing, so the log says why as well as the bubble over the villager.
        msg_format("%S <shout>: \"%o\"", other, "Run, don't talk!");
        other->doShout("Run, don't talk!");
        return false;
    }

    formatAndReport("%S <chat> with %O.", other);
    if (other->getDefinition() == MOBTYPE_FARMER) {
        other->doShout("Cannot chat long: Work to be done!");
        other->aiRandomWalk(false, false);
    } else if (other->getDefinition() == MOBTYPE_ADVENTURER) {
        other->doShout("Fame and gold await!");
    } else {
        req_shopRequest(other->getUID());
    }
    return true;
}
