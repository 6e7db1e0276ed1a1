/*
 * Builds English message text from names and verbs by spelling rules and short word lists. The
 * pronoun tables share the VERB_PERSON order, so a person is used directly as the index. The noun
 * functions split a SCRATCH copy of the phrase with gram_extractofclause and judge its head noun;
 * gram_makeplural then joins the pieces again with blanks. gram_createcount builds on the plural
 * and article functions, so a change to their rules shows up in counted names too. Endings are
 * matched in lower case and a capital marks a proper name, so gram_capitalize belongs last, on the
 * finished text.
 */
#include "support/grammar.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "support/check.h"

// clang-format off
const char *const glb_pronoun[NUM_VERB_PERSONS] = {
    "I", "you", "he", "she", "it", "we", "you", "they", "they", "they",
};
// clang-format on

// clang-format off
const char *const glb_accusative[NUM_VERB_PERSONS] = {
    "me", "you", "him", "her", "it", "us", "you", "them", "them", "them",
};
// clang-format on

// clang-format off
const char *const glb_possessive[NUM_VERB_PERSONS] = {
    "my", "your", "his", "her", "its", "our", "your", "their", "their", "their",
};
// clang-format on

// clang-format off
const char *const glb_ownership[NUM_VERB_PERSONS] = {
    "mine", "yours", "his", "hers", "its", "ours", "yours", "theirs", "theirs", "theirs",
};
// clang-format on

// clang-format off
const char *const glb_reflexive[NUM_VERB_PERSONS] = {
    "myself",    "yourself",   "himself",    "herself",    "itself",
    "ourselves", "yourselves", "themselves", "themselves", "themselves",
};
// clang-format on

const char *const glb_verbBE[2 * NUM_VERB_PERSONS] = {
    "am",  "are",  "is",  "is",  "is",  "are",  "are",  "are",  "are",  "are",
    "was", "were", "was", "was", "was", "were", "were", "were", "were", "were",
};

namespace
{

// NUM_VERB_PERSONS is the size of the tables and no person, so it is refused like any other index
// outside them.
bool isPerson(VERB_PERSON person)
{
    return person >= 0 && person < NUM_VERB_PERSONS;
}

// Bytes of 128 and above are never letters or white space here, whatever the locale.
bool isAsciiSpace(char c)
{
    // A plain char may be signed, and std::isspace is undefined for negative values other than
    // EOF, hence the cast before the test.
    unsigned char u = (unsigned char)c;
    return u < 128 && std::isspace(u);
}

bool isAsciiAlpha(char c)
{
    unsigned char u = (unsigned char)c;
    return u < 128 && std::isalpha(u);
}

bool isAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool endsWith(const char *s, const char *tail)
{
    size_t ls = std::strlen(s);
    size_t lt = std::strlen(tail);
    // The length test comes first so that s + ls - lt cannot point before the start of s. A tail
    // as long as the word matches too: "man" ends with "man".
    return ls >= lt && std::strcmp(s + ls - lt, tail) == 0;
}

// Words that take "es" in the plural and in the third person.
bool takesES(const char *s)
{
    return endsWith(s, "s") || endsWith(s, "sh") || endsWith(s, "ch") || endsWith(s, "o") ||
           endsWith(s, "x") || endsWith(s, "z");
}

// Ends in 'y' after a letter that is not a vowel: the 'y' becomes "ies".
bool takesIES(const char *s)
{
    size_t len = std::strlen(s);
    // The length test guards s[len - 2]. "ruby" has 'b' before the 'y' and gives "rubies"; "key"
    // has a vowel there and takes a plain "s".
    return len >= 2 && s[len - 1] == 'y' && !gram_isvowel(s[len - 2]);
}

// A private, C-allocated copy of a phrase for splitting in place.
struct SCRATCH
{
    // strdup pairs with the free in the destructor, and null text becomes an empty phrase. Copying
    // is deleted because two owners would free the same block twice.
    explicit SCRATCH(const char *text) : myText(::strdup(text ? text : "")) {}
    ~SCRATCH() { std::free(myText); }
    SCRATCH(const SCRATCH &) = delete;
    SCRATCH &operator=(const SCRATCH &) = delete;

    // gram_extractofclause hands out pointers into this block, so prefix, noun and suffix are good
    // only while the SCRATCH lives.
    char *myText;
};

// text must not be null; callers in this file put "" in its place first.
BUF copyOf(const char *text)
{
    BUF result;
    result.strcpy(text);
    return result;
}

}  // namespace

