#include "ui/config.h"

#include <libtcod.hpp>

#include <cstdio>
#include <cstring>
#include <string>

CONFIG *glbConfig = nullptr;

namespace
{

// Records the values as the parser meets them.  libtcod's own listener ends the process on the
// first syntax error; this one notes the error so the game can go on with its defaults.
class CONFIG_LISTENER : public ITCODParserListener
{
public:
    bool parserNewStruct(TCODParser *, const TCODParserStruct *, const char *) override { return true; }
    bool parserFlag(TCODParser *, const char *) override { return true; }
    bool parserEndStruct(TCODParser *, const TCODParserStruct *, const char *) override { return true; }

    bool parserProperty(TCODParser *, const char *name, TCOD_value_type_t type, TCOD_value_t value) override
    {
        // Property names arrive without their structure; every name is unique in this file.
        if (type == TCOD_TYPE_BOOL && !std::strcmp(name, "dynamic"))
            myDynamicCoins = value.b, mySeen |= 1;
        else if (type == TCOD_TYPE_BOOL && !std::strcmp(name, "enable"))
            myMusicEnable = value.b, mySeen |= 2;
        else if (type == TCOD_TYPE_STRING && !std::strcmp(name, "file"))
            myMusicFile = value.s ? value.s : "", mySeen |= 4;
        else if (type == TCOD_TYPE_INT && !std::strcmp(name, "volume"))
            myMusicVolume = value.i, mySeen |= 8;
        else if (type == TCOD_TYPE_BOOL && !std::strcmp(name, "full"))
            myFullScreen = value.b, mySeen |= 16;
        else if (type == TCOD_TYPE_INT && !std::strcmp(name, "width"))
            myWindowWidth = value.i;
        else if (type == TCOD_TYPE_INT && !std::strcmp(name, "height"))
            myWindowHeight = value.i;
        return true;
    }

    void error(const char *msg) override
    {
        if (myError.empty())
            myError = msg ? msg : "unknown error";
    }

    std::string myError;
    int mySeen = 0; // one bit for each of the five settings
    bool myDynamicCoins = true;
    bool myMusicEnable = false;
    std::string myMusicFile;
    int myMusicVolume = 0;
    bool myFullScreen = false;
    int myWindowWidth = 0;
    int myWindowHeight = 0;
};

// The structured syntax reads backslash escapes inside quoted strings, so the name is written
// with its quotes and backslashes escaped and without line breaks, to read back as it was.
std::string quoteName(const char *name)
{
    std::string out = "\"";
    for (const char *c = name ? name : ""; *c; c++)
    {
        if (*c == '"' || *c == '\\')
            out += '\\';
        if (*c == '\n' || *c == '\r')
            continue;
        out += *c;
    }
    out += '"';
    return out;
}

const char *boolText(bool value) { return value ? "true" : "false"; }

const size_t MAX_FILE_SIZE = 64 * 1024;
const size_t MAX_LINE_LENGTH = 400;

// libtcod's lexer never finishes reading a file of one byte, it reads past its own buffer
// when a quoted string runs on for more than a few hundred bytes, and bytes beyond plain ASCII
// outside a string can make it write through a null pointer.  The file the game writes has
// short lines and closes every string on its line, so anything else is refused before the parser
// sees it.  Returns why the text is refused, or null.
const char *unsafeForParser(const std::string &text)
{
    if (text.size() == 1)
        return "too short";
    if (text.size() > MAX_FILE_SIZE)
        return "too long";
    size_t lineLength = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); i++)
    {
        unsigned char c = (unsigned char)text[i];
        if (c == '\n')
        {
            if (inString)
                return "a quoted name is not closed on its line";
            lineLength = 0;
            continue;
        }
        if (++lineLength > MAX_LINE_LENGTH)
            return "a line is too long";
        if (c < ' ' && c != '\t' && c != '\r')
            return "it holds control characters";
        // The lexer also trips over bytes beyond plain ASCII in its names and numbers.
        if (!inString && c > '~')
            return "it holds characters outside plain text";
        if (inString && c == '\\')
        {
            if (i + 1 < text.size() && text[i + 1] != '\n')
                i++, lineLength++;
        }
        else if (c == '"')
            inString = !inString;
    }
    if (inString)
        return "a quoted name is not closed on its line";
    return nullptr;
}

} // namespace

