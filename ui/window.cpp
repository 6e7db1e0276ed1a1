#include "ui/window.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

#include <libtcod.hpp>

#include "ui/config.h"
#include "ui/font.h"

#ifdef KORBALUND_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

// Takes the tallest cell that fits the height, within the limits, then lowers it until all columns
// fit the width too. At the smallest height it stops even if the console is still too wide;
// window_consoleRect then scales it down.
WINDOW_CELL window_cellForArea(int width, int height)
{
    int h = height / WINDOW_ROWS;
    if (h > WINDOW_MAXCELLHEIGHT)
        h = WINDOW_MAXCELLHEIGHT;
    if (h < WINDOW_MINCELLHEIGHT)
        h = WINDOW_MINCELLHEIGHT;
    // The width follows from the height, so the letters keep their shape: a height of 20 gives
    // 11.6, rounded to 12.
    auto widthFor = [](int cellHeight) { return (int)std::lround(0.58 * cellHeight); };
    while (h > WINDOW_MINCELLHEIGHT && WINDOW_COLUMNS * widthFor(h) > width)
        h--;
    return WINDOW_CELL{widthFor(h), h};
}

// Centres the console in the window and shrinks it, keeping its proportions, only when it does not
// fit. A console of 960 by 600 lies at (120, 50) in a window of 1200 by 700; in one of 480 by 600
// it is halved to 480 by 300 and lies at (0, 150).
WINDOW_RECT window_consoleRect(int windowWidth, int windowHeight, WINDOW_CELL cell)
{
    int w = WINDOW_COLUMNS * cell.myWidth, h = WINDOW_ROWS * cell.myHeight;
    if (w > windowWidth || h > windowHeight) {
        float scale = std::min((float)windowWidth / (float)w, (float)windowHeight / (float)h);
        w = (int)(w * scale);
        h = (int)(h * scale);
    }
    return WINDOW_RECT{(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

WINDOW_CELL window_smallestCell()
{
    return window_cellForArea(0, 0);
}

int window_minimumWidth()
{
    return WINDOW_COLUMNS * window_smallestCell().myWidth;
}

int window_minimumHeight()
{
    return WINDOW_ROWS * window_smallestCell().myHeight;
}

bool window_isRememberable(int width, int height)
{
    return width >= window_minimumWidth() && height >= window_minimumHeight();
}

bool window_pixelToCell(int windowWidth, int windowHeight, WINDOW_CELL cell, int px, int py,
                        int &cx, int &cy)
{
    WINDOW_RECT r = window_consoleRect(windowWidth, windowHeight, cell);
    if (r.myWidth <= 0 || r.myHeight <= 0 || px < r.myX || py < r.myY || px >= r.myX + r.myWidth ||
        py >= r.myY + r.myHeight)
        return false;
    cx = (int)((long)(px - r.myX) * WINDOW_COLUMNS / r.myWidth);
    cy = (int)((long)(py - r.myY) * WINDOW_ROWS / r.myHeight);
    return true;
}

namespace
{

bool theOpen = false;
WINDOW_CELL theCell = {FONT_CELL_WIDTH, FONT_CELL_HEIGHT};
bool theFullScreen = false;
// Full screen made by covering the screen with the window (no window manager to ask).
bool theCoverScreen = false;
// The window as it was before full screen, to put it back.
int theRestoreX = 0, theRestoreY = 0, theRestoreW = 0, theRestoreH = 0;
// The last size the game gave the window itself, which is not the player's choice.
int theOwnW = 0, theOwnH = 0;
bool theForcePresent = true;
std::vector<TCOD_ConsoleTile> thePresented;
uint8_t thePresentedFade = 255;
TCOD_ViewportOptions *theViewport = nullptr;
bool theAccelerationAsked = false;
bool theFirstPresentTold = false;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

SDL_Window *sdlWindow()
{
    return theOpen ? TCOD_sys_get_sdl_window() : nullptr;
}

// The window's drawable pixels (which differ from its size on a high-density screen).
void drawableSize(int &w, int &h)
{
    SDL_Window *window = sdlWindow();
    w = h = 0;
    if (!window)
        return;
    SDL_Renderer *renderer = TCOD_sys_get_sdl_renderer();
    // The window's own size stands in when there is no renderer or it cannot tell its output size.
    // Without a window both stay 0, which callers take as unknown.
    if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0)
        SDL_GetWindowSize(window, &w, &h);
}

void useCell(WINDOW_CELL cell)
{
    if (cell.myWidth == theCell.myWidth && cell.myHeight == theCell.myHeight)
        return;
    // theCell changes only if the font loads. After a failure the old font and old cell stay
    // paired, so the mouse still maps to the cells on the screen.
    if (font_load(FONT_DEFAULT_PATH, cell.myWidth, cell.myHeight))
        theCell = cell;
    theForcePresent = true;
}

void fitToWindow()
{
    int w, h;
    drawableSize(w, h);
    // A size of 0 says nothing about the room available, so the current font is kept.
    if (w > 0 && h > 0)
        useCell(window_cellForArea(w, h));
    theForcePresent = true;
}

// Whether a window manager runs to carry out a full-screen request; on X11 it says so on the
// root window, elsewhere one is taken to run.
bool windowManagerRuns(SDL_Window *window)
{
#ifdef KORBALUND_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display *display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0)
        return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    int rc = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                AnyPropertyType, &type, &format, &count, &after, &data);
    bool found = rc == Success && data && count > 0;
    if (data)
        XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

#ifdef KORBALUND_HAVE_X11
int (*thePreviousXErrorHandler)(Display *, XErrorEvent *) = nullptr;

// The engine wakes the window through SDL, which sends its own window an event on a connection
// of its own; when that event reaches the X server only after the window was closed on the
// main connection, the server answers "BadWindow", which Xlib's default handler would turn
// into an exit with status 1 after the game was saved.  That one answer is harmless.
int ignoreWakeUpsOfAClosedWindow(Display *display, XErrorEvent *error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return thePreviousXErrorHandler ? thePreviousXErrorHandler(display, error) : 0;
}
#endif

// Set before SDL starts on X11: SDL hands the errors it does not expect on to the handler it
// found, and puts that one back when it ends, when the last answers come in.
void quietWakeUpsOfAClosedWindow()
{
#ifdef KORBALUND_HAVE_X11
    if (!thePreviousXErrorHandler)
        thePreviousXErrorHandler = XSetErrorHandler(ignoreWakeUpsOfAClosedWindow);
#endif
}

// With KORBALUND_STAMP set: when the first frame was presented, on the monotonic clock (to set
// against a watcher's time of the exec) and after the process began (to 10 ms, as the kernel
// counts it).
void tellFirstPresent()
{
    if (theFirstPresentTold)
        return;
    theFirstPresentTold = true;
    const char *asked = std::getenv("KORBALUND_STAMP");
    if (!asked || !*asked)
        return;
    struct timespec now, boot;
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_BOOTTIME, &boot);
    double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    double sinceStart = -1;
    if (FILE *f = std::fopen("/proc/self/stat", "r")) {
        char text[1024];
        size_t n = std::fread(text, 1, sizeof(text) - 1, f);
        std::fclose(f);
        text[n] = '\0';
        // Field 22, the start time in clock ticks since boot, counted after the name's ")".
        const char *p = std::strrchr(text, ')');
        for (int field = 2; p && field < 22; field++)
            p = std::strchr(p + 1, ' ');
        long ticks = sysconf(_SC_CLK_TCK);
        if (p && ticks > 0) {
            double started = std::strtod(p + 1, nullptr) * 1000.0 / (double)ticks;
            sinceStart = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6 - started;
        }
    }
    std::fprintf(stderr,
                 "korbalund: first frame presented at %.3f ms on the monotonic clock, "
                 "%.0f ms after the program started\n",
                 nowMs, sinceStart);
}

void setOwnSize(int w, int h)
{
    // Noted before the window is resized, so that window_handleEvent can recognise the size event
    // this causes and not save it as the player's choice.
    theOwnW = w;
    theOwnH = h;
    SDL_SetWindowSize(sdlWindow(), w, h);
}

#pragma GCC diagnostic pop

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void window_askAccelerated()
{
    theAccelerationAsked = true;
}

bool window_isAccelerated()
{
    return theAccelerationAsked || (glbConfig && glbConfig->myAccelerated);
}

void window_open(bool fullScreen)
{
    // The hints are read when the console makes its renderer; libtcod's own parameters name no
    // render driver.
    if (!window_isAccelerated()) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    quietWakeUpsOfAClosedWindow();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Rect usable = {0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        SDL_GetDisplayBounds(0, &usable);
    int areaW = usable.w - WINDOW_FRAMEWIDTH, areaH = usable.h - WINDOW_FRAMEHEIGHT;
    int savedW = glbConfig ? glbConfig->myWindowWidth : 0;
    int savedH = glbConfig ? glbConfig->myWindowHeight : 0;
    bool useSaved = window_isRememberable(savedW, savedH) && savedW <= areaW && savedH <= areaH;
    // A size below the smallest window (an earlier game kept any) is forgotten; one too large
    // for this screen is kept for a larger one.
    if (glbConfig && (savedW > 0 || savedH > 0) && !window_isRememberable(savedW, savedH)) {
        glbConfig->myWindowWidth = 0;
        glbConfig->myWindowHeight = 0;
    }
    WINDOW_CELL cell = {FONT_CELL_WIDTH, FONT_CELL_HEIGHT};
    if (usable.w > 0 && usable.h > 0)
        cell = window_cellForArea(useSaved ? savedW : areaW, useSaved ? savedH : areaH);

    if (font_load(FONT_DEFAULT_PATH, cell.myWidth, cell.myHeight))
        theCell = cell;
    else
        std::fprintf(stderr, "Could not load the font %s; using the built-in one.\n",
                     FONT_DEFAULT_PATH);
    TCODConsole::initRoot(WINDOW_COLUMNS, WINDOW_ROWS, "Korbalund", false, TCOD_RENDERER_SDL2);
    theOpen = TCODConsole::root && TCODConsole::root->getWidth() > 0;
    TCOD_sys_set_fps(0);
    if (!theViewport) {
        theViewport = TCOD_viewport_new();
        theViewport->keep_aspect = true;
        theViewport->integer_scaling = true;
        theViewport->clear_color = TCOD_ColorRGBA{0, 0, 0, 255};
        theViewport->align_x = 0.5f;
        theViewport->align_y = 0.5f;
    }
    SDL_Window *window = sdlWindow();
    if (!window)
        return;
    SDL_SetWindowResizable(window, SDL_TRUE);
    SDL_SetWindowMinimumSize(window, window_minimumWidth(), window_minimumHeight());
    int w, h;
    SDL_GetWindowSize(window, &w, &h);
    if (useSaved) {
        w = savedW;
        h = savedH;
    }
    setOwnSize(w, h);
    if (usable.w > 0)
        SDL_SetWindowPosition(window, usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2);
    fitToWindow();
    if (fullScreen)
        window_setFullScreen(true);
}

bool window_isOpen()
{
    return theOpen;
}

void window_setFullScreen(bool on)
{
    SDL_Window *window = sdlWindow();
    if (!window || on == theFullScreen)
        return;
    if (on) {
        // Position and size must be read before anything changes them, as they are what leaving
        // full screen puts back.
        SDL_GetWindowPosition(window, &theRestoreX, &theRestoreY);
        SDL_GetWindowSize(window, &theRestoreW, &theRestoreH);
        // Set before the window changes, so the size events that follow are not saved as the
        // player's window size.
        theFullScreen = true;
        if (windowManagerRuns(window)) {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            // Without a window manager nobody carries out a full-screen request; the window
            // covers the screen by itself.
            SDL_Rect screen;
            int display = SDL_GetWindowDisplayIndex(window);
            if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) == 0) {
                theCoverScreen = true;
                SDL_SetWindowBordered(window, SDL_FALSE);
                setOwnSize(screen.w, screen.h);
                SDL_SetWindowPosition(window, screen.x, screen.y);
            }
        }
    } else {
        // Undoes whichever way was used to enter: the border comes back for a covering window,
        // otherwise SDL is asked to leave full screen.
        if (theCoverScreen)
            SDL_SetWindowBordered(window, SDL_TRUE);
        else
            SDL_SetWindowFullscreen(window, 0);
        theCoverScreen = false;
        theFullScreen = false;
        if (theRestoreW > 0 && theRestoreH > 0) {
            setOwnSize(theRestoreW, theRestoreH);
            SDL_SetWindowPosition(window, theRestoreX, theRestoreY);
        }
    }
    fitToWindow();
}

void window_handleEvent(const SDL_Event &event)
{
    if (event.type != SDL_WINDOWEVENT)
        return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int w = event.window.data1, h = event.window.data2;
        bool ours = w == theOwnW && h == theOwnH;
        if (!theFullScreen && !ours && glbConfig && window_isRememberable(w, h)) {
            glbConfig->myWindowWidth = w;
            glbConfig->myWindowHeight = h;
        }
        fitToWindow();
        break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: theForcePresent = true; break;
    default: break;
    }
}

