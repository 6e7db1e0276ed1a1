/*
 * Pins down how a creature behaves on its own: birth, limits on health and gold, stacking and
 * choice of gear, friendship, reports and speech, and its saved form. Tests on a bare MOB need no
 * map and delete what they create, while MobWorld tests put creatures on squares of one small room
 * set up by the fixture. Items are built loose and handed over with addItem; a test deletes one
 * only after taking it back or when it never gave it away. The save tests turn a creature into a
 * byte string, which they compare, cut or patch before loading it.
 */
#include "creatures/mob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "creatures/item.h"
#include "support/rand.h"
#include "ui/display.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "world/map.h"

namespace
{

std::string str(const BUF &buf)
{
    // Building a std::string from a null pointer is undefined, so a buffer without text is turned
    // into an empty string that can still be compared.
    return buf.buffer() ? buf.buffer() : "";
}

// The caller holds the new item until it passes it to addItem. Without further arguments the item
// is whole and of MATERIAL_BASE, which keeps the tables below short.
ITEM *makeItem(ITEM_NAMES type, MATERIAL_NAMES material = MATERIAL_BASE, bool broken = false)
{
    ITEM *item = ITEM::create(type);
    item->setMaterial(material);
    item->setBroken(broken);
    return item;
}

// The string carries the raw record, zero bytes included, so use its size and never treat it as a
// C string.
std::string saved(const MOB *mob)
{
    std::ostringstream os;
    mob->save(os);
    return os.str();
}

// Gives null when MOB::load refuses the bytes; otherwise the caller must delete the creature. The
// stream ends exactly where the string does, which is how a cut record is simulated.
MOB *loaded(const std::string &bytes)
{
    std::istringstream is(bytes);
    return MOB::load(is);
}

// Works on its own copy of the record, so one good record can serve many damage cases. The value
// goes in as four bytes in the machine's own byte order. The offset must leave four bytes before
// the end: fewer would make the record longer, and an offset past the end throws.
std::string patched(std::string bytes, size_t offset, int value)
{
    int32_t v = value;
    bytes.replace(offset, 4, reinterpret_cast<const char *>(&v), 4);
    return bytes;
}

// A world of one 7 x 7 floor room holding the avatar at (3, 3); nobody is in view.
class MobWorld : public testing::Test
{
protected:
    // Builds the room by hand and in a fixed order: size before tiles, tiles before anyone stands
    // on them, and the avatar last, because place needs myRoom and setAvatar needs the creature.
    void SetUp() override
    {
        // The stream holds no bytes, so the map gets its room from the lines below and not from
        // saved data.
        std::istringstream empty;
        myMap = new MAP(empty);
        // This reference is the one TearDown gives back; the two must stay paired.
        myMap->incRef();
        myRoom = new ROOM;
        myRoom->resize(7, 7);
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 7; x++)
                myRoom->setTile(x, y, TILE_FLOOR);
        // Id 0 agrees with the index the room takes as the sole entry of myRooms.
        myRoom->myId = 0;
        myMap->myRooms.append(myRoom);
        myRoom->setMap(myMap);
        myAvatar = place(MOBTYPE_YOU, 3, 3);
        myMap->setAvatar(myAvatar);
    }
    // Drops the reference taken in SetUp. Tests on this fixture leave creatures that still stand
    // in the room undeleted.
    void TearDown() override { myMap->decRef(); }

    // Setting the position also enters the creature on its square, so buildPos(x, y).mob() finds
    // it afterwards. Whether the square is free is not checked here, so pick a different one for
    // each creature, and not (3, 3), where the avatar stands.
    MOB *place(MOB_NAMES type, int x, int y)
    {
        MOB *mob = MOB::create(type);
        mob->setPos(myRoom->buildPos(x, y));
        return mob;
    }

    MAP *myMap;
    ROOM *myRoom;
    MOB *myAvatar;
};

// Lists the names in inventory order, so a comparison with a vector checks order, stacking and the
// equipped marks in one go.
std::vector<std::string> inventoryNames(const MOB *mob)
{
    std::vector<std::string> names;
    for (int i = 0; i < mob->getInventory().entries(); i++) {
        ITEM *item = mob->getInventory()(i);
        names.push_back(str(item->getName()) + (item->isEquipped() ? " (equipped)" : ""));
    }
    return names;
}

}  // namespace

TEST(Mob, AvatarStartsWithTheSmithsKit)
{
    MOB *avatar = MOB::create(MOBTYPE_YOU);
    // The three ingots are a single entry whose name carries the count, so the list has five lines
    // for seven pieces.
    std::vector<std::string> expected = {
        "smith hammer (equipped)", "clothes (equipped)", "copper knife",
        "copper ringmail",         "3 iron ingots",
    };
    EXPECT_EQ(inventoryNames(avatar), expected);
    EXPECT_EQ(avatar->getHP(), 25);
    EXPECT_EQ(avatar->getMP(), 0);
    EXPECT_EQ(avatar->getIngots(MATERIAL_IRON), 3);
    // Copper is carried as a knife and a ringmail, yet the count is 0: getIngots looks at ingots
    // alone, not at other things of that material.
    EXPECT_EQ(avatar->getIngots(MATERIAL_COPPER), 0);
    EXPECT_EQ(avatar->lookupWeapon()->getDefinition(), ITEM_SMITHHAMMER);
    EXPECT_EQ(avatar->lookupArmour()->getDefinition(), ITEM_CLOTHES);
    delete avatar;
}

