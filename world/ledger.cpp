/*
 * Records the story of one game: totals, adventurers, item pieces, deals and gold samples. The
 * rules call the ledger_ hooks, which fetch the map's ledger through openLedger and give up when
 * it is null, so a closed ledger takes no more reports from them. Deals refer to items and
 * adventurers by list index, which is why records are appended and never removed or reordered.
 * Pieces are found by the unique id of the stack they are in, and the join numbers decide which
 * piece a split takes away. Closing fixes the end and then looks through the world once for where
 * everything is. Saving and loading walk the same fields in the same order.
 */
#include "world/ledger.h"

#include <istream>
#include <ostream>
#include <unordered_map>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "world/map.h"
#include "world/savefile.h"

// Assigning a fresh ledger first clears every list and counter, so nothing of an earlier game
// remains.
void LEDGER::begin(int turn, int gold, bool late)
{
    *this = LEDGER();
    myStartTurn = turn;
    myBeganLate = late;
    myStartGold = gold;
}

void LEDGER::close(const MAP *world, int end, int turn, int gold)
{
    // The first end reported stands; a second call, or one with LEDGER_END_NONE, changes nothing.
    if (isClosed() || end == LEDGER_END_NONE)
        return;
    myEnd = end;
    myEndTurn = turn;
    myEndGold = gold;
    notePlaces(world);
}

// Builds two tables from unique id to place, one for items and one for creatures, then looks up
// each record in them. Later passes overwrite earlier ones, so their order matters: all creatures
// first, then adventurers in the cave, then items on the ground. It does not ask whether the
// ledger is closed, as close calls it after setting the end.
void LEDGER::notePlaces(const MAP *world)
{
    myEndOrcs = world->getNumOrcs();

    // Where every item of the world is, by unique id.
    std::unordered_map<int, int> places;
    auto holds = [&places](const MOB *mob, int place) {
        const PTRLIST<ITEM *> &inv = mob->getInventory();
        for (int i = 0; i < inv.entries(); i++)
            places[inv(i)->getUID()] = place;
    };
    std::unordered_map<int, int> whereabouts;
    PTRLIST<MOB *> mobs;
    world->getAllMobs(mobs);
    for (int i = 0; i < mobs.entries(); i++) {
        const MOB *mob = mobs(i);
        whereabouts[mob->getUID()] = LEDGER_PLACE_VALLEY;
        // The smith's pack is told apart from other creatures' before the forge test; whatever is
        // neither smith nor forge counts as the valley.
        if (mob->getDefinition() == MOBTYPE_YOU)
            holds(mob, LEDGER_PLACE_SMITH);
        else if (mob->isForge())
            holds(mob, mob->hasItem(ITEM_WORKING) ? LEDGER_PLACE_FORGING : LEDGER_PLACE_FORGED);
        else
            holds(mob, LEDGER_PLACE_VALLEY);
    }
    PTRLIST<MOB *> adventurers;
    world->getAllMobsOfType(adventurers, MOBTYPE_ADVENTURER);
    for (int i = 0; i < adventurers.entries(); i++) {
        // The cave's adventurers are on no square.
        if (adventurers(i)->getPos().valid())
            continue;
        // Replaces the valley entry that the first pass may have made for the same adventurer.
        whereabouts[adventurers(i)->getUID()] = LEDGER_PLACE_BELOW;
        holds(adventurers(i), LEDGER_PLACE_BELOW);
    }
    PTRLIST<ITEM *> ground;
    world->getAllItems(ground);
    for (int i = 0; i < ground.entries(); i++)
        places[ground(i)->getUID()] = LEDGER_PLACE_GROUND;

    // Pieces in one stack share its id and so get the same place. A piece whose id turned up
    // nowhere, such as one melted down, becomes LEDGER_PLACE_UNKNOWN.
    for (int i = 0; i < myItems.entries(); i++) {
        auto at = places.find(myItems(i).myUID);
        myItems(i).myPlace = at == places.end() ? LEDGER_PLACE_UNKNOWN : at->second;
    }
    for (int i = 0; i < myAdventurers.entries(); i++) {
        auto at = whereabouts.find(myAdventurers(i).myUID);
        myAdventurers(i).myPlace = at == whereabouts.end() ? LEDGER_PLACE_UNKNOWN : at->second;
    }
}

