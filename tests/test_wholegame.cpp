// Short whole games played headless through the real engine thread, checked for what a player
// would see: visitors, trade, the orc count, the invasion, victory and death.

#include <gtest/gtest.h>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/autoplay.h"
#include "game/chronicle.h"
#include "game/recording.h"
#include "support/hash64.h"
#include "support/rand.h"
#include "tests/helpers/testgame.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "world/map.h"
#include "world/pos.h"
#include "world/simulator.h"
#include "world/speed.h"
#include "world/tiles.h"

#include <sched.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

class WHOLEGAME : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testgame_loadData();
        msg_registerpanel(&myLog);
    }
    void TearDown() override { msg_registerpanel(nullptr); }

    bool saw(const char *text) { return testgame_logContains(&myLog, text); }

    // Saves the world as the game to continue, so a test can start from a prepared moment; it
    // goes on from the seed's generator.
    void prepare(MAP *world, uint64_t seed)
    {
        testgame_giveSeed(world, seed);
        ASSERT_TRUE(world->save());
        delete world;
        ASSERT_TRUE(myFolder.saveExists());
    }

    TESTGAME_FOLDER myFolder;
    // The message log the player reads; it outlives every game of a test.
    PANEL myLog{200, 60, true};
};

int orcsOnMap(const MAP *world)
{
    return world->getMobCount(MOBTYPE_ORC);
}

// Adventurers in the valley and in the cave.
int adventurersAbout(const MAP *world)
{
    PTRLIST<MOB *> list;
    return world->getAllMobsOfType(list, MOBTYPE_ADVENTURER);
}

// The text with every run of blanks made one blank, and none at the start or end of a line.
std::string squeezed(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n'))
            continue;
        if (c == '\n' && !out.empty() && out.back() == ' ')
            out.pop_back();
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Whether the text has a line that reads, blanks aside, as `line`.
bool hasLine(const std::string &text, const std::string &line)
{
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (squeezed(l) == squeezed(line))
            return true;
    }
    return false;
}

std::string counted(const char *label, int n)
{
    char buf[128];
    std::snprintf(buf, sizeof(buf), "%s %d", label, n);
    return buf;
}

TEST_F(WHOLEGAME, EveryGameTypeBringsVisitorsWhoShopAndGoDown)
{
    for (int type = 0; type < NUM_DIFFICULTIES; type++) {
        AUTOPLAY game(type, 100 + type);
        game.setMessageLog(&myLog);
        bool descended =
            game.playUntil([](const MAP *w) { return w->getSimulator()->getNumAdventurers() > 0; },
                           game.turn() + 4000);
        AUTOPLAY_RESULT r = game.result();
        EXPECT_TRUE(descended) << glb_difficultydefs[type].name;
        EXPECT_GE(r.myArrived, 1) << glb_difficultydefs[type].name;
        EXPECT_GE(r.mySales, 1) << glb_difficultydefs[type].name;
        EXPECT_FALSE(r.myLost) << glb_difficultydefs[type].name;
        EXPECT_EQ(game.world()->getDifficulty(), type);
    }
    EXPECT_TRUE(saw("enters the valley seeking fortune."));
    EXPECT_TRUE(saw("climbs down into the stygian depths!"));
}

// An adventurer placed beside the stairs, ready to go down.
MOB *placeAdventurer(MAP *world, int gold, bool armed)
{
    MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
    adv->gainGold(gold);
    if (armed) {
        ITEM *sword = ITEM::create(ITEM_BROADSWORD);
        sword->setMaterial(MATERIAL_TITANIUM);
        adv->addItem(sword);
        ITEM *plate = ITEM::create(ITEM_FULLPLATE);
        plate->setMaterial(MATERIAL_TITANIUM);
        adv->addItem(plate);
    }
    adv->setStrategy(STRATEGY_DESCEND);
    POS stairs = world->getRandomTile(TILE_DOWNSTAIRS);
    adv->move(world->spiralSearch(stairs, 1, true), false);
    return adv;
}

