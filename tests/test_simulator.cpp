// The cave: trips rolled on the way down, the events that come due, and the cave's part of
// the save file.

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "world/map.h"
#include "world/simulator.h"
#include "world/speed.h"

#include "tests/picture_world.h"

namespace
{

// Checks the cave's event queue by playing small scenes in a walled valley with a pass, stairs and
// 50 orcs. A scene sends an adventurer down, queues events by hand, or swaps in a whole cave read
// back from the save format; beat() then handles what is due, and the checks look at the remaining
// events, the adventurers below and the mobs on the map. The map and its simulator are shared by
// the helpers, so whoever replaces either must keep both pointers in step. Time comes from a
// global clock, which a scene that sets it has to put back.
class SimulatorTest : public ::testing::Test
{
protected:
    // Also called by hand in the middle of a test to get a fresh world. It overwrites myMap
    // without freeing it, so such a caller must delete the old map first.
    void SetUp() override
    {
        // A fixed seed makes the rolls of a test repeat from run to run; tests that sweep over
        // seeds set their own afterwards.
        rand_setseed(42);
        // clang-format off
        myMap = buildWorld({{"##########",
                             "#W......>#",
                             "#@.......#",
                             "##########"}});
        // clang-format on
        mySim = myMap->getSimulator();
        // The orc count decides whether newcomers come and orcs breed. Later checks count from
        // this 50, for example 49 after one kill and 51 after one birth.
        myMap->myNumOrcs = 50;
    }
    void TearDown() override { delete myMap; }

    // Columns and rows count from zero with the walls included, so (1, 1) is the W square where
    // newcomers appear and (8, 1) is the > square where adventurers come back up.
    POS at(int x, int y) const { return myMap->getRoom(0)->buildPos(x, y); }
    // Passing MATERIAL_BASE means no sword at all, not a sword of that material.
    MOB *adventurer(int x, int y, MATERIAL_NAMES sword)
    {
        MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
        adv->setPos(at(x, y));
        if (sword != MATERIAL_BASE) {
            ITEM *weapon = ITEM::create(ITEM_SWORD);
            weapon->setMaterial(sword);
            adv->addItem(weapon);
        }
        return adv;
    }
    // Each comparison adds 0 or 1, so this counts the pending events of one type, whether due or
    // not.
    int countEvents(int type) const
    {
        int n = 0;
        for (int i = 0; i < mySim->getNumEvents(); i++)
            n += mySim->getEvent(i).myType == type;
        return n;
    }
    // Pops everything that is due now.
    void beat() { mySim->doHeartbeat(myMap); }
    // Replaces the world's cave by one holding exactly these adventurers and events, read back
    // through the save format.
    void cave(const std::vector<MOB *> &advs, const std::vector<SIMULATOR::EVENT> &events)
    {
        // The order is what SIMULATOR::load reads: the number of adventurers, the adventurers, the
        // number of events, the events.
        std::stringstream ss;
        putInt(ss, (int)advs.size());
        for (MOB *adv : advs) {
            adv->save(ss);
            // The originals are freed once written. Callers must note the UIDs beforehand and
            // fetch the loaded adventurers from mySim afterwards, because their own pointers no
            // longer hold.
            delete adv;
        }
        putInt(ss, (int)events.size());
        for (const SIMULATOR::EVENT &e : events)
            e.save(ss);
        SIMULATOR *sim = SIMULATOR::load(ss);
        ASSERT_NE(sim, nullptr);
        // The old cave goes only after the new one has loaded. Both the map's pointer and the
        // fixture's must then move to the new one, or beat() and the checks would use freed
        // memory.
        delete myMap->mySimulator;
        myMap->mySimulator = mySim = sim;
        // load gets nothing but the stream, so the cave has to be told separately which map it
        // belongs to.
        sim->setMap(myMap);
    }

