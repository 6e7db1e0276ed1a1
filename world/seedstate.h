#pragma once

// What decides a game besides its rooms, creatures and items: the seed it began from, the engine
// thread's random generator, the last turn a villager advertised and the unique id counter.  A
// world carries it so that a saved game, loaded again, plays on exactly as if it had never
// stopped.  The engine thread keeps the generator and the id counter current in its live world
// (capture) before it publishes, hashes or saves it.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "support/rand.h"

// A game's seed: any 64-bit number, 0 as good as any other.  The player gives one with --seed
// (to the game and to korbalund-sim alike), a recording names its game's, the save keeps it;
// whether a seed is known at all is always told beside it, never by a value of its own.
typedef uint64_t SEED;
const SEED SEED_MAX = UINT64_MAX;

// Reads a seed as the player types it: decimal digits only, 0 to SEED_MAX.  False (seed left
// as it was), with why ("is not a whole number", "is above ...") when it is none.
bool seed_read(std::string_view text, SEED &seed, std::string *why = nullptr);

struct SEEDSTATE
{
    SEEDSTATE();

    // Copies the calling thread's generator and the unique id counter into this record.
    void capture();

    // Whether the game is known to have begun from mySeed: not one continued from a save written
    // before seeds were kept, which plays on from a fresh seed.
    bool isKnown() const { return myHasSeed && !myBeganUnrecorded; }

    // The seed the game began from; false for a game from a save written before seeds were kept
    // until the engine gives it a fresh one.
    bool myHasSeed;
    SEED mySeed;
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
