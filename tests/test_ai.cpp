// Decisions and movement of computer-controlled creatures, tried in an empty walled arena so
// that every square around a creature is known.

#include <gtest/gtest.h>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "tests/helpers/testgame.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "world/map.h"
#include "world/speed.h"

namespace
{

// Gives each test a new arena, a fixed random seed and short names for squares, creatures and
// walls. The map is deleted at the end, while the game clock is global and has to be put back by
// hand.
class AIARENA : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Seeded before the arena is built, so that building it draws from the same sequence and
        // the counts in the statistical tests repeat from run to run.
        rand_setseed(1234);
        myMap = testgame_newArena();
        myAvatar = myMap->getAvatar();
        mySavedTime = spd_gettime();
    }
    void TearDown() override
    {
        delete myMap;
        spd_settime(mySavedTime);
    }

    POS at(int x, int y) { return testgame_square(myMap, x, y); }
    MOB *place(MOB_NAMES type, int x, int y) { return testgame_place(myMap, type, x, y); }
    void wall(int x, int y) { testgame_setTile(myMap, x, y, TILE_WALL); }

    // Phases in which the creature acts over one cycle of five turns.
    int actsPerCycle(MOB *mob)
    {
        // A true result from aiForcedAction means the creature loses the phase, so only false
        // counts as a chance to act. Turns 10 to 14 cover one whole cycle, whichever phase it
        // starts in.
        int acts = 0;
        for (int t = 10; t < 15; t++) {
            spd_settime(t);
            if (!mob->aiForcedAction())
                acts++;
        }
        return acts;
    }

    MAP *myMap = nullptr;
    MOB *myAvatar = nullptr;
    int mySavedTime = 0;
};

ITEM *makeItem(ITEM_NAMES type, MATERIAL_NAMES material)
{
    ITEM *item = ITEM::create(type);
    item->setMaterial(material);
    return item;
}

// ---------------------------------------------------------------- phases and upkeep

TEST_F(AIARENA, PhasesGiveEachKindItsShareOfTurns)
{
    struct CASE
    {
        const char *what;
        MOB_NAMES type;
        ITEM_NAMES status;
        int acts;
    };
    // Out of five turns an ordinary creature acts in three. Being fast or hasted adds one, and
    // being slow takes one away.
    const CASE cases[] = {
        {"ordinary villager", MOBTYPE_FARMER, ITEM_NONE, 3},
        {"fast orc", MOBTYPE_ORC, ITEM_NONE, 4},
        {"slow villager", MOBTYPE_FARMER, ITEM_SLOW, 2},
        {"hasted villager", MOBTYPE_FARMER, ITEM_HASTED, 4},
    };
    // The creatures stay in the arena together, so each gets its own square: x is 5, 7, 9 and 11.
    int x = 5;
    for (const CASE &c : cases) {
        MOB *mob = place(c.type, x, 5);
        x += 2;
        if (c.status != ITEM_NONE)
            mob->giftItem(c.status);
        EXPECT_EQ(actsPerCycle(mob), c.acts) << c.what;
    }
}

// The two extremes of the phase rule: waiting gives 0 of 5 turns, and meditating, switched on by
// setting myMeditatePos, gives all 5, more than a hasted villager gets.
TEST_F(AIARENA, WaitingAvatarLosesEveryPhaseAndMeditatingNone)
{
    myAvatar->myIsWaiting = true;
    EXPECT_EQ(actsPerCycle(myAvatar), 0);

    myAvatar->myIsWaiting = false;
    myAvatar->myMeditatePos = myAvatar->myPos;
    EXPECT_EQ(actsPerCycle(myAvatar), 5);
}

TEST_F(AIARENA, SkippedPhaseIsTakenOnceOnly)
{
    MOB *farmer = place(MOBTYPE_FARMER, 5, 5);
    farmer->mySkipPhase = true;
    // The farmer would normally act on this turn, as the second call shows, so the first refusal
    // can only come from mySkipPhase, which that call uses up.
    spd_settime(11);  // phase 0
    EXPECT_TRUE(farmer->aiForcedAction());
    EXPECT_FALSE(farmer->aiForcedAction());
}

