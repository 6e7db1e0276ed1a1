// The heartbeat, the orc war and the square services of the world.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "ui/display.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "world/map.h"
#include "world/simulator.h"
#include "world/speed.h"

#include "tests/picture_world.h"

namespace
{

// Catches the message log in a panel wide enough that nothing wraps or pauses.
class LOGCAPTURE
{
public:
    // Messages reach the panel only while this object lives, so a test creates it before the calls
    // whose messages it checks. The destructor unregisters the panel, or the log would keep a
    // pointer to a dead one.
    LOGCAPTURE() : myPanel(400, 20, false) { msg_registerpanel(&myPanel); }
    ~LOGCAPTURE() { msg_registerpanel(nullptr); }
    // Rows are joined from the top without separators, so the first message starts at index 0 and
    // tests can compare the opening of the text.
    std::string text() const
    {
        std::string all;
        for (int row = 0; row < myPanel.getHeight(); row++)
            all += myPanel.getLine(row);
        return all;
    }

private:
    PANEL myPanel;
};

// The search moves on by one character after a hit, so overlapping matches count too: "aa" is
// found twice in "aaa", at 0 and 1.
int countOf(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

class MapHeartbeatTest : public ::testing::Test
{
protected:
    // Deleting null does nothing, so a test that deletes its own world must reset myMap or the
    // world would be deleted twice.
    void TearDown() override { delete myMap; }

    POS at(int x, int y) const { return myMap->getRoom(0)->buildPos(x, y); }
    MOB *place(int x, int y, MOB_NAMES type)
    {
        MOB *mob = MOB::create(type);
        mob->setPos(at(x, y));
        return mob;
    }

    MAP *myMap = nullptr;
};

// More orcs than the game type's threshold start the invasion; the village's side makes for
// the pass, the orcs do not.
TEST_F(MapHeartbeatTest, InvasionStartsAboveTheThreshold)
{
    struct
    {
        DIFFICULTY_NAMES type;
        // The highest count that still keeps the peace: with 150, the orc that makes 151 starts
        // the invasion.
        int threshold;
    } cases[] = {{DIFFICULTY_NORMAL, 150}, {DIFFICULTY_LONG, 300}, {DIFFICULTY_DIFFICULT, 250}};
    for (const auto &c : cases) {
        // clang-format off
        myMap = buildWorld({{"#####",
                             "#@..#",
                             "#####"}});
        // clang-format on
        myMap->myDifficulty = c.type;
        MOB *farmer = place(2, 1, MOBTYPE_FARMER);
        MOB *orc = place(3, 1, MOBTYPE_ORC);
        MOB *avatar = myMap->getAvatar();
        // Waiting serves as a marker: the spawn that reaches the threshold must leave it set, and
        // the one that passes it must clear it.
        avatar->setWaiting(true);

        // A fresh panel for each game type keeps the rumble of an earlier pass out of this pass's
        // count.
        LOGCAPTURE log;
        // One below the threshold, so the first spawn lands exactly on it and the second goes
        // over: 149, 150, 151 in the normal game.
        myMap->myNumOrcs = c.threshold - 1;
        myMap->spawnOrc();
        EXPECT_EQ(myMap->getNumOrcs(), c.threshold);
        EXPECT_FALSE(myMap->getOrcInvasion());
        EXPECT_TRUE(avatar->isWaiting());
        EXPECT_EQ(farmer->getStrategy(), STRATEGY_DESCEND);

        myMap->spawnOrc();
        EXPECT_EQ(myMap->getNumOrcs(), c.threshold + 1);
        EXPECT_TRUE(myMap->getOrcInvasion());
        EXPECT_FALSE(avatar->isWaiting());
        EXPECT_EQ(farmer->getStrategy(), STRATEGY_LEAVE);
        EXPECT_EQ(orc->getStrategy(), STRATEGY_DESCEND);
        EXPECT_EQ(countOf(log.text(), "You hear a distant rumble."), 1);

        // Later spawns do not start it again.
        farmer->setStrategy(STRATEGY_BUY);
        myMap->spawnOrc();
        EXPECT_EQ(farmer->getStrategy(), STRATEGY_BUY);
        delete myMap;
        myMap = nullptr;
    }
}

TEST_F(MapHeartbeatTest, NormalGameInvadesOnTheHundredAndFirstSpawn)
{
    // clang-format off
    myMap = buildWorld({{"###",
                         "#@#",
                         "###"}});
    // clang-format on
    myMap->myNumOrcs = 50;
    // From 50, a hundred spawns reach 150, which is still peace; the next makes 151.
    for (int i = 0; i < 100; i++)
        myMap->spawnOrc();
    EXPECT_EQ(myMap->getNumOrcs(), 150);
    EXPECT_FALSE(myMap->getOrcInvasion());
    myMap->spawnOrc();
    EXPECT_TRUE(myMap->getOrcInvasion());
}

TEST_F(MapHeartbeatTest, InvadersArriveOnePerTurnUpTheStairs)
{
    // clang-format off
    myMap = buildWorld({{"#######",
                         "#@...>#",
                         "#######"}});
    // clang-format on
    myMap->myOrcInvasion = true;
    // The count covers the orc placed on the map below, so two of the three are still to come.
    // That gives 2, then 3, and the number stays at 3 once all have arrived.
    myMap->myNumOrcs = 3;
    place(2, 1, MOBTYPE_ORC);

    // The clock is shared by the whole program and may already have run, so the test compares with
    // its starting value: each heartbeat adds one.
    int time = spd_gettime();
    const int expected[] = {2, 3, 3, 3};
    for (int i = 0; i < 4; i++) {
        myMap->doHeartbeat();
        EXPECT_EQ(myMap->getMobCount(MOBTYPE_ORC), expected[i]);
        EXPECT_EQ(spd_gettime(), time + i + 1);
    }
    // One orc must stand on the stairs at x 5 and another beside them at x 4, because one square
    // does not take both arrivals.
    MOB *first = at(5, 1).mob();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getDefinition(), MOBTYPE_ORC);
    ASSERT_NE(at(4, 1).mob(), nullptr);
    EXPECT_EQ(at(4, 1).mob()->getDefinition(), MOBTYPE_ORC);
}

TEST_F(MapHeartbeatTest, NoStairsNoInvaders)
{
    // clang-format off
    myMap = buildWorld({{"#####",
                         "#@..#",
                         "#####"}});
    // clang-format on
    myMap->myOrcInvasion = true;
    myMap->myNumOrcs = 3;
    // The invasion is on and three orcs are due, but the picture has no stairs, so the heartbeat
    // must bring nobody.
    myMap->doHeartbeat();
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_ORC), 0);
}

