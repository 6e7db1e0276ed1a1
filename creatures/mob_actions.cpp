// What a creature does with one turn: step or bump, climb, search, pick up, drop, eat, drink,
// break, wear, meditate and rotate.  Every action returns true when it used the turn.

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "support/text.h"
#include "world/displayevent.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/report.h"
#include "world/requests.h"
#include "world/simulator.h"
#include "world/speed.h"

namespace
{

// Game time of the last division of any breeding creature; breeding is paced map-wide.
int theLastBreedTime = 0;

// Breeders stop dividing once this many of their kind stand in the rooms.
const int BREED_MAXCOUNT = 50;
// Game turns that must pass between two divisions.
const int BREED_PAUSE = 12;

bool isPassable(POS pos)
{
    return (glb_tileflags(pos.tile()) & TILEFLAG_PASSABLE) != 0;
}

// The offsets the avatar tries, in order, to slide round an obstacle: A, B, A, where a coin
// decides whether the first A is tried at all.  A and B are the two sides of a diagonal step, or
// the two diagonals beside a straight one.  (0, 0) has no slides.
int slideCandidates(int dx, int dy, int cx[3], int cy[3])
{
    if (!dx && !dy)
        return 0;
    int n = 0;
    bool firstTry = rand_choice(2) == 0;
    int ax, ay, bx, by;
    if (dx && dy) {
        ax = dx;
        ay = 0;
        bx = 0;
        by = dy;
    } else if (dy == 0) {
        ax = dx;
        ay = 1;
        bx = dx;
        by = -1;
    } else {
        ax = 1;
        ay = dy;
        bx = -1;
        by = dy;
    }
    if (firstTry) {
        cx[n] = ax;
        cy[n] = ay;
        n++;
    }
    cx[n] = bx;
    cy[n] = by;
    n++;
    cx[n] = ax;
    cy[n] = ay;
    n++;
    return n;
}

// An item name made safe to splice into a message template.
BUF templateSafe(const BUF &name)
{
    BUF out;
    out.strcpy("");
    const char *s = name.buffer();
    for (; s && *s; s++) {
        if (*s == '%')
            out.strcat("%%");
        else if (*s == '<')
            out.strcat("%<");
        else
            out.append(*s);
    }
    return out;
}

}  // namespace

bool MOB::canMove(POS pos, bool checkMob) const
{
    if (!pos.valid())
        return false;
    // Nothing shoves the forge off its square.
    if (isForge())
        return false;
    int flags = glb_tileflags(pos.tile());
    bool enterable = (flags & TILEFLAG_PASSABLE) ||
                     ((flags & TILEFLAG_SOLID) && hasFlag(MOBFLAG_FLY)) ||
                     ((flags & TILEFLAG_DIGGABLE) && hasFlag(MOBFLAG_DIG));
    if (!enterable)
        return false;
    if (checkMob && pos.mob())
        return false;
    return true;
}

bool MOB::canMoveDir(int dx, int dy, bool checkMob) const
{
    return canMove(myPos.delta(dx, dy), checkMob);
}

bool MOB::actionBump(int dx, int dy)
{
    dx = unitStep(dx);
    dy = unitStep(dy);
    if (!dx && !dy)
        return true;

    // A meditating creature's spirit wanders instead of its body.
    if (isMeditating()) {
        POS target = myMeditatePos.delta(dx, dy);
        if (isPassable(target)) {
            meditateMove(target);
            return true;
        }
        if (!isAvatar())
            return false;
        int cx[3], cy[3];
        int n = slideCandidates(dx, dy, cx, cy);
        for (int i = 0; i < n; i++) {
            POS slide = myMeditatePos.delta(cx[i], cy[i]);
            if (isPassable(slide)) {
                meditateMove(slide);
                return true;
            }
        }
        return false;
    }

    if (myIsSwallowed)
        return actionMelee(dx, dy);

    MOB *other = myPos.delta(dx, dy).mob();
    if (other) {
        // The smith's bump on a forge is always a visit to it.
        if (isAvatar() && other->isForge())
            return actionChat(dx, dy);
        if (!other->isFriends(this))
            return actionMelee(dx, dy);
        if (isAvatar())
            return actionChat(dx, dy);
        if (myDefinition == MOBTYPE_ADVENTURER && other->isAvatar() && aiWantsToShop()) {
            other->setWaiting(false);
            req_shopRequest(myUID);
            return true;
        }
    }
    return actionWalk(dx, dy);
}