bool window_pointToCell(int x, int y, int &cx, int &cy)
{
    SDL_Window *window = sdlWindow();
    if (!window)
        return false;
    int ww, wh, pw, ph;
    SDL_GetWindowSize(window, &ww, &wh);
    drawableSize(pw, ph);
    if (ww <= 0 || wh <= 0)
        return false;
    // Mouse positions come in window units, the console lies in drawable pixels. With a window 800
    // wide and 1600 pixels drawable, x = 100 becomes pixel 200.
    int px = (int)((long)x * pw / ww), py = (int)((long)y * ph / wh);
    return window_pixelToCell(pw, ph, theCell, px, py, cx, cy);
}

WINDOW_CELL window_cell()
{
    return theCell;
}

void window_forcePresent()
{
    theForcePresent = true;
}

bool window_present()
{
    if (!TCODConsole::root || TCODConsole::root->getWidth() <= 0)
        return false;
    int w = TCOD_console_get_width(nullptr), h = TCOD_console_get_height(nullptr);
    size_t n = (size_t)w * (size_t)h;
    bool same =
        !theForcePresent && thePresented.size() == n && thePresentedFade == TCOD_console_get_fade();
    if (thePresented.size() != n)
        thePresented.assign(n, TCOD_ConsoleTile{0, {0, 0, 0, 0}, {0, 0, 0, 0}});
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            TCOD_ConsoleTile &old = thePresented[(size_t)y * w + x];
            int ch = TCOD_console_get_char(nullptr, x, y);
            TCOD_color_t fg = TCOD_console_get_char_foreground(nullptr, x, y);
            TCOD_color_t bg = TCOD_console_get_char_background(nullptr, x, y);
            if (old.ch == ch && old.fg.r == fg.r && old.fg.g == fg.g && old.fg.b == fg.b &&
                old.bg.r == bg.r && old.bg.g == bg.g && old.bg.b == bg.b)
                continue;
            same = false;
            old = TCOD_ConsoleTile{ch, {fg.r, fg.g, fg.b, 255}, {bg.r, bg.g, bg.b, 255}};
        }
    }
    if (same)
        return false;
    thePresentedFade = TCOD_console_get_fade();
    theForcePresent = false;
    TCOD_console_flush_ex(nullptr, theViewport);
    tellFirstPresent();
    return true;
}

#pragma GCC diagnostic pop
