#pragma once

// Where every file the game reads or writes lives; no other code builds a path.  (The names a
// file takes by rule on its way, the temporary while it is written and its damaged copies, come
// from fileio, and a save's set-aside copy from savefiles, each from the path given here.)
//
// Two layouts:
//  - the working-folder layout, used by the tests, the tools and a game that runs from its build
//    tree (never an installed one) in a folder whose parent holds text.txt and rooms/: data in
//    "../text.txt" and "../rooms" (or --data), the save (and the files that belong to it) in the
//    working folder, the settings in "../korbalund.cfg";
//  - the player's layout, everywhere else: data from --data, from the installed share folder
//    beside the program (share/games/korbalund or share/korbalund), or from the build tree; the
//    save in the user's folder; the settings in $XDG_CONFIG_HOME/korbalund/korbalund.cfg (or in
//    the --user folder).
// The user's folder (--user, else $XDG_DATA_HOME/korbalund) holds chronicles, the hall of smiths
// and the player's own villages in both layouts.

#include <cstdint>
#include <string>
#include <vector>

struct PATHS_OPTIONS
{
    std::string myExe;      // the program's own path; empty: /proc/self/exe
    std::string myUserDir;  // --user DIR, empty when not given
    std::string myDataDir;  // --data DIR, empty when not given
};

// Chooses the layout for a run of the game and makes the folders it writes into (owner only).
// False (with why filled in) when no folder holds the data or a folder the game needs cannot be
// made.  Without a call every path is the
// working-folder layout and the user's folder follows the environment.
bool paths_init(const PATHS_OPTIONS &options, std::string *why = nullptr);
// Back to the working-folder layout (for tests).
void paths_reset();
bool paths_workinglayout();

std::string paths_text();           // the text database
std::string paths_rooms();          // the shipped map fragments' folder
std::string paths_config();         // the settings
std::string paths_save();           // the saved game
std::string paths_savememory();     // the map view's memory of the saved game
std::string paths_saverecording();  // the saved game's recording
std::string paths_savelock();       // held while a game runs on the save
// The files that belong to a save and move with it (the save itself first).
std::vector<std::string> paths_savefiles();

std::string paths_userdir();    // the user's folder (made on first use, owner only)
std::string paths_userrooms();  // the player's own villages
std::string paths_userfile(const std::string &name);  // a file in the user's folder
std::string paths_hall();                             // the hall of smiths, in the user's folder
// A chronicle's file name (in the user's folder): "chronicle-DATE-seed-S.txt" for a game of a
// known seed, "chronicle-DATE-game.txt" for one whose seed is not known, with "-N" before
// ".txt" for the N-th of the day and name (N > 1).
std::string paths_chroniclename(const std::string &date, bool seedKnown, uint64_t seed, int n);
// Where a finished game's recording is kept: "korbalund-SEED-TURN.rec" in the user's folder,
// named after the game's seed and the turn it ended at.
std::string paths_keptrecording(uint64_t seed, int endTurn);

// An XDG base folder from the variable's value (null when unset), the home folder and the
// default below home: only an absolute value counts.  Empty without a value and a home.
std::string paths_xdgdir(const char *xdgvalue, const char *home, const char *fallback);
