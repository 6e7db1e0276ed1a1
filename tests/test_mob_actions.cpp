// Creature actions tried in an empty walled arena: bumping, walking, sliding round corners,
// picking up, traps, searching, climbing, the healer's fees and the small item actions.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "support/text.h"
#include "tests/arena_fixture.h"
#include "tests/helpers/recorders.h"
#include "world/tiles.h"

namespace
{

// Adds nothing to ARENA and only gives these tests their suite name. The avatar begins at (10,
// 10), and the helpers at, tile, place, put, log and events come from the fixture.
class ACTIONS : public ARENA
{
};

// ---------------------------------------------------------------- bump and walk

TEST_F(ACTIONS, BumpAttacksHostilesChatsWithFriendsAndWalksIntoEmptySquares)
{
    struct CASE
    {
        const char *what;
        MOB_NAMES other;  // MOBTYPE_NONE for an empty square
        bool moves;
        bool result;
        // A leading blank, as in " an orc.", leaves the verb open, because the blow may hit or
        // miss.
        const char *message;
        bool shopRequest;
    };
    const CASE cases[] = {
        {"hostile orc", MOBTYPE_ORC, false, true, " an orc.", false},
        {"friendly elder", MOBTYPE_ELDER, false, true, "You chat with an elder.", true},
        {"adventurer", MOBTYPE_ADVENTURER, false, true, "You chat with an adventurer.", false},
        {"empty square", MOBTYPE_NONE, true, true, "", false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        // The empty-square case moves him, so he is put back before each bump.
        myAvatar->setPos(at(10, 10));
        clearLog();
        MOB *other = c.other != MOBTYPE_NONE ? place(c.other, 11, 10) : nullptr;
        EXPECT_EQ(myAvatar->actionBump(1, 0), c.result);
        EXPECT_EQ(myAvatar->getPos().sameSquare(at(11, 10)), c.moves);
        EXPECT_TRUE(logged(c.message)) << log();
        // Reading the next shopper also takes the request out, so the elder's request does not
        // show up in the adventurer's case. Without a request the answer is -1.
        int shopper = glbEngine->getNextShopper();
        if (c.shopRequest)
            EXPECT_EQ(shopper, other->getUID());
        else
            EXPECT_EQ(shopper, -1);
        // Clears (11, 10) for the next case; the one with the empty square depends on it.
        delete other;
    }
}

TEST_F(ACTIONS, WaitingIsABumpInPlace)
{
    // An offset of (0, 0) counts as a successful action, so waiting uses up the turn.
    EXPECT_TRUE(myAvatar->actionBump(0, 0));
    EXPECT_TRUE(myAvatar->getPos().sameSquare(at(10, 10)));
}

TEST_F(ACTIONS, DiagonalStepIntoACornerSlidesToTheOpenSide)
{
    // With the diagonal and the square below walled off, (11, 10) is the single way left.
    tile(11, 11, TILE_WALL);
    tile(10, 11, TILE_WALL);
    for (int seed = 1; seed <= 8; seed++) {
        // Different seeds vary which side the slide tries first. The outcome has to be the same
        // for all eight.
        rand_setseed(seed);
        myAvatar->setPos(at(10, 10));
        EXPECT_TRUE(myAvatar->actionWalk(1, 1));
        EXPECT_TRUE(myAvatar->getPos().sameSquare(at(11, 10)));
    }
}

TEST_F(ACTIONS, StraightStepIntoAWallSlidesToEitherDiagonal)
{
    tile(11, 10, TILE_WALL);
    int up = 0, down = 0;
    // Both diagonals should come up about 100 times in 200 steps. The spread of such a count is
    // about 7, so the limit of 70 lies more than four spreads off and fails only when the choice
    // is clearly lopsided.
    for (int i = 0; i < 200; i++) {
        myAvatar->setPos(at(10, 10));
        ASSERT_TRUE(myAvatar->actionWalk(1, 0));
        if (myAvatar->getPos().sameSquare(at(11, 9)))
            up++;
        else if (myAvatar->getPos().sameSquare(at(11, 11)))
            down++;
    }
    EXPECT_EQ(up + down, 200);
    EXPECT_GT(up, 70);
    EXPECT_GT(down, 70);
}

TEST_F(ACTIONS, ABumpTakesOnlyTheDirectionOfItsOffset)
{
    // A step of three squares from a command must not carry the avatar through the wall.
    tile(11, 9, TILE_WALL);
    tile(11, 10, TILE_WALL);
    tile(11, 11, TILE_WALL);
    // Only the sign of the offset counts, so 3 becomes 1 and the step runs into the wall at x =
    // 11. Taken literally it would land on (13, 10), behind the wall.
    EXPECT_FALSE(myAvatar->actionBump(3, 0));
    EXPECT_TRUE(myAvatar->getPos().sameSquare(at(10, 10)));
    EXPECT_TRUE(logged("You are blocked by a wall.")) << log();

    // The same for negative offsets: -5 becomes -1, and he ends on (9, 10).
    EXPECT_TRUE(myAvatar->actionBump(-5, 0));
    EXPECT_TRUE(myAvatar->getPos().sameSquare(at(9, 10)));
}

TEST_F(ACTIONS, FullyBlockedStepReportsTheTileAndKeepsTheTurn)
{
    // All three squares have to be walls, because one open diagonal would let the step slide past.
    tile(11, 9, TILE_WALL);
    tile(11, 10, TILE_WALL);
    tile(11, 11, TILE_WALL);
    // False means that the turn was not used, so the player may try something else.
    EXPECT_FALSE(myAvatar->actionWalk(1, 0));
    EXPECT_TRUE(myAvatar->getPos().sameSquare(at(10, 10)));
    EXPECT_TRUE(logged("You are blocked by a wall.")) << log();
}

// A step that does nothing says why.  In both shipped villages, from every door and from every
// square beside one, every step the smith can take moves him, visits, or tells what is in the way.
TEST(DOORWAYS, EveryStepNearADoorMovesOrSaysWhyNot)
{
    // The game data has to be loaded before a world can be built from it.
    testgame_loadData();
    int villages = 0;
    std::vector<int> widths;
    // Tries up to twelve seeds but stops once two different villages have been covered. The width
    // of room 0 serves to tell them apart.
    for (int seed = 1; seed <= 12 && villages < 2; seed++) {
        rand_setseed(seed);
        MAP *map = testgame_newWorld();
        int width = map->getRoom(0)->getWidth();
        // This village has been walked already, so the world is thrown away and the next seed is
        // tried.
        if (std::find(widths.begin(), widths.end(), width) != widths.end()) {
            delete map;
            continue;
        }
        widths.push_back(width);
        villages++;
        MOB *you = map->getAvatar();
        // Remembered because the loops put the avatar on many squares; he goes back here before
        // the map is deleted.
        POS start = you->getPos();
        ROOM *room = map->getRoom(0);
        int tried = 0;
        // Leaves out the outermost rows and columns, so the neighbours one step around a door stay
        // inside the room.
        for (int y = 1; y + 1 < room->getHeight(); y++) {
            for (int x = 1; x + 1 < room->getWidth(); x++) {
                if (room->getTile(x, y) != TILE_DOOR)
                    continue;
                for (int ny = y - 1; ny <= y + 1; ny++) {
                    for (int nx = x - 1; nx <= x + 1; nx++) {
                        POS from = testgame_square(map, nx, ny);
                        if (!(glb_tileflags(from.tile()) & TILEFLAG_PASSABLE) || from.mob())
                            continue;
                        for (int dir = 0; dir < 8; dir++) {
                            int dx, dy;
                            rand_angletodir(dir, dx, dy);
                            // Created anew for each step, so it holds the reports of this bump
                            // only.
                            REPORT_RECORDER told;
                            // The previous bump may have moved him, so each direction starts from
                            // the same square.
                            you->setPos(from);
                            you->actionBump(dx, dy);
                            std::string said;
                            // A bare "> " does not count as an answer; some other text is needed
                            // to explain a step that went nowhere.
                            for (const std::string &s : told.reports())
                                if (s != "> ")
                                    said += s;
                            EXPECT_TRUE(!you->getPos().sameSquare(from) || !said.empty())
                                << "from " << nx << ", " << ny << " by " << dx << ", " << dy;
                            tried++;
                        }
                    }
                }
            }
        }
        // Guards against loops that pass because they checked nothing. With eight steps per
        // square, more than 100 steps need at least 13 squares.
        EXPECT_GT(tried, 100);
        you->setPos(start);
        delete map;
    }
    // Fails if twelve seeds did not bring up both villages, since one of them would then be
    // untested.
    EXPECT_EQ(villages, 2);
}

TEST_F(ACTIONS, WalkingPicksUpTheTopItemButNotACorpse)
{
    ITEM *sword = makeItem(ITEM_SWORD, MATERIAL_COPPER);
    put(sword, 11, 10);
    EXPECT_TRUE(myAvatar->actionWalk(1, 0));
    EXPECT_TRUE(logged("You pick up a copper sword.")) << log();
    // The avatar carries the very object that lay on the floor, not a copy of it, so its position
    // must have been cleared.
    EXPECT_EQ(myAvatar->getItemFromId(sword->getUID()), sword);
    EXPECT_FALSE(sword->getPos().valid());

    ITEM *corpse = makeItem(ITEM_CORPSE);
    corpse->setMobType(MOBTYPE_ORC);
    put(corpse, 12, 10);
    EXPECT_TRUE(myAvatar->actionWalk(1, 0));
    // A corpse stays where it is and is only mentioned; picking up on arrival is for other items.
    EXPECT_EQ(at(12, 10).item(), corpse);
    EXPECT_TRUE(logged("You see an orc corpse.")) << log();
}

TEST_F(ACTIONS, ArrivingListsEveryItemOnTheSquare)
{
    put(makeItem(ITEM_SWORD), 11, 10);
    ITEM *corpse = makeItem(ITEM_CORPSE);
    corpse->setMobType(MOBTYPE_ORC);
    put(corpse, 11, 10);
    ITEM *gold = makeItem(ITEM_GOLD);
    gold->setStackCount(3);
    put(gold, 11, 10);
    // Called directly with false, so the arrival is reported while the things stay on the floor.
    // The three names are joined by a comma and a final "and".
    myAvatar->move(at(11, 10), false);
    EXPECT_TRUE(logged("You see a sword, an orc corpse and 3 gold coins.")) << log();
}

TEST_F(ACTIONS, TrapsSpringOnceAndOnlyForTheAvatar)
{
    bool sawArrow = false, sawLight = false;
    // Which trap goes off is random, so the walk is repeated until both kinds have been seen, at
    // most 200 times.
    for (int i = 0; i < 200 && !(sawArrow && sawLight); i++) {
        // Each round starts from full health, without blindness and without arrows, so whatever is
        // found afterwards comes from this one trap.
        myAvatar->myHP = 25;
        myAvatar->loseTempItems();
        ITEM *arrows = myAvatar->lookupItem(ITEM_ARROW);
        if (arrows) {
            myAvatar->removeItem(arrows, true);
            delete arrows;
        }
        myAvatar->setPos(at(10, 10));
        // A sprung trap is gone, so it has to be set again for each round.
        at(11, 10).setFlag(MAPFLAG_TRAP, true);
        clearLog();
        // Called only to empty the queue; the setup must not count as an event of the walk.
        events();

        ASSERT_TRUE(myAvatar->actionWalk(1, 0));
        EXPECT_FALSE(at(11, 10).flag() & MAPFLAG_TRAP);
        EXPECT_TRUE(logged("You set off ")) << log();
        std::vector<SHOWN> shown = events();
        bool revealed = false;
        for (const SHOWN &e : shown)
            revealed |= e.myType == EVENTTYPE_REVEAL && e.myPos.sameSquare(at(11, 10));
        EXPECT_TRUE(revealed);

        ITEM *gift = myAvatar->lookupItem(ITEM_ARROW);
        if (gift) {
            sawArrow = true;
            // An arrow trap leaves exactly one arrow with its victim, which is why old arrows were
            // removed first.
            EXPECT_EQ(gift->getStackCount(), 1);
            EXPECT_TRUE(logged("arrow trap")) << log();
        }
        if (myAvatar->hasItem(ITEM_BLINDED)) {
            sawLight = true;
            // The light blinds but does no harm, so health is still at the 25 set above.
            EXPECT_EQ(myAvatar->getHP(), 25);
        }
    }
    EXPECT_TRUE(sawArrow);
    EXPECT_TRUE(sawLight);

    // An orc walks over a trap without noticing it.
    myAvatar->setPos(at(2, 2));
    MOB *orc = place(MOBTYPE_ORC, 20, 10);
    at(21, 10).setFlag(MAPFLAG_TRAP, true);
    EXPECT_TRUE(orc->actionWalk(1, 0));
    // The flag is still set after the orc has passed, so the trap stays ready for the avatar.
    EXPECT_TRUE(at(21, 10).flag() & MAPFLAG_TRAP);
    EXPECT_EQ(orc->getHP(), orc->getMaxHP());
}

TEST_F(ACTIONS, TwoVillagersWalkingIntoEachOtherLeaveItToMovementResolution)
{
    MOB *farmer = place(MOBTYPE_FARMER, 20, 10);
    MOB *smith = place(MOBTYPE_SMITH, 21, 10);
    // Outside the turn's collection of moves the walk simply fails.
    EXPECT_FALSE(farmer->actionWalk(1, 0));

    // While this flag is set, a walk into another villager is noted in myDelayedMoves and counts
    // as done. It is set for this one call only.
    myMap->myDelayMoves = true;
    EXPECT_TRUE(farmer->actionWalk(1, 0));
    myMap->myDelayMoves = false;
    ASSERT_EQ(myMap->myDelayedMoves.entries(), 1);
    EXPECT_EQ(myMap->myDelayedMoves(0).myMob, farmer);
    // Friends in each other's way must not come to blows.
    EXPECT_EQ(smith->getHP(), smith->getMaxHP());
    // The entry points at the farmer, so it is dropped before the arena goes away.
    myMap->myDelayedMoves.clear();
}

TEST_F(ACTIONS, OrcsAndVillagersAttackEachOther)
{
    myMap->rebuildFOV();
    MOB *orc = place(MOBTYPE_ORC, 20, 10);
    MOB *farmer = place(MOBTYPE_FARMER, 21, 10);
    // Computed again now that both creatures are in place, so the fight is in view and gets
    // reported.
    myMap->rebuildFOV();

    // The orc's bite always lands hard enough to kill a farmer (or misses).
    EXPECT_TRUE(orc->actionWalk(1, 0));
    EXPECT_TRUE(logged("An orc bites a farmer.") || logged("An orc misses a farmer.")) << log();
    // An attack takes the place of the step, so the orc has not moved.
    EXPECT_TRUE(orc->getPos().sameSquare(at(20, 10)));

    // The bite may have killed the farmer, and then he is no longer found by his id. He strikes
    // back only if it missed.
    if (myMap->findMob(farmer->getUID())) {
        clearLog();
        EXPECT_TRUE(farmer->actionBump(-1, 0));
        EXPECT_TRUE(logged(" an orc.")) << log();
    }
}

TEST_F(ACTIONS, AdventurersPayTheHealerForWhatTheyCanAfford)
{
    struct CASE
    {
        int hp, gold;
        int hpAfter, goldAfter, healerGold;
        const char *shout;
    };
    // Healing costs one coin per point up to 50. From 20 with 100 coins he gains 30 and keeps 70;
    // with 10 coins he gains 10, reaches 30 and is broke.
    const CASE cases[] = {
        {20, 100, 50, 70, 30, "Stay safe!"},
        {20, 10, 30, 0, 10, "Come back with more gold."},
        // Beyond full health (a damaged save) nothing is owed, so a healer without a purse
        // is paid nothing rather than asked to give change.
        {60, 10, 50, 10, 0, "Stay safe!"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.shout);
        MOB *adventurer = place(MOBTYPE_ADVENTURER, 20, 10);
        MOB *healer = place(MOBTYPE_HEALER, 21, 10);
        adventurer->myHP = c.hp;
        adventurer->gainGold(c.gold);
        // Empties the queue, so the single event counted below is the healer's shout.
        events();

        EXPECT_TRUE(adventurer->actionWalk(1, 0));
        EXPECT_EQ(adventurer->getHP(), c.hpAfter);
        EXPECT_EQ(adventurer->getGold(), c.goldAfter);
        EXPECT_EQ(healer->getGold(), c.healerGold);
        // After paying, he turns to buying in all three cases, even when he could not afford to be
        // healed fully.
        EXPECT_EQ(adventurer->getStrategy(), STRATEGY_BUY);
        std::vector<SHOWN> shown = events();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].myText, c.shout);
        EXPECT_EQ(shown[0].myFollow, healer->getUID());
        delete adventurer;
        delete healer;
    }
}

