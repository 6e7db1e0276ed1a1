/*
 * Holds the constant tables that describe tiles, traps and room types, and answers flag queries
 * for a tile code. Each table is indexed directly by its enum, so a row's position is its
 * identity, and the tile order is also the one saved games rely on. The static asserts compare
 * only the number of rows with the enum's count; two swapped rows would still compile, which is
 * why the tile rows carry their enum name at the end. Flag tests on a tile code can go through the
 * lookup function, which bounds the code first, whereas indexing a table directly has no such
 * check.
 */
#include "world/tiles.h"

namespace
{
// One-letter aliases keep the tile rows readable and stay private to this source file. They must
// remain compile-time constants: P | T | S has type int, and brace initialisation accepts it for
// an unsigned char field only because the compiler can see that the value, 7, fits.
const unsigned char P = TILEFLAG_PASSABLE;
const unsigned char T = TILEFLAG_TRANSPARENT;
// Solid does not mean impassable: floor and water both carry this bit, and what separates them is
// P. The row of TILE_INVALID is the only one without it.
const unsigned char S = TILEFLAG_SOLID;
const unsigned char D = TILEFLAG_DIGGABLE;
// Combined with S and D in the ordinary wall row: 0x04 | 0x08 | 0x10 = 0x1c. TILE_SOLIDWALL has
// the same look and name but lacks D.
const unsigned char R = TILEFLAG_ROOMCOLOR;
const unsigned char N = TILEFLAG_NOTEWORTHY;
// Set only for the forest, which in turn lacks T, so a test for T alone treats forest as opaque.
const unsigned char A = TILEFLAG_NEARTRANSPARENT;
// The eighth and last bit of the flag byte. A further tile flag would need a wider field in
// TILE_DEF.
const unsigned char V = TILEFLAG_AVOID;
}  // namespace

// clang-format off
const TILE_DEF glb_tiledefs[] = {
    // name, symbol, attr, flags
    {"wall", '#', ATTR_BROWN, 0},                                    // TILE_INVALID
    {"none", '&', ATTR_LIGHTGREY, P | T | S},                       // TILE_NONE
    {"large kobold statue", 'K', ATTR_RED, P | T | S | N},          // TILE_KOBOLDSTATUE
    {"blood-stained stone altar", '_', ATTR_RED, P | T | S | N},    // TILE_ALTAR
    {"floor", '.', ATTR_LIGHTGREY, P | T | S},                      // TILE_FLOOR
    {"wooden chair", 'h', ATTR_BROWN, P | T | S | N},               // TILE_CHAIR
    {"wooden table", 0xE3, ATTR_TAN, T | S | N},                    // TILE_TABLE, a pi: not an orc
    {"downstairs", '>', ATTR_WHITE, P | T | S | N},                 // TILE_DOWNSTAIRS
    {"floor", '.', ATTR_LIGHTGREY, P | T | S},                      // TILE_STARTFLOOR
    {"snow-covered ground", '.', ATTR_WHITE, P | T | S},            // TILE_SNOW
    {"path", '.', ATTR_BROWN, P | T | S},                           // TILE_PATH
    {"grass", '.', ATTR_GREEN, P | T | S},                          // TILE_GRASS
    {"sacred isle", '^', ATTR_GREENONBLUE, P | T | S},              // TILE_SACREDISLE
    {"field", '"', ATTR_BROWN, P | T | S},                          // TILE_FIELD
    {"frost-killed field", '"', ATTR_DARKGREY, P | T | S},          // TILE_DEADFIELD
    {"cooking fire", '&', ATTR_FIRE, T | S | N},                    // TILE_COOKINGFIRE
    {"wall", '#', ATTR_LIGHTGREY, S | D | R},                       // TILE_WALL
    {"wall", '#', ATTR_LIGHTGREY, S | R},                           // TILE_SOLIDWALL
    {"wooden wall", '#', ATTR_BROWN, S | D | R},                    // TILE_WOODENWALL
    {"wall", '#', ATTR_BROWN, S},                                   // TILE_PORTALWALL
    {"portal", '*', ATTR_MAGENTA, P | T | S},                       // TILE_PORTAL
    {"orange portal", '*', ATTR_ORANGEPORTAL, P | T | S},           // TILE_ORANGEPORTAL
    {"blue portal", '*', ATTR_BLUEPORTAL, P | T | S},               // TILE_BLUEPORTAL
    {"mountain", '^', ATTR_LIGHTGREY, S},                           // TILE_MOUNTAINPROTOPORTAL
    {"wall", '#', ATTR_LIGHTGREY, S | R},                           // TILE_PROTOPORTAL
    {"mountain", '^', ATTR_LIGHTGREY, S},                           // TILE_USERPROTOPORTAL
    {"broken wall", '%', ATTR_LIGHTGREY, S | D | R},                // TILE_BROKENWALL
    {"door", '+', ATTR_BROWN, P | S | N},                           // TILE_DOOR
    {"wall", '#', ATTR_WHITE, S},                                   // TILE_SECRETDOOR
    {"mountain", '^', ATTR_LIGHTGREY, S},                           // TILE_MOUNTAIN
    {"icy mountain", '^', ATTR_WHITE, S},                           // TILE_ICYMOUNTAIN
    {"snowy pass", 'W', ATTR_WHITE, P | T | S},                     // TILE_SNOWYPASS
    {"bridge", '=', ATTR_BROWN, P | T | S | N},                     // TILE_BRIDGE
    {"water", '~', ATTR_BLUE, T | S},                               // TILE_WATER
    {"ice", '~', ATTR_CYAN, P | T | S | V},                         // TILE_ICE
    {"forest", '&', ATTR_DARKGREEN, P | S | A},                     // TILE_FOREST
    {"leafless trees", '&', ATTR_DARKGREY, P | T | S},              // TILE_LEAFLESSTREES
};
// clang-format on
static_assert(sizeof(glb_tiledefs) / sizeof(glb_tiledefs[0]) == NUM_TILES,
              "one tile row per TILE_NAMES value");

