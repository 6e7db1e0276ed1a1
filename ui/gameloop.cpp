#include "ui/gameloop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <libtcod.hpp>

#include "creatures/mob.h"
#include "game/cmdline.h"
#include "support/buf.h"
#include "support/fileio.h"
#include "support/paths.h"
#include "support/rand.h"
#include "support/refusal.h"
#include "support/signals.h"
#include "support/text.h"
#include "ui/chooser.h"
#include "ui/config.h"
#include "ui/display.h"
#include "ui/firefly.h"
#include "ui/gfxengine.h"
#include "ui/history.h"
#include "ui/infoline.h"
#include "ui/input.h"
#include "ui/inventory.h"
#include "ui/messagebox.h"
#include "ui/mouse.h"
#include "ui/msg.h"
#include "ui/options.h"
#include "ui/panel.h"
#include "ui/savefailed.h"
#include "ui/replay.h"
#include "ui/shopdialogs.h"
#include "ui/viewmemory.h"
#include "ui/window.h"
#include "ui/summary.h"
#include "ui/travel.h"
#include "ui/worldscreen.h"
#include "world/map.h"
#include "world/savefiles.h"

DISPLAY *glbDisplay = nullptr;
PANEL *glbMessagePanel = nullptr;
PANEL *glbPopUp = nullptr;
PANEL *glbStatusPanel = nullptr;
PANEL *glbWeaponInfo = nullptr;
PANEL *glbVictoryInfo = nullptr;
int glbLevel = 1;
FIREFLY *glbHealthFire = nullptr;
FIREFLY *glbManaFire = nullptr;
FIREFLY *glbCoinStack = nullptr;
MAP *glbMap = nullptr;

