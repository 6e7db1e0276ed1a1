#pragma once

// A game's recording: what decides it, so that it can be played again.  The header names the
// seed, the game type, the first turn and the map fragments; then every command the engine
// carried out with the world turn at which it took effect, every wait the player broke off, a
// hash of the world every RECORDING_HASHEVERY turns and one wherever the game was saved, and,
// once the game has truly ended, a closing entry.
//
// The file is plain text, one entry a line:
//   korbalund recording 2
//   seed 1234
//   type 0
//   turn 1
//   begins seed            ("begins save": the recording begins at a saved game, whose save
//                          entry comes first; it cannot be played from its seed)
//   fragment 0123456789abcdef village_korbalund.map
//   entries
//   c 57 2 1 0 0 0         a command at turn 57: action, then its four arguments
//   s 60                   the player broke off a wait at turn 60
//   h 100 89abcdef01234567 the world's hash at turn 100
//   p 130 0123456789abcdef the game was saved at turn 130, with that hash
//   e 4947 fled 0123456789abcdef
//                          the game ended at turn 4947 (died, fled or won; the turn the status
//                          line tells), with the world's hash then; nothing follows it
// A recording without a closing entry is of a game that went on after it: one still being
// played, saved for later, or cut short.  Version 1, still read, has no closing entry.
//
// RECREADER reads a recording line by line, so a recording of any length takes little memory;
// RECORDING holds a whole one (for tests and small tools).  The engine's two sides are
// game/recwriter.h (a game being recorded) and game/replayer.h (a recording played back).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/engine.h"
#include "world/fragmentset.h"
#include "world/ledger.h"
#include "world/seedstate.h"

class MAP;

const int RECORDING_VERSION = 2;
const int RECORDING_HASHEVERY = 100;

enum RECENTRY_KIND : char
{
    RECENTRY_COMMAND = 'c',
    RECENTRY_STOPWAIT = 's',
    RECENTRY_HASH = 'h',
    RECENTRY_SAVED = 'p',
    RECENTRY_END = 'e',
};

struct RECENTRY
{
    RECENTRY_KIND myKind = RECENTRY_COMMAND;
    int myTurn = 0;
    COMMAND myCommand;
    uint64_t myHash = 0;
    LEDGER_END myEnd = LEDGER_END_NONE;  // the closing entry: how the game ended
};

// The closing entry's word for how a game ended ("died", "fled", "won"); null for
// LEDGER_END_NONE.
const char *recording_endword(LEDGER_END end);

struct RECHEADER
{
    int myVersion = RECORDING_VERSION;
    SEED mySeed = 0;
    int myType = 0;
    int myStartTurn = 1;
    // The recording begins at a saved game (one from before recordings were kept, or one whose
    // recording could not be continued): it cannot be played from its seed.
    bool myBeginsSaved = false;
    std::vector<FRAGMENTFILE> myFragments;

    // The header's lines, up to and with "entries".
    std::string headerText() const;
};

// One entry's line, with its line feed.
std::string recording_entrytext(const RECENTRY &entry);

enum RECREAD_NAMES
{
    RECREAD_ENTRY,    // an entry was read
    RECREAD_END,      // the recording ends here
    RECREAD_DAMAGED,  // a damaged line, or a last line cut short
};

class RECREADER
{
public:
    RECREADER();
    ~RECREADER();
    RECREADER(const RECREADER &) = delete;
    RECREADER &operator=(const RECREADER &) = delete;

    // Opens a recording (a regular file only) and reads its header.  False, with why, when it
    // cannot be opened or its header is damaged or cut short.
    bool open(const char *path, std::string *why);
    // The same for a recording held in memory; the text must outlive the reader.
    bool openText(const std::string &text, std::string *why);

    const RECHEADER &header() const { return myHeader; }

    // The next entry.  RECREAD_DAMAGED, with why ("line 12: ..."), for a damaged line, an
    // entry out of order or after the closing one, or a last line without its line feed; after
    // that or RECREAD_END nothing more is read.
    RECREAD_NAMES next(RECENTRY &entry, std::string *why);

    // The bytes of the header and of every entry read so far: where the file is to be cut so
    // that it ends after the last entry read.
    long long length() const { return myLength; }
    // Reads no further than this many bytes: what lies beyond (the lines a game still being
    // played goes on adding) is taken as not there.
    void stopAt(long long bytes) { myStop = bytes; }

private:
    // The next line without its line feed; false at the end (why empty) or at damage.
    bool nextLine(std::string &line, std::string &why);
    bool readHeader(std::string *why);
    bool refuse(std::string *why, const std::string &what);

    std::FILE *myFile;
    const std::string *myText;
    size_t myTextPos;
    RECHEADER myHeader;
    long long myLength;
    long long myStop;
    int myLineNo;
    int myLastTurn;
    bool myEnded;  // the closing entry was read
    bool myDone;   // the end or damage was met
};

// A whole recording held in memory.
class RECORDING : public RECHEADER
{
public:
    std::vector<RECENTRY> myEntries;

    // The header's lines, then every entry's.
    std::string text() const;

    // Reads a whole recording.  False, with why filled in, for anything damaged or cut short;
    // a last line without its line feed is a cut-short file.
    static bool parse(const std::string &bytes, RECORDING &out, std::string *why);
    static bool read(const char *path, RECORDING &out, std::string *why);
};

// The world's hash: FNV-1a 64 over the bytes its save would hold.  The caller has captured the
// engine thread's generator into the world (SEEDSTATE::capture) when it is the live world.
uint64_t recording_worldhash(const MAP *world);

// The commands a recording may hold: the engine's own starts, saves and claims are not among
// them (the header, the save entries and the closing entry stand for them).
bool recording_holds(int action);
