// What computer-controlled creatures do with their turns, and the upkeep every creature goes
// through at the start of its phase.  Villagers potter about their homes, adventurers follow
// their plan of shopping and delving, orcs hunt the nearest villager.

#include "creatures/glbdef.h"
#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/ptrlist.h"
#include "support/rand.h"
#include "world/map.h"
#include "world/pos.h"
#include "world/report.h"
#include "world/simulator.h"
#include "world/speed.h"
#include "world/tiles.h"

namespace
{

// The step of an angle taken modulo 8.
void angleStep(int angle, int &dx, int &dy)
{
    rand_angletodir(angle & 7, dx, dy);
}

// Running uniform choice among candidates: the n-th passing candidate replaces the pick when
// rand_choice(n) gives 0.
void offerCandidate(int angle, int &count, int &chosen)
{
    count++;
    if (rand_choice(count) == 0)
        chosen = angle;
}

}  // namespace

// ---------------------------------------------------------------- upkeep and phases

bool MOB::aiForcedAction()
{
    // True from this function means the phase is used up and the creature makes no decision of its
    // own; false lets it act.
    if (myHP <= 0)
        return false;

    if (myCountdown > 0)
        myCountdown--;
    if (myTurnsSinceFight < 1000)
        myTurnsSinceFight++;

    int phase = spd_getphase();

    if (spd_isupkeepphase(phase)) {
        // Only the smith's own timers and the forge's job run; everyone else's statuses last.
        if (myDefinition == MOBTYPE_YOU || isForge()) {
            // Walking backwards keeps the indexes still to come valid when a finished item is
            // removed. The bound is tested again in case the list has shrunk by more than the one
            // entry.
            for (int i = myInventory.entries() - 1; i >= 0; i--) {
                if (i >= myInventory.entries())
                    continue;
                ITEM *item = myInventory(i);
                if (!item->runHeartbeat())
                    continue;
                // This is noted now because the item is deleted before the answer is last used,
                // when the smith is woken.
                bool finishedJob = item->getDefinition() == ITEM_WORKING;
                MAP *map = myPos.map();
                bool told = false;
                if (finishedJob && map && map->myAvatar) {
                    // The smith hears of his work wherever he is: the forge may lie far out of
                    // his sight.  The work is what was put in last, as checking the forge says;
                    // its line takes the place of the forge's cooling down.
                    ITEM *work = nullptr;
                    for (int w = myInventory.entries() - 1; w >= 0 && !work; w--) {
                        if (myInventory(w) != item)
                            work = myInventory(w);
                    }
                    if (work) {
                        msg_format("Your forge has finished %O.", nullptr, nullptr, nullptr,
                                   nullptr, nullptr, work, nullptr);
                        told = true;
                    }
                }
                // Once taken out of the inventory, the item belongs to this loop, which must
                // delete it. Nothing below may read it again.
                removeItem(item, told);
                delete item;
                // A finished job ends the smith's waiting, so he can act on the news at once.
                if (finishedJob && map && map->myAvatar)
                    map->myAvatar->myIsWaiting = false;
            }
        }

        if (hasFlag(MOBFLAG_REGENERATE))
            gainHP(1);

        if (myIsSwallowed) {
            msg_format("%S <be> digested!", this);
            // A true result ends the phase immediately, so neither the poison below nor any
            // decision follows it.
            if (applyDamage(nullptr, rand_range(1, 4), ELEMENT_ACID, ATTACKSTYLE_INTERNAL))
                return true;
        }

        if (hasItem(ITEM_POISONED) && rand_chance(50)) {
            formatAndReport("%S <be> poisoned!");
            if (applyDamage(nullptr, 1, ELEMENT_POISON, ATTACKSTYLE_INTERNAL))
                return true;
        }
    }

    // A meditating body rests; its spirit acts.
    if (myMeditatePos.valid())
        return false;

    // Phase 1 belongs to fast creatures and phase 3 to hasted ones, while slow ones lose phase 2.
    // An orc, which has the fast flag, therefore acts in phase 1 where a villager is turned away.
    // A waiting creature skips these tests and always gives up its phase.
    if (!myIsWaiting) {
        if (phase == 2 && (hasFlag(MOBFLAG_SLOW) || hasItem(ITEM_SLOW)))
            return true;
        if (phase == 3 && !hasItem(ITEM_HASTED))
            return true;
        if (phase == 1 && !hasFlag(MOBFLAG_FAST))
            return true;
        // A pending skip costs a phase in which the creature could have acted: phases refused
        // above return before the flag is cleared.
        if (!mySkipPhase)
            return false;
    }

    mySkipPhase = false;
    return true;
}

