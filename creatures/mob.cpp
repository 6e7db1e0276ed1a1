/*
 * Builds, copies, destroys, saves and restores creatures, and answers what the rest of the game
 * asks about their purse, name, looks, loyalty and forge work. Nearly everything starts from two
 * fields: myDefinition selects the row of fixed data behind maxima, flags and default AI, and
 * myPos leads to the map, which in turn decides who is the avatar. Messages pass through that
 * avatar test or the square's view flag, while display events go to the map's display. The forge
 * is an ordinary creature whose inventory holds both its pieces and an ITEM_WORKING item that
 * times the job. Fields added to the class need handling in copy, and in save and load if they
 * must survive a saved game.
 */
#include "creatures/mob.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "creatures/item.h"
#include "support/check.h"
#include "support/rand.h"
#include "support/text.h"
#include "world/displayevent.h"
#include "world/map.h"
#include "world/report.h"
#include "world/savefile.h"
#include "world/speed.h"

MOB::MOB()
    : myDefinition(MOBTYPE_NONE), myNumDeaths(0), myFleeCount(0), myTurnsSinceFight(0),
      myCountdown(0), myIsSwallowed(false), myYellAngered(false), myUnusedFlag1(false),
      myWitnessedDeath(false), myUnusedFlag2(false), myHeading(0), myHP(0), myMP(0),
      mySearchRadius(0), myKills(0), myUID(-1), myCollisionTarget(nullptr), mySkipPhase(false),
      myMovePending(false), myIsWaiting(false), myMoveIndex(-1), myFleeHP(0),
      myStrategy(STRATEGY_DESCEND)
{
    // The arrays are missing from the initialiser list, so without this loop their elements would
    // hold indeterminate values.
    for (int i = 0; i < NUM_YELLS; i++) {
        myHeardYell[i] = false;
        myHeardYellNearby[i] = false;
    }
}

MOB::~MOB()
{
    // The map is reachable only through myPos, so it is fetched before the creature leaves its
    // square. Clearing the avatar keeps the map from holding a pointer to a deleted creature.
    MAP *map = getMap();
    if (map && map->getAvatar() == this)
        map->setAvatar(nullptr);
    myPos.removeMob(this);
    for (int i = 0; i < myInventory.entries(); i++)
        delete myInventory(i);
    myInventory.clear();
}

MOB *MOB::create(MOB_NAMES type)
{
    KB_ASSERT(type >= MOBTYPE_NONE && type < NUM_MOBS);
    MOB *mob = new MOB;
    // The type must be set before the next two lines, because getMaxHP and getMaxMP read the row
    // it selects.
    mob->myDefinition = type;
    mob->myHP = mob->getMaxHP();
    mob->myMP = mob->getMaxMP();
    mob->myUID = glb_allocUID();

    if (type == MOBTYPE_YOU) {
        // The smith's kit.
        ITEM *item = ITEM::create(ITEM_SMITHHAMMER);
        // Each item is fully prepared before addItem, which may merge it into a stack and delete
        // it; the pointer is not used after that call.
        item->setEquipped(true);
        mob->addItem(item);

        item = ITEM::create(ITEM_CLOTHES);
        item->setEquipped(true);
        mob->addItem(item);

        item = ITEM::create(ITEM_KNIFE);
        item->setMaterial(MATERIAL_COPPER);
        mob->addItem(item);

        item = ITEM::create(ITEM_RINGMAIL);
        item->setMaterial(MATERIAL_COPPER);
        mob->addItem(item);

        item = ITEM::create(ITEM_INGOT);
        item->setMaterial(MATERIAL_IRON);
        item->setStackCount(3);
        mob->addItem(item);

        // The smith starts without mana, whatever maximum the row gives; this overrides the full
        // value set above.
        mob->myMP = 0;
    }
    return mob;
}

