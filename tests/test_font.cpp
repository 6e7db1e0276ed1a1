/*
 * Loads fonts with font_load and judges the result by reading tiles back from libtcod's default
 * tileset and counting the pixels whose alpha is 128 or more. A missing file and a pipe must be
 * refused; the default font must fill its cells at the normal size and at six listed ones. The
 * default tileset is shared by the whole process, so what a check reads depends on the load before
 * it, and the last test ends by loading the normal size again.
 */
#include "ui/font.h"

#include <libtcod.hpp>
#include <libtcod/globals.h>
#include <libtcod/tileset.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/helpers/testgame.h"

namespace
{

// Counts the cells' pixels that are at least half covered.
int coveredPixels(int code)
{
    TCOD_Tileset *tileset = TCOD_get_default_tileset();
    std::vector<TCOD_ColorRGBA> pixels(FONT_CELL_WIDTH * FONT_CELL_HEIGHT);
    // A count cannot be -1, so a tile that could not be read fails the equality and greater-than
    // checks below.
    if (TCOD_tileset_get_tile_(tileset, code, pixels.data()) < 0)
        return -1;
    int covered = 0;
    for (const TCOD_ColorRGBA &p : pixels)
        covered += p.a >= 128;
    return covered;
}

TEST(Font, MissingFontFileKeepsTheBuiltInFont)
{
    EXPECT_FALSE(font_load("/nonexistent/none.ttf", FONT_CELL_WIDTH, FONT_CELL_HEIGHT));
}

// A pipe where the font should be is not waited on: the start goes on with the built-in font.
TEST(Font, PipeAsTheFontFileIsRefusedAtOnce)
{
    TESTGAME_FOLDER folder(TESTGAME_FOLDER::STAY);
    std::string fifo = folder.file("font.ttf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The load runs in a child process, since opening a pipe nobody writes to can block for good.
    // After five seconds the alarm would kill the child by a signal, which is not an exit with
    // code 0.
    EXPECT_EXIT(
        {
            alarm(5);
            std::exit(font_load(fifo.c_str(), FONT_CELL_WIDTH, FONT_CELL_HEIGHT) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "Cannot read the font");
}

TEST(Font, GlyphsFillTheirCellsAsTheCodePageSays)
{
    ASSERT_TRUE(font_load(FONT_DEFAULT_PATH, FONT_CELL_WIDTH, FONT_CELL_HEIGHT));
    TCOD_Tileset *tileset = TCOD_get_default_tileset();
    ASSERT_NE(tileset, nullptr);
    EXPECT_EQ(tileset->tile_width, FONT_CELL_WIDTH);
    EXPECT_EQ(tileset->tile_height, FONT_CELL_HEIGHT);

    const int all = FONT_CELL_WIDTH * FONT_CELL_HEIGHT;
    EXPECT_EQ(coveredPixels(' '), 0);
    EXPECT_EQ(coveredPixels(219), all);           // full block
    EXPECT_NEAR(coveredPixels(177), all / 2, 2);  // medium shade
    int letter = coveredPixels('A');
    EXPECT_GT(letter, 10);
    EXPECT_LT(letter, all / 2);
    EXPECT_GT(coveredPixels(3), 10);  // the heart of code page 437, not a control character
}

}  // namespace

namespace
{

int coveredAt(int code, int w, int h)
{
    std::vector<TCOD_ColorRGBA> pixels(w * h);
    if (TCOD_tileset_get_tile_(TCOD_get_default_tileset(), code, pixels.data()) < 0)
        return -1;
    int covered = 0;
    for (const TCOD_ColorRGBA &p : pixels)
        covered += p.a >= 128;
    return covered;
}

}  // namespace

TEST(Font, BlocksFillTheirCellsAtEverySizeTheWindowChooses)
{
    const int sizes[][2] = {{5, 8}, {8, 13}, {8, 14}, {12, 20}, {24, 42}, {37, 64}};
    for (const auto &s : sizes) {
        int w = s[0], h = s[1];
        ASSERT_TRUE(font_load(FONT_DEFAULT_PATH, w, h)) << w << "x" << h;
        ASSERT_EQ(TCOD_get_default_tileset()->tile_width, w);
        ASSERT_EQ(TCOD_get_default_tileset()->tile_height, h);
        EXPECT_EQ(coveredAt(219, w, h), w * h) << "full block at " << w << "x" << h;
        // Odd sizes round the half down: at 8x13 the upper half is 8 * 6 = 48 pixels, and at 5x8
        // the left half below is 2 * 8 = 16.
        EXPECT_EQ(coveredAt(223, w, h), w * (h / 2)) << "upper half at " << w << "x" << h;
        EXPECT_EQ(coveredAt(221, w, h), (w / 2) * h) << "left half at " << w << "x" << h;
        EXPECT_GT(coveredAt('M', w, h), 0) << "a letter at " << w << "x" << h;
        // The underscore sits lowest of all: its ink must not fall off the cell's bottom.
        for (int c : {'_', 'g', 'y', 'j'})
            EXPECT_GT(coveredAt(c, w, h), 0) << (char)c << " at " << w << "x" << h;
    }
    ASSERT_TRUE(font_load(FONT_DEFAULT_PATH, FONT_CELL_WIDTH, FONT_CELL_HEIGHT));
}
