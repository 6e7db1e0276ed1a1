/*
 * Turns positions and counts into the sentences of the orc warnings. A notice first finds its
 * target square, by scanning the rooms for a tile or by comparing the orcs' distances, then has
 * the offset from the smith worked out and named as a compass word. A target that is missing or
 * cannot be placed only shortens the sentence, so callers need no check of their own.
 */
#include "world/warnings.h"

#include <cstdlib>

#include "creatures/mob.h"
#include "support/grammar.h"
#include "world/map.h"

const char *warn_compass(int dx, int dy)
{
    if (!dx && !dy)
        return "here";
    // Within 22.5 degrees of an axis the word is the axis's: tan(67.5) is about 12 / 5.
    long ax = std::labs(dx), ay = std::labs(dy);
    // Integer form of ax / ay > 2.4. An offset of (5, 2) gives 25 > 24 and reads "east"; (12, 5)
    // gives 60 > 60, which fails, and reads "south-east". Both tests cannot hold at once.
    bool alongX = 5 * ax > 12 * ay;
    bool alongY = 5 * ay > 12 * ax;
    if (alongX)
        return dx > 0 ? "east" : "west";
    if (alongY)
        return dy > 0 ? "south" : "north";
    if (dy < 0)
        return dx > 0 ? "north-east" : "north-west";
    return dx > 0 ? "south-east" : "south-west";
}

bool warn_offset(POS from, POS to, int &dx, int &dy)
{
    if (!from.valid() || !to.valid())
        return false;
    // Room coordinates follow the room's own orientation, so the difference has to be rotated
    // before it matches the viewer's frame.
    if (from.roomId() == to.roomId()) {
        dx = to.x() - from.x();
        dy = to.y() - from.y();
        from.rotateToWorld(dx, dy);
        return true;
    }
    MAP *map = from.map();
    return map && map->computeDelta(from, to, dx, dy);
}

POS warn_nearestTile(POS from, TILE_NAMES tile)
{
    MAP *map = from.map();
    if (!map)
        return POS();
    POS best;
    int bestDist = 0;
    for (int r = 0; r < map->getNumRooms(); r++) {
        const ROOM *room = map->getRoom(r);
        for (int y = 0; y < room->getHeight(); y++) {
            for (int x = 0; x < room->getWidth(); x++) {
                if (room->getTile(x, y) != tile)
                    continue;
                POS p = room->buildPos(x, y);
                int d = from.dist(p);
                // While best is invalid, bestDist means nothing and the first match is taken. The
                // strict comparison keeps the earlier square on a tie, in order of room, row and
                // column.
                if (!best.valid() || d < bestDist) {
                    best = p;
                    bestDist = d;
                }
            }
        }
    }
    return best;
}

BUF warn_countWord(int n)
{
    static const char *const WORDS[] = {"no",    "one",   "two",  "three", "four",   "five",  "six",
                                        "seven", "eight", "nine", "ten",   "eleven", "twelve"};
    BUF word;
    if (n >= 0 && n <= 12)
        word.strcpy(WORDS[n]);
    else
        word.sprintf("%d", n);
    return word;
}

namespace
{

// " to the north-east" or, when the way is unknown or the smith stands on it, nothing.
BUF directionPhrase(POS from, POS to)
{
    BUF phrase;
    phrase.strcpy("");
    int dx, dy;
    // The order matters: dx and dy are unset until warn_offset succeeds. A zero offset is dropped
    // because its word, "here", does not fit after "to the".
    if (warn_offset(from, to, dx, dy) && (dx || dy))
        phrase.sprintf(" to the %s", warn_compass(dx, dy));
    return phrase;
}

}  // namespace

BUF warn_invasionNotice(POS smith, int orcs)
{
    POS stairs = warn_nearestTile(smith, TILE_DOWNSTAIRS);
    POS pass = warn_nearestTile(smith, TILE_SNOWYPASS);
    BUF text;
    // One orc needs its own singular sentence. The temporary buffers passed here live until the
    // end of the whole statement, so sprintf can still read them.
    if (orcs == 1)
        text.sprintf("The orcs have come up from the cave!\n\nAn orc is climbing the stairs%s.",
                     directionPhrase(smith, stairs).buffer());
    else
        text.sprintf("The orcs have come up from the cave!\n\n%s orcs are climbing the "
                     "stairs%s, one after another.",
                     gram_capitalize(warn_countWord(orcs)).buffer(),
                     directionPhrase(smith, stairs).buffer());
    BUF ways;
    // Without a pass in the world, flight is not offered at all, whereas missing stairs only lose
    // their direction.
    if (pass.valid())
        ways.sprintf("\n\nFight them to the last orc, or flee the valley over the snowy "
                     "pass%s.",
                     directionPhrase(smith, pass).buffer());
    else
        ways.strcpy("\n\nFight them to the last orc.");
    text.strcat(ways.buffer());
    return text;
}

BUF warn_orcsSighted(const MAP *map, POS smith, const PTRLIST<int> &uids)
{
    POS nearest;
    int nearestDist = 0;
    for (int i = 0; i < uids.entries(); i++) {
        MOB *orc = map->findMob(uids(i));
        // An id without a creature has no say in the direction. If none is found, nearest stays
        // invalid and the sentence names no direction.
        if (!orc)
            continue;
        int d = smith.dist(orc->getPos());
        if (!nearest.valid() || d < nearestDist) {
            nearest = orc->getPos();
            nearestDist = d;
        }
    }
    BUF where = directionPhrase(smith, nearest);
    BUF text;
    if (uids.entries() == 1)
        text.sprintf("Orcs!  An orc comes into view%s.", where.buffer());
    else
        text.sprintf("Orcs!  %s orcs come into view%s.",
                     gram_capitalize(warn_countWord(uids.entries())).buffer(), where.buffer());
    return text;
}
