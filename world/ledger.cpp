/*
 * Keeps the running record of a game and moves it to and from a save stream. The rules call the
 * ledger_ hooks, which find the ledger through a creature's map or a map given directly, raise the
 * plain totals and then update the record of the adventurer or item concerned. Deals point at
 * those records by list index, so the code here only appends to the lists and does not reorder
 * them. Each list has a cap, and once it is full the totals still rise while new records are
 * dropped. Saving and loading must agree on the order of every value.
 */
#include "world/ledger.h"

#include <istream>
#include <ostream>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "world/map.h"
#include "world/savefile.h"

// Everything from an earlier game is wiped before the new values are set. The opening gold becomes
// the first sample, so the series has a starting point at the start turn itself.
void
LEDGER::begin(int turn, int gold, bool late)
{
    *this = LEDGER();
    myStartTurn = turn;
    myBeganLate = late;
    myStartGold = gold;
    myGold.append({turn, gold});
}

bool
LEDGER::sampleDue(int turn) const
{
    // Turns are counted from the start of the ledger, not from zero: a game begun at turn 250 is
    // sampled at 1250, 2250 and so on. At turn 250 the remainder is also zero, but the sample made
    // by begin already carries that turn, so the last test refuses a second one.
    if ((turn - myStartTurn) % SAMPLE_TURNS != 0 || myGold.entries() >= MAXSAMPLES)
        return false;
    return !myGold.entries() || myGold(myGold.entries() - 1).myTurn < turn;
}

void
LEDGER::noteGold(int turn, int gold)
{
    myGold.append({turn, gold});
}

void
LEDGER::noteInvasion(int turn, int orcs)
{
    // Only the first report counts; a later one must not overwrite the turn and orc count of the
    // first.
    if (myInvasionTurn >= 0)
        return;
    myInvasionTurn = turn;
    myInvasionOrcs = orcs;
}

void
LEDGER::noteLastOrc(int turn)
{
    if (myLastOrcTurn < 0)
        myLastOrcTurn = turn;
}

// Searches from the newest record back, matching by unique id. The name is copied when the record
// is made, so it can still be told after the creature is gone. A full list bars only newcomers;
// adventurers already recorded are still found.
int
LEDGER::adventurerIndex(const MOB *adv)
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

int
LEDGER::itemIndex(const ITEM *item, bool make)
{
    for (int i = myItems.entries() - 1; i >= 0; i--) {
        if (myItems(i).myUID == item->getUID())
            return i;
    }
    // Callers that only want to look pass make as false, so an item the ledger has not met leaves
    // no record.
    if (!make || myItems.entries() >= MAXITEMS)
        return -1;
    LEDGER_ITEM rec;
    rec.myUID = item->getUID();
    rec.myName = item->getSingleName();
    myItems.append(rec);
    return myItems.entries() - 1;
}

int
LEDGER::findAdventurer(int uid) const
{
    for (int i = myAdventurers.entries() - 1; i >= 0; i--) {
        if (myAdventurers(i).myUID == uid)
            return i;
    }
    return -1;
}

// Deals are appended as they happen, so the first match from the end is the latest. An item index
// of -1 is harmless here: stored deals have indexes of zero or more, so it finds nothing.
int
LEDGER::lastDeal(int item) const
{
    for (int i = myDeals.entries() - 1; i >= 0; i--) {
        if (myDeals(i).myItem == item)
            return i;
    }
    return -1;
}

void
LEDGER::creditKill(const MOB *adv)
{
    int a = adventurerIndex(adv);
    if (a < 0)
        return;
    LEDGER_ADVENTURER &rec = myAdventurers(a);
    rec.myKills++;

    // Every piece of the smith's work it fights with shares the kill, counted once for it.
    bool equipped = false;
    const PTRLIST<ITEM *> &inv = adv->getInventory();
    for (int i = 0; i < inv.entries(); i++) {
        if (!inv(i)->isEquipped())
            continue;
        // The latest deal decides. A piece counts only if that deal was a sale to this same
        // adventurer, so one the smith has since bought back, or sold on to somebody else, earns
        // nothing for the old sale.
        int d = lastDeal(itemIndex(inv(i), false));
        if (d < 0 || myDeals(d).myKind != LEDGER_DEAL_SOLD || myDeals(d).myAdventurer != a)
            continue;
        myDeals(d).myKills++;
        equipped = true;
    }
    // With a sold sword and a sold shield both equipped, one kill adds one to each of the two
    // deals but only one to the adventurer's equipped kills and one to the customers' total.
    if (equipped) {
        rec.myKillsEquipped++;
        myOrcsByCustomers++;
    }
}

// -------------------------------------------------------------------- save block

