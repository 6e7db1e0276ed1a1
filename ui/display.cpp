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
                     blind == myFrameBlind && myScrPos && !(hasPendingMemory() && map);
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
        if (map && hasPendingMemory())
            takePendingMemory(map, centre);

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
// The memory file
//

namespace
{

// "Korbalund view memory", then the layout's version.
const char MEMORY_MAGIC[4] = {'K', 'B', 'V', 'M'};
const int MEMORY_VERSION = 1;
// Far beyond any village; a larger count is damage, not a world.
const int MEMORY_MAXROOMS = 4096;

void putInt(std::string &out, int v)
{
    unsigned u = (unsigned)v;
    for (int i = 0; i < 4; i++)
        out += (char)((u >> (8 * i)) & 0xFF);
}

unsigned checksum(const std::string &data, size_t length)
{
    // FNV-1a: enough to tell a damaged or cut-off file from a whole one.
    unsigned h = 2166136261u;
    for (size_t i = 0; i < length; i++) {
        h ^= (unsigned char)data[i];
        h *= 16777619u;
    }
    return h;
}

class READER
{
public:
    explicit READER(const std::string &data) : myData(data), myAt(0) {}

    bool getInt(int &v)
    {
        if (myData.size() - myAt < 4)
            return false;
        unsigned u = 0;
        for (int i = 0; i < 4; i++)
            u |= (unsigned)(unsigned char)myData[myAt + i] << (8 * i);
        myAt += 4;
        v = (int)u;
        return true;
    }
    bool getByte(unsigned char &b)
    {
        if (myAt >= myData.size())
            return false;
        b = (unsigned char)myData[myAt++];
        return true;
    }
    // Passes over n bytes (as far as there are any).
    void skip(size_t n) { myAt = n < myData.size() - myAt ? myAt + n : myData.size(); }

private:
    const std::string &myData;
    size_t myAt;
};

// The world's identity: its clock, game type and the size of every room.
void putIdentity(std::string &out, MAP *map)
{
    putInt(out, map->getTime());
    putInt(out, (int)map->getDifficulty());
    putInt(out, map->getNumRooms());
    for (int i = 0; i < map->getNumRooms(); i++) {
        putInt(out, map->getRoom(i)->getWidth());
        putInt(out, map->getRoom(i)->getHeight());
    }
}

// Only the fields: a remembered position may name a world that is gone by now (the memory
// keeps room, x and y, which every copy of the world shares), so it is never looked into.
void putPos(std::string &out, POS pos)
{
    bool valid = pos.roomId() >= 0;
    putInt(out, valid ? pos.roomId() : -1);
    putInt(out, valid ? pos.x() : 0);
    putInt(out, valid ? pos.y() : 0);
    out += (char)(valid ? pos.angle() : 0);
}

bool getPos(READER &in, int &room, int &x, int &y, unsigned char &angle)
{
    return in.getInt(room) && in.getInt(x) && in.getInt(y) && in.getByte(angle);
}

}  // namespace

std::string DISPLAY::saveMemory() const
{
    MAP *map = myFrameWorld;
    if (!map || !myFrameCentre.valid())
        return std::string();
    std::string out(MEMORY_MAGIC, sizeof(MEMORY_MAGIC));
    putInt(out, MEMORY_VERSION);
    putInt(out, myWidth);
    putInt(out, myHeight);
    putIdentity(out, map);
    putPos(out, myFrameCentre);
    for (int i = 0; i < myWidth * myHeight; i++) {
        out += (char)myMemory[i];
        putPos(out, myMemoryPos[i]);
    }
    putInt(out, (int)checksum(out, out.size()));
    return out;
}

bool DISPLAY::restoreMemory(const std::string &data, std::string *why)
{
    myPendingMemory.clear();
    auto fail = [why](const char *reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (data.size() < sizeof(MEMORY_MAGIC) + 4 ||
        data.compare(0, sizeof(MEMORY_MAGIC), MEMORY_MAGIC, sizeof(MEMORY_MAGIC)) != 0)
        return fail("not a map memory file");
    size_t body = data.size() - 4;
    std::string tail = data.substr(body);
    READER sum(tail);
    int stored = 0;
    sum.getInt(stored);
    if ((unsigned)stored != checksum(data, body))
        return fail("the map memory file is damaged");

    std::string head = data.substr(0, body);
    READER in(head);
    in.skip(sizeof(MEMORY_MAGIC));
    int version = 0, width = 0, height = 0, turn = 0, difficulty = 0, rooms = 0;
    if (!in.getInt(version) || version != MEMORY_VERSION)
        return fail("the map memory file has an unknown layout");
    if (!in.getInt(width) || !in.getInt(height) || width != myWidth || height != myHeight)
        return fail("the map memory file is for another size of view");
    if (!in.getInt(turn) || !in.getInt(difficulty) || !in.getInt(rooms) || rooms < 0 ||
        rooms > MEMORY_MAXROOMS)
        return fail("the map memory file is damaged");
    size_t cellBytes = 1 + 13;
    // The header's six numbers, the room sizes, the centre and the cells.
    size_t expected = sizeof(MEMORY_MAGIC) + 4 * 6 + 8 * (size_t)rooms + 13 +
                      cellBytes * (size_t)myWidth * (size_t)myHeight;
    if (body != expected)
        return fail("the map memory file is damaged");
    myPendingMemory.swap(head);
    return true;
}

void DISPLAY::takePendingMemory(MAP *map, POS centre)
{
    std::string data;
    data.swap(myPendingMemory);

    std::string identity;
    putIdentity(identity, map);
    putPos(identity, centre);
    // Magic, version, width and height come before the identity.
    size_t start = sizeof(MEMORY_MAGIC) + 12;
    if (data.size() < start + identity.size() || data.compare(start, identity.size(), identity))
        return;

    READER in(data);
    in.skip(start + identity.size());
    for (int i = 0; i < myWidth * myHeight; i++) {
        unsigned char symbol = ' ', angle = 0;
        int room = -1, x = 0, y = 0;
        if (!in.getByte(symbol) || !getPos(in, room, x, y, angle))
            break;
        POS pos;
        if (room >= 0 && room < map->getNumRooms() && x >= 0 && y >= 0 &&
            x < map->getRoom(room)->getWidth() && y < map->getRoom(room)->getHeight())
            pos = POS(map, room, x, y, angle & 3);
        myMemory[i] = pos.valid() ? symbol : ' ';
        myMemoryPos[i] = pos;
    }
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
        // Text pushed out of the view is not said: below it lies the message log, where a
        // stray piece of a sentence would read as a message.
        if (inside(start + k, ar))
            gfx_printchar(myX + start + k, myY + ar, (unsigned char)text[k], attr);
        setYellFlag(start + k, ar, YELLSTATE_TEXT);
    }
    setYellFlag(start - 1, ar, YELLSTATE_MARGIN);
    setYellFlag(start + len, ar, YELLSTATE_MARGIN);
}
