// The map view: small worlds drawn into the root console on SDL's dummy video driver, the
// cells read back as glyphs; time is stepped by hand through the console layer's clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <libtcod.hpp>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "tests/world_fixture.h"
#include "ui/display.h"
#include "ui/gfxengine.h"
#include "world/scrpos.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

int fakeNow = 0;
int fakeClock()
{
    return fakeNow;
}

// A view of 11 x 7 cells at the screen's top-left (centre cell (5, 3)) over a world whose
// room 1 is a 9 x 9 floor with a wall across its top row.
class MapView : public ::testing::Test
{
protected:
    MapView() : myWorld("x\n"), myView(0, 0, 11, 7)
    {
        static bool open = false;
        if (!open) {
            TCODConsole::initRoot(80, 50, "Korbalund", false);
            open = true;
        }
        TCODConsole::root->clear();
        gfx_setClock(fakeClock);
        fakeNow = 1000;
        myRoom = myWorld.addPlainRoom(9, 9);
        for (int x = 0; x < 9; x++)
            myRoom->setTile(x, 0, TILE_WALL);
        myWorld.map()->setDisplay(&myView);
        // The test's own reference: the view's come and go above it.
        myWorld.map()->incRef();
    }
    ~MapView() override { gfx_setClock(nullptr); }

    POS at(int x, int y, int angle = 0) const { return myWorld.pos(myRoom->myId, x, y, angle); }

    void seeAll(bool on)
    {
        for (int r = 0; r < myWorld.map()->myRooms.entries(); r++)
            myWorld.room(r)->setAllFlags(MAPFLAG_FOV, on);
    }

    std::string row(int y) const
    {
        std::string s;
        for (int x = 0; x < 11; x++)
            s += (char)TCODConsole::root->getChar(x, y);
        return s;
    }

    // Every cell out of sight that shows a square the smith remembers (of the given room, or
    // of any) draws that square as it was seen; the test worlds do not change, so that is its
    // tile.
    void expectMemoryMatchesWorld(int room = -1)
    {
        int remembered = 0;
        for (int r = 0; r < 7; r++) {
            for (int c = 0; c < 11; c++) {
                POS p = myView.lookup(c, r);
                if (!p.valid() || (p.flag() & MAPFLAG_FOV) || !myView.memory().knows(p) ||
                    (room >= 0 && p.roomId() != room))
                    continue;
                remembered++;
                EXPECT_EQ(TCODConsole::root->getChar(c, r), glb_tiledefs[p.tile()].symbol)
                    << "cell " << c << "," << r << " shows square " << p.x() << "," << p.y();
                EXPECT_EQ(myView.recall(c, r), glb_tiledefs[p.tile()].symbol);
            }
        }
        EXPECT_GT(remembered, 0);
    }

    TESTWORLD myWorld;
    DISPLAY myView;
    ROOM *myRoom;
};

TCODColor fore(int x, int y)
{
    return TCODConsole::root->getCharForeground(x, y);
}
TCODColor back(int x, int y)
{
    return TCODConsole::root->getCharBackground(x, y);
}

EVENT event(int type, unsigned char symbol, ATTR_NAMES attr, POS pos, const char *text = nullptr)
{
    EVENT e;
    e.myType = (EVENTTYPE_NAMES)type;
    e.mySymbol = symbol;
    e.myAttr = attr;
    e.myPos = pos;
    e.myText = text ? strdup(text) : nullptr;
    return e;
}

}  // namespace

TEST_F(MapView, DrawsWhatIsSeenAndRemembersTheRest)
{
    seeAll(true);
    myView.display(at(4, 2), false);
    EXPECT_EQ(row(0), "           ");
    EXPECT_EQ(row(1), " ######### ");
    EXPECT_EQ(row(3), " ......... ");
    TCODColor wall = fore(1, 1);
    EXPECT_EQ(wall.r, 64) << "walls take their room's colour";

    seeAll(false);
    myView.display(at(4, 2), false);
    EXPECT_EQ(row(1), " ######### ");
    TCODColor dim = fore(1, 1);
    EXPECT_EQ(dim.r, 0x60) << "remembered squares are dim";
    EXPECT_EQ(myView.lookup(5, 3).x(), 4);
    EXPECT_EQ(myView.lookup(5, 3).y(), 2);
}

