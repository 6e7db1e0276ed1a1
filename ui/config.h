#pragma once

#include <string>

// The player's settings, kept in "../korbalund.cfg" in libtcod's structured syntax: blocks
// "coins", "music" and "screen" holding "name = value" settings, in any order, with // and
// /* */ comments.  The music settings are only carried through: nothing in the game plays music.
struct CONFIG
{
    CONFIG() {}
    ~CONFIG() {}

    // Fills every field.  A missing file gives the defaults quietly; a damaged one (or one that
    // is not a regular file) gives the defaults and one line on standard error.  Returns false
    // only for the damaged file.
    bool load(const char *path);

    // What the player should be told in the window about the file load() read (a damaged file,
    // or one the game will not write through), once; empty when there is nothing.
    std::string takeNotice();

    // Reads the settings from the bytes of a configuration file.  Accepts only the settings the
    // game writes, each of its type; anything else refuses the whole text.  Returns null when
    // the text was accepted, otherwise why not; every field then holds its default.
    const char *parse(const std::string &text);

    // The file's text as save() writes it.
    std::string text() const;

    // Writes the settings through a fresh temporary, so a failed write leaves the old file as it
    // was.  A file the player made read-only, or something that is not a regular file, is left
    // untouched; a damaged file read at start is first kept aside in the game's folder by the
    // one rule for damaged files (".damaged", ".damaged.1" ...).  A symlink is written through
    // only when the player may trust it (fileio_writetarget); any other is refused with a
    // message.  Returns false when the file was to be written and could not be.
    bool save(const char *path);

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
    // The window draws with an accelerated renderer ("screen.accelerated = true", set by hand).
    // Written only when set: a file without it is what earlier games write and read.
    bool myAccelerated;

private:
    void setMusicFile(const char *name);

    std::string myMusicFileText;
    std::string myParseError;
    std::string myNotice;
    // The file read by load() was damaged and is still to be kept aside.
    bool myKeepDamaged = false;
};

extern CONFIG *glbConfig;