MOB *MOB::createNPC(int level)
{
    // A weighted running choice: each taking-part row replaces the pick with the chance of its
    // weight in the total so far.
    MOB_NAMES choice = MOBTYPE_NONE;
    int total = 0;
    for (int i = 0; i < NUM_MOBS; i++) {
        const MOB_DEF &def = glb_mobdefs[i];
        // A minlevel of 0 keeps a row out of random creation altogether.
        if (!def.minlevel || def.minlevel > level)
            continue;
        total += def.weight;
        // With weights 3 and then 1, the first row is taken for certain (3 of 3) and the second
        // replaces it with chance 1 in 4, which leaves the first its fair 3 in 4.
        if (rand_choice(total) < def.weight)
            choice = (MOB_NAMES)i;
    }
    if (choice == MOBTYPE_NONE)
        return nullptr;
    return create(choice);
}

MOB *MOB::copy() const
{
    // Starts from an empty creature rather than create, so no fresh uid is allocated and no
    // starting kit is added.
    MOB *mob = new MOB;
    mob->myDefinition = myDefinition;
    mob->myName = myName;
    // A plain assignment, unlike setPos: no square is told about the duplicate.
    mob->myPos = myPos;
    mob->myMeditatePos = myMeditatePos;
    mob->myNumDeaths = myNumDeaths;
    for (int i = 0; i < myInventory.entries(); i++)
        mob->myInventory.append(myInventory(i)->copy());
    mob->myTarget = myTarget;
    mob->myFleeCount = myFleeCount;
    mob->myTurnsSinceFight = myTurnsSinceFight;
    mob->myCountdown = myCountdown;
    mob->myIsSwallowed = myIsSwallowed;
    for (int i = 0; i < NUM_YELLS; i++) {
        mob->myHeardYell[i] = myHeardYell[i];
        mob->myHeardYellNearby[i] = myHeardYellNearby[i];
    }
    mob->myYellAngered = myYellAngered;
    mob->myUnusedFlag1 = myUnusedFlag1;
    mob->myWitnessedDeath = myWitnessedDeath;
    mob->myUnusedFlag2 = myUnusedFlag2;
    mob->myHeading = myHeading;
    mob->myHome = myHome;
    mob->myHP = myHP;
    mob->myMP = myMP;
    mob->mySearchRadius = mySearchRadius;
    mob->myKills = myKills;
    mob->myUID = myUID;
    mob->myCollisionTarget = myCollisionTarget;
    mob->myColliders = myColliders;
    mob->mySkipPhase = mySkipPhase;
    mob->myMovePending = myMovePending;
    mob->myIsWaiting = myIsWaiting;
    mob->myMoveIndex = myMoveIndex;
    mob->myFleeHP = myFleeHP;
    mob->myStrategy = myStrategy;
    return mob;
}

// ---------------------------------------------------------------- positions

void MOB::setMap(MAP *map)
{
    if (!map) {
        clearAllPos();
        return;
    }
    // All four positions move together, so that none is left pointing into another map. Only the
    // map changes here; no square gains or loses the creature.
    myPos.setMap(map);
    myMeditatePos.setMap(map);
    myTarget.setMap(map);
    myHome.setMap(map);
}

void MOB::setPos(POS pos)
{
    // The old square can be reached only through myPos, so the creature must leave it before the
    // position is overwritten.
    myPos.removeMob(this);
    myPos = pos;
    myPos.addMob(this);
}

void MOB::clearAllPos()
{
    myPos = POS();
    myMeditatePos = POS();
    myTarget = POS();
    myHome = POS();
}

// ---------------------------------------------------------------- statistics

void MOB::gainHP(int n)
{
    // Only the upper end is limited. A negative n can take the points to 0 or below, which isDead
    // counts as dead.
    myHP += n;
    if (myHP > getMaxHP())
        myHP = getMaxHP();
}

void MOB::gainMP(int n)
{
    myMP += n;
    if (myMP > getMaxMP())
        myMP = getMaxMP();
}