TEST(Mob, CreateGivesFullHealthAndAFreshUid)
{
    // Starting at MOBTYPE_ADVENTURER leaves out the smith, who is born with a kit and would fail
    // the check for an empty inventory below.
    for (int type = MOBTYPE_ADVENTURER; type < NUM_MOBS; type++) {
        // Read before the creature is made, because a new creature takes the counter's present
        // value as its id and moves the counter on.
        int uid = glbUniqueId;
        MOB *mob = MOB::create((MOB_NAMES)type);
        EXPECT_EQ(mob->getUID(), uid);
        EXPECT_EQ(mob->getHP(), glb_mobdefs[type].maxhp);
        EXPECT_EQ(mob->getMP(), glb_mobdefs[type].maxmp);
        EXPECT_EQ(mob->getInventory().entries(), 0);
        EXPECT_EQ(mob->getStrategy(), STRATEGY_DESCEND);
        EXPECT_EQ(mob->myMoveIndex, -1);
        // A new creature stands nowhere until setPos is called, which is why it can be deleted
        // here without a map.
        EXPECT_FALSE(mob->getPos().valid());
        delete mob;
    }
}

TEST(Mob, RandomPopulationMakesOrcsFromLevelOne)
{
    // A fixed seed makes the random choice repeat from run to run, so a failure can be reproduced.
    rand_setseed(3);
    // Level 0 yields no creature at all, so a caller has to be ready for null.
    EXPECT_EQ(MOB::createNPC(0), nullptr);
    for (int level : {1, 3, 10}) {
        MOB *mob = MOB::createNPC(level);
        // Stops the test on null, since the next line goes through the pointer.
        ASSERT_NE(mob, nullptr) << level;
        EXPECT_EQ(mob->getDefinition(), MOBTYPE_ORC);
        delete mob;
    }
}

TEST(Mob, HitPointsAndManaAreCapped)
{
    MOB *orc = MOB::create(MOBTYPE_ORC);
    // Written straight into the field to start well under the maximum of 100. From there 10 + 50
    // gives 60, 60 + 50 stops at 100 instead of 110, and a gain of -30 is a loss that leaves 70.
    orc->myHP = 10;
    orc->gainHP(50);
    EXPECT_EQ(orc->getHP(), 60);
    orc->gainHP(50);
    EXPECT_EQ(orc->getHP(), 100);
    orc->gainHP(-30);
    EXPECT_EQ(orc->getHP(), 70);
    // An orc's highest mana is 0, so the gain of 5 is cut away entirely.
    orc->gainMP(5);
    EXPECT_EQ(orc->getMP(), 0);
    delete orc;
}

TEST(Mob, GoldRules)
{
    MOB *adventurer = MOB::create(MOBTYPE_ADVENTURER);
    // Gaining nothing must not leave an empty gold stack behind in a purse that had none.
    adventurer->gainGold(0);
    EXPECT_FALSE(adventurer->hasItem(ITEM_GOLD));
    adventurer->gainGold(5);
    EXPECT_EQ(adventurer->getGold(), 5);
    // Paying out the last coin brings the count to 0 but keeps the stack in the inventory; code
    // that asks for a gold item must therefore look at its count too.
    adventurer->gainGold(-5);
    // The emptied stack still counts as the gold stack.
    ITEM *gold = adventurer->lookupItem(ITEM_GOLD);
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->getStackCount(), 0);
    adventurer->gainGold(7);
    EXPECT_EQ(adventurer->getGold(), 7);
    // A single entry shows that the 7 coins went into the emptied stack and that no second one was
    // started.
    EXPECT_EQ(adventurer->getInventory().entries(), 1);
    delete adventurer;
}

// EXPECT_DEATH runs the payment in a child process, so this process goes on with an unharmed
// creature and can delete it. The pattern is a regular expression, hence the escaped question
// mark.
TEST(MobDeathTest, SpendingGoldThatIsNotThereStops)
{
    MOB *poor = MOB::create(MOBTYPE_FARMER);
    EXPECT_DEATH(poor->gainGold(-1), "Negative gold\\?");
    delete poor;
}

TEST(Mob, InventoryStacksAndKeepsOrder)
{
    MOB *farmer = MOB::create(MOBTYPE_FARMER);
    ITEM *sword = makeItem(ITEM_SWORD, MATERIAL_COPPER);
    ITEM *ingot = makeItem(ITEM_INGOT, MATERIAL_IRON);
    ITEM *knife = makeItem(ITEM_KNIFE);
    farmer->addItem(sword);
    farmer->addItem(ingot);
    farmer->addItem(knife);
    // Same type and same material as the first sword, so it joins that stack: four additions make
    // three entries, and the earlier pointer now counts 2. No pointer to this one is kept, because
    // it does not stay an entry of its own.
    farmer->addItem(makeItem(ITEM_SWORD, MATERIAL_COPPER));
    EXPECT_EQ(farmer->getInventory().entries(), 3);
    EXPECT_EQ(sword->getStackCount(), 2);
    EXPECT_EQ(farmer->getItemFromId(ingot->getUID()), ingot);
    // An id that nobody carries gives null and does not stop the program.
    EXPECT_EQ(farmer->getItemFromId(-5), nullptr);

    // Taking out the middle entry closes the gap without reordering: the sword stays first and the
    // knife moves from index 2 to 1. The removed ingot is the test's again and has to be deleted.
    farmer->removeItem(ingot, true);
    EXPECT_EQ(farmer->getInventory().entries(), 2);
    EXPECT_EQ(farmer->getInventory()(0), sword);
    EXPECT_EQ(farmer->getInventory()(1), knife);
    delete ingot;

    ITEM *rage = farmer->giftItem(ITEM_ENRAGED);
    ASSERT_NE(rage, nullptr);
    EXPECT_EQ(rage->getDefinition(), ITEM_ENRAGED);
    farmer->giftItem(ITEM_POISONED);
    // Clears both statuses at once and leaves real belongings alone, so the sword stack and the
    // knife remain as two entries. The rage pointer is not used after this call.
    farmer->loseTempItems();
    EXPECT_EQ(farmer->getInventory().entries(), 2);
    EXPECT_FALSE(farmer->hasItem(ITEM_ENRAGED));
    EXPECT_FALSE(farmer->hasItem(ITEM_POISONED));
    delete farmer;
}

