#pragma once

// The map view: the part of the world around a centre square (the avatar) drawn into a
// rectangle of the console, live where the avatar sees and from memory elsewhere.  The world
// posts short display events (flashes, bullet trails, trap reveals, speech) into the view's
// event queue from any thread; the view animates them on the interface thread.

#include <string>

#include "support/ptrlist.h"
#include "ui/gfxengine.h"
#include "ui/viewmemory.h"
#include "world/displayevent.h"
#include "world/pos.h"

class SCRPOS;

// Lifetimes of an event, from the frame that first takes it.
const int EVENT_SHORTLIFE = 150;
const int EVENT_LONGLIFE = 2000;

class DISPLAY : public EVENTSINK
{
public:
    enum YELL_STATE
    {
        YELLSTATE_NONE,
        YELLSTATE_LINE,   // a leader glyph
        YELLSTATE_TEXT,   // a character of a speech text
        YELLSTATE_MARGIN  // the blank kept left and right of a text
    };

    DISPLAY(int x, int y, int width, int height);
    ~DISPLAY();

    DISPLAY(const DISPLAY &) = delete;
    DISPLAY &operator=(const DISPLAY &) = delete;

    // Forgets every remembered square and the last frame's screen positions.
    void clear();

    // Draws one frame around centre; blind lets only the centre square be seen live.
    // Interface thread only.  The world at centre is taken as unchanging (a published copy):
    // while the world, the centre and blindness stay those of the last frame, the screen map
    // is not worked out again.  Every new world drawn first teaches the memory what the smith
    // sees in it.  The view holds a reference on that world until it draws another one or is
    // destroyed.
    void display(POS centre, bool blind);

    // The world square under screen cell (sx, sy) in the last frame; invalid before the first.
    POS lookup(int sx, int sy) const;

    // Starts ten seconds of fading the view in from white.
    void fadeFromWhite();

    // What the smith remembers, square by square; drawn wherever the view shows a square out
    // of his sight.
    MAPMEMORY &memory() { return myMemory; }
    const MAPMEMORY &memory() const { return myMemory; }
    // The remembered character the last frame showed at view cell (c, r), ' ' for none (also
    // outside the view).  View cells run from (0, 0) at the view's top-left.
    unsigned char recall(int c, int r) const;

    // Speech layout, in view cells.
    YELL_STATE yellFlag(int c, int r) const;
    void setYellFlag(int c, int r, YELL_STATE state);
    bool checkRoomForText(int c, int r, int len) const;
    void findTextSpace(int &c, int &r, int dy, int len) const;
    void drawYellMessage(int c, int r, int dx, int dy, const char *text, ATTR_NAMES attr);

    // Appends from any thread; a copy of the event goes into the queue.
    void postEvent(const EVENT &event) override;

    int getX() const { return myX; }
    int getY() const { return myY; }
    int getWidth() const { return myWidth; }
    int getHeight() const { return myHeight; }
    // Milliseconds until the view looks different without the world changing (an event ends,
    // the fade goes on), 0 when events wait to be taken, -1 when nothing is under way.
    int msUntilChange() const;
    // Events taken from the queue and still shown (interface thread).
    int numShownEvents() const { return myEvents.entries(); }
    EVENT shownEvent(int idx) const { return myEvents(idx); }

private:
    bool inside(int c, int r) const { return c >= 0 && r >= 0 && c < myWidth && r < myHeight; }
    bool seesLive(POS pos, bool blind, bool isCentre) const;
    // Makes the next frame build its screen map afresh.
    void forgetFrame();
    void drawCells(bool blind, float fade);
    void takeNewEvents(int now);
    void drawEvents(POS centre, bool blind, int now);
    void layOutSpeech(bool blind);
    bool eventOnView(const EVENT &e, bool blind, int &ox, int &oy) const;
    static void freeEvent(EVENT &e);

    MAPMEMORY myMemory;
    unsigned char *myYellFlags;
    int myX, myY;
    int myWidth, myHeight;
    SCRPOS *myScrPos;
    // The world, centre and blindness myScrPos was last worked out for.
    MAP *myFrameWorld;
    POS myFrameCentre;
    bool myFrameBlind;
    int myFadeStart;
    bool myFading;
    PTRLIST<EVENT> myEvents;

public:
    // Where the world posts events; only the single appends and removals take its lock.
    QUEUE<EVENT> myEventQueue;
};
