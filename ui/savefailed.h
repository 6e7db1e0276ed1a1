#pragma once

// What the player is told when the world cannot be saved at the exit: a question in the window
// (try again, or quit without saving), or, with no window to ask in, a message on standard
// error.  Either way the player learns what is kept of the game.

#include <string>

// Asks in the window; true to try again, false to quit without saving.  A window that is
// closed while it asks answers false.  why is the reason the write failed.
bool savefailed_ask(const std::string &why);

// The lines of the question above the two choices (for tests).
std::string savefailed_text(const std::string &why);

// Tells on standard error that the game ends unsaved and what is kept of it.
void savefailed_report(const std::string &why);
