/*
 * Checks command line handling at two levels: the general parser, CMDLINE, run against a small
 * option table made for these tests, and cmdline_parsegame, which applies the game's own options
 * and fills a GAME_ARGS. ARGV turns each case's words into the argc and argv pair that both take.
 * The parser cases look at stored values and at the exact text of refusals. The game cases look at
 * the returned status (0 after printing, 2 after a refusal, -1 when the values are accepted) and
 * at which stream got the output.
 */
#include "game/cmdline.h"

#include <gtest/gtest.h>

#include "support/text.h"

#include <string>
#include <vector>

namespace
{

// argv as the program gets it: the program's name first.
class ARGV
{
public:
    ARGV(std::initializer_list<const char *> args)
    {
        myStrings.push_back("korbalund");
        for (const char *a : args)
            myStrings.push_back(a);
        // Pointers are taken only once every string is in place: a push_back that makes myStrings
        // grow moves the strings, and pointers taken earlier would dangle.
        for (std::string &s : myStrings)
            myPointers.push_back(&s[0]);
        // The closing null follows the convention for argv. argc() counts myStrings, so it leaves
        // this entry out: ARGV({"--quiet"}) has argc 2 and three pointers.
        myPointers.push_back(nullptr);
    }
    int argc() const { return (int)myStrings.size(); }
    char **argv() { return myPointers.data(); }

private:
    std::vector<std::string> myStrings;
    // These point into myStrings, so they hold only while this object lives and its strings stay
    // unchanged.
    std::vector<char *> myPointers;
};

// A null second field marks a flag that takes no value; otherwise it is the word the help shows
// after the option, as in "--dir DIR".
const CMDLINE_OPTION OPTIONS[] = {
    {"quiet", nullptr, "say less"},
    {"dir", "DIR", "where to look"},
};
// Must equal the number of rows in OPTIONS, since the parser and the help get the table as a
// pointer and a count.
const int NUM_OPTIONS = 2;

TEST(CmdlineParse, AcceptsFlagsAndBothValueForms)
{
    struct CASE
    {
        std::initializer_list<const char *> myArgs;
        bool myQuiet;
        const char *myDir;  // null: not given
    };
    // An option that needs a value takes the next word even if it looks like an option, so "--dir
    // --quiet" leaves quiet unset. Only the first '=' splits, so "--dir=a=b" gives "a=b". When an
    // option is repeated the last value wins: "/two" replaces "/one".
    const CASE cases[] = {
        {{}, false, nullptr},
        {{"--quiet"}, true, nullptr},
        {{"--dir", "/a b"}, false, "/a b"},
        {{"--dir=/x"}, false, "/x"},
        {{"--dir="}, false, ""},
        {{"--dir=a=b"}, false, "a=b"},
        {{"--dir", "--quiet"}, false, "--quiet"},
        {{"--dir", "/one", "--quiet", "--dir=/two"}, true, "/two"},
    };
    for (const CASE &c : cases) {
        ARGV args(c.myArgs);
        // Without arguments argv()[1] is the closing null, so that case gets a label of its own.
        SCOPED_TRACE(args.argc() > 1 ? args.argv()[1] : "(none)");
        CMDLINE cmd;
        std::string why;
        ASSERT_TRUE(cmd.parse(args.argc(), args.argv(), OPTIONS, NUM_OPTIONS, &why)) << why;
        EXPECT_EQ(cmd.has("quiet"), c.myQuiet);
        if (c.myDir) {
            ASSERT_NE(cmd.value("dir"), nullptr);
            EXPECT_STREQ(cmd.value("dir"), c.myDir);
        } else {
            // An option not given has a null value, which keeps it apart from "--dir=", where the
            // value is an empty string.
            EXPECT_FALSE(cmd.has("dir"));
            EXPECT_EQ(cmd.value("dir"), nullptr);
        }
    }
}

TEST(CmdlineParse, RefusesWhatItDoesNotKnowAndSaysWhy)
{
    struct CASE
    {
        std::initializer_list<const char *> myArgs;
        const char *myWhy;
    };
    // The message names the option without its value: "--loud=3" is reported as "--loud". A single
    // dash, a bare word and a lone "--" all count as unexpected arguments, and names are
    // case-sensitive.
    const CASE cases[] = {
        {{"--loud"}, "unknown option \"--loud\""},
        {{"--quiet", "--loud=3"}, "unknown option \"--loud\""},
        {{"-q"}, "unexpected argument \"-q\""},
        {{"save.sav"}, "unexpected argument \"save.sav\""},
        {{"--"}, "unexpected argument \"--\""},
        {{"--dir"}, "the option \"--dir\" needs a value"},
        {{"--quiet=yes"}, "the option \"--quiet\" takes no value"},
        {{"--Quiet"}, "unknown option \"--Quiet\""},
    };
    for (const CASE &c : cases) {
        ARGV args(c.myArgs);
        SCOPED_TRACE(c.myWhy);
        CMDLINE cmd;
        std::string why;
        EXPECT_FALSE(cmd.parse(args.argc(), args.argv(), OPTIONS, NUM_OPTIONS, &why));
        EXPECT_EQ(why, c.myWhy);
    }
}

TEST(CmdlineParse, HelpListsEveryOptionWithItsValue)
{
    std::string help = CMDLINE::help("Usage: x", OPTIONS, NUM_OPTIONS);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.rfind("Usage: x\n", 0), 0u);
    EXPECT_NE(help.find("  --quiet"), std::string::npos);
    EXPECT_NE(help.find("say less"), std::string::npos);
    EXPECT_NE(help.find("  --dir DIR"), std::string::npos);
}