TEST_F(AIARENA, ForgeJobCountsDownInPhasesZeroAndTwoAndWakesTheSmith)
{
    MOB *forge = place(MOBTYPE_FORGE, 5, 5);
    ITEM *job = forge->giftItem(ITEM_WORKING);
    // A timer of 1 lasts for two counting turns: turn 11 uses up the 1 and leaves the job in
    // place, and turn 12 finds nothing left and ends it.
    job->setTimer(1);
    // The waiting flag shows the moment of waking: it must outlast turn 11 and be cleared by the
    // same call that removes the finished job.
    myAvatar->myIsWaiting = true;

    // Phase 1 and 3 turns leave the timer alone.
    spd_settime(10);
    forge->aiForcedAction();
    spd_settime(13);
    forge->aiForcedAction();
    ASSERT_TRUE(forge->hasItem(ITEM_WORKING));
    EXPECT_EQ(forge->lookupItem(ITEM_WORKING)->getTimer(), 1);

    spd_settime(11);
    forge->aiForcedAction();
    ASSERT_TRUE(forge->hasItem(ITEM_WORKING));
    EXPECT_TRUE(myAvatar->myIsWaiting);

    spd_settime(12);
    forge->aiForcedAction();
    EXPECT_FALSE(forge->hasItem(ITEM_WORKING));
    EXPECT_FALSE(myAvatar->myIsWaiting);
}

TEST_F(AIARENA, OnlyTheSmithsAndTheForgesTimersRun)
{
    MOB *farmer = place(MOBTYPE_FARMER, 5, 5);
    // A timer of 0 runs out at the next count, so a single call tells whose timers run: the avatar
    // loses its haste and the farmer keeps it.
    farmer->giftItem(ITEM_HASTED)->setTimer(0);
    myAvatar->giftItem(ITEM_HASTED)->setTimer(0);
    // Has to be a turn on which timers count, as 11 is in the forge test; on turn 10 or 13 the
    // avatar would keep its item too.
    spd_settime(11);
    farmer->aiForcedAction();
    myAvatar->aiForcedAction();
    EXPECT_TRUE(farmer->hasItem(ITEM_HASTED));
    EXPECT_FALSE(myAvatar->hasItem(ITEM_HASTED));
}

// ---------------------------------------------------------------- targets

TEST_F(AIARENA, TargetIsRememberedOnlyWhileBothAreInView)
{
    MOB *farmer = place(MOBTYPE_FARMER, 5, 5);
    MOB *orc = place(MOBTYPE_ORC, 9, 5);

    // Neither square is in the avatar's view: nothing to remember.
    EXPECT_FALSE(orc->aiAcquireTarget(farmer));

    // The arena starts with its view flags cleared, so both squares are marked by hand. Marking
    // them directly also lets the test take the view from the farmer alone later on.
    farmer->myPos.setFlag(MAPFLAG_FOV, true);
    orc->myPos.setFlag(MAPFLAG_FOV, true);
    EXPECT_TRUE(orc->aiAcquireTarget(farmer));
    EXPECT_TRUE(orc->myTarget.sameSquare(at(5, 5)));

    // A swallowed target is forgotten at once.
    farmer->myIsSwallowed = true;
    EXPECT_FALSE(orc->aiAcquireTarget(farmer));
    EXPECT_FALSE(orc->myTarget.valid());
    farmer->myIsSwallowed = false;

    // Out of view the orc goes to where it last saw the farmer and forgets it there.
    orc->aiAcquireTarget(farmer);
    farmer->myPos.setFlag(MAPFLAG_FOV, false);
    orc->setPos(at(5, 6));
    orc->myTarget = at(5, 6);
    EXPECT_FALSE(orc->aiAcquireTarget(farmer));
}

// ---------------------------------------------------------------- villagers

TEST_F(AIARENA, VillagerFarFromHomeHeadsBackAndAtHomeMostlyStays)
{
    MOB *farmer = place(MOBTYPE_FARMER, 30, 10);
    farmer->myHome = at(20, 10);
    int closer = 0, farther = 0;
    for (int i = 0; i < 300; i++) {
        // Put back before each decision, so the loop measures 300 separate first steps from
        // distance 10 and not one long walk.
        farmer->setPos(at(30, 10));
        farmer->aiDoAI();
        int d = farmer->myPos.dist(farmer->myHome);
        // A step that keeps the distance at 10 counts for neither side, so the two sums need not
        // reach 300.
        closer += d < 10;
        farther += d > 10;
    }
    EXPECT_GT(closer, 50);
    // Steps home must outnumber steps away by more than four to one: 60 closer allows at most 14
    // farther, since 15 * 4 is no longer below 60.
    EXPECT_LT(farther * 4, closer);

    int stayed = 0;
    for (int i = 0; i < 300; i++) {
        farmer->setPos(at(20, 10));
        farmer->aiDoAI();
        stayed += farmer->myPos.sameSquare(at(20, 10));
    }
    // The bounds are wide because the choice is random: between 171 and 259 stays out of 300 pass,
    // so both a farmer that never leaves and one that wanders freely fail.
    EXPECT_GT(stayed, 170);
    EXPECT_LT(stayed, 260);
}

