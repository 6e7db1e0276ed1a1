/*
 * Draws single character cells on libtcod's root console and turns keyboard, mouse and joystick
 * input into plain integer codes. Drawing changes the console's cells, and tcod_flush later hands
 * the finished frame to the window; the input waits flush first, so what was painted is visible
 * while they sleep. Input travels from the event queue through readInput, which joins a press to
 * the text it typed, and then through cookKey; the joystick is asked when that yields nothing. A
 * pulsing colour raises a flag as it is resolved, and the next flush turns the flag into a request
 * for another frame. gfx_init has to run before pulsing or the joystick has any effect.
 */
#include "ui/gfxengine.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <libtcod.hpp>

#include "support/check.h"
#include "ui/input.h"
#include "ui/window.h"

// Made by the first gfx_init and kept through gfx_shutdown, so a later gfx_init reuses it. While
// it is null gfx_updatepulsetime leaves glbPulseVal alone.
TCODNoise *glbPulseNoise = nullptr;
// Factor applied to the foreground channels of pulsing attributes; 1 shows them as the table has
// them.
float glbPulseVal = 1.0f;
SDL_Joystick *glbJoyStick = nullptr;
int glbJoyStickNum = 0;
int glbJoyDelay = 100;
int glbJoyRepeat = 60;
int glbButtonRepeat = 300;

// A default-constructed id stands for no thread. Atomic because gfx_isInterfaceThread may be asked
// from a thread other than the one that claimed it.
static std::atomic<std::thread::id> glbInterfaceThread{std::thread::id()};
// A pulsing colour went into the frame being drawn, so the frame changes by itself.
static std::atomic<bool> glbPulseDrawn{false};
// The window was closed (its close has been read from the input queue).
static bool glbClosed = false;
// The pointer's cell as the last mouse input gave it, -1 off the console.
static int glbMouseX = -1, glbMouseY = -1;
// Pulsing colours and fires are presented at most this often.
static const int GFX_ANIMATIONMS = 67;
static void (*glbScreenRedraw)() = nullptr;
static int (*glbClock)() = nullptr;

// libtcod's classic root-console calls are deprecated in favour of its newer context API; the
// game keeps to the classic ones, so their warnings are silenced here and only here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

static bool tcod_rootOpen()
{
    // Both tests are needed: the pointer must not be followed when null, and a console without
    // width has no cells to write.
    return TCODConsole::root && TCODConsole::root->getWidth() > 0;
}

static void tcod_setBack(int x, int y, unsigned char r, unsigned char g, unsigned char b)
{
    // TCOD_BKGND_SET replaces the old background instead of blending with it.
    TCODConsole::root->setCharBackground(x, y, TCODColor(r, g, b), TCOD_BKGND_SET);
}

static void tcod_setFore(int x, int y, unsigned char r, unsigned char g, unsigned char b)
{
    TCODConsole::root->setCharForeground(x, y, TCODColor(r, g, b));
}

static void tcod_setChar(int x, int y, unsigned char c)
{
    TCODConsole::root->setChar(x, y, c);
}

// A whole cell in one call: the frame writes every cell of the screen at least once.
static void tcod_putCell(int x, int y, unsigned char c, const unsigned char *fore,
                         const unsigned char *back)
{
    TCOD_console_put_char_ex(nullptr, x, y, c, TCOD_color_t{fore[0], fore[1], fore[2]},
                             TCOD_color_t{back[0], back[1], back[2]});
}

static TCODColor tcod_getBack(int x, int y)
{
    return TCODConsole::root->getCharBackground(x, y);
}

static TCODColor tcod_getFore(int x, int y)
{
    return TCODConsole::root->getCharForeground(x, y);
}

// Presents the frame when it changed; a frame with pulsing colours is due again soon.
static void tcod_flush()
{
    // Leaving here keeps the pulse flag raised, since no frame has been presented yet.
    if (!tcod_rootOpen())
        return;
    // The exchange reads and clears the flag in one step, so a pulse resolved after this point
    // counts towards the next frame.
    if (glbPulseDrawn.exchange(false))
        input_frameDueIn(GFX_ANIMATIONMS);
    window_present();
    input_frameDrawn();
}

static bool tcod_windowClosed()
{
    // Three signs of the end: no console open, a close already read from the queue by this layer,
    // or libtcod's own report.
    return !tcod_rootOpen() || glbClosed || TCODConsole::isWindowClosed();
}

