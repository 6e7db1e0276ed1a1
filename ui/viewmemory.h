#pragma once

// The map view's memory of a saved game, kept in a file of its own beside the save
// (paths_savememory()).  The memory belongs to the interface, not to the world, so the engine's
// save knows nothing of it: the interface writes it once the engine has saved, and reads it when
// the first restart has continued the saved game.  A missing, damaged or mismatched file gives
// an empty memory.  Interface thread only.

#include <string>

// Start-up, before the first restart is posted: reads the file while it surely still lies beside
// the save, in case loading the save moves the save's files away.
void viewmemory_readAtStart();

// After a restart: when it continued the saved game, the view starts from the memory file (the
// file as it is now, else the copy read at start-up); when it built a new world, the file is
// removed.
void viewmemory_afterRestart(bool loaded);

// The exit sequence, after the engine's save: lets the engine publish the world it saved, draws
// it once and writes the view's memory of it.  With no living smith (no save) the file is
// removed instead.  A failed write is told on standard error; the game's save is untouched.
void viewmemory_write();

// The memory file's contents read at start-up (tests).
const std::string &viewmemory_startCopy();
