// The world's turn-level bookkeeping: the heartbeat after the creatures' turn, the orc war that
// turns the trading village into a battlefield and at last brings peace, and the square services
// that belong to the world: display events, describing, digging.

#include <cstring>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/buf.h"
#include "support/ptrlist.h"
#include "support/rand.h"
#include "world/displayevent.h"
#include "world/map.h"
#include "world/report.h"
#include "world/requests.h"
#include "world/simulator.h"
#include "world/speed.h"
#include "world/warnings.h"

void MAP::doHeartbeat()
{
    if (mySimulator)
        mySimulator->doHeartbeat(this);

    // During the invasion the village holds as many orcs as remain to be killed, arriving one a
    // turn up the stairs.  A world without stairs gets none.
    if (myOrcInvasion && myMobCount[MOBTYPE_ORC] < myNumOrcs) {
        POS stairs = getRandomTile(TILE_DOWNSTAIRS);
        if (stairs.valid() && stairs.room()->hasFreeSquare()) {
            MOB *orc = MOB::create(MOBTYPE_ORC);
            orc->move(stairs.room()->spiralSearch(stairs, 0, true), false);
            getLedger().noteOrcClimbed();
        }
    }

    ledger_noteTurn(this);
    spd_inctime();
}

void MAP::spawnOrc()
{
    myNumOrcs++;
    if (myNumOrcs > sim_difficultydef(myDifficulty).invasionorcs && !myOrcInvasion)
        triggerOrcInvasion();
}

void MAP::triggerOrcInvasion()
{
    myOrcInvasion = true;
    getLedger().noteInvasion(getTime(), myNumOrcs);

    PTRLIST<MOB *> mobs;
    getAllMobs(mobs);
    for (int i = 0; i < mobs.entries(); i++) {
        if (mobs(i)->hasFlag(MOBFLAG_CIVILISED))
            mobs(i)->setStrategy(STRATEGY_LEAVE);
    }

    if (myAvatar) {
        myAvatar->setWaiting(false);
        myAvatar->formatAndReport("%S <hear> a distant rumble.");
        // The rumble alone is easily missed: the player is told what it means and what is left
        // to do, once.
        if (myAvatar->getHP() > 0)
            req_popupText(warn_invasionNotice(myAvatar->getPos(), myNumOrcs));
    }
}

void MAP::killOrc()
{
    myNumOrcs--;
    if (myNumOrcs > 0)
        return;
    if (myNumOrcs == 0)
        getLedger().noteLastOrc(getTime());
    if (myAvatar && myNumOrcs == 0) {
        myAvatar->setWaiting(false);
        myAvatar->formatAndReport("%S <feel> a sense of peace.");
    }
    myNumOrcs = 0;
}

void POS::postEvent(int type, unsigned char symbol, ATTR_NAMES attr, const char *text) const
{
    EVENTSINK *display = myMap ? myMap->getDisplay() : nullptr;
    if (!display)
        return;

    EVENT e;
    e.mySymbol = symbol;
    e.myAttr = attr;
    e.myPos = *this;
    e.myFollowUID = -1;
    e.myTime = -1;
    e.myType = (EVENTTYPE_NAMES)type;
    e.myText = text ? strdup(text) : nullptr;
    display->postEvent(e);
}

void POS::postEvent(int type, unsigned char symbol, ATTR_NAMES attr) const
{
    postEvent(type, symbol, attr, nullptr);
}

void POS::describeSquare(bool blind) const
{
    BUF text = describeSquareText(blind);
    if (text.strlen())
        msg_report(text);
}

BUF POS::describeSquareText(bool blind) const
{
    BUF text;
    text.strcpy("");
    if (blind)
        return text;

    int t = tile();
    if (t < 0 || t >= NUM_TILES)
        t = TILE_INVALID;
    text.strcat(msg_build("You see %O.", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          glb_tiledefs[t].name)
                    .buffer());

    MOB *here = mob();
    if (here)
        text.strcat(msg_lookAt(here).buffer());

    PTRLIST<ITEM *> items;
    getAllItems(items);
    if (!items.entries())
        return text;

    text.strcat("You see ");
    for (int i = 0; i < items.entries(); i++) {
        if (i)
            text.strcat(i == items.entries() - 1 ? " and " : ", ");
        text.strcat(items(i)->getArticleName().buffer());
    }
    text.strcat(".  ");
    return text;
}

bool POS::prepSquareForDestruction() const
{
    if (!valid())
        return false;
    ROOM *r = room();
    if (myX == 0 || myX == r->getWidth() - 1 || myY == 0 || myY == r->getHeight() - 1)
        return false;

    // Walls are raised where nothing was, so a dug-out square never opens onto nothing; next to
    // a portal nothing may be destroyed.
    for (int angle = 0; angle < 8; angle++) {
        int dx, dy;
        rand_angletodir(angle, dx, dy);
        int nx = myX + dx, ny = myY + dy;
        if (r->getTile(nx, ny) == TILE_INVALID)
            r->setTile(nx, ny, TILE_WALL);
        if (r->getFlag(nx, ny) & MAPFLAG_PORTAL)
            return false;
    }
    return !(flag() & MAPFLAG_PORTAL);
}

bool POS::digSquare() const
{
    if (!(glb_tileflags(tile()) & TILEFLAG_DIGGABLE))
        return false;
    if (!prepSquareForDestruction())
        return false;
    setTile(tile() == TILE_WALL ? TILE_BROKENWALL : TILE_FLOOR);
    return true;
}
