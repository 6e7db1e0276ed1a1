// Travel: the way planned over the squares the smith remembers, and journeys made through the
// real engine one ordinary bump at a time, with every reason a journey stops; a game with
// travel in it replays as the same game.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/autoplay.h"
#include "game/engine.h"
#include "game/recording.h"
#include "game/replayer.h"
#include "tests/helpers/recorders.h"
#include "tests/helpers/testgame.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "ui/travel.h"
#include "ui/viewmemory.h"
#include "world/map.h"
#include "world/simulator.h"

namespace
{

// Every square of the world remembered as it is.
void knowAll(MAPMEMORY &memory, const MAP *world)
{
    memory.follow(world);
    for (int r = 0; r < world->getNumRooms(); r++) {
        const ROOM *room = world->getRoom(r);
        for (int y = 0; y < room->getHeight(); y++)
            for (int x = 0; x < room->getWidth(); x++)
                memory.note(room->buildPos(x, y), glb_tiledefs[room->getTile(x, y)].symbol);
    }
}

TRAVEL_GOAL toSquare(MAP *map, int x, int y)
{
    TRAVEL_GOAL goal;
    goal.myKind = TRAVEL_GOAL::SQUARE;
    goal.mySquare = testgame_square(map, x, y);
    return goal;
}

TRAVEL_GOAL toCreature(const MOB *mob, const char *name)
{
    TRAVEL_GOAL goal;
    goal.myKind = TRAVEL_GOAL::CREATURE;
    goal.myUID = mob->getUID();
    goal.myName = name;
    return goal;
}

TRAVEL_GOAL toTile(TILE_NAMES tile, const char *name)
{
    TRAVEL_GOAL goal;
    goal.myKind = TRAVEL_GOAL::TILE;
    goal.myTile = tile;
    goal.myName = name;
    return goal;
}

// A wall across the arena at column x from row 1 to row `to`.
void wallDown(MAP *map, int x, int to)
{
    for (int y = 1; y <= to; y++)
        testgame_setTile(map, x, y, TILE_WALL);
}

class TRAVELPLAN : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testgame_loadData();
        myWorld = testgame_newArena();
        myWorld->incRef();
        mySmith = myWorld->getAvatar();
    }
    void TearDown() override { myWorld->decRef(); }

    // Walks the planned steps on the world itself until the plan is no step; returns the plan
    // that ended it, with the steps taken.
    TRAVEL_PLAN walk(const TRAVEL_GOAL &goal, int &steps, MOB **inTheWay = nullptr)
    {
        steps = 0;
        for (;;) {
            int dx, dy;
            TRAVEL_PLAN plan = travel_plan(myWorld, myMemory, goal, dx, dy, inTheWay);
            if (plan != TRAVELPLAN_STEP || steps > 500)
                return plan;
            mySmith->setPos(mySmith->getPos().delta(dx, dy));
            steps++;
        }
    }

    MAP *myWorld = nullptr;
    MOB *mySmith = nullptr;
    MAPMEMORY myMemory;
};

}  // namespace

TEST_F(TRAVELPLAN, TheShortestWayOverRememberedSquares)
{
    // A wall from the top down to row 10 between the smith at (1, 1) and (12, 1).
    wallDown(myWorld, 6, 10);
    knowAll(myMemory, myWorld);
    int steps;
    EXPECT_EQ(walk(toSquare(myWorld, 12, 1), steps), TRAVELPLAN_ARRIVED);
    EXPECT_EQ(steps, 20) << "down round the wall's end at (6, 11) and up again";
    EXPECT_TRUE(mySmith->getPos().sameSquare(testgame_square(myWorld, 12, 1)));

    // Straight steps come first among ways of one length.
    mySmith->setPos(testgame_square(myWorld, 20, 20));
    int dx, dy;
    ASSERT_EQ(travel_plan(myWorld, myMemory, toSquare(myWorld, 25, 20), dx, dy), TRAVELPLAN_STEP);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, 0);

    // Forgotten squares are no way: with the wall's end unknown, the smith knows no way.
    mySmith->setPos(testgame_square(myWorld, 1, 1));
    MAPMEMORY partial;
    knowAll(partial, myWorld);
    for (int y = 11; y < myWorld->getRoom(0)->getHeight(); y++)
        partial.note(testgame_square(myWorld, 6, y), 0);
    EXPECT_EQ(travel_plan(myWorld, partial, toSquare(myWorld, 12, 1), dx, dy), TRAVELPLAN_NOWAY);
    EXPECT_EQ(travel_plan(myWorld, partial, toSquare(myWorld, 5, 5), dx, dy), TRAVELPLAN_STEP);
    EXPECT_EQ(travel_plan(myWorld, myMemory, toSquare(myWorld, 1, 1), dx, dy), TRAVELPLAN_ARRIVED);
}

