/*
 * Sets up the world of a new game: it picks a village fragment at random, builds the room from it,
 * places the avatar if there is one, and gives the map a simulator with its first events queued.
 */
#include "creatures/mob.h"
#include "support/rand.h"
#include "world/fragment.h"
#include "world/map.h"
#include "world/simulator.h"

MAP::MAP(int level, DIFFICULTY_NAMES difficulty, MOB *avatar, EVENTSINK *display)
{
    initEmpty();
    myId = glbMapId.fetch_add(1) + 1;
    myLevel = level;
    myDifficulty = difficulty;
    myNumOrcs = sim_difficultydef(difficulty).startorcs;

    // Without a village fragment the choice below stops the game with the list's assertion.
    PTRLIST<FRAGMENT *> &villages = theFragRooms[ROOMTYPE_VILLAGE];
    FRAGMENT *frag = villages(rand_choice(villages.entries()));
    ROOM *village = frag->buildRoom(this, ROOMTYPE_VILLAGE);

    if (avatar) {
        myAvatar = avatar;
        POS start = village->getRandomTile(TILE_STARTFLOOR, POS(), nullptr);
        POS dest;
        // A village without a start tile falls back on a random position.
        if (start.valid())
            dest = village->spiralSearch(start, 1, true);
        else
            dest = village->getRandomPos(POS(), nullptr);
        dest.setAngle(0);
        avatar->move(dest, false);
        avatar->updateEquippedItems();
    }

    myDisplay = display;

    mySimulator = new SIMULATOR();
    mySimulator->setMap(this);
    mySimulator->queueEvent({20, SIMEVENT_ARRIVAL, -1});
    mySimulator->queueEvent({1, SIMEVENT_ORCSPAWN, -1});
    // The ledger opens with the avatar's gold, so myAvatar must be set by now.
    getLedger().begin(getTime(), myAvatar ? myAvatar->getGold() : 0, false);
}
