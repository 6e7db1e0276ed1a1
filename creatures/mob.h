#pragma once

// A MOB is every actor of the world: the avatar (the player's smith), the villagers, the
// adventurers, the orcs, and the forge, which holds the work in progress in its inventory.
// A creature stands on one square of one map and owns the items it carries.  Equipment is not
// a slot: an inventory item with its equipped flag set is in use.
//
// Every creature action returns true when it used the creature's turn.

#include <iosfwd>

#include "creatures/dpdf.h"
#include "creatures/glbdef.h"
#include "support/attr.h"
#include "support/buf.h"
#include "support/grammar.h"
#include "support/ptrlist.h"
#include "world/pos.h"

class ITEM;
class MAP;

class MOB
{
public:
    // Every position invalid, no name, no items, no uid; everything else 0 or false.
    MOB();
    // Forgets itself as its map's avatar, leaves its square and deletes what it carries.
    ~MOB();

    // A new creature of the type with full hit points and mana and a fresh uid; the avatar
    // also gets the smith's kit.
    static MOB *create(MOB_NAMES type);
    // A random creature for populating a room at the given level, or null when no type fits.
    static MOB *createNPC(int level);
    // A full duplicate with the same uid; its items are duplicated too.  The collision fields
    // still name creatures of the source world until movement resolution clears them.
    MOB *copy() const;

    void save(std::ostream &os) const;
    // A new creature, or null when the record is damaged or the stream ends early.
    static MOB *load(std::istream &is);

    // ------------------------------------------------------------ positions
    // Points all four positions at the map; with no map they all become invalid.
    void setMap(MAP *map);
    // Leaves the old square and stands on the new one, without any report.
    void setPos(POS pos);
    // Forgets all four positions without touching any square.
    void clearAllPos();
    POS getPos() const { return myPos; }
    POS getMeditatePos() const { return myMeditatePos; }
    bool isMeditating() const { return myMeditatePos.valid(); }
    MAP *getMap() const { return myPos.map(); }

    // ------------------------------------------------------------ statistics
    MOB_NAMES getDefinition() const { return myDefinition; }
    const MOB_DEF &defn() const { return glb_mobdefs[myDefinition]; }
    bool hasFlag(MOBFLAG_NAMES flag) const { return (defn().flags & flag) != 0; }
    bool hasFlag(MOBFLAG2_NAMES flag) const { return (defn().flags2 & flag) != 0; }
    int getUID() const { return myUID; }
    int getHP() const { return myHP; }
    int getMaxHP() const { return defn().maxhp; }
    int getMP() const { return myMP; }
    int getMaxMP() const { return defn().maxmp; }
    bool isDead() const { return myHP <= 0; }
    bool isSwallowed() const { return myIsSwallowed; }
    void setSwallowed(bool swallowed) { myIsSwallowed = swallowed; }
    STRATEGY_STATE getStrategy() const { return myStrategy; }
    void setStrategy(STRATEGY_STATE strategy) { myStrategy = strategy; }
    int getFleeHP() const { return myFleeHP; }
    void setFleeHP(int hp) { myFleeHP = hp; }
    int getKills() const { return myKills; }
    void addKills(int kills) { myKills += kills; }
    bool isWaiting() const { return myIsWaiting; }
    void setWaiting(bool waiting) { myIsWaiting = waiting; }
    void setName(BUF name) { myName = name; }

    // Capped at the maximum.
    void gainHP(int n);
    void gainMP(int n);
    // The count of the first gold stack, 0 without one.
    int getGold() const;
    // n may be negative, but never more than the gold carried: callers check first.
    void gainGold(int n);
    int getIngots(MATERIAL_NAMES material) const;
    // The row's AI, except that villagers flee by the adventurers' plan during the invasion.
    AI_NAMES getAI() const;
    VERB_PERSON getPerson() const;
    bool isAvatar() const;
    // The forge is a thing, not a person: it never moves, never takes sides and never hears.
    bool isForge() const { return myDefinition == MOBTYPE_FORGE; }