bool LEDGER::sampleDue(int turn) const
{
    if (isClosed() || turn % SAMPLE_TURNS != 0 || myGold.entries() >= MAXSAMPLES)
        return false;
    // Asking twice in one turn gives a single sample: after noteGold at turn 3000, the last
    // sample's turn is no longer below 3000. Turn 0 is also a multiple, so it is due while the
    // list is empty.
    return !myGold.entries() || myGold(myGold.entries() - 1).myTurn < turn;
}

void LEDGER::noteGold(int turn, int gold)
{
    if (!isClosed())
        myGold.append({turn, gold});
}

void LEDGER::noteInvasion(int turn, int orcs)
{
    // Only the first invasion is kept; -1 means none has begun.
    if (myInvasionTurn >= 0 || isClosed())
        return;
    myInvasionTurn = turn;
    myInvasionOrcs = orcs;
}

void LEDGER::noteOrcClimbed()
{
    if (!isClosed())
        myInvasionClimbed++;
}

void LEDGER::noteLastOrc(int turn)
{
    // As with the invasion, the first report wins and later ones are ignored.
    if (myLastOrcTurn < 0 && !isClosed())
        myLastOrcTurn = turn;
}

// Searches from the newest record back and appends one when the id is unknown. The name is taken
// at that moment and not refreshed here later. Callers must handle -1, which comes only when the
// list is full and the adventurer is new.
int LEDGER::adventurerIndex(const MOB *adv)
{
    for (int i = myAdventurers.entries() - 1; i >= 0; i--) {
        if (myAdventurers(i).myUID == adv->getUID())
            return i;
    }
    if (myAdventurers.entries() >= MAXADVENTURERS)
        return -1;
    LEDGER_ADVENTURER rec;
    rec.myUID = adv->getUID();
    rec.myName = adv->getName();
    myAdventurers.append(rec);
    return myAdventurers.entries() - 1;
}

namespace
{

// The record of the stack's piece that joined it last, or -1.
int lastJoined(const PTRLIST<LEDGER_ITEM> &items, int uid)
{
    // Starting from the end with a strict comparison lets the newer record win a tie. With join
    // numbers 0, 2 and 1 under one id, the search begins at the 1, moves to the 2 and stays there.
    int best = -1;
    for (int i = items.entries() - 1; i >= 0; i--) {
        if (items(i).myUID == uid && (best < 0 || items(i).myJoined > items(best).myJoined))
            best = i;
    }
    return best;
}

}  // namespace

int LEDGER::itemIndex(const ITEM *item, bool make)
{
    int i = lastJoined(myItems, item->getUID());
    // One test covers three outcomes: a known piece gives its index, while an unknown one gives -1
    // if it may not be made or the list is full.
    if (i >= 0 || !make || myItems.entries() >= MAXITEMS)
        return i;
    LEDGER_ITEM rec;
    rec.myUID = item->getUID();
    rec.myName = item->getSingleName();
    rec.myType = item->getDefinition();
    myItems.append(rec);
    return myItems.entries() - 1;
}

// Gathers the indexes of all records under the item's id and sorts them by insertion, highest join
// number first. With make set it then adds records until there are as many as the stack count, or
// until the item list is full, so callers may get fewer than they asked for.
void LEDGER::pieces(const ITEM *item, bool make, PTRLIST<int> &out)
{
    out.clear();
    int uid = item->getUID();
    for (int i = 0; i < myItems.entries(); i++) {
        if (myItems(i).myUID == uid)
            out.append(i);
    }
    // The last-joined first, as a split hands them out.
    for (int i = 1; i < out.entries(); i++) {
        for (int j = i; j > 0 && myItems(out(j)).myJoined > myItems(out(j - 1)).myJoined; j--) {
            int t = out(j);
            out(j) = out(j - 1);
            out(j - 1) = t;
        }
    }
    // The first piece of an unknown item gets join number 0 because it begins the stack; further
    // ones take new numbers. For an unknown stack of three with myJoins at 7, the records get 0, 8
    // and 9.
    while (make && out.entries() < item->getStackCount() && myItems.entries() < MAXITEMS) {
        LEDGER_ITEM rec;
        rec.myUID = uid;
        rec.myName = item->getSingleName();
        rec.myType = item->getDefinition();
        rec.myJoined = out.entries() ? ++myJoins : 0;
        myItems.append(rec);
        out.append(myItems.entries() - 1);
    }
}

