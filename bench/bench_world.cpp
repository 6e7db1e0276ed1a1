// The engine's per-command and per-turn work on busy worlds: the publishing copy, a turn spent
// waiting for the forge, the field of view, a new distance map, and whole turns as the world
// grows in creatures and in size.  Every figure is timed in processor time beside a floor
// measured in the same iterations (the least the work could cost) and reported as the ratio
// "x_floor"; "x_goal" compares against the speed the game must keep, 1 being the limit.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <utility>
#include <libtcod.hpp>
#include <vector>

#include "bench/bench_worlds.h"
#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "ui/msg.h"
#include "world/report.h"
#include "world/speed.h"
#include "world/map.h"
#include "world/pos.h"
#include "world/tiles.h"

namespace
{

double seconds(double a, double b)
{
    return b - a;
}

// The busy world of the benchmark's village argument.
BENCH_WORLD worldArg(const benchmark::State &state)
{
    return bench_worlds()((int)state.range(0));
}

void reportFloor(benchmark::State &state, const BENCH_WORLD &w, double floorSeconds,
                 double measuredSeconds)
{
    state.SetLabel(w.myVillage.buffer());
    state.counters["floor_us"] = benchmark::Counter(floorSeconds * 1e6 / state.iterations());
    state.counters["x_floor"] = benchmark::Counter(measuredSeconds / floorSeconds);
}

// The copy the engine makes after every command, against memcpy of as many bytes as the world
// holds.  Goal: at most 1.2 times that memcpy.  The copy leaves out the distance layers of
// free slots ("layers" counts those in use, which it copies).
const double BENCH_COPYGOAL = 1.2;

void BM_WorldCopy(benchmark::State &state)
{
    BENCH_WORLD w = worldArg(state);
    long bytes = bench_worldBytes(w.myWorld);
    std::vector<char> src(bytes, 1), dst(bytes, 0);
    double copied = 0, floor = 0;
    for (auto _ : state) {
        double t0 = bench_cputime();
        MAP *copy = new MAP(*w.myWorld);
        double t1 = bench_cputime();
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
        double t2 = bench_cputime();
        copy->incRef();
        copy->decRef();
        copied += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    reportFloor(state, w, floor, copied);
    state.counters["bytes"] = benchmark::Counter((double)bytes);
    state.counters["mobs"] = benchmark::Counter(w.myWorld->getNumMobs());
    state.counters["items"] = benchmark::Counter(bench_countItems(w.myWorld));
    int layers = 0;
    for (int i = 0; i < MAP_DISTMAPS; i++)
        layers += w.myWorld->myDistMapPos[i].valid();
    state.counters["layers"] = benchmark::Counter(layers);
    state.counters["x_goal"] = benchmark::Counter(copied / floor / BENCH_COPYGOAL);
}

// A forge job of this many turns, waited out as the engine runs it, in less than this many
// seconds of processor time.
const int BENCH_FORGETURNS = 400;
const double BENCH_FORGEGOAL = 0.05;

// One whole forge job: each waited turn is the avatar's forced action, every creature's turn
// with movement resolution, the heartbeat and the publishing copy (the engine's loop while the
// smith waits).  The floor is memcpy of the world's bytes once per turn.
void BM_ForgeWait(benchmark::State &state)
{
    BENCH_WORLD w = worldArg(state);
    long bytes = bench_worldBytes(w.myWorld);
    std::vector<char> src(bytes, 1), dst(bytes, 0);
    double total = 0, copying = 0, floor = 0;
    long turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MAP *live = new MAP(*w.myWorld);
        live->incRef();
        MAP *published = nullptr;
        MOB *forge = live->findMobByType(MOBTYPE_FORGE);
        if (!forge || !live->myAvatar) {
            state.SkipWithError("the world has no forge or no smith");
            break;
        }
        ITEM *job = ITEM::create(ITEM_WORKING);
        job->setTimer(BENCH_FORGETURNS);
        forge->addItem(job);
        live->myAvatar->myIsWaiting = true;
        state.ResumeTiming();

        double start = bench_cputime();
        for (int guard = 0; guard < 20 * BENCH_FORGETURNS; guard++) {
            MOB *avatar = live->myAvatar;
            forge = live->findMobByType(MOBTYPE_FORGE);
            if (!avatar || avatar->myHP <= 0 || !forge || !forge->lookupItem(ITEM_WORKING))
                break;
            // A visitor's chat stops the waiting; the player at once waits again.
            avatar->myIsWaiting = true;
            if (avatar->aiForcedAction())
                msg_newturn();
            live->doMoveNPC();
            live->doHeartbeat();
            double c0 = bench_cputime();
            if (published)
                published->decRef();
            published = live;
            live = new MAP(*published);
            live->incRef();
            double c1 = bench_cputime();
            copying += seconds(c0, c1);
            turns++;
        }
        double end = bench_cputime();
        total += seconds(start, end);
        state.SetIterationTime(seconds(start, end));

        state.PauseTiming();
        double f0 = bench_cputime();
        for (int i = 0; i < BENCH_FORGETURNS; i++) {
            std::memcpy(dst.data(), src.data(), bytes);
            benchmark::ClobberMemory();
        }
        floor += seconds(f0, bench_cputime());
        if (published)
            published->decRef();
        live->decRef();
        state.ResumeTiming();
    }
    long jobs = state.iterations();
    reportFloor(state, w, floor, total);
    state.counters["turns_per_job"] = benchmark::Counter((double)turns / jobs);
    state.counters["turn_us"] = benchmark::Counter(total * 1e6 / turns);
    state.counters["copy_share"] = benchmark::Counter(copying / total);
    state.counters["x_goal"] = benchmark::Counter(total / jobs / BENCH_FORGEGOAL);
}

// The field of view and a new distance map: at most three times their floors.
const double BENCH_PASSGOAL = 3.0;

// The avatar's field of view, computed anew (as after every step: the squares changed under the
// view's memory, so nothing of the last view is taken).  The floor is the same view in one
// room without portals, taken plainly: the 81 x 51 squares around the smith read straight from
// the room's grid into a libtcod map, and libtcod's field of view on it.
void BM_RebuildFOV(benchmark::State &state)
{
    BENCH_WORLD w = worldArg(state);
    MAP *map = new MAP(*w.myWorld);
    map->incRef();
    POS centre = map->myAvatar->myPos;
    const ROOM *room = centre.room();
    std::vector<unsigned char> cells(81 * 51);
    for (int y = 0; y < 51; y++) {
        for (int x = 0; x < 81; x++) {
            int tile = room->getTile(centre.x() + x - 40, centre.y() + y - 25);
            cells[x + y * 81] = glb_tiledefs[tile].flags;
        }
    }
    double measured = 0, floor = 0;
    for (auto _ : state) {
        map->squaresChanged();
        double t0 = bench_cputime();
        map->rebuildFOV();
        double t1 = bench_cputime();
        TCODMap fov(81, 51);
        for (int y = 0; y < 51; y++) {
            for (int x = 0; x < 81; x++) {
                unsigned char f = cells[x + y * 81];
                fov.setProperties(x, y, f & TILEFLAG_TRANSPARENT, f & TILEFLAG_PASSABLE);
            }
        }
        fov.computeFov(40, 25, 0, true, FOV_BASIC);
        benchmark::DoNotOptimize(fov.isInFov(0, 0));
        double t2 = bench_cputime();
        measured += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    reportFloor(state, w, floor, measured);
    state.counters["x_goal"] = benchmark::Counter(measured / floor / BENCH_PASSGOAL);
    map->decRef();
}

// A distance map to a goal not in the cache.  The floor is the same search in one room without
// portals, taken plainly: breadth first over an array of the room's squares, eight neighbours
// each.
void BM_NewDistMap(benchmark::State &state)
{
    BENCH_WORLD w = worldArg(state);
    MAP *map = new MAP(*w.myWorld);
    map->incRef();
    const ROOM *room = map->myAvatar->myPos.room();
    int width = room->getWidth(), height = room->getHeight();
    std::vector<POS> goals;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (glb_tiledefs[room->getTile(x, y)].flags & TILEFLAG_PASSABLE)
                goals.push_back(room->buildPos(x, y));
        }
    }
    std::vector<int> dist(width * height);
    std::vector<int> queue(width * height);
    size_t next = 0;
    double measured = 0, floor = 0;
    for (auto _ : state) {
        // Goals far apart in scan order, so none is still cached from the last 64.
        POS goal = goals[(next += 97) % goals.size()];
        double t0 = bench_cputime();
        int slot = map->buildDistMap(goal);
        benchmark::DoNotOptimize(slot);
        double t1 = bench_cputime();
        std::fill(dist.begin(), dist.end(), -1);
        int head = 0, tail = 0;
        dist[goal.x() + goal.y() * width] = 0;
        queue[tail++] = goal.x() + goal.y() * width;
        while (head < tail) {
            int p = queue[head++];
            int px = p % width, py = p / width;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    int qx = px + dx, qy = py + dy;
                    if ((!dx && !dy) || qx < 0 || qy < 0 || qx >= width || qy >= height)
                        continue;
                    int q = qx + qy * width;
                    if (dist[q] >= 0 ||
                        !(glb_tiledefs[room->getTile(qx, qy)].flags & TILEFLAG_PASSABLE))
                        continue;
                    dist[q] = dist[p] + 1;
                    queue[tail++] = q;
                }
            }
        }
        benchmark::DoNotOptimize(dist.data());
        double t2 = bench_cputime();
        measured += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    reportFloor(state, w, floor, measured);
    state.counters["x_goal"] = benchmark::Counter(measured / floor / BENCH_PASSGOAL);
    map->decRef();
}

