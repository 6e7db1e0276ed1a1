// The map view's memory of a saved game: written beside the save, restored when the saved game
// continues, and empty when the file is missing, damaged or belongs to another world.

#include "tests/dialog_fixture.h"

#include <unistd.h>

#include "support/fileio.h"
#include "support/paths.h"
#include "ui/display.h"
#include "ui/viewmemory.h"
#include "world/speed.h"

using namespace dialogtest;

namespace
{

// A glyph no map square, panel or text line uses.
const unsigned char MARK = '`';

class ViewMemoryTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        glbDisplay->forgetPendingMemory();
        myTime = spd_gettime();
    }

    void TearDown() override
    {
        glbDisplay->forgetPendingMemory();
        spd_settime(myTime);
        DialogTest::TearDown();
    }

    // Marks every third square out of the smith's sight as remembered and draws the frame;
    // returns the marked cells that show on screen (the side panels cover some).
    std::vector<std::pair<int, int>> rememberOutOfSight()
    {
        glbMap->rebuildFOV();
        redrawWorld();
        std::vector<std::pair<int, int>> cells;
        for (int r = 0; r < glbDisplay->getHeight(); r++) {
            for (int c = 0; c < glbDisplay->getWidth(); c++) {
                POS p = glbDisplay->lookup(c, r);
                if (!p.valid() || (p.flag() & MAPFLAG_FOV) || (c + r) % 3)
                    continue;
                glbDisplay->note(c, r, MARK, p);
                cells.push_back({c, r});
            }
        }
        redrawWorld();
        std::vector<std::pair<int, int>> shown;
        for (auto cell : cells)
            if (TCODConsole::root->getChar(cell.first, cell.second) == MARK)
                shown.push_back(cell);
        return shown;
    }

    // How many of the cells show the mark, read back from the screen.
    int marksOnScreen(const std::vector<std::pair<int, int>> &cells)
    {
        int n = 0;
        for (auto cell : cells)
            n += TCODConsole::root->getChar(cell.first, cell.second) == MARK;
        return n;
    }

    // The world as the save file gives it back, published as the engine would.
    MAP *reload(MAP *map)
    {
        EXPECT_TRUE(map->save());
        MAP *loaded = MAP::load();
        EXPECT_NE(loaded, nullptr);
        if (!loaded)
            return nullptr;
        loaded->incRef();
        loaded->rebuildFOV();
        myWorlds.push_back(loaded);
        return loaded;
    }

    TESTGAME_FOLDER myFolder;
    int myTime = 1;
};

}  // namespace

TEST_F(ViewMemoryTest, SavedMemoryComesBackWithTheSavedGame)
{
    MAP *map = newWorld();
    auto cells = rememberOutOfSight();
    ASSERT_GT(cells.size(), 50u);
    std::string data = glbDisplay->saveMemory();
    ASSERT_FALSE(data.empty());

    MAP *loaded = reload(map);
    ASSERT_TRUE(loaded);
    std::string why;
    ASSERT_TRUE(glbDisplay->restoreMemory(data, &why)) << why;
    publish(loaded);
    EXPECT_FALSE(glbDisplay->hasPendingMemory());
    EXPECT_EQ(marksOnScreen(cells), (int)cells.size());
    EXPECT_TRUE(hasFore(cells[0].first, cells[0].second, ATTR_REMEMBERED));
    // The remembered squares are the loaded world's.
    EXPECT_EQ(glbDisplay->recallPos(cells[0].first, cells[0].second).map(), loaded);

    // Without the file the same world starts unexplored.
    MAP *again = reload(loaded);
    publish(again);
    EXPECT_EQ(marksOnScreen(cells), 0);
}

TEST_F(ViewMemoryTest, MemoryOfWorldsGoneBySavesAndComesBack)
{
    // As in play: every frame draws a fresh copy of the world, and the copies drawn before
    // are gone by the time the memory is written.
    MAP *first = testgame_newWorld();
    first->incRef();
    publish(first);
    glbMap->rebuildFOV();
    redrawWorld();
    auto cells = rememberOutOfSight();
    ASSERT_FALSE(cells.empty());
    MAP *copy = new MAP(*first);
    copy->incRef();
    myWorlds.push_back(copy);
    publish(copy);
    first->decRef();
    redrawWorld();
    EXPECT_EQ(marksOnScreen(cells), (int)cells.size());
    std::string data = glbDisplay->saveMemory();
    ASSERT_FALSE(data.empty());
    MAP *loaded = reload(copy);
    ASSERT_TRUE(glbDisplay->restoreMemory(data));
    publish(loaded);
    EXPECT_EQ(marksOnScreen(cells), (int)cells.size());
}

