// Simultaneous movement.  Creatures act one after another, but a walk into a creature that will
// not be attacked is only noted.  Once everyone has acted the noted moves are resolved as if
// made at one instant: queues of walkers all advance, rings of walkers rotate, and next to the
// avatar a walker may shove a blocker aside.  Moves that still cannot be made give their
// creatures another choice, a bounded number of times.

#include "world/map.h"

#include "creatures/mob.h"
#include "support/check.h"
#include "support/ptrlist.h"
#include "support/rand.h"

// A creature that may still take a turn: alive and standing on the map.  An adventurer that
// went down into the cave, or one that left the valley, is off the map although alive.
static bool move_canact(const MOB *mob)
{
    return mob->getHP() > 0 && mob->getPos().valid();
}

static void move_clearpending(MOB *mob)
{
    mob->myMovePending = false;
    mob->myMoveIndex = -1;
}

bool MAP::requestDelayedMove(MOB *mob, int dx, int dy)
{
    if (!myDelayMoves)
        return false;
    MOBDELAY delay;
    delay.myMob = mob;
    delay.myDX = dx;
    delay.myDY = dy;
    myDelayedMoves.append(delay);
    return true;
}

void MAP::doMoveNPC()
{
    PTRLIST<MOB *> mobs;
    getAllMobs(mobs);
    if (myAvatar)
        mobs.removePtr(myAvatar);

    myDelayedMoves.clear();
    myDelayMoves = true;

    for (int i = 0; i < mobs.entries(); i++) {
        MOB *mob = mobs(i);
        if (move_canact(mob) && !mob->aiForcedAction())
            mob->aiDoAI();
    }

    // Each round resolves what can be resolved and lets the blocked creatures choose again;
    // the rounds end as soon as one fails to shrink the number of blocked moves.
    int n = myDelayedMoves.entries();
    while (n) {
        PTRLIST<MOBDELAY> moves;
        moves = myDelayedMoves;
        for (int i = moves.entries() - 1; i >= 1; i--) {
            int j = rand_choice(i + 1);
            if (j != i)
                moves.swapEntries(i, j);
        }
        myDelayedMoves.clear();

        mapReduceList(mobs, moves);

        for (int i = 0; i < moves.entries(); i++) {
            MOB *mob = moves(i).myMob;
            if (move_canact(mob))
                mob->aiDoAI();
        }

        int left = myDelayedMoves.entries();
        if (left >= n)
            break;
        n = left;
    }

    // Last chance, now as plain walks: a walk into a creature simply fails.
    myDelayMoves = false;
    if (myDelayedMoves.entries()) {
        PTRLIST<MOBDELAY> moves;
        moves = myDelayedMoves;
        myDelayedMoves.clear();
        for (int i = 0; i < moves.entries(); i++) {
            MOB *mob = moves(i).myMob;
            if (move_canact(mob))
                mob->aiDoAI();
        }
    }

    reapMobs();
}

void mapBuildContactGraph(const PTRLIST<MOBDELAY> &moves)
{
    for (int i = 0; i < moves.entries(); i++)
        moves(i).myMob->clearCollision();

    for (int i = 0; i < moves.entries(); i++) {
        const MOBDELAY &move = moves(i);
        MOB *mob = move.myMob;
        if (mob->getHP() <= 0 || !mob->myMovePending)
            continue;
        POS target = mob->getPos().delta(move.myDX, move.myDY);
        mob->setCollisionTarget(target.mob());
    }
}

void mapAddAllToFinal(MOB *mob, PTRLIST<MOBDELAY> &final, const PTRLIST<MOBDELAY> &moves)
{
    if (!mob->myMovePending)
        return;
    final.append(moves(mob->myMoveIndex));
    move_clearpending(mob);

    for (int i = 0; i < mob->myColliders.entries(); i++) {
        MOB *collider = mob->myColliders(i);
        collider->setCollisionTarget(nullptr);
        mapAddAllToFinal(collider, final, moves);
    }
}

MOB *mapFindCycle(MOB *mob)
{
    MOB *tortoise = mob;
    MOB *hare = mob->myCollisionTarget;
    while (hare) {
        if (hare == tortoise)
            return tortoise;
        tortoise = tortoise->myCollisionTarget;
        hare = hare->myCollisionTarget;
        if (hare)
            hare = hare->myCollisionTarget;
    }
    return nullptr;
}

void mapResolveCycle(MOB *start)
{
    PTRLIST<MOB *> members;
    PTRLIST<POS> squares;

    MOB *mob = start;
    while (mob) {
        MOB *next = mob->myCollisionTarget;
        for (int i = 0; i < mob->myColliders.entries(); i++)
            mob->myColliders(i)->setCollisionTarget(nullptr);
        members.append(mob);
        squares.append(mob->getPos());
        move_clearpending(mob);
        if (next == start)
            break;
        mob = next;
    }

    // Everyone leaves first, so that nobody is placed on a square still held.
    for (int i = 0; i < members.entries(); i++)
        members(i)->setPos(POS());
    for (int i = 0; i < members.entries(); i++)
        members(i)->setPos(squares((i + 1) % members.entries()));
}

