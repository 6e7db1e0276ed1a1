#pragma once

// The definition tables of creatures and items: one constant row per enumerator, indexed by the
// enumeration.  Behaviour is driven by their columns and flag bits, so a new kind of sword or
// villager is a new row here, not new code.
//
// NOTE: the numeric values of every enumeration below are written into the save file.  Changing
// their order breaks saves; appending before the NUM_ count does not.

#include "support/attr.h"
#include "support/rand.h"

// ---------------------------------------------------------------- items

enum ITEM_NAMES
{
    ITEM_NONE,
    ITEM_CORPSE,
    ITEM_GOLD,
    ITEM_ARROW,
    ITEM_INGOT,
    ITEM_WORKING,
    ITEM_HASTED,
    ITEM_BLINDED,
    ITEM_ENRAGED,
    ITEM_POISONED,
    ITEM_SICK,
    ITEM_SLOW,
    ITEM_INVULNERABLE,
    ITEM_SMITHHAMMER,
    ITEM_KNIFE,
    ITEM_SWORD,
    ITEM_BROADSWORD,
    ITEM_WARHAMMER,
    ITEM_CLOTHES,
    ITEM_RINGMAIL,
    ITEM_CHAINMAIL,
    ITEM_BREASTPLATE,
    ITEM_PLATEMAIL,
    ITEM_FULLPLATE,
    NUM_ITEMS
};

// Bits of the item row's flags byte.
enum ITEMFLAG_NAMES
{
    ITEMFLAG_NONE = 0x00,
    // A status marker: never dropped, destroyed at death, lost with the temporary items.
    ITEMFLAG_INTRINSIC = 0x01,
    // A blow inflicting this status does not add it again while the victim carries it.
    ITEMFLAG_SINGLESTATUS = 0x02,
    ITEMFLAG_FOOD = 0x04,
    ITEMFLAG_POTION = 0x08,
    ITEMFLAG_RING = 0x10,
    ITEMFLAG_NOSTACK = 0x40,
    ITEMFLAG_STARTBROKEN = 0x80
};

// Bits of the item row's second flags byte.
enum ITEMFLAG2_NAMES
{
    ITEMFLAG2_NONE = 0x00,
    // Picking up a second one discards it.
    ITEMFLAG_CARRYONE = 0x01
};

struct ITEM_DEF
{
    const char *name;
    const char *gainmsg;  // reported with %S = the receiver; null for none
    const char *losemsg;  // reported with %S = the loser; null for none
    const char *meleeverb;
    const char *rangeverb;
    short timer;        // -1: never expires
    short weight;       // weight in random generation
    short minlevel;     // takes part in random generation from this level on
    short armour;       // non-zero makes the type armour
    short killspeed;    // non-zero makes the type a melee weapon
    short repairprice;  // gold to repair a broken one
    short ingots;       // ingots to forge one, ingots from melting one
    unsigned char glyph;
    unsigned char attr;   // ATTR_NAMES of base-material items
    unsigned char count;  // stack size of a new item
    unsigned char range;
    unsigned char ranged1;
    unsigned char ranged2;
    unsigned char area;
    unsigned char spareglyph;
    unsigned char spareattr;
    unsigned char ammo;    // ITEM_NAMES of the ammunition, 0 for none
    unsigned char flags;   // ITEMFLAG_NAMES bits
    unsigned char flags2;  // ITEMFLAG2_NAMES bits
};

extern const ITEM_DEF glb_itemdefs[];

// ---------------------------------------------------------------- materials

enum MATERIAL_NAMES
{
    MATERIAL_BASE,
    MATERIAL_COPPER,
    MATERIAL_IRON,
    MATERIAL_BRONZE,
    MATERIAL_STEEL,
    MATERIAL_TITANIUM,
    NUM_MATERIALS
};

struct MATERIAL_DEF
{
    const char *name;
    short power;       // percentage applied to armour, kill speed and crafting time
    short ingotprice;  // gold per ingot at the merchant
    unsigned char index;
    unsigned char attr;  // ATTR_NAMES replacing the item's colour unless base
};

extern const MATERIAL_DEF glb_materialdefs[];

// ---------------------------------------------------------------- elements