TEST_F(AIARENA, MerchantAtHomeStaysPut)
{
    MOB *merchant = place(MOBTYPE_MERCHANT, 12, 12);
    // Staying put still has to report true, as a decision that was carried out, and the place is
    // compared only after all 50 rounds.
    for (int i = 0; i < 50; i++)
        EXPECT_TRUE(merchant->aiDoAI());
    EXPECT_TRUE(merchant->myPos.sameSquare(at(12, 12)));
}

TEST_F(AIARENA, MurdererYellEnragesTheListenerOnce)
{
    MOB *farmer = place(MOBTYPE_FARMER, 12, 12);
    // Sets the mark of a heard yell directly, so no shouting creature is needed. The farmer reacts
    // on its next decision, and myYellAngered records that it has done so.
    farmer->myHeardYell[YELL_MURDERER] = true;
    farmer->aiDoAI();
    EXPECT_TRUE(farmer->myYellAngered);
    EXPECT_TRUE(farmer->hasItem(ITEM_ENRAGED));
    EXPECT_FALSE(farmer->isFriends(myAvatar));

    // Calming down does not bring the anger back from the same yell.
    ITEM *rage = farmer->lookupItem(ITEM_ENRAGED);
    // Taking the item out does not free it, so the test deletes it. The second decision then runs
    // with the rage gone but the record of the yell untouched.
    farmer->removeItem(rage, true);
    delete rage;
    farmer->aiDoAI();
    EXPECT_FALSE(farmer->hasItem(ITEM_ENRAGED));
}

TEST_F(AIARENA, EnragedVillagerForgetsItsHomeAndChargesTheSmith)
{
    MOB *farmer = place(MOBTYPE_FARMER, 8, 1);
    farmer->myHome = at(8, 1);
    farmer->giftItem(ITEM_ENRAGED);
    // The arena clears the view flags, so they are worked out again from the present positions;
    // the assertion makes sure the farmer really is in view before its charge is tested.
    myMap->rebuildFOV();
    ASSERT_TRUE(farmer->myPos.flag() & MAPFLAG_FOV);
    // A calm farmer at home would mostly stay there.
    for (int i = 0; i < 20; i++) {
        farmer->setPos(at(8, 1));
        EXPECT_TRUE(farmer->aiDoAI());
        // The farmer starts at (8, 1) and the avatar stands at (1, 1), 7 squares apart, so one
        // step of the charge leaves 6.
        EXPECT_EQ(farmer->myPos.dist(myAvatar->myPos), 6);
    }
}

// ---------------------------------------------------------------- movement

TEST_F(AIARENA, ApproachAroundAWallPicksEachOpenSideAboutEvenly)
{
    struct CASE
    {
        const char *what;
        int walls[5][2];
        // Says how many entries of walls count. The unused ones are filled with zeros and would
        // otherwise be read as a wall at (0, 0).
        int numWalls;
        int sideA[2], sideB[2];
    };
    // The target lies due east; the walker stands at (10, 10).
    const CASE cases[] = {
        {"wall ahead, diagonals open", {{11, 10}}, 1, {11, 9}, {11, 11}},
        {"ahead and diagonals walled", {{11, 10}, {11, 9}, {11, 11}}, 3, {10, 9}, {10, 11}},
    };
    for (const CASE &c : cases) {
        // Each case gets its own arena, because walls left from the first would change the choices
        // in the second.
        MAP *map = testgame_newArena();
        for (int w = 0; w < c.numWalls; w++)
            testgame_setTile(map, c.walls[w][0], c.walls[w][1], TILE_WALL);
        MOB *walker = testgame_place(map, MOBTYPE_FARMER, 10, 10);
        POS target = testgame_square(map, 15, 10);
        int a = 0, b = 0;
        for (int i = 0; i < 200; i++) {
            walker->setPos(testgame_square(map, 10, 10));
            EXPECT_TRUE(walker->aiMoveTo(target, false)) << c.what;
            a += walker->myPos.sameSquare(testgame_square(map, c.sideA[0], c.sideA[1]));
            b += walker->myPos.sameSquare(testgame_square(map, c.sideB[0], c.sideB[1]));
        }
        // Together the two sides must account for all 200 steps, so the walker took no third way.
        // Each side needs more than 60, where an even split gives about 100.
        EXPECT_EQ(a + b, 200) << c.what;
        EXPECT_GT(a, 60) << c.what;
        EXPECT_GT(b, 60) << c.what;
        delete map;
    }
}