// Gear is chosen while items are being added, with no separate call to equip. The table fixes the
// choice: the better item wins, among equals the later one, and a broken weapon is passed over
// even if nothing else is at hand.
TEST(Mob, EquipmentRule)
{
    struct
    {
        const char *what;
        // Each item is used for one case only, since it goes to that case's adventurer, who is
        // deleted at the end of the round. A case must not borrow an item from another.
        std::vector<ITEM *> items;
        int weapon, armour;  // indices into items, -1 for none
    } cases[] = {
        {"a sword beats a knife",
         {makeItem(ITEM_KNIFE), makeItem(ITEM_SWORD, MATERIAL_COPPER)},
         1,
         -1},
        {"the later of equals wins",
         {makeItem(ITEM_SWORD, MATERIAL_COPPER), makeItem(ITEM_WARHAMMER)},
         1,
         -1},
        {"the later of equals wins, other order",
         {makeItem(ITEM_WARHAMMER), makeItem(ITEM_SWORD, MATERIAL_COPPER)},
         1,
         -1},
        {"a stronger earlier weapon stays",
         {makeItem(ITEM_SWORD, MATERIAL_STEEL), makeItem(ITEM_KNIFE)},
         0,
         -1},
        {"broken weapons are never used",
         {makeItem(ITEM_KNIFE), makeItem(ITEM_WARHAMMER, MATERIAL_TITANIUM, true)},
         0,
         -1},
        {"only broken weapons", {makeItem(ITEM_WARHAMMER, MATERIAL_BASE, true)}, -1, -1},
        {"better armour",
         {makeItem(ITEM_CLOTHES), makeItem(ITEM_RINGMAIL, MATERIAL_COPPER), makeItem(ITEM_KNIFE)},
         2,
         1},
        {"gold and ingots are neither",
         {makeItem(ITEM_GOLD), makeItem(ITEM_INGOT, MATERIAL_IRON)},
         -1,
         -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MOB *adventurer = MOB::create(MOBTYPE_ADVENTURER);
        for (ITEM *item : c.items)
            adventurer->addItem(item);
        // Checks each item's mark against both indices. An index of -1 matches no item, as i
        // starts at 0, so "only broken weapons" demands that nothing is marked.
        for (int i = 0; i < (int)c.items.size(); i++)
            EXPECT_EQ(c.items[i]->isEquipped(), i == c.weapon || i == c.armour) << "item " << i;
        // The lookups must agree with the marks: they return the very item that is equipped, or
        // null where there is none.
        EXPECT_EQ(adventurer->lookupWeapon(), c.weapon < 0 ? nullptr : c.items[c.weapon]);
        EXPECT_EQ(adventurer->lookupArmour(), c.armour < 0 ? nullptr : c.items[c.armour]);
        delete adventurer;
    }
}

TEST(Mob, EquipmentIsRechosenWhenItemsLeave)
{
    MOB *adventurer = MOB::create(MOBTYPE_ADVENTURER);
    ITEM *knife = makeItem(ITEM_KNIFE);
    ITEM *sword = makeItem(ITEM_SWORD, MATERIAL_IRON);
    adventurer->addItem(knife);
    adventurer->addItem(sword);
    EXPECT_FALSE(knife->isEquipped());
    // Removing the wielded sword must trigger a new choice by itself; otherwise the adventurer
    // would carry a good knife and fight bare-handed.
    adventurer->removeItem(sword, true);
    EXPECT_TRUE(knife->isEquipped());
    delete sword;
    delete adventurer;
}

// The automatic choice is switched off for the avatar. Even a titanium sword stays in the pack,
// and the smith hammer from the starting kit remains in hand.
TEST(Mob, AvatarKeepsItsOwnEquipment)
{
    MOB *avatar = MOB::create(MOBTYPE_YOU);
    ITEM *sword = makeItem(ITEM_SWORD, MATERIAL_TITANIUM);
    avatar->addItem(sword);
    EXPECT_FALSE(sword->isEquipped());
    EXPECT_EQ(avatar->lookupWeapon()->getDefinition(), ITEM_SMITHHAMMER);
    delete avatar;
}

// The first argument is what a creature has, the second what it is offered. The offer wins if it
// is whole and strictly better, or if it is whole and the own item is missing or broken. A tie
// keeps the own item, unlike the order rule in EquipmentRule, where the later of two equals is
// taken.
TEST(Mob, PreferenceTests)
{
    ITEM *knife = makeItem(ITEM_KNIFE);
    ITEM *sword = makeItem(ITEM_SWORD, MATERIAL_COPPER);
    ITEM *hammer = makeItem(ITEM_WARHAMMER);
    ITEM *broken = makeItem(ITEM_WARHAMMER, MATERIAL_TITANIUM, true);
    ITEM *brokenknife = makeItem(ITEM_KNIFE, MATERIAL_BASE, true);
    ITEM *clothes = makeItem(ITEM_CLOTHES);
    ITEM *plate = makeItem(ITEM_FULLPLATE, MATERIAL_IRON);
    struct
    {
        const char *what;
        // Results are compared as pointers, so two items that merely look alike would not pass for
        // each other.
        ITEM *a, *b, *expected;
    } weapons[] = {
        {"nothing against a knife", nullptr, knife, knife},
        {"a knife against nothing", knife, nullptr, knife},
        {"a broken offer never wins", knife, broken, knife},
        {"a broken offer against nothing", nullptr, broken, nullptr},
        {"a whole offer beats a broken own", brokenknife, knife, knife},
        {"equal kill speed keeps a", sword, hammer, sword},
        {"strictly better wins", knife, sword, sword},
        {"worse loses", sword, knife, sword},
    };
    for (const auto &c : weapons)
        EXPECT_EQ(MOB::aiLikeMoreWeapon(c.a, c.b), c.expected) << c.what;
    EXPECT_EQ(MOB::aiLikeMoreArmour(clothes, plate), plate);
    EXPECT_EQ(MOB::aiLikeMoreArmour(plate, clothes), plate);
    // Against nothing the offer is returned even though it is a knife, so a result from this call
    // does not show that the item is a wand.
    EXPECT_EQ(MOB::aiLikeMoreWand(nullptr, knife), knife);
    // None of these items was ever given to a creature, so the test has to delete them all itself.
    for (ITEM *item : {knife, sword, hammer, broken, brokenknife, clothes, plate})
        delete item;
}

TEST(Mob, SurplusItems)
{
    MOB *adventurer = MOB::create(MOBTYPE_ADVENTURER);
    adventurer->gainGold(20);
    adventurer->addItem(makeItem(ITEM_SWORD, MATERIAL_COPPER));
    adventurer->giftItem(ITEM_POISONED);
    // Gold, the sword in use and a status are all needed or not for sale, so three entries still
    // count as no surplus.
    EXPECT_FALSE(adventurer->hasSurplusItems());
    // The knife loses to the copper sword, stays unequipped and so becomes the first thing that
    // can be spared.
    adventurer->addItem(makeItem(ITEM_KNIFE));
    EXPECT_TRUE(adventurer->hasSurplusItems());
    delete adventurer;
}

// A copy keeps the ids of the creature and its items but owns separate item objects. Ids therefore
// cannot tell a copy from its source; only the pointers can.
TEST(Mob, CopyDuplicatesEverything)
{
    MOB *adventurer = MOB::create(MOBTYPE_ADVENTURER);
    adventurer->myName.strcpy("Kalo the Bold");
    adventurer->gainGold(40);
    adventurer->addItem(makeItem(ITEM_SWORD, MATERIAL_IRON));
    adventurer->myHeardYell[YELL_MURDERER] = true;
    adventurer->setStrategy(STRATEGY_SELL);
    adventurer->myFleeHP = 17;

    MOB *copy = adventurer->copy();
    EXPECT_EQ(copy->getUID(), adventurer->getUID());
    EXPECT_EQ(str(copy->getName()), "Kalo the Bold");
    EXPECT_EQ(copy->getGold(), 40);
    EXPECT_TRUE(copy->myHeardYell[YELL_MURDERER]);
    EXPECT_EQ(copy->getStrategy(), STRATEGY_SELL);
    EXPECT_EQ(copy->getFleeHP(), 17);
    // Gold and sword make two entries. The loop below reads indices 0 and 1, so a wrong count has
    // to end the test here.
    ASSERT_EQ(copy->getInventory().entries(), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_NE(copy->getInventory()(i), adventurer->getInventory()(i));
        EXPECT_EQ(copy->getInventory()(i)->getUID(), adventurer->getInventory()(i)->getUID());
    }
    EXPECT_TRUE(copy->lookupWeapon()->isEquipped());
    // The original goes first on purpose: if the copy shared its items, reading the gold
    // afterwards would touch freed memory.
    delete adventurer;
    EXPECT_EQ(copy->getGold(), 40);
    delete copy;
}

TEST_F(MobWorld, NamesPersonsAndLooks)
{
    MOB *farmer = place(MOBTYPE_FARMER, 1, 1);
    MOB *adventurer = place(MOBTYPE_ADVENTURER, 1, 2);
    adventurer->myName.strcpy("Ulf the Brave");
    EXPECT_EQ(str(myAvatar->getName()), "you");
    EXPECT_EQ(str(farmer->getName()), "farmer");
    EXPECT_EQ(str(adventurer->getName()), "Ulf the Brave");
    EXPECT_EQ(myAvatar->getPerson(), VERB_YOU);
    EXPECT_EQ(farmer->getPerson(), VERB_IT);
    EXPECT_TRUE(myAvatar->isAvatar());
    EXPECT_FALSE(farmer->isAvatar());

    unsigned char glyph;
    ATTR_NAMES attr;
    farmer->getLook(glyph, attr);
    EXPECT_EQ(glyph, 'p');
    EXPECT_EQ(attr, ATTR_LIGHTGREY);
    // Set directly, so the farmer stays on the map with no health left and the colour of a dying
    // creature can be checked.
    farmer->myHP = 0;
    farmer->getLook(glyph, attr);
    EXPECT_EQ(attr, ATTR_RED);

    MOB *forge = place(MOBTYPE_FORGE, 5, 5);
    forge->getLook(glyph, attr);
    EXPECT_EQ(glyph, glb_mobdefs[MOBTYPE_FORGE].glyph);
    EXPECT_EQ(attr, (ATTR_NAMES)glb_mobdefs[MOBTYPE_FORGE].attr);
    // Finished work waiting keeps the arch, in a brighter colour.
    forge->addItem(makeItem(ITEM_INGOT, MATERIAL_COPPER));
    forge->getLook(glyph, attr);
    EXPECT_EQ(glyph, glb_mobdefs[MOBTYPE_FORGE].glyph);
    EXPECT_EQ(attr, ATTR_YELLOW);
    // The finished ingot is still inside, so this also shows the precedence: work in progress
    // gives ATTR_FIRE, ahead of the yellow for waiting goods.
    forge->giftItem(ITEM_WORKING);
    forge->getLook(glyph, attr);
    EXPECT_EQ(glyph, glb_mobdefs[MOBTYPE_FORGE].glyph);
    EXPECT_EQ(attr, ATTR_FIRE);
}

TEST_F(MobWorld, LongDescription)
{
    MOB *farmer = place(MOBTYPE_FARMER, 1, 1);
    farmer->myHP = 20;
    // The expected text has 25 characters and the cut allows 28, so anything after the blank line
    // would fail the comparison. A farmer with empty hands thus gets no inventory heading.
    EXPECT_EQ(str(farmer->getLongDescription()).substr(0, 28), "Farmer\n\nHealth: 20 / 25\n\n");
    farmer->addItem(makeItem(ITEM_SWORD, MATERIAL_COPPER));
    farmer->gainGold(3);
    std::string text = str(farmer->getLongDescription());
    // Again the cut is wider than the text, 70 against 69 characters, so the inventory must be the
    // last part of the description.
    EXPECT_EQ(text.substr(0, 70),
              "Farmer\n\nHealth: 20 / 25\n\nInventory:\n - copper sword\n - 3 gold coins\n\n");
}

TEST_F(MobWorld, Friendship)
{
    MOB *adventurer = place(MOBTYPE_ADVENTURER, 0, 0);
    MOB *orc = place(MOBTYPE_ORC, 1, 0);
    MOB *orc2 = place(MOBTYPE_ORC, 2, 0);
    MOB *farmer = place(MOBTYPE_FARMER, 3, 0);
    MOB *error = place(MOBTYPE_NONE, 4, 0);
    MOB *angry = place(MOBTYPE_FARMER, 5, 0);
    // Rage is carried as an item, and holding it is enough to turn the farmer against friends.
    angry->giftItem(ITEM_ENRAGED);
    // Pairs are tried in both directions because each side could be judged by its own rule. Rage
    // on either side breaks a friendship, except towards oneself. A creature of MOBTYPE_NONE gets
    // on with a farmer but not with the avatar.
    struct
    {
        const char *what;
        MOB *a, *b;
        bool friends;
    } cases[] = {
        {"avatar and adventurer", myAvatar, adventurer, true},
        {"adventurer and avatar", adventurer, myAvatar, true},
        {"avatar and orc", myAvatar, orc, false},
        {"orc and avatar", orc, myAvatar, false},
        {"orc and orc", orc, orc2, true},
        {"orc and farmer", orc, farmer, false},
        {"avatar and enraged farmer", myAvatar, angry, false},
        {"enraged farmer and avatar", angry, myAvatar, false},
        {"enraged farmer and farmer", angry, farmer, false},
        {"farmer and enraged farmer", farmer, angry, false},
        {"enraged farmer and itself", angry, angry, true},
        {"error row and farmer", error, farmer, true},
        {"error row and avatar", error, myAvatar, false},
        {"avatar and error row", myAvatar, error, false},
        {"farmer and error row", farmer, error, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.a->isFriends(c.b), c.friends) << c.what;
}

TEST_F(MobWorld, VillagersFleeByPlanDuringTheInvasion)
{
    MOB *farmer = place(MOBTYPE_FARMER, 1, 1);
    MOB *forge = place(MOBTYPE_FORGE, 2, 2);
    MOB *orc = place(MOBTYPE_ORC, 3, 2);
    EXPECT_EQ(farmer->getAI(), AI_VILLAGER);
    EXPECT_EQ(forge->getAI(), AI_STAYHOME);
    // Nothing is done to the creatures themselves: getAI consults the map's flag when asked, so
    // the farmer changes from AI_VILLAGER to AI_STRATEGY at once. The forge keeps AI_STAYHOME, as
    // it must not walk away.
    myMap->myOrcInvasion = true;
    EXPECT_EQ(farmer->getAI(), AI_STRATEGY);
    EXPECT_EQ(forge->getAI(), AI_STAYHOME);
    EXPECT_EQ(orc->getAI(), AI_ORC);
    EXPECT_EQ(myAvatar->getAI(), AI_STRATEGY);
}

TEST_F(MobWorld, PositionsAndLeavingTheMap)
{
    MOB *farmer = place(MOBTYPE_FARMER, 1, 1);
    EXPECT_EQ(myRoom->buildPos(1, 1).mob(), farmer);
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_FARMER), 1);
    // A move has to clear the old square as well as fill the new one, or the farmer would be found
    // in two places.
    farmer->setPos(myRoom->buildPos(2, 1));
    EXPECT_EQ(myRoom->buildPos(1, 1).mob(), nullptr);
    EXPECT_EQ(myRoom->buildPos(2, 1).mob(), farmer);

    // Given a home first, so that the check below can show that leaving the map clears this
    // position too and not only the current one.
    farmer->myHome = farmer->getPos();
    farmer->setMap(nullptr);
    EXPECT_FALSE(farmer->getPos().valid());
    EXPECT_FALSE(farmer->myHome.valid());
    // The creature forgot its square, but the square still lists it until the room lets go.
    myRoom->removeMob(farmer);
    // Deleted only after removeMob, so that no square is left pointing at freed memory.
    delete farmer;

    // Deleting the avatar makes the map forget it.
    delete myAvatar;
    EXPECT_EQ(myMap->getAvatar(), nullptr);
    EXPECT_EQ(myRoom->buildPos(3, 3).mob(), nullptr);
    // Both the farmer and the avatar are gone by now, so a remaining entry would be a stale
    // pointer in the room's list.
    EXPECT_EQ(myRoom->myMobs.entries(), 0);
}

