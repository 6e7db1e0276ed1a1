/*
 * Builds the surroundings that tests play in: the game data, a private folder, generated worlds
 * and the bare arena. Worlds come from testgame_newWorld, which loads the data first, so a test
 * that builds one needs no load call of its own. The arena is such a world stripped and redrawn,
 * and the helpers that find squares, place creatures and set tiles all work on room 0, the room it
 * redraws. An entered TESTGAME_FOLDER changes the working folder of the whole process until its
 * destructor changes it back.
 */
#include "tests/helpers/testgame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "creatures/mob.h"
#include "support/paths.h"
#include "support/ptrlist.h"
#include "support/rand.h"
#include "support/text.h"
#include "ui/panel.h"
#include "world/fragment.h"
#include "world/map.h"
#include "world/savefiles.h"

namespace
{

// The text database and the fragments live as long as the program; freeing them before the
// leak check keeps its report about the code under test.
void releaseData()
{
    text_shutdown();
    MAP::freeFragments();
}

}  // namespace

void testgame_loadData()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    MAP::init();
    text_init();
    // Reached once per process because of the early return above; a second registration would
    // release the data twice.
    std::atexit(releaseData);
}

TESTGAME_FOLDER::TESTGAME_FOLDER(WHERE where) : myEntered(where == ENTER)
{
    static int serial = 0;
    char cwd[4096];
    myOld = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
    // Process id and serial together keep folders apart, between programs and within one: the
    // second folder of process 4711 is "../testgame-4711-2".
    myPath =
        myOld + "/../testgame-" + std::to_string((int)getpid()) + "-" + std::to_string(++serial);
    std::error_code ec;
    // Process ids come round again, so a killed run may have left a folder of this name, and mkdir
    // fails on an existing one.
    std::filesystem::remove_all(myPath, ec);
    if (mkdir(myPath.c_str(), 0700) != 0)
        std::fprintf(stderr, "testgame: cannot make %s\n", myPath.c_str());
    myPath = std::filesystem::weakly_canonical(myPath, ec).string();
    if (!myEntered)
        return;
    savefiles_reset();
    if (chdir(myPath.c_str()) != 0)
        std::fprintf(stderr, "testgame: cannot enter %s\n", myPath.c_str());
}

TESTGAME_FOLDER::~TESTGAME_FOLDER()
{
    // The process has to leave the folder before it is removed, and myOld is where the relative
    // data paths resolve.
    if (myEntered) {
        savefiles_reset();
        if (chdir(myOld.c_str()) != 0)
            std::fprintf(stderr, "testgame: cannot return to %s\n", myOld.c_str());
    }
    // A test may have taken the write permission from a folder inside.
    namespace fs = std::filesystem;
    // The error_code overloads keep the file system calls from throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    fs::permissions(myPath, fs::perms::owner_all, fs::perm_options::add, ec);
    // The iterator opens a subfolder only when it is advanced, so a folder given back its
    // permissions here can be read on the next step.
    for (fs::recursive_directory_iterator it(myPath, ec), end; !ec && it != end; it.increment(ec)) {
        // Changing permissions follows a symbolic link, so links are passed over to leave folders
        // outside this one alone.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(myPath, ec);
    if (ec)
        std::fprintf(stderr, "testgame: cannot remove %s: %s\n", myPath.c_str(),
                     ec.message().c_str());
}

bool TESTGAME_FOLDER::saveExists() const
{
    struct stat st;
    return stat(file("korbalund.sav").c_str(), &st) == 0;
}

MAP *testgame_newWorld(DIFFICULTY_NAMES difficulty)
{
    testgame_loadData();
    return new MAP(1, difficulty, MOB::create(MOBTYPE_YOU), nullptr);
}

void testgame_giveSeed(MAP *map, uint64_t seed)
{
    // The generator is only borrowed: its state is put back at the end, so giving a seed does not
    // shift the test's own random draws.
    RAND_STATE mine;
    rand_getstate(mine);
    rand_setseed64(seed);
    SEEDSTATE &state = map->mySeedState;
    state.myHasSeed = true;
    state.mySeed = seed;
    state.capture();
    rand_setstate(mine);
}

MAP *testgame_newArena()
{
    MAP *map = testgame_newWorld();
    ROOM *room = map->getRoom(0);

    // Collected in a list of its own first, so that the deletions do not disturb the walk.
    PTRLIST<MOB *> mobs;
    map->getAllMobs(mobs);
    for (int i = 0; i < mobs.entries(); i++) {
        if (mobs(i) != map->getAvatar())
            delete mobs(i);
    }
    room->deleteAllItems();

    for (int y = 0; y < room->getHeight(); y++) {
        for (int x = 0; x < room->getWidth(); x++) {
            bool border =
                x == 0 || y == 0 || x == room->getWidth() - 1 || y == room->getHeight() - 1;
            room->setTile(x, y, border ? TILE_WALL : TILE_FLOOR);
            // The mask clears eight flag bits at once, so nothing marked on the generated room,
            // such as a portal or the view, survives.
            room->setFlag(x, y, (MAPFLAG_NAMES)0xff, false);
        }
    }
    for (int i = 0; i < MAP_DISTMAPS; i++) {
        map->myDistMapPos[i] = POS();
        map->myDistMapWeight[i] = 0;
    }
    map->getAvatar()->setPos(testgame_square(map, 1, 1));
    return map;
}

POS testgame_square(MAP *map, int x, int y)
{
    return map->getRoom(0)->buildPos(x, y);
}

MOB *testgame_place(MAP *map, MOB_NAMES type, int x, int y)
{
    MOB *mob = MOB::create(type);
    mob->setPos(testgame_square(map, x, y));
    return mob;
}

void testgame_setTile(MAP *map, int x, int y, TILE_NAMES tile)
{
    map->getRoom(0)->setTile(x, y, tile);
}

namespace
{

std::string withoutBlanks(const char *text)
{
    std::string out;
    for (const char *c = text; *c; c++) {
        if (*c != ' ')
            out += *c;
    }
    return out;
}

}  // namespace

bool testgame_logContains(const PANEL *log, const char *text)
{
    // History and screen are joined in order, so a sentence that has half scrolled off still
    // matches. With blanks gone, "no where" also matches "nowhere".
    std::string all;
    for (int i = 0; i < log->numHistoryLines(); i++)
        all += withoutBlanks(log->getHistory(i).c_str());
    for (int row = 0; row < log->getHeight(); row++)
        all += withoutBlanks(log->getLine(row).c_str());
    return all.find(withoutBlanks(text)) != std::string::npos;
}