bool LEDGER::knowsItem(int uid) const
{
    for (int i = myItems.entries() - 1; i >= 0; i--) {
        if (myItems(i).myUID == uid)
            return true;
    }
    return false;
}

int LEDGER::findAdventurer(int uid) const
{
    for (int i = myAdventurers.entries() - 1; i >= 0; i--) {
        if (myAdventurers(i).myUID == uid)
            return i;
    }
    return -1;
}

// Deals are appended in time order, so the first match from the end is the latest. An item index
// of -1 matches no deal and gives -1, which lets creditKill pass on a failed lookup unchecked.
int LEDGER::lastDeal(int item) const
{
    for (int i = myDeals.entries() - 1; i >= 0; i--) {
        if (myDeals(i).myItem == item)
            return i;
    }
    return -1;
}

// Adds the kill to the adventurer's own count, then looks at each equipped item for a sale by the
// smith. With a sold sword and sold armour both in use, the sword's deal gains a kill, while
// myKillsEquipped and myOrcsByCustomers each rise by one. When the adventurer has no record and
// none can be made, nothing is credited at all.
void LEDGER::creditKill(const MOB *adv)
{
    int a = adventurerIndex(adv);
    if (a < 0)
        return;
    LEDGER_ADVENTURER &rec = myAdventurers(a);
    rec.myKills++;

    // The kill is the customer's with the smith's work when it uses any piece of it, counted
    // once; of the pieces, only a weapon is said to have killed.
    bool equipped = false;
    const PTRLIST<ITEM *> &inv = adv->getInventory();
    for (int i = 0; i < inv.entries(); i++) {
        if (!inv(i)->isEquipped())
            continue;
        int d = lastDeal(itemIndex(inv(i), false));
        // The latest deal must be a sale to this very adventurer. An item since bought back by the
        // smith, or last sold to someone else, earns no credit.
        if (d < 0 || myDeals(d).myKind != LEDGER_DEAL_SOLD || myDeals(d).myAdventurer != a)
            continue;
        if (inv(i)->isMelee() || inv(i)->isRanged())
            myDeals(d).myKills++;
        equipped = true;
    }
    if (equipped) {
        rec.myKillsEquipped++;
        myOrcsByCustomers++;
    }
}

// -------------------------------------------------------------------- save block

