// Reads arbitrary bytes as a map fragment; a fragment the reader accepts is built into a room
// of every type and in every orientation.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "world/fragment.h"
#include "world/map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::istringstream is(std::string(reinterpret_cast<const char *>(data), size));
    FRAGMENT frag;
    if (frag.parse(is))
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