bool MOB::actionWalk(int dx, int dy)
{
    if (myIsSwallowed)
        return false;

    POS target = myPos.delta(dx, dy);
    MOB *other = target.mob();
    if (other) {
        bool peaceful =
            (!isAvatar() || isFriends(other)) && (!other->isAvatar() || other->isFriends(this));
        if (!peaceful)
            return actionMelee(dx, dy);

        if (other->hasFlag(MOBFLAG_CIVILISED) && myDefinition == MOBTYPE_ORC)
            return actionMelee(dx, dy);
        if (myDefinition == MOBTYPE_ADVENTURER && other->isAvatar() && aiWantsToShop()) {
            other->setWaiting(false);
            req_shopRequest(myUID);
            return true;
        }
        if (myDefinition == MOBTYPE_ADVENTURER && other->getDefinition() == MOBTYPE_HEALER) {
            // One gold per hit point up to the adventurer's full health.  Nothing is owed
            // beyond full health, and a purse damaged below empty pays nothing.
            int fullhp = glb_mobdefs[MOBTYPE_ADVENTURER].maxhp;
            int price = myHP < fullhp ? fullhp - myHP : 0;
            int gold = getGold();
            if (gold < 0)
                gold = 0;
            if (gold < price) {
                gainHP(gold);
                gainGold(-gold);
                other->gainGold(gold);
                other->doShout("Come back with more gold.");
            } else {
                gainHP(price);
                gainGold(-price);
                other->gainGold(price);
                other->doShout("Stay safe!");
            }
            myStrategy = STRATEGY_BUY;
            return true;
        }
        if (!isAvatar() && !other->isAvatar()) {
            // The other creature may step aside, be pushed or swapped later in the turn.
            MAP *map = getMap();
            return map ? map->requestDelayedMove(this, dx, dy) : false;
        }
        return false;
    }

    if (canMove(target, true)) {
        int tileflags = glb_tileflags(target.tile());
        if ((tileflags & TILEFLAG_DIGGABLE) && !(tileflags & TILEFLAG_PASSABLE) &&
            hasFlag(MOBFLAG_DIG))
            return target.digSquare();

        POS old = myPos;
        move(target, false);

        if (hasFlag(MOBFLAG_BREED)) {
            MAP *map = getMap();
            MOB *avatar = map ? map->getAvatar() : nullptr;
            if (avatar && avatar->getHP() > 0 && avatar->getPos().roomType() != ROOMTYPE_VILLAGE) {
                int count = map->getMobCount(myDefinition);
                if (count <= BREED_MAXCOUNT && map->getTime() - BREED_PAUSE > theLastBreedTime &&
                    rand_choice(3 * (count + 1)) == 0) {
                    formatAndReport("%S <divide>!");
                    MOB *child = MOB::create(myDefinition);
                    child->setPos(old);
                    theLastBreedTime = map->getTime();
                }
            }
        }

        if (isAvatar() && target.item())
            actionPickup();

        if (isAvatar() && (target.flag() & MAPFLAG_TRAP)) {
            // A square stores only that a trap is there; which one is rolled as it springs.
            target.setFlag(MAPFLAG_TRAP, false);
            const TRAP_DEF &trap = glb_trapdefs[rand_choice(NUM_TRAPS)];
            target.postEvent(EVENTTYPE_REVEAL, trap.symbol, trap.attr);
            formatAndReport("%S <set> off %O!", trap.name);
            if (trap.item != ITEM_NONE) {
                ITEM *gift = ITEM::create(trap.item);
                gift->setStackCount(1);
                addItem(gift);
            }
            applyDamage(nullptr, trap.damage.buildDPDF().evaluate(), trap.element,
                        ATTACKSTYLE_MELEE);
        }

        if (myHP < 1)
            return true;
        if (target.tile() == TILE_DOWNSTAIRS)
            actionClimb();
        if (myHP >= 1 && target.tile() == TILE_SNOWYPASS)
            actionClimb();
        return true;
    }

    // The terrain blocks the step; the avatar tries to slide round it.
    if (isAvatar()) {
        int cx[3], cy[3];
        int n = slideCandidates(dx, dy, cx, cy);
        for (int i = 0; i < n; i++) {
            if (canMoveDir(cx[i], cy[i], false) && actionWalk(cx[i], cy[i]))
                return true;
        }
    }
    formatAndReport("%S <be> blocked by %O.", glb_tiledefs[target.tile()].name);
    if (isAvatar())
        msg_newturn();
    return false;
}

