/*
 * Turns typed text into a seed, and writes and restores the record of seed, counters and random
 * generator as a fixed run of integers. Saving and loading must keep the same order: flags, low
 * seed half, high seed half, last-speak turn, unique id, generator index, 624 words. Loading fills
 * a local record and copies it out only after every check passes.
 */
#include "world/seedstate.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "creatures/item.h"
#include "support/number.h"
#include "world/savefile.h"

bool seed_read(std::string_view text, SEED &seed, std::string *why)
{
    uint64_t value = 0;
    NUMBER_NAMES result = num_read(text, SEED_MAX, value);
    if (result != NUMBER_OK) {
        if (why)
            *why = num_why(result, SEED_MAX);
        return false;
    }
    seed = value;
    return true;
}

SEEDSTATE::SEEDSTATE()
    : myHasSeed(false), mySeed(0), myBeganUnrecorded(false), myLastSpeak(0), myUniqueId(0)
{
    std::memset(myRand.myWords, 0, sizeof(myRand.myWords));
    // With all words zero, seedstate_load accepts no index but this one, so a fresh record can be
    // saved and loaded.
    myRand.myIndex = 625;
}

void SEEDSTATE::capture()
{
    rand_getstate(myRand);
    myUniqueId = glbUniqueId;
}

namespace
{
const int SEEDFLAG_HASSEED = 1;
const int SEEDFLAG_UNRECORDED = 2;
}  // namespace

void seedstate_save(std::ostream &os, const SEEDSTATE &state)
{
    save_int(os, (state.myHasSeed ? SEEDFLAG_HASSEED : 0) |
                     (state.myBeganUnrecorded ? SEEDFLAG_UNRECORDED : 0));
    // The seed goes out in 32-bit halves, low first: 0x100000002 is written as 2, then 1.
    save_int(os, (int)(uint32_t)state.mySeed);
    save_int(os, (int)(uint32_t)(state.mySeed >> 32));
    save_int(os, state.myLastSpeak);
    save_int(os, state.myUniqueId);
    save_int(os, state.myRand.myIndex);
    for (int i = 0; i < 624; i++)
        save_int(os, (int)state.myRand.myWords[i]);
}

bool seedstate_load(std::istream &is, SEEDSTATE &state)
{
    SEEDSTATE read;
    int flags = load_int(is);
    uint32_t lo = (uint32_t)load_int(is);
    uint32_t hi = (uint32_t)load_int(is);
    read.myLastSpeak = load_int(is);
    read.myUniqueId = load_int(is);
    read.myRand.myIndex = load_int(is);
    for (int i = 0; i < 624; i++)
        read.myRand.myWords[i] = (uint32_t)load_int(is);
    if (!is)
        return false;
    // Flags 0 to 3 pass; an unknown bit, such as 4, rejects the record.
    if (flags & ~(SEEDFLAG_HASSEED | SEEDFLAG_UNRECORDED))
        return false;
    if (read.myUniqueId < 0)
        return false;
    // 625 is a generator never seeded (a world no engine played); a seeded one never holds
    // only zeroes.
    if (read.myRand.myIndex < 0 || read.myRand.myIndex > 625)
        return false;
    bool anyBits = false;
    for (int i = 0; i < 624 && !anyBits; i++)
        anyBits = read.myRand.myWords[i] != 0;
    if (!anyBits && read.myRand.myIndex != 625)
        return false;
    read.myHasSeed = (flags & SEEDFLAG_HASSEED) != 0;
    read.myBeganUnrecorded = (flags & SEEDFLAG_UNRECORDED) != 0;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    read.mySeed = ((uint64_t)hi << 32) | lo;
    state = read;
    return true;
}
