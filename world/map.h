#pragma once

// The world of one game: its rooms with their grids, creatures, items and portals, the cave's
// adventure simulator and the game's counters.  The engine thread changes its own world and
// publishes a full copy after every command; only the reference count is shared between threads.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <memory>

#include "creatures/glbdef.h"
#include "support/buf.h"
#include "support/ptrlist.h"
#include "world/ledger.h"
#include "world/pos.h"
#include "world/seedstate.h"
#include "world/simulator.h"
#include "world/tiles.h"

class EVENTSINK;
class FRAGMENT;
class ITEM;
class MOB;
class SCRPOS;
struct SIGHTRECORD;

// Stepping onto mySrc lands on myDst; myDst's angle is the quarter turns added to the traveller's.
struct PORTAL
{
    POS mySrc;
    POS myDst;
};

// A creature's wish to walk into an occupied square, kept while a turn's moves are resolved.
struct MOBDELAY
{
    MOB *myMob = nullptr;
    int myDX = 0, myDY = 0;
};

// Distance-map layers per square: one per cache slot of the world.
const int ROOM_DISTLAYERS = 64;

// The largest room a fragment may give and a save may hold: every square carries its distance
// layers, and the world is copied after every command, so a room beyond this would not play.
const int ROOM_MAXSIDE = 4096;
const int ROOM_MAXSQUARES = 1 << 18;

class ROOM
{
public:
    ROOM();
    ROOM(const ROOM &other);
    // A copy with only the distance layers whose bits are set (bit i for layer i); the others
    // are left as they come, for a world copy whose free slots' layers nobody reads.
    ROOM(const ROOM &other, uint64_t layers);
    ROOM &operator=(const ROOM &other);
    ~ROOM();

    // Frees the old grids; tiles and flags come zero-filled, every distance -1.
    void resize(int w, int h);

    int getId() const { return myId; }
    int getWidth() const { return myWidth; }
    int getHeight() const { return myHeight; }
    MAP *getMap() const { return myMap; }

    // TILE_INVALID outside the grid.  Inline: sight and distance maps ask for every square.
    int getTile(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= myWidth || y >= myHeight)
            return TILE_INVALID;
        return myTiles[x + y * myWidth];
    }
    // The square must exist: these do not check x and y.
    // A changed tile drops the world's cached distance maps, which may run through it.
    void setTile(int x, int y, TILE_NAMES tile);
    int getFlag(int x, int y) const { return myFlags[x + y * myWidth]; }
    void setFlag(int x, int y, MAPFLAG_NAMES flag, bool on);
    void setAllFlags(MAPFLAG_NAMES flag, bool on);

    int getDistance(int layer, int x, int y) const
    {
        return myDists[(layer * myHeight + y) * myWidth + x];
    }
    void setDistance(int layer, int x, int y, int dist)
    {
        myDists[(layer * myHeight + y) * myWidth + x] = dist;
    }
    // Fills the layer with -1.
    void clearDistMap(int layer);

    POS buildPos(int x, int y) const;

    // Skips creatures held inside another creature.
    MOB *getMob(int x, int y) const;
    // Prefers anything over a corpse; of corpses only, the last one.
    ITEM *getItem(int x, int y) const;
    int getAllMobs(int x, int y, PTRLIST<MOB *> &list) const;
    int getAllItems(int x, int y, PTRLIST<ITEM *> &list) const;

    // The creature's own position says where it stands.
    void addMob(int x, int y, MOB *mob);
    void removeMob(MOB *mob);
    // Merges into a stack on the square when it can; the added item is then deleted.
    void addItem(int x, int y, ITEM *item);
    void removeItem(ITEM *item);
    void deleteAllItems();
    void deleteContents();

    const PORTAL *getPortal(int x, int y) const;
    void addPortal(const PORTAL &portal);

    // Gives every creature, item and portal the map and counts the creatures into it.
    void setMap(MAP *map);

    // A uniformly random square of the tile; seen carries the count of candidates so far so that
    // one draw can span several rooms.  fallback when no square matches.
    POS getRandomTile(TILE_NAMES tile, POS fallback, int *seen) const;
    // A uniformly random passable square without a creature.
    POS getRandomPos(POS fallback, int *seen) const;
    POS findCentralPos() const;

    // -- distance maps, sight, search and lines (world/map_sight.cpp) --
    POS spiralSearch(POS centre, int radius, bool nomob) const;
    // Whether some passable square holds no creature, so that spiralSearch with nomob finds one.
    bool hasFreeSquare() const;
    int getConnectedRooms(PTRLIST<ROOM *> &list) const;

    int myId;
    PTRLIST<MOB *> myMobs;
    PTRLIST<ITEM *> myItems;
    PTRLIST<PORTAL> myPortals;
    int myWidth, myHeight;
    unsigned char *myTiles;
    unsigned char *myFlags;
    int *myDists;
    MAP *myMap;
    int myMatrix[4];
    unsigned char myColor[3];
    ROOMTYPE_NAMES myType;
    int myDepth;
    const FRAGMENT *myFragment;

