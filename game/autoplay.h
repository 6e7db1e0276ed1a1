#pragma once

// A headless player.  It runs the real engine thread with no window and plays the smith the
// way a person at the screen would: it posts commands to the engine's queue, reads only the
// worlds the engine publishes, and serves the shop visits and pop-ups the engine asks for.
// The scripted smith walks, rests while the forge works, trades with visiting adventurers at
// sensible prices, buys ingots from the merchant, forges gear for sale and melts the loot it
// buys.  It posts one command a turn and never waits (a wait runs the world on until something
// ends it, and one that nothing ends is broken off whenever the driver looks, which depends on
// how fast the engine runs); it answers the shop visits a turn asked for before it posts the
// next.  So each of its decisions depends only on the published world and the turn, and a seed
// gives the same game on an idle machine as on a busy one.
//
// The caller loads the map fragments (MAP::init) and the text database before the first game.
// Only one AUTOPLAY may run at a time: it installs its engine as glbEngine.

#include <functional>
#include <optional>
#include <string>

#include "game/engine.h"
#include "support/ptrlist.h"
#include "world/pos.h"
#include "world/seedstate.h"

class ITEM;
class MAP;
class MOB;
class PANEL;

// What a player would see at the end of a session.
struct AUTOPLAY_RESULT
{
    int myTurn = 0;           // game turn reached
    int myOrcs = 0;           // orcs still to be killed
    int myArrived = 0;        // adventurers that entered the valley
    int myDead = 0;           // adventurers that died in the cave
    int myRetired = 0;        // adventurers that retired rich
    int myGold = 0;           // the smith's gold
    int myHP = 0;             // the smith's hit points
    bool myInvasion = false;  // the orcs invaded the village
    bool myWon = false;       // every orc is dead and the smith lives
    bool myLost = false;      // the smith died
    bool myFled = false;      // the smith fled the valley
    int mySales = 0;          // items sold to adventurers
    int myPurchases = 0;      // items bought from adventurers
    int myForged = 0;         // forge jobs started
    int myMelted = 0;         // items melted
    int myIngotsBought = 0;   // ingot purchases from the merchant
};

// How the scripted smith behaves.
enum AUTOPLAY_STYLE
{
    // Trades, forges, buys ingots; flees the valley when the orcs invade.
    AUTOPLAY_SMITH,
    // Stands where it is and only answers the adventurers; stays during the invasion.
    AUTOPLAY_IDLE,
    NUM_AUTOPLAY_STYLES
};

class AUTOPLAY
{
public:
    // Starts an engine (its first new game from `seed` when one is given, else from the clock)
    // and a game of that type: the saved game when "korbalund.sav" exists, else a new world.
    // The game is recorded into `recording` when it is not empty.
    AUTOPLAY(int difficulty, std::optional<SEED> seed, AUTOPLAY_STYLE style = AUTOPLAY_SMITH,
             const std::string &recording = "");
    // Stops the engine thread and releases everything.
    ~AUTOPLAY();

    AUTOPLAY(const AUTOPLAY &) = delete;
    AUTOPLAY &operator=(const AUTOPLAY &) = delete;

    // The panel registered as the message log (msg_registerpanel), if any.  A "-- MORE --"
    // pause left by the engine is acknowledged after every command, as the screen's main loop
    // does with a key press.  The panel must outlive this player.
    void setMessageLog(PANEL *log) { myLog = log; }

    // Whether the game came from the save file.
    bool wasLoaded() const { return myLoaded; }

    // Posts one command as the screen would, waits until the engine has acted on it (and on
    // every turn that follows without the player), then serves the pop-ups and shop visits it
    // asked for.  The shop visits may post further commands.  A wait posted by the caller that
    // can never end by itself (no forge job is running) is broken off with ACTION_STOPWAIT, as
    // a key pressed at the screen would; when that happens depends on timing, so the scripted
    // smith never waits.
    void post(const COMMAND &cmd);
    // Posts several commands at once, as keys typed faster than the engine runs, then waits
    // and serves requests as above.  While it waits, `whileWaiting` (when given) is called
    // again and again, as the screen keeps drawing the published worlds.
    void post(const COMMAND *cmds, int n, const std::function<void()> &whileWaiting = nullptr);

    // One decision of the scripted smith.  False when the game is over (the smith is dead or
    // gone, or every orc is dead) and nothing was posted.
    bool playTurn();
    // Plays until the game turn reaches `turn` or the game ends; reports progress through the
    // callback (when given) about every `every` turns.  Returns whether the game goes on.  The
    // game stops at the first turn from `turn` on at which the smith acts, unless holdAt asked
    // for `turn` itself.
    bool playUntil(int turn, void (*progress)(const AUTOPLAY &) = nullptr, int every = 1000);
    // The game stands still when its clock reaches `turn`, before that turn runs, even when it
    // is one of the turns the smith sits out (his speed lets him act in three turns of five):
    // playing to `turn` then ends there exactly.  The next command goes on as if nothing had
    // stopped, so a save there is made at the smith's next turn.
    void holdAt(int turn);
    // Plays until `done` holds for the published world or the turn limit is reached; returns
    // whether `done` held.
    bool playUntil(const std::function<bool(const MAP *world)> &done, int turnLimit);

    // Posts ACTION_SAVE and waits for the acknowledgement; false (with why) when the world
    // could not be written.
    bool save(std::string *why = nullptr);

    // The last world the engine published; valid until the next post.
    const MAP *world() const { return myWorld; }
    int turn() const;
    bool isOver() const;
    AUTOPLAY_RESULT result() const;
    // Pop-up texts the engine asked for, oldest first.
    const PTRLIST<BUF> &popups() const { return myPopupLog; }

private:
    void refreshWorld();
    void serveRequests();
    void observe();
    void runShop(int id);
    void tradeWithAdventurer(MOB *adventurer);
    void useForge(MOB *forge);
    void visitMerchant();
    bool walkTowards(POS goal);
    bool wantsForge(const MOB *avatar, const MOB *forge) const;
    bool wantsIngots(const MOB *avatar) const;
    bool chooseCraft(const MOB *avatar, int &type, int &material) const;
    const ITEM *chooseMelt(const MOB *avatar) const;

    ENGINE *myEngine;
    MAP *myWorld;
    PANEL *myLog;
    AUTOPLAY_STYLE myStyle;
    bool myLoaded;
    int myPosted;
    AUTOPLAY_RESULT myCounts;
    PTRLIST<int> mySeenAdventurers;
    PTRLIST<BUF> myPopupLog;
};
