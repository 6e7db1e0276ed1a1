#include "ui/input.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include <libtcod.hpp>
#include <libtcod/sdl2/event.h>

#include "ui/gfxengine.h"
#include "ui/window.h"

namespace
{

// The longest sleep without any reason to wake, so that nothing can stall for good.
const int INPUT_LONGESTWAIT = 500;
// Wake-ups from the engine are answered at most this often.
const int INPUT_ENGINEFRAMEMS = 16;
// A joystick is read by polling.
const int INPUT_JOYSTICKMS = 15;
// Beyond this many queued inputs the oldest are dropped (a close never is).
const size_t INPUT_MAXQUEUED = 512;

std::deque<INPUT_EVENT> theQueue;
Uint32 theFrameDue = 0;
bool theFrameDueSet = false;
Uint32 theLastFrame = 0;

std::mutex theWakeLock;
bool theAlive = false;
Uint32 theWakeType = 0;
std::atomic<bool> theWakePending{false};

// What the last pumped events asked for beyond queued input.
bool theWoken = false;
bool theWindowChanged = false;

bool consoleOpen()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return TCODConsole::root && TCODConsole::root->getWidth() > 0;
#pragma GCC diagnostic pop
}

// Set once the player has pressed a key or a button.
bool thePlayerActed = false;
// The pointer left the window and has not been seen in it since.
bool thePointerOutside = false;

// The keys down now, by scancode, and those of them held since the last input_dropTypedAhead:
// their repeats are no new press.  A repeat that is dropped takes the text it types with it.
bool theHeld[SDL_NUM_SCANCODES];
bool theHeldBefore[SDL_NUM_SCANCODES];
bool theDropText = false;
int theTypedAheadDrops = 0;

// Whether a key event is a repeat of a key held down since before the dialog now on screen;
// notes which keys are down either way.
bool staleRepeat(const SDL_Event &sdl)
{
    if (sdl.type == SDL_TEXTINPUT) {
        bool drop = theDropText;
        theDropText = false;
        return drop;
    }
    int code = sdl.key.keysym.scancode;
    if (code < 0 || code >= SDL_NUM_SCANCODES)
        return false;
    if (sdl.type == SDL_KEYUP) {
        theHeld[code] = theHeldBefore[code] = false;
        return false;
    }
    theHeld[code] = true;
    theDropText = sdl.key.repeat && theHeldBefore[code];
    if (!sdl.key.repeat)
        theHeldBefore[code] = false;
    return theDropText;
}

void enqueue(const INPUT_EVENT &event)
{
    if (event.myKind != INPUT_MOUSEMOVE)
        thePlayerActed = true;
    // Moves not yet taken are replaced by the latest one: only where the pointer is matters.
    if (event.myKind == INPUT_MOUSEMOVE && !theQueue.empty() &&
        theQueue.back().myKind == INPUT_MOUSEMOVE) {
        theQueue.back() = event;
        return;
    }
    if (theQueue.size() >= INPUT_MAXQUEUED) {
        for (auto it = theQueue.begin(); it != theQueue.end(); ++it) {
            if (it->myKind != INPUT_QUIT) {
                theQueue.erase(it);
                break;
            }
        }
    }
    theQueue.push_back(event);
}

INPUT_EVENT blank(INPUT_KIND kind)
{
    INPUT_EVENT event;
    std::memset(&event, 0, sizeof(event));
    event.myKind = kind;
    event.myX = event.myY = -1;
    return event;
}

void pointerAt(INPUT_EVENT &event, int x, int y)
{
    int cx, cy;
    if (window_pointToCell(x, y, cx, cy)) {
        event.myX = cx;
        event.myY = cy;
    }
}

