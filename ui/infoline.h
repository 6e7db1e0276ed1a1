#pragma once

// The info line: row 0, columns 20 to 79 of the world screen, drawn over the map's top row after
// the side panels.  The examine cursor and the mouse pointer describe what they point at here.
// Only the interface thread uses it.

#include <string>

const int INFOLINE_X = 20;
const int INFOLINE_Y = 0;
const int INFOLINE_WIDTH = 60;

// Shows text (cut to the line's width) until it is replaced or cleared.
void info_set(const std::string &text);
void info_clear();
const std::string &info_get();
// Draws the line when it holds text; part of every frame of the world screen.
void info_draw();
