#pragma once

// The empty walled arena in which the creature tests act: the avatar at (10, 10), a message log
// to read back, the map view's event queue to read back, and an engine that receives shop
// requests and pop-ups.  Include it from one test program only once; it registers the engine
// as the program's global environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/engine.h"
#include "support/rand.h"
#include "tests/helpers/testgame.h"
#include "ui/display.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "world/map.h"
#include "world/speed.h"

namespace
{

PANEL *theLog = nullptr;

// The engine receives shop requests and pop-ups; its thread idles without a world.
class ENGINEENV : public ::testing::Environment
{
public:
    void SetUp() override
    {
        testgame_loadData();
        theLog = new PANEL(300, 100, true);
        msg_registerpanel(theLog);
        glbEngine = new ENGINE(nullptr, 1);
    }
    void TearDown() override
    {
        glbEngine->stop();
        delete glbEngine;
        glbEngine = nullptr;
        msg_registerpanel(nullptr);
        delete theLog;
    }
};
const ::testing::Environment *theEnv = ::testing::AddGlobalTestEnvironment(new ENGINEENV);

// One display event as the map view would have received it.
struct SHOWN
{
    int myType;
    unsigned char mySymbol;
    ATTR_NAMES myAttr;
    POS myPos;
    int myFollow;
    std::string myText;
};

class ARENA : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rand_setseed(1234);
        mySavedTime = spd_gettime();
        myMap = testgame_newArena();
        myMap->setDisplay(&myDisplay);
        myAvatar = myMap->getAvatar();
        myAvatar->setPos(at(10, 10));
        clearLog();
        events();
        while (glbEngine->getNextShopper() >= 0) {
        }
        while (glbEngine->getNextPopup().isstring()) {
        }
    }
    void TearDown() override
    {
        delete myMap;
        events();
        spd_settime(mySavedTime);
    }

    POS at(int x, int y) { return testgame_square(myMap, x, y); }
    MOB *place(MOB_NAMES type, int x, int y) { return testgame_place(myMap, type, x, y); }
    void tile(int x, int y, TILE_NAMES t) { testgame_setTile(myMap, x, y, t); }
    void put(ITEM *item, int x, int y) { item->move(at(x, y)); }

    void clearLog()
    {
        glbMsgLock.lock();
        theLog->clear();
        theLog->clearHistory();
        glbBlankNewTurn = false;
        glbMsgLock.unlock();
    }
    // Everything the log holds, its rows joined by blanks.
    std::string log()
    {
        glbMsgLock.lock();
        std::string text;
        for (int i = 0; i < theLog->numHistoryLines(); i++)
            text += std::string(theLog->getHistory(i)) + " ";
        for (int r = 0; r <= theLog->getCursorRow(); r++)
            text += std::string(theLog->getLine(r)) + " ";
        glbMsgLock.unlock();
        return text;
    }
    bool logged(const char *text) { return log().find(text) != std::string::npos; }

    // The display events posted since the last call.
    std::vector<SHOWN> events()
    {
        std::vector<SHOWN> shown;
        EVENT e;
        while (myDisplay.myEventQueue.remove(e)) {
            shown.push_back(
                {e.myType, e.mySymbol, e.myAttr, e.myPos, e.myFollowUID, e.myText ? e.myText : ""});
            std::free(e.myText);
        }
        return shown;
    }

    DISPLAY myDisplay{0, 0, 80, 40};
    MAP *myMap = nullptr;
    MOB *myAvatar = nullptr;
    int mySavedTime = 0;
};

inline ITEM *makeItem(ITEM_NAMES type, MATERIAL_NAMES material = MATERIAL_BASE)
{
    ITEM *item = ITEM::create(type);
    item->setMaterial(material);
    return item;
}

}  // namespace
