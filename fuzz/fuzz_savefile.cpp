// Reads arbitrary bytes as a save file.  A world the reader accepts must also survive what the
// engine does with a loaded game: copy it, play a few turns in it (every creature acts, then the
// heartbeat), write it back out and free it.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "creatures/item.h"
#include "world/map.h"
#include "world/speed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        ITEM::initSystem();
        started = true;
    }
    // Every input starts from a fresh game's counters, as the game's one load does.
    spd_settime(0);
    glbUniqueId = 0;

    std::istringstream is(std::string(reinterpret_cast<const char *>(data), size));
    MAP *map = new MAP(is);
    map->incRef();
    if (!map->loadError()) {
        MAP *copy = new MAP(*map);
        copy->incRef();
        // As the engine begins a loaded game, then its turns: whatever the reader let through
        // is what the creatures act on.
        copy->rebuildFOV();
        copy->cacheItemPos();
        for (int turn = 0; turn < 3; turn++) {
            copy->doMoveNPC();
            copy->doHeartbeat();
            copy->reapMobs();
            copy->rebuildFOV();
        }
        std::ostringstream os;
        copy->save(os);
        copy->decRef();
    }
    map->decRef();
    return 0;
}