TEST_F(MobWorld, ReportsOnlyWhatTheAvatarSees)
{
    PANEL panel(400, 20, false);
    // Messages go to this local panel from here on, so it must be unregistered before the test
    // ends.
    msg_registerpanel(&panel);
    // Joins all rows without a separator, and the checks look for a phrase anywhere in the result,
    // so earlier messages stay visible to later checks.
    auto logged = [&panel]() {
        std::string all;
        for (int row = 0; row < panel.getHeight(); row++)
            all += panel.getLine(row);
        return all;
    };

    MOB *hidden = place(MOBTYPE_FARMER, 1, 1);
    MOB *seen = place(MOBTYPE_HEALER, 5, 5);
    // Only the healer's square is marked as in view. The farmer at (1, 1) has no mark, and his
    // reports have to vanish.
    myRoom->setFlag(5, 5, MAPFLAG_FOV, true);

    hidden->giftItem(ITEM_POISONED);
    hidden->formatAndReport("%S <sneeze>.");
    EXPECT_EQ(logged().find("poisoned"), std::string::npos);
    EXPECT_EQ(logged().find("sneeze"), std::string::npos);

    // The test sets no view mark on the avatar's own square, yet his message has to come through.
    myAvatar->giftItem(ITEM_POISONED);
    EXPECT_NE(logged().find("You are poisoned!"), std::string::npos) << logged();
    seen->giftItem(ITEM_ENRAGED);
    EXPECT_NE(logged().find("A healer is enraged!"), std::string::npos) << logged();
    ITEM *rage = seen->lookupItem(ITEM_ENRAGED);
    // The second argument asks for a silent removal. The rage is then put back and removed without
    // it, and only that time may "calms down" appear.
    seen->removeItem(rage, true);
    EXPECT_EQ(logged().find("calms down"), std::string::npos) << logged();
    seen->addItem(rage);
    seen->removeItem(rage);
    EXPECT_NE(logged().find("A healer calms down."), std::string::npos) << logged();
    // Taken out of the inventory and not put back, so the test has to delete it.
    delete rage;
    msg_registerpanel(nullptr);
}

