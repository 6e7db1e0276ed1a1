// korbalund-sim: plays a game with no window.  The real engine thread runs the world while a
// scripted smith posts commands as the screen would; at the end one line tells how the game
// went.  Like the game, it reads "../rooms" and "../text.txt", so run it from a folder beside
// them (for example the build's "run" folder).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

#include "game/autoplay.h"
#include "game/chronicle.h"
#include "game/simulator.h"
#include "support/signals.h"
#include "support/text.h"
#include "world/fragment.h"
#include "world/map.h"
#include "world/savefiles.h"

namespace {

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: korbalund-sim [options]\n"
                 "  -t, --turns N      play until game turn N (default 5000)\n"
                 "  -g, --type T       game type: normal, long, difficult or 0..2 (default normal)\n"
                 "  -s, --seed S       seed the engine's random numbers (default: the clock)\n"
                 "  -i, --idle         the smith only answers adventurers and never leaves\n"
                 "  -p, --progress     a progress line on standard error every 1000 turns\n"
                 "      --save         save the world to \"korbalund.sav\" at the end (also when\n"
                 "                     stopped by SIGTERM, SIGINT or SIGHUP)\n"
                 "      --load         continue the saved game in \"korbalund.sav\"\n"
                 "      --chronicle F  write the game's chronicle to F at the end\n"
                 "  -h, --help         this text\n");
}

// A whole non-negative decimal number, or -1.
long parseNumber(const char *text)
{
    if (!text || !*text)
        return -1;
    errno = 0;
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno || *end || value < 0)
        return -1;
    return value;
}

int parseType(const char *text)
{
    if (!text)
        return -1;
    for (int i = 0; i < NUM_DIFFICULTIES; i++) {
        if (!strcasecmp(text, glb_difficultydefs[i].name))
            return i;
    }
    long n = parseNumber(text);
    return (n >= 0 && n < NUM_DIFFICULTIES) ? (int)n : -1;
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

void printResult(FILE *out, const AUTOPLAY_RESULT &r)
{
    std::fprintf(out,
                 "turn %d orcs %d arrived %d dead %d retired %d gold %d hp %d invasion %s "
                 "result %s\n",
                 r.myTurn, r.myOrcs, r.myArrived, r.myDead, r.myRetired, r.myGold, r.myHP,
                 r.myInvasion ? "yes" : "no", outcome(r));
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
    for (int type = 0; type < NUM_ROOMTYPES; type++) {
        for (int i = 0; i < MAP::theFragRooms[type].entries(); i++)
            delete MAP::theFragRooms[type](i);
        MAP::theFragRooms[type].clear();
    }
}

// Plays as AUTOPLAY::playUntil does, but a stop signal ends the game at the next turn.
void play(AUTOPLAY &game, long turns, bool progress)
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

}  // namespace

int main(int argc, char **argv)
{
    long turns = 5000;
    int type = DIFFICULTY_NORMAL;
    long seed = -1;
    bool progress = false, save = false, load = false;
    const char *chronicle = nullptr;
    AUTOPLAY_STYLE style = AUTOPLAY_SMITH;

    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!std::strcmp(arg, "-t") || !std::strcmp(arg, "--turns")) {
            turns = parseNumber(value);
            if (turns < 0) {
                std::fprintf(stderr, "korbalund-sim: bad number of turns \"%s\"\n",
                             value ? value : "");
                return 2;
            }
            i++;
        } else if (!std::strcmp(arg, "-g") || !std::strcmp(arg, "--type")) {
            type = parseType(value);
            if (type < 0) {
                std::fprintf(stderr, "korbalund-sim: unknown game type \"%s\"\n",
                             value ? value : "");
                return 2;
            }
            i++;
        } else if (!std::strcmp(arg, "-s") || !std::strcmp(arg, "--seed")) {
            seed = parseNumber(value);
            if (seed < 0) {
                std::fprintf(stderr, "korbalund-sim: bad seed \"%s\"\n", value ? value : "");
                return 2;
            }
            i++;
        } else if (!std::strcmp(arg, "-i") || !std::strcmp(arg, "--idle")) {
            style = AUTOPLAY_IDLE;
        } else if (!std::strcmp(arg, "-p") || !std::strcmp(arg, "--progress")) {
            progress = true;
        } else if (!std::strcmp(arg, "--save")) {
            save = true;
        } else if (!std::strcmp(arg, "--load")) {
            load = true;
        } else if (!std::strcmp(arg, "--chronicle")) {
            if (!value || !*value) {
                std::fprintf(stderr, "korbalund-sim: --chronicle needs a file name\n");
                return 2;
            }
            chronicle = value;
            i++;
        } else if (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help")) {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "korbalund-sim: unknown option \"%s\"\n", arg);
            usage(stderr);
            return 2;
        }
    }

    signals_catchstop();
    // A game that uses the save holds its lock, as the game does, so neither overwrites the
    // other's save.
    if (load || save) {
        std::string why;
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
    int status = 0;
    {
        AUTOPLAY game(type, seed, style);
        if (load && !game.wasLoaded())
            std::fprintf(stderr, "korbalund-sim: the save file could not be read; a new game "
                                 "was started\n");
        play(game, turns, progress);
        if (int sig = signals_stoprequested())
            std::fprintf(stderr, "korbalund-sim: stopped by signal %d at turn %d\n", sig,
                         game.turn());
        std::string why;
        if (save && !game.save(&why)) {
            std::fprintf(stderr, "korbalund-sim: the game could not be saved (%s)%s\n",
                         why.c_str(), savefiles_holding()
                                          ? "; the game as it was loaded is kept for the next "
                                            "--load"
                                          : "");
            status = 1;
        }
        r = game.result();
        if (chronicle && !chronicle_write(game.world(), chronicle, &why)) {
            std::fprintf(stderr, "korbalund-sim: could not write %s (%s)\n", chronicle,
                         why.c_str());
            status = 1;
        }
        if (progress)
            reportProgress(game);
    }
    printResult(stdout, r);
    releaseData();
    return status;
}
