#include "ui/display.h"

#include <cstdlib>
#include <cstring>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/check.h"
#include "support/rand.h"
#include "world/map.h"
#include "world/scrpos.h"
#include "world/tiles.h"

// How long the view takes to fade in from white.
static const float FADE_MS = 10000.0f;

EVENT::EVENT()
    : mySymbol('!'),
      myAttr(ATTR_MAGENTA),
      myPos(),
      myFollowUID(-1),
      myTime(-1),
      myType(EVENTTYPE_NONE),
      myText(nullptr)
{
}

DISPLAY::DISPLAY(int x, int y, int width, int height)
    : myMemory(nullptr),
      myMemoryPos(nullptr),
      myYellFlags(nullptr),
      myX(x),
      myY(y),
      myWidth(width),
      myHeight(height),
      myMapId(-1),
      myScrPos(nullptr),
      myFrameWorld(nullptr),
      myFrameCentre(),
      myFrameBlind(false),
      myFadeStart(0),
      myFading(false)
{
    int cells = myWidth * myHeight;
    myMemory = new unsigned char[cells > 0 ? cells : 1];
    myMemoryPos = new POS[cells > 0 ? cells : 1];
    myYellFlags = new unsigned char[cells > 0 ? cells : 1];
    std::memset(myYellFlags, YELLSTATE_NONE, cells > 0 ? cells : 1);
    clear();
}

DISPLAY::~DISPLAY()
{
    // First, so that anything the last world posts while it goes is freed below.
    forgetFrame();
    for (int i = 0; i < myEvents.entries(); i++)
        freeEvent(myEvents(i));
    EVENT e;
    while (myEventQueue.remove(e))
        freeEvent(e);
    delete myScrPos;
    delete [] myMemory;
    delete [] myMemoryPos;
    delete [] myYellFlags;
}

void DISPLAY::freeEvent(EVENT &e)
{
    std::free(e.myText);
    e.myText = nullptr;
}

void DISPLAY::clear()
{
    for (int i = 0; i < myWidth * myHeight; i++) {
        myMemory[i] = ' ';
        myMemoryPos[i] = POS();
    }
    delete myScrPos;
    myScrPos = nullptr;
    forgetFrame();
}

void DISPLAY::forgetFrame()
{
    if (myFrameWorld)
        myFrameWorld->decRef();
    myFrameWorld = nullptr;
}

void DISPLAY::postEvent(const EVENT &event)
{
    myEventQueue.append(event);
}

POS DISPLAY::lookup(int sx, int sy) const
{
    if (!myScrPos)
        return POS();
    return myScrPos->lookup(sx - myX - myWidth / 2, sy - myY - myHeight / 2);
}

void DISPLAY::fadeFromWhite()
{
    myFading = true;
    myFadeStart = gfx_millis();
}

//
// Memory
//

void DISPLAY::note(int c, int r, unsigned char symbol, POS pos)
{
    forgetFrame();
    remember(c, r, symbol, pos);
}

void DISPLAY::remember(int c, int r, unsigned char symbol, POS pos)
{
    if (!inside(c, r))
        return;
    myMemory[c + r * myWidth] = symbol;
    myMemoryPos[c + r * myWidth] = pos;
}

unsigned char DISPLAY::recall(int c, int r) const
{
    return inside(c, r) ? myMemory[c + r * myWidth] : ' ';
}

POS DISPLAY::recallPos(int c, int r) const
{
    return inside(c, r) ? myMemoryPos[c + r * myWidth] : POS();
}

void DISPLAY::scrollMemory(int dx, int dy)
{
    forgetFrame();
    int cells = myWidth * myHeight;
    unsigned char *memory = new unsigned char[cells > 0 ? cells : 1];
    POS *memoryPos = new POS[cells > 0 ? cells : 1];
    std::memset(memory, ' ', cells > 0 ? cells : 1);
    for (int r = 0; r < myHeight; r++) {
        for (int c = 0; c < myWidth; c++) {
            if (!inside(c + dx, r + dy))
                continue;
            int to = (c + dx) + (r + dy) * myWidth;
            memory[to] = myMemory[c + r * myWidth];
            memoryPos[to] = myMemoryPos[c + r * myWidth];
        }
    }
    delete [] myMemory;
    delete [] myMemoryPos;
    myMemory = memory;
    myMemoryPos = memoryPos;
}