// ---------------------------------------------------------------- targets

bool MOB::aiAcquireTarget(MOB *target)
{
    // A swallowed target is out of reach, so even the remembered position is dropped.
    if (target && target->myIsSwallowed) {
        myTarget = POS();
        return false;
    }

    // The avatar's view is the only sight the game computes, so both must stand in it.
    if (target && (target->myPos.flag() & MAPFLAG_FOV) && (myPos.flag() & MAPFLAG_FOV)) {
        // A target in view but beyond this creature's sight leaves the old memory untouched, so
        // the result can still be true for a place noted earlier.
        if (myPos.dist(target->myPos) <= defn().sight)
            myTarget = target->myPos;
        return myTarget.valid();
    }

    // From here on only memory counts. It is dropped once the creature stands on the remembered
    // square, and otherwise at random about one time in ten, so a lost trail is not followed for
    // ever.
    if (myTarget.sameSquare(myPos))
        myTarget = POS();
    if (rand_choice(10) == 0)
        myTarget = POS();
    return myTarget.valid();
}

bool MOB::aiAcquireAvatar()
{
    MAP *map = myPos.map();
    MOB *avatar = map ? map->myAvatar : nullptr;
    // A dead avatar is refused before the memory is consulted, so myTarget keeps its last value
    // here.
    if (avatar && avatar->myHP <= 0)
        return false;
    return aiAcquireTarget(avatar);
}

// ---------------------------------------------------------------- decisions

bool MOB::aiDoAI()
{
    return aiDoAIType(getAI());
}

// Works down a fixed order: forge, rage at murder, flight, speech, enraged attack, and only then
// the behaviour for the given type. True means the turn was spent; false means no action was
// found.
bool MOB::aiDoAIType(AI_NAMES type)
{
    // The forge stays where it was built, whatever the village thinks of the smith.
    if (isForge())
        return true;

    MAP *map = myPos.map();
    MOB *avatar = map ? map->myAvatar : nullptr;

    // The first square a creature decides from becomes its home, to which the villager and
    // stay-home behaviours return.
    if (!myHome.valid())
        myHome = myPos;

    // This is how a village turns on a murderer.
    if (myHeardYell[YELL_MURDERER] && !myYellAngered) {
        // Setting the flag first makes the yell enrage the creature only once, even though the
        // heard yell stays recorded.
        myYellAngered = true;
        giftItem(ITEM_ENRAGED);
    }

    if (myFleeCount > 0) {
        // The count drops each turn whether or not the creature manages to run. If no escape
        // square is free, it carries on with its ordinary behaviour below.
        myFleeCount--;
        if (!isAvatar() && (!avatar || avatar->myHP > 0)) {
            aiAcquireAvatar();
            if (aiFleeFrom(myTarget))
                return true;
        }
    }

    aiTrySpeaking();

    // Rage replaces the creature's normal type altogether: shoot if possible, else charge the
    // avatar or its remembered position, else stumble about.
    if (hasItem(ITEM_ENRAGED)) {
        if (aiRangeAttack(avatar))
            return true;
        if (aiCharge(avatar, AI_CHARGE, false))
            return true;
        return aiRandomWalk(false, false);
    }

    switch (type) {
    case AI_NONE: return true;

    case AI_STAYHOME:
        if (myPos.sameSquare(myHome))
            return true;
        [[fallthrough]];

    case AI_VILLAGER: {
        if (rand_chance(70))
            return actionBump(0, 0);
        // The farther from home, the likelier it heads back.
        int d = myPos.dist(myHome);
        // At distance 4 the walk home is tried three times in four. At distance 1 the roll can
        // only be 0, so the creature wanders instead.
        if (rand_choice(d) != 0 && aiMoveTo(myHome, false))
            return true;
        return aiRandomWalk(false, false);
    }

    case AI_STRATEGY: return aiStrategy();

    case AI_ORC: return aiDoOrc();

    default: return false;
    }
}

