#pragma once

// The engine's side of a game being recorded (the format is in game/recording.h).  Lines are
// added to the end of the file as the game goes on and made safe on disk at every hash, save
// and end.  Nothing of a recording is lost while its game goes on: a line that cannot be
// written (a full disk) waits in memory and goes to the file with the next one that can be, at
// the latest when the game is saved; a recording that cannot be continued is kept aside, never
// overwritten.  When its game ends, the recording of the save (korbalund.rec, which goes with
// the save) is kept in the player's folder as korbalund-SEED-TURN.rec.
//
// Every call is the engine thread's.

#include <string>

#include "game/recording.h"

class MAP;

class RECWRITER
{
public:
    RECWRITER();
    ~RECWRITER();
    RECWRITER(const RECWRITER &) = delete;
    RECWRITER &operator=(const RECWRITER &) = delete;

    // Where the games are written; empty writes nothing.
    void setPath(const std::string &path);

    // A new game begins: a fresh recording.
    void beginGame(SEED seed, int type, int turn);
    // A saved game is continued at `turn`: its recording goes on from the place where this
    // world was saved (the last save entry with the loaded world's hash), so that what was
    // played after it and lost in a crash is forgotten.  A recording that cannot go on (missing,
    // damaged, of another game, or without this save in it) is kept aside as NAME.damaged and a
    // new one begins at the save ("begins save").  Returns what the player is to be told of it,
    // empty when there is nothing to tell.
    std::string continueGame(const MAP *world, int turn);

    // The engine carried out a command at `turn`.
    void command(int turn, const COMMAND &cmd);
    // The avatar waits and the world is at `turn`: a pending command ends the wait, and that is
    // recorded.  Returns pending.
    bool stopsWait(int turn, bool pending);
    // Every turn after the heartbeat; every RECORDING_HASHEVERY turns the world's hash, until
    // the game has ended.
    void turnDone(int turn, MAP *world);
    // The game is saved at `turn`; the world's hash is noted and the file made safe on disk.
    void saved(int turn, MAP *world);
    // The game ended at `turn` (the one the ledger and the status line tell), how it ended: the
    // closing entry with the world's hash, and the recording of the save is kept as
    // korbalund-SEED-TURN.rec in the player's folder.  Nothing more of the game is recorded.
    void gameEnded(int turn, LEDGER_END how, MAP *world);
    bool hasEnded() const { return myEnded; }

    // How many lines of the current game wait to be written (0 while writing works).
    size_t waiting() const { return myWaitingLines; }
    // Where the last finished game's recording was kept; empty when it was not.
    const std::string &keptAs() const { return myKept; }

private:
    void add(const RECENTRY &entry, bool sync);
    void addHashed(RECENTRY_KIND kind, int turn, LEDGER_END how, MAP *world);
    bool flush(bool sync);
    // A file written anew: the header, then the entries (lines); with write false it is not
    // written at all (the game goes unrecorded).
    void startFresh(const RECHEADER &header, const std::string &entries, bool write);
    // Goes on with the recording at myPath from its first `cut` bytes (up to the save entry
    // the game goes on from); false, with the problem, when it cannot.
    bool goOn(const RECHEADER &header, long long cut, std::string &problem);
    void closeFile();
    void keepFinished(int turn);
    bool isSaveFile() const;

    std::string myPath;
    int myFd;               // the file being added to; -1 while it is to be written afresh
    RECHEADER myHeader;     // the current game's
    bool myFresh;           // the file is to be written anew: the header, then myWaiting
    std::string myWaiting;  // lines not yet written
    size_t myWaitingLines;
    bool myFailing;  // the last write failed (told once)
    bool myGaveUp;   // too much waited: the game is no longer recorded
    bool myEnded;
    std::string myKept;
};

// Keeps a recording (at path) that cannot be used aside by the save's rule for damaged files,
// named after the recording's own name: NAME.damaged, older ones NAME.damaged.1 ... ten at
// most, the oldest goes.  Returns the name it is kept under, empty when it could not be moved.
std::string recording_keepaside(const std::string &path, const std::string &name);
