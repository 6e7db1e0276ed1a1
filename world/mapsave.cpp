// The save file: raw little-endian 32-bit integers and bytes, no header.  Loading trusts
// nothing: every count, size and value is checked, and a damaged file is refused whole rather
// than half-loaded.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "world/simulator.h"
#include "world/speed.h"
#include "world/map.h"
#include "world/savefile.h"
#include "world/savefiles.h"
#include "world/seedstate.h"
#include "support/fileio.h"
#include "support/paths.h"

namespace
{
// A save begins with a mark no clock can be, then its version; the unmarked saves written before
// versions existed begin with the clock and read as version 0.  Every later addition to the save
// raises SAVE_VERSION and is read only from saves of that version on, so older saves keep loading.
const int SAVE_MARK = -0x4B4F5242;
const int SAVE_VERSION = 4;

// Bounds far beyond anything a game produces; they only keep a damaged file from asking for
// absurd amounts of memory.
const int SAVE_MAXROOMS = 4096;
const int SAVE_MAXLIST = 1 << 20;

void saveRoom(std::ostream &os, const ROOM *room)
{
    save_int(os, room->myId);
    save_int(os, room->myDepth);
    save_int(os, room->myType);
    save_int(os, room->myWidth);
    save_int(os, room->myHeight);
    save_int(os, room->myItems.entries());
    for (int i = 0; i < room->myItems.entries(); i++)
        room->myItems(i)->save(os);
    save_int(os, room->myMobs.entries());
    for (int i = 0; i < room->myMobs.entries(); i++)
        room->myMobs(i)->save(os);
    save_int(os, room->myPortals.entries());
    for (int i = 0; i < room->myPortals.entries(); i++) {
        room->myPortals(i).mySrc.save(os);
        room->myPortals(i).myDst.save(os);
    }
    int squares = room->myWidth * room->myHeight;
    save_bytes(os, room->myTiles, squares);
    save_bytes(os, room->myFlags, squares);
    save_bytes(os, room->myColor, 3);
    for (int i = 0; i < 4; i++)
        save_int(os, room->myMatrix[i]);
}
}  // namespace

void MAP::save(std::ostream &os) const
{
    save_int(os, SAVE_MARK);
    save_int(os, SAVE_VERSION);
    save_int(os, spd_gettime());
    save_int(os, myLevel);
    save_int(os, myNumOrcs);
    save_int(os, myDeadAdventurers);
    save_int(os, myRetiredAdventurers);
    save_int(os, myOrcInvasion ? 1 : 0);
    save_int(os, myForgeTipShown ? 1 : 0);
    save_int(os, myDifficulty);
    ITEM::saveGlobal(os);
    for (int i = 0; i < 2; i++) {
        myUserPortal[i].save(os);
        save_int(os, myUserPortalDir[i]);
    }
    save_int(os, myRooms.entries());
    for (int i = 0; i < myRooms.entries(); i++)
        saveRoom(os, myRooms(i));
    if (mySimulator) {
        mySimulator->save(os);
    } else {
        // An empty cave: no adventurers, no events.
        save_int(os, 0);
        save_int(os, 0);
    }
    // Version 2: the game's ledger (version 4: where its pieces are, its stacks, the goods
    // bought from the village).
    getLedger().save(os);
    // Version 3: the seed, the random generator, the speech pacing and the id counter.
    seedstate_save(os, mySeedState);
}

bool MAP::save(std::string *whyFailed) const
{
    std::ostringstream os;
    save(os);
    const std::string data = os.str();

    // The old save stays in place until the new one is completely on disk.
    const std::string path = paths_save();
    std::string why;
    bool ok = fileio_writeatomic(path.c_str(), data, &why, 0600);
    if (!ok) {
        std::fprintf(stderr, "Could not write %s (%s).\n", path.c_str(), why.c_str());
        if (whyFailed)
            *whyFailed = why;
        return false;
    }
    savefiles_saved(spd_gettime());
    return true;
}

