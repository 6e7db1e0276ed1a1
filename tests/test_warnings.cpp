// Warnings a player cannot miss: compass words from the smith, the invasion's pop-up after the
// rumble, the first orcs announced once a game (also ending a wait), and a finished forge job
// told wherever the forge is.

#include <gtest/gtest.h>

#include <functional>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/autoplay.h"
#include "tests/helpers/recorders.h"
#include "tests/helpers/testgame.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "world/map.h"
#include "world/speed.h"
#include "world/warnings.h"

namespace
{

class WARNINGS : public ::testing::Test
{
protected:
    void SetUp() override { testgame_loadData(); }
};

int count(const std::vector<std::string> &lines, const char *text)
{
    int n = 0;
    for (const std::string &line : lines)
        n += line.find(text) != std::string::npos;
    return n;
}

}  // namespace

TEST_F(WARNINGS, CompassWordsNorthUp)
{
    struct CASE
    {
        int dx, dy;
        const char *word;
    };
    const CASE cases[] = {
        {0, 0, "here"},       {5, 0, "east"},         {5, 2, "east"},   {5, 3, "south-east"},
        {3, 5, "south-east"}, {2, 5, "south"},        {0, 7, "south"},  {-3, 3, "south-west"},
        {-9, 1, "west"},      {-4, -4, "north-west"}, {0, -1, "north"}, {1, -1, "north-east"},
        {-1, -3, "north"},    {100000, -1, "east"},
    };
    for (const CASE &c : cases)
        EXPECT_STREQ(warn_compass(c.dx, c.dy), c.word) << c.dx << "," << c.dy;

    MAP *map = testgame_newArena();
    POS smith = testgame_square(map, 10, 10);
    int dx, dy;
    ASSERT_TRUE(warn_offset(smith, testgame_square(map, 4, 13), dx, dy));
    EXPECT_EQ(dx, -6);
    EXPECT_EQ(dy, 3);
    // Seen turned by a quarter, the room's west lies south on the smith's screen, as the view
    // draws it.
    ASSERT_TRUE(warn_offset(smith.rotate(1), testgame_square(map, 4, 10), dx, dy));
    EXPECT_STREQ(warn_compass(dx, dy), "south");
    EXPECT_FALSE(warn_offset(smith, POS(), dx, dy));
    EXPECT_EQ(std::string(warn_countWord(3).buffer()), "three");
    EXPECT_EQ(std::string(warn_countWord(151).buffer()), "151");
    delete map;
}

// The notice names the invaders, the nearest stairs' direction and the way over the pass;
// the heartbeat that starts the invasion asks for it once, after the rumble, and only for a
// living smith.
TEST_F(WARNINGS, TheInvasionIsExplainedInOnePopUp)
{
    MAP *map = testgame_newArena();
    MOB *smith = map->getAvatar();
    smith->setPos(testgame_square(map, 20, 20));
    testgame_setTile(map, 20, 2, TILE_DOWNSTAIRS);
    testgame_setTile(map, 90, 50, TILE_DOWNSTAIRS);
    testgame_setTile(map, 2, 19, TILE_SNOWYPASS);
    std::string notice = warn_invasionNotice(smith->getPos(), 151).buffer();
    EXPECT_EQ(notice, "The orcs have come up from the cave!\n\n151 orcs are climbing the stairs "
                      "to the north, one after another.\n\nFight them to the last orc, or flee "
                      "the valley over the snowy pass to the west.");
    EXPECT_EQ(std::string(warn_invasionNotice(smith->getPos(), 1).buffer())
                  .find("An orc is climbing the stairs to the north."),
              std::string("The orcs have come up from the cave!\n\n").size());

    REPORT_RECORDER reports;
    REQUEST_RECORDER requests;
    map->myNumOrcs = glb_difficultydefs[DIFFICULTY_NORMAL].invasionorcs;
    map->spawnOrc();
    ASSERT_TRUE(map->getOrcInvasion());
    ASSERT_EQ(requests.popups().size(), 1u);
    EXPECT_EQ(requests.popups()[0], notice);
    EXPECT_EQ(count(reports.reports(), "You hear a distant rumble."), 1);
    map->spawnOrc();
    EXPECT_EQ(requests.popups().size(), 1u) << "once";

    MAP *dead = testgame_newArena();
    dead->getAvatar()->myHP = 0;
    dead->triggerOrcInvasion();
    EXPECT_EQ(requests.popups().size(), 1u) << "nobody left to read it";
    delete dead;
    delete map;
}