void MOB::move(POS dest, bool keepAngle)
{
    // Swallowed creatures travel inside their swallower, but only to a square: one that leaves
    // the map (down into the cave, over the pass) lets them out where it stood, since nothing
    // off the map keeps them.
    if (!myIsSwallowed) {
        PTRLIST<MOB *> here;
        myPos.getAllMobs(here);
        for (int i = 0; i < here.entries(); i++) {
            MOB *inside = here(i);
            if (inside == this || !inside->isSwallowed())
                continue;
            if (dest.valid())
                inside->move(dest, true);
            else
                inside->setSwallowed(false);
        }
    }
    if (keepAngle)
        dest.setAngle(myPos.angle());
    setPos(dest);
    reportSquare(dest);
}

void MOB::meditateMove(POS dest)
{
    myMeditatePos = dest;
    reportSquare(dest);
}

void MOB::reportSquare(POS pos)
{
    if (!isAvatar())
        return;

    PTRLIST<MOB *> mobs;
    pos.getAllMobs(mobs);
    for (int i = 0; i < mobs.entries(); i++) {
        if (mobs(i) != this && !mobs(i)->isSwallowed()) {
            formatAndReport("%S <see> %O.", mobs(i));
            break;
        }
    }

    PTRLIST<ITEM *> items;
    pos.getAllItems(items);
    if (items.entries()) {
        BUF text;
        text.strcpy("%S <see> ");
        for (int i = 0; i < items.entries(); i++) {
            if (i) {
                if (i == items.entries() - 1)
                    text.strcat(" and ");
                else
                    text.strcat(", ");
            }
            text.strcat(templateSafe(items(i)->getArticleName()).buffer());
        }
        text.strcat(".");
        msg_format(text.buffer(), this);
    }

    if (glb_tileflags(pos.tile()) & TILEFLAG_NOTEWORTHY)
        formatAndReport("%S <see> %O.", glb_tiledefs[pos.tile()].name);
}

bool MOB::actionRotate(int turns)
{
    // Four quarter turns are none; keeping only the remainder means no count overflows.
    turns &= 3;
    myPos = myPos.rotate(turns);
    if (myMeditatePos.valid())
        myMeditatePos = myMeditatePos.rotate(turns);
    return false;
}

bool MOB::actionClimb()
{
    MAP *map = getMap();
    switch (myPos.tile()) {
    case TILE_DOWNSTAIRS:
        myFleeCount = 0;
        myTurnsSinceFight = 0;
        if (isAvatar()) {
            msg_format("%S <feel> no need to venture into the depths yourself.", this);
        } else if (myDefinition == MOBTYPE_ADVENTURER) {
            msg_format("%S <climb> down into the stygian depths!", this);
            if (map && map->getSimulator())
                map->getSimulator()->startAdventure(this);
        }
        return true;

    case TILE_STARTFLOOR: msg_format("%S <climb> up... to nowhere!", this); return true;

    case TILE_SNOWYPASS:
        myFleeCount = 0;
        myTurnsSinceFight = 0;
        ledger_leftValley(this);
        if (map && map->getOrcInvasion()) {
            bool avatar = isAvatar();
            msg_format("%S <flee> the valley!", this);
            if (avatar) {
                int gold = getGold();
                int dead = map->getDeadAdventurers();
                float goldper = (float)gold / (float)(dead > 1 ? dead : 1);
                BUF value;
                value.sprintf("%d", gold);
                text_registervariable("GOLD", value.buffer());
                text_registervariable("GOLDPER", msg_money(goldper).buffer());
                req_popupText(text_lookup("game", "escape"));
            }
            map->addDeadMob(this);
            move(POS(), false);
        } else if (isAvatar()) {
            msg_format("%S <do> not want to leave your home.", this);
        } else if (myDefinition == MOBTYPE_ADVENTURER) {
            msg_format("%S, now rich and famous, <leave> the valley.", this);
            if (map) {
                map->retireAdventurer();
                if (map->getSimulator())
                    map->getSimulator()->escapeAdventurer(this);
            }
        }
        return true;

    case TILE_FOREST: msg_format("%S <climb> a tree... and <fall> down!", this); return true;

    default: msg_format("%S <see> nothing to climb here.", this); return false;
    }
}

