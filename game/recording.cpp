/*
 * Writes a game's recording as text, reads one back under strict checks, and replays it against a
 * running game. Entries pass from RECORDER's hooks through entryText to a file held open for
 * appending; parse turns such a file back into a RECORDING, which setPlayback lends to a RECORDER.
 * Whether myPlayback is set picks the mode: the shared hooks then either append an entry or
 * compare the game with the entry at myNext. While writing, a negative myFd means that nothing is
 * being recorded. In playback the first difference stops everything until setPlayback is called
 * again.
 */
#include "game/recording.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

#include "support/fileio.h"
#include "world/savefiles.h"
#include "support/hash64.h"
#include "world/map.h"
#include "world/seedstate.h"

namespace {

const char *RECORDING_MAGIC = "korbalund recording 1";
// Bounds far beyond any game; they only keep a damaged file from asking for absurd memory.
const size_t RECORDING_MAXBYTES = 1u << 28;
const size_t RECORDING_MAXLINE = 512;
const size_t RECORDING_MAXFRAGMENTS = 4096;
// Leaves endTurn room to round up: 1073741824 becomes 1073741900, still within an int.
const int RECORDING_MAXTURN = 1 << 30;

// The words of a line, split at single blanks.
std::vector<std::string> words(const std::string &line)
{
    // A doubled or trailing blank yields an empty word, which upsets the exact counts checked
    // later: "s 60 " gives three words, not two. An empty line gives one empty word, so w[0]
    // exists for every line.
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A whole decimal int32, sign allowed.
bool parseInt(const std::string &text, int &value)
{
    // Eleven characters hold "-2147483648", and eleven digits cannot overflow the long long below,
    // so one range check at the end is enough.
    if (text.empty() || text.size() > 11)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = (int)v;
    return true;
}

// Twenty digits can still exceed 64 bits, so each step is divided back to catch a wrap:
// 18446744073709551616 wraps to 0, and 0 / 10 is not the 1844674407370955161 it came from. On
// failure value is left alone.
bool parseSeed(const std::string &text, uint64_t &value)
{
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        uint64_t next = v * 10 + (uint64_t)(c - '0');
        if (next / 10 != v)
            return false;
        v = next;
    }
    value = v;
    return true;
}

bool parseTurn(const std::string &text, int &turn)
{
    return parseInt(text, turn) && turn >= 0 && turn <= RECORDING_MAXTURN;
}

// The commands a recording may hold: the engine's own starts and saves are not among them, and
// the engine's stop request is no command at all.
bool recordableAction(int action)
{
    return action >= 0 && action != ACTION_RESTART && action != ACTION_SAVE;
}

// Checks the kind, then the number of words, then the words themselves, so that nothing past w[0]
// is read before it is known to exist. On failure the entry may be half filled and must be
// dropped.
bool parseEntry(const std::vector<std::string> &w, RECENTRY &entry, std::string &why)
{
    if (w[0].size() != 1) {
        why = "an entry of an unknown kind";
        return false;
    }
    // The enum's underlying type is char, so an unknown letter can be held here and falls to the
    // default case.
    entry.myKind = (RECENTRY_KIND)w[0][0];
    size_t want = 0;
    switch (entry.myKind) {
    case RECENTRY_COMMAND: want = 7; break;
    case RECENTRY_STOPWAIT: want = 2; break;
    case RECENTRY_HASH:
    case RECENTRY_SAVED: want = 3; break;
    default:
        why = "an entry of an unknown kind";
        return false;
    }
    if (w.size() != want) {
        why = "an entry with the wrong number of fields";
        return false;
    }
    if (!parseTurn(w[1], entry.myTurn)) {
        why = "a turn that is no turn";
        return false;
    }
    if (entry.myKind == RECENTRY_COMMAND) {
        int f[5];
        for (int i = 0; i < 5; i++) {
            if (!parseInt(w[2 + i], f[i])) {
                why = "a command argument that is no number";
                return false;
            }
        }
        if (!recordableAction(f[0])) {
            why = "a command that a recording cannot hold";
            return false;
        }
        entry.myCommand = COMMAND((ACTION_NAMES)f[0], f[1], f[2], f[3], f[4]);
    } else if (want == 3 && !hash64_parse(w[2], entry.myHash)) {
        why = "a hash that is not sixteen hexadecimal digits";
        return false;
    }
    return true;
}

}  // namespace