// The squares that do something, or that creatures shun, are never crossed on the way: a gap
// in a wall filled with one of them is no way through, a gap of floor is.
TEST_F(TRAVELPLAN, NeverAcrossTheStairsThePassIceOrWater)
{
    wallDown(myWorld, 6, myWorld->getRoom(0)->getHeight() - 2);
    struct CASE
    {
        TILE_NAMES tile;
        TRAVEL_PLAN plan;
    };
    const CASE cases[] = {
        {TILE_DOWNSTAIRS, TRAVELPLAN_NOWAY}, {TILE_SNOWYPASS, TRAVELPLAN_NOWAY},
        {TILE_ICE, TRAVELPLAN_NOWAY},        {TILE_WATER, TRAVELPLAN_NOWAY},
        {TILE_FLOOR, TRAVELPLAN_ARRIVED},    {TILE_DOOR, TRAVELPLAN_ARRIVED},
        {TILE_FOREST, TRAVELPLAN_ARRIVED},   {TILE_BRIDGE, TRAVELPLAN_ARRIVED},
    };
    for (const CASE &c : cases) {
        testgame_setTile(myWorld, 6, 5, c.tile);
        knowAll(myMemory, myWorld);
        mySmith->setPos(testgame_square(myWorld, 1, 5));
        int steps;
        EXPECT_EQ(walk(toSquare(myWorld, 12, 5), steps), c.plan) << glb_tiledefs[c.tile].name;
    }
}

// What one cannot or should not stand on is reached by standing beside it; the isle and a
// plain square are stepped on.
TEST_F(TRAVELPLAN, BesideCreaturesTablesStairsAndThePass)
{
    MOB *forge = testgame_place(myWorld, MOBTYPE_FORGE, 20, 10);
    testgame_setTile(myWorld, 30, 10, TILE_TABLE);
    testgame_setTile(myWorld, 40, 10, TILE_DOWNSTAIRS);
    testgame_setTile(myWorld, 50, 10, TILE_SNOWYPASS);
    testgame_setTile(myWorld, 60, 10, TILE_SACREDISLE);
    knowAll(myMemory, myWorld);
    struct CASE
    {
        const char *what;
        TRAVEL_GOAL goal;
        int x, y;   // the square of the place
        bool onIt;  // whether the smith ends on it
    };
    const CASE cases[] = {
        {"the forge", toCreature(forge, "the forge"), 20, 10, false},
        {"a table's square", toSquare(myWorld, 30, 10), 30, 10, false},
        {"the stairs", toTile(TILE_DOWNSTAIRS, "the stairs"), 40, 10, false},
        {"the pass", toTile(TILE_SNOWYPASS, "the snowy pass"), 50, 10, false},
        {"the isle", toTile(TILE_SACREDISLE, "the sacred isle"), 60, 10, true},
        {"a floor square", toSquare(myWorld, 70, 10), 70, 10, true},
    };
    for (const CASE &c : cases) {
        mySmith->setPos(testgame_square(myWorld, 10, 30));
        int steps;
        EXPECT_EQ(walk(c.goal, steps), TRAVELPLAN_ARRIVED) << c.what;
        POS at = mySmith->getPos();
        int d = std::max(std::abs(at.x() - c.x), std::abs(at.y() - c.y));
        EXPECT_EQ(d, c.onIt ? 0 : 1) << c.what;
        EXPECT_EQ(at.y(), c.onIt ? c.y : c.y + 1) << c.what << ": from below, the short way";
    }

    // A creature that left the village is gone; an unknown tile is no way.
    TRAVEL_GOAL gone = toCreature(forge, "the forge");
    gone.myUID = 99999;
    int dx, dy;
    EXPECT_EQ(travel_plan(myWorld, myMemory, gone, dx, dy), TRAVELPLAN_GONE);
    MAPMEMORY none;
    none.follow(myWorld);
    none.note(mySmith->getPos(), '.');
    EXPECT_EQ(travel_plan(myWorld, none, toTile(TILE_SACREDISLE, "the sacred isle"), dx, dy),
              TRAVELPLAN_NOWAY);
}

