#pragma once

// The game's ledger: what the smith did and what became of it, kept in the world and saved with
// it, so that the end of a game can be told: the summary, the chronicle and the hall of smiths.
// The rules report to it through the ledger_ hooks below; a hook for a creature on no map does
// nothing, and so does every hook once the game has ended.  The ledger only records: nothing in
// the rules ever reads it.  Turns are the game's own, the status line's.

#include <iosfwd>

#include "creatures/glbdef.h"
#include "support/buf.h"
#include "support/ptrlist.h"

class ITEM;
class MAP;
class MOB;

// How a game ended.  NOTE: the values are stored in save files; append only.
enum LEDGER_END
{
    LEDGER_END_NONE,     // still going
    LEDGER_END_DIED,     // the smith died
    LEDGER_END_FLED,     // the smith fled over the pass during the invasion
    LEDGER_END_VICTORY,  // every orc dead and the smith alive
    NUM_LEDGER_ENDS
};

// Where something was when the game ended.  NOTE: stored in save files; append only.
enum LEDGER_PLACE
{
    LEDGER_PLACE_UNKNOWN,  // nowhere in the world (or the end has not been looked at)
    LEDGER_PLACE_SMITH,    // in the smith's pack
    LEDGER_PLACE_FORGING,  // in a forge whose work is not done
    LEDGER_PLACE_FORGED,   // done in a forge, never collected
    LEDGER_PLACE_GROUND,   // lying in the village
    LEDGER_PLACE_VALLEY,   // in the valley (carried by someone there)
    LEDGER_PLACE_BELOW,    // in the cave (carried by an adventurer there)
    NUM_LEDGER_PLACES
};

// What became of an adventurer.  NOTE: stored in save files; append only.
enum LEDGER_FATE
{
    LEDGER_FATE_ABOUT,      // still in the valley or below
    LEDGER_FATE_RETIRED,    // left rich over the pass
    LEDGER_FATE_DIEDBELOW,  // died in the cave
    LEDGER_FATE_KILLED,     // killed in the village
    LEDGER_FATE_FLED,       // fled the valley from the invading orcs
    NUM_LEDGER_FATES
};

// NOTE: stored in save files; append only.
enum LEDGER_DEALKIND
{
    LEDGER_DEAL_SOLD,    // the smith sold the item to the adventurer
    LEDGER_DEAL_BOUGHT,  // the smith bought it from the adventurer
    NUM_LEDGER_DEALS
};

struct LEDGER_ADVENTURER
{
    int myUID = -1;
    BUF myName;
    int myArrived = -1;       // turn it entered the valley; -1 before the ledger began
    int myTrips = 0;          // times it went down into the cave
    int myKills = 0;          // orcs it killed
    int myKillsEquipped = 0;  // of those, while using something the smith sold it
    int myBought = 0;         // items it bought from the smith
    int myPaid = 0;           // gold it paid for them
    int mySold = 0;           // items it sold to the smith
    int myReceived = 0;       // gold the smith paid for them
    int myFate = LEDGER_FATE_ABOUT;
    int myFateTurn = -1;
    BUF myCause;                         // what killed it, or why it died below
    int myPlace = LEDGER_PLACE_UNKNOWN;  // where it was at the end
};

// One piece the smith forged, sold or bought.  It is known by the unique id of the item it is
// part of: pieces that stack share the stack's id, and a piece split off a stack takes the new
// id with it (see ledger_stacked and ledger_split).
struct LEDGER_ITEM
{
    int myUID = -1;
    BUF myName;              // as it was called when first recorded
    int myType = ITEM_NONE;  // its kind (ITEM_NONE: recorded before kinds were kept)
    int myForged = -1;       // turn the smith forged it
    int myMelted = -1;       // turn the smith melted it down
    int myRepaired = -1;     // turn it was last repaired
    int myJoined = 0;        // when it joined the stack it is in (0: it began the stack)
    int myPlace = LEDGER_PLACE_UNKNOWN;  // where it was at the end
};

struct LEDGER_DEAL
{
    int myTurn = 0;
    int myKind = LEDGER_DEAL_SOLD;
    int myItem = 0;        // index into the items
    int myAdventurer = 0;  // index into the adventurers
    int myPrice = 0;
    int myKills = 0;  // sold: orcs the buyer killed with it (a weapon)
};

struct LEDGER_SAMPLE
{
    int myTurn = 0;
    int myGold = 0;
};

class LEDGER
{
public:
    // Lists stop growing here; the counts go on.  A game comes nowhere near them.
    static constexpr int MAXADVENTURERS = 5000;
    static constexpr int MAXITEMS = 20000;
    static constexpr int MAXDEALS = 50000;
    static constexpr int MAXSAMPLES = 20000;
    // The smith's gold is noted at every turn that is a multiple of this.
    static constexpr int SAMPLE_TURNS = 1000;

    // A new game at the turn, the smith holding the gold.  late: the game began before it had
    // a ledger (a save from an older version), so what came before is unknown.
    void begin(int turn, int gold, bool late);