TEST_F(MobWorld, SpeechFollowsTheSpeaker)
{
    DISPLAY display(0, 0, 20, 10);
    myMap->setDisplay(&display);
    MOB *farmer = place(MOBTYPE_FARMER, 1, 1);
    const char *line = "Watch your step!";
    farmer->doShout(line);
    farmer->doEmote("*cough*");
    MOB *nowhere = MOB::create(MOBTYPE_FARMER);
    // A creature without a map has no display to speak to. The shout is dropped quietly, which the
    // check for an extra event at the end confirms.
    nowhere->doShout("unheard");
    delete nowhere;

    struct
    {
        ATTR_NAMES attr;
        const char *text;
    } expected[] = {{ATTR_SHOUT, "Watch your step!"}, {ATTR_EMOTE, "*cough*"}};
    for (const auto &e : expected) {
        EVENT event;
        // Events come out in the order of the calls, shout before emote, and each is taken off the
        // queue.
        ASSERT_TRUE(display.myEventQueue.remove(event));
        EXPECT_EQ(event.myType, EVENTTYPE_SPEECH);
        EXPECT_EQ(event.mySymbol, ' ');
        EXPECT_EQ(event.myAttr, e.attr);
        // The speech is tied to the speaker's id and carries no position of its own, so that it
        // can move along with him.
        EXPECT_EQ(event.myFollowUID, farmer->getUID());
        EXPECT_FALSE(event.myPos.valid());
        ASSERT_NE(event.myText, nullptr);
        EXPECT_STREQ(event.myText, e.text);
        // The event holds its own copy of the text, not the caller's pointer. Whoever takes the
        // event must release it with free.
        EXPECT_NE(event.myText, line);
        free(event.myText);
    }
    EVENT extra;
    EXPECT_FALSE(display.myEventQueue.remove(extra));
    // The display is local and would be gone when TearDown lets go of the map, so it is detached
    // first.
    myMap->setDisplay(nullptr);
}

