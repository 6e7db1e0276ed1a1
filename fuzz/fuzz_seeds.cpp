// Writes the seed inputs of the fuzz targets into the folder given as argument: the save files
// of new worlds (one of them in a tiny village) and of a world played for a while by the
// scripted smith (adventurers in the cave, items on the floor, pending events), and
// configurations written by the game.
// Run it from a folder beside "../rooms" and "../text.txt", like the game.

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/autoplay.h"
#include "support/text.h"
#include "ui/config.h"
#include "ui/viewmemory.h"
#include "world/fragment.h"
#include "world/map.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    std::string out = argv[1];
    mkdir((out + "/savefile").c_str(), 0755);
    mkdir((out + "/config").c_str(), 0755);
    mkdir((out + "/viewmemory").c_str(), 0755);

    MAP::init();
    text_init();

    ITEM::initSystem();
    for (int type = 0; type < NUM_DIFFICULTIES; type++) {
        MAP *world = new MAP(1, (DIFFICULTY_NAMES)type, MOB::create(MOBTYPE_YOU), nullptr);
        world->incRef();
        std::ofstream os(out + "/savefile/new_" + std::to_string(type), std::ios::binary);
        world->save(os);
        if (type == 0) {
            // What the smith remembers of the first view of a new game.
            world->rebuildFOV();
            MAPMEMORY memory;
            memory.follow(world);
            memory.learn(world, world->getAvatar()->getPos(), false);
            std::ofstream mem(out + "/viewmemory/new", std::ios::binary);
            mem << memory.save(world);
        }
        world->decRef();
    }

    // A village built from the smallest fragment gives a short save whose records, not its
    // grids, make up most of the bytes.
    PTRLIST<FRAGMENT *> &villages = MAP::theFragRooms[ROOMTYPE_VILLAGE];
    PTRLIST<FRAGMENT *> shipped = villages;
    const PTRLIST<FRAGMENT *> &plain = MAP::theFragRooms[ROOMTYPE_X];
    FRAGMENT *smallest = plain(0);
    for (int i = 1; i < plain.entries(); i++) {
        if (plain(i)->getWidth() * plain(i)->getHeight() <
            smallest->getWidth() * smallest->getHeight())
            smallest = plain(i);
    }
    villages.clear();
    villages.append(smallest);
    {
        MAP *world = new MAP(1, DIFFICULTY_NORMAL, MOB::create(MOBTYPE_YOU), nullptr);
        world->incRef();
        std::ofstream os(out + "/savefile/small", std::ios::binary);
        world->save(os);
        world->rebuildFOV();
        MAPMEMORY memory;
        memory.follow(world);
        memory.learn(world, world->getAvatar()->getPos(), false);
        std::ofstream mem(out + "/viewmemory/small", std::ios::binary);
        mem << memory.save(world);
        world->decRef();
    }
    // The same tiny village with an adventurer below (with its kill and return events) and
    // an orc in the valley: a short seed that holds every kind of record.
    {
        MAP *world = new MAP(1, DIFFICULTY_NORMAL, MOB::create(MOBTYPE_YOU), nullptr);
        world->incRef();
        ROOM *village = world->getRoom(0);
        MOB *adv = MOB::create(MOBTYPE_ADVENTURER);
        adv->move(village->getRandomPos(POS(), nullptr), false);
        adv->gainGold(40);
        adv->addItem(ITEM::create(ITEM_SWORD));
        world->getSimulator()->startAdventure(adv);
        MOB *orc = MOB::create(MOBTYPE_ORC);
        orc->move(village->getRandomPos(POS(), nullptr), false);
        std::ofstream os(out + "/savefile/small-cave", std::ios::binary);
        world->save(os);
        world->decRef();
    }
    villages = shipped;

    {
        AUTOPLAY game(DIFFICULTY_NORMAL, 7);
        game.playUntil(3000);
        std::ofstream os(out + "/savefile/played", std::ios::binary);
        game.world()->save(os);
    }

    CONFIG config;
    config.setDefaults();
    config.save((out + "/config/defaults.cfg").c_str());
    config.myFullScreen = true;
    config.myDynamicCoins = false;
    config.myMusicEnable = true;
    config.myMusicVolume = 40;
    config.save((out + "/config/changed.cfg").c_str());
    return 0;
}
