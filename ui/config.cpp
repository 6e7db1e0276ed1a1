#include "ui/config.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fileio.h"
#include "support/number.h"

CONFIG *glbConfig = nullptr;

namespace
{

// Every setting the game writes, with its block and type.  A setting a later change adds joins
// this table; a file holding anything else is refused.
struct CONFIG_SETTING
{
    const char *myBlock;
    const char *myName;
    bool CONFIG::*myBool;  // set for a true/false setting
    int CONFIG::*myInt;    // set for a whole number
    bool myRequired;       // the five settings every file the game writes holds
};

// The music file name is the one quoted setting; it has no member pointer of its own.
const CONFIG_SETTING theSettings[] = {
    // block, name, true/false, whole number, required
    {"coins", "dynamic", &CONFIG::myDynamicCoins, nullptr, true},
    {"music", "enable", &CONFIG::myMusicEnable, nullptr, true},
    {"music", "file", nullptr, nullptr, true},
    {"music", "volume", nullptr, &CONFIG::myMusicVolume, true},
    {"screen", "full", &CONFIG::myFullScreen, nullptr, true},
    {"screen", "width", nullptr, &CONFIG::myWindowWidth, false},
    {"screen", "height", nullptr, &CONFIG::myWindowHeight, false},
    {"screen", "accelerated", &CONFIG::myAccelerated, nullptr, false},
};
const int NUM_SETTINGS = (int)(sizeof(theSettings) / sizeof(theSettings[0]));

// Far more than the few hundred bytes the game writes; a larger file is not a configuration.
const size_t CONFIG_MAXBYTES = 64 * 1024;
// A window size is kept only when it is one a screen could show.
const int CONFIG_MAXWINDOW = 16384;

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// Gives 0 to 15, or -1 for anything else. The '\0' that stands for the end of the text is no digit
// either, so an escape cut short fails by itself.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the structured syntax token by token.  Each read returns false with myError set on the
// first fault, naming the line it is on.
class CONFIG_READER
{
public:
    explicit CONFIG_READER(const std::string &text) : myText(text) {}

    // Skips blanks, line ends and comments; false only for a comment left open.
    bool skipSpace()
    {
        while (myPos < myText.size()) {
            char c = myText[myPos];
            if (c == '\n')
                myLine++, myPos++;
            else if (c == ' ' || c == '\t' || c == '\r')
                myPos++;
            else if (c == '/' && next() == '/') {
                while (myPos < myText.size() && myText[myPos] != '\n')
                    myPos++;
            } else if (c == '/' && next() == '*') {
                size_t end = myText.find("*/", myPos + 2);
                if (end == std::string::npos)
                    return fail("a comment is not closed");
                for (size_t i = myPos; i < end; i++)
                    myLine += myText[i] == '\n';
                myPos = end + 2;
            } else
                return true;
        }
        return true;
    }

    bool atEnd() const { return myPos >= myText.size(); }
    // The '\0' given at the end matches no symbol, digit or name start, so tests on it fail there
    // without a bounds check.
    char peek() const { return atEnd() ? '\0' : myText[myPos]; }

    bool name(std::string &out)
    {
        if (!isNameStart(peek()))
            return unexpected("a name");
        size_t start = myPos;
        while (myPos < myText.size() && isNameChar(myText[myPos]))
            myPos++;
        out = myText.substr(start, myPos - start);
        return true;
    }

    // Made for the three symbols of the syntax: a character other than '{' and '=' is named as "}"
    // in the message.
    bool symbol(char c)
    {
        if (peek() != c)
            return unexpected(c == '{' ? "\"{\"" : c == '=' ? "\"=\"" : "\"}\"");
        myPos++;
        return true;
    }

    bool boolean(bool &out)
    {
        std::string word;
        if (isNameStart(peek()))
            name(word);
        if (word == "true" || word == "false") {
            out = word == "true";
            return true;
        }
        return fail("a setting that is true or false has another value");
    }

    bool number(int &out)
    {
        // The whole word is the number: "5x" or "1.5" is no whole number.
        size_t end = myPos;
        while (end < myText.size() &&
               (isNameChar(myText[end]) || myText[end] == '-' || myText[end] == '.'))
            end++;
        NUMBER_NAMES read =
            num_read(std::string_view(myText).substr(myPos, end - myPos), INT_MIN, INT_MAX, out);
        if (read == NUMBER_TOOSMALL || read == NUMBER_TOOLARGE)
            return fail("a number is too large");
        if (read != NUMBER_OK)
            return fail("a whole number has another value");
        myPos = end;
        return true;
    }

