/*
 * Runs the gram_ text helpers over tables of inputs paired with the exact English wanted. Results
 * that arrive as a BUF go through str(), and those of the phrase splitter through split(), so the
 * checks compare text rather than pointers. Articles and the person tables are compared as C
 * strings. The tests keep no state of their own between them, and the table checks are EXPECTs, so
 * one wrong row does not hide the rows after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/grammar.h"

namespace
{

// A null buffer becomes "", since building a std::string from a null pointer is undefined. The
// price is that null and empty look alike here, so a check for null must read buffer() itself.
std::string str(const BUF &buf)
{
    return buf.buffer() ? buf.buffer() : "";
}

struct SPLIT
{
    std::string prefix, noun, suffix;
    // These keep a missing piece (null pointer) apart from an empty one, which the strings above
    // cannot do.
    bool hasPrefix, hasSuffix;
};

SPLIT split(const char *phrase)
{
    // The splitter takes a writable char pointer and string literals may not be written to, so it
    // gets a heap copy.
    char *copy = ::strdup(phrase);
    char *prefix, *noun, *suffix;
    gram_extractofclause(copy, prefix, noun, suffix);
    // The pieces may point into the copy, so they are turned into strings of their own before it
    // is freed.
    SPLIT result = {prefix ? prefix : "", noun ? noun : "", suffix ? suffix : "", prefix != nullptr,
                    suffix != nullptr};
    std::free(copy);
    return result;
}

}  // namespace

TEST(Grammar, PersonTables)
{
    struct CASE
    {
        VERB_PERSON person;
        const char *pronoun, *accusative, *possessive, *ownership, *reflexive;
    };
    // The singular and plural "you" differ in the reflexive alone: "yourself" against
    // "yourselves".
    const CASE cases[] = {
        {VERB_I, "I", "me", "my", "mine", "myself"},
        {VERB_YOU, "you", "you", "your", "yours", "yourself"},
        {VERB_SHE, "she", "her", "her", "hers", "herself"},
        {VERB_IT, "it", "it", "its", "its", "itself"},
        {VERB_YOUPLURAL, "you", "you", "your", "yours", "yourselves"},
        {VERB_THEY, "they", "them", "their", "theirs", "themselves"},
    };
    for (const CASE &c : cases) {
        EXPECT_STREQ(c.pronoun, gram_getpronoun(c.person));
        EXPECT_STREQ(c.accusative, gram_getaccusative(c.person));
        EXPECT_STREQ(c.possessive, gram_getpossessive(c.person));
        EXPECT_STREQ(c.ownership, gram_getownership(c.person));
        EXPECT_STREQ(c.reflexive, gram_getreflexive(c.person));
    }
    // The match is by case and by the subject form: "I" counts but "You" does not, and "them" is
    // an accusative.
    EXPECT_TRUE(gram_ispronoun("they"));
    EXPECT_TRUE(gram_ispronoun("I"));
    EXPECT_FALSE(gram_ispronoun("You"));
    EXPECT_FALSE(gram_ispronoun("them"));
}

TEST(Grammar, SplitsPhrasesAtTheHeadNoun)
{
    // The noun is the last word before the suffix, and the "of" belongs to the suffix.
    SPLIT s = split("long sword of doom");
    EXPECT_EQ("long", s.prefix);
    EXPECT_EQ("sword", s.noun);
    EXPECT_EQ("of doom", s.suffix);

    // A suffix needs no "of": a bonus, a bracketed number or "named" opens one too, as the cases
    // below show.
    s = split("sword +2");
    EXPECT_FALSE(s.hasPrefix);
    EXPECT_EQ("sword", s.noun);
    EXPECT_EQ("+2", s.suffix);

    s = split("broadsword");
    EXPECT_FALSE(s.hasPrefix);
    EXPECT_FALSE(s.hasSuffix);
    EXPECT_EQ("broadsword", s.noun);

    s = split("broken copper sword");
    EXPECT_EQ("broken copper", s.prefix);
    EXPECT_EQ("sword", s.noun);
    EXPECT_FALSE(s.hasSuffix);

    s = split("Working (50)");
    EXPECT_EQ("Working", s.noun);
    EXPECT_EQ("(50)", s.suffix);

    s = split("scroll named Bob");
    EXPECT_EQ("scroll", s.noun);
    EXPECT_EQ("named Bob", s.suffix);

    // These have no plain head noun. Nothing is expected of the pieces; the calls need only
    // return, and split() accepts a null for any piece.
    for (const char *odd : {"", "12", " ", "+2 +3"})
        split(odd);
}

TEST(Grammar, Plurals)
{
    // The ending goes on the head noun, so "ingot of copper" gives "ingots of copper" and "Working
    // (50)" gives "Workings (50)". "Shaman" stays as it is although "man" becomes "men".
    const char *cases[][2] = {
        {"sword", "swords"},
        {"knife", "knives"},
        {"corpse", "corpses"},
        {"ingot of copper", "ingots of copper"},
        {"man", "men"},
        {"house", "houses"},
        {"mouse", "mice"},
        {"ox", "oxen"},
        {"ruby", "rubies"},
        {"key", "keys"},
        {"box", "boxes"},
        {"clothes", "clothes"},
        {"thief", "thieves"},
        {"child", "children"},
        {"brush", "brushes"},
        {"gold coin", "gold coins"},
        {"broken copper ringmail", "broken copper ringmails"},
        {"Working (50)", "Workings (50)"},
        {"glass", "glasses"},
        {"Shaman", "Shaman"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(c[1], str(gram_makeplural(c[0]))) << c[0];
        // The same word goes through the BUF overload as well, which must agree with the char
        // pointer one.
        BUF b;
        b.strcpy(c[0]);
        EXPECT_EQ(c[1], str(gram_makeplural(b))) << c[0];
    }
    // The name test judges the head noun and not the last word: "iron" is the same in both
    // phrases.
    EXPECT_TRUE(gram_isnameplural("ingots of iron"));
    EXPECT_FALSE(gram_isnameplural("ingot of iron"));
    // A double 's' at the end does not make a plural, while "feet" is one without any 's'.
    EXPECT_FALSE(gram_isplural("glass"));
    EXPECT_TRUE(gram_isplural("feet"));
    EXPECT_FALSE(gram_isplural(""));
}

TEST(Grammar, Articles)
{
    // An article carries its own trailing space, so it can be put straight before the noun, and no
    // article is "" with no stray space. Sound decides over spelling: "honour" takes "an " but
    // "honey" "a ", "umbrella" "an " but "unicorn" "a ".
    const char *cases[][2] = {
        {"orc", "an "},
        {"sword", "a "},
        {"honour", "an "},
        {"honey", "a "},
        {"umbrella", "an "},
        {"unicorn", "a "},
        {"useful thing", "a "},
        {"eucalyptus tree", "a "},
        {"water", ""},
        {"grass", ""},
        {"pool of mud", ""},
        {"arrows", ""},
        {"you", ""},
        {"Bob", ""},
        {"old Bob", ""},
        {"iron sword", "an "},
        {"", "a "},
        {"u", "a "},
        {"12 arrows", ""},
        {"ingot of iron", "an "},
        {"+2 sword", "a "},
        {"zebra", "a "},
        {"snow-covered ground", ""},
        {"fresh snow", ""},
    };
    for (auto &c : cases)
        EXPECT_STREQ(c[1], gram_getarticle(c[0])) << c[0];

    // The plural test comes before any spelling rule: a head noun ending in a single 's' takes
    // no article, whatever its first letters.
    EXPECT_STREQ("", gram_getarticle("eucalyptus"));
}

TEST(Grammar, Conjugation)
{
    struct CASE
    {
        const char *verb;
        VERB_PERSON person;
        bool past;
        const char *result;
    };
    // The first word alone is conjugated, so "cool down" gives "cools down". A 'y' after a
    // consonant turns to "ies" ("flies"), but after a vowel it stays ("obeys").
    const CASE cases[] = {
        {"hit", VERB_IT, false, "hits"},
        {"crush", VERB_IT, false, "crushes"},
        {"punch", VERB_IT, false, "punches"},
        {"fly", VERB_IT, false, "flies"},
        {"obey", VERB_IT, false, "obeys"},
        {"go", VERB_IT, false, "goes"},
        {"be", VERB_IT, false, "is"},
        {"have", VERB_IT, false, "has"},
        {"miss", VERB_HE, false, "misses"},
        {"cool down", VERB_IT, false, "cools down"},
        {"hit", VERB_YOU, false, "hit"},
        {"be", VERB_YOU, false, "are"},
        {"be", VERB_I, false, "am"},
        {"have", VERB_YOU, false, "have"},
        {"be", VERB_THEY, true, "were"},
        {"be", VERB_IT, true, "was"},
        {"have", VERB_YOU, true, "had"},
        {"kill", VERB_IT, true, "kill"},
        {"be down", VERB_SHE, false, "is down"},
        {"fly", VERB_THEY, false, "fly"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(c.result, str(gram_conjugate(c.verb, c.person, c.past))) << c.verb;
}

TEST(GrammarDeathTest, UnknownPersonStops)
{
    // EXPECT_DEATH runs the call in a child process, so the stop does not end the test run. The
    // cast makes a person the conjugation has no case for.
    EXPECT_DEATH(gram_conjugate("hit", (VERB_PERSON)12, false), "Unhandled VERB!");
    // With "of" straight after the leading space there is no noun to split off. The pattern is
    // matched against the error output, so rewording that condition in the splitter fails this
    // test.
    EXPECT_DEATH(split(" of doom"), "ofclause != tmp");
}

TEST(Grammar, Possessives)
{
    // A final 's' takes the apostrophe alone, and pronouns use their own possessive words. "You"
    // is no pronoun by the case rule above, so it gets "'s" like a name.
    const char *cases[][2] = {
        {"boss", "boss'"}, {"orc", "orc's"}, {"you", "your"},  {"I", "my"}, {"it", "its"},
        {"they", "their"}, {"she", "her"},   {"You", "You's"}, {"", "'s"},
    };
    for (auto &c : cases)
        EXPECT_EQ(c[1], str(gram_makepossessive(c[0]))) << c[0];
}

TEST(Grammar, Capitals)
{
    // Digits, spaces and brackets are passed over until the first letter: "12 orcs" gives "12
    // Orcs" and "(they" gives "(They". The bracket's end starts no sentence, so "slow" stays
    // small.
    const char *cases[][2] = {
        {"you die.  the end", "You die.  The end"},
        {"  hello", "  Hello"},
        {"12 orcs die! (they were) slow? yes", "12 Orcs die! (They were) slow? Yes"},
        {"he said \"go\" now", "He said \"Go\" Now"},
        {"Already fine.", "Already fine."},
        {"", ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(c[1], str(gram_capitalize(c[0]))) << c[0];

    // An unchanged text comes back shared; a changed one never touches the original.
    BUF lower;
    lower.strcpy("the end");
    BUF upper = gram_capitalize(lower);
    EXPECT_EQ("the end", str(lower));
    EXPECT_EQ("The end", str(upper));
    // Null in gives null out. The cast selects the char pointer overload, and str() is left out
    // because it would show null as "".
    EXPECT_EQ(nullptr, gram_capitalize((const char *)nullptr).buffer());
}

TEST(Grammar, CountsAndPlaces)
{
    // For a count of one, the last argument chooses between "an arrow" and the bare "arrow". Zero
    // reads "no" with the plural, and a negative count is plural too.
    EXPECT_EQ("no arrows", str(gram_createcount("arrow", 0, true)));
    EXPECT_EQ("an arrow", str(gram_createcount("arrow", 1, true)));
    EXPECT_EQ("arrow", str(gram_createcount("arrow", 1, false)));
    EXPECT_EQ("12 arrows", str(gram_createcount("arrow", 12, true)));
    EXPECT_EQ("3 ingots of copper", str(gram_createcount("ingot of copper", 3, false)));
    EXPECT_EQ("-2 knives", str(gram_createcount("knife", -2, false)));

    // 11, 12, 13 and 111 take "th" although they end in 1, 2 or 3, while 21 and 101 follow their
    // last digit. The sign does not change the ending: -1 gives "-1st".
    const std::pair<int, const char *> places[] = {
        {1, "1st"},   {2, "2nd"},   {3, "3rd"},     {4, "4th"},     {11, "11th"}, {12, "12th"},
        {13, "13th"}, {21, "21st"}, {101, "101st"}, {111, "111th"}, {0, "0th"},   {-1, "-1st"},
    };
    for (auto &p : places)
        EXPECT_EQ(p.second, str(gram_createplace(p.first))) << p.first;
}