namespace {

// Bounds for loading: beyond them the block is damaged.
bool
countOk(int n, int max)
{
    // Checked before a list is read, so that a damaged count cannot start an enormous loop.
    return n >= 0 && n <= max;
}

bool
turnOk(int turn)
{
    return turn >= -1;
}

void
saveCounters(std::ostream &os, const LEDGER &l)
{
    // The order here is the file format. loadCounters reads the same 22 values by position, so a
    // change must be made in both places.
    const int values[] = {
        l.myStartTurn, l.myBeganLate ? 1 : 0, l.myStartGold, l.myGoldEarned, l.myGoldSpent,
        l.myForgedCount, l.mySoldCount, l.myBoughtCount, l.myMeltedCount, l.myServices,
        l.myArrivedCount, l.myOrcsBySmith, l.myOrcsByCustomers, l.myOrcsBelow,
        l.myOrcsInVillage, l.myInvasionTurn, l.myInvasionOrcs, l.myInvasionClimbed,
        l.myLastOrcTurn, l.myEnd, l.myEndTurn, l.myEndGold,
    };
    for (int v : values)
        save_int(os, v);
}

bool
loadCounters(std::istream &is, LEDGER &l)
{
    // The null entry holds the place of myBeganLate, which is a bool and cannot be filled through
    // an int pointer. It is set in the loop when the null comes up.
    int *const fields[] = {
        &l.myStartTurn, nullptr, &l.myStartGold, &l.myGoldEarned, &l.myGoldSpent,
        &l.myForgedCount, &l.mySoldCount, &l.myBoughtCount, &l.myMeltedCount, &l.myServices,
        &l.myArrivedCount, &l.myOrcsBySmith, &l.myOrcsByCustomers, &l.myOrcsBelow,
        &l.myOrcsInVillage, &l.myInvasionTurn, &l.myInvasionOrcs, &l.myInvasionClimbed,
        &l.myLastOrcTurn, &l.myEnd, &l.myEndTurn, &l.myEndGold,
    };
    for (int *field : fields) {
        int v = load_int(is);
        if (field)
            *field = v;
        else
            l.myBeganLate = v != 0;
    }
    // One test after the loop is enough, because a stream that has failed stays failed. It must
    // come before the range checks, which would otherwise judge values that were not read.
    if (!is)
        return false;
    // Counts are never negative; turns are -1 for "not yet".
    const int counts[] = {
        l.myStartTurn, l.myGoldEarned, l.myGoldSpent, l.myForgedCount, l.mySoldCount,
        l.myBoughtCount, l.myMeltedCount, l.myServices, l.myArrivedCount, l.myOrcsBySmith,
        l.myOrcsByCustomers, l.myOrcsBelow, l.myOrcsInVillage, l.myInvasionOrcs,
        l.myInvasionClimbed,
    };
    for (int c : counts) {
        if (c < 0)
            return false;
    }
    return turnOk(l.myInvasionTurn) && turnOk(l.myLastOrcTurn) && turnOk(l.myEndTurn) &&
           l.myEnd >= 0 && l.myEnd < NUM_LEDGER_ENDS;
}

}  // namespace