// The order is fixed, since parse steps through these lines stage by stage. A fragment's name ends
// its line so that it may contain blanks.
std::string
RECORDING::headerText() const
{
    std::string text = RECORDING_MAGIC;
    text += "\nseed " + std::to_string(mySeed) + "\ntype " + std::to_string(myType) + "\nturn " +
            std::to_string(myStartTurn) + "\nbegins " + (myBeginsSaved ? "save" : "seed") + "\n";
    for (const FRAGMENTFILE &f : myFragments)
        text += "fragment " + hash64_text(f.myHash) + " " + f.myName + "\n";
    text += "entries\n";
    return text;
}

// The kind's enum value is the very letter written. The closing line feed marks the entry as
// complete: parse and continueGame both judge a half-written line by its absence.
std::string
RECORDING::entryText(const RECENTRY &e)
{
    std::string text(1, (char)e.myKind);
    text += " " + std::to_string(e.myTurn);
    if (e.myKind == RECENTRY_COMMAND) {
        const COMMAND &c = e.myCommand;
        text += " " + std::to_string((int)c.myAction) + " " + std::to_string(c.myDX) + " " +
                std::to_string(c.myDY) + " " + std::to_string(c.myZ) + " " +
                std::to_string(c.myW);
    } else if (e.myKind != RECENTRY_STOPWAIT) {
        text += " " + hash64_text(e.myHash);
    }
    return text + "\n";
}

std::string
RECORDING::text() const
{
    std::string text = headerText();
    for (const RECENTRY &e : myEntries)
        text += entryText(e);
    return text;
}

// A stage counter says which header line is due; from stage 6 on, each line is an entry.
// Everything is gathered in rec and moved to out at the very end, so a refused recording leaves
// out untouched.
bool
RECORDING::parse(const std::string &bytes, RECORDING &out, std::string *why)
{
    RECORDING rec;
    std::string reason;
    size_t lineNo = 0;
    auto refuse = [&](const std::string &what) {
        // lineNo is still 0 for faults of the file as a whole, which are reported without a line
        // number.
        if (why)
            *why = lineNo ? "line " + std::to_string(lineNo) + ": " + what : what;
        return false;
    };
    if (bytes.empty())
        return refuse("the recording is empty");
    if (bytes.back() != '\n')
        return refuse("the recording is cut short (its last line is incomplete)");

    // 0: magic, 1: seed, 2: type, 3: turn, 4: begins, 5: fragments, 6: entries
    int stage = 0;
    int lastTurn = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        // A line feed is certain to be found, because the last byte was checked to be one.
        size_t end = bytes.find('\n', start);
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        lineNo++;
        if (line.size() > RECORDING_MAXLINE)
            return refuse("a line is too long");
        if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos)
            return refuse("a line holds a control character");
        std::vector<std::string> w = words(line);
        switch (stage) {
        case 0:
            if (line != RECORDING_MAGIC)
                return refuse("this is not a Korbalund recording");
            stage = 1;
            break;
        case 1:
            if (w.size() != 2 || w[0] != "seed" || !parseSeed(w[1], rec.mySeed))
                return refuse("the seed is missing or damaged");
            stage = 2;
            break;
        case 2:
            if (w.size() != 2 || w[0] != "type" || !parseInt(w[1], rec.myType) ||
                rec.myType < 0 || rec.myType >= NUM_DIFFICULTIES)
                return refuse("the game type is missing or unknown");
            stage = 3;
            break;
        case 3:
            if (w.size() != 2 || w[0] != "turn" || !parseTurn(w[1], rec.myStartTurn))
                return refuse("the first turn is missing or damaged");
            // Entries may share a turn but not go back: after "turn 57" an entry at 57 passes and
            // one at 56 is refused.
            lastTurn = rec.myStartTurn;
            stage = 4;
            break;
        case 4:
            if (line == "begins seed")
                rec.myBeginsSaved = false;
            else if (line == "begins save")
                rec.myBeginsSaved = true;
            else
                return refuse("the recording does not say how the game began");
            stage = 5;
            break;
        case 5:
            if (line == "entries") {
                stage = 6;
                break;
            }
            if (w.size() < 3 || w[0] != "fragment")
                return refuse("a map fragment line is damaged");
            {
                FRAGMENTFILE f;
                if (!hash64_parse(w[1], f.myHash))
                    return refuse("a map fragment's hash is damaged");
                // "fragment " takes 9 characters, the hash 16 and a blank 1, so the name starts at
                // offset 26. Cutting it from the line instead of using w[2] keeps a name with
                // blanks whole.
                f.myName = line.substr(std::strlen("fragment ") + 17);
                if (f.myName.empty())
                    return refuse("a map fragment has no name");
                if (rec.myFragments.size() >= RECORDING_MAXFRAGMENTS)
                    return refuse("too many map fragments");
                rec.myFragments.push_back(f);
            }
            break;
        default: {
            RECENTRY entry;
            if (!parseEntry(w, entry, reason))
                return refuse(reason);
            if (entry.myTurn < lastTurn)
                return refuse("an entry goes back in time");
            lastTurn = entry.myTurn;
            rec.myEntries.push_back(entry);
            break;
        }
        }
    }
    // The "entries" line sets stage 6, so a recording without a single entry is still complete, as
    // beginGame leaves it.
    if (stage < 6)
        return refuse("the recording is cut short (its header is incomplete)");
    out = std::move(rec);
    return true;
}

