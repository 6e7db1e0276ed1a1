/*
 * Remembers, for the squares of a world's rooms, the character last seen there, and carries that
 * memory over a restart in a checksummed file beside the save. While playing, follow ties the
 * memory to the map shown and must come before learn, which ignores a map of another world. At the
 * exit the memory is stamped with the map's turn, difficulty and seed and written out. After a
 * restart the file's bytes are parsed and held as pending; the next follow adopts them only if
 * that stamp and the room sizes match its map, and otherwise drops them.
 */
#include "ui/viewmemory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "creatures/item.h"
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
#include "world/tiles.h"

namespace
{

// Larger than any memory of a world; a bigger file is not ours.
const size_t MEMORY_FILE_MAX = 1 << 20;
// How long the exit waits for the engine to publish what it saved.
const int PUBLISH_WAIT_MS = 2000;
// "Korbalund view memory", then the layout's version.
const char MEMORY_MAGIC[4] = {'K', 'B', 'V', 'M'};
// Far beyond any village; larger counts are damage, not a world.
const int MEMORY_MAXROOMS = 4096;
// With both sides bounded, a room's w * h is at most 16,777,216, so a damaged size cannot overflow
// the product.
const int MEMORY_MAXSIDE = 4096;

// The file's bytes as read at the start, kept as a fallback for viewmemory_afterRestart, which
// empties it whether it was needed or not.
std::string theStartCopy;

// Writes the low byte first whatever the machine's own order, so 0x01020304 goes out as 04 03 02
// 01; READER::getInt must mirror this.
void putInt(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out += (char)((v >> (8 * i)) & 0xFF);
}

uint32_t checksum(const std::string &data, size_t length)
{
    // FNV-1a: enough to tell a damaged or cut-off file from a whole one.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; i++) {
        h ^= (unsigned char)data[i];
        h *= 16777619u;
    }
    return h;
}

// A cursor over the bytes of data up to end, which must not exceed the data's size. It keeps myAt
// <= myEnd, so that myEnd - myAt never wraps below zero. It holds only a reference: the string
// must outlive the reader.
class READER
{
public:
    READER(const std::string &data, size_t end) : myData(data), myAt(0), myEnd(end) {}

    // When fewer than four bytes are left, it returns false and changes neither v nor the
    // position.
    bool getInt(uint32_t &v)
    {
        if (myEnd - myAt < 4)
            return false;
        v = 0;
        // The cast to unsigned char comes before the widening: where char is signed, a byte such
        // as 0xF0 would otherwise spread ones over the higher bytes.
        for (int i = 0; i < 4; i++)
            v |= (uint32_t)(unsigned char)myData[myAt + i] << (8 * i);
        myAt += 4;
        return true;
    }
    bool getInt(int &v)
    {
        uint32_t u;
        if (!getInt(u))
            return false;
        v = (int)u;
        return true;
    }
    bool getBytes(std::string &out, size_t n)
    {
        if (myEnd - myAt < n)
            return false;
        out.assign(myData, myAt, n);
        myAt += n;
        return true;
    }
    void skip(size_t n) { myAt = n < myEnd - myAt ? myAt + n : myEnd; }
    size_t left() const { return myEnd - myAt; }

private:
    const std::string &myData;
    size_t myAt;
    size_t myEnd;
};

// A world without a seed counts as seed 0, so the two cannot be told apart by this value.
uint64_t seedOf(const MAP *map)
{
    return map->mySeedState.myHasSeed ? map->mySeedState.mySeed : 0;
}

// The character the smith sees at a square in view: what lies on top, else the tile; what
// stands there is not remembered, and hides nothing the memory kept.
unsigned char seenSymbol(POS p)
{
    int tile = p.tile();
    unsigned char symbol = glb_tiledefs[tile >= 0 && tile < NUM_TILES ? tile : 0].symbol;
    if (!p.mob()) {
        if (ITEM *item = p.item()) {
            ATTR_NAMES attr;
            item->getLook(symbol, attr);
        }
    }
    // A zero byte in the memory means "never seen", so a square in view must not yield one; '?'
    // takes its place.
    return symbol ? symbol : '?';
}

}  // namespace

//
// The file
//

