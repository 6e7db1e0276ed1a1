/*
 * Runs a directory reader against real folders on disk. Each test fills its own folder through
 * touch(), opens it with opendir(), which answers 0 or -1, and calls readdir() until it gives
 * null. Null also answers a listing that was never opened, failed to open or was closed, so a
 * caller's read loop needs no separate check.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/dircontrol.h"
#include "tests/helpers/testgame.h"

namespace
{

class DirectoryTest : public ::testing::Test
{
protected:
    void touch(const char *name)
    {
        std::string path = myDir + "/" + name;
        // The unnamed stream closes at the end of this statement, so the file is on disk before a
        // test opens the folder.
        std::ofstream(path) << "x\n";
    }

    // A set forgets order and merges repeats; the sorting test therefore collects into a vector
    // instead.
    std::set<std::string> readAll(DIRECTORY &dir)
    {
        std::set<std::string> names;
        while (const char *name = dir.readdir())
            names.insert(name);
        return names;
    }

    TESTGAME_FOLDER myFolder{TESTGAME_FOLDER::STAY};
    // Must stay below myFolder: members are built in declaration order and this one calls path()
    // on it.
    std::string myDir = myFolder.path();
};

}  // namespace

TEST_F(DirectoryTest, ListsEveryEntryButDotAndDotDot)
{
    touch("village1.map");
    touch("x1.map");
    DIRECTORY dir;
    ASSERT_EQ(0, dir.opendir(myDir.c_str()));
    EXPECT_EQ((std::set<std::string>{"village1.map", "x1.map"}), readAll(dir));
    EXPECT_EQ(nullptr, dir.readdir());
}

TEST_F(DirectoryTest, AnEmptyFolderListsNothing)
{
    DIRECTORY dir;
    ASSERT_EQ(0, dir.opendir(myDir.c_str()));
    EXPECT_EQ(nullptr, dir.readdir());
}

TEST_F(DirectoryTest, MissingFoldersAndClosedListings)
{
    DIRECTORY dir;
    EXPECT_EQ(nullptr, dir.readdir());
    EXPECT_EQ(-1, dir.opendir((myDir + "/absent").c_str()));
    EXPECT_EQ(nullptr, dir.readdir());
    EXPECT_EQ(-1, dir.opendir(nullptr));

    touch("a.map");
    ASSERT_EQ(0, dir.opendir(myDir.c_str()));
    dir.closedir();
    EXPECT_EQ(nullptr, dir.readdir());
    dir.closedir();

    // Opening again starts a fresh listing.
    ASSERT_EQ(0, dir.opendir(myDir.c_str()));
    // Leaves the first listing partly read, so the reopened one must begin again at a.map.
    ASSERT_NE(nullptr, dir.readdir());
    ASSERT_EQ(0, dir.opendir(myDir.c_str()));
    EXPECT_EQ((std::set<std::string>{"a.map"}), readAll(dir));
}

TEST_F(DirectoryTest, NamesComeSortedWhateverOrderTheFolderKeeps)
{
    // Created out of order: the listing is by the names' bytes (capitals before small letters).
    for (const char *name : {"x_shrine.map", "village_b.map", "Zed.map", "village_a.map", "x.map"})
        touch(name);
    DIRECTORY dir;
    ASSERT_EQ(0, dir.opendir(myDir.c_str()));
    std::vector<std::string> names;
    while (const char *name = dir.readdir())
        names.push_back(name);
    // 'Z' (0x5A) sorts before 'v' (0x76), and x.map before x_shrine.map because '.' (0x2E) is
    // below '_' (0x5F).
    EXPECT_EQ((std::vector<std::string>{"Zed.map", "village_a.map", "village_b.map", "x.map",
                                        "x_shrine.map"}),
              names);
}