int MOB::getGold() const
{
    ITEM *gold = lookupItem(ITEM_GOLD);
    return gold ? gold->getStackCount() : 0;
}

void MOB::gainGold(int n)
{
    // Returning early on zero keeps a creature without gold from being given an empty stack.
    if (!n)
        return;
    ITEM *gold = lookupItem(ITEM_GOLD);
    if (gold) {
        gold->setStackCount(gold->getStackCount() + n);
        return;
    }
    // With no stack to draw on, a negative amount means the caller did not check the purse first.
    if (n < 0)
        KB_ASSERT(!"Negative gold?");
    gold = ITEM::create(ITEM_GOLD);
    // The stack goes in empty and is looked up again, since addItem may have deleted the one just
    // created. A gain of 5 thus becomes 0 + 5 on whichever stack is now carried.
    gold->setStackCount(0);
    addItem(gold);
    gold = lookupItem(ITEM_GOLD);
    gold->setStackCount(gold->getStackCount() + n);
}

int MOB::getIngots(MATERIAL_NAMES material) const
{
    for (int i = 0; i < myInventory.entries(); i++) {
        ITEM *item = myInventory(i);
        // Only the first matching stack is counted, so the result relies on ingots of one material
        // being stacked together.
        if (item->getDefinition() == ITEM_INGOT && item->getMaterial() == material)
            return item->getStackCount();
    }
    return 0;
}

AI_NAMES
MOB::getAI() const
{
    MAP *map = getMap();
    // The forge is excluded by type, so an invasion never gives it a plan for fleeing. Without a
    // map the row's AI applies.
    if (hasFlag(MOBFLAG_CIVILISED) && myDefinition != MOBTYPE_FORGE && map && map->getOrcInvasion())
        return AI_STRATEGY;
    return (AI_NAMES)defn().ai;
}

VERB_PERSON
MOB::getPerson() const
{
    return isAvatar() ? VERB_YOU : VERB_IT;
}

bool MOB::isAvatar() const
{
    // Being the avatar is a matter of identity with the map's pointer, not of type: a smith who is
    // on no map is not the avatar, and getName then falls through to the other names.
    MAP *map = getMap();
    return map && map->getAvatar() == this;
}

// ---------------------------------------------------------------- names and looks

BUF MOB::getName() const
{
    BUF name;
    if (isAvatar())
        name.reference("you");
    else if (myName.isstring())
        name = myName;
    else
        name.reference(defn().name);
    return name;
}

void MOB::getLook(unsigned char &glyph, ATTR_NAMES &attr) const
{
    glyph = defn().glyph;
    attr = (ATTR_NAMES)defn().attr;
    // Death is tested first and returns, so a wrecked forge shows red even with work inside.
    if (isDead()) {
        attr = ATTR_RED;
        return;
    }
    // The forge keeps its arch: it glows while it works and shines when work waits in it.
    if (myDefinition == MOBTYPE_FORGE) {
        if (hasItem(ITEM_WORKING))
            attr = ATTR_FIRE;
        else if (myInventory.entries())
            attr = ATTR_YELLOW;
    }
}

ITEM *MOB::getForgeWork() const
{
    if (!isForge())
        return nullptr;
    // The ITEM_WORKING item is the job's timer, not a piece of work. With a sword, the timer and a
    // shield carried in that order, the search below returns the shield; with the timer alone it
    // returns null.
    ITEM *job = lookupItem(ITEM_WORKING);
    if (!job)
        return myInventory.entries() ? myInventory(0) : nullptr;
    // The smith's visit names the newest piece put in beside the job.
    for (int i = myInventory.entries() - 1; i >= 0; i--)
        if (myInventory(i) != job)
            return myInventory(i);
    return nullptr;
}