TEST_F(AIARENA, ApproachWithEveryWayForwardBlockedFails)
{
    // Walls close the three squares to the east and those straight north and south. Only the
    // western side stays open, and the approach must fail rather than step back from its target.
    for (int y = 9; y <= 11; y++)
        wall(11, y);
    wall(10, 9);
    wall(10, 11);
    MOB *walker = place(MOBTYPE_FARMER, 10, 10);
    EXPECT_FALSE(walker->aiMoveTo(at(15, 10), false));
    EXPECT_TRUE(walker->myPos.sameSquare(at(10, 10)));
}

TEST_F(AIARENA, PathNeverStepsOntoACorpse)
{
    MOB *walker = place(MOBTYPE_FARMER, 10, 10);
    ITEM *corpse = ITEM::create(ITEM_CORPSE);
    // The corpse lies on the straight line between (10, 10) and (12, 10). The detour is just as
    // short, through (11, 9) or (11, 11), so x must be 11 after the step either way.
    corpse->move(at(11, 10));
    for (int i = 0; i < 100; i++) {
        walker->setPos(at(10, 10));
        EXPECT_TRUE(walker->aiPathFindTo(at(12, 10), false));
        EXPECT_FALSE(walker->myPos.sameSquare(at(11, 10)));
        EXPECT_EQ(walker->myPos.x(), 11);
    }
}

TEST_F(AIARENA, PathToAnUnreachableSquareFails)
{
    // Together with the two walls below, this closes all eight squares around (20, 20), so no
    // diagonal step gets in either.
    for (int x = 19; x <= 21; x++) {
        wall(x, 19);
        wall(x, 21);
    }
    wall(19, 20);
    wall(21, 20);
    MOB *walker = place(MOBTYPE_FARMER, 10, 10);
    EXPECT_FALSE(walker->aiPathFindTo(at(20, 20), false));
    EXPECT_TRUE(walker->myPos.sameSquare(at(10, 10)));
    // Standing on the goal is no step either.
    EXPECT_FALSE(walker->aiPathFindTo(at(10, 10), false));

    // Only the smith is told.
    PANEL log(200, 60, true);
    msg_registerpanel(&log);
    walker->aiPathFindTo(at(20, 20), false);
    // Checked before the avatar tries, since the log keeps what it was told. The text leaves out
    // the subject, so a message about the walker would be caught under any name.
    EXPECT_FALSE(testgame_logContains(&log, "cannot find a path there."));
    EXPECT_FALSE(myAvatar->aiPathFindTo(at(20, 20), false));
    EXPECT_TRUE(testgame_logContains(&log, "You cannot find a path there."));
    // The panel is a local object, so it has to be unregistered before the test returns and the
    // message log is left with a dangling pointer.
    msg_registerpanel(nullptr);
}

TEST_F(AIARENA, WanderingRespectsTheCreaturesDepth)
{
    struct CASE
    {
        MOB_NAMES type;
        bool moves;
    };
    // The arena is a village room of depth 0; orcs live from depth 1 down.
    const CASE cases[] = {{MOBTYPE_FARMER, true}, {MOBTYPE_ORC, false}};
    for (const CASE &c : cases) {
        MOB *mob = place(c.type, 15, 15);
        EXPECT_EQ(mob->aiRandomWalk(false, false), c.moves) << glb_mobdefs[c.type].name;
        // The result and the position must agree: a walk that reports success has left the square,
        // and one that reports failure has not moved.
        EXPECT_EQ(!mob->myPos.sameSquare(at(15, 15)), c.moves);
        delete mob;
    }
}