// Adventurers and items go out before the deals, since load checks each deal's indexes against the
// two lists it has already read. Each list is preceded by its length.
void
LEDGER::save(std::ostream &os) const
{
    saveCounters(os, *this);
    myLastOrcKiller.save(os);
    myEndCause.save(os);

    save_int(os, myAdventurers.entries());
    for (int i = 0; i < myAdventurers.entries(); i++) {
        const LEDGER_ADVENTURER &a = myAdventurers(i);
        save_int(os, a.myUID);
        a.myName.save(os);
        const int values[] = {a.myArrived, a.myTrips, a.myKills, a.myKillsEquipped, a.myBought,
                              a.myPaid, a.mySold, a.myReceived, a.myFate, a.myFateTurn};
        for (int v : values)
            save_int(os, v);
        a.myCause.save(os);
    }

    save_int(os, myItems.entries());
    for (int i = 0; i < myItems.entries(); i++) {
        const LEDGER_ITEM &item = myItems(i);
        save_int(os, item.myUID);
        item.myName.save(os);
        save_int(os, item.myForged);
        save_int(os, item.myMelted);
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

bool
LEDGER::load(std::istream &is)
{
    // Everything is read into a local ledger and assigned to this one only at the very end, so a
    // block that breaks off halfway cannot leave a partly filled ledger behind.
    LEDGER l;
    if (!loadCounters(is, l) || !l.myLastOrcKiller.load(is) || !l.myEndCause.load(is)) {
        *this = LEDGER();
        return false;
    }
    // Every later failure leaves through here, which also discards whatever this ledger held
    // before the load.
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
        int *const fields[] = {&a.myArrived, &a.myTrips, &a.myKills, &a.myKillsEquipped,
                               &a.myBought, &a.myPaid, &a.mySold, &a.myReceived, &a.myFate,
                               &a.myFateTurn};
        for (int *field : fields)
            *field = load_int(is);
        if (!a.myCause.load(is))
            return refuse();
        // The fate must be a known one, and a turn may be -1 for "not yet" but no lower.
        if (!turnOk(a.myArrived) || !turnOk(a.myFateTurn) || a.myFate < 0 ||
            a.myFate >= NUM_LEDGER_FATES || a.myTrips < 0 || a.myKills < 0 ||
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
        if (!is || !turnOk(item.myForged) || !turnOk(item.myMelted))
            return refuse();
        l.myItems.append(item);
    }

    n = load_int(is);
    if (!is || !countOk(n, MAXDEALS))
        return refuse();
    for (int i = 0; i < n; i++) {
        LEDGER_DEAL d;
        int *const fields[] = {&d.myTurn, &d.myKind, &d.myItem, &d.myAdventurer, &d.myPrice,
                               &d.myKills};
        for (int *field : fields)
            *field = load_int(is);
        // With 3 items read, a deal may name item 0, 1 or 2. Other code uses these indexes
        // directly, so one out of range has to be refused here.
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
    // The samples have no ranges to check, so the stream is tested once after the loop, whose
    // length the cap has already bounded.
    if (!is)
        return refuse();
    *this = l;
    return true;
}

// -------------------------------------------------------------------- hooks

namespace {

// Calls the writable getLedger, which first gives the map a ledger of its own if it was sharing
// one. A hook therefore changes this world only and not a copy of it. Null means there is nowhere
// to record.
LEDGER *
ledgerOf(const MOB *mob)
{
    MAP *map = mob ? mob->getMap() : nullptr;
    return map ? &map->getLedger() : nullptr;
}

// Needs a creature that is on a map; the hooks call it only after ledgerOf has found one.
int
now(const MOB *mob)
{
    return mob->getMap()->getTime();
}

}  // namespace

// The smith is tested for first, so it reads "the smith" even if it has a name of its own. A null
// creature gives "nothing known".
BUF
ledger_describe(const MOB *mob)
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

// The total rises even when the item list is full; only the forging turn of that item is then
// lost.
void
ledger_forged(const MOB *smith, const ITEM *made)
{
    LEDGER *l = ledgerOf(smith);
    if (!l)
        return;
    l->myForgedCount++;
    int i = l->itemIndex(made, true);
    if (i >= 0)
        l->myItems(i).myForged = now(smith);
}

void
ledger_melted(const MOB *smith, const ITEM *melted)
{
    LEDGER *l = ledgerOf(smith);
    if (!l)
        return;
    l->myMeltedCount++;
    // Looks without making a record: melting something the smith neither forged nor traded only
    // raises the total.
    int i = l->itemIndex(melted, false);
    if (i >= 0)
        l->myItems(i).myMelted = now(smith);
}

namespace {

// Makes the records of both sides when they are new. The adventurer's own totals are updated
// before the limits are tested, so they stay right when the item or deal list is full and the
// single deal can no longer be stored.
void
recordDeal(LEDGER *l, int kind, const MOB *smith, const ITEM *item, const MOB *adv, int price)
{
    int turn = now(smith);
    int i = l->itemIndex(item, true);
    int a = l->adventurerIndex(adv);
    if (a >= 0) {
        LEDGER_ADVENTURER &rec = l->myAdventurers(a);
        if (kind == LEDGER_DEAL_SOLD) {
            rec.myBought++;
            rec.myPaid += price;
        } else {
            rec.mySold++;
            rec.myReceived += price;
        }
    }
    if (i < 0 || a < 0 || l->myDeals.entries() >= LEDGER::MAXDEALS)
        return;
    LEDGER_DEAL deal;
    deal.myTurn = turn;
    deal.myKind = kind;
    deal.myItem = i;
    deal.myAdventurer = a;
    deal.myPrice = price;
    l->myDeals.append(deal);
}

}  // namespace

void
ledger_sold(const MOB *smith, const ITEM *sold, const MOB *buyer, int price)
{
    LEDGER *l = ledgerOf(smith);
    if (!l || !buyer)
        return;
    l->mySoldCount++;
    l->myGoldEarned += price;
    recordDeal(l, LEDGER_DEAL_SOLD, smith, sold, buyer, price);
}

void
ledger_bought(const MOB *smith, const ITEM *item, const MOB *seller, int price)
{
    LEDGER *l = ledgerOf(smith);
    if (!l || !seller)
        return;
    l->myBoughtCount++;
    l->myGoldSpent += price;
    recordDeal(l, LEDGER_DEAL_BOUGHT, smith, item, seller, price);
}

void
ledger_paid(const MOB *buyer, int price)
{
    LEDGER *l = ledgerOf(buyer);
    // Payments by any creature other than the smith are ignored, as the gold totals here are the
    // smith's.
    if (!l || !buyer->isAvatar())
        return;
    l->myServices++;
    l->myGoldSpent += price;
}

void
ledger_noteTurn(MAP *map)
{
    // Asked of the shared ledger first, so that a turn with nothing to note copies nothing.
    const MAP *world = map;
    const MOB *avatar = map->getAvatar();
    // The test goes through the const pointer to reach the read-only ledger. The writable one is
    // asked for only when a sample is really due.
    if (avatar && world->getLedger().sampleDue(map->getTime()))
        map->getLedger().noteGold(map->getTime(), avatar->getGold());
}

void
ledger_arrived(const MOB *adv)
{
    LEDGER *l = ledgerOf(adv);
    if (!l)
        return;
    // Counts every arrival, while the turn is kept only if the adventurer has or gets a record.
    l->myArrivedCount++;
    int a = l->adventurerIndex(adv);
    if (a >= 0)
        l->myAdventurers(a).myArrived = now(adv);
}

void
ledger_descended(const MOB *adv)
{
    LEDGER *l = ledgerOf(adv);
    if (!l)
        return;
    int a = l->adventurerIndex(adv);
    if (a >= 0)
        l->myAdventurers(a).myTrips++;
}

// Takes the map as an argument instead of asking the adventurer for it, unlike the hooks for
// creatures in the village. A cause is noted only for one who carried no weapon.
void
ledger_diedBelow(MAP *map, const MOB *adv)
{
    if (!map || !adv)
        return;
    LEDGER &l = map->getLedger();
    int a = l.adventurerIndex(adv);
    if (a < 0)
        return;
    LEDGER_ADVENTURER &rec = l.myAdventurers(a);
    rec.myFate = LEDGER_FATE_DIEDBELOW;
    rec.myFateTurn = map->getTime();
    if (!adv->lookupWeapon())
        rec.myCause.reference("went down without a weapon");
}

void
ledger_killedBelow(MAP *map, const MOB *adv)
{
    if (!map)
        return;
    LEDGER &l = map->getLedger();
    l.myOrcsBelow++;
    if (adv)
        l.creditKill(adv);
    // The killer of the last orc is named only if no orcs remain and noteLastOrc has already
    // recorded this very turn, so that report has to come before this hook. A name once set is
    // kept.
    if (map->getNumOrcs() == 0 && l.myLastOrcTurn == map->getTime() &&
        !l.myLastOrcKiller.isstring()) {
        if (adv)
            l.myLastOrcKiller = adv->getName();
        else
            l.myLastOrcKiller.reference("an adventurer lost below");
    }
}

void
ledger_leftValley(const MOB *who)
{
    LEDGER *l = ledgerOf(who);
    if (!l)
        return;
    MAP *map = who->getMap();
    int turn = map->getTime();
    // During an invasion the smith's leaving ends the game as a flight; in peace it is not
    // recorded at all. Adventurers are recorded either way, as fled or as retired, and other
    // creatures never.
    if (map->getOrcInvasion()) {
        if (who->isAvatar()) {
            // The first ending stands, so a later report cannot replace its turn and gold.
            if (l->myEnd == LEDGER_END_NONE) {
                l->myEnd = LEDGER_END_FLED;
                l->myEndTurn = turn;
                l->myEndGold = who->getGold();
            }
            return;
        }
    } else if (who->isAvatar()) {
        return;
    }
    if (who->getDefinition() != MOBTYPE_ADVENTURER)
        return;
    int a = l->adventurerIndex(who);
    if (a < 0)
        return;
    l->myAdventurers(a).myFate = map->getOrcInvasion() ? LEDGER_FATE_FLED : LEDGER_FATE_RETIRED;
    l->myAdventurers(a).myFateTurn = turn;
}

void
ledger_died(const MOB *victim, const MOB *attacker, ELEMENT_NAMES element)
{
    LEDGER *l = ledgerOf(victim);
    if (!l)
        return;
    int turn = now(victim);

    // The most specific cause wins: a known attacker comes before a trap on the victim's square,
    // and the trap before the element. A creature killed by an orc while standing on a trap is put
    // down to the orc.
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
        if (l->myEnd == LEDGER_END_NONE) {
            l->myEnd = LEDGER_END_DIED;
            l->myEndTurn = turn;
            l->myEndGold = victim->getGold();
            l->myEndCause = cause;
        }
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
    // Every orc death in the village counts, whoever caused it. Only the smith or an adventurer
    // gets credit on top, and an adventurer's kill also goes to the smith's work it has equipped.
    if (victim->getDefinition() == MOBTYPE_ORC) {
        l->myOrcsInVillage++;
        if (attacker && attacker->isAvatar())
            l->myOrcsBySmith++;
        else if (attacker && attacker->getDefinition() == MOBTYPE_ADVENTURER)
            l->creditKill(attacker);
    }
}
