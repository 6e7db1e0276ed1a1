#pragma once

// The hall of smiths: the best ended games by score, kept as a small text file in the user's
// folder.  Every game that ends is numbered; the hall remembers the number of the latest one so
// the screen can pick it out.  Each game is held once: a game the hall already holds is not
// entered again.

#include <cstdint>
#include <string>
#include <vector>

#include "support/ptrlist.h"

struct HALL_ENTRY
{
    int myGame = 0;  // number of the game among all recorded
    int myScore = 0;
    int myGoldEarned = 0;
    int myGold = 0;        // at the end
    int myRetired = 0;     // adventurers equipped by the smith who retired
    int myOrcsByThem = 0;  // orcs killed by adventurers with the smith's work
    int myOrcsBySmith = 0;
    int myStart = -1;        // the turn it began at (-1: not known, an entry of the first version)
    int myTurns = 0;         // the turn it ended at (entries of earlier versions: the turns
                             // played, one fewer for a game begun at turn 1)
    int myType = 0;          // DIFFICULTY_NAMES
    int myEnd = 0;           // LEDGER_END: died, fled or victory
    bool myHasSeed = false;  // the seed it began from, when known, so it can be played again
    uint64_t mySeed = 0;
    std::string myDate;       // "2026-12-25"
    std::string myChronicle;  // file name of its chronicle in the user's folder, or "-"
};

class HALL
{
public:
    static constexpr int SIZE = 20;
    // Games are numbered up to this; the hall's count of games is at most one more.  A hall
    // whose count reaches it numbers its games afresh, in their order (see add).
    static constexpr int MAXGAME = 2147483646;

    // Reads the file's text; false (with why) when it is damaged, leaving the hall empty.
    bool parse(const std::string &text, std::string *why);
    // The file's text.  Every number in it is inside the bounds parse accepts, so the hall reads
    // back as it was written.
    std::string format() const;

    // The place of the game the hall holds that is the same game as entry (the same known seed,
    // type, start and end turn, the same end and score), or -1.
    int find(const HALL_ENTRY &entry) const;
    // Enters an ended game: it is numbered after every game before it and becomes the latest,
    // placed by its score (an equal score ranks after the older game) and the hall trimmed to
    // SIZE.  A game the hall already holds only becomes the latest again.  Its place, 0 for the
    // best, or -1 when it did not make the hall.
    int add(HALL_ENTRY entry);

    int entries() const { return myEntries.entries(); }
    HALL_ENTRY entry(int idx) const { return myEntries(idx); }
    // The number and score of the latest game entered (0 when none), and its place or -1.
    int latestGame() const { return myLatest; }
    int latestScore() const { return myLatestScore; }
    int latestPlace() const;

private:
    PTRLIST<HALL_ENTRY> myEntries;
    int myNext = 1;
    int myLatest = 0;
    int myLatestScore = 0;
};

// The hall as the screen shows it: a line of column names and one line per game, best first,
// each column as wide as its widest value.  No line is longer than width (at least 71): when
// the games' numbers are too wide for all the columns, the details of the score go first.
struct HALL_TABLE
{
    std::string myHeader;
    std::vector<std::string> myLines;
};
HALL_TABLE hall_table(const HALL &hall, int width);

// Reads the hall at path.  A missing file is an empty hall.  A damaged one is kept aside under a
// new name (given in aside), reported on standard error, and the hall starts empty.  False only
// when a damaged file could not be moved aside, so that nothing may be written over it.
bool hall_load(const std::string &path, HALL &hall, std::string *aside = nullptr);
// Writes the hall crash-safely; false (with why) when it could not be written.
bool hall_save(const std::string &path, const HALL &hall, std::string *why);
// Loads the hall, enters the game and writes the hall back; place is the game's as HALL::add
// gives it, aside the name a damaged hall was kept as (as hall_load).  False (with why) when the
// hall could not be written.
bool hall_record(const std::string &path, const HALL_ENTRY &entry, int &place, std::string *why,
                 std::string *aside = nullptr);
