#include "world/simulator.h"

#include <climits>
#include <cstdint>
#include <istream>
#include <iterator>
#include <ostream>

#include "creatures/glbdef.h"
#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/buf.h"
#include "support/check.h"
#include "support/rand.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/report.h"
#include "world/savefile.h"

// A save holding more than this many adventurers or events in the cave is damaged: a game
// never gets anywhere near these numbers.
static const int SIM_MAXADVENTURERS = 10000;
static const int SIM_MAXEVENTS = 1000000;

// clang-format off
const DIFFICULTY_DEF glb_difficultydefs[] = {
    // name, arrival base/spread, orc spawn base/spread, leg base/spread,
    // kill gold base/spread, minor kill gold base/spread, starting gold base/spread,
    // retire gold, starting orcs, orc colour thresholds, invasion orcs,
    // adventurer cap base/per retired
    {"Normal", 1000, 500, 50, 10, 100, 50, 20, 10, 3, 5, 10, 10,
     300, 50, {25, 75, 100, 125}, 150, 2, 2},
    {"Long", 1000, 500, 35, 10, 100, 50, 20, 10, 3, 5, 10, 10,
     500, 100, {50, 200, 250, 275}, 300, 2, 2},
    {"Difficult", 500, 250, 25, 10, 100, 50, 20, 10, 3, 5, 10, 10,
     500, 100, {50, 150, 200, 225}, 250, 3, 2},
};
// clang-format on
static_assert(std::size(glb_difficultydefs) == NUM_DIFFICULTIES,
              "one game type row per DIFFICULTY_NAMES");

const DIFFICULTY_DEF &sim_difficultydef(int difficulty)
{
    KB_ASSERT(difficulty >= 0 && difficulty < NUM_DIFFICULTIES);
    return glb_difficultydefs[difficulty];
}

// The turn `delay` turns after `now`.  A damaged save may set the clock near the end of the
// counter; the sum then stays at the last turn instead of wrapping round into the past, where
// a self-rescheduling event would come due again at once, for ever.
static int sim_later(int now, int delay)
{
    long long t = (long long)now + delay;
    return t > INT_MAX ? INT_MAX : (int)t;
}

static void sim_writeint(std::ostream &os, int value)
{
    save_int(os, value);
}

static bool sim_readint(std::istream &is, int &value)
{
    int v = load_int(is);
    if (!is)
        return false;
    value = v;
    return true;
}

void SIMULATOR::EVENT::save(std::ostream &os) const
{
    sim_writeint(os, myTime);
    sim_writeint(os, myType);
    sim_writeint(os, myMobId);
}

bool SIMULATOR::EVENT::load(std::istream &is)
{
    return sim_readint(is, myTime) && sim_readint(is, myType) && sim_readint(is, myMobId);
}

SIMULATOR::SIMULATOR() {}

SIMULATOR::~SIMULATOR()
{
    for (int i = 0; i < myAdventurers.entries(); i++)
        delete myAdventurers(i);
    myAdventurers.clear();
}

void SIMULATOR::queueEvent(EVENT e)
{
    myEvents.append(e.myTime, e);
}

SIMULATOR::EVENT SIMULATOR::getEvent(int idx) const
{
    return myEvents(idx).myValue;
}

int SIMULATOR::getAllAdventurers(PTRLIST<MOB *> &list) const
{
    for (int i = 0; i < myAdventurers.entries(); i++)
        list.append(myAdventurers(i));
    return list.entries();
}

void SIMULATOR::setMap(MAP *map)
{
    for (int i = 0; i < myAdventurers.entries(); i++)
        myAdventurers(i)->setMap(map);
}

// Takes a creature off its square and keeps it pointing at its world, so that its name and
// its relation to the avatar can still be asked while it is away.
static void sim_takeoffmap(MOB *adv, MAP *world)
{
    adv->move(POS(), false);
    adv->setMap(world);
}