// The smith never bumps a creature: one standing in the only way, next to him, stops him; one
// further along is no reason to stop yet, and one beside a wider way is walked round.
TEST_F(TRAVELPLAN, ACreatureInTheWay)
{
    // A corridor at row 5 through a wall at columns 6 to 8.
    for (int x = 6; x <= 8; x++)
        for (int y = 1; y < myWorld->getRoom(0)->getHeight() - 1; y++)
            if (y != 5)
                testgame_setTile(myWorld, x, y, TILE_WALL);
    MOB *forge = testgame_place(myWorld, MOBTYPE_FORGE, 7, 5);
    knowAll(myMemory, myWorld);
    mySmith->setPos(testgame_square(myWorld, 3, 5));
    int steps;
    MOB *inTheWay = nullptr;
    EXPECT_EQ(walk(toSquare(myWorld, 12, 5), steps, &inTheWay), TRAVELPLAN_INTHEWAY);
    EXPECT_EQ(steps, 3) << "up to the creature";
    EXPECT_EQ(inTheWay, forge);
    EXPECT_EQ(travel_creatureName(inTheWay), "the forge");

    // In the open, a creature on the straight way is walked round.
    mySmith->setPos(testgame_square(myWorld, 20, 20));
    testgame_place(myWorld, MOBTYPE_FORGE, 21, 20);
    knowAll(myMemory, myWorld);
    EXPECT_EQ(walk(toSquare(myWorld, 25, 20), steps), TRAVELPLAN_ARRIVED);
    EXPECT_EQ(steps, 5);
}

TEST_F(TRAVELPLAN, CreaturesAreNamedAsTheVillageKnowsThem)
{
    MOB *merchant = testgame_place(myWorld, MOBTYPE_MERCHANT, 5, 5);
    MOB *named = testgame_place(myWorld, MOBTYPE_MERCHANT, 6, 5);
    BUF ola;
    ola.strcpy("Ola");
    named->setName(ola);
    MOB *adventurer = testgame_place(myWorld, MOBTYPE_ADVENTURER, 7, 5);
    BUF bran;
    bran.strcpy("Bran");
    adventurer->setName(bran);
    MOB *orc = testgame_place(myWorld, MOBTYPE_ORC, 8, 5);
    EXPECT_EQ(travel_creatureName(merchant), "the merchant");
    EXPECT_EQ(travel_creatureName(named), "Ola the merchant");
    EXPECT_EQ(travel_creatureName(adventurer), "Bran");
    EXPECT_EQ(travel_creatureName(orc), "an orc");
}

//
// Journeys through the engine
//

namespace
{

class JOURNEYS : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testgame_loadData();
        msg_registerpanel(&myLog);
    }
    void TearDown() override { msg_registerpanel(nullptr); }

    // An arena saved for the next game to load, going on from the seed: the smith at (1, 1)
    // and whatever `furnish` adds.
    void saveArena(uint64_t seed, const std::function<void(MAP *)> &furnish)
    {
        MAP *map = testgame_newArena();
        furnish(map);
        testgame_giveSeed(map, seed);
        ASSERT_TRUE(map->save());
        delete map;
    }

    void learn(const MAP *world)
    {
        const MOB *smith = world->getAvatar();
        myMemory.follow(world);
        if (smith)
            myMemory.learn(world, smith->getPos(), false);
    }

    // Travels as the screen does: a step planned on each world the engine published, posted
    // as an ordinary bump, the next one once the engine has carried it out.  Returns what the
    // log is told at the end.
    std::string journey(AUTOPLAY &game, const TRAVEL_GOAL &goal, int *steps = nullptr)
    {
        learn(game.world());
        TRAVELLER traveller;
        traveller.start(game.world(), goal, glbEngine->orcSightings());
        int dx, dy;
        std::string why;
        while (traveller.next(game.world(), myMemory, glbEngine->orcSightings(), dx, dy, why)) {
            game.post(COMMAND(ACTION_BUMP, dx, dy, 0, 0));
            learn(game.world());
        }
        if (steps)
            *steps = traveller.steps();
        return why;
    }

    POS smithAt(AUTOPLAY &game) { return game.world()->getAvatar()->getPos(); }

    TESTGAME_FOLDER myFolder;
    PANEL myLog{200, 60, true};
    MAPMEMORY myMemory;
};

}  // namespace

