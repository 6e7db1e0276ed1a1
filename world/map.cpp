/*
 * Sets up, copies, frees and searches a world as a whole. The copy constructor first makes the
 * empty state and then assigns, and assignment frees the old rooms before cloning the other
 * world's, pointing rooms, slots, portals and simulator at the new owner. The searches walk the
 * rooms in order and see what stands in them. Dead creatures wait on a separate list until
 * reapMobs frees them, and a changed square gives up the cached distance maps.
 */
#include "world/map.h"

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "world/scrpos.h"
#include "world/speed.h"

std::atomic<int> glbMapId(0);
int glbItemCache = -1;

PTRLIST<FRAGMENT *> MAP::theFragRooms[NUM_ROOMTYPES];

void MAP::initEmpty()
{
    // Nobody holds a fresh world yet, so a holder must call incRef before its decRef.
    myRefCount.store(0);
    myId = 0;
    myLevel = 0;
    for (int i = 0; i < MAP_DISTMAPS; i++) {
        myDistMapPos[i] = POS(this, -1, 0, 0);
        myDistMapWeight[i] = 0;
    }
    for (int i = 0; i < 2; i++) {
        myUserPortal[i] = POS(this, -1, 0, 0);
        myUserPortalDir[i] = 0;
    }
    mySimulator = nullptr;
    myAvatar = nullptr;
    myScreen = nullptr;
    myDisplay = nullptr;
    myDelayMoves = false;
    for (int i = 0; i < NUM_MOBS; i++)
        myMobCount[i] = 0;
    myNumOrcs = 0;
    myDeadAdventurers = 0;
    myRetiredAdventurers = 0;
    myOrcInvasion = false;
    myForgeTipShown = false;
    myDifficulty = DIFFICULTY_NORMAL;
    myLedger = std::make_shared<LEDGER>();
    myLoadError = nullptr;
    myLoadVersion = 0;
    // A negative turn makes getPublishedTurn fall back on the game clock.
    myPublishedTurn = -1;
    mySeedState = SEEDSTATE();
    mySquaresVersion = 0;
    mySight.reset();
    mySightScreen = nullptr;
}

// Calling this on a non-const world splits a shared ledger even if the caller only reads; the
// const overload does not. Don't keep the reference across a copy of the world: the ledger is then
// shared again, and a write through it would show in both.
LEDGER &MAP::getLedger()
{
    // A copy shares its source's ledger until one of them writes to it.
    if (myLedger.use_count() > 1)
        myLedger = std::make_shared<LEDGER>(*myLedger);
    return *myLedger;
}

MAP::MAP(const MAP &other)
{
    // Assignment begins by deleting the screen and simulator, so those pointers must be null
    // before it runs.
    initEmpty();
    *this = other;
}

