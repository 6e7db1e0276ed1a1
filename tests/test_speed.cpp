/*
 * Checks the turn clock, where a turn number picks its phase from a five-entry cycle and the phase
 * decides whether the turn brings upkeep. The clock is shared state, so tests that read it set it
 * first.
 */
#include "world/speed.h"

#include <gtest/gtest.h>

TEST(Speed, InitStartsAtTurnOnePhaseZero)
{
    spd_settime(77);
    spd_init();
    EXPECT_EQ(spd_gettime(), 1);
    EXPECT_EQ(spd_getphase(), 0);
    spd_inctime();
    EXPECT_EQ(spd_gettime(), 2);
    EXPECT_EQ(spd_getphase(), 2);
}

TEST(Speed, SetTimeTakesPhaseFromCycle)
{
    struct CASE
    {
        int moves;
        int phase;
    };
    // Negative turns wrap upward: -7 lands on entry 3, as 13 does, where a plain remainder would
    // give -2.
    const CASE cases[] = {{10, 1}, {13, 3}, {11, 0}, {12, 2}, {14, 0}, {0, 1}, {-1, 0}, {-7, 3}};
    for (const CASE &c : cases) {
        spd_settime(c.moves);
        EXPECT_EQ(spd_gettime(), c.moves);
        EXPECT_EQ(spd_getphase(), c.phase) << "turn " << c.moves;
    }
}

TEST(Speed, FiveTurnsVisitTheWholeCycle)
{
    spd_settime(20);
    int seen[4] = {0, 0, 0, 0};
    for (int i = 1; i <= 5; i++) {
        spd_inctime();
        EXPECT_EQ(spd_gettime(), 20 + i);
        EXPECT_EQ(spd_getphase(), glbPhaseOrder[i % 5]);
        seen[spd_getphase()]++;
    }
    EXPECT_EQ(seen[0], 2);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(seen[2], 1);
    EXPECT_EQ(seen[3], 1);
}

TEST(Speed, UpkeepTurnsAreThreeInFive)
{
    // Phases 0 and 2 are the upkeep turns: turns 1, 2 and 4 of every five.
    int upkeeps = 0;
    for (int turn = 1; turn <= 5; turn++)
        upkeeps += spd_isupkeepphase(spd_phaseof(turn));
    EXPECT_EQ(upkeeps, 3);
    struct CASE
    {
        int now, upkeeps, turns;
    };
    // The current turn counts: from turn 3, turn 4 brings the first upkeep, giving 2. For 3000
    // upkeeps, 999 * 5 + 4 = 4999. The last count would overflow, so it stops at the largest int.
    const CASE cases[] = {
        {1, 0, 0}, {1, 1, 1},  {3, 1, 2},       {1, 3, 4},
        {1, 4, 6}, {-7, 1, 2}, {1, 3000, 4999}, {1, 0x7fffffff, 0x7fffffff},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(spd_turnsforupkeeps(c.now, c.upkeeps), c.turns)
            << c.upkeeps << " upkeeps from turn " << c.now;
}
