#include "creatures/glbdef.h"

#include <iterator>

#include "support/check.h"

// Column order of ITEM_DEF: name, gain message, lose message, melee verb, ranged verb,
// timer, weight, min level, armour, kill speed, repair, ingots,
// glyph, colour, count, range, ranged 1, ranged 2, area, two spare bytes, ammunition,
// flags, flags 2.
// clang-format off
const ITEM_DEF glb_itemdefs[] = {
    // name, gain, lose, melee, ranged,
    //  timer, weight, minlev, armour, killspd, repair, ingots,
    //  glyph, colour, count, range, r1, r2, area, spare, spare, ammo, flags, flags2
    {"Programming Error", nullptr, nullptr, "hit", "shoot",
     -1, 0, 0, 0, 0, 0, 0,
     '!', ATTR_WHITE, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"corpse", nullptr, nullptr, "hit", "shoot",
     -1, 0, 0, 0, 0, 0, 0,
     '%', ATTR_DARKRED, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"gold coin", nullptr, nullptr, "hit", "shoot",
     -1, 0, 0, 0, 0, 0, 0,
     '$', ATTR_GOLD, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"arrow", nullptr, nullptr, "hit", "shoot",
     -1, 0, 0, 0, 0, 0, 0,
     '/', ATTR_BROWN, 12, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"ingot", nullptr, nullptr, "hit", "shoot",
     -1, 0, 0, 0, 0, 0, 0,
     '*', ATTR_SILVER, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"Working", "%S <ignite>!", "%S <cool> down.", "hit", "shoot",
     50, 0, 0, 0, 0, 0, 0,
     '&', ATTR_FIRE, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_INTRINSIC, ITEMFLAG2_NONE},
    {"Hasted", "%S <speed> up!", "%S <slow> down.", "hit", "shoot",
     50, 0, 0, 0, 0, 0, 0,
     '!', ATTR_GREEN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_INTRINSIC, ITEMFLAG2_NONE},
    {"Blinded", "%S <be> blinded!", "%S can see!", "hit", "shoot",
     10, 0, 0, 0, 0, 0, 0,
     '&', ATTR_CYAN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE,
     ITEMFLAG_INTRINSIC | ITEMFLAG_SINGLESTATUS, ITEMFLAG2_NONE},
    {"Enraged", "%S <be> enraged!", "%S <calm> down.", "hit", "shoot",
     -1, 0, 0, 0, 0, 0, 0,
     '&', ATTR_CYAN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE,
     ITEMFLAG_INTRINSIC | ITEMFLAG_SINGLESTATUS, ITEMFLAG2_NONE},
    {"Poisoned", "%S <be> poisoned!", "%S <be> cured.", "hit", "shoot",
     10, 0, 0, 0, 0, 0, 0,
     '&', ATTR_CYAN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_INTRINSIC, ITEMFLAG2_NONE},
    {"Sick", "%S <fall> sick.", "%S <get> well.", "hit", "shoot",
     -1, 0, 0, 0, 0, 0, 0,
     '&', ATTR_CYAN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE,
     ITEMFLAG_INTRINSIC | ITEMFLAG_SINGLESTATUS, ITEMFLAG2_NONE},
    {"Slow", "%r muscles slow.", "%S <regain> normal movement.", "hit", "shoot",
     4, 0, 0, 0, 0, 0, 0,
     '&', ATTR_CYAN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE,
     ITEMFLAG_INTRINSIC | ITEMFLAG_SINGLESTATUS, ITEMFLAG2_NONE},
    {"Invulnerability", "%S <become> invulnerable.", "%S <feel> vulnerable.", "hit", "shoot",
     50, 0, 0, 0, 0, 0, 0,
     '&', ATTR_CYAN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_INTRINSIC, ITEMFLAG2_NONE},
    {"smith hammer", nullptr, nullptr, "hit", "shoot",
     -1, 0, 0, 0, 50, 0, 0,
     '(', ATTR_SILVER, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"knife", nullptr, nullptr, "hit", "shoot",
     -1, 0, 0, 0, 50, 0, 1,
     '(', ATTR_SILVER, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"sword", nullptr, nullptr, "hit", "shoot",
     -1, 100, 2, 0, 100, 20, 2,
     '(', ATTR_CYAN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"broadsword", nullptr, nullptr, "hit", "shoot",
     -1, 100, 2, 0, 150, 20, 4,
     '(', ATTR_CYAN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"warhammer", nullptr, nullptr, "hit", "shoot",
     -1, 100, 0, 0, 200, 150, 8,
     '(', ATTR_DARKGREY, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"clothes", nullptr, nullptr, "hit", "shoot",
     -1, 0, 0, 1, 0, 0, 0,
     '[', ATTR_WHITE, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"ringmail", nullptr, nullptr, "hit", "shoot",
     -1, 100, 3, 75, 0, 35, 1,
     '[', ATTR_DARKGREY, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"chainmail", nullptr, nullptr, "hit", "shoot",
     -1, 100, 3, 100, 0, 50, 2,
     '[', ATTR_LIGHTGREY, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"breastplate", nullptr, nullptr, "hit", "shoot",
     -1, 100, 4, 150, 0, 75, 4,
     '[', ATTR_WHITE, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"platemail", nullptr, nullptr, "hit", "shoot",
     -1, 100, 4, 200, 0, 100, 8,
     '[', ATTR_CYAN, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
    {"full plate", nullptr, nullptr, "hit", "shoot",
     -1, 100, 5, 300, 0, 200, 16,
     '[', ATTR_TEAL, 1, 0, 0, 0, 1, '*', 29, ITEM_NONE, ITEMFLAG_NONE, ITEMFLAG2_NONE},
};
// clang-format on
static_assert(std::size(glb_itemdefs) == NUM_ITEMS, "one item row per ITEM_NAMES");

// name, power, ingot price, index, colour
// clang-format off
const MATERIAL_DEF glb_materialdefs[] = {
    {"base", 50, 1, MATERIAL_BASE, ATTR_LIGHTGREY},
    {"copper", 100, 5, MATERIAL_COPPER, ATTR_RED},
    {"iron", 150, 10, MATERIAL_IRON, ATTR_TEAL},
    {"bronze", 200, 25, MATERIAL_BRONZE, ATTR_ORANGE},
    {"steel", 250, 50, MATERIAL_STEEL, ATTR_CYAN},
    {"titanium", 350, 150, MATERIAL_TITANIUM, ATTR_WHITE},
};
// clang-format on
static_assert(std::size(glb_materialdefs) == NUM_MATERIALS, "one material row per MATERIAL_NAMES");

// name
// clang-format off
const ELEMENT_DEF glb_elementdefs[] = {
    {"none"},
    {"physical"},
    {"poison"},
    {"fire"},
    {"cold"},
    {"acid"},
    {"light"},
};
// clang-format on
static_assert(std::size(glb_elementdefs) == NUM_ELEMENTS, "one element row per ELEMENT_NAMES");

// name
// clang-format off
const POTION_DEF glb_potiondefs[] = {
    {"water"},
};
// clang-format on
static_assert(std::size(glb_potiondefs) == NUM_POTIONS, "one potion row per POTION_NAMES");

// name, resistance, deflection, resisted element
// clang-format off
const RING_DEF glb_ringdefs[] = {
    {"plain ring", 0, 0, ELEMENT_NONE},
};
// clang-format on
static_assert(std::size(glb_ringdefs) == NUM_RINGS, "one ring row per RING_NAMES");

// name, mana cost, two spare bytes
// clang-format off
const SPELL_DEF glb_spelldefs[] = {
    {"none", 0, 0, 0},
};
// clang-format on
static_assert(std::size(glb_spelldefs) == NUM_SPELLS, "one spell row per SPELL_NAMES");

// Column order of MOB_DEF: name, natural weapon, attack verb, melee dice, ranged weapon,
// ranged verb, ranged dice, glyph, colour, melee hit %, inflicted status, melee element,
// ranged range, ranged glyph, ranged hit %, ranged colour, ranged element, max hp, max mp,
// min level, weight, AI, sight, flags, flags 2.
// clang-format off
const MOB_DEF glb_mobdefs[] = {
    // name, weapon, verb, melee dice, ranged weapon, ranged verb, ranged dice,
    //  glyph, colour, hit%, status, element, rrange, rglyph, rhit%, rcolour, relement,
    //  hp, mp, minlev, weight, ai, sight, flags, flags2
    {"program error", "claw", "thwack", {0, 0, 1}, "none", "pierce", {0, 0, 0},
     '!', ATTR_WHITE, 75, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     1, 0, 0, 0, AI_NONE, 100, MOBFLAG_NONE, MOBFLAG2_NONE},
    {"You", "hammer", "club", {1, 5, 0}, "none", "pierce", {0, 0, 0},
     0x40, ATTR_CYAN, 50, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     25, 0, 0, 100, AI_NONE, 100, MOBFLAG_CIVILISED, MOBFLAG2_NONE},
    {"adventurer", "fists", "punch", {0, 0, 1}, "none", "pierce", {0, 0, 0},
     0x40, ATTR_WHITE, 50, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     50, 0, 0, 100, AI_STRATEGY, 100, MOBFLAG_CIVILISED, MOBFLAG2_NONE},
    // The villagers go by their trades' letters, so the village can be read at a glance; the
    // smith, the old smith and the adventurers are people of the at sign.
    {"fletcher", "knife", "stab", {1, 3, 0}, "none", "pierce", {0, 0, 0},
     'F', ATTR_TAN, 50, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     25, 0, 0, 100, AI_VILLAGER, 100, MOBFLAG_CIVILISED, MOBFLAG2_NONE},
    {"elder", "staff", "crush", {1, 4, 0}, "none", "pierce", {0, 0, 0},
     'E', ATTR_DARKGREEN, 50, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     25, 0, 0, 100, AI_VILLAGER, 100, MOBFLAG_CIVILISED, MOBFLAG2_NONE},
    {"healer", "scalpal", "slice", {1, 6, 0}, "none", "pierce", {0, 0, 0},
     'H', ATTR_LIGHTRED, 50, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     25, 0, 0, 100, AI_VILLAGER, 100, MOBFLAG_CIVILISED, MOBFLAG2_NONE},
    {"smith", "hammer", "club", {1, 5, 0}, "none", "pierce", {0, 0, 0},
     0x40, ATTR_CYAN, 50, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     25, 0, 0, 100, AI_VILLAGER, 100, MOBFLAG_CIVILISED, MOBFLAG2_NONE},
    {"merchant", "cudgel", "club", {1, 5, 0}, "none", "pierce", {0, 0, 0},
     'M', ATTR_RED, 50, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     25, 0, 0, 100, AI_STAYHOME, 100, MOBFLAG_CIVILISED, MOBFLAG2_NONE},
    {"farmer", "fists", "claw", {1, 3, 0}, "none", "pierce", {0, 0, 0},
     'p', ATTR_LIGHTGREY, 50, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     25, 0, 0, 100, AI_VILLAGER, 100, MOBFLAG_CIVILISED, MOBFLAG2_NONE},
    // The forge's arch (code page 437's intersection sign) glows orange, unlike any tree.
    {"forge", "claw", "thwack", {0, 0, 1}, "none", "pierce", {0, 0, 0},
     0xEF, ATTR_ORANGE, 75, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     1, 0, 0, 100, AI_STAYHOME, 100, MOBFLAG_CIVILISED, MOBFLAG2_NONE},
    {"orc", "teeth", "bite", {0, 0, 100}, "none", "pierce", {0, 0, 0},
     'O', ATTR_GREEN, 75, ITEM_NONE, ELEMENT_PHYSICAL, 0, '*', 100, ATTR_LIGHTGREY, ELEMENT_PHYSICAL,
     100, 0, 1, 100, AI_ORC, 100, MOBFLAG_FAST, MOBFLAG2_NONE},
};
// clang-format on
static_assert(std::size(glb_mobdefs) == NUM_MOBS, "one creature row per MOB_NAMES");

// name, percentage of maximum hit points at which it leaves the cave
// clang-format off
const BRAVERY_DEF glb_braverydefs[] = {
    {"Craven", 65},
    {"Coward", 62},
    {"Cautious", 60},
    {"Wise", 57},
    {"Careful", 55},
    {"Prudent", 52},
    {"Stalwart", 50},
    {"Ironwill", 47},
    {"Steady", 45},
    {"Rock", 42},
    {"Brave", 40},
    {"Unfazed", 37},
    {"Bold", 35},
    {"Valiant", 32},
    {"Fearless", 30},
    {"Brazen", 27},
    {"Reckless", 25},
    {"Fey", 22},
    {"Berserk", 20},
};
// clang-format on
static_assert(std::size(glb_braverydefs) == NUM_BRAVERIES, "one bravery row per BRAVERY_NAMES");

const ITEM_DEF &glb_itemdef(ITEM_NAMES item)
{
    KB_ASSERT(item >= ITEM_NONE && item < NUM_ITEMS);
    return glb_itemdefs[item];
}

const MATERIAL_DEF &glb_materialdef(MATERIAL_NAMES material)
{
    KB_ASSERT(material >= MATERIAL_BASE && material < NUM_MATERIALS);
    return glb_materialdefs[material];
}

const MOB_DEF &glb_mobdef(MOB_NAMES mob)
{
    KB_ASSERT(mob >= MOBTYPE_NONE && mob < NUM_MOBS);
    return glb_mobdefs[mob];
}