TEST_F(WHOLEGAME, AdventurersComeBackAndRetireOrDie)
{
    MAP *world = testgame_newWorld(DIFFICULTY_NORMAL);
    // A well-armed veteran close to retiring, and a fool without a weapon.
    placeAdventurer(world, 290, true);
    placeAdventurer(world, 10, false);
    prepare(world, 200);

    AUTOPLAY game(DIFFICULTY_NORMAL, 200);
    game.setMessageLog(&myLog);
    ASSERT_TRUE(game.wasLoaded());
    EXPECT_TRUE(game.playUntil([](const MAP *w) { return w->getDeadAdventurers() > 0; },
                               game.turn() + 200));
    EXPECT_TRUE(
        game.playUntil([this](const MAP *) { return saw("climbs out of the stygian depths!"); },
                       game.turn() + 3000));
    EXPECT_TRUE(game.playUntil([](const MAP *w) { return w->getRetiredAdventurers() > 0; },
                               game.turn() + 3000));

    EXPECT_TRUE(saw("died in the dark depths."));
    EXPECT_TRUE(saw("now rich and famous, leaves the valley."));

    AUTOPLAY_RESULT r = game.result();
    EXPECT_GE(r.myArrived, 2);
    EXPECT_FALSE(r.myLost);
    // Every adventurer seen is still about, dead or retired.
    EXPECT_EQ(r.myArrived, adventurersAbout(game.world()) + r.myDead + r.myRetired);
}

TEST_F(WHOLEGAME, OrcsBreedWhileNobodyFightsThem)
{
    MAP *world = testgame_newWorld(DIFFICULTY_DIFFICULT);
    // Three more spawn chains, so that a short game shows the breeding; the few visitors,
    // armed only with what the idle smith sells, kill far fewer.
    for (int chain = 0; chain < 3; chain++)
        world->getSimulator()->queueEvent({spd_gettime(), SIMEVENT_ORCSPAWN, -1});
    int start = world->getNumOrcs();
    prepare(world, 300);

    AUTOPLAY game(DIFFICULTY_DIFFICULT, 300, AUTOPLAY_IDLE);
    game.setMessageLog(&myLog);
    ASSERT_TRUE(game.wasLoaded());
    game.playUntil(game.turn() + 250);
    // Four spawn chains run, each adding an orc every 25 to 34 turns: at least 32 orcs.
    EXPECT_GE(game.world()->getNumOrcs(), start + 20);
    EXPECT_FALSE(game.world()->getOrcInvasion());
}

TEST_F(WHOLEGAME, InvasionBeginsPastTheThresholdAndOrcsClimbTheStairs)
{
    MAP *world = testgame_newWorld(DIFFICULTY_NORMAL);
    world->myNumOrcs = glb_difficultydefs[DIFFICULTY_NORMAL].invasionorcs;
    world->getSimulator()->queueEvent({spd_gettime(), SIMEVENT_ORCSPAWN, -1});
    prepare(world, 400);

    AUTOPLAY game(DIFFICULTY_NORMAL, 400, AUTOPLAY_IDLE);
    game.setMessageLog(&myLog);
    ASSERT_TRUE(game.wasLoaded());
    bool arrived =
        game.playUntil([](const MAP *w) { return orcsOnMap(w) >= 2; }, game.turn() + 200);
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(game.world()->getOrcInvasion());
    EXPECT_TRUE(game.result().myInvasion);
    EXPECT_TRUE(saw("You hear a distant rumble."));

    // The villagers now follow the adventurers' plan and make for the pass.
    PTRLIST<MOB *> mobs;
    game.world()->getAllMobs(mobs);
    int fleeing = 0, civilised = 0;
    for (int i = 0; i < mobs.entries(); i++) {
        const MOB *m = mobs(i);
        // Newcomers arrive wanting to shop; the villagers all make for the pass.
        if (m->getDefinition() < MOBTYPE_FLETCHER || m->getDefinition() > MOBTYPE_FARMER)
            continue;
        civilised++;
        fleeing += m->getStrategy() == STRATEGY_LEAVE && m->getAI() == AI_STRATEGY;
    }
    EXPECT_EQ(fleeing, civilised);
}

