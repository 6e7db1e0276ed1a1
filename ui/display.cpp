/*
 * Draws the world around a centre square into a block of console cells, live where the square is
 * in view and from memory elsewhere, then lays flashes and speech on top. display() is the frame:
 * it rebuilds the screen map and teaches the memory when the world, centre or blindness changed,
 * draws the cells, moves posted events from the queue into the shown list, ages and draws them,
 * and last places the speech. That order matters, since events are painted over cells and speech
 * uses positions the event pass has just updated.
 */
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

DISPLAY::DISPLAY(int x, int y, int width, int height)
    : myYellFlags(nullptr), myX(x), myY(y), myWidth(width), myHeight(height), myScrPos(nullptr),
      myFrameWorld(nullptr), myFrameCentre(), myFrameBlind(false), myFadeStart(0), myFading(false)
{
    int cells = myWidth * myHeight;
    // A view without area still gets one byte, so the memset and the delete[] need no special
    // case.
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
    delete[] myYellFlags;
}

void DISPLAY::freeEvent(EVENT &e)
{
    // The text is released with free(), so whoever posts an event must have taken it from malloc()
    // or a relative such as strdup().
    std::free(e.myText);
    e.myText = nullptr;
}

// Shown and queued events are left alone; lookup() and recall() give their empty answers until the
// next frame.
void DISPLAY::clear()
{
    myMemory.clear();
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
    // Offsets count from the middle cell: in a view at x 10 that is 80 wide, screen column 50 is
    // offset 0.
    return myScrPos->lookup(sx - myX - myWidth / 2, sy - myY - myHeight / 2);
}

void DISPLAY::fadeFromWhite()
{
    myFading = true;
    myFadeStart = gfx_millis();
}

unsigned char DISPLAY::recall(int c, int r) const
{
    if (!inside(c, r) || !myScrPos)
        return ' ';
    unsigned char symbol = myMemory.recall(myScrPos->lookup(c - myWidth / 2, r - myHeight / 2));
    return symbol ? symbol : ' ';
}

//
// One frame
//

bool DISPLAY::seesLive(POS pos, bool blind, bool isCentre) const
{
    if (!pos.valid())
        return false;
    // Blindness overrides the field-of-view flag, so even a flagged neighbour is drawn from
    // memory.
    if (blind)
        return isCentre;
    return (pos.flag() & MAPFLAG_FOV) != 0;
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
                // What is drawn live is remembered, also in a world changed since it was
                // first drawn (the world's own view is learnt when it comes).
                myMemory.note(p, tile.symbol);
                unsigned char glyph;
                ATTR_NAMES attr;
                // A mob hides the item and the floor but is not remembered: the note above has
                // already stored the floor's symbol. An item with no mob on it replaces that note
                // with its own glyph.
                if (MOB *mob = p.mob()) {
                    mob->getLook(glyph, attr);
                    gfx_printchar(sx, sy, glyph, attr);
                } else if (ITEM *item = p.item()) {
                    item->getLook(glyph, attr);
                    gfx_printchar(sx, sy, glyph, attr);
                    myMemory.note(p, glyph);
                } else if (tile.flags & TILEFLAG_ROOMCOLOR) {
                    const unsigned char *rgb = p.color();
                    gfx_printchar(sx, sy, tile.symbol, rgb[0], rgb[1], rgb[2]);
                } else {
                    gfx_printchar(sx, sy, tile.symbol, tile.attr);
                }
            } else {
                // Zero means nothing is remembered there; squares off the map are treated alike,
                // and both come out blank.
                unsigned char symbol = p.valid() ? myMemory.recall(p) : 0;
                gfx_printchar(sx, sy, symbol ? symbol : ' ', ATTR_REMEMBERED);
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
        // drawEvents() drops an event once its age exceeds its life, hence the extra millisecond:
        // a short event taken at 1000 is still drawn at 1150 and goes at 1151, so at 1100 this
        // gives 51.
        int left = e.myTime + life + 1 - now;
        // An overdue event gives 1, because 0 is the answer for events waiting in the queue.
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
        // Life counts from the frame that takes the event, so time spent in the queue does not
        // shorten it.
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
            // The next entry moves down into slot i, so i must not advance.
            myEvents.removeAt(i);
            continue;
        }
        // An event tied to a mob moves with it and ends early when the mob is not found in this
        // frame's world. Speech passes through here too, which keeps its position right for
        // layOutSpeech().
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
    // Starts at the end of the list, where new events are appended, so the latest speech claims
    // its room first and older ones make way.
    for (int i = myEvents.entries() - 1; i >= 0; i--) {
        const EVENT &e = myEvents(i);
        if (!(e.myType & EVENTTYPE_TEXT) || !e.myText)
            continue;
        int ox, oy;
        if (!eventOnView(e, blind, ox, oy))
            continue;
        // The text leans away from the centre; a speaker at the centre itself gets it up and to
        // the right.
        int dx = ox < 0 ? -1 : 1;
        int dy = oy > 0 ? 1 : -1;
        drawYellMessage(myWidth / 2 + ox, myHeight / 2 + oy, dx, dy, e.myText, e.myAttr);
    }
}