TEST_F(MapHeartbeatTest, TheLastOrcBringsPeaceOnce)
{
    // clang-format off
    myMap = buildWorld({{"###",
                         "#@#",
                         "###"}});
    // clang-format on
    MOB *avatar = myMap->getAvatar();
    LOGCAPTURE log;
    myMap->myNumOrcs = 2;
    avatar->setWaiting(true);
    // Going from 2 to 1 is not yet peace, so the waiting smith is left alone; only the step from 1
    // to 0 wakes him and gives the message.
    myMap->killOrc();
    EXPECT_EQ(myMap->getNumOrcs(), 1);
    EXPECT_TRUE(avatar->isWaiting());

    myMap->killOrc();
    EXPECT_EQ(myMap->getNumOrcs(), 0);
    EXPECT_FALSE(avatar->isWaiting());

    avatar->setWaiting(true);
    // With no orcs left the count must stay at 0, not go negative, and peace must not be announced
    // again.
    myMap->killOrc();
    EXPECT_EQ(myMap->getNumOrcs(), 0);
    EXPECT_TRUE(avatar->isWaiting());
    EXPECT_EQ(countOf(log.text(), "You feel a sense of peace."), 1);
}

TEST_F(MapHeartbeatTest, HeartbeatRunsTheCave)
{
    // clang-format off
    myMap = buildWorld({{"###",
                         "#@#",
                         "###"}});
    // clang-format on
    myMap->myNumOrcs = 10;
    // The event is stamped with the present time, so it falls due in the very next heartbeat. That
    // raises the orcs from 10 to 11, and one event is queued afterwards, so spawning can go on.
    myMap->getSimulator()->queueEvent({spd_gettime(), SIMEVENT_ORCSPAWN, -1});
    myMap->doHeartbeat();
    EXPECT_EQ(myMap->getNumOrcs(), 11);
    EXPECT_EQ(myMap->getSimulator()->getNumEvents(), 1);
}

