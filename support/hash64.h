#pragma once

// FNV-1a, 64 bits: a small, fixed hash that names files and worlds the same way on every
// machine.

#include <cstddef>
#include <cstdint>
#include <string>

const uint64_t HASH64_START = 14695981039346656037ULL;

inline uint64_t hash64_add(uint64_t hash, const void *data, size_t len)
{
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < len; i++) {
        hash ^= bytes[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

inline uint64_t hash64_of(const std::string &data)
{
    return hash64_add(HASH64_START, data.data(), data.size());
}

// Sixteen lower-case hexadecimal digits.
std::string hash64_text(uint64_t hash);
// Reads exactly sixteen hexadecimal digits; false for anything else.
bool hash64_parse(const std::string &text, uint64_t &hash);