// Turns played as the engine plays them while the smith rests, each followed by the command's
// two publishing copies: "turn_us" is the turn itself (the smith's action, the field of view,
// every creature's move, the heartbeat, the view again), "copy_us" the copies; "new_maps" the
// distance maps searched anew a turn, "in_view" the creatures the smith sees at the end,
// "creatures" those in the rooms, "squares" the village's size.  scripts/bench.sh sets the
// figures of a world side by side.
const int BENCH_TURNS = 20;
const long BENCH_TURNSEED = 21;

void runTurns(benchmark::State &state, const BENCH_WORLD &w, MAP *prepared)
{
    // The game clock and the id counter belong to the process, not the world: every repetition
    // starts them where the prepared world left them.
    const int clock = prepared->getPublishedTurn();
    const int ids = prepared->mySeedState.myUniqueId;
    double turning = 0, copying = 0;
    long turns = 0, searches = 0;
    int inView = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MAP *live = new MAP(*prepared);
        live->incRef();
        MAP *published = nullptr;
        // Every repetition plays the same turns.
        rand_setseed(BENCH_TURNSEED);
        spd_settime(clock);
        glbUniqueId = ids;
        state.ResumeTiming();
        double start = bench_cputime();
        for (int t = 0; t < BENCH_TURNS; t++) {
            double t0 = bench_cputime();
            long before = glbDistMapSearches.load();
            msg_newturn();
            if (live->myAvatar)
                live->myAvatar->actionBump(0, 0);
            live->rebuildFOV();
            live->doMoveNPC();
            live->doHeartbeat();
            live->rebuildFOV();
            double t1 = bench_cputime();
            searches += glbDistMapSearches.load() - before;
            for (int c = 0; c < 2; c++) {
                if (published)
                    published->decRef();
                published = live;
                live = new MAP(*published);
                live->incRef();
            }
            double t2 = bench_cputime();
            turning += seconds(t0, t1);
            copying += seconds(t1, t2);
            turns++;
        }
        state.SetIterationTime(seconds(start, bench_cputime()));
        state.PauseTiming();
        live->rebuildFOV();
        inView = 0;
        for (int i = 0; i < NUM_MOBS; i++)
            inView += glbMobsInFOV[i];
        if (published)
            published->decRef();
        live->decRef();
        state.ResumeTiming();
    }
    state.SetLabel(w.myVillage.buffer());
    const ROOM *village = prepared->getRoom(0);
    state.counters["turn_us"] = benchmark::Counter(turning * 1e6 / turns);
    state.counters["copy_us"] = benchmark::Counter(copying * 1e6 / turns);
    state.counters["in_view"] = benchmark::Counter(inView);
    state.counters["creatures"] = benchmark::Counter(prepared->getNumMobs());
    state.counters["squares"] = benchmark::Counter(village->getWidth() * village->getHeight());
    state.counters["new_maps"] = benchmark::Counter((double)searches / turns);
}