const char *gram_getpronoun(VERB_PERSON person)
{
    KB_ASSERT(isPerson(person));
    return glb_pronoun[person];
}

const char *gram_getaccusative(VERB_PERSON person)
{
    KB_ASSERT(isPerson(person));
    return glb_accusative[person];
}

const char *gram_getpossessive(VERB_PERSON person)
{
    KB_ASSERT(isPerson(person));
    return glb_possessive[person];
}

const char *gram_getownership(VERB_PERSON person)
{
    KB_ASSERT(isPerson(person));
    return glb_ownership[person];
}

const char *gram_getreflexive(VERB_PERSON person)
{
    KB_ASSERT(isPerson(person));
    return glb_reflexive[person];
}

bool gram_isvowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

bool gram_isendsentence(char c)
{
    return c == '!' || c == '"' || c == '.' || c == '?';
}

bool gram_ispronoun(const char *s)
{
    static const char *const pronouns[] = {"I", "you", "he", "she", "it", "they", "we"};
    if (!s)
        return false;
    for (const char *p : pronouns) {
        if (std::strcmp(s, p) == 0)
            return true;
    }
    return false;
}

// The three results point into phrase itself, with the blanks between them overwritten by zero
// bytes. noun is set on both paths, though it may be empty. "iron key to Hell" gives "iron", "key"
// and "to Hell".
void gram_extractofclause(char *phrase, char *&prefix, char *&noun, char *&suffix)
{
    char *tmp = phrase;
    // The searches run in order of preference, not of position: an " of " late in the phrase wins
    // over an earlier " to ".
    char *ofclause = std::strstr(phrase, " of ");
    if (!ofclause)
        ofclause = std::strstr(phrase, " to ");
    if (!ofclause)
        ofclause = std::strstr(phrase, " named ");

    prefix = nullptr;
    suffix = nullptr;

    if (ofclause) {
        // The clause needs a noun in front of it, so a phrase may not open with one.
        KB_ASSERT(ofclause != tmp);
        *ofclause = '\0';
        // Skipping only the blank keeps the "of" in the suffix, so joining the pieces with single
        // blanks gives the phrase back.
        suffix = ofclause + 1;
        char *blank = ofclause - 1;
        while (blank >= phrase && *blank != ' ')
            blank--;
        if (blank >= phrase) {
            *blank = '\0';
            noun = blank + 1;
            prefix = phrase;
        } else {
            noun = phrase;
        }
        return;
    }

    // Without a clause, walk back over trailing non-letters; cut ends up at the leftmost blank
    // among them. "sword (3)" is cut at index 5 into "sword" and "(3)", while "sword3" has no
    // blank there and stays whole.
    int len = (int)std::strlen(phrase);
    int last = len - 1;
    int cut = -1;
    while (last >= 0 && !isAsciiAlpha(phrase[last])) {
        if (phrase[last] == ' ')
            cut = last;
        last--;
    }
    if (cut >= 0) {
        phrase[cut] = '\0';
        suffix = phrase + cut + 1;
    }

    // last is -1 when the phrase holds no letters; the start > 0 tests then leave noun at the
    // beginning of phrase.
    int start = last;
    while (start > 0 && phrase[start - 1] != ' ')
        start--;
    if (start > 0) {
        phrase[start - 1] = '\0';
        noun = phrase + start;
        prefix = phrase;
    } else {
        noun = phrase;
    }
}

bool gram_isplural(const char *word)
{
    if (!word)
        return false;
    size_t len = std::strlen(word);
    if (len == 0)
        return false;
    // A final 's' means plural unless it is doubled: "arrows" is plural, "cutlass" is not.
    if (word[len - 1] == 's')
        return !(len >= 2 && word[len - 2] == 's');
    if (endsWith(word, "men"))
        return true;
    // "Shaman" is listed so that no rule ever treats it as a "man" to be made "men".
    return std::strcmp(word, "oxen") == 0 || std::strcmp(word, "children") == 0 ||
           std::strcmp(word, "feet") == 0 || std::strcmp(word, "Shaman") == 0;
}

// Only the head noun counts, so "pair of boots" is judged by "pair" and is not plural.
bool gram_isnameplural(const char *phrase)
{
    SCRATCH copy(phrase);
    char *prefix, *noun, *suffix;
    gram_extractofclause(copy.myText, prefix, noun, suffix);
    return gram_isplural(noun);
}

