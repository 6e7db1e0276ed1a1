#pragma once

// The message history (Ctrl-P): the whole message log in a window that scrolls with the cursor
// keys, Page Up, Page Down, Home, End and the mouse wheel; Escape, Ctrl-P again or a click
// outside it closes it.  Earlier games of the run stand above the divider line of the game being
// played, and the window opens on this game.

#include <string>
#include <vector>

// The log's lines, oldest first: those scrolled off the top, then the rows down to the current.
std::vector<std::string> history_lines();

// The index among history_lines() of the divider line that begins the game being played, -1
// when the history holds no earlier game.
int history_gameStart();

// The first line shown after a scrolling key, for `count` lines in a window of `visible` rows
// that showed from `top`; -1 when the key does not scroll.  Scrolling down goes no further than
// the last page, or than the line `newest` (the game being played) at the top when that is
// further down.
int history_scroll(int key, int top, int count, int visible, int newest = 0);

void history_show();