void CONFIG::setDefaults()
{
    myDynamicCoins = true;
    myMusicVolume = 0;
    myMusicEnable = false;
    setMusicFile("");
    myFullScreen = false;
    myWindowWidth = 0;
    myWindowHeight = 0;
}

void CONFIG::setMusicFile(const char *name)
{
    myMusicFileText = name ? name : "";
    myMusicFile = myMusicFileText.c_str();
}

bool CONFIG::load(const char *path)
{
    setDefaults();

    std::FILE *probe = std::fopen(path, "rb");
    if (!probe)
        return true;
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), probe)) > 0 && text.size() <= MAX_FILE_SIZE)
        text.append(chunk, got);
    std::fclose(probe);
    const char *damage = unsafeForParser(text);
    if (damage)
    {
        std::fprintf(stderr, "The configuration file %s is damaged (%s); using the default settings.\n",
                     path, damage);
        return false;
    }

    TCODParser parser;
    parser.newStructure("coins")->addProperty("dynamic", TCOD_TYPE_BOOL, true);
    TCODParserStruct *music = parser.newStructure("music");
    music->addProperty("enable", TCOD_TYPE_BOOL, true);
    music->addProperty("file", TCOD_TYPE_STRING, true);
    music->addProperty("volume", TCOD_TYPE_INT, true);
    TCODParserStruct *screen = parser.newStructure("screen");
    screen->addProperty("full", TCOD_TYPE_BOOL, true);
    screen->addProperty("width", TCOD_TYPE_INT, false);
    screen->addProperty("height", TCOD_TYPE_INT, false);

    CONFIG_LISTENER listener;
    parser.run(path, &listener);
    // libtcod checks the mandatory properties only for its own listener.
    if (listener.myError.empty() && listener.mySeen != 31)
        listener.myError = "a setting is missing";
    if (!listener.myError.empty())
    {
        std::fprintf(stderr, "The configuration file %s is damaged (%s); using the default settings.\n",
                     path, listener.myError.c_str());
        return false;
    }

    myDynamicCoins = listener.myDynamicCoins;
    myMusicEnable = listener.myMusicEnable;
    setMusicFile(listener.myMusicFile.c_str());
    myMusicVolume = listener.myMusicVolume;
    myFullScreen = listener.myFullScreen;
    // A window size is kept only when it is one a screen could show.
    if (listener.myWindowWidth > 0 && listener.myWindowHeight > 0 &&
        listener.myWindowWidth <= 16384 && listener.myWindowHeight <= 16384) {
        myWindowWidth = listener.myWindowWidth;
        myWindowHeight = listener.myWindowHeight;
    }
    return true;
}

void CONFIG::save(const char *path)
{
    std::string temp = std::string(path) + ".new";
    std::FILE *fp = std::fopen(temp.c_str(), "w");
    if (!fp)
        return;

    std::fprintf(fp, "coins\n{\n    dynamic = %s\n}\n\n", boolText(myDynamicCoins));
    std::fprintf(fp, "music\n{\n    enable = %s\n    file = %s\n    volume = %d\n}\n\n",
                 boolText(myMusicEnable), quoteName(myMusicFile).c_str(), myMusicVolume);
    std::fprintf(fp, "screen\n{\n    full = %s\n", boolText(myFullScreen));
    if (myWindowWidth > 0 && myWindowHeight > 0)
        std::fprintf(fp, "    width = %d\n    height = %d\n", myWindowWidth, myWindowHeight);
    std::fprintf(fp, "}\n\n");

    bool ok = std::fflush(fp) == 0;
    ok = (std::fclose(fp) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path) != 0)
        std::remove(temp.c_str());
}
