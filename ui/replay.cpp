/*
 * Plays a recorded game in a window by letting the engine advance only as far as a turn limit. The
 * main loop turns elapsed time into turns, raises that limit, draws the world, discards prompts
 * the recording has already answered and reads the viewer's keys. Speed and pause live in
 * theReplay, which the loop changes and the frame hook reads to write the info line. The recording
 * must be attached and limited before the restart command is posted, and the engine must stop
 * before the recording goes out of scope.
 */
#include "ui/replay.h"

#include <SDL.h>

#include <cstdio>

#include <libtcod.hpp>

#include "game/engine.h"
#include "game/replayer.h"
#include "support/paths.h"
#include "support/text.h"
#include "ui/config.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/infoline.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "ui/window.h"
#include "ui/worldscreen.h"
#include "world/fragmentset.h"
#include "world/map.h"
#include "world/speed.h"

// The verdict picks the sentence. The current turn, speed and pause matter only in the default
// case, while the game is still playing; the finished cases use verdictTurn instead. Text longer
// than the buffer is cut, not overrun.
std::string replay_statusline(int turn, int speed, bool paused, REPLAY_NAMES verdict,
                              int verdictTurn, LEDGER_END ending, bool gameInPlay)
{
    char text[128];
    // Any ending other than death or flight reads as victory here, but the words are used only for
    // REPLAY_ENDED.
    const char *how = ending == LEDGER_END_DIED   ? ": the smith died"
                      : ending == LEDGER_END_FLED ? ": the smith fled"
                                                  : ": victory";
    switch (verdict) {
    case REPLAY_DIFFERS:
        std::snprintf(text, sizeof(text), "Replay: the game differs at turn %d.  [Esc] leaves.",
                      verdictTurn);
        break;
    case REPLAY_SAMEGAME:
        std::snprintf(text, sizeof(text), "Replay: the end, turn %d.  [Esc] leaves.", verdictTurn);
        break;
    case REPLAY_ENDED:
        std::snprintf(text, sizeof(text), "Replay: the end, turn %d%s.  [Esc] leaves.", verdictTurn,
                      how);
        break;
    case REPLAY_STOPS:
        if (gameInPlay)
            std::snprintf(text, sizeof(text),
                          "Replay: turn %d, as far as it is played.  [Esc] "
                          "leaves.",
                          verdictTurn);
        else
            std::snprintf(text, sizeof(text),
                          "Replay: the recording stops at turn %d.  [Esc] "
                          "leaves.",
                          verdictTurn);
        break;
    case REPLAY_EARLIER:
        std::snprintf(text, sizeof(text),
                      "Replay: older rules, unchecked, to turn %d.  [Esc] "
                      "leaves.",
                      verdictTurn);
        break;
    default:
        if (paused)
            std::snprintf(text, sizeof(text), "Replay: turn %d, paused.  [Space] [+-] [.] [Esc]",
                          turn);
        else
            std::snprintf(text, sizeof(text),
                          "Replay: turn %d, %d a second.  [Space] [+-] [.] [Esc]", turn, speed);
        break;
    }
    return text;
}

