#pragma once

// Shared set-up for the tests of the menus, the world screen and the dialogs: the real screen
// objects on libtcod's root console under SDL's dummy video driver, an engine whose published
// world the test sets by hand, keys fed in as SDL events and the commands that the dialogs post
// caught instead of reaching the engine.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <libtcod.hpp>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/engine.h"
#include "tests/helpers/testgame.h"
#include "ui/chooser.h"
#include "ui/config.h"
#include "ui/firefly.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/input.h"
#include "ui/inventory.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "ui/worldscreen.h"
#include "world/map.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace dialogtest
{

inline std::vector<COMMAND> &posted()
{
    static std::vector<COMMAND> commands;
    return commands;
}

inline void catchCommand(const COMMAND &cmd)
{
    posted().push_back(cmd);
}

// Opens the console and builds the game's screen objects once per test program.
inline void openScreen()
{
    static bool open = false;
    if (open)
        return;
    open = true;
    // The chronicles and the hall of smiths of the games the tests end go to a folder of
    // their own, never to the player's.
    static TESTGAME_FOLDER userdata(TESTGAME_FOLDER::STAY);
    setenv("XDG_DATA_HOME", userdata.path().c_str(), 1);
    TCODConsole::initRoot(80, 50, "Korbalund", false);
    gfx_init();
    testgame_loadData();
    glbConfig = new CONFIG();
    glbConfig->setDefaults();
    game_createScreen();
    glbEngine = new ENGINE(glbDisplay);
    // The engine thread's first pass starts a turn in the log before it waits for a command; a
    // short test program could otherwise end first, and the thread write to a log already gone.
    while (glbEngine->idleCount() < 1)
        std::this_thread::yield();
    glbHealthFire = new FIREFLY(0, 80, 1, FIRECURVE_HEALTH, true, FIREFLY::NOTHREAD());
    glbManaFire = new FIREFLY(0, 80, 1, FIRECURVE_MANA, true, FIREFLY::NOTHREAD());
    glbCoinStack =
        new FIREFLY(0, COINPILE_WIDTH, COINPILE_HEIGHT, FIRECURVE_GOLD, false, FIREFLY::NOTHREAD());
    gfx_setScreenRedraw(redrawWorldNoFlush);
    game_setCommandSink(catchCommand);
}

// Makes map (or nothing) the world the engine published last.
inline void publish(MAP *map)
{
    if (map)
        map->incRef();
    glbEngine->myMapLock.lock();
    MAP *old = glbEngine->myPublishedMap;
    glbEngine->myPublishedMap = map;
    glbEngine->myMapLock.unlock();
    if (old)
        old->decRef();
    redrawWorld();
}

// A key event as SDL sends it: a press (with repeat, one of the presses the keyboard repeats
// while the key stays down) followed by the text it types, or a release (type SDL_KEYUP).
inline void keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scan, bool repeat, const char *text,
                     Uint16 mod = KMOD_NONE)
{
    SDL_Event key;
    std::memset(&key, 0, sizeof(key));
    key.type = type;
    key.key.state = type == SDL_KEYUP ? SDL_RELEASED : SDL_PRESSED;
    key.key.repeat = repeat;
    key.key.keysym.sym = sym;
    key.key.keysym.scancode = scan;
    key.key.keysym.mod = mod;
    SDL_PushEvent(&key);
    if (text) {
        SDL_Event typed;
        std::memset(&typed, 0, sizeof(typed));
        typed.type = SDL_TEXTINPUT;
        std::snprintf(typed.text.text, sizeof(typed.text.text), "%s", text);
        SDL_PushEvent(&typed);
    }
}

inline void pushEvent(SDL_Keycode sym, SDL_Scancode scan, const char *text)
{
    keyEvent(SDL_KEYDOWN, sym, scan, false, text);
}

// A lower-case letter held down (repeat: a repeat of its press) or let go.
inline void holdLetter(char c, bool repeat)
{
    char text[2] = {c, 0};
    keyEvent(SDL_KEYDOWN, (SDL_Keycode)c, (SDL_Scancode)(SDL_SCANCODE_A + (c - 'a')), repeat, text);
}

inline void releaseLetter(char c)
{
    keyEvent(SDL_KEYUP, (SDL_Keycode)c, (SDL_Scancode)(SDL_SCANCODE_A + (c - 'a')), false, nullptr);
}

// A printable key as typed: letters in either case, digits, blank and punctuation.
inline void pressChar(char c)
{
    char text[2] = {c, 0};
    if (c >= 'a' && c <= 'z')
        pushEvent((SDL_Keycode)c, (SDL_Scancode)(SDL_SCANCODE_A + (c - 'a')), text);
    else if (c >= 'A' && c <= 'Z')
        pushEvent((SDL_Keycode)(c - 'A' + 'a'), (SDL_Scancode)(SDL_SCANCODE_A + (c - 'A')), text);
    else if (c >= '1' && c <= '9')
        pushEvent((SDL_Keycode)c, (SDL_Scancode)(SDL_SCANCODE_1 + (c - '1')), text);
    else if (c == '0')
        pushEvent(SDLK_0, SDL_SCANCODE_0, text);
    else if (c == ' ')
        pushEvent(SDLK_SPACE, SDL_SCANCODE_SPACE, text);
    else
        pushEvent((SDL_Keycode)c, SDL_SCANCODE_UNKNOWN, text);
}