static int tcod_elapsedMilli()
{
    return (int)TCOD_sys_elapsed_milli();
}

#pragma GCC diagnostic pop

static bool onScreen(int x, int y)
{
    return x >= 0 && y >= 0 && x < 80 && y < 50;
}

// Scales one channel and clamps it before the cast, because converting a float outside 0 to 255 to
// unsigned char is undefined. With a factor of 1.5, 100 becomes 150 and 200 stops at 255 instead
// of 300.
static unsigned char pulseChannel(unsigned char c)
{
    float v = c * glbPulseVal;
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return (unsigned char)(int)v;
}

void gfx_attrfore(ATTR_NAMES attr, unsigned char *rgb)
{
    KB_ASSERT(attr >= 0 && attr < NUM_ATTRS);
    const ATTR_DEF &def = glb_attrdefs[attr];
    rgb[0] = def.fg_r;
    rgb[1] = def.fg_g;
    rgb[2] = def.fg_b;
    if (def.flags & ATTRFLAG_PULSE) {
        for (int i = 0; i < 3; i++)
            rgb[i] = pulseChannel(rgb[i]);
        // Asking for the colour is enough to raise the flag, even if the caller then draws nothing
        // with it.
        glbPulseDrawn = true;
    }
}

// The pulse flag is not looked at here: a pulsing attribute keeps a steady background.
void gfx_attrback(ATTR_NAMES attr, unsigned char *rgb)
{
    KB_ASSERT(attr >= 0 && attr < NUM_ATTRS);
    const ATTR_DEF &def = glb_attrdefs[attr];
    rgb[0] = def.bg_r;
    rgb[1] = def.bg_g;
    rgb[2] = def.bg_b;
}

void gfx_claimInterfaceThread()
{
    glbInterfaceThread = std::this_thread::get_id();
}

void gfx_releaseInterfaceThread()
{
    glbInterfaceThread = std::thread::id();
}

bool gfx_isInterfaceThread()
{
    // One copy serves both comparisons, so a claim or release in between cannot mix two values.
    // The first comparison makes the answer false while no thread is claimed.
    std::thread::id ui = glbInterfaceThread;
    return ui != std::thread::id() && ui == std::this_thread::get_id();
}

void gfx_setScreenRedraw(void (*redraw)())
{
    glbScreenRedraw = redraw;
}

void gfx_redrawScreen()
{
    if (glbScreenRedraw)
        glbScreenRedraw();
}

bool gfx_isWindowClosed()
{
    return tcod_windowClosed();
}

int gfx_millis()
{
    // A clock that has been set replaces libtcod's time for callers of gfx_millis, including the
    // pulse and the joystick's repeats.
    return glbClock ? glbClock() : tcod_elapsedMilli();
}

void gfx_setClock(int (*now)())
{
    glbClock = now;
}

bool gfx_hasTestClock()
{
    return glbClock != nullptr;
}

void gfx_init()
{
    gfx_claimInterfaceThread();
    input_start();
    if (!glbPulseNoise)
        glbPulseNoise = new TCODNoise(1, 0.5f, 2.0f);
    glbJoyStick = nullptr;
    // The index must lie below the number of sticks: index 0 needs at least one. With too few, the
    // handle stays null and no message is printed.
    if (SDL_NumJoysticks() > glbJoyStickNum) {
        glbJoyStick = SDL_JoystickOpen(glbJoyStickNum);
        // A failed open is reported and the start goes on; cookJoyKeys returns 0 for the null
        // handle.
        if (!glbJoyStick)
            printf("Failed to open joystick %d!\n", glbJoyStickNum);
    }
}

void gfx_shutdown()
{
    input_stop();
    if (glbJoyStick && SDL_JoystickGetAttached(glbJoyStick))
        SDL_JoystickClose(glbJoyStick);
    // With the handle null, cookJoyKeys returns 0 from here on and a second shutdown has nothing
    // to close.
    glbJoyStick = nullptr;
}

void gfx_update()
{
    tcod_flush();
}