bool
RECORDING::read(const char *path, RECORDING &out, std::string *why)
{
    std::string bytes;
    std::string reason;
    if (!fileio_readall(path, bytes, RECORDING_MAXBYTES, &reason)) {
        if (why)
            *why = reason.empty() ? std::strerror(errno) : reason;
        return false;
    }
    return parse(bytes, out, why);
}

// Whatever MAP::save writes counts towards the hash; state it leaves out cannot show up as a
// difference. Without a world the result is HASH64_START.
uint64_t
recording_worldhash(const MAP *world)
{
    if (!world)
        return HASH64_START;
    std::ostringstream os;
    world->save(os);
    return hash64_of(os.str());
}

// ---------------------------------------------------------------- the engine's side

RECORDER::RECORDER()
    : myFd(-1),
      myWritten(0),
      myFailed(false),
      myPlayback(nullptr),
      myNext(0),
      myDiffers(false),
      myDifferingTurn(0)
{
}

RECORDER::~RECORDER()
{
    closeFile();
}

// Can be called repeatedly, as myFd becomes -1. The sync covers commands and broken-off waits,
// which append writes without one.
void
RECORDER::closeFile()
{
    if (myFd >= 0) {
        fsync(myFd);
        close(myFd);
    }
    myFd = -1;
}

// Reports one failure per file, as writeFresh clears myFailed. Closing the file turns later
// appends into no-ops, so the game can go on.
void
RECORDER::fail(const std::string &why)
{
    if (!myFailed)
        std::fprintf(stderr, "Could not write the recording %s (%s); the game goes on "
                     "unrecorded.\n", myPath.c_str(), why.c_str());
    myFailed = true;
    closeFile();
}