int MOB::getForgeTurnsLeft(int now) const
{
    if (!isForge() || isDead() || !myPos.valid())
        return -1;
    ITEM *job = lookupItem(ITEM_WORKING);
    // A negative heartbeat count gives no time to convert, so it is answered like a missing job;
    // getForgeState shows it as "cold".
    if (!job || job->getHeartbeatsLeft() < 0)
        return -1;
    return spd_turnsforupkeeps(now, job->getHeartbeatsLeft());
}

BUF MOB::getForgeState() const
{
    BUF state;
    state.strcpy("");
    if (!isForge() || !myInventory.entries())
        return state;
    ITEM *job = lookupItem(ITEM_WORKING);
    if (job) {
        MAP *map = myPos.map();
        // The turn count is taken from the turn the map has published, and the game clock serves
        // only when the forge has no map.
        int left = getForgeTurnsLeft(map ? map->getPublishedTurn() : spd_gettime());
        ITEM *work = getForgeWork();
        BUF turns;
        if (left >= 0)
            turns.sprintf("%d %s left", left, left == 1 ? "turn" : "turns");
        else
            turns.strcpy("cold");
        if (work)
            state.sprintf("working: %s, %s", work->getArticleName().buffer(), turns.buffer());
        else
            state.sprintf("working: %s", turns.buffer());
        return state;
    }
    for (int i = 0; i < myInventory.entries(); i++) {
        // The last separator differs: three pieces read "a, b and c", with ", " before index 1 and
        // " and " before index 2.
        if (i)
            state.strcat(i + 1 == myInventory.entries() ? " and " : ", ");
        state.strcat(myInventory(i)->getArticleName().buffer());
    }
    state.strcat(myInventory.entries() > 1 ? " wait inside" : " waits inside");
    return state;
}

BUF MOB::getLongDescription() const
{
    BUF result = gram_capitalize(getName());
    BUF line;
    line.sprintf("\n\nHealth: %d / %d\n\n", myHP, getMaxHP());
    result.strcat(line.buffer());

    if (isForge()) {
        // The job timer is the forge's own business: the work and its turns are what count.
        BUF state = getForgeState();
        // An empty forge gives an empty state, which would otherwise leave a lone full stop in the
        // description.
        if (state.strlen()) {
            result.strcat(gram_capitalize(state).buffer());
            result.strcat(".\n\n");
        }
    } else if (myInventory.entries()) {
        result.strcat("Inventory:\n");
        for (int i = 0; i < myInventory.entries(); i++) {
            result.strcat(" - ");
            result.strcat(myInventory(i)->getName().buffer());
            result.strcat("\n");
        }
        result.strcat("\n");
    }

    // The entry is looked up by the row's name, so a creature with a personal name still finds its
    // text. The placeholder for a missing entry is not shown.
    BUF entry = text_lookup("mob", defn().name);
    if (entry.isstring() && !entry.startsWith("Missing text entry: "))
        result.strcat(entry.buffer());
    return result;
}

bool MOB::isFriends(const MOB *other) const
{
    if (other == this)
        return true;
    // The order of the tests matters. Orcs are settled before rage is considered, so an enraged
    // orc still sides with other orcs and with nobody else.
    if (myDefinition == MOBTYPE_ORC)
        return other->myDefinition == MOBTYPE_ORC;
    if (hasItem(ITEM_ENRAGED) || other->hasItem(ITEM_ENRAGED))
        return false;
    if (isAvatar())
        return other->hasFlag(MOBFLAG_CIVILISED);
    // Uncivilised creatures other than orcs oppose only the avatar. Civilised ones reach the last
    // line and accept everyone, so a villager counts an orc as a friend while the orc does not
    // return it; callers must choose whose view they ask for.
    if (!hasFlag(MOBFLAG_CIVILISED))
        return !other->isAvatar();
    return true;
}

// ---------------------------------------------------------------- reports and display events

bool MOB::isSeenByAvatar() const
{
    return isAvatar() || (myPos.flag() & MAPFLAG_FOV);
}

void MOB::formatAndReport(const char *format)
{
    if (isSeenByAvatar())
        msg_format(format, this);
}