MAP &MAP::operator=(const MAP &other)
{
    // Without this, the rooms about to be copied would be deleted first.
    if (this == &other)
        return *this;

    deleteContents();
    // The counts are not copied: setMap counts each cloned room's creatures in again, so they must
    // start from zero.
    for (int i = 0; i < NUM_MOBS; i++)
        myMobCount[i] = 0;

    // Only the distance layers of the slots in use are copied: a free slot's layer holds nothing
    // anyone reads, and is cleared when the slot is taken.  Most of a world's bytes are its
    // distance layers, and the world is copied after every command.
    uint64_t used = 0;
    // Slots 0 and 3 in use give 1 + 8 = 9. The mask has 64 bits, one for each slot, so raising the
    // number of slots needs a wider mask.
    for (int i = 0; i < MAP_DISTMAPS; i++) {
        if (other.myDistMapPos[i].valid())
            used |= (uint64_t)1 << i;
    }
    for (int i = 0; i < other.myRooms.entries(); i++) {
        ROOM *room = new ROOM(*other.myRooms(i), used);
        myRooms.append(room);
        room->setMap(this);
    }
    for (int i = 0; i < 2; i++) {
        myUserPortal[i] = other.myUserPortal[i];
        // The copied position still names the other world and would lead back into its rooms.
        myUserPortal[i].myMap = this;
        myUserPortalDir[i] = other.myUserPortalDir[i];
    }
    // Slot weights fade with every copy, so they measure recent use.
    for (int i = 0; i < MAP_DISTMAPS; i++) {
        myDistMapPos[i] = other.myDistMapPos[i];
        myDistMapPos[i].myMap = this;
        // The source keeps its own weight: a slot at 8 there is 6 in the copy and 4.5 in a copy of
        // that copy.
        myDistMapWeight[i] = other.myDistMapWeight[i] * 0.75;
    }
    // The other world's pointer refers to its own creature, so the clone is looked up here; null
    // when no avatar stands in a room.
    myAvatar = findAvatar();

    // The reference count, dead list, delayed moves and load results are not taken over. The
    // screen pointers stay null, although the sight record is shared.
    myId = other.myId;
    myLevel = other.myLevel;
    myNumOrcs = other.myNumOrcs;
    myDeadAdventurers = other.myDeadAdventurers;
    myRetiredAdventurers = other.myRetiredAdventurers;
    myOrcInvasion = other.myOrcInvasion;
    myForgeTipShown = other.myForgeTipShown;
    myDifficulty = other.myDifficulty;
    myDisplay = other.myDisplay;
    myLedger = other.myLedger;
    mySeedState = other.mySeedState;
    myPublishedTurn = other.myPublishedTurn;
    mySquaresVersion = other.mySquaresVersion;
    mySight = other.mySight;

    if (other.mySimulator) {
        mySimulator = other.mySimulator->copy();
        mySimulator->setMap(this);
    }
    return *this;
}

MAP::~MAP()
{
    deleteContents();
    // Creatures that died this turn are off every square; they would be lost otherwise.
    reapMobs();
}

// Pointers are nulled and the room list emptied, so a second call does no harm. Distance slots,
// user portals and the dead list are left as they were.
void MAP::deleteContents()
{
    for (int i = 0; i < myRooms.entries(); i++)
        delete myRooms(i);
    myRooms.clear();
    myAvatar = nullptr;
    delete myScreen;
    myScreen = nullptr;
    mySight.reset();
    mySightScreen = nullptr;
    delete mySimulator;
    mySimulator = nullptr;
}

void MAP::incRef()
{
    myRefCount.fetch_add(1);
}

// fetch_sub returns the count before the subtraction, so 1 means the last holder. Testing that
// value, not a second read, keeps two threads from both deleting. The caller must not touch the
// world afterwards.
void MAP::decRef()
{
    if (myRefCount.fetch_sub(1) <= 1)
        delete this;
}

// Neither the dead list nor the simulator's adventurers are searched.
MOB *MAP::findMob(int uid) const
{
    for (int r = 0; r < myRooms.entries(); r++) {
        const ROOM *room = myRooms(r);
        for (int i = 0; i < room->myMobs.entries(); i++) {
            if (room->myMobs(i)->getUID() == uid)
                return room->myMobs(i);
        }
    }
    return nullptr;
}

MOB *MAP::findAvatar()
{
    return findMobByType(MOBTYPE_YOU);
}

MOB *MAP::findMobByType(MOB_NAMES type) const
{
    for (int r = 0; r < myRooms.entries(); r++) {
        const ROOM *room = myRooms(r);
        for (int i = 0; i < room->myMobs.entries(); i++) {
            if (room->myMobs(i)->getDefinition() == type)
                return room->myMobs(i);
        }
    }
    return nullptr;
}

// Appends without clearing, and returns the length of the whole list: three creatures added to a
// list of two give 5.
int MAP::getAllMobs(PTRLIST<MOB *> &list) const
{
    for (int r = 0; r < myRooms.entries(); r++) {
        const ROOM *room = myRooms(r);
        for (int i = 0; i < room->myMobs.entries(); i++)
            list.append(room->myMobs(i));
    }
    return list.entries();
}

