/*
 * Writes and reads a game recording: a text header, then one line per entry, each stamped with a
 * turn. The reader takes lines one at a time from a file or from a string, checks the header first
 * and then hands out entries until the end or the first damage. Header and entries pass through
 * the same line reader, which keeps the line number for messages and the length read so far. Turns
 * may not go backwards, and nothing may follow the closing entry. Whole recordings are built on
 * that reader, and a hash of the saved world lets two states be compared.
 */
#include "game/recording.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "support/fileio.h"
#include "support/hash64.h"
#include "support/number.h"
#include "world/map.h"
#include "world/simulator.h"

namespace
{

// Indexed by version number. No version 0 exists, so readHeader can use 0 for "not recognised".
const char *const RECORDING_MAGIC[] = {nullptr, "korbalund recording 1", "korbalund recording 2"};
static_assert(sizeof(RECORDING_MAGIC) / sizeof(RECORDING_MAGIC[0]) == RECORDING_VERSION + 1,
              "one magic line for every version");

// Bounds far beyond any game; they only keep a damaged file from asking for absurd memory.
const size_t RECORDING_MAXLINE = 512;
const size_t RECORDING_MAXFRAGMENTS = 4096;
const int RECORDING_MAXTURN = 1 << 30;

// How a game ended, as the closing entry says it, by LEDGER_END.
const char *const END_WORDS[] = {nullptr, "died", "fled", "won"};
static_assert(sizeof(END_WORDS) / sizeof(END_WORDS[0]) == NUM_LEDGER_ENDS,
              "one word for every way a game ends");

// The words of a line, split at single blanks.
std::vector<std::string> words(const std::string &line)
{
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

bool parseInt(const std::string &text, int &value)
{
    return num_read(text, INT32_MIN, INT32_MAX, value) == NUMBER_OK;
}

bool parseTurn(const std::string &text, int &turn)
{
    return num_read(text, 0, RECORDING_MAXTURN, turn) == NUMBER_OK;
}

bool parseEnd(const std::string &text, LEDGER_END &end)
{
    for (int i = LEDGER_END_NONE + 1; i < NUM_LEDGER_ENDS; i++) {
        if (text == END_WORDS[i]) {
            end = (LEDGER_END)i;
            return true;
        }
    }
    return false;
}

// Checks kind, field count and turn in that order, then what belongs to the kind. On failure entry
// may be partly filled; next therefore parses into a local copy.
bool parseEntry(const std::vector<std::string> &w, int version, RECENTRY &entry, std::string &why)
{
    if (w[0].size() != 1) {
        why = "an entry of an unknown kind";
        return false;
    }
    // The letter itself is the enum's value, so the cast can yield something outside the enum;
    // such a kind falls to the default below and keeps want at 0.
    entry.myKind = (RECENTRY_KIND)w[0][0];
    size_t want = 0;
    switch (entry.myKind) {
    // Seven words: the letter, the turn, the action and its four arguments.
    case RECENTRY_COMMAND: want = 7; break;
    case RECENTRY_STOPWAIT: want = 2; break;
    case RECENTRY_HASH:
    case RECENTRY_SAVED: want = 3; break;
    // The closing entry belongs to version 2; in a version 1 recording it is treated as an unknown
    // kind.
    case RECENTRY_END: want = version >= 2 ? 4 : 0; break;
    default: break;
    }
    if (!want) {
        why = "an entry of an unknown kind";
        return false;
    }
    // Every want is at least 2, so from here on w[1] and the fields of each kind can be indexed
    // without further checks.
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
        // The action is checked as a plain number before it is cast to ACTION_NAMES.
        if (!recording_holds(f[0])) {
            why = "a command that a recording cannot hold";
            return false;
        }
        entry.myCommand = COMMAND((ACTION_NAMES)f[0], f[1], f[2], f[3], f[4]);
        return true;
    }
    if (entry.myKind == RECENTRY_END && !parseEnd(w[2], entry.myEnd)) {
        why = "a closing entry that does not say how the game ended";
        return false;
    }
    // The hash is the last word: w[2] for a hash or a save, w[3] for the closing entry, where w[2]
    // holds the end. A stop-wait entry has two words and no hash.
    if (want >= 3 && !hash64_parse(w[want - 1], entry.myHash)) {
        why = "a hash that is not sixteen hexadecimal digits";
        return false;
    }
    return true;
}

}  // namespace

