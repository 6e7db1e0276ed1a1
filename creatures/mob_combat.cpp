// Fighting in the village: melee blows, missiles, thrown potions, casting without mana, and the
// one damage rule that every harm goes through (applyDamage), with armour, death, corpses, loot
// and the village's answer when the avatar strikes a friend.

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/grammar.h"
#include "support/rand.h"
#include "support/text.h"
#include "world/displayevent.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/report.h"

namespace
{

// A missile that hurts whoever stands on a square of its blast, except the one who fired it.
struct ATTACK_OP
{
    // Rolled afresh for each victim, so two creatures caught in one blast take separate amounts.
    DPDF myDPDF;
    ELEMENT_NAMES myElement;
    MOB *myAttacker;

    void operator()(POS square)
    {
        MOB *victim = square.mob();
        if (victim && victim != myAttacker)
            victim->applyDamage(myAttacker, myDPDF.evaluate(), myElement, ATTACKSTYLE_RANGED);
    }
};

// A thrown potion.  Water splashes harmlessly, so its kind never becomes known this way.
struct POTION_OP
{
    int myMagicClass;
    MOB *myThrower;
    bool myKindLearned;

    void operator()(POS) {}
};

// Applies the operation to every valid square of the block of offsets 1 - area .. area - 1
// around the centre, row by row, with the missile drawn there.
template <typename OP>
void blastArea(POS centre, int area, unsigned char glyph, ATTR_NAMES attr, OP &op)
{
    // An area of 1 covers just the centre, 2 covers the three by three block from -1 to 1, and 0
    // or less touches nothing.
    for (int oy = 1 - area; oy <= area - 1; oy++) {
        for (int ox = 1 - area; ox <= area - 1; ox++) {
            POS square = centre.delta(ox, oy);
            // Squares off the map are skipped before anything is drawn or looked up on them, so a
            // blast at the edge is simply cut short.
            if (!square.valid())
                continue;
            square.postEvent(EVENTTYPE_BULLET, glyph, attr);
            op(square);
        }
    }
}

}  // namespace

DPDF MOB::getMeleeDPDF() const
{
    DPDF dpdf = defn().meleedice.buildDPDF();
    // The divisor is floating point on purpose: a chance of 75 gives a factor of 0.75, where
    // integer division would turn every chance below 100 into 0.
    dpdf *= defn().meleechance / 100.0;
    return dpdf;
}

int MOB::getMeleeDamage() const
{
    // Every call is a new roll. actionMelee therefore calls it once and keeps the number for the
    // message, the blow and the drained life.
    return getMeleeDPDF().evaluate();
}

DPDF MOB::getRangedDPDF() const
{
    DPDF dpdf = defn().rangeddice.buildDPDF();
    dpdf *= defn().rangedchance / 100.0;
    return dpdf;
}

int MOB::getRangedRange() const
{
    return defn().rangedrange;
}

unsigned char MOB::getRangedGlyph() const
{
    return defn().rangedglyph;
}

ATTR_NAMES
MOB::getRangedAttr() const
{
    return (ATTR_NAMES)defn().rangedattr;
}

ELEMENT_NAMES
MOB::getRangedElement() const
{
    return (ELEMENT_NAMES)defn().rangedelement;
}