TEST_F(ACTIONS, ShoppingAdventurerWalkingIntoTheAvatarAsksForAVisit)
{
    MOB *adventurer = place(MOBTYPE_ADVENTURER, 11, 10);
    adventurer->setStrategy(STRATEGY_SELL);
    // Set so that the visit has something to interrupt: a waiting smith has to be stopped when a
    // customer arrives.
    myAvatar->setWaiting(true);
    EXPECT_TRUE(adventurer->actionWalk(-1, 0));
    EXPECT_FALSE(myAvatar->isWaiting());
    EXPECT_EQ(glbEngine->getNextShopper(), adventurer->getUID());
    EXPECT_TRUE(adventurer->getPos().sameSquare(at(11, 10)));
}

// ---------------------------------------------------------------- climbing

TEST_F(ACTIONS, ClimbingDependsOnTheTile)
{
    struct CASE
    {
        TILE_NAMES tile;
        bool result;
        const char *message;
    };
    const CASE cases[] = {
        {TILE_DOWNSTAIRS, true, "You feel no need to venture into the depths yourself."},
        {TILE_STARTFLOOR, true, "You climb up..."},
        {TILE_SNOWYPASS, true, "You do not want to leave your home."},
        {TILE_FOREST, true, "You climb a tree..."},
        {TILE_FLOOR, false, "You see nothing to climb here."},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.message);
        // Changes the tile beneath the avatar, so he climbs from the same spot in each case.
        tile(10, 10, c.tile);
        clearLog();
        // Climbing counts as an action even where it leads nowhere; only plain floor with nothing
        // to climb gives the turn back.
        EXPECT_EQ(myAvatar->actionClimb(), c.result);
        EXPECT_TRUE(logged(c.message)) << log();
    }
}

