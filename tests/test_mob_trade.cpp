// Trade and smithing tried in an empty walled arena: the villagers' services with enough and
// too little gold, buying from and selling to an adventurer, and melting and forging at the
// forge with its job timer.

#include <gtest/gtest.h>

#include <string>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/text.h"
#include "tests/arena_fixture.h"

namespace
{

// The tests drive the avatar's shop, sale, melting and forging actions directly and compare gold,
// inventories, log text and queued pop-ups before and after. Village services go through
// actionShop(), dealings with an adventurer through actionShopFrom(), and forge work through
// actionSmelt() and actionForge(), with the forge holding both its job timer and the finished
// piece. A true result means that the action was taken, not that the deal succeeded, so refusals
// are recognised by their message and by unchanged belongings. Several tables run on one avatar
// whose state carries over from row to row.
class TRADE : public ARENA
{
};

// Sets an exact amount by gaining the difference, which is negative when the purse must shrink:
// going from 30 to 5 gains -25.
void setGold(MOB *mob, int gold)
{
    mob->gainGold(gold - mob->getGold());
}

// Looks for this very object by pointer, not for an equal item, and gives -1 when it is not
// carried. Repair and identify take such an index as their argument.
int inventoryIndex(MOB *mob, ITEM *item)
{
    for (int i = 0; i < mob->getInventory().entries(); i++) {
        if (mob->getInventory()(i) == item)
            return i;
    }
    return -1;
}

// Takes the next pop-up from the engine's queue. When none is waiting, the returned buffer has
// isstring() false, which tests use to show that nothing popped up.
BUF nextPopup()
{
    return glbEngine->getNextPopup();
}

// ---------------------------------------------------------------- village services

TEST_F(TRADE, ServicesAreBoughtWithEnoughGoldAndRefusedWithTooLittle)
{
    struct CASE
    {
        const char *what;
        SHOP_NAMES service;
        // The meaning of arg depends on the service: an item type, a material, the hit points to
        // recover, or an inventory index.
        int price, arg, gold, goldAfter;
        const char *message;
        // Runs after the purchase to inspect what gold and message can't show. The lambdas capture
        // nothing, so they convert to plain function pointers.
        bool (*check)(MOB *avatar);
    };
    // Row order matters because purchases stay in the inventory. The refused arrows and copper
    // ingots come before the successful ones, since their checks expect none to be held. Repairing
    // index 99 or identifying index -1 still costs the full price, unlike the bad arguments tested
    // further down.
    const CASE cases[] = {
        {"arrows, too little gold", SHOP_BUYITEM, 6, ITEM_ARROW, 5, 5,
         "You lack sufficient gold, having only 5 coins.",
         [](MOB *a) { return !a->hasItem(ITEM_ARROW); }},
        {"arrows", SHOP_BUYITEM, 6, ITEM_ARROW, 10, 4, "You receive 12 arrows.",
         [](MOB *a) { return a->lookupItem(ITEM_ARROW)->getStackCount() == 12; }},
        {"ingots, too little gold", SHOP_BUYINGOTS, 25, MATERIAL_COPPER, 0, 0,
         "You lack sufficient gold, having only 0 coins.",
         [](MOB *a) { return a->getIngots(MATERIAL_COPPER) == 0; }},
        {"copper ingots", SHOP_BUYINGOTS, 25, MATERIAL_COPPER, 30, 5,
         "You receive 5 copper ingots.", [](MOB *a) { return a->getIngots(MATERIAL_COPPER) == 5; }},
        {"titanium for the price of copper", SHOP_BUYINGOTS, 25, MATERIAL_TITANIUM, 30, 5,
         "You receive ", [](MOB *a) { return a->getIngots(MATERIAL_TITANIUM) == 0; }},
        {"rest", SHOP_REST, 5, 5, 10, 5,
         "You rest long and deeply.  Your wounds are tended and heal quickly.",
         [](MOB *a) { return a->getHP() == 15; }},
        {"rest beyond full health", SHOP_REST, 20, 20, 20, 0, "You rest long and deeply.",
         [](MOB *a) { return a->getHP() == a->getMaxHP(); }},
        {"a moment's peace", SHOP_REST, 0, 0, 0, 0,
         "You take a short break from the pressures of adventure.",
         [](MOB *a) { return a->getHP() == 10; }},
        {"rest, too little gold", SHOP_REST, 5, 5, 4, 4,
         "You lack sufficient gold, having only 4 coins.", [](MOB *a) { return a->getHP() == 10; }},
        {"repair of nothing", SHOP_REPAIR, 20, 99, 20, 0, "Thin air fails to be repaired!",
         [](MOB *) { return true; }},
        {"identify nothing", SHOP_IDENTIFY, 10, -1, 10, 0, "That is air, it is!",
         [](MOB *) { return true; }},
        {"repair, too little gold", SHOP_REPAIR, 20, 0, 19, 19,
         "You lack sufficient gold, having only 19 coins.", [](MOB *) { return true; }},
        {"a forge, too little gold", SHOP_BUYFORGE, 20, 0, 10, 10,
         "You lack sufficient gold, having only 10 coins.",
         [](MOB *a) { return a->getMap()->getMobCount(MOBTYPE_FORGE) == 0; }},
        {"cure poison", SHOP_CURE, 10, ITEM_POISONED, 10, 0, "You are cured.",
         [](MOB *a) { return !a->hasItem(ITEM_POISONED); }},
        {"cure, too little gold", SHOP_CURE, 10, ITEM_POISONED, 9, 9,
         "You lack sufficient gold, having only 9 coins.",
         [](MOB *a) { return a->hasItem(ITEM_POISONED); }},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        // Rest rows change the hit points, so each row starts again from 10; a rest of 5 then ends
        // at 15.
        myAvatar->myHP = 10;
        setGold(myAvatar, c.gold);
        // The cure row removes the poison, and the row after it needs the avatar poisoned again.
        // The check avoids giving it twice.
        if (!myAvatar->hasItem(ITEM_POISONED))
            myAvatar->giftItem(ITEM_POISONED);
        clearLog();
        // Every service uses the turn, even one refused for want of gold.
        EXPECT_TRUE(myAvatar->actionShop(c.service, c.price, c.arg));
        EXPECT_EQ(myAvatar->getGold(), c.goldAfter);
        EXPECT_TRUE(logged(c.message)) << log();
        // The condition belongs to the row, so SCOPED_TRACE is what names the failing case here.
        EXPECT_TRUE(c.check(myAvatar));
    }
}

TEST_F(TRADE, RepairAndIdentifyActOnTheItemAtTheIndex)
{
    ITEM *sword = makeItem(ITEM_SWORD, MATERIAL_COPPER);
    sword->setBroken(true);
    myAvatar->addItem(sword);
    setGold(myAvatar, 50);

    // The index is worked out from the pointer at each call, so the test does not depend on where
    // the sword sits in the inventory.
    EXPECT_TRUE(myAvatar->actionShop(SHOP_REPAIR, 20, inventoryIndex(myAvatar, sword)));
    EXPECT_FALSE(sword->isBroken());
    // The message names the sword as it was before the repair, with "broken" still in it.
    EXPECT_TRUE(logged("Your broken copper sword is repaired.")) << log();

    EXPECT_TRUE(myAvatar->actionShop(SHOP_IDENTIFY, 10, inventoryIndex(myAvatar, sword)));
    EXPECT_TRUE(logged("Your copper sword is identified.")) << log();
    EXPECT_TRUE(logged("It is copper sword!")) << log();
    EXPECT_TRUE(sword->isMagicClassKnown());
    // The pop-up must match the long description as it reads after identification, so it is
    // compared only once the service has run.
    EXPECT_STREQ(nextPopup().buffer(), sword->getLongDescription().buffer());
    // 50 coins less 20 for the repair and 10 for the identification leave 20.
    EXPECT_EQ(myAvatar->getGold(), 20);
}

TEST_F(TRADE, ARepairedPieceJoinsItsWholeTwins)
{
    myAvatar->addItem(makeItem(ITEM_SWORD, MATERIAL_COPPER));
    ITEM *broken = makeItem(ITEM_SWORD, MATERIAL_COPPER);
    broken->setBroken(true);
    myAvatar->addItem(broken);
    ITEM *whole = myAvatar->lookupItem(ITEM_SWORD);
    // A broken sword must not stack with a whole one. If the two had merged on being added, there
    // would be nothing left for the repair to join.
    ASSERT_NE(whole, broken);
    setGold(myAvatar, 50);

    EXPECT_TRUE(myAvatar->actionShop(SHOP_REPAIR, 20, inventoryIndex(myAvatar, broken)));
    // Counts inventory entries, not pieces: two swords in one stack count once. After the repair
    // the test looks only at the whole sword, since the other one has been merged into it.
    int swords = 0;
    for (int i = 0; i < myAvatar->getInventory().entries(); i++)
        swords += myAvatar->getInventory()(i)->getDefinition() == ITEM_SWORD;
    EXPECT_EQ(swords, 1);
    EXPECT_EQ(whole->getStackCount(), 2);
    EXPECT_FALSE(whole->isBroken());
}

TEST_F(TRADE, GossipIsHeardAsAPopup)
{
    // The names are listed in the order of the gossip numbers. The loop runs to NUM_GOSSIPS, so a
    // new topic needs a name here as well, or the index runs past the array.
    const char *topics[] = {"intro", "meditate", "equip"};
    for (int topic = 0; topic < NUM_GOSSIPS; topic++) {
        SCOPED_TRACE(topics[topic]);
        clearLog();
        EXPECT_TRUE(myAvatar->actionShop(SHOP_GOSSIP, 0, topic));
        EXPECT_TRUE(logged("You patiently listen to a long spiel.")) << log();
        // The pop-up must hold the text stored under the "gossip" key for this topic, so rewording
        // that text does not break the test.
        EXPECT_STREQ(nextPopup().buffer(), text_lookup("gossip", topics[topic]).buffer());
    }
}

TEST_F(TRADE, ANewForgeTakesTheSpotOfASolidWall)
{
    // Only the arena may hold solid walls, so the site is known.
    for (int r = 0; r < myMap->getNumRooms(); r++) {
        // Turns the solid walls of each room into ordinary ones, which the forge does not replace.
        // Otherwise it could appear in another room and the checks on (0, 5) would fail.
        ROOM *room = myMap->getRoom(r);
        for (int y = 0; y < room->getHeight(); y++)
            for (int x = 0; x < room->getWidth(); x++)
                if (room->getTile(x, y) == TILE_SOLIDWALL)
                    room->setTile(x, y, TILE_WALL);
    }
    setGold(myAvatar, 50);
    tile(0, 5, TILE_SOLIDWALL);
    // Forges are counted relative to this number, so forges already on the map do not disturb the
    // result.
    int forges = myMap->getMobCount(MOBTYPE_FORGE);

    EXPECT_TRUE(myAvatar->actionShop(SHOP_BUYFORGE, 20, 0));
    EXPECT_TRUE(logged("Merchant: \"Do not worry about delivery!\"")) << log();
    // The wall becomes floor and the forge stands on it as a creature, so the site is tested both
    // as a tile and as a mob.
    EXPECT_EQ(at(0, 5).tile(), TILE_FLOOR);
    MOB *forge = at(0, 5).mob();
    ASSERT_TRUE(forge);
    EXPECT_EQ(forge->getDefinition(), MOBTYPE_FORGE);
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_FORGE), forges + 1);
    EXPECT_EQ(myAvatar->getGold(), 30);

    // With no wall left to replace, the gold is gone all the same.
    clearLog();
    // The one solid wall was used up by the first purchase. The second still takes 20 of the
    // remaining 30 coins, but the number of forges stays the same.
    EXPECT_TRUE(myAvatar->actionShop(SHOP_BUYFORGE, 20, 0));
    EXPECT_TRUE(logged("Very odd! There is no room for the forge!")) << log();
    EXPECT_EQ(myAvatar->getGold(), 10);
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_FORGE), forges + 1);
}

