#pragma once

// The end of a game on the screen: when the smith dies, flees over the pass or claims victory,
// the game's chronicle is written, the game enters the hall of smiths, and a summary pop-up
// shows what the game came to, offering the chronicle to read.  The hall can be looked at from
// the options menu.

#include <string>

class MAP;

// The summary ends with this many of the game's last messages.
const int SUMMARY_LASTWORDS = 5;

// The game's last messages as the summary ends with them ("The last words of the log:" and
// the messages, indented), empty when the log told nothing.
std::string summary_lastWords();

// Runs the whole end of the ended world; call it once per game, right after the death, escape
// or victory pop-up and before a new world is built.
void summary_endOfGame(const MAP *world);

// The hall of smiths, from the options menu: the best ended games, the latest in yellow.  Any
// key closes it.  Uses glbChooser.
void summary_showHall();