void DISPLAY::rotateMemory(int quarterTurns)
{
    int q = ((quarterTurns % 4) + 4) % 4;
    if (!q)
        return;
    forgetFrame();
    int cells = myWidth * myHeight;
    unsigned char *memory = new unsigned char[cells > 0 ? cells : 1];
    POS *memoryPos = new POS[cells > 0 ? cells : 1];
    int cx = myWidth / 2, cy = myHeight / 2;
    for (int r = 0; r < myHeight; r++) {
        for (int c = 0; c < myWidth; c++) {
            int u = c - cx, v = r - cy;
            int su, sv;
            switch (q) {
                case 1: su = v; sv = -u; break;
                case 2: su = -u; sv = -v; break;
                default: su = -v; sv = u; break;
            }
            memory[c + r * myWidth] = recall(cx + su, cy + sv);
            memoryPos[c + r * myWidth] = recallPos(cx + su, cy + sv);
        }
    }
    delete [] myMemory;
    delete [] myMemoryPos;
    myMemory = memory;
    myMemoryPos = memoryPos;
}

//
// One frame
//

bool DISPLAY::seesLive(POS pos, bool blind, bool isCentre) const
{
    if (!pos.valid())
        return false;
    if (blind)
        return isCentre;
    return (pos.flag() & MAPFLAG_FOV) != 0;
}

// A remembered square survives only if it is what one would reach from a visible neighbour
// today: portals may have moved since it was seen.
void DISPLAY::forgetInconsistent(bool blind)
{
    int cx = myWidth / 2, cy = myHeight / 2;
    for (int r = 0; r < myHeight; r++) {
        for (int c = 0; c < myWidth; c++) {
            POS p = myScrPos->lookup(c - cx, r - cy);
            if (!seesLive(p, blind, c == cx && r == cy))
                continue;
            for (int i = 0; i < 8; i++) {
                int dx, dy;
                rand_angletodir(i, dx, dy);
                POS remembered = recallPos(c + dx, r + dy);
                if (p.delta(0, dy).delta(dx, 0).sameSquare(remembered))
                    continue;
                if (p.delta(dx, 0).delta(0, dy).sameSquare(remembered))
                    continue;
                remember(c + dx, r + dy, ' ', POS());
            }
        }
    }
}

void DISPLAY::drawCells(bool blind, float fade)
{
    int cx = myWidth / 2, cy = myHeight / 2;
    for (int r = 0; r < myHeight; r++) {
        for (int c = 0; c < myWidth; c++) {
            int sx = myX + c, sy = myY + r;
            POS p = myScrPos->lookup(c - cx, r - cy);
            if (seesLive(p, blind, c == cx && r == cy)) {
                const TILE_DEF &tile = glb_tiledefs[p.tile()];
                remember(c, r, tile.symbol, p);
                unsigned char glyph;
                ATTR_NAMES attr;
                if (MOB *mob = p.mob()) {
                    mob->getLook(glyph, attr);
                    gfx_printchar(sx, sy, glyph, attr);
                } else if (ITEM *item = p.item()) {
                    item->getLook(glyph, attr);
                    gfx_printchar(sx, sy, glyph, attr);
                    remember(c, r, glyph, p);
                } else if (tile.flags & TILEFLAG_ROOMCOLOR) {
                    const unsigned char *rgb = p.color();
                    gfx_printchar(sx, sy, tile.symbol, rgb[0], rgb[1], rgb[2]);
                } else {
                    gfx_printchar(sx, sy, tile.symbol, tile.attr);
                }
            } else {
                gfx_printchar(sx, sy, recall(c, r), ATTR_REMEMBERED);
            }
            if (myFading)
                gfx_fadefromwhite(sx, sy, fade);
        }
    }
}

