// The game screen composed from a published world, read back from the console as text.

#include "tests/dialog_fixture.h"

#include <algorithm>

#include "ui/display.h"
#include "world/simulator.h"

using namespace dialogtest;

namespace
{

class WorldScreenTest : public DialogTest
{
};

// The status panel sits at column 55 from row 2.
std::string statusRow(int r)
{
    return screenRow(2 + r, 55, 80);
}

std::string adventurerRow(int r)
{
    return screenRow(2 + r, 1, 31);
}

std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

TEST_F(WorldScreenTest, BeforeAnyWorldOnlyTheGreenOrcLineShows)
{
    redrawWorld();
    EXPECT_EQ(glbMap, nullptr);
    EXPECT_EQ(trimmed(statusRow(0)), "Orcs: 0");
    EXPECT_TRUE(hasFore(55, 2, ATTR_GREEN));
    for (int r = 1; r < 25; r++)
        EXPECT_EQ(trimmed(statusRow(r)), "") << "status row " << r;
    for (int r = 0; r < 30; r++)
        EXPECT_EQ(trimmed(adventurerRow(r)), "") << "adventurer row " << r;
    EXPECT_EQ(findRow("The orcs are all dead!"), -1);
}

TEST_F(WorldScreenTest, OrcLineColourFollowsTheGameTypeThresholds)
{
    struct CASE
    {
        DIFFICULTY_NAMES type;
        int orcs;
        ATTR_NAMES attr;
    };
    const CASE cases[] = {
        {DIFFICULTY_NORMAL, 24, ATTR_GREEN},
        {DIFFICULTY_NORMAL, 25, ATTR_WHITE},
        {DIFFICULTY_NORMAL, 80, ATTR_YELLOW},
        {DIFFICULTY_NORMAL, 101, ATTR_ORANGE},
        {DIFFICULTY_NORMAL, 126, ATTR_RED},
        {DIFFICULTY_LONG, 126, ATTR_WHITE},
        {DIFFICULTY_LONG, 49, ATTR_GREEN},
    };
    for (const CASE &c : cases) {
        MAP *map = newWorld(c.type);
        map->myNumOrcs = c.orcs;
        redrawWorld();
        EXPECT_EQ(trimmed(statusRow(0)), "Orcs: " + std::to_string(c.orcs));
        EXPECT_TRUE(hasFore(55, 2, c.attr)) << c.orcs << " orcs, game type " << c.type;
    }
}

TEST_F(WorldScreenTest, GameTypeNameShownOnlyForOtherThanNormal)
{
    newWorld(DIFFICULTY_NORMAL);
    redrawWorld();
    EXPECT_EQ(trimmed(statusRow(1)), "");
    EXPECT_EQ(trimmed(statusRow(2)), "Inventory:");

    newWorld(DIFFICULTY_LONG);
    redrawWorld();
    EXPECT_EQ(trimmed(statusRow(1)), "  Long");
    EXPECT_EQ(trimmed(statusRow(2)), "Inventory:");
}

TEST_F(WorldScreenTest, InventoryListedInOrderOfCreationCapitalised)
{
    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    while (avatar->getInventory().entries()) {
        ITEM *item = avatar->getInventory()(0);
        avatar->removeItem(item, true);
        delete item;
    }
    redrawWorld();
    EXPECT_EQ(trimmed(statusRow(3)), "  Nothing");

    ITEM *later = ITEM::create(ITEM_SWORD);
    ITEM *earlier = ITEM::create(ITEM_KNIFE);
    std::swap(later->myUID, earlier->myUID);
    avatar->addItem(later);
    avatar->addItem(earlier);
    redrawWorld();
    EXPECT_EQ(trimmed(statusRow(3)), "  Knife");
    EXPECT_EQ(trimmed(statusRow(4)), "  Sword");
}

TEST_F(WorldScreenTest, AdventurersListedWithWhereTheyAre)
{
    MAP *map = newArena();
    redrawWorld();
    EXPECT_EQ(trimmed(adventurerRow(0)), "* Adventurers *");
    EXPECT_EQ(trimmed(adventurerRow(1)), "Retired: 0");
    EXPECT_EQ(trimmed(adventurerRow(2)), "Dead: 0");
    EXPECT_EQ(trimmed(adventurerRow(3)), "  None Active");

    MOB *below = testgame_place(map, MOBTYPE_ADVENTURER, 3, 3);
    below->myName.strcpy("Olaf");
    MOB *here = testgame_place(map, MOBTYPE_ADVENTURER, 4, 4);
    here->myName.strcpy("Brynja");
    here->myKills = 3;
    map->getSimulator()->startAdventure(below);
    map->killAdventurer();
    redrawWorld();
    EXPECT_EQ(trimmed(adventurerRow(2)), "Dead: 1");
    EXPECT_EQ(trimmed(adventurerRow(3)), "> Olaf");
    EXPECT_EQ(trimmed(adventurerRow(5)), "  Brynja");
    EXPECT_EQ(trimmed(adventurerRow(6)),
              "   " + std::to_string(here->getGold()) + " gold, 3 kills");
}

TEST_F(WorldScreenTest, VictoryNoticeWhileNoOrcIsLeftEvenForTheDead)
{
    MAP *map = newArena();
    map->myNumOrcs = 1;
    redrawWorld();
    EXPECT_EQ(findRow("The orcs are all dead!"), -1);

    map->myNumOrcs = 0;
    redrawWorld();
    EXPECT_EQ(findRow("The orcs are all dead!"), 6);
    EXPECT_EQ(findRow("Press [V] to finish."), 8);

    map->getAvatar()->myHP = 0;
    redrawWorld();
    EXPECT_EQ(findRow("The orcs are all dead!"), 6);
}

TEST_F(WorldScreenTest, MeditationMarksTheCentreOfTheView)
{
    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    redrawWorld();
    EXPECT_EQ(glbMeditateX, -1);
    EXPECT_FALSE(hasBack(40, 20, ATTR_MEDITATE));

    avatar->myMeditatePos = testgame_square(map, 3, 2);
    redrawWorld();
    EXPECT_EQ(glbMeditateX, 40);
    EXPECT_EQ(glbMeditateY, 20);
    EXPECT_TRUE(hasBack(40, 20, ATTR_MEDITATE));
    // The view follows the spirit: the square under the centre is the meditation square.
    POS centre = glbDisplay->lookup(40, 20);
    EXPECT_EQ(centre.x(), 3);
    EXPECT_EQ(centre.y(), 2);
    avatar->myMeditatePos = POS();
}

TEST_F(WorldScreenTest, ViewStaysWhereItWasWhenTheAvatarIsGone)
{
    MAP *map = newArena();
    redrawWorld();
    POS before = glbDisplay->lookup(40, 20);
    ASSERT_TRUE(before.valid());
    MOB *avatar = map->getAvatar();
    map->setAvatar(nullptr);
    publish(nullptr);
    redrawWorld();
    POS after = glbDisplay->lookup(40, 20);
    EXPECT_TRUE(after.sameSquare(before));
    map->setAvatar(avatar);
}

TEST_F(WorldScreenTest, CoinFireLearnsTheGold)
{
    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    avatar->gainGold(2000 - avatar->getGold());
    map->killAdventurer();
    map->killAdventurer();
    redrawWorld();
    EXPECT_EQ(glbCoinStack->myDesiredCount.load(), 1100);
    EXPECT_EQ(glbCoinStack->myRedCount.load(), 10);
    EXPECT_FLOAT_EQ(glbCoinStack->myRatioLiving.load(), 1.0f);

    avatar->gainGold(480 - avatar->getGold());
    redrawWorld();
    EXPECT_EQ(glbCoinStack->myDesiredCount.load(), 480);
    EXPECT_FLOAT_EQ(glbCoinStack->myRatioLiving.load(), 0.5f);
}

TEST_F(WorldScreenTest, ForgeAndTablesStandApartFromTreesAndOrcs)
{
    MAP *map = newArena();
    testgame_place(map, MOBTYPE_FORGE, 3, 1);
    testgame_place(map, MOBTYPE_ORC, 3, 3);
    testgame_setTile(map, 1, 3, TILE_TABLE);
    testgame_setTile(map, 5, 1, TILE_FOREST);
    map->rebuildFOV();
    redrawWorld();
    // The smith stands at (1, 1), drawn on the centre cell (40, 20).
    struct LOOK
    {
        const char *what;
        int x, y;
    };
    const LOOK looks[] = {
        {"forge", 42, 20}, {"orc", 42, 22}, {"table", 40, 22}, {"forest", 44, 20}};
    int seen[4];
    for (int i = 0; i < 4; i++) {
        seen[i] = TCODConsole::root->getChar(looks[i].x, looks[i].y);
        EXPECT_NE(seen[i], ' ') << looks[i].what;
    }
    EXPECT_EQ(seen[0], glb_mobdefs[MOBTYPE_FORGE].glyph);
    EXPECT_TRUE(hasFore(42, 20, ATTR_ORANGE));
    // Neither the glyph nor the colour of the forge is a tree's; a table is not shaped as an
    // orc.
    for (int t = 0; t < NUM_TILES; t++) {
        const TILE_DEF &tile = glb_tiledefs[t];
        if (tile.symbol == glb_mobdefs[MOBTYPE_FORGE].glyph) {
            EXPECT_NE(tile.attr, glb_mobdefs[MOBTYPE_FORGE].attr) << tile.name;
        }
    }
    EXPECT_NE(seen[0], seen[3]) << "forge and forest";
    EXPECT_NE(seen[1], seen[2]) << "orc and table";
    EXPECT_NE(glb_tiledefs[TILE_TABLE].symbol, glb_mobdefs[MOBTYPE_ORC].glyph);
}

// The side panels' text stands on black even where the map runs under it, so that a line such
// as "  Copper knife" does not run into the squares beside it.
TEST_F(WorldScreenTest, SidePanelTextStandsOnBlackOverTheMap)
{
    MAP *map = newArena();
    ROOM *room = map->getRoom(0);
    ASSERT_GE(room->getWidth(), 42);
    ASSERT_GE(room->getHeight(), 32);
    // The smith at (40, 30) is drawn at the centre cell (40, 20): the panels' rows 2 to 8 show
    // the room's rows 12 to 18, open floor in sight.
    map->getAvatar()->setPos(testgame_square(map, 40, 30));
    map->rebuildFOV();
    redrawWorld();
    ASSERT_EQ(TCODConsole::root->getChar(40, 5), '.') << "the map runs under the panels' rows";

    // Every row of each panel's text, from the column before it to the one after its widest
    // line, holds only the text and blanks; the map goes on beyond.
    for (PANEL *panel : {glbStatusPanel, glbWeaponInfo}) {
        int last = 0, widest = 0;
        for (int r = 0; r < panel->getHeight(); r++) {
            int length = (int)trimmed(panel->getLine(r)).size();
            if (length) {
                last = r;
                widest = std::max(widest, length);
            }
        }
        ASSERT_GT(last, 2);
        int x0 = panel->getX() - 1, x1 = panel->getX() + widest;
        for (int r = 0; r <= last; r++) {
            std::string row = screenRow(panel->getY() + r, std::max(x0, 0), x1 + 1);
            EXPECT_EQ(row.find('.'), std::string::npos) << "row " << r << ": " << row;
        }
        if (x1 + 1 < 80) {
            EXPECT_EQ(TCODConsole::root->getChar(x1 + 1, panel->getY()), '.');
        }
    }
}
