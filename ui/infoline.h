#pragma once

// The info line: the top row of the world screen, drawn over the map after the side panels, and
// when its text needs it the left of the row below (up to the status line).  The examine cursor
// and the mouse pointer describe what they point at here.  Only the interface thread uses it.

#include <string>

const int INFOLINE_X = 0;
const int INFOLINE_Y = 0;
const int INFOLINE_WIDTH = 80;
// The room the text may take on the second row, left of the status line and a column apart.
const int INFOLINE_SECONDWIDTH = 54;

// Shows text until it is replaced or cleared.  A text wider than the first row goes on in the
// second, broken at a blank; one wider than both keeps the whole sentences that fit, or else the
// whole words.
void info_set(const std::string &text);
void info_clear();
// The text shown.
const std::string &info_get();
// The text's rows as drawn: one or two.
void info_rows(std::string &first, std::string &second);
// Draws the line when it holds text; part of every frame of the world screen.
void info_draw();
