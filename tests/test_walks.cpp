// The walks that sight and distance maps take, against the same rules written out plainly: a
// step through portals square by square, the ring walk of the screen positions, the field of
// view on libtcod's own calls and the breadth-first search over positions, with its slot choice.
// The game takes shortcuts inside rooms without portals; they must give the same positions, the
// same flags, the same counts and the same slots and weights, square for square.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <libtcod.hpp>

#include "creatures/mob.h"
#include "support/rand.h"
#include "tests/helpers/testgame.h"
#include "tests/world_fixture.h"
#include "world/fragment.h"
#include "world/map.h"
#include "world/scrpos.h"

namespace
{

int sgn(int v)
{
    return (v > 0) - (v < 0);
}

bool passable(int tile)
{
    return (glb_tileflags(tile) & TILEFLAG_PASSABLE) != 0;
}

// -- the rules, plainly -------------------------------------------------------------------

// A step: square by square, a diagonal by x first unless that way is closed or missing.
POS plainDelta(const POS &from, int dx, int dy)
{
    if (!from.valid() || (!dx && !dy))
        return from;
    if (dx && dy) {
        int sx = sgn(dx), sy = sgn(dy);
        POS a = plainDelta(plainDelta(from, sx, 0), 0, sy);
        POS b = plainDelta(plainDelta(from, 0, sy), sx, 0);
        POS via = (a.valid() && (!b.valid() || passable(a.tile()))) ? a : b;
        return plainDelta(via, dx - sx, dy - sy);
    }
    int lx = dx, ly = dy;
    from.rotateToLocal(lx, ly);
    int sx = sgn(lx), sy = sgn(ly);
    int restx = lx - sx, resty = ly - sy;
    from.rotateToWorld(restx, resty);
    const ROOM *room = from.room();
    if (const PORTAL *portal = room->getPortal(from.x() + sx, from.y() + sy)) {
        POS next = portal->myDst;
        next.setAngle(from.angle() + portal->myDst.angle());
        return plainDelta(next, restx, resty);
    }
    POS next = from;
    next.myX += sx;
    next.myY += sy;
    if (next.myX < 0 || next.myY < 0 || next.myX >= room->myWidth || next.myY >= room->myHeight) {
        next.myRoomId = -1;
        return next;
    }
    return plainDelta(next, restx, resty);
}

// The screen positions: ring by ring, each cell one step from the ring inside.
class PLAINSCREEN
{
public:
    PLAINSCREEN(POS centre, int rx, int ry)
        : myRadiusX(rx), myRadiusY(ry), myCells((2 * rx + 1) * (2 * ry + 1))
    {
        set(0, 0, centre);
        for (int i = 1; i <= std::max(rx, ry); i++) {
            for (int k = -i; k <= i; k++) {
                int s = sgn(k);
                set(i, k, plainDelta(lookup(i - 1, k - s), 1, s));
                set(-i, k, plainDelta(lookup(-i + 1, k - s), -1, s));
                set(k, i, plainDelta(lookup(k - s, i - 1), s, 1));
                set(k, -i, plainDelta(lookup(k - s, -i + 1), s, -1));
            }
        }
    }
    POS lookup(int x, int y) const
    {
        if (x < -myRadiusX || x > myRadiusX || y < -myRadiusY || y > myRadiusY)
            return POS();
        return myCells[(x + myRadiusX) + (y + myRadiusY) * (2 * myRadiusX + 1)];
    }

private:
    void set(int x, int y, POS p)
    {
        if (x >= -myRadiusX && x <= myRadiusX && y >= -myRadiusY && y <= myRadiusY)
            myCells[(x + myRadiusX) + (y + myRadiusY) * (2 * myRadiusX + 1)] = p;
    }
    int myRadiusX, myRadiusY;
    std::vector<POS> myCells;
};

bool onGrid(const POS &p)
{
    ROOM *room = p.map() && p.roomId() >= 0 && p.roomId() < p.map()->getNumRooms()
                     ? p.map()->getRoom(p.roomId())
                     : nullptr;
    return room && p.x() >= 0 && p.y() >= 0 && p.x() < room->myWidth && p.y() < room->myHeight;
}

// The field of view: every cell through libtcod's own calls, every creature asked of its room.
void plainRebuildFOV(MAP *map, int mobs[NUM_MOBS])
{
    map->setAllFlags(MAPFLAG_FOV, false);
    map->setAllFlags(MAPFLAG_ONSCREEN, false);
    std::memset(mobs, 0, sizeof(int) * NUM_MOBS);
    MOB *avatar = map->getAvatar();
    if (!avatar)
        return;
    POS centre = avatar->getMeditatePos().valid() ? avatar->getMeditatePos() : avatar->getPos();
    PLAINSCREEN screen(centre, 40, 25);
    TCODMap fov(81, 51);
    for (int y = 0; y < 51; y++) {
        for (int x = 0; x < 81; x++) {
            int ox = x - 40, oy = y - 25;
            POS p = screen.lookup(ox, oy);
            if (onGrid(p))
                p.setFlag(MAPFLAG_ONSCREEN, true);
            int flags = glb_tileflags(p.tile());
            bool near = std::abs(ox) <= 1 && std::abs(oy) <= 1;
            if ((!ox && !oy) || (near && (flags & TILEFLAG_NEARTRANSPARENT)))
                fov.setProperties(x, y, true, true);
            else
                fov.setProperties(x, y, flags & TILEFLAG_TRANSPARENT, flags & TILEFLAG_PASSABLE);
        }
    }
    fov.computeFov(40, 25, 0, true, FOV_BASIC);
    for (int y = 0; y < 51; y++) {
        for (int x = 0; x < 81; x++) {
            POS p = screen.lookup(x - 40, y - 25);
            if (!fov.isInFov(x, y) || !onGrid(p))
                continue;
            p.setFlag(MAPFLAG_FOV, true);
            if (MOB *mob = p.mob())
                mobs[mob->getDefinition()]++;
        }
    }
}

// A distance map: the first free slot or the lightest, then breadth first through positions.
int plainBuildDistMap(MAP *map, POS goal)
{
    for (int i = 0; i < MAP_DISTMAPS; i++) {
        if (map->myDistMapPos[i].valid() && map->myDistMapPos[i].sameSquare(goal)) {
            map->myDistMapWeight[i] += 1;
            return i;
        }
    }
    int slot = -1;
    for (int i = 0; i < MAP_DISTMAPS && slot < 0; i++) {
        if (!map->myDistMapPos[i].valid())
            slot = i;
    }
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < MAP_DISTMAPS; i++) {
            if (map->myDistMapWeight[i] < map->myDistMapWeight[slot])
                slot = i;
        }
    }
    map->myDistMapWeight[slot] = 1;
    map->myDistMapPos[slot] = goal;
    for (int r = 0; r < map->getNumRooms(); r++)
        map->getRoom(r)->clearDistMap(slot);

    goal.setDistance(slot, 0);
    std::vector<POS> queue{goal};
    for (size_t head = 0; head < queue.size(); head++) {
        POS p = queue[head];
        for (int angle = 0; angle < 8; angle++) {
            int dx, dy;
            rand_angletodir(angle, dx, dy);
            POS q = plainDelta(p, dx, dy);
            if (!q.valid() || !passable(q.tile()) || q.getDistance(slot) >= 0)
                continue;
            q.setDistance(slot, p.getDistance(slot) + 1);
            queue.push_back(q);
        }
    }
    return slot;
}