    // A quoted name with the escapes save() writes; it must close on its own line.
    bool quoted(std::string &out)
    {
        if (peek() != '"')
            return fail("a name is not quoted");
        myPos++;
        out.clear();
        for (;;) {
            if (atEnd() || peek() == '\n')
                return fail("a quoted name is not closed on its line");
            unsigned char c = (unsigned char)myText[myPos++];
            if (c == '"')
                return true;
            if ((c < ' ' && c != '\t') || c == 0x7f)
                return fail("a quoted name holds control characters");
            if (c != '\\') {
                out += (char)c;
                continue;
            }
            char e = peek();
            myPos++;
            switch (e) {
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                int high = hexValue(peek());
                int low =
                    high < 0 ? -1 : hexValue(myPos + 1 < myText.size() ? myText[myPos + 1] : '\0');
                if (low < 0 || high * 16 + low == 0)
                    return fail("a quoted name holds an unknown escape");
                out += (char)(high * 16 + low);
                myPos += 2;
                break;
            }
            default: myPos--; return fail("a quoted name holds an unknown escape");
            }
        }
    }

    bool fail(const std::string &why)
    {
        // The first fault wins. After an unclosed comment inside a block, parse() still tries to
        // read the closing brace, and that second failure must not hide the cause.
        if (myError.empty())
            myError = "line " + std::to_string(myLine) + ": " + why;
        return false;
    }

    const std::string &error() const { return myError; }

private:
    char next() const { return myPos + 1 < myText.size() ? myText[myPos + 1] : '\0'; }

    bool unexpected(const char *wanted)
    {
        if (atEnd())
            return fail(std::string("the file ends where ") + wanted + " belongs");
        return fail(std::string("expected ") + wanted);
    }

    // Held by reference, so the text must outlive the reader.
    const std::string &myText;
    size_t myPos = 0;
    int myLine = 1;
    std::string myError;
};

// The quoted form of a name that reads back as it was: quotes, backslashes and control
// characters are escaped, line breaks included.
std::string quoteName(const char *name)
{
    std::string out = "\"";
    for (const char *c = name ? name : ""; *c; c++) {
        unsigned char u = (unsigned char)*c;
        if (*c == '"' || *c == '\\')
            out += '\\', out += *c;
        else if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else if (*c == '\t')
            out += "\\t";
        else if (u < ' ' || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", u);
            out += hex;
        } else
            out += *c;
    }
    out += '"';
    return out;
}

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

void CONFIG::setDefaults()
{
    myDynamicCoins = true;
    myMusicVolume = 0;
    myMusicEnable = false;
    setMusicFile("");
    myFullScreen = false;
    myWindowWidth = 0;
    myWindowHeight = 0;
    myAccelerated = false;
}

// Keeps a copy in myMusicFileText and points myMusicFile at it. Change the name through here: the
// pointer goes stale as soon as the string is altered by itself.
void CONFIG::setMusicFile(const char *name)
{
    myMusicFileText = name ? name : "";
    myMusicFile = myMusicFileText.c_str();
}

const char *CONFIG::parse(const std::string &text)
{
    setDefaults();
    CONFIG_READER reader(text);
    CONFIG read;
    read.setDefaults();
    bool seen[NUM_SETTINGS] = {};
    bool ok = true;

    while (ok && reader.skipSpace() && !reader.atEnd()) {
        std::string block;
        ok = reader.name(block) && reader.skipSpace() && reader.symbol('{');
        bool known = false;
        for (int i = 0; i < NUM_SETTINGS; i++)
            known = known || block == theSettings[i].myBlock;
        if (ok && !known)
            ok = reader.fail("unknown block \"" + block + "\"");
        while (ok && reader.skipSpace() && reader.peek() != '}') {
            std::string name;
            if (!reader.name(name) || !reader.skipSpace() || !reader.symbol('=') ||
                !reader.skipSpace()) {
                ok = false;
                break;
            }
            int idx = 0;
            while (idx < NUM_SETTINGS &&
                   (block != theSettings[idx].myBlock || name != theSettings[idx].myName))
                idx++;
            if (idx == NUM_SETTINGS)
                ok = reader.fail("unknown setting \"" + block + "." + name + "\"");
            else if (seen[idx])
                ok = reader.fail("\"" + block + "." + name + "\" is given twice");
            else if (theSettings[idx].myBool)
                ok = reader.boolean(read.*theSettings[idx].myBool);
            else if (theSettings[idx].myInt)
                ok = reader.number(read.*theSettings[idx].myInt);
            else {
                std::string value;
                ok = reader.quoted(value);
                read.setMusicFile(value.c_str());
            }
            if (ok)
                seen[idx] = true;
        }
        ok = ok && reader.symbol('}');
    }
    if (ok && !reader.error().empty())
        ok = false;
    if (!ok) {
        myParseError = reader.error();
        return myParseError.c_str();
    }
    for (int i = 0; i < NUM_SETTINGS; i++) {
        if (theSettings[i].myRequired && !seen[i]) {
            myParseError = std::string("the setting \"") + theSettings[i].myBlock + "." +
                           theSettings[i].myName + "\" is missing";
            return myParseError.c_str();
        }
    }

    myDynamicCoins = read.myDynamicCoins;
    myMusicEnable = read.myMusicEnable;
    setMusicFile(read.myMusicFile);
    myMusicVolume = read.myMusicVolume;
    myFullScreen = read.myFullScreen;
    myAccelerated = read.myAccelerated;
    if (read.myWindowWidth > 0 && read.myWindowHeight > 0 &&
        read.myWindowWidth <= CONFIG_MAXWINDOW && read.myWindowHeight <= CONFIG_MAXWINDOW) {
        myWindowWidth = read.myWindowWidth;
        myWindowHeight = read.myWindowHeight;
    }
    return nullptr;
}

