#pragma once

// Worlds for the benchmarks and the soak runs: one busy world per shipped village, played for a
// while by the scripted smith so that villagers, adventurers, items on the floor, cached
// distance maps and pending cave events are all there.  Everything runs in a folder beside
// "../rooms" and "../text.txt", as the game does.

#include "support/buf.h"
#include "support/ptrlist.h"

class MAP;

struct BENCH_WORLD
{
    BUF myVillage;  // the fragment's name
    MAP *myWorld;   // a private copy with one reference; its field of view is computed
};

// Loads the fragments and the text database once.
void bench_loadData();

// The busy worlds, built on first use: one per village fragment.
const PTRLIST<BENCH_WORLD> &bench_worlds();

// A private copy of a busy world with this many orcs about the village, for the growth of a
// turn's cost with the creatures that act.  The smith is given hit points enough to outlive
// them.  One reference, its field of view computed.
MAP *bench_withOrcs(const MAP *busy, int orcs);
// A private copy of a busy world whose village is the same valley tiled `times` x `times`
// (inside one border), its creatures and items where they were: the growth of a turn's cost
// with the world's size.  Made here, never a fragment of the game.
MAP *bench_tiled(const MAP *busy, int times);

// Bytes a world copy has to move: every room's tile, flag and distance grids, and the records
// of its creatures and items (with inventories and the adventurers in the cave).
long bench_worldBytes(const MAP *world);
int bench_countItems(const MAP *world);

// Seconds of processor time used by the calling thread.  The benchmarks time their work and
// its floor with it, so that other programs sharing the machine do not count.
double bench_cputime();
