// Combat tried in an empty walled arena: armour, blows, deaths with corpses and loot, the
// village's answer to murder, and the attacks that cannot be made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "tests/arena_fixture.h"

namespace
{

// Puts the avatar and hand-placed creatures on one map and judges combat by hit points, statuses,
// logged messages, shown events and the items left on squares. ARENA supplies the map, the helpers
// and the avatar, which starts at (10, 10) with 25 hit points; COMBAT adds nothing and only names
// the suite. A test places its creatures, usually rebuilds the field of view, then calls
// applyDamage for a blow of fixed size or actionMelee and actionBump for a rolled one. gtest
// builds a new fixture object for each test, so a test sets up everything it relies on.
class COMBAT : public ARENA
{
};

// The avatar wears exactly the given armour (none for ITEM_NONE).
void wearOnly(MOB *mob, ITEM_NAMES type, MATERIAL_NAMES material)
{
    // Runs from the last entry down, so that taking an item out does not shift the ones still to
    // be looked at. Anything that is not armour stays.
    for (int i = mob->getInventory().entries() - 1; i >= 0; i--) {
        ITEM *item = mob->getInventory()(i);
        if (item->isArmour()) {
            mob->removeItem(item, true);
            // Once removed, the item belongs to this helper, so it must be freed here.
            delete item;
        }
    }
    if (type != ITEM_NONE) {
        ITEM *armour = makeItem(type, material);
        // The armour is marked as worn by hand, so no equip action runs and no turn or message
        // comes of it.
        armour->setEquipped(true);
        mob->addItem(armour);
    }
}

// ---------------------------------------------------------------- the damage rule

TEST_F(COMBAT, ArmourScalesDamageUnlessTheHarmIsInternal)
{
    struct CASE
    {
        const char *what;
        ITEM_NAMES armour;
        MATERIAL_NAMES material;
        ATTACKSTYLE_NAMES style;
        // damage is what goes into applyDamage, loss the hit points that must be gone afterwards.
        int damage, loss;
    };
    // Each expected loss is exact, so these pairs must scale to whole numbers; a fraction would
    // make the loss vary from blow to blow. The last two rows differ only in style: the same plate
    // that cuts 100 to 8 against a missile lets all 100 through when the harm is internal.
    const CASE cases[] = {
        {"no armour", ITEM_NONE, MATERIAL_BASE, ATTACKSTYLE_MELEE, 100, 100},
        {"base clothes", ITEM_CLOTHES, MATERIAL_BASE, ATTACKSTYLE_MELEE, 100, 50},
        {"titanium full plate", ITEM_FULLPLATE, MATERIAL_TITANIUM, ATTACKSTYLE_MELEE, 100, 8},
        {"titanium full plate, missile", ITEM_FULLPLATE, MATERIAL_TITANIUM, ATTACKSTYLE_RANGED, 100,
         8},
        {"titanium full plate, from within", ITEM_FULLPLATE, MATERIAL_TITANIUM,
         ATTACKSTYLE_INTERNAL, 100, 100},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        wearOnly(myAvatar, c.armour, c.material);
        // Repeated so that a loss that varied by chance would show up as a mismatch.
        for (int i = 0; i < 20; i++) {
            // Refilled before each blow, far above the largest loss of 100, so applyDamage can
            // return false for a target that lives.
            myAvatar->myHP = 1000;
            EXPECT_FALSE(myAvatar->applyDamage(nullptr, c.damage, ELEMENT_PHYSICAL, c.style));
            EXPECT_EQ(1000 - myAvatar->getHP(), c.loss);
        }
    }
}

TEST_F(COMBAT, TheFractionOfScaledDamageIsAChanceOfOneMore)
{
    // Copper ringmail divides by 275 parts in 100, which leaves a small fraction on a blow of 3.
    wearOnly(myAvatar, ITEM_RINGMAIL, MATERIAL_COPPER);
    int twos = 0;
    for (int i = 0; i < 2000; i++) {
        myAvatar->myHP = 100;
        myAvatar->applyDamage(nullptr, 3, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
        int loss = 100 - myAvatar->getHP();
        // Only the whole part or one more is possible, so a loss of 0 or 3 ends the test at once.
        ASSERT_TRUE(loss == 1 || loss == 2) << loss;
        twos += loss == 2;
    }
    // 3 x 100 / 275 = 1.09: two points about one time in eleven.
    EXPECT_GT(twos, 110);
    // The expected count is 2000 x 0.0909, about 182. The bounds lie some six standard deviations
    // either side, so chance alone practically cannot fail the test.
    EXPECT_LT(twos, 260);
}

// Both blows of 100 would far exceed the avatar's 25 hit points, so an unchanged total shows that
// the whole harm was stopped, not merely reduced.
TEST_F(COMBAT, ProtectiveStatusesStopHarm)
{
    myAvatar->giftItem(ITEM_BLINDED);
    EXPECT_FALSE(myAvatar->applyDamage(nullptr, 100, ELEMENT_LIGHT, ATTACKSTYLE_MELEE));
    EXPECT_EQ(myAvatar->getHP(), 25);
    myAvatar->giftItem(ITEM_INVULNERABLE);
    // Internal harm passes armour by, so this blow shows that invulnerability works apart from the
    // armour rule.
    EXPECT_FALSE(myAvatar->applyDamage(nullptr, 100, ELEMENT_PHYSICAL, ATTACKSTYLE_INTERNAL));
    EXPECT_EQ(myAvatar->getHP(), 25);
}

// The bite does either 0 or 100. Clothes halve 100 to 50, still twice the avatar's 25 hit points,
// so each attack ends in death or in no loss at all.
TEST_F(COMBAT, OrcBitesKillAnAvatarInClothesThreeTimesInFour)
{
    MOB *orc = place(MOBTYPE_ORC, 11, 10);
    myMap->rebuildFOV();
    int kills = 0;
    for (int i = 0; i < 400; i++) {
        // A killed avatar is not taken off the map, so refilling its hit points is enough to make
        // it a target again.
        myAvatar->myHP = 25;
        clearLog();
        // The attack returns true on a miss as well as on a hit, since either one uses the turn.
        ASSERT_TRUE(orc->actionMelee(-1, 0));
        if (myAvatar->getHP() <= 0) {
            kills++;
            EXPECT_TRUE(logged("An orc bites you.")) << log();
            EXPECT_TRUE(logged("An orc kills you!")) << log();
        } else {
            EXPECT_EQ(myAvatar->getHP(), 25);
            EXPECT_TRUE(logged("An orc misses you.")) << log();
        }
    }
    // Three quarters of 400 is 300. The standard deviation is under 9, so the bounds of 260 and
    // 340 leave more than four of them on each side.
    EXPECT_GT(kills, 260);
    EXPECT_LT(kills, 340);

    // The dead avatar stays on its square; the orc saw it die.
    EXPECT_TRUE(myAvatar->getPos().sameSquare(at(10, 10)));
    EXPECT_EQ(at(10, 10).mob(), myAvatar);
    EXPECT_TRUE(orc->myWitnessedDeath);
    // A dead target is not struck again.
    myAvatar->myHP = 0;
    // The last of the 400 bites may have missed, so the hit points are set to 0 first to make the
    // target dead for certain.
    EXPECT_FALSE(orc->actionMelee(-1, 0));
}

TEST_F(COMBAT, StrikingAFriendRousesItEvenWithoutDamage)
{
    MOB *farmer = place(MOBTYPE_FARMER, 11, 10);
    myMap->rebuildFOV();
    events();

    // The blow carries an attacker but no damage, so the anger must come from being struck and not
    // from lost hit points.
    EXPECT_FALSE(farmer->applyDamage(myAvatar, 0, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE));
    EXPECT_EQ(farmer->getHP(), farmer->getMaxHP());
    EXPECT_TRUE(farmer->hasItem(ITEM_ENRAGED));
    EXPECT_TRUE(logged("A farmer ")) << log();
    // Either yell is accepted; the test does not fix which one the farmer picks.
    EXPECT_TRUE(logged("Killer!") || logged("Murderer!")) << log();
    for (const SHOWN &e : events())
        EXPECT_NE(e.myAttr, ATTR_HURT);

    // Already enraged, it no longer yells; a real blow flashes its square.
    clearLog();
    EXPECT_FALSE(farmer->applyDamage(myAvatar, 5, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE));
    EXPECT_LT(farmer->getHP(), farmer->getMaxHP());
    EXPECT_FALSE(logged("Killer!") || logged("Murderer!")) << log();
    // Other events may be shown by the same blow, so the loop looks for one hurt flash on the
    // farmer's square and ignores the rest.
    bool hurt = false;
    for (const SHOWN &e : events())
        hurt |=
            e.myType == EVENTTYPE_FLASH && e.myAttr == ATTR_HURT && e.myPos.sameSquare(at(11, 10));
    EXPECT_TRUE(hurt);
}

// ---------------------------------------------------------------- death

TEST_F(COMBAT, AKilledAdventurerLeavesItsBodyAndAllItsGear)
{
    MOB *adventurer = place(MOBTYPE_ADVENTURER, 11, 10);
    adventurer->gainGold(40);
    adventurer->addItem(makeItem(ITEM_SWORD, MATERIAL_COPPER));
    adventurer->addItem(makeItem(ITEM_CHAINMAIL, MATERIAL_IRON));
    // The poison is carried as an item too, yet it is missing from the expected loot below: a
    // status ends with its bearer and does not drop.
    adventurer->giftItem(ITEM_POISONED);
    ASSERT_TRUE(adventurer->lookupWeapon());
    myMap->rebuildFOV();

    EXPECT_TRUE(adventurer->applyDamage(myAvatar, 1000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE));
    EXPECT_TRUE(logged("You kill an adventurer!")) << log();
    // The dead adventurer is off the map but kept in myDeadMobs, which is why its pointer can
    // still be read in the checks that follow.
    EXPECT_EQ(myMap->findMob(adventurer->getUID()), nullptr);
    ASSERT_EQ(myMap->myDeadMobs.entries(), 1);
    EXPECT_EQ(myMap->myDeadMobs(0), adventurer);
    EXPECT_FALSE(adventurer->getPos().valid());
    EXPECT_TRUE(adventurer->getInventory().entries() == 0);

    PTRLIST<ITEM *> loot;
    at(11, 10).getAllItems(loot);
    std::vector<std::string> names;
    for (int i = 0; i < loot.entries(); i++) {
        names.push_back(loot(i)->getName().buffer());
        // Loot on the ground is nobody's equipment.
        EXPECT_FALSE(loot(i)->isEquipped()) << names.back();
    }
    // The vectors are compared whole, so the order counts as well as the contents: the gear first
    // and the body last, with nothing extra.
    std::vector<std::string> expected = {"40 gold coins", "copper sword", "iron chainmail",
                                         "adventurer body"};
    EXPECT_EQ(names, expected);
    // Reaping comes after the last use of adventurer, because the dead list is what keeps it until
    // then.
    myMap->reapMobs();
}

TEST_F(COMBAT, FightingAnEnragedVillagerToTheDeath)
{
    MOB *farmer = place(MOBTYPE_FARMER, 11, 10);
    farmer->giftItem(ITEM_ENRAGED);
    myMap->rebuildFOV();
    // The loop looks the farmer up by this number, taken while it is alive, so it need not touch
    // the pointer after the death. The limit of 500 blows keeps a farmer that will not die from
    // hanging the test.
    int uid = farmer->getUID();
    int blows = 0;
    // An enraged villager is no friend, so bumping into it strikes it.
    while (myMap->findMob(uid) && blows < 500) {
        ASSERT_TRUE(myAvatar->actionBump(1, 0));
        blows++;
    }
    EXPECT_EQ(myMap->findMob(uid), nullptr);
    EXPECT_TRUE(logged("You hit a farmer.")) << log();
    EXPECT_TRUE(logged("You kill a farmer!")) << log();
    ITEM *body = at(11, 10).item();
    ASSERT_TRUE(body);
    EXPECT_STREQ(body->getName().buffer(), "farmer body");
    // The killing bump is still a blow, so the avatar does not step onto the emptied square.
    EXPECT_TRUE(myAvatar->getPos().sameSquare(at(10, 10)));
}

// The farmer is struck while still a friend, which is what makes the death a murder. The fletcher
// and the elder both stand in line with it, but only one of them turns at once.
TEST_F(COMBAT, MurderIsAnsweredByTheFirstWitnessOnly)
{
    MOB *farmer = place(MOBTYPE_FARMER, 11, 10);
    MOB *fletcher = place(MOBTYPE_FLETCHER, 14, 10);
    MOB *elder = place(MOBTYPE_ELDER, 15, 10);
    myMap->rebuildFOV();

    EXPECT_TRUE(farmer->applyDamage(myAvatar, 1000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE));
    EXPECT_TRUE(fletcher->hasItem(ITEM_ENRAGED));
    EXPECT_FALSE(elder->hasItem(ITEM_ENRAGED));
    // The elder heard the fletcher's yell and will turn on its next step.
    EXPECT_TRUE(elder->myHeardYell[YELL_MURDERER]);
    EXPECT_TRUE(logged("A fletcher ")) << log();
    ITEM *body = at(11, 10).item();
    ASSERT_TRUE(body);
    EXPECT_STREQ(body->getName().buffer(), "farmer body");
}

// An orc's blows on the forge are told as blows on a thing of stone, its end as a wreck.
TEST_F(COMBAT, AnOrcBattersTheForgeAndWrecksIt)
{
    MOB *forge = place(MOBTYPE_FORGE, 11, 10);
    MOB *orc = place(MOBTYPE_ORC, 12, 10);
    myMap->rebuildFOV();
    // The forge stands between the avatar and the orc. The orc's square must still be in view
    // before the messages about its blows are worth checking.
    ASSERT_TRUE(at(12, 10).flag() & MAPFLAG_FOV);
    bool wrecked = false;
    for (int i = 0; i < 50 && !wrecked; i++)
        wrecked = orc->actionMelee(-1, 0) || forge->getHP() <= 0;
    ASSERT_LE(forge->getHP(), 0);
    EXPECT_TRUE(logged("An orc batters the forge.")) << log();
    EXPECT_TRUE(logged("The forge is wrecked!")) << log();
    EXPECT_FALSE(logged("bites a forge") || logged("kills a forge")) << log();
}

// The forge is a thing: no alarm rouses it, it never moves, and the smith's bump on it is the
// forge visit.  The merchant, who also keeps to one place, is a person and turns like anyone.
TEST_F(COMBAT, NoAlarmRousesTheForgeButTheMerchantTurns)
{
    MOB *forge = place(MOBTYPE_FORGE, 11, 10);
    MOB *farmer = place(MOBTYPE_FARMER, 12, 12);
    MOB *merchant = place(MOBTYPE_MERCHANT, 16, 10);
    MOB *elder = place(MOBTYPE_ELDER, 17, 12);
    myMap->rebuildFOV();
    // Makes sure the forge is in view, so its calm below cannot be put down to its having seen
    // nothing.
    ASSERT_TRUE(at(11, 10).flag() & MAPFLAG_FOV);

    // The forge comes first in map order, but the first witness is the merchant.
    EXPECT_TRUE(farmer->applyDamage(myAvatar, 1000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE));
    EXPECT_FALSE(forge->hasItem(ITEM_ENRAGED));
    EXPECT_FALSE(forge->myHeardYell[YELL_MURDERER]);
    EXPECT_TRUE(merchant->hasItem(ITEM_ENRAGED));
    EXPECT_TRUE(logged("A merchant ")) << log();
    EXPECT_TRUE(elder->myHeardYell[YELL_MURDERER]);

    // Struck by the smith itself, the forge neither yells nor turns.
    clearLog();
    // The same blow of 0 enrages a farmer in StrikingAFriendRousesItEvenWithoutDamage.
    EXPECT_FALSE(forge->applyDamage(myAvatar, 0, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE));
    EXPECT_FALSE(forge->hasItem(ITEM_ENRAGED));
    EXPECT_FALSE(logged("Killer!") || logged("Murderer!")) << log();

    for (int i = 0; i < 20; i++) {
        forge->aiDoAI();
        merchant->aiDoAI();
    }
    EXPECT_FALSE(logged("A forge is enraged!")) << log();
    EXPECT_FALSE(forge->hasItem(ITEM_ENRAGED));
    EXPECT_TRUE(forge->getPos().sameSquare(at(11, 10)));
    // Twenty steps are enough for the enraged merchant to leave its place, while the forge, given
    // just as many, must not move.
    EXPECT_FALSE(merchant->getPos().sameSquare(at(16, 10)));

    // A bump is the visit, never a blow.
    clearLog();
    // The forge is set working first, so that the bump has something to check.
    forge->giftItem(ITEM_WORKING);
    ASSERT_TRUE(myAvatar->actionBump(1, 0));
    EXPECT_TRUE(logged("You check your forge.")) << log();
    EXPECT_FALSE(logged("You hit") || logged("You kill")) << log();
    EXPECT_EQ(forge->getHP(), forge->getMaxHP());
}

TEST_F(COMBAT, NobodyShovesTheForgeAside)
{
    MOB *forge = place(MOBTYPE_FORGE, 11, 10);
    MOB *farmer = place(MOBTYPE_FARMER, 11, 11);
    // The farmer, beside the smith, steps north into the forge: a person there would give way.
    EXPECT_FALSE(mapPushMob(farmer, 0, -1));
    EXPECT_TRUE(forge->getPos().sameSquare(at(11, 10)));
    EXPECT_TRUE(farmer->getPos().sameSquare(at(11, 11)));

    // West of the smith, a villager in the way is shoved aside.
    MOB *elder = place(MOBTYPE_ELDER, 9, 10);
    MOB *healer = place(MOBTYPE_HEALER, 9, 11);
    EXPECT_TRUE(mapPushMob(healer, 0, -1));
    EXPECT_TRUE(healer->getPos().sameSquare(at(9, 10)));
    // Where the elder ends up is left open; it only has to be off the square the healer took.
    EXPECT_FALSE(elder->getPos().sameSquare(at(9, 10)));
}

// The mirror of the murder test: the same blow by the avatar with the elder in the same place, but
// the victim is an orc, so there is neither rage nor yell. Its remains are named a corpse, where a
// villager leaves a body.
TEST_F(COMBAT, KillingAnOrcIsNoMurder)
{
    MOB *orc = place(MOBTYPE_ORC, 11, 10);
    MOB *elder = place(MOBTYPE_ELDER, 15, 10);
    myMap->rebuildFOV();
    EXPECT_TRUE(orc->applyDamage(myAvatar, 1000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE));
    EXPECT_FALSE(elder->hasItem(ITEM_ENRAGED));
    EXPECT_FALSE(elder->myHeardYell[YELL_MURDERER]);
    ITEM *body = at(11, 10).item();
    ASSERT_TRUE(body);
    EXPECT_STREQ(body->getName().buffer(), "orc corpse");
}

// With a null attacker there is nobody to name, so the death is told in the passive.
TEST_F(COMBAT, HarmWithoutAnAttackerReportsTheDeath)
{
    MOB *farmer = place(MOBTYPE_FARMER, 11, 10);
    myMap->rebuildFOV();
    EXPECT_TRUE(farmer->applyDamage(nullptr, 100, ELEMENT_POISON, ATTACKSTYLE_INTERNAL));
    EXPECT_TRUE(logged("A farmer is killed!")) << log();
}

// ---------------------------------------------------------------- attacks that cannot be made

TEST_F(COMBAT, AttacksWithoutAMeansOrATargetKeepTheTurn)
{
    ITEM *sword = makeItem(ITEM_SWORD);
    myAvatar->addItem(sword);
    struct CASE
    {
        const char *what;
        bool used;
        const char *message;
    };
    // The three attacks run here, in order, while the array is being filled. The loop below only
    // reads the results and searches the one log that holds all three messages.
    const CASE cases[] = {
        {"fire", myAvatar->actionFire(1, 0), "You lack a ranged attack!"},
        {"swing", myAvatar->actionMelee(1, 0), "You swing at empty air!"},
        {"throw", myAvatar->actionThrow(sword, 1, 0), "A sword is not sufficiently aerodynamic."},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.used);
        EXPECT_TRUE(logged(c.message)) << log();
    }
    // The refused throw must leave the sword in the inventory, as the same object.
    EXPECT_EQ(myAvatar->getItemFromId(sword->getUID()), sword);
}

TEST_F(COMBAT, CastingTheMundaneSpellCostsNothing)
{
    // Unlike the refused attacks above, the cast returns true: it counts as an action although it
    // spends neither magic nor health.
    EXPECT_TRUE(myAvatar->actionCast(SPELL_NONE, 0, 0));
    EXPECT_TRUE(logged("You cast a none.")) << log();
    EXPECT_EQ(myAvatar->getMP(), 0);
    EXPECT_EQ(myAvatar->getHP(), 25);
}

TEST_F(COMBAT, MeleeDistributionsFollowTheCreatureTable)
{
    // One half for 0 and a tenth for each of 1 to 5 add up to 1, so no other damage is possible.
    DPDF avatar = myAvatar->getMeleeDPDF();
    EXPECT_NEAR(avatar.probability(0), 0.5, 1e-9);
    for (int v = 1; v <= 5; v++)
        EXPECT_NEAR(avatar.probability(v), 0.1, 1e-9);
    MOB *orc = place(MOBTYPE_ORC, 11, 10);
    DPDF bite = orc->getMeleeDPDF();
    // These two also add up to 1. They are the odds behind the 300 kills expected in 400 bites.
    EXPECT_NEAR(bite.probability(0), 0.25, 1e-9);
    EXPECT_NEAR(bite.probability(100), 0.75, 1e-9);
}

}  // namespace
