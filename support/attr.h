#pragma once

// The colour attributes: every colour the game draws in, by name, and the table of their
// background and foreground colours.  The definition tables of tiles, items and creatures name
// their colours here; the console layer (ui/gfxengine) draws cells in them.  Needs no console.

enum ATTR_NAMES
{
    ATTR_NORMAL,
    ATTR_HURT,
    ATTR_GREENBACK,
    ATTR_DARKGREENBACK,
    ATTR_BORDER,
    ATTR_VICTORYBORDER,
    ATTR_GREYBACK,
    ATTR_DARKREDBACK,
    ATTR_PROGRESS,
    ATTR_DEATH,
    ATTR_INVERSE,
    ATTR_INVERSEPROGRESS,
    ATTR_MEDITATE,
    ATTR_BLUEONNAVY,
    ATTR_SKYBLUE,
    ATTR_BLUEPORTAL,
    ATTR_ORANGEPORTAL,
    ATTR_FIRE,
    ATTR_SEARCH,
    ATTR_GOLD,
    ATTR_YELLOW,
    ATTR_SHOUT,
    ATTR_EMOTE,
    ATTR_LIGHTRED,
    ATTR_MAGENTA,
    ATTR_DARKORANGE,
    ATTR_PURPLE,
    ATTR_LAVENDER,
    ATTR_DARKGOLD,
    ATTR_LIGHTGREY,
    ATTR_DARKGREY,
    ATTR_REMEMBERED,
    ATTR_WHITE,
    ATTR_ORANGE,
    ATTR_TAN,
    ATTR_BROWN,
    ATTR_RED,
    ATTR_DARKRED,
    ATTR_GREEN,
    ATTR_GREENONBLUE,
    ATTR_DARKGREEN,
    ATTR_BLUE,
    ATTR_LIGHTBLUE,
    ATTR_DARKCYAN,
    ATTR_CYAN,
    ATTR_TEAL,
    ATTR_SILVER,
    NUM_ATTRS
};

// Bit 0 of an attribute's flags: the foreground is multiplied by the console layer's
// glbPulseVal.
enum ATTRFLAG_NAMES
{
    ATTRFLAG_PULSE = 0x01
};

struct ATTR_DEF
{
    unsigned char bg_r, bg_g, bg_b;
    unsigned char fg_r, fg_g, fg_b;
    unsigned char flags;
};

extern const ATTR_DEF glb_attrdefs[NUM_ATTRS];