inline void pressText(const char *text)
{
    for (const char *p = text; *p; p++)
        pressChar(*p);
}

inline void pressEnter()
{
    pushEvent(SDLK_RETURN, SDL_SCANCODE_RETURN, nullptr);
}
inline void pressEscape()
{
    pushEvent(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, nullptr);
}
inline void pressDown()
{
    pushEvent(SDLK_DOWN, SDL_SCANCODE_DOWN, nullptr);
}
inline void pressUp()
{
    pushEvent(SDLK_UP, SDL_SCANCODE_UP, nullptr);
}

inline std::string screenRow(int y, int x0 = 0, int x1 = 80)
{
    std::string row;
    for (int x = x0; x < x1; x++)
        row += (char)TCODConsole::root->getChar(x, y);
    return row;
}

// The row of the screen holding text, -1 when none does.
inline int findRow(const char *text)
{
    for (int y = 0; y < 50; y++)
        if (screenRow(y).find(text) != std::string::npos)
            return y;
    return -1;
}

inline TCODColor foreAt(int x, int y)
{
    return TCODConsole::root->getCharForeground(x, y);
}
inline TCODColor backAt(int x, int y)
{
    return TCODConsole::root->getCharBackground(x, y);
}

inline bool hasBack(int x, int y, ATTR_NAMES attr)
{
    unsigned char rgb[3];
    gfx_attrback(attr, rgb);
    TCODColor c = backAt(x, y);
    return c.r == rgb[0] && c.g == rgb[1] && c.b == rgb[2];
}

inline bool hasFore(int x, int y, ATTR_NAMES attr)
{
    unsigned char rgb[3];
    gfx_attrfore(attr, rgb);
    TCODColor c = foreAt(x, y);
    return c.r == rgb[0] && c.g == rgb[1] && c.b == rgb[2];
}

// Every line of the message log, joined with blanks where the log wrapped them.
inline std::string logText()
{
    std::string text;
    for (int r = 0; r < glbMessagePanel->getHeight(); r++) {
        text += glbMessagePanel->getLine(r);
        text += " ";
    }
    return text;
}

// What the player does once the next dialog that drops typed-ahead keys (the engine's shop
// visits and pop-ups, the failed-save question) is on screen: the keys typed before it are gone
// by then, so these are the first it reads.  The clocks run it at their first reading after.
struct ONCESHOWN
{
    std::function<void()> myAct;
    int myDrops = 0;
};

inline ONCESHOWN &onceShownState()
{
    static ONCESHOWN state;
    return state;
}

inline void onceShown(std::function<void()> act)
{
    onceShownState().myAct = std::move(act);
    onceShownState().myDrops = input_typedAheadDrops();
}

// Every test clock calls this at each reading.
inline void actIfShown()
{
    ONCESHOWN &state = onceShownState();
    if (state.myAct && input_typedAheadDrops() > state.myDrops) {
        std::function<void()> act = std::move(state.myAct);
        state.myAct = nullptr;
        act();
    }
}

// The clock of every dialog test unless it sets its own: 10 ms pass at each reading, so that
// the screen's waits end at once and its timed pop-ups close after a few frames.
inline int steppingClock()
{
    actIfShown();
    static int now = 0;
    now += 10;
    return now;
}

// A fresh screen for each test: no world published, no menu, no keys waiting, nothing posted.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfx_setClock(steppingClock);
        onceShownState().myAct = nullptr;
        openScreen();
        gfx_clearKeyBuf();
        posted().clear();
        glbChooser->clear();
        glbChooserActive = false;
        glbPopUpActive = false;
        glbMessagePanel->clear();
        publish(nullptr);
    }

    void TearDown() override
    {
        gfx_clearKeyBuf();
        publish(nullptr);
        redrawWorld();
        for (MAP *map : myWorlds)
            map->decRef();
        myWorlds.clear();
        gfx_setClock(nullptr);
    }

    // A new world of the game type, published; the test keeps a reference until it ends.
    MAP *newWorld(DIFFICULTY_NAMES difficulty = DIFFICULTY_NORMAL)
    {
        MAP *map = testgame_newWorld(difficulty);
        map->incRef();
        myWorlds.push_back(map);
        publish(map);
        return map;
    }

    MAP *newArena()
    {
        MAP *map = testgame_newArena();
        map->incRef();
        myWorlds.push_back(map);
        publish(map);
        return map;
    }

    std::vector<MAP *> myWorlds;
};

}  // namespace dialogtest

#pragma GCC diagnostic pop