// Builds a distance map around each civilised creature and reads it at the orc's own square, then
// walks towards the one with the lowest value. Equal distances go to whichever comes first in the
// map's list.
bool MOB::aiDoOrc()
{
    MAP *map = myPos.map();
    if (!map)
        return false;

    PTRLIST<MOB *> mobs;
    map->getAllMobs(mobs);

    MOB *prey = nullptr;
    int preyDist = 0;
    for (int i = 0; i < mobs.entries(); i++) {
        MOB *mob = mobs(i);
        if (!mob->myPos.valid())
            continue;
        if (!mob->hasFlag(MOBFLAG_CIVILISED) || mob->isForge())
            continue;
        int layer = map->buildDistMap(mob->myPos);
        if (layer < 0)
            continue;
        // An unreachable prey (-1) counts as nearer than every reachable one.
        int d = myPos.getDistance(layer);
        if (!prey || d < preyDist) {
            prey = mob;
            preyDist = d;
        }
    }

    if (!prey)
        return aiRandomWalk(false, false);

    POS goal = prey->myPos;
    myTarget = goal;
    // The first attempt goes round squares held by other creatures. Only if that yields no step
    // does the second accept occupied squares.
    if (aiPathFindTo(goal, true))
        return true;
    return aiPathFindTo(goal, false);
}

// Runs the adventurer's plan as a state machine. Each pass either fixes a destination, returns, or
// moves to a later state, so several states can go by in one turn. For example, one just returned
// with no invasion, nothing to sell, full health and no gold passes through selling, healing,
// buying and done shopping before it heads for the stairs.
bool MOB::aiStrategy()
{
    MAP *map = myPos.map();
    if (!map)
        return false;
    MOB *avatar = map->myAvatar;
    POS avatarPos = avatar ? avatar->myPos : POS();

    POS dest;
    bool fixed = false;
    while (!fixed) {
        // Tested before every state, so with no orcs left any plan gives way to leaving by the
        // snowy pass.
        if (map->getNumOrcs() == 0) {
            myStrategy = STRATEGY_LEAVE;
            dest = map->getRandomTile(TILE_SNOWYPASS);
            break;
        }

        switch (myStrategy) {
        case STRATEGY_DESCEND:
            dest = map->getRandomTile(TILE_DOWNSTAIRS);
            fixed = true;
            break;

        case STRATEGY_RETURNED:
            myStrategy = map->myOrcInvasion ? STRATEGY_LEAVE : STRATEGY_SELL;
            break;

        case STRATEGY_SELL:
            if (hasSurplusItems()) {
                // Selling and buying both mean walking to the avatar, who is the shop.
                dest = avatarPos;
                fixed = true;
            } else {
                myStrategy = STRATEGY_HEAL;
            }
            break;

        case STRATEGY_HEAL:
            if (myHP < getMaxHP() && getGold() > 0) {
                MOB *healer = map->findMobByType(MOBTYPE_HEALER);
                // Without a healer the wounded adventurer gives up on healing and either retires
                // or goes on to buy.
                if (!healer)
                    return aiRetireIfICan(STRATEGY_BUY);
                dest = healer->myPos;
                fixed = true;
            } else {
                myStrategy = STRATEGY_BUY;
            }
            break;

        case STRATEGY_BUY:
            if (getGold() > 0) {
                dest = avatarPos;
                fixed = true;
            } else {
                myStrategy = STRATEGY_DONESHOPPING;
            }
            break;

        case STRATEGY_DONESHOPPING:
            if (!hasSurplusItems())
                return aiRetireIfICan(STRATEGY_DESCEND);
            dest = avatarPos;
            fixed = true;
            break;

        case STRATEGY_LEAVE:
            dest = map->getRandomTile(TILE_SNOWYPASS);
            fixed = true;
            break;

        default: return aiRandomWalk(false, false);
        }
    }

    // The destination may be missing (no avatar, no stairs in this valley): then wander.
    if (dest.valid() && aiPathFindTo(dest, false))
        return true;
    return aiRandomWalk(false, false);
}

// Chooses leaving over the proposed state when the gold exceeds the difficulty's retirement sum;
// having exactly that sum is not enough. It then runs the plan again, so the new state takes
// effect in the same turn.
bool MOB::aiRetireIfICan(STRATEGY_STATE state)
{
    MAP *map = myPos.map();
    int retireGold = map ? glb_difficultydefs[map->myDifficulty].retiregold : 0;
    myStrategy = (map && getGold() > retireGold) ? STRATEGY_LEAVE : state;
    return aiStrategy();
}

