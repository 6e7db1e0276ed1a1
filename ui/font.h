#pragma once

// The console's letters come from a monospace TrueType font, drawn into cells of the given size in
// the code page the game's glyphs use.  Call before the console is opened; on false the console
// keeps libtcod's own font.
bool font_load(const char *path, int cellWidth, int cellHeight);

// The font the game looks for first (Debian's fonts-dejavu-core), and the cell size that makes
// the 80 x 50 window comfortable on an ordinary screen.
extern const char *const FONT_DEFAULT_PATH;
const int FONT_CELL_WIDTH = 11;
const int FONT_CELL_HEIGHT = 19;
