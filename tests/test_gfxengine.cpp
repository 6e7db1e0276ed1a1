// The console layer, drawn into libtcod's root console on SDL's dummy video driver and read back
// cell by cell; keys are fed in as SDL events, the joystick is SDL's virtual one.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <string>
#include <thread>

#include <libtcod.hpp>

#include "ui/gfxengine.h"
#include "ui/input.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

// Milliseconds that fakeClock reports. It is shared by the tests and keeps its value from one to
// the next, and openConsole does not reset it, so a test that depends on the time sets it first.
int fakeNow = 0;
int fakeClock()
{
    return fakeNow;
}

// The console, with the test's clock: a key poll that finds nothing returns at once.
void openConsole()
{
    // The root console belongs to the whole process, so it is created on the first call only. The
    // clock is set on every call, because some tests finish by passing null to gfx_setClock.
    static bool open = false;
    if (!open) {
        TCODConsole::initRoot(80, 50, "Korbalund", false);
        open = true;
    }
    gfx_setClock(fakeClock);
}

// Reads back the cell as drawn. The readers take 0-based cells and the root is 80 by 50, so
// callers stay within x 0 to 79 and y 0 to 49.
TCODColor fore(int x, int y)
{
    return TCODConsole::root->getCharForeground(x, y);
}
TCODColor back(int x, int y)
{
    return TCODConsole::root->getCharBackground(x, y);
}
int glyph(int x, int y)
{
    return TCODConsole::root->getChar(x, y);
}

// Uses EXPECT for each channel, so a wrong colour reports every channel that differs; what tells
// apart the several checks made on one cell.
void expectColour(TCODColor c, int r, int g, int b, const char *what)
{
    EXPECT_EQ(c.r, r) << what;
    EXPECT_EQ(c.g, g) << what;
    EXPECT_EQ(c.b, b) << what;
}

// One key press as SDL delivers it: the press, then the text it types (if any), then the
// release.
void pressKey(SDL_Keycode sym, SDL_Scancode scan, const char *text)
{
    SDL_Event down;
    // Zeroing leaves the modifiers, repeat count and other unset fields at 0, so the event reads
    // as a plain first press.
    std::memset(&down, 0, sizeof(down));
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = sym;
    down.key.keysym.scancode = scan;
    SDL_PushEvent(&down);
    // Null stands for a key that types nothing, such as an arrow: the queue then holds just the
    // press and the release.
    if (text) {
        SDL_Event typed;
        std::memset(&typed, 0, sizeof(typed));
        typed.type = SDL_TEXTINPUT;
        std::snprintf(typed.text.text, sizeof(typed.text.text), "%s", text);
        SDL_PushEvent(&typed);
    }
    // Copied from the press so that both name the same key; only the type and the state differ.
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    SDL_PushEvent(&up);
}

// For a to z only: SDL keycodes of letters equal their lower-case ASCII codes and the letter
// scancodes run in alphabetical order, so 'c' gives SDL_SCANCODE_A + 2.
void pressLetter(char c)
{
    char text[2] = {c, 0};
    pressKey((SDL_Keycode)c, (SDL_Scancode)(SDL_SCANCODE_A + (c - 'a')), text);
}

TCOD_key_t tcodKey(TCOD_keycode_t vk, char c = 0)
{
    TCOD_key_t key;
    std::memset(&key, 0, sizeof(key));
    key.vk = vk;
    key.c = c;
    return key;
}

}  // namespace

// Compares the flag in both directions, so a row that gains the pulse fails just like one of the
// three that loses it. A few colour channels are then checked to catch shifted columns or rows.
TEST(AttrTable, OnlyPortalsAndFirePulse)
{
    for (int a = 0; a < NUM_ATTRS; a++) {
        bool pulses = (glb_attrdefs[a].flags & ATTRFLAG_PULSE) != 0;
        bool expected = a == ATTR_BLUEPORTAL || a == ATTR_ORANGEPORTAL || a == ATTR_FIRE;
        EXPECT_EQ(pulses, expected) << "attribute " << a;
    }
    const ATTR_DEF &hurt = glb_attrdefs[ATTR_HURT];
    EXPECT_EQ(hurt.bg_r, 0xFF);
    EXPECT_EQ(hurt.fg_r, 0);
    EXPECT_EQ(glb_attrdefs[ATTR_SILVER].fg_g, 0xC4);
}

