#pragma once

// The end of a game on the screen: when the smith dies, flees over the pass or claims victory,
// the game's chronicle is written, the game enters the hall of smiths, and a summary pop-up
// shows what the game came to, offering the chronicle to read.  The hall can be looked at from
// the options menu.

class MAP;

// Runs the whole end of the ended world; call it once per game, right after the death, escape
// or victory pop-up and before a new world is built.
void summary_endOfGame(const MAP *world);

// The hall of smiths, from the options menu: the best ended games, the latest in yellow.  Any
// key closes it.  Uses glbChooser.
void summary_showHall();
