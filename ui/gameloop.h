#pragma once

// The interface thread's program: start-up, the main loop that turns keys into commands and
// dialogs, the end of a game (death fade, victory) and the orderly exit.  The screen objects
// shared with every dialog live here.

#include "game/engine.h"

class DISPLAY;
class PANEL;
class FIREFLY;
class MAP;

extern DISPLAY *glbDisplay;
extern PANEL *glbMessagePanel;
extern PANEL *glbPopUp;
extern PANEL *glbStatusPanel;
extern PANEL *glbWeaponInfo;
extern PANEL *glbVictoryInfo;
extern int glbLevel;
extern FIREFLY *glbHealthFire;
extern FIREFLY *glbManaFire;
extern FIREFLY *glbCoinStack;
// The interface thread's single reference to the world it drew last, or null.
extern MAP *glbMap;

// The whole program: start-up, options menu, welcome, main loop, exit sequence.  Ends the
// process with status 0 after the exit sequence (the engine and fire threads are never
// stopped, so nothing may run static destructors under them).
// The command line is read first: --help and --version print and end at once.
int game_main(int argc, char **argv);

// Start-up up to and including the first restart command: configuration, font, console,
// joystick, random seed, console layer, fragments, text, screen objects, engine and fires.
void game_startup();
// The map view, panels, level and chooser, laid out for the 80 x 50 screen.
void game_createScreen();
// The engine (its thread starts at once) and the three fire animators.
void game_createEngineAndFires();

// The first frame once the first world is there (over it, with --seed and a saved game waiting,
// the question whether to give that game up), then the options menu, welcome and the main loop;
// returns after the exit sequence has run.
void game_run();

// One key of the main loop: direction keys become bumps, the others run the key table.
// Returns true when the game should end (the exit sequence follows).
bool game_handleKey(int key);
// Death and lost-avatar handling at the top of a pass; sets quit when the game should end.
// Returns true when the game should end at once (the exit sequence has already run).
bool game_checkEndOfGame(bool &quit);

// Every command of the interface goes through here to the engine's queue.
void game_postCommand(const COMMAND &cmd);
// How many commands have gone to the engine's queue.
int game_commandsPosted();
// Tests catch the commands instead; null restores the engine.
void game_setCommandSink(void (*sink)(const COMMAND &cmd));

// Starts a new game (or continues the saved one) and shows the welcome; true only when the
// window has been closed.
bool reloadLevel(bool alreadyRequested);
// Waits, redrawing, until every restart posted so far has built its world, which is then the
// published one.
void game_awaitRestarts();
// Whether the game on screen has ended and its end been told: the village stays behind it,
// dimmed, until a new game is started from the options menu.
bool game_endShown();
// Five seconds of the world running on while the screen fades to black.  The game ended with
// the smith's death: these turns belong to no game, and the engine records none of them.
void deathCoolDown();
// The exit sequence: configuration written, the world saved while the smith lives, console
// and SDL shut down.
void shutdownEverything();