TEST(GfxDraw, OffScreenDrawsNothing)
{
    openConsole();
    TCODConsole::root->clear();
    // Column 80 and row 50 are the first ones past the edge. Each axis is out of range alone
    // before both are, so a check that misses one side shows up.
    const int spots[][2] = {{80, 0}, {0, 50}, {-1, 0}, {0, -1}, {80, 50}, {-5, -5}};
    for (const auto &s : spots) {
        gfx_printchar(s[0], s[1], 'X', ATTR_HURT);
        gfx_printchar(s[0], s[1], 'Y');
        gfx_printattr(s[0], s[1], ATTR_INVERSE);
        // A factor of 0 turns a cell white, so a fade that reached the screen would break the
        // black background checked below.
        gfx_fadefromwhite(s[0], s[1], 0);
    }
    // The whole screen is scanned because a stray write can land far from its target: in a
    // row-by-row layout, (80, 0) would wrap to (0, 1).
    for (int y = 0; y < 50; y++) {
        for (int x = 0; x < 80; x++) {
            ASSERT_EQ(glyph(x, y), ' ') << x << "," << y;
            TCODColor b = back(x, y);
            ASSERT_TRUE(b.r == 0 && b.g == 0 && b.b == 0) << x << "," << y;
        }
    }
}

TEST(GfxDraw, AttributesSetColoursAndPulseClamps)
{
    openConsole();
    struct CASE
    {
        float pulse;
        int r, g, b;
    };
    // ATTR_FIRE's foreground is C0 80 40.
    const CASE cases[] = {
        {1.0f, 0xC0, 0x80, 0x40},
        {0.5f, 0x60, 0x40, 0x20},
        {2.5f, 255, 255, 160},
        {-1.0f, 0, 0, 0},
    };
    // Each channel is multiplied by the pulse and then held to 0..255. With 2.5, C0 80 40 (192,
    // 128, 64) becomes 480, 320 and 160, drawn as 255, 255, 160; with -1 everything stops at 0.
    for (const CASE &c : cases) {
        glbPulseVal = c.pulse;
        gfx_printchar(3, 4, '&', ATTR_FIRE);
        EXPECT_EQ(glyph(3, 4), '&');
        expectColour(fore(3, 4), c.r, c.g, c.b, "pulsed foreground");
        expectColour(back(3, 4), 0, 0, 0, "background never pulses");
    }
    // A pulse other than 1 shows that this attribute's background is not scaled. The foreground
    // expected below is black because the last case, with pulse -1, left it so.
    glbPulseVal = 2.0f;
    gfx_printattrback(3, 4, ATTR_MEDITATE);
    expectColour(back(3, 4), 0x40, 0xC4, 0xFF, "background only");
    expectColour(fore(3, 4), 0, 0, 0, "foreground kept");
    // The pulse is a global that scales later drawing, so it goes back to neutral.
    glbPulseVal = 1.0f;

    gfx_printchar(5, 5, 'a', ATTR_HURT);
    // The overload without colours replaces the glyph alone, so the red background set by
    // ATTR_HURT must survive.
    gfx_printchar(5, 5, 'b');
    EXPECT_EQ(glyph(5, 5), 'b');
    expectColour(back(5, 5), 0xFF, 0, 0, "plain character keeps colours");

    gfx_printchar(6, 6, 'c', 10, 20, 30);
    expectColour(fore(6, 6), 10, 20, 30, "explicit foreground");
    expectColour(back(6, 6), 0, 0, 0, "black background");
}

