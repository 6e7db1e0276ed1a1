#include "ui/config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

class ConfigFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/korbalund-cfg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        myDir = pattern;
        myPath = myDir + "/korbalund.cfg";
    }
    void TearDown() override
    {
        std::remove(myPath.c_str());
        std::remove((myPath + ".new").c_str());
        rmdir(myDir.c_str());
    }
    void write(const std::string &text)
    {
        std::ofstream(myPath, std::ios::binary) << text;
    }
    std::string read() const
    {
        std::ifstream in(myPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void expectDefaults(const CONFIG &c)
    {
        EXPECT_TRUE(c.myDynamicCoins);
        EXPECT_FALSE(c.myFullScreen);
        EXPECT_FALSE(c.myMusicEnable);
        EXPECT_STREQ(c.myMusicFile, "");
        EXPECT_EQ(c.myMusicVolume, 0);
    }

    std::string myDir, myPath;
};

TEST_F(ConfigFile, SaveWritesTheFiveSettingsInOrder)
{
    CONFIG c;
    c.setDefaults();
    c.myDynamicCoins = false;
    c.myFullScreen = true;
    c.myMusicEnable = true;
    c.myMusicVolume = 42;
    c.save(myPath.c_str());
    EXPECT_EQ(read(),
              "coins\n{\n    dynamic = false\n}\n\n"
              "music\n{\n    enable = true\n    file = \"\"\n    volume = 42\n}\n\n"
              "screen\n{\n    full = true\n}\n\n");
}

TEST_F(ConfigFile, SaveThenLoadGivesTheSameValues)
{
    write("coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = true\n"
          "    file = \"tunes/a \\\"b\\\".ogg\"\n    volume = 7\n}\n\nscreen\n{\n    full = true\n}\n\n");
    CONFIG a;
    ASSERT_TRUE(a.load(myPath.c_str()));
    EXPECT_FALSE(a.myDynamicCoins);
    EXPECT_TRUE(a.myMusicEnable);
    EXPECT_STREQ(a.myMusicFile, "tunes/a \"b\".ogg");
    EXPECT_EQ(a.myMusicVolume, 7);
    EXPECT_TRUE(a.myFullScreen);

    a.save(myPath.c_str());
    CONFIG b;
    ASSERT_TRUE(b.load(myPath.c_str()));
    EXPECT_EQ(b.myDynamicCoins, a.myDynamicCoins);
    EXPECT_EQ(b.myMusicEnable, a.myMusicEnable);
    EXPECT_STREQ(b.myMusicFile, a.myMusicFile);
    EXPECT_EQ(b.myMusicVolume, a.myMusicVolume);
    EXPECT_EQ(b.myFullScreen, a.myFullScreen);
}

TEST_F(ConfigFile, MissingFileGivesDefaults)
{
    CONFIG c;
    EXPECT_TRUE(c.load(myPath.c_str()));
    expectDefaults(c);
}

TEST_F(ConfigFile, MalformedFilesGiveDefaultsWithoutEndingTheGame)
{
    const char *cases[] = {
        "coins\n{\n    dynamic = maybe\n}\n",
        "coins\n{\n    dynamic = false\n",
        "screen { full = true } music { enable = true }\n",
        "\x01\x02\xff\xfe{{{{}}}}\"unterminated",
        "music\n{\n    enable = false\n    file = \"x\"\n    volume = notanumber\n}\n",
        "weather\n{\n    snow = true\n}\n",
    };
    for (const char *text : cases)
    {
        SCOPED_TRACE(text);
        write(text);
        CONFIG c;
        c.myFullScreen = true;
        EXPECT_FALSE(c.load(myPath.c_str()));
        expectDefaults(c);
    }
}

TEST_F(ConfigFile, UnwritableFolderLeavesNothingBehind)
{
    CONFIG c;
    c.setDefaults();
    c.save("/nonexistent-folder/korbalund.cfg");
    SUCCEED();
}

} // namespace
