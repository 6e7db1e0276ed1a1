/*
 * Converts a 64-bit hash to fixed-width hexadecimal text and back.
 */
#include "support/hash64.h"

std::string hash64_text(uint64_t hash)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // The lowest four bits come first, so the text fills from the right and small values keep
    // their leading zeros.
    for (int i = 15; i >= 0; i--) {
        text[i] = digits[hash & 15];
        hash >>= 4;
    }
    return text;
}

bool hash64_parse(const std::string &text, uint64_t &hash)
{
    if (text.size() != 16)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = (value << 4) | (uint64_t)digit;
    }
    // Set only after every character has passed, so a refused text leaves hash alone.
    hash = value;
    return true;
}
