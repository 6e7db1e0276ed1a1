// Reads arbitrary bytes as a map fragment file, through the reader the game uses for its files;
// a fragment the reader accepts is built into a room of every type and in every orientation.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>

#include "world/fragment.h"
#include "world/map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A file of this process's own in the folder the target runs in.
    static const std::string path = "fuzz-fragment-" + std::to_string((int)getpid()) + ".map";
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return 0;
    bool written = std::fwrite(data, 1, size, fp) == size;
    if (std::fclose(fp) != 0 || !written)
        return 0;
    FRAGMENT frag;
    const char *error = frag.read(path.c_str());
    std::remove(path.c_str());
    if (error)
        return 0;

    std::istringstream none;
    MAP *map = new MAP(none);
    map->incRef();
    for (int type = 0; type < NUM_ROOMTYPES; type++)
        frag.buildRoom(map, (ROOMTYPE_NAMES)type);
    for (int flags = 0; flags < 8; flags++) {
        int x = frag.getWidth() - 1, y = frag.getHeight() - 1;
        frag.swizzlePos(x, y, flags);
    }
    map->decRef();
    return 0;
}