void SIMULATOR::startAdventure(MOB *adv)
{
    MAP *world = adv->getPos().map();
    KB_ASSERT(world);
    const DIFFICULTY_DEF &def = sim_difficultydef(world->getDifficulty());
    int uid = adv->getUID();

    sim_takeoffmap(adv, world);
    myAdventurers.append(adv);
    ledger_descended(adv);

    int t = world->getTime();
    int n = rand_range(10, 15);
    while (n > 0) {
        int g = rand_choice(def.legspread);
        ITEM *weapon = adv->lookupWeapon();
        if (!weapon) {
            adv->gainHP(-adv->getHP());
            break;
        }
        int k = weapon->getKillSpeed();
        ITEM *armour = adv->lookupArmour();
        int a = armour ? (int)(armour->getAC() - 100) : 0;

        int d = rand_choice(glb_mobdefs[adv->getDefinition()].maxhp);
        int r = rand_choice(a);
        float loss = d / ((r + 100) / 100.0f);
        adv->gainHP(-(int)((double)loss + 0.5));
        if (adv->getHP() <= 0)
            break;

        // A melee weapon always has some kill speed; the guard only keeps a damaged table
        // from dividing by zero.
        float speed = (k > 0 ? k : 1) / 100.0f;
        float x = (g + def.legbase) / speed;
        t = sim_later(t, (int)(x + 0.5));
        n--;

        int m = rand_choice(k);
        while (m > 100) {
            queueEvent({t, SIMEVENT_MINORKILL, uid});
            m -= 100;
            n--;
            t = sim_later(t, rand_choice((int)x));
        }
        queueEvent({t, SIMEVENT_KILL, uid});

        if (adv->getHP() <= adv->getFleeHP())
            break;
    }

    t = sim_later(t, rand_range(10, 20));
    queueEvent({t, adv->getHP() > 0 ? SIMEVENT_RETURN : SIMEVENT_DEATH, uid});
}

void SIMULATOR::escapeAdventurer(MOB *adv)
{
    MAP *world = adv->getPos().map();
    KB_ASSERT(world);
    const DIFFICULTY_DEF &def = sim_difficultydef(world->getDifficulty());

    sim_takeoffmap(adv, world);
    world->addDeadMob(adv);
    queueEvent({sim_later(world->getTime(), def.arrivalbase + rand_choice(def.arrivalspread)),
                SIMEVENT_ARRIVAL, -1});
}

MOB *SIMULATOR::findAdventurer(int uid, bool remove)
{
    for (int i = myAdventurers.entries() - 1; i >= 0; i--) {
        MOB *adv = myAdventurers(i);
        if (adv->getUID() == uid) {
            if (remove)
                myAdventurers.removeAt(i);
            return adv;
        }
    }
    return nullptr;
}

void SIMULATOR::doArrival(MAP *map)
{
    const DIFFICULTY_DEF &def = sim_difficultydef(map->getDifficulty());
    if (map->getNumOrcs() == 0)
        return;

    queueEvent({sim_later(map->getTime(), def.arrivalbase + rand_choice(def.arrivalspread)),
                SIMEVENT_ARRIVAL, -1});

    int about = myAdventurers.entries() + map->getMobCount(MOBTYPE_ADVENTURER);
    // Wide arithmetic: a world loaded from a damaged save may carry an absurd retired count.
    long long cap = def.capbase + (long long)def.capperretired * map->getRetiredAdventurers();
    if (about >= cap)
        return;

    // A valley without a pass has nowhere for newcomers to come in.
    POS pass = map->getRandomTile(TILE_SNOWYPASS);
    if (!pass.valid())
        return;
    // Nor has a valley whose every open square is taken (only a damaged save comes to that).
    if (!pass.room()->hasFreeSquare())
        return;

    MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
    POS pos = map->spiralSearch(pass, 0, true);
    adv->gainGold(def.startgoldbase + rand_choice(def.startgoldspread));

    BUF name = rand_name();
    int b = rand_choice(NUM_BRAVERIES);
    name.strcat(" the ");
    name.strcat(glb_braverydefs[b].name);
    adv->setName(name);
    adv->setFleeHP(glb_mobdefs[MOBTYPE_ADVENTURER].maxhp * glb_braverydefs[b].percent / 100);

    adv->move(pos, false);
    adv->setStrategy(STRATEGY_BUY);
    msg_format("%S <enter> the valley seeking fortune.", adv);
    ledger_arrived(adv);
}

// Uniformly one of the item types that take ingots to forge.
static ITEM_NAMES sim_randomcraftable()
{
    ITEM_NAMES craftable[NUM_ITEMS];
    int n = 0;
    for (int i = 0; i < NUM_ITEMS; i++) {
        if (glb_itemdefs[i].ingots != 0)
            craftable[n++] = (ITEM_NAMES)i;
    }
    return n ? craftable[rand_choice(n)] : ITEM_NONE;
}

void SIMULATOR::doKill(MAP *map, const EVENT &e)
{
    if (map->getNumOrcs() == 0)
        return;
    map->killOrc();

    MOB *adv = findAdventurer(e.myMobId, false);
    ledger_killedBelow(map, adv);
    if (!adv)
        return;

    const DIFFICULTY_DEF &def = sim_difficultydef(map->getDifficulty());
    if (rand_choice(20)) {
        if (e.myType == SIMEVENT_KILL)
            adv->gainGold(def.killgoldbase + rand_choice(def.killgoldspread));
        else
            adv->gainGold(def.minorgoldbase + rand_choice(def.minorgoldspread));
        adv->addKills(1);
        return;
    }

    // Loot instead of gold: a craftable weapon or armour of a random smithing metal, broken
    // in the fight.
    ITEM_NAMES type = sim_randomcraftable();
    if (type == ITEM_NONE)
        return;

    ITEM *loot = ITEM::create(type, 0);
    while (loot->getMaterial() == MATERIAL_BASE)
        loot->setMaterial((MATERIAL_NAMES)rand_choice(NUM_MATERIALS));
    loot->setBroken(true);
    adv->addItem(loot);
}