void MOB::formatAndReport(const char *format, const char *text)
{
    if (isSeenByAvatar())
        msg_format(format, this, text);
}

void MOB::formatAndReport(const char *format, MOB *object)
{
    if (isSeenByAvatar())
        msg_format(format, this, object);
}

void MOB::formatAndReport(const char *format, ITEM *object)
{
    if (isSeenByAvatar())
        msg_format(format, this, object);
}

void MOB::doShout(const char *text)
{
    postEvent(EVENTTYPE_SPEECH, ' ', ATTR_SHOUT, text);
}

void MOB::doEmote(const char *text)
{
    postEvent(EVENTTYPE_SPEECH, ' ', ATTR_EMOTE, text);
}

void MOB::postEvent(int type, unsigned char glyph, ATTR_NAMES attr, const char *text)
{
    // Without a map or a display there is nowhere to show the event, so it is dropped before any
    // text is duplicated.
    MAP *map = getMap();
    if (!map || !map->getDisplay())
        return;
    // The event follows the creature, so the view reads its position at every frame.
    EVENT event;
    event.mySymbol = glyph;
    event.myAttr = attr;
    event.myFollowUID = myUID;
    event.myType = (EVENTTYPE_NAMES)type;
    // The event gets its own heap copy, because the caller's text may not outlive this call.
    event.myText = text ? strdup(text) : nullptr;
    map->getDisplay()->postEvent(event);
}

// ---------------------------------------------------------------- movement resolution hooks

void MOB::setCollisionTarget(MOB *target)
{
    // Setting the same target twice must not list this creature twice among the target's
    // colliders.
    if (target == myCollisionTarget)
        return;
    if (!target) {
        myCollisionTarget = nullptr;
        return;
    }
    // One target cannot be swapped directly for another; the old one has to be cleared first.
    KB_ASSERT(!target || !myCollisionTarget);
    myCollisionTarget = target;
    target->myColliders.append(this);
}

void MOB::clearCollision()
{
    // Only this creature's side is cleared, so both ends of a collision need their own call.
    myColliders.clear();
    myCollisionTarget = nullptr;
}

// ---------------------------------------------------------------- save record

void MOB::save(std::ostream &os) const
{
    // The record has no field tags: load must read the same fields in the same order and sizes.
    // The collision fields, mySkipPhase, myMovePending and myMoveIndex are not written and come
    // back with their constructor values.
    save_int(os, myDefinition);
    myName.save(os);
    myPos.save(os);
    myMeditatePos.save(os);
    myTarget.save(os);
    myHome.save(os);
    unsigned char waiting = myIsWaiting ? 1 : 0;
    save_bytes(os, &waiting, 1);
    save_int(os, myHP);
    save_int(os, myMP);
    save_int(os, myHeading);
    save_int(os, myFleeCount);
    save_int(os, myTurnsSinceFight);
    save_int(os, myCountdown);
    save_int(os, myNumDeaths);
    save_int(os, myUID);
    save_int(os, myStrategy);
    save_int(os, mySearchRadius);
    save_int(os, myFleeHP);
    save_int(os, myKills);
    save_int(os, myIsSwallowed ? 1 : 0);

    unsigned char flags[4] = {(unsigned char)myYellAngered, (unsigned char)myUnusedFlag1,
                              (unsigned char)myWitnessedDeath, (unsigned char)myUnusedFlag2};
    save_bytes(os, flags, 4);
    // The number of yells is not stored, so changing NUM_YELLS changes the layout of the record.
    for (int i = 0; i < NUM_YELLS; i++) {
        unsigned char heard[2] = {(unsigned char)myHeardYell[i],
                                  (unsigned char)myHeardYellNearby[i]};
        save_bytes(os, heard, 2);
    }

    save_int(os, myInventory.entries());
    for (int i = 0; i < myInventory.entries(); i++)
        myInventory(i)->save(os);
}