namespace
{

void (*theCommandSink)(const COMMAND &cmd) = nullptr;

// The command line the game was started with.
GAME_ARGS theArgs;

// Restarts posted to the engine whose rebuild has not been taken from its queue yet.  The game
// type menu restarts without waiting, so a later wait must account for every restart before it,
// or it would take an old rebuild for its own and go on with the world it meant to replace.
int theRestartsPending = 0;

// Commands sent to the engine's queue so far.
int theCommandsPosted = 0;
// The end of the game on screen has been told (the death or escape text and the summary).
bool theEndShown = false;
// 1 once the exit sequence could not save the game.
int theExitStatus = 0;
// Loops that wait for the engine sleep at most this long between frames; the engine wakes them
// as soon as it has something.
const int RESTART_WAITMS = 250;
// The death fade is drawn at this many milliseconds a frame.
const int FADE_FRAMEMS = 33;
// Before the first frame the interface looks this often whether the first world is built (a
// few milliseconds' work), and waits at most this long for the coin pile to show it.
const int FIRSTWORLD_WAITMS = 2;
const int FIRSTPICTURE_MAXMS = 250;
// With --seed, whether a saved game waited when the game started: it is loaded, and the player
// asked over its village whether to give it up.
bool theSaveWaitedAtStart = false;

void redrawAndWait()
{
    redrawWorld();
    input_waitForChange(RESTART_WAITMS);
}

// Whether the last restart taken from the engine continued the saved game.
bool theLastLoaded = false;

// Waits until every posted restart has finished, redrawing meanwhile when asked to; true when
// the last one continued the saved game.
bool awaitRestarts(bool redraw = true)
{
    while (theRestartsPending > 0) {
        int result = 0;
        if (glbEngine->myRebuildDone.remove(result)) {
            theRestartsPending--;
            theLastLoaded = result != 0;
        } else if (redraw) {
            redrawWorld();
            input_waitForChange(RESTART_WAITMS);
        } else {
            input_waitForChange(FIRSTWORLD_WAITMS);
        }
    }
    return theLastLoaded;
}

MOB *currentAvatar()
{
    return glbMap ? glbMap->getAvatar() : nullptr;
}

void showText(const char *section, const char *key)
{
    popupText(text_lookup(section, key), 0);
}

// "a": the about text names the game's seed and type, so a game can be shared.
void showAbout()
{
    BUF seed, type;
    if (glbMap && glbMap->knowsSeed())
        seed.strcpy(std::to_string(glbMap->getSeed()).c_str());
    else
        seed.strcpy("unknown");
    type.strcpy(glbMap ? glb_difficultydefs[glbMap->getDifficulty()].name : "none");
    text_registervariable("SEED", seed.buffer());
    text_registervariable("GAMETYPE", type.buffer());
    showText("game", "about");
}

// With --seed and a saved game waiting, whether the player gives the saved game up for the new
// one; "n" (or closing the window) keeps it.
bool giveUpSavedGame()
{
    BUF question;
    question.sprintf("A saved game is waiting.  Give it up and start a new game from seed %s? "
                     "(y/n)",
                     std::to_string(theArgs.mySeed).c_str());
    while (!gfx_isWindowClosed()) {
        int key = popupText(question, 0);
        if (key == 'y' || key == 'Y')
            return true;
        if (key == 'n' || key == 'N' || key == 27)
            return false;
    }
    return false;
}

// The engine ends the game as won, and keeps its chronicle and hall place, before the victory
// text is shown: from here on the won world is never saved again.  A test that catches the
// commands stands for an engine that agrees.
bool victoryAccepted()
{
    game_postCommand(COMMAND(ACTION_CLAIM, 0, 0, 0, 0));
    if (theCommandSink || !glbEngine)
        return true;
    return glbEngine->awaitClaim(redrawAndWait);
}

// "v": the victory text once every orc is dead, then a new game.
bool claimVictory()
{
    MOB *avatar = currentAvatar();
    if (!avatar)
        return false;
    if (avatar->getHP() <= 0 || glbMap->getNumOrcs() != 0 || !victoryAccepted()) {
        msg_report("You haven't achieved victory conditions.  ");
        return false;
    }
    int gold = avatar->getGold();
    int dead = glbMap->getDeadAdventurers();
    if (dead < 1)
        dead = 1;
    BUF value;
    value.sprintf("%d", gold);
    text_registervariable("GOLD", value.buffer());
    text_registervariable("GOLDPER", msg_money((float)gold / (float)dead).buffer());
    showText("game", "victory");
    summary_endOfGame(glbMap);
    if (reloadLevel(false))
        return true;
    return optionsMenu();
}

// The options menu after a game has ended: Play starts a new game of the same type (or takes
// the one the game type menu asked for), Escape leaves the ended game's village on screen.
// True when the player chose Quit or the window closed while a new game was built.
// quitChosen tells the two apart.
bool menuAfterTheEnd(bool &quitChosen)
{
    quitChosen = false;
    switch (options_run(OPTION_PLAY)) {
    case OPTIONS_QUIT: quitChosen = true; return true;
    case OPTIONS_PLAY: return reloadLevel(theRestartsPending > 0);
    case OPTIONS_LEAVE:
        // What a player who has just read the log again may want next.
        info_set("The game is over.  [O] [Esc]: menu, new game.  [Q]: quit.");
        return gfx_isWindowClosed();
    case OPTIONS_NEWGAME: break;
    }
    return false;
}

bool escapeKey()
{
    MOB *avatar = currentAvatar();
    if (avatar && avatar->getHP() > 0) {
        if (avatar->isMeditating()) {
            game_postCommand(COMMAND(ACTION_MEDITATE, 0, 0, 0, 0));
            return false;
        }
        if (avatar->isWaiting()) {
            game_postCommand(COMMAND(ACTION_STOPWAIT, 0, 0, 0, 0));
            return false;
        }
    }
    return optionsMenu();
}

// Whether the still coin pile's texture shows the coins the world screen last asked for.  A
// pile never built is empty, as a pile of no coins is; a falling pile shows its coins falling.
bool coinPileShown()
{
    if (!glbCoinStack || !glbCoinStack->myConstant)
        return true;
    float built = glbCoinStack->myLastRatio, wanted = glbCoinStack->myRatioLiving;
    return built == wanted || (built < 0 && wanted == 0);
}

// The first frame on screen is a whole one: it waits for the first world, and for the coin pile
// to be built for it (the pile's animator works on a thread of its own), with the screen drawn
// but not presented.  Presented any earlier, the picture would change under the player's eyes.
void awaitFirstPicture()
{
    awaitRestarts(false);
    redrawWorldNoFlush();
    int until = gfx_millis() + FIRSTPICTURE_MAXMS;
    while (!coinPileShown() && gfx_millis() < until && !gfx_hasTestClock())
        SDL_Delay(1);
}

// Start-up from the first world to the options menu: the question over the saved game's
// village when --seed would replace it, and the new game's world when the player gives it up.
void startFirstGame()
{
    awaitFirstPicture();
    if (!theSaveWaitedAtStart || !theLastLoaded || !giveUpSavedGame())
        return;
    glbEngine->setSeed(theArgs.mySeed);
    game_postCommand(COMMAND(ACTION_RESTART, 1, 0, 1, 0));
    awaitFirstPicture();
}

}  // namespace

