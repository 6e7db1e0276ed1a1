#pragma once

// Random numbers, dice and directions.  Every thread has its own Mersenne Twister (MT19937),
// created at its first use; a thread that never seeds draws the reference default sequence
// (seed 5489), the same in every run.  No locks: nothing here is shared between threads.

#include <cstdint>

#include "support/buf.h"

class DPDF;

// The Mersenne Twister in the form of its authors' reference code, on the calling thread's
// generator.  A draw on a generator that was never seeded seeds it with 5489 first.
void init_genrand(uint32_t s);
void init_by_array(const uint32_t *init_key, int key_length);
uint32_t genrand_int32();  // [0, 2^32 - 1]
int32_t genrand_int31();   // [0, 2^31 - 1], the 32-bit output shifted right by one
double genrand_real1();    // [0, 1]
double genrand_real2();    // [0, 1)
double genrand_real3();    // (0, 1)
double genrand_res53();    // [0, 1) with 53 random bits

// A dice expression: myNumDie dice of mySides sides, plus myBonus.  An aggregate, so that the
// definition tables can spell it {num, sides, bonus}.
struct DICE
{
    int myNumDie;
    int mySides;
    int myBonus;

    int roll() const;
    // The distribution of the dice total; it lives with the damage distributions.
    DPDF buildDPDF() const;
};

// Seeding the calling thread's generator.
void rand_setseed(long seed);
// Draws a seed, re-seeds with it and returns it, so what follows can be reproduced.
int rand_getseed();
// A game's seed: seeds of up to 32 bits seed as rand_setseed does; larger ones use both halves,
// so every 64-bit seed gives its own sequence.
void rand_setseed64(uint64_t seed);

// The whole state of a generator, so that a saved game draws on exactly as it would have.
struct RAND_STATE
{
    uint32_t myWords[624];
    int myIndex;  // 0..624 for a seeded generator; 625 for one never seeded
};
void rand_getstate(RAND_STATE &state);
// False (and the generator untouched) for a state no generator can be in.
bool rand_setstate(const RAND_STATE &state);

int rand_choice(int n);         // 0..n-1; 0 without a draw when n < 2
int rand_range(int a, int b);   // a..b inclusive, in either order
bool rand_chance(int percent);  // true percent times in a hundred
int rand_sign();                // -1 or +1
double rand_double();           // [0, 1)
int rand_dice(int n, int sides, int bonus);
// The best of count + 1 rolls of 1..num; a negative count gives the worst of -count + 1.
int rand_roll(int num, int count);
// A uniformly chosen entry of a null-terminated list; the first without a draw when the list
// has fewer than two entries.
const char *rand_string(const char **list);
void rand_shuffle(int *a, int n);
void rand_shuffle(unsigned char *a, int n);
// A random orthogonal step.
void rand_direction(int &dx, int &dy);
// A random adventurer's name, capitalised, at least three letters.
BUF rand_name();

// Directions.  Orthogonal directions d (modulo 4): 0 south, 1 east, 2 north, 3 west.
// Angles (modulo 8) start east and turn clockwise, y growing downwards.
void rand_getdirection(int d, int &dx, int &dy);
void rand_angletodir(int angle, int &dx, int &dy);
const char *rand_angletoname(int angle);
// The angle of the step (dx, dy); a random angle for any pair that is not a step.
int rand_dirtoangle(int dx, int dy);
// The name of the step (dx, dy), e.g. "Northwest"; a random name for any other pair.
const char *rand_dirtoname(int dx, int dy);

// A fixed scrambling of a 32-bit key: the same value on every thread and in every run.
unsigned rand_wanginthash(unsigned key);
