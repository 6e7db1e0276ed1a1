#pragma once

// Shared set-up for tests that play the game: the shipped data, a private folder for save files,
// and a plain arena world in which creatures can be placed by hand.

#include <cstdint>
#include <string>

#include "creatures/glbdef.h"
#include "world/pos.h"
#include "world/simulator.h"

class MAP;
class MOB;
class PANEL;

// Loads the map fragments and the text database once per test program ("../rooms" and
// "../text.txt" from the folder the tests run in).
void testgame_loadData();

// While it lives, a fresh private folder beside the test folder, so the files of concurrently
// running tests never meet; at its end the folder goes with everything in it (read-only parts
// too).  By default it is the working folder meanwhile (and the save files are forgotten on
// entering and leaving), so "../rooms" and "../text.txt" still resolve to the shipped data;
// TESTGAME_FOLDER::STAY leaves the working folder as it is.
class TESTGAME_FOLDER
{
public:
    enum WHERE
    {
        ENTER,
        STAY
    };

    explicit TESTGAME_FOLDER(WHERE where = ENTER);
    ~TESTGAME_FOLDER();
    TESTGAME_FOLDER(const TESTGAME_FOLDER &) = delete;
    TESTGAME_FOLDER &operator=(const TESTGAME_FOLDER &) = delete;

    // The folder's absolute path, and the path of a file (or folder) in it.
    const std::string &path() const { return myPath; }
    std::string file(const std::string &name) const { return myPath + "/" + name; }

    bool saveExists() const;

private:
    bool myEntered;
    std::string myOld;
    std::string myPath;
};

// A new world of the game type with its avatar.  The caller owns it (delete it when done).
MAP *testgame_newWorld(DIFFICULTY_NAMES difficulty = DIFFICULTY_NORMAL);

// A new world whose first room is emptied into an arena: floor everywhere inside a wall
// border, no items, and no creatures but the avatar, which stands at (1, 1).  Distance-map
// caches are forgotten.
MAP *testgame_newArena();

// Gives a world built by a test the seed of a game: saved and continued, it goes on from that
// seed's generator, as a game begun from it would.  A world saved without one is taken for a
// save from before seeds were kept, which goes on from a fresh seed drawn from the clock, so
// every run of the test would play another game.
void testgame_giveSeed(MAP *map, uint64_t seed);

// The square (x, y) of the world's first room.
POS testgame_square(MAP *map, int x, int y);

// A creature of the type placed on the square.
MOB *testgame_place(MAP *map, MOB_NAMES type, int x, int y);

// Sets the tile of the square (x, y) of the first room.
void testgame_setTile(MAP *map, int x, int y, TILE_NAMES tile);

// Whether the text appears in the panel's history or on its screen.  Blanks are ignored, so a
// sentence wrapped over two lines is still found.
bool testgame_logContains(const PANEL *log, const char *text);