void DISPLAY::display(POS centre, bool blind)
{
    MAP *map = centre.map();
    // The reference held on myFrameWorld keeps its address from being reused, so an equal pointer
    // means the same world. Pending memory forces the long way, so that follow() and learn() get
    // to run.
    bool sameFrame = map && map == myFrameWorld && centre == myFrameCentre &&
                     blind == myFrameBlind && myScrPos && !(myMemory.hasPending());
    if (!sameFrame) {
        // Taken before forgetFrame() gives up the old reference: both may be the same world, which
        // could otherwise be destroyed in between.
        if (map)
            map->incRef();
        forgetFrame();
        // The memory goes with the game: another world forgets it, unless a memory restored
        // from its file waits for it.
        myMemory.follow(map);
        myMemory.learn(map, centre, blind);

        delete myScrPos;
        // Half the size, rounded up, reaches both edges: a width of 5 gives 3 for offsets -2 to 2,
        // a width of 80 gives 40 for -40 to 39.
        myScrPos = new SCRPOS(centre, (myWidth + 1) / 2, (myHeight + 1) / 2);

        myFrameWorld = map;
        myFrameCentre = centre;
        myFrameBlind = blind;
    }

    int now = gfx_millis();
    float fade = 1.0f;
    if (myFading) {
        // 2500 milliseconds after the start this is 0.25. Past 1 the flag goes down before
        // drawCells(), so that same frame is already drawn without the fade.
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
    // Rows outside the view count as free, since no flags are kept for them.
    if (r < 0 || r >= myHeight)
        return true;
    // The span is the text plus a margin at both ends, matching drawYellMessage(): for 5
    // characters around column 10 it tests 7 to 13, while the text takes 8 to 12. Leader glyphs do
    // not block it.
    int start = c - (len + 2) / 2;
    for (int k = 0; k < len + 2; k++) {
        YELL_STATE state = yellFlag(start + k, r);
        if (state == YELLSTATE_TEXT || state == YELLSTATE_MARGIN)
            return false;
    }
    return true;
}

// Widens the search with d and takes the first spot that fits: the row d steps along dy, near
// columns before distant ones, then the columns d to either side. Reaching a row outside the view
// ends the search, so with dy of 1 or -1 crowded speech is pushed out of view instead of
// overlapping.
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
    // A leader cell already holding another speech's line or text is left as it stands. Equal dx
    // and dy run from top left to bottom right, hence the backslash.
    if (!(inside(lc, lr) && (leader == YELLSTATE_LINE || leader == YELLSTATE_TEXT))) {
        gfx_printchar(myX + lc, myY + lr, dx == dy ? '\\' : '/', attr);
        setYellFlag(lc, lr, YELLSTATE_LINE);
    }

    int len = (int)std::strlen(text);
    int ac = c + 2 * dx, ar = r + 2 * dy;
    findTextSpace(ac, ar, dy, len);

    int start = ac - len / 2;
    for (int k = 0; k < len; k++) {
        // Text pushed out of the view is not said: below it lies the message log, where a
        // stray piece of a sentence would read as a message.
        if (inside(start + k, ar))
            gfx_printchar(myX + start + k, myY + ar, (unsigned char)text[k], attr);
        setYellFlag(start + k, ar, YELLSTATE_TEXT);
    }
    setYellFlag(start - 1, ar, YELLSTATE_MARGIN);
    setYellFlag(start + len, ar, YELLSTATE_MARGIN);
}
