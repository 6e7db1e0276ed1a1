#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/rand.h"
#include "tests/world_fixture.h"
#include "world/fragment.h"

namespace {

// The fragment as rows of text, border included.
std::string
rows(const FRAGMENT &frag)
{
    std::string text;
    for (int y = 0; y < frag.myHeight; y++) {
        text.append(frag.myData + y * frag.myWidth, frag.myWidth);
        text += '|';
    }
    return text;
}

struct PARSECASE {
    const char *name;
    std::string input;
    const char *error;      // null for a good fragment
    std::string picture;    // rows with '|' after each, border included
};

TEST(Fragment, ParsesPicturesAndRejectsBadOnes)
{
    const PARSECASE cases[] = {
        {"plain", "ab\ncd\n", nullptr, "    | ab | cd |    |"},
        {"border of blank lines and indent", "\n   \n  ab\n  cd\n\n\t\n", nullptr,
         "    | ab | cd |    |"},
        {"carriage returns", "ab\r\ncd\rjunk\n", nullptr, "    | ab | cd |    |"},
        {"no final line end", "ab", nullptr, "    | ab |    |"},
        {"blank row inside stays, empty lines go", "ab\n  \n\nab\n", nullptr,
         "    | ab |    | ab |    |"},
        {"longer lines are cut at the right edge", "a  \nab\n", nullptr,
         "    | a  | ab |    |"},
        {"high bytes are not blank", "\xa0\n", nullptr, "   | \xa0 |   |"},
        {"spaces inside are kept", "a b\n", nullptr, "     | a b |     |"},
        {"an overlong line ends the picture", "ab\n" + std::string(600, 'x') + "\ncd\n", nullptr,
         "    | ab |    |"},
        {"a line of full length", std::string(499, '.') + "\r\n", nullptr,
         std::string(501, ' ') + "| " + std::string(499, '.') + " |" + std::string(501, ' ') +
             "|"},
        {"short line", "abc\nab\n", "Short line in fragment ", ""},
        {"blank line shorter than the indent", "   ab\n  \n   ab\n", "Short line in fragment ",
         ""},
        {"nothing at all", "", "Empty map fragment ", ""},
        {"only empty lines", "\n\r\n\n", "Empty map fragment ", ""},
        {"only blanks", "   \n\t\n", "Blank map fragment ", ""},
        {"overlong first line", std::string(500, '.') + "\n", "Empty map fragment ", ""},
    };
    for (const PARSECASE &c : cases) {
        FRAGMENT frag;
        std::istringstream in(c.input);
        const char *error = frag.parse(in);
        if (c.error) {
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
    EXPECT_STREQ(frag.getName(), "no/such/file.map");
}

TEST(Fragment, OrientationFive)
{
    // A 2 x 1 picture is a 4 x 3 fragment; mirrored in x and exchanged it is 3 x 4, and room
    // square (x, y) comes from fragment square (3 - y, x).
    FRAGMENT frag;
    std::istringstream in("ab\n");
    ASSERT_EQ(frag.parse(in), nullptr);
    ASSERT_EQ(frag.myWidth, 4);
    ASSERT_EQ(frag.myHeight, 3);
    for (int i = 0; i < 3; i++) {
        for (int k = 0; k < 4; k++) {
            int x = k, y = i;
            frag.swizzlePos(x, y, 5);
            EXPECT_EQ(3 - y, k);
            EXPECT_EQ(x, i);
        }
    }
}

class FragmentBuild : public ::testing::Test {
protected:
    FragmentBuild() : world("x\n") { rand_setseed(11); }
    TESTWORLD world;
};

TEST_F(FragmentBuild, CharactersBecomeTiles)
{
    ROOM *room = world.addRoom(".%#FSx+P^VW><,;\"&~=QKhO_*12345$(A\n");
    const TILE_NAMES expect[] = {
        TILE_FLOOR, TILE_FLOOR, TILE_WALL, TILE_SOLIDWALL, TILE_SECRETDOOR, TILE_DOOR,
        TILE_MOUNTAINPROTOPORTAL, TILE_USERPROTOPORTAL, TILE_MOUNTAIN, TILE_ICYMOUNTAIN,
        TILE_SNOWYPASS, TILE_DOWNSTAIRS, TILE_STARTFLOOR, TILE_GRASS, TILE_SNOW, TILE_FIELD,
        TILE_FOREST, TILE_WATER, TILE_BRIDGE, TILE_SACREDISLE, TILE_KOBOLDSTATUE, TILE_CHAIR,
        TILE_TABLE, TILE_ALTAR, TILE_FLOOR, TILE_FLOOR, TILE_FLOOR, TILE_FLOOR, TILE_SNOW,
        TILE_FIELD, TILE_FLOOR, TILE_FLOOR, TILE_FLOOR,
    };
    const int n = sizeof(expect) / sizeof(expect[0]);
    ASSERT_EQ(room->myWidth, n + 2);
    for (int i = 0; i < n; i++)
        EXPECT_EQ(room->getTile(i + 1, 1), expect[i]) << "column " << i;
    EXPECT_EQ(room->getTile(0, 0), TILE_INVALID);
    EXPECT_EQ(room->myType, ROOMTYPE_VILLAGE);
    EXPECT_EQ(room->myId, 1);
    EXPECT_EQ(room->myColor[0], 192);

    // The villagers stand on their squares; an 'A' makes nobody in a village.
    const MOB_NAMES people[] = {MOBTYPE_FORGE, MOBTYPE_FLETCHER, MOBTYPE_ELDER, MOBTYPE_HEALER,
                                MOBTYPE_MERCHANT, MOBTYPE_FARMER};
    for (int i = 0; i < 6; i++) {
        MOB *mob = world.pos(1, 25 + i, 1).mob();
        ASSERT_NE(mob, nullptr) << i;
        EXPECT_EQ(mob->getDefinition(), people[i]);
        EXPECT_EQ(world.map()->getMobCount(people[i]), 1);
    }
    EXPECT_EQ(world.pos(1, 33, 1).mob(), nullptr);
    EXPECT_EQ(room->myMobs.entries(), 6);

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
    testing::internal::CaptureStderr();
    ROOM *room = world.addRoom(".?.\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Unknown map char ?\r\n");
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
    int traps = 0, gold = 0, turned = 0;
    for (int n = 0; n < 8; n++) {
        ROOM *room = frag->buildRoom(world.map(), ROOMTYPE_X);
        EXPECT_EQ(room->myType, ROOMTYPE_X);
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
class FragmentFolder : public ::testing::Test {
protected:
    FragmentFolder()
    {
        char tmpl[] = "/tmp/kbfragXXXXXX";
        myDir = mkdtemp(tmpl);
        for (int i = 0; i < NUM_ROOMTYPES; i++) {
            mySaved[i] = MAP::theFragRooms[i];
            MAP::theFragRooms[i].clear();
        }
    }
    ~FragmentFolder() override
    {
        MAP::freeFragments();
        for (int i = 0; i < NUM_ROOMTYPES; i++)
            MAP::theFragRooms[i] = mySaved[i];
        std::string cmd = "rm -rf " + myDir;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    void write(const char *name, const char *text)
    {
        std::ofstream os(myDir + "/" + name);
        os << text;
    }

    std::string myDir;
    PTRLIST<FRAGMENT *> mySaved[NUM_ROOMTYPES];
};

TEST_F(FragmentFolder, FilesAreSortedByPrefix)
{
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
    EXPECT_EQ(MAP::loadFragments((myDir + "/none").c_str(), bad), nullptr);
    EXPECT_EQ(MAP::theFragRooms[ROOMTYPE_X].entries(), 0);

    // Started from a folder whose parent has no "rooms", the game stops.
    std::string run = myDir + "/run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    EXPECT_EXIT(
        {
            if (chdir(run.c_str()) == 0)
                MAP::init();
        },
        testing::ExitedWithCode(255), "^No .map files found in ../rooms\n");
}

TEST_F(FragmentFolder, StartUpStopsOnABadFragment)
{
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

}
