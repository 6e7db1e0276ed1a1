#pragma once

// The engine thread owns the live world and runs all game logic.  The interface thread never
// changes a world: it posts COMMANDs to myCommands and draws from the copy the engine publishes
// after every command (copyMap).  Four queues carry results back: finished rebuilds, finished
// saves, pop-up texts and shop-visit requests.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "game/chronicle.h"
#include "support/buf.h"
#include "support/ptrlist.h"
#include "support/thread.h"
#include "world/ledger.h"
#include "world/seedstate.h"

class MAP;
class MOB;
class DISPLAY;
class RECWRITER;
class REPLAYER;

// The command vocabulary.  The inventory menu uses the same numbers for its menu actions, so
// the values are fixed; 8 is unused and any value above ACTION_CLAIM is ignored.  A command may
// carry any 32-bit value, hence the fixed underlying type.
enum ACTION_NAMES : int
{
    ACTION_NONE = 0,
    ACTION_RESTART = 1,
    ACTION_BUMP = 2,
    ACTION_FIRE = 3,
    ACTION_ROTATE = 4,
    ACTION_HEAL = 5,
    ACTION_DROP = 6,
    ACTION_BREAK = 7,
    ACTION_QUAFF = 9,
    ACTION_EAT = 10,
    ACTION_EXPIRE = 11,
    ACTION_MEDITATE = 12,
    ACTION_SEARCH = 13,
    ACTION_PASSTURN = 14,
    ACTION_WAIT = 15,
    ACTION_STOPWAIT = 16,
    ACTION_EXAMINE = 17,
    ACTION_SAVE = 18,
    ACTION_GIFT = 19,
    ACTION_CAST = 20,
    ACTION_SHOP = 21,
    ACTION_THROW = 22,
    ACTION_WEAR = 23,
    // The player claims the victory ("v"): with every orc dead and the smith alive the game ends
    // there, won.  ENGINE::awaitClaim tells the interface whether it did.
    ACTION_CLAIM = 24,
    NUM_ACTIONS
};

// One request to the engine, copied by value through the queue.  Senders fill all five fields,
// those they do not need with 0.  The argument meaning depends on the action:
//  myDX: direction x, inventory index, level, rotation, item type or shop service;
//  myDY: direction y, difficulty, price or creature id; myZ, myW: further arguments.
class COMMAND
{
public:
    COMMAND() : myAction(ACTION_NONE), myDX(0), myDY(0), myZ(0), myW(0) {}
    // PTRLIST's removeFirst hands out T(0) for an empty list.
    explicit COMMAND(int) : COMMAND() {}
    COMMAND(ACTION_NAMES action, int dx, int dy, int z, int w)
        : myAction(action), myDX(dx), myDY(dy), myZ(z), myW(w)
    {}

    ACTION_NAMES myAction;
    int myDX;
    int myDY;
    int myZ;
    int myW;
};

class ENGINE
{
public:
    // Starts the engine thread at once; it blocks until the first command arrives.  Every new
    // game seeds the engine thread's generator with a seed of its own, drawn from the clock; the
    // first new game uses `seed` instead when one is given.  A seed and the commands carried out
    // decide the whole game.  From then on the rules' pop-ups and shop visits
    // (world/requests.h) go to the engine glbEngine names.
    explicit ENGINE(DISPLAY *display);
    ENGINE(DISPLAY *display, SEED seed);

    // The following are set before the first command is posted.
    // The seed of the first new game (ACTION_RESTART builds it only when no save is continued,
    // or when its myZ asks to give up the saved game).
    void setSeed(SEED seed);
    // Record every game into this file (paths_saverecording() for the game); empty records
    // nothing.
    void setRecordingPath(const std::string &path);
    // Keep every game that ends at once, in the engine's step that ends it (the smith dies or
    // flees, or his victory is claimed): its chronicle goes to the user's folder and it enters
    // the hall of smiths at this path, before the ended world is published.  Empty (the default)
    // keeps nothing, as headless drivers want; a playback never keeps.
    void setHallPath(const std::string &path) { myHallPath = path; }
    // Play a recording back instead of taking commands: ACTION_RESTART builds the recording's
    // world, the commands come from it, and a save is acknowledged but never written.  The
    // replayer (opened) must outlive the engine.
    void setReplay(REPLAYER *replay);