void gfx_updatepulsetime()
{
    if (!glbPulseNoise)
        return;
    // The time wraps each minute, which keeps the float small enough for fine steps: 61500 ms
    // becomes 1.5.
    float t = (gfx_millis() % 60000) / 1000.0f;
    // A turbulence of 0.25 gives a factor of 1.5. Cells already drawn keep their colour until they
    // are painted again with the new factor.
    glbPulseVal = 2 * glbPulseNoise->getTurbulence(&t, 6, TCOD_NOISE_WAVELET) + 1;
}

// Changes the character alone; the cell keeps both of its colours.
void gfx_printchar(int x, int y, unsigned char c)
{
    if (!onScreen(x, y) || !tcod_rootOpen())
        return;
    tcod_setChar(x, y, c);
}

void gfx_printchar(int x, int y, unsigned char c, ATTR_NAMES attr)
{
    if (!onScreen(x, y) || !tcod_rootOpen())
        return;
    unsigned char fore[3], back[3];
    // Resolved after the screen test, so a pulsing character that falls off the screen does not
    // ask for further frames.
    gfx_attrfore(attr, fore);
    gfx_attrback(attr, back);
    tcod_putCell(x, y, c, fore, back);
}

void gfx_printchar(int x, int y, unsigned char c, unsigned char r, unsigned char g, unsigned char b)
{
    gfx_printchar(x, y, c, r, g, b, 0, 0, 0);
}

void gfx_printchar(int x, int y, unsigned char c, unsigned char fr, unsigned char fg,
                   unsigned char fb, unsigned char br, unsigned char bg, unsigned char bb)
{
    if (!onScreen(x, y) || !tcod_rootOpen())
        return;
    const unsigned char fore[3] = {fr, fg, fb}, back[3] = {br, bg, bb};
    tcod_putCell(x, y, c, fore, back);
}

// Recolours the cell under whatever character stands there.
void gfx_printattr(int x, int y, ATTR_NAMES attr)
{
    gfx_printattrback(x, y, attr);
    gfx_printattrfore(x, y, attr);
}

void gfx_printattrfore(int x, int y, ATTR_NAMES attr)
{
    if (!onScreen(x, y) || !tcod_rootOpen())
        return;
    unsigned char rgb[3];
    gfx_attrfore(attr, rgb);
    tcod_setFore(x, y, rgb[0], rgb[1], rgb[2]);
}

void gfx_printattrback(int x, int y, ATTR_NAMES attr)
{
    if (!onScreen(x, y) || !tcod_rootOpen())
        return;
    unsigned char rgb[3];
    gfx_attrback(attr, rgb);
    tcod_setBack(x, y, rgb[0], rgb[1], rgb[2]);
}

void gfx_printback(int x, int y, unsigned char r, unsigned char g, unsigned char b)
{
    if (!onScreen(x, y) || !tcod_rootOpen())
        return;
    tcod_setBack(x, y, r, g, b);
}

void gfx_printfore(int x, int y, unsigned char r, unsigned char g, unsigned char b)
{
    if (!onScreen(x, y) || !tcod_rootOpen())
        return;
    tcod_setFore(x, y, r, g, b);
}

// White at t = 0, the colour's grey at t = 0.5, the colour itself at t = 1.
static TCODColor fadeColour(TCODColor c, float t)
{
    // At t = 0.5 both formulas give plain grey, so the two halves join without a jump. For (200,
    // 100, 0) the grey is 100: t = 0.25 gives 177 in each channel, t = 0.75 gives (150, 100, 50).
    int grey = (c.r + c.g + c.b) / 3;
    int ch[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; i++) {
        float v;
        if (t < 0.5f)
            v = grey * 2 * t + 255 * (1 - 2 * t);
        else
            v = ch[i] * (2 * t - 1) + grey * (2 - 2 * t);
        int iv = (int)v;
        // The clamp matters when t leaves 0 to 1: at t = 1.2 the blue of (200, 100, 0) works out
        // at -40 and is held at 0.
        ch[i] = iv < 0 ? 0 : (iv > 255 ? 255 : iv);
    }
    return TCODColor(ch[0], ch[1], ch[2]);
}

// With left 10 and width 5 the sides stand in columns 9 and 15. Both loops write the corners, and
// gfx_printchar drops the parts that fall off the screen.
void gfx_drawRing(int left, int top, int width, int height, unsigned char ch, ATTR_NAMES attr)
{
    for (int sy = top - 1; sy <= top + height; sy++) {
        gfx_printchar(left - 1, sy, ch, attr);
        gfx_printchar(left + width, sy, ch, attr);
    }
    for (int sx = left - 1; sx <= left + width; sx++) {
        gfx_printchar(sx, top - 1, ch, attr);
        gfx_printchar(sx, top + height, ch, attr);
    }
}

