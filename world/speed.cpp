#include "world/speed.h"

std::atomic<int> glbGameMoves(1);
std::atomic<int> glbCurPhase(0);
const int glbPhaseOrder[5] = {1, 0, 2, 3, 0};

namespace {

// A turn number read from a damaged save may be negative; its phase still comes from the cycle.
int phaseOf(int moves)
{
    int slot = moves % 5;
    if (slot < 0)
        slot += 5;
    return glbPhaseOrder[slot];
}

}

void
spd_init()
{
    glbGameMoves = 1;
    glbCurPhase = 0;
}

void
spd_inctime()
{
    int moves = ++glbGameMoves;
    glbCurPhase = phaseOf(moves);
}

int
spd_gettime()
{
    return glbGameMoves;
}

void
spd_settime(int moves)
{
    glbGameMoves = moves;
    glbCurPhase = phaseOf(moves);
}

int
spd_getphase()
{
    return glbCurPhase;
}
