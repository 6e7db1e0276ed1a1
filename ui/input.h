#pragma once

// The interface thread's input queue and its waiting.  Every SDL event is taken here in order:
// key presses, typed text, mouse moves, clicks and wheel turns, and the window's close join one
// queue that the key readers of the console layer take from; window events go to the window at
// once; the engine's wake-up only ends a wait.  Waiting sleeps until input comes, the window
// needs drawing, the engine has something new, or the frame on screen changes by itself.

#include <libtcod/console_types.h>

enum INPUT_KIND
{
    INPUT_KEY,        // a key press or typed text, as libtcod reads it
    INPUT_MOUSEMOVE,  // the pointer is over cell (x, y); (-1, -1) off the console
    INPUT_CLICK,      // a button went down at cell (x, y)
    INPUT_WHEEL,      // the wheel turned: myWheel > 0 away from the player
    INPUT_QUIT        // the window was closed
};

struct INPUT_EVENT
{
    INPUT_KIND myKind;
    TCOD_key_t myKey;
    int myX, myY;
    int myButton;  // 1 left, 2 middle, 3 right
    int myWheel;
};

// Takes every pending SDL event without waiting.
void input_pump();
// The oldest queued input; input_pop pumps first when the queue is empty.
bool input_peek(INPUT_EVENT &event);
bool input_pop(INPUT_EVENT &event);
bool input_pending();
// Puts an input at the end of the queue (tests, and readers that looked too far).
void input_push(const INPUT_EVENT &event);
// Drops queued keys and mouse input; a close stays queued.
void input_clear();
// A dialog or pop-up the engine opened is on screen now: what the player typed before it is no
// answer to it.  Drops what input_clear drops, and the key repeats of every key held down since
// before now, until that key is let go or pressed anew; the player's next key answers.
void input_dropTypedAhead();
// How many times input_dropTypedAhead has run (a test types its answer once it has).
int input_typedAheadDrops();

// Sleeps until input is queued, the window must be drawn again, the engine woke the interface
// or the frame due by input_frameDueIn is reached (half a second at most).  Returns at once without
// an open console.
void input_waitForInput();
// Sleeps at most ms, or until the engine woke the interface or the window changed; input
// arriving meanwhile is queued for later.
void input_waitForChange(int ms);

// The frame just drawn changes by itself after ms (a pulsing colour, a fire, a timed display);
// the next wait ends then.  The earliest of the calls for one frame counts.
void input_frameDueIn(int ms);
// The interface drew (and presented, when it changed) a frame now; the engine's wake-ups are
// answered at most 60 times a second after it.
void input_frameDrawn();

// Any thread: makes the interface's wait end (an SDL user event); several calls before the
// interface answers cost one event.  Does nothing before input_start or after input_stop.
void input_wakeInterface();
// Registers the wake-up event; input_stop (before SDL_Quit) makes later wake-ups do nothing.
void input_start();
void input_stop();
