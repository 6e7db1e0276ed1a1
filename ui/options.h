#pragma once

// The main menu: instructions, back to play, coin pile and screen mode, game type, the hall of
// smiths, quit.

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

// Runs the menu; true when the player chose Quit.
bool optionsMenu();
// Fills glbChooser with the menu's lines, highlights one and sets glbChooserActive.
void buildOptionsMenu(OPTION_NAMES highlight);

// Flips the full-screen setting and switches the console to match.
void options_toggleFullScreen();