namespace
{

// Bounds for loading: beyond them the block is damaged.
bool countOk(int n, int max)
{
    // The maximum itself is allowed, since the lists may fill up to exactly that many entries.
    return n >= 0 && n <= max;
}

bool turnOk(int turn)
{
    // Turns use -1 for something that has not happened, so only lower values are refused.
    return turn >= -1;
}

// The counters in their order in the save; those of later versions follow the older ones.  A
// null member is the flag myBeganLate, saved as 0 or 1.
struct COUNTER
{
    int LEDGER::*myValue;
    int mySince;   // the first save version that holds it
    bool myCount;  // never negative
};

// The order of this table is the save format. A version 3 save holds the first 22 entries and the
// loader skips the last three, which start with version 4. An entry put in between, or two
// swapped, would make every later value of an existing save land in the wrong counter.
const COUNTER theCounters[] = {
    {&LEDGER::myStartTurn, 2, true},       {nullptr, 2, false},
    {&LEDGER::myStartGold, 2, false},      {&LEDGER::myGoldEarned, 2, true},
    {&LEDGER::myGoldSpent, 2, true},       {&LEDGER::myForgedCount, 2, true},
    {&LEDGER::mySoldCount, 2, true},       {&LEDGER::myBoughtCount, 2, true},
    {&LEDGER::myMeltedCount, 2, true},     {&LEDGER::myServices, 2, true},
    {&LEDGER::myArrivedCount, 2, true},    {&LEDGER::myOrcsBySmith, 2, true},
    {&LEDGER::myOrcsByCustomers, 2, true}, {&LEDGER::myOrcsBelow, 2, true},
    {&LEDGER::myOrcsInVillage, 2, true},   {&LEDGER::myInvasionTurn, 2, false},
    {&LEDGER::myInvasionOrcs, 2, true},    {&LEDGER::myInvasionClimbed, 2, true},
    {&LEDGER::myLastOrcTurn, 2, false},    {&LEDGER::myEnd, 2, false},
    {&LEDGER::myEndTurn, 2, false},        {&LEDGER::myEndGold, 2, false},
    {&LEDGER::myVillageItems, 4, true},    {&LEDGER::myEndOrcs, 4, true},
    {&LEDGER::myJoins, 4, true},
};

// Writes the whole table whatever version was loaded, so a saved ledger always has the newest
// layout.
void saveCounters(std::ostream &os, const LEDGER &l)
{
    for (const COUNTER &c : theCounters)
        save_int(os, c.myValue ? l.*c.myValue : (l.myBeganLate ? 1 : 0));
}

bool loadCounters(std::istream &is, LEDGER &l, int version)
{
    for (const COUNTER &c : theCounters) {
        // A counter the save does not hold consumes no input and keeps its default.
        if (version < c.mySince)
            continue;
        int v = load_int(is);
        // Gold and turns are not marked as counts, so negative values pass here; the turns and the
        // end are tested after the loop.
        if (c.myCount && v < 0)
            return false;
        if (c.myValue)
            l.*c.myValue = v;
        else
            l.myBeganLate = v != 0;
    }
    // Turns are -1 for "not yet".
    return is && turnOk(l.myInvasionTurn) && turnOk(l.myLastOrcTurn) && turnOk(l.myEndTurn) &&
           l.myEnd >= 0 && l.myEnd < NUM_LEDGER_ENDS;
}

bool placeOk(int place)
{
    return place >= 0 && place < NUM_LEDGER_PLACES;
}

}  // namespace

// Adventurers and items go before deals because loading checks each deal's two indexes against
// lists it has already read. Each list is preceded by its length.
void LEDGER::save(std::ostream &os) const
{
    saveCounters(os, *this);
    myLastOrcKiller.save(os);
    myEndCause.save(os);

    save_int(os, myAdventurers.entries());
    for (int i = 0; i < myAdventurers.entries(); i++) {
        const LEDGER_ADVENTURER &a = myAdventurers(i);
        save_int(os, a.myUID);
        a.myName.save(os);
        // This order must stay the same as that of the fields array in load, as nothing in the
        // stream names the values.
        const int values[] = {a.myArrived, a.myTrips,   a.myKills, a.myKillsEquipped,
                              a.myBought,  a.myPaid,    a.mySold,  a.myReceived,
                              a.myFate,    a.myFateTurn};
        for (int v : values)
            save_int(os, v);
        a.myCause.save(os);
        save_int(os, a.myPlace);
    }

    save_int(os, myItems.entries());
    for (int i = 0; i < myItems.entries(); i++) {
        const LEDGER_ITEM &item = myItems(i);
        save_int(os, item.myUID);
        item.myName.save(os);
        save_int(os, item.myForged);
        save_int(os, item.myMelted);
        save_int(os, item.myType);
        save_int(os, item.myRepaired);
        save_int(os, item.myJoined);
        save_int(os, item.myPlace);
    }

    save_int(os, myDeals.entries());
    for (int i = 0; i < myDeals.entries(); i++) {
        const LEDGER_DEAL &d = myDeals(i);
        const int values[] = {d.myTurn, d.myKind, d.myItem, d.myAdventurer, d.myPrice, d.myKills};
        for (int v : values)
            save_int(os, v);
    }

    save_int(os, myGold.entries());
    for (int i = 0; i < myGold.entries(); i++) {
        save_int(os, myGold(i).myTurn);
        save_int(os, myGold(i).myGold);
    }
}