bool MOB::actionSearch(bool silent)
{
    mySearchRadius = 1;
    if (!silent)
        formatAndReport("%S <search>.");

    // The ring at the search radius, walked as its four sides advancing together.
    int r = mySearchRadius;
    for (int i = 0; i < 2 * r; i++) {
        searchOffset(-r + i, -r, silent);
        searchOffset(r, -r + i, silent);
        searchOffset(r - i, r, silent);
        searchOffset(-r, r - i, silent);
    }
    return true;
}

void MOB::searchOffset(int dx, int dy, bool silent)
{
    POS square = myPos.delta(dx, dy);
    if (square.flag() & MAPFLAG_TRAP) {
        const TRAP_DEF &trap = glb_trapdefs[rand_choice(NUM_TRAPS)];
        if (isAvatar() || (myPos.flag() & MAPFLAG_FOV))
            msg_format("%S find %O and disarm it.", this, trap.name);
        square.setFlag(MAPFLAG_TRAP, false);
        square.postEvent(EVENTTYPE_REVEAL, trap.symbol, trap.attr);
    } else if (square.tile() == TILE_SECRETDOOR) {
        formatAndReport("%S <reveal> a secret door.");
        square.setTile(TILE_DOOR);
        square.postEvent(EVENTTYPE_FLASH, '+', ATTR_SEARCH);
    } else if (!silent) {
        square.postEvent(EVENTTYPE_FLASH, ' ', ATTR_SEARCH);
    }
}

bool MOB::actionPickup(ITEM *item)
{
    if (!item) {
        formatAndReport("%S <grope> the ground foolishly.");
        return false;
    }
    if (!item->getPos().sameSquare(myPos)) {
        formatAndReport("%S <be> too far away to pick up %O.", item);
        return false;
    }

    formatAndReport("%S <pick> up %O.", item);
    item->setMark(-1);
    item->move(POS());

    if (item->hasFlag(ITEMFLAG_CARRYONE)) {
        ITEM *carried = lookupItem(item->getDefinition());
        if (carried) {
            if (carried->isBroken() && !item->isBroken()) {
                formatAndReport("%S <replaces> %O.", carried);
                carried->setBroken(false);
                updateEquippedItems();
            }
            formatAndReport("%S already <have> one of these, so %S <discard> it.");
            delete item;
            return true;
        }
    }
    addItem(item);
    return true;
}

bool MOB::actionPickup()
{
    ITEM *item = myPos.item();
    if (item && item->getDefinition() == ITEM_CORPSE)
        return false;
    return actionPickup(item);
}

bool MOB::actionDrop(ITEM *item)
{
    if (!item)
        return false;

    bool carried = false;
    for (int i = 0; i < myInventory.entries(); i++) {
        if (myInventory(i) == item)
            carried = true;
    }
    if (carried && !item->hasFlag(ITEMFLAG_INTRINSIC)) {
        formatAndReport("%S <drop> %O.", item);
        removeItem(item, true);
        // On the ground it is nobody's gear.
        item->setEquipped(false);
        // The square may merge the item into a stack lying there.
        item->move(myPos);
    } else {
        formatAndReport("%S <drop> nothing.");
    }
    return true;
}

ITEM *MOB::splitOffOne(ITEM *item)
{
    if (item->getStackCount() >= 2) {
        item->setStackCount(item->getStackCount() - 1);
        ITEM *one = item->createCopy();
        one->setStackCount(1);
        ledger_split(getMap(), item, one);
        return one;
    }
    removeItem(item);
    return item;
}

