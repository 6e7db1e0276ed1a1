#pragma once

// Raw 32-bit integers and bytes of the save file.  The integers are little-endian whatever the
// machine (support/byteorder.h).  Readers leave the stream failed when it runs out, so a caller
// checks the stream once after a record.

#include <cstdint>
#include <istream>
#include <ostream>

#include "support/byteorder.h"

inline void save_int(std::ostream &os, int value)
{
    uint32_t v = byteorder_tolittle((uint32_t)value);
    os.write(reinterpret_cast<const char *>(&v), sizeof(v));
}

inline int load_int(std::istream &is)
{
    uint32_t v = 0;
    if (!is.read(reinterpret_cast<char *>(&v), sizeof(v)))
        return 0;
    return (int32_t)byteorder_fromlittle(v);
}

inline void save_bytes(std::ostream &os, const unsigned char *data, int len)
{
    os.write(reinterpret_cast<const char *>(data), len);
}

inline bool load_bytes(std::istream &is, unsigned char *data, int len)
{
    return (bool)is.read(reinterpret_cast<char *>(data), len);
}