TEST_F(MapView, FollowsAStepAndATurn)
{
    seeAll(true);
    myView.display(at(4, 3), false);
    EXPECT_EQ(myView.recall(0, 0), ' ');
    seeAll(false);
    at(5, 3).setFlag(MAPFLAG_FOV, true);

    // One step east: the remembered wall stays over the same squares.
    myView.display(at(5, 3), false);
    EXPECT_EQ(myView.recall(0, 0), '#') << "wall square (0, 0) now shows at cell 0";
    EXPECT_EQ(myView.recall(10, 0), ' ');
    expectMemoryMatchesWorld();

    // Turning in place by a quarter turns the remembered picture with the view.
    myView.display(at(5, 3, 1), false);
    expectMemoryMatchesWorld();
    myView.display(at(5, 3, 3), false);
    expectMemoryMatchesWorld();
}

TEST_F(MapView, ThroughATurningPortal)
{
    ROOM *far = myWorld.addPlainRoom(5, 9);
    for (int y = 0; y < 9; y++)
        far->setTile(4, y, TILE_WALL);
    // Walking east off (7, 4) lands on the far room's (0, 4), turned a quarter.
    myWorld.addPortal(at(8, 4), myWorld.pos(far->myId, 0, 4, 1));
    seeAll(true);
    myView.display(at(6, 4), false);
    seeAll(false);
    POS step = at(7, 4).delta(1, 0);
    ASSERT_EQ(step.roomId(), far->myId);
    // The far room, seen through the portal before, stays where it was seen; what was
    // behind the traveller lies beyond a one-way portal and is not checked.
    step.setFlag(MAPFLAG_FOV, true);
    myView.display(step, false);
    expectMemoryMatchesWorld(far->myId);
    step = step.delta(1, 0);
    step.setFlag(MAPFLAG_FOV, true);
    myView.display(step, false);
    expectMemoryMatchesWorld(far->myId);
}

// The memory is the world's squares, not a picture of the screen: a square is drawn as it was
// remembered wherever the view shows it, however far the smith went and came back, and a
// square shown through a portal that moved is simply the square the view shows there now.
TEST_F(MapView, RemembersSquaresNotTheScreen)
{
    seeAll(true);
    myView.display(at(4, 4), false);
    seeAll(false);
    myView.memory().note(at(1, 1), 'Z');
    at(4, 4).setFlag(MAPFLAG_FOV, true);
    myView.display(at(4, 4), false);
    EXPECT_EQ(TCODConsole::root->getChar(2, 0), 'Z');

    // Far away, where the view shows none of these squares, and back again.
    ROOM *far = myWorld.addPlainRoom(30, 30);
    myWorld.pos(far->myId, 15, 15).setFlag(MAPFLAG_FOV, true);
    myView.display(myWorld.pos(far->myId, 15, 15), false);
    EXPECT_EQ(row(0).find('Z'), std::string::npos);
    myView.display(at(4, 4), false);
    EXPECT_EQ(TCODConsole::root->getChar(2, 0), 'Z');
    EXPECT_EQ(myView.recall(2, 0), 'Z');
    // Turned by a half turn on the spot, the square shows on the other side.
    myView.display(at(4, 4, 2), false);
    EXPECT_EQ(TCODConsole::root->getChar(8, 6), 'Z');
}

TEST_F(MapView, CreaturesAreDrawnItemsRemembered)
{
    seeAll(true);
    MOB *orc = MOB::create(MOBTYPE_ORC);
    orc->setPos(at(5, 4));
    ITEM *sword = ITEM::create(ITEM_SWORD);
    sword->move(at(3, 4));
    unsigned char orcGlyph, swordGlyph;
    ATTR_NAMES orcAttr, swordAttr;
    orc->getLook(orcGlyph, orcAttr);
    sword->getLook(swordGlyph, swordAttr);

    myView.display(at(4, 4), false);
    EXPECT_EQ(TCODConsole::root->getChar(6, 3), orcGlyph);
    EXPECT_EQ(TCODConsole::root->getChar(4, 3), swordGlyph);
    EXPECT_EQ(myView.recall(6, 3), '.') << "creatures are not remembered";
    EXPECT_EQ(myView.recall(4, 3), swordGlyph) << "items are";

    // Blind: only the centre is live; the rest comes from memory, which stays as it was.
    sword->move(at(3, 5));
    myView.display(at(4, 4), true);
    EXPECT_EQ(TCODConsole::root->getChar(4, 3), swordGlyph);
    EXPECT_EQ(TCODConsole::root->getChar(4, 4), '.');
    EXPECT_EQ(TCODConsole::root->getChar(6, 3), '.');
    EXPECT_EQ(fore(6, 3).r, 0x60);
}