TEST_F(TRADE, ServiceCommandsWithBadArgumentsChangeNothing)
{
    struct CASE
    {
        // The service is kept as a plain int so that rows can hold values outside the enum; the
        // cast happens at the call.
        const char *what;
        int service, price, arg;
    };
    const CASE cases[] = {
        {"negative price", SHOP_BUYITEM, -50, ITEM_ARROW},
        {"no item type", SHOP_BUYITEM, 6, ITEM_NONE},
        {"item type out of range", SHOP_BUYITEM, 6, 999},
        {"material out of range", SHOP_BUYINGOTS, 5, NUM_MATERIALS},
        {"negative material", SHOP_BUYINGOTS, 5, -1},
        {"gossip topic out of range", SHOP_GOSSIP, 0, NUM_GOSSIPS},
        {"negative rest", SHOP_REST, 0, -10},
        {"no service", SHOP_NONE, 0, 0},
        {"service out of range", 99, 0, 0},
        {"negative service", -3, 0, 0},
    };
    // 100 coins cover each price in the table, so a refusal here is due to the arguments and not
    // to lack of gold.
    setGold(myAvatar, 100);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        int items = myAvatar->getInventory().entries();
        int hp = myAvatar->getHP();
        // Bad arguments return false, unlike a refusal for want of gold, which returns true and
        // uses the turn. A price of -50 must not pay the avatar either.
        EXPECT_FALSE(myAvatar->actionShop((SHOP_NAMES)c.service, c.price, c.arg));
        EXPECT_EQ(myAvatar->getGold(), 100);
        EXPECT_EQ(myAvatar->getInventory().entries(), items);
        EXPECT_EQ(myAvatar->getHP(), hp);
        EXPECT_FALSE(nextPopup().isstring());
    }
}