// Gives null for LEDGER_END_NONE and for values out of range, so callers must test the result.
const char *recording_endword(LEDGER_END end)
{
    return end > LEDGER_END_NONE && end < NUM_LEDGER_ENDS ? END_WORDS[end] : nullptr;
}

// Restarting, saving and claiming are kept out of recordings. The reader refuses an entry that
// carries one of them.
bool recording_holds(int action)
{
    return action >= 0 && action != ACTION_RESTART && action != ACTION_SAVE &&
           action != ACTION_CLAIM;
}

std::string RECHEADER::headerText() const
{
    // A version outside the known range is written as the newest, which also keeps the index
    // within RECORDING_MAGIC.
    int version = myVersion >= 1 && myVersion <= RECORDING_VERSION ? myVersion : RECORDING_VERSION;
    std::string text = RECORDING_MAGIC[version];
    // The line order is what readHeader expects stage by stage; the two must change together.
    text += "\nseed " + std::to_string(mySeed) + "\ntype " + std::to_string(myType) + "\nturn " +
            std::to_string(myStartTurn) + "\nbegins " + (myBeginsSaved ? "save" : "seed") + "\n";
    // The name goes last because it may contain blanks; the reader takes the rest of the line.
    for (const FRAGMENTFILE &f : myFragments)
        text += "fragment " + hash64_text(f.myHash) + " " + f.myName + "\n";
    text += "entries\n";
    return text;
}

// The field counts must match those parseEntry asks for: seven words for a command, two for a
// stop-wait, four for the end and three for the others.
std::string recording_entrytext(const RECENTRY &e)
{
    std::string text(1, (char)e.myKind);
    text += " " + std::to_string(e.myTurn);
    if (e.myKind == RECENTRY_COMMAND) {
        const COMMAND &c = e.myCommand;
        text += " " + std::to_string((int)c.myAction) + " " + std::to_string(c.myDX) + " " +
                std::to_string(c.myDY) + " " + std::to_string(c.myZ) + " " + std::to_string(c.myW);
    } else if (e.myKind == RECENTRY_END) {
        const char *word = recording_endword(e.myEnd);
        text += std::string(" ") + (word ? word : "died") + " " + hash64_text(e.myHash);
    } else if (e.myKind != RECENTRY_STOPWAIT) {
        text += " " + hash64_text(e.myHash);
    }
    // The newline matters even on the last entry: nextLine takes a line without one as a recording
    // cut short.
    return text + "\n";
}

// ---------------------------------------------------------------- reading

RECREADER::RECREADER()
    : myFile(nullptr), myText(nullptr), myTextPos(0), myLength(0), myStop(-1), myLineNo(0),
      myLastTurn(0), myEnded(false), myDone(false)
{}

RECREADER::~RECREADER()
{
    if (myFile)
        std::fclose(myFile);
}

bool RECREADER::open(const char *path, std::string *why)
{
    // If the header is then refused the file stays open until the reader is destroyed.
    myFile = fileio_fopenread(path);
    if (!myFile) {
        if (why)
            *why = errno == EINVAL ? "it is not a regular file" : std::strerror(errno);
        return false;
    }
    return readHeader(why);
}

bool RECREADER::openText(const std::string &text, std::string *why)
{
    // Only the address is kept, so the string must outlive the reader.
    myText = &text;
    return readHeader(why);
}