TEST_F(ACTIONS, AdventurerSteppingOntoTheStairsGoesDownAtOnce)
{
    tile(21, 10, TILE_DOWNSTAIRS);
    MOB *adventurer = place(MOBTYPE_ADVENTURER, 20, 10);
    adventurer->addItem(makeItem(ITEM_SWORD, MATERIAL_COPPER));
    // The id and the count are taken before the step, because the adventurer is off the map after
    // it.
    int uid = adventurer->getUID();
    int before = myMap->getSimulator()->getNumAdventurers();

    EXPECT_TRUE(adventurer->actionWalk(1, 0));
    EXPECT_EQ(myMap->findMob(uid), nullptr);
    // He is handed to the simulator, so its count goes up by exactly one.
    EXPECT_EQ(myMap->getSimulator()->getNumAdventurers(), before + 1);
    EXPECT_TRUE(logged("climbs down into the stygian depths!")) << log();
}

TEST_F(ACTIONS, TheSnowyPassRetiresAdventurersAndLetsEveryoneFleeTheInvasion)
{
    tile(21, 10, TILE_SNOWYPASS);
    MOB *adventurer = place(MOBTYPE_ADVENTURER, 20, 10);
    EXPECT_TRUE(adventurer->actionWalk(1, 0));
    EXPECT_EQ(myMap->getRetiredAdventurers(), 1);
    // His id can still be read here, as leaving creatures are kept until reapMobs is called below.
    EXPECT_EQ(myMap->findMob(adventurer->getUID()), nullptr);
    EXPECT_TRUE(logged("now rich and famous, leaves the valley.")) << log();
    // Empties the list of departed creatures, so the avatar is its single entry later on.
    myMap->reapMobs();

    // In peace the avatar refuses to leave, as the climbing test shows. During the invasion the
    // same kind of tile lets him flee.
    myMap->myOrcInvasion = true;
    tile(11, 10, TILE_SNOWYPASS);
    myAvatar->gainGold(30);
    EXPECT_TRUE(myAvatar->actionWalk(1, 0));
    EXPECT_TRUE(logged("You flee the valley!")) << log();
    EXPECT_FALSE(myAvatar->getPos().valid());
    ASSERT_EQ(myMap->myDeadMobs.entries(), 1);
    EXPECT_EQ(myMap->myDeadMobs(0), myAvatar);
    BUF popup = glbEngine->getNextPopup();
    EXPECT_TRUE(popup.isstring());
    // The purse of 30 coins has to reach the text variables as whole numbers, since the closing
    // popup is filled from them.
    EXPECT_STREQ(text_lookupvariable("GOLD"), "30");
    EXPECT_STREQ(text_lookupvariable("GOLDPER"), "30") << "gold shown as gold, not 30.000000";
    EXPECT_EQ(std::string(popup.buffer()).find(".000000"), std::string::npos) << popup.buffer();
    myMap->reapMobs();
}

