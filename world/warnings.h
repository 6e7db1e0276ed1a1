#pragma once

// Warnings a player cannot miss, in words a player reads: where things lie as compass
// directions seen from the smith (north is up on his screen), the invasion's notice and the
// first sight of the orcs.  Everything here only reads the world: no random number is drawn
// and nothing is changed, so a warning never alters a game.

#include "support/buf.h"
#include "support/ptrlist.h"
#include "world/pos.h"

class MAP;

// "north", "north-east", ... "north-west" for a step or an offset in a viewer's frame (y grows
// downwards); "here" for (0, 0).
const char *warn_compass(int dx, int dy);

// The offset from `from` to `to` in the frame of the viewer standing at `from`: through the
// room's own squares when both lie in one room, else through the screen of the smith's last
// view.  False when neither tells.
bool warn_offset(POS from, POS to, int &dx, int &dy);

// The square of the tile nearest to `from` (by the longer of the two offsets), invalid when
// the world has none.
POS warn_nearestTile(POS from, TILE_NAMES tile);

// "one", "two", ... "twelve", then digits.
BUF warn_countWord(int n);

// The notice of the invasion as the smith at `smith` reads it: the orcs have come up from the
// cave, how many, from which direction the nearest stairs lie, and the two ways out (to the
// last orc, or over the snowy pass, with its direction).
BUF warn_invasionNotice(POS smith, int orcs);

// "Orcs! Three orcs come into view to the south.": the orcs with these unique ids, as the
// smith at `smith` first sees them; the direction is the nearest one's.
BUF warn_orcsSighted(const MAP *map, POS smith, const PTRLIST<int> &uids);
