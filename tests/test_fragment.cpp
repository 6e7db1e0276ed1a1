/*
 * Follows map fragments from text file to saved world. Pictures are written to temporary files,
 * read by FRAGMENT::read and compared as squares or as an error text; FragmentBuild turns them
 * into rooms and looks at tiles, people, items and traps; FragmentFolder loads whole folders into
 * the lists in MAP::theFragRooms. Those lists are shared by the process, so that fixture empties
 * them before a test and puts them back afterwards. Starts that must end the program run in child
 * processes, which also keeps their change of working folder away from the other tests.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "tests/helpers/testgame.h"
#include "tests/world_fixture.h"
#include "world/fragment.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// Reads the text as a fragment file, through the reader the game uses for its files.
const char *readAsFile(FRAGMENT &frag, const std::string &text)
{
    TESTGAME_FOLDER folder(TESTGAME_FOLDER::STAY);
    const std::string path = folder.file("fragment.map");
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before read opens it. Binary mode keeps the carriage returns of the cases as they are.
    std::ofstream(path, std::ios::binary) << text;
    return frag.read(path.c_str());
}

}  // namespace

namespace
{

// The fragment as rows of text, border included.
std::string rows(const FRAGMENT &frag)
{
    std::string text;
    for (int y = 0; y < frag.myHeight; y++) {
        // The rows lie one after another in myData, so each is cut out by its width: "ab" is 4
        // wide and 3 high with its border and gives "    | ab |    |".
        text.append(frag.myData + y * frag.myWidth, frag.myWidth);
        text += '|';
    }
    return text;
}

// One text to read and what must come of it. A case expects either an error or a picture: when
// error is set, picture is not looked at.
struct PARSECASE
{
    const char *name;
    std::string input;
    const char *error;    // null for a good fragment
    std::string picture;  // rows with '|' after each, border included
};

TEST(Fragment, ParsesPicturesAndRejectsBadOnes)
{
    // The limit on a line's length lies between two of these cases: 499 characters and a line end
    // are read whole and give rows of 501 squares, while 500 end the picture. That is no error if
    // rows came before; as the first line it leaves nothing, and the fragment counts as empty.
    const PARSECASE cases[] = {
        {"plain", "ab\ncd\n", nullptr, "    | ab | cd |    |"},
        {"border of blank lines and indent", "\n   \n  ab\n  cd\n\n\t\n", nullptr,
         "    | ab | cd |    |"},
        {"carriage returns", "ab\r\ncd\rjunk\n", nullptr, "    | ab | cd |    |"},
        {"no final line end", "ab", nullptr, "    | ab |    |"},
        {"blank row inside stays, empty lines go", "ab\n  \n\nab\n", nullptr,
         "    | ab |    | ab |    |"},
        {"longer lines are cut at the right edge", "a  \nab\n", nullptr, "    | a  | ab |    |"},
        {"high bytes are not blank", "\xa0\n", nullptr, "   | \xa0 |   |"},
        {"spaces inside are kept", "a b\n", nullptr, "     | a b |     |"},
        {"an overlong line ends the picture", "ab\n" + std::string(600, 'x') + "\ncd\n", nullptr,
         "    | ab |    |"},
        {"a line of full length", std::string(499, '.') + "\r\n", nullptr,
         std::string(501, ' ') + "| " + std::string(499, '.') + " |" + std::string(501, ' ') + "|"},
        {"short line", "abc\nab\n", "Short line in fragment ", ""},
        {"blank line shorter than the indent", "   ab\n  \n   ab\n", "Short line in fragment ", ""},
        {"nothing at all", "", "Empty map fragment ", ""},
        {"only empty lines", "\n\r\n\n", "Empty map fragment ", ""},
        {"only blanks", "   \n\t\n", "Blank map fragment ", ""},
        {"overlong first line", std::string(500, '.') + "\n", "Empty map fragment ", ""},
        {"an overlong line holding a carriage return ends the picture",
         "ab\ncd\r" + std::string(600, 'x') + "\nef\n", nullptr, "    | ab |    |"},
        {"a line of 499 characters and a carriage return inside ends the picture",
         "ab\n" + std::string(499, '.') + "\rcd\n", nullptr, "    | ab |    |"},
    };
    for (const PARSECASE &c : cases) {
        FRAGMENT frag;
        const char *error = readAsFile(frag, c.input);
        if (c.error) {
            // A failed ASSERT leaves the whole test, later cases included, so a null error is not
            // passed on to the text comparison.
            ASSERT_NE(error, nullptr) << c.name;
            EXPECT_STREQ(error, c.error) << c.name;
        } else {
            ASSERT_EQ(error, nullptr) << c.name;
            EXPECT_EQ(rows(frag), c.picture) << c.name;
        }
    }
}

TEST(Fragment, UnreadableFileIsEmpty)
{
    FRAGMENT frag;
    EXPECT_STREQ(frag.read("no/such/file.map"), "Empty map fragment ");
    // The name is kept although the read failed, so a message can still tell which file was meant.
    EXPECT_STREQ(frag.getName(), "no/such/file.map");
}

TEST(Fragment, OrientationFive)
{
    // A 2 x 1 picture is a 4 x 3 fragment; mirrored in x and exchanged it is 3 x 4, and room
    // square (x, y) comes from fragment square (3 - y, x).
    FRAGMENT frag;
    ASSERT_EQ(readAsFile(frag, "ab\n"), nullptr);
    ASSERT_EQ(frag.myWidth, 4);
    ASSERT_EQ(frag.myHeight, 3);
    for (int i = 0; i < 3; i++) {
        for (int k = 0; k < 4; k++) {
            // swizzlePos overwrites both coordinates, so it gets copies and the loop counters stay
            // intact. Fragment square (0, 2) becomes room square (2, 3), and 3 - 3 = 0 and 2 lead
            // back to it.
            int x = k, y = i;
            frag.swizzlePos(x, y, 5);
            EXPECT_EQ(3 - y, k);
            EXPECT_EQ(x, i);
        }
    }
}

class FragmentBuild : public ::testing::Test
{
protected:
    // The seed is set in the body, after the member world has been built, so the tests start from
    // the same random state whatever building the world has used up.
    FragmentBuild() : world("x\n") { rand_setseed(11); }
    TESTWORLD world;
};

TEST_F(FragmentBuild, CharactersBecomeTiles)
{
    ROOM *room = world.addRoom(".%#FSx+P^VW><,;\"&~=QKhO_*12345$(A\n");
    // Entry i belongs to character i of the row above, so the two must be changed together.
    // Characters that place a person or an item still need a tile beneath: '4' stands on snow, '5'
    // on a field, '$' on floor.
    const TILE_NAMES expect[] = {
        TILE_FLOOR,
        TILE_FLOOR,
        TILE_WALL,
        TILE_SOLIDWALL,
        TILE_SECRETDOOR,
        TILE_DOOR,
        TILE_MOUNTAINPROTOPORTAL,
        TILE_USERPROTOPORTAL,
        TILE_MOUNTAIN,
        TILE_ICYMOUNTAIN,
        TILE_SNOWYPASS,
        TILE_DOWNSTAIRS,
        TILE_STARTFLOOR,
        TILE_GRASS,
        TILE_SNOW,
        TILE_FIELD,
        TILE_FOREST,
        TILE_WATER,
        TILE_BRIDGE,
        TILE_SACREDISLE,
        TILE_KOBOLDSTATUE,
        TILE_CHAIR,
        TILE_TABLE,
        TILE_ALTAR,
        TILE_FLOOR,
        TILE_FLOOR,
        TILE_FLOOR,
        TILE_FLOOR,
        TILE_SNOW,
        TILE_FIELD,
        TILE_FLOOR,
        TILE_FLOOR,
        TILE_FLOOR,
    };
    const int n = sizeof(expect) / sizeof(expect[0]);
    // The border adds one square on each side, which is why character i is looked up at x = i + 1,
    // y = 1.
    ASSERT_EQ(room->myWidth, n + 2);
    for (int i = 0; i < n; i++)
        EXPECT_EQ(room->getTile(i + 1, 1), expect[i]) << "column " << i;
    EXPECT_EQ(room->getTile(0, 0), TILE_INVALID);
    EXPECT_EQ(room->myType, ROOMTYPE_VILLAGE);
    EXPECT_EQ(room->myId, 1);
    EXPECT_EQ(room->myColor[0], 192);

    // The villagers stand on their squares; an 'A' makes nobody in a village.
    const MOB_NAMES people[] = {MOBTYPE_FORGE,  MOBTYPE_FLETCHER, MOBTYPE_ELDER,
                                MOBTYPE_HEALER, MOBTYPE_MERCHANT, MOBTYPE_FARMER};
    // The '*' is character 24 of the row and so stands at x = 25; the digits '1' to '5' follow it
    // at 26 to 30, in the order of people.
    for (int i = 0; i < 6; i++) {
        MOB *mob = world.pos(1, 25 + i, 1).mob();
        ASSERT_NE(mob, nullptr) << i;
        EXPECT_EQ(mob->getDefinition(), people[i]);
        EXPECT_EQ(world.map()->getMobCount(people[i]), 1);
    }
    EXPECT_EQ(world.pos(1, 33, 1).mob(), nullptr);
    // The total shows that nobody else was made anywhere in the room.
    EXPECT_EQ(room->myMobs.entries(), 6);

    // The '$' is character 30, one further along because of the border.
    ITEM *gold = world.pos(1, 31, 1).item();
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->getDefinition(), ITEM_GOLD);
    EXPECT_GE(gold->myCount, 1);
    EXPECT_LE(gold->myCount, 15);

    // Never a trap in the village.
    for (int x = 0; x < room->myWidth; x++)
        EXPECT_FALSE(room->getFlag(x, 1) & MAPFLAG_TRAP);
}

TEST_F(FragmentBuild, UnknownCharacterIsReportedAndLeftEmpty)
{
    // The capture has to begin before the room is built, as the message is written during the
    // build.
    testing::internal::CaptureStderr();
    ROOM *room = world.addRoom(".?.\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Unknown map char ?\r\n");
    // The unknown square holds the same tile as the border, and the build goes on: the floor after
    // it is there.
    EXPECT_EQ(room->getTile(2, 1), TILE_INVALID);
    EXPECT_EQ(room->getTile(3, 1), TILE_FLOOR);
}

TEST_F(FragmentBuild, PlainRoomsTurnScatterAndHideTraps)
{
    // 100 x 50 floor with a cooking fire in one corner.
    std::string picture;
    for (int y = 0; y < 50; y++)
        picture += (y == 0 ? "*" : ".") + std::string(99, '.') + "\n";
    FRAGMENT *frag = world.fragment(picture.c_str());
    // Summed over all eight rooms, since a single room may by chance have no trap or not be
    // turned. The fixed seed makes the totals the same at every run.
    int traps = 0, gold = 0, turned = 0;
    for (int n = 0; n < 8; n++) {
        ROOM *room = frag->buildRoom(world.map(), ROOMTYPE_X);
        EXPECT_EQ(room->myType, ROOMTYPE_X);
        // With the border, 100 x 50 becomes 102 x 52. An orientation that exchanges x and y gives
        // 52 x 102, and the width alone tells the two apart.
        EXPECT_TRUE((room->myWidth == 102 && room->myHeight == 52) ||
                    (room->myWidth == 52 && room->myHeight == 102));
        turned += room->myWidth == 52;
        int fires = 0;
        for (int y = 0; y < room->myHeight; y++) {
            for (int x = 0; x < room->myWidth; x++) {
                fires += room->getTile(x, y) == TILE_COOKINGFIRE;
                traps += (room->getFlag(x, y) & MAPFLAG_TRAP) != 0;
            }
        }
        EXPECT_EQ(fires, 1);
        // The fire sits at a corner of the floor whatever the orientation.
        POS corner[4] = {room->buildPos(1, 1), room->buildPos(room->myWidth - 2, 1),
                         room->buildPos(1, room->myHeight - 2),
                         room->buildPos(room->myWidth - 2, room->myHeight - 2)};
        // The outermost squares are border, so the corners of the floor are at 1 and at size - 2:
        // in a room 102 wide, x = 1 and x = 100. Exactly one of the four may hold the fire.
        int atCorner = 0;
        for (const POS &p : corner)
            atCorner += p.tile() == TILE_COOKINGFIRE;
        EXPECT_EQ(atCorner, 1);
        for (int i = 0; i < room->myItems.entries(); i++)
            gold += room->myItems(i)->getDefinition() == ITEM_GOLD;
    }
    EXPECT_GT(traps, 0);
    EXPECT_GE(gold, 8);
    EXPECT_GT(turned, 0);
}

// A folder of fragment files, removed afterwards, with the lists put back as they were.
class FragmentFolder : public ::testing::Test
{
protected:
    FragmentFolder()
    {
        // The lists hold pointers, so saving them copies no fragment; clearing them leaves each
        // test with just what it loads itself.
        for (int i = 0; i < NUM_ROOMTYPES; i++) {
            mySaved[i] = MAP::theFragRooms[i];
            MAP::theFragRooms[i].clear();
        }
    }
    ~FragmentFolder() override
    {
        // This must come before the lists are put back: at this point they hold only what the test
        // loaded, while afterwards they would hold the saved fragments, which other tests still
        // need.
        MAP::freeFragments();
        for (int i = 0; i < NUM_ROOMTYPES; i++)
            MAP::theFragRooms[i] = mySaved[i];
    }
    void write(const char *name, const char *text)
    {
        std::ofstream os(myDir + "/" + name);
        os << text;
    }

    TESTGAME_FOLDER myFolder{TESTGAME_FOLDER::STAY};
    // Members are initialised in the order of their declaration, so myFolder has to stay above
    // myDir, which asks it for its path.
    std::string myDir = myFolder.path();
    PTRLIST<FRAGMENT *> mySaved[NUM_ROOMTYPES];
};

TEST_F(FragmentFolder, FilesAreSortedByPrefix)
{
    // Three of the five files count: Cave.MAP does in spite of its capitals, notes.txt and the
    // bare name "map" do not. The list for plain rooms then gets village1 once, Cave once and
    // xroom twice, which makes the 4 at the end.
    write("village1.map", "<.\n");
    write("xroom.map", "..\n");
    write("Cave.MAP", "...\n");
    write("notes.txt", "not a fragment\n");
    write("map", "no extension\n");
    BUF bad;
    EXPECT_EQ(MAP::loadFragments(myDir.c_str(), bad), nullptr);
    ASSERT_EQ(MAP::theFragRooms[ROOMTYPE_VILLAGE].entries(), 1);
    EXPECT_EQ(MAP::theFragRooms[ROOMTYPE_VILLAGE](0)->myWidth, 4);
    EXPECT_EQ(std::string(MAP::theFragRooms[ROOMTYPE_VILLAGE](0)->getName()),
              myDir + "/village1.map");
    // Every fragment serves plain rooms; those named for plain rooms twice.
    EXPECT_EQ(MAP::theFragRooms[ROOMTYPE_X].entries(), 4);
}

TEST_F(FragmentFolder, BadFileNamesItself)
{
    write("village.map", "ab\na\n");
    BUF bad;
    // The error comes back in two parts: the returned text says what is wrong, and bad receives
    // the path of the file. The constructor tested below prints both together and ends the
    // program.
    const char *error = MAP::loadFragments(myDir.c_str(), bad);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Short line in fragment ");
    EXPECT_EQ(std::string(bad.buffer()), myDir + "/village.map");

    EXPECT_EXIT(FRAGMENT frag((myDir + "/village.map").c_str()), testing::ExitedWithCode(255),
                "^Short line in fragment " + myDir + "/village.map\n");
}

TEST_F(FragmentFolder, MissingFolderHasNoFragments)
{
    BUF bad;
    // To loadFragments a missing folder is no error but an empty result; it is MAP::init that
    // refuses to start without fragments.
    EXPECT_EQ(MAP::loadFragments((myDir + "/none").c_str(), bad), nullptr);
    EXPECT_EQ(MAP::theFragRooms[ROOMTYPE_X].entries(), 0);

    // Started from a folder whose parent has no "rooms", the game stops.
    std::string run = myDir + "/run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    // The path ../rooms is looked up from the working folder, so the child moves into run first.
    // Should chdir fail, the child does not exit with 255 and the test fails instead of reading
    // some other folder.
    EXPECT_EXIT(
        {
            if (chdir(run.c_str()) == 0)
                MAP::init();
        },
        testing::ExitedWithCode(255), "^No .map files found in ../rooms\n");
}

TEST_F(FragmentFolder, StartUpStopsOnABadFragment)
{
    // The two folders are siblings, so that from run the game finds the bad file as
    // ../rooms/village.map.
    std::string rooms = myDir + "/rooms", run = myDir + "/run";
    ASSERT_EQ(mkdir(rooms.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    std::ofstream(rooms + "/village.map") << "  \n";
    EXPECT_EXIT(
        {
            if (chdir(run.c_str()) == 0)
                MAP::init();
        },
        testing::ExitedWithCode(255), "^Blank map fragment ../rooms/village.map\n");
}

// Each file is read once at start; a fragment serves every list it belongs to.
TEST_F(FragmentFolder, EachFileIsReadOnce)
{
    write("village1.map", "<.\n");
    write("xroom.map", "..\n");
    BUF bad;
    ASSERT_EQ(MAP::loadFragments(myDir.c_str(), bad), nullptr);
    ASSERT_EQ(MAP::theFragRooms[ROOMTYPE_VILLAGE].entries(), 1);
    ASSERT_EQ(MAP::theFragRooms[ROOMTYPE_X].entries(), 3);
    // Fragments are compared by address: a file read a second time would give another object. The
    // three entries must be the village's object once and the plain room's object twice.
    FRAGMENT *village = MAP::theFragRooms[ROOMTYPE_VILLAGE](0);
    int villageOnPlain = 0, roomOnPlain = 0;
    FRAGMENT *room = nullptr;
    for (int i = 0; i < 3; i++) {
        FRAGMENT *frag = MAP::theFragRooms[ROOMTYPE_X](i);
        if (frag == village) {
            villageOnPlain++;
        } else {
            EXPECT_TRUE(!room || room == frag) << "the plain room's file was read twice";
            room = frag;
            roomOnPlain++;
        }
    }
    EXPECT_EQ(villageOnPlain, 1);
    EXPECT_EQ(roomOnPlain, 2);
}

// Without a village the game cannot build a world: it stops as for missing fragments.
TEST_F(FragmentFolder, RoomsWithoutAVillageEndTheStart)
{
    std::string rooms = myDir + "/rooms", run = myDir + "/run";
    ASSERT_EQ(mkdir(rooms.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    std::ofstream(rooms + "/x_cellar.map") << "...\n";
    std::ofstream(rooms + "/x_attic.map") << "..\n";
    // XDG_DATA_HOME points to a folder that was not created, so villages of whoever runs the test
    // cannot fill the gap. The exit with 0 is reached only if neither the start nor the building
    // of the world has stopped the program, and then fails the test.
    EXPECT_EXIT(
        {
            setenv("XDG_DATA_HOME", (myDir + "/user").c_str(), 1);
            if (chdir(run.c_str()) == 0)
                MAP::init();
            MAP *map = new MAP(1, DIFFICULTY_NORMAL, nullptr, nullptr);
            delete map;
            std::exit(0);
        },
        testing::ExitedWithCode(255), "^No village\\*\\.map files found in \\.\\./rooms\n");
}

// Reads a fragment within ten seconds, growing by less than 64 MB: 0 when it was refused as
// empty.
int readBounded(const std::string &path)
{
    alarm(10);
    // ru_maxrss is the peak, so memory the reader took and gave back again still shows. Linux
    // counts it in kilobytes, which makes 64 * 1024 the 64 MB of the limit.
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    FRAGMENT frag;
    const char *error = frag.read(path.c_str());
    getrusage(RUSAGE_SELF, &after);
    if (after.ru_maxrss - before.ru_maxrss > 64 * 1024)
        return 2;
    // A fragment that was read and any other error both give 1; too much growth has already
    // returned 2.
    return error && !std::strcmp(error, "Empty map fragment ") ? 0 : 1;
}

// Special files count as missing: nothing the reader opens can make it wait or grow.
TEST_F(FragmentFolder, SpecialFilesAndEndlessLinesEndAtOnce)
{
    std::string fifo = myDir + "/village_pipe.map", zero = myDir + "/village_zero.map";
    std::string endless = myDir + "/village_endless.map";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    // A gigabyte without a line feed, in a sparse file that takes no room on the disk.
    {
        // truncate needs a file that exists, so an empty one is made first. Growing it to 2 to the
        // power of 30 bytes fills it with zero bytes, which contain no line feed.
        std::ofstream(endless) << "";
        ASSERT_EQ(truncate(endless.c_str(), 1L << 30), 0);
    }
    // Each path gets its own child process: the alarm then ends only that child, and the memory
    // peak of one read cannot hide the growth of the next.
    for (const std::string &path : {fifo, zero, endless}) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(std::exit(readBounded(path)), testing::ExitedWithCode(0), "");
    }
}

// One limit for the reader and the save: a fragment too large for a room is refused when read,
// and the largest one read is a room whose save loads again.
TEST_F(FragmentFolder, ReaderAndSaveAgreeOnTheLargestRoom)
{
    // The shipped village tiled 4 across and 12 down.
    std::ifstream in("../rooms/village_korbalund.map");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The path above depends on the working folder; started from elsewhere, the test stops here
    // rather than tiling nothing.
    ASSERT_FALSE(lines.empty());
    size_t width = 0;
    // The lines may differ in length. They are padded to the longest, so that the copies line up
    // and no row is refused as a short line before the size is looked at.
    for (const std::string &line : lines)
        width = std::max(width, line.size());
    std::string tiled;
    for (int down = 0; down < 12; down++) {
        for (const std::string &line : lines) {
            std::string padded = line + std::string(width - line.size(), '^');
            for (int across = 0; across < 4; across++)
                tiled += padded;
            tiled += "\n";
        }
    }
    write("village_huge.map", tiled.c_str());
    FRAGMENT frag;
    const char *error = frag.read((myDir + "/village_huge.map").c_str());
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Map fragment larger than a room may be (262144 squares, 4096 rows) ");

    // Just inside the limit: 501 x 523 squares with the border.
    std::string largest;
    // Rows of 499 characters, 521 of them, make 501 x 523 = 262023 squares with the border, under
    // the limit of 262144. One more row would make 501 x 524 = 262524, which the read into big
    // below must refuse. The '<' in the second row is the village's start floor.
    for (int row = 0; row < 521; row++)
        largest += std::string(row == 1 ? "<" : ".") + std::string(498, row ? '.' : 'W') + "\n";
    // The object whose read was refused above is used again, so a failed read must not spoil the
    // next one.
    ASSERT_EQ(readAsFile(frag, largest), nullptr);
    ASSERT_LE(frag.myWidth * frag.myHeight, 262144);
    FRAGMENT big;
    EXPECT_NE(readAsFile(big, largest + std::string(499, '.') + "\n"), nullptr);

    ITEM::initSystem();
    PTRLIST<FRAGMENT *> villages = MAP::theFragRooms[ROOMTYPE_VILLAGE];
    // The list must hold this one village, so that the world is built from it. frag is a local
    // object, so its address has to be out of the list again before the fixture's freeFragments
    // runs; the old list is put back as soon as the world exists.
    MAP::theFragRooms[ROOMTYPE_VILLAGE].clear();
    MAP::theFragRooms[ROOMTYPE_VILLAGE].append(&frag);
    MAP *world = new MAP(1, DIFFICULTY_NORMAL, MOB::create(MOBTYPE_YOU), nullptr);
    MAP::theFragRooms[ROOMTYPE_VILLAGE] = villages;
    std::ostringstream os;
    world->save(os);
    // The first world is gone before the second is read, so the loaded one has only the saved text
    // to go by.
    delete world;
    std::istringstream back(os.str());
    MAP loaded(back);
    EXPECT_EQ(loaded.loadError(), nullptr);
}

// The player's own villages join the shipped ones; a broken one is told with its name and the
// game goes on without it.
TEST_F(FragmentFolder, PlayersOwnVillagesJoinTheShippedOnes)
{
    std::string user = myDir + "/user/korbalund/rooms";
    ASSERT_EQ(std::system(("mkdir -p " + user + " " + myDir + "/rooms " + myDir + "/run").c_str()),
              0);
    std::ofstream(myDir + "/rooms/village_shipped.map") << "<.\n";
    std::ofstream(user + "/village_mine.map") << "<..\n";
    std::ofstream(user + "/village_broken.map") << "abc\nab\n";
    std::ofstream(user + "/x_notavillage.map") << "...\n";
    std::ofstream(user + "/village_notes.txt") << "...\n";

    // This start runs in the test's own process, because the lists it fills are examined below.
    // The working folder and the environment variable therefore have to be put back by hand.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    const char *oldData = std::getenv("XDG_DATA_HOME");
    // The value is copied, since the pointer from getenv may no longer hold it after setenv.
    std::string keep = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", (myDir + "/user").c_str(), 1);
    ASSERT_EQ(chdir((myDir + "/run").c_str()), 0);
    testing::internal::CaptureStderr();
    MAP::init();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(old), 0);
    if (oldData)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    // The shipped village comes first and the player's good one second; the broken one has no
    // entry.
    ASSERT_EQ(MAP::theFragRooms[ROOMTYPE_VILLAGE].entries(), 2);
    EXPECT_EQ(std::string(MAP::theFragRooms[ROOMTYPE_VILLAGE](1)->getName()),
              user + "/village_mine.map");
    // The one entry is the shipped village, which serves plain rooms too. The player's village
    // does not, and x_notavillage.map is not taken at all.
    EXPECT_EQ(MAP::theFragRooms[ROOMTYPE_X].entries(), 1)
        << "the player's folder gives villages only";
    // The whole output is compared, so the files passed over in the player's folder must not be
    // mentioned.
    EXPECT_EQ(err,
              "Short line in fragment " + user +
                  "/village_broken.map (your village is left out; the game goes on without it)\n");

    // A broken shipped fragment still ends the start.
    std::ofstream(myDir + "/rooms/village_bad.map") << "abc\nab\n";
    // The player's broken village is still there. As the pattern is tied to the start of the
    // output, the shipped file has to be reported first, and the exit with 0 shows up a start that
    // went on.
    EXPECT_EXIT(
        {
            setenv("XDG_DATA_HOME", (myDir + "/user").c_str(), 1);
            if (chdir((myDir + "/run").c_str()) == 0)
                MAP::init();
            std::exit(0);
        },
        testing::ExitedWithCode(255), "^Short line in fragment \\.\\./rooms/village_bad\\.map\n");
}

}  // namespace