// Ends the reading for good: once myDone is set, nextLine delivers nothing more. The line number
// is left out when no line has been read yet.
bool RECREADER::refuse(std::string *why, const std::string &what)
{
    myDone = true;
    if (why)
        *why = myLineNo ? "line " + std::to_string(myLineNo) + ": " + what : what;
    return false;
}

// False has two meanings: with why empty the input ended properly, otherwise it is damaged.
// Callers must look at why to tell them apart.
bool RECREADER::nextLine(std::string &line, std::string &why)
{
    why.clear();
    // A negative myStop means no limit. Otherwise reading ends, without an error, once the
    // accepted lines reach that many bytes.
    if (myDone || (myStop >= 0 && myLength >= myStop))
        return false;
    bool cut = false;
    if (myFile) {
        bool toolong = false;
        if (!fileio_readline(myFile, line, RECORDING_MAXLINE, toolong)) {
            if (std::ferror(myFile))
                why = std::string("it cannot be read (") + std::strerror(errno) + ")";
            return false;
        }
        if (toolong) {
            myLineNo++;
            why = "a line is too long";
            return false;
        }
        // Reaching the end of the file while reading a line means its newline was missing.
        cut = std::feof(myFile) != 0;
    } else {
        if (myTextPos >= myText->size())
            return false;
        size_t end = myText->find('\n', myTextPos);
        cut = end == std::string::npos;
        if (cut)
            end = myText->size();
        if (end - myTextPos > RECORDING_MAXLINE) {
            myLineNo++;
            why = "a line is too long";
            return false;
        }
        line = myText->substr(myTextPos, end - myTextPos);
        myTextPos = end + 1;
    }
    // Counted before the remaining checks, so that a message names the faulty line itself.
    myLineNo++;
    if (cut) {
        why = "the recording is cut short (its last line is incomplete)";
        return false;
    }
    if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos) {
        why = "a line holds a control character";
        return false;
    }
    // One more for the newline. Only accepted lines are added, so myLength is the offset just
    // after the last good one.
    myLength += (long long)line.size() + 1;
    return true;
}

bool RECREADER::readHeader(std::string *why)
{
    RECHEADER &h = myHeader;
    std::string line, reason;
    // 0: magic, 1: seed, 2: type, 3: turn, 4: begins, 5: fragments up to "entries"
    for (int stage = 0; stage < 6;) {
        if (!nextLine(line, reason)) {
            if (!reason.empty())
                return refuse(why, reason);
            if (myLineNo == 0)
                return refuse(why, "the recording is empty");
            return refuse(why, "the recording is cut short (its header is incomplete)");
        }
        std::vector<std::string> w = words(line);
        switch (stage) {
        case 0:
            h.myVersion = 0;
            for (int v = 1; v <= RECORDING_VERSION; v++) {
                if (line == RECORDING_MAGIC[v])
                    h.myVersion = v;
            }
            if (!h.myVersion)
                return refuse(why, "this is not a Korbalund recording");
            break;
        case 1:
            if (w.size() != 2 || w[0] != "seed" || !seed_read(w[1], h.mySeed))
                return refuse(why, "the seed is missing or damaged");
            break;
        case 2:
            if (w.size() != 2 || w[0] != "type" || !parseInt(w[1], h.myType) || h.myType < 0 ||
                h.myType >= NUM_DIFFICULTIES)
                return refuse(why, "the game type is missing or unknown");
            break;
        case 3:
            if (w.size() != 2 || w[0] != "turn" || !parseTurn(w[1], h.myStartTurn))
                return refuse(why, "the first turn is missing or damaged");
            // Makes the start turn the lower limit for the first entry.
            myLastTurn = h.myStartTurn;
            break;
        case 4:
            if (line == "begins seed")
                h.myBeginsSaved = false;
            else if (line == "begins save")
                h.myBeginsSaved = true;
            else
                return refuse(why, "the recording does not say how the game began");
            break;
        default: {
            if (line == "entries")
                break;
            if (w.size() < 3 || w[0] != "fragment")
                return refuse(why, "a map fragment line is damaged");
            FRAGMENTFILE f;
            if (!hash64_parse(w[1], f.myHash))
                return refuse(why, "a map fragment's hash is damaged");
            // Skips "fragment " (9 characters), the 16 digits of the hash and a blank, 26 in all.
            // The name is cut from the line, not from the words, so blanks inside it survive.
            // Three words and a valid hash guarantee that the line is long enough.
            f.myName = line.substr(std::strlen("fragment ") + 17);
            if (f.myName.empty())
                return refuse(why, "a map fragment has no name");
            if (h.myFragments.size() >= RECORDING_MAXFRAGMENTS)
                return refuse(why, "too many map fragments");
            h.myFragments.push_back(f);
            // Skips the stage count below, so the next line is again read as a fragment or
            // "entries".
            continue;
        }
        }
        stage++;
    }
    return true;
}

