#pragma once

// The engine's side of a recording played back (the format is in game/recording.h).  The
// recording is read and checked whole first, then read again entry by entry as the game is
// played, so a recording of any length takes little memory.  The engine takes its commands from
// here; every hash, save and end the game reaches is checked against the recording's, and the
// first difference ends the replay.
//
// A recording without a closing entry is played to where it stops.  Version-1 recordings (no
// closing entries) are played as they were then; one whose first hash is not this game's comes
// from an earlier version of the rules, whose worlds hash otherwise: it is played on unchecked,
// as far as its commands still fit.
//
// The engine thread plays; the interface reads the verdict once the engine says the replay has
// finished (ENGINE::replayFinished).

#include <string>

#include "game/recording.h"

class MAP;

enum REPLAY_NAMES
{
    REPLAY_PLAYING,   // entries are left to carry out
    REPLAY_SAMEGAME,  // a version-1 recording carried out to its last entry, the same game
    REPLAY_ENDED,     // the same game to its end, as the closing entry tells it
    REPLAY_STOPS,     // the same game as far as the recording goes, which is not its end
    REPLAY_DIFFERS,   // the game differs from the recording
    REPLAY_EARLIER,   // from an earlier version of the rules: played unchecked
    NUM_REPLAYS
};

class REPLAYER
{
public:
    REPLAYER();
    REPLAYER(const REPLAYER &) = delete;
    REPLAYER &operator=(const REPLAYER &) = delete;

    // Reads and checks the whole recording, then readies it to be played.  False, with why,
    // for one that cannot be played: unreadable, damaged, or begun at a saved game.
    bool open(const std::string &path, std::string *why);
    const RECHEADER &header() const { return myReader.header(); }

    // -- the engine thread's --
    // Whether entries are left to carry out (and the game has not differed).
    bool playing() const;
    // The kind of the next entry to carry out, or 0 when none is left.
    RECENTRY_KIND nextKind() const;
    // The next recorded command, when the game is at the turn it was given; false at the end of
    // the recording, at a difference, or when the next entry is no command.  A closing entry of
    // a victory is carried out here: the game must stand won at its turn.
    bool nextCommand(int turn, MAP *world, COMMAND &cmd);
    // The avatar waits and the world is at `turn`: whether the recorded player broke it off now.
    bool stopsWait(int turn);
    // Every turn after the heartbeat: every RECORDING_HASHEVERY turns the hash is checked.
    void turnDone(int turn, MAP *world);
    // The recording's save at `turn`: the world's hash is checked.
    void saved(int turn, MAP *world);
    // The game being played ended (died or fled) at `turn`: so must the recording's.
    void gameEnded(int turn, LEDGER_END how, MAP *world);
    // The first turn the recorded game cannot have reached: the next hash turn after its last
    // entry.  A replay past its last entry goes no further.
    int endTurn() const;
    // The replay goes no further; the game stands at `turn`.
    void stop(int turn);

    // -- the verdict, once the replay has finished --
    REPLAY_NAMES verdict() const { return myVerdict; }
    // The turn the verdict speaks of: the difference's, the end's, where the replay stopped.
    int verdictTurn() const { return myVerdictTurn; }
    // What differed; for an earlier version's recording, where its hashes stopped agreeing.
    const std::string &difference() const { return myDifference; }
    LEDGER_END ending() const { return myEnding; }
    // Whether this is the recording of the game being played on the save right now (the save's
    // own recording while a game holds the save's lock): one that stops is then no fault.
    bool ofGameInPlay() const;
    // The verdict in words ("same game", "the game differs at turn 300: ...").
    std::string verdictText(bool gameInPlay) const;
    // Whether the verdict confirms the recording: the same game, as far as it could go.
    bool confirms(bool gameInPlay) const;

private:
    void advance();
    const RECENTRY *peek() const;
    void differ(int turn, const std::string &what);
    void finish(REPLAY_NAMES verdict, int turn);
    // Checks a hash the recording holds (a hash or a save entry) against the world's.
    void checkHash(int turn, const RECENTRY &entry, uint64_t hash, const char *what);
    // The next entry must be of this kind at this turn (else the game differs: `missing`), and
    // its hash the world's (else it differs: `what` is ...).
    void checkEntry(RECENTRY_KIND kind, int turn, MAP *world, const char *missing,
                    const char *what);

    std::string myPath;
    RECREADER myReader;
    long long myLength;  // the bytes checked when opened: the replay reads no further
    int myLastTurn;      // of the last entry
    RECENTRY myNext;
    bool myHasNext;
    bool myChecked;     // a hash has agreed
    bool myUnchecked;   // an earlier version's recording: hashes are not checked
    int myEarlierTurn;  // where its first hash disagreed
    REPLAY_NAMES myVerdict;
    int myVerdictTurn;
    std::string myDifference;
    LEDGER_END myEnding;
};