void SIMULATOR::doHeartbeat(MAP *map)
{
    // Events queued while handling are always later than now, except on the clock's last turn
    // (see sim_later); the budget keeps that turn from handling its own reschedules for ever.
    for (int budget = myEvents.entries();
         budget > 0 && myEvents.entries() && myEvents(0).myValue.myTime <= map->getTime();
         budget--) {
        EVENT e = myEvents(0).myValue;
        myEvents.pop();

        switch (e.myType) {
        case SIMEVENT_ARRIVAL: doArrival(map); break;

        case SIMEVENT_RETURN: {
            MOB *adv = findAdventurer(e.myMobId, false);
            if (!adv)
                break;
            POS stairs = map->getRandomTile(TILE_DOWNSTAIRS);
            if (!stairs.valid() || !stairs.room()->hasFreeSquare()) {
                // No way up, or no free square at the top: the adventurer stays below, in its
                // place among the others, and tries again as often as newcomers do.
                const DIFFICULTY_DEF &def = sim_difficultydef(map->getDifficulty());
                queueEvent(
                    {sim_later(map->getTime(), def.arrivalbase + rand_choice(def.arrivalspread)),
                     SIMEVENT_RETURN, e.myMobId});
                break;
            }
            findAdventurer(e.myMobId, true);
            adv->setMap(map);
            adv->move(map->spiralSearch(stairs, 0, true), false);
            adv->setStrategy(STRATEGY_RETURNED);
            msg_format("%S <climb> out of the stygian depths!", adv);
            break;
        }

        case SIMEVENT_DEATH: {
            MOB *adv = findAdventurer(e.myMobId, true);
            if (!adv)
                break;
            msg_format("%S died in the dark depths.", adv);
            ledger_diedBelow(map, adv);
            delete adv;
            map->killAdventurer();
            break;
        }

        case SIMEVENT_ORCSPAWN:
            if (map->getNumOrcs() > 1) {
                const DIFFICULTY_DEF &def = sim_difficultydef(map->getDifficulty());
                map->spawnOrc();
                queueEvent(
                    {sim_later(map->getTime(), def.orcspawnbase + rand_choice(def.orcspawnspread)),
                     SIMEVENT_ORCSPAWN, -1});
            }
            break;

        case SIMEVENT_KILL:
        case SIMEVENT_MINORKILL: doKill(map, e); break;

        default: break;
        }
    }
}

SIMULATOR *SIMULATOR::copy() const
{
    SIMULATOR *sim = new SIMULATOR;
    for (int i = 0; i < myAdventurers.entries(); i++)
        sim->myAdventurers.append(myAdventurers(i)->copy());
    // Appending a heap's entries in storage order reproduces that storage exactly.
    for (int i = 0; i < myEvents.entries(); i++)
        sim->myEvents.append(myEvents(i).myPriority, myEvents(i).myValue);
    return sim;
}

void SIMULATOR::save(std::ostream &os) const
{
    sim_writeint(os, myAdventurers.entries());
    for (int i = 0; i < myAdventurers.entries(); i++)
        myAdventurers(i)->save(os);
    sim_writeint(os, myEvents.entries());
    for (int i = 0; i < myEvents.entries(); i++)
        myEvents(i).myValue.save(os);
}

SIMULATOR *SIMULATOR::load(std::istream &is)
{
    SIMULATOR *sim = new SIMULATOR;

    int numadv = 0;
    if (!sim_readint(is, numadv) || numadv < 0 || numadv > SIM_MAXADVENTURERS) {
        delete sim;
        return nullptr;
    }
    for (int i = 0; i < numadv; i++) {
        MOB *adv = MOB::load(is);
        if (!adv) {
            delete sim;
            return nullptr;
        }
        sim->myAdventurers.append(adv);
    }

    int numevents = 0;
    if (!sim_readint(is, numevents) || numevents < 0 || numevents > SIM_MAXEVENTS) {
        delete sim;
        return nullptr;
    }
    for (int i = 0; i < numevents; i++) {
        EVENT e;
        if (!e.load(is)) {
            delete sim;
            return nullptr;
        }
        sim->queueEvent(e);
    }
    return sim;
}