// A phrase whose head noun is already plural comes back unchanged, so making a plural twice does
// no harm.
BUF gram_makeplural(BUF phrase)
{
    SCRATCH copy(phrase.buffer());
    char *prefix, *noun, *suffix;
    gram_extractofclause(copy.myText, prefix, noun, suffix);
    if (gram_isplural(noun))
        return phrase;

    size_t len = std::strlen(noun);
    BUF plural;
    plural.strcpy(prefix ? prefix : "");
    if (prefix)
        plural.strcat(" ");

    // The branches run from special endings to the general rule, and the first match wins. "mouse"
    // loses four letters and gains "ice"; "house" is kept out and falls through to "houses".
    if (endsWith(noun, "ouse") && !endsWith(noun, "house")) {
        noun[len - 4] = '\0';
        plural.strcat(noun);
        plural.strcat("ice");
    } else if (endsWith(noun, "child")) {
        plural.strcat(noun);
        plural.strcat("ren");
    } else if (endsWith(noun, "man")) {
        noun[len - 3] = '\0';
        plural.strcat(noun);
        plural.strcat("men");
    } else if (endsWith(noun, "ife")) {
        // "knife" drops "fe" before "ves" and gives "knives"; the next branch drops just the 'f',
        // so "thief" gives "thieves".
        noun[len - 2] = '\0';
        plural.strcat(noun);
        plural.strcat("ves");
    } else if (endsWith(noun, "ief")) {
        noun[len - 1] = '\0';
        plural.strcat(noun);
        plural.strcat("ves");
    } else if (std::strcmp(noun, "ox") == 0) {
        // This must stay ahead of takesES, whose 'x' rule would make "oxes".
        plural.strcat("oxen");
    } else if (takesES(noun)) {
        plural.strcat(noun);
        plural.strcat("es");
    } else if (takesIES(noun)) {
        noun[len - 1] = '\0';
        plural.strcat(noun);
        plural.strcat("ies");
    } else {
        plural.strcat(noun);
        plural.strcat("s");
    }

    if (suffix) {
        plural.strcat(" ");
        plural.strcat(suffix);
    }
    return plural;
}

BUF gram_makeplural(const char *phrase)
{
    return gram_makeplural(copyOf(phrase ? phrase : ""));
}

// The result carries its own trailing blank, so it can be put straight before the phrase. Tests
// that leave the article out come first; after them only the opening letters of the phrase matter.
const char *gram_getarticle(const char *phrase)
{
    if (!phrase)
        phrase = "";

    SCRATCH copy(phrase);
    char *prefix, *noun, *suffix;
    gram_extractofclause(copy.myText, prefix, noun, suffix);

    if (gram_isplural(noun) || gram_ispronoun(phrase))
        return "";

    // The last word of the whole phrase is compared here, any clause included, not the head noun.
    const char *lastword = std::strrchr(phrase, ' ');
    lastword = lastword ? lastword + 1 : phrase;
    static const char *const massNouns[] = {"water", "ice", "grass", "mud", "ground", "snow"};
    for (const char *mass : massNouns) {
        if (std::strcmp(lastword, mass) == 0)
            return "";
    }

    // A capital on any word before the head noun, or on the noun itself, marks a proper name.
    if (isAsciiUpper(noun[0]))
        return "";
    if (prefix) {
        for (const char *p = prefix; *p; p++) {
            if ((p == prefix || p[-1] == ' ') && isAsciiUpper(*p))
                return "";
        }
    }

    // No vowel comes after 'u', so later letters take "a ", as do digits, signs and an empty
    // phrase.
    char c = phrase[0];
    if (c < 'a' || c > 'u')
        return "a ";
    if (gram_isvowel(c)) {
        if (std::strncmp(phrase, "euc", 3) == 0)
            return "a ";
        if (c != 'u')
            return "an ";
        // A lone "u" must return here, since phrase[2] would lie beyond its terminating zero.
        if (phrase[1] == '\0')
            return "a ";
        // A vowel in second or third place stands for the "you" sound: "unicorn" has 'i' third and
        // takes "a ", "ugly" has none and takes "an ".
        if (gram_isvowel(phrase[1]) || gram_isvowel(phrase[2]))
            return "a ";
        return "an ";
    }
    if (c == 'h')
        return std::strncmp(phrase, "hono", 4) == 0 ? "an " : "a ";
    return "a ";
}

