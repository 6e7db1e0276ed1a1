#pragma once

// The console layer: the only code that touches the libtcod root console and the joystick.
// Everything else draws single cells through it in named colour attributes and reads keys as
// plain integer codes.  Only the interface thread calls the drawing and key functions; the
// attribute table and the direction cooking are pure and safe anywhere.

#include <libtcod/console_types.h>

#include "support/attr.h"

class TCODNoise;
struct _SDL_Joystick;

// Key codes: printable characters are their own code (signed 8 bit), 8 backspace, 9 tab,
// 10 enter, 27 escape, 0 no key; keys without a character are above 255.
enum GFX_KEYS
{
    GFX_KEYUP = 257,
    GFX_KEYLEFT = 258,
    GFX_KEYRIGHT = 259,
    GFX_KEYDOWN = 260,
    GFX_KEYPAGEUP = 261,
    GFX_KEYPAGEDOWN = 262,
    GFX_KEYHOME = 263,
    GFX_KEYEND = 264,
    GFX_KEYF1 = 265,
    GFX_KEYF2,
    GFX_KEYF3,
    GFX_KEYF4,
    GFX_KEYF5,
    GFX_KEYF6,
    GFX_KEYF7,
    GFX_KEYF8,
    GFX_KEYF9,
    GFX_KEYF10,
    GFX_KEYF11,
    GFX_KEYF12 = 276,
    // Ctrl-P: the message history.
    GFX_KEYCTRLP = 277,
    // Mouse input, given only by gfx_getInput; the pointer's cell is gfx_mouseX/Y.
    GFX_KEYMOUSEMOVE = 280,   // the pointer moved (off the console: cell -1, -1)
    GFX_KEYMOUSECLICK = 281,  // the left button went down
    GFX_KEYWHEELUP = 282,
    GFX_KEYWHEELDOWN = 283,
    GFX_KEYMOUSERIGHTCLICK = 284  // the right button went down
};

// Which keys gfx_cookDir accepts.
enum GFX_Cookdir
{
    GFX_COOKDIR_HORIZ = 1,
    GFX_COOKDIR_VERT = 2,
    GFX_COOKDIR_STAY = 4,
    GFX_COOKDIR_ALL = 7
};

extern TCODNoise *glbPulseNoise;
extern float glbPulseVal;
extern _SDL_Joystick *glbJoyStick;
extern int glbJoyStickNum;
extern int glbJoyDelay;      // ms a stick direction is held before it repeats
extern int glbJoyRepeat;     // ms between repeats of a held stick direction
extern int glbButtonRepeat;  // ms a button is held before it repeats, and between repeats

// Set-up and frame.  gfx_init runs on the interface thread once the root console exists (and
// after SDL's joystick subsystem is started); it also makes the calling thread the interface
// thread.
void gfx_init();
void gfx_shutdown();
// Presents the console when it differs from the frame presented last.
void gfx_update();
void gfx_updatepulsetime();

// The interface thread is the only one that may draw or wait for keys.  Before gfx_init (or
// gfx_claimInterfaceThread) no thread is the interface thread, which keeps headless runs from
// ever waiting for a key.
void gfx_claimInterfaceThread();
bool gfx_isInterfaceThread();
// Afterwards no thread is the interface thread (as before gfx_init).
void gfx_releaseInterfaceThread();

// The world screen painter (without flushing) that waiting loops of this layer and of the
// panels call between key polls.  Null (the default) paints nothing.
void gfx_setScreenRedraw(void (*redraw)());
void gfx_redrawScreen();
// True also when no console has been opened, so that waiting loops end at once in a headless
// run.
bool gfx_isWindowClosed();

// Milliseconds since the program started (libtcod's elapsed time).  Every timed wait of the
// interface reads it: pop-ups' minimum times, the joystick's repeats, the death fade, the frame
// pacing of the input waits and the map view's events.  gfx_setClock replaces the source (null
// restores it), so that a test can step time by hand; while a test's clock is set no wait
// sleeps for real: it takes the input already there and returns, and the waiting loops go on
// by that clock alone.
int gfx_millis();
void gfx_setClock(int (*now)());
bool gfx_hasTestClock();

// Drawing; every call does nothing outside the 80 x 50 screen.
void gfx_printchar(int x, int y, unsigned char c);
void gfx_printchar(int x, int y, unsigned char c, ATTR_NAMES attr);
void gfx_printchar(int x, int y, unsigned char c, unsigned char r, unsigned char g,
                   unsigned char b);
void gfx_printchar(int x, int y, unsigned char c, unsigned char fr, unsigned char fg,
                   unsigned char fb, unsigned char br, unsigned char bg, unsigned char bb);
void gfx_printattr(int x, int y, ATTR_NAMES attr);
void gfx_printattrfore(int x, int y, ATTR_NAMES attr);
void gfx_printattrback(int x, int y, ATTR_NAMES attr);
// Background only, replacing the old colour; used by the fire textures.
void gfx_printback(int x, int y, unsigned char r, unsigned char g, unsigned char b);
// Foreground only.
void gfx_printfore(int x, int y, unsigned char r, unsigned char g, unsigned char b);
// t runs from 0 (white) to 1 (the cell unchanged).
void gfx_fadefromwhite(int x, int y, float t);
// Both colours of the cell as they stand, times f (0 to 1).
void gfx_dim(int x, int y, float f);
// The ring of ch in attr one cell outside the box of width x height cells whose top left cell
// is (left, top): the frame of menus and panels.
void gfx_drawRing(int left, int top, int width, int height, unsigned char ch, ATTR_NAMES attr);

// The attribute's foreground as drawn now (pulsed when flagged) and its background.
void gfx_attrfore(ATTR_NAMES attr, unsigned char *rgb);
void gfx_attrback(ATTR_NAMES attr, unsigned char *rgb);

// Input.  Every reader first presents the frame when it changed, then sleeps until input comes
// or the frame on screen is due to change by itself (a pulsing colour, a fire, a timed event),
// and returns 0 when that came first.  gfx_getKey passes over mouse input; gfx_getInput also
// gives it, as the mouse codes above.
int gfx_getKey(bool wait);
int gfx_getInput(bool wait);
int gfx_mouseX();
int gfx_mouseY();
int cookKey(TCOD_key_t key);
int cookJoyKeys();
void gfx_clearKeyBuf();
// Interface thread: polls until a key comes, painting the screen (gfx_redrawScreen) before
// each poll; 0 when the window is closed.
int gfx_awaitKeyRedrawing();
bool gfx_cookDir(int &key, int &dx, int &dy, GFX_Cookdir mode);
// maxlen counts the terminating zero.
void gfx_getString(int x, int y, ATTR_NAMES attr, char *buf, int maxlen);
// gfx_getString on the text buf holds already: it is offered as the answer, drawn in
// offeredAttr, and the first character typed or pasted replaces it; Enter takes it, backspace
// edits it.  True for Enter, false for Escape or a closed window (buf holds what stood there
// either way).  In both, Ctrl-V pastes the clipboard's first line.
bool gfx_editString(int x, int y, ATTR_NAMES attr, ATTR_NAMES offeredAttr, char *buf, int maxlen);
