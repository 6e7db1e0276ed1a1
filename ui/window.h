#pragma once

// The game's window: a cell size chosen to fit the screen, the font drawn at exactly that size
// and presented one font pixel to one screen pixel, the console centred with black borders when
// the window is larger, resizing and full screen, and frames presented only when the console
// changed.  The geometry rules are plain functions, usable without a window.

union SDL_Event;

const int WINDOW_COLUMNS = 80;
const int WINDOW_ROWS = 50;
const int WINDOW_MINCELLHEIGHT = 8;
const int WINDOW_MAXCELLHEIGHT = 64;
// Room left on the usable desktop for the window's frame and title bar.
const int WINDOW_FRAMEWIDTH = 20;
const int WINDOW_FRAMEHEIGHT = 40;

struct WINDOW_CELL
{
    int myWidth;
    int myHeight;
};

struct WINDOW_RECT
{
    int myX, myY;
    int myWidth, myHeight;
};

// The cell for an area of pixels: the tallest cell (8 to 64 pixels) with 50 rows inside the
// height, round(0.58 x height) wide (the proportions of DejaVu Sans Mono), lowered until 80
// columns fit the width (never below the smallest cell).
WINDOW_CELL window_cellForArea(int width, int height);

// Where the console lies in a window of the given pixels: centred at its own size (whole pixels
// only), or shrunk with its shape kept when the window is smaller.
WINDOW_RECT window_consoleRect(int windowWidth, int windowHeight, WINDOW_CELL cell);

// The console cell under a pixel of such a window; false in the borders and outside.
bool window_pixelToCell(int windowWidth, int windowHeight, WINDOW_CELL cell, int px, int py,
                        int &cx, int &cy);

// The smallest window: 80 x 50 of the smallest cell the rule gives (5 x 8), 400 x 400 pixels.
// The window cannot be made smaller, and no smaller size is remembered.
WINDOW_CELL window_smallestCell();
int window_minimumWidth();
int window_minimumHeight();
// Whether a window of this size is one to remember for the next start.
bool window_isRememberable(int width, int height);

// The window draws with SDL's software renderer unless an accelerated one (SDL's choice, as a
// rule OpenGL) is asked for: a frame is presented only when the console changed, so the 80 x 50
// console needs no graphics driver, and none is loaded.  The settings ask with
// glbConfig->myAccelerated, the command line with this call before the window opens.
void window_askAccelerated();
// Whether the window opened (or will open) with the accelerated renderer.
bool window_isAccelerated();

// Opens the root console titled "Korbalund", as the game and its replays both do: the cell size
// from the usable desktop (or the size the player chose last, when it still fits), the font
// drawn at it, the renderer, then full screen when asked.  The window is never smaller than the
// minimum; the size chosen by the player is kept in glbConfig as it changes.  With the
// environment variable KORBALUND_STAMP set, the moment of the first frame presented goes to
// standard error.
void window_open(bool fullScreen);
bool window_isOpen();

// Full screen at the desktop's size by the same rule; leaving it puts the window back as it was.
void window_setFullScreen(bool on);

// The pump hands every window event here: size changes choose the cell and font again,
// exposure makes the next present happen even without a change.
void window_handleEvent(const SDL_Event &event);

// The cell under a mouse position given in window coordinates; false outside the console.
bool window_pointToCell(int x, int y, int &cx, int &cy);

WINDOW_CELL window_cell();

// Presents the console when it differs from the frame presented last (or when the window asked
// for it); returns whether it presented.
bool window_present();
// The next present happens even when the console is unchanged.
void window_forcePresent();
