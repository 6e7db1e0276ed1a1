// The game's ledger: what the rules report to it as the smith forges, trades and fights, what
// becomes of adventurers and of the smith's work, and the ledger's place in the save.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/chronicle.h"
#include "tests/helpers/testgame.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/simulator.h"
#include "world/speed.h"

namespace
{

// The chronicle with its lines joined, so that a wrapped sentence is found whole.
std::string flat(const std::string &text)
{
    std::string out;
    for (char c : text) {
        // A run of blanks and line ends becomes one space and leading ones are dropped, so "for
        // 30\n  gold" turns into "for 30 gold". Expected sentences must therefore be written with
        // single spaces.
        if (c == '\n' || c == ' ') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// An arena at turn 1000 with the smith, a forge and the makings of a copper sword.
class LedgerTest : public ::testing::Test
{
protected:
    // The clock is a global that outlives a test, so it is set here, and set before the arena is
    // built: the ledger is expected to give 1000 as its first turn.
    void SetUp() override
    {
        testgame_loadData();
        spd_settime(1000);
        myMap = testgame_newArena();
        mySmith = myMap->getAvatar();
        myForge = testgame_place(myMap, MOBTYPE_FORGE, 5, 5);
        ITEM *ingots = ITEM::create(ITEM_INGOT);
        ingots->setMaterial(MATERIAL_COPPER);
        ingots->setStackCount(20);
        mySmith->addItem(ingots);
    }
    void TearDown() override { delete myMap; }

    // This takes the non-const getLedger, which ends any sharing with a copied map. A test that
    // wants to see the sharing itself has to read through a const MAP instead.
    LEDGER &ledger() { return myMap->getLedger(); }

    // Forges a sword and hands it to the smith, as collecting it from the forge does.
    ITEM *forgeSword()
    {
        // The finished sword lies in the forge's inventory as soon as the order is given, so the
        // lookup needs no heartbeats and the clock stays where the test put it.
        mySmith->actionForge(myForge, ITEM_SWORD, MATERIAL_COPPER);
        ITEM *sword = myForge->lookupItem(ITEM_SWORD);
        myForge->removeItem(sword, true);
        sword->setEquipped(false);
        // The returned pointer stands for the smith's sword as long as he holds no like one for it
        // to join. A second forged sword could end up inside the first one's stack, under the
        // other's UID.
        mySmith->addItem(sword);
        return sword;
    }

    // Adventurers stand on row 3, so tests that place several must give each a different x.
    MOB *adventurer(const char *name, int x, int gold)
    {
        MOB *adv = testgame_place(myMap, MOBTYPE_ADVENTURER, x, 3);
        BUF n;
        n.strcpy(name);
        adv->setName(n);
        adv->gainGold(gold);
        return adv;
    }

    // Runs the cave's events due now.
    void caveEvent(int type, const MOB *adv)
    {
        // The event is stamped with the current turn, which makes it due at once. Without an
        // adventurer the UID is -1, a kill that belongs to nobody. Running the simulator's
        // heartbeat rather than the map's leaves the clock alone, so several events can share one
        // turn.
        myMap->getSimulator()->queueEvent({spd_gettime(), type, adv ? adv->getUID() : -1});
        myMap->getSimulator()->doHeartbeat(myMap);
    }

    // TearDown deletes the map; the two pointers below are borrowed from it and are not deleted
    // here.
    MAP *myMap = nullptr;
    MOB *mySmith = nullptr;
    MOB *myForge = nullptr;
};

TEST_F(LedgerTest, ANewWorldBeginsItsLedgerAtItsFirstTurn)
{
    EXPECT_EQ(ledger().myStartTurn, 1000);
    EXPECT_FALSE(ledger().myBeganLate);
    EXPECT_EQ(ledger().myStartGold, mySmith->getGold());
    // The gold chart's rows come at the thousands of the game's turns.
    EXPECT_EQ(ledger().myGold.entries(), 0);
    // The end marker also decides whether the ledger still records, so a new world has to start
    // with none.
    EXPECT_EQ(ledger().myEnd, LEDGER_END_NONE);
}

TEST_F(LedgerTest, TheSmithsWorkIsFollowedToItsBuyersFate)
{
    ITEM *sword = forgeSword();
    int swordId = sword->getUID();
    MOB *ann = adventurer("Ann the Bold", 3, 50);
    // The id is taken while she is alive, so that the checks after her death need nothing from the
    // MOB.
    int annId = ann->getUID();

    // Moving the clock between forging and selling gives the two events different turns, 1000 and
    // 1100, so a story that mixed them up would fail.
    spd_settime(1100);
    mySmith->actionShopFrom(ann, SHOP_SELLTOADVENTURER, swordId, 30);
    ASSERT_TRUE(ann->lookupWeapon());
    EXPECT_EQ(ann->lookupWeapon()->getUID(), swordId);

    // Down in the cave she kills two orcs with it; one more orc dies after she is lost.
    ann->setPos(testgame_square(myMap, 2, 2));
    // Setting out is what counts as a trip. It follows the sale, so both of her kills are made
    // with the sword already in hand.
    myMap->getSimulator()->startAdventure(ann);
    caveEvent(SIMEVENT_KILL, ann);
    caveEvent(SIMEVENT_MINORKILL, ann);
    caveEvent(SIMEVENT_DEATH, ann);
    // This kill raises the count of orcs killed below to three but leaves the customers' count at
    // two, as it carries no adventurer's UID.
    caveEvent(SIMEVENT_KILL, nullptr);

    const LEDGER &l = ledger();
    EXPECT_EQ(l.myForgedCount, 1);
    EXPECT_EQ(l.mySoldCount, 1);
    EXPECT_EQ(l.myGoldEarned, 30);
    EXPECT_EQ(l.myOrcsBelow, 3);
    EXPECT_EQ(l.myOrcsByCustomers, 2);
    ASSERT_EQ(l.myItems.entries(), 1);
    EXPECT_EQ(l.myItems(0).myUID, swordId);
    EXPECT_EQ(l.myItems(0).myForged, 1000);
    ASSERT_EQ(l.myDeals.entries(), 1);
    EXPECT_EQ(l.myDeals(0).myKind, LEDGER_DEAL_SOLD);
    EXPECT_EQ(l.myDeals(0).myPrice, 30);
    EXPECT_EQ(l.myDeals(0).myKills, 2);
    int a = l.findAdventurer(annId);
    ASSERT_GE(a, 0);
    EXPECT_EQ(l.myAdventurers(a).myTrips, 1);
    EXPECT_EQ(l.myAdventurers(a).myKills, 2);
    // Equal to her total because she bought the sword before her first kill.
    EXPECT_EQ(l.myAdventurers(a).myKillsEquipped, 2);
    EXPECT_EQ(l.myAdventurers(a).myFate, LEDGER_FATE_DIEDBELOW);
    EXPECT_EQ(l.myAdventurers(a).myFateTurn, 1100);

    std::string story = flat(chronicle_text(myMap));
    EXPECT_NE(story.find("A copper sword, forged at turn 1000."), std::string::npos) << story;
    EXPECT_NE(story.find("Sold at turn 1100 to Ann the Bold for 30 gold; Ann the Bold killed 2"),
              std::string::npos)
        << story;
    EXPECT_NE(story.find("orcs with it and died below at turn 1100."), std::string::npos) << story;
}

// The smith's starting knife and a forged twin are one stack of two: each knife sold takes a
// story of its own, the forged one's first, and neither story is left behind.
TEST_F(LedgerTest, PiecesOfAStackKeepTheirOwnStories)
{
    spd_settime(1200);
    mySmith->actionForge(myForge, ITEM_KNIFE, MATERIAL_COPPER);
    ITEM *forged = myForge->lookupItem(ITEM_KNIFE);
    // The id has to be read before the knife is added to the smith's things: there it joins the
    // older stack, and the pointer is not used again.
    int forgedId = forged->getUID();
    myForge->removeItem(forged, true);
    forged->setEquipped(false);
    mySmith->addItem(forged);
    ITEM *knives = mySmith->lookupItem(ITEM_KNIFE);
    ASSERT_EQ(knives->getStackCount(), 2);
    // The stack keeps the starting knife's UID, so the forged one can no longer be found by its
    // own. The ledger has to remember by itself that one of the two pieces was forged.
    ASSERT_NE(knives->getUID(), forgedId);

    MOB *ann = adventurer("Ann the Bold", 3, 50);
    MOB *bob = adventurer("Bob the Meek", 4, 50);
    spd_settime(1300);
    mySmith->actionShopFrom(ann, SHOP_SELLTOADVENTURER, knives->getUID(), 10);
    spd_settime(1400);
    // Both sales name the stack by the same UID. The first takes one of the two knives and leaves
    // the stack in place; the second takes the last, so the lookup below finds none.
    mySmith->actionShopFrom(bob, SHOP_SELLTOADVENTURER, knives->getUID(), 8);
    ASSERT_EQ(mySmith->lookupItem(ITEM_KNIFE), nullptr);

    // A second job, done but never collected.
    auto jobDone = [this]() {
        ITEM *job = myForge->lookupItem(ITEM_WORKING);
        myForge->removeItem(job, true);
        delete job;
    };
    // The first call clears away the knife's job before the ringmail is ordered. The second
    // removes the ringmail's own job, and that is what makes the chronicle call it finished rather
    // than unfinished.
    jobDone();
    mySmith->actionForge(myForge, ITEM_RINGMAIL, MATERIAL_COPPER);
    jobDone();

    std::string story = flat(chronicle_text(myMap));
    EXPECT_NE(story.find("A copper knife, forged at turn 1200. Sold at turn 1300 to Ann the Bold "
                         "for 10 gold; Ann the Bold killed no orcs with it and is still in the "
                         "valley."),
              std::string::npos)
        << story;
    EXPECT_NE(story.find("A copper knife. Sold at turn 1400 to Bob the Meek for 8 gold;"),
              std::string::npos)
        << story;
    EXPECT_NE(story.find("A copper ringmail, forged at turn 1400. It was left in the forge, "
                         "finished and never collected."),
              std::string::npos)
        << story;
    EXPECT_EQ(story.find("stayed with the smith"), std::string::npos) << story;
    // The forged knife, the starting knife and the ringmail have one entry each, although the
    // knives shared a UID in the smith's hands.
    EXPECT_EQ(ledger().myItems.entries(), 3);
    EXPECT_EQ(ledger().mySoldCount, 2);
}

// Armour tells of the one it protected; only a weapon kills.
TEST_F(LedgerTest, ArmourProtectsAndOnlyWeaponsKill)
{
    ITEM *sword = forgeSword();
    // This ringmail is one the smith already had, so its story below opens without a forging turn.
    ITEM *ringmail = mySmith->lookupItem(ITEM_RINGMAIL);
    MOB *ann = adventurer("Ann the Bold", 3, 80);
    mySmith->actionShopFrom(ann, SHOP_SELLTOADVENTURER, sword->getUID(), 30);
    mySmith->actionShopFrom(ann, SHOP_SELLTOADVENTURER, ringmail->getUID(), 20);
    ASSERT_TRUE(ann->lookupArmour());
    ASSERT_EQ(ann->lookupArmour()->getDefinition(), ITEM_RINGMAIL);

    ann->setPos(testgame_square(myMap, 2, 2));
    myMap->getSimulator()->startAdventure(ann);
    caveEvent(SIMEVENT_KILL, ann);
    caveEvent(SIMEVENT_KILL, ann);
    caveEvent(SIMEVENT_DEATH, ann);

    const LEDGER &l = ledger();
    ASSERT_EQ(l.myDeals.entries(), 2);
    // Deals stand in the order of the sales, the sword first and the ringmail second.
    EXPECT_EQ(l.myDeals(0).myKills, 2);
    EXPECT_EQ(l.myDeals(1).myKills, 0);
    // Ann carries two bought pieces, yet each orc counts once: two kills, not four.
    EXPECT_EQ(l.myOrcsByCustomers, 2);
    std::string story = flat(chronicle_text(myMap));
    EXPECT_NE(story.find("Ann the Bold killed 2 orcs with it and died below at turn 1000."),
              std::string::npos)
        << story;
    EXPECT_NE(story.find("A copper ringmail. Sold at turn 1000 to Ann the Bold for 20 gold; it "
                         "protected Ann the Bold, who died below at turn 1000."),
              std::string::npos)
        << story;
    EXPECT_EQ(story.find("killed 0 orcs"), std::string::npos) << story;
}

// Two pieces bought in one deal are two stories; one repaired joins its whole twins, and on the
// ground a dropped stack joins one lying there.
TEST_F(LedgerTest, PiecesAreFollowedThroughDealsRepairsAndTheGround)
{
    MOB *cid = adventurer("Cid the Poor", 3, 0);
    ITEM *pair = ITEM::create(ITEM_SWORD);
    pair->setMaterial(MATERIAL_IRON);
    pair->setBroken(true);
    pair->setStackCount(2);
    cid->addItem(pair);
    // The smith needs enough gold to pay for the pair.
    mySmith->gainGold(100);
    spd_settime(1100);
    // The price of 7 is for the whole stack, not for each sword.
    mySmith->actionShopFrom(cid, SHOP_BUYFROMADVENTURER, pair->getUID(), 7);

    const LEDGER &l = ledger();
    EXPECT_EQ(l.myBoughtCount, 2);
    ASSERT_EQ(l.myDeals.entries(), 2);
    // Seven does not halve evenly, so the pieces are entered at 3 and 4 gold. The sum must stay 7,
    // or the ledger's spending would drift from the gold really paid.
    EXPECT_EQ(l.myDeals(0).myPrice + l.myDeals(1).myPrice, 7);
    EXPECT_NE(l.myDeals(0).myItem, l.myDeals(1).myItem);
    int c = l.findAdventurer(cid->getUID());
    EXPECT_EQ(l.myAdventurers(c).mySold, 2);
    EXPECT_EQ(l.myAdventurers(c).myReceived, 7);

    // It differs from the pair only in not being broken, which keeps it a separate stack until the
    // repair.
    ITEM *whole = ITEM::create(ITEM_SWORD);
    whole->setMaterial(MATERIAL_IRON);
    mySmith->addItem(whole);
    // The repair names its item by place in the inventory and not by UID, so the place is looked
    // up by pointer. It stays -1 if the pair is not there, and the assertion then stops the test
    // before a bad index is used.
    int index = -1;
    for (int i = 0; i < mySmith->getInventory().entries(); i++)
        index = mySmith->getInventory()(i) == pair ? i : index;
    ASSERT_GE(index, 0);
    spd_settime(1200);
    mySmith->actionShop(SHOP_REPAIR, 5, index);
    // The two repaired swords join the whole one: 2 + 1 = 3. From here on the stack is reached
    // through whole, and pair is not used again.
    ASSERT_EQ(whole->getStackCount(), 3);

    std::string story = flat(chronicle_text(myMap));
    EXPECT_NE(story.find("A broken iron sword. Bought at turn 1100 from Cid the Poor for 3 gold. "
                         "Repaired at turn 1200. It stayed with the smith."),
              std::string::npos)
        << story;
    EXPECT_NE(story.find("for 4 gold. Repaired at turn 1200. It stayed with the smith."),
              std::string::npos)
        << story;

    ITEM *lying = ITEM::create(ITEM_SWORD);
    lying->setMaterial(MATERIAL_IRON);
    lying->move(mySmith->getPos());
    mySmith->actionDrop(whole);
    // The dropped three join the one on the ground, 3 + 1 = 4, so the followed pieces now sit in a
    // stack the smith never held.
    EXPECT_EQ(lying->getStackCount(), 4);
    // The chronicle is written anew, and the same two pieces that stayed with the smith a moment
    // ago must now have the other ending.
    story = flat(chronicle_text(myMap));
    EXPECT_NE(story.find("Repaired at turn 1200. It was left lying in the village."),
              std::string::npos)
        << story;
    EXPECT_EQ(story.find("stayed with the smith"), std::string::npos) << story;
}

// The game ends the turn the smith dies: the ledger notes where everything is and records
// nothing the world does afterwards.
TEST_F(LedgerTest, TheLedgerStopsAtTheEndOfTheGame)
{
    spd_settime(1200);
    // The job is left in the forge on purpose, so that the sword counts as unfinished when the
    // game ends.
    mySmith->actionForge(myForge, ITEM_SWORD, MATERIAL_COPPER);
    MOB *orc = testgame_place(myMap, MOBTYPE_ORC, 2, 1);
    // Read before the death, because the number of orcs is changed further down and the ledger
    // must keep the one that held at the end.
    int orcs = myMap->getNumOrcs();
    spd_settime(2345);
    mySmith->applyDamage(orc, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
    ASSERT_EQ(ledger().myEnd, LEDGER_END_DIED);

    // The village goes on.
    MOB *ann = adventurer("Ann the Late", 3, 50);
    // From here the test does one thing after another that a running ledger would record: an
    // arrival, a sale, a turn of the gold chart, an invasion and an orc killed in the village.
    ledger_arrived(ann);
    mySmith->actionShopFrom(ann, SHOP_SELLTOADVENTURER, mySmith->lookupItem(ITEM_KNIFE)->getUID(),
                            10);
    // A full thousand is chosen because a heartbeat at this turn would otherwise add a row to the
    // gold chart.
    spd_settime(3000);
    myMap->doHeartbeat();
    myMap->myNumOrcs = 500;
    myMap->triggerOrcInvasion();
    orc->applyDamage(ann, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);

    const LEDGER &l = ledger();
    EXPECT_EQ(l.myEndTurn, 2345);
    EXPECT_EQ(l.myEndOrcs, orcs);
    EXPECT_EQ(l.mySoldCount, 0);
    EXPECT_EQ(l.myGoldEarned, 0);
    EXPECT_EQ(l.myArrivedCount, 0);
    EXPECT_EQ(l.myGold.entries(), 0);
    // The turn stays at -1, the value for an invasion that has not come.
    EXPECT_EQ(l.myInvasionTurn, -1);
    EXPECT_EQ(l.myOrcsInVillage, 0);

    // The raw text is kept beside the flattened one, since the chart's row is matched with its
    // column spacing, which flat would squeeze out.
    std::string text = chronicle_text(myMap);
    EXPECT_NE(text.find("Ended at turn 2345\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  end    2345 |"), std::string::npos) << text;
    std::string story = flat(text);
    EXPECT_NE(story.find("Orcs left to kill: " + std::to_string(orcs)), std::string::npos) << story;
    EXPECT_NE(story.find("A copper sword, forged at turn 1200. It was left unfinished in the "
                         "forge."),
              std::string::npos)
        << story;
    EXPECT_EQ(story.find("Ann the Late"), std::string::npos) << story;
    EXPECT_EQ(chronicle_facts(myMap).myEndTurn, 2345);
}

TEST_F(LedgerTest, BoughtLootIsMeltedAndRetiringCustomersAreCounted)
{
    MOB *bob = adventurer("Bob the Rich", 3, 400);
    ITEM *loot = ITEM::create(ITEM_SWORD);
    loot->setMaterial(MATERIAL_IRON);
    loot->setBroken(true);
    bob->addItem(loot);
    int lootId = loot->getUID();

    // Noted before the extra 100 gold, so that the sum below can follow each payment: 100 in, 12
    // for the loot and 7 for the rest.
    int before = mySmith->getGold();
    mySmith->gainGold(100);
    mySmith->actionShopFrom(bob, SHOP_BUYFROMADVENTURER, lootId, 12);
    mySmith->actionSmelt(myForge, lootId);
    mySmith->actionShop(SHOP_REST, 7, 0);
    EXPECT_EQ(mySmith->getGold(), before + 100 - 12 - 7);

    ITEM *sword = forgeSword();
    mySmith->actionShopFrom(bob, SHOP_SELLTOADVENTURER, sword->getUID(), 40);
    // He leaves rich over the pass.
    testgame_setTile(myMap, 3, 3, TILE_SNOWYPASS);
    spd_settime(1500);
    bob->actionClimb();

    const LEDGER &l = ledger();
    EXPECT_EQ(l.myBoughtCount, 1);
    EXPECT_EQ(l.myMeltedCount, 1);
    EXPECT_EQ(l.myServices, 1);
    // Loot and services both count as spending: 12 + 7 = 19. Melting costs nothing.
    EXPECT_EQ(l.myGoldSpent, 19);
    EXPECT_EQ(l.myGoldEarned, 40);
    // The entry is searched for by UID, as the forged sword has an entry too and the order is not
    // what is being tested.
    int loots = -1;
    for (int i = 0; i < l.myItems.entries(); i++)
        loots = l.myItems(i).myUID == lootId ? i : loots;
    ASSERT_GE(loots, 0);
    EXPECT_EQ(l.myItems(loots).myMelted, 1000);
    int b = l.findAdventurer(bob->getUID());
    ASSERT_GE(b, 0);
    EXPECT_EQ(l.myAdventurers(b).myFate, LEDGER_FATE_RETIRED);
    // Seen from the adventurer's side: he sold one piece to the smith and received 12 gold for it.
    EXPECT_EQ(l.myAdventurers(b).mySold, 1);
    EXPECT_EQ(l.myAdventurers(b).myReceived, 12);

    CHRONICLE_FACTS f = chronicle_facts(myMap);
    EXPECT_EQ(f.myRetiredCustomers, 1);
    EXPECT_EQ(f.myServed, 1);
    EXPECT_EQ(f.myScore, chronicle_score(40, 1, 0, 0));
    // The same score written out: 40 gold earned and one retired customer. The 19 gold spent is
    // not taken off.
    EXPECT_EQ(f.myScore, 40 * SCORE_PER_GOLD + SCORE_PER_RETIRED);
    std::string story = flat(chronicle_text(myMap));
    EXPECT_NE(
        story.find("Bought at turn 1000 from Bob the Rich for 12 gold. Melted down at turn 1000."),
        std::string::npos)
        << story;
    EXPECT_NE(story.find("retired at turn 1500"), std::string::npos) << story;
}

TEST_F(LedgerTest, DeathsInTheVillageNameTheirKiller)
{
    MOB *orc = testgame_place(myMap, MOBTYPE_ORC, 2, 1);
    orc->applyDamage(mySmith, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
    MOB *cid = adventurer("Cid the Meek", 4, 10);
    // Read now because the dead are reaped before the ledger is asked about him.
    int cidId = cid->getUID();
    MOB *orc2 = testgame_place(myMap, MOBTYPE_ORC, 4, 4);
    cid->applyDamage(orc2, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
    // The smith dies at a later turn than Cid, so the end turn cannot be confused with the turn of
    // the earlier death.
    spd_settime(1234);
    mySmith->applyDamage(orc2, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
    myMap->reapMobs();

    const LEDGER &l = ledger();
    EXPECT_EQ(l.myOrcsBySmith, 1);
    EXPECT_EQ(l.myOrcsInVillage, 1);
    // Cid never traded with the smith, but his death alone is enough to give him an entry.
    int c = l.findAdventurer(cidId);
    ASSERT_GE(c, 0);
    EXPECT_EQ(l.myAdventurers(c).myFate, LEDGER_FATE_KILLED);
    EXPECT_STREQ(l.myAdventurers(c).myCause.buffer(), "an orc");
    EXPECT_EQ(l.myEnd, LEDGER_END_DIED);
    EXPECT_EQ(l.myEndTurn, 1234);
    EXPECT_STREQ(l.myEndCause.buffer(), "an orc");
    EXPECT_STREQ(chronicle_howItEnded(myMap).buffer(), "You died at turn 1234, killed by an orc.");
    EXPECT_EQ(chronicle_facts(myMap).myScore, SCORE_PER_SMITH_ORC);

    // Poison has no attacker.
    MAP *other = testgame_newArena();
    // A second arena is needed because the first one's ledger closed with its smith's death. With
    // no attacker to name, the cause is worded from the element.
    other->getAvatar()->applyDamage(nullptr, 10000, ELEMENT_POISON, ATTACKSTYLE_INTERNAL);
    EXPECT_STREQ(other->getLedger().myEndCause.buffer(), "poison");
    delete other;
}

TEST_F(LedgerTest, TheInvasionAndTheLastOrcAreNoted)
{
    spd_settime(2000);
    testgame_setTile(myMap, 8, 8, TILE_DOWNSTAIRS);
    // The count is put right at the normal difficulty's limit, so the one orc spawned next sets
    // off the invasion.
    myMap->myNumOrcs = sim_difficultydef(DIFFICULTY_NORMAL).invasionorcs;
    myMap->spawnOrc();
    EXPECT_EQ(ledger().myInvasionTurn, 2000);
    EXPECT_EQ(ledger().myInvasionOrcs, myMap->getNumOrcs());
    // The heartbeat lets an orc come up the stairs placed above; it also moves the clock on.
    myMap->doHeartbeat();
    EXPECT_EQ(ledger().myInvasionClimbed, 1);

    MOB *dan = adventurer("Dan the Last", 3, 10);
    dan->setPos(testgame_square(myMap, 2, 2));
    myMap->getSimulator()->startAdventure(dan);
    // With a single orc left, Dan's next kill is the last one.
    myMap->myNumOrcs = 1;
    caveEvent(SIMEVENT_KILL, dan);
    EXPECT_EQ(myMap->getNumOrcs(), 0);
    // Compared with the clock and not with 2000, because the heartbeat above has already moved it.
    EXPECT_EQ(ledger().myLastOrcTurn, spd_gettime());
    EXPECT_STREQ(ledger().myLastOrcKiller.buffer(), "Dan the Last");
    BUF how = chronicle_howItEnded(myMap);
    EXPECT_NE(std::string(how.buffer()).find("killed by Dan the Last in the cave"),
              std::string::npos)
        << how.buffer();
}

TEST_F(LedgerTest, GoldIsNotedEveryThousandTurns)
{
    mySmith->gainGold(5);
    // The turns run from 1000 to 3499, so rows fall due at 1000, 2000 and 3000, and the starting
    // turn is one of them.
    for (int i = 0; i < 2500; i++)
        myMap->doHeartbeat();
    ASSERT_EQ(ledger().myGold.entries(), 3);
    EXPECT_EQ(ledger().myGold(1).myTurn, 2000);
    EXPECT_EQ(ledger().myGold(2).myTurn, 3000);
    EXPECT_EQ(ledger().myGold(2).myGold, mySmith->getGold());
}

TEST_F(LedgerTest, CopiedAndSavedWithTheWorld)
{
    ITEM *sword = forgeSword();
    MOB *ann = adventurer("Ann the Bold", 3, 50);
    mySmith->actionShopFrom(ann, SHOP_SELLTOADVENTURER, sword->getUID(), 30);
    // The smith's death fills in the end of the ledger, so the saved block holds an item, a deal,
    // an adventurer and an ending.
    mySmith->applyDamage(nullptr, 10000, ELEMENT_ACID, ATTACKSTYLE_INTERNAL);

    std::ostringstream first;
    ledger().save(first);
    MAP copy(*myMap);
    std::ostringstream copied;
    // The cast picks the const getLedger. The plain one would give the copy its own ledger and
    // spoil the sharing check below.
    static_cast<const MAP &>(copy).getLedger().save(copied);
    EXPECT_EQ(copied.str(), first.str());
    // A change to the copy's ledger leaves the source's alone, and the other way round.
    const MAP &source = *myMap;
    const LEDGER *shared = &source.getLedger();
    EXPECT_EQ(&static_cast<const MAP &>(copy).getLedger(), shared);
    // The first non-const access splits the ledgers before the change lands: the copy goes from 1
    // to 6 and the source keeps 1.
    copy.getLedger().myForgedCount += 5;
    EXPECT_EQ(source.getLedger().myForgedCount, 1);
    // The split holds in the other direction too, so the copy's melted count stays 0.
    myMap->getLedger().myMeltedCount += 2;
    EXPECT_EQ(static_cast<const MAP &>(copy).getLedger().myMeltedCount, 0);
    EXPECT_EQ(copy.getLedger().myForgedCount, 6);

    LEDGER back;
    std::istringstream in(first.str());
    ASSERT_TRUE(back.load(in, 4));
    std::ostringstream again;
    // Saving what was loaded and comparing the bytes covers fields that have no check of their own
    // here.
    back.save(again);
    EXPECT_EQ(again.str(), first.str());
    EXPECT_STREQ(back.myAdventurers(0).myName.buffer(), "Ann the Bold");
    EXPECT_STREQ(back.myEndCause.buffer(), "being digested");

    // Cut anywhere, the block is refused and leaves an empty ledger.
    for (size_t len = 0; len < first.str().size(); len++) {
        std::istringstream cut(first.str().substr(0, len));
        LEDGER l;
        ASSERT_FALSE(l.load(cut, 4)) << len;
        ASSERT_EQ(l.myItems.entries(), 0) << len;
    }
}

}  // namespace
