#pragma once

// Whole decimal numbers read from text: files, the command line and the player's answers.  One
// reader for all of them, so every number the game accepts anywhere is read by the same rule:
// decimal digits only, a '-' in front where the range allows negatives, nothing else (no blanks,
// no '+', no hex), and a value inside the caller's range.

#include <cstdint>
#include <string>
#include <string_view>

enum NUMBER_NAMES
{
    NUMBER_OK,
    NUMBER_EMPTY,      // no text at all
    NUMBER_NOTDIGITS,  // a character that is no digit (or a lone '-')
    NUMBER_TOOSMALL,   // below the range
    NUMBER_TOOLARGE,   // above the range
    NUM_NUMBERS
};

// Reads all of `text` as a number between min and max.  On success `value` is set; on failure it
// is left as it was.
NUMBER_NAMES num_read(std::string_view text, int64_t min, int64_t max, int64_t &value);
NUMBER_NAMES num_read(std::string_view text, uint64_t max, uint64_t &value);
NUMBER_NAMES num_read(std::string_view text, int min, int max, int &value);

// Reads the number that `text` starts with; `used` tells how many characters it took.  The rest
// of the text is the caller's.
NUMBER_NAMES num_readprefix(std::string_view text, int64_t min, int64_t max, int64_t &value,
                            size_t &used);

// Why a number was refused, in words that fit after the number's name: "is not a number",
// "is below 1" ...  Empty for NUMBER_OK.
std::string num_why(NUMBER_NAMES error, int64_t min, int64_t max);
std::string num_why(NUMBER_NAMES error, uint64_t max);