void gfx_fadefromwhite(int x, int y, float t)
{
    if (!onScreen(x, y) || !tcod_rootOpen())
        return;
    // The input is the cell as it stands in the console, so a second call fades the faded result.
    // An animation has to repaint the cell before each step.
    TCODColor fore = fadeColour(tcod_getFore(x, y), t);
    TCODColor back = fadeColour(tcod_getBack(x, y), t);
    tcod_setBack(x, y, back.r, back.g, back.b);
    tcod_setFore(x, y, fore.r, fore.g, fore.b);
}

void gfx_dim(int x, int y, float f)
{
    if (!onScreen(x, y) || !tcod_rootOpen())
        return;
    // Dimming accumulates in the same way: two calls with 0.5 on one painted frame leave about a
    // quarter of the brightness.
    TCODColor fore = tcod_getFore(x, y) * f;
    TCODColor back = tcod_getBack(x, y) * f;
    tcod_setBack(x, y, back.r, back.g, back.b);
    tcod_setFore(x, y, fore.r, fore.g, fore.b);
}

//
// Keys
//

int cookKey(TCOD_key_t key)
{
    switch (key.vk) {
    case TCODK_ESCAPE: return 27;
    case TCODK_BACKSPACE: return 8;
    case TCODK_TAB: return 9;
    case TCODK_ENTER:
    case TCODK_KPENTER: return 10;
    case TCODK_PAGEUP: return GFX_KEYPAGEUP;
    case TCODK_PAGEDOWN: return GFX_KEYPAGEDOWN;
    case TCODK_END: return GFX_KEYEND;
    case TCODK_HOME: return GFX_KEYHOME;
    case TCODK_UP: return GFX_KEYUP;
    case TCODK_LEFT: return GFX_KEYLEFT;
    case TCODK_RIGHT: return GFX_KEYRIGHT;
    case TCODK_DOWN: return GFX_KEYDOWN;
    // Insert gives the same code as the keypad's 0.
    case TCODK_INSERT: return '0';
    case TCODK_0:
    case TCODK_1:
    case TCODK_2:
    case TCODK_3:
    case TCODK_4:
    case TCODK_5:
    case TCODK_6:
    case TCODK_7:
    case TCODK_8:
    // Relies on libtcod numbering its digit keys consecutively: TCODK_7 lies 7 above TCODK_0 and
    // gives '7'. The keypad digits and function keys below use the same arithmetic.
    case TCODK_9: return '0' + (key.vk - TCODK_0);
    case TCODK_KP0:
    case TCODK_KP1:
    case TCODK_KP2:
    case TCODK_KP3:
    case TCODK_KP4:
    case TCODK_KP5:
    case TCODK_KP6:
    case TCODK_KP7:
    case TCODK_KP8:
    case TCODK_KP9: return '0' + (key.vk - TCODK_KP0);
    case TCODK_KPADD: return '+';
    case TCODK_KPSUB: return '-';
    case TCODK_KPDIV: return '/';
    case TCODK_KPMUL: return '*';
    case TCODK_KPDEC: return '.';
    case TCODK_F1:
    case TCODK_F2:
    case TCODK_F3:
    case TCODK_F4:
    case TCODK_F5:
    case TCODK_F6:
    case TCODK_F7:
    case TCODK_F8:
    case TCODK_F9:
    case TCODK_F10:
    case TCODK_F11:
    // F3 gives 265 + 2 = 267, which is GFX_KEYF3; the two enumerations must keep the same order.
    case TCODK_F12: return GFX_KEYF1 + (key.vk - TCODK_F1);
    case TCODK_SPACE: return ' ';
    case TCODK_CHAR:
        // Tested before the plain character, or Ctrl-P would come out as an ordinary p.
        if ((key.lctrl || key.rctrl) && (key.c == 'p' || key.c == 'P'))
            return GFX_KEYCTRLP;
        // The signed cast makes bytes above 127 negative, 233 becoming -23, so they cannot meet
        // the special codes from 257 up.
        return (signed char)key.c;
    case TCODK_TEXT: return (signed char)key.text[0];
    // Other keys, and TCODK_NONE from an empty read, count as no key.
    default: return 0;
    }
}