bool LEDGER::load(std::istream &is, int version)
{
    // Everything is read into a local ledger and copied over only at the very end, so a damaged
    // block never leaves half of its records behind.
    LEDGER l;
    if (!loadCounters(is, l, version) || !l.myLastOrcKiller.load(is) || !l.myEndCause.load(is)) {
        *this = LEDGER();
        return false;
    }
    // Every later failure goes through here, which empties the ledger and gives the false to
    // return.
    auto refuse = [this]() {
        *this = LEDGER();
        return false;
    };

    int n = load_int(is);
    if (!is || !countOk(n, MAXADVENTURERS))
        return refuse();
    for (int i = 0; i < n; i++) {
        LEDGER_ADVENTURER a;
        a.myUID = load_int(is);
        if (!a.myName.load(is))
            return refuse();
        int *const fields[] = {&a.myArrived, &a.myTrips,   &a.myKills, &a.myKillsEquipped,
                               &a.myBought,  &a.myPaid,    &a.mySold,  &a.myReceived,
                               &a.myFate,    &a.myFateTurn};
        for (int *field : fields)
            *field = load_int(is);
        if (!a.myCause.load(is))
            return refuse();
        // Saves before version 4 have no places, so the record keeps LEDGER_PLACE_UNKNOWN, which
        // passes the check below.
        if (version >= 4)
            a.myPlace = load_int(is);
        // The stream is tested once the whole record is read, so a block cut short in the middle
        // is caught before the record is appended.
        if (!is || !placeOk(a.myPlace) || !turnOk(a.myArrived) || !turnOk(a.myFateTurn) ||
            a.myFate < 0 || a.myFate >= NUM_LEDGER_FATES || a.myTrips < 0 || a.myKills < 0 ||
            a.myKillsEquipped < 0 || a.myBought < 0 || a.mySold < 0)
            return refuse();
        l.myAdventurers.append(a);
    }

    n = load_int(is);
    if (!is || !countOk(n, MAXITEMS))
        return refuse();
    for (int i = 0; i < n; i++) {
        LEDGER_ITEM item;
        item.myUID = load_int(is);
        if (!item.myName.load(is))
            return refuse();
        item.myForged = load_int(is);
        item.myMelted = load_int(is);
        // These four fields came together with version 4; in older saves they keep their defaults,
        // ITEM_NONE for the type and 0 for the join number.
        if (version >= 4) {
            item.myType = load_int(is);
            item.myRepaired = load_int(is);
            item.myJoined = load_int(is);
            item.myPlace = load_int(is);
        }
        if (!is || !turnOk(item.myForged) || !turnOk(item.myMelted) || !turnOk(item.myRepaired) ||
            item.myJoined < 0 || !placeOk(item.myPlace) || item.myType < ITEM_NONE ||
            item.myType >= NUM_ITEMS)
            return refuse();
        l.myItems.append(item);
    }

    n = load_int(is);
    if (!is || !countOk(n, MAXDEALS))
        return refuse();
    for (int i = 0; i < n; i++) {
        LEDGER_DEAL d;
        int *const fields[] = {&d.myTurn,       &d.myKind,  &d.myItem,
                               &d.myAdventurer, &d.myPrice, &d.myKills};
        for (int *field : fields)
            *field = load_int(is);
        // The indexes must point into the lists just loaded, because creditKill and other readers
        // use them without checking. With no items or no adventurers, any deal is refused.
        if (!is || d.myKind < 0 || d.myKind >= NUM_LEDGER_DEALS || d.myItem < 0 ||
            d.myItem >= l.myItems.entries() || d.myAdventurer < 0 ||
            d.myAdventurer >= l.myAdventurers.entries() || d.myKills < 0)
            return refuse();
        l.myDeals.append(d);
    }

    n = load_int(is);
    if (!is || !countOk(n, MAXSAMPLES))
        return refuse();
    for (int i = 0; i < n; i++) {
        LEDGER_SAMPLE s;
        s.myTurn = load_int(is);
        s.myGold = load_int(is);
        l.myGold.append(s);
    }
    // One test after the loop is enough for the samples, as their number is already limited to
    // MAXSAMPLES and each has just two plain values.
    if (!is)
        return refuse();
    *this = l;
    return true;
}

// -------------------------------------------------------------------- hooks

namespace
{

// The ledger of the map, for writing; null when there is none or the game has ended.  Asked of
// the shared ledger first, so that a hook with nothing to write copies nothing.
LEDGER *openLedger(MAP *map)
{
    // The cast picks the read-only getLedger for the question; the writable one is called only
    // when the ledger is still open.
    if (!map || static_cast<const MAP *>(map)->getLedger().isClosed())
        return nullptr;
    return &map->getLedger();
}

LEDGER *ledgerOf(const MOB *mob)
{
    return openLedger(mob ? mob->getMap() : nullptr);
}

// The map's ledger to read, or null.
const LEDGER *readLedger(const MAP *map)
{
    return map ? &map->getLedger() : nullptr;
}

// The creature must be on a map. The hooks call this only after ledgerOf gave a ledger, which
// proves that it is.
int now(const MOB *mob)
{
    return mob->getMap()->getTime();
}

}  // namespace