private:
    void freeGrids();
    void copyFrom(const ROOM &other, uint64_t layers);
};

// Number of distance-map slots of a world.
const int MAP_DISTMAPS = ROOM_DISTLAYERS;

class MAP
{
public:
    // A new world (built from a random village fragment).
    MAP(int level, DIFFICULTY_NAMES difficulty, MOB *avatar, EVENTSINK *display);
    // A world read from a save stream; on damage the world is left empty and loadError() says why.
    explicit MAP(std::istream &is);
    MAP(const MAP &other);
    MAP &operator=(const MAP &other);
    ~MAP();

    void incRef();
    // Deletes the world when the last holder lets go.
    void decRef();
    int refCount() const { return myRefCount.load(); }

    void deleteContents();

    // Reads every fragment from "../rooms" and the player's own villages; called once at
    // start-up.  Ends the program with status -1 when the shipped fragments are missing or bad,
    // or when there is no village at all.
    static void init();
    // Reads the fragment files of a folder into theFragRooms, each file once.  Null when every
    // file was good (a folder without fragments included); otherwise the message of the bad
    // file, whose path is left in badpath.
    static const char *loadFragments(const char *dir, BUF &badpath);
    // Adds the files "village*.map" of the player's own folder to the villages.  A bad one is
    // told on standard error with its path and left out; returns how many were added.
    static int loadUserVillages(const char *dir);
    // Frees every fragment of theFragRooms once (a fragment may be on several lists) and empties
    // the lists.
    static void freeFragments();
    static PTRLIST<FRAGMENT *> theFragRooms[NUM_ROOMTYPES];

    int getId() const { return myId; }
    int getLevel() const { return myLevel; }
    DIFFICULTY_NAMES getDifficulty() const { return myDifficulty; }
    MOB *getAvatar() const { return myAvatar; }
    void setAvatar(MOB *avatar) { myAvatar = avatar; }
    // Where this world's display events go: the map view in the game, none in a simulation.
    EVENTSINK *getDisplay() const { return myDisplay; }
    void setDisplay(EVENTSINK *display) { myDisplay = display; }
    SIMULATOR *getSimulator() const { return mySimulator; }
    SCRPOS *getScreen() const { return myScreen; }
    int getNumRooms() const { return myRooms.entries(); }
    ROOM *getRoom(int id) const { return myRooms(id); }
    int getMobCount(MOB_NAMES type) const { return myMobCount[type]; }
    // Kept up by the rooms as creatures come and go.
    void adjustMobCount(MOB_NAMES type, int delta) { myMobCount[type] += delta; }
    bool getForgeTipShown() const { return myForgeTipShown; }
    void setForgeTipShown(bool shown) { myForgeTipShown = shown; }
    bool getOrcInvasion() const { return myOrcInvasion; }
    // What the smith did this game and what became of it; copied and saved with the world.
    // Copies of a world share one ledger until one of them changes it: the world is copied
    // after every command, its ledger changes rarely.
    LEDGER &getLedger();
    const LEDGER &getLedger() const { return *myLedger; }
    // The seed this game was started from, when it is known: not for a game continued from a
    // save written before seeds were kept, whose recording began later.
    bool knowsSeed() const { return mySeedState.isKnown(); }
    SEED getSeed() const { return mySeedState.mySeed; }

    // Searches visit rooms in order and, in each, creatures or items in order.
    MOB *findMob(int uid) const;
    MOB *findAvatar();
    MOB *findMobByType(MOB_NAMES type) const;
    int getAllMobs(PTRLIST<MOB *> &list) const;
    // Those in the rooms, then the simulator's (the adventurers in the cave, whatever the type).
    int getAllMobsOfType(PTRLIST<MOB *> &list, MOB_NAMES type) const;
    // Those in the rooms only.
    int getRoomMobsOfType(PTRLIST<MOB *> &list, MOB_NAMES type) const;
    int getNumMobs() const;
    int getAllItems(PTRLIST<ITEM *> &list) const;
    POS getRandomTile(TILE_NAMES tile) const;
    POS findRoomOfType(ROOMTYPE_NAMES type);
    POS spiralSearch(POS start, int radius, bool nomob) const;
    void setAllFlags(MAPFLAG_NAMES flag, bool on);
    void clearDistMap(int layer);
    // Forgets every cached distance map, after a tile or portal changed the ways through.
    void dropDistMaps();
    // A tile or a portal changed: the ways through the world and what can be seen across it
    // are not what they were.  Drops the cached distance maps and the remembered view.
    void squaresChanged();
    void addDeadMob(MOB *mob);
    void reapMobs();
    void cacheItemPos();