    // Interface thread, playing back: the engine carries out nothing at or past this turn.
    void setReplayLimit(int turn) { myReplayLimit = turn; }
    // Interface thread, a live game: when the clock reaches this turn the world stands still
    // there, before the turn runs (also a turn the smith sits out), published and waiting for
    // a command; that command then goes on as if nothing had stopped.  Once only; INT_MAX (the
    // default) never stops.  A headless driver uses it to end a game at an exact turn.
    void holdAt(int turn) { myHoldTurn = turn; }
    // Interface thread, playing back: true once the recording has been carried out as far as
    // it goes or the game has differed from it; replay() then tells which.
    bool replayFinished() const { return myReplayFinished.load(); }
    const REPLAYER *replay() const { return myReplay; }
    // The writer of the games' recordings; read it only while the engine waits for a command.
    const RECWRITER *writer() const { return myWriter; }
    // Stops the engine thread when it still runs and releases the engine's world references.
    // The game itself never destroys its engine.
    ~ENGINE();

    // The command loop of the engine thread.  Returns only after stop().
    void mainLoop();

    // Engine thread: publish myLiveMap and continue on a fresh full copy of it.
    void updateMap();

    // Interface thread: a new reference to the last published world, or null when none has been
    // published.  The caller must decRef() it.
    MAP *copyMap();

    // Interface thread: wait for the next finished ACTION_RESTART, whose world is then the
    // published one (copyMap); true when the world came from the save file.  While waiting, `redraw` (when given) is called again and again so the
    // screen stays alive; without it the call sleeps on the queue.
    bool awaitRebuild(void (*redraw)() = nullptr);
    // Interface thread: wait for the next finished ACTION_SAVE, redrawing as above.  False when
    // the world could not be written (why, when given, says why); true when it was written or
    // there was nothing to save (no world, or a dead smith).
    bool awaitSave(void (*redraw)() = nullptr, std::string *why = nullptr);

    // Interface thread: wait for the answer to the next ACTION_CLAIM, redrawing as above; true
    // when the game ended as won (and was kept, see setHallPath).
    bool awaitClaim(void (*redraw)() = nullptr);
    // Interface thread: what was kept of the ended game whose world (or a copy of it) this is;
    // false when the engine kept nothing of it.
    bool keptEnd(const MAP *world, CHRONICLE_KEPT &kept);

    // Engine thread: ask the interface to show a text as a pop-up.
    void popupText(const char *text);
    void popupText(BUF text);
    // Interface thread: the oldest pending pop-up, or a BUF whose isstring() is false.
    BUF getNextPopup();

    // Engine thread: ask the interface to run the shop visit of the creature with this id.
    void shopRequest(int id);
    // Interface thread: the oldest pending shop request, or -1.
    int getNextShopper();

    // Interface thread: ends the engine thread after the commands already posted and waits for
    // it.  Used by the headless tools and tests; the game leaves its engine running.
    void stop();

    // How many times the engine has finished all its work, published the world and waited for
    // the next command.  A headless driver that posted n commands sees their outcome once this
    // reaches n + 1.
    int idleCount() const { return myIdleCount.load(); }
    // How many times the first orcs of an invasion have been announced ("Orcs! ..."), so that
    // the interface need not tell the same sight again.
    int orcSightings() const { return myOrcSightings.load(); }

    // Waits until idleCount() reaches count, but no longer than `most`; true when it has.  A
    // headless driver waits on this instead of looking again and again.
    bool awaitIdle(int count, std::chrono::microseconds most);

private:
    // The first game's seed when hasSeed; seed also seeds the engine thread before it.
    ENGINE(DISPLAY *display, bool hasSeed, SEED seed);