// ---------------------------------------------------------------- adventurers

class ADVENTURERTRADE : public TRADE
{
protected:
    void SetUp() override
    {
        // The base setup must run first, because place() needs the arena it builds.
        TRADE::SetUp();
        myAdventurer = place(MOBTYPE_ADVENTURER, 11, 10);
        // STRATEGY_BUY is the state from which sales are tried, and the tests watch whether a deal
        // moves the adventurer out of it.
        myAdventurer->setStrategy(STRATEGY_BUY);
        myMap->rebuildFOV();
    }
    MOB *myAdventurer = nullptr;
};

TEST_F(ADVENTURERTRADE, SellingTheLastAffordableItemEndsTheShopping)
{
    // The purse equals the price, so the sale succeeds and leaves nothing to spend.
    setGold(myAdventurer, 30);
    ITEM *knife = myAvatar->lookupItem(ITEM_KNIFE);
    ASSERT_TRUE(knife);
    // Kept before the sale, because the knife is then looked up by UID on both sides.
    int uid = knife->getUID();

    EXPECT_TRUE(myAvatar->actionShopFrom(myAdventurer, SHOP_SELLTOADVENTURER, uid, 30));
    EXPECT_EQ(myAvatar->getGold(), 30);
    EXPECT_EQ(myAdventurer->getGold(), 0);
    EXPECT_EQ(myAvatar->getItemFromId(uid), nullptr);
    // The same object changes hands, pointer and UID included, because the knife was not part of a
    // larger stack.
    EXPECT_EQ(myAdventurer->getItemFromId(uid), knife);
    EXPECT_TRUE(logged("You hand a copper knife to an adventurer.")) << log();
    // With 0 coins left the adventurer stops buying by itself, without a SHOP_DONE command.
    EXPECT_EQ(myAdventurer->getStrategy(), STRATEGY_DONESHOPPING);
}