// The fade has two halves: from white to the cell's grey as t goes from 0 to 0.5, and then on to
// its own colours at 1. At 0.25 the grey and white weigh half each, so 40 gives 147.5, cut to 147,
// and 20 gives 137.
TEST(GfxDraw, FadeFromWhite)
{
    openConsole();
    struct CASE
    {
        float t;
        int fore, back;  // every channel
    };
    // A cell with foreground (90, 30, 0) (grey 40) and background (0, 0, 60) (grey 20).
    const CASE cases[] = {
        {0.0f, 255, 255},
        {0.5f, 40, 20},
        {0.25f, (int)(40 * 0.5f + 255 * 0.5f), (int)(20 * 0.5f + 255 * 0.5f)},
    };
    for (const CASE &c : cases) {
        // Redrawn for every case because the fade overwrites the cell's colours; without this the
        // second case would start from the white left by the first.
        gfx_printchar(10, 10, 'x', 90, 30, 0, 0, 0, 60);
        gfx_fadefromwhite(10, 10, c.t);
        expectColour(fore(10, 10), c.fore, c.fore, c.fore, "faded foreground");
        expectColour(back(10, 10), c.back, c.back, c.back, "faded background");
        EXPECT_EQ(glyph(10, 10), 'x');
    }
    gfx_printchar(10, 10, 'x', 90, 30, 0, 0, 0, 60);
    gfx_fadefromwhite(10, 10, 1.0f);
    expectColour(fore(10, 10), 90, 30, 0, "t = 1 leaves the cell");
    expectColour(back(10, 10), 0, 0, 60, "t = 1 leaves the cell");
}

TEST(GfxKeys, CookKeyTable)
{
    struct CASE
    {
        TCOD_key_t key;
        int code;
    };
    // A TCODK_TEXT key carries its character in the text field, not in c, so it cannot be built by
    // tcodKey alone.
    TCOD_key_t text = tcodKey(TCODK_TEXT);
    text.text[0] = 'Q';
    const CASE cases[] = {
        {tcodKey(TCODK_ESCAPE), 27},
        {tcodKey(TCODK_BACKSPACE), 8},
        {tcodKey(TCODK_TAB), 9},
        {tcodKey(TCODK_ENTER), 10},
        {tcodKey(TCODK_KPENTER), 10},
        {tcodKey(TCODK_INSERT), '0'},
        {tcodKey(TCODK_3), '3'},
        {tcodKey(TCODK_KP3), '3'},
        {tcodKey(TCODK_KP0), '0'},
        {tcodKey(TCODK_KPMUL), '*'},
        {tcodKey(TCODK_KPDEC), '.'},
        {tcodKey(TCODK_HOME), GFX_KEYHOME},
        {tcodKey(TCODK_PAGEDOWN), GFX_KEYPAGEDOWN},
        {tcodKey(TCODK_F1), GFX_KEYF1},
        {tcodKey(TCODK_F12), GFX_KEYF12},
        {tcodKey(TCODK_SPACE), ' '},
        {tcodKey(TCODK_CHAR, 'x'), 'x'},
        {tcodKey(TCODK_CHAR, 0), 0},
        {tcodKey(TCODK_CHAR, (char)0xE9), -23},
        {text, 'Q'},
        {tcodKey(TCODK_SHIFT), 0},
        {tcodKey(TCODK_DELETE), 0},
        {tcodKey(TCODK_NUMLOCK), 0},
        {tcodKey(TCODK_NONE), 0},
    };
    // A key without a code of its own gives 0, the same value as no key. The 0xE9 row expects -23,
    // which holds where char is signed: the byte is sign-extended, not widened to 233.
    for (const CASE &c : cases)
        EXPECT_EQ(cookKey(c.key), c.code) << "libtcod key " << c.key.vk;
}

