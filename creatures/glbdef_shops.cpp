// The services a smith can buy or perform, and the elder's gossip topics.

#include "creatures/glbdef.h"

// One flag byte per service.  Bit 0: a trade with another creature, carried out by
// MOB::actionShopFrom rather than MOB::actionShop.
// clang-format off
const unsigned char glb_shopdefs[] = {
    // flags
    0, // SHOP_NONE
    0, // SHOP_REST
    0, // SHOP_REPAIR
    0, // SHOP_BUYITEM
    0, // SHOP_GOSSIP
    0, // SHOP_IDENTIFY
    0, // SHOP_BUYINGOTS
    0, // SHOP_BUYFORGE
    0, // SHOP_CURE
    0, // SHOP_FORGE
    0, // SHOP_SMELT
    1, // SHOP_SELLTOADVENTURER
    1, // SHOP_BUYFROMADVENTURER
    1, // SHOP_DONE
};
// clang-format on
static_assert(sizeof(glb_shopdefs) / sizeof(glb_shopdefs[0]) == NUM_SHOPS, "one row per service");

// Each topic names an entry of the text database section "gossip".
// clang-format off
const GOSSIP_DEF glb_gossipdefs[] = {
    // name
    {"intro"},    // GOSSIP_INTRO
    {"meditate"}, // GOSSIP_MEDITATE
    {"equip"},    // GOSSIP_EQUIP
};
// clang-format on
static_assert(sizeof(glb_gossipdefs) / sizeof(glb_gossipdefs[0]) == NUM_GOSSIPS,
              "one row per topic");