TEST(Mob, CollisionHooks)
{
    MOB *a = MOB::create(MOBTYPE_FARMER);
    MOB *b = MOB::create(MOBTYPE_FARMER);
    a->setCollisionTarget(b);
    // Naming the same target twice is allowed and must not enter a twice among the colliders of b.
    a->setCollisionTarget(b);
    EXPECT_EQ(a->getCollisionTarget(), b);
    ASSERT_EQ(b->myColliders.entries(), 1);
    EXPECT_EQ(b->myColliders(0), a);
    a->setCollisionTarget(nullptr);
    EXPECT_EQ(a->getCollisionTarget(), nullptr);
    b->clearCollision();
    EXPECT_EQ(b->myColliders.entries(), 0);
    delete a;
    delete b;
}

TEST(MobDeathTest, SecondCollisionTargetStops)
{
    MOB *a = MOB::create(MOBTYPE_FARMER);
    MOB *b = MOB::create(MOBTYPE_FARMER);
    MOB *c = MOB::create(MOBTYPE_FARMER);
    a->setCollisionTarget(b);
    // A different target while one is still set stops the program; it has to be reset to null in
    // between. The pattern is the asserted condition, with its bars escaped for the regular
    // expression.
    EXPECT_DEATH(a->setCollisionTarget(c), "!target \\|\\| !myCollisionTarget");
    delete a;
    delete b;
    delete c;
}