// One SDL event; true when it queued input.
bool take(const SDL_Event &sdl)
{
    if (theWakeType && sdl.type == theWakeType) {
        theWakePending = false;
        theWoken = true;
        return false;
    }
    switch (sdl.type) {
    case SDL_QUIT: enqueue(blank(INPUT_QUIT)); return true;
    case SDL_KEYUP: staleRepeat(sdl); return false;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: {
        if (staleRepeat(sdl))
            return false;
        INPUT_EVENT event = blank(INPUT_KEY);
        if (TCOD_sys_process_key_event(&sdl, &event.myKey) != TCOD_EVENT_KEY_PRESS)
            return false;
        if (sdl.type == SDL_KEYDOWN) {
            // The modifiers as this press had them (libtcod reads the keyboard's state now).
            Uint16 mod = sdl.key.keysym.mod;
            event.myKey.lctrl = (mod & KMOD_LCTRL) != 0;
            event.myKey.rctrl = (mod & KMOD_RCTRL) != 0;
            event.myKey.lalt = (mod & KMOD_LALT) != 0;
            event.myKey.ralt = (mod & KMOD_RALT) != 0;
            event.myKey.shift = (mod & KMOD_SHIFT) != 0;
        }
        enqueue(event);
        return true;
    }
    case SDL_MOUSEMOTION: {
        // The window reports where a resting pointer is as it opens; that is no move of the
        // player's, and must not pull a menu's highlight away from its first line.
        // A motion without movement is such a report too, but for the first one after the
        // pointer came back into the window: that one says where it came in.
        static bool pointerKnown = false;
        bool first = !pointerKnown && !thePlayerActed;
        pointerKnown = true;
        bool resting = sdl.motion.xrel == 0 && sdl.motion.yrel == 0 && !thePointerOutside;
        if (first || resting)
            return false;
        thePointerOutside = false;
        INPUT_EVENT event = blank(INPUT_MOUSEMOVE);
        pointerAt(event, sdl.motion.x, sdl.motion.y);
        enqueue(event);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN: {
        INPUT_EVENT event = blank(INPUT_CLICK);
        pointerAt(event, sdl.button.x, sdl.button.y);
        event.myButton = sdl.button.button;
        enqueue(event);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        int turn = sdl.wheel.y;
        if (sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            turn = -turn;
        if (!turn)
            return false;
        INPUT_EVENT event = blank(INPUT_WHEEL);
        event.myWheel = turn;
        enqueue(event);
        return true;
    }
    case SDL_WINDOWEVENT:
        window_handleEvent(sdl);
        // Keys let go in another window send no release here.
        if (sdl.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            std::memset(theHeld, 0, sizeof(theHeld));
            std::memset(theHeldBefore, 0, sizeof(theHeldBefore));
        }
        if (sdl.window.event == SDL_WINDOWEVENT_LEAVE) {
            thePointerOutside = true;
            enqueue(blank(INPUT_MOUSEMOVE));
            return true;
        }
        if (sdl.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            sdl.window.event == SDL_WINDOWEVENT_EXPOSED ||
            sdl.window.event == SDL_WINDOWEVENT_SHOWN ||
            sdl.window.event == SDL_WINDOWEVENT_RESTORED ||
            sdl.window.event == SDL_WINDOWEVENT_MAXIMIZED)
            theWindowChanged = true;
        return false;
    default: return false;
    }
}

// Every time of this module is read from the console layer's clock, which a test may set.
Uint32 ticks()
{
    return (Uint32)gfx_millis();
}

bool pumpAll()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    bool queued = false;
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl))
        queued = take(sdl) || queued;
    return queued;
}

