#pragma once

// The main menu: instructions, back to play, coin pile and screen mode, game type, the hall of
// smiths, quit.

#include "support/buf.h"

enum OPTION_NAMES
{
    OPTION_INSTRUCTIONS,
    OPTION_PLAY,
    OPTION_TOGGLECOINS,
    OPTION_TOGGLEFULLSCREEN,
    OPTION_GAMETYPE,
    OPTION_HALL,
    OPTION_QUIT,
    NUM_OPTIONS
};

struct OPTION_DEF
{
    const char *name;
};

extern const OPTION_DEF glb_optiondefs[NUM_OPTIONS];

// Runs the menu, opening on the highlighted line; true when the player chose Quit.  The lines
// are lettered, and a letter acts on its line at once.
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
