#pragma once

// What decides a game besides its rooms, creatures and items: the seed it began from, the engine
// thread's random generator, the last turn a villager advertised and the unique id counter.  A
// world carries it so that a saved game, loaded again, plays on exactly as if it had never
// stopped.  The engine thread keeps the generator and the id counter current in its live world
// (capture) before it publishes, hashes or saves it.

#include <cstdint>
#include <iosfwd>

#include "support/rand.h"

struct SEEDSTATE
{
    SEEDSTATE();

    // Copies the calling thread's generator and the unique id counter into this record.
    void capture();

    // The seed the game began from; false for a game from a save written before seeds were kept
    // until the engine gives it a fresh one.
    bool myHasSeed;
    uint64_t mySeed;
    // The game was saved before seeds and recordings were kept: its recording begins later.
    bool myBeganUnrecorded;
    // The game turn of the last villager's advertisement.
    int myLastSpeak;
    // The next unique id of items and creatures.
    int myUniqueId;
    RAND_STATE myRand;
};

void seedstate_save(std::ostream &os, const SEEDSTATE &state);
// False when the record is cut short or holds values no game has; state is then unchanged.
bool seedstate_load(std::istream &is, SEEDSTATE &state);