int DISPLAY::msUntilChange() const
{
    // The fade from white moves on at this many milliseconds a frame.
    const int FADE_FRAMEMS = 33;
    if (myEventQueue.entries() > 0)
        return 0;
    int now = gfx_millis();
    int soonest = myFading ? FADE_FRAMEMS : -1;
    for (int i = 0; i < myEvents.entries(); i++) {
        const EVENT &e = myEvents(i);
        int life = (e.myType & EVENTTYPE_LONG) ? EVENT_LONGLIFE : EVENT_SHORTLIFE;
        int left = e.myTime + life + 1 - now;
        if (left < 1)
            left = 1;
        if (soonest < 0 || left < soonest)
            soonest = left;
    }
    return soonest;
}

void DISPLAY::takeNewEvents(int now)
{
    EVENT e;
    while (myEventQueue.remove(e)) {
        e.myTime = now;
        myEvents.append(e);
    }
}

bool DISPLAY::eventOnView(const EVENT &e, bool blind, int &ox, int &oy) const
{
    if (!myScrPos->find(e.myPos, ox, oy))
        return false;
    int c = myWidth / 2 + ox, r = myHeight / 2 + oy;
    if (!inside(c, r))
        return false;
    return seesLive(myScrPos->lookup(ox, oy), blind, ox == 0 && oy == 0);
}

void DISPLAY::drawEvents(POS centre, bool blind, int now)
{
    MAP *map = centre.map();
    for (int i = 0; i < myEvents.entries();) {
        EVENT &e = myEvents(i);
        int life = (e.myType & EVENTTYPE_LONG) ? EVENT_LONGLIFE : EVENT_SHORTLIFE;
        if (now - e.myTime > life) {
            freeEvent(e);
            myEvents.removeAt(i);
            continue;
        }
        if (e.myFollowUID >= 0) {
            MOB *mob = map ? map->findMob(e.myFollowUID) : nullptr;
            if (!mob) {
                freeEvent(e);
                myEvents.removeAt(i);
                continue;
            }
            e.myPos = mob->getPos();
        }
        int ox, oy;
        if (!(e.myType & EVENTTYPE_TEXT) && eventOnView(e, blind, ox, oy)) {
            int sx = myX + myWidth / 2 + ox, sy = myY + myHeight / 2 + oy;
            if (e.myType & EVENTTYPE_FORE)
                gfx_printattrfore(sx, sy, e.myAttr);
            if (e.myType & EVENTTYPE_BACK)
                gfx_printattrback(sx, sy, e.myAttr);
            if (e.myType & EVENTTYPE_SYMBOL)
                gfx_printchar(sx, sy, e.mySymbol);
        }
        i++;
    }
}

void DISPLAY::layOutSpeech(bool blind)
{
    std::memset(myYellFlags, YELLSTATE_NONE, myWidth * myHeight > 0 ? myWidth * myHeight : 1);
    for (int i = myEvents.entries() - 1; i >= 0; i--) {
        const EVENT &e = myEvents(i);
        if (!(e.myType & EVENTTYPE_TEXT) || !e.myText)
            continue;
        int ox, oy;
        if (!eventOnView(e, blind, ox, oy))
            continue;
        int dx = ox < 0 ? -1 : 1;
        int dy = oy > 0 ? 1 : -1;
        drawYellMessage(myWidth / 2 + ox, myHeight / 2 + oy, dx, dy, e.myText, e.myAttr);
    }
}

