#pragma once

// The cave below the village.  An adventurer who climbs down leaves the map and is handed to the
// simulator, which rolls the whole trip at once and stores its outcome as timed events.  The
// same event queue drives the arrival of new adventurers and the breeding of orcs.

#include <iosfwd>

#include "support/ptrlist.h"

class MAP;
class MOB;

// Game types.  NOTE: the values are stored in save files; append only.
enum DIFFICULTY_NAMES
{
    DIFFICULTY_NORMAL,
    DIFFICULTY_LONG,
    DIFFICULTY_DIFFICULT,
    NUM_DIFFICULTIES
};

// One row per game type.  A pair of base and spread means base + rand_choice(spread).
struct DIFFICULTY_DEF
{
    const char *name;
    short arrivalbase, arrivalspread;      // turns between adventurer arrivals
    short orcspawnbase, orcspawnspread;    // turns between orc spawns in the cave
    short legbase, legspread;              // length of one leg of a cave trip
    short killgoldbase, killgoldspread;    // gold for a kill
    short minorgoldbase, minorgoldspread;  // gold for an extra kill in the same fight
    short startgoldbase, startgoldspread;  // gold of a newly arrived adventurer
    short retiregold;                      // an adventurer with more gold retires
    short startorcs;                       // orcs in the cave when the world is built
    short orcthreshold[4];                 // colour steps of the orc count on screen
    short invasionorcs;                    // more orcs than this start the invasion
    short capbase, capperretired;          // adventurers allowed about at once
};

extern const DIFFICULTY_DEF glb_difficultydefs[];

// The row of a game type; an out-of-range value is a programming error.
const DIFFICULTY_DEF &sim_difficultydef(int difficulty);

// NOTE: the values are stored in save files; append only.
enum SIMEVENT_NAMES
{
    SIMEVENT_ARRIVAL,    // a new adventurer may arrive; reschedules itself
    SIMEVENT_RETURN,     // the adventurer climbs out of the cave
    SIMEVENT_DEATH,      // the adventurer dies in the cave
    SIMEVENT_ORCSPAWN,   // one more orc in the cave; reschedules itself
    SIMEVENT_KILL,       // the adventurer kills an orc in a fight
    SIMEVENT_MINORKILL,  // the adventurer kills an extra orc in the same fight
    NUM_SIMEVENTS
};

class SIMULATOR
{
public:
    struct EVENT
    {
        int myTime;   // game turn at which the event happens
        int myType;   // SIMEVENT_NAMES; unknown values are ignored when they come due
        int myMobId;  // unique id of the adventurer concerned, or -1

        void save(std::ostream &os) const;
        // False when the stream ran out; the fields then hold whatever was read.
        bool load(std::istream &is);
    };

    SIMULATOR();
    // Destroys every adventurer still in the cave.
    ~SIMULATOR();

    SIMULATOR(const SIMULATOR &) = delete;
    SIMULATOR &operator=(const SIMULATOR &) = delete;

    void queueEvent(EVENT e);

    // The adventurer leaves the map and its whole trip is rolled now.
    void startAdventure(MOB *adv);
    // A rich adventurer leaves the valley for good; the caller has counted the retirement.
    void escapeAdventurer(MOB *adv);

    // Releases every event due at the world's current time.  Once per world turn, before the
    // game time advances.
    void doHeartbeat(MAP *map);

    // Deep copy: adventurers through MOB::copy(), the heap entry by entry.  The copied
    // adventurers still name the source world until setMap() is called.
    SIMULATOR *copy() const;

    // Points every adventurer in the cave at the world that owns this simulator.  The world
    // calls it after copying or loading, so that no adventurer names a world that may be
    // deleted while the copy lives.
    void setMap(MAP *map);

    void save(std::ostream &os) const;
    // Null when the stream is short or damaged (absurd counts, bad creature records); nothing
    // read so far is leaked.
    static SIMULATOR *load(std::istream &is);

    // The adventurers now in the cave, in the order they went down.
    const PTRLIST<MOB *> &getAdventurers() const { return myAdventurers; }
    // Appends the adventurers in the cave; returns the list's size.
    int getAllAdventurers(PTRLIST<MOB *> &list) const;
    int getNumAdventurers() const { return myAdventurers.entries(); }

    // The pending events in heap storage order.
    int getNumEvents() const { return myEvents.entries(); }
    EVENT getEvent(int idx) const;

private:
    // The last adventurer in the cave with that unique id, removed from the cave when
    // `remove` is set; null when there is none.
    MOB *findAdventurer(int uid, bool remove);

    void doArrival(MAP *map);
    void doKill(MAP *map, const EVENT &e);

    PTRLIST<MOB *> myAdventurers;
    PQ<EVENT, int> myEvents;
};