    MAP *myMap = nullptr;
    // Borrowed from myMap: TearDown deletes the map alone. SetUp and cave() refresh this pointer.
    SIMULATOR *mySim = nullptr;
};

// The whole trip is rolled on the way down: kills are timed ahead, and only a weapon faster
// than 100 wins extra kills in a fight, each of which uses up one of the trip's fights.
TEST_F(SimulatorTest, TripIsRolledOnTheWayDown)
{
    struct
    {
        MATERIAL_NAMES sword;
        // Upper bound on extra kills for each main kill: none with copper, two with steel.
        int maxMinorPerKill;
    } cases[] = {{MATERIAL_COPPER, 0}, {MATERIAL_STEEL, 2}};
    for (const auto &c : cases) {
        // One seed shows one trip, so the checks are bounds that must hold over twenty different
        // ones.
        for (int seed = 1; seed <= 20; seed++) {
            SCOPED_TRACE(testing::Message() << "material " << c.sword << " seed " << seed);
            rand_setseed(seed);
            MOB *adv = adventurer(3, 2, c.sword);
            adv->setFleeHP(0);
            // Events name their adventurer by UID, not by pointer, so this is what they are
            // compared with.
            int uid = adv->getUID();
            int start = myMap->getTime();
            mySim->startAdventure(adv);

            // Once below, the adventurer has no square and is not counted among the map's mobs,
            // yet it still knows its map and is listed in the cave.
            EXPECT_FALSE(adv->getPos().valid());
            EXPECT_EQ(adv->getMap(), myMap);
            EXPECT_EQ(myMap->getMobCount(MOBTYPE_ADVENTURER), 0);
            ASSERT_EQ(mySim->getNumAdventurers(), 1);

            int kills = countEvents(SIMEVENT_KILL), minors = countEvents(SIMEVENT_MINORKILL);
            int ends = countEvents(SIMEVENT_RETURN) + countEvents(SIMEVENT_DEATH);
            EXPECT_EQ(ends, 1);
            // The hit points are already those at the end of the trip, although no turn has
            // passed. They therefore tell which of the two endings must be queued.
            EXPECT_EQ(countEvents(adv->getHP() > 0 ? SIMEVENT_RETURN : SIMEVENT_DEATH), 1);
            EXPECT_LE(minors, c.maxMinorPerKill * kills);
            // The last fight may still win its extra kills after the others have used up the rest,
            // hence the allowance on top of 15: at most 15 with copper and 15 + 2 = 17 with steel.
            EXPECT_LE(kills + minors, 15 + c.maxMinorPerKill);
            int last = -1;
            for (int i = 0; i < mySim->getNumEvents(); i++) {
                SIMULATOR::EVENT e = mySim->getEvent(i);
                EXPECT_EQ(e.myMobId, uid);
                EXPECT_GT(e.myTime, start);
                if (e.myType == SIMEVENT_RETURN || e.myType == SIMEVENT_DEATH)
                    last = e.myTime;
            }
            // A second pass is needed because the ending may stand anywhere in the list. No kill
            // may come due after it, when the adventurer has already left the cave.
            for (int i = 0; i < mySim->getNumEvents(); i++)
                EXPECT_LE(mySim->getEvent(i).myTime, last);

            // A new world for the next seed, so that this trip's adventurer and events do not
            // spoil the counts. SetUp seeds with 42, but the loop sets its own seed before the
            // next roll.
            delete myMap;
            SetUp();
        }
    }
}

// Without a weapon the trip holds no kills: the hit points drop to 0 at once, and the single event
// is a death 10 to 20 turns ahead.
TEST_F(SimulatorTest, UnarmedAdventurerDiesAtTheStart)
{
    MOB *adv = adventurer(3, 2, MATERIAL_BASE);
    int start = myMap->getTime();
    mySim->startAdventure(adv);
    EXPECT_EQ(adv->getHP(), 0);
    ASSERT_EQ(mySim->getNumEvents(), 1);
    SIMULATOR::EVENT e = mySim->getEvent(0);
    EXPECT_EQ(e.myType, SIMEVENT_DEATH);
    EXPECT_GE(e.myTime, start + 10);
    EXPECT_LE(e.myTime, start + 20);
}

// A creature swallowed by an adventurer (only a damaged save makes one: no creature of the
// tables swallows) is let out on its square when the adventurer goes down into the cave, rather
// than carried off the map where nothing keeps it.
TEST_F(SimulatorTest, WhatAnAdventurerSwallowedStaysOnTheMapWhenItGoesDown)
{
    MOB *adv = adventurer(3, 2, MATERIAL_IRON);
    MOB *orc = MOB::create(MOBTYPE_ORC);
    orc->setPos(at(3, 2));
    // The orc stands on the adventurer's own square, and the swallowed flag marks it as being
    // inside.
    orc->setSwallowed(true);
    int orcs = myMap->getMobCount(MOBTYPE_ORC);
    mySim->startAdventure(adv);
    EXPECT_FALSE(adv->getPos().valid());
    EXPECT_TRUE(orc->getPos().valid());
    EXPECT_FALSE(orc->isSwallowed());
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_ORC), orcs);
    EXPECT_EQ(myMap->findMob(orc->getUID()), orc);
}