TEST_F(AIARENA, FleeingWhenBoxedInUsesNoTurn)
{
    for (int y = 9; y <= 11; y++) {
        for (int x = 9; x <= 11; x++) {
            // Leaves out the middle square, where the farmer will stand, and walls up its eight
            // neighbours.
            if (x != 10 || y != 10)
                wall(x, y);
        }
    }
    MOB *farmer = place(MOBTYPE_FARMER, 10, 10);
    EXPECT_FALSE(farmer->aiFleeFrom(at(5, 10)));
    EXPECT_TRUE(farmer->myPos.sameSquare(at(10, 10)));
}

TEST_F(AIARENA, FleeingStepsAwayFromTheDanger)
{
    MOB *farmer = place(MOBTYPE_FARMER, 10, 10);
    for (int i = 0; i < 20; i++) {
        farmer->setPos(at(10, 10));
        EXPECT_TRUE(farmer->aiFleeFrom(at(5, 10)));
        // The danger is due west, so any of the three eastern squares will do; only x is checked,
        // and y may be 9, 10 or 11.
        EXPECT_EQ(farmer->myPos.x(), 11);
    }
}

// ---------------------------------------------------------------- orcs

TEST_F(AIARENA, OrcHuntsTheNearestVillagerButNotTheForge)
{
    // Seen from the orc at (30, 10), the forge is 1 square away, the farmer 5 and the healer 10.
    // Choosing by distance alone would pick the forge, and choosing by order of placing would pick
    // the healer.
    place(MOBTYPE_HEALER, 20, 10);
    place(MOBTYPE_FORGE, 29, 10);
    MOB *farmer = place(MOBTYPE_FARMER, 25, 10);
    MOB *orc = place(MOBTYPE_ORC, 30, 10);
    EXPECT_TRUE(orc->aiDoOrc());
    EXPECT_TRUE(orc->myTarget.sameSquare(farmer->myPos));
    EXPECT_EQ(orc->myPos.dist(farmer->myPos), 4);
}

// ---------------------------------------------------------------- adventurers

TEST_F(AIARENA, AdventurerRetiresOnlyAboveTheGameTypesGold)
{
    struct CASE
    {
        DIFFICULTY_NAMES difficulty;
        int gold;
        STRATEGY_STATE expected;
    };
    // The limit itself is not enough: in a normal game 300 gold still sends the adventurer down
    // and 301 sends it home. The longer and the harder game are tried around 500 instead.
    const CASE cases[] = {
        {DIFFICULTY_NORMAL, 301, STRATEGY_LEAVE},
        {DIFFICULTY_NORMAL, 300, STRATEGY_DESCEND},
        {DIFFICULTY_LONG, 500, STRATEGY_DESCEND},
        {DIFFICULTY_DIFFICULT, 501, STRATEGY_LEAVE},
    };
    for (const CASE &c : cases) {
        myMap->myDifficulty = c.difficulty;
        MOB *adv = place(MOBTYPE_ADVENTURER, 15, 15);
        adv->gainGold(c.gold);
        adv->myStrategy = STRATEGY_DONESHOPPING;
        adv->aiStrategy();
        EXPECT_EQ(adv->myStrategy, c.expected) << c.gold;
        delete adv;
    }
}

