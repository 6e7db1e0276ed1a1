/*
 * Turns .map text files into rooms. Each file is read into a FRAGMENT, trimmed to its drawn
 * rectangle and given a border one square wide; buildRoom later stamps that picture into a new
 * ROOM, turned where the room type allows it, and adds creatures, gold and items. MAP::init fills
 * the per-type fragment lists, first from the game's rooms and then from the user's villages, and
 * ends the program if the plain or the village list stays empty. One fragment may stand on several
 * lists, so freeFragments has to collect them before it deletes.
 */
#include "world/fragment.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <strings.h>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/dircontrol.h"
#include "support/fileio.h"
#include "support/paths.h"
#include "support/rand.h"
#include "support/refusal.h"
#include "world/map.h"
#include "world/speed.h"

namespace
{
// Longer lines end the picture as if the file ended there.
const size_t FRAGMENT_MAXLINE = 499;
const char *const FRAGMENT_TOOLARGE =
    "Map fragment larger than a room may be (262144 squares, 4096 rows) ";
static_assert(ROOM_MAXSQUARES == 262144 && ROOM_MAXSIDE == 4096, "the message names the limits");

// Bytes 128 and above are picture characters, whatever the locale says.
bool isBlank(char c)
{
    // isspace is undefined for negative values other than EOF, so the char is made unsigned first.
    unsigned char u = (unsigned char)c;
    return u < 128 && std::isspace(u);
}

bool isBlankLine(const std::string &line)
{
    for (char c : line) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

// The last dot decides and case does not matter: "cave.MAP" passes, "cave.map.bak" does not.
bool hasMapExtension(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    return dot && !strcasecmp(dot + 1, "map");
}
}  // namespace

FRAGMENT::FRAGMENT() : myWidth(0), myHeight(0), myData(nullptr) {}

// A read error ends the program here; code that can go on without the file calls read on a default
// fragment instead.
FRAGMENT::FRAGMENT(const char *path) : FRAGMENT()
{
    if (const char *error = read(path)) {
        refusal_tell(std::string(error) + path);
        std::exit(-1);
    }
}

FRAGMENT::~FRAGMENT()
{
    delete[] myData;
}

// Returns null on success, else a string literal ending in a blank, so that the caller can put the
// path after it and has nothing to free.
const char *FRAGMENT::read(const char *path)
{
    myName.strcpy(path);
    std::FILE *fp = fileio_fopenread(path);
    if (!fp)
        return "Empty map fragment ";
    // The limit is one above the longest line allowed, which leaves room for the carriage return
    // that parseLines strips from a full line of 499 characters.
    const char *error = parseLines([fp](std::string &line, bool &toolong) {
        return fileio_readline(fp, line, FRAGMENT_MAXLINE + 1, toolong);
    });
    std::fclose(fp);
    return error;
}

const char *FRAGMENT::parseLines(const std::function<bool(std::string &, bool &)> &nextLine)
{
    // The old picture goes first, so a failed parse leaves the fragment empty, 0 by 0.
    delete[] myData;
    myData = nullptr;
    myWidth = myHeight = 0;

    std::vector<std::string> lines;
    std::string line;
    bool toolong = false;
    while (nextLine(line, toolong)) {
        // The length counts everything up to the line feed, carriage returns inside the line
        // included; only the carriage return of a CR LF line end is not part of the line.
        if (!toolong && !line.empty() && line.back() == '\r')
            line.pop_back();
        if (toolong || line.size() > FRAGMENT_MAXLINE)
            break;
        size_t cut = line.find('\r');
        if (cut != std::string::npos)
            line.erase(cut);
        // Empty lines vanish and the rows around them close up, while a line of blanks inside the
        // picture stays as a row.
        if (line.empty())
            continue;
        // A fragment is one room: rows beyond a room's height can only make it too large.
        if (lines.size() + 2 >= (size_t)ROOM_MAXSIDE)
            return FRAGMENT_TOOLARGE;
        lines.push_back(line);
    }
    if (lines.empty())
        return "Empty map fragment ";

    size_t first = 0, last = lines.size();
    while (first < last && isBlankLine(lines[first]))
        first++;
    while (last > first && isBlankLine(lines[last - 1]))
        last--;
    if (first == last)
        return "Blank map fragment ";

    // Finds the leftmost and rightmost drawn columns over all rows. A blank row inside the picture
    // yields its own length as start; that can lower left only if the row is shorter than the
    // picture, and then the next check refuses it.
    size_t left = std::string::npos, right = 0;
    for (size_t i = first; i < last; i++) {
        const std::string &l = lines[i];
        size_t start = 0;
        while (start < l.size() && isBlank(l[start]))
            start++;
        if (start < left)
            left = start;
        if (start < l.size()) {
            size_t end = l.size() - 1;
            while (isBlank(l[end]))
                end--;
            if (end > right)
                right = end;
        }
    }
    // Every row must reach the rightmost drawn column, or the copy below would read past its end.
    // If right is 9, each row needs 10 characters, trailing blanks included.
    for (size_t i = first; i < last; i++) {
        if (lines[i].size() < right + 1)
            return "Short line in fragment ";
    }

    // The sizes include the border: drawn columns 4 to 13 in 6 rows give 13 - 4 + 3 = 12 by 6 + 2
    // = 8, 96 squares.
    if ((right - left + 3) * (last - first + 2) > (size_t)ROOM_MAXSQUARES)
        return FRAGMENT_TOOLARGE;
    myWidth = (int)(right - left + 3);
    myHeight = (int)(last - first + 2);
    myData = new char[myWidth * myHeight];
    for (int i = 0; i < myWidth * myHeight; i++)
        myData[i] = ' ';
    for (size_t i = first; i < last; i++) {
        int row = (int)(i - first) + 1;
        for (size_t col = left; col <= right; col++)
            myData[(int)(col - left) + 1 + row * myWidth] = lines[i][col];
    }
    return nullptr;
}

// Maps a square of the picture to its place in the turned room: bit 1 mirrors x, bit 2 mirrors y,
// bit 4 swaps them. The mirrors use the unturned width and height, so they must come before the
// swap. In a 12 by 8 picture, flags 5 take (2, 3) to (9, 3) and then to (3, 9).
void FRAGMENT::swizzlePos(int &x, int &y, int flags) const
{
    if (flags & 1)
        x = myWidth - 1 - x;
    if (flags & 2)
        y = myHeight - 1 - y;
    if (flags & 4) {
        int t = x;
        x = y;
        y = t;
    }
}

namespace
{
void placeMob(MOB *mob, const POS &pos)
{
    if (mob)
        mob->move(pos, false);
}

void placeGold(ROOM *room, const POS &pos)
{
    ITEM *gold = ITEM::create(ITEM_GOLD);
    gold->myCount = rand_roll(room->myDepth + 15, 1);
    gold->move(pos);
}

void placeRandomItem(ROOM *room, const POS &pos)
{
    if (ITEM *item = ITEM::createRandom(room->myDepth))
        item->move(pos);
}
}  // namespace

// Walks the picture in its own coordinates and writes to swizzled ones. The room keeps a pointer
// to this fragment, which must therefore outlive it.
ROOM *FRAGMENT::buildRoom(MAP *map, ROOMTYPE_NAMES type) const
{
    const ROOMTYPE_DEF &def = glb_roomtypedefs[type];
    bool village = type == ROOMTYPE_VILLAGE;

    int orient = 0;
    if (def.flags & ROOMTYPEFLAG_ROTATE)
        orient = rand_choice(7);

    ROOM *room = new ROOM();
    room->myFragment = this;
    if (orient & 4)
        room->resize(myHeight, myWidth);
    else
        room->resize(myWidth, myHeight);
    room->setMap(map);
    room->myType = type;
    // Taken before the append, so the id equals the room's index in myRooms.
    room->myId = map->myRooms.entries();
    room->myDepth = def.depth;
    map->myRooms.append(room);

    int numgold = 0, numitems = 0, nummobs = 0;
    for (int i = 0; i < myHeight; i++) {
        for (int k = 0; k < myWidth; k++) {
            int x = k, y = i;
            swizzlePos(x, y, orient);
            POS pos = room->buildPos(x, y);
            char c = myData[k + i * myWidth];
            TILE_NAMES tile = TILE_INVALID;
            bool trapRoll = false;
            // Blanks and unknown characters leave the tile invalid; an unknown one is also
            // reported, but the build goes on. '+' and '*' mean something else in a village.
            switch (c) {
            case ' ': break;
            case '.':
            case '%':
                tile = TILE_FLOOR;
                trapRoll = true;
                break;
            case '#': tile = TILE_WALL; break;
            case 'F': tile = TILE_SOLIDWALL; break;
            case 'S': tile = TILE_SECRETDOOR; break;
            case 'x': tile = TILE_DOOR; break;
            case '+': tile = village ? TILE_MOUNTAINPROTOPORTAL : TILE_PROTOPORTAL; break;
            case 'P': tile = TILE_USERPROTOPORTAL; break;
            case '^': tile = TILE_MOUNTAIN; break;
            case 'V': tile = TILE_ICYMOUNTAIN; break;
            case 'W': tile = TILE_SNOWYPASS; break;
            case '>': tile = TILE_DOWNSTAIRS; break;
            case '<': tile = TILE_STARTFLOOR; break;
            case ',': tile = TILE_GRASS; break;
            case ';': tile = TILE_SNOW; break;
            case '"': tile = TILE_FIELD; break;
            case '&': tile = TILE_FOREST; break;
            case '~': tile = TILE_WATER; break;
            case '=': tile = TILE_BRIDGE; break;
            case 'Q': tile = TILE_SACREDISLE; break;
            case 'K': tile = TILE_KOBOLDSTATUE; break;
            case '_': tile = TILE_ALTAR; break;
            case 'h': tile = TILE_CHAIR; break;
            case 'O': tile = TILE_TABLE; break;
            case '*':
                if (village) {
                    tile = TILE_FLOOR;
                    placeMob(MOB::create(MOBTYPE_FORGE), pos);
                    trapRoll = true;
                } else {
                    tile = TILE_COOKINGFIRE;
                }
                break;
            case '1':
                tile = TILE_FLOOR;
                placeMob(MOB::create(MOBTYPE_FLETCHER), pos);
                trapRoll = true;
                break;
            case '2':
                tile = TILE_FLOOR;
                placeMob(MOB::create(MOBTYPE_ELDER), pos);
                trapRoll = true;
                break;
            case '3':
                tile = TILE_FLOOR;
                placeMob(MOB::create(MOBTYPE_HEALER), pos);
                trapRoll = true;
                break;
            case '4':
                tile = TILE_SNOW;
                placeMob(MOB::create(MOBTYPE_MERCHANT), pos);
                break;
            case '5':
                tile = TILE_FIELD;
                placeMob(MOB::create(MOBTYPE_FARMER), pos);
                break;
            case '$':
                tile = TILE_FLOOR;
                placeGold(room, pos);
                numgold++;
                trapRoll = true;
                break;
            case '(':
                tile = TILE_FLOOR;
                placeRandomItem(room, pos);
                numitems++;
                trapRoll = true;
                break;
            case 'A':
                tile = TILE_FLOOR;
                // Creatures stop at the type's number and further marks become bare floor, whereas
                // gold and item marks are filled however many there are.
                if (nummobs < def.nummobs) {
                    placeMob(MOB::createNPC(room->myDepth), pos);
                    nummobs++;
                }
                trapRoll = true;
                break;
            default: std::fprintf(stderr, "Unknown map char %c\r\n", c); break;
            }
            // The draw comes before the village test, so villages use up random numbers too
            // although they get no traps.
            if (trapRoll && !rand_choice(500) && !village)
                room->setFlag(x, y, MAPFLAG_TRAP, true);
            room->setTile(x, y, tile);
        }
    }

    // Marks on the picture count towards the type's numbers: with numgold 3 and two '$', one more
    // pile is added. A try that finds no floor tile counts as well, so these loops end even in a
    // room without floor.
    for (; numgold < def.numgold; numgold++) {
        POS pos = room->getRandomTile(TILE_FLOOR, POS(), nullptr);
        if (pos.valid())
            placeGold(room, pos);
    }
    for (; numitems < def.numitems; numitems++) {
        POS pos = room->getRandomTile(TILE_FLOOR, POS(), nullptr);
        if (pos.valid())
            placeRandomItem(room, pos);
    }
    for (; nummobs < def.nummobs; nummobs++) {
        POS pos = room->getRandomTile(TILE_FLOOR, POS(), nullptr);
        if (pos.valid())
            placeMob(MOB::createNPC(room->myDepth), pos);
    }

    for (int i = 0; i < 3; i++)
        room->myColor[i] = def.color[i];
    return room;
}

const char *MAP::loadFragments(const char *dir, BUF &badpath)
{
    DIRECTORY listing;
    // A directory that cannot be opened is no error here; init notices it by the empty plain list.
    if (listing.opendir(dir) != 0)
        return nullptr;

    while (const char *name = listing.readdir()) {
        if (!hasMapExtension(name))
            continue;
        BUF path;
        path.sprintf("%s/%s", dir, name);
        FRAGMENT *frag = new FRAGMENT();
        // The first bad file stops the loading. Fragments listed before it stay there for the
        // caller to free, and the message, being a literal, survives the delete.
        if (const char *error = frag->read(path.buffer())) {
            delete frag;
            badpath = path;
            return error;
        }
        // Every fragment serves as a plain room; a type's prefix also lists it for that type,
        // so a plain room's own file is on the plain list twice.
        for (int type = 0; type < NUM_ROOMTYPES; type++) {
            const char *prefix = glb_roomtypedefs[type].name;
            if (!std::strncmp(name, prefix, std::strlen(prefix)))
                theFragRooms[type].append(frag);
        }
        theFragRooms[ROOMTYPE_X].append(frag);
    }
    return nullptr;
}

int MAP::loadUserVillages(const char *dir)
{
    DIRECTORY listing;
    if (listing.opendir(dir) != 0)
        return 0;

    const char *prefix = glb_roomtypedefs[ROOMTYPE_VILLAGE].name;
    int added = 0;
    while (const char *name = listing.readdir()) {
        if (!hasMapExtension(name) || std::strncmp(name, prefix, std::strlen(prefix)))
            continue;
        BUF path;
        path.sprintf("%s/%s", dir, name);
        FRAGMENT *frag = new FRAGMENT();
        if (const char *error = frag->read(path.buffer())) {
            std::fprintf(stderr, "%s%s (your village is left out; the game goes on without it)\n",
                         error, path.buffer());
            delete frag;
            continue;
        }
        // Listed for villages alone, not as a plain room like the fragments of loadFragments.
        theFragRooms[ROOMTYPE_VILLAGE].append(frag);
        added++;
    }
    return added;
}

void MAP::freeFragments()
{
    std::vector<FRAGMENT *> all;
    for (int type = 0; type < NUM_ROOMTYPES; type++) {
        for (int i = 0; i < theFragRooms[type].entries(); i++)
            all.push_back(theFragRooms[type](i));
        theFragRooms[type].clear();
    }
    // Sorting brings equal pointers together for unique, so a fragment found on several lists is
    // deleted once.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (FRAGMENT *frag : all)
        delete frag;
}

void MAP::init()
{
    spd_init();
    const std::string rooms = paths_rooms();
    BUF badpath;
    const char *error = loadFragments(rooms.c_str(), badpath);
    if (!error) {
        loadUserVillages(paths_userrooms().c_str());
        if (!theFragRooms[ROOMTYPE_X].entries()) {
            refusal_tell("No .map files found in " + rooms);
            // The refusal has been told already, so the empty text only marks the failure: the
            // test below looks at the pointer, not at the text.
            error = "";
        } else if (!theFragRooms[ROOMTYPE_VILLAGE].entries()) {
            refusal_tell("No village*.map files found in " + rooms);
            error = "";
        }
    } else {
        refusal_tell(std::string(error) + badpath.buffer());
    }
    if (error) {
        freeFragments();
        std::exit(-1);
    }
}
