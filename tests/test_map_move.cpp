// Simultaneous movement: queues, swaps, rings, shoves next to the avatar, and moves that must be
// given up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creatures/mob.h"
#include "support/rand.h"
#include "world/map.h"

#include "tests/picture_world.h"

namespace
{

class MapMoveTest : public ::testing::Test
{
protected:
    void TearDown() override { delete myMap; }

    void build(const std::vector<std::string> &pic, const std::vector<TESTPORTAL> &portals = {})
    {
        myMap = buildWorld({pic}, portals);
    }
    POS at(int x, int y) const { return myMap->getRoom(0)->buildPos(x, y); }
    MOB *place(int x, int y, MOB_NAMES type = MOBTYPE_FARMER)
    {
        MOB *mob = MOB::create(type);
        mob->setPos(at(x, y));
        return mob;
    }
    static MOBDELAY step(MOB *mob, int dx, int dy)
    {
        MOBDELAY d;
        d.myMob = mob;
        d.myDX = dx;
        d.myDY = dy;
        return d;
    }
    // Resolves the moves as doMoveNPC does, in collection mode; returns what was given up.
    PTRLIST<MOBDELAY> reduce(const std::vector<MOBDELAY> &list)
    {
        PTRLIST<MOB *> mobs;
        myMap->getAllMobs(mobs);
        PTRLIST<MOBDELAY> moves;
        for (const MOBDELAY &d : list)
            moves.append(d);
        myMap->myDelayMoves = true;
        mapReduceList(mobs, moves);
        myMap->myDelayMoves = false;
        return moves;
    }
    static bool isAt(const MOB *mob, int x, int y)
    {
        return mob->getPos().x() == x && mob->getPos().y() == y && mob->getPos().roomId() == 0;
    }

    MAP *myMap = nullptr;
};

// A queue of three walking east behind each other advances together in every acting order.
TEST_F(MapMoveTest, QueueAdvancesWhateverTheOrder)
{
    const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto &order : orders) {
        // clang-format off
        build({"########",
               "#......#",
               "#@######"});
        // clang-format on
        MOB *queue[3] = {place(1, 1), place(2, 1), place(3, 1)};
        std::vector<MOBDELAY> list;
        for (int i : order)
            list.push_back(step(queue[i], 1, 0));
        PTRLIST<MOBDELAY> left = reduce(list);
        EXPECT_EQ(left.entries(), 0);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(isAt(queue[i], 2 + i, 1)) << "order " << order[0] << order[1] << order[2];
        delete myMap;
        myMap = nullptr;
    }
}

TEST_F(MapMoveTest, TwoCreaturesSwapSquares)
{
    // clang-format off
    build({"#####",
           "#...#",
           "#@###"});
    // clang-format on
    MOB *a = place(1, 1), *b = place(2, 1);
    PTRLIST<MOBDELAY> left = reduce({step(a, 1, 0), step(b, -1, 0)});
    EXPECT_EQ(left.entries(), 0);
    EXPECT_TRUE(isAt(a, 2, 1));
    EXPECT_TRUE(isAt(b, 1, 1));
    EXPECT_EQ(myMap->getMobCount(MOBTYPE_FARMER), 2);
}

TEST_F(MapMoveTest, RingOfFourCirculates)
{
    // clang-format off
    build({"####",
           "#..#",
           "#..#",
           "#@##"});
    // clang-format on
    MOB *nw = place(1, 1), *ne = place(2, 1), *se = place(2, 2), *sw = place(1, 2);
    PTRLIST<MOBDELAY> left =
        reduce({step(sw, 0, -1), step(se, -1, 0), step(nw, 1, 0), step(ne, 0, 1)});
    EXPECT_EQ(left.entries(), 0);
    EXPECT_TRUE(isAt(nw, 2, 1));
    EXPECT_TRUE(isAt(ne, 2, 2));
    EXPECT_TRUE(isAt(se, 1, 2));
    EXPECT_TRUE(isAt(sw, 1, 1));
}

TEST_F(MapMoveTest, FindCycleTellsRingsFromChains)
{
    // clang-format off
    build({"######",
           "#....#",
           "#@####"});
    // clang-format on
    MOB *a = place(1, 1), *b = place(2, 1), *c = place(3, 1), *d = place(4, 1);
    a->setCollisionTarget(b);
    b->setCollisionTarget(c);
    EXPECT_EQ(mapFindCycle(a), nullptr);
    c->setCollisionTarget(d);
    d->setCollisionTarget(b);
    MOB *member = mapFindCycle(a);
    EXPECT_TRUE(member == b || member == c || member == d);
    for (MOB *m : {a, b, c, d})
        m->clearCollision();
}

// Without the avatar next to it, a walk into a creature that stays put is given up, together
// with the move queued behind it.
TEST_F(MapMoveTest, BlockedMoveIsGivenUpWithItsQueue)
{
    // clang-format off
    build({"#######",
           "#.....#",
           "#######",
           "#@    #"});
    // clang-format on
    MOB *back = place(1, 1), *front = place(2, 1);
    place(3, 1);
    PTRLIST<MOBDELAY> left = reduce({step(back, 1, 0), step(front, 1, 0)});
    ASSERT_EQ(left.entries(), 2);
    EXPECT_EQ(left(0).myMob, front);
    EXPECT_EQ(left(1).myMob, back);
    EXPECT_TRUE(isAt(back, 1, 1));
    EXPECT_TRUE(isAt(front, 2, 1));
    EXPECT_FALSE(back->myMovePending);
    EXPECT_EQ(back->myMoveIndex, -1);
}

