#pragma once

// The game clock.  Turns ("moves") are counted from 1, and each turn has a speed phase, 0 to 3,
// taken from a five-turn cycle; the phase decides which creatures act in the turn: everyone in
// phase 0, only fast creatures in phase 1, all but slow ones in phase 2, only hasted ones in
// phase 3.

#include <atomic>

// The engine thread advances the clock while the interface thread may read it.
extern std::atomic<int> glbGameMoves;
extern std::atomic<int> glbCurPhase;
extern const int glbPhaseOrder[5];

// Turn 1, phase 0.
void spd_init();
// Next turn.
void spd_inctime();
int spd_gettime();
// Sets the turn, as when a saved world is loaded, and its phase.
void spd_settime(int moves);
int spd_getphase();

// The phase of any turn number, a negative one (from a damaged save) too.
int spd_phaseof(int moves);
// The smith's and the forge's timers count down only in the turns of these phases.
bool spd_isupkeepphase(int phase);
// World turns from turn `now` (the next turn the world plays) until `upkeeps` upkeep turns have
// passed, the last of them included; 0 for none.  Capped at the largest int.
int spd_turnsforupkeeps(int now, int upkeeps);
