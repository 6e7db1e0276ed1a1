#include "ui/replay.h"

#include <SDL.h>

#include <cstdio>

#include <libtcod.hpp>

#include "game/engine.h"
#include "game/recording.h"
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

std::string
replay_statusline(int turn, int speed, bool paused, bool finished, bool differs,
                  int differingTurn)
{
    char text[128];
    if (differs)
        std::snprintf(text, sizeof(text), "Replay: the game differs at turn %d.  [Esc] leaves.",
                      differingTurn);
    else if (finished)
        std::snprintf(text, sizeof(text), "Replay: the end, turn %d.  [Esc] leaves.", turn);
    else if (paused)
        std::snprintf(text, sizeof(text), "Replay: turn %d, paused.  [Space] [+-] [.] [Esc]",
                      turn);
    else
        std::snprintf(text, sizeof(text), "Replay: turn %d, %d a second.  [Space] [+-] [.] [Esc]",
                      turn, speed);
    return text;
}

namespace {

// What the replay's info line tells; the turn comes from the world each frame paints.
struct REPLAY_STATE
{
    int mySpeed = 3;
    bool myPaused = false;
};
REPLAY_STATE theReplay;

void tellReplay(const MAP *world)
{
    if (!glbEngine)
        return;
    bool finished = glbEngine->replayFinished();
    const RECORDER *r = glbEngine->recorder();
    bool differs = finished && r->differs();
    int turn = world ? world->getPublishedTurn() : spd_gettime();
    info_set(replay_statusline(turn, REPLAY_SPEEDS[theReplay.mySpeed], theReplay.myPaused,
                               finished, differs, differs ? r->differingTurn() : 0));
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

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

int
replay_main(const std::string &path)
{
    RECORDING recording;
    std::string why;
    if (!RECORDING::read(path.c_str(), recording, &why)) {
        std::fprintf(stderr, "korbalund: the recording %s cannot be played: %s\n", path.c_str(),
                     why.c_str());
        return 1;
    }
    if (recording.myBeginsSaved) {
        std::fprintf(stderr, "korbalund: the recording %s begins from a game saved before "
                     "recordings were kept; it cannot be played from its seed\n", path.c_str());
        return 1;
    }
    std::string changed = fragmentset_differences(recording.myFragments, fragmentset_list());
    if (!changed.empty())
        std::fprintf(stderr, "korbalund: the map fragments differ from the recording's, so the "
                     "replay may differ:\n%s", changed.c_str());

    openWindow();
    int &speed = theReplay.mySpeed;
    bool &paused = theReplay.myPaused;
    speed = 3;
    paused = false;
    // The engine goes no further than the interface allows; this replay's engine records
    // nothing and never reads or writes the save.
    glbEngine = new ENGINE(glbDisplay);
    glbEngine->setPlayback(&recording);
    glbEngine->setReplayLimit(recording.myStartTurn + 1);
    gfx_setScreenRedraw(redrawWorldNoFlush);
    worldscreen_setFrameHook(tellReplay);
    game_postCommand(COMMAND(ACTION_RESTART, 1, recording.myType, 0, 0));
    glbEngine->awaitRebuild(redrawWorld);

    int last = gfx_millis();
    double owed = 0;
    for (;;) {
        int now = gfx_millis();
        if (!paused) {
            owed += (now - last) * REPLAY_SPEEDS[speed] / 1000.0;
            int turns = (int)owed;
            if (turns > 0) {
                owed -= turns;
                glbEngine->setReplayLimit(spd_gettime() + turns);
            }
        }
        last = now;

        redrawWorld();
        // The game's own pop-ups and shop visits were answered when it was played.
        while (glbEngine->getNextPopup().isstring()) {
        }
        while (glbEngine->getNextShopper() != -1) {
        }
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
            paused = true;
            owed = 0;
            glbEngine->setReplayLimit(spd_gettime() + 1);
            break;
        default:
            break;
        }
    }
    worldscreen_setFrameHook(nullptr);
    gfx_shutdown();
    SDL_Quit();
    return 0;
}
