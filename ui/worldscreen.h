#pragma once

// The game screen: one complete frame of map view, message log, side panels, coin fire,
// overlays and whatever menu or pop-up is open, painted from the world the engine published
// last.  Every loop of the interface thread paints one frame per pass.

#include <string>
#include <vector>

class MAP;
class MOB;
class ITEM;

// The coin pile: the bottom left corner beside the message log, below the map view.  Its coins
// pile up within these rows and never above them.
const int COINPILE_X = 0;
const int COINPILE_Y = 41;
const int COINPILE_WIDTH = 20;
const int COINPILE_HEIGHT = 9;

// glbChooser is drawn over the world while this is set.
extern bool glbChooserActive;
// Screen cell highlighted while the smith meditates, -1 for none.
extern int glbMeditateX, glbMeditateY;
// Screen cell drawn inverted (the examine cursor), -1 for none.
extern int glbInvertX, glbInvertY;

// Paints a frame into the console without flushing; takes a fresh reference to the published
// world into glbMap first.
void redrawWorldNoFlush();
// The same, then flushes the console.
void redrawWorld();
// Called in every frame with the world it paints (or null), before anything is painted, so that
// what the frame tells of the world (the replay's info line) comes from the very world it shows.
// Null calls nothing.
void worldscreen_setFrameHook(void (*hook)(const MAP *world));

// The inventory panel's lines for an item: its capitalised name, with " (worn)" for armour and
// rings the smith has on and " (in hand)" for the weapon he wields, broken at blanks into lines
// of at most `width` columns: "  " before the first, "    " before the others.
std::vector<std::string> worldscreen_itemLines(const ITEM *item, int width);

// While set, the map view of a world whose smith is dead or gone is drawn dimmed: its game has
// ended and the end been told.  The panels, the log and any menu stay bright.
void worldscreen_setEndedDim(bool dim);

// Display order of creatures and items: ascending unique id, that is order of creation.
bool MOBPTR_SORT(MOB *a, MOB *b);
bool ITEMPTR_SORT(ITEM *a, ITEM *b);