// Keys whose press SDL follows with the text it types.  For letters, digits and space that text
// is the character (with shift and caps lock applied, which the press alone does not show); the
// keypad's digits type the same whether NumLock is on or off, so their text is dropped.
static bool typesText(TCOD_keycode_t vk)
{
    return vk == TCODK_CHAR || vk == TCODK_SPACE || (vk >= TCODK_0 && vk <= TCODK_9);
}

static bool keypadTypesText(TCOD_keycode_t vk)
{
    // A range test on libtcod's enumeration, which places the keypad's operators and decimal key
    // after its digits.
    return vk >= TCODK_KP0 && vk <= TCODK_KPDEC;
}

static TCOD_key_t noKey()
{
    TCOD_key_t none;
    // All zero means TCODK_NONE with no modifiers, which cookKey turns into 0.
    std::memset(&none, 0, sizeof(none));
    return none;
}

// The typed text that follows a press in the queue is folded into it: a character key comes
// back as TCODK_CHAR with the character it typed.
static TCOD_key_t withTypedText(TCOD_key_t key)
{
    // Presses of other keys leave the queue untouched, so text that follows them is still read as
    // input of its own.
    if (!typesText(key.vk) && !keypadTypesText(key.vk))
        return key;
    INPUT_EVENT next;
    // Peeking first leaves an event of another kind in the queue for the next read.
    if (!input_pending() || !input_peek(next) || next.myKind != INPUT_KEY ||
        next.myKey.vk != TCODK_TEXT)
        return key;
    // The text is taken out even when it is not used. Left behind, a keypad 5 would arrive twice:
    // once as the press, once as TCODK_TEXT.
    input_pop(next);
    // Shift and the A key come back as 'A'. The modifier flags of the press are kept, which the
    // tests for Ctrl rely on.
    if (typesText(key.vk) && next.myKey.text[0]) {
        key.vk = TCODK_CHAR;
        key.c = next.myKey.text[0];
    }
    return key;
}

// The next queued input without waiting: a key press (TCODK_NONE for none), or, when mouse is
// set, a mouse input as its input code in mouseCode.  A close marks the window closed.
static TCOD_key_t readInput(bool mouse, int &mouseCode)
{
    mouseCode = 0;
    INPUT_EVENT event;
    // Unwanted events are consumed and the loop goes on to the next, so a run of mouse movement
    // cannot hide a key queued behind it.
    while (input_pop(event)) {
        switch (event.myKind) {
        case INPUT_QUIT: glbClosed = true; return noKey();
        case INPUT_KEY: return withTypedText(event.myKey);
        case INPUT_MOUSEMOVE:
        case INPUT_CLICK:
        case INPUT_WHEEL:
            // Skipped mouse input does not update the stored pointer cell either, so that cell can
            // lag behind while only keys are being read.
            if (!mouse)
                continue;
            if (event.myKind == INPUT_WHEEL) {
                mouseCode = event.myWheel > 0 ? GFX_KEYWHEELUP : GFX_KEYWHEELDOWN;
            } else {
                // Stored before the button is examined: a press of another button updates the cell
                // although it yields no code.
                glbMouseX = event.myX;
                glbMouseY = event.myY;
                if (event.myKind == INPUT_MOUSEMOVE)
                    mouseCode = GFX_KEYMOUSEMOVE;
                else if (event.myButton == SDL_BUTTON_LEFT)
                    mouseCode = GFX_KEYMOUSECLICK;
                else if (event.myButton == SDL_BUTTON_RIGHT)
                    mouseCode = GFX_KEYMOUSERIGHTCLICK;
                else
                    continue;
            }
            return noKey();
        }
    }
    return noKey();
}

static TCOD_key_t readKeyPress()
{
    int ignored;
    return readInput(false, ignored);
}

// Presents the frame when it changed, then sleeps until input comes or the next frame is due,
// and reads what came: a key code, a mouse code (when mouse is set) or 0.
static int pollInput(bool mouse)
{
    tcod_flush();
    // With input already queued the sleep is skipped and the event is handled at once.
    if (!input_pending())
        input_waitForInput();
    int mouseCode;
    int code = cookKey(readInput(mouse, mouseCode));
    // A mouse code comes with an empty key, so it must be returned before the zero key code sends
    // control on to the joystick.
    if (mouseCode)
        return mouseCode;
    if (!code)
        code = cookJoyKeys();
    return code;
}