TEST(Mob, SaveRoundTrip)
{
    MOB *adventurer = MOB::create(MOBTYPE_ADVENTURER);
    adventurer->myName.strcpy("Ysa the Fey");
    // The arguments are map, room id, x, y and angle. With no map the position can be stored and
    // compared but names no real square.
    adventurer->myPos = POS(nullptr, 0, 4, 5, 2);
    adventurer->myHome = POS(nullptr, 0, 1, 2, 0);
    adventurer->myIsWaiting = true;
    adventurer->myHP = 33;
    adventurer->myHeading = 6;
    adventurer->myFleeCount = 2;
    adventurer->myTurnsSinceFight = 44;
    adventurer->myCountdown = 5;
    adventurer->myNumDeaths = 1;
    // Chosen far above the counter value of 50 set before loading, so the effect on the counter is
    // plain to see.
    adventurer->myUID = 900;
    adventurer->myStrategy = STRATEGY_HEAL;
    adventurer->mySearchRadius = 1;
    adventurer->myFleeHP = 11;
    adventurer->myKills = 8;
    adventurer->myIsSwallowed = true;
    adventurer->myYellAngered = true;
    adventurer->myWitnessedDeath = true;
    adventurer->myHeardYell[YELL_MURDERER] = true;
    adventurer->myHeardYellNearby[YELL_ARCHERS] = true;
    adventurer->gainGold(12);
    adventurer->addItem(makeItem(ITEM_SWORD, MATERIAL_IRON));
    // These two belong to a turn in progress. They are given unusual values so that a loaded
    // creature with the defaults proves they were left out.
    adventurer->mySkipPhase = true;
    adventurer->myMoveIndex = 4;

    std::string bytes = saved(adventurer);
    glbUniqueId = 50;
    MOB *back = loaded(bytes);
    ASSERT_NE(back, nullptr);
    // Loading id 900 has to push the counter to 901; otherwise a later creature could be handed an
    // id already in use.
    EXPECT_EQ(glbUniqueId, 901);
    EXPECT_EQ(back->getDefinition(), MOBTYPE_ADVENTURER);
    EXPECT_EQ(str(back->myName), "Ysa the Fey");
    EXPECT_EQ(back->myPos.x(), 4);
    EXPECT_EQ(back->myPos.angle(), 2);
    EXPECT_EQ(back->myHome.y(), 2);
    EXPECT_FALSE(back->myMeditatePos.valid());
    EXPECT_TRUE(back->myIsWaiting);
    EXPECT_EQ(back->myHP, 33);
    EXPECT_EQ(back->myHeading, 6);
    EXPECT_EQ(back->myFleeCount, 2);
    EXPECT_EQ(back->myTurnsSinceFight, 44);
    EXPECT_EQ(back->myCountdown, 5);
    EXPECT_EQ(back->myNumDeaths, 1);
    EXPECT_EQ(back->myUID, 900);
    EXPECT_EQ(back->myStrategy, STRATEGY_HEAL);
    EXPECT_EQ(back->mySearchRadius, 1);
    EXPECT_EQ(back->myFleeHP, 11);
    EXPECT_EQ(back->myKills, 8);
    EXPECT_TRUE(back->myIsSwallowed);
    EXPECT_TRUE(back->myYellAngered);
    EXPECT_TRUE(back->myWitnessedDeath);
    EXPECT_TRUE(back->myHeardYell[YELL_MURDERER]);
    // Heard and heard nearby are separate flags. Different yells are set in each, so a mix-up
    // while loading would show.
    EXPECT_FALSE(back->myHeardYellNearby[YELL_MURDERER]);
    EXPECT_TRUE(back->myHeardYellNearby[YELL_ARCHERS]);
    EXPECT_EQ(back->getGold(), 12);
    EXPECT_TRUE(back->lookupWeapon() != nullptr);
    // Movement-resolution state is not saved.
    EXPECT_FALSE(back->mySkipPhase);
    EXPECT_EQ(back->myMoveIndex, -1);
    // Saving the loaded creature must give the same bytes, which also covers saved fields not
    // checked one by one above.
    EXPECT_EQ(saved(back), bytes);

    // Both creatures carry made-up positions without a map, so these are blanked before the
    // creatures are deleted.
    adventurer->myPos = POS();
    back->myPos = POS();
    delete adventurer;
    delete back;
}

TEST(Mob, ForgeFromAGameThatRousedItLoadsCalm)
{
    MOB *forge = MOB::create(MOBTYPE_FORGE);
    forge->myYellAngered = true;
    forge->myHeardYell[YELL_MURDERER] = true;
    forge->myHeardYellNearby[YELL_MURDERER] = true;
    forge->addItem(makeItem(ITEM_SWORD, MATERIAL_IRON));
    forge->giftItem(ITEM_ENRAGED);
    forge->giftItem(ITEM_WORKING);

    // The forge has to come back with none of its anger, neither the status nor the remembered
    // yells, while its contents survive.
    MOB *back = loaded(saved(forge));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->hasItem(ITEM_ENRAGED));
    EXPECT_FALSE(back->myYellAngered);
    EXPECT_FALSE(back->myHeardYell[YELL_MURDERER]);
    EXPECT_FALSE(back->myHeardYellNearby[YELL_MURDERER]);
    // The work inside stays.
    EXPECT_TRUE(back->hasItem(ITEM_SWORD));
    EXPECT_TRUE(back->hasItem(ITEM_WORKING));

    // Anyone else keeps its grudge.
    MOB *merchant = MOB::create(MOBTYPE_MERCHANT);
    merchant->myYellAngered = true;
    // Treated just like the forge, to show that the calming is tied to that type and not to
    // loading in general.
    merchant->giftItem(ITEM_ENRAGED);
    MOB *angry = loaded(saved(merchant));
    ASSERT_NE(angry, nullptr);
    EXPECT_TRUE(angry->hasItem(ITEM_ENRAGED));
    EXPECT_TRUE(angry->myYellAngered);

    delete forge;
    delete back;
    delete merchant;
    delete angry;
}

