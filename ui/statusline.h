#pragma once

// The status line: row 1, columns 55 to 79 of the world screen, above the orc count.  It shows
// the smith's hit points ("HP 37/50", yellow below half, red below a quarter), the turn, and
// while forges work, the world turns left until each job is done; once the game has ended, the
// turn it ended at.  The turn is the one every text of the game names.  Drawn over the map after
// the side panels, as they are.  Only the interface thread uses it.

#include <string>
#include <vector>

class MAP;

const int STATUSLINE_X = 55;
const int STATUSLINE_Y = 1;
const int STATUSLINE_WIDTH = 25;

// World turns, counted from turn `now`, until a forge job timer of `timer` is done (-1 for a
// timer that never ends): the forge's upkeep counts it down in the upkeep turns of the clock.
int status_turnsUntilDone(int now, int timer);

// The fewest turns left among the world's working forges, -1 when none works.
int status_forgeTurnsLeft(MAP *map);

// The turns left of every working forge of the world, soonest first; wrecked forges and those
// without a job are left out.
std::vector<int> status_forgeTurns(MAP *map);

// The line's text for these figures, cut to fit the line: roomy while it fits, then single
// blanks, then "T" for "Turn" and "F" for "Forge".  One forge shows "Forge 120"; two show both,
// "Forges 120,340"; three or more the soonest and how many more, "Forges 120 +2".
std::string status_text(int hp, int maxhp, int turn, const std::vector<int> &forges);

// Once the game has ended (the smith died or fled): "Died at turn 812", "Fled at turn 4410",
// the turn it ended at; else empty.
std::string status_endText(const MAP *map);

// Draws the line for the world's avatar (nothing without one), or the end of a game that has
// ended.
void status_draw(MAP *map);
