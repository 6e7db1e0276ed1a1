#include "game/recwriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fileio.h"
#include "support/paths.h"
#include "world/fragmentset.h"
#include "world/map.h"
#include "world/savefiles.h"
#include "world/seedstate.h"

namespace
{

// Lines that could not be written wait in memory up to this much (a game of half a million
// turns); beyond it the recording is given up and kept as it was.
const size_t RECWRITER_MAXWAITING = 16u << 20;

bool sameFile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

std::string recording_keepaside(const std::string &path, const std::string &name)
{
    // Kept by the save's rule under the recording's own name, wherever it was found.
    if (path != name && std::rename(path.c_str(), name.c_str()) != 0)
        return std::string();
    std::string kept, why;
    if (!fileio_keepdamaged(name, &kept, &why))
        return std::string();
    return kept;
}

RECWRITER::RECWRITER()
    : myFd(-1), myFresh(false), myWaitingLines(0), myFailing(false), myGaveUp(false), myEnded(false)
{}

RECWRITER::~RECWRITER()
{
    if (!myWaiting.empty())
        flush(true);
    closeFile();
}

void RECWRITER::setPath(const std::string &path)
{
    closeFile();
    myPath = path;
}

void RECWRITER::closeFile()
{
    if (myFd >= 0)
        ::close(myFd);
    myFd = -1;
}

bool RECWRITER::isSaveFile() const
{
    for (const std::string &file : paths_savefiles()) {
        if (file == myPath)
            return true;
    }
    return false;
}

// Whatever waits goes to the file: a fresh file is written whole (so it replaces the old one
// at once or not at all), a file being added to gets the lines at its end.
bool RECWRITER::flush(bool sync)
{
    if (myPath.empty() || myGaveUp)
        return true;
    if (!myFresh && myWaiting.empty())
        return true;
    std::string why;
    bool ok;
    if (myFresh) {
        ok = fileio_writeatomic(myPath.c_str(), myHeader.headerText() + myWaiting, &why, 0600);
        if (ok) {
            myFd = fileio_openappend(myPath.c_str());
            if (myFd < 0) {
                why = std::strerror(errno);
                ok = false;
            } else {
                myFresh = false;
            }
        }
    } else {
        ok = myFd >= 0 && fileio_append(myFd, myWaiting, sync, &why);
        if (myFd < 0)
            why = "the file is not open";
    }
    if (ok) {
        if (myFailing)
            std::fprintf(stderr,
                         "The recording %s is written again; the %zu entries that "
                         "waited are in it.\n",
                         myPath.c_str(), myWaitingLines);
        myWaiting.clear();
        myWaitingLines = 0;
        myFailing = false;
        return true;
    }
    if (!myFailing)
        std::fprintf(stderr,
                     "Could not write the recording %s (%s); its entries are kept and "
                     "written as soon as writing works again.\n",
                     myPath.c_str(), why.c_str());
    myFailing = true;
    if (myWaiting.size() > RECWRITER_MAXWAITING) {
        std::fprintf(stderr,
                     "The recording %s could not be written for too long; it is kept "
                     "as it was and this game is no longer recorded.\n",
                     myPath.c_str());
        myWaiting.clear();
        myWaitingLines = 0;
        myGaveUp = true;
        closeFile();
    }
    return false;
}

void RECWRITER::add(const RECENTRY &entry, bool sync)
{
    if (myPath.empty() || myEnded || myGaveUp)
        return;
    myWaiting += recording_entrytext(entry);
    myWaitingLines++;
    // While writing fails the lines gather; another try comes at the next line made safe.
    if (!myFailing || sync)
        flush(sync);
}

void RECWRITER::startFresh(const RECHEADER &header, const std::string &entries, bool write)
{
    closeFile();
    myHeader = header;
    myHeader.myVersion = RECORDING_VERSION;
    myFresh = true;
    myWaiting = entries;
    myWaitingLines = 0;
    for (char c : entries)
        myWaitingLines += c == '\n';
    myFailing = false;
    myGaveUp = !write;
    myEnded = false;
    if (write && !myPath.empty())
        flush(true);
}

void RECWRITER::beginGame(SEED seed, int type, int turn)
{
    RECHEADER header;
    header.mySeed = seed;
    header.myType = type;
    header.myStartTurn = turn;
    if (!myPath.empty())
        header.myFragments = fragmentset_list();
    startFresh(header, std::string(), true);
}

std::string RECWRITER::continueGame(const MAP *world, int turn)
{
    if (myPath.empty())
        return std::string();
    const SEEDSTATE &state = world->mySeedState;
    uint64_t hash = recording_worldhash(world);
    // Once the save is loaded, its recording has been set aside with it.
    const std::string old = savefiles_loadedpath(myPath);

    RECREADER reader;
    std::string why, problem;
    long long cut = -1;
    if (!reader.open(old.c_str(), &why)) {
        if (fileio_exists(old.c_str()))
            problem = (fileio_isregular(old.c_str()) ? "it is damaged (" : "it cannot be read (") +
                      why + ")";
    } else if (reader.header().mySeed != state.mySeed ||
               (state.myBeganUnrecorded && !reader.header().myBeginsSaved)) {
        problem = "it is the recording of another game";
    } else {
        RECENTRY e;
        RECREAD_NAMES got;
        while ((got = reader.next(e, &why)) == RECREAD_ENTRY && e.myTurn <= turn) {
            if (e.myKind == RECENTRY_SAVED && e.myTurn == turn && e.myHash == hash)
                cut = reader.length();
        }
        // What follows the save was lost with the game that went on from it: a half line left
        // by a crash there, or any damage, goes with it.
        if (cut < 0 && got == RECREAD_DAMAGED)
            problem = "it is damaged (" + why + ")";
        else if (cut < 0)
            problem = "it does not hold this game's save at turn " + std::to_string(turn) +
                      " (the turns before it could not all be written, or the save comes from "
                      "an earlier version of the game)";
    }

    if (cut >= 0) {
        // The recording comes back under its own name and goes on from the save.
        if (old != myPath && std::rename(old.c_str(), myPath.c_str()) != 0)
            problem = std::string("it cannot be moved back (") + std::strerror(errno) + ")";
        else if (goOn(reader.header(), cut, problem))
            return std::string();
    }

    const std::string where = fileio_exists(old.c_str()) ? old : myPath;
    std::string notice;
    bool keep = true;
    if (!problem.empty()) {
        std::string kept = recording_keepaside(where, myPath);
        std::fprintf(stderr,
                     "The recording %s cannot go on: %s.  %s; a new recording begins "
                     "at turn %d.\n",
                     myPath.c_str(), problem.c_str(),
                     kept.empty() ? "It cannot be moved aside" : ("It is kept as " + kept).c_str(),
                     turn);
        notice = "The recording of this game cannot go on: " + problem + ".  " +
                 (kept.empty() ? std::string("It stays where it is") : "It is kept as " + kept) +
                 ", and a new recording begins here; it cannot be replayed from the seed.";
        // Nothing may write over a recording that could not be moved aside.
        keep = !kept.empty() || where != myPath;
    }
    // A recording that begins at a saved game holds that save first, so that the game can go
    // on from it again after a crash.
    RECHEADER header;
    header.mySeed = state.mySeed;
    header.myType = world->getDifficulty();
    header.myStartTurn = turn;
    header.myBeginsSaved = true;
    header.myFragments = fragmentset_list();
    RECENTRY save;
    save.myKind = RECENTRY_SAVED;
    save.myTurn = turn;
    save.myHash = hash;
    startFresh(header, recording_entrytext(save), keep);
    return notice;
}

bool RECWRITER::goOn(const RECHEADER &header, long long cut, std::string &problem)
{
    std::string why;
    if (header.myVersion < RECORDING_VERSION) {
        // An older version's recording is written anew in today's: its entries mean the same.
        RECREADER reader;
        if (!reader.open(myPath.c_str(), &why)) {
            problem = "it cannot be read again (" + why + ")";
            return false;
        }
        reader.stopAt(cut);
        std::string entries;
        RECENTRY e;
        while (reader.next(e, &why) == RECREAD_ENTRY)
            entries += recording_entrytext(e);
        startFresh(reader.header(), entries, true);
        return true;
    }
    closeFile();
    myHeader = header;
    myFresh = false;
    myWaiting.clear();
    myWaitingLines = 0;
    myFailing = false;
    myGaveUp = false;
    myEnded = false;
    myFd = fileio_openappend(myPath.c_str(), cut);
    if (myFd >= 0)
        return true;
    problem = std::string("it cannot be opened (") + std::strerror(errno) + ")";
    return false;
}

void RECWRITER::command(int turn, const COMMAND &cmd)
{
    if (!recording_holds(cmd.myAction))
        return;
    RECENTRY e;
    e.myKind = RECENTRY_COMMAND;
    e.myTurn = turn;
    e.myCommand = cmd;
    add(e, false);
}

bool RECWRITER::stopsWait(int turn, bool pending)
{
    if (pending) {
        RECENTRY e;
        e.myKind = RECENTRY_STOPWAIT;
        e.myTurn = turn;
        add(e, false);
    }
    return pending;
}

// An entry that carries the world's hash: a hash, a save or the closing entry.
void RECWRITER::addHashed(RECENTRY_KIND kind, int turn, LEDGER_END how, MAP *world)
{
    world->mySeedState.capture();
    RECENTRY e;
    e.myKind = kind;
    e.myTurn = turn;
    e.myEnd = how;
    e.myHash = recording_worldhash(world);
    add(e, true);
}

void RECWRITER::turnDone(int turn, MAP *world)
{
    if (turn % RECORDING_HASHEVERY != 0 || myPath.empty() || myEnded || myGaveUp)
        return;
    // The closing entry, not a hash, tells the world of a game that ended this turn.
    if (!static_cast<const MAP *>(world)->getLedger().isClosed())
        addHashed(RECENTRY_HASH, turn, LEDGER_END_NONE, world);
}

void RECWRITER::saved(int turn, MAP *world)
{
    if (!myPath.empty() && !myEnded && !myGaveUp)
        addHashed(RECENTRY_SAVED, turn, LEDGER_END_NONE, world);
}

void RECWRITER::gameEnded(int turn, LEDGER_END how, MAP *world)
{
    if (myEnded)
        return;
    if (!myPath.empty() && !myGaveUp) {
        addHashed(RECENTRY_END, turn, how, world);
        if (isSaveFile())
            keepFinished(turn);
    }
    myEnded = true;
}

// The recording of the save would go with the save; the finished game's is kept in the
// player's folder, named after its seed and its end.
void RECWRITER::keepFinished(int turn)
{
    std::string kept = paths_keptrecording(myHeader.mySeed, turn);
    fileio_mkdirs(fileio_dirname(kept));
    // The open file, even when its name has already gone with the save.
    const std::string open = "/proc/self/fd/" + std::to_string(myFd);
    std::string why, written;
    bool ok;
    if (myFresh) {
        // None of it could be written beside the save: the player's folder may take it whole.
        ok = fileio_writeatomic(kept.c_str(), myHeader.headerText() + myWaiting, &why, 0600);
    } else if (myWaiting.empty() && sameFile(myPath, open) &&
               std::rename(myPath.c_str(), kept.c_str()) == 0) {
        fileio_syncfolder(fileio_dirname(kept));
        fileio_syncfolder(fileio_dirname(myPath));
        ok = true;
    } else {
        // Another file system, its name gone, or lines that still wait: a copy is made.
        ok = fileio_readall(open.c_str(), written, RECWRITER_MAXWAITING * 16, &why) &&
             fileio_writeatomic(kept.c_str(), written + myWaiting, &why, 0600);
    }
    closeFile();
    if (ok) {
        myKept = kept;
        myWaiting.clear();
        myWaitingLines = 0;
    } else {
        std::fprintf(stderr, "Could not keep the recording as %s (%s).\n", kept.c_str(),
                     why.c_str());
    }
}
