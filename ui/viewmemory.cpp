#include "ui/viewmemory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "creatures/mob.h"
#include "support/fileio.h"
#include "support/paths.h"
#include "ui/display.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/input.h"
#include "ui/worldscreen.h"
#include "world/map.h"
#include "world/savefiles.h"

namespace
{

// Larger than any view's memory; a bigger file is not ours.
const size_t MEMORY_FILE_MAX = 1 << 20;
// How long the exit waits for the engine to publish what it saved.
const int PUBLISH_WAIT_MS = 2000;

std::string theStartCopy;

bool readMemoryFile(std::string &data)
{
    std::string why;
    data.clear();
    // Once the save is loaded, its memory has been set aside with it.
    const std::string path = savefiles_loadedpath(paths_savememory());
    if (fileio_readall(path.c_str(), data, MEMORY_FILE_MAX, &why))
        return true;
    if (errno != ENOENT)
        std::fprintf(stderr, "korbalund: the map memory %s cannot be read (%s); the map starts "
                     "unexplored.\n", path.c_str(), why.c_str());
    data.clear();
    return false;
}

void removeMemoryFile()
{
    if (::unlink(paths_savememory().c_str()) != 0 && errno != ENOENT)
        std::fprintf(stderr, "korbalund: cannot remove the old map memory %s: %s\n",
                     paths_savememory().c_str(), std::strerror(errno));
}

}  // namespace

void viewmemory_readAtStart()
{
    readMemoryFile(theStartCopy);
}

const std::string &viewmemory_startCopy()
{
    return theStartCopy;
}

void viewmemory_afterRestart(bool loaded)
{
    std::string data;
    if (loaded && !readMemoryFile(data))
        data = theStartCopy;
    theStartCopy.clear();
    if (!loaded) {
        if (glbDisplay)
            glbDisplay->forgetPendingMemory();
        removeMemoryFile();
        return;
    }
    if (!glbDisplay || data.empty())
        return;
    std::string why;
    if (!glbDisplay->restoreMemory(data, &why))
        std::fprintf(stderr, "korbalund: %s (%s); the map starts unexplored.\n", why.c_str(),
                     paths_savememory().c_str());
}

void viewmemory_write()
{
    if (!glbEngine || !glbDisplay)
        return;
    // The engine has finished every command once it waits for one more than it was sent.
    int start = gfx_millis();
    while (glbEngine->idleCount() <= game_commandsPosted() &&
           gfx_millis() - start < PUBLISH_WAIT_MS) {
        redrawWorld();
        input_waitForChange(20);
    }
    redrawWorld();

    MOB *avatar = glbMap ? glbMap->getAvatar() : nullptr;
    if (!avatar || avatar->getHP() <= 0) {
        removeMemoryFile();
        return;
    }
    std::string data = glbDisplay->saveMemory();
    if (data.empty())
        return;
    std::string why;
    if (!fileio_writeatomic(paths_savememory().c_str(), data, &why))
        std::fprintf(stderr, "korbalund: the map memory %s was not written: %s\n",
                     paths_savememory().c_str(), why.c_str());
}