// Gives the fields distinct values, so two of them written in the wrong order would be noticed. A
// change here means that existing saves no longer load as they did.
TEST(Mob, SaveRecordLayout)
{
    MOB *mob = MOB::create(MOBTYPE_HEALER);
    mob->myPos = POS(nullptr, 0, 2, 1, 0);
    mob->myMeditatePos = POS(nullptr, 0, 4, 1, 0);
    mob->myTarget = POS(nullptr, 0, 5, 1, 0);
    mob->myHome = POS(nullptr, 0, 6, 1, 0);
    mob->myIsWaiting = true;
    mob->myHP = 21;
    mob->myMP = 22;
    mob->myHeading = 3;
    mob->myFleeCount = 23;
    mob->myTurnsSinceFight = 24;
    mob->myCountdown = 25;
    mob->myNumDeaths = 26;
    mob->myUID = 27;
    mob->myStrategy = STRATEGY_LEAVE;
    mob->mySearchRadius = 1;
    mob->myFleeHP = 28;
    mob->myKills = 29;
    mob->myIsSwallowed = true;
    mob->myWitnessedDeath = true;
    mob->myHeardYell[YELL_HUNT] = true;
    mob->myHeardYellNearby[YELL_VICTORY] = true;
    std::string bytes = saved(mob);
    mob->myPos = POS();
    delete mob;

    // An unnamed creature's name record is 4 bytes; each position 16 (x first).
    ASSERT_EQ(bytes.size(), 153u);
    // Copies four bytes out instead of casting a pointer, because many offsets, such as 73, are
    // not multiples of four.
    auto intAt = [&bytes](size_t offset) {
        int32_t v;
        bytes.copy(reinterpret_cast<char *>(&v), 4, offset);
        return v;
    };
    // The offsets add up from the sizes: type 4 and name 4 give 8, four positions of 16 reach 72,
    // and the waiting flag takes one byte. Eight numbers then run from 73 to 104, the strategy
    // starts at 105, and the item count at 149 closes the 153 bytes.
    struct
    {
        const char *what;
        size_t offset;
        int value;
    } fields[] = {
        {"type", 0, MOBTYPE_HEALER},
        {"name", 4, 0},
        {"position", 8, 2},
        {"meditation", 24, 4},
        {"target", 40, 5},
        {"home", 56, 6},
        {"hit points", 73, 21},
        {"mana", 77, 22},
        {"heading", 81, 3},
        {"flee count", 85, 23},
        {"turns since fight", 89, 24},
        {"countdown", 93, 25},
        {"deaths", 97, 26},
        {"uid", 101, 27},
        {"strategy", 105, STRATEGY_LEAVE},
        {"search radius", 109, 1},
        {"flee hit points", 113, 28},
        {"kills", 117, 29},
        {"swallowed", 121, 1},
        {"items", 149, 0},
    };
    for (const auto &f : fields)
        EXPECT_EQ(intAt(f.offset), f.value) << f.what;
    EXPECT_EQ(bytes[72], 1) << "waiting";
    // The length is given because the text starts with a zero byte and would otherwise end at
    // once.
    EXPECT_EQ(bytes.substr(125, 4), std::string("\0\0\1\0", 4)) << "angered, witnessed";
    // Heard and heard-nearby alternate per yell kind.
    std::string yells(20, '\0');
    // Yell kind k has its heard byte at 129 + 2k and its nearby byte right after it, so twenty
    // bytes hold ten kinds.
    yells[2 * YELL_HUNT] = 1;
    yells[2 * YELL_VICTORY + 1] = 1;
    EXPECT_EQ(bytes.substr(129, 20), yells);
}

TEST(Mob, DamagedRecordsAreRefused)
{
    MOB *farmer = MOB::create(MOBTYPE_FARMER);
    // One item is enough for the cuts below to fall inside an item record as well.
    farmer->addItem(makeItem(ITEM_KNIFE));
    std::string good = saved(farmer);
    delete farmer;

    // Tries each shorter length from 0 up to one byte less than the whole. Any missing piece must
    // lead to null, not to a half-filled creature.
    for (size_t len = 0; len < good.size(); len++)
        EXPECT_EQ(loaded(good.substr(0, len)), nullptr) << "cut at " << len;

    // Offsets: type 0, an unnamed creature's name record of 4 bytes, four positions of 16
    // bytes, the waiting byte, eight 32-bit fields, the strategy, four more 32-bit fields, four
    // flag bytes, twenty heard-yell bytes, the item count.
    const size_t strategy = 4 + 4 + 64 + 1 + 8 * 4;
    // In numbers, strategy is 4 + 4 + 64 + 1 + 32 = 105 and this is 105 + 4 + 16 + 4 + 20 = 149,
    // the same places that SaveRecordLayout checks. Both tests have to change together if the
    // record does.
    const size_t numitems = strategy + 4 + 4 * 4 + 4 + 20;
    struct
    {
        const char *what;
        size_t offset;
        int value;
    } cases[] = {
        {"type past the table", 0, NUM_MOBS},
        {"negative type", 0, -2},
        {"negative name size", 4, -9},
        {"name longer than the record", 4, 1 << 20},
        {"strategy past the plan", strategy, NUM_STRATEGIES},
        {"negative item count", numitems, -1},
        {"more items than the record holds", numitems, 2},
        {"damaged item type", numitems + 4, NUM_ITEMS},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loaded(patched(good, c.offset, c.value)), nullptr) << c.what;

    // The untouched record must still load; without this the refusals above could come from a
    // record that was bad to begin with.
    MOB *fine = loaded(good);
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->getInventory().entries(), 1);
    delete fine;
}