void DISPLAY::display(POS centre, bool blind)
{
    MAP *map = centre.map();
    bool sameFrame = map && map == myFrameWorld && centre == myFrameCentre &&
                     blind == myFrameBlind && myScrPos;
    if (!sameFrame) {
        // Taken first: the memory's own changes below let go of the last frame's world.
        if (map)
            map->incRef();
        int mapId = map ? map->getId() : -1;
        if (!map || mapId != myMapId) {
            clear();
            myMapId = mapId;
        }

        int dx, dy;
        if (myScrPos && myScrPos->find(centre, dx, dy)) {
            POS old = myScrPos->lookup(dx, dy);
            scrollMemory(-dx, -dy);
            rotateMemory(old.angle() - centre.angle());
        } else {
            clear();
        }

        delete myScrPos;
        myScrPos = new SCRPOS(centre, (myWidth + 1) / 2, (myHeight + 1) / 2);

        forgetInconsistent(blind);

        forgetFrame();
        myFrameWorld = map;
        myFrameCentre = centre;
        myFrameBlind = blind;
    }

    int now = gfx_millis();
    float fade = 1.0f;
    if (myFading) {
        fade = (now - myFadeStart) / FADE_MS;
        if (fade > 1)
            myFading = false;
    }
    drawCells(blind, fade);

    takeNewEvents(now);
    drawEvents(centre, blind, now);
    layOutSpeech(blind);
}

//
// Speech layout
//

DISPLAY::YELL_STATE DISPLAY::yellFlag(int c, int r) const
{
    return inside(c, r) ? (YELL_STATE)myYellFlags[c + r * myWidth] : YELLSTATE_NONE;
}

void DISPLAY::setYellFlag(int c, int r, YELL_STATE state)
{
    if (inside(c, r))
        myYellFlags[c + r * myWidth] = (unsigned char)state;
}

bool DISPLAY::checkRoomForText(int c, int r, int len) const
{
    if (r < 0 || r >= myHeight)
        return true;
    int start = c - (len + 2) / 2;
    for (int k = 0; k < len + 2; k++) {
        YELL_STATE state = yellFlag(start + k, r);
        if (state == YELLSTATE_TEXT || state == YELLSTATE_MARGIN)
            return false;
    }
    return true;
}

void DISPLAY::findTextSpace(int &c, int &r, int dy, int len) const
{
    int C = c, R = r;
    for (int d = 0; d < myWidth + myHeight; d++) {
        int row = R + d * dy;
        if (row < 0 || row >= myHeight) {
            c = C;
            r = row;
            return;
        }
        for (int k = 0; k <= d; k++) {
            if (checkRoomForText(C + k, row, len)) {
                c = C + k;
                r = row;
                return;
            }
            if (checkRoomForText(C - k, row, len)) {
                c = C - k;
                r = row;
                return;
            }
        }
        for (int j = 0; j <= d; j++) {
            int down = R + j;
            if (down < 0 || down >= myHeight) {
                c = C + d;
                r = down;
                return;
            }
            if (checkRoomForText(C + d, down, len)) {
                c = C + d;
                r = down;
                return;
            }
            if (checkRoomForText(C - d, down, len)) {
                c = C - d;
                r = down;
                return;
            }
        }
    }
    KB_ASSERT(!"We should always hit the auto-none areas and succeed");
}

void DISPLAY::drawYellMessage(int c, int r, int dx, int dy, const char *text, ATTR_NAMES attr)
{
    int lc = c + dx, lr = r + dy;
    YELL_STATE leader = yellFlag(lc, lr);
    if (!(inside(lc, lr) && (leader == YELLSTATE_LINE || leader == YELLSTATE_TEXT))) {
        gfx_printchar(myX + lc, myY + lr, dx == dy ? '\\' : '/', attr);
        setYellFlag(lc, lr, YELLSTATE_LINE);
    }

    int len = (int)std::strlen(text);
    int ac = c + 2 * dx, ar = r + 2 * dy;
    findTextSpace(ac, ar, dy, len);

    int start = ac - len / 2;
    for (int k = 0; k < len; k++) {
        gfx_printchar(myX + start + k, myY + ar, (unsigned char)text[k], attr);
        setYellFlag(start + k, ar, YELLSTATE_TEXT);
    }
    setYellFlag(start - 1, ar, YELLSTATE_MARGIN);
    setYellFlag(start + len, ar, YELLSTATE_MARGIN);
}