// One due arrival puts a newcomer on the pass and queues the next arrival, which keeps the chain
// going.
TEST_F(SimulatorTest, ArrivalsComeOverThePassWhileOrcsRemain)
{
    int now = myMap->getTime();
    // The UID of -1 stands for no adventurer, as this event concerns nobody who exists yet.
    mySim->queueEvent({now, SIMEVENT_ARRIVAL, -1});
    beat();

    ASSERT_EQ(myMap->getMobCount(MOBTYPE_ADVENTURER), 1);
    PTRLIST<MOB *> advs;
    myMap->getAllMobsOfType(advs, MOBTYPE_ADVENTURER);
    MOB *adv = advs(0);
    EXPECT_TRUE(adv->getPos().sameSquare(at(1, 1)));
    EXPECT_EQ(adv->getStrategy(), STRATEGY_BUY);
    EXPECT_GE(adv->getGold(), 10);
    EXPECT_LE(adv->getGold(), 19);
    // The bravery is not read directly but recovered from the end of the name, \" the \" plus the
    // bravery's name. It stays -1 when no suffix fits.
    int bravery = -1;
    for (int b = 0; b < NUM_BRAVERIES; b++) {
        std::string suffix = std::string(" the ") + glb_braverydefs[b].name;
        std::string name = adv->getName().buffer();
        // The name must be longer than the suffix, otherwise the unsigned subtraction below would
        // wrap around.
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            bravery = b;
    }
    ASSERT_GE(bravery, 0) << adv->getName().buffer();
    // Integer division rounds down: a percentage of 25 would give 50 * 25 / 100 = 12.
    EXPECT_EQ(adv->getFleeHP(), 50 * glb_braverydefs[bravery].percent / 100);

    ASSERT_EQ(mySim->getNumEvents(), 1);
    SIMULATOR::EVENT next = mySim->getEvent(0);
    EXPECT_EQ(next.myType, SIMEVENT_ARRIVAL);
    EXPECT_GE(next.myTime, now + 1000);
    EXPECT_LT(next.myTime, now + 1500);

    // The second newcomer finds the pass taken and stands beside it.
    mySim->queueEvent({now, SIMEVENT_ARRIVAL, -1});
    // The arrival queued by the first beat lies at least 1000 turns ahead, so just the one added
    // by hand is handled here.
    beat();
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_ADVENTURER), 2);
    EXPECT_NE(at(2, 1).mob(), nullptr);
}