TEST_F(MapView, MapChangeClearsTheMemory)
{
    seeAll(true);
    myView.display(at(4, 4), false);
    EXPECT_EQ(myView.recall(5, 3), '.');
    TESTWORLD other("x\n");
    other.map()->incRef();
    ROOM *room = other.addPlainRoom(3, 3);
    EXPECT_EQ(myView.recall(1, 1), '.');
    myView.display(other.pos(room->myId, 1, 1), false);
    EXPECT_EQ(myView.recall(1, 1), ' ');
    EXPECT_EQ(other.map()->refCount(), 2) << "the view holds the world it draws";
    EXPECT_EQ(myWorld.map()->refCount(), 1) << "and lets go of the one before";
    myView.display(POS(), false);
    EXPECT_EQ(other.map()->refCount(), 1);
    EXPECT_EQ(myView.recall(5, 3), ' ');
    EXPECT_FALSE(myView.lookup(5, 3).valid());
}

// Each command publishes a new copy of the world: the view must draw every copy from its own
// squares, whether the centre stayed, stepped or turned, and drawing the same copy again
// gives the same picture.
TEST_F(MapView, EveryPublishedCopyIsDrawnFromItsOwnSquares)
{
    seeAll(true);
    myView.display(at(4, 4), false);
    MAP *shown = myWorld.map();

    struct CASE
    {
        int x, y, angle;   // the centre in the new copy
        int wallX, wallY;  // a square of the copy turned to wall
        int wallC, wallR;  // the view cell showing it
    };
    const CASE cases[] = {
        {4, 4, 0, 5, 4, 6, 3},  // the same centre
        {4, 4, 0, 5, 4, 6, 3},  // the same centre in the next copy
        {5, 4, 0, 3, 5, 3, 4},  // a step east
        {5, 4, 2, 5, 3, 5, 4},  // a half turn on the spot
        {5, 5, 2, 5, 4, 5, 4},  // a step while turned
    };
    for (const CASE &k : cases) {
        MAP *copy = new MAP(*shown);
        copy->incRef();
        for (int r = 0; r < copy->myRooms.entries(); r++)
            copy->myRooms(r)->setAllFlags(MAPFLAG_FOV, true);
        copy->myRooms(myRoom->myId)->setTile(k.wallX, k.wallY, TILE_WALL);
        POS centre(copy, myRoom->myId, k.x, k.y, k.angle);
        EXPECT_EQ(shown->refCount(), 2) << "held by the view and by this test";
        myView.display(centre, false);
        EXPECT_EQ(shown->refCount(), 1) << "the view let go of the copy before";
        if (shown != myWorld.map())
            shown->decRef();
        shown = copy;

        EXPECT_EQ(TCODConsole::root->getChar(k.wallC, k.wallR), '#')
            << "centre " << k.x << "," << k.y << " turned " << k.angle;
        EXPECT_EQ(myView.recall(k.wallC, k.wallR), '#');
        EXPECT_EQ(myView.lookup(5, 3), centre);
        std::string before[7];
        for (int r = 0; r < 7; r++)
            before[r] = row(r);
        myView.display(centre, false);
        for (int r = 0; r < 7; r++)
            EXPECT_EQ(row(r), before[r]) << "row " << r << " drawn again";
    }
    // Blindness set in the same copy: only the centre stays live.
    myView.display(POS(shown, myRoom->myId, 5, 5, 2), true);
    EXPECT_EQ(fore(5, 4).r, 0x60) << "the wall in front is only remembered";
    if (shown != myWorld.map()) {
        myView.display(at(4, 4), false);
        EXPECT_EQ(shown->refCount(), 1);
        shown->decRef();
    }
}