// Next to the avatar the blocker is shoved ahead or aside into a free square; one without a
// move of its own loses its next phase.
TEST_F(MapMoveTest, ShoveNextToTheAvatar)
{
    for (int seed = 1; seed <= 8; seed++) {
        rand_setseed(seed);
        // clang-format off
        build({"######",
               "#....#",
               "#....#",
               "#@...#",
               "######"});
        // clang-format on
        MOB *mover = place(1, 2), *blocker = place(2, 2);
        PTRLIST<MOBDELAY> left = reduce({step(mover, 1, 0)});
        EXPECT_EQ(left.entries(), 0);
        EXPECT_TRUE(isAt(mover, 2, 2));
        EXPECT_TRUE(isAt(blocker, 3, 1) || isAt(blocker, 3, 2) || isAt(blocker, 3, 3));
        EXPECT_TRUE(blocker->mySkipPhase);
        EXPECT_FALSE(mover->mySkipPhase);
        delete myMap;
        myMap = nullptr;
    }
}

// A corridor whose east end leads back to its west end: the chain of shoved creatures would
// come round onto the mover's own square.
TEST_F(MapMoveTest, ShoveChainThatComesBackFails)
{
    // clang-format off
    build({"######",
           "#@####",
           "#....#",
           "######"},
          // clang-format on
          {{0, 4, 2, 0, 1, 2, 0}});
    MOB *mover = place(1, 2), *b = place(2, 2), *c = place(3, 2);
    EXPECT_FALSE(mapPushMob(mover, 1, 0));
    EXPECT_TRUE(isAt(mover, 1, 2));
    EXPECT_TRUE(isAt(b, 2, 2));
    EXPECT_TRUE(isAt(c, 3, 2));
}

TEST_F(MapMoveTest, ShoveNeedsAStepAndTheAvatar)
{
    // clang-format off
    build({"#####",
           "#@..#",
           "#...#",
           "#####"});
    // clang-format on
    MOB *mover = place(1, 2), *blocker = place(2, 2);
    EXPECT_FALSE(mapPushMob(mover, 0, 0));
    EXPECT_TRUE(isAt(blocker, 2, 2));

    delete myMap;
    // clang-format off
    build({"#####",
           "#...#",
           "#...#",
           "####@"});
    // clang-format on
    mover = place(1, 1);
    blocker = place(2, 1);
    EXPECT_FALSE(mapPushMob(mover, 1, 0));
    EXPECT_TRUE(isAt(mover, 1, 1));
    EXPECT_TRUE(isAt(blocker, 2, 1));
}

TEST_F(MapMoveTest, DelayedMovesAreNotedOnlyWhileCollecting)
{
    build({"###", "#@#"});
    MOB *avatar = myMap->getAvatar();
    EXPECT_FALSE(myMap->requestDelayedMove(avatar, 1, 0));
    EXPECT_EQ(myMap->myDelayedMoves.entries(), 0);
    myMap->myDelayMoves = true;
    EXPECT_TRUE(myMap->requestDelayedMove(avatar, 1, 0));
    ASSERT_EQ(myMap->myDelayedMoves.entries(), 1);
    EXPECT_EQ(myMap->myDelayedMoves(0).myMob, avatar);
    EXPECT_EQ(myMap->myDelayedMoves(0).myDX, 1);
    myMap->myDelayMoves = false;
    myMap->myDelayedMoves.clear();
}

// A whole turn of villagers leaves no delayed moves behind and keeps every creature on its own
// square.
TEST_F(MapMoveTest, TurnOfVillagersEndsClean)
{
    rand_setseed(7);
    // clang-format off
    build({"#########",
           "#.......#",
           "#.......#",
           "#...@...#",
           "#########"});
    // clang-format on
    for (int x = 1; x <= 7; x++)
        place(x, 1);
    for (int turn = 0; turn < 20; turn++) {
        myMap->doMoveNPC();
        EXPECT_FALSE(myMap->myDelayMoves);
        EXPECT_EQ(myMap->myDelayedMoves.entries(), 0);
        PTRLIST<MOB *> mobs;
        myMap->getAllMobs(mobs);
        for (int i = 0; i < mobs.entries(); i++) {
            for (int j = i + 1; j < mobs.entries(); j++)
                EXPECT_FALSE(mobs(i)->getPos().sameSquare(mobs(j)->getPos()));
        }
    }
}

// The smith who fled the invasion lies among the turn's dead, off every square, as leaving over
// the pass leaves it; once the dead are deleted the world no longer names it.
TEST_F(MapMoveTest, FledAvatarIsForgottenWithTheDead)
{
    // clang-format off
    build({"#####",
           "#@W.#",
           "#####"});
    // clang-format on
    MOB *avatar = myMap->getAvatar();
    myMap->addDeadMob(avatar);
    avatar->move(POS(), false);
    myMap->doMoveNPC();
    EXPECT_EQ(myMap->getAvatar(), nullptr);
    EXPECT_EQ(myMap->myDeadMobs.entries(), 0);
    myMap->rebuildFOV();
}

}  // namespace
