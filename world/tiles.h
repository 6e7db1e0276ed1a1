#pragma once

// The world's definition tables: what each tile is, the traps hidden in the floor and the kinds
// of room a fragment can be built into.

#include "creatures/glbdef.h"
#include "support/attr.h"
#include "support/rand.h"

// Bits of a room square's flag byte.
enum MAPFLAG_NAMES
{
    MAPFLAG_NONE = 0x00,
    MAPFLAG_FOV = 0x01,
    MAPFLAG_ONSCREEN = 0x02,
    MAPFLAG_PORTAL = 0x04,
    MAPFLAG_TRAP = 0x08,
    MAPFLAG_ALL = 0x0f
};

// Bits of a tile's flag byte.
enum TILEFLAG_NAMES
{
    TILEFLAG_NONE = 0x00,
    TILEFLAG_PASSABLE = 0x01,
    TILEFLAG_TRANSPARENT = 0x02,
    TILEFLAG_SOLID = 0x04,
    TILEFLAG_DIGGABLE = 0x08,
    TILEFLAG_ROOMCOLOR = 0x10,
    TILEFLAG_NOTEWORTHY = 0x20,
    TILEFLAG_NEARTRANSPARENT = 0x40,
    TILEFLAG_AVOID = 0x80
};

// The order is the save file's: tile codes are stored as these numbers.
enum TILE_NAMES
{
    TILE_INVALID,
    TILE_NONE,
    TILE_KOBOLDSTATUE,
    TILE_ALTAR,
    TILE_FLOOR,
    TILE_CHAIR,
    TILE_TABLE,
    TILE_DOWNSTAIRS,
    TILE_STARTFLOOR,
    TILE_SNOW,
    TILE_PATH,
    TILE_GRASS,
    TILE_SACREDISLE,
    TILE_FIELD,
    TILE_DEADFIELD,
    TILE_COOKINGFIRE,
    TILE_WALL,
    TILE_SOLIDWALL,
    TILE_WOODENWALL,
    TILE_PORTALWALL,
    TILE_PORTAL,
    TILE_ORANGEPORTAL,
    TILE_BLUEPORTAL,
    TILE_MOUNTAINPROTOPORTAL,
    TILE_PROTOPORTAL,
    TILE_USERPROTOPORTAL,
    TILE_BROKENWALL,
    TILE_DOOR,
    TILE_SECRETDOOR,
    TILE_MOUNTAIN,
    TILE_ICYMOUNTAIN,
    TILE_SNOWYPASS,
    TILE_BRIDGE,
    TILE_WATER,
    TILE_ICE,
    TILE_FOREST,
    TILE_LEAFLESSTREES,
    NUM_TILES
};

struct TILE_DEF
{
    const char *name;
    unsigned char symbol;
    ATTR_NAMES attr;
    unsigned char flags;  // TILEFLAG_NAMES bits
};

extern const TILE_DEF glb_tiledefs[NUM_TILES];

// The tile's flag bits; every code outside the table counts as TILE_INVALID.
int glb_tileflags(int tile);

enum TRAP_NAMES
{
    TRAP_ARROW,
    TRAP_LIGHT,
    TRAP_PIT,
    TRAP_FIRE,
    TRAP_FALLINGROCK,
    TRAP_FALLINGBOULDER,
    TRAP_SPIKEDPIT,
    NUM_TRAPS
};

struct TRAP_DEF
{
    DICE damage;
    const char *name;
    unsigned char symbol;
    ATTR_NAMES attr;
    ELEMENT_NAMES element;
    ITEM_NAMES item;  // given to the victim; ITEM_NONE for none
};

extern const TRAP_DEF glb_trapdefs[NUM_TRAPS];

enum ROOMTYPE_NAMES
{
    ROOMTYPE_X,
    ROOMTYPE_VILLAGE,
    NUM_ROOMTYPES
};

enum ROOMTYPEFLAG_NAMES
{
    ROOMTYPEFLAG_NONE = 0x00,
    ROOMTYPEFLAG_ROTATE = 0x01,
    ROOMTYPEFLAG_PORTALWALLS = 0x02
};

struct ROOMTYPE_DEF
{
    const char *name;  // prefix of the fragment file names of this type
    short depth;
    short numgold;
    short numitems;
    short nummobs;
    unsigned char color[3];
    unsigned char flags;  // ROOMTYPEFLAG_NAMES bits
    const char *items;
};

extern const ROOMTYPE_DEF glb_roomtypedefs[NUM_ROOMTYPES];