int gfx_getKey(bool wait)
{
    // The first poll runs before the window is checked, so one read is made even when it is
    // closed. Without wait, 0 means that this single poll brought nothing.
    int code = pollInput(false);
    while (wait && !code && !tcod_windowClosed())
        code = pollInput(false);
    return code;
}

int gfx_getInput(bool wait)
{
    int code = pollInput(true);
    while (wait && !code && !tcod_windowClosed())
        code = pollInput(true);
    return code;
}

int gfx_mouseX()
{
    return glbMouseX;
}

int gfx_mouseY()
{
    return glbMouseY;
}

int gfx_awaitKeyRedrawing()
{
    while (!tcod_windowClosed()) {
        gfx_redrawScreen();
        // Waiting is left off so that control returns to the repaint after each poll; otherwise
        // the screen would stand still until a key came.
        int key = gfx_getKey(false);
        if (key)
            return key;
    }
    return 0;
}

void gfx_clearKeyBuf()
{
    tcod_flush();
    input_clear();
    INPUT_EVENT event;
    // A close that is still at the head of the queue after clearing is noted here. It is only
    // peeked at, so it stays queued.
    if (input_peek(event) && event.myKind == INPUT_QUIT)
        glbClosed = true;
    // One call gives at most one code, so the joystick is asked until it has nothing more to
    // report.
    while (cookJoyKeys())
        ;
}

// Turns the stick and its buttons into key codes, at most one per call, by comparing them with the
// state remembered in the statics. Each call moves that state on, so a code returned and ignored
// by the caller is lost until the repeat time has passed.
int cookJoyKeys()
{
    static const int sectorCodes[9] = {
        GFX_KEYHOME,  GFX_KEYUP,  GFX_KEYPAGEUP, GFX_KEYLEFT,     0,
        GFX_KEYRIGHT, GFX_KEYEND, GFX_KEYDOWN,   GFX_KEYPAGEDOWN,
    };
    static const int buttonCodes[16] = {
        'f', ' ', '+', '-', '/', '*', '/', '*', 'v', 'O', 0, 0, 0, 0, 0, 0,
    };
    // Sector 4 is the centre, so a stick at rest reports no change on the first call.
    static int lastSector = 4;
    static int sectorTime = 0;
    static bool sectorRepeating = false;
    static bool buttonDown[16] = {};
    static int buttonTime[16] = {};

    if (!glbJoyStick)
        return 0;
    SDL_JoystickUpdate();
    int numButtons = SDL_JoystickNumButtons(glbJoyStick);
    int now = gfx_millis();

    int ax = SDL_JoystickGetAxis(glbJoyStick, 0);
    int ay = SDL_JoystickGetAxis(glbJoyStick, 1);
    // Each axis falls into low, middle or high, with the middle reaching about halfway out. ax =
    // 20000 and ay = 0 give column 2, row 1, sector 5: GFX_KEYRIGHT.
    int col = ax < -16383 ? 0 : (ax > 16384 ? 2 : 1);
    int row = ay < -16383 ? 0 : (ay > 16384 ? 2 : 1);
    int sector = col + 3 * row;
    if (sector != lastSector) {
        lastSector = sector;
        sectorTime = now;
        sectorRepeating = false;
        // Returning to the centre has no code, so control falls through to the buttons.
        if (sectorCodes[sector])
            return sectorCodes[sector];
    } else {
        // With the default times a held direction reports at once, again at the first poll more
        // than 100 ms later, and then after gaps of more than 60 ms.
        int wait = sectorRepeating ? glbJoyRepeat : glbJoyDelay;
        if (now - sectorTime > wait) {
            // Counted from this poll and not from when the repeat was due, so a late poll gives
            // one repeat and no burst of them.
            sectorTime = now;
            sectorRepeating = true;
            if (sectorCodes[sector])
                return sectorCodes[sector];
        }
    }

    // The tables and the remembered state hold 16 buttons; any beyond that are ignored.
    if (numButtons > 16)
        numButtons = 16;
    for (int i = 0; i < numButtons; i++) {
        bool down = SDL_JoystickGetButton(glbJoyStick, i) != 0;
        if (down != buttonDown[i]) {
            // Recorded before a return can leave the loop. Buttons further on have not been
            // compared yet, so their changes are found by a later call if they still stand.
            buttonDown[i] = down;
            if (down) {
                buttonTime[i] = now;
                if (buttonCodes[i])
                    return buttonCodes[i];
            }
        } else if (down && now - buttonTime[i] > glbButtonRepeat) {
            buttonTime[i] = now;
            if (buttonCodes[i])
                return buttonCodes[i];
        }
    }
    return 0;
}

