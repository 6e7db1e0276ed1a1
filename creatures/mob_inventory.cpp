// What a creature carries, and which of it the computer-controlled creatures use.

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/check.h"
#include "world/ledger.h"
#include "world/report.h"

// Keeps the list of items a creature carries and, for computer-controlled ones, marks which of
// them are in use. An item entering through addItem is either folded into a matching stack and
// deleted, or appended, so callers must not touch their pointer afterwards. Adding, removing and
// restacking end in updateEquippedItems, which sets the equipped flags that lookupWeapon,
// lookupArmour, lookupWand and hasSurplusItems then read. Removing only unlinks an item; the
// caller owns it from then on.
void MOB::addItem(ITEM *item)
{
    const char *gain = item->defn().gainmsg;
    if (gain && isSeenByAvatar())
        msg_format(gain, this, item);

    if (!mergeIntoStack(item))
        myInventory.append(item);
    updateEquippedItems();
}

// Returns the stack that absorbed the item, or null if none did and the item is untouched. On
// success the item has been deleted, so the ledger entry has to come before that. The item may
// already be in the list, as when restackItem calls, hence the test against itself.
ITEM *MOB::mergeIntoStack(ITEM *item)
{
    // What the smith has put on stays a piece of its own, so that twins of it can be sold.
    bool ownChoice = isAvatar() || myDefinition == MOBTYPE_YOU;
    for (int i = 0; i < myInventory.entries(); i++) {
        ITEM *carried = myInventory(i);
        if (carried == item || (ownChoice && (carried->isEquipped() || item->isEquipped())))
            continue;
        if (carried->canStackWith(item)) {
            carried->combineItem(item);
            ledger_stacked(getMap(), carried, item);
            myInventory.removePtr(item);
            delete item;
            return carried;
        }
    }
    return nullptr;
}

// Use the returned pointer from here on, since the one passed in is dead after a merge.
ITEM *MOB::restackItem(ITEM *item)
{
    ITEM *stack = mergeIntoStack(item);
    if (!stack)
        return item;
    updateEquippedItems();
    return stack;
}

void MOB::removeItem(ITEM *item, bool silent)
{
    const char *lose = item->defn().losemsg;
    if (!silent && lose && isSeenByAvatar())
        msg_format(lose, this, item);
    myInventory.removePtr(item);
    updateEquippedItems();
}

void MOB::loseTempItems()
{
    // Runs from the back because removeItem shrinks the list: with three entries it visits 2, 1,
    // 0, and a removal never shifts an entry still to come.
    for (int i = myInventory.entries(); i-- > 0;) {
        ITEM *item = myInventory(i);
        if (item->getTimer() >= 0 || item->hasFlag(ITEMFLAG_INTRINSIC)) {
            removeItem(item, true);
            delete item;
        }
    }
}

ITEM *MOB::giftItem(ITEM_NAMES type)
{
    addItem(ITEM::create(type));
    // Looked up afresh because addItem may have merged and deleted the new item; the result is the
    // first of its type, perhaps an older stack.
    return lookupItem(type);
}

bool MOB::hasItem(ITEM_NAMES type) const
{
    return lookupItem(type) != nullptr;
}

ITEM *MOB::lookupItem(ITEM_NAMES type) const
{
    for (int i = 0; i < myInventory.entries(); i++) {
        if (myInventory(i)->getDefinition() == type)
            return myInventory(i);
    }
    return nullptr;
}

ITEM *MOB::getItemFromId(int uid) const
{
    for (int i = 0; i < myInventory.entries(); i++) {
        if (myInventory(i)->getUID() == uid)
            return myInventory(i);
    }
    return nullptr;
}

ITEM *MOB::lookupWeapon() const
{
    for (int i = 0; i < myInventory.entries(); i++) {
        ITEM *item = myInventory(i);
        if (item->isEquipped() && item->isMelee())
            return item;
    }
    return nullptr;
}

ITEM *MOB::lookupArmour() const
{
    for (int i = 0; i < myInventory.entries(); i++) {
        ITEM *item = myInventory(i);
        if (item->isEquipped() && item->isArmour())
            return item;
    }
    return nullptr;
}

ITEM *MOB::lookupWand() const
{
    for (int i = 0; i < myInventory.entries(); i++) {
        ITEM *item = myInventory(i);
        if (item->isEquipped() && item->isRanged())
            return item;
    }
    return nullptr;
}

ITEM *MOB::lookupRing() const
{
    for (int i = 0; i < myInventory.entries(); i++) {
        ITEM *item = myInventory(i);
        if (item->isEquipped() && item->isRing())
            return item;
    }
    return nullptr;
}

bool MOB::hasSurplusItems() const
{
    for (int i = 0; i < myInventory.entries(); i++) {
        ITEM *item = myInventory(i);
        // Potions, intrinsic markers, gold and whatever is equipped are not surplus, so a second,
        // unused sword is.
        if (item->isPotion() || item->hasFlag(ITEMFLAG_INTRINSIC))
            continue;
        if (item->getDefinition() == ITEM_GOLD || item->isEquipped())
            continue;
        return true;
    }
    return false;
}

void MOB::updateEquippedItems()
{
    // The player chooses for the avatar.
    if (isAvatar() || myDefinition == MOBTYPE_YOU)
        return;

    // Rings keep their flag, as no choice among them is made below; everything else starts
    // unequipped so that an earlier favourite does not stay on.
    for (int i = 0; i < myInventory.entries(); i++) {
        if (!myInventory(i)->isRing())
            myInventory(i)->setEquipped(false);
    }

    ITEM *weapon = nullptr;
    ITEM *wand = nullptr;
    ITEM *armour = nullptr;
    for (int i = 0; i < myInventory.entries(); i++) {
        ITEM *item = myInventory(i);
        if (item->isBroken())
            continue;
        // The newcomer is passed first and the best so far second, and a tie goes to the first.
        // With ratings 5, 7, 7 the third item ends up equipped.
        if (item->isMelee())
            weapon = aiLikeMoreWeapon(item, weapon);
        if (item->isRanged())
            wand = aiLikeMoreWand(item, wand);
        if (item->isArmour())
            armour = aiLikeMoreArmour(item, armour);
    }
    if (weapon)
        weapon->setEquipped(true);
    if (wand)
        wand->setEquipped(true);
    if (armour)
        armour->setEquipped(true);
}

namespace
{
// The shared shape of the preference tests: b must be whole, and wins over a whole a only
// with a strictly higher rating.
template <typename RATING>
ITEM *likeMore(ITEM *a, ITEM *b, RATING rating)
{
    // A broken b loses even to a null a, so the result can be null.
    if (b && b->isBroken())
        return a;
    if (!a)
        return b;
    if (!b)
        return a;
    if (a->isBroken())
        return b;
    return rating(b) > rating(a) ? b : a;
}
}  // namespace

ITEM *MOB::aiLikeMoreWeapon(ITEM *a, ITEM *b)
{
    return likeMore(a, b, [](const ITEM *item) { return (double)item->getKillSpeed(); });
}

ITEM *MOB::aiLikeMoreArmour(ITEM *a, ITEM *b)
{
    return likeMore(a, b, [](const ITEM *item) { return (double)item->getAC(); });
}

ITEM *MOB::aiLikeMoreWand(ITEM *a, ITEM *b)
{
    return likeMore(a, b, [](const ITEM *item) { return item->getRangeScore(); });
}