// Older games let the village's yells rouse the forge against the smith; a forge loaded from
// such a game forgets it.
static void mob_calmForge(MOB *forge)
{
    forge->myYellAngered = false;
    for (int i = 0; i < NUM_YELLS; i++) {
        forge->myHeardYell[i] = false;
        forge->myHeardYellNearby[i] = false;
    }
    // Walking backwards lets removeAt close the gap without an unvisited item being skipped: three
    // items are visited as 2, 1, 0.
    for (int i = forge->myInventory.entries(); i-- > 0;) {
        ITEM *item = forge->myInventory(i);
        if (item->getDefinition() == ITEM_ENRAGED) {
            forge->myInventory.removeAt(i);
            delete item;
        }
    }
}

MOB *MOB::load(std::istream &is)
{
    // More items than any creature could gather: the record is damaged.
    const int maxItems = 100000;

    int type = load_int(is);
    // The type is checked before anything uses it, since it indexes the table of definitions.
    if (!is || type < MOBTYPE_NONE || type >= NUM_MOBS)
        return nullptr;

    MOB *mob = new MOB;
    mob->myDefinition = (MOB_NAMES)type;
    if (!mob->myName.load(is)) {
        delete mob;
        return nullptr;
    }
    mob->myPos.load(is);
    mob->myMeditatePos.load(is);
    mob->myTarget.load(is);
    mob->myHome.load(is);
    unsigned char waiting = 0;
    load_bytes(is, &waiting, 1);
    mob->myIsWaiting = waiting != 0;
    mob->myHP = load_int(is);
    mob->myMP = load_int(is);
    mob->myHeading = load_int(is);
    mob->myFleeCount = load_int(is);
    mob->myTurnsSinceFight = load_int(is);
    mob->myCountdown = load_int(is);
    mob->myNumDeaths = load_int(is);
    // The uid and strategy wait in locals until they have passed the range check below; only then
    // is the number cast to the enumeration.
    int uid = load_int(is);
    int strategy = load_int(is);
    mob->mySearchRadius = load_int(is);
    mob->myFleeHP = load_int(is);
    mob->myKills = load_int(is);
    mob->myIsSwallowed = load_int(is) != 0;

    unsigned char flags[4] = {0, 0, 0, 0};
    load_bytes(is, flags, 4);
    mob->myYellAngered = flags[0] != 0;
    mob->myUnusedFlag1 = flags[1] != 0;
    mob->myWitnessedDeath = flags[2] != 0;
    mob->myUnusedFlag2 = flags[3] != 0;
    for (int i = 0; i < NUM_YELLS; i++) {
        unsigned char heard[2] = {0, 0};
        load_bytes(is, heard, 2);
        mob->myHeardYell[i] = heard[0] != 0;
        mob->myHeardYellNearby[i] = heard[1] != 0;
    }
    int numitems = load_int(is);

    // One check of the stream covers all the reads since the name. It must precede the item loop,
    // which would otherwise run on an unreliable count.
    if (!is || strategy < STRATEGY_DESCEND || strategy >= NUM_STRATEGIES || uid < -1 ||
        numitems < 0 || numitems > maxItems) {
        delete mob;
        return nullptr;
    }
    mob->myUID = uid;
    mob->myStrategy = (STRATEGY_STATE)strategy;

    for (int i = 0; i < numitems; i++) {
        ITEM *item = ITEM::load(is);
        if (!item) {
            // Deleting the creature also deletes the items already appended to it.
            delete mob;
            return nullptr;
        }
        // Appended directly rather than through addItem, so the saved order and separate stacks
        // return unmerged.
        mob->myInventory.append(item);
    }
    // This has to follow the item loop, because calming the forge also removes the ITEM_ENRAGED
    // items just loaded.
    if (mob->isForge())
        mob_calmForge(mob);
    // Reached only when the whole record has been accepted, so a rejected one reports no uid.
    glb_reportUID(uid);
    return mob;
}
