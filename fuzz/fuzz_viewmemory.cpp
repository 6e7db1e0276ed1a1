// Reads arbitrary bytes as the map memory file beside a save.  Each input is read as it is and
// once more with its last four bytes replaced by the checksum of the rest, so that the
// fuzzer reaches past the checksum into the counts and the squares.  What the reader accepts
// must be written back to the same bytes, and must be safe to follow and recall on a real
// village (also when it was made to belong to it).  Run it beside "../rooms", like the game.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "ui/viewmemory.h"
#include "world/map.h"

namespace
{

MAP *theVillage = nullptr;

// The village and the fragments go before the leak check at the end.
void freeVillage()
{
    theVillage->decRef();
    theVillage = nullptr;
    MAP::freeFragments();
}

MAP *village()
{
    if (!theVillage) {
        MAP::init();
        ITEM::initSystem();
        theVillage = new MAP(1, DIFFICULTY_NORMAL, MOB::create(MOBTYPE_YOU), nullptr);
        theVillage->incRef();
        std::atexit(freeVillage);
    }
    return theVillage;
}

std::string withChecksum(std::string data)
{
    if (data.size() < 4)
        return data;
    data.resize(data.size() - 4);
    uint32_t h = 2166136261u;
    for (unsigned char c : data) {
        h ^= c;
        h *= 16777619u;
    }
    for (int i = 0; i < 4; i++)
        data += (char)((h >> (8 * i)) & 0xFF);
    return data;
}

// Every square of every room of the world, recalled.
unsigned recallAll(const MAPMEMORY &memory, MAP *world)
{
    unsigned sum = 0;
    for (int r = 0; r < world->getNumRooms() + 1; r++)
        for (int y = -1; y <= 60; y++)
            for (int x = -1; x <= 110; x += 7)
                sum += memory.recall(POS(world, r, x, y));
    return sum;
}

void readOne(const std::string &data)
{
    MAP *world = village();
    MEMORYFILE file;
    if (!viewmemory_parse(data, file)) {
        MAPMEMORY memory;
        if (memory.restore(data) || memory.hasPending())
            std::abort();
        return;
    }
    if (file.myWidths.size() != file.mySquares.size() ||
        file.myHeights.size() != file.mySquares.size())
        std::abort();
    for (size_t i = 0; i < file.mySquares.size(); i++)
        if (file.mySquares[i].size() != (size_t)file.myWidths[i] * (size_t)file.myHeights[i])
            std::abort();
    if (viewmemory_format(file) != data) {
        std::fprintf(stderr, "a memory file read back differs from its bytes\n");
        std::abort();
    }

    // As read, then made the village's own when its rooms have the village's sizes.
    for (int own = 0; own < 2; own++) {
        if (own) {
            MEMORYFILE identity;
            identity.describe(world);
            if (identity.myWidths != file.myWidths || identity.myHeights != file.myHeights)
                return;
            file.myTurn = identity.myTurn;
            file.myDifficulty = identity.myDifficulty;
            file.mySeed = identity.mySeed;
        }
        MAPMEMORY memory;
        if (!memory.restore(viewmemory_format(file)))
            std::abort();
        memory.follow(world);
        if (memory.hasPending() || memory.worldId() != world->getId())
            std::abort();
        recallAll(memory, world);
        std::string again = memory.save(world);
        MEMORYFILE back;
        if (again.empty() || !viewmemory_parse(again, back))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    readOne(bytes);
    readOne(withChecksum(bytes));
    return 0;
}