void game_postCommand(const COMMAND &cmd)
{
    info_clear();
    if (theCommandSink)
        theCommandSink(cmd);
    else if (glbEngine) {
        if (cmd.myAction == ACTION_RESTART)
            theRestartsPending++;
        theCommandsPosted++;
        glbEngine->myCommands.append(cmd);
    }
}

int game_commandsPosted()
{
    return theCommandsPosted;
}

void game_setCommandSink(void (*sink)(const COMMAND &cmd))
{
    theCommandSink = sink;
}

void game_createScreen()
{
    glbDisplay = new DISPLAY(0, 0, 80, 40);

    // The log keeps what scrolls off its top for the message history.
    glbMessagePanel = new PANEL(40, 10, true);
    glbMessagePanel->move(20, 40);
    msg_registerpanel(glbMessagePanel);

    glbPopUp = new PANEL(50, 30, false);
    glbPopUp->move(15, 10);
    glbPopUp->setBorder(true, ' ', ATTR_BORDER);
    glbPopUp->setRigthMargin(1);
    glbPopUp->setIndent(1);

    // As far as the screen goes, and down to the map view's last row, so that a long inventory
    // never scrolls the orc count away.
    glbStatusPanel = new PANEL(25, 38, false);
    glbStatusPanel->move(55, 2);
    glbStatusPanel->setTransparent(true);

    glbWeaponInfo = new PANEL(30, 30, false);
    glbWeaponInfo->move(1, 2);
    glbWeaponInfo->setTransparent(true);

    glbVictoryInfo = new PANEL(26, 5, false);
    glbVictoryInfo->move(28, 5);
    glbVictoryInfo->setIndent(2);
    glbVictoryInfo->setBorder(true, ' ', ATTR_VICTORYBORDER);
    // Line by line: one append of all four lines would pause for "-- MORE --" in five rows.
    glbVictoryInfo->appendText("\n");
    glbVictoryInfo->appendText("The orcs are all dead!");
    glbVictoryInfo->appendText("\n");
    glbVictoryInfo->appendText("\n");
    glbVictoryInfo->appendText("Press [V] to finish.");

    glbLevel = 1;

    glbChooser = new CHOOSER();
    glbChooser->move(40, 25, CHOOSER::JUSTIFY_CENTER, CHOOSER::JUSTIFY_CENTER);
    glbChooser->setBorder(true, ' ', ATTR_BORDER);
    glbChooser->setIndent(1);
    glbChooser->setRigthMargin(1);
    glbChooser->setAttr(ATTR_LIGHTGREY, ATTR_INVERSE, ATTR_DARKGREY, ATTR_INVERSEPROGRESS);
}