// The cap counts adventurers in the cave as well as those in the valley. One above and one below
// make two, which blocks a newcomer while nobody has retired.
TEST_F(SimulatorTest, ArrivalsRespectTheCap)
{
    int now = myMap->getTime();
    adventurer(3, 2, MATERIAL_COPPER);
    // This one is unarmed and doomed, but still counts until its death comes due at least 10 turns
    // later.
    mySim->startAdventure(adventurer(4, 2, MATERIAL_BASE));
    mySim->queueEvent({now, SIMEVENT_ARRIVAL, -1});
    beat();
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_ADVENTURER), 1);
    // A refused newcomer does not end the chain: the arrival is queued again for later.
    EXPECT_EQ(countEvents(SIMEVENT_ARRIVAL), 1);

    // Each retirement raises the cap by one, so a third living adventurer may now come and the
    // valley holds two.
    myMap->retireAdventurer();
    mySim->queueEvent({now, SIMEVENT_ARRIVAL, -1});
    beat();
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_ADVENTURER), 2);
}

// With the orcs gone, a due arrival is used up without a newcomer and without a successor, so the
// chain ends.
TEST_F(SimulatorTest, NoOrcsNoArrivals)
{
    myMap->myNumOrcs = 0;
    mySim->queueEvent({myMap->getTime(), SIMEVENT_ARRIVAL, -1});
    beat();
    EXPECT_EQ(mySim->getNumEvents(), 0);
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_ADVENTURER), 0);
}

TEST_F(SimulatorTest, RetirementAddsAnArrivalChain)
{
    int now = myMap->getTime();
    // An arrival is already pending, so the count of 2 below shows that the retirement added a
    // chain of its own instead of replacing this one.
    mySim->queueEvent({now + 5000, SIMEVENT_ARRIVAL, -1});
    MOB *adv = adventurer(3, 2, MATERIAL_COPPER);
    myMap->retireAdventurer();
    mySim->escapeAdventurer(adv);

    EXPECT_FALSE(adv->getPos().valid());
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_ADVENTURER), 0);
    // An adventurer who leaves is moved to the map's dead list rather than freed on the spot, so
    // its pointer can still be compared here, before the reaping.
    ASSERT_EQ(myMap->myDeadMobs.entries(), 1);
    EXPECT_EQ(myMap->myDeadMobs(0), adv);
    EXPECT_EQ(countEvents(SIMEVENT_ARRIVAL), 2);
    myMap->reapMobs();
}

// Two orcs are needed to breed: 2 become 3 and the next birth is queued 50 to 59 turns ahead,
// while 1 or 0 stay as they are and the chain ends.
TEST_F(SimulatorTest, OrcsBreedUntilOneIsLeft)
{
    struct
    {
        int orcs;
        int after;
        int events;
    } cases[] = {{2, 3, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const auto &c : cases) {
        myMap->myNumOrcs = c.orcs;
        int now = myMap->getTime();
        mySim->queueEvent({now, SIMEVENT_ORCSPAWN, -1});
        beat();
        EXPECT_EQ(myMap->getNumOrcs(), c.after) << c.orcs;
        ASSERT_EQ(mySim->getNumEvents(), c.events) << c.orcs;
        // Only a case that leaves a pending birth needs a new world; the others leave an empty
        // queue for the next case.
        if (c.events) {
            SIMULATOR::EVENT e = mySim->getEvent(0);
            EXPECT_EQ(e.myType, SIMEVENT_ORCSPAWN);
            EXPECT_GE(e.myTime, now + 50);
            EXPECT_LT(e.myTime, now + 60);
            delete myMap;
            SetUp();
        }
    }
}

TEST_F(SimulatorTest, ReturnAndDeathComeDue)
{
    int now = myMap->getTime();
    MOB *lucky = MOB::create(MOBTYPE_ADVENTURER);
    MOB *doomed = MOB::create(MOBTYPE_ADVENTURER);
    int luckyId = lucky->getUID(), doomedId = doomed->getUID();
    // The UID 9999 belongs to nobody, so those two events must be used up without bringing anyone
    // back or counting a death.
    cave({lucky, doomed}, {{now, SIMEVENT_RETURN, luckyId},
                           {now + 1, SIMEVENT_DEATH, doomedId},
                           {now, SIMEVENT_RETURN, 9999},
                           {now, SIMEVENT_DEATH, 9999}});
    beat();

    // The death lies one turn ahead, so the doomed adventurer is still below after this beat.
    ASSERT_EQ(mySim->getNumAdventurers(), 1);
    EXPECT_EQ(mySim->getAdventurers()(0)->getUID(), doomedId);
    MOB *back = at(8, 1).mob();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getUID(), luckyId);
    EXPECT_EQ(back->getStrategy(), STRATEGY_RETURNED);
    EXPECT_EQ(back->getMap(), myMap);
    EXPECT_EQ(myMap->getDeadAdventurers(), 0);

    // One turn on, the death at now + 1 is due. It empties the cave and raises the death count,
    // and the one who returned stays on the map.
    spd_inctime();
    beat();
    EXPECT_EQ(mySim->getNumAdventurers(), 0);
    EXPECT_EQ(mySim->getNumEvents(), 0);
    EXPECT_EQ(myMap->getDeadAdventurers(), 1);
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_ADVENTURER), 1);
}