// Needs a header that was read successfully. After RECREAD_DAMAGED a further call returns
// RECREAD_END, so a caller must stop at the first damage or it would take the recording for
// complete.
RECREAD_NAMES
RECREADER::next(RECENTRY &entry, std::string *why)
{
    std::string line, reason;
    if (!nextLine(line, reason)) {
        if (reason.empty()) {
            myDone = true;
            return RECREAD_END;
        }
        refuse(why, reason);
        return RECREAD_DAMAGED;
    }
    RECENTRY e;
    if (!parseEntry(words(line), myHeader.myVersion, e, reason)) {
        refuse(why, reason);
        return RECREAD_DAMAGED;
    }
    if (myEnded) {
        refuse(why, "an entry follows the game's end");
        return RECREAD_DAMAGED;
    }
    // Equal turns are fine, as several entries may fall in one turn.
    if (e.myTurn < myLastTurn) {
        refuse(why, "an entry goes back in time");
        return RECREAD_DAMAGED;
    }
    // Reader state and the caller's entry change only once every check has passed.
    myLastTurn = e.myTurn;
    myEnded = e.myKind == RECENTRY_END;
    entry = e;
    return RECREAD_ENTRY;
}

// ---------------------------------------------------------------- a whole recording

std::string RECORDING::text() const
{
    std::string text = headerText();
    for (const RECENTRY &e : myEntries)
        text += recording_entrytext(e);
    return text;
}

namespace
{

// Takes the result of opening as an argument, so that both sources share one loop; why was already
// filled if opening failed.
bool readWhole(RECREADER &reader, bool opened, RECORDING &out, std::string *why)
{
    if (!opened)
        return false;
    RECORDING rec;
    // Copies only the header part of the recording; the entries follow one by one.
    static_cast<RECHEADER &>(rec) = reader.header();
    RECENTRY e;
    for (;;) {
        RECREAD_NAMES got = reader.next(e, why);
        if (got == RECREAD_DAMAGED)
            return false;
        if (got == RECREAD_END)
            break;
        rec.myEntries.push_back(e);
    }
    // The result is moved out only at the end, so a damaged recording leaves the caller's out
    // untouched.
    out = std::move(rec);
    return true;
}

}  // namespace

bool RECORDING::parse(const std::string &bytes, RECORDING &out, std::string *why)
{
    RECREADER reader;
    return readWhole(reader, reader.openText(bytes, why), out, why);
}

bool RECORDING::read(const char *path, RECORDING &out, std::string *why)
{
    RECREADER reader;
    return readWhole(reader, reader.open(path, why), out, why);
}

// Hashes the text the world saves itself as, so a change in what save writes changes the hash as
// well. Without a world it gives the hash's starting value.
uint64_t recording_worldhash(const MAP *world)
{
    if (!world)
        return HASH64_START;
    std::ostringstream os;
    world->save(os);
    return hash64_of(os.str());
}