// ---------------------------------------------------------------- searching

TEST_F(ACTIONS, SearchingRevealsSecretDoorsAndDisarmsTraps)
{
    tile(11, 10, TILE_SECRETDOOR);
    // Both finds lie next to the avatar at (10, 10), within the radius of one square that the
    // search covers.
    at(9, 9).setFlag(MAPFLAG_TRAP, true);
    myMap->rebuildFOV();
    events();

    EXPECT_TRUE(myAvatar->actionSearch(false));
    EXPECT_EQ(at(11, 10).tile(), TILE_DOOR);
    EXPECT_FALSE(at(9, 9).flag() & MAPFLAG_TRAP);
    EXPECT_TRUE(logged("You search.")) << log();
    EXPECT_TRUE(logged("You reveal a secret door.")) << log();
    // Starts with a blank because the kind of trap named before it is random.
    EXPECT_TRUE(logged(" trap and disarm it.")) << log();
    EXPECT_EQ(myAvatar->mySearchRadius, 1);

    // One event per neighbour: the trap reveal, the door flash and six empty flashes.
    std::vector<SHOWN> shown = events();
    EXPECT_EQ(shown.size(), 8u);
    ASSERT_FALSE(shown.empty());
    // The scan starts at the upper left neighbour, (9, 9), so the trap comes first among the
    // events.
    EXPECT_EQ(shown[0].myType, EVENTTYPE_REVEAL);
    EXPECT_TRUE(shown[0].myPos.sameSquare(at(9, 9)));

    // A silent search flashes nothing where nothing is found.
    clearLog();
    // Door and trap were already found, so this search has nothing left to show, and the silent
    // mode holds back the flashes for empty squares.
    EXPECT_TRUE(myAvatar->actionSearch(true));
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(logged("You search.")) << log();
}

