#pragma once

// A game's recording: what decides it, so that it can be played again.  The header names the
// seed, the game type, the first turn and the map fragments; then every command the engine
// carried out with the world turn at which it took effect, every wait the player broke off, a
// hash of the world every RECORDING_HASHEVERY turns and one wherever the game was saved.
//
// The file is plain text, one entry a line:
//   korbalund recording 1
//   seed 1234
//   type 0
//   turn 1
//   begins seed            ("begins save" for a game saved before recordings were kept)
//   fragment 0123456789abcdef village_korbalund.map
//   entries
//   c 57 2 1 0 0 0         a command at turn 57: action, then its four arguments
//   s 60                   the player broke off a wait at turn 60
//   h 100 89abcdef01234567 the world's hash at turn 100
//   p 130 0123456789abcdef the game was saved at turn 130, with that hash
//
// The RECORDER is the engine's side: it writes the entries of a game as they happen, or, when
// playing a recording back, hands out its commands and checks every hash against the game.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/engine.h"
#include "world/fragmentset.h"

class MAP;
struct SEEDSTATE;

const int RECORDING_HASHEVERY = 100;

enum RECENTRY_KIND : char
{
    RECENTRY_COMMAND = 'c',
    RECENTRY_STOPWAIT = 's',
    RECENTRY_HASH = 'h',
    RECENTRY_SAVED = 'p',
};

struct RECENTRY
{
    RECENTRY_KIND myKind = RECENTRY_COMMAND;
    int myTurn = 0;
    COMMAND myCommand;
    uint64_t myHash = 0;
};

class RECORDING
{
public:
    uint64_t mySeed = 0;
    int myType = 0;
    int myStartTurn = 1;
    // The game began from a save written before recordings: it cannot be played from its seed.
    bool myBeginsSaved = false;
    std::vector<FRAGMENTFILE> myFragments;
    std::vector<RECENTRY> myEntries;

    // The header's lines, then every entry's.
    std::string text() const;
    std::string headerText() const;
    static std::string entryText(const RECENTRY &entry);

    // Reads a whole recording.  False, with why filled in, for anything damaged or cut short; a
    // last line without its line feed is a cut-short file.
    static bool parse(const std::string &bytes, RECORDING &out, std::string *why);
    static bool read(const char *path, RECORDING &out, std::string *why);
};

// The world's hash: FNV-1a 64 over the bytes its save would hold.  The caller has captured the
// engine thread's generator into the world (SEEDSTATE::capture) when it is the live world.
uint64_t recording_worldhash(const MAP *world);

class RECORDER
{
public:
    RECORDER();
    ~RECORDER();
    RECORDER(const RECORDER &) = delete;
    RECORDER &operator=(const RECORDER &) = delete;

    // -- writing --
    // Where the games are written; empty writes nothing.
    void setPath(const std::string &path) { myPath = path; }
    // A new game begins: a fresh file.
    void beginGame(uint64_t seed, int type, int turn);
    // A saved game is continued: its recording goes on, cut back to the place where this world
    // was saved (the last save entry with the loaded world's hash), so that what was played after
    // it and lost in a crash is forgotten.  When the file is missing or belongs to another game,
    // a new recording begins that says so.
    void continueGame(const MAP *world, int turn);

    // -- both ways --
    // The engine carried out a command.  Playing back, a command from elsewhere is not checked.
    void command(int turn, const COMMAND &cmd);
    // The avatar waits and the world is at `turn`: whether its wait ends now.  Writing, it ends
    // when the player has posted a command (pending), and that is recorded.
    bool stopsWait(int turn, bool pending);
    // Every turn after the heartbeat; every RECORDING_HASHEVERY turns the world's hash.
    void turnDone(int turn, MAP *world);
    // The game is saved at `turn`; the world's hash is noted and the file made safe on disk.
    void saved(int turn, MAP *world);
    // How many entries the current game's recording holds.
    int entries() const { return myWritten; }
    // A copy of the current game's recording, made safely on disk, so that a finished game's
    // recording outlives the next game's.  False (and why) when there is none or it fails.
    bool keepAs(const std::string &path, std::string *why) const;

    // -- playing back --
    void setPlayback(const RECORDING *recording);
    bool isPlayback() const { return myPlayback != nullptr; }
    const RECORDING *playback() const { return myPlayback; }
    // The next recorded command, when the game is at the turn it was given; false at the end of
    // the recording, at a difference, or when the next entry is not a command.
    bool nextCommand(int turn, COMMAND &cmd);
    // Whether the recording still has entries to carry out and the game has not differed.
    bool playing() const;
    // The kind of the next entry to carry out, or 0 when none is left.
    RECENTRY_KIND nextKind() const;
    // Set at the first difference: its turn and what differed.
    bool differs() const { return myDiffers; }
    int differingTurn() const { return myDifferingTurn; }
    const std::string &difference() const { return myDifference; }
    // The first turn the recorded game cannot have reached: the next hash turn after its last
    // entry.
    int endTurn() const;

private:
    void append(const RECENTRY &entry, bool sync);
    void writeFresh(const RECORDING &header, const std::vector<RECENTRY> &entries);
    void closeFile();
    void fail(const std::string &why);
    void differ(int turn, const std::string &what);
    const RECENTRY *peek() const;

    std::string myPath;
    int myFd;
    int myWritten;
    bool myFailed;

    const RECORDING *myPlayback;
    size_t myNext;
    bool myDiffers;
    int myDifferingTurn;
    std::string myDifference;
};