// With a farmer on the stairs at (8, 1), the returning adventurer must turn up on the neighbouring
// square (7, 2).
TEST_F(SimulatorTest, ReturningAdventurerStepsBesideTakenStairs)
{
    MOB *blocker = MOB::create(MOBTYPE_FARMER);
    blocker->setPos(at(8, 1));
    MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
    int uid = adv->getUID();
    cave({adv}, {{myMap->getTime(), SIMEVENT_RETURN, uid}});
    beat();
    ASSERT_NE(at(7, 2).mob(), nullptr);
    EXPECT_EQ(at(7, 2).mob()->getUID(), uid);
}

// A valley with no free square keeps a returning adventurer below: it keeps its place in the
// cave and tries again after a newcomer's pause (1000 to 1499 turns in "Normal").
TEST_F(SimulatorTest, ReturnerFindingTheValleyFullTriesAgainLater)
{
    int now = myMap->getTime();
    MOB *first = MOB::create(MOBTYPE_ADVENTURER);
    MOB *second = MOB::create(MOBTYPE_ADVENTURER);
    int firstId = first->getUID(), secondId = second->getUID();
    cave({first, second}, {{now, SIMEVENT_RETURN, firstId}});
    ROOM *room = myMap->getRoom(0);
    PTRLIST<MOB *> farmers;
    // Fills both open rows, 8 squares each, and passes over those already taken.
    for (int y = 1; y <= 2; y++) {
        for (int x = 1; x <= 8; x++) {
            if (at(x, y).mob())
                continue;
            MOB *farmer = MOB::create(MOBTYPE_FARMER);
            farmer->setPos(at(x, y));
            farmers.append(farmer);
        }
    }
    ASSERT_FALSE(room->hasFreeSquare());

    beat();
    ASSERT_EQ(mySim->getNumAdventurers(), 2);
    // The order matters: the one who could not come up keeps the first place instead of moving
    // behind the other.
    EXPECT_EQ(mySim->getAdventurers()(0)->getUID(), firstId);
    EXPECT_EQ(mySim->getAdventurers()(1)->getUID(), secondId);
    ASSERT_EQ(mySim->getNumEvents(), 1);
    SIMULATOR::EVENT retry = mySim->getEvent(0);
    EXPECT_EQ(retry.myType, SIMEVENT_RETURN);
    EXPECT_EQ(retry.myMobId, firstId);
    EXPECT_GE(retry.myTime, now + 1000);
    EXPECT_LT(retry.myTime, now + 1500);

    // Once a square is free, the retry brings it up.
    delete farmers(0);
    // The clock is global and outlives this map, so it is put back after the beat for the tests
    // that follow.
    const int saved = spd_gettime();
    // Jumps straight to the retry instead of playing over a thousand turns.
    spd_settime(retry.myTime);
    beat();
    spd_settime(saved);
    ASSERT_EQ(mySim->getNumAdventurers(), 1);
    EXPECT_EQ(mySim->getAdventurers()(0)->getUID(), secondId);
    MOB *back = myMap->findMob(firstId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getStrategy(), STRATEGY_RETURNED);
    EXPECT_EQ(mySim->getNumEvents(), 0);
}

