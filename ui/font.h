#pragma once

// The console's letters come from a monospace TrueType font, drawn into cells of the given size in
// the code page the game's glyphs use.  Before the console is opened it sets the console's font;
// afterwards it replaces the font of the open console.  On false the font stays as it was.
bool font_load(const char *path, int cellWidth, int cellHeight);

// The font the game looks for first (Debian's fonts-dejavu-core), and the cell size used when no
// screen tells the window a better one.
extern const char *const FONT_DEFAULT_PATH;
const int FONT_CELL_WIDTH = 11;
const int FONT_CELL_HEIGHT = 19;