// The game's own command line: what it prints, the status it ends with, and what it keeps.
TEST(CmdlineGame, HelpAndVersionPrintAndEndWithZero)
{
    for (const char *flag : {"--help", "--version"}) {
        SCOPED_TRACE(flag);
        ARGV args({flag});
        GAME_ARGS game;
        // Both captures must begin before the call, and each is ended by its GetCaptured call,
        // which also returns the text.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(cmdline_parsegame(args.argc(), args.argv(), game), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (std::string(flag) == "--help") {
            EXPECT_EQ(out.rfind("Usage: korbalund [OPTION]...\n", 0), 0u) << out;
            for (const char *o : {"--help", "--version", "--user DIR", "--data DIR", "--seed N"})
                EXPECT_NE(out.find(o), std::string::npos) << o;
        } else {
            EXPECT_EQ(out, std::string("korbalund ") + KORBALUND_VERSION + "\n");
        }
    }
    EXPECT_STREQ(cmdline_version(), KORBALUND_VERSION);
    EXPECT_STRNE(cmdline_version(), "0.0.0");
}

TEST(CmdlineGame, RefusedCommandLinesShowTheHelpAndEndWithTwo)
{
    // The seed rows mark the edges of an unsigned 64-bit number: 18446744073709551616 is 2^64, one
    // too many. Signs, leading spaces and hexadecimal are refused too, though strtoull by itself
    // would skip the space and accept "+7" and "-1".
    const std::initializer_list<const char *> cases[] = {
        {"--bogus"},
        {"--user"},
        {"-h"},
        {"extra"},
        {"--seed", "x7"},
        {"--seed=-1"},
        {"--seed", "99999999999999999999999"},
        {"--seed", "18446744073709551616"},
        {"--seed", "+7"},
        {"--seed", " 7"},
        {"--seed", "0x10"},
        {"--seed="},
        {"--help=1"},
    };
    for (const auto &c : cases) {
        ARGV args(c);
        SCOPED_TRACE(args.argv()[1]);
        GAME_ARGS game;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(cmdline_parsegame(args.argc(), args.argv(), game), 2);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(err.rfind("korbalund: ", 0), 0u) << err;
        EXPECT_NE(err.find("Usage: korbalund"), std::string::npos) << err;
    }
}

TEST(CmdlineGame, ValuesReachTheGame)
{
    // Mixes both value forms in one line. The seed is 2^64 - 1, the largest that fits, one below
    // the smallest refused for its size.
    ARGV args({"--user", "/u", "--data=/d", "--seed", "18446744073709551615", "--replay=r.rec",
               "--accelerated"});
    GAME_ARGS game;
    EXPECT_EQ(cmdline_parsegame(args.argc(), args.argv(), game), -1);
    EXPECT_TRUE(game.myAccelerated);
    EXPECT_EQ(game.myUserDir, "/u");
    EXPECT_EQ(game.myDataDir, "/d");
    EXPECT_TRUE(game.myHasSeed);
    EXPECT_EQ(game.mySeed, 18446744073709551615ull);
    EXPECT_EQ(game.myReplay, "r.rec");

    // Seed 0 is a seed like any other.
    ARGV zero({"--seed=0"});
    GAME_ARGS fromZero;
    EXPECT_EQ(cmdline_parsegame(zero.argc(), zero.argv(), fromZero), -1);
    EXPECT_TRUE(fromZero.myHasSeed);
    EXPECT_EQ(fromZero.mySeed, 0u);

    // With no arguments myHasSeed has to stay false, as it alone tells a missing seed from seed 0.
    ARGV none({});
    GAME_ARGS plain;
    EXPECT_EQ(cmdline_parsegame(none.argc(), none.argv(), plain), -1);
    EXPECT_FALSE(plain.myHasSeed);
    EXPECT_FALSE(plain.myAccelerated);
    EXPECT_TRUE(plain.myUserDir.empty());
    EXPECT_TRUE(plain.myDataDir.empty());
}

// The about screen names the version the game is, from the shipped text and the variable the
// game registers at start.
TEST(CmdlineGame, AboutTextShowsTheVersion)
{
    // The path is relative, so the test must run from a directory beside or below which
    // "../text.txt" resolves. The text is loaded and VERSION registered before the lookup that
    // needs both.
    text_init("../text.txt");
    text_registervariable("VERSION", cmdline_version());
    std::string about = text_lookup("game", "about").buffer();
    EXPECT_NE(about.find(std::string("Korbalund ") + KORBALUND_VERSION), std::string::npos)
        << about;
    EXPECT_NE(about.find("MIT"), std::string::npos) << about;
}

}  // namespace