TEST_F(WHOLEGAME, SmithsDeathEndsPlayAndNothingIsSaved)
{
    MAP *world = testgame_newWorld(DIFFICULTY_NORMAL);
    world->myNumOrcs = 200;
    world->triggerOrcInvasion();
    // The smith waits right beside the stairs the orcs come up.
    POS stairs = world->getRandomTile(TILE_DOWNSTAIRS);
    ASSERT_TRUE(stairs.valid());
    world->getAvatar()->move(world->spiralSearch(stairs, 1, true), false);
    prepare(world, 500);

    const char *rec = "death.rec";
    AUTOPLAY game(DIFFICULTY_NORMAL, 500, AUTOPLAY_IDLE, rec);
    game.setMessageLog(&myLog);
    ASSERT_TRUE(game.wasLoaded());
    game.playUntil(game.turn() + 500);
    // The world stopped at the turn after the one the smith died in: with him dead no turn
    // passes without a command.
    int last = game.turn() - 1;
    AUTOPLAY_RESULT r = game.result();
    EXPECT_TRUE(r.myLost);
    EXPECT_FALSE(r.myWon);
    EXPECT_LE(r.myHP, 0);
    EXPECT_FALSE(game.playTurn());

    // The village goes on behind the death fade, as the screen lets it; the game does not.
    RECORDING atDeath, afterFade;
    std::string why;
    ASSERT_TRUE(RECORDING::read(rec, atDeath, &why)) << why;
    for (int i = 0; i < 25; i++)
        game.post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
    EXPECT_GE(game.turn(), last + 25);
    ASSERT_TRUE(RECORDING::read(rec, afterFade, &why)) << why;
    EXPECT_EQ(afterFade.myEntries.size(), atDeath.myEntries.size());
    for (const RECENTRY &e : afterFade.myEntries)
        EXPECT_LE(e.myTurn, last + 1);
    std::string text = chronicle_text(game.world());
    EXPECT_NE(text.find("Ended at turn " + std::to_string(last) + "\n"), std::string::npos) << text;
    EXPECT_NE(
        squeezed(text).find("You died at turn " + std::to_string(last) + ", killed by an orc."),
        std::string::npos)
        << text;
    EXPECT_EQ(chronicle_facts(game.world()).myEndTurn, last);

    game.save();
    EXPECT_FALSE(myFolder.saveExists());
    std::remove(rec);
}

TEST_F(WHOLEGAME, SmithWhoFleesTheValleyLeavesAWorldThatGoesOn)
{
    MAP *world = testgame_newWorld(DIFFICULTY_NORMAL);
    world->myNumOrcs = 200;
    world->triggerOrcInvasion();
    // The smith stands one step from the pass.
    POS pass = world->getRandomTile(TILE_SNOWYPASS);
    ASSERT_TRUE(pass.valid());
    POS beside = world->spiralSearch(pass, 1, true);
    ASSERT_TRUE(beside.valid());
    ASSERT_FALSE(beside.sameSquare(pass));
    world->getAvatar()->move(beside, false);
    int dx, dy;
    beside.dirTo(pass, dx, dy);
    ASSERT_TRUE(beside.delta(dx, dy).sameSquare(pass));
    prepare(world, 700);

    AUTOPLAY game(DIFFICULTY_NORMAL, 700, AUTOPLAY_IDLE);
    game.setMessageLog(&myLog);
    ASSERT_TRUE(game.wasLoaded());
    ASSERT_NE(game.world()->getAvatar(), nullptr);
    // The rest of the turn runs after the smith has left and been let go.
    game.post(COMMAND(ACTION_BUMP, dx, dy, 0, 0));
    EXPECT_EQ(game.world()->getAvatar(), nullptr);
    EXPECT_TRUE(saw("You flee the valley!"));
    EXPECT_GE(game.popups().entries(), 1);

    int turn = game.turn();
    game.post(COMMAND(ACTION_BUMP, 1, 0, 0, 0));
    EXPECT_EQ(game.turn(), turn);
    game.post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
    EXPECT_GT(game.turn(), turn);
    EXPECT_TRUE(game.result().myFled);
    EXPECT_FALSE(game.playTurn());
}

