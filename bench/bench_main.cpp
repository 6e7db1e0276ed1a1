// korbalund-bench: the game's benchmarks, and two long runs for the sanitizer builds.
//
//   korbalund-bench [benchmark options]        the benchmarks (see --help)
//   korbalund-bench --soak TYPE TURNS [SEED]   plays at least TURNS game turns of the game type
//       with the scripted smith, a new game whenever one ends and a save and reload every
//       SOAK_CHUNK turns, then checks that every string buffer has been released with the worlds
//   korbalund-bench --threads SECONDS [SEED]   the engine thread, the interface side posting
//       commands and copying published worlds, and the three fire animators, all at once
//
// Run it from a folder beside "../rooms" and "../text.txt" (the build's "run" folder).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "bench/bench_worlds.h"
#include "creatures/mob.h"
#include "game/autoplay.h"
#include "game/engine.h"
#include "support/buf.h"
#include "support/ptrlist.h"
#include "ui/firefly.h"
#include "world/map.h"
#include "world/simulator.h"

void bench_registerWorld(int villages);
void bench_registerScreen(int villages);

namespace
{

// Turns between a save and the reload that continues the game.
const int SOAK_CHUNK = 2500;
const char *SAVE_PATH = "korbalund.sav";

bool saveExists()
{
    struct stat st;
    return stat(SAVE_PATH, &st) == 0;
}

int parseType(const char *text)
{
    for (int i = 0; i < NUM_DIFFICULTIES; i++) {
        if (!strcasecmp(text, glb_difficultydefs[i].name))
            return i;
    }
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    return (*text && !*end && n >= 0 && n < NUM_DIFFICULTIES) ? (int)n : -1;
}

int soak(int type, long turns, long seed)
{
    if (saveExists()) {
        std::fprintf(stderr, "korbalund-bench: \"%s\" exists here; run elsewhere\n", SAVE_PATH);
        return 2;
    }
    bench_loadData();
    int buffersBefore = glbBufferCount.load();
    long played = 0;
    int games = 0, reloads = 0;
    while (played < turns) {
        AUTOPLAY game(type, seed + games + reloads);
        if (game.wasLoaded())
            reloads++;
        int start = game.turn();
        long chunk = turns - played < SOAK_CHUNK ? turns - played : SOAK_CHUNK;
        game.playUntil(start + (int)chunk);
        if (game.turn() <= start && !game.isOver()) {
            std::fprintf(stderr, "korbalund-bench: the game stopped at turn %d\n", start);
            return 1;
        }
        played += game.turn() - start;
        std::fprintf(stderr, "soak %s: %ld turns\n", glb_difficultydefs[type].name, played);
        if (game.isOver())
            games++;
        else
            game.save();
    }
    if (saveExists()) {
        MAP *last = MAP::load();
        if (last) {
            last->incRef();
            last->decRef();
        }
    }
    int buffersAfter = glbBufferCount.load();
    std::printf("soak %s: %ld turns, %d games ended, %d reloads, buffers %d before and %d after\n",
                glb_difficultydefs[type].name, played, games, reloads, buffersBefore, buffersAfter);
    if (buffersAfter != buffersBefore) {
        std::fprintf(stderr, "korbalund-bench: %d string buffers were not released\n",
                     buffersAfter - buffersBefore);
        return 1;
    }
    return 0;
}

// Reads a fire texture the way the screen does: take it, look at it, give it back.
void touchFire(FIREFLY *fire, float ratio)
{
    fire->setRatioLiving(ratio);
    FIRETEX *tex = fire->getTex();
    if (tex) {
        benchmark::DoNotOptimize(tex->getRGB(tex->getWidth() / 2, tex->getHeight() / 2)[0]);
        tex->decRef();
    }
}

// The engine of the game now being played, for the screen thread.
std::mutex theEngineLock;
ENGINE *theEngine = nullptr;

// What the screen does every frame without a console: take the last published world, read
// through it, feed and take the three fire textures.
void screenLoop(std::atomic<bool> *stop, long *frames)
{
    // The game's three animators: health and mana bars, and the coin pile in particle mode.
    FIREFLY *health = new FIREFLY(0, 80, 1, FIRECURVE_HEALTH, true);
    health->myConstant = true;
    FIREFLY *mana = new FIREFLY(0, 80, 1, FIRECURVE_MANA, true);
    mana->myConstant = true;
    FIREFLY *coins = new FIREFLY(0, 20, 50, FIRECURVE_GOLD, false);
    coins->myConstant = false;
    while (!*stop) {
        MAP *seen = nullptr;
        {
            std::lock_guard<std::mutex> hold(theEngineLock);
            if (theEngine)
                seen = theEngine->copyMap();
        }
        float ratio = 0.5f;
        int gold = 0;
        if (seen) {
            PTRLIST<MOB *> mobs;
            PTRLIST<ITEM *> items;
            seen->getAllMobsOfType(mobs, MOBTYPE_ADVENTURER);
            seen->getAllItems(items);
            for (int i = 0; i < mobs.entries(); i++)
                gold += mobs(i)->getGold() + mobs(i)->getName().strlen();
            const MOB *avatar = seen->getAvatar();
            if (avatar && avatar->getMaxHP() > 0)
                ratio = (float)avatar->getHP() / (float)avatar->getMaxHP();
            benchmark::DoNotOptimize(gold + items.entries() + seen->getNumOrcs());
            seen->decRef();
        }
        coins->myDesiredCount = gold % 1100;
        coins->myCountDirty = true;
        touchFire(health, ratio);
        touchFire(mana, 1.0f - ratio);
        touchFire(coins, ratio);
        (*frames)++;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int threads(double limit, long seed)
{
    if (saveExists()) {
        std::fprintf(stderr, "korbalund-bench: \"%s\" exists here; run elsewhere\n", SAVE_PATH);
        return 2;
    }
    bench_loadData();
    std::atomic<bool> stop(false);
    long frames = 0;
    std::thread screen(screenLoop, &stop, &frames);

    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&]() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    long posts = 0;
    int games = 0;
    while (elapsed() < limit) {
        AUTOPLAY *game = new AUTOPLAY(games % NUM_DIFFICULTIES, seed + games);
        {
            std::lock_guard<std::mutex> hold(theEngineLock);
            theEngine = glbEngine;
        }
        games++;
        while (elapsed() < limit && game->playTurn())
            posts++;
        {
            std::lock_guard<std::mutex> hold(theEngineLock);
            theEngine = nullptr;
        }
        delete game;
    }
    stop = true;
    screen.join();
    std::printf("threads: %.0f seconds, %d games, %ld smith decisions, %ld screen frames\n",
                elapsed(), games, posts, frames);
    std::fflush(stdout);
    // The animators never stop, as in the game; end without running static destructors
    // under them.
    std::_Exit(0);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && !std::strcmp(argv[1], "--soak")) {
        int type = argc >= 3 ? parseType(argv[2]) : -1;
        long turns = argc >= 4 ? std::atol(argv[3]) : 0;
        long seed = argc >= 5 ? std::atol(argv[4]) : 1;
        if (type < 0 || turns <= 0) {
            std::fprintf(stderr,
                         "usage: korbalund-bench --soak normal|long|difficult TURNS [SEED]\n");
            return 2;
        }
        return soak(type, turns, seed);
    }
    if (argc >= 2 && !std::strcmp(argv[1], "--threads")) {
        double limit = argc >= 3 ? std::atof(argv[2]) : 0;
        long seed = argc >= 4 ? std::atol(argv[3]) : 1;
        if (limit <= 0) {
            std::fprintf(stderr, "usage: korbalund-bench --threads SECONDS [SEED]\n");
            return 2;
        }
        return threads(limit, seed);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int villages = bench_worlds().entries();
    bench_registerWorld(villages);
    bench_registerScreen(villages);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