TEST(GfxKeys, CookDirByMode)
{
    struct CASE
    {
        int key;
        GFX_Cookdir mode;
        // Needed beside dx and dy, since a space or '.' is a valid direction with a step of (0,
        // 0), while a refused key gives no step.
        bool cooked;
        int dx, dy;
    };
    const CASE cases[] = {
        {'h', GFX_COOKDIR_ALL, true, -1, 0},   {GFX_KEYRIGHT, GFX_COOKDIR_ALL, true, 1, 0},
        {'k', GFX_COOKDIR_ALL, true, 0, -1},   {'2', GFX_COOKDIR_ALL, true, 0, 1},
        {'y', GFX_COOKDIR_ALL, true, -1, -1},  {GFX_KEYPAGEUP, GFX_COOKDIR_ALL, true, 1, -1},
        {'b', GFX_COOKDIR_ALL, true, -1, 1},   {'3', GFX_COOKDIR_ALL, true, 1, 1},
        {' ', GFX_COOKDIR_ALL, true, 0, 0},    {'.', GFX_COOKDIR_ALL, true, 0, 0},
        {'8', GFX_COOKDIR_VERT, true, 0, -1},  {'j', GFX_COOKDIR_VERT, true, 0, 1},
        {'h', GFX_COOKDIR_VERT, false, 0, 0},  {'y', GFX_COOKDIR_VERT, false, 0, 0},
        {'5', GFX_COOKDIR_VERT, false, 0, 0},  {'l', GFX_COOKDIR_HORIZ, true, 1, 0},
        {'k', GFX_COOKDIR_HORIZ, false, 0, 0}, {'x', GFX_COOKDIR_ALL, false, 0, 0},
    };
    for (const CASE &c : cases) {
        // 99 is no possible step, so it shows whether the outputs were written. A cooked key is
        // consumed by being set to 0; a refused one must leave all three arguments as they were,
        // for the caller to interpret otherwise.
        int key = c.key, dx = 99, dy = 99;
        bool cooked = gfx_cookDir(key, dx, dy, c.mode);
        EXPECT_EQ(cooked, c.cooked) << "key " << c.key;
        if (c.cooked) {
            EXPECT_EQ(key, 0);
            EXPECT_EQ(dx, c.dx) << "key " << c.key;
            EXPECT_EQ(dy, c.dy) << "key " << c.key;
        } else {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(dx, 99);
            EXPECT_EQ(dy, 99);
        }
    }
}

TEST(GfxKeys, KeysFromTheWindow)
{
    openConsole();
    // The event queue outlives each test, so keys left by an earlier one would be read first.
    gfx_clearKeyBuf();
    struct CASE
    {
        SDL_Keycode sym;
        SDL_Scancode scan;
        const char *text;
        int code;
    };
    // Shifted keys take their typed text; the keypad types its digit with NumLock on or off.
    const CASE cases[] = {
        {SDLK_o, SDL_SCANCODE_O, "O", 'O'},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, "?", '?'},
        {SDLK_1, SDL_SCANCODE_1, "!", '!'},
        {SDLK_5, SDL_SCANCODE_5, "5", '5'},
        {SDLK_KP_8, SDL_SCANCODE_KP_8, "8", '8'},
        {SDLK_KP_8, SDL_SCANCODE_KP_8, nullptr, '8'},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, nullptr, '5'},
        {SDLK_UP, SDL_SCANCODE_UP, nullptr, GFX_KEYUP},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, nullptr, '0'},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, nullptr, 27},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, " ", ' '},
    };
    for (const CASE &c : cases) {
        pressKey(c.sym, c.scan, c.text);
        EXPECT_EQ(gfx_getKey(false), c.code) << "key " << c.sym;
        // The second read meets what is left of the press, its typed text or release, and neither
        // may count as another key.
        EXPECT_EQ(gfx_getKey(false), 0) << "one press gives one key: " << c.sym;
    }

    // A press read ahead while looking for typed text is not lost.
    pressKey(SDLK_KP_4, SDL_SCANCODE_KP_4, nullptr);
    pressKey(SDLK_KP_6, SDL_SCANCODE_KP_6, nullptr);
    EXPECT_EQ(gfx_getKey(false), '4');
    EXPECT_EQ(gfx_getKey(false), '6');
    EXPECT_EQ(gfx_getKey(false), 0);

    // Discarding goes past the releases queued between presses.
    pressKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, nullptr);
    EXPECT_EQ(gfx_getKey(false), 27);
    // The two letters queue six events: press, text and release for each. A clear that stopped at
    // the first release would leave 'b' to be read.
    pressLetter('a');
    pressLetter('b');
    gfx_clearKeyBuf();
    EXPECT_EQ(gfx_getKey(false), 0);
}

