// What the help and the welcome tell of the village: the way from where the smith wakes to his
// forge, in compass words, and the map's legend, drawn as the map draws it.

#include <gtest/gtest.h>

#include <libtcod.hpp>
#include <libtcod/globals.h>
#include <libtcod/tileset.h>

#include <string>
#include <vector>

#include "creatures/mob.h"
#include "support/text.h"
#include "tests/helpers/testgame.h"
#include "tests/world_fixture.h"
#include "ui/font.h"
#include "ui/guide.h"
#include "ui/panel.h"

namespace
{

TEST(Guide, CompassWordsForEveryWay)
{
    struct CASE
    {
        int dx, dy;
        const char *word;
    };
    // y grows downwards, so a negative dy is north. A way counts as straight when one part is
    // small beside the other: (10, -3) is still "east", but (10, -5) is "north-east". No distance
    // at all gives an empty word.
    const CASE cases[] = {
        {5, 0, "east"},   {3, -3, "north-east"},  {0, -1, "north"},  {-2, -2, "north-west"},
        {-8, -2, "west"}, {-1, 1, "south-west"},  {0, 9, "south"},   {4, 4, "south-east"},
        {10, -3, "east"}, {10, -5, "north-east"}, {-3, 10, "south"}, {0, 0, ""},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(guide_compass(c.dx, c.dy), c.word) << c.dx << ", " << c.dy;
}

// The village decides the way: the start square ('<') to the nearest forge ('*').
TEST(Guide, TheWayToTheForgeIsTheVillagesOwn)
{
    testgame_loadData();
    struct CASE
    {
        const char *picture;
        const char *where;
    };
    // The second picture has the forge 4 right and 2 up of the start, which is "north-east". In
    // the third, the nearer forge lies 2 right and 2 down and the other 6 right and 2 down, so the
    // nearer one sets the answer. Without a forge the general phrase stands in.
    const CASE cases[] = {
        {"#########\n#*.....<#\n#.......#\n#########\n", "to the west of where you wake"},
        {"#########\n#.....*.#\n#.......#\n#.<.....#\n#########\n",
         "to the north-east of where you wake"},
        {"#########\n#<......#\n#.......#\n#..*...*#\n#########\n",
         "to the south-east of where you wake"},
        {"#########\n#<......#\n#.......#\n#########\n", "somewhere in the village"},
    };
    for (const CASE &c : cases) {
        TESTWORLD world(c.picture);
        EXPECT_EQ(guide_forgeWhere(world.map()), c.where) << c.picture;
    }
    // A null map gives the same phrase as a village without a forge.
    EXPECT_EQ(guide_forgeWhere(nullptr), "somewhere in the village");
}

// Both shipped villages: the welcome names the way, whichever village a game is built in.
TEST(Guide, TheWelcomeTellsTheWayInEveryShippedVillage)
{
    testgame_loadData();
    for (int seed = 1; seed <= 12; seed++) {
        testgame_loadData();
        MAP *map = testgame_newWorld();
        // The texts are registered for this map before the lookup, as the welcome must name this
        // village's way.
        guide_registerTexts(map);
        std::string welcome = text_lookup("welcome", "You1").buffer();
        std::string where = guide_forgeWhere(map);
        // The general phrase "somewhere in the village" lacks these words, so this fails if no
        // forge was found.
        EXPECT_NE(where.find(" of where you wake"), std::string::npos) << where;
        EXPECT_NE(welcome.find("stands " + where + "."), std::string::npos) << welcome;
        EXPECT_EQ(welcome.find("$("), std::string::npos);
        // The test owns the map and frees it before the next round builds another.
        delete map;
    }
}

// The legend's glyphs stand in the colours of the tables the map draws from, and the font has a
// glyph for each at both cell sizes the window takes on laptop and desktop screens.
TEST(Guide, TheLegendIsDrawnAsTheMapDrawsIt)
{
    testgame_loadData();
    PANEL panel(50, 20, false);
    panel.appendText(guide_legend().c_str());
    struct LOOK
    {
        const char *words;
        unsigned char glyph;
        ATTR_NAMES attr;
    };
    // Colours come from the tables, so recolouring a creature or tile there moves the expectation
    // with it. Two are fixed here instead: yellow for a forge where work waits, and green on blue
    // for the sacred isle.
    const LOOK looks[] = {
        {"merchant", 'M', (ATTR_NAMES)glb_mobdefs[MOBTYPE_MERCHANT].attr},
        {"elder", 'E', (ATTR_NAMES)glb_mobdefs[MOBTYPE_ELDER].attr},
        {"healer", 'H', (ATTR_NAMES)glb_mobdefs[MOBTYPE_HEALER].attr},
        {"fletcher", 'F', (ATTR_NAMES)glb_mobdefs[MOBTYPE_FLETCHER].attr},
        {"farmer", 'p', (ATTR_NAMES)glb_mobdefs[MOBTYPE_FARMER].attr},
        {"adventurer", '@', (ATTR_NAMES)glb_mobdefs[MOBTYPE_ADVENTURER].attr},
        {"your forge", glb_mobdefs[MOBTYPE_FORGE].glyph,
         (ATTR_NAMES)glb_mobdefs[MOBTYPE_FORGE].attr},
        {"work waits", glb_mobdefs[MOBTYPE_FORGE].glyph, ATTR_YELLOW},
        {"table", glb_tiledefs[TILE_TABLE].symbol, (ATTR_NAMES)glb_tiledefs[TILE_TABLE].attr},
        {"stairs down", '>', (ATTR_NAMES)glb_tiledefs[TILE_DOWNSTAIRS].attr},
        {"snowy pass", 'W', (ATTR_NAMES)glb_tiledefs[TILE_SNOWYPASS].attr},
        {"sacred isle", '^', ATTR_GREENONBLUE},
        {"water", '~', (ATTR_NAMES)glb_tiledefs[TILE_WATER].attr},
    };
    for (const LOOK &look : looks) {
        bool found = false;
        for (int r = 0; r < panel.getHeight() && !found; r++) {
            std::string line = panel.getLine(r);
            // The search includes the space between glyph and words. In a line starting "M
            // merchant" it is found at 1, so the glyph is at 0 and the first letter at 2.
            size_t at = line.find(std::string(" ") + look.words);
            // A match at 0 has no glyph before it, and at - 1 would wrap round, as size_t is
            // unsigned.
            if (at == std::string::npos || at < 1)
                continue;
            found = true;
            // Plain char may be signed, so without the cast a glyph above 127 would compare as
            // negative.
            EXPECT_EQ((unsigned char)line[at - 1], look.glyph) << look.words;
            EXPECT_EQ(panel.getCellAttr(r, (int)at - 1), look.attr) << look.words;
            EXPECT_EQ(panel.getCellAttr(r, (int)at + 1), ATTR_LIGHTGREY) << look.words;
        }
        // Without this, an entry missing from the legend would pass unnoticed, since the checks
        // above run only on a match.
        EXPECT_TRUE(found) << look.words;
    }
    EXPECT_EQ(glb_mobdefs[MOBTYPE_YOU].glyph, '@');
    EXPECT_EQ(glb_mobdefs[MOBTYPE_SMITH].glyph, '@');

    const int sizes[][2] = {{8, 14}, {12, 20}};
    for (const auto &size : sizes) {
        // The glyphs below are read from the default tileset, so a failed load must end the test
        // rather than let it measure another font.
        ASSERT_TRUE(font_load(FONT_DEFAULT_PATH, size[0], size[1]));
        for (const LOOK &look : looks) {
            // The call below writes a whole tile, so the buffer must hold exactly one cell of this
            // size: 8 x 14 is 112 pixels.
            std::vector<TCOD_ColorRGBA> pixels(size[0] * size[1]);
            ASSERT_GE(TCOD_tileset_get_tile_(TCOD_get_default_tileset(), look.glyph, pixels.data()),
                      0);
            int covered = 0;
            // A pixel counts from about half opacity (128 of 255), so a blank or barely visible
            // glyph adds up to 0 and fails.
            for (const TCOD_ColorRGBA &p : pixels)
                covered += p.a >= 128;
            EXPECT_GT(covered, 0) << look.words << " at " << size[0] << " x " << size[1];
        }
    }
    // The default tileset is shared by the whole process, so the usual cell size is put back for
    // the tests that run after this one.
    ASSERT_TRUE(font_load(FONT_DEFAULT_PATH, FONT_CELL_WIDTH, FONT_CELL_HEIGHT));
}

}  // namespace