TEST_F(ViewMemoryTest, DamagedOrForeignMemoryGivesAnEmptyMap)
{
    MAP *map = newWorld();
    auto cells = rememberOutOfSight();
    std::string data = glbDisplay->saveMemory();
    MAP *loaded = reload(map);
    ASSERT_TRUE(loaded);

    std::string flipped = data;
    flipped[data.size() / 2] ^= 0x20;
    struct CASE
    {
        const char *what;
        std::string contents;
    };
    const CASE damaged[] = {
        {"empty", ""},
        {"not ours", "Orcs: 5\n"},
        {"cut short", data.substr(0, data.size() - 9)},
        {"one byte changed", flipped},
        {"a byte too many", data + "x"},
    };
    for (const CASE &c : damaged) {
        std::string why;
        EXPECT_FALSE(glbDisplay->restoreMemory(c.contents, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_FALSE(glbDisplay->hasPendingMemory()) << c.what;
    }

    // Whole files of another moment or another world: dropped at the first frame.
    publish(nullptr);
    spd_settime(spd_gettime() + 1);
    ASSERT_TRUE(glbDisplay->restoreMemory(data));
    publish(loaded);
    EXPECT_FALSE(glbDisplay->hasPendingMemory());
    EXPECT_EQ(marksOnScreen(cells), 0) << "another turn";
    spd_settime(spd_gettime() - 1);

    MAP *other = testgame_newWorld(DIFFICULTY_LONG);
    other->incRef();
    myWorlds.push_back(other);
    ASSERT_TRUE(glbDisplay->restoreMemory(data));
    publish(other);
    EXPECT_EQ(marksOnScreen(cells), 0) << "another game type";

    MAP *moved = reload(map);
    MOB *avatar = moved->getAvatar();
    avatar->setPos(avatar->getPos().room()->findCentralPos());
    moved->rebuildFOV();
    ASSERT_TRUE(glbDisplay->restoreMemory(data));
    publish(moved);
    EXPECT_EQ(marksOnScreen(cells), 0) << "the smith stands elsewhere";
}

TEST_F(ViewMemoryTest, FileWrittenAfterTheSaveReadAtStartRemovedForANewWorld)
{
    const std::string path = paths_savememory();
    MAP *map = newWorld();
    auto cells = rememberOutOfSight();

    viewmemory_write();
    std::string data;
    ASSERT_TRUE(fileio_readall(path.c_str(), data, 1 << 20));
    EXPECT_EQ(data, glbDisplay->saveMemory());

    // Read at start-up, then the file moves away with the save while it loads: the copy read at
    // start-up still serves.
    viewmemory_readAtStart();
    EXPECT_EQ(viewmemory_startCopy(), data);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    MAP *loaded = reload(map);
    viewmemory_afterRestart(true);
    EXPECT_TRUE(glbDisplay->hasPendingMemory());
    publish(loaded);
    EXPECT_EQ(marksOnScreen(cells), (int)cells.size());

    // A new world removes the file and whatever waits.
    ASSERT_TRUE(fileio_writeatomic(path.c_str(), data));
    ASSERT_TRUE(glbDisplay->restoreMemory(data));
    viewmemory_afterRestart(false);
    EXPECT_FALSE(fileio_exists(path.c_str()));
    EXPECT_FALSE(glbDisplay->hasPendingMemory());

    // A missing file: nothing read, nothing restored.
    viewmemory_readAtStart();
    EXPECT_TRUE(viewmemory_startCopy().empty());
    viewmemory_afterRestart(true);
    EXPECT_FALSE(glbDisplay->hasPendingMemory());

    // A damaged file restores nothing.
    ASSERT_TRUE(fileio_writeatomic(path.c_str(), data.substr(0, 100)));
    viewmemory_afterRestart(true);
    EXPECT_FALSE(glbDisplay->hasPendingMemory());

    // No living smith, no save: no memory either.
    ASSERT_TRUE(fileio_writeatomic(path.c_str(), data));
    loaded->getAvatar()->myHP = 0;
    viewmemory_write();
    EXPECT_FALSE(fileio_exists(path.c_str()));
}
