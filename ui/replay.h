#pragma once

// Watching a recorded game in the window: the engine plays the recording back while the player
// looks on.  Space pauses, "+" and "-" change the speed, "." steps one turn, Escape leaves.
// Nothing the player does changes the game, and a replay never touches the player's save, lock,
// recording or settings.

#include <string>

#include "game/replayer.h"

// The whole replay program, from opening the window to leaving it.  Returns the exit status:
// 0, or 1 when the recording cannot be played (the reason on standard error).
int replay_main(const std::string &path);

// The replay's speeds, in turns a second.
const int REPLAY_SPEEDS[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
const int NUM_REPLAY_SPEEDS = sizeof(REPLAY_SPEEDS) / sizeof(REPLAY_SPEEDS[0]);

// What the info line says about a replay: while it plays (verdict REPLAY_PLAYING) the turn
// and the speed, once it has finished the verdict (at verdictTurn, ending as it ended; a
// recording that stops where the game on the save is being played is gameInPlay's).
std::string replay_statusline(int turn, int speed, bool paused, REPLAY_NAMES verdict,
                              int verdictTurn, LEDGER_END ending, bool gameInPlay);
