// What the smith remembers of his world: every square he has seen, drawn wherever the view
// shows it; written beside the save, restored when the saved game continues, and empty when
// the file is missing, damaged, of an older layout or of another world.

#include "tests/dialog_fixture.h"

#include <map>
#include <tuple>

#include <unistd.h>

#include "support/fileio.h"
#include "support/paths.h"
#include "ui/display.h"
#include "ui/mouse.h"
#include "ui/viewmemory.h"
#include "world/speed.h"

using namespace dialogtest;

namespace
{

// A glyph no map square, panel or text line uses.
const unsigned char MARK = '`';

typedef std::tuple<int, int, int> SQUARE;  // room, x, y

SQUARE squareOf(POS p)
{
    return SQUARE(p.roomId(), p.x(), p.y());
}

class ViewMemoryTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        glbDisplay->memory().forgetPending();
        myTime = spd_gettime();
    }

    void TearDown() override
    {
        glbDisplay->memory().forgetPending();
        spd_settime(myTime);
        DialogTest::TearDown();
    }

    MOB *smith() { return glbMap->getAvatar(); }

    // Puts the smith on the square, works out his view and draws the frame.
    void standAt(POS p)
    {
        smith()->setPos(p);
        glbMap->rebuildFOV();
        redrawWorld();
    }

    // The squares the view shows now, by cell, with what the screen draws there.
    std::map<SQUARE, std::pair<int, int>> cellsOnView()
    {
        std::map<SQUARE, std::pair<int, int>> cells;
        for (int r = 0; r < glbDisplay->getHeight(); r++)
            for (int c = 0; c < glbDisplay->getWidth(); c++) {
                POS p = glbDisplay->lookup(c, r);
                if (p.valid() && !cells.count(squareOf(p)))
                    cells[squareOf(p)] = {c, r};
            }
        return cells;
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
                glbDisplay->memory().note(p, MARK);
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

    // A memory file as the game before this one wrote it: a copy of the screen, version 1.
    std::string versionOneFile()
    {
        std::string data = "KBVM";
        auto put = [&data](uint32_t v) {
            for (int i = 0; i < 4; i++)
                data += (char)((v >> (8 * i)) & 0xFF);
        };
        put(1);
        put(80);
        put(40);
        data += std::string(200, ' ');
        uint32_t h = 2166136261u;
        for (unsigned char c : data) {
            h ^= c;
            h *= 16777619u;
        }
        put(h);
        return data;
    }

    TESTGAME_FOLDER myFolder;
    int myTime = 1;
};

}  // namespace

// The smith sees the room he starts in, walks so far that none of it is on the view, and comes
// back to where the view shows it while he does not see it: it is drawn as he saw it, dim.
TEST_F(ViewMemoryTest, ARoomSeenIsDrawnFromMemoryAfterWalkingAway)
{
    MAP *map = newWorld();
    POS start = smith()->getPos();
    standAt(start);
    // What the screen drew of every square in sight, creatures aside.
    std::map<SQUARE, int> seen;
    for (auto &cell : cellsOnView()) {
        POS p = glbDisplay->lookup(cell.second.first, cell.second.second);
        if ((p.flag() & MAPFLAG_FOV) && !p.mob())
            seen[cell.first] = TCODConsole::root->getChar(cell.second.first, cell.second.second);
    }
    ASSERT_GT(seen.size(), 20u);

    ROOM *village = start.room();
    POS away, back;
    for (int y = 0; y < village->getHeight() && !away.valid(); y++)
        for (int x = 0; x < village->getWidth() && !away.valid(); x++) {
            POS p = village->buildPos(x, y);
            if ((glb_tileflags(p.tile()) & TILEFLAG_PASSABLE) && !p.mob() &&
                (std::abs(x - start.x()) > 45 || std::abs(y - start.y()) > 25))
                away = p;
        }
    ASSERT_TRUE(away.valid());
    standAt(away);
    for (auto &cell : cellsOnView())
        EXPECT_FALSE(seen.count(cell.first)) << "the start room is off the view";

    // Back to a square from which many of the start room's squares are on the view, unseen.
    int best = 0;
    for (int y = 0; y < village->getHeight(); y++)
        for (int x = 0; x < village->getWidth(); x++) {
            POS p = village->buildPos(x, y);
            int d = std::max(std::abs(x - start.x()), std::abs(y - start.y()));
            if (d < 8 || d > 20 || !(glb_tileflags(p.tile()) & TILEFLAG_PASSABLE) || p.mob())
                continue;
            standAt(p);
            int unseen = 0;
            for (auto &cell : cellsOnView())
                if (seen.count(cell.first) &&
                    !(glbDisplay->lookup(cell.second.first, cell.second.second).flag() &
                      MAPFLAG_FOV))
                    unseen++;
            if (unseen > best) {
                best = unseen;
                back = p;
            }
        }
    ASSERT_GE(best, 10);
    standAt(back);
    int drawn = 0;
    for (auto &cell : cellsOnView()) {
        int c = cell.second.first, r = cell.second.second;
        POS p = glbDisplay->lookup(c, r);
        if (!seen.count(cell.first) || (p.flag() & MAPFLAG_FOV) ||
            mouse_onPanel(glbStatusPanel, c, r))
            continue;
        if (c < 30 || r < 1)
            continue;  // the adventurers' panel and the info line cover these
        drawn++;
        EXPECT_EQ(TCODConsole::root->getChar(c, r), seen[cell.first])
            << "square " << std::get<1>(cell.first) << "," << std::get<2>(cell.first);
        EXPECT_TRUE(hasFore(c, r, ATTR_REMEMBERED));
    }
    EXPECT_GT(drawn, 0);

    // Saved and loaded, the same squares come back from the memory file.
    std::string data = glbDisplay->memory().save(map);
    ASSERT_FALSE(data.empty());
    MAP *loaded = reload(map);
    ASSERT_TRUE(loaded);
    std::string why;
    ASSERT_TRUE(glbDisplay->memory().restore(data, &why)) << why;
    publish(loaded);
    EXPECT_FALSE(glbDisplay->memory().hasPending());
    for (auto &entry : seen) {
        POS p(loaded, std::get<0>(entry.first), std::get<1>(entry.first), std::get<2>(entry.first));
        EXPECT_EQ(glbDisplay->memory().recall(p), entry.second);
    }
}