TEST_F(ADVENTURERTRADE, SellingFromAStackHandsOverAFreshCopy)
{
    setGold(myAdventurer, 50);
    ITEM *swords = makeItem(ITEM_SWORD, MATERIAL_IRON);
    swords->setStackCount(2);
    myAvatar->addItem(swords);

    EXPECT_TRUE(
        myAvatar->actionShopFrom(myAdventurer, SHOP_SELLTOADVENTURER, swords->getUID(), 10));
    // One piece leaves the stack of two. The remaining sword keeps the old UID and the sold one
    // gets its own, so the two can't be confused in later commands.
    EXPECT_EQ(swords->getStackCount(), 1);
    ITEM *bought = myAdventurer->lookupItem(ITEM_SWORD);
    ASSERT_TRUE(bought);
    EXPECT_NE(bought->getUID(), swords->getUID());
    EXPECT_EQ(bought->getStackCount(), 1);
    // The buyer puts the sword in hand at once, unlike the smith, whose purchases stay unequipped.
    EXPECT_TRUE(bought->isEquipped());
    EXPECT_EQ(myAdventurer->getGold(), 40);
    // 50 less 10 leaves 40 coins, and the shopping goes on.
    EXPECT_EQ(myAdventurer->getStrategy(), STRATEGY_BUY);
}