// The overdue birth from now - 5 still happens, taking 50 orcs to 51, and queues its successor.
// The event of type 17 disappears without effect, which leaves the one at now + 1 in front and the
// new birth behind it.
TEST_F(SimulatorTest, OnlyDueEventsAreReleased)
{
    int now = myMap->getTime();
    cave({}, {{now + 1, SIMEVENT_ORCSPAWN, -1}, {now, 17, -1}, {now - 5, SIMEVENT_ORCSPAWN, -1}});
    beat();
    EXPECT_EQ(myMap->getNumOrcs(), 51);
    ASSERT_EQ(mySim->getNumEvents(), 2);
    EXPECT_EQ(mySim->getEvent(0).myTime, now + 1);
}

// A damaged save can set the clock near the end of the counter: the self-rescheduling events
// then stay at the last turn instead of wrapping into the past, and that turn's heartbeat ends.
TEST_F(SimulatorTest, ClockAtTheEndOfTheCounter)
{
    const int saved = spd_gettime();
    // Even the shortest pause, 50 turns for a birth, would pass INT_MAX from here, so both
    // successors must be held at INT_MAX.
    spd_settime(INT_MAX - 5);
    mySim->queueEvent({INT_MAX - 5, SIMEVENT_ARRIVAL, -1});
    mySim->queueEvent({INT_MAX - 5, SIMEVENT_ORCSPAWN, -1});
    beat();
    ASSERT_EQ(mySim->getNumEvents(), 2);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(mySim->getEvent(i).myTime, INT_MAX);

    // Now the successors fall on the very turn being handled. Each must run once and wait for
    // another beat, or this one would never end; the orcs show it with 50 + 1 + 1 = 52.
    spd_settime(INT_MAX);
    beat();
    EXPECT_EQ(mySim->getNumEvents(), 2);
    EXPECT_EQ(myMap->getNumOrcs(), 52);
    spd_settime(saved);
}

// Nineteen kills in twenty pay gold and count; the twentieth brings a broken metal weapon or
// armour instead.
TEST_F(SimulatorTest, KillsPayGoldOrLoot)
{
    int golds = 0, loots = 0;
    for (int seed = 1; seed <= 60; seed++) {
        for (int type : {SIMEVENT_KILL, SIMEVENT_MINORKILL}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " type " << type);
            rand_setseed(seed);
            MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
            int uid = adv->getUID();
            cave({adv}, {{myMap->getTime(), type, uid}});
            beat();
            // An orc dies whichever reward is rolled.
            EXPECT_EQ(myMap->getNumOrcs(), 49);
            adv = mySim->getAdventurers()(0);
            const PTRLIST<ITEM *> &inv = adv->getInventory();
            // The kill counter tells the outcomes apart: a paid kill raises it to 1, while loot
            // leaves both it and the gold at 0.
            if (adv->getKills()) {
                golds++;
                EXPECT_EQ(adv->getKills(), 1);
                // A main kill pays 20 to 29 gold, a minor one 3 to 7.
                int lo = type == SIMEVENT_KILL ? 20 : 3, hi = type == SIMEVENT_KILL ? 29 : 7;
                EXPECT_GE(adv->getGold(), lo);
                EXPECT_LE(adv->getGold(), hi);
            } else {
                loots++;
                ASSERT_EQ(inv.entries(), 1);
                EXPECT_TRUE(inv(0)->isBroken());
                EXPECT_NE(inv(0)->getMaterial(), MATERIAL_BASE);
                EXPECT_NE(glb_itemdefs[inv(0)->getDefinition()].ingots, 0);
                EXPECT_EQ(adv->getGold(), 0);
            }
            // The map is reused for the next roll, so the dead orc is replaced to keep the
            // expected 49 right.
            myMap->myNumOrcs = 50;
        }
    }
    // Both outcomes must have turned up among the 120 rolls, or one branch above would have
    // checked nothing.
    EXPECT_GT(golds, 0);
    EXPECT_GT(loots, 0);
}