TEST_F(ViewMemoryTest, SavedMemoryComesBackWithTheSavedGame)
{
    MAP *map = newWorld();
    auto cells = rememberOutOfSight();
    ASSERT_GT(cells.size(), 50u);
    std::string data = glbDisplay->memory().save(map);
    ASSERT_FALSE(data.empty());

    MAP *loaded = reload(map);
    ASSERT_TRUE(loaded);
    std::string why;
    ASSERT_TRUE(glbDisplay->memory().restore(data, &why)) << why;
    publish(loaded);
    EXPECT_FALSE(glbDisplay->memory().hasPending());
    EXPECT_EQ(marksOnScreen(cells), (int)cells.size());
    EXPECT_TRUE(hasFore(cells[0].first, cells[0].second, ATTR_REMEMBERED));

    // The smith stands elsewhere in the loaded game: what he remembers is the same.
    MAP *moved = reload(loaded);
    MOB *avatar = moved->getAvatar();
    POS square = glbDisplay->lookup(cells[0].first, cells[0].second);
    avatar->setPos(avatar->getPos().room()->findCentralPos());
    moved->rebuildFOV();
    ASSERT_TRUE(glbDisplay->memory().restore(data));
    publish(moved);
    EXPECT_EQ(glbDisplay->memory().recall(POS(moved, square.roomId(), square.x(), square.y())),
              MARK);

    // Without the file the same world starts unexplored.
    MAP *again = reload(moved);
    publish(again);
    EXPECT_EQ(glbDisplay->memory().recall(POS(again, square.roomId(), square.x(), square.y())), 0);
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
    std::string data = glbDisplay->memory().save(copy);
    ASSERT_FALSE(data.empty());
    MAP *loaded = reload(copy);
    ASSERT_TRUE(glbDisplay->memory().restore(data));
    publish(loaded);
    EXPECT_EQ(marksOnScreen(cells), (int)cells.size());
}