// Returns false only when no blow was struck, because the square was empty or its occupant already
// had no hit points. A swing that misses still returns true.
bool MOB::actionMelee(int dx, int dy)
{
    // A swallowed creature can only strike its swallower, on its own square.
    POS square = myIsSwallowed ? myPos : myPos.delta(dx, dy);
    MOB *target = square.mob();
    if (!target) {
        msg_format("%S <swing> at empty air!", this);
        return false;
    }
    // The avatar stays on its square after dying. With no hit points left, even a blow of 0 would
    // fail the damage < myHP test in applyDamage and run the death again.
    if (target->getHP() <= 0)
        return false;

    myTurnsSinceFight = 0;
    int damage = getMeleeDamage();
    ITEM *weapon = lookupWeapon();
    // The forge is a thing of stone, not a creature: it is battered, not bitten.
    if (damage || defn().meleestatus) {
        const char *verb = weapon ? weapon->defn().meleeverb : defn().attackverb;
        if (target->isForge())
            msg_format("%S <batter> the forge.", this);
        else
            msg_format("%S %v %O.", this, verb, target);
    } else {
        msg_format(target->isForge() ? "%S <miss> the forge." : "%S <miss> %O.", this, target);
    }

    // A weapon makes the blow physical, whatever element the creature's own attack carries;
    // bare-handed, the definition's element applies.
    ELEMENT_NAMES element = weapon ? ELEMENT_PHYSICAL : (ELEMENT_NAMES)defn().meleeelement;
    bool killed = target->applyDamage(this, damage, element, ATTACKSTYLE_MELEE);
    // Drained life may lift a creature beyond its maximum.
    if (hasFlag(MOBFLAG_DRAINLIFE))
        myHP += damage;
    // The status, swallowing and theft below need a living target. A slain creature has already
    // lost its position and inventory inside applyDamage.
    if (killed)
        return true;

    int status = defn().meleestatus;
    // The bounds check protects the index into glb_itemdefs. The status lands even on a roll of 0,
    // which is why the message above words such a blow as a hit.
    if (status > ITEM_NONE && status < NUM_ITEMS) {
        ITEM_NAMES statustype = (ITEM_NAMES)status;
        // A single status is not given twice; other kinds gain another item with each blow.
        bool single = (glb_itemdefs[statustype].flags & ITEMFLAG_SINGLESTATUS) != 0;
        if (!single || !target->hasItem(statustype))
            target->addItem(ITEM::create(statustype));
    }

    // A swallowed target is brought onto the swallower's own square. That shared square is what
    // lets it strike back from inside and lets applyDamage find and free it when the swallower
    // dies.
    if (hasFlag(MOBFLAG_SWALLOW) && damage) {
        target->setSwallowed(true);
        target->move(myPos, true);
    }

    // The entry count is tested first so that the random pick never draws from an empty inventory.
    // The item leaves the victim before the thief takes it, so it does not sit in two inventories.
    if (hasFlag(MOBFLAG_STEAL) && target->getInventory().entries()) {
        ITEM *loot = target->getInventory()(rand_choice(target->getInventory().entries()));
        msg_format("%S <steal> %O.", this, loot);
        myFleeCount += 30;
        target->removeItem(loot, true);
        addItem(loot);
    }
    return true;
}