// -- comparisons ----------------------------------------------------------------------------

::testing::AssertionResult samePos(const POS &got, const POS &want)
{
    if (got.roomId() == want.roomId() && got.x() == want.x() && got.y() == want.y() &&
        got.myAngle == want.myAngle && got.map() == want.map())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "room " << got.roomId() << " (" << got.x() << ", " << got.y() << ") angle "
           << got.myAngle << ", the rules give room " << want.roomId() << " (" << want.x() << ", "
           << want.y() << ") angle " << want.myAngle;
}

::testing::AssertionResult sameScreen(const SCRPOS &fast, POS centre, int rx, int ry)
{
    PLAINSCREEN plain(centre, rx, ry);
    for (int y = -ry - 1; y <= ry + 1; y++) {
        for (int x = -rx - 1; x <= rx + 1; x++) {
            ::testing::AssertionResult same = samePos(fast.lookup(x, y), plain.lookup(x, y));
            if (!same)
                return same << " at offset (" << x << ", " << y << ") around room "
                            << centre.roomId() << " (" << centre.x() << ", " << centre.y()
                            << ") angle " << centre.angle();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameScreen(POS centre, int rx, int ry)
{
    return sameScreen(SCRPOS(centre, rx, ry), centre, rx, ry);
}

// The same flags on every square of both worlds (which are copies of each other).
::testing::AssertionResult sameFlags(const MAP *a, const MAP *b)
{
    for (int r = 0; r < a->getNumRooms(); r++) {
        const ROOM *ra = a->getRoom(r), *rb = b->getRoom(r);
        int squares = ra->myWidth * ra->myHeight;
        for (int i = 0; i < squares; i++) {
            if (ra->myFlags[i] != rb->myFlags[i])
                return ::testing::AssertionFailure()
                       << "room " << r << " square (" << i % ra->myWidth << ", " << i / ra->myWidth
                       << ") flags " << (int)ra->myFlags[i] << ", want " << (int)rb->myFlags[i];
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameDistances(const MAP *a, const MAP *b)
{
    for (int i = 0; i < MAP_DISTMAPS; i++) {
        if (a->myDistMapWeight[i] != b->myDistMapWeight[i] ||
            !(a->myDistMapPos[i].sameSquare(b->myDistMapPos[i])) ||
            a->myDistMapPos[i].myAngle != b->myDistMapPos[i].myAngle)
            return ::testing::AssertionFailure() << "slot " << i << " differs";
    }
    // The layers of the slots in use (a free slot's layer is never read).
    for (int r = 0; r < a->getNumRooms(); r++) {
        const ROOM *ra = a->getRoom(r), *rb = b->getRoom(r);
        int squares = ra->myWidth * ra->myHeight;
        for (int layer = 0; layer < ROOM_DISTLAYERS; layer++) {
            if (!a->myDistMapPos[layer].valid())
                continue;
            for (int sq = 0; sq < squares; sq++) {
                int got = ra->getDistance(layer, sq % ra->myWidth, sq / ra->myWidth);
                int want = rb->getDistance(layer, sq % ra->myWidth, sq / ra->myWidth);
                if (got != want)
                    return ::testing::AssertionFailure()
                           << "layer " << layer << " room " << r << " square (" << sq % ra->myWidth
                           << ", " << sq / ra->myWidth << "): " << got << ", the rules give "
                           << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Builds the same goals on a world and on a copy, the game's way and the plain way, with a
// changed tile now and then (which drops every cached map), and compares slots, weights and
// every layer after each goal.
void checkDistances(MAP *world, const std::vector<POS> &goals, std::mt19937 &rng)
{
    MAP *plain = new MAP(*world);
    plain->incRef();
    // The copy faded the weights; start both alike.
    for (int i = 0; i < MAP_DISTMAPS; i++)
        plain->myDistMapWeight[i] = world->myDistMapWeight[i];
    for (size_t g = 0; g < goals.size(); g++) {
        POS goal = goals[g];
        POS there = goal;
        there.setMap(plain);
        int fast = world->buildDistMap(goal);
        int want = plainBuildDistMap(plain, there);
        ASSERT_EQ(fast, want) << "goal " << g;
        ASSERT_TRUE(sameDistances(world, plain)) << "goal " << g;
        if (rng() % 40 == 0) {
            // A door opened somewhere: the same change in both drops every map.
            ROOM *a = goal.room(), *b = there.room();
            int x = (int)(rng() % a->myWidth), y = (int)(rng() % a->myHeight);
            TILE_NAMES tile = a->getTile(x, y) == TILE_FLOOR ? TILE_WALL : TILE_FLOOR;
            a->setTile(x, y, tile);
            b->setTile(x, y, tile);
        }
    }
    plain->decRef();
}

// Puts the smith at each of the squares in turn and compares the field of view, the flags and
// the counts of creatures in view with the plain computation on a copy of the world.
void checkSight(MAP *world, const std::vector<POS> &squares)
{
    MOB *avatar = world->getAvatar();
    ASSERT_NE(avatar, nullptr);
    for (const POS &square : squares) {
        avatar->setPos(square);
        MAP *plain = new MAP(*world);
        plain->incRef();
        world->rebuildFOV();
        int fastMobs[NUM_MOBS], wantMobs[NUM_MOBS];
        std::memcpy(fastMobs, glbMobsInFOV, sizeof(fastMobs));
        plainRebuildFOV(plain, wantMobs);
        ASSERT_TRUE(sameFlags(world, plain))
            << "smith at room " << square.roomId() << " (" << square.x() << ", " << square.y()
            << ") angle " << square.angle();
        for (int t = 0; t < NUM_MOBS; t++)
            ASSERT_EQ(fastMobs[t], wantMobs[t]) << "creature type " << t;
        // The world's screen map is the walk's from where the smith sees.
        POS centre = avatar->isMeditating() ? avatar->getMeditatePos() : square;
        ASSERT_TRUE(sameScreen(*world->getScreen(), centre, 40, 25));
        plain->decRef();
    }
}

// The field of view again from where it was last computed, compared with the plain one: after
// creatures moved (which the view only counts again), after a tile changed (which it sees), and
// in a copy of the world (which takes its source's view, as the engine's next world does).
void checkSightAgain(MAP *original, std::mt19937 &rng)
{
    original->rebuildFOV();
    MAP *world = original;
    for (int round = 0; round < 8; round++) {
        if (round == 4) {
            world = new MAP(*original);
            world->incRef();
        }
        PTRLIST<MOB *> mobs;
        world->getAllMobs(mobs);
        for (int i = 0; i < mobs.entries(); i++) {
            MOB *mob = mobs(i);
            if (mob == world->getAvatar() || rng() % 2)
                continue;
            const ROOM *room = world->getRoom((int)(rng() % world->getNumRooms()));
            mob->setPos(POS(world, room->myId, (int)(rng() % room->myWidth),
                            (int)(rng() % room->myHeight)));
        }
        if (round % 3 == 2) {
            POS at = world->getAvatar()->getPos().delta((int)(rng() % 5) - 2, (int)(rng() % 5) - 2);
            if (at.valid())
                at.setTile(at.tile() == TILE_WALL ? TILE_FLOOR : TILE_WALL);
        }
        MAP *plain = new MAP(*world);
        plain->incRef();
        world->rebuildFOV();
        int fastMobs[NUM_MOBS], wantMobs[NUM_MOBS];
        std::memcpy(fastMobs, glbMobsInFOV, sizeof(fastMobs));
        plainRebuildFOV(plain, wantMobs);
        ASSERT_TRUE(sameFlags(world, plain)) << "round " << round;
        for (int t = 0; t < NUM_MOBS; t++)
            ASSERT_EQ(fastMobs[t], wantMobs[t]) << "round " << round << " creature type " << t;
        ASSERT_NE(world->getScreen(), nullptr);
        POS centre = world->getAvatar()->getPos();
        ASSERT_TRUE(sameScreen(*world->getScreen(), centre, 40, 25));
        int dx, dy;
        ASSERT_EQ(world->computeDelta(centre, centre, dx, dy), onGrid(centre));
        plain->decRef();
    }
    if (world != original)
        world->decRef();
}

// -- worlds ---------------------------------------------------------------------------------

// Every village that is shipped, built as a new game builds it.
std::vector<MAP *> shippedVillages()
{
    testgame_loadData();
    std::vector<MAP *> worlds;
    PTRLIST<FRAGMENT *> &villages = MAP::theFragRooms[ROOMTYPE_VILLAGE];
    PTRLIST<FRAGMENT *> all = villages;
    for (int i = 0; i < all.entries(); i++) {
        villages.clear();
        villages.append(all(i));
        MAP *world = new MAP(1, DIFFICULTY_NORMAL, MOB::create(MOBTYPE_YOU), nullptr);
        world->incRef();
        worlds.push_back(world);
    }
    villages = all;
    return worlds;
}

const TILE_NAMES RANDOM_TILES[] = {
    TILE_FLOOR, TILE_FLOOR,   TILE_FLOOR,  TILE_FLOOR, TILE_GRASS, TILE_WALL,
    TILE_WALL,  TILE_INVALID, TILE_FOREST, TILE_WATER, TILE_DOOR,  TILE_MOUNTAIN,
};

// Rooms of random sizes and tiles (missing squares among them), joined by random portals turning
// by random angles; room 0 gets no portal of its own, so that both kinds of room are walked.
class RANDOMWORLD
{
public:
    RANDOMWORLD(unsigned seed, int rooms, int portals) : myRng(seed), myWorld(".\n")
    {
        for (int r = 0; r < rooms; r++) {
            ROOM *room = myWorld.addPlainRoom(3 + (int)(myRng() % 14), 2 + (int)(myRng() % 10));
            for (int y = 0; y < room->myHeight; y++)
                for (int x = 0; x < room->myWidth; x++)
                    room->setTile(
                        x, y,
                        RANDOM_TILES[myRng() % (sizeof(RANDOM_TILES) / sizeof(RANDOM_TILES[0]))]);
        }
        int count = map()->getNumRooms();
        for (int p = 0; p < portals; p++) {
            POS src = square(1 + (int)(myRng() % (count - 1)));
            POS dst = square((int)(myRng() % count));
            dst.setAngle((int)(myRng() % 4));
            myWorld.addPortal(src, dst);
        }
        MOB *avatar = MOB::create(MOBTYPE_YOU);
        avatar->setPos(square(0));
        map()->setAvatar(avatar);
        for (int m = 0; m < 12; m++) {
            MOB *mob = MOB::create(m % 2 ? MOBTYPE_FARMER : MOBTYPE_ADVENTURER);
            mob->setPos(square((int)(myRng() % count)));
        }
    }

    MAP *map() const { return myWorld.map(); }
    std::mt19937 &rng() { return myRng; }
    int roll(int n) { return (int)(myRng() % (unsigned)n); }

    // A random square of the room (of any tile), at a random angle.
    POS square(int room)
    {
        const ROOM *r = map()->getRoom(room);
        return POS(map(), room, (int)(myRng() % r->myWidth), (int)(myRng() % r->myHeight),
                   (int)(myRng() % 4));
    }
    POS anySquare() { return square((int)(myRng() % map()->getNumRooms())); }

private:
    std::mt19937 myRng;
    TESTWORLD myWorld;
};

// -- tests ----------------------------------------------------------------------------------

TEST(Walks, StepsFollowTheRulesThroughPortals)
{
    for (unsigned seed = 1; seed <= 30; seed++) {
        RANDOMWORLD world(seed, 4, 8);
        for (int n = 0; n < 400; n++) {
            POS from = world.anySquare();
            int dx = world.roll(7) - 3, dy = world.roll(7) - 3;
            ASSERT_TRUE(samePos(from.delta(dx, dy), plainDelta(from, dx, dy)))
                << "seed " << seed << " from room " << from.roomId() << " (" << from.x() << ", "
                << from.y() << ") angle " << from.angle() << " by (" << dx << ", " << dy << ")";
        }
    }
}

TEST(Walks, ScreenPositionsFollowTheRules)
{
    // Centres on every kind of square, inside rooms with portals and without, also missing
    // and off-grid ones, and rectangles from a line to wider than any room.
    for (unsigned seed = 1; seed <= 30; seed++) {
        RANDOMWORLD world(seed, 4, seed % 3 ? 8 : 0);
        for (int n = 0; n < 40; n++) {
            POS centre = world.anySquare();
            if (n % 10 == 9)
                centre.myX = -1;
            int rx = world.roll(14), ry = world.roll(14);
            ASSERT_TRUE(sameScreen(centre, rx, ry)) << "seed " << seed;
        }
    }
    ASSERT_TRUE(sameScreen(POS(), 3, 2));
}

TEST(Walks, ScreenPositionsOfTheShippedVillages)
{
    for (MAP *world : shippedVillages()) {
        const ROOM *village = world->getRoom(0);
        // Every fifth square of the village at every angle, the border included, for the
        // field of view's rectangle and the map view's.
        for (int i = 0; i < village->myWidth * village->myHeight; i += 5) {
            POS centre(world, 0, i % village->myWidth, i / village->myWidth, i % 4);
            ASSERT_TRUE(sameScreen(centre, 40, 25));
            if (i % 4 == 0) {
                ASSERT_TRUE(sameScreen(centre, 41, 21));
            }
        }
        world->decRef();
    }
}

TEST(Walks, SightFollowsTheRules)
{
    for (unsigned seed = 1; seed <= 12; seed++) {
        RANDOMWORLD world(seed, 4, seed % 3 ? 8 : 0);
        std::vector<POS> squares;
        for (int n = 0; n < 25; n++)
            squares.push_back(world.anySquare());
        checkSight(world.map(), squares);
        checkSightAgain(world.map(), world.rng());
        // A meditating smith sees from where its spirit is.
        world.map()->getAvatar()->myMeditatePos = world.square(1);
        checkSight(world.map(), {world.square(0)});
        world.map()->getAvatar()->myMeditatePos = POS();
    }
}

TEST(Walks, SightInTheShippedVillages)
{
    for (MAP *world : shippedVillages()) {
        const ROOM *village = world->getRoom(0);
        std::vector<POS> squares;
        for (int i = 0; i < village->myWidth * village->myHeight; i += 37) {
            POS p(world, 0, i % village->myWidth, i / village->myWidth, i % 4);
            if (passable(p.tile()))
                squares.push_back(p);
        }
        checkSight(world, squares);
        std::mt19937 rng(3);
        for (int i = 0; i < 4; i++) {
            world->getAvatar()->setPos(squares[i * squares.size() / 4]);
            checkSightAgain(world, rng);
        }
        world->decRef();
    }
}

TEST(Walks, DistanceMapsFollowTheRules)
{
    // More goals than slots, each room's squares of any tile that exists, repeats among them:
    // cached slots, evictions by weight and maps through portals.
    for (unsigned seed = 1; seed <= 12; seed++) {
        RANDOMWORLD world(seed, 4, seed % 3 ? 8 : 0);
        std::vector<POS> goals;
        while (goals.size() < 160) {
            POS goal = goals.size() > 20 && world.roll(4) == 0
                           ? goals[world.roll((int)goals.size())]
                           : world.anySquare();
            if (goal.valid())
                goals.push_back(goal);
        }
        checkDistances(world.map(), goals, world.rng());
    }
}

TEST(Walks, DistanceMapsInTheShippedVillages)
{
    std::mt19937 rng(7);
    for (MAP *world : shippedVillages()) {
        const ROOM *village = world->getRoom(0);
        std::vector<POS> goals;
        while (goals.size() < 100) {
            POS goal(world, 0, (int)(rng() % village->myWidth), (int)(rng() % village->myHeight),
                     (int)(rng() % 4));
            if (passable(goal.tile()))
                goals.push_back(goal);
        }
        checkDistances(world, goals, rng);
        world->decRef();
    }
}

TEST(Walks, AWorldCopyKeepsTheDistanceMapsInUse)
{
    std::mt19937 rng(11);
    for (MAP *world : shippedVillages()) {
        const ROOM *village = world->getRoom(0);
        auto randomGoal = [&]() {
            while (true) {
                POS goal(world, 0, (int)(rng() % village->myWidth),
                         (int)(rng() % village->myHeight));
                if (passable(goal.tile()))
                    return goal;
            }
        };
        // Some slots taken, then more goals than slots, then every slot dropped and a few
        // taken again: copies of each state.
        for (int stage = 0; stage < 3; stage++) {
            int goals = stage == 0 ? 10 : stage == 1 ? 90 : 5;
            if (stage == 2)
                world->getRoom(0)->setTile(
                    1, 1, world->getRoom(0)->getTile(1, 1) == TILE_WALL ? TILE_FLOOR : TILE_WALL);
            for (int g = 0; g < goals; g++)
                world->buildDistMap(randomGoal());
            MAP *copy = new MAP(*world);
            copy->incRef();
            for (int i = 0; i < MAP_DISTMAPS; i++)
                ASSERT_EQ(copy->myDistMapWeight[i], world->myDistMapWeight[i] * 0.75);
            for (int i = 0; i < MAP_DISTMAPS; i++)
                copy->myDistMapWeight[i] = world->myDistMapWeight[i];
            ASSERT_TRUE(sameDistances(copy, world)) << "stage " << stage;
            // Both go on alike.
            for (int g = 0; g < 20; g++) {
                POS goal = randomGoal(), there = goal;
                there.setMap(copy);
                ASSERT_EQ(copy->buildDistMap(there), world->buildDistMap(goal));
            }
            ASSERT_TRUE(sameDistances(copy, world)) << "stage " << stage;
            copy->decRef();
        }
        world->decRef();
    }
}

}  // namespace