// ---------------------------------------------------------------- items

TEST_F(ACTIONS, PickingUpNeedsTheItemUnderfoot)
{
    // Picking up nothing is answered with a message and keeps the turn; it must not touch the null
    // pointer.
    EXPECT_FALSE(myAvatar->actionPickup(nullptr));
    EXPECT_TRUE(logged("You grope the ground foolishly.")) << log();

    ITEM *sword = makeItem(ITEM_SWORD);
    put(sword, 12, 10);
    // An item two squares away is refused by name and stays on the floor.
    EXPECT_FALSE(myAvatar->actionPickup(sword));
    EXPECT_TRUE(logged("You are too far away to pick up a sword.")) << log();
    EXPECT_EQ(at(12, 10).item(), sword);
}

TEST_F(ACTIONS, DroppingPutsTheItemUnderfootAndNothingStillUsesTheTurn)
{
    ITEM *sword = makeItem(ITEM_SWORD);
    myAvatar->addItem(sword);
    EXPECT_TRUE(myAvatar->actionDrop(sword));
    EXPECT_EQ(at(10, 10).item(), sword);
    EXPECT_EQ(myAvatar->getItemFromId(sword->getUID()), nullptr);
    EXPECT_TRUE(logged("You drop a sword.")) << log();

    clearLog();
    // The sword is no longer in the pack, so this counts as dropping nothing. The answer is still
    // true, which means that the turn is spent.
    EXPECT_TRUE(myAvatar->actionDrop(sword));
    EXPECT_TRUE(logged("You drop nothing.")) << log();

    // A status is never dropped.
    ITEM *poison = myAvatar->giftItem(ITEM_POISONED);
    // The attempt also spends the turn, but the poison stays; otherwise dropping it would be a
    // free cure.
    EXPECT_TRUE(myAvatar->actionDrop(poison));
    EXPECT_TRUE(myAvatar->hasItem(ITEM_POISONED));
}

