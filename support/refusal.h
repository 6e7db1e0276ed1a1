#pragma once

// The game's refusals to start (another game on the save, a folder it cannot make, data it
// cannot find): told on standard error, and handed to whatever the interface registered to show
// them where a player who started the game without a terminal looks (a message box).

#include <string>

// Prints the text and a line end on standard error, then hands it to the hook, if any.
void refusal_tell(const std::string &text);

// The interface's way to show a refusal too; null for none.
void refusal_sethook(void (*hook)(const std::string &text));
