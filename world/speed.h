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