int MAP::getRoomMobsOfType(PTRLIST<MOB *> &list, MOB_NAMES type) const
{
    for (int r = 0; r < myRooms.entries(); r++) {
        const ROOM *room = myRooms(r);
        for (int i = 0; i < room->myMobs.entries(); i++) {
            if (room->myMobs(i)->getDefinition() == type)
                list.append(room->myMobs(i));
        }
    }
    return list.entries();
}

int MAP::getAllMobsOfType(PTRLIST<MOB *> &list, MOB_NAMES type) const
{
    getRoomMobsOfType(list, type);
    if (mySimulator)
        mySimulator->getAllAdventurers(list);
    return list.entries();
}

int MAP::getNumMobs() const
{
    int n = 0;
    for (int r = 0; r < myRooms.entries(); r++)
        n += myRooms(r)->myMobs.entries();
    return n;
}

int MAP::getAllItems(PTRLIST<ITEM *> &list) const
{
    for (int r = 0; r < myRooms.entries(); r++) {
        const ROOM *room = myRooms(r);
        for (int i = 0; i < room->myItems.entries(); i++)
            list.append(room->myItems(i));
    }
    return list.entries();
}

POS MAP::getRandomTile(TILE_NAMES tile) const
{
    // Counter and running result pass from room to room, so that a later room's squares compete
    // fairly with those already seen.
    int seen = 1;
    POS result;
    for (int r = 0; r < myRooms.entries(); r++)
        result = myRooms(r)->getRandomTile(tile, result, &seen);
    return result;
}

POS MAP::findRoomOfType(ROOMTYPE_NAMES type)
{
    ROOM *pick = nullptr;
    int n = 0;
    for (int r = 0; r < myRooms.entries(); r++) {
        ROOM *room = myRooms(r);
        if (room->myType != type)
            continue;
        // The nth match replaces the pick with chance 1/n. With three rooms the first survives
        // with 1 × 1/2 × 2/3 = 1/3, the same as the others.
        n++;
        if (!rand_choice(n))
            pick = room;
    }
    if (!pick)
        return POS();
    return pick->findCentralPos();
}

POS MAP::spiralSearch(POS start, int radius, bool nomob) const
{
    ROOM *room = start.room();
    if (!room)
        return POS();
    return room->spiralSearch(start, radius, nomob);
}

void MAP::setAllFlags(MAPFLAG_NAMES flag, bool on)
{
    for (int r = 0; r < myRooms.entries(); r++)
        myRooms(r)->setAllFlags(flag, on);
}

// Clears the distances only; the slot's goal and weight stay.
void MAP::clearDistMap(int layer)
{
    for (int r = 0; r < myRooms.entries(); r++)
        myRooms(r)->clearDistMap(layer);
}

void MAP::dropDistMaps()
{
    // A layer is filled in every room it reaches through portals, so one changed square can
    // change distances anywhere; the slots are simply given up and rebuilt on demand.
    for (int i = 0; i < MAP_DISTMAPS; i++) {
        myDistMapPos[i] = POS(this, -1, 0, 0);
        myDistMapWeight[i] = 0;
    }
}

void MAP::squaresChanged()
{
    dropDistMaps();
    // The sight record is not freed here, as copies may share it; only the version moves on.
    mySquaresVersion++;
}

// The world takes ownership and deletes the creature in reapMobs, so adding it twice would delete
// it twice.
void MAP::addDeadMob(MOB *mob)
{
    if (mob)
        myDeadMobs.append(mob);
}

void MAP::reapMobs()
{
    // A smith who fled the valley is among the dead without standing on any square, so its own
    // destructor cannot tell this world to forget it.
    for (int i = 0; i < myDeadMobs.entries(); i++) {
        if (myDeadMobs(i) == myAvatar)
            myAvatar = nullptr;
        delete myDeadMobs(i);
    }
    myDeadMobs.clear();
}

void MAP::cacheItemPos()
{
    glbItemCache = -1;
}

int MAP::getPhase() const
{
    return spd_getphase();
}

// The clock is not a field of the world, so a copy does not keep the time it was made;
// myPublishedTurn does that.
int MAP::getTime() const
{
    return spd_gettime();
}
