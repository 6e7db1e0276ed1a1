/*
 * Checks the random number generator and the helpers built on it: ranges, dice, shuffles,
 * directions, an integer hash and made-up names. The generator keeps its state per thread, so
 * tests seed it on the thread that draws and start other threads to show that they do not
 * interfere. Because the seeds are fixed, the statistical checks give the same result on each run,
 * and their limits only have to hold for that sequence. Helpers whose result is already settled
 * must leave the sequence untouched, which is tested by looking at the next raw draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/rand.h"

namespace
{

// The next raw draw after reseeding: used to prove a helper drew nothing.
uint32_t drawAfter(uint32_t seed, void (*helper)())
{
    init_genrand(seed);
    helper();
    return genrand_int32();
}

uint32_t firstDraw(uint32_t seed)
{
    init_genrand(seed);
    return genrand_int32();
}

}  // namespace

TEST(RandGenerator, ReproducesTheReferenceSequence)
{
    // The expected values are exact and in order, so a change to the seeding or to the output step
    // shows at once.
    const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    init_by_array(key, 4);
    const uint32_t expected[5] = {1067595299U, 955945823U, 477289528U, 4107218783U, 4228976476U};
    for (uint32_t value : expected)
        EXPECT_EQ(value, genrand_int32());
}

TEST(RandGenerator, UnseededThreadDrawsTheDefaultSequence)
{
    // Each new thread starts unseeded, whatever the main thread did.
    rand_setseed(99);
    // Each thread is joined before its result is read, so the plain variables need no lock.
    uint32_t a = 0, b = 0;
    std::thread first([&] { a = genrand_int32(); });
    first.join();
    std::thread second([&] { b = genrand_int32(); });
    second.join();
    EXPECT_EQ(3499211612U, a);
    EXPECT_EQ(a, b);
}

TEST(RandGenerator, ThreadsDoNotDisturbEachOther)
{
    rand_setseed(7);
    uint32_t expected[3];
    for (uint32_t &v : expected)
        v = genrand_int32();

    // Same seed as above, but now another thread reseeds and draws 1000 numbers between the first
    // and second draw. With shared state, got[1] would come from that thread's sequence instead.
    rand_setseed(7);
    uint32_t got[3];
    got[0] = genrand_int32();
    std::thread other([] {
        rand_setseed(12345);
        for (int i = 0; i < 1000; i++)
            genrand_int32();
    });
    other.join();
    got[1] = genrand_int32();
    got[2] = genrand_int32();
    EXPECT_EQ(expected[0], got[0]);
    EXPECT_EQ(expected[1], got[1]);
    EXPECT_EQ(expected[2], got[2]);
}

TEST(RandGenerator, GetSeedReproducesWhatFollows)
{
    rand_setseed(2024);
    // The returned seed stands for the generator from this point on: setting it again repeats the
    // draws made after this call, not those that followed seed 2024.
    int seed = rand_getseed();
    int a = rand_range(0, 1000000);
    int b = rand_range(0, 1000000);
    rand_setseed(seed);
    EXPECT_EQ(a, rand_range(0, 1000000));
    EXPECT_EQ(b, rand_range(0, 1000000));
    EXPECT_GE(seed, 0);
}

TEST(RandGenerator, FloatingDrawsStayInRange)
{
    rand_setseed(1);
    for (int i = 0; i < 10000; i++) {
        double d = rand_double();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
        // Unlike rand_double, which may return 0, this one excludes both ends.
        double r3 = genrand_real3();
        EXPECT_GT(r3, 0.0);
        EXPECT_LT(r3, 1.0);
    }
}

TEST(RandHelpers, DegenerateCallsDrawNothing)
{
    const uint32_t seed = 555;
    // If a helper used up even one number, drawAfter would return the second value of the sequence
    // instead of this first one.
    uint32_t plain = firstDraw(seed);
    // Lambdas without captures convert to plain function pointers, so each case checks its own
    // result. Three one-sided dice plus 2 give 5, and four dice with no sides still count 1 each.
    void (*const helpers[])() = {
        [] { EXPECT_EQ(0, rand_choice(0)); },
        [] { EXPECT_EQ(0, rand_choice(1)); },
        [] { EXPECT_EQ(0, rand_choice(-5)); },
        [] { EXPECT_EQ(3, rand_range(3, 3)); },
        [] { EXPECT_EQ(5, rand_dice(3, 1, 2)); },
        [] { EXPECT_EQ(4, rand_dice(4, 0, 0)); },
        [] { EXPECT_EQ(1, rand_roll(1, 5)); },
        [] { EXPECT_EQ(0, rand_roll(0, 3)); },
        [] { EXPECT_EQ(-1, rand_roll(-1, -3)); },
        [] {
            // The null pointer ends the list and is no choice, so a single string leaves nothing
            // to draw.
            const char *one[] = {"only", nullptr};
            EXPECT_STREQ("only", rand_string(one));
        },
        [] {
            // Directions wrap modulo 4, negative ones included: -1 is the same as 3, a step of
            // (-1, 0).
            int dx, dy;
            rand_getdirection(-1, dx, dy);
            EXPECT_EQ(-1, dx);
            EXPECT_EQ(0, dy);
        },
        [] { EXPECT_EQ(5, rand_dirtoangle(-1, -1)); },
        [] { EXPECT_STREQ("Northwest", rand_dirtoname(-1, -1)); },
    };
    for (auto helper : helpers)
        EXPECT_EQ(plain, drawAfter(seed, helper));
}

TEST(RandHelpers, RangesCoverTheirBoundsInEitherOrder)
{
    rand_setseed(3);
    std::set<int> seen;
    for (int i = 0; i < 2000; i++) {
        // The bounds are given in reverse and both count, so exactly the four values 2, 3, 4 and 5
        // must turn up.
        int v = rand_range(5, 2);
        ASSERT_GE(v, 2);
        ASSERT_LE(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(4u, seen.size());

    std::set<int> choices;
    for (int i = 0; i < 2000; i++) {
        // Here the limit itself is excluded: 0 to 5, six values.
        int v = rand_choice(6);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
        choices.insert(v);
    }
    EXPECT_EQ(6u, choices.size());
}

TEST(RandHelpers, ChanceAndSign)
{
    rand_setseed(4);
    int plus = 0;
    for (int i = 0; i < 1000; i++) {
        EXPECT_FALSE(rand_chance(0));
        EXPECT_TRUE(rand_chance(100));
        int s = rand_sign();
        ASSERT_TRUE(s == 1 || s == -1);
        plus += s > 0;
    }
    // About 500 of the 1000 signs should be positive; the standard deviation is near 16, so these
    // limits are wide.
    EXPECT_GT(plus, 400);
    EXPECT_LT(plus, 600);
}

TEST(RandHelpers, DiceRollsSpanTheirTotals)
{
    rand_setseed(5);
    // Two six-sided dice plus 1: from 2 + 1 = 3 to 12 + 1 = 13. Each extreme has a chance of 1 in
    // 36 per roll, so 5000 rolls reach both.
    DICE dice = {2, 6, 1};
    int lo = 100, hi = -100;
    for (int i = 0; i < 5000; i++) {
        int v = dice.roll();
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 13);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(3, lo);
    EXPECT_EQ(13, hi);
    // Without dice only the bonus is left.
    DICE none = {0, 0, 7};
    EXPECT_EQ(7, none.roll());
}

TEST(RandHelpers, BestOfRollsFavourTheirEnd)
{
    rand_setseed(6);
    const int n = 20000;
    struct CASE
    {
        // The number of extra rolls: positive keeps the best, negative the worst. With 2, the best
        // of three averages (1296 - 225) / 216 = 4.96; with -2, the worst mirrors it at 7 - 4.96 =
        // 2.04.
        int count;
        double minMean, maxMean;
    };
    // Means of the best (or worst) of k + 1 six-sided rolls: 3.5, 4.96, 2.04.
    const CASE cases[] = {{0, 3.4, 3.6}, {2, 4.85, 5.05}, {-2, 1.95, 2.15}};
    for (const CASE &c : cases) {
        long sum = 0;
        std::set<int> seen;
        for (int i = 0; i < n; i++) {
            int v = rand_roll(6, c.count);
            ASSERT_GE(v, 1);
            ASSERT_LE(v, 6);
            sum += v;
            seen.insert(v);
        }
        double mean = (double)sum / n;
        EXPECT_GT(mean, c.minMean) << "count " << c.count;
        EXPECT_LT(mean, c.maxMean) << "count " << c.count;
        EXPECT_EQ(6u, seen.size()) << "count " << c.count;
    }
}

TEST(RandHelpers, RollsAtTheLimitsOfIntStayInRange)
{
    rand_setseed(61);
    struct CASE
    {
        int num, count;
        // A negative num gives results from num to -1. The size of INT_MIN does not fit in an int,
        // so its range ends at -INT_MAX. An overflow would flip the sign, which the bound next to
        // zero catches: 1 for positive num, -1 for negative.
        int lo, hi;
    };
    const CASE cases[] = {
        {INT_MAX, -1, 1, INT_MAX},
        {INT_MAX, 1, 1, INT_MAX},
        {INT_MIN, 0, -INT_MAX, -1},
        {INT_MIN, -1, -INT_MAX, -1},
    };
    for (const CASE &c : cases) {
        for (int i = 0; i < 100; i++) {
            int v = rand_roll(c.num, c.count);
            ASSERT_GE(v, c.lo) << c.num << ", " << c.count;
            ASSERT_LE(v, c.hi) << c.num << ", " << c.count;
        }
    }
}

TEST(RandHelpers, ShufflesKeepEveryElement)
{
    rand_setseed(8);
    int a[10];
    unsigned char b[10];
    for (int i = 0; i < 10; i++) {
        a[i] = i;
        // The largest value is 27, which fits in a byte.
        b[i] = (unsigned char)(i * 3);
    }
    rand_shuffle(a, 10);
    rand_shuffle(b, 10);
    // Sorting undoes any order the shuffle gave, so a lost or doubled element shows as a mismatch.
    // The order itself is not checked.
    std::vector<int> sa(a, a + 10);
    std::sort(sa.begin(), sa.end());
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(i, sa[i]);
    }
    std::vector<int> sb(b, b + 10);
    std::sort(sb.begin(), sb.end());
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(i * 3, sb[i]);
    // Lengths 0 and 1 have nothing to swap and must be accepted.
    rand_shuffle(a, 0);
    rand_shuffle(b, 1);
}

TEST(RandHelpers, StringsAreChosenFromTheWholeList)
{
    rand_setseed(9);
    const char *list[] = {"a", "b", "c", nullptr};
    std::set<std::string> seen;
    for (int i = 0; i < 300; i++)
        seen.insert(rand_string(list));
    EXPECT_EQ(3u, seen.size());
    // A list with only its end marker has no string to give, so the result is null.
    const char *empty[] = {nullptr};
    EXPECT_EQ(nullptr, rand_string(empty));
}

TEST(RandDirections, AnglesStepsAndNamesAgree)
{
    struct CASE
    {
        int angle, dx, dy;
        const char *name;
    };
    // Angles go in eighths of a turn from east, and y grows to the south, so angle 2 is (0, 1).
    // Adding or taking away 8 is a full turn and must lead to the same step.
    const CASE cases[] = {
        {0, 1, 0, "East"},  {1, 1, 1, "Southeast"},   {2, 0, 1, "South"},  {3, -1, 1, "Southwest"},
        {4, -1, 0, "West"}, {5, -1, -1, "Northwest"}, {6, 0, -1, "North"}, {7, 1, -1, "Northeast"},
    };
    for (const CASE &c : cases) {
        int dx, dy;
        rand_angletodir(c.angle, dx, dy);
        EXPECT_EQ(c.dx, dx) << c.name;
        EXPECT_EQ(c.dy, dy) << c.name;
        rand_angletodir(c.angle + 8, dx, dy);
        EXPECT_EQ(c.dx, dx) << c.name;
        rand_angletodir(c.angle - 8, dx, dy);
        EXPECT_EQ(c.dy, dy) << c.name;
        EXPECT_STREQ(c.name, rand_angletoname(c.angle));
        EXPECT_EQ(c.angle, rand_dirtoangle(c.dx, c.dy));
        EXPECT_STREQ(c.name, rand_dirtoname(c.dx, c.dy));
    }

    // These four directions are numbered separately from the eight angles: 0 is south, 1 east, 2
    // north and 3 west.
    const int ortho[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int d = -4; d < 8; d++) {
        int dx, dy;
        rand_getdirection(d, dx, dy);
        // Adding 8 keeps the index from going negative, since % keeps the sign in C++: d = -4
        // gives 4 % 4 = 0.
        EXPECT_EQ(ortho[(d + 8) % 4][0], dx) << d;
        EXPECT_EQ(ortho[(d + 8) % 4][1], dy) << d;
    }
}

TEST(RandDirections, NonStepsGiveRandomAngles)
{
    rand_setseed(10);
    std::set<int> seen;
    for (int i = 0; i < 400; i++) {
        // (0, 0) points nowhere and (3, 7) is no single step, so neither has an angle of its own;
        // a random one from 0 to 7 stands in.
        int a = rand_dirtoangle(0, 0);
        ASSERT_GE(a, 0);
        ASSERT_LT(a, 8);
        seen.insert(a);
        ASSERT_NE(nullptr, rand_dirtoname(3, 7));
    }
    EXPECT_EQ(8u, seen.size());
}

TEST(RandDirections, RandomStepsAreOrthogonal)
{
    rand_setseed(11);
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 400; i++) {
        // Starting at 9 makes an output that was never set fail the check below.
        int dx = 9, dy = 9;
        rand_direction(dx, dy);
        // A sum of 1 means that exactly one axis moves, by one square, so only four different
        // steps can pass.
        ASSERT_EQ(1, std::abs(dx) + std::abs(dy));
        seen.insert({dx, dy});
    }
    EXPECT_EQ(4u, seen.size());
}

TEST(RandHash, IsFixedOnEveryThread)
{
    EXPECT_EQ(2894457277U, rand_wanginthash(0));
    EXPECT_EQ(329964639U, rand_wanginthash(12345));
    // The hash depends on its argument alone; a thread with a generator of its own must get the
    // same value.
    unsigned other = 0;
    std::thread t([&] { other = rand_wanginthash(12345); });
    t.join();
    EXPECT_EQ(329964639U, other);
}

TEST(RandName, NamesAreShortPronounceableAndCapitalised)
{
    // All letters except l, and the apostrophe.
    const char *allowed = "aeiouy'rsfhvnmztpdgkbcqwj"
                          "x";
    rand_setseed(12);
    std::set<std::string> names;
    for (int i = 0; i < 2000; i++) {
        BUF name = rand_name();
        // The pointer leads into name's buffer, so it is used only while name lives; the set keeps
        // its own copy of the text.
        const char *s = name.buffer();
        ASSERT_NE(nullptr, s);
        int len = (int)std::strlen(s);
        ASSERT_GE(len, 3) << s;
        ASSERT_LE(len, 20) << s;
        // A name may begin with an apostrophe, and then it has no capital at all, since later
        // capitals are refused. The casts are needed because the character functions are undefined
        // for negative char values.
        ASSERT_TRUE(std::isupper((unsigned char)s[0]) || s[0] == '\'') << s;
        bool vowel = false;
        for (int k = 0; k < len; k++) {
            char c = (char)std::tolower((unsigned char)s[k]);
            ASSERT_NE(nullptr, std::strchr(allowed, c)) << s;
            vowel |= std::strchr("aeiouy'", c) != nullptr;
            if (k > 0) {
                ASSERT_FALSE(std::isupper((unsigned char)s[k])) << s;
            }
        }
        ASSERT_TRUE(vowel) << s;
        // No more than two consonants ever stand together.
        int run = 0;
        for (int k = 0; k < len; k++) {
            char c = (char)std::tolower((unsigned char)s[k]);
            // y and the apostrophe count as vowels here and reset the run; "str" would reach 3 and
            // fail.
            run = std::strchr("aeiouy'", c) ? 0 : run + 1;
            ASSERT_LE(run, 2) << s;
        }
        names.insert(s);
    }
    EXPECT_GT(names.size(), 1000u);
}
