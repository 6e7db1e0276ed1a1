#include "game/engine.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <thread>

#include "creatures/glbdef.h"
#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/recwriter.h"
#include "game/replayer.h"
#include "support/check.h"
#include "support/paths.h"
#include "support/rand.h"
#include "ui/display.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/report.h"
#include "world/requests.h"
#include "world/savefiles.h"
#include "world/simulator.h"
#include "world/speed.h"
#include "world/warnings.h"

ENGINE *glbEngine = nullptr;

namespace
{

std::atomic<void (*)()> theWakeHook{nullptr};

void wakeInterface()
{
    void (*wake)() = theWakeHook.load();
    if (wake)
        wake();
}

// Only a stop request (ENGINE::stop) posts this action; any other sender's value out of range
// is ignored like ACTION_NONE.
const ACTION_NAMES ACTION_STOPENGINE = (ACTION_NAMES)-1;

// The rules' pop-ups and shop visits go to the game's engine, the one glbEngine names, if any.
class ENGINE_REQUESTS : public REQUESTSINK
{
public:
    void popupText(BUF text) override
    {
        if (glbEngine)
            glbEngine->popupText(text);
    }
    void shopRequest(int uid) override
    {
        if (glbEngine)
            glbEngine->shopRequest(uid);
    }
};

ENGINE_REQUESTS theRequests;

void *threadstarter(void *arg)
{
    static_cast<ENGINE *>(arg)->mainLoop();
    return nullptr;
}

// The avatar's inventory entry at idx, or null for an index outside the inventory.
ITEM *inventoryItem(MOB *avatar, int idx)
{
    if (idx < 0 || idx >= avatar->myInventory.entries())
        return nullptr;
    return avatar->myInventory(idx);
}

// Whether the avatar can act; a dead one is told so.
bool livingAvatar(MOB *avatar)
{
    if (!avatar)
        return false;
    if (avatar->myHP <= 0) {
        msg_report("Dead people can't move.  ");
        return false;
    }
    return true;
}

// The uids of the orcs standing where the avatar sees.  While the smith waits his view is not
// recomputed, but he stands still, so the squares it marked are still the ones he sees.
void orcsInView(const MAP *map, PTRLIST<int> &uids)
{
    uids.clear();
    PTRLIST<MOB *> orcs;
    map->getRoomMobsOfType(orcs, MOBTYPE_ORC);
    for (int i = 0; i < orcs.entries(); i++) {
        MOB *orc = orcs(i);
        if (orc->myHP > 0 && (orc->myPos.flag() & MAPFLAG_FOV))
            uids.append(orc->myUID);
    }
}

// Waits for the next entry of a hand-over queue, then empties it; see awaitRebuild.
int awaitEntry(QUEUE<int> &queue, void (*redraw)())
{
    int result = 0;
    if (redraw) {
        while (!queue.remove(result))
            redraw();
    } else {
        result = queue.waitAndRemove();
    }
    queue.clear();
    return result;
}

}  // namespace

void engine_setWakeHook(void (*wake)())
{
    theWakeHook = wake;
}

ENGINE::ENGINE(DISPLAY *display) : ENGINE(display, false, (SEED)std::time(nullptr)) {}

ENGINE::ENGINE(DISPLAY *display, SEED seed) : ENGINE(display, true, seed) {}

ENGINE::ENGINE(DISPLAY *display, bool hasSeed, SEED seed)
    : myLiveMap(nullptr), myPublishedMap(nullptr), myDisplay(display), myThread(nullptr),
      myThreadSeed(seed), myWaitHP(0), myOrcsSighted(false), myOrcSightings(0),
      myHasGameSeed(hasSeed), myGameSeed(hasSeed ? seed : 0), myWriter(new RECWRITER()),
      myReplay(nullptr), myReplayLimit(INT_MAX), myHoldTurn(INT_MAX), myReplayFinished(false),
      myStopRequested(false), myStopped(false), myIdleCount(0), myKeptWorld(-1), myClaimAnswer(-1)
{
    req_registersink(&theRequests);
    myThread = THREAD::alloc();
    myThread->start(threadstarter, this);
}