// Looks the key up in the table. On success the step is in dx and dy and key becomes 0, which
// tells the caller it was used up; on failure all three keep their values, so the key can be tried
// for something else.
bool gfx_cookDir(int &key, int &dx, int &dy, GFX_Cookdir mode)
{
    struct DIRKEY
    {
        int key;
        int dx, dy;
        int needs;
    };
    static const DIRKEY dirKeys[] = {
        // key             dx  dy  accepted when the mode has
        {'4', -1, 0, GFX_COOKDIR_HORIZ},
        {'h', -1, 0, GFX_COOKDIR_HORIZ},
        {GFX_KEYLEFT, -1, 0, GFX_COOKDIR_HORIZ},
        {'6', 1, 0, GFX_COOKDIR_HORIZ},
        {'l', 1, 0, GFX_COOKDIR_HORIZ},
        {GFX_KEYRIGHT, 1, 0, GFX_COOKDIR_HORIZ},
        {'8', 0, -1, GFX_COOKDIR_VERT},
        {'k', 0, -1, GFX_COOKDIR_VERT},
        {GFX_KEYUP, 0, -1, GFX_COOKDIR_VERT},
        {'2', 0, 1, GFX_COOKDIR_VERT},
        {'j', 0, 1, GFX_COOKDIR_VERT},
        {GFX_KEYDOWN, 0, 1, GFX_COOKDIR_VERT},
        {'7', -1, -1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {'y', -1, -1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {GFX_KEYHOME, -1, -1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {'9', 1, -1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {'u', 1, -1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {GFX_KEYPAGEUP, 1, -1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {'1', -1, 1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {'b', -1, 1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {GFX_KEYEND, -1, 1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {'3', 1, 1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {'n', 1, 1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {GFX_KEYPAGEDOWN, 1, 1, GFX_COOKDIR_HORIZ | GFX_COOKDIR_VERT},
        {'5', 0, 0, GFX_COOKDIR_STAY},
        {'.', 0, 0, GFX_COOKDIR_STAY},
        {' ', 0, 0, GFX_COOKDIR_STAY},
    };
    for (const DIRKEY &d : dirKeys) {
        if (d.key != key)
            continue;
        // Every needed bit must be present. The diagonal '7' needs 1 | 2 = 3; a mode of
        // GFX_COOKDIR_HORIZ gives 1 & 3 = 1 and the key is refused.
        if ((mode & d.needs) != d.needs)
            return false;
        dx = d.dx;
        dy = d.dy;
        key = 0;
        return true;
    }
    return false;
}

//
// String entry
//

static void drawTyped(int x, int y, ATTR_NAMES attr, const char *buf)
{
    // A negative row means that the text is edited without being shown.
    if (y < 0)
        return;
    for (int i = 0; buf[i]; i++)
        gfx_printchar(x + i, y, (unsigned char)buf[i], attr);
}

void gfx_getString(int x, int y, ATTR_NAMES attr, char *buf, int maxlen)
{
    if (maxlen <= 0)
        return;
    // Emptied first, so there is no offered answer. The result of the edit is dropped: the caller
    // sees the text in buf but not whether Enter or Escape ended it.
    buf[0] = 0;
    gfx_editString(x, y, attr, attr, buf, maxlen);
}

// The clipboard's text up to its first line break, printable characters only.
static std::string clipboardLine()
{
    std::string line;
    // SDL's clipboard belongs to its video subsystem, so without that the paste is empty.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
        return line;
    char *text = SDL_GetClipboardText();
    if (!text)
        return line;
    for (const char *p = text; *p && *p != '\n' && *p != '\r'; p++)
        if (*p >= 32 && *p < 127)
            line += *p;
    // SDL allocated the copy, so it has to go back through SDL_free.
    SDL_free(text);
    return line;
}

bool gfx_editString(int x, int y, ATTR_NAMES attr, ATTR_NAMES offeredAttr, char *buf, int maxlen)
{
    if (maxlen <= 0)
        return false;
    // The cell being typed into; it stops at the last one the buffer has room for, which each
    // further character then replaces.
    int last = maxlen - 2;
    // A buffer of one byte has room for the terminating zero alone, so there is nothing to edit.
    if (last < 0) {
        buf[0] = 0;
        return false;
    }
    // The search is bounded and the zero written afterwards, so text that fills the buffer without
    // a terminator is cut to fit.
    int n = (int)strnlen(buf, (size_t)maxlen - 1);
    buf[n] = 0;
    // Full text puts the cell on its last character: with maxlen 4 and "abc", n goes from 3 to 2.
    if (n > last)
        n = last;
    // The answer offered stands until a character is typed or pasted, which replaces it.
    bool offered = buf[0] != 0;
    while (!tcod_windowClosed()) {
        gfx_redrawScreen();
        // Drawn after the screen has been repainted, which would otherwise cover the text.
        drawTyped(x, y, offered ? offeredAttr : attr, buf);
        tcod_flush();
        if (!input_pending())
            input_waitForInput();
        TCOD_key_t key = readKeyPress();
        if (key.vk == TCODK_ENTER || key.vk == TCODK_KPENTER ||
            (key.vk == TCODK_CHAR && key.c == 10))
            return true;
        if (key.vk == TCODK_ESCAPE || (key.vk == TCODK_CHAR && key.c == 27))
            return false;
        if (key.vk == TCODK_BACKSPACE || (key.vk == TCODK_CHAR && key.c == 8)) {
            offered = false;
            // A character under the cell exists when the buffer is full; it is cleared and the
            // cell stays. From "abc" with maxlen 4, the first backspace leaves "ab" with n at 2,
            // the second "a" with n at 1.
            if (buf[n]) {
                buf[n] = 0;
            } else if (n > 0) {
                n--;
                buf[n] = 0;
            }
            // The blank removes the deleted character from the console; with no screen painter
            // set, nothing else would.
            if (y >= 0)
                gfx_printchar(x + n, y, ' ', attr);
            continue;
        }
        switch (key.vk) {
        case TCODK_PAGEUP:
        case TCODK_PAGEDOWN:
        case TCODK_HOME:
        case TCODK_END:
        case TCODK_UP:
        case TCODK_DOWN:
        case TCODK_LEFT:
        case TCODK_RIGHT:
        case TCODK_F1:
        case TCODK_F2:
        case TCODK_F3:
        case TCODK_F4:
        case TCODK_F5:
        case TCODK_F6:
        case TCODK_F7:
        case TCODK_F8:
        case TCODK_F9:
        case TCODK_F10:
        case TCODK_F11:
        case TCODK_F12: continue;
        default: break;
        }
        bool paste =
            key.vk == TCODK_CHAR && (key.c == 'v' || key.c == 'V') && (key.lctrl || key.rctrl);
        std::string typed;
        if (paste) {
            typed = clipboardLine();
        } else {
            int c = cookKey(key);
            // Reached when the key gives no code, so joystick buttons that stand for characters
            // can type too.
            if (!c)
                c = cookJoyKeys();
            // Direction codes from the stick lie above 255 and are refused here. Negative codes
            // pass and go back to their original byte in the cast below.
            if (c == 0 || c > 127)
                continue;
            typed = std::string(1, (char)c);
        }
        // Checked before the offered answer is dropped, so pasting an empty clipboard leaves it
        // standing.
        if (typed.empty())
            continue;
        if (offered) {
            offered = false;
            n = 0;
            buf[0] = 0;
        }
        // With maxlen 4 and "ab" in the buffer, pasting "xyz" gives "abx": n stays at 2, the cell
        // is now filled, and the loop ends. Typing d instead of pasting would then turn "abx" into
        // "abd".
        for (char c : typed) {
            // A paste stops where the room ends; a typed character replaces the last one.
            if (paste && buf[n])
                break;
            buf[n] = c;
            // n is at most maxlen - 2, so this zero lands inside the buffer and the text is
            // terminated after each character.
            buf[n + 1] = 0;
            if (n < last)
                n++;
        }
    }
    return false;
}