    // The engine has finished its work and waits for a command: counted, and awaitIdle told.
    void becomeIdle();
    // One command of the loop; returns whether the avatar's turn was used.
    bool dispatch(const COMMAND &cmd, bool &newTurn);
    bool dispatchShop(const COMMAND &cmd);
    void restart(int level, int difficulty, bool giveUpSave);
    // The seed of the next new game.
    uint64_t nextSeed();
    // A world was saved and may be loaded again: what loading recomputes is recomputed now, so
    // the game goes on alike whether it is loaded or not.
    void sessionBreak();
    // The next command to carry out; false when the engine is to stop.
    bool nextCommand(COMMAND &cmd);
    // Playing back: waits until the interface lets the game reach the next turn.
    bool awaitReplayTurn();
    // Playing back, after the end: acknowledges saves and ignores the rest until stopped.
    void idleAfterReplay();
    // A wait also ends when the smith is hurt or an orc comes into his view: these remember
    // his hit points and the orcs in view as the last waited turn left them, and check a
    // waited turn against that.
    void noteWaitStart(const MOB *avatar);
    void checkWaitedTurn(MOB *avatar);
    // The first orcs the smith sees after the invasion begins are announced in the log ("Orcs!
    // ..."), once a game; seen, when given, are the orcs in his view.  True when announced now.
    bool announceOrcs(MOB *avatar, const PTRLIST<int> *seen);
    // Ends what is kept on disk of a game that is over: the smith died, fled or his victory was
    // claimed.  endedBefore: the live world's game had already ended before this step, so what
    // it leaves is kept already.
    void noteGameOver(bool endedBefore);
    // The live world's game has just ended: its chronicle and hall place (setHallPath).
    void keepEnd();
    // The game ended at the turn, so: its recording is closed (or, played back, checked).
    void endGame(LEDGER_END how, int turn);
    // The live world's game is won and not yet ended: every orc dead, the smith alive.
    bool gameIsWon() const;
    // The live world's game has ended (the smith died or fled, or his victory was claimed): its
    // ledger is closed.
    bool gameHasEnded() const;

public:
    MAP *myLiveMap;
    MAP *myPublishedMap;
    LOCK myMapLock;
    QUEUE<COMMAND> myCommands;
    DISPLAY *myDisplay;
    QUEUE<int> myRebuildDone;
    QUEUE<int> mySaveDone;  // per ACTION_SAVE: 1 written, 0 nothing to save, -1 failed
    QUEUE<BUF> myPopups;
    QUEUE<int> myShoppers;
    QUEUE<int> myClaimDone;  // per ACTION_CLAIM: 1 the game ended won, 0 refused
    THREAD *myThread;

private:
    std::string mySaveError;  // why the last save failed; under myMapLock
    SEED myThreadSeed;        // the engine thread's generator before the first game
    int myWaitHP;             // engine thread only, like the two below
    PTRLIST<int> myWaitOrcs;  // uids of the orcs in the smith's view
    bool myOrcsSighted;       // this game's first orcs have been announced
    std::atomic<int> myOrcSightings;
    bool myHasGameSeed;
    SEED myGameSeed;
    RECWRITER *myWriter;
    REPLAYER *myReplay;
    std::atomic<int> myReplayLimit;
    std::atomic<int> myHoldTurn;
    std::atomic<bool> myReplayFinished;
    std::atomic<bool> myStopRequested;
    bool myStopped;  // interface thread only
    std::atomic<int> myIdleCount;
    std::mutex myIdleLock;
    std::condition_variable myIdleChanged;
    std::string myHallPath;  // set before the first command
    CHRONICLE_KEPT myKept;   // the last game kept, and its world's id; under myMapLock
    int myKeptWorld;
    int myClaimAnswer;  // engine thread: the claim of this step answered, or -1
};

// The one engine of the program, created by main() (or by a headless driver).
extern ENGINE *glbEngine;

// Called on the engine thread whenever it publishes a world, a pop-up or a shop visit, so that
// an interface sleeping until something happens wakes up.  Null (the default) calls nothing.
void engine_setWakeHook(void (*wake)());