TEST_F(WHOLEGAME, KillingTheLastOrcWinsAndTheValleyEmpties)
{
    MAP *world = testgame_newWorld(DIFFICULTY_NORMAL);
    world->myNumOrcs = 1;
    // An adventurer long gone below still kills the last orc.
    world->getSimulator()->queueEvent({spd_gettime() + 3, SIMEVENT_KILL, -1});
    prepare(world, 600);

    AUTOPLAY game(DIFFICULTY_NORMAL, 600);
    game.setMessageLog(&myLog);
    ASSERT_TRUE(game.wasLoaded());
    game.playUntil(game.turn() + 50);
    AUTOPLAY_RESULT r = game.result();
    EXPECT_TRUE(r.myWon);
    EXPECT_FALSE(r.myLost);
    EXPECT_EQ(r.myOrcs, 0);
    EXPECT_TRUE(saw("You feel a sense of peace."));
    EXPECT_FALSE(game.playTurn());

    // Peace: the adventurers leave for good and no new one comes.
    int about = adventurersAbout(game.world());
    for (int i = 0; i < 100; i++)
        game.post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
    EXPECT_LE(adventurersAbout(game.world()), about);
    EXPECT_EQ(game.world()->getNumOrcs(), 0);
    PTRLIST<MOB *> stayers;
    game.world()->getAllMobsOfType(stayers, MOBTYPE_ADVENTURER);
    for (int i = 0; i < stayers.entries(); i++) {
        if (stayers(i)->getPos().valid()) {
            EXPECT_EQ(stayers(i)->getStrategy(), STRATEGY_LEAVE);
        }
    }
}

// Where a scripted game of the seed stood when it was stopped at a turn.
struct ENDING
{
    int myTurn;
    uint64_t myHash;
};

ENDING playTo(long seed, int turn)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, seed);
    game.holdAt(turn);
    game.playUntil(turn);
    return {game.turn(), recording_worldhash(game.world())};
}

// The scripted smith decides from the published world alone and never waits, so a seed gives
// one game however the threads are scheduled.  Busy, the engine, the smith and a spinning
// thread share one core, so each runs only when the others are pushed aside.
TEST_F(WHOLEGAME, AGameGoesAlikeOnAnIdleAndOnABusyMachine)
{
    ENDING idle = playTo(31, 3000);

    cpu_set_t before;
    bool pinned = sched_getaffinity(0, sizeof(before), &before) == 0;
    if (pinned) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
            if (CPU_ISSET(cpu, &before)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        // Threads started from here on share the core.
        pinned = sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    std::atomic<bool> stop(false);
    std::thread spinner([&stop] {
        volatile unsigned long spins = 0;
        while (!stop.load(std::memory_order_relaxed))
            spins = spins + 1;
    });
    ENDING busy = playTo(31, 3000);
    stop = true;
    spinner.join();
    if (pinned)
        sched_setaffinity(0, sizeof(before), &before);

    EXPECT_EQ(idle.myTurn, 3000);
    EXPECT_EQ(busy.myTurn, 3000);
    EXPECT_EQ(hash64_text(busy.myHash), hash64_text(idle.myHash)) << (pinned ? "" : "unpinned");
}

// Playing to a turn ends there, also at the turns the smith sits out (100 and 103 of the five
// turn cycle), and the game then goes on as if it had never stopped.
TEST_F(WHOLEGAME, AGameStoppedAtATurnEndsThereAndGoesOnAlike)
{
    uint64_t straight;
    int straightTurn;
    {
        AUTOPLAY game(DIFFICULTY_NORMAL, 32);
        game.playUntil(150);
        straight = recording_worldhash(game.world());
        straightTurn = game.turn();
    }
    for (int stop = 100; stop < 105; stop++) {
        AUTOPLAY game(DIFFICULTY_NORMAL, 32);
        game.holdAt(stop);
        game.playUntil(stop);
        EXPECT_EQ(game.turn(), stop);
        game.playUntil(150);
        EXPECT_EQ(game.turn(), straightTurn) << stop;
        EXPECT_EQ(hash64_text(recording_worldhash(game.world())), hash64_text(straight)) << stop;
    }
}

// What the player could see of the smith before a command: enough to check the end of the game
// against, since the game ends during the command that ends it.
struct SIGHT
{
    int myOrcs = 0;
    std::map<std::string, int> myPack;  // pieces the smith carries, by name
    std::string myUnfinished;           // the work in a burning forge, or empty
};

SIGHT look(const AUTOPLAY &game)
{
    SIGHT s;
    const MAP *world = game.world();
    s.myOrcs = world->getNumOrcs();
    if (const MOB *smith = world->getAvatar()) {
        for (int i = 0; i < smith->getInventory().entries(); i++) {
            const ITEM *item = smith->getInventory()(i);
            s.myPack[item->getSingleName().buffer()] += item->getStackCount();
        }
    }
    PTRLIST<MOB *> forges;
    world->getAllMobsOfType(forges, MOBTYPE_FORGE);
    for (int f = 0; f < forges.entries(); f++) {
        const MOB *forge = forges(f);
        if (!forge->hasItem(ITEM_WORKING))
            continue;
        for (int i = 0; i < forge->getInventory().entries(); i++) {
            const ITEM *item = forge->getInventory()(i);
            if (item->getDefinition() != ITEM_WORKING && item->getDefinition() != ITEM_INGOT)
                s.myUnfinished = item->getSingleName().buffer();
        }
    }
    return s;
}

// The stories of the smith's work, each on one line.
std::vector<std::string> storiesOf(const std::string &chronicle)
{
    std::vector<std::string> stories;
    size_t from = chronicle.find("THE SMITH'S WORK\n");
    size_t to = chronicle.find("THE ADVENTURERS\n");
    std::istringstream in(chronicle.substr(from, to - from));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    ", 0) == 0 && !stories.empty())
            stories.back() += " " + line.substr(4);
        else if (line.rfind("  ", 0) == 0)
            stories.push_back(line.substr(2));
    }
    return stories;
}