void game_createEngineAndFires()
{
    glbEngine = new ENGINE(glbDisplay);

    glbHealthFire = new FIREFLY(0, 80, 1, FIRECURVE_HEALTH, true);
    glbHealthFire->myConstant = true;
    glbHealthFire->myLastRatio = -1.0f;

    glbManaFire = new FIREFLY(0, 80, 1, FIRECURVE_MANA, true);
    glbManaFire->myConstant = true;
    glbManaFire->myLastRatio = -1.0f;

    glbCoinStack = new FIREFLY(0, COINPILE_WIDTH, COINPILE_HEIGHT, FIRECURVE_GOLD, false);
    glbCoinStack->myLastRatio = -1.0f;
    glbCoinStack->myConstant = !glbConfig->myDynamicCoins;
    // No coins until a world says otherwise: a still pile is not first built full.
    glbCoinStack->setRatioLiving(0.0f);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void game_startup()
{
    glbConfig = new CONFIG();
    glbConfig->load(paths_config().c_str());

    window_open(glbConfig->myFullScreen);

    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    rand_setseed((long)std::time(nullptr));

    gfx_init();
    MAP::init();
    text_init();
    text_registervariable("VERSION", cmdline_version());

    game_createScreen();
    engine_setWakeHook(input_wakeInterface);
    game_createEngineAndFires();
    // A damaged settings file is told in the window, with the save's own notices.
    std::string notice = glbConfig->takeNotice();
    if (!notice.empty())
        glbEngine->popupText(notice.c_str());
    gfx_setScreenRedraw(redrawWorldNoFlush);
    glbEngine->setRecordingPath(paths_saverecording());
    glbEngine->setHallPath(paths_hall());
    if (theArgs.myHasSeed)
        glbEngine->setSeed(theArgs.mySeed);

    viewmemory_readAtStart();
    // The saved game is loaded even when --seed may replace it, so that the question whether to
    // give it up stands over its village.
    theSaveWaitedAtStart = theArgs.myHasSeed && fileio_exists(paths_save().c_str());
    game_postCommand(COMMAND(ACTION_RESTART, 1, 0, 0, 0));
}

// A turn every 200 ms, caught up after a slow frame.
void deathCoolDown()
{
    int t0 = gfx_millis();
    int t = t0;
    for (;;) {
        int now = gfx_millis();
        while (t + 200 < now) {
            game_postCommand(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
            t += 200;
        }
        float f = 1.0f - (float)(now - t0) / 5000.0f;
        if (f < 0)
            break;
        TCOD_console_set_fade((uint8_t)(int)(f * 255), TCOD_black);
        redrawWorld();
        input_waitForChange(FADE_FRAMEMS);
        if (gfx_isWindowClosed())
            break;
    }
    TCOD_console_set_fade(0, TCOD_black);
    redrawWorld();
    gfx_clearKeyBuf();
    // A key held down through the fade is no answer to the texts that follow it either.
    input_dropTypedAhead();
    TCOD_console_set_fade(255, TCOD_black);
}

void shutdownEverything()
{
    glbConfig->save(paths_config().c_str());
    bool saved = false;
    for (;;) {
        game_postCommand(COMMAND(ACTION_SAVE, 0, 0, 0, 0));
        std::string why;
        if (!glbEngine || glbEngine->awaitSave(redrawAndWait, &why)) {
            saved = true;
            break;
        }
        // With no window to ask in (it was closed, or a signal ended the game) the game ends
        // unsaved; what was set aside of it stays for the next start.
        if (gfx_isWindowClosed() || !savefailed_ask(why)) {
            savefailed_report(why);
            theExitStatus = 1;
            break;
        }
    }
    // The map view's memory goes beside the save only once the save itself is written.
    if (saved)
        viewmemory_write();
    engine_setWakeHook(nullptr);
    gfx_shutdown();
    SDL_Quit();
}

bool game_handleKey(int key)
{
    // In the village of an ended game only the menu, the texts, the history and quitting do
    // anything.
    if (game_endShown()) {
        switch (key) {
        case 27:
        case 'O': {
            bool quitChosen;
            return menuAfterTheEnd(quitChosen);
        }
        case '?':
        case GFX_KEYF1:
        case 'a':
        case GFX_KEYCTRLP:
        case 'Q': break;
        default: return false;
        }
    }
    int dx = 0, dy = 0;
    if (gfx_cookDir(key, dx, dy, GFX_COOKDIR_ALL))
        game_postCommand(COMMAND(ACTION_BUMP, dx, dy, 0, 0));

    switch (key) {
    case 27: return escapeKey();
    case 'O': return optionsMenu();
    case '?':
    case GFX_KEYF1: showText("game", "help"); break;
    case 'a': showAbout(); break;
    case 'W': showText("welcome", "You1"); break;
    case 'P': options_toggleFullScreen(); break;
    case 'Q': return true;
    case 'R':
        if (!options_confirmNewGame())
            break;
        return reloadLevel(false);
    case 'i': inventoryMenu(); break;
    case 'w': game_postCommand(COMMAND(ACTION_WAIT, 0, 0, 0, 0)); break;
    case 'x': doExamine(); break;
    case 'v': return claimVictory();
    case GFX_KEYCTRLP: history_show(); break;
    case GFX_KEYMOUSEMOVE: mouse_pointAt(gfx_mouseX(), gfx_mouseY()); break;
    case '_': travel_menu(); break;
    case GFX_KEYMOUSECLICK:
    case GFX_KEYMOUSERIGHTCLICK:
        travel_click(key == GFX_KEYMOUSECLICK ? 1 : 3, gfx_mouseX(), gfx_mouseY());
        break;
    default: break;
    }
    return false;
}

#pragma GCC diagnostic pop

bool game_checkEndOfGame(bool &quit)
{
    if (!glbMap)
        return false;
    MOB *avatar = glbMap->getAvatar();
    if (avatar && avatar->getHP() > 0) {
        theEndShown = false;
        worldscreen_setEndedDim(false);
        return false;
    }
    if (theEndShown)
        return false;
    // The summary tells the last words before the end, not what the village says after it.
    msg_markend();
    if (avatar) {
        deathCoolDown();
        showText("game", "lose");
    }
    summary_endOfGame(glbMap);
    // From now on the village stands dimmed behind the menu, and after it if the player leaves
    // it with Escape to read the log again; a new game starts only from the menu.
    theEndShown = true;
    worldscreen_setEndedDim(true);
    // The menu opens on Play, so that its first key does not quit by a slip.  Quit there ends
    // the game at once; a window closed while the next game was built ends it after this pass.
    bool quitChosen;
    quit = menuAfterTheEnd(quitChosen);
    if (quitChosen) {
        shutdownEverything();
        return true;
    }
    return false;
}

bool game_endShown()
{
    // A new game may have been built since (the game type menu does not wait for it).
    MOB *avatar = currentAvatar();
    return theEndShown && !(avatar && avatar->getHP() > 0);
}

void game_awaitRestarts()
{
    awaitRestarts();
}

bool reloadLevel(bool alreadyRequested)
{
    if (gfx_isWindowClosed())
        return true;
    glbLevel = 1;
    if (!alreadyRequested) {
        // The old game's words go behind the divider at once, not only once the new world is
        // built (the engine names the new game on the divider then).
        msg_newgame(nullptr, false);
        int difficulty = glbMap ? (int)glbMap->getDifficulty() : 0;
        game_postCommand(COMMAND(ACTION_RESTART, glbLevel, difficulty, 0, 0));
    }
    bool loaded = awaitRestarts();
    viewmemory_afterRestart(loaded);
    // A frame of the new world first: the welcome tells of its village.
    redrawWorld();
    showText("welcome", loaded ? "Back" : "You1");
    redrawWorld();
    return gfx_isWindowClosed();
}

void game_run()
{
    startFirstGame();
    // A new game from a seed started from the menu has been built and welcomed already.
    OPTIONS_RESULT first = options_run();
    if (first == OPTIONS_QUIT || (first != OPTIONS_NEWGAME && reloadLevel(true))) {
        shutdownEverything();
        return;
    }
    for (;;) {
        redrawWorld();
        msg_resumeAfterMore();

        for (BUF text = glbEngine->getNextPopup(); text.isstring();
             text = glbEngine->getNextPopup())
            popupFromEngine(text);
        for (int id = glbEngine->getNextShopper(); id != -1; id = glbEngine->getNextShopper()) {
            travel_interrupt("A visitor stops you on your way.");
            runShop(id);
        }

        bool quit = false;
        if (game_checkEndOfGame(quit))
            return;

        int key = gfx_getInput(false);
        // While the smith travels, a key stops him and does nothing else.
        if (travel_pass(key))
            key = 0;
        if (game_handleKey(key))
            quit = true;
        if (quit || gfx_isWindowClosed()) {
            shutdownEverything();
            return;
        }
    }
}

int game_main(int argc, char **argv)
{
    GAME_ARGS &args = theArgs;
    int status = cmdline_parsegame(argc, argv, args);
    if (status >= 0)
        return status;
    PATHS_OPTIONS where;
    where.myUserDir = args.myUserDir;
    where.myDataDir = args.myDataDir;
    std::string why;
    // A game started from a desktop icon has no terminal: its refusals show in a box too.
    refusal_sethook(messagebox_refusal);
    if (!paths_init(where, &why)) {
        refusal_tell("korbalund: " + why);
        return 1;
    }
    if (args.myAccelerated)
        window_askAccelerated();
    if (!args.myReplay.empty()) {
        status = replay_main(args.myReplay);
        std::fflush(nullptr);
        std::_Exit(status);
    }
    signals_forgame();
    // Two games on one save would each overwrite the other's.
    SAVELOCK_RESULT lock = savefiles_lock(&why);
    if (lock == SAVELOCK_BUSY) {
        refusal_tell("korbalund: " + why + ".");
        return 1;
    }
    if (lock == SAVELOCK_NONE)
        std::fprintf(stderr, "korbalund: %s; a second game on the same save would go unnoticed.\n",
                     why.c_str());
    game_startup();
    game_run();
    std::fflush(nullptr);
    std::_Exit(theExitStatus);
}
