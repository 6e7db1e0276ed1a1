/*
 * Plays a recording back against a running game and settles on one verdict. open() reads the whole
 * recording with one reader, then starts a second that stays one entry ahead: myNext holds the
 * coming entry, peek() shows it and advance() replaces it. The calls made as the game runs compare
 * that entry with what the game has just done, and step past it when it fits. The first verdict to
 * reach finish() stays; from then on peek() gives null, so later calls find nothing left to
 * compare.
 */
#include "game/replayer.h"

#include <sys/stat.h>

#include "creatures/mob.h"
#include "support/hash64.h"
#include "support/paths.h"
#include "world/map.h"
#include "world/savefiles.h"

namespace
{

// "the smith died", as the verdicts tell an ending.
std::string endingWords(LEDGER_END end)
{
    switch (end) {
    case LEDGER_END_DIED: return "the smith died";
    case LEDGER_END_FLED: return "the smith fled";
    case LEDGER_END_VICTORY: return "the orcs are all dead";
    default: return "it ended";
    }
}

// Compares device and inode, so two spellings of a path, or links to one file, count as the same.
// A path that cannot be read by stat() matches nothing, not even itself.
bool sameFile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

REPLAYER::REPLAYER()
    : myLength(0), myLastTurn(0), myHasNext(false), myChecked(false), myUnchecked(false),
      myEarlierTurn(0), myVerdict(REPLAY_PLAYING), myVerdictTurn(0), myEnding(LEDGER_END_NONE)
{}

bool REPLAYER::open(const std::string &path, std::string *why)
{
    // The whole recording is read once to find any damage before a turn is played.
    RECREADER check;
    if (!check.open(path.c_str(), why))
        return false;
    if (check.header().myBeginsSaved) {
        if (why)
            *why = "it begins at a saved game (turn " + std::to_string(check.header().myStartTurn) +
                   "), not at its seed, so it cannot be played";
        return false;
    }
    // Starting from the header's turn gives a recording without entries a last turn too.
    myLastTurn = check.header().myStartTurn;
    RECENTRY e;
    RECREAD_NAMES got;
    while ((got = check.next(e, why)) == RECREAD_ENTRY)
        myLastTurn = e.myTurn;
    // The loop also ends at the plain end of the entries; only damage refuses the recording, with
    // why filled by the reader.
    if (got == RECREAD_DAMAGED)
        return false;
    myLength = check.length();

    // Played, it is read no further than it was checked: a game still being played goes on
    // adding to it meanwhile.
    if (!myReader.open(path.c_str(), why))
        return false;
    myReader.stopAt(myLength);
    myPath = path;
    // Loads the first entry, without which peek() would report nothing to play. No verdict or flag
    // is reset here, so one REPLAYER serves one recording.
    advance();
    return true;
}

void REPLAYER::advance()
{
    std::string why;
    // The plain end leaves why empty and only clears myHasNext; a message means the second read
    // met something the first did not.
    myHasNext = myReader.next(myNext, &why) == RECREAD_ENTRY;
    if (!why.empty())
        differ(myNext.myTurn, "the recording changed while it was played (" + why + ")");
}

const RECENTRY *REPLAYER::peek() const
{
    // The pointer leads into myNext itself, so what it shows changes with the next advance().
    return myVerdict == REPLAY_PLAYING && myHasNext ? &myNext : nullptr;
}

bool REPLAYER::playing() const
{
    return peek() != nullptr;
}

RECENTRY_KIND
REPLAYER::nextKind() const
{
    const RECENTRY *next = peek();
    return next ? next->myKind : (RECENTRY_KIND)0;
}

int REPLAYER::endTurn() const
{
    // Strictly after the last entry, even when that entry lies on a hash turn. If hashes came
    // every 100 turns, a last turn of 250 would give (2 + 1) * 100 = 300, and one of 300 would
    // give 400.
    return (myLastTurn / RECORDING_HASHEVERY + 1) * RECORDING_HASHEVERY;
}

void REPLAYER::finish(REPLAY_NAMES verdict, int turn)
{
    if (myVerdict != REPLAY_PLAYING)
        return;
    // An earlier version's recording stays that, however far it went.
    myVerdict = myUnchecked ? REPLAY_EARLIER : verdict;
    myVerdictTurn = turn;
}

void REPLAYER::differ(int turn, const std::string &what)
{
    if (myVerdict != REPLAY_PLAYING)
        return;
    // Once unchecked, myDifference keeps the text about the first hash, which verdictText() quotes
    // for an earlier version's recording.
    if (!myUnchecked)
        myDifference = what;
    finish(REPLAY_DIFFERS, turn);
}

void REPLAYER::stop(int turn)
{
    if (myVerdict != REPLAY_PLAYING)
        return;
    // A version-1 recording has no closing entry: played to its last one, it is the same game.
    finish(header().myVersion < 2 ? REPLAY_SAMEGAME : REPLAY_STOPS, turn);
}

void REPLAYER::checkHash(int turn, const RECENTRY &entry, uint64_t hash, const char *what)
{
    // An unchecked entry is consumed whatever its hash; checkEntry() has already held its kind and
    // turn against the game.
    if (myUnchecked || hash == entry.myHash) {
        myChecked = true;
        advance();
        return;
    }
    // The first hash of a version-1 recording decides which rules it was played by: the
    // world's hash covers its save, whose layout and ledger an earlier version wrote otherwise.
    if (header().myVersion < 2 && !myChecked) {
        // The verdict stays REPLAY_PLAYING so that commands keep coming; finish() turns it into
        // REPLAY_EARLIER later. With a first mismatch at turn 100 and a stop at 250, the verdict's
        // turn is 250 while the difference names turn 100.
        myUnchecked = true;
        myEarlierTurn = turn;
        myDifference = "its world at turn " + std::to_string(turn) + " is not this version's";
        advance();
        return;
    }
    differ(turn, std::string(what) + " is " + hash64_text(hash) + ", the recording's " +
                     hash64_text(entry.myHash));
}

bool REPLAYER::nextCommand(int turn, MAP *world, COMMAND &cmd)
{
    const RECENTRY *next = peek();
    if (!next)
        return false;
    if (next->myKind == RECENTRY_END) {
        // Deaths and flights are matched in gameEnded(). Meeting one here means this game still
        // asks for a command after the recorded one was over.
        if (next->myEnd != LEDGER_END_VICTORY) {
            differ(turn, "the recorded game ended at turn " + std::to_string(next->myTurn) + " (" +
                             endingWords(next->myEnd) + "), this one goes on");
            return false;
        }
        // The victory was claimed at this turn: the world must stand won, as it was.
        const MOB *avatar = world ? world->getAvatar() : nullptr;
        if (next->myTurn != turn || !avatar || avatar->isDead() || world->getNumOrcs() != 0) {
            differ(turn, "the recorded game was won at turn " + std::to_string(next->myTurn) +
                             ", this one is not");
            return false;
        }
        // Kind and turn are known to match by now, so the text for a missing entry can stay empty.
        // If the hash differs, the verdict is already set and the finish() below changes nothing.
        checkEntry(RECENTRY_END, turn, world, "", "the won world's hash");
        myEnding = LEDGER_END_VICTORY;
        finish(REPLAY_ENDED, turn);
        return false;
    }
    if (next->myKind != RECENTRY_COMMAND) {
        differ(turn, "the game waits for a command where the recording does not");
        return false;
    }
    if (next->myTurn != turn) {
        differ(turn, "the recording's next command came at turn " + std::to_string(next->myTurn));
        return false;
    }
    // Copied before advance(), which overwrites the entry next points to.
    cmd = next->myCommand;
    advance();
    return true;
}

bool REPLAYER::stopsWait(int turn)
{
    const RECENTRY *next = peek();
    if (!next || next->myKind != RECENTRY_STOPWAIT)
        return false;
    // With a break recorded at turn 40, asking at 39 returns false and keeps the entry for later,
    // asking at 40 consumes it, and first asking at 41 is a difference, since the wait ran past
    // it.
    if (next->myTurn < turn) {
        differ(turn, "the player broke off a wait at turn " + std::to_string(next->myTurn));
        return false;
    }
    if (next->myTurn > turn)
        return false;
    advance();
    return true;
}

void REPLAYER::checkEntry(RECENTRY_KIND kind, int turn, MAP *world, const char *missing,
                          const char *what)
{
    // With no entry left there is nothing to contradict, so running out is no difference here;
    // stop() gives that verdict.
    const RECENTRY *next = peek();
    if (!next)
        return;
    if (next->myKind != kind || next->myTurn != turn) {
        differ(turn, missing);
        return;
    }
    world->mySeedState.capture();
    // A copy, since checkHash() calls advance(), which replaces myNext.
    RECENTRY entry = *next;
    checkHash(turn, entry, recording_worldhash(world), what);
}

void REPLAYER::turnDone(int turn, MAP *world)
{
    if (turn % RECORDING_HASHEVERY != 0)
        return;
    // Since version 2 the closing entry, not a hash, tells the world of a game that ended.
    if (header().myVersion >= 2 && static_cast<const MAP *>(world)->getLedger().isClosed())
        return;
    checkEntry(RECENTRY_HASH, turn, world, "the recording holds no hash for this turn",
               "the world's hash");
}

void REPLAYER::saved(int turn, MAP *world)
{
    checkEntry(RECENTRY_SAVED, turn, world, "the recording holds no save at this turn",
               "the saved world's hash");
}

void REPLAYER::gameEnded(int turn, LEDGER_END how, MAP *world)
{
    // A version-1 recording has no closing entry; it goes on with whatever it still holds.
    if (myVerdict != REPLAY_PLAYING || header().myVersion < 2)
        return;
    const RECENTRY *next = peek();
    // Still playing but out of entries: the recording broke off before this ending, so it counts
    // as stopped, not as ended.
    if (!next) {
        stop(turn);
        return;
    }
    if (next->myKind != RECENTRY_END) {
        differ(turn, endingWords(how) + " at turn " + std::to_string(turn) +
                         ", where the recording goes on");
        return;
    }
    if (next->myTurn != turn || next->myEnd != how) {
        differ(turn, endingWords(how) + " at turn " + std::to_string(turn) + "; in the recording " +
                         endingWords(next->myEnd) + " at turn " + std::to_string(next->myTurn));
        return;
    }
    checkEntry(RECENTRY_END, turn, world, "", "the world's hash at the end");
    myEnding = how;
    finish(REPLAY_ENDED, turn);
}

bool REPLAYER::ofGameInPlay() const
{
    // An empty path means that no recording was opened successfully.
    return !myPath.empty() && sameFile(myPath, paths_saverecording()) && savefiles_lockheld();
}

bool REPLAYER::confirms(bool gameInPlay) const
{
    switch (myVerdict) {
    case REPLAY_SAMEGAME:
    case REPLAY_ENDED: return true;
    // A recording that breaks off is confirmed only while its game is still adding to it; an
    // unchecked one falls to the default and never is.
    case REPLAY_STOPS: return gameInPlay;
    default: return false;
    }
}

std::string REPLAYER::verdictText(bool gameInPlay) const
{
    const std::string turn = std::to_string(myVerdictTurn);
    switch (myVerdict) {
    case REPLAY_SAMEGAME: return "same game";
    case REPLAY_ENDED:
        return "same game, to its end at turn " + turn + " (" + endingWords(myEnding) + ")";
    case REPLAY_STOPS:
        if (gameInPlay)
            return "the recording stops at turn " + turn + ": its game is still being played";
        return "the recording stops at turn " + turn + " (the game went on)";
    case REPLAY_DIFFERS: return "the game differs at turn " + turn + ": " + myDifference;
    case REPLAY_EARLIER:
        return "the recording comes from an earlier version of the game's rules (" + myDifference +
               "), so it was played unchecked, to turn " + turn;
    case REPLAY_PLAYING:
    case NUM_REPLAYS: break;
    }
    return "the replay has not finished";
}
