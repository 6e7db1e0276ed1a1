#include "world/speed.h"

std::atomic<int> glbGameMoves(1);
std::atomic<int> glbCurPhase(0);
const int glbPhaseOrder[5] = {1, 0, 2, 3, 0};

namespace
{

// A turn number read from a damaged save may be negative; its phase still comes from the cycle.
int phaseOf(int moves)
{
    int slot = moves % 5;
    if (slot < 0)
        slot += 5;
    return glbPhaseOrder[slot];
}

// Upkeep turns in each five-turn cycle.
int upkeepsPerCycle()
{
    int n = 0;
    for (int phase : glbPhaseOrder)
        n += spd_isupkeepphase(phase);
    return n;
}

}  // namespace

void spd_init()
{
    glbGameMoves = 1;
    glbCurPhase = 0;
}

void spd_inctime()
{
    int moves = ++glbGameMoves;
    glbCurPhase = phaseOf(moves);
}

int spd_gettime()
{
    return glbGameMoves;
}

void spd_settime(int moves)
{
    glbGameMoves = moves;
    glbCurPhase = phaseOf(moves);
}

int spd_getphase()
{
    return glbCurPhase;
}

int spd_phaseof(int moves)
{
    return phaseOf(moves);
}

bool spd_isupkeepphase(int phase)
{
    return phase == 0 || phase == 2;
}

int spd_turnsforupkeeps(int now, int upkeeps)
{
    if (upkeeps <= 0)
        return 0;
    // Whole cycles at once, then the last, partial cycle turn by turn.
    long long left = upkeeps;
    long long cycles = (left - 1) / upkeepsPerCycle();
    long long turns = cycles * 5;
    left -= cycles * upkeepsPerCycle();
    long long t = (long long)now + turns;
    for (;;) {
        turns++;
        if (spd_isupkeepphase(phaseOf((int)(t % 5))) && --left == 0)
            break;
        t++;
    }
    return turns > 0x7fffffff ? 0x7fffffff : (int)turns;
}