// Out of the smith's sight the forge still tells him its work is done, and only that: the
// forge's cooling down is not told besides.
TEST_F(WARNINGS, AFinishedForgeJobIsToldInViewOrNot)
{
    MAP *map = testgame_newArena();
    for (int y = 1; y < map->getRoom(0)->getHeight() - 1; y++)
        testgame_setTile(map, 30, y, TILE_WALL);
    MOB *forge = testgame_place(map, MOBTYPE_FORGE, 60, 20);
    ITEM *made = ITEM::create(ITEM_SWORD);
    made->setMaterial(MATERIAL_IRON);
    forge->addItem(made);
    forge->giftItem(ITEM_WORKING)->setTimer(2);
    map->rebuildFOV();
    ASSERT_FALSE(forge->getPos().flag() & MAPFLAG_FOV);
    map->getAvatar()->setWaiting(true);

    REPORT_RECORDER reports;
    int turn = spd_gettime();
    for (int t = 0; t < 12 && forge->hasItem(ITEM_WORKING); t++) {
        spd_settime(turn + t);
        forge->aiForcedAction();
    }
    spd_settime(turn);
    EXPECT_FALSE(forge->hasItem(ITEM_WORKING));
    EXPECT_EQ(count(reports.reports(), "Your forge has finished an iron sword."), 1);
    EXPECT_EQ(count(reports.reports(), "cool"), 0);
    EXPECT_FALSE(map->getAvatar()->isWaiting());
    delete map;
}

namespace
{

class ORCSIGHTING : public WARNINGS
{
protected:
    void SetUp() override
    {
        WARNINGS::SetUp();
        msg_registerpanel(&myLog);
    }
    void TearDown() override { msg_registerpanel(nullptr); }

    // An arena in the invasion, saved for the next game to load: the smith at (1, 1), a
    // forge at work beside him, an orc behind a wall end, and whatever `furnish` adds.
    void saveInvadedArena(uint64_t seed, const std::function<void(MAP *)> &furnish)
    {
        MAP *map = testgame_newArena();
        map->triggerOrcInvasion();
        MOB *forge = testgame_place(map, MOBTYPE_FORGE, 2, 2);
        forge->giftItem(ITEM_WORKING)->setTimer(300);
        for (int y = 0; y <= 8; y++)
            testgame_setTile(map, 6, y, TILE_WALL);
        testgame_place(map, MOBTYPE_ORC, 9, 1);
        furnish(map);
        testgame_giveSeed(map, seed);
        ASSERT_TRUE(map->save());
        delete map;
    }

    TESTGAME_FOLDER myFolder;
    PANEL myLog{200, 60, true};
};

}  // namespace

// Waiting, the first orc in view ends the wait as any new orc does, told as the invasion's
// first sight rather than one orc among many.
TEST_F(ORCSIGHTING, TheFirstOrcsEndAWaitWithTheWarning)
{
    saveInvadedArena(50, [](MAP *) {});
    REPORT_RECORDER reports;
    AUTOPLAY game(DIFFICULTY_NORMAL, 50, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    const MOB *orc = game.world()->findMobByType(MOBTYPE_ORC);
    ASSERT_NE(orc, nullptr);
    ASSERT_FALSE(orc->getPos().flag() & MAPFLAG_FOV);
    int sightings = glbEngine->orcSightings();

    game.post(COMMAND(ACTION_WAIT, 0, 0, 0, 0));
    EXPECT_FALSE(game.world()->getAvatar()->isWaiting());
    EXPECT_EQ(glbEngine->orcSightings(), sightings + 1);
    EXPECT_EQ(count(reports.reports(), "Orcs!  An orc comes into view to the "), 1);
    EXPECT_EQ(count(reports.reports(), "An orc comes into view."), 0) << "told once, not twice";

    // Once a game: the orc walking out of sight and back is no new warning.
    for (int i = 0; i < 20; i++)
        game.post(COMMAND(ACTION_BUMP, 0, 1, 0, 0));
    EXPECT_EQ(count(reports.reports(), "Orcs!"), 1);
}

// A game continued with orcs already in sight has seen them: no warning for them.
TEST_F(ORCSIGHTING, NoWarningForOrcsInSightWhenTheGameContinues)
{
    saveInvadedArena(51, [](MAP *map) { testgame_place(map, MOBTYPE_ORC, 3, 4); });
    REPORT_RECORDER reports;
    AUTOPLAY game(DIFFICULTY_NORMAL, 51, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    for (int i = 0; i < 3; i++)
        game.post(COMMAND(ACTION_BUMP, 0, 0, 0, 0));
    EXPECT_EQ(count(reports.reports(), "Orcs!"), 0);
}