// The smith is tested before the name, so even a smith with a name of his own reads as "the
// smith". A creature without a name gets its kind with an article, and null gives "nothing known".
BUF ledger_describe(const MOB *mob)
{
    BUF text;
    if (!mob) {
        text.reference("nothing known");
    } else if (mob->isAvatar()) {
        text.reference("the smith");
    } else if (mob->myName.isstring()) {
        text = mob->myName;
    } else {
        const char *name = mob->defn().name;
        text.sprintf("%s%s", gram_getarticle(name), name);
    }
    return text;
}

void ledger_forged(const MOB *smith, const ITEM *made)
{
    LEDGER *l = ledgerOf(smith);
    if (!l)
        return;
    // The total rises even when the item list is full; only the turn on the record is then lost.
    l->myForgedCount++;
    int i = l->itemIndex(made, true);
    if (i >= 0)
        l->myItems(i).myForged = now(smith);
}

void ledger_melted(const MOB *smith, const ITEM *melted)
{
    LEDGER *l = ledgerOf(smith);
    if (!l)
        return;
    l->myMeltedCount++;
    // Melting makes no record: an item the ledger never knew shows up only in the total. For a
    // stack, the piece that joined last gets the turn.
    int i = l->itemIndex(melted, false);
    if (i >= 0)
        l->myItems(i).myMelted = now(smith);
}

void ledger_repaired(const MOB *smith, const ITEM *item)
{
    // Looks in the read-only ledger first, so repairing an item the smith never forged or traded
    // does not ask for the writable one.
    const LEDGER *known = readLedger(smith ? smith->getMap() : nullptr);
    if (!known || !known->knowsItem(item->getUID()))
        return;
    LEDGER *l = ledgerOf(smith);
    if (!l)
        return;
    // A repair applies to every piece under the id, unlike melting, which marks one.
    for (int i = 0; i < l->myItems.entries(); i++) {
        if (l->myItems(i).myUID == item->getUID())
            l->myItems(i).myRepaired = now(smith);
    }
}

void ledger_stacked(MAP *map, const ITEM *stack, const ITEM *piece)
{
    const LEDGER *known = readLedger(map);
    if (!known || !known->knowsItem(piece->getUID()))
        return;
    LEDGER *l = openLedger(map);
    if (!l)
        return;
    // The piece may itself be a stack, so every record under its id moves to the new one. Each
    // takes the next join number, higher than any given before: with myJoins at 4 a single piece
    // gets 5, and a split right afterwards would pick it first.
    for (int i = 0; i < l->myItems.entries(); i++) {
        if (l->myItems(i).myUID == piece->getUID()) {
            l->myItems(i).myUID = stack->getUID();
            l->myItems(i).myJoined = ++l->myJoins;
        }
    }
}

void ledger_split(MAP *map, const ITEM *stack, const ITEM *piece)
{
    const LEDGER *known = readLedger(map);
    if (!known || !known->knowsItem(stack->getUID()))
        return;
    LEDGER *l = openLedger(map);
    if (!l)
        return;
    // This cannot be -1, because knowsItem has just found at least one record under the stack's
    // id.
    int i = l->itemIndex(stack, false);
    l->myItems(i).myUID = piece->getUID();
    // The piece now begins a stack of its own, so its old join number no longer means anything.
    l->myItems(i).myJoined = 0;
}