// To a square round a wall and back: each step is an ordinary bump of the smith's, and the
// journey ends on arrival, saying so.
TEST_F(JOURNEYS, ToASquareAndBack)
{
    saveArena(40, [](MAP *map) { wallDown(map, 6, 10); });
    AUTOPLAY game(DIFFICULTY_NORMAL, 40, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    game.setMessageLog(&myLog);
    // The smith has seen the whole arena (it is open but for the wall).
    knowAll(myMemory, game.world());
    MAP *map = const_cast<MAP *>(game.world());
    int turn = game.turn();
    int steps = 0;
    EXPECT_EQ(journey(game, toSquare(map, 12, 1), &steps), "You arrive.");
    EXPECT_EQ(steps, 20);
    // Every step published a world of its own.
    map = const_cast<MAP *>(game.world());
    EXPECT_TRUE(smithAt(game).sameSquare(testgame_square(map, 12, 1)));
    EXPECT_GE(game.turn() - turn, 20);
    map = const_cast<MAP *>(game.world());
    EXPECT_EQ(journey(game, toSquare(map, 1, 1), &steps), "You arrive.");
    map = const_cast<MAP *>(game.world());
    EXPECT_TRUE(smithAt(game).sameSquare(testgame_square(map, 1, 1)));
    map = const_cast<MAP *>(game.world());
    EXPECT_EQ(journey(game, toSquare(map, 1, 1), &steps), "You are there already.");
    EXPECT_EQ(steps, 0);
}

TEST_F(JOURNEYS, StopsWhenTheSmithIsHurt)
{
    saveArena(41, [](MAP *map) { map->getAvatar()->giftItem(ITEM_POISONED); });
    AUTOPLAY game(DIFFICULTY_NORMAL, 41, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    knowAll(myMemory, game.world());
    int hp = game.world()->getAvatar()->getHP();
    int steps = 0;
    MAP *map = const_cast<MAP *>(game.world());
    EXPECT_EQ(journey(game, toSquare(map, 90, 40), &steps), "You are hurt, and stop travelling.");
    EXPECT_LT(game.world()->getAvatar()->getHP(), hp);
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 30);
}

// An orc that cannot leave the top of a narrow shaft: walls round it, water (which the eye
// crosses) below it, so that it comes into view only from squares right below the shaft.
void orcInAShaft(MAP *map, int x, int y)
{
    for (int dx = -1; dx <= 1; dx++)
        testgame_setTile(map, x + dx, y - 1, TILE_WALL);
    for (int dy = 0; dy <= 2; dy++) {
        testgame_setTile(map, x - 1, y + dy, TILE_WALL);
        testgame_setTile(map, x + 1, y + dy, TILE_WALL);
        if (dy)
            testgame_setTile(map, x, y + dy, TILE_WATER);
    }
    testgame_place(map, MOBTYPE_ORC, x, y);
}

// The first orcs of the invasion stop the journey with the engine's warning, once a game; an
// orc seen later stops it with travel's own line.
TEST_F(JOURNEYS, StopsWhenOrcsComeIntoView)
{
    saveArena(42, [](MAP *map) {
        map->triggerOrcInvasion();
        map->getAvatar()->setPos(testgame_square(map, 1, 10));
        orcInAShaft(map, 12, 4);
        orcInAShaft(map, 40, 4);
    });
    REPORT_RECORDER reports;
    AUTOPLAY game(DIFFICULTY_NORMAL, 42, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    knowAll(myMemory, game.world());
    auto warnings = [&reports](std::string *last) {
        int n = 0;
        for (const std::string &r : reports.reports())
            if (r.find("Orcs!") != std::string::npos) {
                n++;
                if (last)
                    *last = r;
            }
        return n;
    };
    EXPECT_EQ(warnings(nullptr), 0);
    MAP *map = const_cast<MAP *>(game.world());
    EXPECT_EQ(journey(game, toSquare(map, 60, 10)), "") << "the engine said why";
    std::string warning;
    EXPECT_EQ(warnings(&warning), 1);
    EXPECT_EQ(warning, "Orcs!  An orc comes into view to the north.") << warning;
    int x = smithAt(game).x();
    EXPECT_GT(x, 5);
    EXPECT_LT(x, 20);

    map = const_cast<MAP *>(game.world());
    EXPECT_EQ(journey(game, toSquare(map, 60, 10)), "An orc comes into view.");
    EXPECT_GT(smithAt(game).x(), 30);
    EXPECT_EQ(warnings(nullptr), 1) << "the warning is given once a game";
}

// The rumble stops a journey; the notice of the invasion comes as a pop-up after it, naming
// the invaders, the stairs and the pass.
TEST_F(JOURNEYS, StopsAtTheRumbleWhichIsExplainedInAPopUp)
{
    saveArena(43, [](MAP *map) {
        map->myNumOrcs = glb_difficultydefs[DIFFICULTY_NORMAL].invasionorcs;
        testgame_setTile(map, 60, 5, TILE_DOWNSTAIRS);
        testgame_setTile(map, 1, 40, TILE_SNOWYPASS);
        map->getSimulator()->queueEvent({map->getTime() + 3, SIMEVENT_ORCSPAWN, -1});
    });
    AUTOPLAY game(DIFFICULTY_NORMAL, 43, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    game.setMessageLog(&myLog);
    knowAll(myMemory, game.world());
    int steps = 0;
    EXPECT_EQ(journey(game, toSquare(const_cast<MAP *>(game.world()), 90, 1), &steps), "");
    EXPECT_TRUE(game.world()->getOrcInvasion());
    EXPECT_LT(steps, 10);
    EXPECT_TRUE(testgame_logContains(&myLog, "You hear a distant rumble."));
    ASSERT_EQ(game.popups().entries(), 1);
    std::string notice = game.popups()(0).buffer();
    EXPECT_NE(notice.find("The orcs have come up from the cave!"), std::string::npos) << notice;
    EXPECT_NE(notice.find("151 orcs are climbing the stairs to the east"), std::string::npos)
        << notice;
    EXPECT_NE(notice.find("Fight them to the last orc, or flee the valley over the snowy pass "
                          "to the south"),
              std::string::npos)
        << notice;
}

// A game with travel in it is recorded as ordinary commands and replays as the same game.
TEST_F(JOURNEYS, AGameWithTravelReplaysAsTheSameGame)
{
    const char *file = "travel.rec";
    uint64_t endHash = 0;
    {
        AUTOPLAY game(DIFFICULTY_NORMAL, 44, AUTOPLAY_IDLE, file);
        for (int i = 0; i < 3; i++)
            game.post(COMMAND(ACTION_BUMP, 0, 0, 0, 0));
        learn(game.world());
        const MOB *forge = game.world()->findMobByType(MOBTYPE_FORGE);
        ASSERT_NE(forge, nullptr);
        // The way there lies through the village, learnt as the smith walks.
        knowAll(myMemory, game.world());
        POS home = smithAt(game);
        int steps = 0;
        std::string why = journey(game, toCreature(forge, "the forge"), &steps);
        EXPECT_TRUE(why == "You reach the forge." || why.find("in the way") != std::string::npos)
            << why;
        EXPECT_GT(steps, 0);
        TRAVEL_GOAL back;
        back.mySquare = home;
        journey(game, back);
        endHash = recording_worldhash(game.world());
    }
    REPLAYER replay;
    std::string why;
    ASSERT_TRUE(replay.open(file, &why)) << why;
    ENGINE engine(nullptr);
    engine.setReplay(&replay);
    engine.myCommands.append(COMMAND(ACTION_RESTART, 1, replay.header().myType, 0, 0));
    engine.awaitRebuild();
    while (!engine.replayFinished()) {
        while (engine.getNextPopup().isstring()) {
        }
        while (engine.getNextShopper() != -1) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The game went on past the recording's last entry: the same game as far as it goes.
    EXPECT_EQ(replay.verdict(), REPLAY_STOPS) << replay.difference();
    MAP *end = engine.copyMap();
    EXPECT_EQ(recording_worldhash(end), endHash);
    end->decRef();
    engine.stop();
    std::remove(file);
}
