// The game screen composed from a published world, read back from the console as text.

#include "tests/dialog_fixture.h"

#include <algorithm>

#include "support/grammar.h"

#include "ui/display.h"
#include "ui/font.h"
#include "ui/statusline.h"
#include "world/simulator.h"

using namespace dialogtest;

namespace
{

class WorldScreenTest : public DialogTest
{
};

// The status panel sits at column 55 from row 2.
const int STATUS_X = 55;
std::string statusRow(int r)
{
    return screenRow(2 + r, STATUS_X, 80);
}

std::string adventurerRow(int r)
{
    return screenRow(2 + r, 1, 31);
}

std::string trimmed(std::string s)
{
    // Only trailing blanks go, so the leading indent of a line such as "  Long" stays part of what
    // is compared, and a blank row becomes "".
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The cells the window takes on a 1366 x 768 screen and on a 1920 x 1080 one.  The console's
// cells are the same at every size; the font is drawn anew for each.
struct CELLSIZE
{
    const char *name;
    int w, h;
};
const CELLSIZE theCellSizes[] = {{"8 x 14", 8, 14}, {"12 x 20", 12, 20}};

void useCellSize(const CELLSIZE &size)
{
    ASSERT_TRUE(font_load(FONT_DEFAULT_PATH, size.w, size.h)) << size.name;
}

}  // namespace

TEST_F(WorldScreenTest, BeforeAnyWorldOnlyTheGreenOrcLineShows)
{
    // No world is made first, so this draws with glbMap still null; the orc line has to appear all
    // the same, with a count of 0.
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
        {DIFFICULTY_NORMAL, 24, ATTR_GREEN},  {DIFFICULTY_NORMAL, 25, ATTR_WHITE},
        {DIFFICULTY_NORMAL, 80, ATTR_YELLOW}, {DIFFICULTY_NORMAL, 101, ATTR_ORANGE},
        {DIFFICULTY_NORMAL, 126, ATTR_RED},   {DIFFICULTY_LONG, 126, ATTR_WHITE},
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
    // Inventory stays on row 2 with or without a game type name: on Normal row 1 is left blank
    // instead of the list moving up.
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
    // Empties the pack so that the list is known. Index 0 is taken each time because the list
    // shrinks with each removal; the removed item is then the test's to delete.
    while (avatar->getInventory().entries()) {
        ITEM *item = avatar->getInventory()(0);
        avatar->removeItem(item, true);
        delete item;
    }
    redrawWorld();
    EXPECT_EQ(trimmed(statusRow(3)), "  Nothing");

    ITEM *later = ITEM::create(ITEM_SWORD);
    ITEM *earlier = ITEM::create(ITEM_KNIFE);
    // After the swap the knife, made second, carries the UID of the sword, made first. The sword
    // is also added first, so Knife on top shows that rows are sorted by myUID and not by their
    // order in the pack.
    std::swap(later->myUID, earlier->myUID);
    avatar->addItem(later);
    avatar->addItem(earlier);
    redrawWorld();
    EXPECT_EQ(trimmed(statusRow(3)), "  Knife");
    EXPECT_EQ(trimmed(statusRow(4)), "  Sword");
}

// Every name the inventory panel can show fits it whole, at word boundaries: the longest ("Broken
// titanium full plate (worn)") takes two lines, the second indented deeper.  Checked against the
// screen at both cell sizes.
TEST_F(WorldScreenTest, LongNamesWrapWithinTheInventoryPanel)
{
    const int room = 80 - STATUS_X - 1;
    int wrapped = 0;
    for (int type = ITEM_NONE + 1; type < NUM_ITEMS; type++) {
        for (int material = 0; material < NUM_MATERIALS; material++) {
            for (int flags = 0; flags < 4; flags++) {
                ITEM *item = ITEM::create((ITEM_NAMES)type);
                item->setMaterial((MATERIAL_NAMES)material);
                item->setStackCount(flags & 1 ? 1 : 37);
                item->setBroken(flags & 2);
                item->setEquipped(flags & 1);
                std::string name = gram_capitalize(item->getName()).buffer();
                if (item->isEquipped())
                    name += item->isArmour() || item->isRing() ? " (worn)" : " (in hand)";
                std::vector<std::string> lines = worldscreen_itemLines(item, room);
                std::string joined;
                for (size_t i = 0; i < lines.size(); i++) {
                    EXPECT_LE((int)lines[i].size(), room) << lines[i];
                    EXPECT_EQ(lines[i].substr(0, i ? 4 : 2), i ? "    " : "  ") << lines[i];
                    EXPECT_NE(lines[i].back(), ' ') << lines[i];
                    joined += (i ? " " : "") + lines[i].substr(i ? 4 : 2);
                }
                EXPECT_EQ(joined, name) << "words kept whole and in order";
                wrapped += lines.size() > 1;
                delete item;
            }
        }
    }
    EXPECT_GT(wrapped, 0);

    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    ITEM *plate = ITEM::create(ITEM_FULLPLATE);
    plate->setMaterial(MATERIAL_BRONZE);
    plate->setBroken(true);
    avatar->addItem(plate);
    plate->setEquipped(true);
    for (const CELLSIZE &size : theCellSizes) {
        SCOPED_TRACE(size.name);
        useCellSize(size);
        redrawWorld();
        int row = findRow("Broken bronze full");
        ASSERT_GT(row, 2);
        EXPECT_EQ(trimmed(screenRow(row, STATUS_X, 80)), "  Broken bronze full");
        EXPECT_EQ(trimmed(screenRow(row + 1, STATUS_X, 80)), "    plate (worn)");
        EXPECT_EQ(TCODConsole::root->getChar(79, row), ' ') << "the last column stays free";
        // What the smith wears and wields from the start.
        EXPECT_GE(findRow("  Smith hammer (in hand)"), 0);
        EXPECT_GE(findRow("  Clothes (worn)"), 0);
    }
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
    // Olaf gets the ">" mark because he has set out, while Brynja keeps two blanks. The
    // killAdventurer call after this raises only the dead count: both are still listed.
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

    // With no hit points the smith is dead but still the map's avatar; the notice has to depend on
    // the orcs alone.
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

    // Only the meditation square is set; the avatar itself does not move, so the view can reach
    // (3, 2) only by following myMeditatePos.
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
    // Two invalid positions would tell nothing about the view, so the test stops here unless the
    // first lookup found a square.
    ASSERT_TRUE(before.valid());
    MOB *avatar = map->getAvatar();
    map->setAvatar(nullptr);
    // With no avatar to centre on, the next redraw has to keep the position of the one before.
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
    // gainGold adds a difference, so subtracting what the smith has leaves exactly 2000, whatever
    // he started with. The same line with 480 passes a negative amount, -1520.
    avatar->gainGold(2000 - avatar->getGold());
    map->killAdventurer();
    map->killAdventurer();
    redrawWorld();
    EXPECT_EQ(glbCoinStack->myDesiredCount.load(), 1100);
    EXPECT_EQ(glbCoinStack->myRedCount.load(), 10);
    EXPECT_FLOAT_EQ(glbCoinStack->myRatioLiving.load(), 1.0f);

    avatar->gainGold(480 - avatar->getGold());
    redrawWorld();
    // 480 gold gives 480 coins, while 2000 gave 1100, so large sums are not shown one for one.
    // Nobody dies between the two redraws, so the ratio falls from 1.0 to 0.5 through the gold
    // alone.
    EXPECT_EQ(glbCoinStack->myDesiredCount.load(), 480);
    EXPECT_FLOAT_EQ(glbCoinStack->myRatioLiving.load(), 0.5f);
}

// The coin pile lies in the bottom left corner, columns 0-19 of rows 41-49: however much gold,
// it covers neither the adventurers' header nor the map nor the log's prompt.  A new game's
// world takes the old game's coins away at once.
TEST_F(WorldScreenTest, TheCoinPileStaysInItsCornerAndGoesWithTheGame)
{
    MAP *map = newArena();
    glbMessagePanel->appendText("> ");
    glbCoinStack->myConstant = false;
    redrawWorld();
    for (int i = 0; i < 5; i++)
        glbCoinStack->stepFrame(20);
    redrawWorld();
    std::vector<TCODColor> without;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 80; x++)
            without.push_back(backAt(x, y));