ENGINE::~ENGINE()
{
    // Destroying the worker while the loop runs would wait for the loop forever.
    if (!myStopped)
        stop();
    if (myLiveMap)
        myLiveMap->decRef();
    myMapLock.lock();
    if (myPublishedMap)
        myPublishedMap->decRef();
    myPublishedMap = nullptr;
    myMapLock.unlock();
    myLiveMap = nullptr;
    delete myThread;
    delete myWriter;
}

void ENGINE::setSeed(SEED seed)
{
    myHasGameSeed = true;
    myGameSeed = seed;
}

void ENGINE::setRecordingPath(const std::string &path)
{
    myWriter->setPath(path);
}

void ENGINE::setReplay(REPLAYER *replay)
{
    myReplay = replay;
}

void ENGINE::stop()
{
    if (myStopped)
        return;
    myStopped = true;
    myStopRequested = true;
    myReplayLimit = INT_MAX;
    myCommands.append(COMMAND(ACTION_STOPENGINE, 0, 0, 0, 0));
    myThread->join();
}

void ENGINE::updateMap()
{
    // The published world carries the generator, id counter and clock it was left with.
    if (myLiveMap) {
        myLiveMap->mySeedState.capture();
        myLiveMap->setPublishedTurn(spd_gettime());
    }
    myMapLock.lock();
    if (myPublishedMap)
        myPublishedMap->decRef();
    myPublishedMap = myLiveMap;
    MAP *published = myPublishedMap;
    myMapLock.unlock();

    // The live world goes on as a copy of the one just published.  Only this thread replaces the
    // published world, so it stays alive while the copy reads it, as the interface thread does.
    if (published) {
        myLiveMap = new MAP(*published);
        myLiveMap->incRef();
    }
    wakeInterface();
}

void ENGINE::becomeIdle()
{
    {
        std::lock_guard<std::mutex> hold(myIdleLock);
        myIdleCount++;
    }
    myIdleChanged.notify_all();
}

bool ENGINE::awaitIdle(int count, std::chrono::microseconds most)
{
    std::unique_lock<std::mutex> hold(myIdleLock);
    return myIdleChanged.wait_for(hold, most, [&] { return myIdleCount.load() >= count; });
}

MAP *ENGINE::copyMap()
{
    myMapLock.lock();
    MAP *map = myPublishedMap;
    if (map)
        map->incRef();
    myMapLock.unlock();
    return map;
}

bool ENGINE::awaitRebuild(void (*redraw)())
{
    return awaitEntry(myRebuildDone, redraw) != 0;
}

bool ENGINE::awaitSave(void (*redraw)(), std::string *why)
{
    if (awaitEntry(mySaveDone, redraw) >= 0)
        return true;
    if (why) {
        myMapLock.lock();
        *why = mySaveError;
        myMapLock.unlock();
    }
    return false;
}

void ENGINE::popupText(const char *text)
{
    // A private copy: the caller's text may be a shared buffer the engine goes on changing.
    BUF copy;
    copy.strcpy(text ? text : "");
    myPopups.append(copy);
    wakeInterface();
}

void ENGINE::popupText(BUF text)
{
    popupText(text.buffer());
}

BUF ENGINE::getNextPopup()
{
    BUF text;
    myPopups.remove(text);
    return text;
}

void ENGINE::shopRequest(int id)
{
    myShoppers.append(id);
    wakeInterface();
}

int ENGINE::getNextShopper()
{
    int id = -1;
    if (!myShoppers.remove(id))
        return -1;
    return id;
}