// Returns true only if this blow killed the creature, the avatar included. A slain creature is not
// deleted here but handed to the map, so the caller's pointer outlives the call, though its
// position is cleared.
bool MOB::applyDamage(MOB *attacker, int damage, ELEMENT_NAMES element, ATTACKSTYLE_NAMES style)
{
    myTurnsSinceFight = 0;
    if (hasItem(ITEM_INVULNERABLE))
        return false;
    if (element == ELEMENT_LIGHT && hasItem(ITEM_BLINDED))
        return false;

    int armour = 0;
    // Internal harm, such as the life paid in actionCast, passes under worn armour. The ring below
    // is still consulted for it.
    if (style != ATTACKSTYLE_INTERNAL) {
        ITEM *worn = lookupArmour();
        if (worn)
            armour = worn->getAC();
    }
    // Ring bonuses add to the armour value: resist when the element matches, deflect against any
    // missile, and both when a missile has the matching element.
    ITEM *ring = lookupRing();
    if (ring) {
        int magic = ring->getMagicClass();
        if (magic > 0 && magic < NUM_RINGS) {
            const RING_DEF &ringdef = glb_ringdefs[magic];
            if (ringdef.element == element)
                armour += ringdef.resist;
            if (style == ATTACKSTYLE_RANGED)
                armour += ringdef.deflect;
        }
    }
    // With armour 50, 10 damage becomes 10 * 100 / 150 = 6.67: 6 for certain, and 7 about two
    // times in three. Negative armour raises damage, and the floor of 1 on the divisor keeps
    // armour of -100 or lower from dividing by zero or flipping the sign.
    if (armour != 0) {
        // Armour scales damage by 100 / (armour + 100); the fraction is a chance of one more.
        int divisor = armour < -98 ? 1 : armour + 100;
        float scaled = (float)damage * (100.0f / (float)divisor);
        int whole = (int)scaled;
        damage = whole;
        if ((double)(scaled - (float)whole) > rand_double())
            damage++;
    }

    // Damage equal to the remaining hit points kills: 5 against 5 goes on to the death below.
    if (damage < myHP) {
        // A friend that survives the avatar's blow raises the alarm itself and turns enraged, even
        // when armour brought the damage down to 0. If it dies, a witness does so instead.
        if (attacker && attacker->isAvatar() && !isAvatar() && !isForge() && isFriends(attacker)) {
            actionYell(YELL_MURDERER);
            giftItem(ITEM_ENRAGED);
        }
        if (damage)
            myPos.postEvent(EVENTTYPE_FLASH, ' ', ATTR_HURT);
        myHP -= damage;
        return false;
    }

    // Death.  Friendship is judged before the status items are lost with the inventory.
    MAP *map = getMap();
    MOB *avatar = map ? map->getAvatar() : nullptr;
    bool murder =
        attacker && attacker->isAvatar() && !isAvatar() && !isForge() && isFriends(attacker);

    myNumDeaths++;
    myHP = 0;
    myMP = 0;
    ledger_died(this, attacker, element);
    if (attacker) {
        if (attacker->isSeenByAvatar())
            msg_format(isForge() ? "The forge is wrecked!" : "%S <kill> %O!", attacker, this);
        // A creature that kills from inside its swallower is released.
        if (attacker->isSwallowed())
            attacker->setSwallowed(false);
    } else {
        formatAndReport(isForge() ? "The forge is wrecked!" : "%S <be> killed!");
    }

    bool isavatar = isAvatar();
    if (!isavatar) {
        // The loop walks a copy, with the real inventory already emptied, so deleting or dropping
        // items cannot disturb the list being walked.
        PTRLIST<ITEM *> carried = myInventory;
        myInventory.clear();
        for (int i = 0; i < carried.entries(); i++) {
            ITEM *item = carried(i);
            // Intrinsic items are part of the creature and perish with it; everything else falls
            // on its square.
            if (item->hasFlag(ITEMFLAG_INTRINSIC)) {
                delete item;
                continue;
            }
            // Loot on the ground is in nobody's hands.
            item->setEquipped(false);
            item->move(myPos);
        }
    }

    myPos.postEvent(EVENTTYPE_FLASH, ' ', ATTR_DEATH);

    if (!isavatar) {
        if (murder && map) {
            // Only the first witness in map order raises the alarm.
            PTRLIST<MOB *> all;
            map->getAllMobs(all);
            for (int i = 0; i < all.entries(); i++) {
                MOB *witness = all(i);
                if (witness == this || witness == avatar || witness->isForge() ||
                    witness->getHP() <= 0)
                    continue;
                if (!(witness->getPos().flag() & MAPFLAG_FOV) || !witness->isFriends(avatar))
                    continue;
                witness->actionYell(YELL_MURDERER);
                witness->giftItem(ITEM_ENRAGED);
                break;
            }
        }

        // Whatever this creature had swallowed is free again.
        PTRLIST<MOB *> here;
        // This search, the corpse and removeMob all need myPos, so they must come before
        // clearAllPos.
        myPos.getAllMobs(here);
        for (int i = 0; i < here.entries(); i++) {
            if (here(i) != this && here(i)->isSwallowed())
                here(i)->setSwallowed(false);
        }

        ITEM *corpse = ITEM::create(ITEM_CORPSE);
        corpse->setMobType(myDefinition);
        corpse->move(myPos);

        myPos.removeMob(this);
        if (map)
            map->addDeadMob(this);
        clearAllPos();
        return true;
    }

    // The avatar stays where it fell; the engine's death handling takes over.
    loseTempItems();
    myMeditatePos = POS();
    // The killer is marked even when the avatar fell out of view; the loop below marks the others
    // only if both they and the avatar's square are in view.
    if (attacker)
        attacker->myWitnessedDeath = true;
    if (map && (myPos.flag() & MAPFLAG_FOV)) {
        PTRLIST<MOB *> all;
        map->getAllMobs(all);
        for (int i = 0; i < all.entries(); i++) {
            if (all(i)->getPos().flag() & MAPFLAG_FOV)
                all(i)->myWitnessedDeath = true;
        }
    }
    return true;
}

template <typename OP>
bool MOB::doRangedAttack(int range, int area, int dx, int dy, unsigned char glyph, ATTR_NAMES attr,
                         const char *verb, OP &op)
{
    // The path is traced before anything is drawn, so a shot barred by a friend leaves no trace
    // and returns false. actionThrow relies on that to take its flask back.
    MOB *victim = myPos.traceBullet(range, dx, dy);
    if (victim && victim->isFriends(this)) {
        // Computer-controlled shooters hold their fire; the avatar is told why nothing flew.
        if (!isAvatar())
            return false;
        if (victim == this)
            msg_report(text_lookup("fire", defn().name));
        else
            msg_format("Have care where you aim that!", this);
        return false;
    }

    myTurnsSinceFight = 0;
    myPos.displayBullet(range, dx, dy, glyph, attr, true);
    if (victim) {
        msg_format("%S %v %O.", this, verb, victim);
        blastArea(victim->getPos(), area, glyph, attr, op);
    } else {
        // With nobody hit, the blast still goes off where the missile's path ends.
        blastArea(myPos.traceBulletPos(range, dx, dy, true, true), area, glyph, attr, op);
    }
    return true;
}