TEST_F(ADVENTURERTRADE, RefusedSalesChangeNothing)
{
    setGold(myAdventurer, 20);
    setGold(myAvatar, 20);
    MOB *farmer = place(MOBTYPE_FARMER, 12, 12);
    int knife = myAvatar->lookupItem(ITEM_KNIFE)->getUID();
    // A status is held in the inventory like an item and has a UID, so a sale command can name it
    // and has to be refused.
    int poison = myAvatar->giftItem(ITEM_POISONED)->getUID();
    struct CASE
    {
        const char *what;
        MOB *other;
        int uid, price;
        const char *message;
    };
    // Both purses hold 20, so a price of 21 is the smallest that is too dear.
    const CASE cases[] = {
        {"too dear", myAdventurer, knife, 21, "An adventurer lacks the gold to pay for that."},
        {"no such item", myAdventurer, 987654, 5, "You curse shoplifters."},
        {"a status is not for sale", myAdventurer, poison, 5, "You curse shoplifters."},
        {"nobody", nullptr, knife, 5, "You refuse to deal with ghosts."},
        {"not an adventurer", farmer, knife, 5, "You refuse to deal with ghosts."},
        {"the avatar itself", myAvatar, knife, 5, "You refuse to deal with ghosts."},
        {"negative price", myAdventurer, knife, -5, ""},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        clearLog();
        // Each refusal still returns true, so the result alone can't reveal that no deal was made.
        EXPECT_TRUE(myAvatar->actionShopFrom(c.other, SHOP_SELLTOADVENTURER, c.uid, c.price));
        EXPECT_TRUE(logged(c.message)) << log();
        EXPECT_EQ(myAvatar->getGold(), 20);
        EXPECT_EQ(myAdventurer->getGold(), 20);
        EXPECT_TRUE(myAvatar->getItemFromId(knife));
        // A refused sale must not end the shopping either.
        EXPECT_EQ(myAdventurer->getStrategy(), STRATEGY_BUY);
    }
}

TEST_F(ADVENTURERTRADE, BuyingFromAnAdventurer)
{
    ITEM *loot = makeItem(ITEM_SWORD, MATERIAL_IRON);
    loot->setBroken(true);
    myAdventurer->addItem(loot);
    setGold(myAdventurer, 5);
    setGold(myAvatar, 20);
    // Gold is itself an inventory item with a UID, so the purse could be named as goods; the table
    // expects that to be refused.
    int gold = myAdventurer->lookupItem(ITEM_GOLD)->getUID();
    struct CASE
    {
        const char *what;
        int uid, price;
        const char *message;
    };
    const CASE refused[] = {
        {"too dear", loot->getUID(), 21, "You lack the gold to pay for that."},
        {"no such item", 987654, 5, "Unimpressed by the sleight of hand, you cancel the deal."},
        {"its purse", gold, 1, "Unimpressed by the sleight of hand, you cancel the deal."},
    };
    for (const CASE &c : refused) {
        SCOPED_TRACE(c.what);
        clearLog();
        EXPECT_TRUE(myAvatar->actionShopFrom(myAdventurer, SHOP_BUYFROMADVENTURER, c.uid, c.price));
        EXPECT_TRUE(logged(c.message)) << log();
        // The purses differ, 20 against 5, so a payment in either direction would show.
        EXPECT_EQ(myAvatar->getGold(), 20);
        EXPECT_EQ(myAdventurer->getGold(), 5);
    }

    // A price of 15 moves the purses from 20 and 5 to 5 and 20, while the loot passes over as the
    // same object and stays broken.
    EXPECT_TRUE(myAvatar->actionShopFrom(myAdventurer, SHOP_BUYFROMADVENTURER, loot->getUID(), 15));
    EXPECT_EQ(myAvatar->getGold(), 5);
    EXPECT_EQ(myAdventurer->getGold(), 20);
    EXPECT_EQ(myAvatar->getItemFromId(loot->getUID()), loot);
    EXPECT_EQ(myAdventurer->getItemFromId(loot->getUID()), nullptr);
    EXPECT_TRUE(logged("An adventurer hands a broken iron sword to you.")) << log();
}

