#include "ui/options.h"

#include <libtcod.hpp>

#include "creatures/mob.h"
#include "game/engine.h"
#include "world/simulator.h"
#include "support/buf.h"
#include "support/number.h"
#include "support/ptrlist.h"
#include "support/text.h"
#include "ui/chooser.h"
#include "ui/config.h"
#include "ui/firefly.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/inventory.h"
#include "ui/shopdialogs.h"
#include "ui/window.h"
#include "ui/summary.h"
#include "ui/worldscreen.h"
#include "world/map.h"

// clang-format off
const OPTION_DEF glb_optiondefs[NUM_OPTIONS] = {
    // menu line
    {"Instructions"},           // OPTION_INSTRUCTIONS
    {"Play"},                   // OPTION_PLAY
    {"Toggle Coins"},           // OPTION_TOGGLECOINS
    {"Toggle Full Screen"},     // OPTION_TOGGLEFULLSCREEN
    {"Game Type"},              // OPTION_GAMETYPE
    {"New game from a seed..."}, // OPTION_SEED
    {"Today's village"},        // OPTION_TODAY
    {"Hall of Smiths"},         // OPTION_HALL
    {"Quit"},                   // OPTION_QUIT
};
// clang-format on
static_assert(sizeof(glb_optiondefs) / sizeof(glb_optiondefs[0]) == NUM_OPTIONS,
              "one menu line per OPTION_NAMES value");

