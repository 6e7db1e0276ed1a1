/*
 * Draws all of the game's randomness from one 32-bit generator and shapes it into ranges, dice,
 * shuffles, directions and names. Seeding fills the calling thread's state; genrand_int32
 * refreshes that state a block at a time and hands out one scrambled word per call, and the
 * integer helpers reduce its upper 31 bits with a modulo. Results depend on the exact number and
 * order of draws, so adding, dropping or reordering a draw in any helper changes everything a
 * seeded thread draws afterwards.
 */
#include "support/rand.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace
{

// The Mersenne Twister's period parameters.
const int MT_N = 624;
const int MT_M = 397;
const uint32_t MT_MATRIX_A = 0x9908b0dfU;
const uint32_t MT_UPPER_MASK = 0x80000000U;
const uint32_t MT_LOWER_MASK = 0x7fffffffU;
const uint32_t MT_DEFAULT_SEED = 5489U;

// One generator per thread; myIndex of MT_N + 1 means never seeded.
struct MTSTATE
{
    // Zero until seeded, because thread storage starts zeroed; rand_setstate relies on myIndex to
    // tell this state from a broken one.
    uint32_t myState[MT_N];
    int myIndex = MT_N + 1;
};

thread_local MTSTATE theMT;

// r of the game's helpers: a non-negative 31-bit draw.
inline int rnd()
{
    return (int)genrand_int31();
}

}  // namespace

void init_genrand(uint32_t s)
{
    uint32_t *mt = theMT.myState;
    mt[0] = s;
    for (int i = 1; i < MT_N; i++)
        mt[i] = 1812433253U * (mt[i - 1] ^ (mt[i - 1] >> 30)) + (uint32_t)i;
    // Marks the block as used up, so the next draw refreshes all the words before handing any out.
    theMT.myIndex = MT_N;
}

void init_by_array(const uint32_t *init_key, int key_length)
{
    uint32_t *mt = theMT.myState;
    init_genrand(19650218U);
    if (key_length < 1 || !init_key)
        return;
    int i = 1;
    int j = 0;
    // Runs for the longer of state and key, so each key word is mixed in at least once and a short
    // key repeats. With a two-word key, j alternates 0, 1 over 624 rounds.
    for (int k = (MT_N > key_length ? MT_N : key_length); k; k--) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525U)) + init_key[j] + (uint32_t)j;
        i++;
        j++;
        if (i >= MT_N) {
            // Each word is mixed with its predecessor, so on wrapping, word 0 takes a copy of the
            // last word to serve as the predecessor of word 1.
            mt[0] = mt[MT_N - 1];
            i = 1;
        }
        if (j >= key_length)
            j = 0;
    }
    for (int k = MT_N - 1; k; k--) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941U)) - (uint32_t)i;
        i++;
        if (i >= MT_N) {
            mt[0] = mt[MT_N - 1];
            i = 1;
        }
    }
    // The most significant bit is set, so the initial state is never all zero.
    mt[0] = 0x80000000U;
}

uint32_t genrand_int32()
{
    static const uint32_t mag01[2] = {0x0U, MT_MATRIX_A};
    uint32_t *mt = theMT.myState;
    uint32_t y;

    if (theMT.myIndex >= MT_N) {
        if (theMT.myIndex == MT_N + 1)
            init_genrand(MT_DEFAULT_SEED);
        int kk;
        // The refresh works in place and its order matters. Here the word 397 places ahead still
        // belongs to the old block; from index 227 on, that place wraps round to words already
        // refreshed, hence the negative offset in the second loop.
        for (kk = 0; kk < MT_N - MT_M; kk++) {
            y = (mt[kk] & MT_UPPER_MASK) | (mt[kk + 1] & MT_LOWER_MASK);
            mt[kk] = mt[kk + MT_M] ^ (y >> 1) ^ mag01[y & 0x1U];
        }
        for (; kk < MT_N - 1; kk++) {
            y = (mt[kk] & MT_UPPER_MASK) | (mt[kk + 1] & MT_LOWER_MASK);
            mt[kk] = mt[kk + (MT_M - MT_N)] ^ (y >> 1) ^ mag01[y & 0x1U];
        }
        // The last word pairs its top bit with the low bits of word 0, which is already new by
        // now.
        y = (mt[MT_N - 1] & MT_UPPER_MASK) | (mt[0] & MT_LOWER_MASK);
        mt[MT_N - 1] = mt[MT_M - 1] ^ (y >> 1) ^ mag01[y & 0x1U];
        theMT.myIndex = 0;
    }

    y = mt[theMT.myIndex++];
    // Scrambles only the returned copy; the stored word must stay as it is, since the next refresh
    // builds on it.
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= (y >> 18);
    return y;
}

int32_t genrand_int31()
{
    return (int32_t)(genrand_int32() >> 1);
}

double genrand_real1()
{
    return genrand_int32() * (1.0 / 4294967295.0);
}

double genrand_real2()
{
    return genrand_int32() * (1.0 / 4294967296.0);
}

