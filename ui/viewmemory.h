#pragma once

// What the smith remembers of his world: for every square he has seen in this game, the
// character of its tile, or of the item that lay on top there (creatures are never
// remembered, they move).  The map view draws the remembered squares wherever it shows them,
// and travel plans its way over them.  The memory is the interface's, not the world's: it is
// kept by world square (room, x and y), goes with the game (a new world clears it), and is
// kept in a file of its own beside the save (paths_savememory()); a missing, damaged, older or
// mismatched file gives an empty memory.  The engine's save knows nothing of it.  Interface
// thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "world/pos.h"

class MAP;

// A memory file's contents.  Version 2 keeps a character per square of every room; version
// 1 kept a copy of the screen and is no longer read.
struct MEMORYFILE
{
    static const int VERSION = 2;

    // The world the memory belongs to: its clock, game type, seed and the size of every room.
    int myTurn = 0;
    int myDifficulty = 0;
    uint64_t mySeed = 0;
    std::vector<int> myWidths, myHeights;
    // Per room, width x height characters row by row; 0 where nothing is remembered.
    std::vector<std::string> mySquares;

    // Takes the world's identity and empty rooms of its sizes.
    void describe(const MAP *map);
    // Whether the world is the one the memory belongs to.
    bool belongsTo(const MAP *map) const;
};

// The file's bytes, and back.  Reading is false (with why) for anything but a whole file of
// the current layout; older is set when it is a whole file of an earlier layout, which is no
// damage (an empty memory then).
std::string viewmemory_format(const MEMORYFILE &file);
bool viewmemory_parse(const std::string &data, MEMORYFILE &file, std::string *why = nullptr,
                      bool *older = nullptr);

class MAPMEMORY
{
public:
    MAPMEMORY();

    // Forgets every square; the memory then belongs to no world.
    void clear();

    // The world about to be drawn: another game's world (another id) starts an empty memory,
    // unless a restored file waits that belongs to it.  A restored file is used or dropped by
    // the first world followed after it.
    void follow(const MAP *map);
    int worldId() const { return myWorldId; }

    // Notes every square the smith sees in the world now; blind, only the square at centre.
    void learn(const MAP *map, POS centre, bool blind);
    // The character remembered at the square, 0 for none; squares outside the rooms have none.
    unsigned char recall(POS pos) const;
    bool knows(POS pos) const { return recall(pos) != 0; }
    void note(POS pos, unsigned char symbol);
    // Squares remembered (tests, figures).
    int count() const;

    // The file's contents for the world followed last; empty when none has been followed.
    std::string save(const MAP *map) const;
    // Takes a file's contents to be used by the next world followed.  False (with why) when
    // they are damaged or of another layout; nothing waits then.  older as viewmemory_parse.
    bool restore(const std::string &data, std::string *why = nullptr, bool *older = nullptr);
    bool hasPending() const { return myHasPending; }
    void forgetPending();

private:
    int myWorldId;
    MEMORYFILE myMemory;
    bool myHasPending;
    MEMORYFILE myPending;
};

// Start-up, before the first restart is posted: reads the file while it surely still lies beside
// the save, in case loading the save moves the save's files away.
void viewmemory_readAtStart();

// After a restart: when it continued the saved game, the view starts from the memory file (the
// file as it is now, else the copy read at start-up); when it built a new world, the file is
// removed.
void viewmemory_afterRestart(bool loaded);

// The exit sequence, after the engine's save: lets the engine publish the world it saved, draws
// it once and writes the smith's memory of it.  With no living smith (no save) the file is
// removed instead.  A failed write is told on standard error; the game's save is untouched.
void viewmemory_write();

// The memory file's contents read at start-up (tests).
const std::string &viewmemory_startCopy();
