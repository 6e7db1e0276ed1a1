/*
 * Checks a reference-counted text handle from the outside: sharing, edits, formatting, wrapping,
 * variable expansion and saving. The tests recognise a shared block by comparing buffer()
 * pointers, and compare contents mostly through textOf(), which keeps a null handle apart from an
 * empty text. The Buf fixture counts live blocks around each of its tests, so a block left
 * unreleased fails the test that made it. Many tests are tables run through one loop, with the
 * row's text or label added to the failure message. The death tests at the end stand outside the
 * fixture and trip assertions on purpose.
 */
#include "support/buf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace
{

// Building a std::string from a null pointer is undefined, so null gets a visible marker, which
// also makes it differ from "".
std::string textOf(const BUF &b)
{
    return b.buffer() ? b.buffer() : "<null>";
}

BUF owned(const char *text)
{
    BUF b;
    b.strcpy(text);
    return b;
}

std::string saved(const BUF &b)
{
    std::ostringstream os;
    b.save(os);
    return os.str();
}

// The size goes in as its raw bytes in the machine's own order. It need not agree with the length
// of bytes, and the damaged records depend on that.
std::string record(int32_t size, const std::string &bytes)
{
    return std::string(reinterpret_cast<const char *>(&size), sizeof(size)) + bytes;
}

}  // namespace

// Every test must give back every block it made.
class Buf : public ::testing::Test
{
protected:
    void SetUp() override { myBlocks = buf_numbufs(); }
    // TearDown runs after the test body's local handles are destroyed, so a count that differs
    // from the one taken in SetUp means an unbalanced reference.
    void TearDown() override { EXPECT_EQ(buf_numbufs(), myBlocks) << "leaked buffer blocks"; }

    int myBlocks = 0;
};

TEST_F(Buf, CopiesShareUntilOneChanges)
{
    BUF a;
    a.strcat("x");
    EXPECT_STREQ(a.buffer(), "x");
    BUF b = a;
    // Equal pointers, not just equal text, show that the copy took no block of its own.
    EXPECT_EQ(a.buffer(), b.buffer());
    b.append('y');
    EXPECT_STREQ(a.buffer(), "x");
    EXPECT_STREQ(b.buffer(), "xy");

    // Self-assignment must not drop the last reference before taking it again, or the text would
    // be gone here.
    a = a;
    EXPECT_STREQ(a.buffer(), "x");
    b = a;
    EXPECT_EQ(b.buffer(), a.buffer());
}

TEST_F(Buf, ReferencedTextIsNeverWritten)
{
    static const char literal[] = "abc";
    BUF b;
    b.reference(literal);
    EXPECT_EQ(b.buffer(), literal);
    b.append('d');
    b.makeFileSafe();
    EXPECT_STREQ(literal, "abc");
    EXPECT_STREQ(b.buffer(), "abcd");

    BUF none;
    none.reference(nullptr);
    EXPECT_EQ(none.buffer(), nullptr);
}

TEST_F(Buf, NullHandleReadsAsEmpty)
{
    BUF b;
    EXPECT_EQ(b.buffer(), nullptr);
    EXPECT_FALSE(b.isstring());
    EXPECT_EQ(b.strlen(), 0);
    EXPECT_EQ(b.lastchar(0), 0);
    EXPECT_EQ(b.hash(), 0u);
    // Null sorts before the empty text: it equals only null, and comparing it with "" gives a
    // negative result.
    EXPECT_EQ(b.strcmp(nullptr), 0);
    EXPECT_LT(b.strcmp(""), 0);
    EXPECT_FALSE(b.wordwrap(10).buffer());
    EXPECT_FALSE(b.substr(0, 3).buffer());
    // Even a null handle yields a real heap string here, and the caller has to release it with
    // free().
    char *copy = b.strdup();
    EXPECT_STREQ(copy, "");
    std::free(copy);
    b.clear();
    EXPECT_STREQ(b.buffer(), "");
}

TEST_F(Buf, Reading)
{
    BUF abc = owned("abc");
    // The hash starts at 0 and does h = h * 293 + c for each character. "ab" gives 97 * 293 + 98 =
    // 28519, and "abc" gives 28519 * 293 + 99 = 8356166. An empty text therefore hashes like a
    // null handle.
    EXPECT_EQ(abc.hash(), (97u * 293 + 98) * 293 + 99);
    EXPECT_EQ(owned("ab").hash(), 97u * 293 + 98);
    EXPECT_EQ(owned("").hash(), 0u);
    EXPECT_EQ(abc.lastchar(0), 'c');
    EXPECT_EQ(abc.lastchar(2), 'a');
    EXPECT_EQ(abc.lastchar(3), 0);
    EXPECT_GT(abc.strcmp(nullptr), 0);
    EXPECT_EQ(abc.strcmp("abc"), 0);
    // A length past the end is cut to what is there, while a start at the end or a length of zero
    // gives a null handle, not an empty text.
    EXPECT_EQ(textOf(abc.substr(1, 5)), "bc");
    EXPECT_EQ(textOf(abc.substr(3, 1)), "<null>");
    EXPECT_EQ(textOf(abc.substr(0, 0)), "<null>");
}