TEST_F(SimulatorTest, KillsWithoutOrcsOrAdventurer)
{
    MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
    int uid = adv->getUID();
    int now = myMap->getTime();

    // The orc dies even when its killer is gone.
    cave({adv}, {{now, SIMEVENT_KILL, 9999}});
    beat();
    EXPECT_EQ(myMap->getNumOrcs(), 49);

    // After the last orc nothing is granted.
    myMap->myNumOrcs = 0;
    mySim->queueEvent({now, SIMEVENT_KILL, uid});
    mySim->queueEvent({now, SIMEVENT_MINORKILL, uid});
    beat();
    EXPECT_EQ(myMap->getNumOrcs(), 0);
    // Fetched anew, because cave() freed the adventurer created above.
    adv = mySim->getAdventurers()(0);
    EXPECT_EQ(adv->getKills(), 0);
    EXPECT_EQ(adv->getGold(), 0);
    EXPECT_EQ(adv->getInventory().entries(), 0);
}

// The copy has adventurers of its own with the same UIDs, and the same events in the same order.
TEST_F(SimulatorTest, CopyIsDeep)
{
    mySim->startAdventure(adventurer(3, 2, MATERIAL_STEEL));
    mySim->queueEvent({myMap->getTime() + 7, SIMEVENT_ARRIVAL, -1});
    SIMULATOR *copy = mySim->copy();
    ASSERT_EQ(copy->getNumAdventurers(), 1);
    EXPECT_NE(copy->getAdventurers()(0), mySim->getAdventurers()(0));
    EXPECT_EQ(copy->getAdventurers()(0)->getUID(), mySim->getAdventurers()(0)->getUID());
    ASSERT_EQ(copy->getNumEvents(), mySim->getNumEvents());
    for (int i = 0; i < copy->getNumEvents(); i++) {
        EXPECT_EQ(copy->getEvent(i).myTime, mySim->getEvent(i).myTime);
        EXPECT_EQ(copy->getEvent(i).myType, mySim->getEvent(i).myType);
        EXPECT_EQ(copy->getEvent(i).myMobId, mySim->getEvent(i).myMobId);
    }
    // Deleting the copy first shows that it shares no adventurer with the original, which must
    // still hold its own.
    delete copy;
    EXPECT_EQ(mySim->getNumAdventurers(), 1);

    // A copied world's cave names the copy.
    MAP world(*myMap);
    ASSERT_EQ(world.getSimulator()->getNumAdventurers(), 1);
    EXPECT_EQ(world.getSimulator()->getAdventurers()(0)->getMap(), &world);
}

TEST_F(SimulatorTest, SaveAndLoadKeepTheCave)
{
    mySim->startAdventure(adventurer(3, 2, MATERIAL_STEEL));
    mySim->startAdventure(adventurer(4, 2, MATERIAL_COPPER));
    mySim->queueEvent({myMap->getTime() + 3, SIMEVENT_ARRIVAL, -1});
    std::stringstream ss;
    mySim->save(ss);

    SIMULATOR *loaded = SIMULATOR::load(ss);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getNumAdventurers(), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(loaded->getAdventurers()(i)->getUID(), mySim->getAdventurers()(i)->getUID());
        EXPECT_EQ(loaded->getAdventurers()(i)->getHP(), mySim->getAdventurers()(i)->getHP());
    }
    ASSERT_EQ(loaded->getNumEvents(), mySim->getNumEvents());
    for (int i = 0; i < loaded->getNumEvents(); i++) {
        EXPECT_EQ(loaded->getEvent(i).myTime, mySim->getEvent(i).myTime);
        EXPECT_EQ(loaded->getEvent(i).myType, mySim->getEvent(i).myType);
        EXPECT_EQ(loaded->getEvent(i).myMobId, mySim->getEvent(i).myMobId);
    }
    delete loaded;
}