// Answers for the current state, but may also change it: a buyer who finds nothing better than his
// own gear moves on to done shopping.
bool MOB::aiWantsToShop()
{
    switch (myStrategy) {
    case STRATEGY_SELL:
    case STRATEGY_DONESHOPPING: return true;

    case STRATEGY_BUY: {
        ITEM *ownWeapon = lookupWeapon();
        ITEM *ownArmour = lookupArmour();
        ITEM *bestWeapon = ownWeapon;
        ITEM *bestArmour = ownArmour;
        MAP *map = myPos.map();
        MOB *avatar = map ? map->myAvatar : nullptr;
        if (avatar) {
            for (int i = 0; i < avatar->myInventory.entries(); i++) {
                ITEM *item = avatar->myInventory(i);
                if (item->isBroken())
                    continue;
                if (item->isMelee()) {
                    // Stock replaces the current best when there is none, when the best is broken,
                    // or when the item is strictly better. A sword of equal kill speed does not
                    // tempt him.
                    if (!bestWeapon || bestWeapon->isBroken() ||
                        item->getKillSpeed() > bestWeapon->getKillSpeed())
                        bestWeapon = item;
                } else if (item->isArmour()) {
                    if (!bestArmour || bestArmour->isBroken() ||
                        item->getAC() > bestArmour->getAC())
                        bestArmour = item;
                }
            }
        }
        if (bestWeapon == ownWeapon && bestArmour == ownArmour) {
            myStrategy = STRATEGY_DONESHOPPING;
            return false;
        }
        return true;
    }

    default: return false;
    }
}

// ---------------------------------------------------------------- movement

bool MOB::aiAvoidDirection(int dx, int dy) const
{
    // Squares with a corpse are shunned by random walks and path finding; direct moves and flight
    // do not ask.
    PTRLIST<ITEM *> items;
    myPos.delta(dx, dy).getAllItems(items);
    for (int i = 0; i < items.entries(); i++) {
        if (items(i)->getDefinition() == ITEM_CORPSE)
            return true;
    }
    return false;
}

bool MOB::aiMoveTo(POS target, bool orthogonal)
{
    int dx, dy;
    myPos.dirTo(target, dx, dy);
    // A diagonal is cut down to one of its two axes at random.
    if (orthogonal && dx && dy) {
        if (rand_choice(2) == 0)
            dy = 0;
        else
            dx = 0;
    }

    int distance = myPos.dist(target);
    if (distance == 1) {
        // Adjacent: a bump attacks a foe and chats with or swaps places with a friend.
        if (canMoveDir(dx, dy, false))
            return actionBump(dx, dy);
        return false;
    }

    int angle = rand_dirtoangle(dx, dy);
    int chosen = -1;
    int sx, sy;
    angleStep(angle, sx, sy);
    if (canMoveDir(sx, sy, true))
        chosen = angle;
    // With the straight way blocked, tries the squares 45 degrees to either side, then 90 degrees.
    // Orthogonal movers start at 90, which keeps them off diagonals. The mask wraps the angle, so
    // one step left of 0 is 7.
    for (int spread = orthogonal ? 2 : 1; chosen < 0 && spread <= 2; spread++) {
        int count = 0;
        for (int side = -1; side <= 1; side += 2) {
            int candidate = (angle + side * spread) & 7;
            angleStep(candidate, sx, sy);
            if (canMoveDir(sx, sy, true))
                offerCandidate(candidate, count, chosen);
        }
    }
    if (chosen < 0)
        return false;

    angleStep(chosen, dx, dy);
    // The leap needs a target more than two squares away and a free landing square; otherwise the
    // creature takes the single step.
    if (hasFlag(MOBFLAG_LEAP) && distance > 2 && canMoveDir(2 * dx, 2 * dy, true)) {
        formatAndReport("%S <leap>.");
        return actionWalk(2 * dx, 2 * dy);
    }
    return actionWalk(dx, dy);
}

bool MOB::aiRandomWalk(bool orthogonal, bool stayInRoom)
{
    int minLevel = defn().minlevel;
    int count = 0;
    int chosen = -1;
    for (int angle = 0; angle < 8; angle += orthogonal ? 2 : 1) {
        int dx, dy;
        angleStep(angle, dx, dy);
        POS square = myPos.delta(dx, dy);
        if (stayInRoom && (square.roomId() != myPos.roomId() || square.tile() == TILE_DOOR))
            continue;
        // Rooms shallower than the creature's minimum level are ruled out. An orc, with minimum
        // level 1, will not wander into a room of depth 0, though path finding makes no such test.
        if (glb_roomtypedefs[square.roomType()].depth < minLevel)
            continue;
        if (glb_tileflags(square.tile()) & TILEFLAG_AVOID)
            continue;
        if (aiAvoidDirection(dx, dy))
            continue;
        if (!canMoveDir(dx, dy, true))
            continue;
        offerCandidate(angle, count, chosen);
    }
    if (chosen < 0)
        return false;

    int dx, dy;
    angleStep(chosen, dx, dy);
    return actionWalk(dx, dy);
}

