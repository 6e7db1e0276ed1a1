#pragma once

#include <string>

// The player's settings, kept in "../korbalund.cfg" in libtcod's structured syntax.  The music
// settings are only carried through: nothing in the game plays music.
struct CONFIG
{
    CONFIG() {}
    ~CONFIG() {}

    // Fills every field.  A missing file gives the defaults quietly; a malformed one gives the
    // defaults and a message on standard error.  Returns false only for the malformed file.
    bool load(const char *path);

    // Writes the five settings.  The old file is replaced only once the new one is complete, so a
    // failed write leaves it as it was.
    void save(const char *path);

    // Sets the values a player gets without a configuration file.
    void setDefaults();

    bool myDynamicCoins;
    int myMusicVolume;
    bool myMusicEnable;
    const char *myMusicFile;
    bool myFullScreen;
    // The window size the player chose last ("screen.width", "screen.height"); 0 when none was
    // chosen.  Files without them read as before.
    int myWindowWidth;
    int myWindowHeight;

private:
    void setMusicFile(const char *name);

    std::string myMusicFileText;
};

extern CONFIG *glbConfig;