enum ELEMENT_NAMES
{
    ELEMENT_NONE,
    ELEMENT_PHYSICAL,
    ELEMENT_POISON,
    ELEMENT_FIRE,
    ELEMENT_COLD,
    ELEMENT_ACID,
    ELEMENT_LIGHT,
    NUM_ELEMENTS
};

struct ELEMENT_DEF
{
    const char *name;
};

extern const ELEMENT_DEF glb_elementdefs[];

// ---------------------------------------------------------------- magic classes

// Potion and ring kinds an item type may be identified as; only the mundane kind exists.
enum POTION_NAMES
{
    POTION_WATER,
    NUM_POTIONS
};

struct POTION_DEF
{
    const char *name;
};

extern const POTION_DEF glb_potiondefs[];

enum RING_NAMES
{
    RING_PLAIN,
    NUM_RINGS
};

struct RING_DEF
{
    const char *name;
    short resist;           // added to armour against its element; negative: vulnerable
    short deflect;          // added to armour against missiles
    unsigned char element;  // ELEMENT_NAMES resisted
};

extern const RING_DEF glb_ringdefs[];

enum SPELL_NAMES
{
    SPELL_NONE,
    NUM_SPELLS
};

struct SPELL_DEF
{
    const char *name;
    unsigned char mana;
    unsigned char spare1;
    unsigned char spare2;
};

extern const SPELL_DEF glb_spelldefs[];

// ---------------------------------------------------------------- creatures

enum MOB_NAMES
{
    MOBTYPE_NONE,
    MOBTYPE_YOU,
    MOBTYPE_ADVENTURER,
    MOBTYPE_FLETCHER,
    MOBTYPE_ELDER,
    MOBTYPE_HEALER,
    MOBTYPE_SMITH,
    MOBTYPE_MERCHANT,
    MOBTYPE_FARMER,
    MOBTYPE_FORGE,
    MOBTYPE_ORC,
    NUM_MOBS
};

// Bits of the creature row's flags byte.
enum MOBFLAG_NAMES
{
    MOBFLAG_NONE = 0x00,
    // The village's side: friendship, "body" corpses, panic during the invasion, orc prey.
    MOBFLAG_CIVILISED = 0x01,
    MOBFLAG_RANGED = 0x02,
    MOBFLAG_SLOW = 0x04,
    MOBFLAG_FAST = 0x08,
    MOBFLAG_DRAINLIFE = 0x10,
    MOBFLAG_REGENERATE = 0x40,
    MOBFLAG_FLY = 0x80
};

// Bits of the creature row's second flags byte.
enum MOBFLAG2_NAMES
{
    MOBFLAG2_NONE = 0x00,
    MOBFLAG_DIG = 0x01,
    MOBFLAG_SWALLOW = 0x02,
    MOBFLAG_BREED = 0x04,
    MOBFLAG_STEAL = 0x08,
    MOBFLAG_LEAP = 0x10
};

// The kinds of computer control.  Values 3 to 11 belong to no row and have no behaviour, but
// keep their numbers.
enum AI_NAMES
{
    AI_NONE,
    AI_STAYHOME,
    AI_VILLAGER,
    AI_CHARGE,
    AI_RAT,
    AI_STRAIGHTLINE,
    AI_KILLPATH,
    AI_ORTHOCHARGE,
    AI_FLANK,
    AI_RANGED,
    AI_COWARD,
    AI_MOUSE,
    AI_STRATEGY,
    AI_ORC,
    NUM_AI
};

// An adventurer's plan; a new creature starts in STRATEGY_DESCEND.
enum STRATEGY_STATE
{
    STRATEGY_DESCEND,
    STRATEGY_RETURNED,
    STRATEGY_SELL,
    STRATEGY_HEAL,
    STRATEGY_BUY,
    STRATEGY_DONESHOPPING,
    STRATEGY_LEAVE,
    NUM_STRATEGIES
};

// Kinds of yell every creature may hear; only the murderer yell is raised in play.
enum YELL_NAMES
{
    YELL_KEEPOUT,
    YELL_MURDERER,
    YELL_INVADER,
    YELL_KILL,
    YELL_HUNT,
    YELL_SIGHTED,
    YELL_LOCATED,
    YELL_TAUNT,
    YELL_VICTORY,
    YELL_ARCHERS,
    NUM_YELLS
};