TEST_F(ACTIONS, ItemActionsRefuseItemsOfTheWrongKind)
{
    ITEM *sword = makeItem(ITEM_SWORD);
    myAvatar->addItem(sword);
    struct CASE
    {
        const char *what;
        // The lambdas capture nothing and so turn into plain function pointers, which lets four
        // different member functions share one column.
        bool (*action)(MOB *, ITEM *);
        ITEM *item;
        const char *message;
    };
    auto wear = [](MOB *m, ITEM *i) { return m->actionWear(i); };
    ITEM *ingots = myAvatar->lookupItem(ITEM_INGOT);
    const CASE cases[] = {
        {"eat", [](MOB *m, ITEM *i) { return m->actionEat(i); }, sword, "You cannot eat a sword."},
        {"quaff", [](MOB *m, ITEM *i) { return m->actionQuaff(i); }, sword,
         "You cannot drink a sword."},
        {"break", [](MOB *m, ITEM *i) { return m->actionBreak(i); }, sword,
         "You cannot break a sword."},
        {"wear ingots", wear, ingots, "You cannot wear 3 iron ingots."},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        clearLog();
        EXPECT_FALSE(c.action(myAvatar, c.item));
        EXPECT_TRUE(logged(c.message)) << log();
        // No item at all is refused without a word.
        clearLog();
        EXPECT_FALSE(c.action(myAvatar, nullptr));
        EXPECT_EQ(log().find("You"), std::string::npos) << log();
    }
    EXPECT_EQ(myAvatar->getItemFromId(sword->getUID()), sword);
    // A refused attempt must leave the item as it was, still carried and still whole.
    EXPECT_FALSE(sword->isBroken());
}

