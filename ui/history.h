#pragma once

// The message history (Ctrl-P): the whole message log in a window that scrolls with the cursor
// keys, Page Up, Page Down, Home, End and the mouse wheel; Escape, Ctrl-P again or a click
// outside it closes it.

#include <string>
#include <vector>

// The log's lines, oldest first: those scrolled off the top, then the rows down to the current.
std::vector<std::string> history_lines();

// The first line shown after a scrolling key, for `count` lines in a window of `visible` rows
// that showed from `top`; -1 when the key does not scroll.
int history_scroll(int key, int top, int count, int visible);

void history_show();