// How harm arrives; internal harm ignores armour.
enum ATTACKSTYLE_NAMES
{
    ATTACKSTYLE_MELEE,
    ATTACKSTYLE_RANGED,
    ATTACKSTYLE_INTERNAL,
    NUM_ATTACKSTYLES
};

struct MOB_DEF
{
    const char *name;
    const char *naturalweapon;
    const char *attackverb;  // verb of an unarmed blow
    DICE meleedice;
    const char *rangedweapon;
    const char *rangedverb;
    DICE rangeddice;
    unsigned char glyph;
    unsigned char attr;          // ATTR_NAMES
    unsigned char meleechance;   // percent
    unsigned char meleestatus;   // ITEM_NAMES given to whoever it hits, 0 for none
    unsigned char meleeelement;  // ELEMENT_NAMES of unarmed blows
    unsigned char rangedrange;
    unsigned char rangedglyph;
    unsigned char rangedchance;  // percent
    unsigned char rangedattr;    // ATTR_NAMES of its missile
    unsigned char rangedelement;
    unsigned char maxhp;
    unsigned char maxmp;
    unsigned char minlevel;  // random population creates it from this level on; 0 never
    unsigned char weight;    // weight in random population
    unsigned char ai;        // AI_NAMES
    unsigned char sight;     // farthest distance at which it notices a target
    unsigned char flags;     // MOBFLAG_NAMES bits
    unsigned char flags2;    // MOBFLAG2_NAMES bits
};

extern const MOB_DEF glb_mobdefs[];

// ---------------------------------------------------------------- bravery

// How soon an adventurer turns back: it leaves the cave at percent of its maximum hit points.
enum BRAVERY_NAMES
{
    BRAVERY_CRAVEN,
    BRAVERY_COWARD,
    BRAVERY_CAUTIOUS,
    BRAVERY_WISE,
    BRAVERY_CAREFUL,
    BRAVERY_PRUDENT,
    BRAVERY_STALWART,
    BRAVERY_IRONWILL,
    BRAVERY_STEADY,
    BRAVERY_ROCK,
    BRAVERY_BRAVE,
    BRAVERY_UNFAZED,
    BRAVERY_BOLD,
    BRAVERY_VALIANT,
    BRAVERY_FEARLESS,
    BRAVERY_BRAZEN,
    BRAVERY_RECKLESS,
    BRAVERY_FEY,
    BRAVERY_BERSERK,
    NUM_BRAVERIES
};

struct BRAVERY_DEF
{
    const char *name;
    int percent;
};

extern const BRAVERY_DEF glb_braverydefs[];

// ---------------------------------------------------------------- row lookups

// The row of a type; the type must be one of the enumeration's values.
const ITEM_DEF &glb_itemdef(ITEM_NAMES item);
const MATERIAL_DEF &glb_materialdef(MATERIAL_NAMES material);
const MOB_DEF &glb_mobdef(MOB_NAMES mob);

// -- shops and gossip (creatures/glbdef_shops.cpp) --
// The service number arrives in a command from the interface; the fixed underlying type lets
// any number be held and checked.
enum SHOP_NAMES : int
{
    SHOP_NONE,
    SHOP_REST,
    SHOP_REPAIR,
    SHOP_BUYITEM,
    SHOP_GOSSIP,
    SHOP_IDENTIFY,
    SHOP_BUYINGOTS,
    SHOP_BUYFORGE,
    SHOP_CURE,
    SHOP_FORGE,
    SHOP_SMELT,
    SHOP_SELLTOADVENTURER,
    SHOP_BUYFROMADVENTURER,
    SHOP_DONE,
    NUM_SHOPS
};

// Bit 0: a transaction with another creature (MOB::actionShopFrom).
extern const unsigned char glb_shopdefs[];

enum GOSSIP_NAMES
{
    GOSSIP_INTRO,
    GOSSIP_MEDITATE,
    GOSSIP_EQUIP,
    NUM_GOSSIPS
};

struct GOSSIP_DEF
{
    const char *name;  // key in the text database section "gossip"
};

extern const GOSSIP_DEF glb_gossipdefs[];
// -- end of shops and gossip --