TEST_F(ADVENTURERTRADE, WhatTheSmithBuysIsNotWornUntilHeChooses)
{
    // Whatever the command names, even the adventurer's own chainmail that it wears.
    myAvatar->addItem(makeItem(ITEM_CHAINMAIL, MATERIAL_IRON));
    // Same type and material as the smith's own chainmail, so the two can stack once bought.
    ITEM *worn = makeItem(ITEM_CHAINMAIL, MATERIAL_IRON);
    myAdventurer->addItem(worn);
    // The test means something only if the adventurer is wearing the piece at the time of the
    // sale.
    ASSERT_TRUE(worn->isEquipped());
    setGold(myAvatar, 20);

    EXPECT_TRUE(myAvatar->actionShopFrom(myAdventurer, SHOP_BUYFROMADVENTURER, worn->getUID(), 5));
    ITEM *mail = myAvatar->lookupItem(ITEM_CHAINMAIL);
    ASSERT_TRUE(mail);
    // The bought piece joins the smith's unworn one, and its worn state must not carry over to the
    // stack. The clothes therefore remain the armour in use.
    EXPECT_EQ(mail->getStackCount(), 2);
    EXPECT_FALSE(mail->isEquipped());
    EXPECT_EQ(myAvatar->lookupArmour(), myAvatar->lookupItem(ITEM_CLOTHES));
}

TEST_F(ADVENTURERTRADE, ClosingTheVisitMovesThePlanOn)
{
    struct CASE
    {
        STRATEGY_STATE before;
        int gold;
        STRATEGY_STATE after;
    };
    // A visit moves the plan on by one stage at most, so STRATEGY_BUY stops at
    // STRATEGY_DONESHOPPING, and STRATEGY_DESCEND is left as it is. After shopping, the last two
    // rows fix the limit: 300 coins still lead to STRATEGY_DESCEND and 301 to STRATEGY_LEAVE.
    const CASE cases[] = {
        {STRATEGY_BUY, 10, STRATEGY_DONESHOPPING},
        {STRATEGY_SELL, 10, STRATEGY_HEAL},
        {STRATEGY_DESCEND, 10, STRATEGY_DESCEND},
        {STRATEGY_DONESHOPPING, 300, STRATEGY_DESCEND},
        {STRATEGY_DONESHOPPING, 301, STRATEGY_LEAVE},
    };
    for (const CASE &c : cases) {
        // Folds state and gold into one number for the failure message. The amounts stay below
        // 1000, so each row gets its own.
        SCOPED_TRACE(c.before * 1000 + c.gold);
        myAdventurer->setStrategy(c.before);
        setGold(myAdventurer, c.gold);
        EXPECT_TRUE(myAvatar->actionShopFrom(myAdventurer, SHOP_DONE, 0, 0));
        EXPECT_EQ(myAdventurer->getStrategy(), c.after);
    }
}

// ---------------------------------------------------------------- the forge

class FORGE : public TRADE
{
protected:
    void SetUp() override
    {
        TRADE::SetUp();
        // The forge stands one step to the avatar's right, so actionBump(1, 0) reaches it.
        myForge = place(MOBTYPE_FORGE, 11, 10);
        myMap->rebuildFOV();
    }
    MOB *myForge = nullptr;
};