// Takes one step down the distance map centred on the target. Returns false when already there or
// when no neighbouring square is acceptable.
bool MOB::aiPathFindTo(POS target, bool avoidMobs)
{
    if (myPos.sameSquare(target))
        return false;

    MAP *map = myPos.map();
    if (map && target.valid()) {
        int layer = map->buildDistMap(target);
        // Squares as far as the current one are acceptable, so a blocked creature may sidestep.
        int best = myPos.getDistance(layer);
        int count = 0;
        int chosen = -1;
        for (int angle = 0; angle < 8; angle++) {
            int dx, dy;
            angleStep(angle, dx, dy);
            POS square = myPos.delta(dx, dy);
            int d = square.getDistance(layer);
            // The target's own square has distance 0 and stays allowed even though somebody stands
            // on it; without that, prey could never be reached.
            if (avoidMobs && d != 0 && square.mob())
                continue;
            if (aiAvoidDirection(dx, dy))
                continue;
            // From a square with no route best is -1, so every neighbour is refused and the search
            // fails.
            if (d < 0 || d > best)
                continue;
            // A strictly nearer square restarts the draw. With distance 5 here and neighbours 5, 4
            // and 4, the 5 is dropped at the first 4, and the two 4s then share the choice evenly.
            if (d < best) {
                best = d;
                chosen = angle;
                count = 1;
            } else {
                offerCandidate(angle, count, chosen);
            }
        }
        if (chosen >= 0) {
            int dx, dy;
            angleStep(chosen, dx, dy);
            return actionWalk(dx, dy);
        }
    }

    if (isAvatar())
        formatAndReport("%S cannot find a path there.");
    return false;
}

// Looks first at the three directions pointing away from the danger, then at the two square to it,
// choosing evenly within a group. If away is 4, that means 3, 4 and 5, then 2 and 6; it never
// steps closer on purpose.
bool MOB::aiFleeFrom(POS danger)
{
    int dx, dy;
    myPos.dirTo(danger, dx, dy);
    int angle = rand_dirtoangle(-dx, -dy);

    static const int nearOffsets[] = {-1, 0, 1};
    static const int farOffsets[] = {-2, 2};
    const int *rings[] = {nearOffsets, farOffsets};
    const int ringSizes[] = {3, 2};

    for (int ring = 0; ring < 2; ring++) {
        int count = 0;
        int chosen = -1;
        for (int i = 0; i < ringSizes[ring]; i++) {
            int candidate = (angle + rings[ring][i]) & 7;
            int sx, sy;
            angleStep(candidate, sx, sy);
            if (canMoveDir(sx, sy, true))
                offerCandidate(candidate, count, chosen);
        }
        if (chosen >= 0) {
            angleStep(chosen, dx, dy);
            return actionBump(dx, dy);
        }
    }
    return false;
}

bool MOB::aiCharge(MOB *target, AI_NAMES style, bool orthogonal)
{
    // Every caller charges the same way; the style is kept for the other kinds of hunter.
    (void)style;
    // Success may rest on a remembered position, so the charge can head for where the target was
    // last seen.
    if (!aiAcquireTarget(target))
        return false;
    return aiMoveTo(myTarget, orthogonal);
}

bool MOB::aiRangeAttack(MOB *target)
{
    ITEM *wand = lookupWand();
    if (!hasFlag(MOBFLAG_RANGED) && !wand)
        return false;
    MAP *map = myPos.map();
    // Only the living avatar is ever shot at.
    if (!map || !target || target != map->myAvatar || target->myHP <= 0)
        return false;

    if (myPos.dist(target->myPos) <= 1)
        return false;

    int dx, dy;
    // The trace must meet the target first, so anything else it stops at, or a target off the line
    // of fire, prevents the shot.
    myPos.dirTo(target->myPos, dx, dy);
    // The same reach as the shot itself.
    if (myPos.traceBullet(getRangedRange(), dx, dy) != target)
        return false;
    return actionFire(dx, dy);
}
