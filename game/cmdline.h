#pragma once

// The command line of every program of the game: one table-driven parser, so that a new option
// is one more row.  "--name VALUE" and "--name=VALUE" are both accepted.

#include <map>
#include <string>

#include "world/seedstate.h"

struct CMDLINE_OPTION
{
    const char *myName;   // without the leading "--"
    const char *myValue;  // the value's name in the help ("DIR"), or null for a flag
    const char *myHelp;
};

class CMDLINE
{
public:
    // Parses argv[1..] against the table.  False, with why filled in, for an unknown option, a
    // missing value or an argument that is no option.
    bool parse(int argc, char **argv, const CMDLINE_OPTION *options, int count, std::string *why);

    bool has(const char *name) const { return myValues.count(name) != 0; }
    // The value given with an option, or null when it was not given.
    const char *value(const char *name) const;

    // The help text: the usage line, then one line for each option.
    static std::string help(const char *usage, const CMDLINE_OPTION *options, int count);

private:
    std::map<std::string, std::string> myValues;
};

// What the game's own command line asks for.
struct GAME_ARGS
{
    std::string myUserDir;
    std::string myDataDir;
    bool myHasSeed = false;
    SEED mySeed = 0;
    std::string myReplay;
    bool myAccelerated = false;
};

// Parses the game's command line.  Returns -1 when the game should run; otherwise the exit
// status to end with at once (0 after --help or --version, 2 for a refused command line, whose
// reason and the help go to standard error).
int cmdline_parsegame(int argc, char **argv, GAME_ARGS &args);

// The game's version, "1.0.0".
const char *cmdline_version();