    int getNumOrcs() const { return myNumOrcs; }
    int getDeadAdventurers() const { return myDeadAdventurers; }
    int getRetiredAdventurers() const { return myRetiredAdventurers; }
    void killAdventurer() { myDeadAdventurers++; }
    void retireAdventurer() { myRetiredAdventurers++; }
    int getPhase() const;
    int getTime() const;
    // The turn a published world was left at, the one the screen shows of it; the game clock
    // for a world the engine has not published.
    int getPublishedTurn() const { return myPublishedTurn >= 0 ? myPublishedTurn : getTime(); }
    void setPublishedTurn(int turn) { myPublishedTurn = turn; }

    // Writes the save through a fresh temporary file, so a failed write keeps the old save; false
    // (with why the write failed) when it could not be written.  A save that lands ends the
    // copy of the game set aside at its load (world/savefiles.h).
    bool save(std::string *why = nullptr) const;
    void save(std::ostream &os) const;
    // Reads the save and sets its files aside while the game is played (world/savefiles.h); a
    // copy left aside by a run that ended without saving is brought back first.  Null when there
    // is no save.  An unreadable or damaged save is reported and kept aside as
    // "korbalund.sav.damaged" (older ones numbered), and null is returned.
    static MAP *load();
    const char *loadError() const { return myLoadError; }
    // The version of the save this world was read from (0 for saves from before versions).
    int loadVersion() const { return myLoadVersion; }

    // -- movement resolution (world/map_move.cpp) --
    void doMoveNPC();
    bool requestDelayedMove(MOB *mob, int dx, int dy);

    // -- distance maps, sight, search and lines (world/map_sight.cpp) --
    int buildDistMap(POS goal);
    int lookupDistMap(POS goal) const;
    int allocDistMap(POS goal);
    void rebuildFOV();
    bool computeDelta(POS a, POS b, int &dx, int &dy);

    // -- heartbeat and invasion (world/map_heartbeat.cpp) --
    void doHeartbeat();
    void spawnOrc();
    void triggerOrcInvasion();
    void killOrc();

    std::atomic<int> myRefCount;
    int myId;
    int myLevel;
    POS myDistMapPos[MAP_DISTMAPS];
    double myDistMapWeight[MAP_DISTMAPS];
    POS myUserPortal[2];
    int myUserPortalDir[2];
    PTRLIST<ROOM *> myRooms;
    PTRLIST<MOB *> myDeadMobs;
    SIMULATOR *mySimulator;
    MOB *myAvatar;
    SCRPOS *myScreen;
    EVENTSINK *myDisplay;
    bool myDelayMoves;
    PTRLIST<MOBDELAY> myDelayedMoves;
    int myMobCount[NUM_MOBS];
    int myNumOrcs;
    int myDeadAdventurers;
    int myRetiredAdventurers;
    bool myOrcInvasion;
    bool myForgeTipShown;
    DIFFICULTY_NAMES myDifficulty;
    std::shared_ptr<LEDGER> myLedger;
    SEEDSTATE mySeedState;

private:
    // Every field of an empty world: no rooms, free distance slots, count 0.
    void initEmpty();
    // Counts the creatures on the squares in view into glbMobsInFOV, each cell in view once.
    void countMobsInView();
    bool readFrom(std::istream &is);

    const char *myLoadError;
    int myLoadVersion;
    int myPublishedTurn;

    // Changes with every tile or portal that changes; copied with the world.
    int mySquaresVersion;
    // What the last field of view saw, so that the next one from the same centre over the same
    // squares only counts the creatures again (creatures do not hide what stands behind them).
    // Copies of the world share it (with the flags it left, copied with the rooms) and never
    // change it; mySightScreen is this world's screen map made from it, or null.
    std::shared_ptr<const SIGHTRECORD> mySight;
    const SCRPOS *mySightScreen;
};

// Process-wide counter of world numbers; the first world gets 1.
extern std::atomic<int> glbMapId;
// The item code's cached index; MAP::cacheItemPos resets it to -1.
extern int glbItemCache;

// -- movement resolution (world/map_move.cpp) --
void mapBuildContactGraph(const PTRLIST<MOBDELAY> &moves);
void mapReduceList(const PTRLIST<MOB *> &mobs, PTRLIST<MOBDELAY> &moves);
MOB *mapFindCycle(MOB *mob);
void mapResolveCycle(MOB *start);
bool mapPushMob(MOB *mob, int dx, int dy);
bool mapRandomPushMob(MOB *mob, int dx, int dy);
void mapAddAllToFinal(MOB *mob, PTRLIST<MOBDELAY> &final, const PTRLIST<MOBDELAY> &moves);

// -- distance maps, sight, search and lines (world/map_sight.cpp) --
// Creatures of each type in the avatar's field of view.
extern int glbMobsInFOV[NUM_MOBS];
// Distance maps searched anew (not found in a slot), in all worlds: what the benchmarks count.
extern std::atomic<long> glbDistMapSearches;