TEST_F(MapView, FlashesLastAMomentSpeechTwoSeconds)
{
    seeAll(true);
    myView.display(at(4, 4), false);
    at(5, 4).postEvent(EVENTTYPE_FLASH, ' ', ATTR_HURT);
    at(3, 4).postEvent(EVENTTYPE_REVEAL, '^', ATTR_YELLOW);
    at(2, 2).postEvent(EVENTTYPE_BULLET, '*', ATTR_ORANGE);
    EXPECT_EQ(myView.myEventQueue.entries(), 3);

    fakeNow = 5000;  // events wait in the queue until first drawn
    myView.display(at(4, 4), false);
    EXPECT_EQ(back(6, 3).r, 0xFF) << "hurt flash";
    EXPECT_EQ(TCODConsole::root->getChar(6, 3), '.') << "a flash draws no symbol";
    EXPECT_EQ(TCODConsole::root->getChar(4, 3), '^');
    EXPECT_EQ(back(4, 3).r, 0);
    EXPECT_EQ(TCODConsole::root->getChar(3, 1), '*');

    fakeNow = 5150;
    myView.display(at(4, 4), false);
    EXPECT_EQ(myView.numShownEvents(), 3);
    fakeNow = 5151;
    myView.display(at(4, 4), false);
    EXPECT_EQ(back(6, 3).r, 0) << "the flash is over";
    EXPECT_EQ(TCODConsole::root->getChar(4, 3), '^') << "a reveal stays";
    EXPECT_EQ(myView.numShownEvents(), 1);
    fakeNow = 7001;
    myView.display(at(4, 4), false);
    EXPECT_EQ(myView.numShownEvents(), 0);

    // Out of sight nothing is drawn, but the event still lives.
    seeAll(false);
    at(4, 4).setFlag(MAPFLAG_FOV, true);
    at(5, 4).postEvent(EVENTTYPE_FLASH, ' ', ATTR_HURT);
    myView.display(at(4, 4), false);
    EXPECT_EQ(back(6, 3).r, 0);
    EXPECT_EQ(myView.numShownEvents(), 1);
}

TEST_F(MapView, SpeechFollowsTheSpeaker)
{
    seeAll(true);
    MOB *orc = MOB::create(MOBTYPE_ORC);
    orc->setPos(at(5, 5));
    myView.display(at(4, 4), false);
    EVENT shout = event(EVENTTYPE_SPEECH, ' ', ATTR_SHOUT, POS(), "hi");
    shout.myFollowUID = orc->getUID();
    myView.postEvent(shout);
    myView.display(at(4, 4), false);
    // The speaker is at offset (1, 1): the text goes down and to the right.
    EXPECT_EQ(TCODConsole::root->getChar(7, 5), '\\');
    EXPECT_EQ(row(6).substr(7, 2), "hi");

    orc->setPos(at(3, 3));
    fakeNow += 1000;
    myView.display(at(4, 4), false);
    EXPECT_EQ(TCODConsole::root->getChar(3, 1), '\\') << "leader up and to the left";
    EXPECT_EQ(myView.shownEvent(0).myPos.x(), 3);

    orc->setPos(POS());
    delete orc;
    myView.display(at(4, 4), false);
    EXPECT_EQ(myView.numShownEvents(), 0) << "gone with its speaker";
}

TEST_F(MapView, SpeechTextsNeverOverlap)
{
    seeAll(true);
    myView.display(at(4, 4), false);
    // Two speakers side by side, the older one posted first.
    DISPLAY big(0, 0, 40, 20);
    myWorld.map()->setDisplay(&big);
    at(4, 8).postEvent(EVENTTYPE_SPEECH, ' ', ATTR_SHOUT, "older");
    at(5, 8).postEvent(EVENTTYPE_SPEECH, ' ', ATTR_SHOUT, "newer");
    big.display(at(4, 8), false);

    // The newer text (speaker at offset (1, 0)) is laid out first, up and to the right.
    int textCells = 0;
    for (int r = 0; r < 20; r++) {
        for (int c = 0; c < 40; c++) {
            if (big.yellFlag(c, r) != DISPLAY::YELLSTATE_TEXT)
                continue;
            textCells++;
            EXPECT_NE(big.yellFlag(c - 1, r), DISPLAY::YELLSTATE_NONE) << c << "," << r;
        }
    }
    EXPECT_EQ(textCells, 10) << "both texts whole, no cell shared";
    std::string newerRow;
    for (int c = 0; c < 40; c++)
        newerRow += (char)TCODConsole::root->getChar(c, 8);
    EXPECT_NE(newerRow.find("newer"), std::string::npos) << newerRow;
    myWorld.map()->setDisplay(&myView);
}