namespace
{

// A deal over the item, which holds one or more pieces: each piece has a deal of its own, the
// price shared out among them.
void recordDeal(LEDGER *l, int kind, const MOB *smith, const ITEM *item, const MOB *adv, int price)
{
    int turn = now(smith);
    // Anything below one counts as a single item, in step with the totals in ledger_sold and
    // ledger_bought.
    int count = item->getStackCount() > 0 ? item->getStackCount() : 1;
    int a = l->adventurerIndex(adv);
    if (a >= 0) {
        LEDGER_ADVENTURER &rec = l->myAdventurers(a);
        if (kind == LEDGER_DEAL_SOLD) {
            rec.myBought += count;
            rec.myPaid += price;
        } else {
            rec.mySold += count;
            rec.myReceived += price;
        }
    }
    // A deal needs an adventurer's index, so without a record there is none; the ledger's totals
    // were already raised by the caller.
    if (a < 0)
        return;
    PTRLIST<int> recs;
    // Making records here brings in goods the smith did not forge, such as those an adventurer
    // sells him.
    l->pieces(item, true, recs);
    int n = recs.entries() < count ? recs.entries() : count;
    for (int k = 0; k < n && l->myDeals.entries() < LEDGER::MAXDEALS; k++) {
        LEDGER_DEAL deal;
        deal.myTurn = turn;
        deal.myKind = kind;
        deal.myItem = recs(k);
        deal.myAdventurer = a;
        // Each piece gets the difference between two rounded running totals, so the shares add up
        // to the exact price. A price of 10 for three pieces gives 3, 3 and 4. The wider type
        // keeps the product from overflowing an int.
        deal.myPrice = (int)((long long)price * (k + 1) / n - (long long)price * k / n);
        l->myDeals.append(deal);
    }
}

}  // namespace

void ledger_sold(const MOB *smith, const ITEM *sold, const MOB *buyer, int price)
{
    LEDGER *l = ledgerOf(smith);
    if (!l || !buyer)
        return;
    // Totals are raised before the deal is recorded, so they stay complete when one of the lists
    // is full.
    l->mySoldCount += sold->getStackCount() > 0 ? sold->getStackCount() : 1;
    l->myGoldEarned += price;
    recordDeal(l, LEDGER_DEAL_SOLD, smith, sold, buyer, price);
}

void ledger_bought(const MOB *smith, const ITEM *item, const MOB *seller, int price)
{
    LEDGER *l = ledgerOf(smith);
    if (!l || !seller)
        return;
    l->myBoughtCount += item->getStackCount() > 0 ? item->getStackCount() : 1;
    // Gold paid to adventurers and to villagers goes into the same total; ledger_paid adds the
    // villagers' part.
    l->myGoldSpent += price;
    recordDeal(l, LEDGER_DEAL_BOUGHT, smith, item, seller, price);
}

void ledger_paid(const MOB *buyer, int price, int goods)
{
    // Other creatures may pay villagers too, but only the smith's spending belongs in the ledger.
    if (!buyer || !buyer->isAvatar())
        return;
    LEDGER *l = ledgerOf(buyer);
    if (!l)
        return;
    // A negative number marks a service, counted once per payment; otherwise the number of goods
    // is added, so three ingots add 3.
    if (goods < 0)
        l->myServices++;
    else
        l->myVillageItems += goods;
    l->myGoldSpent += price;
}

void ledger_noteTurn(MAP *map)
{
    const LEDGER *known = readLedger(map);
    const MOB *avatar = map->getAvatar();
    // The writable ledger is fetched only on a turn when a sample is due, which is rare.
    if (avatar && known->sampleDue(map->getTime()))
        map->getLedger().noteGold(map->getTime(), avatar->getGold());
}

void ledger_arrived(const MOB *adv)
{
    LEDGER *l = ledgerOf(adv);
    if (!l)
        return;
    l->myArrivedCount++;
    int a = l->adventurerIndex(adv);
    if (a >= 0)
        l->myAdventurers(a).myArrived = now(adv);
}

void ledger_descended(const MOB *adv)
{
    LEDGER *l = ledgerOf(adv);
    if (!l)
        return;
    // An adventurer who was in the valley before the ledger began gets a record here, with the
    // arrival turn left at -1.
    int a = l->adventurerIndex(adv);
    if (a >= 0)
        l->myAdventurers(a).myTrips++;
}

void ledger_diedBelow(MAP *map, const MOB *adv)
{
    LEDGER *l = openLedger(map);
    if (!l || !adv)
        return;
    int a = l->adventurerIndex(adv);
    if (a < 0)
        return;
    LEDGER_ADVENTURER &rec = l->myAdventurers(a);
    rec.myFate = LEDGER_FATE_DIEDBELOW;
    rec.myFateTurn = map->getTime();
    // The cause stays empty for those who did carry a weapon.
    if (!adv->lookupWeapon())
        rec.myCause.reference("went down without a weapon");
}