TEST_F(ViewMemoryTest, DamagedOlderOrForeignMemoryGivesAnEmptyMap)
{
    MAP *map = newWorld();
    auto cells = rememberOutOfSight();
    std::string data = glbDisplay->memory().save(map);
    MAP *loaded = reload(map);
    ASSERT_TRUE(loaded);

    std::string flipped = data;
    flipped[data.size() / 2] ^= 0x20;
    struct CASE
    {
        const char *what;
        std::string contents;
        bool older;
    };
    const CASE refused[] = {
        {"empty", "", false},
        {"not ours", "Orcs: 5\n", false},
        {"cut short", data.substr(0, data.size() - 9), false},
        {"one byte changed", flipped, false},
        {"a byte too many", data + "x", false},
        {"the game before this one's", versionOneFile(), true},
    };
    for (const CASE &c : refused) {
        std::string why;
        bool older = !c.older;
        EXPECT_FALSE(glbDisplay->memory().restore(c.contents, &why, &older)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(older, c.older) << c.what;
        EXPECT_FALSE(glbDisplay->memory().hasPending()) << c.what;
    }

    // Whole files of another moment or another world: dropped at the first frame.
    publish(nullptr);
    spd_settime(spd_gettime() + 1);
    ASSERT_TRUE(glbDisplay->memory().restore(data));
    publish(loaded);
    EXPECT_FALSE(glbDisplay->memory().hasPending());
    EXPECT_EQ(marksOnScreen(cells), 0) << "another turn";
    spd_settime(spd_gettime() - 1);

    MAP *other = testgame_newWorld(DIFFICULTY_LONG);
    other->incRef();
    myWorlds.push_back(other);
    ASSERT_TRUE(glbDisplay->memory().restore(data));
    publish(other);
    EXPECT_EQ(marksOnScreen(cells), 0) << "another game type";

    MAP *reseeded = reload(map);
    testgame_giveSeed(reseeded, 99);
    ASSERT_TRUE(glbDisplay->memory().restore(data));
    publish(reseeded);
    EXPECT_EQ(marksOnScreen(cells), 0) << "another seed";
}

TEST_F(ViewMemoryTest, FileWrittenAfterTheSaveReadAtStartRemovedForANewWorld)
{
    const std::string path = paths_savememory();
    MAP *map = newWorld();
    auto cells = rememberOutOfSight();

    viewmemory_write();
    std::string data;
    ASSERT_TRUE(fileio_readall(path.c_str(), data, 1 << 20));
    EXPECT_EQ(data, glbDisplay->memory().save(map));

    // Read at start-up, then the file moves away with the save while it loads: the copy read at
    // start-up still serves.
    viewmemory_readAtStart();
    EXPECT_EQ(viewmemory_startCopy(), data);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    MAP *loaded = reload(map);
    viewmemory_afterRestart(true);
    EXPECT_TRUE(glbDisplay->memory().hasPending());
    publish(loaded);
    EXPECT_EQ(marksOnScreen(cells), (int)cells.size());

    // A new world removes the file and whatever waits.
    ASSERT_TRUE(fileio_writeatomic(path.c_str(), data));
    ASSERT_TRUE(glbDisplay->memory().restore(data));
    viewmemory_afterRestart(false);
    EXPECT_FALSE(fileio_exists(path.c_str()));
    EXPECT_FALSE(glbDisplay->memory().hasPending());

    // A missing file: nothing read, nothing restored.
    viewmemory_readAtStart();
    EXPECT_TRUE(viewmemory_startCopy().empty());
    viewmemory_afterRestart(true);
    EXPECT_FALSE(glbDisplay->memory().hasPending());

    // A damaged file, or one the game before this one wrote, restores nothing.
    for (const std::string &contents : {data.substr(0, 100), versionOneFile()}) {
        ASSERT_TRUE(fileio_writeatomic(path.c_str(), contents));
        viewmemory_afterRestart(true);
        EXPECT_FALSE(glbDisplay->memory().hasPending());
    }
    MAP *next = reload(loaded);
    publish(next);
    EXPECT_EQ(marksOnScreen(cells), 0) << "an older file leaves the map unexplored";

    // No living smith, no save: no memory either.
    ASSERT_TRUE(fileio_writeatomic(path.c_str(), data));
    next->getAvatar()->myHP = 0;
    viewmemory_write();
    EXPECT_FALSE(fileio_exists(path.c_str()));
}

// The layout of version 2, read back exactly; every count is checked before it is used.
TEST(MemoryFile, WrittenAndReadBack)
{
    MEMORYFILE file;
    file.myTurn = 1234;
    file.myDifficulty = 2;
    file.mySeed = 0x123456789abcdefULL;
    file.myWidths = {3, 0, 2};
    file.myHeights = {2, 5, 1};
    file.mySquares = {std::string("#.\0..#", 6), std::string(), std::string("~~")};
    std::string data = viewmemory_format(file);
    MEMORYFILE back;
    std::string why;
    ASSERT_TRUE(viewmemory_parse(data, back, &why)) << why;
    EXPECT_EQ(back.myTurn, 1234);
    EXPECT_EQ(back.myDifficulty, 2);
    EXPECT_EQ(back.mySeed, file.mySeed);
    EXPECT_EQ(back.myWidths, file.myWidths);
    EXPECT_EQ(back.myHeights, file.myHeights);
    EXPECT_EQ(back.mySquares, file.mySquares);
    EXPECT_EQ(viewmemory_format(back), data);

    // A room count or a side beyond any village, with a checksum that fits.
    auto withNumberAt = [&](size_t at, uint32_t v) {
        std::string d = data.substr(0, data.size() - 4);
        for (int i = 0; i < 4; i++)
            d[at + i] = (char)((v >> (8 * i)) & 0xFF);
        uint32_t h = 2166136261u;
        for (unsigned char c : d) {
            h ^= c;
            h *= 16777619u;
        }
        for (int i = 0; i < 4; i++)
            d += (char)((h >> (8 * i)) & 0xFF);
        return d;
    };
    const struct
    {
        const char *what;
        size_t at;
        uint32_t value;
    } numbers[] = {
        {"a version to come", 4, 3},
        {"no version", 4, 0},
        {"rooms past the bound", 24, 5000},
        {"a negative room count", 24, 0xffffffffu},
        {"a negative width", 28, 0xfffffffeu},
        {"a side past the bound", 32, 100000},
        {"a room larger than the file", 28, 4000},
    };
    for (const auto &n : numbers) {
        bool older = true;
        EXPECT_FALSE(viewmemory_parse(withNumberAt(n.at, n.value), back, &why, &older)) << n.what;
        EXPECT_FALSE(older) << n.what;
    }
}
