#pragma once

// Raw 32-bit integers and bytes of the save file, in the machine's byte order.  Readers leave
// the stream failed when it runs out, so a caller checks the stream once after a record.

#include <cstdint>
#include <istream>
#include <ostream>

inline void
save_int(std::ostream &os, int value)
{
    int32_t v = value;
    os.write(reinterpret_cast<const char *>(&v), sizeof(v));
}

inline int
load_int(std::istream &is)
{
    int32_t v = 0;
    if (!is.read(reinterpret_cast<char *>(&v), sizeof(v)))
        return 0;
    return v;
}

inline void
save_bytes(std::ostream &os, const unsigned char *data, int len)
{
    os.write(reinterpret_cast<const char *>(data), len);
}

inline bool
load_bytes(std::istream &is, unsigned char *data, int len)
{
    return (bool)is.read(reinterpret_cast<char *>(data), len);
}
