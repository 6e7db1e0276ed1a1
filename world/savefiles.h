#pragma once

// The life of the save on disk.  A loaded game is never lost before a newer save of it is safely
// written: loading does not delete the save but sets its files aside (the save and every file
// that belongs to it, renamed to NAME.playing), and the copy is removed only when the game it
// holds is over (the smith died, fled or won), replaced (another world was started) or saved
// anew.  A run that ends without any of these (a crash, kill -9, a power cut, quitting after a
// failed save) leaves the copy, and the next start brings it back: the game as it was last
// saved.  A save that cannot be read is kept aside with its files by the one rule for damaged
// files (fileio_keepdamaged: NAME.damaged, NAME.damaged.1 ..., the newest without a number, at
// most ten).  Anything that is not a file where a side file belongs (a folder named
// korbalund.mem, say) is kept aside the same way, or else left out: it never stops the save.
//
// One game at a time plays on a save: savefiles_lock() locks the save's folder for the whole run,
// so a copy found set aside always belongs to a run that has ended.
//
// The engine thread loads, saves and ends games; the interface thread asks what is kept.  All
// calls are safe from either thread.

#include <string>

#include "support/fileio.h"

enum SAVELOCK_RESULT
{
    SAVELOCK_HELD,  // this run holds the lock until it ends
    SAVELOCK_BUSY,  // another game holds it
    SAVELOCK_NONE,  // no lock could be made (a folder the game may not write); play goes on
};

// Takes the lock on the save for the rest of the run (a second call keeps the first): the save's
// folder itself, and the lock file beside the save that games of earlier versions lock.  Once
// held, the temporaries of writes that a killed run left unfinished are removed.  why tells the
// player what went wrong for the two other results.
SAVELOCK_RESULT savefiles_lock(std::string *why = nullptr);

// Where a file of the save is kept while its game is played, and where the n-th newest
// damaged copy goes (n = 0: "NAME.damaged", else "NAME.damaged.n").
std::string savefiles_asidepath(const std::string &path);
std::string savefiles_damagedpath(const std::string &path, int n);
const int SAVEFILES_MAXDAMAGED = FILEIO_MAXDAMAGED;

// Whether the save or any of its files, at their names or set aside, is on disk.
bool savefiles_anyexist();

// -- the loader's steps (MAP::load) --
// Before the save is read: when no game of this run is set aside, the save is missing and a copy
// set aside by an earlier run is there, the copy comes back under the save's names.  True when
// it did.
bool savefiles_restore();
// The save just read (of that turn) is good and becomes the running game: its files are set
// aside, replacing any older copy.  When that fails (a folder the player may not write) the
// save stays in place, and the player is told.
void savefiles_setaside(int turn = -1);
// The save could not be read (unreadable true) or is damaged: it and its files are kept aside
// as the newest damaged copy, with a message on standard error.
void savefiles_keepdamaged(const char *why, bool unreadable);

// A new save of the running game (of that turn) is on disk: the copy set aside goes.
void savefiles_saved(int turn = -1);
// The running game is over or replaced: whatever this run kept of it goes.
void savefiles_gameover();

// Whether a copy of the running game is set aside (it continues at the next start when the
// game cannot be saved now).
bool savefiles_holding();

// What stays on disk of the running game if it cannot be saved now: nothing, its copy set
// aside, or its save in place (one that could not be set aside, or written during this run);
// turn is the turn that save holds (-1 when not known).  Either save is where the next start
// continues.
enum SAVEKEPT_NAMES
{
    SAVEKEPT_NOTHING,
    SAVEKEPT_ASIDE,
    SAVEKEPT_SAVE,
    NUM_SAVEKEPTS
};
SAVEKEPT_NAMES savefiles_kept(int *turn = nullptr);
// Where a file of the save (one of paths_savefiles()) is now: its set-aside copy while this
// run plays the game it belongs to, else the path itself.  For readers of the files that come
// with the save, which read them after the save has been loaded.
std::string savefiles_loadedpath(const std::string &path);

// A message for the player about the save that the last load met (a game brought back, a
// damaged save kept aside), once; empty when there is none.
std::string savefiles_takenotice();

// Forgets what this run holds and lets its lock go, without touching any file (for tests that
// play several runs).
void savefiles_reset();

// Whether a game (this run or another) holds the lock on the save right now, without taking it.
bool savefiles_lockheld();
