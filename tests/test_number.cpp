/*
 * Checks how decimal text is read into a number within given bounds and how a refusal is worded. A
 * table drives the signed 64-bit reader, while single calls cover the int and unsigned overloads,
 * the prefix reader and the reason texts. The whole-text reader writes its output only on
 * NUMBER_OK, which the tests show by setting the variable beforehand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "support/number.h"

namespace
{

struct CASE
{
    const char *text;
    int64_t min, max;
    NUMBER_NAMES want;
    // Compared only when want is NUMBER_OK; in the other rows it is a filler.
    int64_t value;
};

TEST(Number, WholeTextInRange)
{
    const CASE cases[] = {
        {"0", 0, 10, NUMBER_OK, 0},
        {"10", 0, 10, NUMBER_OK, 10},
        {"-7", -10, 10, NUMBER_OK, -7},
        {"007", 0, 10, NUMBER_OK, 7},
        {"", 0, 10, NUMBER_EMPTY, 0},
        {"-", -10, 10, NUMBER_NOTDIGITS, 0},
        {"+3", 0, 10, NUMBER_NOTDIGITS, 0},
        {" 3", 0, 10, NUMBER_NOTDIGITS, 0},
        {"3 ", 0, 10, NUMBER_NOTDIGITS, 0},
        {"0x1f", 0, 100, NUMBER_NOTDIGITS, 0},
        {"1e3", 0, 10000, NUMBER_NOTDIGITS, 0},
        {"11", 0, 10, NUMBER_TOOLARGE, 0},
        {"-1", 0, 10, NUMBER_TOOSMALL, 0},
        {"-11", -10, 10, NUMBER_TOOSMALL, 0},
        {"9223372036854775807", 0, INT64_MAX, NUMBER_OK, INT64_MAX},
        {"9223372036854775808", 0, INT64_MAX, NUMBER_TOOLARGE, 0},
        {"-9223372036854775809", INT64_MIN, 0, NUMBER_TOOSMALL, 0},
        {"99999999999999999999999999", 0, 10, NUMBER_TOOLARGE, 0},
    };
    for (const CASE &c : cases) {
        // Differs from every value in the table, so a failed read that wrote anything would show.
        int64_t value = 12345;
        EXPECT_EQ(num_read(c.text, c.min, c.max, value), c.want) << '"' << c.text << '"';
        EXPECT_EQ(value, c.want == NUMBER_OK ? c.value : 12345) << '"' << c.text << '"';
    }
}

TEST(Number, IntRangeStopsAtIntBounds)
{
    int value = 0;
    EXPECT_EQ(num_read("2147483647", INT32_MIN, INT32_MAX, value), NUMBER_OK);
    EXPECT_EQ(value, INT32_MAX);
    EXPECT_EQ(num_read("2147483648", INT32_MIN, INT32_MAX, value), NUMBER_TOOLARGE);
    EXPECT_EQ(num_read("-2147483648", INT32_MIN, INT32_MAX, value), NUMBER_OK);
    EXPECT_EQ(value, INT32_MIN);
    EXPECT_EQ(num_read("-2147483649", INT32_MIN, INT32_MAX, value), NUMBER_TOOSMALL);
}

TEST(Number, UnsignedCoversEverySixtyFourBitValue)
{
    uint64_t value = 1;
    EXPECT_EQ(num_read("18446744073709551615", UINT64_MAX, value), NUMBER_OK);
    EXPECT_EQ(value, UINT64_MAX);
    EXPECT_EQ(num_read("18446744073709551616", UINT64_MAX, value), NUMBER_TOOLARGE);
    // This overload takes no minimum; its lower bound is zero, so a negative number is too small,
    // not malformed.
    EXPECT_EQ(num_read("-1", UINT64_MAX, value), NUMBER_TOOSMALL);
    EXPECT_EQ(num_read("-", UINT64_MAX, value), NUMBER_NOTDIGITS);
    EXPECT_EQ(num_read("1000", 999, value), NUMBER_TOOLARGE);
    // Left from the first read: the four refusals since then did not touch it.
    EXPECT_EQ(value, UINT64_MAX);
}

TEST(Number, PrefixLeavesTheRest)
{
    int64_t value = 0;
    // Starts at 99 so that the zero expected for "gold" has to come from the call.
    size_t used = 99;
    EXPECT_EQ(num_readprefix("42 gold, no more", 1, 1000, value, used), NUMBER_OK);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(num_readprefix("gold", 1, 1000, value, used), NUMBER_NOTDIGITS);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(num_readprefix("", 1, 1000, value, used), NUMBER_EMPTY);
    EXPECT_EQ(num_readprefix("0 thanks", 1, 1000, value, used), NUMBER_TOOSMALL);
    // All the digits are read before the bounds are applied: 5000 is refused, not cut to a fitting
    // 500.
    EXPECT_EQ(num_readprefix("5000x", 1, 1000, value, used), NUMBER_TOOLARGE);
}

TEST(Number, ReasonsNameTheBound)
{
    EXPECT_EQ(num_why(NUMBER_OK, 0, 10), "");
    EXPECT_EQ(num_why(NUMBER_TOOSMALL, 1, 10), "is below 1");
    EXPECT_EQ(num_why(NUMBER_TOOLARGE, 1, 10), "is above 10");
    EXPECT_EQ(num_why(NUMBER_NOTDIGITS, 1, 10), "is not a whole number");
    EXPECT_EQ(num_why(NUMBER_TOOLARGE, UINT64_MAX), "is above 18446744073709551615");
}

}  // namespace
