/*
 * Reads the command line into named values, fills GAME_ARGS from them and builds the help from the
 * same table of options. CMDLINE::parse checks the arguments against the table and keeps their
 * text in myValues, where value finds it. cmdline_parsegame returns 2 for a bad command line, 0
 * once help or version is printed, and -1 when the arguments are filled in.
 */
#include "game/cmdline.h"

#include <cstdio>

#ifndef KORBALUND_VERSION
#define KORBALUND_VERSION "0.0.0"
#endif

// Takes "--name value" and "--name=value". It stops at the first bad argument, and what was read
// before it stays in myValues, so the values count only after true. `why` may be null.
bool CMDLINE::parse(int argc, char **argv, const CMDLINE_OPTION *options, int count,
                    std::string *why)
{
    myValues.clear();
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i] ? argv[i] : "";
        // A bare "--" is refused like any plain word, as there are no positional arguments.
        if (arg.compare(0, 2, "--") != 0 || arg.size() == 2) {
            if (why)
                *why = "unexpected argument \"" + arg + "\"";
            return false;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool inlineValue = false;
        size_t eq = name.find('=');
        // The first equals sign splits, so "--user=a=b" gives "a=b". "--user=" gives an empty
        // value, which still counts as given.
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const CMDLINE_OPTION *option = nullptr;
        for (int o = 0; o < count; o++) {
            if (name == options[o].myName)
                option = &options[o];
        }
        if (!option) {
            if (why)
                *why = "unknown option \"--" + name + "\"";
            return false;
        }
        if (!option->myValue) {
            if (inlineValue) {
                if (why)
                    *why = "the option \"--" + name + "\" takes no value";
                return false;
            }
        } else if (!inlineValue) {
            if (i + 1 >= argc) {
                if (why)
                    *why = "the option \"--" + name + "\" needs a value";
                return false;
            }
            // The next argument is taken whole, even if it starts with "--", and stepping over it
            // keeps it from being read as an option.
            value = argv[++i];
        }
        // A flag is stored with empty text, which sets it apart from an absent option, for which
        // value returns null. A repeated option keeps its last value.
        myValues[name] = value;
    }
    return true;
}

// The pointer reaches into myValues and is good until the next parse or the end of this object.
const char *CMDLINE::value(const char *name) const
{
    auto it = myValues.find(name);
    return it == myValues.end() ? nullptr : it->second.c_str();
}

std::string CMDLINE::help(const char *usage, const CMDLINE_OPTION *options, int count)
{
    std::string text = usage;
    text += "\n";
    for (int o = 0; o < count; o++) {
        std::string left = std::string("  --") + options[o].myName;
        if (options[o].myValue)
            left += std::string(" ") + options[o].myValue;
        // "  --user DIR" has 12 characters and gets 10 blanks, so the help texts line up.
        while (left.size() < 22)
            left += ' ';
        text += left + " " + options[o].myHelp + "\n";
    }
    return text;
}

namespace
{
const CMDLINE_OPTION GAME_OPTIONS[] = {
    {"help", nullptr, "show this help and exit"},
    {"version", nullptr, "show the version and exit"},
    {"user", "DIR", "keep the save, settings, hall, chronicles, recordings and villages in DIR"},
    {"data", "DIR", "read the text database and map fragments from DIR"},
    {"seed", "N", "start a new game from seed N"},
    {"replay", "FILE", "play a recorded game back"},
    {"accelerated", nullptr, "draw the window with an accelerated renderer (OpenGL)"},
};
const int NUM_GAME_OPTIONS = sizeof(GAME_OPTIONS) / sizeof(GAME_OPTIONS[0]);

std::string gameHelp()
{
    return CMDLINE::help("Usage: korbalund [OPTION]...\nKorbalund: the smith of a mountain "
                         "village.\n",
                         GAME_OPTIONS, NUM_GAME_OPTIONS);
}

}  // namespace

const char *cmdline_version()
{
    return KORBALUND_VERSION;
}

int cmdline_parsegame(int argc, char **argv, GAME_ARGS &args)
{
    CMDLINE cmd;
    std::string why;
    if (!cmd.parse(argc, argv, GAME_OPTIONS, NUM_GAME_OPTIONS, &why)) {
        std::fprintf(stderr, "korbalund: %s\n%s", why.c_str(), gameHelp().c_str());
        return 2;
    }
    if (cmd.has("help")) {
        std::fputs(gameHelp().c_str(), stdout);
        return 0;
    }
    if (cmd.has("version")) {
        std::printf("korbalund %s\n", cmdline_version());
        return 0;
    }
    // Options not given leave their fields in args as the caller set them; myAccelerated is
    // written either way.
    if (const char *v = cmd.value("user"))
        args.myUserDir = v;
    if (const char *v = cmd.value("data"))
        args.myDataDir = v;
    if (const char *v = cmd.value("replay"))
        args.myReplay = v;
    args.myAccelerated = cmd.has("accelerated");
    if (cmd.has("seed")) {
        if (!seed_read(cmd.value("seed"), args.mySeed, &why)) {
            // The reason is set after "it", so seed_read has to phrase it from the verb on.
            std::fprintf(stderr, "korbalund: bad seed \"%s\" (it %s)\n%s", cmd.value("seed"),
                         why.c_str(), gameHelp().c_str());
            return 2;
        }
        args.myHasSeed = true;
    }
    return -1;
}
