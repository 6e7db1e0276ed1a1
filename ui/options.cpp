#include "ui/options.h"

#include <libtcod.hpp>

#include "game/engine.h"
#include "game/simulator.h"
#include "support/ptrlist.h"
#include "support/text.h"
#include "ui/chooser.h"
#include "ui/config.h"
#include "ui/firefly.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/inventory.h"
#include "ui/summary.h"
#include "ui/worldscreen.h"
#include "world/map.h"

const OPTION_DEF glb_optiondefs[NUM_OPTIONS] = {
    // menu line
    {"Instructions"},           // OPTION_INSTRUCTIONS
    {"Play"},                   // OPTION_PLAY
    {"Toggle Coins"},           // OPTION_TOGGLECOINS
    {"Toggle Full Screen"},     // OPTION_TOGGLEFULLSCREEN
    {"Game Type"},              // OPTION_GAMETYPE
    {"Hall of Smiths"},         // OPTION_HALL
    {"Quit"},                   // OPTION_QUIT
};
static_assert(sizeof(glb_optiondefs) / sizeof(glb_optiondefs[0]) == NUM_OPTIONS,
              "one menu line per OPTION_NAMES value");

namespace
{

int currentDifficulty()
{
    return glbMap ? (int)glbMap->getDifficulty() : (int)DIFFICULTY_NORMAL;
}

void toggleCoins()
{
    if (!glbConfig)
        return;
    glbConfig->myDynamicCoins = !glbConfig->myDynamicCoins;
    if (glbCoinStack) {
        glbCoinStack->myConstant = !glbConfig->myDynamicCoins;
        glbCoinStack->myLastRatio = -1.0f;
    }
}

void gameTypeDialog()
{
    glbChooser->clear();
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    glbChooser->myPrequelAttr = ATTR_WHITE;
    glbChooser->setPrequel(
        "\nWhat style of game do you wish to play?\n\nNote: Changing restarts the game.\n\n");
    for (int d = 0; d < NUM_DIFFICULTIES; d++)
        glbChooser->appendChoice(glb_difficultydefs[d].name);
    glbChooser->setChoice(currentDifficulty());
    glbChooserActive = true;

    while (!gfx_isWindowClosed()) {
        redrawWorld();
        int key = gfx_getKey(false);
        glbChooser->processKey(key);
        if (!key)
            continue;
        if (key == 10 || key == ' ') {
            int chosen = glbChooser->getChoice();
            if (!glbMap || chosen != currentDifficulty())
                game_postCommand(COMMAND(ACTION_RESTART, 1, chosen, 0, 0));
            break;
        }
        if (key == 27)
            break;
    }
    buildOptionsMenu(OPTION_GAMETYPE);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void options_toggleFullScreen()
{
    if (!glbConfig)
        return;
    glbConfig->myFullScreen = !glbConfig->myFullScreen;
    if (TCODConsole::root && TCODConsole::root->getWidth() > 0)
        TCODConsole::setFullscreen(glbConfig->myFullScreen);
}
#pragma GCC diagnostic pop

void buildOptionsMenu(OPTION_NAMES highlight)
{
    glbChooser->clear();
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    for (int i = 0; i < NUM_OPTIONS; i++)
        glbChooser->appendChoice(glb_optiondefs[i].name);
    glbChooser->setChoice(highlight);
    glbChooserActive = true;
}

bool optionsMenu()
{
    buildOptionsMenu(OPTION_INSTRUCTIONS);
    bool quit = false;
    while (!gfx_isWindowClosed()) {
        redrawWorld();
        int key = gfx_getKey(false);
        glbChooser->processKey(key);
        if (!key)
            continue;
        if (key == 27)
            break;
        if (key != 10 && key != ' ')
            continue;
        OPTION_NAMES option = (OPTION_NAMES)glbChooser->getChoice();
        if (option == OPTION_PLAY)
            break;
        if (option == OPTION_QUIT) {
            quit = true;
            break;
        }
        switch (option) {
            case OPTION_INSTRUCTIONS:
                popupText(text_lookup("game", "help"), 0);
                break;
            case OPTION_TOGGLECOINS:
                toggleCoins();
                break;
            case OPTION_TOGGLEFULLSCREEN:
                options_toggleFullScreen();
                break;
            case OPTION_GAMETYPE:
                gameTypeDialog();
                break;
            case OPTION_HALL:
                summary_showHall();
                buildOptionsMenu(OPTION_HALL);
                break;
            default:
                break;
        }
    }
    glbChooserActive = false;
    return quit;
}
