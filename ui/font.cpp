#include "ui/font.h"

#include <libtcod.hpp>
#include <libtcod/globals.h>
#include <libtcod/tileset.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/fileio.h"

const char *const FONT_DEFAULT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

namespace
{

// Far beyond any console font (DejaVu Sans Mono is a third of a megabyte).
const size_t FONT_MAXBYTES = 64u << 20;

struct CELL
{
    CELL(int w, int h) : myW(w), myH(h), myPixels(w * h, TCOD_ColorRGBA{255, 255, 255, 0}) {}

    void cover(int x, int y, int alpha)
    {
        if (x < 0 || y < 0 || x >= myW || y >= myH)
            return;
        TCOD_ColorRGBA &p = myPixels[x + y * myW];
        p.a = (uint8_t)std::max<int>(p.a, std::min(alpha, 255));
    }
    void fill(int x0, int y0, int x1, int y1, int alpha = 255)
    {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                cover(x, y, alpha);
    }

    int myW, myH;
    std::vector<TCOD_ColorRGBA> myPixels;
};

// The shades and blocks fill whole cells so that bars and walls drawn with them join up, which a
// font's own glyphs, drawn inside its line height, do not.
bool drawBlock(int unicode, CELL &cell)
{
    int w = cell.myW, h = cell.myH;
    switch (unicode) {
    case 0x2588: cell.fill(0, 0, w, h); return true;
    case 0x2580: cell.fill(0, 0, w, h / 2); return true;
    case 0x2584: cell.fill(0, h / 2, w, h); return true;
    case 0x258C: cell.fill(0, 0, w / 2, h); return true;
    case 0x2590: cell.fill(w / 2, 0, w, h); return true;
    case 0x2591:
    case 0x2592:
    case 0x2593: {
        // Light, medium and dark shade: a regular dot pattern covering a quarter, half and
        // three quarters of the cell.
        int level = unicode - 0x2591;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                bool on;
                if (level == 0)
                    on = (x % 2 == 0) && (y % 2 == 0);
                else if (level == 1)
                    on = (x + y) % 2 == 0;
                else
                    on = !((x % 2 == 1) && (y % 2 == 1));
                if (on)
                    cell.cover(x, y, 255);
            }
        return true;
    }
    default: return false;
    }
}

// Picks the largest pixel size whose advance and line height fit the cell.
int fitPixelSize(FT_Face face, int cellWidth, int cellHeight)
{
    for (int size = cellHeight; size > 4; size--) {
        if (FT_Set_Pixel_Sizes(face, 0, size))
            continue;
        FT_Size_Metrics &m = face->size->metrics;
        int lineHeight = (int)((m.ascender - m.descender) >> 6);
        if (FT_Load_Char(face, 'M', FT_LOAD_DEFAULT))
            continue;
        int advance = (int)(face->glyph->advance.x >> 6);
        if (advance <= cellWidth && lineHeight <= cellHeight + 1)
            return size;
    }
    return 0;
}

void drawGlyph(FT_Face face, int unicode, int baseline, CELL &cell)
{
    if (FT_Load_Char(face, unicode, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
        return;
    FT_GlyphSlot g = face->glyph;
    int advance = (int)(g->advance.x >> 6);
    int left = (cell.myW - advance) / 2 + g->bitmap_left;
    int top = baseline - g->bitmap_top;
    const FT_Bitmap &bm = g->bitmap;
    // Small cells leave the lowest strokes (the underscore, a descender's tail) below the cell:
    // such a glyph is lifted until its ink fits, as far as its top allows.
    int below = top + (int)bm.rows - cell.myH;
    if (below > 0)
        top -= below < top ? below : (top > 0 ? top : 0);
    for (unsigned int row = 0; row < bm.rows; row++)
        for (unsigned int col = 0; col < bm.width; col++) {
            int alpha = bm.buffer[row * bm.pitch + col];
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                alpha = (bm.buffer[row * bm.pitch + col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
            // A stroke one pixel thin (the underscore, a dash in a small cell) comes out faint
            // where it falls between two rows: it is drawn solid, or it would not be seen.
            else if (bm.rows == 1)
                alpha = alpha >= 48 ? 255 : 0;
            cell.cover(left + (int)col, top + (int)row, alpha);
        }
}

}  // namespace

bool font_load(const char *path, int cellWidth, int cellHeight)
{
    // The bytes are read here, from a regular file only, so a pipe or device planted as the font
    // cannot stall the start; FreeType reads the face from them, and they outlive the face.
    std::string bytes;
    if (!fileio_readall(path, bytes, FONT_MAXBYTES)) {
        std::fprintf(stderr, "Cannot read the font %s; using the built-in font.\n", path);
        return false;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library))
        return false;
    FT_Face face;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(bytes.data()),
                           (FT_Long)bytes.size(), 0, &face)) {
        std::fprintf(stderr, "Cannot read the font %s; using the built-in font.\n", path);
        FT_Done_FreeType(library);
        return false;
    }

    bool ok = false;
    int size = fitPixelSize(face, cellWidth, cellHeight);
    TCOD_Tileset *tileset = size ? TCOD_tileset_new(cellWidth, cellHeight) : nullptr;
    if (tileset) {
        FT_Size_Metrics &m = face->size->metrics;
        int lineHeight = (int)((m.ascender - m.descender) >> 6);
        int baseline = (cellHeight - lineHeight) / 2 + (int)(m.ascender >> 6);
        ok = true;
        // Console characters are code page 437 codes, as the game's glyph tables give them.
        for (int code = 0; code < 256 && ok; code++) {
            CELL cell(cellWidth, cellHeight);
            int unicode = TCOD_CHARMAP_CP437[code];
            if (code != 0 && code != ' ' && !drawBlock(unicode, cell))
                drawGlyph(face, unicode, baseline, cell);
            ok = TCOD_tileset_set_tile_(tileset, code, cell.myPixels.data()) >= 0;
        }
        if (ok) {
            TCOD_set_default_tileset(tileset);
            // libtcod holds the tileset now; the window redraws its font at every new cell size,
            // so this reference must not stay behind.
            if (tileset->ref_count > 1)
                TCOD_tileset_delete(tileset);
        } else
            TCOD_tileset_delete(tileset);
    }

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
        std::fprintf(stderr, "Cannot draw the font %s; using the built-in font.\n", path);
    return ok;
}
