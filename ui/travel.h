#pragma once

// Travel: the smith walks by himself to a place of the village or to a square of the map, the
// shortest way over the squares he remembers.  The interface plans every step on the world the
// engine published last and posts it as an ordinary bump, so a game with travel is recorded,
// saved and replayed like any other; the next step waits for the world that the last one made.
// Travel never walks into a creature, nor onto the stairs, the ice or the snowy pass on its
// way.  It stops where waiting stops (a key, a shop visit, a wound, an orc coming into view,
// the rumble of the invasion), when the way is blocked and on arrival, and says why in the log.
// Interface thread only.

#include <string>
#include <vector>

#include "world/pos.h"

class MAP;
class MAPMEMORY;
class MOB;

// Where to go: a square, a creature (wherever it stands now) or the nearest square of a tile.
// Squares travel may not step on (a creature's, a table's, the snowy pass) are reached by
// standing beside them.
struct TRAVEL_GOAL
{
    enum KIND
    {
        SQUARE,
        CREATURE,
        TILE
    };

    KIND myKind = SQUARE;
    POS mySquare;                      // SQUARE: its room, x and y
    int myUID = -1;                    // CREATURE
    TILE_NAMES myTile = TILE_INVALID;  // TILE
    std::string myName;                // "the forge", for the messages; empty for a square
    // The place of the menu it came from (TRAVEL_PLACE myPlace), -1 for none.
    int myPlace = -1;
};

// What the next step is, planned on a world.
enum TRAVEL_PLAN
{
    TRAVELPLAN_STEP,      // walk (dx, dy)
    TRAVELPLAN_ARRIVED,   // the smith is there
    TRAVELPLAN_INTHEWAY,  // every known way begins through a creature (inTheWay)
    TRAVELPLAN_NOWAY,     // no known way leads there
    TRAVELPLAN_GONE       // the creature is no longer in the village
};

// The next step towards the goal from where the smith stands, over the squares the memory
// knows, the shortest way (straight steps before diagonal ones among equals).  (dx, dy) is in
// the smith's own frame, as a bump takes it.
TRAVEL_PLAN travel_plan(const MAP *world, const MAPMEMORY &memory, const TRAVEL_GOAL &goal, int &dx,
                        int &dy, MOB **inTheWay = nullptr);

// "Ola the merchant", "the merchant", "Bran", "an orc": a creature as travel names it.
std::string travel_creatureName(const MOB *mob);

// The places of the travel menu, in their standing order.
enum TRAVEL_PLACE_NAMES
{
    PLACE_FORGE,  // one line per forge
    PLACE_MERCHANT,
    PLACE_ELDER,
    PLACE_HEALER,
    PLACE_FLETCHER,
    PLACE_STAIRS,
    PLACE_PASS,
    PLACE_ISLE,
    NUM_PLACES
};

struct TRAVEL_PLACE
{
    TRAVEL_GOAL myGoal;
    bool myFound = false;  // the smith knows where it is
    std::string myLine;    // the menu's text, without its letter
};

// The menu's places as the world and the memory show them now: each forge, the villagers, the
// nearest stairs, the snowy pass and the isle, the place of `lastPlace` (and for forges,
// `lastUID`) first.
std::vector<TRAVEL_PLACE> travel_places(const MAP *world, const MAPMEMORY &memory, int lastPlace,
                                        int lastUID);

// One journey, step by step.  The owner shows it each new world the engine published after
// the last step; it answers with the next bump to post, or with the end and why.
class TRAVELLER
{
public:
    // Starts towards the goal from the world as it is; sightings is the engine's count of
    // announced first sightings of orcs (ENGINE::orcSightings).
    void start(const MAP *world, const TRAVEL_GOAL &goal, int sightings);
    bool active() const { return myActive; }
    const TRAVEL_GOAL &goal() const { return myGoal; }
    // Ends the journey at once; why (when not empty) is what the log is told.
    void stop(std::string *why, const char *reason);

    // The world after the last step (or, at the start, the world as it is): true with the
    // bump (dx, dy) to post next, or false when the journey ends, with why the text for the
    // log (empty when the world said it already: the rumble, the first orcs).
    bool next(const MAP *world, const MAPMEMORY &memory, int sightings, int &dx, int &dy,
              std::string &why);
    int steps() const { return mySteps; }

private:
    void noteWorld(const MAP *world, int sightings);

    bool myActive = false;
    TRAVEL_GOAL myGoal;
    int myWorldId = -1;
    int mySteps = 0;
    // The world the last step began in.
    int myHP = 0;
    bool myInvasion = false;
    POS myFrom;
    std::vector<int> myOrcs;  // uids of the orcs in view
    int mySightings = 0;
};

// -- the screen's side --

// "_": the menu of places; the chosen one is travelled to.
void travel_menu();
// Travels to the map square (a click, examine's "_").
void travel_toSquare(POS square);
// The world screen's mouse hook: a left click on a map square travels there, a right click
// describes it in the log as examine's Enter does.  False when the click was not on the map.
bool travel_click(int button, int sx, int sy);
bool travel_active();
// One pass of the main loop while travelling, with the input it read (0 for none).  A key or
// a click stops the journey and is used up (true); otherwise the next step is posted once the
// engine has carried out the last.
bool travel_pass(int key);
// Ends the journey, telling the log why (null: nothing); nothing when not travelling.
void travel_interrupt(const char *why);
// Forgets the journey and the last place (a new game).
void travel_reset();