TEST(GfxKeys, StringEntry)
{
    openConsole();
    gfx_clearKeyBuf();
    // All keys are queued before the call, because the entry reads on until Enter or Escape ends
    // it.
    for (char c : std::string("abcde"))
        pressLetter(c);
    pressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, nullptr);
    // Filled with 'z' and no terminator, so the string check passes only if the entry writes its
    // own. Of the 4 bytes one is for the terminator, leaving 3 characters; once full, a new letter
    // replaces the last: "abc", "abd", "abe".
    char buf[4] = {'z', 'z', 'z', 'z'};
    gfx_getString(2, 3, ATTR_WHITE, buf, 4);
    EXPECT_STREQ(buf, "abe");
    // The third character stands two cells right of the starting column 2, so the screen must show
    // the replacement too.
    EXPECT_EQ(glyph(4, 3), 'e');

    // Backspace, arrows ignored, escape keeps what was typed.
    pressLetter('x');
    pressLetter('y');
    pressKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, nullptr);
    pressKey(SDLK_LEFT, SDL_SCANCODE_LEFT, nullptr);
    pressKey(SDLK_F3, SDL_SCANCODE_F3, nullptr);
    // By now "xy" has lost its y to the backspace, and Left and F3 have added nothing, so the
    // result is "xz".
    pressLetter('z');
    pressKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, nullptr);
    char word[10];
    gfx_getString(2, 3, ATTR_WHITE, word, 10);
    EXPECT_STREQ(word, "xz");

    // Off the screen the entry still works blind.
    pressLetter('q');
    pressKey(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, nullptr);
    gfx_getString(0, -1, ATTR_WHITE, word, 10);
    EXPECT_STREQ(word, "q");

    // A buffer of one byte has room for the terminator alone, so the typed letter must be dropped
    // rather than written past the end.
    char tiny[1] = {'z'};
    pressLetter('q');
    pressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, nullptr);
    gfx_getString(0, 0, ATTR_WHITE, tiny, 1);
    EXPECT_EQ(tiny[0], 0);
    gfx_clearKeyBuf();
}

// With a test's clock the waits of the screen never sleep: an hour's wait ends at once (slept,
// it would outlast the test's time limit), having taken the input that came.
TEST(GfxWaits, WaitsOnATestClockEndWithoutSleeping)
{
    openConsole();
    gfx_clearKeyBuf();
    fakeNow = 5000;
    const int hour = 3600 * 1000;
    input_waitForChange(hour);
    input_frameDueIn(hour);
    input_waitForInput();
    // None of the three waits may invent a key when no input came.
    EXPECT_EQ(gfx_getKey(false), 0);

    pressLetter('a');
    // The wait may take the press off SDL's queue, but it has to keep it for the next gfx_getKey.
    input_waitForChange(hour);
    EXPECT_EQ(gfx_getKey(false), 'a');
}

// An engine wake-up taken by a pump between two waits still ends the next wait.  Lost, the
// wait would last its whole hour (the test's time limit would end it).
TEST(GfxWaits, AWakeUpTakenByAPumpEndsTheNextWait)
{
    openConsole();
    gfx_clearKeyBuf();
    // Takes the test's clock away: with it set, waits end at once and a lost wake-up would go
    // unnoticed.
    gfx_setClock(nullptr);
    input_frameDrawn();
    input_start();
    input_wakeInterface();
    // Takes the wake-up before the wait begins, so the wait can end early only if the pump has
    // remembered it.
    input_pump();
    int before = gfx_millis();
    input_waitForChange(3600 * 1000);
    EXPECT_LT(gfx_millis() - before, 3600 * 1000);
    input_stop();
    gfx_setClock(fakeClock);
}

