#pragma once

// The status line: row 1, columns 55 to 79 of the world screen, above the orc count.  It shows
// the smith's hit points ("HP 37/50", yellow below half, red below a quarter), the turn, and
// while a forge works, the world turns left until its job is done; once the game has ended,
// the turn it ended at.  The turn is the one every text of the game names.  Drawn over the map after
// the side panels, as they are.  Only the interface thread uses it.

#include <string>

class MAP;

const int STATUSLINE_X = 55;
const int STATUSLINE_Y = 1;
const int STATUSLINE_WIDTH = 25;

// World turns, counted from the turn now, until a job timer of `timer` is done.  A forge's
// timer counts down only in the turns of upkeep phases (0 and 2: three turns in five), and the
// job ends in the upkeep turn that finds it at 0.  -1 for a timer that never ends.
int status_turnsUntilDone(int now, int timer);

// The fewest turns left among the world's working forges, -1 when none works.
int status_forgeTurnsLeft(MAP *map);

// The line's text for these figures (forgeLeft -1 when no forge works), cut to fit the line:
// roomy while it fits, then single blanks, then "T" for "Turn" and "F" for "Forge".
std::string status_text(int hp, int maxhp, int turn, int forgeLeft);

// Once the game has ended (the smith died or fled): "Died at turn 812", "Fled at turn 4410",
// the turn it ended at; else empty.
std::string status_endText(const MAP *map);

// Draws the line for the world's avatar (nothing without one), or the end of a game that has
// ended.
void status_draw(MAP *map);
