#pragma once

// The main menu: instructions, back to play, coin pile and screen mode, game type, a new game
// from a seed or from today's date, the hall of smiths, quit.

#include <cstdint>
#include <ctime>

#include "support/buf.h"

class MAP;

enum OPTION_NAMES
{
    OPTION_INSTRUCTIONS,
    OPTION_PLAY,
    OPTION_TOGGLECOINS,
    OPTION_TOGGLEFULLSCREEN,
    OPTION_GAMETYPE,
    OPTION_SEED,
    OPTION_TODAY,
    OPTION_HALL,
    OPTION_QUIT,
    NUM_OPTIONS
};

struct OPTION_DEF
{
    const char *name;
};

extern const OPTION_DEF glb_optiondefs[NUM_OPTIONS];

// How the menu was left.
enum OPTIONS_RESULT
{
    OPTIONS_PLAY,     // Play
    OPTIONS_LEAVE,    // Escape (or the window closed)
    OPTIONS_NEWGAME,  // a new game was started from a seed and welcomed: it is the one on screen
    OPTIONS_QUIT
};

// Runs the menu, opening on the highlighted line.  The lines are lettered, and a letter acts on
// its line at once.
OPTIONS_RESULT options_run(OPTION_NAMES highlight = OPTION_INSTRUCTIONS);
// The same; true when the player chose Quit.
bool optionsMenu(OPTION_NAMES highlight = OPTION_INSTRUCTIONS);
// Fills glbChooser with the menu's lines, highlights one and sets glbChooserActive.
void buildOptionsMenu(OPTION_NAMES highlight);

// The game type menu's line for a game type: how fast orcs breed, how many invade, and the
// gold with which adventurers retire, from the game type table.
BUF options_gameTypeLine(int difficulty);

// Asks "Really start a new game? (y/n)" while a game is going (a living smith); true when the
// answer is "y", or when there is no game to lose.
bool options_confirmNewGame();

// Flips the full-screen setting and switches the console to match.
void options_toggleFullScreen();

// The seed a world's game began from; false when it is not known (a game continued from a save
// older than seeds).
bool options_gameSeed(const MAP *world, uint64_t &seed);

// Today's village: the seed of the UTC date of `now` written as YYYYMMDD (20261225), the same
// for every player that day.
uint64_t options_todaysSeed(std::time_t now);