    // ------------------------------------------------------------ inventory
    const PTRLIST<ITEM *> &getInventory() const { return myInventory; }
    // Takes ownership; the item may merge into a stack already carried and be deleted.
    void addItem(ITEM *item);
    // Gives up ownership without deleting the item.
    void removeItem(ITEM *item, bool silent = false);
    // A carried item that has become alike to another stack (taken off, repaired) joins it, as
    // the stacking rule of addItem says; the item is then deleted.  Returns the stack it is now
    // part of (the item itself when none takes it).
    ITEM *restackItem(ITEM *item);
    // Deletes every timed or status item.
    void loseTempItems();
    // Creates one of the type, adds it, and returns the first carried item of the type.
    ITEM *giftItem(ITEM_NAMES type);
    bool hasItem(ITEM_NAMES type) const;
    ITEM *lookupItem(ITEM_NAMES type) const;
    ITEM *getItemFromId(int uid) const;
    ITEM *lookupWeapon() const;
    ITEM *lookupArmour() const;
    ITEM *lookupWand() const;
    ITEM *lookupRing() const;
    // Something an adventurer would sell.
    bool hasSurplusItems() const;
    // Re-chooses the best weapon, ranged item and armour; the avatar keeps its own choice.
    void updateEquippedItems();
    // Which of two items a creature prefers (a is its own or the current one, b the other);
    // either may be null.
    static ITEM *aiLikeMoreWeapon(ITEM *a, ITEM *b);
    static ITEM *aiLikeMoreArmour(ITEM *a, ITEM *b);
    static ITEM *aiLikeMoreWand(ITEM *a, ITEM *b);

    // ------------------------------------------------------------ names and looks
    // "you" for the avatar, else the personal name, else the row name.
    BUF getName() const;
    void getLook(unsigned char &glyph, ATTR_NAMES &attr) const;
    // What examining the creature shows.
    BUF getLongDescription() const;
    // Whether this creature counts other as a friend; not symmetric in every case.
    bool isFriends(const MOB *other) const;

    // ------------------------------------------------------------ the forge's work
    // The piece in a forge: the one being made while a job runs, else the first finished piece
    // waiting to be taken; null for an empty forge and for every other creature.
    ITEM *getForgeWork() const;
    // World turns from turn `now` (the next the world plays) until the forge's job is done, as
    // its upkeep counts the job down; -1 while no job runs, and for a wrecked forge or one off
    // the map, which takes no upkeep turns.
    int getForgeTurnsLeft(int now) const;
    // How the forge's work stands, in the status line's turns: "working: an iron sword, 412
    // turns left", "an iron sword waits inside"; empty for an empty forge.
    BUF getForgeState() const;

    // ------------------------------------------------------------ reports and display events
    // Formats the message with this creature as %S, but only when the avatar can see it.
    void formatAndReport(const char *format);
    void formatAndReport(const char *format, const char *text);
    void formatAndReport(const char *format, MOB *object);
    void formatAndReport(const char *format, ITEM *object);
    // True when this creature is the avatar or stands where the avatar sees.
    bool isSeenByAvatar() const;
    // Speech over the creature's head; nothing when it is on no map.
    void doShout(const char *text);
    void doEmote(const char *text);
    // Any display event following the creature; type is a bit set of EVENTTYPE_NAMES.
    void postEvent(int type, unsigned char glyph, ATTR_NAMES attr, const char *text);

    // ------------------------------------------------------------ movement resolution hooks
    void setCollisionTarget(MOB *target);
    void clearCollision();
    MOB *getCollisionTarget() const { return myCollisionTarget; }

    // -- actions (creatures/mob_actions.cpp) --
    bool canMove(POS pos, bool checkMob) const;
    bool canMoveDir(int dx, int dy, bool checkMob) const;
    bool actionBump(int dx, int dy);
    bool actionWalk(int dx, int dy);
    void move(POS dest, bool keepAngle);
    void meditateMove(POS dest);
    void reportSquare(POS pos);
    bool actionRotate(int turns);
    bool actionClimb();
    bool actionSearch(bool silent);
    void searchOffset(int dx, int dy, bool silent);
    bool actionPickup(ITEM *item);
    bool actionPickup();
    bool actionDrop(ITEM *item);
    bool actionEat(ITEM *item);
    bool actionQuaff(ITEM *item);
    bool actionBreak(ITEM *item);
    bool actionWear(ITEM *item);
    bool actionMeditate();
    // Takes one object off a carried stack: a single copy with a fresh uid when the stack holds
    // two or more, else the item itself, which leaves the inventory with its lose message.  The
    // caller owns the result.
    ITEM *splitOffOne(ITEM *item);
    // -- end of actions --