namespace
{

// What the replay's info line tells; the turn comes from the world each frame paints.
struct REPLAY_STATE
{
    // An index into REPLAY_SPEEDS, not a rate: 3 selects 10 turns a second.
    int mySpeed = 3;
    bool myPaused = false;
    // Whether the recording is the game being played on the save, asked once it has finished.
    int myInPlay = -1;
};
REPLAY_STATE theReplay;

// Runs as the world screen's frame hook. Without a world to paint it falls back on the game clock
// for the turn.
void tellReplay(const MAP *world)
{
    if (!glbEngine || !glbEngine->replay())
        return;
    // The verdict is the engine thread's until it says the replay has finished.
    const REPLAYER *r = glbEngine->replay();
    bool finished = glbEngine->replayFinished();
    REPLAY_NAMES verdict = finished ? r->verdict() : REPLAY_PLAYING;
    // -1 means not asked yet, so the question is put to the recording once and later frames reuse
    // the answer.
    if (verdict == REPLAY_STOPS && theReplay.myInPlay < 0)
        theReplay.myInPlay = r->ofGameInPlay() ? 1 : 0;
    int turn = world ? world->getPublishedTurn() : spd_gettime();
    info_set(replay_statusline(turn, REPLAY_SPEEDS[theReplay.mySpeed], theReplay.myPaused, verdict,
                               finished ? r->verdictTurn() : 0,
                               finished ? r->ending() : LEDGER_END_NONE, theReplay.myInPlay > 0));
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// The configuration must be loaded first, because window_open() takes the full-screen setting from
// it.
void openWindow()
{
    // The settings are read for the window, never written back.
    glbConfig = new CONFIG();
    glbConfig->load(paths_config().c_str());
    // The game's own window: its size, font, renderer and resizing.
    window_open(glbConfig->myFullScreen);
    TCOD_sys_set_fps(60);
    gfx_init();
    MAP::init();
    text_init();
    game_createScreen();
}

#pragma GCC diagnostic pop

}  // namespace

int replay_main(const std::string &path)
{
    REPLAYER recording;
    std::string why;
    // The recording is opened before the window, so a failure can return at once with nothing to
    // shut down.
    if (!recording.open(path, &why)) {
        std::fprintf(stderr, "korbalund: the recording %s cannot be played: %s\n", path.c_str(),
                     why.c_str());
        return 1;
    }
    // Differing map fragments only bring a warning: the replay still runs.
    std::string changed =
        fragmentset_differences(recording.header().myFragments, fragmentset_list());
    if (!changed.empty())
        std::fprintf(stderr,
                     "korbalund: the map fragments differ from the recording's, so the "
                     "replay may differ:\n%s",
                     changed.c_str());

    openWindow();
    // References into the shared state, so a key handled in the loop shows in the info line at the
    // next frame.
    int &speed = theReplay.mySpeed;
    bool &paused = theReplay.myPaused;
    speed = 3;
    paused = false;
    theReplay.myInPlay = -1;
    // The engine goes no further than the interface allows; this replay's engine records
    // nothing and never reads or writes the save.
    glbEngine = new ENGINE(glbDisplay);
    glbEngine->setReplay(&recording);
    // The first limit lets the engine play one turn past the recording's start; the loop raises it
    // from there.
    glbEngine->setReplayLimit(recording.header().myStartTurn + 1);
    gfx_setScreenRedraw(redrawWorldNoFlush);
    worldscreen_setFrameHook(tellReplay);
    game_postCommand(COMMAND(ACTION_RESTART, 1, recording.header().myType, 0, 0));
    glbEngine->awaitRebuild(redrawWorld);

    int last = gfx_millis();
    // The fraction of a turn left over from earlier frames. At 10 turns a second a 16 ms frame
    // owes 0.16; the seventh such frame brings it to 1.12, so one turn is released and 0.12 stays
    // owed.
    double owed = 0;
    for (;;) {
        int now = gfx_millis();
        if (!paused) {
            owed += (now - last) * REPLAY_SPEEDS[speed] / 1000.0;
            int turns = (int)owed;
            if (turns > 0) {
                owed -= turns;
                // The limit counts from the turn the game has reached, not from the previous
                // limit, so an engine that falls behind does not build up a backlog.
                glbEngine->setReplayLimit(spd_gettime() + turns);
            }
        }
        // Moved on while paused too, or the whole length of a pause would be owed at once on
        // resuming.
        last = now;

        redrawWorld();
        // The game's own pop-ups and shop visits were answered when it was played.
        while (glbEngine->getNextPopup().isstring()) {
        }
        while (glbEngine->getNextShopper() != -1) {
        }
        // Text held back for a key press is released here, under the message lock, since no key is
        // going to answer it.
        while (msg_isMorePending()) {
            glbMsgLock.lock();
            if (glbMessagePanel)
                glbMessagePanel->releaseHeldText();
            glbMsgLock.unlock();
        }

        int key = gfx_getKey(false);
        if (key == 27 || gfx_isWindowClosed())
            break;
        switch (key) {
        case ' ':
            paused = !paused;
            owed = 0;
            // Pausing pulls the limit back to the current turn, which withdraws turns already
            // granted but not yet played.
            if (paused)
                glbEngine->setReplayLimit(spd_gettime());
            break;
        case '+':
        case '=':
            if (speed + 1 < NUM_REPLAY_SPEEDS)
                speed++;
            break;
        case '-':
            if (speed > 0)
                speed--;
            break;
        case '.':
            // Stepping also pauses, so the loop grants nothing beyond this one turn.
            paused = true;
            owed = 0;
            glbEngine->setReplayLimit(spd_gettime() + 1);
            break;
        default: break;
        }
    }
    // The hook goes first, so no later frame calls into the replay's state; the graphics close
    // only after the engine has stopped.
    worldscreen_setFrameHook(nullptr);
    // The engine may still be playing the recording, which goes when this returns.
    glbEngine->stop();
    gfx_shutdown();
    SDL_Quit();
    return 0;
}
