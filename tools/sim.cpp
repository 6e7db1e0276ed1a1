// korbalund-sim: plays a game with no window.  The real engine thread runs the world while a
// scripted smith posts commands as the screen would; at the end one line tells how the game
// went.  Like the game, it reads "../rooms" and "../text.txt", so run it from a folder beside
// them (for example the build's "run" folder).

#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/autoplay.h"
#include "game/chronicle.h"
#include "game/cmdline.h"
#include "game/recording.h"
#include "game/replayer.h"
#include "support/hash64.h"
#include "support/number.h"
#include "support/signals.h"
#include "support/text.h"
#include "world/fragment.h"
#include "world/fragmentset.h"
#include "world/map.h"
#include "world/savefiles.h"
#include "world/seedstate.h"
#include "world/simulator.h"
#include "world/speed.h"

namespace
{

// The options of korbalund-sim; "-t" and the other short forms are kept for old scripts.
const CMDLINE_OPTION SIM_OPTIONS[] = {
    {"turns", "N", "play until game turn N (default 5000)"},
    {"type", "T", "game type: normal, long, difficult or 0..2 (default normal)"},
    {"seed", "S", "the game's seed (default: drawn from the clock)"},
    {"idle", nullptr, "the smith only answers adventurers and never leaves"},
    {"progress", nullptr, "a progress line on standard error every 1000 turns"},
    {"stay", nullptr,
     "at the last turn wait for SIGTERM, SIGINT or SIGHUP before ending (unless "
     "the game is over)"},
    {"save", nullptr,
     "save the world to \"korbalund.sav\" at the end (also when stopped by "
     "SIGTERM, SIGINT or SIGHUP)"},
    {"load", nullptr, "continue the saved game in \"korbalund.sav\""},
    {"record", "FILE", "write the game's recording to FILE"},
    {"chronicle", "FILE", "write the game's chronicle to FILE at the end (also with --replay)"},
    {"replay", "FILE", "replay a recording and tell whether it is the same game"},
    {"hash", nullptr, "print the world's hash at the end (also with --replay)"},
    {"fragments", nullptr, "list the map fragments games are built from, with their hashes"},
    {"help", nullptr, "this text"},
};
const int NUM_SIM_OPTIONS = sizeof(SIM_OPTIONS) / sizeof(SIM_OPTIONS[0]);

std::string simHelp()
{
    return CMDLINE::help("usage: korbalund-sim [options]\n(-t -g -s -i -p -h are short for "
                         "--turns --type --seed --idle --progress --help)",
                         SIM_OPTIONS, NUM_SIM_OPTIONS);
}

// The short forms of the options, as their long forms.
std::vector<std::string> longForms(int argc, char **argv)
{
    static const char *const SHORT[][2] = {{"-t", "--turns"},    {"-g", "--type"},
                                           {"-s", "--seed"},     {"-i", "--idle"},
                                           {"-p", "--progress"}, {"-h", "--help"}};
    std::vector<std::string> args;
    for (int i = 0; i < argc; i++) {
        std::string arg = argv[i];
        for (const auto &pair : SHORT) {
            if (i > 0 && arg == pair[0])
                arg = pair[1];
        }
        args.push_back(arg);
    }
    return args;
}

int parseType(const char *text)
{
    if (!text)
        return -1;
    for (int i = 0; i < NUM_DIFFICULTIES; i++) {
        if (!strcasecmp(text, glb_difficultydefs[i].name))
            return i;
    }
    int n = -1;
    return num_read(text, 0, NUM_DIFFICULTIES - 1, n) == NUMBER_OK ? n : -1;
}

const char *outcome(const AUTOPLAY_RESULT &r)
{
    if (r.myLost)
        return "lost";
    if (r.myWon)
        return "won";
    if (r.myFled)
        return "fled";
    return "playing";
}

void printResult(FILE *out, const AUTOPLAY_RESULT &r, const uint64_t *hash)
{
    std::fprintf(out,
                 "turn %d orcs %d arrived %d dead %d retired %d gold %d hp %d invasion %s "
                 "result %s",
                 r.myTurn, r.myOrcs, r.myArrived, r.myDead, r.myRetired, r.myGold, r.myHP,
                 r.myInvasion ? "yes" : "no", outcome(r));
    if (hash)
        std::fprintf(out, " hash %s", hash64_text(*hash).c_str());
    std::fprintf(out, "\n");
}

void reportProgress(const AUTOPLAY &game)
{
    AUTOPLAY_RESULT r = game.result();
    std::fprintf(stderr,
                 "korbalund-sim: turn %d orcs %d arrived %d dead %d retired %d gold %d "
                 "sold %d bought %d forged %d melted %d\n",
                 r.myTurn, r.myOrcs, r.myArrived, r.myDead, r.myRetired, r.myGold, r.mySales,
                 r.myPurchases, r.myForged, r.myMelted);
}

// Frees what lives as long as the program, so that a leak check reports only real leaks.
void releaseData()
{
    text_shutdown();
    MAP::freeFragments();
}

// Plays as AUTOPLAY::playUntil does, but a stop signal ends the game at the next turn.
void play(AUTOPLAY &game, int turns, bool progress)
{
    int nextReport = game.turn() + 1000;
    while (game.turn() < turns && !signals_stoprequested()) {
        if (!game.playTurn())
            return;
        if (progress && game.turn() >= nextReport) {
            reportProgress(game);
            nextReport = game.turn() + 1000;
        }
    }
}

// Plays a recording back as fast as the engine runs and tells how it went: "same game", where
// it stops, or the first turn at which the game differs.  0 when the recording is confirmed (a
// game still being played confirms as far as it goes), 1 otherwise and for a recording that
// cannot be played.  The replayed game's chronicle goes to `chronicle` when it is given.
int replay(const char *path, bool showHash, const char *chronicle)
{
    REPLAYER recording;
    std::string why;
    if (!recording.open(path, &why)) {
        std::fprintf(stderr, "korbalund-sim: the recording %s cannot be played: %s\n", path,
                     why.c_str());
        return 1;
    }
    std::string changed =
        fragmentset_differences(recording.header().myFragments, fragmentset_list());
    if (!changed.empty())
        std::fprintf(stderr, "korbalund-sim: the map fragments differ from the recording's:\n%s",
                     changed.c_str());

    MAP::init();
    text_init();
    int status = 0;
    {
        ENGINE engine(nullptr);
        glbEngine = &engine;
        engine.setReplay(&recording);
        engine.myCommands.append(COMMAND(ACTION_RESTART, 1, recording.header().myType, 0, 0));
        engine.awaitRebuild();
        // The shop visits and pop-ups the game asks for were answered when it was recorded.
        while (!engine.replayFinished()) {
            while (engine.getNextPopup().isstring()) {
            }
            while (engine.getNextShopper() != -1) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bool inPlay = recording.ofGameInPlay();
        std::printf("%s\n", recording.verdictText(inPlay).c_str());
        status = recording.confirms(inPlay) ? 0 : 1;
        MAP *end = engine.copyMap();
        if (showHash)
            std::printf("turn %d hash %s\n", spd_gettime(),
                        hash64_text(recording_worldhash(end)).c_str());
        if (chronicle && end && !chronicle_write(end, chronicle, &why)) {
            std::fprintf(stderr, "korbalund-sim: could not write %s (%s)\n", chronicle,
                         why.c_str());
            status = 1;
        }
        if (end)
            end->decRef();
        engine.stop();
        glbEngine = nullptr;
    }
    releaseData();
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args = longForms(argc, argv);
    std::vector<char *> argp;
    for (std::string &a : args)
        argp.push_back(&a[0]);
    CMDLINE cmd;
    std::string why;
    if (!cmd.parse((int)argp.size(), argp.data(), SIM_OPTIONS, NUM_SIM_OPTIONS, &why)) {
        std::fprintf(stderr, "korbalund-sim: %s\n%s", why.c_str(), simHelp().c_str());
        return 2;
    }
    if (cmd.has("help")) {
        std::fputs(simHelp().c_str(), stdout);
        return 0;
    }
    const char *chronicle = cmd.value("chronicle");
    if (chronicle && !*chronicle) {
        std::fprintf(stderr, "korbalund-sim: --chronicle needs a file name\n");
        return 2;
    }
    if (const char *file = cmd.value("replay"))
        return replay(file, cmd.has("hash"), chronicle);
    if (cmd.has("fragments")) {
        for (const FRAGMENTFILE &f : fragmentset_list())
            std::printf("fragment %s %s\n", hash64_text(f.myHash).c_str(), f.myName.c_str());
        return 0;
    }

    int turns = 5000;
    int type = DIFFICULTY_NORMAL;
    bool hasSeed = cmd.has("seed");
    SEED seed = 0;
    bool progress = cmd.has("progress"), save = cmd.has("save"), load = cmd.has("load");
    AUTOPLAY_STYLE style = cmd.has("idle") ? AUTOPLAY_IDLE : AUTOPLAY_SMITH;
    if (cmd.has("turns")) {
        NUMBER_NAMES read = num_read(cmd.value("turns"), 0, INT_MAX, turns);
        if (read != NUMBER_OK) {
            std::fprintf(stderr, "korbalund-sim: bad number of turns \"%s\" (it %s)\n",
                         cmd.value("turns"), num_why(read, 0, INT_MAX).c_str());
            return 2;
        }
    }
    if (cmd.has("type")) {
        type = parseType(cmd.value("type"));
        if (type < 0) {
            std::fprintf(stderr, "korbalund-sim: unknown game type \"%s\"\n", cmd.value("type"));
            return 2;
        }
    }
    if (hasSeed && !seed_read(cmd.value("seed"), seed, &why)) {
        std::fprintf(stderr, "korbalund-sim: bad seed \"%s\" (it %s)\n", cmd.value("seed"),
                     why.c_str());
        return 2;
    }

    signals_catchstop();
    // A game that uses the save holds its lock, as the game does, so neither overwrites the
    // other's save.
    if (load || save) {
        if (savefiles_lock(&why) == SAVELOCK_BUSY) {
            std::fprintf(stderr, "korbalund-sim: %s\n", why.c_str());
            return 2;
        }
    }
    // Starting a game takes up the save (or a copy of it set aside), so a player's saved game
    // is never touched unless asked.
    if (!load && savefiles_anyexist()) {
        std::fprintf(stderr,
                     "korbalund-sim: a saved game (\"korbalund.sav\") is here; run elsewhere or "
                     "pass --load to continue it\n");
        return 2;
    }
    if (load && !savefiles_anyexist()) {
        std::fprintf(stderr, "korbalund-sim: no \"korbalund.sav\" to continue\n");
        return 2;
    }

    MAP::init();
    text_init();

    AUTOPLAY_RESULT r;
    uint64_t hash = 0;
    int status = 0;
    {
        const char *record = cmd.value("record");
        AUTOPLAY game(type, hasSeed ? std::optional<SEED>(seed) : std::nullopt, style,
                      record ? record : "");
        if (load && !game.wasLoaded())
            std::fprintf(stderr, "korbalund-sim: the save file could not be read; a new game "
                                 "was started\n");
        game.holdAt(turns);
        play(game, turns, progress);
        // A script that stops the game by a signal knows the turn it arrives at.
        if (cmd.has("stay") && !signals_stoprequested() && !game.isOver()) {
            std::fprintf(stderr, "korbalund-sim: waiting at turn %d for a stop signal\n",
                         game.turn());
            signals_awaitstop();
        }
        // A won game is over once its victory is claimed, as "v" does in the window.
        if (game.result().myWon)
            game.post(COMMAND(ACTION_CLAIM, 0, 0, 0, 0));
        if (int sig = signals_stoprequested())
            std::fprintf(stderr, "korbalund-sim: stopped by signal %d at turn %d\n", sig,
                         game.turn());
        // The game as it stands at its last turn; a save lets a turn the smith sits out run
        // first, so that the continued game goes on alike.
        r = game.result();
        hash = recording_worldhash(game.world());
        if (chronicle && !chronicle_write(game.world(), chronicle, &why)) {
            std::fprintf(stderr, "korbalund-sim: could not write %s (%s)\n", chronicle,
                         why.c_str());
            status = 1;
        }
        if (save && !game.save(&why)) {
            std::fprintf(stderr, "korbalund-sim: the game could not be saved (%s)%s\n", why.c_str(),
                         savefiles_holding() ? "; the game as it was loaded is kept for the next "
                                               "--load"
                                             : "");
            status = 1;
        }
        if (progress)
            reportProgress(game);
    }
    printResult(stdout, r, cmd.has("hash") ? &hash : nullptr);
    releaseData();
    return status;
}