void ENGINE::mainLoop()
{
    rand_setseed64(myThreadSeed);

    bool newTurn = true;
    // The command that ended a hold, carried out at the first turn the smith acts after it.
    COMMAND heldCommand;
    bool hasHeldCommand = false;
    while (true) {
        MOB *avatar = myLiveMap ? myLiveMap->myAvatar : nullptr;
        // The replay is set after the thread starts, before the first command: it is asked
        // only once a command has built a world.
        if (myLiveMap && myReplay) {
            // Past the recording's end the game runs on only to the next command it needs, as
            // it did when recorded.  A wait that went on to the next hash would have left that
            // hash in the recording, so a replay never waits beyond it.
            if (myReplay->verdict() != REPLAY_PLAYING ||
                (!myReplay->playing() && avatar && avatar->myIsWaiting &&
                 spd_gettime() >= myReplay->endTurn())) {
                idleAfterReplay();
                return;
            }
            if (!awaitReplayTurn())
                return;
        }
        // The world first: the playback may still be being set before the first command.
        if (myLiveMap && !myReplay && spd_gettime() == myHoldTurn.load()) {
            // The world was published at the end of the last pass; it stands still until a
            // command comes, and that command takes its place as if it had been waiting here.
            myHoldTurn = INT_MAX;
            becomeIdle();
            if (!nextCommand(heldCommand))
                return;
            hasHeldCommand = true;
        }
        // Any pending command interrupts waiting, at a turn the recording keeps.
        if (avatar && avatar->myIsWaiting &&
            (myReplay
                 ? myReplay->stopsWait(spd_gettime())
                 : myWriter->stopsWait(spd_gettime(), hasHeldCommand || myCommands.entries() > 0)))
            avatar->myIsWaiting = false;

        ACTION_NAMES action = ACTION_NONE;
        bool used = false;
        bool forced = false;
        if (newTurn) {
            if (avatar && avatar->aiForcedAction()) {
                if (avatar->myIsWaiting)
                    msg_newturn();
                used = true;
                forced = true;
            } else {
                msg_newturn();
            }
        }

        // What the world does after the game has ended (the village going on behind the death
        // fade) belongs to no game: it is not recorded.  A replay follows its recording.
        bool endedBefore = gameHasEnded();
        int world = myLiveMap ? myLiveMap->getId() : -1;
        bool over = endedBefore && !myReplay;
        if (!forced) {
            updateMap();
            COMMAND cmd;
            if (hasHeldCommand) {
                cmd = heldCommand;
                hasHeldCommand = false;
            } else {
                becomeIdle();
                if (!nextCommand(cmd))
                    return;
            }
            action = cmd.myAction;
            if (myLiveMap && !over && !myReplay)
                myWriter->command(spd_gettime(), cmd);
            used = dispatch(cmd, newTurn);
        }

        if (myLiveMap && used) {
            avatar = myLiveMap->myAvatar;
            if (avatar) {
                if (action != ACTION_SEARCH && action != ACTION_NONE)
                    avatar->mySearchRadius = 0;
                if (avatar->myHP > 0 && !avatar->myIsWaiting)
                    myLiveMap->rebuildFOV();
                myLiveMap->doMoveNPC();
                myLiveMap->doHeartbeat();
                // The avatar may have died or left the map during the turn.
                avatar = myLiveMap->myAvatar;
                bool waited = avatar && avatar->myIsWaiting;
                if (waited)
                    checkWaitedTurn(avatar);
                if (avatar && avatar->myHP > 0 && !avatar->myIsWaiting)
                    myLiveMap->rebuildFOV();
                if (avatar && !waited)
                    announceOrcs(avatar, nullptr);
            } else {
                myLiveMap->doMoveNPC();
                myLiveMap->doHeartbeat();
            }
            newTurn = true;
            if (myReplay)
                myReplay->turnDone(spd_gettime(), myLiveMap);
            else if (!over)
                myWriter->turnDone(spd_gettime(), myLiveMap);
        }
        // A world built or loaded in this step is no game that ended in it.
        noteGameOver(endedBefore || !myLiveMap || myLiveMap->getId() != world);
        if (myClaimAnswer >= 0) {
            myClaimDone.append(myClaimAnswer);
            myClaimAnswer = -1;
        }

        updateMap();
    }
}

bool ENGINE::gameHasEnded() const
{
    return myLiveMap && static_cast<const MAP *>(myLiveMap)->getLedger().isClosed();
}