    // The game ended at the turn (the smith died or fled): the ledger notes where everything
    // is and records nothing more.  What the world does after its end belongs to no game.
    void close(const MAP *world, int end, int turn, int gold);
    bool isClosed() const { return myEnd != LEDGER_END_NONE; }
    // Notes where each piece and each adventurer is now (the end's look at the world).
    void notePlaces(const MAP *world);

    // -- reports from the world (world/map_heartbeat.cpp) --
    // Whether the smith's gold is to be noted at the turn; noteGold notes it.
    bool sampleDue(int turn) const;
    void noteGold(int turn, int gold);
    void noteInvasion(int turn, int orcs);
    void noteOrcClimbed();
    void noteLastOrc(int turn);

    // Index of the adventurer's record, made when new; -1 when the list is full.
    int adventurerIndex(const MOB *adv);
    // Index of the item's record by its unique id, made when new (when make is set); -1 else.
    // Of a stack's pieces, the one that joined it last.
    int itemIndex(const ITEM *item, bool make);
    // The records of every piece of the item, one for each piece when make is set (those not
    // yet known are made); the last-joined first.
    void pieces(const ITEM *item, bool make, PTRLIST<int> &out);
    // Whether some piece is known by this unique id.
    bool knowsItem(int uid) const;
    // Index of the adventurer's record by unique id, or -1.
    int findAdventurer(int uid) const;
    // The last deal over the item, or -1.
    int lastDeal(int item) const;
    // An orc killed by the adventurer; credited to what it had from the smith.
    void creditKill(const MOB *adv);

    void save(std::ostream &os) const;
    // Reads the block of a save of that version (2 and later).  False when the block is damaged
    // or cut short; the ledger is then empty.
    bool load(std::istream &is, int version);

    int myStartTurn = 0;
    bool myBeganLate = false;
    int myStartGold = 0;
    int myGoldEarned = 0;  // from adventurers buying
    int myGoldSpent = 0;   // on adventurers' goods and the villagers' services
    int myForgedCount = 0;
    int mySoldCount = 0;
    int myBoughtCount = 0;
    int myMeltedCount = 0;
    int myServices = 0;      // services bought from the villagers (before version 4 of
                             // the save, also their goods)
    int myVillageItems = 0;  // ingots and items bought from the villagers
    int myArrivedCount = 0;
    int myOrcsBySmith = 0;
    int myOrcsByCustomers = 0;  // by adventurers using what the smith sold them
    int myOrcsBelow = 0;        // killed in the cave
    int myOrcsInVillage = 0;    // killed in the village
    int myInvasionTurn = -1;
    int myInvasionOrcs = 0;     // orcs to kill when it began
    int myInvasionClimbed = 0;  // orcs that came up the stairs
    int myLastOrcTurn = -1;
    BUF myLastOrcKiller;
    int myEnd = LEDGER_END_NONE;
    int myEndTurn = -1;
    int myEndGold = 0;
    BUF myEndCause;     // what killed the smith
    int myEndOrcs = 0;  // orcs left to kill at the end
    int myJoins = 0;    // pieces that joined stacks so far

    PTRLIST<LEDGER_ADVENTURER> myAdventurers;
    PTRLIST<LEDGER_ITEM> myItems;
    PTRLIST<LEDGER_DEAL> myDeals;
    PTRLIST<LEDGER_SAMPLE> myGold;
};

// "the smith", a named creature's name, or "an orc".
BUF ledger_describe(const MOB *mob);

// -- hooks in the rules --
void ledger_forged(const MOB *smith, const ITEM *made);
void ledger_melted(const MOB *smith, const ITEM *melted);
void ledger_sold(const MOB *smith, const ITEM *sold, const MOB *buyer, int price);
void ledger_bought(const MOB *smith, const ITEM *item, const MOB *seller, int price);
// The smith paid a villager: for goods (ingots or items, that many of them) or, with goods -1,
// for a service.
void ledger_paid(const MOB *buyer, int price, int goods = -1);
// A piece joined a stack (in a pack or on the ground): its story goes on as the stack's.
void ledger_stacked(MAP *map, const ITEM *stack, const ITEM *piece);
// One piece was split off a stack with an id of its own.  The pieces are alike; the one that
// joined the stack last moves, with its story.
void ledger_split(MAP *map, const ITEM *stack, const ITEM *piece);
// The smith had the item repaired.
void ledger_repaired(const MOB *smith, const ITEM *item);
void ledger_arrived(const MOB *adv);
void ledger_descended(const MOB *adv);
void ledger_diedBelow(MAP *map, const MOB *adv);
// An orc died below; adv is its killer, or null when it is no longer in the cave.
void ledger_killedBelow(MAP *map, const MOB *adv);
// Once a turn, before the clock moves: the smith's gold every SAMPLE_TURNS turns.
void ledger_noteTurn(MAP *map);
// A creature stepped onto the pass to leave the valley (it still carries everything).
void ledger_leftValley(const MOB *who);
// A creature died in the village, before it drops what it carries.
void ledger_died(const MOB *victim, const MOB *attacker, ELEMENT_NAMES element);
// After every command: a smith dead or gone that no rule reported (his time ran out) ends the
// game now.
void ledger_checkEnd(MAP *map);