// The world of a benchmark's arguments, made once: prepared by `make` from the village's
// busy world.
MAP *preparedWorld(const benchmark::State &state, MAP *(*make)(const MAP *, int))
{
    static std::map<std::pair<void *, std::pair<int, int>>, MAP *> made;
    int village = (int)state.range(0), arg = (int)state.range(1);
    auto key = std::make_pair((void *)make, std::make_pair(village, arg));
    MAP *&world = made[key];
    if (!world) {
        // The same world whichever benchmarks ran before: the clock and the id counter as the
        // busy world left them, the generator seeded.
        const MAP *busy = bench_worlds()(village).myWorld;
        spd_settime(busy->getPublishedTurn());
        glbUniqueId = busy->mySeedState.myUniqueId;
        rand_setseed(BENCH_TURNSEED + village * 1000 + arg);
        world = make(busy, arg);
        world->setPublishedTurn(spd_gettime());
        world->mySeedState.myUniqueId = glbUniqueId;
    }
    return world;
}

// The busy village with 10, 50 or 200 orcs about.
void BM_TurnWithOrcs(benchmark::State &state)
{
    runTurns(state, worldArg(state), preparedWorld(state, bench_withOrcs));
}

// The busy village, tiled 1 x 1, 2 x 2 or 4 x 4.
void BM_TurnOnTiledVillage(benchmark::State &state)
{
    runTurns(state, worldArg(state), preparedWorld(state, bench_tiled));
}