bool ENGINE::gameIsWon() const
{
    const MOB *avatar = myLiveMap ? myLiveMap->myAvatar : nullptr;
    return avatar && avatar->myHP > 0 && myLiveMap->getNumOrcs() == 0 && !gameHasEnded();
}

void ENGINE::noteGameOver(bool endedBefore)
{
    if (!myLiveMap)
        return;
    MOB *avatar = myLiveMap->myAvatar;
    if (!avatar || avatar->myHP <= 0)
        ledger_checkEnd(myLiveMap);
    // A won game goes on, and is saved as any other, until its victory is claimed.
    const LEDGER &ledger = static_cast<const MAP *>(myLiveMap)->getLedger();
    if (!ledger.isClosed())
        return;
    // The recording closes first: the save's own goes with the save below.
    endGame((LEDGER_END)ledger.myEnd, ledger.myEndTurn);
    // What the game leaves is on disk before anything else can happen to it: a kill -9 from
    // here on loses neither its chronicle nor its place in the hall.
    if (!endedBefore)
        keepEnd();
    // The end is final: no copy of the game may bring the smith back after a kill -9.
    savefiles_gameover();
}

void ENGINE::endGame(LEDGER_END how, int turn)
{
    if (myReplay)
        myReplay->gameEnded(turn, how, myLiveMap);
    else
        myWriter->gameEnded(turn, how, myLiveMap);
}

void ENGINE::keepEnd()
{
    if (myHallPath.empty() || myReplay)
        return;
    CHRONICLE_KEPT kept = chronicle_keep(myLiveMap, myHallPath);
    myMapLock.lock();
    myKept = kept;
    myKeptWorld = myLiveMap->getId();
    myMapLock.unlock();
}

bool ENGINE::keptEnd(const MAP *world, CHRONICLE_KEPT &kept)
{
    myMapLock.lock();
    bool found = world && myKeptWorld >= 0 && world->getId() == myKeptWorld;
    if (found)
        kept = myKept;
    myMapLock.unlock();
    return found;
}

bool ENGINE::awaitClaim(void (*redraw)())
{
    return awaitEntry(myClaimDone, redraw) == 1;
}

bool ENGINE::nextCommand(COMMAND &cmd)
{
    // Playing back, the commands come from the recording once its world is built.
    while (myLiveMap && myReplay) {
        if (!awaitReplayTurn())
            return false;
        if (myReplay->nextKind() == RECENTRY_SAVED) {
            sessionBreak();
            myReplay->saved(spd_gettime(), myLiveMap);
            continue;
        }
        if (myReplay->nextCommand(spd_gettime(), myLiveMap, cmd))
            return true;
        updateMap();
        idleAfterReplay();
        return false;
    }
    cmd = myCommands.waitAndRemove();
    return !(cmd.myAction == ACTION_STOPENGINE && myStopRequested);
}