BUF gram_conjugate(const char *verb, VERB_PERSON person, bool past)
{
    if (!verb)
        verb = "";

    // Only the first word is conjugated, by a call on a copy cut at the blank; the rest is added
    // back with its blank, so "pick up" gives "picks up".
    const char *blank = std::strchr(verb, ' ');
    if (blank) {
        SCRATCH first(verb);
        first.myText[blank - verb] = '\0';
        BUF result = gram_conjugate(first.myText, person, past);
        result.strcat(blank);
        return result;
    }

    if (!isPerson(person))
        KB_ASSERT(!"Unhandled VERB!");

    BUF result;
    if (std::strcmp(verb, "be") == 0) {
        // The past forms begin at index 10: the past for VERB_HE is entry 12, "was".
        result.reference(glb_verbBE[(past ? 10 : 0) + person]);
        return result;
    }
    if (std::strcmp(verb, "have") == 0) {
        if (past)
            result.reference("had");
        else if (person == VERB_HE || person == VERB_SHE || person == VERB_IT)
            result.reference("has");
        else
            result.reference("have");
        return result;
    }

    result.strcpy(verb);
    if (past)
        return result;

    if (person == VERB_HE || person == VERB_SHE || person == VERB_IT) {
        if (takesES(verb)) {
            result.strcat("es");
        } else if (takesIES(verb)) {
            // The 'y' goes before "ies" is added: "try" becomes "tr", then "tries".
            result.truncate(result.strlen() - 1);
            result.strcat("ies");
        } else {
            result.strcat("s");
        }
    }
    return result;
}

BUF gram_makepossessive(BUF name)
{
    static const char *const pronouns[][2] = {
        {"I", "my"},    {"you", "your"}, {"it", "its"},     {"he", "his"},
        {"she", "her"}, {"we", "our"},   {"they", "their"},
    };
    const char *text = name.buffer() ? name.buffer() : "";
    for (const auto &pair : pronouns) {
        if (std::strcmp(text, pair[0]) == 0)
            return copyOf(pair[1]);
    }
    // A name ending in 's' takes the bare apostrophe: "rats" gives "rats'", "orc" gives "orc's".
    BUF result = copyOf(text);
    result.strcat(name.lastchar(0) == 's' ? "'" : "'s");
    return result;
}

BUF gram_makepossessive(const char *name)
{
    return gram_makepossessive(copyOf(name ? name : ""));
}

BUF gram_capitalize(BUF text)
{
    BUF result = text;
    const char *s = text.buffer();
    if (!s)
        return result;

    // Only a letter uses up the pending capital; blanks, digits and brackets leave it waiting, so
    // "3 rats" becomes "3 Rats".
    bool capital = true;
    bool copied = false;
    for (int i = 0; s[i]; i++) {
        char c = s[i];
        if (isAsciiSpace(c))
            continue;
        if (isAsciiAlpha(c)) {
            if (capital && c >= 'a' && c <= 'z') {
                if (!copied) {
                    // Done once, before the first write, because result may still share its
                    // letters with text or with the caller's string.
                    result.uniquify();
                    copied = true;
                }
                result.evildata()[i] = (char)(c - 'a' + 'A');
            }
            capital = false;
        } else if (gram_isendsentence(c)) {
            capital = true;
        }
    }
    return result;
}

BUF gram_capitalize(const char *text)
{
    BUF buf;
    buf.reference(text);
    return gram_capitalize(buf);
}

BUF gram_createcount(BUF noun, int count, bool article)
{
    BUF result;
    const char *text = noun.buffer() ? noun.buffer() : "";
    // Only a count of 1 looks at article; 0 and negative counts take the plural.
    if (count == 1) {
        if (!article)
            return noun;
        result.strcpy(gram_getarticle(text));
        result.strcat(text);
        return result;
    }
    BUF plural = gram_makeplural(noun);
    const char *ptext = plural.buffer() ? plural.buffer() : "";
    if (count == 0)
        result.sprintf("no %s", ptext);
    else
        result.sprintf("%d %s", count, ptext);
    return result;
}

BUF gram_createcount(const char *noun, int count, bool article)
{
    return gram_createcount(copyOf(noun ? noun : ""), count, article);
}

BUF gram_createplace(int n)
{
    // The remainder is taken before the sign is turned, since negating the lowest int would
    // overflow. 112 leaves 12, whose tens digit 1 keeps "th"; 122 leaves 22 and gets "nd".
    int digits = n < 0 ? -(n % 100) : n % 100;
    const char *ending = "th";
    if (digits / 10 != 1) {
        switch (digits % 10) {
        case 1: ending = "st"; break;
        case 2: ending = "nd"; break;
        case 3: ending = "rd"; break;
        default: break;
        }
    }
    BUF result;
    result.sprintf("%d%s", n, ending);
    return result;
}