void MEMORYFILE::describe(const MAP *map)
{
    // The stamp by which a file is later matched to its save, followed by blank grids: '\0' marks
    // a square as unknown.
    myTurn = map->getPublishedTurn();
    myDifficulty = (int)map->getDifficulty();
    mySeed = seedOf(map);
    int rooms = map->getNumRooms();
    myWidths.assign(rooms, 0);
    myHeights.assign(rooms, 0);
    mySquares.assign(rooms, std::string());
    for (int i = 0; i < rooms; i++) {
        myWidths[i] = map->getRoom(i)->getWidth();
        myHeights[i] = map->getRoom(i)->getHeight();
        mySquares[i].assign((size_t)myWidths[i] * (size_t)myHeights[i], '\0');
    }
}

bool MEMORYFILE::belongsTo(const MAP *map) const
{
    // The number of rooms is compared here so that the loop below can index myWidths and myHeights
    // by the map's rooms.
    if (!map || myTurn != map->getPublishedTurn() || myDifficulty != (int)map->getDifficulty() ||
        mySeed != seedOf(map) || (int)myWidths.size() != map->getNumRooms())
        return false;
    for (int i = 0; i < map->getNumRooms(); i++) {
        if (myWidths[i] != map->getRoom(i)->getWidth() ||
            myHeights[i] != map->getRoom(i)->getHeight())
            return false;
    }
    return true;
}

// Layout: 4 bytes of magic, six integers (version, turn, difficulty, seed low, seed high, rooms),
// two integers per room, the squares room by room, then the checksum. One room of 3 by 2 gives 4 +
// 24 + 8 + 6 + 4 = 46 bytes. A change here needs the same change in viewmemory_parse and a new
// VERSION.
std::string viewmemory_format(const MEMORYFILE &file)
{
    std::string out(MEMORY_MAGIC, sizeof(MEMORY_MAGIC));
    putInt(out, (uint32_t)MEMORYFILE::VERSION);
    putInt(out, (uint32_t)file.myTurn);
    putInt(out, (uint32_t)file.myDifficulty);
    putInt(out, (uint32_t)(file.mySeed & 0xffffffffu));
    putInt(out, (uint32_t)(file.mySeed >> 32));
    putInt(out, (uint32_t)file.myWidths.size());
    for (size_t i = 0; i < file.myWidths.size(); i++) {
        putInt(out, (uint32_t)file.myWidths[i]);
        putInt(out, (uint32_t)file.myHeights[i]);
    }
    for (size_t i = 0; i < file.mySquares.size(); i++)
        out += file.mySquares[i];
    putInt(out, checksum(out, out.size()));
    return out;
}