std::string articled(const std::string &name)
{
    bool vowel = !name.empty() && std::string("aeiou").find(name[0]) != std::string::npos;
    std::string s = (vowel ? "An " : "A ") + name;
    return s;
}

bool contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

int count(const std::vector<std::string> &stories, const std::string &part)
{
    int n = 0;
    for (const std::string &s : stories)
        n += contains(s, part);
    return n;
}

TEST_F(WHOLEGAME, TheChronicleTellsWhatTheGameSaw)
{
    const char *rec = "wholegame-chronicle.rec";
    std::remove(rec);
    AUTOPLAY game(DIFFICULTY_NORMAL, 7, AUTOPLAY_SMITH, rec);
    game.setMessageLog(&myLog);
    SIGHT before = look(game);
    int limit = game.turn() + 8000;
    while (game.turn() < limit && !game.isOver()) {
        before = look(game);
        game.playTurn();
    }
    AUTOPLAY_RESULT r = game.result();
    bool ended = r.myLost || r.myFled;
    std::string text = chronicle_text(game.world());
    // A game that ended stopped the world at the turn after the one it ended in: with the smith
    // dead or gone no turn passes without a command.
    int end = ended ? r.myTurn - 1 : r.myTurn;

    const std::string expected[] = {
        "Seed: 7",
        "Game type: Normal",
        counted(ended ? "Ended at turn" : "Played to turn", end),
        counted("Gold at the end:", r.myGold),
        counted("Items forged:", r.myForged),
        counted("Items sold:", r.mySales),
        counted("Items bought from adventurers:", r.myPurchases),
        counted("Items melted:", r.myMelted),
        counted("Adventurers who came:", r.myArrived),
        counted("Died below:", r.myDead),
        counted("Retired:", r.myRetired),
        counted("Orcs left to kill:", ended ? before.myOrcs : r.myOrcs),
    };
    for (const std::string &line : expected)
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;

    // How it ended, and the invasion if there was one.
    const char *ending = r.myFled   ? "Outcome: You fled over the pass"
                         : r.myLost ? "Outcome: You died"
                         : r.myWon  ? "Outcome: Victory!"
                                    : "Outcome: The game goes on";
    EXPECT_NE(squeezed(text).find(ending), std::string::npos) << text;
    EXPECT_EQ(text.find("The invasion began at turn") != std::string::npos, r.myInvasion);

    // A row of the gold chart at every thousandth turn the game played, and one at its end.
    std::vector<int> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int turn = 0;
        if (line.rfind("  turn ", 0) == 0 && contains(line, " |") &&
            std::sscanf(line.c_str(), "  turn %d |", &turn) == 1)
            rows.push_back(turn);
    }
    ASSERT_EQ((int)rows.size(), (end - 1) / 1000) << text;
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(rows[i], 1000 * (int)(i + 1));
    EXPECT_TRUE(contains(squeezed(text), "\nend " + std::to_string(end) + " |")) << text;

    // Every piece's story, against the game's own recording of what the smith did.
    RECORDING recording;
    std::string why;
    ASSERT_TRUE(RECORDING::read(rec, recording, &why)) << why;
    std::vector<std::string> stories = storiesOf(text);
    int forged = 0, sold = 0;
    for (const RECENTRY &e : recording.myEntries) {
        const COMMAND &c = e.myCommand;
        if (e.myKind != RECENTRY_COMMAND || c.myAction != ACTION_SHOP)
            continue;
        EXPECT_LE(e.myTurn, end) << "a command after the end";
        std::string at = std::to_string(e.myTurn);
        if (c.myDX == SHOP_FORGE) {
            std::string name =
                std::string(glb_materialdefs[c.myW].name) + " " + glb_itemdefs[c.myZ].name;
            EXPECT_EQ(count(stories, articled(name) + ", forged at turn " + at + "."), 1)
                << name << " at " << at << "\n"
                << text;
            forged++;
        } else if (c.myDX == SHOP_SELLTOADVENTURER) {
            int found = 0;
            for (const std::string &story : stories) {
                size_t sale = story.find("Sold at turn " + at + " to ");
                found += sale != std::string::npos &&
                         story.find(" for " + std::to_string(c.myW) + " gold", sale) !=
                             std::string::npos;
            }
            EXPECT_EQ(found, 1) << "the sale at " << at << "\n" << text;
            sold++;
        } else if (c.myDX == SHOP_BUYFROMADVENTURER) {
            EXPECT_GE(count(stories, "Bought at turn " + at + " from "), 1) << at;
        } else if (c.myDX == SHOP_SMELT) {
            EXPECT_EQ(count(stories, "Melted down at turn " + at + "."), 1) << at;
        }
    }
    EXPECT_EQ(forged, r.myForged);
    EXPECT_EQ(sold, r.mySales);
    EXPECT_EQ(count(stories, "forged at turn"), forged);
    EXPECT_EQ(count(stories, "Sold at turn"), sold);

    // Nothing is said to be with the smith that he did not hold at the end, work left in a
    // burning forge is told as such, and armour never kills.
    std::map<std::string, int> withSmith;
    for (const std::string &story : stories) {
        if (!contains(story, "It stayed with the smith.") &&
            !contains(story, "It went over the pass with the smith.") &&
            !contains(story, "It came back to the smith."))
            continue;
        size_t space = story.find(' ');
        size_t stop = story.find_first_of(",.", space);
        withSmith[story.substr(space + 1, stop - space - 1)]++;
    }
    for (const auto &held : withSmith)
        EXPECT_LE(held.second, before.myPack[held.first]) << held.first << "\n" << text;
    int unfinished = count(stories, "It was left unfinished in the forge.");
    EXPECT_EQ(unfinished, before.myUnfinished.empty() ? 0 : 1) << text;
    for (const std::string &story : stories) {
        if (contains(story, "It was left unfinished in the forge.")) {
            EXPECT_EQ(story.rfind(articled(before.myUnfinished) + ", forged at turn", 0), 0u)
                << story;
        }
    }
    int armour = 0;
    for (const std::string &story : stories) {
        // "An iron ringmail, forged at turn 597. ..." names the piece before its first stop.
        std::string name = story.substr(0, story.find_first_of(",."));
        for (int t = 0; t < NUM_ITEMS; t++) {
            std::string kind = std::string(" ") + glb_itemdefs[t].name;
            if (!glb_itemdefs[t].armour || name.size() < kind.size() ||
                name.compare(name.size() - kind.size(), kind.size(), kind) != 0)
                continue;
            armour++;
            EXPECT_FALSE(contains(story, "killed")) << story;
            if (contains(story, "Sold at turn")) {
                EXPECT_TRUE(contains(story, "it protected")) << story;
            }
        }
    }
    EXPECT_GE(armour, 1) << text;

    // Every adventurer the log saw entering the valley has a line of their own.
    int named = 0;
    for (int i = 0; i < myLog.numHistoryLines(); i++) {
        std::string line = myLog.getHistory(i);
        if (line.rfind("> ", 0) == 0)
            line = line.substr(2);
        size_t at = line.find(" enters the valley seeking fortune.");
        if (at == std::string::npos)
            continue;
        // Messages of a turn share a line, two blanks apart.
        std::string name = line.substr(0, at);
        size_t gap = name.rfind("  ");
        if (gap != std::string::npos)
            name = name.substr(gap + 2);
        EXPECT_NE(text.find("  " + name + ": came at turn"), std::string::npos) << name;
        named++;
    }
    EXPECT_GE(named, 1);
    std::remove(rec);
}

}  // namespace
