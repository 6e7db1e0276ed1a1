#pragma once

// The save file's integers are little-endian on every machine, so a save written on one machine
// loads on any other.  A machine holds a 32-bit word in memory in its own byte order; a word on
// its way to the file is turned into the word whose bytes in memory are the little-endian ones,
// and a word read from the file back again (the same swap both ways).  On a little-endian
// machine, as the game's own, both leave every word as it is.

#include <atomic>
#include <cstdint>

enum BYTEORDER_NAMES
{
    BYTEORDER_LITTLE,
    BYTEORDER_BIG,
    NUM_BYTEORDERS
};

// The order of the machine the game was built for.
constexpr BYTEORDER_NAMES BYTEORDER_HOST =
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? BYTEORDER_BIG : BYTEORDER_LITTLE;

// The order the conversions below take the machine to have when none is named: the machine's
// own.  Only a test sets the other, to carry out what a machine of that order computes on this
// one (its words then stand byte-swapped in this machine's memory).
inline std::atomic<BYTEORDER_NAMES> glbByteOrder{BYTEORDER_HOST};

inline uint32_t
byteorder_tolittle(uint32_t word,
                   BYTEORDER_NAMES host = glbByteOrder.load(std::memory_order_relaxed))
{
    return host == BYTEORDER_LITTLE ? word : __builtin_bswap32(word);
}

inline uint32_t
byteorder_fromlittle(uint32_t word,
                     BYTEORDER_NAMES host = glbByteOrder.load(std::memory_order_relaxed))
{
    return byteorder_tolittle(word, host);
}
