/*
 * Reads whole decimal numbers in two steps: numberLength measures the sign and digits, then
 * readSpan converts that span and sorts the outcome into a NUMBER_NAMES code. num_read wants the
 * span to cover the whole text, while num_readprefix lets other text follow. num_why puts a code
 * into words and needs the limits the read was given.
 */
#include "support/number.h"

#include <charconv>

namespace
{

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the number at the start of text: an optional '-' and the digits after it.  0
// when there are no digits.
size_t numberLength(std::string_view text)
{
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    size_t digits = i;
    while (digits < text.size() && isDigit(text[digits]))
        digits++;
    // A lone '-' counts as no number, not as a length of 1.
    return digits == i ? 0 : digits;
}

// text must be a span numberLength accepted: text[0] is read without a check for empty text.
template <typename T>
NUMBER_NAMES readSpan(std::string_view text, T min, T max, T &value)
{
    T v{};
    // A negative number is below every unsigned range.
    if (text[0] == '-' && T(-1) > T(0))
        return NUMBER_TOOSMALL;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars reports overflow without a direction, so the sign tells which end was passed.
    if (err == std::errc::result_out_of_range)
        return text[0] == '-' ? NUMBER_TOOSMALL : NUMBER_TOOLARGE;
    if (err != std::errc() || end != text.data() + text.size())
        return NUMBER_NOTDIGITS;
    if (v < min)
        return NUMBER_TOOSMALL;
    if (v > max)
        return NUMBER_TOOLARGE;
    value = v;
    return NUMBER_OK;
}

}  // namespace

NUMBER_NAMES num_readprefix(std::string_view text, int64_t min, int64_t max, int64_t &value,
                            size_t &used)
{
    used = 0;
    if (text.empty())
        return NUMBER_EMPTY;
    size_t n = numberLength(text);
    if (!n)
        return NUMBER_NOTDIGITS;
    // "12abc" converts just "12" and sets used to 2; when the number is out of range, used stays
    // 0.
    NUMBER_NAMES result = readSpan<int64_t>(text.substr(0, n), min, max, value);
    if (result == NUMBER_OK)
        used = n;
    return result;
}

NUMBER_NAMES num_read(std::string_view text, int64_t min, int64_t max, int64_t &value)
{
    if (text.empty())
        return NUMBER_EMPTY;
    if (numberLength(text) != text.size())
        return NUMBER_NOTDIGITS;
    return readSpan<int64_t>(text, min, max, value);
}

NUMBER_NAMES num_read(std::string_view text, uint64_t max, uint64_t &value)
{
    if (text.empty())
        return NUMBER_EMPTY;
    if (numberLength(text) != text.size())
        return NUMBER_NOTDIGITS;
    return readSpan<uint64_t>(text, 0, max, value);
}

NUMBER_NAMES num_read(std::string_view text, int min, int max, int &value)
{
    int64_t wide = 0;
    // The limits are those of an int, so a value accepted here fits the cast below.
    NUMBER_NAMES result = num_read(text, (int64_t)min, (int64_t)max, wide);
    if (result == NUMBER_OK)
        value = (int)wide;
    return result;
}

std::string num_why(NUMBER_NAMES error, int64_t min, int64_t max)
{
    switch (error) {
    case NUMBER_OK: return "";
    case NUMBER_EMPTY: return "is empty";
    case NUMBER_NOTDIGITS: return "is not a whole number";
    case NUMBER_TOOSMALL: return "is below " + std::to_string(min);
    case NUMBER_TOOLARGE: return "is above " + std::to_string(max);
    case NUM_NUMBERS: break;
    }
    return "is not a whole number";
}

std::string num_why(NUMBER_NAMES error, uint64_t max)
{
    // An unsigned max may not fit int64_t, so this case is worded here; the shared function gets 0
    // as the lower limit.
    if (error == NUMBER_TOOLARGE)
        return "is above " + std::to_string(max);
    return num_why(error, 0, 0);
}