// A square may be destroyed only away from the room's border and from portals; nothing around
// it is left opening onto nothing.
TEST_F(MapHeartbeatTest, PrepareForDestruction)
{
    // clang-format off
    myMap = buildWorld({{"######",
                         " ...@#",
                         " .#..#",
                         " ....#",
                         "######"}},
                       // clang-format on
                       {{0, 4, 3, 0, 3, 1, 0}});
    // Square (1, 2) is two or more columns from both portal ends, so it may go. Its three western
    // neighbours are drawn blank and must be walled up, diagonals included.
    EXPECT_TRUE(at(1, 2).prepSquareForDestruction());
    for (int y = 1; y <= 3; y++)
        EXPECT_EQ(at(0, y).tile(), TILE_WALL) << y;

    struct
    {
        int x, y;
        bool ok;
    } cases[] = {
        {0, 2, false},  // border column
        {5, 2, false},  // border column
        {3, 0, false},  // border row
        {2, 1, false},  // next to the portal's far end
        {3, 2, false},  // next to the portal
        {4, 3, false},  // the portal itself
        {2, 2, false},  // next to the portal's far end
        {9, 9, false},  // no square
    };
    // A portal joins (4, 3) to (3, 1), and diagonal neighbours count as next to it: (2, 2) is
    // refused because of (3, 1).
    for (const auto &c : cases)
        EXPECT_EQ(at(c.x, c.y).prepSquareForDestruction(), c.ok) << c.x << "," << c.y;
}

TEST_F(MapHeartbeatTest, DiggingTakesTwoDigsForAWall)
{
    // clang-format off
    myMap = buildWorld({{"######",
                         "#....#",
                         "#.#..#",
                         "#...@#",
                         "######"}});
    // clang-format on
    POS wall = at(2, 2);
    // Each successful dig takes the square one stage further, from wall to broken wall to floor.
    // Open floor has nothing left to dig, so the third call fails.
    EXPECT_TRUE(wall.digSquare());
    EXPECT_EQ(wall.tile(), TILE_BROKENWALL);
    EXPECT_TRUE(wall.digSquare());
    EXPECT_EQ(wall.tile(), TILE_FLOOR);
    EXPECT_FALSE(wall.digSquare());

    at(3, 2).setTile(TILE_SOLIDWALL);
    EXPECT_FALSE(at(3, 2).digSquare());
    EXPECT_EQ(at(3, 2).tile(), TILE_SOLIDWALL);
    // This is the same kind of wall as the one dug above, but it stands on the room's border,
    // where digging must fail and leave the tile as it was.
    EXPECT_FALSE(at(0, 2).digSquare());
    EXPECT_EQ(at(0, 2).tile(), TILE_WALL);
}

