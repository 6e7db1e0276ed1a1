#pragma once

// A game told from its ledger: the facts and score of its end, the summary shown when it ends,
// and the smith's chronicle, a plain-text file written once per game.  Turns are the game's
// turns, as the status line shows them.  A game that has not ended (a victory being claimed,
// or a game still played) is told as it stands in the world given.

#include <string>

#include "game/hall.h"
#include "support/buf.h"
#include "world/seedstate.h"

class MAP;

// Points of the score (see the README).
const int SCORE_PER_GOLD = 1;
const int SCORE_PER_RETIRED = 100;
const int SCORE_PER_CUSTOMER_ORC = 5;
const int SCORE_PER_SMITH_ORC = 20;

struct CHRONICLE_FACTS
{
    int myEnd = 0;      // LEDGER_END: how the game ended (or LEDGER_END_NONE: it goes on)
    int myEndTurn = 0;  // the turn it ended at (or the turn it is at)
    int myGold = 0;     // the smith's gold at the end
    int myGoldEarned = 0;
    int myCame = 0;              // adventurers who came
    int myServed = 0;            // of them, those who traded with the smith
    int myRetiredCustomers = 0;  // adventurers who bought from the smith and retired
    int myFates[8] = {};         // adventurers by LEDGER_FATE
    int myOrcsByCustomers = 0;
    int myOrcsBySmith = 0;
    int myScore = 0;
};

// gold earned x 1 + retired customers x 100 + orcs they killed x 5 + orcs the smith killed x 20.
int chronicle_score(int goldEarned, int retiredCustomers, int orcsByCustomers, int orcsBySmith);

CHRONICLE_FACTS chronicle_facts(const MAP *world);

// "You died at turn 5234, killed by an orc." and the like.
BUF chronicle_howItEnded(const MAP *world);

// The lines of the end-of-game summary pop-up.
BUF chronicle_summary(const MAP *world);

// The chronicle's lines are at most this long, so it reads well in a terminal.
const int CHRONICLE_WIDTH = 72;

// The whole chronicle, its sentences wrapped to the width (the gold chart and the tally need
// 46 columns).
std::string chronicle_text(const MAP *world, int width = CHRONICLE_WIDTH);

// Today's date as "2026-12-25", local time.
std::string chronicle_today();
// "chronicle-2026-12-25-seed-42.txt" for a known seed, else "chronicle-2026-12-25-game.txt";
// a number after the name keeps later games of the same day apart ("...-game-2.txt").
std::string chronicle_filename(const std::string &date, bool seedKnown, SEED seed, int n);

// The game's line in the hall of smiths, its chronicle kept under the file name given ("-" for
// none).  Not numbered yet.
HALL_ENTRY chronicle_hallEntry(const MAP *world, const std::string &chronicle);

// What the end of a game left on disk.
struct CHRONICLE_KEPT
{
    std::string myChronicle;     // the chronicle's path, or empty when it could not be written
    std::string myChronicleWhy;  // why it could not
    bool myEntered = false;      // the hall of smiths holds the game
    std::string myHallWhy;       // why the hall could not be written
    std::string myHallAside;     // where a damaged hall found on the way was kept, or empty
    int myPlace = -1;            // the game's place in the hall, 0 for the best, or -1
};

// Keeps what an ended game leaves, once and for all: its chronicle, written to a new file in the
// user's folder, then its entry in the hall at hallPath.  A game the hall already holds is
// neither entered nor chronicled again; what is kept is then the hall's.  Failures are told on
// standard error as well.
CHRONICLE_KEPT chronicle_keep(const MAP *world, const std::string &hallPath);

// Writes the chronicle to path crash-safely; false (with why) when it could not be written.
bool chronicle_write(const MAP *world, const std::string &path, std::string *why);
// Writes the chronicle to a new file in the user's folder; its path, or empty (with why).
std::string chronicle_writenew(const MAP *world, std::string *why);
