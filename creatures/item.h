#pragma once

// An ITEM is one stack of identical objects: weapons, armour, gold, arrows, ingots, corpses,
// and also the invisible status markers ("Poisoned", "Enraged", the forge's "Working" job timer)
// that creatures carry.  An item has exactly one owner at a time: a square's item list, a
// creature's inventory, or the code that just created or split it.

#include <iosfwd>

#include "creatures/glbdef.h"
#include "support/buf.h"
#include "support/grammar.h"
#include "world/pos.h"

// One counter of unique ids serves items and creatures.
extern int glbUniqueId;
// The current id; the counter moves on.
int glb_allocUID();
// Notes an id read from a save, so that later ids never collide with it.
void glb_reportUID(int id);

// Per item type: whether its magic class is known, and the class this game gave it.
extern bool glbItemIded[NUM_ITEMS];
extern int glbItemMagicClass[NUM_ITEMS];

class ITEM
{
public:
    // ITEM_NONE, count 1, no timer, no uid, not on any square.
    ITEM();
    // Takes the item off its square.
    ~ITEM();

    // A new item of the type as its row makes it; level is not used.
    static ITEM *create(ITEM_NAMES type, int level = 1);
    // A random item for a square at the given level, or null.
    static ITEM *createRandom(int level);
    // An exact duplicate, same uid, on no square's list (its position is copied).
    ITEM *copy() const;
    // A duplicate with a fresh uid, for splitting one object off a stack.
    ITEM *createCopy() const;

    const ITEM_DEF &defn() const { return glb_itemdefs[myDefinition]; }
    ITEM_NAMES getDefinition() const { return myDefinition; }
    MOB_NAMES getMobType() const { return myMobType; }
    void setMobType(MOB_NAMES mob) { myMobType = mob; }
    MATERIAL_NAMES getMaterial() const { return myMaterial; }
    void setMaterial(MATERIAL_NAMES material) { myMaterial = material; }
    POS getPos() const { return myPos; }
    int getStackCount() const { return myCount; }
    void setStackCount(int count) { myCount = count; }
    int getTimer() const { return myTimer; }
    void setTimer(int timer) { myTimer = timer; }
    int getUID() const { return myUID; }
    int getMark() const { return myMark; }
    void setMark(int mark) { myMark = mark; }
    bool isBroken() const { return myIsBroken; }
    void setBroken(bool broken) { myIsBroken = broken; }
    bool isEquipped() const { return myIsEquipped; }
    void setEquipped(bool equipped) { myIsEquipped = equipped; }

    bool hasFlag(ITEMFLAG_NAMES flag) const { return (defn().flags & flag) != 0; }
    bool hasFlag(ITEMFLAG2_NAMES flag) const { return (defn().flags2 & flag) != 0; }
    bool isPotion() const { return hasFlag(ITEMFLAG_POTION); }
    bool isRing() const { return hasFlag(ITEMFLAG_RING); }
    bool isFood() const { return hasFlag(ITEMFLAG_FOOD); }
    bool isMelee() const { return defn().killspeed != 0; }
    bool isArmour() const { return defn().armour != 0; }
    bool isRanged() const { return defn().ranged1 != 0 || defn().ranged2 != 0; }

    void getRangeStats(int &range, int &ranged1, int &ranged2, int &area) const;
    int getRangeRange() const;
    int getRangeArea() const;
    // (0.5 x ranged 1 + ranged 2) x area x (0.5 x range): how adventurers rate ranged items.
    double getRangeScore() const;

    int getAC() const;
    int getKillSpeed() const;
    static int getAC(ITEM_NAMES type, MATERIAL_NAMES material);
    static int getKillSpeed(ITEM_NAMES type, MATERIAL_NAMES material);
    // Turns of forge work to make one.
    static int getCraftTime(ITEM_NAMES type, MATERIAL_NAMES material);

    void getLook(unsigned char &glyph, ATTR_NAMES &attr) const;
    VERB_PERSON getPerson() const { return VERB_IT; }

    int getMagicClass() const;
    bool isMagicClassKnown() const;
    void markMagicClassKnown();

    // "sword"; "body" for the corpse of a civilised creature; the kind once identified.
    BUF getRawName() const;
    // "broken copper sword", "orc corpse", "Working (50)".
    BUF getSingleName() const;
    // With the count: "sword", "12 arrows".
    BUF getName() const;
    // With the article: "a sword", "an orc corpse", "12 arrows".
    BUF getArticleName() const;
    // The statistics lines ("Kill Speed: 100%", "Armour: 175"); empty for plain items.
    BUF getDetailedDescription() const;
    // What examining the item shows.
    BUF getLongDescription() const;

    // Same type, creature type, material and broken state, and the type may stack.
    bool canStackWith(const ITEM *other) const;
    // Merges other into this: counts add, or timers add for a timed item.  The caller then
    // deletes other.
    void combineItem(const ITEM *other);
    // Counts a timer down; true when the item has expired.
    bool runHeartbeat();
    // The heartbeats until runHeartbeat finds this item expired, that one included; -1 for an
    // item without a timer.
    int getHeartbeatsLeft() const;

    // Off its old square's list and onto the new square's.  The square may merge the item into
    // a stack already lying there and delete it, so the caller must not use it afterwards.
    void move(POS pos);
    // Forgets the position without touching any square.
    void clearAllPos();

    void save(std::ostream &os) const;
    // A new item, or null when the record is damaged or the stream ends early.
    static ITEM *load(std::istream &is);
    // The identification state of every item type.
    static void saveGlobal(std::ostream &os);
    // False when the block is damaged or cut short; the state is then cleared.
    static bool loadGlobal(std::istream &is);
    // Starts the identification state of a new game.
    static void initSystem();

    // The record, in declaration order; every field is copied by the copy operations.
    ITEM_NAMES myDefinition;
    MOB_NAMES myMobType;  // for a corpse, the creature it came from
    MATERIAL_NAMES myMaterial;
    POS myPos;  // invalid while carried
    int myCount;
    int myTimer;  // turns left, -1 = never expires
    int myUID;
    int myMark;
    bool myIsBroken;
    bool myIsEquipped;

private:
    ITEM(const ITEM &) = default;
    ITEM &operator=(const ITEM &) = default;
};
