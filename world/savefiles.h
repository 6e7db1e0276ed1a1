#pragma once

// The life of the save on disk.  A loaded game is never lost before a newer save of it is safely
// written: loading does not delete the save but sets its files aside (the save and every file
// that belongs to it, renamed to NAME.playing), and the copy is removed only when the game it
// holds is over (the smith died, fled or won), replaced (another world was started) or saved
// anew.  A run that ends without any of these (a crash, kill -9, a power cut, quitting after a
// failed save) leaves the copy, and the next start brings it back: the game as it was last
// saved.  A save that cannot be read is kept aside as NAME.damaged, NAME.damaged.1 ... (the
// newest without a number, at most ten).
//
// One game at a time plays on a save: savefiles_lock() holds a lock beside it for the whole run,
// so a copy found set aside always belongs to a run that has ended.
//
// The engine thread loads, saves and ends games; the interface thread asks what is kept.  All
// calls are safe from either thread.

#include <string>

enum SAVELOCK_RESULT
{
    SAVELOCK_HELD,     // this run holds the lock until it ends
    SAVELOCK_BUSY,     // another game holds it
    SAVELOCK_NONE,     // no lock could be made (a folder the game may not write); play goes on
};

// Takes the lock on the save for the rest of the run (a second call keeps the first).  why
// tells the player what went wrong for the two other results.
SAVELOCK_RESULT savefiles_lock(std::string *why = nullptr);

// Where a file of the save is kept while its game is played, and where the n-th newest
// damaged copy goes (n = 0: "NAME.damaged", else "NAME.damaged.n").
std::string savefiles_asidepath(const std::string &path);
std::string savefiles_damagedpath(const std::string &path, int n);
const int SAVEFILES_MAXDAMAGED = 10;

// Whether the save or any of its files, at their names or set aside, is on disk.
bool savefiles_anyexist();

// -- the loader's steps (MAP::load) --
// Before the save is read: when no game of this run is set aside, the save is missing and a copy
// set aside by an earlier run is there, the copy comes back under the save's names.  True when
// it did.
bool savefiles_restore();
// The save just read is good and becomes the running game: its files are set aside, replacing
// any older copy.
void savefiles_setaside();
// The save could not be read (unreadable true) or is damaged: it and its files are kept aside
// as the newest damaged copy, with a message on standard error.
void savefiles_keepdamaged(const char *why, bool unreadable);

// A new save of the running game is on disk: the copy set aside goes.
void savefiles_saved();
// The running game is over or replaced: whatever this run kept of it goes.
void savefiles_gameover();

// Whether a copy of the running game is set aside (it continues at the next start when the
// game cannot be saved now).
bool savefiles_holding();
// Where a file of the save (one of paths_savefiles()) is now: its set-aside copy while this
// run plays the game it belongs to, else the path itself.  For readers of the files that come
// with the save, which read them after the save has been loaded.
std::string savefiles_loadedpath(const std::string &path);

// A message for the player about the save that the last load met (a game brought back, a
// damaged save kept aside), once; empty when there is none.
std::string savefiles_takenotice();

// Forgets what this run holds, without touching any file (for tests that play several runs).
void savefiles_reset();

// Whether a game (this run or another) holds the lock on the save right now, without taking it.
bool savefiles_lockheld();