TEST_F(FORGE, MeltingOneOfAStackFeedsTheForge)
{
    ITEM *swords = makeItem(ITEM_SWORD, MATERIAL_COPPER);
    swords->setStackCount(3);
    myAvatar->addItem(swords);

    EXPECT_TRUE(myAvatar->actionSmelt(myForge, swords->getUID()));
    // Melting takes one piece from the stack of three and leaves the rest with the smith.
    EXPECT_EQ(swords->getStackCount(), 2);
    EXPECT_TRUE(logged("You put a copper sword into the forge.")) << log();
    EXPECT_TRUE(logged("A forge ignites!")) << log();
    // The copper from a single sword lies in the forge as two ingots, not in the smith's own
    // inventory.
    EXPECT_EQ(myForge->getIngots(MATERIAL_COPPER), 2);
    // A running job is an ITEM_WORKING entry in the forge's inventory, and its timer holds the
    // work left.
    ITEM *job = myForge->lookupItem(ITEM_WORKING);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->getTimer(), 50);
}

TEST_F(FORGE, WhatCannotBeMeltedStaysWithTheSmith)
{
    MOB *farmer = place(MOBTYPE_FARMER, 12, 12);
    ITEM *hammer = myAvatar->lookupItem(ITEM_SMITHHAMMER);
    ITEM *knife = myAvatar->lookupItem(ITEM_KNIFE);
    struct CASE
    {
        const char *what;
        MOB *forge;
        int uid;
        const char *message;
    };
    const CASE cases[] = {
        {"no forge", nullptr, knife->getUID(), "You cannot use a dead forge."},
        {"not a forge", farmer, knife->getUID(), "You cannot use a dead forge."},
        {"no such item", myForge, 987654, "You curse shoplifters."},
        {"nothing to melt", myForge, hammer->getUID(), "You cannot melt a smith hammer."},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        clearLog();
        EXPECT_TRUE(myAvatar->actionSmelt(c.forge, c.uid));
        EXPECT_TRUE(logged(c.message)) << log();
        // An empty inventory also proves that no job was started, since the job would be an entry
        // there.
        EXPECT_EQ(myForge->getInventory().entries(), 0);
        EXPECT_EQ(farmer->getInventory().entries(), 0);
        // Compared by pointer, so a knife taken away and replaced by a copy would not pass.
        EXPECT_EQ(myAvatar->getItemFromId(knife->getUID()), knife);
        EXPECT_EQ(myAvatar->getItemFromId(hammer->getUID()), hammer);
    }
}

TEST_F(FORGE, ForgingUsesUpTheIngotsAndTipsOnlyTheFirstTime)
{
    ITEM *steel = makeItem(ITEM_INGOT, MATERIAL_STEEL);
    // Seven is one ingot short of the eight that steel platemail needs, which tests the limit from
    // both sides.
    steel->setStackCount(7);
    myAvatar->addItem(steel);

    EXPECT_TRUE(myAvatar->actionForge(myForge, ITEM_PLATEMAIL, MATERIAL_STEEL));
    EXPECT_TRUE(logged("You lack the ingots needed to make that.")) << log();
    // A refused order must not eat part of the steel: ingots are taken only when there are enough.
    EXPECT_EQ(myAvatar->getIngots(MATERIAL_STEEL), 7);
    EXPECT_EQ(myForge->getInventory().entries(), 0);

    steel->setStackCount(8);
    EXPECT_TRUE(myAvatar->actionForge(myForge, ITEM_PLATEMAIL, MATERIAL_STEEL));
    // With the steel used up, the first ingots found are the iron ones the smith already carried.
    EXPECT_EQ(myAvatar->lookupItem(ITEM_INGOT)->getMaterial(), MATERIAL_IRON);
    EXPECT_EQ(myAvatar->getIngots(MATERIAL_STEEL), 0);
    // The piece lies in the forge as soon as the order is accepted, while the job entry tells that
    // it is not yet finished.
    ITEM *made = myForge->lookupItem(ITEM_PLATEMAIL);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getMaterial(), MATERIAL_STEEL);
    ITEM *job = myForge->lookupItem(ITEM_WORKING);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->getTimer(), ITEM::getCraftTime(ITEM_PLATEMAIL, MATERIAL_STEEL));
    EXPECT_TRUE(myMap->getForgeTipShown());
    // Reading the tip also takes it from the queue. Otherwise it would still be waiting when the
    // second order checks that no pop-up came.
    EXPECT_STREQ(nextPopup().buffer(), text_lookup("tip", "forge").buffer());

    ITEM *more = makeItem(ITEM_INGOT, MATERIAL_COPPER);
    more->setStackCount(1);
    myAvatar->addItem(more);
    // One copper ingot is enough for a knife, and the order is accepted although the platemail job
    // is still in the forge.
    EXPECT_TRUE(myAvatar->actionForge(myForge, ITEM_KNIFE, MATERIAL_COPPER));
    EXPECT_TRUE(myForge->lookupItem(ITEM_KNIFE));
    EXPECT_FALSE(nextPopup().isstring());

    // Only what costs ingots can be forged, and only at a forge.
    int held = myForge->getInventory().entries();
    // Both calls return true, so the proof of refusal is that the forge gains no entry and the
    // three iron ingots remain.
    EXPECT_TRUE(myAvatar->actionForge(myForge, ITEM_GOLD, MATERIAL_IRON));
    EXPECT_TRUE(myAvatar->actionForge(nullptr, ITEM_KNIFE, MATERIAL_IRON));
    EXPECT_EQ(myForge->getInventory().entries(), held);
    EXPECT_EQ(myAvatar->getIngots(MATERIAL_IRON), 3);
}