namespace
{

int currentDifficulty()
{
    // Without a map there is no game to ask, so the menu opens on the normal type.
    return glbMap ? (int)glbMap->getDifficulty() : (int)DIFFICULTY_NORMAL;
}

void toggleCoins()
{
    if (!glbConfig)
        return;
    glbConfig->myDynamicCoins = !glbConfig->myDynamicCoins;
    if (glbCoinStack) {
        // The pile keeps the opposite of the setting, so the two are changed together.
        glbCoinStack->myConstant = !glbConfig->myDynamicCoins;
        glbCoinStack->myLastRatio = -1.0f;
    }
}

// The hot key of the n-th line of a lettered menu: a to h, then l onwards (j and k move the
// cursor).
int letterKey(int n)
{
    int letter = 0;
    for (int i = 0; i < n; i++)
        letter = shop_nextLetter(letter);
    return 'a' + letter;
}

// "50-59" for a base and the spread of rand_choice above it, "50" without one.
BUF turnRange(int base, int spread)
{
    BUF text;
    // A spread of 10 adds 0 to 9, so the top is base + 9. A spread of 1 adds nothing and needs no
    // range.
    if (spread > 1)
        text.sprintf("%d-%d", base, base + spread - 1);
    else
        text.sprintf("%d", base);
    return text;
}

void buildGameTypeMenu(int highlight)
{
    glbChooser->clear();
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    glbChooser->myPrequelAttr = ATTR_WHITE;
    // The headings line up with the columns of options_gameTypeLine: 4 characters of letter, 10 of
    // name and 4 blanks put the first at column 18, and the next two start at 34 and 51. Change
    // both together.
    glbChooser->setPrequel(
        "\nWhat style of game do you wish to play?\n\nNote: Changing restarts the game.\n\n"
        "                  An orc is born  The orcs invade  Adventurers\n"
        "                  every           above            retire above\n");
    for (int d = 0; d < NUM_DIFFICULTIES; d++)
        glbChooser->appendChoice(options_gameTypeLine(d));
    glbChooser->setChoice(highlight);
    glbChooserActive = true;
}

void chooseGameType(int chosen)
{
    // Picking the type already being played leaves the game alone. Without a map the same choice
    // still starts one.
    if (glbMap && chosen == currentDifficulty())
        return;
    if (options_confirmNewGame())
        game_postCommand(COMMAND(ACTION_RESTART, 1, chosen, 0, 0));
}

// The hot keys of a lettered menu of n lines.
void letterKeys(int n, PTRLIST<int> &keys)
{
    keys.clear();
    for (int i = 0; i < n; i++)
        keys.append(letterKey(i));
}

void gameTypeDialog()
{
    buildGameTypeMenu(currentDifficulty());
    PTRLIST<int> keys;
    letterKeys(NUM_DIFFICULTIES, keys);
    MENU_LOOP loop;
    loop.myHotKeys = &keys;
    int line = menu_run(loop);
    if (line >= 0)
        chooseGameType(line);
}

// Whether the player may start a new game: he agrees to give up a game in progress (there is
// none to lose once the smith is dead).  The world on screen must be that game, so every
// restart already asked for has built its world first.
bool mayStartNewGame()
{
    game_awaitRestarts();
    return options_confirmNewGame();
}

// Starts a new game of the current type from the seed and welcomes it.  The seed is the next
// new game's: no restart is on its way now (mayStartNewGame waited for them all).
void startFromSeed(uint64_t seed)
{
    glbEngine->setSeed(seed);
    reloadLevel(false);
}

// "New game from a seed...": the question offers the seed of the game on screen, so that it
// can be played again or changed; a blank answer or Escape goes back to the menu.  False
// when no game was started.
bool newGameFromAskedSeed()
{
    if (!mayStartNewGame())
        return false;
    uint64_t current = 0;
    BUF offered;
    if (options_gameSeed(glbMap, current))
        offered.sprintf("%llu", (unsigned long long)current);
    else
        offered.strcpy("");
    const char *question = "The seed of the new game?  The same seed makes the same valley.  "
                           "Enter takes the seed shown, typing replaces it, Ctrl-V pastes one, "
                           "Escape goes back.\n";
    BUF asked;
    asked.strcpy(question);
    for (;;) {
        BUF answer = popupQuestion(asked.buffer(), offered.buffer());
        std::string text = answer.isstring() ? answer.buffer() : "";
        while (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (text.empty() || gfx_isWindowClosed())
            return false;
        uint64_t seed = 0;
        if (num_read(text, UINT64_MAX, seed) == NUMBER_OK) {
            startFromSeed(seed);
            return true;
        }
        asked.sprintf("\"%s\" is not a seed: seeds are whole numbers from 0 to %llu.\n\n%s",
                      text.c_str(), (unsigned long long)UINT64_MAX, question);
    }
}

// "Today's village": the seed of today's date, the same for every player.
bool newGameOfToday()
{
    if (!mayStartNewGame())
        return false;
    startFromSeed(options_todaysSeed(std::time(nullptr)));
    return true;
}

}  // namespace

bool options_gameSeed(const MAP *world, uint64_t &seed)
{
    if (!world || !world->mySeedState.myHasSeed)
        return false;
    seed = world->mySeedState.mySeed;
    return true;
}

uint64_t options_todaysSeed(std::time_t now)
{
    std::tm utc;
    if (!gmtime_r(&now, &utc))
        return 0;
    return (uint64_t)(utc.tm_year + 1900) * 10000 + (uint64_t)(utc.tm_mon + 1) * 100 +
           (uint64_t)utc.tm_mday;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void options_toggleFullScreen()
{
    if (!glbConfig)
        return;
    glbConfig->myFullScreen = !glbConfig->myFullScreen;
    if (window_isOpen())
        window_setFullScreen(glbConfig->myFullScreen);
    else if (TCODConsole::root && TCODConsole::root->getWidth() > 0)
        TCODConsole::setFullscreen(glbConfig->myFullScreen);
}
#pragma GCC diagnostic pop

BUF options_gameTypeLine(int difficulty)
{
    const DIFFICULTY_DEF &def = sim_difficultydef(difficulty);
    BUF born, invade, retire, line;
    // The temporary BUF from turnRange lives until sprintf has returned, so its buffer can be
    // passed directly.
    born.sprintf("%s turns", turnRange(def.orcspawnbase, def.orcspawnspread).buffer());
    invade.sprintf("%d orcs", def.invasionorcs);
    retire.sprintf("%d gold", def.retiregold);
    // The widths are minimums: a name longer than 10 characters would push the later columns out
    // from under their headings.
    line.sprintf("[%c] %-10s    %-15s %-16s %s", letterKey(difficulty) - 'a' + 'A', def.name,
                 born.buffer(), invade.buffer(), retire.buffer());
    return line;
}

bool options_confirmNewGame()
{
    MOB *avatar = glbMap ? glbMap->getAvatar() : nullptr;
    // A dead smith counts as no game to lose, so no question is asked.
    if (!avatar || avatar->getHP() <= 0)
        return true;
    int key = popupText("Really start a new game? (y/n)", 0);
    // Any other key, not just "n", keeps the current game.
    return key == 'y' || key == 'Y';
}

void buildOptionsMenu(OPTION_NAMES highlight)
{
    glbChooser->clear();
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    BUF line;
    for (int i = 0; i < NUM_OPTIONS; i++) {
        line.sprintf("[%c] %s", letterKey(i) - 'a' + 'A', glb_optiondefs[i].name);
        glbChooser->appendChoice(line);
    }
    glbChooser->setChoice(highlight);
    glbChooserActive = true;
}

OPTIONS_RESULT options_run(OPTION_NAMES highlight)
{
    buildOptionsMenu(highlight);
    PTRLIST<int> keys;
    letterKeys(NUM_OPTIONS, keys);
    MENU_LOOP loop;
    loop.myHotKeys = &keys;
    OPTIONS_RESULT result = OPTIONS_LEAVE;
    for (;;) {
        int line = menu_run(loop);
        if (line < 0)
            break;
        if (line == OPTION_PLAY) {
            result = OPTIONS_PLAY;
            break;
        }
        if (line == OPTION_QUIT) {
            result = OPTIONS_QUIT;
            break;
        }
        // A letter moves the highlight to its line too: the menu comes back on it.
        glbChooser->setChoice(line);
        bool started = false;
        switch ((OPTION_NAMES)line) {
        case OPTION_INSTRUCTIONS: popupText(text_lookup("game", "help"), 0); break;
        case OPTION_TOGGLECOINS: toggleCoins(); break;
        case OPTION_TOGGLEFULLSCREEN: options_toggleFullScreen(); break;
        case OPTION_GAMETYPE: gameTypeDialog(); break;
        case OPTION_SEED: started = newGameFromAskedSeed(); break;
        case OPTION_TODAY: started = newGameOfToday(); break;
        case OPTION_HALL: summary_showHall(); break;
        default: break;
        }
        if (started) {
            result = OPTIONS_NEWGAME;
            break;
        }
        // The dialogs above may have used glbChooser.
        buildOptionsMenu((OPTION_NAMES)line);
    }
    glbChooserActive = false;
    return result;
}

bool optionsMenu(OPTION_NAMES highlight)
{
    return options_run(highlight) == OPTIONS_QUIT;
}