namespace
{
bool angleOk(const POS &pos)
{
    return pos.myAngle >= 0 && pos.myAngle <= 3;
}

// A position that names no room or one of the world's rooms.
bool roomRefOk(const POS &pos, int numrooms)
{
    return angleOk(pos) && pos.myRoomId >= -1 && pos.myRoomId < numrooms;
}

bool insideRoom(const POS &pos, const ROOM *room)
{
    return angleOk(pos) && pos.myRoomId == room->myId && pos.myX >= 0 && pos.myY >= 0 &&
           pos.myX < room->myWidth && pos.myY < room->myHeight;
}

bool inRange(int value, int count)
{
    return value >= 0 && value < count;
}

// Unique ids are handed out one after another from the highest one loaded; no game comes near
// this, and ids beyond it would run the counter past its end.
const int SAVE_MAXUID = 1 << 30;

bool itemOk(const ITEM *item)
{
    return inRange(item->myDefinition, NUM_ITEMS) && inRange(item->myMobType, NUM_MOBS) &&
           inRange(item->myMaterial, NUM_MATERIALS) && item->myCount >= 0 && item->myTimer >= -1 &&
           item->myUID < SAVE_MAXUID;
}

bool mobOk(const MOB *mob, int numrooms)
{
    if (!inRange(mob->myDefinition, NUM_MOBS) || !inRange(mob->myStrategy, NUM_STRATEGIES) ||
        mob->myUID >= SAVE_MAXUID)
        return false;
    if (!roomRefOk(mob->myPos, numrooms) || !roomRefOk(mob->myMeditatePos, numrooms) ||
        !roomRefOk(mob->myTarget, numrooms) || !roomRefOk(mob->myHome, numrooms))
        return false;
    const PTRLIST<ITEM *> &inv = mob->getInventory();
    for (int i = 0; i < inv.entries(); i++) {
        if (!itemOk(inv(i)) || !roomRefOk(inv(i)->myPos, numrooms))
            return false;
    }
    return true;
}

// A creature in a room stands on one of its squares; the program's placeholder type never does.
bool roomMobOk(const MOB *mob, const ROOM *room, int numrooms)
{
    return mobOk(mob, numrooms) && mob->myDefinition != MOBTYPE_NONE &&
           insideRoom(mob->myPos, room);
}

// The cave holds only adventurers, and they stand on no square: freeing one that claimed a
// square would reach into a room that is already gone.
bool caveMobOk(const MOB *mob, int numrooms)
{
    return mobOk(mob, numrooms) && mob->myDefinition == MOBTYPE_ADVENTURER &&
           mob->myPos.myRoomId == -1;
}

bool countOk(int n, int max)
{
    return n >= 0 && n <= max;
}
}  // namespace

MAP::MAP(std::istream &is)
{
    initEmpty();
    myId = glbMapId.fetch_add(1) + 1;

    // A refused file must leave the game as it was, so the item knowledge is kept aside.
    std::ostringstream oldGlobals;
    ITEM::saveGlobal(oldGlobals);
    const int oldUniqueId = glbUniqueId;

    if (!readFrom(is)) {
        deleteContents();
        glbUniqueId = oldUniqueId;
        for (int i = 0; i < NUM_MOBS; i++)
            myMobCount[i] = 0;
        std::istringstream restore(oldGlobals.str());
        ITEM::loadGlobal(restore);
    }
}