// Replaces the file at myPath with the header and the given entries, then reopens it for
// appending. myFd stays -1 if either step fails, and myWritten counts the entries carried over.
void
RECORDER::writeFresh(const RECORDING &header, const std::vector<RECENTRY> &entries)
{
    closeFile();
    myFailed = false;
    myWritten = 0;
    if (myPath.empty() || myPlayback)
        return;
    std::string text = header.headerText();
    for (const RECENTRY &e : entries)
        text += RECORDING::entryText(e);
    std::string why;
    if (!fileio_writeatomic(myPath.c_str(), text, &why, 0600)) {
        fail(why);
        return;
    }
    myFd = open(myPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (myFd < 0) {
        fail(std::strerror(errno));
        return;
    }
    myWritten = (int)entries.size();
}

void
RECORDER::beginGame(uint64_t seed, int type, int turn)
{
    if (myPlayback)
        return;
    RECORDING header;
    header.mySeed = seed;
    header.myType = type;
    header.myStartTurn = turn;
    if (!myPath.empty())
        header.myFragments = fragmentset_list();
    writeFresh(header, {});
}

// Looks for the point in the old recording that matches the loaded world and rewrites the file up
// to there. If the old recording is unreadable, has another seed or lacks that point, a new one
// starts at this turn, marked as begun from a save.
void
RECORDER::continueGame(const MAP *world, int turn)
{
    if (myPlayback || myPath.empty())
        return;
    const SEEDSTATE &state = world->mySeedState;
    RECORDING old;
    std::string bytes;
    // Once the save is loaded, its recording has been set aside with it.
    bool ok = fileio_readall(savefiles_loadedpath(myPath).c_str(), bytes, RECORDING_MAXBYTES);
    // A crash may leave half a last line; what came before it still counts.
    if (ok && !bytes.empty() && bytes.back() != '\n') {
        // With no line feed at all the text becomes empty, which parse refuses.
        size_t lastLine = bytes.rfind('\n');
        bytes.erase(lastLine == std::string::npos ? 0 : lastLine + 1);
    }
    ok = ok && RECORDING::parse(bytes, old, nullptr) && old.mySeed == state.mySeed &&
         !state.myBeganUnrecorded;
    if (ok) {
        uint64_t hash = recording_worldhash(world);
        // Searches from the back so that the latest matching save wins. With 12 entries and a
        // match at index 7, 8 remain: the save entry itself is kept and the 4 after it are
        // dropped.
        for (size_t i = old.myEntries.size(); i-- > 0;) {
            const RECENTRY &e = old.myEntries[i];
            if (e.myKind == RECENTRY_SAVED && e.myTurn == turn && e.myHash == hash) {
                old.myEntries.resize(i + 1);
                writeFresh(old, old.myEntries);
                return;
            }
        }
    }
    RECORDING header;
    header.mySeed = state.mySeed;
    header.myType = world->getDifficulty();
    header.myStartTurn = turn;
    header.myBeginsSaved = true;
    header.myFragments = fragmentset_list();
    writeFresh(header, {});
}

// A write may take just part of the line, so the loop goes on with the rest. A failure midway can
// leave a partial last line, which continueGame cuts off.
void
RECORDER::append(const RECENTRY &entry, bool sync)
{
    if (myFd < 0)
        return;
    std::string line = RECORDING::entryText(entry);
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(myFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes counts as a failure too; retrying it could loop for ever.
        if (n <= 0) {
            fail(n < 0 ? std::strerror(errno) : "nothing was written");
            return;
        }
        p += n;
        left -= (size_t)n;
    }
    myWritten++;
    if (sync && fsync(myFd) != 0)
        fail(std::strerror(errno));
}

// The entries are not kept in memory, so the copy is read back from the file. append writes
// without a buffer of its own, so entries already appended are in it.
bool
RECORDER::keepAs(const std::string &path, std::string *why) const
{
    if (myFd < 0 || myPlayback) {
        if (why)
            *why = "the game is not being recorded";
        return false;
    }
    std::string bytes;
    if (!fileio_readall(myPath.c_str(), bytes, RECORDING_MAXBYTES, why))
        return false;
    fileio_mkdirs(fileio_dirname(path));
    return fileio_writeatomic(path.c_str(), bytes, why, 0600);
}

// In playback this does nothing: nextCommand has already moved past the command it handed out.
void
RECORDER::command(int turn, const COMMAND &cmd)
{
    if (myPlayback || !recordableAction(cmd.myAction))
        return;
    RECENTRY e;
    e.myKind = RECENTRY_COMMAND;
    e.myTurn = turn;
    e.myCommand = cmd;
    append(e, false);
}

// In playback pending is ignored and the recording decides. With "s 60" next, the answer is false
// at turn 59 and true at 60, while reaching 61 with it unused is a difference.
bool
RECORDER::stopsWait(int turn, bool pending)
{
    if (!myPlayback) {
        if (pending) {
            RECENTRY e;
            e.myKind = RECENTRY_STOPWAIT;
            e.myTurn = turn;
            append(e, false);
        }
        return pending;
    }
    const RECENTRY *next = peek();
    if (!next || next->myKind != RECENTRY_STOPWAIT)
        return false;
    if (next->myTurn < turn) {
        differ(turn, "the player broke off a wait at turn " + std::to_string(next->myTurn));
        return false;
    }
    if (next->myTurn > turn)
        return false;
    myNext++;
    return true;
}

// In playback the hash must be the very next entry, so a command left over from turn 198 shows up
// as a difference at turn 200.
void
RECORDER::turnDone(int turn, MAP *world)
{
    if (turn % RECORDING_HASHEVERY != 0)
        return;
    if (!myPlayback && myFd < 0)
        return;
    // Past the last entry there is nothing to compare with, so the game may run on unchecked.
    if (myPlayback && !playing())
        return;
    // Must come before hashing, so that the generator's present state is part of the hashed bytes.
    world->mySeedState.capture();
    uint64_t hash = recording_worldhash(world);
    if (!myPlayback) {
        RECENTRY e;
        e.myKind = RECENTRY_HASH;
        e.myTurn = turn;
        e.myHash = hash;
        append(e, true);
        return;
    }
    const RECENTRY *next = peek();
    if (!next || next->myKind != RECENTRY_HASH || next->myTurn != turn) {
        differ(turn, "the recording holds no hash for this turn");
        return;
    }
    if (next->myHash != hash) {
        differ(turn, "the world's hash is " + hash64_text(hash) + ", the recording's " +
                         hash64_text(next->myHash));
        return;
    }
    myNext++;
}

// Works like turnDone, but at any turn, and a save after the recording's last entry counts as a
// difference.
void
RECORDER::saved(int turn, MAP *world)
{
    if (!myPlayback && myFd < 0)
        return;
    world->mySeedState.capture();
    uint64_t hash = recording_worldhash(world);
    if (!myPlayback) {
        RECENTRY e;
        e.myKind = RECENTRY_SAVED;
        e.myTurn = turn;
        e.myHash = hash;
        append(e, true);
        return;
    }
    const RECENTRY *next = peek();
    if (!next || next->myKind != RECENTRY_SAVED || next->myTurn != turn) {
        differ(turn, "the recording holds no save at this turn");
        return;
    }
    if (hash != next->myHash) {
        differ(turn, "the saved world's hash is " + hash64_text(hash) + ", the recording's " +
                         hash64_text(next->myHash));
        return;
    }
    myNext++;
}

// The recording is borrowed, not copied: it must outlive the playback. Null returns to writing
// mode.
void
RECORDER::setPlayback(const RECORDING *recording)
{
    myPlayback = recording;
    myNext = 0;
    myDiffers = false;
    myDifference.clear();
}

// The one gate to the recorded entries: null when not playing back, at the end, or after a
// difference. It does not advance; a caller that accepts the entry increments myNext.
const RECENTRY *
RECORDER::peek() const
{
    if (!myPlayback || myDiffers || myNext >= myPlayback->myEntries.size())
        return nullptr;
    return &myPlayback->myEntries[myNext];
}

// Rounds up past the last entry, even from an exact multiple: 150 and 100 both give 200. Had the
// game reached 200, its hash would be a later entry.
int
RECORDER::endTurn() const
{
    if (!myPlayback)
        return 0;
    int last = myPlayback->myEntries.empty() ? myPlayback->myStartTurn
                                             : myPlayback->myEntries.back().myTurn;
    return (last / RECORDING_HASHEVERY + 1) * RECORDING_HASHEVERY;
}

bool
RECORDER::playing() const
{
    return peek() != nullptr;
}

// 0 matches none of the kinds, so it can stand for no entry.
RECENTRY_KIND
RECORDER::nextKind() const
{
    const RECENTRY *next = peek();
    return next ? next->myKind : (RECENTRY_KIND)0;
}

// The turn must match exactly; a command due earlier or later is a difference. cmd is set only on
// success.
bool
RECORDER::nextCommand(int turn, COMMAND &cmd)
{
    const RECENTRY *next = peek();
    if (!next)
        return false;
    if (next->myKind != RECENTRY_COMMAND) {
        differ(turn, "the game waits for a command where the recording does not");
        return false;
    }
    if (next->myTurn != turn) {
        differ(turn, "the recording's next command came at turn " + std::to_string(next->myTurn));
        return false;
    }
    cmd = next->myCommand;
    myNext++;
    return true;
}

// Keeps the first difference, since later ones may merely follow from it. Setting myDiffers makes
// peek return null, which ends the playback.
void
RECORDER::differ(int turn, const std::string &what)
{
    if (myDiffers)
        return;
    myDiffers = true;
    myDifferingTurn = turn;
    myDifference = what;
}