bool CONFIG::load(const char *path)
{
    setDefaults();
    myKeepDamaged = false;
    myNotice.clear();
    // Settings that could never be written are better known at the start than lost at the end.
    std::string target, refused;
    if (!fileio_writetarget(path, target, &refused))
        myNotice = "Your settings will not be kept: " + refused +
                   ", and the game does not write through it.";
    if (!fileio_exists(path))
        return true;

    // The bytes are read once, and those same bytes are parsed.
    std::string text, why;
    const char *damage = nullptr;
    if (!fileio_readall(path, text, CONFIG_MAXBYTES, &why)) {
        if (errno == ENOENT)
            return true;
        if (errno != EFBIG) {
            std::fprintf(
                stderr,
                "The configuration file %s cannot be read (%s); using the default settings.\n",
                path, why.c_str());
            return false;
        }
        damage = "it is far too large";
    } else
        damage = parse(text);
    if (damage) {
        setDefaults();
        // A file behind a link the game will not write through is left as it is.
        if (!refused.empty()) {
            std::fprintf(stderr,
                         "The configuration file %s is damaged (%s); using the default settings.\n",
                         path, damage);
            return false;
        }
        const std::string kept = fileio_damagedpath(path, 0);
        std::fprintf(stderr,
                     "The configuration file %s is damaged (%s); using the default settings "
                     "and keeping it as %s.\n",
                     path, damage, kept.c_str());
        myNotice =
            std::string("Your settings file ") + path + " is damaged (" + damage +
            "), so the game plays with the default settings.  When it ends, the file is kept as " +
            kept + ".";
        myKeepDamaged = true;
        return false;
    }
    return true;
}

std::string CONFIG::takeNotice()
{
    std::string notice;
    notice.swap(myNotice);
    return notice;
}

std::string CONFIG::text() const
{
    std::string out;
    out += "coins\n{\n    dynamic = " + std::string(boolText(myDynamicCoins)) + "\n}\n\n";
    out += "music\n{\n    enable = " + std::string(boolText(myMusicEnable)) + "\n";
    out += "    file = " + quoteName(myMusicFile) + "\n";
    out += "    volume = " + std::to_string(myMusicVolume) + "\n}\n\n";
    out += "screen\n{\n    full = " + std::string(boolText(myFullScreen)) + "\n";
    if (myWindowWidth > 0 && myWindowHeight > 0) {
        out += "    width = " + std::to_string(myWindowWidth) + "\n";
        out += "    height = " + std::to_string(myWindowHeight) + "\n";
    }
    // Earlier games refuse a setting they do not know, so this one is written only when asked.
    if (myAccelerated)
        out += "    accelerated = true\n";
    out += "}\n\n";
    return out;
}

bool CONFIG::save(const char *path)
{
    // A configuration kept behind a symlink (in a dotfiles folder, say) is written where the
    // link points, and the link stays; but only through a link the player may trust.
    std::string target, refused;
    if (!fileio_writetarget(path, target, &refused)) {
        std::fprintf(stderr,
                     "The settings are not written: %s, and the game does not write through it.\n",
                     refused.c_str());
        return false;
    }

    unsigned mode = 0644;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        // Not ours to replace: a file the player made read-only, or a device, pipe or folder.
        if (!S_ISREG(st.st_mode))
            return true;
        if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || access(target.c_str(), W_OK) != 0)
            return true;
        mode = st.st_mode & 07777;
    }
    if (myKeepDamaged && fileio_exists(path)) {
        // Kept in the game's own folder, as every damaged file is: a link moves aside as the
        // link, and the file it points to stays as it was.
        std::string kept, why;
        if (!fileio_keepdamaged(path, &kept, &why)) {
            std::fprintf(stderr,
                         "Could not keep the damaged configuration file %s aside (%s); "
                         "it is left as it was.\n",
                         path, why.c_str());
            return false;
        }
        target = path;
    }
    myKeepDamaged = false;

    std::string why;
    if (!fileio_writeatomic(target.c_str(), text(), &why, mode)) {
        std::fprintf(stderr, "Could not write the configuration file %s (%s).\n", target.c_str(),
                     why.c_str());
        return false;
    }
    return true;
}