TEST_F(Buf, PrefixAndExtension)
{
    BUF null;
    EXPECT_TRUE(null.startsWith(""));
    EXPECT_TRUE(null.startsWith(nullptr));
    EXPECT_FALSE(null.startsWith("a"));
    EXPECT_TRUE(owned("village1.map").startsWith("village"));
    EXPECT_FALSE(owned("vil").startsWith("village"));

    struct CASE
    {
        const char *text;
        const char *ext;
        bool match;
    };
    // The part after the last dot must match in full, ignoring case. "a.b.map" therefore matches
    // "map" but "x.mapx" does not, a text without a dot fails, and "x." has the empty extension.
    const CASE cases[] = {
        {"rooms/x.map", "MAP", true}, {"rooms/x.map", "map", true}, {"a.b.map", "map", true},
        {"x.mapx", "map", false},     {"x", "map", false},          {"x.", "", true},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(owned(c.text).extensionMatch(c.ext), c.match) << c.text << " " << c.ext;
    EXPECT_FALSE(null.extensionMatch("map"));
}

TEST_F(Buf, Changing)
{
    struct CASE
    {
        const char *what;
        const char *text;
        void (*change)(BUF &);
        const char *result;
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in CASE. In
    // "dir.d/file.sav" only the last dot starts an extension, so the one in the folder name
    // survives.
    const CASE cases[] = {
        {"strip both", " \t hi there \n", [](BUF &b) { b.stripWS(); }, "hi there"},
        {"strip all white", "   ", [](BUF &b) { b.stripLeadingWS(); }, ""},
        {"high bytes are not white", "\xa0x\xa0", [](BUF &b) { b.stripWS(); }, "\xa0x\xa0"},
        {"extension", "dir.d/file.sav", [](BUF &b) { b.stripExtension(); }, "dir.d/file"},
        {"no extension", "file", [](BUF &b) { b.stripExtension(); }, "file"},
        {"file safe", "a/b:c\\d", [](BUF &b) { b.makeFileSafe(); }, "a_b_c_d"},
        {"truncate", "abcdef", [](BUF &b) { b.truncate(2); }, "ab"},
        {"strcat own text", "ab", [](BUF &b) { b.strcat(b.buffer()); }, "abab"},
        {"strcat null", "ab", [](BUF &b) { b.strcat(nullptr); }, "ab"},
        {"clear", "ab", [](BUF &b) { b.clear(); }, ""},
    };
    for (const CASE &c : cases) {
        BUF b;
        b.reference(c.text);
        // The second handle shares the referenced literal, so each change has to move b to a block
        // of its own. If it wrote in place, keep would show it.
        BUF keep = b;
        c.change(b);
        EXPECT_EQ(textOf(b), c.result) << c.what;
        EXPECT_EQ(b.strlen(), static_cast<int>(std::strlen(c.result))) << c.what;
        EXPECT_EQ(textOf(keep), c.text) << c.what << ": shared copy changed";
    }

    // Growing an unshared block frees the old text, which here is also the argument.
    BUF own = owned("ab");
    own.strcat(own.buffer());
    EXPECT_STREQ(own.buffer(), "abab");
}

TEST_F(Buf, LongAppendRunsKeepEveryCharacter)
{
    BUF b;
    std::string expect;
    for (int i = 0; i < 1000; i++) {
        b.append(static_cast<char>('a' + i % 26));
        expect += static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(textOf(b), expect);
    EXPECT_EQ(b.strlen(), 1000);
}

TEST_F(Buf, SprintfGrowsItsBufferByDoubling)
{
    BUF b;
    // 99 characters and the terminator just fill 100 bytes, and save() writes a 4-byte size
    // followed by the whole block. One character more needs 101 bytes, so the block doubles to
    // 200.
    EXPECT_EQ(b.sprintf("%s", std::string(99, 'x').c_str()), 99);
    EXPECT_EQ(b.strlen(), 99);
    EXPECT_EQ(saved(b).size(), 4u + 100);

    EXPECT_EQ(b.sprintf("%s", std::string(100, 'y').c_str()), 100);
    EXPECT_EQ(textOf(b), std::string(100, 'y'));
    EXPECT_EQ(saved(b).size(), 4u + 200);

    EXPECT_EQ(b.sprintf("%d-%s", 7, "z"), 3);
    EXPECT_STREQ(b.buffer(), "7-z");

    // Formatting may use the buffer's own old text.
    BUF name = owned("Smith");
    name.sprintf("%s the %s", name.buffer(), "brave");
    EXPECT_STREQ(name.buffer(), "Smith the brave");
}

TEST_F(Buf, WordWrap)
{
    struct CASE
    {
        const char *text;
        int width;
        const char *wrapped;
    };
    // A space at the break is swallowed together with the spaces after it, and a word longer than
    // the width is cut. A text that exactly fills the width still gets a newline, so "abcde\nfg"
    // at 5 ends up with two. A leading space is no place to break: " abcdefg" becomes " abcd" and
    // "efg".
    const CASE cases[] = {
        {"abc de", 5, "abc\nde"},       {"abcdefgh", 5, "abcde\nfgh"},
        {"abcde", 5, "abcde\n"},        {"abc de", 6, "abc de\n"},
        {"ab cd ef", 5, "ab cd\nef"},   {"abcde fg", 5, "abcde\nfg"},
        {"abcde   fg", 5, "abcde\nfg"}, {"abcde\nfg", 5, "abcde\n\nfg"},
        {"ab\ncd", 5, "ab\ncd"},        {"a bcdefgh", 5, "a\nbcdef\ngh"},
        {" abcdefg", 5, " abcd\nefg"},  {"", 5, ""},
    };
    for (const CASE &c : cases) {
        BUF text = owned(c.text);
        EXPECT_EQ(textOf(text.wordwrap(c.width)), c.wrapped)
            << '"' << c.text << "\" at " << c.width;
        EXPECT_EQ(textOf(text), c.text);
    }
}

TEST_F(Buf, ExtractLine)
{
    struct CASE
    {
        const char *text;
        const char *line;
        const char *rest;
    };
    // "\r\n" and "\n\r" each count as one line end, but "\n\n" counts as two. A blank line comes
    // back as null, just as an exhausted text does, so only the rest tells the two apart.
    const CASE cases[] = {
        {"one\r\ntwo", "one", "two"},
        {"one\n\rtwo", "one", "two"},
        {"one\ntwo\nthree", "one", "two\nthree"},
        {"one\rtwo", "one", "two"},
        {"one\n\ntwo", "one", "\ntwo"},
        {"\ntwo", "<null>", "two"},
        {"one", "one", ""},
        {"", "<null>", ""},
    };
    for (const CASE &c : cases) {
        BUF b;
        b.reference(c.text);
        BUF line = b.extractLine();
        EXPECT_EQ(textOf(line), c.line) << c.text;
        EXPECT_EQ(textOf(b), c.rest) << c.text;
    }
}

namespace
{

// Callback for evaluateVariables(); data must point to the map of variables. An unknown name and a
// name mapped to null both give a null handle. The value refers to the map's literal without
// copying it.
BUF lookupIn(const char *name, void *data)
{
    const std::map<std::string, const char *> &vars =
        *static_cast<const std::map<std::string, const char *> *>(data);
    BUF value;
    auto it = vars.find(name);
    if (it != vars.end())
        value.reference(it->second);
    return value;
}

}  // namespace

TEST_F(Buf, EvaluateVariables)
{
    const std::map<std::string, const char *> vars = {
        {"b", "X"},      {"y", "b"},       {"xb", "nested"},  {"greet", "hello $(b)"},
        {"dollar", "$"}, {"paren", "(b)"}, {"null", nullptr},
    };
    struct CASE
    {
        const char *text;
        const char *result;
    };
    // Results are scanned again together with the text around them. In "$(x$(y))" the inner part
    // gives "b", and $(xb) then gives "nested"; "$(dollar)(b)" turns into "$(b)" and so into "X".
    // Brackets inside a name are paired, so "$(a(b)c)" is one unknown name and leaves nothing
    // behind.
    const CASE cases[] = {
        {"a$(b)c", "aXc"},        {"$(b)$(b)", "XX"},
        {"cost $ 5", "cost $ 5"}, {"$x", "$x"},
        {"a$(b", "a$(b"},         {"$(b) and $(b", "X and $(b"},
        {"a$(null)c", "ac"},      {"a$(unknown)c", "ac"},
        {"$(x$(y))", "nested"},   {"say $(greet)!", "say hello X!"},
        {"$(dollar)(b)", "X"},    {"$$(paren)", "X"},
        {"$(a(b)c)", ""},
    };
    for (const CASE &c : cases) {
        BUF b;
        b.reference(c.text);
        b.evaluateVariables(lookupIn, const_cast<void *>(static_cast<const void *>(&vars)));
        EXPECT_EQ(textOf(b), c.result) << c.text;
    }

    // A text without references keeps its block.
    static const char plain[] = "nothing to see";
    BUF b;
    b.reference(plain);
    b.evaluateVariables(lookupIn, const_cast<void *>(static_cast<const void *>(&vars)));
    EXPECT_EQ(b.buffer(), plain);
    BUF null;
    // lookupIn would dereference the null data, so this works only because a null text has no
    // reference to look up.
    null.evaluateVariables(lookupIn, nullptr);
    EXPECT_EQ(null.buffer(), nullptr);
}

TEST_F(Buf, SelfReferringVariablesStop)
{
    // The loops differ in shape: one stays the same, one grows, two alternate, one nests in its
    // own name. "twice" doubles its references each round, so 20 rounds would already make over a
    // million; a limit on depth alone could still take far too long.
    const std::map<std::string, const char *> vars = {
        {"self", "$(self)"}, {"grow", "x$(grow)"},   {"ping", "$(pong)"},
        {"pong", "$(ping)"}, {"name", "$($(name))"}, {"twice", "$(twice)$(twice)"},
    };
    // Each expansion must end; where a plain chain is cut off, its reference stays visible.
    struct CASE
    {
        const char *text;
        bool keepsReference;
    };
    const CASE cases[] = {
        {"$(self)", true},  {"$(grow)", true},  {"a $(ping) b", true},
        {"$(twice)", true}, {"$(name)", false},
    };
    for (const CASE &c : cases) {
        BUF b;
        b.reference(c.text);
        b.evaluateVariables(lookupIn, const_cast<void *>(static_cast<const void *>(&vars)));
        ASSERT_NE(b.buffer(), nullptr) << c.text;
        if (c.keepsReference) {
            EXPECT_NE(std::strstr(b.buffer(), "$("), nullptr) << c.text;
        }
    }
}

TEST_F(Buf, SaveRecords)
{
    EXPECT_EQ(saved(BUF()), std::string(4, '\0'));

    BUF literal;
    literal.reference("Bob");
    EXPECT_EQ(saved(literal), record(4, std::string("Bob", 4)));

    // The whole 8-byte block is saved, not just the text, so "Al" is followed by six zero bytes.
    BUF padded(8);
    padded.strcat("Al");
    EXPECT_EQ(saved(padded), record(8, std::string("Al\0\0\0\0\0\0", 8)));

    const BUF samples[] = {BUF(), literal, padded, owned("")};
    for (const BUF &original : samples) {
        // The trailing word shows that load() reads exactly one record: a byte too many or too few
        // would spoil "tail".
        std::istringstream is(saved(original) + "tail");
        BUF loaded = owned("old");
        ASSERT_TRUE(loaded.load(is));
        EXPECT_EQ(textOf(loaded), textOf(original));
        EXPECT_EQ(saved(loaded), saved(original));
        std::string tail;
        is >> tail;
        EXPECT_EQ(tail, "tail");
    }
}

TEST_F(Buf, DamagedSaveRecordsAreRejected)
{
    struct CASE
    {
        const char *what;
        std::string bytes;
    };
    // The explicit lengths keep the zero bytes that a plain literal would lose. The last record
    // has all three bytes it promises, but the final one is not zero, so it cannot be a terminated
    // text.
    const CASE cases[] = {
        {"empty stream", ""},
        {"short size", std::string("\x05\x00", 2)},
        {"negative size", record(-5, std::string("abcde", 5))},
        {"huge size", record(0x7fffffff, std::string("abc\0", 4))},
        {"past the end", record(10, std::string("abc\0", 4))},
        {"no terminator", record(3, "abc")},
    };
    for (const CASE &c : cases) {
        std::istringstream is(c.bytes);
        BUF b = owned("old");
        EXPECT_FALSE(b.load(is)) << c.what;
        // A failed load drops the old text too and leaves a null handle.
        EXPECT_EQ(b.buffer(), nullptr) << c.what;
    }
}

TEST(BufDeath, SharingRulesAreChecked)
{
    // This style starts the test program afresh for each death check instead of continuing in a
    // forked copy, which matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BUF null;
    EXPECT_DEATH(null.evildata(), "Assertion failed: myBuffer\n");
    BUF a = owned("abc");
    BUF b = a;
    // a and b hold the same block, so its count is 2 and direct write access is refused.
    EXPECT_DEATH(a.evildata(), "myBuffer->refcnt\\(\\) <= 1");
    EXPECT_DEATH(a.truncate(4), "strlen\\(\\) >= len");
}