// Sleeps until `until` (a time of ticks()) at most; returns early for input when forInput is
// set, and for wake-ups and window changes always (a wake-up not before `engineFrom`).
void sleepUntil(Uint32 until, bool forInput)
{
    if (!consoleOpen() || !SDL_WasInit(SDL_INIT_EVENTS))
        return;
    // A wake-up taken by an earlier pump is still owed: it ends this wait, once.
    theWindowChanged = false;
    bool queued = pumpAll();
    Uint32 engineFrom = theLastFrame + INPUT_ENGINEFRAMEMS;
    for (;;) {
        if ((forInput && queued) || theWindowChanged)
            return;
        Uint32 now = ticks();
        if (theWoken && (int)(now - engineFrom) >= 0) {
            theWoken = false;
            return;
        }
        Uint32 end = until;
        if (theWoken && (int)(engineFrom - end) < 0)
            end = engineFrom;
        int timeout = (int)(end - now);
        if (timeout <= 0)
            return;
        // A test's clock moves only when the test moves it: the wait ends here, having taken
        // the input that was there, and the caller reads the clock again.
        if (gfx_hasTestClock())
            return;
        if (glbJoyStick && timeout > INPUT_JOYSTICKMS)
            timeout = INPUT_JOYSTICKMS;
        SDL_Event sdl;
        if (!SDL_WaitEventTimeout(&sdl, timeout)) {
            if (glbJoyStick)
                return;
            continue;
        }
        queued = take(sdl) || queued;
        queued = pumpAll() || queued;
    }
}

}  // namespace

void input_pump()
{
    pumpAll();
}

bool input_peek(INPUT_EVENT &event)
{
    if (theQueue.empty())
        return false;
    event = theQueue.front();
    return true;
}

bool input_pop(INPUT_EVENT &event)
{
    if (theQueue.empty())
        pumpAll();
    if (theQueue.empty())
        return false;
    event = theQueue.front();
    theQueue.pop_front();
    return true;
}

bool input_pending()
{
    if (theQueue.empty())
        pumpAll();
    return !theQueue.empty();
}

void input_push(const INPUT_EVENT &event)
{
    enqueue(event);
}

void input_clear()
{
    pumpAll();
    bool quit = false;
    for (const INPUT_EVENT &event : theQueue)
        quit = quit || event.myKind == INPUT_QUIT;
    theQueue.clear();
    if (quit)
        theQueue.push_back(blank(INPUT_QUIT));
}

void input_dropTypedAhead()
{
    input_clear();
    std::memcpy(theHeldBefore, theHeld, sizeof(theHeld));
    theDropText = false;
    theTypedAheadDrops++;
}

int input_typedAheadDrops()
{
    return theTypedAheadDrops;
}

void input_waitForInput()
{
    Uint32 now = ticks();
    Uint32 until = now + INPUT_LONGESTWAIT;
    if (theFrameDueSet && (int)(theFrameDue - until) < 0)
        until = theFrameDue;
    theFrameDueSet = false;
    if (!theQueue.empty())
        return;
    sleepUntil(until, true);
}

void input_waitForChange(int ms)
{
    theFrameDueSet = false;
    sleepUntil(ticks() + (Uint32)(ms > 0 ? ms : 0), false);
}

void input_frameDueIn(int ms)
{
    Uint32 due = ticks() + (Uint32)(ms > 0 ? ms : 0);
    if (!theFrameDueSet || (int)(due - theFrameDue) < 0)
        theFrameDue = due;
    theFrameDueSet = true;
}

void input_frameDrawn()
{
    theLastFrame = ticks();
}

void input_wakeInterface()
{
    if (theWakePending.exchange(true))
        return;
    std::lock_guard<std::mutex> hold(theWakeLock);
    if (!theAlive) {
        theWakePending = false;
        return;
    }
    SDL_Event wake;
    std::memset(&wake, 0, sizeof(wake));
    wake.type = theWakeType;
    if (SDL_PushEvent(&wake) != 1)
        theWakePending = false;
}

void input_start()
{
    std::lock_guard<std::mutex> hold(theWakeLock);
    if (!theWakeType) {
        Uint32 type = SDL_RegisterEvents(1);
        if (type == (Uint32)-1)
            return;
        theWakeType = type;
    }
    theAlive = true;
}

void input_stop()
{
    std::lock_guard<std::mutex> hold(theWakeLock);
    theAlive = false;
}
