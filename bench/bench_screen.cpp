// One whole frame of the game screen, painted from a busy published world on SDL's dummy video
// driver (the caller sets SDL_VIDEODRIVER=dummy).  The floor is the least any frame costs:
// one character with colours put into each of the 80 x 50 cells.

#include <benchmark/benchmark.h>

#include <libtcod.hpp>

#include "bench/bench_worlds.h"
#include "game/engine.h"
#include "ui/config.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/worldscreen.h"
#include "world/map.h"

namespace
{

double seconds(double a, double b)
{
    return b - a;
}

// The console, the screen objects, an engine and the fire animators, as the game starts them.
void startScreen()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    glbConfig = new CONFIG();
    glbConfig->setDefaults();
    TCODConsole::initRoot(80, 50, "Korbalund", false, TCOD_RENDERER_SDL2);
    gfx_init();
    game_createScreen();
    game_createEngineAndFires();
}

// Puts the world in the engine's published slot, as if the engine had just published it.
void publish(MAP *world)
{
    MAP *copy = new MAP(*world);
    copy->incRef();
    copy->rebuildFOV();
    glbEngine->myMapLock.lock();
    MAP *old = glbEngine->myPublishedMap;
    glbEngine->myPublishedMap = copy;
    glbEngine->myMapLock.unlock();
    if (old)
        old->decRef();
}

// A frame costs about 0.2 ms today; the goal keeps it there.
const double FRAME_GOAL_SECONDS = 0.0005;

void BM_Frame(benchmark::State &state)
{
    BENCH_WORLD w = bench_worlds()((int)state.range(0));
    startScreen();
    publish(w.myWorld);
    redrawWorldNoFlush();
    double measured = 0, floor = 0;
    for (auto _ : state) {
        double t0 = bench_cputime();
        redrawWorldNoFlush();
        double t1 = bench_cputime();
        for (int y = 0; y < 50; y++) {
            for (int x = 0; x < 80; x++)
                gfx_printchar(x, y, (unsigned char)('a' + (x + y) % 26), 200, 180, 160, 10, 20, 30);
        }
        benchmark::ClobberMemory();
        double t2 = bench_cputime();
        measured += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.SetLabel(w.myVillage.buffer());
    state.counters["floor_us"] = benchmark::Counter(floor * 1e6 / state.iterations());
    state.counters["x_floor"] = benchmark::Counter(measured / floor);
    state.counters["x_goal"] =
        benchmark::Counter(measured / state.iterations() / FRAME_GOAL_SECONDS);
}

}  // namespace

void bench_registerScreen(int villages)
{
    benchmark::RegisterBenchmark("BM_Frame", BM_Frame)
        ->DenseRange(0, villages - 1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}