// The smith puts on and takes up what he likes; the one of its kind in use before comes off, and
// his choice stands until he changes it.
TEST_F(ACTIONS, TheSmithWearsAndWieldsHisOwnChoice)
{
    ITEM *clothes = myAvatar->lookupItem(ITEM_CLOTHES);
    ITEM *hammer = myAvatar->lookupItem(ITEM_SMITHHAMMER);
    ITEM *ringmail = myAvatar->lookupItem(ITEM_RINGMAIL);
    ITEM *knife = myAvatar->lookupItem(ITEM_KNIFE);
    ASSERT_TRUE(clothes && hammer && ringmail && knife);
    ASSERT_EQ(myAvatar->lookupArmour(), clothes);

    struct CASE
    {
        ITEM *item;
        bool used;
        const char *messages;
        ITEM *armour, *weapon;
    };
    // The order matters: each case starts from the gear the previous one left. Armour and weapon
    // change independently, so putting on the ringmail leaves the hammer in hand.
    const CASE cases[] = {
        {ringmail, true, "You take off your clothes.  You put on the copper ringmail.", ringmail,
         hammer},
        {ringmail, false, "You are already wearing your copper ringmail.", ringmail, hammer},
        {knife, true, "You put away your smith hammer.  You wield the copper knife.", ringmail,
         knife},
        {knife, false, "You are already wielding your copper knife.", ringmail, knife},
        {clothes, true, "You take off your copper ringmail.  You put on the clothes.", clothes,
         knife},
        {hammer, true, "You put away your copper knife.  You wield the smith hammer.", clothes,
         hammer},
    };
    for (const CASE &c : cases) {
        clearLog();
        // Choosing what is already in use returns false and costs no turn, but he is told so.
        EXPECT_EQ(myAvatar->actionWear(c.item), c.used) << c.messages;
        EXPECT_TRUE(logged(c.messages)) << log();
        EXPECT_EQ(myAvatar->lookupArmour(), c.armour) << c.messages;
        EXPECT_EQ(myAvatar->lookupWeapon(), c.weapon) << c.messages;
    }
    EXPECT_FALSE(ringmail->isEquipped());
    EXPECT_FALSE(knife->isEquipped());

    // Better gear coming in changes nothing: the choice is the smith's.
    myAvatar->addItem(makeItem(ITEM_FULLPLATE, MATERIAL_TITANIUM));
    EXPECT_EQ(myAvatar->lookupArmour(), clothes);
    EXPECT_EQ(myAvatar->lookupWeapon(), hammer);
}

TEST_F(ACTIONS, OnlyOneOfAStackIsPutOnAndItsTwinsStaySellable)
{
    myAvatar->addItem(makeItem(ITEM_CHAINMAIL, MATERIAL_IRON));
    myAvatar->addItem(makeItem(ITEM_CHAINMAIL, MATERIAL_IRON));
    ITEM *pair = myAvatar->lookupItem(ITEM_CHAINMAIL);
    // Two alike pieces have merged into one entry, which is the starting point for the split
    // below.
    ASSERT_EQ(pair->getStackCount(), 2);

    EXPECT_TRUE(myAvatar->actionWear(pair));
    // Wearing splits one piece off the stack. It is a separate object with its own id, so it has
    // to be looked up, while pair still points at the spare that stays behind.
    ITEM *worn = myAvatar->lookupArmour();
    ASSERT_TRUE(worn);
    EXPECT_EQ(worn->getDefinition(), ITEM_CHAINMAIL);
    EXPECT_EQ(worn->getStackCount(), 1);
    EXPECT_EQ(pair->getStackCount(), 1);
    EXPECT_FALSE(pair->isEquipped());
    EXPECT_NE(worn->getUID(), pair->getUID());

    // A twin forged later joins the spare one, never the one worn.
    myAvatar->addItem(makeItem(ITEM_CHAINMAIL, MATERIAL_IRON));
    EXPECT_EQ(worn->getStackCount(), 1);
    EXPECT_EQ(pair->getStackCount(), 2);

    // Dropped, the worn piece is nobody's gear.
    EXPECT_TRUE(myAvatar->actionDrop(worn));
    EXPECT_EQ(myAvatar->lookupArmour(), nullptr);
    ITEM *dropped = at(10, 10).item();
    ASSERT_TRUE(dropped);
    // The equipped mark must not travel with the item to the floor, or whoever picks it up would
    // seem to wear it.
    EXPECT_FALSE(dropped->isEquipped());
}

// The pieces of a carried item type that are alike, the way the inventory lists them.
int linesOf(const MOB *mob, ITEM_NAMES type)
{
    // Counts entries, not pieces: a stack of two adds 1, because its stack count is not looked at.
    int n = 0;
    for (int i = 0; i < mob->getInventory().entries(); i++)
        n += mob->getInventory()(i)->getDefinition() == type;
    return n;
}