TEST_F(SimulatorTest, DamagedSavesAreRefused)
{
    mySim->startAdventure(adventurer(3, 2, MATERIAL_STEEL));
    std::stringstream ss;
    mySim->save(ss);
    const std::string whole = ss.str();

    // Tries each proper beginning of the save, from empty to one byte short. The full length is
    // left out because that one loads.
    for (size_t len = 0; len < whole.size(); len++) {
        std::stringstream cut(whole.substr(0, len));
        SIMULATOR *sim = SIMULATOR::load(cut);
        EXPECT_EQ(sim, nullptr) << "cut at " << len;
        delete sim;
    }

    // Pairs of adventurer count and event count. The second is written only after a first of 0, as
    // otherwise adventurers would have to follow. Nothing comes after the bad count, so 1 << 30
    // promises over a billion entries the stream does not hold.
    const int counts[][2] = {{-1, 0}, {1 << 30, 0}, {0, -1}, {0, 1 << 30}};
    for (const auto &c : counts) {
        std::stringstream bad;
        putInt(bad, c[0]);
        if (c[0] == 0)
            putInt(bad, c[1]);
        SIMULATOR *sim = SIMULATOR::load(bad);
        EXPECT_EQ(sim, nullptr) << c[0] << " " << c[1];
        delete sim;
    }
}

}  // namespace

// A damaged save can hold a valley whose every open square is taken (absurd counters let the
// arrivals fill it).  Newcomers and returning adventurers must then wait instead of stopping the
// game in the search for a free square.
TEST(SimulatorFullValley, NewcomersAndReturnersWaitWhenNoSquareIsFree)
{
    // This test stands outside the fixture because it needs a valley of just four open squares, so
    // it seeds the rolls and frees its map itself.
    rand_setseed(42);
    // clang-format off
    MAP *map = buildWorld({{"######",
                            "#W.@>#",
                            "######"}});
    // clang-format on
    map->myNumOrcs = 50;
    // Lifts the cap on adventurers far out of reach, so that the lack of a square is the one thing
    // left to stop the newcomer.
    map->myRetiredAdventurers = 1 << 20;
    ROOM *room = map->getRoom(0);
    SIMULATOR *sim = map->getSimulator();

    // One adventurer goes down first, then the valley fills up behind him.
    MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
    adv->setPos(room->buildPos(2, 1));
    int uid = adv->getUID();
    sim->startAdventure(adv);
    // Going down freed square (2, 1) again, so filling has to wait until after startAdventure.
    for (int x = 1; x <= 4; x++) {
        if (!room->buildPos(x, 1).mob()) {
            MOB *farmer = MOB::create(MOBTYPE_FARMER);
            farmer->setPos(room->buildPos(x, 1));
        }
    }
    ASSERT_FALSE(room->hasFreeSquare());

    sim->queueEvent({map->getTime(), SIMEVENT_ARRIVAL, -1});
    sim->queueEvent({map->getTime(), SIMEVENT_RETURN, uid});
    sim->doHeartbeat(map);

    // Reaching this line already shows that the search for a square ended; the count shows that
    // neither the newcomer nor the returning adventurer was put on the map.
    EXPECT_EQ(map->getMobCount(MOBTYPE_ADVENTURER), 0);
    delete map;
}