bool MOB::actionFire(int dx, int dy)
{
    dx = unitStep(dx);
    dy = unitStep(dy);
    ITEM *launcher = lookupWand();
    if (!hasFlag(MOBFLAG_RANGED) && !launcher) {
        msg_format("%S <lack> a ranged attack!", this);
        return false;
    }

    ITEM_NAMES ammo = ITEM_NONE;
    // Only the avatar needs ammunition, and only for a launcher whose definition names a valid
    // kind. Otherwise ammo stays ITEM_NONE and nothing is used up.
    if (isAvatar() && launcher && launcher->defn().ammo > ITEM_NONE &&
        launcher->defn().ammo < NUM_ITEMS) {
        ammo = (ITEM_NAMES)launcher->defn().ammo;
        if (!hasItem(ammo)) {
            if (isSeenByAvatar()) {
                BUF format;
                // The text is formatted twice: sprintf turns %%S into %S and fills in the plural,
                // then msg_format replaces %S with the shooter.
                format.sprintf("%%S <be> out of %s!",
                               gram_makeplural(glb_itemdefs[ammo].name).buffer());
                msg_format(format.buffer(), this);
            }
            return false;
        }
    }

    // These refusals come before the ammunition is taken, so a shot with no direction or from
    // inside a swallower costs nothing.
    if (!dx && !dy) {
        msg_format("%S <decide> not to aim at %O.", this, this);
        return false;
    }
    if (myIsSwallowed) {
        msg_format("%S <do> not have enough room inside here.", this);
        return false;
    }

    if (ammo != ITEM_NONE) {
        ITEM *stack = lookupItem(ammo);
        if (stack->getStackCount() > 1) {
            stack->setStackCount(stack->getStackCount() - 1);
        } else {
            // The last one must leave the inventory before it is deleted, or the list would keep a
            // dangling pointer.
            removeItem(stack, true);
            formatAndReport("%S <shoot> the last of %r %o.",
                            gram_makeplural(glb_itemdefs[ammo].name).buffer());
            delete stack;
        }
    }

    ATTACK_OP op{getRangedDPDF(), getRangedElement(), this};
    return doRangedAttack(getRangedRange(), 1, dx, dy, getRangedGlyph(), getRangedAttr(),
                          defn().rangedverb, op);
}

bool MOB::actionThrow(ITEM *item, int dx, int dy)
{
    if (!item)
        return false;
    dx = unitStep(dx);
    dy = unitStep(dy);
    if (!item->isPotion()) {
        msg_format("%S <be> not sufficiently aerodynamic.", item);
        return false;
    }

    // From here the single flask belongs to this function: it goes back by addItem if the throw is
    // refused, and is deleted once it has flown.
    ITEM *flask = splitOffOne(item);
    formatAndReport("%S <throw> %O.", flask);
    unsigned char glyph;
    ATTR_NAMES attr;
    flask->getLook(glyph, attr);
    POTION_OP op{flask->getMagicClass(), this, false};
    // Range 5 and area 2, so the splash covers the landing square and its eight neighbours.
    if (!doRangedAttack(5, 2, dx, dy, '~', attr, "hit", op)) {
        addItem(flask);
        return false;
    }
    if (op.myKindLearned)
        flask->markMagicClassKnown();
    delete flask;
    return true;
}

bool MOB::actionCast(SPELL_NAMES spell, int dx, int dy)
{
    (void)dx;
    (void)dy;
    int spellidx = (int)spell;
    if (spellidx < 0 || spellidx >= NUM_SPELLS)
        return false;
    const SPELL_DEF &spelldef = glb_spelldefs[spellidx];

    int cost = spelldef.mana;
    int spent;
    int lifeprice = 0;
    if (myMP >= cost) {
        formatAndReport("%S <cast> %O.", spelldef.name);
        spent = cost;
    } else {
        // Life covers the missing mana one for one. With cost 10, 4 mana and 7 hit points, the
        // price is 6 life and all 4 mana, leaving 1 hit point. With 6 hit points the spell is
        // refused and nothing is spent.
        lifeprice = cost - myMP;
        if (lifeprice >= myHP) {
            formatAndReport("Without more mana, casting %O would kill %S!", spelldef.name);
            msg_newturn();
            return false;
        }
        formatAndReport("Paying with %r own life, %S <cast> %O.", spelldef.name);
        spent = myMP;
    }
    // When mana covers the whole cost this passes 0, which takes no life and shows no flash but
    // still resets myTurnsSinceFight. An invulnerable caster pays no life at all.
    applyDamage(this, lifeprice, ELEMENT_NONE, ATTACKSTYLE_INTERNAL);
    myMP = myMP - spent;
    if (myMP > getMaxMP())
        myMP = getMaxMP();
    return true;
}