TEST_F(ACTIONS, ATakenOffPieceJoinsItsTwinsAgain)
{
    ITEM *clothes = myAvatar->lookupItem(ITEM_CLOTHES);
    myAvatar->addItem(makeItem(ITEM_CHAINMAIL, MATERIAL_IRON));
    myAvatar->addItem(makeItem(ITEM_CHAINMAIL, MATERIAL_IRON));
    ITEM *pair = myAvatar->lookupItem(ITEM_CHAINMAIL);
    ASSERT_TRUE(myAvatar->actionWear(pair));
    // Two entries now, the worn piece and the spare one.
    ASSERT_EQ(linesOf(myAvatar, ITEM_CHAINMAIL), 2);

    // Taken off, the worn chainmail is alike in every respect to its twin: one line of two.
    ASSERT_TRUE(myAvatar->actionWear(clothes));
    EXPECT_EQ(linesOf(myAvatar, ITEM_CHAINMAIL), 1);
    // The stack that survives the merge is the spare one, so a pointer to it held elsewhere
    // remains good.
    ASSERT_EQ(myAvatar->lookupItem(ITEM_CHAINMAIL), pair);
    EXPECT_EQ(pair->getStackCount(), 2);
    EXPECT_FALSE(pair->isEquipped());

    // Worn and taken off again, still one line.
    ASSERT_TRUE(myAvatar->actionWear(pair));
    ASSERT_TRUE(myAvatar->actionWear(clothes));
    EXPECT_EQ(linesOf(myAvatar, ITEM_CHAINMAIL), 1);
    // Looked up afresh after the second change, and the count of 2 shows that no piece was lost or
    // doubled by splitting and merging.
    EXPECT_EQ(myAvatar->lookupItem(ITEM_CHAINMAIL)->getStackCount(), 2);
    EXPECT_EQ(myAvatar->lookupArmour(), clothes);
}

TEST_F(ACTIONS, OthersKeepTheirGearChosenForThem)
{
    MOB *adventurer = place(MOBTYPE_ADVENTURER, 12, 10);
    adventurer->addItem(makeItem(ITEM_SWORD, MATERIAL_STEEL));
    ITEM *knife = makeItem(ITEM_KNIFE, MATERIAL_COPPER);
    adventurer->addItem(knife);
    ITEM *best = adventurer->lookupWeapon();
    ASSERT_TRUE(best);
    ASSERT_EQ(best->getDefinition(), ITEM_SWORD);
    // Only the avatar may choose. For an adventurer the request is refused, and the steel sword
    // stays in hand.
    EXPECT_FALSE(adventurer->actionWear(adventurer->lookupItem(ITEM_KNIFE)));
    EXPECT_EQ(adventurer->lookupWeapon(), best);
}

// ---------------------------------------------------------------- meditation and rotation

TEST_F(ACTIONS, MeditationNeedsTheSacredIsleAndMovesTheSpirit)
{
    // The plain floor he starts on is refused, and he does not enter the state halfway.
    EXPECT_FALSE(myAvatar->actionMeditate());
    EXPECT_TRUE(logged("This location is not tranquil enough to support meditation.")) << log();
    EXPECT_FALSE(myAvatar->isMeditating());

    tile(10, 10, TILE_SACREDISLE);
    EXPECT_TRUE(myAvatar->actionMeditate());
    EXPECT_TRUE(logged("You close your eyes and meditate.")) << log();
    EXPECT_TRUE(myAvatar->getMeditatePos().sameSquare(at(10, 10)));

    // Bumps carry the spirit and leave the body where it sits.
    EXPECT_TRUE(myAvatar->actionBump(1, 0));
    EXPECT_TRUE(myAvatar->getMeditatePos().sameSquare(at(11, 10)));
    EXPECT_TRUE(myAvatar->getPos().sameSquare(at(10, 10)));

    // Waking in phase 1 costs the next turn.
    spd_settime(10);
    ASSERT_EQ(spd_getphase(), 1);
    EXPECT_TRUE(myAvatar->actionMeditate());
    EXPECT_FALSE(myAvatar->isMeditating());
    EXPECT_TRUE(myAvatar->mySkipPhase);
}

TEST_F(ACTIONS, RotatingTurnsTheViewWithoutUsingTheTurn)
{
    struct CASE
    {
        int turns, angle;
    };
    // Rotations add up; any count from a command, however large, is a number of quarter turns.
    const CASE cases[] = {{1, 1}, {-2, 3}, {INT_MAX, 2}, {INT_MIN, 2}, {5, 3}};
    // From angle 0 the cases run 0 + 1 = 1, then 1 - 2 = -1, which is 3. INT_MAX leaves 3 when
    // divided by 4, so 3 + 3 = 6 gives 2; INT_MIN is a multiple of 4 and changes nothing; 5 counts
    // as 1 and gives 3.
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.turns);
        EXPECT_FALSE(myAvatar->actionRotate(c.turns));
        EXPECT_EQ(myAvatar->getPos().angle(), c.angle);
        EXPECT_TRUE(myAvatar->getPos().sameSquare(at(10, 10)));
        // Turning rewrites the avatar's position, so the square has to list him still.
        EXPECT_EQ(at(10, 10).mob(), myAvatar);
    }
}

}  // namespace