double genrand_real3()
{
    return ((double)genrand_int32() + 0.5) * (1.0 / 4294967296.0);
}

double genrand_res53()
{
    // Keeps 27 bits here and 26 below; a * 2^26 + b is then a whole number under 2^53, which a
    // double holds exactly.
    uint32_t a = genrand_int32() >> 5;
    uint32_t b = genrand_int32() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

int DICE::roll() const
{
    return rand_dice(myNumDie, mySides, myBonus);
}

void rand_setseed(long seed)
{
    init_genrand((uint32_t)seed);
}

void rand_setseed64(uint64_t seed)
{
    // Small seeds must take the plain path to match rand_setseed: 5 seeds directly, while 2^32 + 5
    // becomes the key {5, 1}.
    if (seed >> 32) {
        uint32_t key[2] = {(uint32_t)seed, (uint32_t)(seed >> 32)};
        init_by_array(key, 2);
    } else {
        init_genrand((uint32_t)seed);
    }
}

void rand_getstate(RAND_STATE &state)
{
    std::memcpy(state.myWords, theMT.myState, sizeof(state.myWords));
    state.myIndex = theMT.myIndex;
}

bool rand_setstate(const RAND_STATE &state)
{
    if (state.myIndex < 0 || state.myIndex > MT_N + 1)
        return false;
    // An all-zero state would draw nothing but zeroes for ever.
    bool anyBits = false;
    for (int i = 0; i < MT_N && !anyBits; i++)
        anyBits = state.myWords[i] != 0;
    // All zeroes are accepted with the never-seeded index, because the first draw then seeds the
    // state before using it.
    if (!anyBits && state.myIndex != MT_N + 1)
        return false;
    std::memcpy(theMT.myState, state.myWords, sizeof(theMT.myState));
    theMT.myIndex = state.myIndex;
    return true;
}

int rand_getseed()
{
    int s = rnd();
    init_genrand((uint32_t)s);
    return s;
}

int rand_choice(int n)
{
    if (n < 2)
        return 0;
    return rnd() % n;
}

int rand_range(int a, int b)
{
    if (b < a) {
        int t = a;
        a = b;
        b = t;
    }
    if (a == b)
        return a;
    // Unsigned width, so that a span of more than INT_MAX does not overflow.
    unsigned span = (unsigned)b - (unsigned)a + 1U;
    // The full int range has 2^32 values, so the width wraps to 0; a whole 32-bit draw covers it
    // and avoids a modulo by zero.
    if (span == 0)
        return (int)((unsigned)a + genrand_int32());
    return (int)((unsigned)a + (unsigned)rnd() % span);
}

bool rand_chance(int percent)
{
    // Draws even when the answer is certain: 0 or less is never true, 100 or more always.
    return rnd() % 100 < percent;
}

int rand_sign()
{
    return (rnd() & 1) ? 1 : -1;
}

double rand_double()
{
    return genrand_res53();
}

// A die of fewer than two sides counts 1 without a draw, and with n of 0 or less the result is
// just the bonus.
int rand_dice(int n, int sides, int bonus)
{
    int total = bonus;
    for (int i = 0; i < n; i++)
        total += (sides < 2) ? 1 : rnd() % sides + 1;
    return total;
}

int rand_roll(int num, int count)
{
    if (num >= -1 && num <= 1)
        return num;
    // A die of negative sides rolls the mirror of the positive die: -1 .. num.
    // The extremes of int have no negation; the nearest representable die or count stands in.
    if (num < -1)
        return -rand_roll(num == INT_MIN ? INT_MAX : -num, count);
    // The worst roll is the best one mirrored within 1..num: for num 6 and count -1, rolls of 3
    // and 5 give a best of 5, returned as 6 - 5 + 1 = 2.
    if (count < 0)
        return num - rand_roll(num, count == INT_MIN ? INT_MAX : -count) + 1;
    int best = rnd() % num + 1;
    for (int i = 0; i < count; i++) {
        int roll = rnd() % num + 1;
        if (roll > best)
            best = roll;
    }
    return best;
}

const char *rand_string(const char **list)
{
    if (!list)
        return nullptr;
    int n = 0;
    while (list[n])
        n++;
    // An empty list returns its own terminator, so the caller gets null.
    if (n < 2)
        return list[0];
    return list[rnd() % n];
}

void rand_shuffle(int *a, int n)
{
    for (int i = n - 1; i > 0; i--) {
        // j may equal i, letting an element stay in place; without that some orders could never
        // come up.
        int j = rnd() % (i + 1);
        int t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
}

void rand_shuffle(unsigned char *a, int n)
{
    for (int i = n - 1; i > 0; i--) {
        int j = rnd() % (i + 1);
        unsigned char t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
}

void rand_direction(int &dx, int &dy)
{
    if (rnd() & 1) {
        dx = (rnd() & 1) ? 1 : -1;
        dy = 0;
    } else {
        dx = 0;
        dy = (rnd() & 1) ? 1 : -1;
    }
}

namespace
{

// Orthogonal directions: south, east, north, west.
const int theOrthoDX[4] = {0, 1, 0, -1};
const int theOrthoDY[4] = {1, 0, -1, 0};

// Angles, clockwise from east.
const int theAngleDX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int theAngleDY[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const char *const theAngleName[8] = {
    "East", "Southeast", "South", "Southwest", "West", "Northwest", "North", "Northeast",
};

inline int wrap(int value, int modulus)
{
    // The remainder takes the sign of value, so -1 modulo 4 gives -1 and is lifted to 3; the
    // tables are thus never indexed below 0.
    int m = value % modulus;
    return m < 0 ? m + modulus : m;
}

}  // namespace

void rand_getdirection(int d, int &dx, int &dy)
{
    d = wrap(d, 4);
    dx = theOrthoDX[d];
    dy = theOrthoDY[d];
}

void rand_angletodir(int angle, int &dx, int &dy)
{
    angle = wrap(angle, 8);
    dx = theAngleDX[angle];
    dy = theAngleDY[angle];
}

const char *rand_angletoname(int angle)
{
    return theAngleName[wrap(angle, 8)];
}

int rand_dirtoangle(int dx, int dy)
{
    for (int angle = 0; angle < 8; angle++) {
        if (theAngleDX[angle] == dx && theAngleDY[angle] == dy)
            return angle;
    }
    // Reached for (0, 0) or longer steps such as (2, 0); only this case uses up a draw.
    return rnd() % 8;
}

const char *rand_dirtoname(int dx, int dy)
{
    return theAngleName[rand_dirtoangle(dx, dy)];
}

unsigned rand_wanginthash(unsigned key)
{
    uint32_t k = key;
    k += ~(k << 16);
    k ^= k >> 5;
    k += k << 3;
    k ^= k >> 13;
    k += ~(k << 9);
    k ^= k >> 17;
    return k;
}

namespace
{

// The values index theLetters, so both must keep the same order.
enum LETTERCLASS
{
    LETTER_VOWEL,
    LETTER_SOFT,
    LETTER_HARD,
    LETTER_RARE,
    NUM_LETTERCLASSES
};

// The apostrophe counts as a vowel.
const char *const theLetters[NUM_LETTERCLASSES] = {
    "aaaeeeiiiooouuyy'",
    "rsfhvnmz",
    "tpdgkbc",
    "qwjx",
};

// Every name ends by twenty letters; the room beyond is a safety margin.
const int NAME_MAXLEN = 32;

LETTERCLASS chooseConsonant()
{
    if (rnd() % 100 <= 39)
        return LETTER_SOFT;
    if (rnd() % 100 <= 69)
        return LETTER_HARD;
    return LETTER_RARE;
}

}  // namespace

// Walks from letter class to letter class, adding one letter per round. pair is true while the
// current letter is the second of a vowel or consonant pair; it stops a third in a row, so a vowel
// arrives by the third letter at the latest.
BUF rand_name()
{
    char text[NAME_MAXLEN + 1];
    int len = 0;
    int syllables = 0;
    bool pair = false;
    LETTERCLASS cls;

    if (rnd() % 100 <= 29)
        cls = LETTER_VOWEL;
    else if (rnd() % 100 <= 39)
        cls = LETTER_SOFT;
    else if (rand_chance(70))
        cls = LETTER_HARD;
    else
        cls = LETTER_RARE;

    while (true) {
        const char *letters = theLetters[cls];
        text[len++] = letters[rnd() % (int)std::strlen(letters)];

        // A vowel pair counts as one syllable, at its first letter.
        if (cls == LETTER_VOWEL && !pair)
            syllables++;

        if (syllables >= 1 && len > 2) {
            // The chance to stop grows with length: 32 percent at three letters, 60 at ten, and
            // certain at twenty.
            if (rnd() % 100 < 4 * len + 20 || len >= NAME_MAXLEN)
                break;
        }

        switch (cls) {
        case LETTER_VOWEL:
            if (!pair && rnd() % 100 <= 9) {
                pair = true;
            } else {
                pair = false;
                cls = chooseConsonant();
            }
            break;
        case LETTER_SOFT:
            if (!pair && rnd() % 100 <= 49) {
                cls = LETTER_HARD;
                pair = true;
            } else {
                cls = LETTER_VOWEL;
                pair = false;
            }
            break;
        case LETTER_HARD:
            if (!pair && rnd() % 100 <= 9) {
                cls = LETTER_SOFT;
                pair = true;
            } else {
                cls = LETTER_VOWEL;
                pair = false;
            }
            break;
        case LETTER_RARE:
        case NUM_LETTERCLASSES:
            cls = LETTER_VOWEL;
            pair = false;
            break;
        }
    }

    text[len] = '\0';
    // A leading apostrophe is left alone, and the letter after it stays small.
    if (text[0] >= 'a' && text[0] <= 'z')
        text[0] = (char)(text[0] - 'a' + 'A');

    BUF name;
    name.strcpy(text);
    return name;
}