TEST_F(MapHeartbeatTest, DescribeSquareNamesEverythingThere)
{
    // clang-format off
    myMap = buildWorld({{"#####",
                         "#@..#",
                         "#####"}});
    // clang-format on
    place(2, 1, MOBTYPE_FARMER);
    ITEM_NAMES types[] = {ITEM_SWORD, ITEM_KNIFE, ITEM_GOLD};
    for (ITEM_NAMES type : types) {
        ITEM *item = ITEM::create(type);
        // A stack of three makes the text use a number and a plural where the single items take an
        // article.
        if (type == ITEM_GOLD)
            item->setStackCount(3);
        item->move(at(2, 1));
    }
    ITEM::create(ITEM_SWORD)->move(at(3, 1));

    struct
    {
        int x;
        bool blind;
        const char *expect;
    } cases[] = {
        {2, false,
         "You see a floor.  You see a farmer.  "
         "You see a sword, a knife and 3 gold coins.  "},
        {3, false, "You see a floor.  You see a sword.  "},
        {2, true, ""},
    };
    for (const auto &c : cases) {
        LOGCAPTURE log;
        at(c.x, 1).describeSquare(c.blind);
        EXPECT_EQ(log.text().substr(0, std::string(c.expect).size()), c.expect);
        // An empty expectation matches the start of any text, so the blind case rests on this
        // count: no "You see" may appear at all. For the sighted cases it rules out extra
        // sentences after the expected ones.
        EXPECT_EQ(countOf(log.text(), "You see"), countOf(c.expect, "You see"));
    }
}

// A ground that is no single thing takes no article.
TEST_F(MapHeartbeatTest, TileNamesReadAsEnglish)
{
    // clang-format off
    myMap = buildWorld({{"###",
                         "#@#",
                         "###"}});
    // clang-format on
    struct
    {
        TILE_NAMES tile;
        const char *expect;
    } cases[] = {
        {TILE_SNOW, "You see snow-covered ground.  "},
        {TILE_GRASS, "You see grass.  "},
        {TILE_WATER, "You see water.  "},
        {TILE_ICE, "You see ice.  "},
        {TILE_LEAFLESSTREES, "You see leafless trees.  "},
        {TILE_FLOOR, "You see a floor.  "},
        {TILE_ICYMOUNTAIN, "You see an icy mountain.  "},
    };
    for (const auto &c : cases) {
        LOGCAPTURE log;
        at(1, 1).setTile(c.tile);
        at(1, 1).describeSquare(false);
        // Only the opening is compared, because the avatar stands on this square as well and the
        // ground is described first.
        EXPECT_EQ(log.text().substr(0, std::string(c.expect).size()), c.expect) << c.tile;
    }
}

TEST_F(MapHeartbeatTest, EventsGoToTheWorldsDisplay)
{
    // clang-format off
    myMap = buildWorld({{"###",
                         "#@#",
                         "###"}});
    // clang-format on
    at(1, 1).postEvent(EVENTTYPE_FLASH, ' ', ATTR_WHITE);

    // The flash posted before this point had no display to go to. It must be dropped, not held
    // back, so the speech comes out of the queue first.
    DISPLAY display(0, 0, 80, 40);
    myMap->setDisplay(&display);
    char speech[] = "Hello!";
    at(1, 1).postEvent(EVENTTYPE_SPEECH, 'x', ATTR_WHITE, speech);
    at(1, 1).postEvent(EVENTTYPE_FLASH, ' ', ATTR_RED);

    EVENT e;
    ASSERT_TRUE(display.myEventQueue.remove(e));
    EXPECT_EQ(e.myType, EVENTTYPE_SPEECH);
    EXPECT_EQ(e.mySymbol, 'x');
    EXPECT_TRUE(e.myPos.sameSquare(at(1, 1)));
    EXPECT_EQ(e.myFollowUID, -1);
    EXPECT_EQ(e.myTime, -1);
    ASSERT_NE(e.myText, nullptr);
    // The event carries its own copy of the text, so the caller's buffer may change or vanish
    // before the event is shown. Whoever removes the event frees that copy with std::free.
    EXPECT_NE(e.myText, speech);
    EXPECT_STREQ(e.myText, "Hello!");
    std::free(e.myText);

    ASSERT_TRUE(display.myEventQueue.remove(e));
    EXPECT_EQ(e.myAttr, ATTR_RED);
    EXPECT_EQ(e.myText, nullptr);
    EXPECT_FALSE(display.myEventQueue.remove(e));
    // The display is a local that dies at the end of this body, before TearDown deletes the world,
    // so the map must let go of it first.
    myMap->setDisplay(nullptr);
}

}  // namespace