    // -- combat (creatures/mob_combat.cpp) --
    DPDF getMeleeDPDF() const;
    int getMeleeDamage() const;
    DPDF getRangedDPDF() const;
    int getRangedRange() const;
    unsigned char getRangedGlyph() const;
    ATTR_NAMES getRangedAttr() const;
    ELEMENT_NAMES getRangedElement() const;
    bool actionMelee(int dx, int dy);
    bool applyDamage(MOB *attacker, int damage, ELEMENT_NAMES element, ATTACKSTYLE_NAMES style);
    bool actionFire(int dx, int dy);
    template <typename OP>
    bool doRangedAttack(int range, int area, int dx, int dy, unsigned char glyph, ATTR_NAMES attr,
                        const char *verb, OP &op);
    bool actionThrow(ITEM *item, int dx, int dy);
    bool actionCast(SPELL_NAMES spell, int dx, int dy);
    // -- end of combat --

    // -- trade and smithing (creatures/mob_trade.cpp) --
    bool actionShop(SHOP_NAMES service, int price, int arg);
    bool actionShopFrom(MOB *other, SHOP_NAMES service, int itemUID, int price);
    bool actionSmelt(MOB *forge, int itemUID);
    bool actionForge(MOB *forge, ITEM_NAMES type, MATERIAL_NAMES material);
    // -- end of trade and smithing --

    // -- speech (creatures/mob_speech.cpp) --
    static const char *getYellMessage(YELL_NAMES kind);
    bool actionYell(YELL_NAMES kind);
    void aiTrySpeaking();
    bool actionChat(int dx, int dy);
    // -- end of speech --

    // -- AI decisions and movement (creatures/ai.cpp) --
    bool aiForcedAction();
    bool aiDoAI();
    bool aiDoAIType(AI_NAMES type);
    bool aiAcquireTarget(MOB *target);
    bool aiAcquireAvatar();
    bool aiStrategy();
    bool aiRetireIfICan(STRATEGY_STATE state);
    bool aiWantsToShop();
    bool aiDoOrc();
    bool aiAvoidDirection(int dx, int dy) const;
    bool aiMoveTo(POS target, bool orthogonal);
    bool aiRandomWalk(bool orthogonal, bool stayInRoom);
    bool aiPathFindTo(POS target, bool avoidMobs);
    bool aiFleeFrom(POS danger);
    bool aiCharge(MOB *target, AI_NAMES style, bool orthogonal);
    bool aiRangeAttack(MOB *target);
    // -- end of AI decisions and movement --

    // The record, in declaration order.
    MOB_NAMES myDefinition;
    BUF myName;  // personal name; empty for unnamed creatures
    POS myPos;
    POS myMeditatePos;  // where its meditating spirit is; invalid when not meditating
    int myNumDeaths;
    PTRLIST<ITEM *> myInventory;  // owned
    POS myTarget;                 // remembered position of its target; invalid when none
    int myFleeCount;              // turns it still flees from the avatar
    int myTurnsSinceFight;
    int myCountdown;
    bool myIsSwallowed;
    bool myHeardYell[NUM_YELLS];
    bool myHeardYellNearby[NUM_YELLS];
    bool myYellAngered;
    bool myUnusedFlag1;  // always false; kept in the save record
    bool myWitnessedDeath;
    bool myUnusedFlag2;  // always false; kept in the save record
    int myHeading;
    POS myHome;  // where a villager returns; set the first time its AI runs
    int myHP;
    int myMP;
    int mySearchRadius;
    int myKills;
    int myUID;
    MOB *myCollisionTarget;      // movement resolution: the creature whose move blocks this one
    PTRLIST<MOB *> myColliders;  // creatures whose collision target this is
    bool mySkipPhase;
    bool myMovePending;
    bool myIsWaiting;  // the avatar waits for the forge
    int myMoveIndex;
    int myFleeHP;  // adventurers leave the cave at or below this
    STRATEGY_STATE myStrategy;

private:
    // Merges the item (carried or not) into the first other carried stack it may join, deletes
    // it and returns that stack; null when none takes it.
    ITEM *mergeIntoStack(ITEM *item);
    // A command's aim is a direction: only the signs of its offsets count.
    static int unitStep(int d) { return (d > 0) - (d < 0); }

    MOB(const MOB &) = delete;
    MOB &operator=(const MOB &) = delete;
};
