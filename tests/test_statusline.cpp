// The status line above the orc count: its text, its colours and the forge's countdown, checked
// against turns the world really runs.

#include "tests/dialog_fixture.h"

#include "ui/statusline.h"
#include "world/ledger.h"
#include "world/speed.h"

using namespace dialogtest;

namespace
{

// Reads the status line back from the console's cells, so the tests see what was drawn and not
// just what status_text returned.
class StatusLineTest : public DialogTest
{
protected:
    std::string line() { return screenRow(STATUSLINE_Y, STATUSLINE_X, 80); }
};

// Drops the blanks that pad a screen row; a row of nothing but blanks becomes the empty string.
std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

TEST(StatusText, FitsTheLineWidestFormFirst)
{
    struct CASE
    {
        int hp, maxhp, turn;
        std::vector<int> forges;
        const char *text;
    };
    const CASE cases[] = {
        {25, 25, 1, {}, "HP 25/25  Turn 1"},
        {37, 50, 123456, {}, "HP 37/50  Turn 123456"},
        {25, 25, 9, {5}, "HP 25/25  Turn 9  Forge 5"},
        {25, 25, 12, {17}, "HP 25/25 Turn 12 Forge 17"},
        {5, 25, 123, {17}, "HP 5/25 Turn 123 Forge 17"},
        {25, 25, 1234, {174}, "HP 25/25 T1234 Forge 174"},
        {25, 25, 12345, {2784}, "HP 25/25 T12345 F2784"},
        {25, 25, 1234567, {2784}, "HP 25/25 T1234567 F2784"},
        {-3, 25, 5, {}, "HP -3/25  Turn 5"},
        // Two working forges show both, three or more the soonest and how many more.
        {25, 25, 9, {12, 34}, "HP 25/25 T9 Forges 12,34"},
        {25, 25, 12, {120, 340}, "HP 25/25 T12 F120,340"},
        {25, 25, 12345, {2784, 3001}, "HP 25/25 T12345 F2784+1"},
        {25, 25, 9, {1, 2, 3}, "HP 25/25 T9 Forges 1 +2"},
        {25, 25, 1234, {9, 120, 340, 500}, "HP 25/25 T1234 F9+3"},
    };
    for (const CASE &c : cases) {
        std::string text = status_text(c.hp, c.maxhp, c.turn, c.forges);
        EXPECT_EQ(text, c.text);
        EXPECT_LE(text.size(), (size_t)STATUSLINE_WIDTH);
    }
}

TEST(StatusText, ForgeCountsOnlyInUpkeepTurns)
{
    // Turns 1, 2 and 4 of every five are upkeep turns (phases 0 and 2).
    struct CASE
    {
        int now, timer, turns;
    };
    const CASE cases[] = {
        {1, 0, 1}, {3, 0, 2}, {0, 0, 2}, {5, 0, 2},   {1, 1, 2},
        {1, 2, 4}, {1, 3, 6}, {3, 2, 5}, {1, -1, -1},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(status_turnsUntilDone(c.now, c.timer), c.turns)
            << "turn " << c.now << ", timer " << c.timer;
}

TEST_F(StatusLineTest, ForgeCountdownMatchesTheTurnsTheWorldRuns)
{
    MAP *map = newArena();
    MOB *forge = testgame_place(map, MOBTYPE_FORGE, 5, 5);
    const int timers[] = {0, 1, 2, 3, 4, 7, 29, 174};
    // Five starting turns in a row cover every position in the phase cycle.
    for (int start = 10; start < 15; start++) {
        for (int timer : timers) {
            spd_settime(start);
            forge->giftItem(ITEM_WORKING)->setTimer(timer);
            // Taken before the loop, because running turns changes both the clock and the timer it
            // is worked out from.
            int expected = status_forgeTurnsLeft(map);
            int turns = 0;
            // The cap ends the loop if the item never goes away. The longest timer, 174, needs 175
            // upkeep turns, about 292 turns in all, well below it.
            while (forge->hasItem(ITEM_WORKING) && turns < 1000) {
                map->doMoveNPC();
                map->doHeartbeat();
                turns++;
            }
            EXPECT_EQ(turns, expected) << "start " << start << ", timer " << timer;
        }
    }
}

TEST_F(StatusLineTest, ShowsHitPointsTurnAndForge)
{
    redrawWorld();
    EXPECT_EQ(trimmed(line()), "") << "no line without a world";

    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    spd_settime(40);
    redrawWorld();
    EXPECT_EQ(trimmed(line()), "HP 25/25  Turn 40");

    MOB *forge = testgame_place(map, MOBTYPE_FORGE, 5, 5);
    forge->giftItem(ITEM_WORKING)->setTimer(2);
    redrawWorld();
    EXPECT_EQ(trimmed(line()), "HP 25/25 Turn 40 Forge 5");
    EXPECT_TRUE(hasFore(STATUSLINE_X + 18, STATUSLINE_Y, ATTR_ORANGE));
    EXPECT_TRUE(hasFore(STATUSLINE_X + 11, STATUSLINE_Y, ATTR_LIGHTGREY));
    // The orc count stays on the row below.
    EXPECT_EQ(screenRow(2, 55, 60), "Orcs:");

    struct CASE
    {
        int hp;
        ATTR_NAMES attr;
    };
    const CASE cases[] = {
        {25, ATTR_WHITE}, {13, ATTR_WHITE}, {12, ATTR_YELLOW},
        {7, ATTR_YELLOW}, {6, ATTR_RED},    {0, ATTR_RED},
    };
    for (const CASE &c : cases) {
        avatar->myHP = c.hp;
        redrawWorld();
        std::string hp = "HP " + std::to_string(c.hp) + "/25 ";
        EXPECT_EQ(line().substr(0, hp.size()), hp) << c.hp;
        EXPECT_TRUE(hasFore(STATUSLINE_X, STATUSLINE_Y, c.attr)) << c.hp << " hit points";
    }
    spd_settime(1);
}

// Each working forge's countdown, soonest first; an idle forge and a wrecked one are left out.
TEST_F(StatusLineTest, EveryWorkingForgeIsCountedDown)
{
    MAP *map = newArena();
    spd_settime(40);
    struct FORGE
    {
        int x, timer;
    };
    const FORGE forges[] = {{5, 200}, {7, 71}, {9, -1}, {11, 5}};
    std::vector<MOB *> made;
    for (const FORGE &f : forges) {
        MOB *forge = testgame_place(map, MOBTYPE_FORGE, f.x, 5);
        if (f.timer >= 0)
            forge->giftItem(ITEM_WORKING)->setTimer(f.timer);
        made.push_back(forge);
    }
    int soonest = status_turnsUntilDone(40, 5);
    int second = status_turnsUntilDone(40, 71);
    int third = status_turnsUntilDone(40, 200);
    EXPECT_EQ(status_forgeTurns(map), (std::vector<int>{soonest, second, third}));
    redrawWorld();
    EXPECT_EQ(trimmed(line()), "HP 25/25 T40 Forges " + std::to_string(soonest) + " +2");

    MOB *orc = testgame_place(map, MOBTYPE_ORC, 1, 5);
    made[0]->applyDamage(orc, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
    EXPECT_EQ(status_forgeTurns(map), (std::vector<int>{soonest, second}));
    redrawWorld();
    EXPECT_EQ(trimmed(line()),
              "HP 25/25 T40 F" + std::to_string(soonest) + "," + std::to_string(second));
    spd_settime(1);
}

TEST_F(StatusLineTest, AnEndedGameStaysAtTheTurnItEnded)
{
    MAP *map = newArena();
    MOB *orc = testgame_place(map, MOBTYPE_ORC, 2, 1);
    spd_settime(812);
    map->getAvatar()->applyDamage(orc, 10000, ELEMENT_PHYSICAL, ATTACKSTYLE_MELEE);
    redrawWorld();
    EXPECT_EQ(trimmed(line()), "Died at turn 812");
    EXPECT_TRUE(hasFore(STATUSLINE_X, STATUSLINE_Y, ATTR_RED));

    // The village moves on behind the end; the line does not.
    for (int i = 0; i < 25; i++) {
        map->doMoveNPC();
        map->doHeartbeat();
    }
    redrawWorld();
    EXPECT_EQ(trimmed(line()), "Died at turn 812");

    // A smith who fled is no longer on the map, and the line still tells when he left.
    map = newArena();
    map->triggerOrcInvasion();
    spd_settime(4410);
    ledger_leftValley(map->getAvatar());
    delete map->getAvatar();
    redrawWorld();
    EXPECT_EQ(trimmed(line()), "Fled at turn 4410");
    spd_settime(1);
}

int theHookedTurn = -1;

void hookTurn(const MAP *world)
{
    theHookedTurn = world ? world->getPublishedTurn() : -1;
}

// The engine's clock may already be further on, working on the next world: the frame tells
// the turn of the world it paints, on the status line and to whatever else the frame tells
// (the replay's own line).
TEST_F(StatusLineTest, TheTurnShownIsThePaintedWorlds)
{
    MAP *map = newArena();
    map->setPublishedTurn(25);
    spd_settime(26);
    worldscreen_setFrameHook(hookTurn);
    redrawWorld();
    worldscreen_setFrameHook(nullptr);
    EXPECT_EQ(trimmed(line()), "HP 25/25  Turn 25");
    EXPECT_EQ(theHookedTurn, 25);
    spd_settime(1);
}
