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

} // namespace

void CONFIG::setDefaults()
{
    myDynamicCoins = true;
    myMusicVolume = 0;
    myMusicEnable = false;
    setMusicFile("");
    myFullScreen = false;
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
    // libtcod's lexer never finishes a file of a single byte; no such file holds the settings.
    char head[2];
    size_t length = std::fread(head, 1, sizeof(head), probe);
    std::fclose(probe);
    if (length == 1)
    {
        std::fprintf(stderr, "The configuration file %s is damaged (too short); using the default settings.\n", path);
        return false;
    }

    TCODParser parser;
    parser.newStructure("coins")->addProperty("dynamic", TCOD_TYPE_BOOL, true);
    TCODParserStruct *music = parser.newStructure("music");
    music->addProperty("enable", TCOD_TYPE_BOOL, true);
    music->addProperty("file", TCOD_TYPE_STRING, true);
    music->addProperty("volume", TCOD_TYPE_INT, true);
    parser.newStructure("screen")->addProperty("full", TCOD_TYPE_BOOL, true);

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
    std::fprintf(fp, "screen\n{\n    full = %s\n}\n\n", boolText(myFullScreen));

    bool ok = std::fflush(fp) == 0;
    ok = (std::fclose(fp) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path) != 0)
        std::remove(temp.c_str());
}