// Takes a plain int so that a code can be checked before it is used as an index.
int glb_tileflags(int tile)
{
    // NUM_TILES itself is already one past the last row, hence >=. A bad code becomes row 0, whose
    // flags are 0, so it tests as neither passable, transparent nor diggable.
    if (tile < 0 || tile >= NUM_TILES)
        tile = TILE_INVALID;
    // The unsigned byte widens to 0 to 255 and never turns negative, even with the top bit set:
    // ice gives 0x01 | 0x02 | 0x04 | 0x80 = 0x87, or 135.
    return glb_tiledefs[tile].flags;
}

// clang-format off
const TRAP_DEF glb_trapdefs[] = {
    // damage, name, symbol, attr, element, item
    {{1, 2, 0}, "arrow trap", '/', ATTR_BROWN, ELEMENT_PHYSICAL, ITEM_ARROW},
    {{0, 0, 0}, "light trap", '^', ATTR_YELLOW, ELEMENT_LIGHT, ITEM_BLINDED},
    {{1, 2, 0}, "pit trap", '^', ATTR_LIGHTGREY, ELEMENT_PHYSICAL, ITEM_NONE},
    {{1, 3, 0}, "fire trap", '&', ATTR_FIRE, ELEMENT_FIRE, ITEM_NONE},
    {{1, 2, 0}, "falling rock trap", '*', ATTR_LIGHTGREY, ELEMENT_PHYSICAL, ITEM_NONE},
    {{1, 2, 0}, "falling boulder trap", '0', ATTR_LIGHTGREY, ELEMENT_PHYSICAL, ITEM_NONE},
    {{1, 3, 0}, "spiked pit trap", '^', ATTR_CYAN, ELEMENT_PHYSICAL, ITEM_NONE},
};
// clang-format on
static_assert(sizeof(glb_trapdefs) / sizeof(glb_trapdefs[0]) == NUM_TRAPS,
              "one trap row per TRAP_NAMES value");

// clang-format off
const ROOMTYPE_DEF glb_roomtypedefs[] = {
    // name, depth, numgold, numitems, nummobs, color, flags, items
    {"x", 0, 1, 1, 3, {192, 192, 192}, ROOMTYPEFLAG_ROTATE | ROOMTYPEFLAG_PORTALWALLS, ""},
    {"village", 0, 0, 0, 0, {192, 192, 192}, ROOMTYPEFLAG_NONE, ""},
};
// clang-format on
static_assert(sizeof(glb_roomtypedefs) / sizeof(glb_roomtypedefs[0]) == NUM_ROOMTYPES,
              "one room type row per ROOMTYPE_NAMES value");
