#pragma once

// What the help and the welcome tell of the village as the screen shows it: the map's legend,
// drawn in the glyphs and colours the map uses, and where the smith's forge stands.  The texts
// reach them as the text variables LEGEND and FORGEWHERE.  Only the interface thread uses it.

#include <string>

class MAP;

// The compass word for a way of dx columns east and dy rows south: "east", "north-east",
// "north", ... "south-east"; empty for no way at all.
std::string guide_compass(int dx, int dy);

// "to the west of where you wake": from the village's start square (where the smith wakes; his
// own square when the village has none) to the nearest forge; "somewhere in the village" when
// no forge stands in it.
std::string guide_forgeWhere(MAP *map);

// The legend of the map, a few lines of glyphs each named, with colour marks (ui/panel.h) in
// the colours the map draws them in; each line begins with a line break, so that the legend
// follows the text it is put after.
std::string guide_legend();

// Sets LEGEND, and FORGEWHERE for the world (which may be null: no world yet).
void guide_registerTexts(MAP *map);