bool mapPushMob(MOB *mob, int dx, int dy)
{
    if (!dx && !dy)
        return false;

    MAP *map = mob->getMap();
    MOB *avatar = map ? map->getAvatar() : nullptr;
    if (!avatar)
        return false;

    bool nearavatar = false;
    for (int angle = 0; angle < 8; angle++) {
        int ax, ay;
        rand_angletodir(angle, ax, ay);
        if (mob->getPos().delta(ax, ay).mob() == avatar) {
            nearavatar = true;
            break;
        }
    }
    if (!nearavatar)
        return false;

    for (int attempt = 0; attempt < 9; attempt++) {
        if (mapRandomPushMob(mob, dx, dy))
            return true;
    }
    return mapRandomPushMob(mob, dx, dy);
}

// A running choice among the candidates the shoved creature could enter.
static bool move_pickcandidate(const MOB *shoved, const POS *candidates, bool checkmob, POS &pick)
{
    int seen = 0;
    for (int i = 0; i < 3; i++) {
        if (!shoved->canMove(candidates[i], checkmob))
            continue;
        seen++;
        if (!rand_choice(seen))
            pick = candidates[i];
    }
    return seen > 0;
}

static bool move_inpath(const PTRLIST<POS> &path, const POS &pos)
{
    for (int i = 0; i < path.entries(); i++) {
        if (path(i).sameSquare(pos))
            return true;
    }
    return false;
}

bool mapRandomPushMob(MOB *mob, int dx, int dy)
{
    // The shoved creatures may give way straight ahead or to the two sides of the step.
    int sx1, sy1, sx2, sy2;
    if (!dx) {
        sx1 = dx - 1;
        sy1 = dy;
        sx2 = dx + 1;
        sy2 = dy;
    } else if (!dy) {
        sx1 = dx;
        sy1 = dy - 1;
        sx2 = dx;
        sy2 = dy + 1;
    } else {
        sx1 = dx;
        sy1 = 0;
        sx2 = 0;
        sy2 = dy;
    }

    PTRLIST<POS> path;
    path.append(mob->getPos());
    POS target = mob->getPos().delta(dx, dy);

    while (MOB *blocker = target.mob()) {
        if (move_inpath(path, target))
            return false;
        path.append(target);

        POS candidates[3] = {target.delta(dx, dy), target.delta(sx1, sy1), target.delta(sx2, sy2)};
        POS pick;
        if (move_pickcandidate(blocker, candidates, true, pick)) {
            target = pick;
            continue;
        }
        if (!move_pickcandidate(blocker, candidates, false, pick))
            return false;
        target = pick;
    }

    // The chain is known to end on a free square: shift everyone along it, front first.
    while (path.entries()) {
        POS square = path(path.entries() - 1);
        path.removeAt(path.entries() - 1);
        KB_ASSERT(!target.mob());
        MOB *shoved = square.mob();
        if (shoved) {
            shoved->setPos(target);
            if (shoved->myMovePending)
                move_clearpending(shoved);
            else
                shoved->mySkipPhase = true;
        }
        target = square;
    }
    return true;
}

// The creature has moved, died or been carried along: whoever queued behind it may go now.
static void move_done(MOB *mob, PTRLIST<MOB *> &work)
{
    for (int i = 0; i < mob->myColliders.entries(); i++) {
        MOB *collider = mob->myColliders(i);
        collider->setCollisionTarget(nullptr);
        work.append(collider);
    }
    mob->myColliders.clear();
    move_clearpending(mob);
}

void mapReduceList(const PTRLIST<MOB *> &mobs, PTRLIST<MOBDELAY> &moves)
{
    for (int i = 0; i < mobs.entries(); i++) {
        MOB *mob = mobs(i);
        mob->clearCollision();
        move_clearpending(mob);
    }
    for (int i = 0; i < moves.entries(); i++) {
        moves(i).myMob->myMoveIndex = i;
        moves(i).myMob->myMovePending = true;
    }

    PTRLIST<MOBDELAY> final;
    bool resolvedring;
    do {
        mapBuildContactGraph(moves);

        PTRLIST<MOB *> work;
        for (int i = 0; i < moves.entries(); i++) {
            MOB *mob = moves(i).myMob;
            if (mob->getHP() <= 0 || !mob->myMovePending)
                continue;
            MOB *target = mob->myCollisionTarget;
            if (!target || !target->myMovePending)
                work.append(mob);
        }

        for (int w = 0; w < work.entries(); w++) {
            MOB *mob = work(w);
            if (mob->getHP() <= 0) {
                move_done(mob, work);
            } else if (mob->myMovePending) {
                const MOBDELAY move = moves(mob->myMoveIndex);
                bool ok;
                if (mob->getPos().delta(move.myDX, move.myDY).mob())
                    ok = mapPushMob(mob, move.myDX, move.myDY);
                else
                    ok = mob->actionWalk(move.myDX, move.myDY);
                if (ok)
                    move_done(mob, work);
                else
                    mapAddAllToFinal(mob, final, moves);
            } else {
                mapAddAllToFinal(mob, final, moves);
            }
        }

        mapBuildContactGraph(moves);

        resolvedring = false;
        for (int i = 0; i < moves.entries(); i++) {
            MOB *mob = moves(i).myMob;
            if (mob->getHP() <= 0 || !mob->myMovePending)
                continue;
            MOB *ring = mapFindCycle(mob);
            if (ring) {
                mapResolveCycle(ring);
                resolvedring = true;
            }
        }
    } while (resolvedring);

    for (int i = 0; i < moves.entries(); i++) {
        MOB *mob = moves(i).myMob;
        if (mob->getHP() > 0 && mob->myMovePending)
            final.append(moves(i));
    }
    for (int i = 0; i < moves.entries(); i++)
        move_clearpending(moves(i).myMob);

    moves = final;
}
