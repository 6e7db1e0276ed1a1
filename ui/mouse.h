#pragma once

// What the mouse does on the world screen: over a square of the map the pointer describes it on
// the info line, as examining would.  The menus and pop-ups read the mouse themselves.

#include <string>

class PANEL;

// The description of the map square under screen cell (sx, sy) in the last frame drawn, as
// examining gives it; empty off the map view, where the smith does not see, and when blind.
std::string mouse_describeCell(int sx, int sy);

// The pointer is over cell (sx, sy), (-1, -1) when it left the console: the info line
// describes the square, or is cleared off the map.
void mouse_pointAt(int sx, int sy);

// Whether cell (sx, sy) lies on the panel or its border.
bool mouse_onPanel(const PANEL *panel, int sx, int sy);