    map->getAvatar()->gainGold(1100);
    for (int frame = 0; frame < 1400; frame++) {
        redrawWorld();
        glbCoinStack->stepFrame(20);
    }
    redrawWorld();
    ASSERT_EQ(glbCoinStack->particles().entries(), 1100);
    int coins = 0;
    for (int y = 0; y < 50; y++) {
        for (int x = 0; x < 80; x++) {
            bool corner = x >= COINPILE_X && x < COINPILE_X + COINPILE_WIDTH && y >= COINPILE_Y &&
                          y < COINPILE_Y + COINPILE_HEIGHT;
            TCODColor was = without[y * 80 + x], now = backAt(x, y);
            bool changed = was.r != now.r || was.g != now.g || was.b != now.b;
            if (corner)
                coins += changed;
            else
                EXPECT_FALSE(changed) << "cell " << x << ", " << y;
        }
    }
    // The pile heaps up to the top of its corner; a cell or two at its edge may stay bare.
    EXPECT_GT(coins, COINPILE_WIDTH * COINPILE_HEIGHT * 9 / 10);
    EXPECT_EQ(screenRow(2, 1, 16), "* Adventurers *");
    EXPECT_EQ(TCODConsole::root->getChar(20, 40), '>');

    // Another game's world: the pile is empty from the next frame on.
    newArena();
    redrawWorld();
    glbCoinStack->stepFrame(20);
    EXPECT_EQ(glbCoinStack->particles().entries(), 0);
    glbCoinStack->myConstant = !glbConfig->myDynamicCoins;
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
    // A square (x, y) is drawn at (40 + x - 1, 20 + y - 1): the forge on (3, 1) lands on (42, 20),
    // the table on (1, 3) on (40, 22).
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
// Every panel row that holds text is black over the panel's whole width and a column on either
// side (the map's side among them), whatever the text's length; rows without text show the map.
// At both cell sizes a laptop's and a desktop's screen give the window.
TEST_F(WorldScreenTest, SidePanelRowsWithTextAreBlackAcrossThePanel)
{
    MAP *map = newArena();
    ROOM *room = map->getRoom(0);
    ASSERT_GE(room->getWidth(), 42);
    ASSERT_GE(room->getHeight(), 32);
    // The smith at (40, 30) is drawn at the centre cell (40, 20): the panels' rows 2 to 8 show
    // the room's rows 12 to 18, open floor in sight.
    map->getAvatar()->setPos(testgame_square(map, 40, 30));
    map->rebuildFOV();
    for (const CELLSIZE &size : theCellSizes) {
        SCOPED_TRACE(size.name);
        useCellSize(size);
        redrawWorld();
        ASSERT_EQ(TCODConsole::root->getChar(40, 5), '.') << "the map runs under the panels' rows";
        for (PANEL *panel : {glbStatusPanel, glbWeaponInfo}) {
            int x0 = std::max(panel->getX() - 1, 0);
            int x1 = std::min(panel->getX() + panel->getWidth(), 79);
            int withText = 0;
            for (int r = 0; r < panel->getHeight(); r++) {
                int y = panel->getY() + r;
                std::string row = screenRow(y, x0, x1 + 1);
                if (trimmed(panel->getLine(r)).empty()) {
                    EXPECT_NE(row.find('.'), std::string::npos) << "row " << r << " shows the map";
                    continue;
                }
                withText++;
                EXPECT_EQ(row.find('.'), std::string::npos) << "row " << r << ": " << row;
                for (int x = x0; x <= x1; x++)
                    EXPECT_TRUE(hasBack(x, y, ATTR_NORMAL)) << "cell " << x << ", " << y;
            }
            EXPECT_GT(withText, 2);
            if (x1 + 1 < 80) {
                EXPECT_EQ(TCODConsole::root->getChar(x1 + 1, panel->getY()), '.');
            }
        }
        // The status line above the status panel stands on black the same way, the column on
        // its map side among it ("^HP 25/25" ran into the map before).
        std::string status =
            screenRow(STATUSLINE_Y, STATUSLINE_X - 1, STATUSLINE_X + STATUSLINE_WIDTH);
        EXPECT_EQ(status.find('.'), std::string::npos) << status;
        EXPECT_EQ(TCODConsole::root->getChar(STATUSLINE_X - 2, STATUSLINE_Y), '.');
    }
}