TEST_F(FORGE, TheJobBurnsDownInUpkeepPhasesAndTheWorkIsCollectedByChatting)
{
    ITEM *copper = makeItem(ITEM_INGOT, MATERIAL_COPPER);
    copper->setStackCount(2);
    myAvatar->addItem(copper);
    ASSERT_TRUE(myAvatar->actionForge(myForge, ITEM_SWORD, MATERIAL_COPPER));
    ITEM *job = myForge->lookupItem(ITEM_WORKING);
    ASSERT_TRUE(job);
    // Cuts the job short so that the loop below needs few turns.
    job->setTimer(3);
    // The avatar is set waiting so that the end of the job can be seen to wake it.
    myAvatar->setWaiting(true);
    events();

    // While the job burns, a chat tells how long it has left, in the status line's turns.
    int left = myForge->getForgeTurnsLeft(spd_gettime());
    // The timer does not drop each turn, so a timer of 3 must be announced as more than 3 turns.
    ASSERT_GT(left, 3);
    EXPECT_TRUE(myAvatar->actionBump(1, 0));
    EXPECT_TRUE(logged("You check your forge.")) << log();
    std::vector<SHOWN> shown = events();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].myText, "*copper sword ready in " + std::to_string(left) + " turns*");
    EXPECT_EQ(shown[0].myAttr, ATTR_EMOTE);

    int turn = 20;
    int upkeeps = 0;
    // The limit of 100 keeps a job that does not end from hanging the test; the checks after the
    // loop would then fail.
    while (myForge->hasItem(ITEM_WORKING) && turn < 100) {
        // The clock must be set before the forge acts, because the phase of the turn decides
        // whether the timer moves.
        spd_settime(turn++);
        if (spd_getphase() == 0 || spd_getphase() == 2)
            upkeeps++;
        myForge->aiForcedAction();
    }
    // A timer of 3 lasts four upkeeps: the job is still there after the third and goes with the
    // fourth.
    EXPECT_EQ(upkeeps, 4);
    EXPECT_TRUE(logged("Your forge has finished a copper sword.")) << log();
    EXPECT_FALSE(logged("cools down")) << "the finished work is told instead";
    EXPECT_FALSE(myAvatar->isWaiting());

    // Each chat hands over one piece; an empty forge opens its dialog.
    clearLog();
    EXPECT_TRUE(myAvatar->actionBump(1, 0));
    EXPECT_TRUE(logged("You remove a copper sword from the forge.")) << log();
    ITEM *sword = myAvatar->lookupItem(ITEM_SWORD);
    ASSERT_TRUE(sword);
    // Collecting the sword does not put it in the smith's hand.
    EXPECT_FALSE(sword->isEquipped());
    EXPECT_EQ(glbEngine->getNextShopper(), -1);
    // The first bump emptied the forge, so this one files a request under the forge's UID, where
    // the previous bump filed none.
    EXPECT_TRUE(myAvatar->actionBump(1, 0));
    EXPECT_EQ(glbEngine->getNextShopper(), myForge->getUID());
}

}  // namespace