TEST(GfxJoystick, StickAndButtonRepeats)
{
    openConsole();
    // The dummy window never has the focus, without which SDL drops stick motion.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // Two axes, sixteen buttons and no hats; the table below relies on button numbers up to 12.
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 16, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    // Set before gfx_init, which is expected to open the stick with this number.
    glbJoyStickNum = device;
    gfx_setClock(fakeClock);
    fakeNow = 1000;
    gfx_init();
    ASSERT_NE(glbJoyStick, nullptr);

    // Axis 0 is x and axis 1 is y, with positive y pointing down. Axes run from -32768 to 32767,
    // so 30000 is a firm push.
    auto stick = [](int x, int y) {
        SDL_JoystickSetVirtualAxis(glbJoyStick, 0, (Sint16)x);
        SDL_JoystickSetVirtualAxis(glbJoyStick, 1, (Sint16)y);
    };
    auto button = [](int b, bool down) {
        SDL_JoystickSetVirtualButton(glbJoyStick, b, down ? 1 : 0);
    };

    // The rows form one timeline: the repeat timers carry over from row to row, so order and times
    // matter. A held stick repeats after more than 100 ms (1000 to 1101), then after more than 60
    // (1162, 1223). A new direction counts at once, as at 1230, only 7 ms after the last repeat.
    struct STEP
    {
        int at;    // ms
        int x, y;  // stick
        int b;     // button held, -1 none
        int code;
    };
    const STEP steps[] = {
        {1000, 30000, 0, -1, GFX_KEYRIGHT},  // at once
        {1050, 30000, 0, -1, 0},
        {1100, 30000, 0, -1, 0},  // exactly the delay is not yet more
        {1101, 30000, 0, -1, GFX_KEYRIGHT},
        {1161, 30000, 0, -1, 0},
        {1162, 30000, 0, -1, GFX_KEYRIGHT},  // then every 60 ms or so
        {1223, 30000, 0, -1, GFX_KEYRIGHT},
        {1230, -30000, -30000, -1, GFX_KEYHOME},
        {1240, 0, 30000, -1, GFX_KEYDOWN},
        {1250, 0, 0, -1, 0},  // centred: nothing
        {1400, 0, 0, -1, 0},
        {1500, 0, 0, 0, 'f'},  // a button at once
        {1700, 0, 0, 0, 0},
        {1800, 0, 0, 0, 0},
        {1801, 0, 0, 0, 'f'},  // again after more than 300 ms
        {2102, 0, 0, 0, 'f'},
        {2110, 0, 0, -1, 0},  // released
        {2120, 0, 0, 9, 'O'},
        {2130, 0, 0, 12, 0},  // a button without a key
    };
    for (const STEP &s : steps) {
        fakeNow = s.at;
        stick(s.x, s.y);
        // Sets all sixteen buttons on each step, so the one held in the step before is released.
        for (int b = 0; b < 16; b++)
            button(b, b == s.b);
        EXPECT_EQ(cookJoyKeys(), s.code) << "at " << s.at << " ms";
    }

    // The stick's keys are the ones the direction cooking reads.
    fakeNow = 3000;
    stick(-30000, 30000);
    int key = gfx_getKey(false);
    int dx = 0, dy = 0;
    EXPECT_TRUE(gfx_cookDir(key, dx, dy, GFX_COOKDIR_ALL));
    EXPECT_EQ(dx, -1);
    EXPECT_EQ(dy, 1);
    // Centres the stick and polls once more, so the held direction is over before the shutdown.
    stick(0, 0);
    fakeNow = 3010;
    cookJoyKeys();

    gfx_shutdown();
    EXPECT_EQ(glbJoyStick, nullptr);
    // Polling stays valid without a stick and gives no key.
    EXPECT_EQ(cookJoyKeys(), 0);
    SDL_JoystickDetachVirtual(device);
    gfx_setClock(nullptr);
}

TEST(GfxPulse, FactorFollowsTheNoise)
{
    openConsole();
    gfx_init();
    gfx_setClock(fakeClock);
    float lo = 1e9f, hi = -1e9f;
    // Samples one whole minute, 240 readings at 250 ms steps, to find the range of the factor.
    for (int ms = 0; ms < 60000; ms += 250) {
        fakeNow = ms;
        gfx_updatepulsetime();
        ASSERT_TRUE(std::isfinite(glbPulseVal)) << ms;
        lo = std::min(lo, glbPulseVal);
        hi = std::max(hi, glbPulseVal);
    }
    EXPECT_LT(lo, hi) << "the pulse throbs";
    // 61250 and 1250 lie exactly 60000 ms apart, so they must fall on the same point of the
    // pattern.
    fakeNow = 60000 + 1250;
    gfx_updatepulsetime();
    float wrapped = glbPulseVal;
    fakeNow = 1250;
    gfx_updatepulsetime();
    EXPECT_FLOAT_EQ(wrapped, glbPulseVal) << "the pattern repeats every minute";
    gfx_setClock(nullptr);
    glbPulseVal = 1.0f;
}

TEST(GfxThreads, OnlyTheClaimingThreadIsTheInterface)
{
    gfx_claimInterfaceThread();
    EXPECT_TRUE(gfx_isInterfaceThread());
    // Starts as true, so a false at the end shows that the thread really ran and stored its
    // answer. The join has to come before the read, since the thread writes this variable by
    // reference.
    bool other = true;
    std::thread t([&] { other = gfx_isInterfaceThread(); });
    t.join();
    EXPECT_FALSE(other);
}

#pragma GCC diagnostic pop