TEST_F(AIARENA, AdventurerPlanMovesOnFromState)
{
    // One row is one call of aiStrategy: the state it starts from, what the adventurer carries and
    // the state it must end in.
    struct CASE
    {
        const char *what;
        STRATEGY_STATE start;
        int gold;
        bool wounded;
        bool loot;
        bool invasion;
        STRATEGY_STATE expected;
    };
    const CASE cases[] = {
        {"back from the cave with loot", STRATEGY_RETURNED, 50, false, true, false, STRATEGY_SELL},
        {"back from the cave in an invasion", STRATEGY_RETURNED, 50, false, true, true,
         STRATEGY_LEAVE},
        {"sold out and wounded", STRATEGY_SELL, 50, true, false, false, STRATEGY_HEAL},
        {"healthy with gold", STRATEGY_HEAL, 50, false, false, false, STRATEGY_BUY},
        {"broke and nothing to sell", STRATEGY_BUY, 0, false, false, false, STRATEGY_DESCEND},
        {"still has loot after shopping", STRATEGY_DONESHOPPING, 0, false, true, false,
         STRATEGY_DONESHOPPING},
    };
    place(MOBTYPE_HEALER, 30, 20);
    for (const CASE &c : cases) {
        // Set from the table in every round, so the invasion of the second case does not carry
        // over into the third.
        myMap->myOrcInvasion = c.invasion;
        MOB *adv = place(MOBTYPE_ADVENTURER, 15, 15);
        if (c.gold)
            adv->gainGold(c.gold);
        if (c.wounded)
            adv->myHP = 10;
        if (c.loot) {
            // A broken hammer counts as something to sell: it sends the returning adventurer to
            // the shop, and holds the last case in STRATEGY_DONESHOPPING, where an adventurer with
            // nothing to sell would descend.
            ITEM *loot = makeItem(ITEM_WARHAMMER, MATERIAL_IRON);
            loot->setBroken(true);
            adv->addItem(loot);
        }
        adv->myStrategy = c.start;
        adv->aiStrategy();
        EXPECT_EQ(adv->myStrategy, c.expected) << c.what;
        delete adv;
    }
}

TEST_F(AIARENA, NoOrcsLeftSendsAdventurersHome)
{
    myMap->myNumOrcs = 0;
    MOB *adv = place(MOBTYPE_ADVENTURER, 15, 15);
    adv->myStrategy = STRATEGY_BUY;
    // Well below the 300 gold at which an adventurer in a normal game still stays, so the
    // departure can only come from the orc count.
    adv->gainGold(50);
    adv->aiStrategy();
    EXPECT_EQ(adv->myStrategy, STRATEGY_LEAVE);
}

TEST_F(AIARENA, AdventurerShopsOnlyForStrictlyBetterGear)
{
    MOB *adv = place(MOBTYPE_ADVENTURER, 15, 15);
    adv->addItem(makeItem(ITEM_SWORD, MATERIAL_COPPER));
    // The best armour rules out any wish for armour, so the answers below depend on the swords
    // alone.
    adv->addItem(makeItem(ITEM_FULLPLATE, MATERIAL_TITANIUM));
    adv->myStrategy = STRATEGY_BUY;

    // The same sword is not strictly better, and no armour beats titanium plate.
    myAvatar->addItem(makeItem(ITEM_SWORD, MATERIAL_COPPER));
    EXPECT_FALSE(adv->aiWantsToShop());
    EXPECT_EQ(adv->myStrategy, STRATEGY_DONESHOPPING);

    // The refusal above moved the plan on to STRATEGY_DONESHOPPING, so the state has to be set
    // back before asking again.
    adv->myStrategy = STRATEGY_BUY;
    myAvatar->addItem(makeItem(ITEM_SWORD, MATERIAL_IRON));
    EXPECT_TRUE(adv->aiWantsToShop());
    EXPECT_EQ(adv->myStrategy, STRATEGY_BUY);

    // A broken offer never counts.
    adv->myStrategy = STRATEGY_BUY;
    // Breaking the iron sword leaves the copper one as the avatar's whole sword, and that only
    // equals the adventurer's own, so the wish must vanish again.
    for (int i = 0; i < myAvatar->myInventory.entries(); i++) {
        if (myAvatar->myInventory(i)->getMaterial() == MATERIAL_IRON)
            myAvatar->myInventory(i)->setBroken(true);
    }
    EXPECT_FALSE(adv->aiWantsToShop());
}

TEST_F(AIARENA, ShoppingWishDependsOnThePlan)
{
    struct CASE
    {
        STRATEGY_STATE state;
        bool wants;
    };
    // STRATEGY_BUY is left out because its answer depends on what the avatar offers, as the test
    // above shows. The states listed here are decided without any goods being set out.
    const CASE cases[] = {
        {STRATEGY_SELL, true},  {STRATEGY_DONESHOPPING, true}, {STRATEGY_DESCEND, false},
        {STRATEGY_HEAL, false}, {STRATEGY_LEAVE, false},
    };
    MOB *adv = place(MOBTYPE_ADVENTURER, 15, 15);
    for (const CASE &c : cases) {
        // The same adventurer serves for all cases, and asking can change its plan, so the state
        // is set anew each time.
        adv->myStrategy = c.state;
        EXPECT_EQ(adv->aiWantsToShop(), c.wants) << c.state;
    }
}

}  // namespace