bool ENGINE::awaitReplayTurn()
{
    while (spd_gettime() >= myReplayLimit.load() && !myStopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return !myStopRequested;
}

void ENGINE::idleAfterReplay()
{
    myReplay->stop(spd_gettime());
    myReplayFinished = true;
    while (true) {
        COMMAND cmd = myCommands.waitAndRemove();
        if (cmd.myAction == ACTION_STOPENGINE && myStopRequested)
            return;
        if (cmd.myAction == ACTION_SAVE)
            mySaveDone.append(0);
        else if (cmd.myAction == ACTION_RESTART)
            myRebuildDone.append(0);
        else if (cmd.myAction == ACTION_CLAIM)
            myClaimDone.append(0);
    }
}

void ENGINE::sessionBreak()
{
    myLiveMap->rebuildFOV();
    myLiveMap->cacheItemPos();
}

uint64_t ENGINE::nextSeed()
{
    if (myHasGameSeed) {
        myHasGameSeed = false;
        return myGameSeed;
    }
    // Two games begun within one second still get seeds of their own.
    static std::atomic<uint64_t> drawn(0);
    uint64_t x = (uint64_t)std::chrono::system_clock::now().time_since_epoch().count();
    x ^= (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count() << 17;
    x += (++drawn) * 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    // Seeds short enough to read out and type.
    return x & 0xffffffffULL;
}

void ENGINE::restart(int level, int difficulty, bool giveUpSave)
{
    if (myLiveMap) {
        // A won game left for another ends as won, when the victory was not claimed with "v".
        if (gameIsWon())
            endGame(LEDGER_END_VICTORY, spd_gettime());
        // Another world replaces the game being played; a replay never touches the save.
        if (!myReplay)
            savefiles_gameover();
        myLiveMap->decRef();
    }
    myLiveMap = nullptr;
    // Ids start afresh with every world, so a shop visit the old game still asked for would
    // name one of the new world's creatures.
    myShoppers.clear();
    if (giveUpSave && !myReplay) {
        for (const std::string &path : paths_savefiles()) {
            std::remove(path.c_str());
            std::remove(savefiles_asidepath(path).c_str());
        }
    }
    // The first game's seed is the player's whether it is used or a saved game goes on.
    bool chosenSeed = myHasGameSeed;
    uint64_t seed = nextSeed();
    int result = 1;
    if (!myReplay && !giveUpSave) {
        // The id counter starts afresh, so that the loaded world's ids decide it.
        int before = glbUniqueId;
        glbUniqueId = 0;
        myLiveMap = MAP::load();
        std::string notice = savefiles_takenotice();
        if (!notice.empty())
            popupText(notice.c_str());
        if (!myLiveMap)
            glbUniqueId = before;
    }
    if (myLiveMap) {
        SEEDSTATE &state = myLiveMap->mySeedState;
        if (state.myHasSeed && state.myRand.myIndex <= 624 && rand_setstate(state.myRand)) {
            if (state.myUniqueId > glbUniqueId)
                glbUniqueId = state.myUniqueId;
        } else {
            // A save from before seeds were kept goes on from a fresh seed, recorded anew.
            state.myHasSeed = true;
            state.myBeganUnrecorded = true;
            state.mySeed = chosenSeed ? nextSeed() : seed;
            rand_setseed64(state.mySeed);
        }
        std::string notice = myWriter->continueGame(myLiveMap, spd_gettime());
        if (!notice.empty())
            popupText(notice.c_str());
    } else {
        if (myReplay) {
            seed = myReplay->header().mySeed;
            difficulty = myReplay->header().myType;
        }
        if (difficulty < 0 || difficulty >= NUM_DIFFICULTIES)
            difficulty = DIFFICULTY_NORMAL;
        // A new game begins at turn 1 with ids from 0, whatever was played before it, so that
        // its seed alone decides it.
        rand_setseed64(seed);
        spd_settime(myReplay ? myReplay->header().myStartTurn : 1);
        glbUniqueId = 0;
        ITEM::initSystem();
        MOB *avatar = MOB::create(MOBTYPE_YOU);
        myLiveMap = new MAP(level, (DIFFICULTY_NAMES)difficulty, avatar, myDisplay);
        myLiveMap->mySeedState.myHasSeed = true;
        myLiveMap->mySeedState.mySeed = seed;
        if (!myReplay)
            myWriter->beginGame(seed, difficulty, spd_gettime());
        result = 0;
    }
    myLiveMap->incRef();
    myLiveMap->myDisplay = myDisplay;
    myLiveMap->rebuildFOV();
    myLiveMap->cacheItemPos();
    // The log starts afresh with the new game, the old one behind a divider.
    msg_newgame(myLiveMap, result == 1);
    // A game continued with orcs already in sight has seen them; otherwise the first orc of
    // its invasion is announced.
    PTRLIST<int> inView;
    orcsInView(myLiveMap, inView);
    myOrcsSighted = myLiveMap->getOrcInvasion() && inView.entries() > 0;
    // Whoever waits for the rebuild finds the new world published.
    updateMap();
    myRebuildDone.append(result);
}

void ENGINE::noteWaitStart(const MOB *avatar)
{
    myWaitHP = avatar->myHP;
    orcsInView(myLiveMap, myWaitOrcs);
}

bool ENGINE::announceOrcs(MOB *avatar, const PTRLIST<int> *seen)
{
    if (myOrcsSighted || !myLiveMap->getOrcInvasion() || avatar->myHP <= 0)
        return false;
    PTRLIST<int> inView;
    if (!seen) {
        orcsInView(myLiveMap, inView);
        seen = &inView;
    }
    if (!seen->entries())
        return false;
    myOrcsSighted = true;
    myOrcSightings++;
    msg_report(warn_orcsSighted(myLiveMap, avatar->myPos, *seen));
    return true;
}

void ENGINE::checkWaitedTurn(MOB *avatar)
{
    PTRLIST<int> seen;
    orcsInView(myLiveMap, seen);
    if (avatar->myHP < myWaitHP)
        avatar->myIsWaiting = false;
    // The first orcs of the invasion are announced together, instead of one by one.
    bool announced = announceOrcs(avatar, &seen);
    for (int i = 0; i < seen.entries() && avatar->myIsWaiting; i++) {
        bool known = false;
        for (int j = 0; j < myWaitOrcs.entries() && !known; j++)
            known = myWaitOrcs(j) == seen(i);
        if (!known) {
            if (!announced)
                msg_format("%S <come> into view.", myLiveMap->findMob(seen(i)));
            avatar->myIsWaiting = false;
        }
    }
    myWaitHP = avatar->myHP;
    myWaitOrcs = seen;
}

bool ENGINE::dispatch(const COMMAND &cmd, bool &newTurn)
{
    newTurn = false;
    MOB *avatar = myLiveMap ? myLiveMap->myAvatar : nullptr;

    switch (cmd.myAction) {
    case ACTION_RESTART: restart(cmd.myDX, cmd.myDY, cmd.myZ == 1); return false;

    case ACTION_ROTATE: return avatar && avatar->actionRotate(cmd.myDX);

    case ACTION_HEAL:
        if (avatar)
            avatar->gainHP(avatar->getMaxHP());
        return false;

    case ACTION_EXPIRE:
        if (avatar && avatar->myHP > 0) {
            msg_report("Your time has run out!  ");
            avatar->gainHP(-avatar->myHP);
        }
        return false;

    case ACTION_PASSTURN: return true;

    case ACTION_CLAIM: {
        // Every orc is dead and the player claims the victory: the game ends here, won.  The
        // recording's end tells the world as it was won; then the ledger closes, so that the
        // end of the step keeps the game and the world is never saved again.
        bool won = gameIsWon();
        if (won) {
            endGame(LEDGER_END_VICTORY, spd_gettime());
            myLiveMap->getLedger().close(myLiveMap, LEDGER_END_VICTORY, spd_gettime(),
                                         avatar->getGold());
        }
        // Answered once the end is kept, at the end of the step.
        myClaimAnswer = won ? 1 : 0;
        return false;
    }

    case ACTION_SAVE: {
        int result = 0;
        // A game that has ended is over for good: a dead smith's, a fled or a claimed one.
        if (avatar && myLiveMap && avatar->myHP > 0 && !gameHasEnded()) {
            sessionBreak();
            if (!myReplay)
                myWriter->saved(spd_gettime(), myLiveMap);
            std::string why;
            result = myLiveMap->save(&why) ? 1 : -1;
            myMapLock.lock();
            mySaveError = why;
            myMapLock.unlock();
        }
        mySaveDone.append(result);
        return false;
    }

    case ACTION_WAIT:
        if (!livingAvatar(avatar))
            return false;
        avatar->myIsWaiting = true;
        noteWaitStart(avatar);
        msg_newturn();
        return true;

    case ACTION_STOPWAIT:
        if (livingAvatar(avatar))
            avatar->myIsWaiting = false;
        return false;

    case ACTION_GIFT:
        if (livingAvatar(avatar) && cmd.myDX >= ITEM_NONE && cmd.myDX < NUM_ITEMS)
            avatar->addItem(ITEM::create((ITEM_NAMES)cmd.myDX, 0));
        return false;

    case ACTION_BUMP:
    case ACTION_FIRE:
    case ACTION_DROP:
    case ACTION_BREAK:
    case ACTION_QUAFF:
    case ACTION_EAT:
    case ACTION_MEDITATE:
    case ACTION_SEARCH:
    case ACTION_CAST:
    case ACTION_SHOP:
    case ACTION_THROW:
    case ACTION_WEAR: break;

    default: return false;
    }

    // The avatar's own actions.
    if (!avatar) {
        msg_newturn();
        return false;
    }
    if (!livingAvatar(avatar))
        return false;

    bool used = false;
    switch (cmd.myAction) {
    case ACTION_BUMP: used = avatar->actionBump(cmd.myDX, cmd.myDY); break;
    case ACTION_FIRE: used = avatar->actionFire(cmd.myDX, cmd.myDY); break;
    case ACTION_DROP: used = avatar->actionDrop(inventoryItem(avatar, cmd.myDX)); break;
    case ACTION_BREAK: used = avatar->actionBreak(inventoryItem(avatar, cmd.myDX)); break;
    case ACTION_QUAFF: used = avatar->actionQuaff(inventoryItem(avatar, cmd.myDX)); break;
    case ACTION_EAT: used = avatar->actionEat(inventoryItem(avatar, cmd.myDX)); break;
    case ACTION_MEDITATE: used = avatar->actionMeditate(); break;
    case ACTION_SEARCH: used = avatar->actionSearch(false); break;
    case ACTION_CAST:
        if (cmd.myZ < 0 || cmd.myZ >= NUM_SPELLS)
            break;
        used = avatar->actionCast((SPELL_NAMES)cmd.myZ, cmd.myDX, cmd.myDY);
        break;
    case ACTION_SHOP: return dispatchShop(cmd);
    case ACTION_THROW:
        used = avatar->actionThrow(inventoryItem(avatar, cmd.myZ), cmd.myDX, cmd.myDY);
        break;
    case ACTION_WEAR: used = avatar->actionWear(inventoryItem(avatar, cmd.myDX)); break;
    default: break;
    }
    if (!used)
        msg_newturn();
    return used;
}

bool ENGINE::dispatchShop(const COMMAND &cmd)
{
    MOB *avatar = myLiveMap->myAvatar;
    // A service number from outside the vocabulary buys nothing; only the engine's own callers
    // could reach the shop code's invalid-shop check with it.
    if (cmd.myDX <= SHOP_NONE || cmd.myDX >= NUM_SHOPS) {
        msg_newturn();
        return false;
    }
    SHOP_NAMES service = (SHOP_NAMES)cmd.myDX;

    MOB *shopkeeper = nullptr;
    if (service >= SHOP_FORGE && service <= SHOP_DONE)
        shopkeeper = myLiveMap->findMob(cmd.myDY);

    if (service == SHOP_FORGE || service == SHOP_SMELT || (glb_shopdefs[service] & 1)) {
        if (service == SHOP_FORGE) {
            ITEM_NAMES type =
                (cmd.myZ >= ITEM_NONE && cmd.myZ < NUM_ITEMS) ? (ITEM_NAMES)cmd.myZ : ITEM_NONE;
            MATERIAL_NAMES material =
                (cmd.myW >= 0 && cmd.myW < NUM_MATERIALS) ? (MATERIAL_NAMES)cmd.myW : MATERIAL_BASE;
            avatar->actionForge(shopkeeper, type, material);
        } else if (service == SHOP_SMELT) {
            avatar->actionSmelt(shopkeeper, cmd.myZ);
        } else {
            avatar->actionShopFrom(shopkeeper, service, cmd.myZ, cmd.myW);
        }
        msg_newturn();
        return false;
    }

    bool used = avatar->actionShop(service, cmd.myDY, cmd.myZ);
    if (!used)
        msg_newturn();
    return used;
}