bool MAP::readFrom(std::istream &is)
{
    auto refuse = [this](const char *why) {
        myLoadError = why;
        return false;
    };
    const char *shortFile = "the file ends early";

    int version = 0;
    int time = load_int(is);
    if (time == SAVE_MARK) {
        version = load_int(is);
        if (!is)
            return refuse(shortFile);
        if (version < 1 || version > SAVE_VERSION)
            return refuse("it was written by a newer version of the game");
        time = load_int(is);
    }
    myLoadVersion = version;
    myLevel = load_int(is);
    myNumOrcs = load_int(is);
    myDeadAdventurers = load_int(is);
    myRetiredAdventurers = load_int(is);
    myOrcInvasion = load_int(is) != 0;
    myForgeTipShown = load_int(is) != 0;
    int difficulty = load_int(is);
    if (!is)
        return refuse(shortFile);
    if (time < 0)
        return refuse("the game time is negative");
    // No game is played for a billion turns; a clock that near the end of the counter would
    // run event times past it.
    if (time > (1 << 30))
        return refuse("the game time is beyond any game");
    if (myNumOrcs < 0 || myDeadAdventurers < 0 || myRetiredAdventurers < 0)
        return refuse("a counter is negative");
    if (difficulty < 0 || difficulty >= NUM_DIFFICULTIES)
        return refuse("the game type is unknown");
    myDifficulty = (DIFFICULTY_NAMES)difficulty;

    if (!ITEM::loadGlobal(is))
        return refuse("the item knowledge is damaged");

    for (int i = 0; i < 2; i++) {
        myUserPortal[i].load(is);
        myUserPortal[i].myMap = this;
        myUserPortalDir[i] = load_int(is);
    }

    int numrooms = load_int(is);
    if (!is)
        return refuse(shortFile);
    if (numrooms < 1 || numrooms > SAVE_MAXROOMS)
        return refuse("the number of rooms is impossible");
    for (int i = 0; i < 2; i++) {
        if (!roomRefOk(myUserPortal[i], numrooms))
            return refuse("a portal end is out of range");
    }

    int smiths = 0;
    for (int r = 0; r < numrooms; r++) {
        ROOM *room = new ROOM();
        myRooms.append(room);

        room->myId = load_int(is);
        room->myDepth = load_int(is);
        int type = load_int(is);
        int w = load_int(is);
        int h = load_int(is);
        if (!is)
            return refuse(shortFile);
        if (room->myId != r)
            return refuse("a room is out of order");
        if (type < 0 || type >= NUM_ROOMTYPES)
            return refuse("a room type is unknown");
        room->myType = (ROOMTYPE_NAMES)type;
        if (w < 1 || h < 1 || w > ROOM_MAXSIDE || h > ROOM_MAXSIDE || w * h > ROOM_MAXSQUARES)
            return refuse("a room has an impossible size");
        room->resize(w, h);

        int numitems = load_int(is);
        if (!is)
            return refuse(shortFile);
        if (!countOk(numitems, SAVE_MAXLIST))
            return refuse("an item count is impossible");
        for (int i = 0; i < numitems; i++) {
            ITEM *item = ITEM::load(is);
            if (!item)
                return refuse("an item is damaged");
            room->myItems.append(item);
            if (!itemOk(item) || !insideRoom(item->myPos, room))
                return refuse("an item is damaged");
        }

        int nummobs = load_int(is);
        if (!is)
            return refuse(shortFile);
        if (!countOk(nummobs, SAVE_MAXLIST))
            return refuse("a creature count is impossible");
        for (int i = 0; i < nummobs; i++) {
            MOB *mob = MOB::load(is);
            if (!mob)
                return refuse("a creature is damaged");
            room->myMobs.append(mob);
            if (!roomMobOk(mob, room, numrooms))
                return refuse("a creature is damaged");
            if (mob->myDefinition == MOBTYPE_YOU && ++smiths > 1)
                return refuse("there is more than one smith");
        }

        int numportals = load_int(is);
        if (!is)
            return refuse(shortFile);
        if (!countOk(numportals, w * h))
            return refuse("a portal count is impossible");
        for (int i = 0; i < numportals; i++) {
            PORTAL portal;
            portal.mySrc.load(is);
            portal.myDst.load(is);
            if (!is)
                return refuse(shortFile);
            if (!insideRoom(portal.mySrc, room) || !roomRefOk(portal.myDst, numrooms) ||
                portal.myDst.myRoomId < 0)
                return refuse("a portal is damaged");
            room->myPortals.append(portal);
        }

        if (!load_bytes(is, room->myTiles, w * h) || !load_bytes(is, room->myFlags, w * h) ||
            !load_bytes(is, room->myColor, 3))
            return refuse(shortFile);
        for (int i = 0; i < 4; i++)
            room->myMatrix[i] = load_int(is);
        if (!is)
            return refuse(shortFile);
        for (int i = 0; i < w * h; i++) {
            if (room->myTiles[i] >= NUM_TILES)
                return refuse("a tile is unknown");
            if (room->myFlags[i] & ~MAPFLAG_ALL)
                return refuse("a square's flags are unknown");
        }
    }

    // Portals may lead into rooms read after theirs, so their far ends are checked last.
    for (int r = 0; r < numrooms; r++) {
        const ROOM *room = myRooms(r);
        for (int i = 0; i < room->myPortals.entries(); i++) {
            const POS &dst = room->myPortals(i).myDst;
            if (!insideRoom(dst, myRooms(dst.myRoomId)))
                return refuse("a portal is damaged");
        }
    }

    mySimulator = SIMULATOR::load(is);
    if (!mySimulator)
        return refuse("the adventurers in the cave are damaged");
    for (int i = 0; i < mySimulator->getAdventurers().entries(); i++) {
        if (!caveMobOk(mySimulator->getAdventurers()(i), numrooms))
            return refuse("an adventurer in the cave is damaged");
    }

    for (int r = 0; r < numrooms; r++)
        myRooms(r)->setMap(this);
    mySimulator->setMap(this);
    myAvatar = findAvatar();
    if (!myAvatar)
        return refuse("the smith is missing");

    if (version >= 2) {
        if (!getLedger().load(is, version))
            return refuse("the game's ledger is damaged");
    } else {
        // What happened before this version kept a ledger is not known.
        getLedger().begin(time, myAvatar->getGold(), true);
    }
    if (version >= 3 && !seedstate_load(is, mySeedState))
        return refuse("the game's seed and random numbers are damaged");

    spd_settime(time);
    return true;
}

MAP *MAP::load()
{
    const std::string path = paths_save();
    const char *SAVE_NAME = path.c_str();
    // A game left set aside by a run that did not end properly comes back first.  A save that
    // turns out unusable is kept aside, and then such a copy may still be there to continue.
    savefiles_restore();
    for (int attempt = 0; attempt < 2; attempt++) {
        if (!fileio_exists(SAVE_NAME))
            return nullptr;
        std::string bytes;
        std::string why;
        if (!fileio_readall(SAVE_NAME, bytes, 1u << 30, &why)) {
            savefiles_keepdamaged(why.c_str(), true);
        } else {
            std::istringstream is(bytes);
            MAP *map = new MAP(is);
            if (!map->loadError()) {
                // Not deleted: the loaded game stays on disk until it is over or saved anew.
                savefiles_setaside(spd_gettime());
                return map;
            }
            savefiles_keepdamaged(map->loadError(), false);
            delete map;
        }
        if (!savefiles_restore())
            return nullptr;
    }
    return nullptr;
}
