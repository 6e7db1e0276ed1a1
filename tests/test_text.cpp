/*
 * Loads text databases and checks what a lookup hands back. One fixture writes small files to a
 * scratch folder and passes them to text_init; the other loads the source tree's text.txt and
 * holds it against a list of expected keys and the room of a pop-up. The keys and bodies sit in
 * two global lists, glbTextKey and glbTextEntry, matched by index, so both fixtures call
 * text_shutdown after each test. Variables are registered before a lookup, because references are
 * expanded at that moment. Separate tests cover the string helpers and the storage still held when
 * the process exits.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "support/rand.h"
#include "support/text.h"
#include "tests/helpers/testgame.h"
#include "ui/guide.h"
#include "ui/panel.h"

#ifndef KORBALUND_SOURCE_DIR
// Without a path from the build, text.txt is sought one level above the working directory, so the
// tests then have to be started from a folder directly below the source root.
#define KORBALUND_SOURCE_DIR ".."
#endif

namespace
{

// Building a std::string from a null pointer is undefined, so a BUF with no buffer becomes an
// empty string. The result is a copy and stays valid after the BUF is gone.
std::string str(const BUF &buf)
{
    return buf.buffer() ? buf.buffer() : "";
}

// Writes text databases into a private scratch folder and loads them.
class TextFileTest : public ::testing::Test
{
protected:
    void TearDown() override { text_shutdown(); }

    // May be called several times in one test: the file is replaced, and the entry counts checked
    // afterwards rely on text_init dropping what an earlier load left.
    void load(const std::string &content)
    {
        // Binary mode keeps line ends and odd bytes exactly as the test wrote them; in text mode
        // some platforms would turn each "\n" into "\r\n".
        std::ofstream os(myPath, std::ios::binary | std::ios::trunc);
        os << content;
        // Closing flushes the stream. Without it text_init could read a file whose content is
        // still in the stream's buffer.
        os.close();
        text_init(myPath.c_str());
    }

    std::string body(const char *key) { return str(text_lookup(key)); }

    // Has to stay ahead of myDir and myPath: members are initialised in the order of their
    // declaration, and both strings are built from this folder.
    TESTGAME_FOLDER myFolder{TESTGAME_FOLDER::STAY};
    std::string myDir = myFolder.path();
    std::string myPath = myFolder.file("text.txt");
};

}  // namespace

TEST_F(TextFileTest, JoinsIndentedLinesIntoParagraphs)
{
    struct CASE
    {
        const char *file;
        const char *key;
        const char *body;
    };
    // An indented line is joined to the one before with one space, or with two after the end of a
    // sentence, even if a closing quote follows the mark, as in "Yes!". A blank line, also one of
    // spaces and tabs, becomes two newlines. A line indented by six spaces starts a new line and
    // keeps two of them.
    const CASE cases[] = {
        {"k\n  Hello there.\n  How are you?\n", "k", "Hello there.  How are you?"},
        {"k\n  one\n\ttwo\n", "k", "one two"},
        {"k\n  one\n\n  two\n", "k", "one\n\ntwo"},
        {"k\n  one\n   \t \n  two\n", "k", "one\n\ntwo"},
        {"k\n  one\n      two\n", "k", "one\n  two"},
        {"k\n\n  one\n", "k", "\n\none"},
        {"k\n      verse\n", "k", "\n  verse"},
        {"k\n  Why?\n  \"Yes!\"\n  done\n", "k", "Why?  \"Yes!\"  done"},
        {"k\r\n  one\r\n  two\r\n", "k", "one two"},
        {"k\n", "k", ""},
        {"\n  empty key\n", "", "empty key"},
        {"a::b  \n  trailing blanks stay in the key\n", "a::b  ",
         "trailing blanks stay in the key"},
    };
    for (const CASE &c : cases) {
        load(c.file);
        // A key with no lines below it, as in the file "k\n", is still an entry; its body is just
        // empty.
        EXPECT_TRUE(text_hasentry(c.key)) << c.file;
        EXPECT_EQ(c.body, body(c.key)) << c.file;
    }
}

TEST_F(TextFileTest, CommentsAndNewKeysEndABody)
{
    load("# heading\n"
         "  indented before any key is skipped\n"
         "first\n"
         "  one\n"
         "# a comment ends the body\n"
         "  and this stray line is skipped\n"
         "second\n"
         "  two\n"
         "first\n"
         "  shadowed\n"
         "\xc3\xa9t\xc3\xa9\n"
         "  summer\n");
    // The second "first" is stored as well, which makes four keys, but a lookup finds the earlier
    // one, so its body stays "one".
    EXPECT_EQ(4, glbTextKey.entries());
    EXPECT_EQ("one", body("first"));
    EXPECT_EQ("two", body("second"));
    // This key starts with byte 0xC3, which is negative where char is signed; it must still count
    // as the start of a key and not as white space.
    EXPECT_EQ("summer", body("\xc3\xa9t\xc3\xa9"));
    EXPECT_FALSE(text_hasentry("# heading"));
}

TEST_F(TextFileTest, SectionsAndMissingEntries)
{
    load("game::help\n  Press keys.\nmob::orc::big\n  Large.\n");
    // The parts of a key are joined with "::", so ("mob", "orc", "big") finds the line
    // mob::orc::big.
    EXPECT_EQ("Press keys.", str(text_lookup("game", "help")));
    EXPECT_EQ("Large.", str(text_lookup("mob", "orc", "big")));
    EXPECT_TRUE(text_hasentry("game", "help"));
    EXPECT_FALSE(text_hasentry("game", "nothing"));
    EXPECT_FALSE(text_hasentry(nullptr));
    // A failed lookup returns a message that names the whole joined key, so callers get printable
    // text and not null.
    EXPECT_EQ("Missing text entry: \"game::nothing\".\n", str(text_lookup("game", "nothing")));
    EXPECT_EQ("Missing text entry: \"Help\".\n", str(text_lookup("Help")));
}

TEST_F(TextFileTest, TheFileEndsAtAnUnterminatedOrOverlongLine)
{
    // The last line lacks its newline and is dropped. The line with key b was complete, so b
    // exists with an empty body.
    load("a\n  kept\nb\n  lost");
    EXPECT_EQ("kept", body("a"));
    EXPECT_EQ("", body("b"));

    load("c\n  no newline at all");
    EXPECT_TRUE(text_hasentry("c"));
    EXPECT_EQ("", body("c"));

    // 499 characters fit a line; 500 end the load there, keeping what came before.
    std::string fits = "  " + std::string(497, 'x');
    // Two blanks and 498 letters make 500 characters, one too many. Key c comes after this line
    // and is therefore not loaded.
    std::string toolong = "  " + std::string(498, 'y');
    load("a\n" + fits + "\nb\n  before\n" + toolong + "\nc\n  after\n");
    EXPECT_EQ(std::string(497, 'x'), body("a"));
    EXPECT_EQ("before", body("b"));
    EXPECT_FALSE(text_hasentry("c"));

    // A line ten times the limit must not be taken in pieces, which would add keys made of z; only
    // a is counted.
    load("a\n  x\n" + std::string(5000, 'z') + "\n");
    EXPECT_EQ(1, glbTextKey.entries());
}

TEST_F(TextFileTest, AMissingFileLoadsNothing)
{
    load("old\n  entry\n");
    // A failed load still drops the earlier entries, so "old" is reported missing afterwards. A
    // null path below has the same effect.
    text_init((myDir + "/absent.txt").c_str());
    EXPECT_EQ(0, glbTextKey.entries());
    EXPECT_EQ("Missing text entry: \"old\".\n", body("old"));
    text_init(nullptr);
    EXPECT_EQ(0, glbTextEntry.entries());
}

TEST_F(TextFileTest, AnyBytesLoadWithoutHarm)
{
    // The fixed seed gives the same 200 files on every run, so a failing round can be repeated.
    rand_setseed(77);
    for (int round = 0; round < 200; round++) {
        std::string junk;
        int len = rand_range(0, 3000);
        for (int i = 0; i < len; i++) {
            // Mostly line structure and white space, with every other byte now and then.
            static const char common[] = "\n\n\r\t   #$()ab.";
            // Subtracting 1 leaves out the array's closing null. Among the 14 characters the
            // newline stands twice and the blank three times, which raises their odds.
            junk +=
                rand_chance(70) ? common[rand_choice(sizeof(common) - 1)] : (char)rand_choice(256);
        }
        load(junk);
        // The lists are matched by index, so a key without a body would shift all later pairs.
        ASSERT_EQ(glbTextKey.entries(), glbTextEntry.entries());
        for (int i = 0; i < glbTextKey.entries(); i++) {
            // A key is a whole line, and a line of 500 characters ends the load, so 499 is the
            // longest possible key.
            ASSERT_LT(std::strlen(glbTextKey(i)), 500u);
            // The text itself does not matter here. The call runs the expansion over broken
            // references such as an unclosed "$(", and str reads the result up to its null.
            str(text_lookup(glbTextKey(i)));
        }
    }
}

TEST_F(TextFileTest, VariablesExpandAtLookup)
{
    // GOLD is also the beginning of GOLDPER, so a name has to be matched up to its closing
    // parenthesis. NEVERSET is not registered by this test and expands to nothing.
    load("game::victory\n  You won $(GOLD) gold, $(GOLDPER) apiece.$(NEVERSET)\n"
         "plain\n  costs $5 (five)\n");
    text_registervariable("GOLD", "125");
    text_registervariable("GOLDPER", "62.500000");
    EXPECT_EQ("You won 125 gold, 62.500000 apiece.", str(text_lookup("game", "victory")));
    // Registering a name again replaces its value. The stored body keeps the reference, so the
    // next lookup shows the new value without another load.
    text_registervariable("GOLD", "7");
    EXPECT_EQ("You won 7 gold, 62.500000 apiece.", str(text_lookup("game", "victory")));

    // A body without a reference is handed out as stored, not copied.
    BUF plain = text_lookup("plain");
    EXPECT_EQ("costs $5 (five)", str(plain));
    // Compares addresses, not characters. Index 1 is "plain", the second key of the file.
    EXPECT_EQ(glbTextEntry(1), plain.buffer());

    EXPECT_STREQ("7", text_lookupvariable("GOLD"));
    // Names are case-sensitive, and an unknown or null name gives an empty string, never null.
    EXPECT_STREQ("", text_lookupvariable("gold"));
    EXPECT_STREQ("", text_lookupvariable(nullptr));
    EXPECT_EQ("", str(text_lookupvariableCB("NEVERSET", nullptr)));
    text_registervariable("EMPTY", nullptr);
    EXPECT_STREQ("", text_lookupvariable("EMPTY"));
}

TEST_F(TextFileTest, VariablesAreSafeAcrossThreads)
{
    load("v\n  [$(SHARED)]\n");
    // Set before the writer starts; otherwise an early lookup could give "[]" and be counted as
    // bad.
    text_registervariable("SHARED", "aaaa");
    // The two values differ in length and letters, so a lookup that caught a half-replaced value
    // would match neither of the expected strings.
    std::thread writer([] {
        for (int i = 0; i < 20000; i++)
            text_registervariable("SHARED", (i & 1) ? "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" : "aaaa");
    });
    // Mismatches are counted and checked after the join. Leaving the test early would destroy a
    // thread that is still joinable, which terminates the process.
    int bad = 0;
    for (int i = 0; i < 20000; i++) {
        std::string s = str(text_lookup("v"));
        bad += s != "[aaaa]" && s != "[bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb]";
    }
    writer.join();
    EXPECT_EQ(0, bad);
}

// The game registers GOLD and GOLDPER at its very end and never shuts the module down after
// that; the process must still end without a string left behind (the leak checker of the
// sanitizer builds fails the exit otherwise).
TEST(TextStorageDeath, WhatIsStoredAtExitIsFreed)
{
    // In this style the child process starts the test program anew for this one test, so it does
    // not inherit threads or entries from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // GOLD is registered twice so that a replaced value is covered too. std::exit still destroys
    // static objects, and storage they own is released there.
    EXPECT_EXIT(
        {
            text_init(KORBALUND_SOURCE_DIR "/text.txt");
            text_registervariable("GOLD", "125");
            text_registervariable("GOLDPER", "62.500000");
            text_registervariable("GOLD", "126");
            std::exit(text_lookup("game", "victory").strlen() > 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TextHelpers, LineAndWhiteSpaceHelpers)
{
    struct CASE
    {
        const char *s;
        int first, last;
        bool hasnonws;
    };
    // With nothing but white space, first is the string's length ("   " gives 3) and last is 0. As
    // "a   " also gives 0 for last, only text_hasnonws tells the two cases apart.
    const CASE cases[] = {
        {"", 0, 0, false},      {"   ", 3, 0, false},   {"abc", 0, 2, true},
        {"  ab  ", 2, 3, true}, {"a   ", 0, 0, true},   {"\t\tx\t", 2, 2, true},
        {"\xe9  ", 0, 0, true}, {"  \xe9", 2, 2, true},
    };
    for (const CASE &c : cases) {
        EXPECT_EQ(c.first, text_firstnonws(c.s)) << '"' << c.s << '"';
        EXPECT_EQ(c.last, text_lastnonws(c.s)) << '"' << c.s << '"';
        EXPECT_EQ(c.hasnonws, text_hasnonws(c.s)) << '"' << c.s << '"';
    }

    // The string is cut at the first "\r" or "\n", whichever comes first, and the rest is lost:
    // "a\rb\n" becomes "a".
    const char *strips[][2] = {
        {"line\n", "line"}, {"line\r\nmore", "line"}, {"a\rb\n", "a"}, {"none", "none"}, {"\n", ""},
    };
    for (auto &s : strips) {
        char buf[32];
        std::strcpy(buf, s[0]);
        text_striplf(buf);
        EXPECT_STREQ(s[1], buf);
    }

    // Four bytes just hold "abc" and its null, so the append has to enlarge the block. The block
    // may move, hence the returned pointer replaces the old one, and it is released with free.
    char *joined = (char *)std::malloc(4);
    std::strcpy(joined, "abc");
    joined = text_append(joined, "def");
    joined = text_append(joined, "");
    EXPECT_STREQ("abcdef", joined);
    std::free(joined);
}

// The game's own text database: every text the game looks up must be there, and nothing else.
class ShippedTextTest : public ::testing::Test
{
protected:
    void SetUp() override { text_init(KORBALUND_SOURCE_DIR "/text.txt"); }
    void TearDown() override { text_shutdown(); }
};

namespace
{

// Section and name, joined with "::" for the comparison with the file. The list has to change
// together with text.txt: a pair without a text fails one test below, a text without a pair fails
// another. Spelling, case and blanks must match exactly.
const char *const theShippedKeys[][2] = {
    {"welcome", "You1"},
    {"welcome", "Back"},
    {"game", "help"},
    {"game", "about"},
    {"game", "lose"},
    {"game", "victory"},
    {"game", "escape"},
    {"shop", "smith"},
    {"shop", "healer"},
    {"shop", "elder"},
    {"shop", "fletcher"},
    {"shop", "merchant"},
    {"gossip", "intro"},
    {"gossip", "meditate"},
    {"gossip", "equip"},
    {"tip", "forge"},
    {"fire", "You"},
    {"mob", "program error"},
    {"mob", "You"},
    {"mob", "adventurer"},
    {"mob", "fletcher"},
    {"mob", "elder"},
    {"mob", "healer"},
    {"mob", "smith"},
    {"mob", "merchant"},
    {"mob", "farmer"},
    {"mob", "forge"},
    {"mob", "orc"},
    {"item", "Programming Error"},
    {"item", "corpse"},
    {"item", "body"},
    {"item", "gold coin"},
    {"item", "arrow"},
    {"item", "ingot"},
    {"item", "Working"},
    {"item", "Hasted"},
    {"item", "Blinded"},
    {"item", "Enraged"},
    {"item", "Poisoned"},
    {"item", "Sick"},
    {"item", "Slow"},
    {"item", "Invulnerability"},
    {"item", "smith hammer"},
    {"item", "knife"},
    {"item", "sword"},
    {"item", "broadsword"},
    {"item", "warhammer"},
    {"item", "clothes"},
    {"item", "ringmail"},
    {"item", "chainmail"},
    {"item", "breastplate"},
    {"item", "platemail"},
    {"item", "full plate"},
    {"item", "water"},
    {"item", "plain ring"},
    {"material", "base"},
    {"material", "copper"},
    {"material", "iron"},
    {"material", "bronze"},
    {"material", "steel"},
    {"material", "titanium"},
};

}  // namespace

TEST_F(ShippedTextTest, EveryKeyTheGameUsesHasAText)
{
    for (auto &key : theShippedKeys) {
        EXPECT_TRUE(text_hasentry(key[0], key[1])) << key[0] << "::" << key[1];
        std::string text = str(text_lookup(key[0], key[1]));
        EXPECT_GT(text.size(), 20u) << key[0] << "::" << key[1];
        // rfind with position 0 tests for a prefix only. The length check above cannot catch a
        // missing entry, because the message for it is itself longer than 20 characters.
        EXPECT_NE(0u, text.rfind("Missing text entry", 0)) << key[0] << "::" << key[1];
        EXPECT_NE('\n', text.back()) << key[0] << "::" << key[1] << " ends in an empty line";
    }
}

TEST_F(ShippedTextTest, HoldsNoStrayKeys)
{
    std::set<std::string> known;
    for (auto &key : theShippedKeys)
        known.insert(std::string(key[0]) + "::" + key[1]);
    std::set<std::string> seen;
    for (int i = 0; i < glbTextKey.entries(); i++) {
        EXPECT_EQ(1u, known.count(glbTextKey(i))) << "unexpected key \"" << glbTextKey(i) << '"';
        // insert reports false for a key already in the set. Such a repeated entry would load but
        // stay hidden behind the first.
        EXPECT_TRUE(seen.insert(glbTextKey(i)).second) << "repeated key " << glbTextKey(i);
    }
}

TEST_F(ShippedTextTest, EndingsReportTheGold)
{
    // Neither number contains the other, so each search below proves that its own variable was
    // filled in.
    text_registervariable("GOLD", "4321");
    text_registervariable("GOLDPER", "1234.500000");
    for (const char *name : {"victory", "escape"}) {
        std::string text = str(text_lookup("game", name));
        EXPECT_NE(std::string::npos, text.find("4321")) << name;
        EXPECT_NE(std::string::npos, text.find("1234.500000")) << name;
        EXPECT_EQ(std::string::npos, text.find("$(")) << name;
    }
}

// A loaded game goes on where the smith stood when he quit, so the welcome back puts him in no
// particular place.
TEST_F(ShippedTextTest, WelcomeBackLeavesTheSmithWhereHeStood)
{
    std::string text = str(text_lookup("welcome", "Back"));
    EXPECT_NE(std::string::npos, text.find("Welcome back to Korbalund.")) << text;
    // The words are found inside longer ones as well, so "embedded" would fail for "bed".
    for (const char *place : {"bed", "wake", "roof"})
        EXPECT_EQ(std::string::npos, text.find(place)) << place;
}

TEST_F(ShippedTextTest, MessageLogTextsLeaveRoomForTheNext)
{
    // Shown in the message log, where the next message follows on the same line.
    std::string text = str(text_lookup("fire", "You"));
    EXPECT_EQ(std::string::npos, text.find('\n'));
    // Has to stop the test: with fewer than two characters size() - 2 wraps round, and substr
    // throws.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ("  ", text.substr(text.size() - 2));
}

TEST_F(ShippedTextTest, HelpNamesEveryKey)
{
    std::string help = str(text_lookup("game", "help"));
    // The brackets belong to the search, which keeps [w] apart from [W] and from plain letters in
    // the prose.
    const char *mentions[] = {"[?]",     "[F1]",    "[a]",    "[W]",    "[O]", "[P]",   "[Q]",
                              "[R]",     "[i]",     "[w]",    "[x]",    "[v]", "[Esc]", "[5]",
                              "[.]",     "[y]",     "[u]",    "[b]",    "[n]", "[h]",   "[j]",
                              "[k]",     "[l]",     "[B]",    "[D]",    "[E]", "[T]",   "[X]",
                              "[Enter]", "[Space]", "[PgUp]", "[PgDn]", "[_]"};
    for (const char *mention : mentions)
        EXPECT_NE(std::string::npos, help.find(mention)) << mention;
}

// The long texts shown in a pop-up fit it whole: the pop-up has no "-- MORE --" pause, so a
// text that outgrew it would lose its end.  The panel is laid out as the pop-up is.
TEST_F(ShippedTextTest, PopUpTextsFitTheirPopUpWithoutAPause)
{
    const char *keys[][2] = {{"game", "help"},   {"welcome", "You1"}, {"welcome", "Back"},
                             {"game", "about"},  {"game", "lose"},    {"game", "victory"},
                             {"game", "escape"}, {"tip", "forge"}};
    // The help's legend and the welcome's way to the forge as the game fills them in, the way
    // at its longest.
    guide_registerTexts(nullptr);
    text_registervariable("FORGEWHERE", "to the north-west of where you wake");
    for (const auto &key : keys) {
        // Each text gets a new panel, so that no lines of the previous one count against it.
        PANEL popup(50, 48, false);
        popup.setBorder(true, ' ', ATTR_BORDER);
        popup.setRigthMargin(1);
        popup.setIndent(1);
        // The empty first line takes up room as well, so it is part of what has to fit.
        popup.appendText("\n");
        popup.appendText(str(text_lookup(key[0], key[1])).c_str());
        EXPECT_FALSE(popup.isMorePending()) << key[0] << "::" << key[1];
    }
}

TEST_F(ShippedTextTest, TheGameFindsItsCopy)
{
    // Run from the test folder, the game's own path names the shipped copy.
    int entries = glbTextKey.entries();
    // Uses the default path, which depends on the working directory. A file that is not found
    // would leave no entries, so the equal count shows that it was.
    text_init();
    EXPECT_EQ(entries, glbTextKey.entries());
}