void ledger_killedBelow(MAP *map, const MOB *adv)
{
    LEDGER *l = openLedger(map);
    if (!l)
        return;
    l->myOrcsBelow++;
    if (adv)
        l->creditKill(adv);
    // Names the killer of the last orc only if noteLastOrc has already run in this same turn, and
    // keeps a name that is already there.
    if (map->getNumOrcs() == 0 && l->myLastOrcTurn == map->getTime() &&
        !l->myLastOrcKiller.isstring()) {
        if (adv)
            l->myLastOrcKiller = adv->getName();
        else
            l->myLastOrcKiller.reference("an adventurer lost below");
    }
}

void ledger_leftValley(const MOB *who)
{
    LEDGER *l = ledgerOf(who);
    if (!l)
        return;
    MAP *map = who->getMap();
    int turn = map->getTime();
    // Outside an invasion the smith's step onto the pass leaves the game going and writes nothing.
    if (who->isAvatar()) {
        // The smith leaves for good only from the invaded village.
        if (map->getOrcInvasion())
            l->close(map, LEDGER_END_FLED, turn, who->getGold());
        return;
    }
    if (who->getDefinition() != MOBTYPE_ADVENTURER)
        return;
    int a = l->adventurerIndex(who);
    if (a < 0)
        return;
    // The same step over the pass means flight during an invasion and retirement at any other
    // time.
    l->myAdventurers(a).myFate = map->getOrcInvasion() ? LEDGER_FATE_FLED : LEDGER_FATE_RETIRED;
    l->myAdventurers(a).myFateTurn = turn;
}

void ledger_died(const MOB *victim, const MOB *attacker, ELEMENT_NAMES element)
{
    LEDGER *l = ledgerOf(victim);
    if (!l)
        return;
    int turn = now(victim);

    // The order of the tests decides the cause: a known attacker comes before a trap on the
    // square, and the trap before poison or acid.
    BUF cause;
    if (attacker) {
        cause = ledger_describe(attacker);
    } else if (victim->getPos().flag() & MAPFLAG_TRAP) {
        cause.reference("a trap");
    } else if (element == ELEMENT_POISON) {
        cause.reference("poison");
    } else if (element == ELEMENT_ACID) {
        cause.reference("being digested");
    } else {
        cause.reference("a wound");
    }

    if (victim->isAvatar()) {
        // close takes no cause, so it is stored separately, here before the ledger is closed.
        l->myEndCause = cause;
        l->close(victim->getMap(), LEDGER_END_DIED, turn, victim->getGold());
        return;
    }
    if (victim->getDefinition() == MOBTYPE_ADVENTURER) {
        int a = l->adventurerIndex(victim);
        if (a >= 0) {
            l->myAdventurers(a).myFate = LEDGER_FATE_KILLED;
            l->myAdventurers(a).myFateTurn = turn;
            l->myAdventurers(a).myCause = cause;
        }
        return;
    }
    if (victim->getDefinition() == MOBTYPE_ORC) {
        // Every orc's death in the village counts here, but only one by the smith or an adventurer
        // is credited further. An orc that dies in a trap with no attacker adds to this total
        // alone.
        l->myOrcsInVillage++;
        if (attacker && attacker->isAvatar())
            l->myOrcsBySmith++;
        else if (attacker && attacker->getDefinition() == MOBTYPE_ADVENTURER)
            l->creditKill(attacker);
    }
}

// An end already reported by ledger_died or ledger_leftValley leaves the ledger closed, so
// openLedger gives null and that report stands.
void ledger_checkEnd(MAP *map)
{
    LEDGER *l = openLedger(map);
    if (!l)
        return;
    const MOB *avatar = map->getAvatar();
    // With no smith left to ask for his gold, the value already in the ledger is passed back
    // unchanged.
    if (!avatar)
        l->close(map, LEDGER_END_FLED, map->getTime(), l->myEndGold);
    else if (avatar->getHP() <= 0)
        l->close(map, LEDGER_END_DIED, map->getTime(), avatar->getGold());
}
