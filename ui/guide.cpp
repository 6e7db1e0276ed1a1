/*
 * Builds what the help tells of the map: a legend of glyphs in their colours, and a phrase saying
 * which way the nearest forge lies from the waking square. Glyphs come from the mob and tile
 * definition tables, so the legend follows a change made there. The forge phrase is worked out
 * when guide_registerTexts runs, so a different map needs another call.
 */
#include "ui/guide.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "creatures/glbdef.h"
#include "creatures/mob.h"
#include "support/ptrlist.h"
#include "support/text.h"
#include "ui/panel.h"
#include "world/map.h"
#include "world/tiles.h"

namespace
{

// One glyph of the legend as the map draws it, and what it stands for.
struct LEGEND_ENTRY
{
    unsigned char myGlyph;
    ATTR_NAMES myAttr;
    const char *myWords;
};

LEGEND_ENTRY mobEntry(MOB_NAMES type, const char *words)
{
    return {glb_mobdefs[type].glyph, (ATTR_NAMES)glb_mobdefs[type].attr, words};
}

LEGEND_ENTRY tileEntry(TILE_NAMES tile, const char *words)
{
    return {glb_tiledefs[tile].symbol, (ATTR_NAMES)glb_tiledefs[tile].attr, words};
}

// Columns of the legend: three to a line within the help's width.
const int LEGEND_COLUMN = 15;
const int LEGEND_PER_LINE = 3;

std::string legendLine(const LEGEND_ENTRY *entries, int n)
{
    std::string line = "\n  ";
    for (int i = 0; i < n; i++) {
        // Holds the visible characters alone, because the colour marks in line add to its length
        // without taking a column.
        std::string cell(1, (char)entries[i].myGlyph);
        cell += std::string(" ") + entries[i].myWords;
        line += panel_colour(entries[i].myAttr) + std::string(1, (char)entries[i].myGlyph) +
                PANEL_COLOUREND + " " + entries[i].myWords;
        // Pads to the next column: "stairs down" with its glyph and blank is 13 characters, so 2
        // blanks follow. A cell of 15 or more still gets one blank, and the last on a line gets
        // none.
        if (i + 1 < n)
            line += std::string(LEGEND_COLUMN > (int)cell.size() ? LEGEND_COLUMN - cell.size() : 1,
                                ' ');
    }
    return line;
}

}  // namespace

std::string guide_compass(int dx, int dy)
{
    if (!dx && !dy)
        return std::string();
    static const char *const words[8] = {"east", "north-east", "north", "north-west",
                                         "west", "south-west", "south", "south-east"};
    // Eight sectors of 45 degrees around the way's angle, y turned to point north.
    const double eighth = std::atan(1.0);
    // Rows grow downward, so dy is negated: dx 1, dy -1 gives 45 degrees, which is sector 1,
    // north-east.
    double angle = std::atan2(-(double)dy, (double)dx);
    int sector = (int)std::lround(angle / eighth);
    // The angle runs from -180 to 180 degrees and % keeps the sign, so adding 8 brings the index
    // into 0 to 7: straight down is sector -2, which becomes 6, south.
    return words[(sector % 8 + 8) % 8];
}

std::string guide_forgeWhere(MAP *map)
{
    const char *nowhere = "somewhere in the village";
    MOB *avatar = map ? map->getAvatar() : nullptr;
    if (!map || !map->getNumRooms())
        return nowhere;
    // Where the smith wakes: the village's start square, found without a random draw.
    ROOM *village = map->getRoom(0);
    // Negative means not found yet; both loop conditions test sx, so the first match in row order
    // ends the search.
    int sx = -1, sy = -1;
    for (int y = 0; y < village->getHeight() && sx < 0; y++)
        for (int x = 0; x < village->getWidth() && sx < 0; x++)
            if (village->getTile(x, y) == TILE_STARTFLOOR) {
                sx = x;
                sy = y;
            }
    // The avatar's square serves only inside room 0, since the forge offsets below are taken in
    // that room's coordinates.
    if (sx < 0 && avatar && avatar->getPos().valid() && avatar->getPos().roomId() == 0) {
        sx = avatar->getPos().x();
        sy = avatar->getPos().y();
    }
    if (sx < 0)
        return nowhere;
    PTRLIST<MOB *> forges;
    map->getAllMobsOfType(forges, MOBTYPE_FORGE);
    int best = -1, bx = 0, by = 0;
    for (int i = 0; i < forges.entries(); i++) {
        POS at = forges(i)->getPos();
        if (!at.valid() || at.roomId() != 0)
            continue;
        int dx = at.x() - sx, dy = at.y() - sy;
        // Squared distance is enough to compare by; on a tie the earlier forge in the list stays.
        int distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            bx = dx;
            by = dy;
        }
    }
    // Still -1 means no forge was found in room 0. Zero needs its own words, as guide_compass
    // returns an empty string for no offset.
    if (best <= 0)
        return best == 0 ? "right where you wake" : nowhere;
    return "to the " + guide_compass(bx, by) + " of where you wake";
}

std::string guide_legend()
{
    const LEGEND_ENTRY people[] = {
        mobEntry(MOBTYPE_YOU, "you"),
        mobEntry(MOBTYPE_SMITH, "old smith"),
        mobEntry(MOBTYPE_ADVENTURER, "adventurer"),
        mobEntry(MOBTYPE_MERCHANT, "merchant"),
        mobEntry(MOBTYPE_ELDER, "elder"),
        mobEntry(MOBTYPE_HEALER, "healer"),
        mobEntry(MOBTYPE_FLETCHER, "fletcher"),
        mobEntry(MOBTYPE_FARMER, "farmer"),
        mobEntry(MOBTYPE_ORC, "orc"),
    };
    const LEGEND_ENTRY forge[] = {
        mobEntry(MOBTYPE_FORGE, "your forge"),
        {glb_mobdefs[MOBTYPE_FORGE].glyph, ATTR_FIRE, "at work"},
        {glb_mobdefs[MOBTYPE_FORGE].glyph, ATTR_YELLOW, "work waits"},
    };
    const LEGEND_ENTRY places[] = {
        tileEntry(TILE_TABLE, "table"),          tileEntry(TILE_DOWNSTAIRS, "stairs down"),
        tileEntry(TILE_SNOWYPASS, "snowy pass"), tileEntry(TILE_SACREDISLE, "sacred isle"),
        tileEntry(TILE_WATER, "water"),          tileEntry(TILE_BRIDGE, "bridge"),
    };
    std::string text;
    for (const auto &group : {std::make_pair(people, (int)std::size(people)),
                              std::make_pair(forge, (int)std::size(forge)),
                              std::make_pair(places, (int)std::size(places))}) {
        for (int i = 0; i < group.second; i += LEGEND_PER_LINE) {
            // The last line of a group may be short: a group of 7 would give lines of 3, 3 and 1.
            int n = group.second - i < LEGEND_PER_LINE ? group.second - i : LEGEND_PER_LINE;
            text += legendLine(group.first + i, n);
        }
    }
    return text;
}

void guide_registerTexts(MAP *map)
{
    text_registervariable("LEGEND", guide_legend().c_str());
    text_registervariable("FORGEWHERE", guide_forgeWhere(map).c_str());
}