TEST_F(MapView, SpeechLayoutPieces)
{
    // A speaker on the centre gets its leader up and to the right.
    myView.drawYellMessage(5, 3, 1, -1, "hey", ATTR_SHOUT);
    EXPECT_EQ(myView.yellFlag(6, 2), DISPLAY::YELLSTATE_LINE);
    EXPECT_EQ(TCODConsole::root->getChar(6, 2), '/');
    EXPECT_EQ(myView.yellFlag(6, 1), DISPLAY::YELLSTATE_TEXT);
    EXPECT_EQ(myView.yellFlag(8, 1), DISPLAY::YELLSTATE_TEXT);
    EXPECT_EQ(myView.yellFlag(5, 1), DISPLAY::YELLSTATE_MARGIN);
    EXPECT_EQ(myView.yellFlag(9, 1), DISPLAY::YELLSTATE_MARGIN);

    struct CASE
    {
        int c, r, len;
        bool room;
    };
    const CASE cases[] = {
        {7, 1, 3, false},  // on the text
        {2, 1, 2, true},   // clear of it, the margin included
        {4, 1, 2, false},  // touching the margin
        {7, 2, 3, true},   // a leader does not block
        {7, -1, 3, true},  // above the view
        {7, 7, 3, true},   // below it
    };
    for (const CASE &c : cases)
        EXPECT_EQ(myView.checkRoomForText(c.c, c.r, c.len), c.room) << c.c << "," << c.r;

    int c = 7, r = 1;
    myView.findTextSpace(c, r, -1, 3);
    EXPECT_EQ(r, 0) << "the next row up";
    EXPECT_EQ(c, 7);

    // A speaker in the top row: the text's row lies above the view, the leader is still drawn.
    DISPLAY low(0, 10, 11, 7);
    low.drawYellMessage(4, 0, 1, -1, "top", ATTR_SHOUT);
    EXPECT_EQ(TCODConsole::root->getChar(5, 9), '/');
    EXPECT_EQ(low.yellFlag(5, 0), DISPLAY::YELLSTATE_NONE);
}

// Speech pushed out of the view is not printed over what lies beside it, such as the message
// log below the map: no piece of the sentence shows there.
TEST_F(MapView, SpeechOutsideTheViewIsNotPrinted)
{
    DISPLAY view(0, 10, 11, 7);
    for (int y = 8; y < 19; y++)
        for (int x = 0; x < 11; x++)
            TCODConsole::root->putChar(x, y, '-');
    view.drawYellMessage(4, 6, 1, 1, "low", ATTR_SHOUT);
    view.drawYellMessage(4, 0, 1, -1, "top", ATTR_SHOUT);
    for (int y : {8, 9, 17, 18})
        EXPECT_EQ(row(y).find_first_of("lowtp"), std::string::npos)
            << "row " << y << ": " << row(y);
}

// The memory by square: what is noted is recalled on any copy of the world, nothing outside
// the rooms, a new world starts empty, and a room that changed its size starts afresh.
TEST(MapMemory, RemembersBySquareForOneWorld)
{
    TESTWORLD world("x\n");
    ROOM *room = world.addPlainRoom(6, 4);
    MAPMEMORY memory;
    EXPECT_EQ(memory.worldId(), -1);
    memory.follow(world.map());
    EXPECT_EQ(memory.worldId(), world.map()->getId());
    POS square = world.pos(room->myId, 5, 3);
    EXPECT_FALSE(memory.knows(square));
    memory.note(square, '#');
    EXPECT_EQ(memory.recall(square), '#');
    EXPECT_EQ(memory.count(), 1);
    MAP copy(*world.map());
    memory.follow(&copy);
    EXPECT_EQ(memory.recall(POS(&copy, room->myId, 5, 3)), '#') << "a copy is the same game";

    struct CASE
    {
        const char *what;
        POS pos;
    };
    const CASE outside[] = {
        {"no position", POS()},
        {"past the room's width", world.pos(room->myId, 6, 3)},
        {"past its height", world.pos(room->myId, 5, 4)},
        {"left of it", world.pos(room->myId, -1, 0)},
        {"no such room", world.pos(room->myId + 1, 0, 0)},
    };
    for (const CASE &c : outside) {
        memory.note(c.pos, 'X');
        EXPECT_EQ(memory.recall(c.pos), 0) << c.what;
    }
    EXPECT_EQ(memory.count(), 1);

    room->resize(8, 4);
    memory.follow(world.map());
    EXPECT_EQ(memory.recall(square), 0) << "a room of another size is seen anew";

    TESTWORLD other("x\n");
    other.addPlainRoom(6, 4);
    memory.note(square, '#');
    memory.follow(other.map());
    EXPECT_EQ(memory.count(), 0) << "another world";
    memory.follow(world.map());
    EXPECT_EQ(memory.recall(square), 0) << "coming back is another game too";

    DISPLAY view(0, 0, 5, 5);
    EXPECT_EQ(view.recall(-1, 0), ' ');
    EXPECT_EQ(view.recall(2, 2), ' ') << "nothing drawn yet";
    EXPECT_EQ(view.yellFlag(9, 9), DISPLAY::YELLSTATE_NONE);
}