// The heartbeat's question whether the village has a free square, asked every turn of an
// invasion still short of orcs, against one read of every tile of the room (the least a
// look at the whole room costs).
void BM_HasFreeSquare(benchmark::State &state)
{
    BENCH_WORLD w = worldArg(state);
    const ROOM *room = w.myWorld->getRoom(0);
    // Timed in batches: one call is too short for the processor-time clock.
    const int batch = 100;
    double measured = 0;
    for (auto _ : state) {
        double t0 = bench_cputime();
        for (int i = 0; i < batch; i++)
            benchmark::DoNotOptimize(room->hasFreeSquare());
        measured += seconds(t0, bench_cputime()) / batch;
    }
    int squares = room->getWidth() * room->getHeight();
    const int scans = 1000;
    double t0 = bench_cputime();
    for (int i = 0; i < scans; i++) {
        int open = 0;
        for (int q = 0; q < squares; q++)
            open += (glb_tiledefs[room->myTiles[q]].flags & TILEFLAG_PASSABLE) != 0;
        benchmark::DoNotOptimize(open);
    }
    double floor = seconds(t0, bench_cputime()) / scans * state.iterations();
    reportFloor(state, w, floor, measured);
}

}  // namespace

void bench_registerWorld(int villages)
{
    benchmark::RegisterBenchmark("BM_WorldCopy", BM_WorldCopy)
        ->DenseRange(0, villages - 1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ForgeWait", BM_ForgeWait)
        ->DenseRange(0, villages - 1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RebuildFOV", BM_RebuildFOV)
        ->DenseRange(0, villages - 1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_NewDistMap", BM_NewDistMap)
        ->DenseRange(0, villages - 1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_HasFreeSquare", BM_HasFreeSquare)
        ->DenseRange(0, villages - 1)
        ->Unit(benchmark::kMicrosecond);
    for (int v = 0; v < villages; v++) {
        for (int orcs : {10, 50, 200})
            benchmark::RegisterBenchmark("BM_TurnWithOrcs", BM_TurnWithOrcs)
                ->Args({v, orcs})
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
    }
    for (int v = 0; v < villages; v++) {
        for (int times : {1, 2, 4})
            benchmark::RegisterBenchmark("BM_TurnOnTiledVillage", BM_TurnOnTiledVillage)
                ->Args({v, times})
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
    }
}
