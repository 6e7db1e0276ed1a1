// The interface's input queue: what a dialog the engine opened drops of what was typed before
// it, and the pointer's moves, fed in as SDL events.

#include "tests/dialog_fixture.h"

#include "ui/input.h"

using namespace dialogtest;

namespace
{

void motion(int xrel, int yrel)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 100;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    SDL_PushEvent(&e);
}

void windowEvent(Uint8 event)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

// The keys waiting, as the game reads them.
std::string keysWaiting()
{
    std::string keys;
    for (int key = gfx_getKey(false); key; key = gfx_getKey(false))
        keys += key < 256 ? (char)key : '#';
    return keys;
}

int movesQueued()
{
    input_pump();
    int moves = 0;
    INPUT_EVENT event;
    while (input_pop(event))
        moves += event.myKind == INPUT_MOUSEMOVE;
    return moves;
}

class InputTest : public DialogTest
{
protected:
    void TearDown() override
    {
        for (char c : std::string("lmxyz"))
            releaseLetter(c);
        keyEvent(SDL_KEYUP, SDLK_RIGHT, SDL_SCANCODE_RIGHT, false, nullptr);
        input_clear();
        DialogTest::TearDown();
    }
};

}  // namespace

TEST_F(InputTest, WhatWasTypedBeforeADialogIsNoAnswerToIt)
{
    // The smith walks east holding "l" (and then the right arrow) when the dialog comes.
    holdLetter('l', false);
    holdLetter('l', true);
    keyEvent(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, false, nullptr);
    holdLetter('x', false);
    releaseLetter('x');
    int drops = input_typedAheadDrops();
    input_dropTypedAhead();
    EXPECT_EQ(input_typedAheadDrops(), drops + 1);
    EXPECT_EQ(keysWaiting(), "") << "what was queued is gone";

    // The keyboard goes on repeating the keys still held: no answer, and the text they type
    // goes with them; a key pressed anew answers, and so does one held before once it is
    // pressed again.
    holdLetter('l', true);
    keyEvent(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, true, nullptr);
    holdLetter('m', false);
    holdLetter('m', true);
    holdLetter('l', true);
    releaseLetter('l');
    holdLetter('l', false);
    holdLetter('l', true);
    EXPECT_EQ(keysWaiting(), "mmll");

    // A key let go and pressed again is new; the arrow still held is not.
    keyEvent(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, true, nullptr);
    holdLetter('y', false);
    EXPECT_EQ(keysWaiting(), "y");

    // Keys typed while no dialog has dropped anything are all read.
    input_dropTypedAhead();
    holdLetter('z', false);
    holdLetter('z', true);
    EXPECT_EQ(keysWaiting(), "zz");
}

TEST_F(InputTest, TheFirstPositionAfterThePointerComesBackIsDescribed)
{
    // (The very first motion may be the window's report of where the pointer rests.)
    motion(3, 1);
    motion(2, 1);
    EXPECT_EQ(movesQueued(), 1);
    // A motion without movement is a resting pointer reported again ...
    motion(0, 0);
    EXPECT_EQ(movesQueued(), 0);
    // ... but for the first after the pointer came back into the window: where it came in.
    windowEvent(SDL_WINDOWEVENT_LEAVE);
    EXPECT_EQ(movesQueued(), 1) << "leaving clears the info line";
    windowEvent(SDL_WINDOWEVENT_ENTER);
    motion(0, 0);
    EXPECT_EQ(movesQueued(), 1);
    motion(0, 0);
    EXPECT_EQ(movesQueued(), 0);
}