bool MOB::actionEat(ITEM *item)
{
    if (!item)
        return false;
    if (!item->isFood()) {
        formatAndReport("%S cannot eat %O.", item);
        return false;
    }
    ITEM *meal = splitOffOne(item);
    formatAndReport("%S <eat> %O.", meal);
    gainHP(1);
    delete meal;
    return true;
}

bool MOB::actionQuaff(ITEM *item)
{
    if (!item)
        return false;
    if (!item->isPotion()) {
        formatAndReport("%S cannot drink %O.", item);
        return false;
    }
    ITEM *potion = splitOffOne(item);
    doEmote("*quaff*");
    formatAndReport("%S <quaff> %O.", potion);
    // Water is the only kind of potion.
    formatAndReport("Nothing happens.");
    delete potion;
    return true;
}

bool MOB::actionBreak(ITEM *item)
{
    if (!item)
        return false;
    if (!item->isRanged()) {
        formatAndReport("%S cannot break %O.", item);
        return false;
    }
    formatAndReport("%S <break> %O.", item);
    doEmote("*snap*");
    // The equipment is re-chosen at the next change of the inventory.
    item->setBroken(true);
    return true;
}

namespace
{

// The smith's own choice of armour or weapon: the one of its kind in use before comes off.  Of a
// stack only one is taken into use, so its twins can still be sold.
bool wearByHand(MOB *smith, ITEM *item)
{
    bool armour = item->isArmour();
    if (item->isEquipped()) {
        smith->formatAndReport(
            armour ? "%S <be> already wearing %r %o." : "%S <be> already wielding %r %o.", item);
        return false;
    }
    ITEM *worn = armour ? smith->lookupArmour() : smith->lookupWeapon();
    if (worn) {
        smith->formatAndReport(armour ? "%S <take> off %r %o." : "%S <put> away %r %o.", worn);
        worn->setEquipped(false);
    }
    if (item->getStackCount() >= 2) {
        item->setStackCount(item->getStackCount() - 1);
        ITEM *one = item->createCopy();
        one->setStackCount(1);
        ledger_split(smith->getMap(), item, one);
        item = one;
        item->setEquipped(true);
        smith->addItem(item);
    } else {
        item->setEquipped(true);
    }
    // What comes off is a piece like any other again: it joins its twins.
    if (worn)
        smith->restackItem(worn);
    smith->formatAndReport(armour ? "%S <put> on the %o." : "%S <wield> the %o.", item);
    return true;
}

}  // namespace

bool MOB::actionWear(ITEM *item)
{
    if (!item)
        return false;
    if (item->isRanged()) {
        formatAndReport("You already know the best bow to use.");
        return false;
    }
    // The smith wears and wields what he likes; everyone else's gear is chosen for them.
    if (myDefinition == MOBTYPE_YOU && (item->isMelee() || item->isArmour()))
        return wearByHand(this, item);
    if (item->isMelee()) {
        formatAndReport("You already know the best weapon to use.");
        return false;
    }
    if (item->isArmour()) {
        formatAndReport("You already know the best armour to wear.");
        return false;
    }
    if (item->isRing()) {
        ITEM *worn = lookupRing();
        if (worn) {
            formatAndReport("%S <take> off %O.", worn);
            worn->setEquipped(false);
            if (worn == item)
                return true;
        }
        formatAndReport("%S <put> on %O.", item);
        item->setEquipped(true);
        return true;
    }
    formatAndReport("%S cannot wear %O.", item);
    return false;
}

bool MOB::actionMeditate()
{
    if (isMeditating()) {
        formatAndReport("%S <stop> meditating.");
        myMeditatePos = POS();
        // Waking in a phase the body would lose anyway costs the next turn.
        int phase = spd_getphase();
        if (phase == 1 || phase == 3)
            mySkipPhase = true;
        return true;
    }
    if (myPos.tile() != TILE_SACREDISLE) {
        formatAndReport("This location is not tranquil enough to support meditation.");
        return false;
    }
    formatAndReport("%S <close> %r eyes and meditate.");
    myMeditatePos = myPos;
    return true;
}