// Checks from the outside in: magic, checksum, version, then counts and sizes. `older` is thus set
// only for a file that is whole. On failure `file` may be partly filled and must not be used.
bool viewmemory_parse(const std::string &data, MEMORYFILE &file, std::string *why, bool *older)
{
    file = MEMORYFILE();
    if (older)
        *older = false;
    auto fail = [why](const char *reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Twelve bytes at least: magic, version and checksum. That is why the reads of the checksum
    // and the version below need no test of their result.
    if (data.size() < sizeof(MEMORY_MAGIC) + 8 ||
        data.compare(0, sizeof(MEMORY_MAGIC), MEMORY_MAGIC, sizeof(MEMORY_MAGIC)) != 0)
        return fail("not a map memory file");
    size_t body = data.size() - 4;
    READER sum(data, data.size());
    sum.skip(body);
    uint32_t stored = 0;
    sum.getInt(stored);
    if (stored != checksum(data, body))
        return fail("the map memory file is damaged");

    READER in(data, body);
    in.skip(sizeof(MEMORY_MAGIC));
    int version = 0;
    in.getInt(version);
    if (version >= 1 && version < MEMORYFILE::VERSION) {
        // A whole file of an earlier game: it kept a copy of the screen, which says nothing
        // about squares.
        if (older)
            *older = true;
        return fail("the map memory file is of an older layout");
    }
    if (version != MEMORYFILE::VERSION)
        return fail("the map memory file has an unknown layout");
    uint32_t seedLow = 0, seedHigh = 0;
    int rooms = 0;
    if (!in.getInt(file.myTurn) || !in.getInt(file.myDifficulty) || !in.getInt(seedLow) ||
        !in.getInt(seedHigh) || !in.getInt(rooms) || rooms < 0 || rooms > MEMORY_MAXROOMS)
        return fail("the map memory file is damaged");
    file.mySeed = (uint64_t)seedHigh << 32 | seedLow;
    size_t squares = 0;
    for (int i = 0; i < rooms; i++) {
        int w = 0, h = 0;
        if (!in.getInt(w) || !in.getInt(h) || w < 0 || h < 0 || w > MEMORY_MAXSIDE ||
            h > MEMORY_MAXSIDE)
            return fail("the map memory file is damaged");
        file.myWidths.push_back(w);
        file.myHeights.push_back(h);
        squares += (size_t)w * (size_t)h;
    }
    // The squares must fill the rest of the body exactly. Checked before any grid is filled, this
    // also means that the getBytes calls below cannot run short.
    if (squares != in.left())
        return fail("the map memory file is damaged");
    file.mySquares.resize(rooms);
    for (int i = 0; i < rooms; i++)
        in.getBytes(file.mySquares[i], (size_t)file.myWidths[i] * (size_t)file.myHeights[i]);
    return true;
}

//
// The memory
//

MAPMEMORY::MAPMEMORY() : myWorldId(-1), myHasPending(false) {}

// Leaves a pending memory alone; forgetPending drops that one.
void MAPMEMORY::clear()
{
    myWorldId = -1;
    myMemory = MEMORYFILE();
}

void MAPMEMORY::forgetPending()
{
    myHasPending = false;
    myPending = MEMORYFILE();
}

void MAPMEMORY::follow(const MAP *map)
{
    if (!map)
        return;
    if (myHasPending) {
        bool ours = myPending.belongsTo(map);
        // A pending memory gets one chance, at the first map shown after restore. If it was saved
        // at turn 120 and that map is at turn 121, it is dropped for good.
        myHasPending = false;
        if (ours) {
            myMemory = std::move(myPending);
            myPending = MEMORYFILE();
            // The file does not hold the world's id, so the adopted memory takes the id of the map
            // it matched; learn and save would refuse that map otherwise.
            myWorldId = map->getId();
            return;
        }
        myPending = MEMORYFILE();
    }
    if (map->getId() != myWorldId) {
        myWorldId = map->getId();
        myMemory.describe(map);
        return;
    }
    // The same game: its rooms keep their sizes, but a memory never reads past a room.
    int rooms = map->getNumRooms();
    // Rooms that are added start with size 0 by 0; the loop below then gives them their real size
    // and a blank grid.
    if ((int)myMemory.mySquares.size() != rooms) {
        myMemory.myWidths.resize(rooms, 0);
        myMemory.myHeights.resize(rooms, 0);
        myMemory.mySquares.resize(rooms);
    }
    for (int i = 0; i < rooms; i++) {
        int w = map->getRoom(i)->getWidth(), h = map->getRoom(i)->getHeight();
        if (myMemory.myWidths[i] != w || myMemory.myHeights[i] != h) {
            myMemory.myWidths[i] = w;
            myMemory.myHeights[i] = h;
            // Squares are stored by x + y * width, so under another width the old bytes would land
            // on the wrong squares; the room is forgotten instead.
            myMemory.mySquares[i].assign((size_t)w * (size_t)h, '\0');
        }
    }
}

// Overwrites only the squares in view, so what was seen elsewhere stays as it was. A blind smith
// learns nothing but the square at the centre.
void MAPMEMORY::learn(const MAP *map, POS centre, bool blind)
{
    if (!map || map->getId() != myWorldId)
        return;
    if (blind) {
        if (centre.valid())
            note(centre, seenSymbol(centre));
        return;
    }
    for (int r = 0; r < map->getNumRooms(); r++) {
        const ROOM *room = map->getRoom(r);
        for (int y = 0; y < room->getHeight(); y++) {
            for (int x = 0; x < room->getWidth(); x++) {
                if (room->getFlag(x, y) & MAPFLAG_FOV)
                    note(room->buildPos(x, y), seenSymbol(room->buildPos(x, y)));
            }
        }
    }
}

// Returns 0 both for a square never seen and for a position outside the remembered rooms.
unsigned char MAPMEMORY::recall(POS pos) const
{
    int r = pos.roomId();
    if (r < 0 || r >= (int)myMemory.mySquares.size())
        return 0;
    int x = pos.x(), y = pos.y();
    if (x < 0 || y < 0 || x >= myMemory.myWidths[r] || y >= myMemory.myHeights[r])
        return 0;
    // Row by row: in a room 5 wide, x = 2 and y = 1 is byte 7. MAPMEMORY::note must use the same
    // formula.
    return (unsigned char)myMemory.mySquares[r][(size_t)x + (size_t)y * myMemory.myWidths[r]];
}

void MAPMEMORY::note(POS pos, unsigned char symbol)
{
    int r = pos.roomId();
    if (r < 0 || r >= (int)myMemory.mySquares.size())
        return;
    int x = pos.x(), y = pos.y();
    if (x < 0 || y < 0 || x >= myMemory.myWidths[r] || y >= myMemory.myHeights[r])
        return;
    myMemory.mySquares[r][(size_t)x + (size_t)y * myMemory.myWidths[r]] = (char)symbol;
}

int MAPMEMORY::count() const
{
    int n = 0;
    for (const std::string &room : myMemory.mySquares)
        for (char c : room)
            n += c != 0;
    return n;
}

// Returns an empty string when the map is of another world or its room sizes differ from the
// remembered ones.
std::string MAPMEMORY::save(const MAP *map) const
{
    if (!map || map->getId() != myWorldId)
        return std::string();
    MEMORYFILE file = myMemory;
    MEMORYFILE identity;
    identity.describe(map);
    // The memory's own turn dates from when it was described or adopted. The copy takes the map's
    // present turn, since belongsTo would reject it against the save otherwise.
    file.myTurn = identity.myTurn;
    file.myDifficulty = identity.myDifficulty;
    file.mySeed = identity.mySeed;
    if (file.myWidths != identity.myWidths || file.myHeights != identity.myHeights)
        return std::string();
    return viewmemory_format(file);
}

// Only sets the parsed memory aside; what recall returns changes when follow adopts it. An earlier
// pending memory is gone even if this data turns out to be bad.
bool MAPMEMORY::restore(const std::string &data, std::string *why, bool *older)
{
    forgetPending();
    MEMORYFILE file;
    if (!viewmemory_parse(data, file, why, older))
        return false;
    myPending = std::move(file);
    myHasPending = true;
    return true;
}

//
// The file beside the save
//

namespace
{

// A missing file returns false without a message, other failures are reported; either way data
// ends up empty.
bool readMemoryFile(std::string &data)
{
    std::string why;
    data.clear();
    // Once the save is loaded, its memory has been set aside with it.
    const std::string path = savefiles_loadedpath(paths_savememory());
    if (fileio_readall(path.c_str(), data, MEMORY_FILE_MAX, &why))
        return true;
    if (errno != ENOENT)
        std::fprintf(stderr,
                     "korbalund: the map memory %s cannot be read (%s); the map starts "
                     "unexplored.\n",
                     path.c_str(), why.c_str());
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

// For a loaded game the file is read again, and the copy from the start serves only if that fails.
// For a new game the pending memory and the file are both discarded, as they belong to another
// world.
void viewmemory_afterRestart(bool loaded)
{
    std::string data;
    if (loaded && !readMemoryFile(data))
        data = theStartCopy;
    theStartCopy.clear();
    if (!loaded) {
        if (glbDisplay)
            glbDisplay->memory().forgetPending();
        removeMemoryFile();
        return;
    }
    if (!glbDisplay || data.empty())
        return;
    std::string why;
    bool older = false;
    // A memory of an earlier version of the game is no damage: the map starts unexplored.
    if (!glbDisplay->memory().restore(data, &why, &older) && !older)
        std::fprintf(stderr, "korbalund: %s (%s); the map starts unexplored.\n", why.c_str(),
                     paths_savememory().c_str());
}

void viewmemory_write()
{
    if (!glbEngine || !glbDisplay)
        return;
    // The engine has finished every command once it waits for one more than it was sent.
    int start = gfx_millis();
    // After 5 posted commands the wait ends at an idle count of 6. It gives up after
    // PUBLISH_WAIT_MS, and what is known by then is saved.
    while (glbEngine->idleCount() <= game_commandsPosted() &&
           gfx_millis() - start < PUBLISH_WAIT_MS) {
        redrawWorld();
        input_waitForChange(20);
    }
    // The loop may end right after a wait, or never run, so the last published world may still be
    // undrawn.
    redrawWorld();

    MOB *avatar = glbMap ? glbMap->getAvatar() : nullptr;
    // Without a living smith there is no game to continue, so no memory is left behind.
    if (!avatar || avatar->getHP() <= 0) {
        removeMemoryFile();
        return;
    }
    std::string data = glbDisplay->memory().save(glbMap);
    if (data.empty())
        return;
    std::string why;
    if (!fileio_writeatomic(paths_savememory().c_str(), data, &why))
        std::fprintf(stderr, "korbalund: the map memory %s was not written: %s\n",
                     paths_savememory().c_str(), why.c_str());
}
