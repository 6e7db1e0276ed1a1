#include "ui/travel.h"

#include <algorithm>
#include <cstdlib>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/engine.h"
#include "support/buf.h"
#include "support/grammar.h"
#include "support/ptrlist.h"
#include "ui/chooser.h"
#include "ui/display.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/input.h"
#include "ui/shopdialogs.h"
#include "ui/viewmemory.h"
#include "ui/worldscreen.h"
#include "world/map.h"
#include "world/report.h"
#include "world/warnings.h"

namespace
{

// Straight steps first, so that among ways of one length the plainer one is walked.
const int STEPS[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
// A journey longer than this has lost its way; it stops.
const int MAX_STEPS = 2000;
// The engine carries a step out in moments: the screen waits for it this long at most before
// it draws again, rather than drawing every world published on the way.
const int STEP_WAIT_MS = 40;
// While the engine is still at work after that, the screen looks again this often.
const int STEP_POLL_MS = 5;
// The smith walks at most a step in this many milliseconds, so that the walk can be followed.
const int STEP_PACE_MS = 20;

// Whether travel steps onto a tile on its way: one may walk on it, and it neither does
// something (the stairs, the snowy pass) nor is shunned by creatures (ice).
bool tileEntered(int tile)
{
    int flags = glb_tileflags(tile);
    return (flags & TILEFLAG_PASSABLE) && !(flags & TILEFLAG_AVOID) && tile != TILE_SNOWYPASS &&
           tile != TILE_DOWNSTAIRS;
}

bool walksOn(POS p)
{
    return tileEntered(p.tile());
}

// Where a goal is reached, on one world.
class GOALTEST
{
public:
    GOALTEST(const MAP *world, const MAPMEMORY &memory, const TRAVEL_GOAL &goal)
        : myMemory(memory), myGoal(goal), myEnters(false), myGone(false)
    {
        switch (goal.myKind) {
        case TRAVEL_GOAL::SQUARE: {
            // The square as this world has it: the goal's own position may name a world
            // that is gone by now.
            if (world && goal.mySquare.roomId() >= 0 &&
                goal.mySquare.roomId() < world->getNumRooms())
                myTarget = world->getRoom(goal.mySquare.roomId())
                               ->buildPos(goal.mySquare.x(), goal.mySquare.y());
            MOB *there = myTarget.mob();
            myEnters = walksOn(myTarget) && (!there || there->isAvatar());
            break;
        }
        case TRAVEL_GOAL::CREATURE: {
            MOB *mob = world ? world->findMob(goal.myUID) : nullptr;
            if (!mob || !mob->getPos().valid())
                myGone = true;
            else
                myTarget = mob->getPos();
            break;
        }
        case TRAVEL_GOAL::TILE: myEnters = tileEntered(goal.myTile); break;
        }
    }

    bool gone() const { return myGone; }

    bool isTarget(POS p) const
    {
        if (myGoal.myKind == TRAVEL_GOAL::TILE)
            return p.tile() == myGoal.myTile && myMemory.knows(p);
        return p.valid() && p.sameSquare(myTarget);
    }

    // Whether the smith standing on p has arrived.
    bool isGoal(POS p) const
    {
        if (myGone)
            return false;
        if (myEnters)
            return isTarget(p);
        if (isTarget(p))
            return false;
        for (const int *step : STEPS) {
            if (isTarget(p.delta(step[0], step[1])))
                return true;
        }
        return false;
    }

private:
    const MAPMEMORY &myMemory;
    const TRAVEL_GOAL &myGoal;
    POS myTarget;
    bool myEnters;
    bool myGone;
};

// Breadth first from the smith over the remembered squares he may walk on; the direction
// index of the first step of the shortest way, 8 when he is there, -1 when no way is known.
// With creaturesBlock, the squares next to him that hold a creature are closed.
int searchWay(const MAP *world, const MAPMEMORY &memory, const GOALTEST &goal, POS start,
              bool creaturesBlock)
{
    std::vector<int> offset(world->getNumRooms() + 1, 0);
    for (int r = 0; r < world->getNumRooms(); r++)
        offset[r + 1] = offset[r] + world->getRoom(r)->getWidth() * world->getRoom(r)->getHeight();
    auto index = [&](POS p) {
        return offset[p.roomId()] + p.x() + p.y() * world->getRoom(p.roomId())->getWidth();
    };
    std::vector<signed char> first(offset.back(), -1);
    std::vector<POS> queue;
    queue.push_back(start);
    first[index(start)] = 8;
    for (size_t head = 0; head < queue.size(); head++) {
        POS p = queue[head];
        if (goal.isGoal(p))
            return first[index(p)];
        for (int d = 0; d < 8; d++) {
            POS q = p.delta(STEPS[d][0], STEPS[d][1]);
            if (!q.valid() || q.roomId() >= world->getNumRooms())
                continue;
            int i = index(q);
            if (first[i] >= 0 || !memory.knows(q) || !walksOn(q))
                continue;
            if (head == 0 && creaturesBlock && q.mob())
                continue;
            first[i] = head == 0 ? d : first[index(p)];
            queue.push_back(q);
        }
    }
    return -1;
}

void orcsInView(const MAP *world, std::vector<int> &uids)
{
    uids.clear();
    PTRLIST<MOB *> orcs;
    world->getAllMobsOfType(orcs, MOBTYPE_ORC);
    for (int i = 0; i < orcs.entries(); i++) {
        const MOB *orc = orcs(i);
        if (orc->getHP() > 0 && orc->getPos().valid() && (orc->getPos().flag() & MAPFLAG_FOV))
            uids.push_back(orc->getUID());
    }
}

std::string sentence(const char *fmt, const std::string &name)
{
    BUF text;
    text.sprintf(fmt, name.c_str());
    return gram_capitalize(text).buffer();
}

}  // namespace

TRAVEL_PLAN travel_plan(const MAP *world, const MAPMEMORY &memory, const TRAVEL_GOAL &goal, int &dx,
                        int &dy, MOB **inTheWay)
{
    dx = dy = 0;
    if (inTheWay)
        *inTheWay = nullptr;
    MOB *avatar = world ? world->getAvatar() : nullptr;
    if (!avatar || !avatar->getPos().valid())
        return TRAVELPLAN_NOWAY;
    GOALTEST test(world, memory, goal);
    if (test.gone())
        return TRAVELPLAN_GONE;
    POS start = avatar->getPos();
    int d = searchWay(world, memory, test, start, true);
    if (d == 8)
        return TRAVELPLAN_ARRIVED;
    if (d >= 0) {
        dx = STEPS[d][0];
        dy = STEPS[d][1];
        return TRAVELPLAN_STEP;
    }
    // Every known way begins through a creature next to the smith: he waits for no one.
    d = searchWay(world, memory, test, start, false);
    if (d >= 0 && d < 8) {
        if (inTheWay)
            *inTheWay = start.delta(STEPS[d][0], STEPS[d][1]).mob();
        return TRAVELPLAN_INTHEWAY;
    }
    return TRAVELPLAN_NOWAY;
}

std::string travel_creatureName(const MOB *mob)
{
    if (!mob)
        return "";
    const char *kind = glb_mobdefs[mob->getDefinition()].name;
    std::string name;
    if (mob->myName.isstring() && mob->myName.buffer()[0]) {
        name = mob->myName.buffer();
        if (mob->getDefinition() != MOBTYPE_ADVENTURER) {
            name += " the ";
            name += kind;
        }
        return name;
    }
    // The village has one of each trade: they are "the merchant", not "a merchant".
    if (mob->hasFlag(MOBFLAG_CIVILISED) && mob->getDefinition() != MOBTYPE_ADVENTURER)
        return std::string("the ") + kind;
    BUF full = msg_buildFullName(const_cast<MOB *>(mob), nullptr, nullptr, true);
    return full.buffer() ? full.buffer() : kind;
}

//
// The places of the menu
//

namespace
{

struct PLACEDEF
{
    TRAVEL_PLACE_NAMES place;
    MOB_NAMES creature;  // MOBTYPE_NONE for a tile
    TILE_NAMES tile;
    const char *name;
};

const PLACEDEF PLACEDEFS[] = {
    // place, creature, tile, name
    {PLACE_FORGE, MOBTYPE_FORGE, TILE_INVALID, "the forge"},
    {PLACE_MERCHANT, MOBTYPE_MERCHANT, TILE_INVALID, "the merchant"},
    {PLACE_ELDER, MOBTYPE_ELDER, TILE_INVALID, "the elder"},
    {PLACE_HEALER, MOBTYPE_HEALER, TILE_INVALID, "the healer"},
    {PLACE_FLETCHER, MOBTYPE_FLETCHER, TILE_INVALID, "the fletcher"},
    {PLACE_STAIRS, MOBTYPE_NONE, TILE_DOWNSTAIRS, "the stairs"},
    {PLACE_PASS, MOBTYPE_NONE, TILE_SNOWYPASS, "the snowy pass"},
    {PLACE_ISLE, MOBTYPE_NONE, TILE_SACREDISLE, "the sacred isle"},
};
static_assert(sizeof(PLACEDEFS) / sizeof(PLACEDEFS[0]) == NUM_PLACES, "one row per place");

// ", 12 squares to the south-west" from the smith, or ", beside you".
std::string whereFrom(POS smith, POS place)
{
    int dx, dy;
    if (!warn_offset(smith, place, dx, dy))
        return "";
    int far = std::max(std::abs(dx), std::abs(dy));
    if (far <= 1)
        return far ? ", beside you" : ", here";
    BUF text;
    text.sprintf(", %d squares to the %s", far, warn_compass(dx, dy));
    return text.buffer();
}

// The known square of the tile nearest the smith, invalid when none is known.
POS nearestKnown(const MAP *world, const MAPMEMORY &memory, POS smith, TILE_NAMES tile)
{
    POS best;
    int bestDist = 0;
    for (int r = 0; r < world->getNumRooms(); r++) {
        const ROOM *room = world->getRoom(r);
        for (int y = 0; y < room->getHeight(); y++) {
            for (int x = 0; x < room->getWidth(); x++) {
                if (room->getTile(x, y) != tile)
                    continue;
                POS p = room->buildPos(x, y);
                if (!memory.knows(p))
                    continue;
                int d = smith.dist(p);
                if (!best.valid() || d < bestDist) {
                    best = p;
                    bestDist = d;
                }
            }
        }
    }
    return best;
}

}  // namespace

std::vector<TRAVEL_PLACE> travel_places(const MAP *world, const MAPMEMORY &memory, int lastPlace,
                                        int lastUID)
{
    std::vector<TRAVEL_PLACE> places;
    MOB *avatar = world ? world->getAvatar() : nullptr;
    if (!avatar)
        return places;
    POS smith = avatar->getPos();
    for (const PLACEDEF &def : PLACEDEFS) {
        std::vector<MOB *> found;
        if (def.creature != MOBTYPE_NONE) {
            PTRLIST<MOB *> mobs;
            world->getAllMobsOfType(mobs, def.creature);
            for (int i = 0; i < mobs.entries(); i++) {
                if (mobs(i)->getPos().valid() && mobs(i)->getHP() > 0)
                    found.push_back(mobs(i));
                // One line for each forge, one for each villager's trade.
                if (def.place != PLACE_FORGE && !found.empty())
                    break;
            }
        }
        auto add = [&](TRAVEL_PLACE place) {
            bool first = place.myGoal.myPlace == lastPlace &&
                         (def.place != PLACE_FORGE || place.myGoal.myUID == lastUID);
            if (first)
                places.insert(places.begin(), place);
            else
                places.push_back(place);
        };
        if (def.creature != MOBTYPE_NONE) {
            if (found.empty() && def.place == PLACE_FORGE)
                continue;
            if (found.empty()) {
                TRAVEL_PLACE place;
                place.myGoal.myKind = TRAVEL_GOAL::CREATURE;
                place.myGoal.myName = def.name;
                place.myGoal.myPlace = def.place;
                place.myLine = std::string(def.name) + " (not found yet)";
                add(place);
                continue;
            }
            for (MOB *mob : found) {
                TRAVEL_PLACE place;
                place.myGoal.myKind = TRAVEL_GOAL::CREATURE;
                place.myGoal.myUID = mob->getUID();
                place.myGoal.myName = def.name;
                place.myGoal.myPlace = def.place;
                place.myFound = memory.knows(mob->getPos());
                place.myLine = def.name;
                place.myLine +=
                    place.myFound ? whereFrom(smith, mob->getPos()) : " (not found yet)";
                add(place);
            }
            continue;
        }
        TRAVEL_PLACE place;
        place.myGoal.myKind = TRAVEL_GOAL::TILE;
        place.myGoal.myTile = def.tile;
        place.myGoal.myName = def.name;
        place.myGoal.myPlace = def.place;
        POS nearest = nearestKnown(world, memory, smith, def.tile);
        place.myFound = nearest.valid();
        place.myLine = def.name;
        place.myLine += place.myFound ? whereFrom(smith, nearest) : " (not found yet)";
        add(place);
    }
    return places;
}

//
// One journey
//

void TRAVELLER::start(const MAP *world, const TRAVEL_GOAL &goal, int sightings)
{
    myActive = true;
    myGoal = goal;
    mySteps = 0;
    noteWorld(world, sightings);
}

void TRAVELLER::stop(std::string *why, const char *reason)
{
    myActive = false;
    if (why)
        *why = reason ? reason : "";
}

void TRAVELLER::noteWorld(const MAP *world, int sightings)
{
    MOB *avatar = world ? world->getAvatar() : nullptr;
    myWorldId = world ? world->getId() : -1;
    myHP = avatar ? avatar->getHP() : 0;
    myInvasion = world && world->getOrcInvasion();
    myFrom = avatar ? avatar->getPos() : POS();
    if (world)
        orcsInView(world, myOrcs);
    else
        myOrcs.clear();
    mySightings = sightings;
}

bool TRAVELLER::next(const MAP *world, const MAPMEMORY &memory, int sightings, int &dx, int &dy,
                     std::string &why)
{
    why.clear();
    if (!myActive)
        return false;
    MOB *avatar = world ? world->getAvatar() : nullptr;
    // Another game, or none: the journey is over without a word.
    if (!avatar || avatar->getHP() <= 0 || world->getId() != myWorldId) {
        stop(&why, nullptr);
        return false;
    }
    if (mySteps > 0) {
        if (avatar->getHP() < myHP) {
            stop(&why, "You are hurt, and stop travelling.");
            return false;
        }
        // The rumble and the notice of the invasion say why.
        if (!myInvasion && world->getOrcInvasion()) {
            stop(&why, nullptr);
            return false;
        }
        std::vector<int> seen;
        orcsInView(world, seen);
        for (int uid : seen) {
            bool known = false;
            for (int old : myOrcs)
                known = known || old == uid;
            if (known)
                continue;
            // The engine announced the first orcs of the invasion already.
            if (sightings != mySightings) {
                stop(&why, nullptr);
            } else {
                std::string name = travel_creatureName(world->findMob(uid));
                stop(&why, sentence("%s comes into view.", name).c_str());
            }
            return false;
        }
        if (avatar->getPos().sameSquare(myFrom)) {
            stop(&why, "Something holds you back, and you stop travelling.");
            return false;
        }
    }
    if (avatar->isMeditating()) {
        stop(&why, "Your spirit cannot travel: stop meditating first.");
        return false;
    }
    if (mySteps >= MAX_STEPS) {
        stop(&why, "You stop travelling.");
        return false;
    }

    MOB *inTheWay = nullptr;
    const std::string &name = myGoal.myName;
    switch (travel_plan(world, memory, myGoal, dx, dy, &inTheWay)) {
    case TRAVELPLAN_STEP:
        mySteps++;
        noteWorld(world, sightings);
        return true;
    case TRAVELPLAN_ARRIVED:
        if (mySteps == 0)
            stop(&why, name.empty() ? "You are there already."
                                    : sentence("You are at %s already.", name).c_str());
        else
            stop(&why, name.empty() ? "You arrive." : sentence("You reach %s.", name).c_str());
        return false;
    case TRAVELPLAN_INTHEWAY:
        stop(&why, sentence("%s is in the way.", travel_creatureName(inTheWay)).c_str());
        return false;
    case TRAVELPLAN_GONE:
        stop(&why, sentence("%s is no longer in the village.", name).c_str());
        return false;
    case TRAVELPLAN_NOWAY: break;
    }
    stop(&why, name.empty() ? "You know no way there."
                            : sentence("You know no way to %s.", name).c_str());
    return false;
}

//
// The screen's side
//

namespace
{

TRAVELLER theTraveller;
int theLastPlace = -1;
int theLastUID = -1;
int theLastWorld = -1;

bool engineIdle()
{
    return glbEngine && glbEngine->idleCount() > game_commandsPosted();
}

void tell(const std::string &why)
{
    if (why.empty())
        return;
    msg_report(why.c_str());
}

// Posts the next step once the engine has carried out the last one.
void takeStep()
{
    if (!theTraveller.active())
        return;
    int start = gfx_millis();
    while (!engineIdle() && gfx_millis() - start < STEP_WAIT_MS)
        input_waitForChange(STEP_POLL_MS);
    if (!engineIdle()) {
        input_frameDueIn(STEP_POLL_MS);
        return;
    }
    MAP *world = glbEngine->copyMap();
    if (world && glbDisplay) {
        // The world after the step, which the screen may not have drawn yet: what it shows is
        // remembered before the next step is planned over it.
        MOB *avatar = world->getAvatar();
        POS centre =
            avatar ? (avatar->isMeditating() ? avatar->getMeditatePos() : avatar->getPos()) : POS();
        glbDisplay->memory().follow(world);
        glbDisplay->memory().learn(world, centre, avatar && avatar->lookupItem(ITEM_BLINDED));
    }
    int dx, dy;
    std::string why;
    if (glbDisplay &&
        theTraveller.next(world, glbDisplay->memory(), glbEngine->orcSightings(), dx, dy, why)) {
        game_postCommand(COMMAND(ACTION_BUMP, dx, dy, 0, 0));
        // The screen draws the step and looks again after a moment, so that the walk is seen
        // (and a key stops it at once); the engine's word that the step is done may come while
        // the screen draws, and a wait would not hear it.
        input_frameDueIn(STEP_PACE_MS);
    } else
        tell(why);
    if (world)
        world->decRef();
}

void begin(const TRAVEL_GOAL &goal)
{
    if (!glbEngine || !glbDisplay)
        return;
    theTraveller.stop(nullptr, nullptr);
    MAP *world = glbEngine->copyMap();
    if (!world)
        return;
    theTraveller.start(world, goal, glbEngine->orcSightings());
    if (goal.myPlace >= 0) {
        theLastPlace = goal.myPlace;
        theLastUID = goal.myUID;
        theLastWorld = world->getId();
    }
    world->decRef();
    takeStep();
}

MOB *livingAvatar()
{
    MOB *avatar = glbMap ? glbMap->getAvatar() : nullptr;
    return avatar && avatar->getHP() > 0 ? avatar : nullptr;
}

}  // namespace

void travel_menu()
{
    MOB *avatar = livingAvatar();
    if (!avatar || !glbDisplay)
        return;
    if (theLastWorld != glbMap->getId()) {
        theLastPlace = -1;
        theLastUID = -1;
    }
    std::vector<TRAVEL_PLACE> places =
        travel_places(glbMap, glbDisplay->memory(), theLastPlace, theLastUID);

    glbChooser->clear();
    glbChooser->myPrequelAttr = ATTR_WHITE;
    glbChooser->setPrequel("\nWhere shall you go?\n\n");
    PTRLIST<COMMAND> values;
    PTRLIST<int> keys;
    int letter = 0;
    for (size_t i = 0; i < places.size(); i++) {
        BUF line;
        line.sprintf("[%c] %s", 'A' + letter, places[i].myLine.c_str());
        glbChooser->myChoiceAttr = places[i].myFound ? ATTR_LIGHTGREY : ATTR_DARKGREY;
        glbChooser->appendChoice(line);
        // The menu hands back which place: the command carries nothing else.
        values.append(COMMAND(ACTION_NONE, (int)i + 1, 0, 0, 0));
        keys.append('a' + letter);
        letter = shop_nextLetter(letter);
    }
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    glbChooser->appendChoice("[Esc] Stay here");
    values.append(COMMAND());
    // The highlight starts on the first place the smith can go to.
    size_t first = 0;
    while (first < places.size() && !places[first].myFound)
        first++;
    glbChooser->setChoice((int)first);
    glbChooserActive = true;

    COMMAND chosen = runMenuSelection(values, COMMAND(), keys);
    redrawWorld();
    int idx = chosen.myDX - 1;
    if (idx < 0 || idx >= (int)places.size())
        return;
    const TRAVEL_PLACE &place = places[idx];
    if (!place.myFound) {
        msg_report(sentence("You have not found %s yet.", place.myGoal.myName).c_str());
        return;
    }
    begin(place.myGoal);
}

void travel_toSquare(POS square)
{
    if (!livingAvatar() || !glbDisplay)
        return;
    if (!square.valid() || !glbDisplay->memory().knows(square)) {
        msg_report("You have not seen that place yet.");
        return;
    }
    TRAVEL_GOAL goal;
    goal.myKind = TRAVEL_GOAL::SQUARE;
    goal.mySquare = square;
    begin(goal);
}

bool travel_click(int button, int sx, int sy)
{
    if (!glbDisplay || sx < glbDisplay->getX() || sy < glbDisplay->getY() ||
        sx >= glbDisplay->getX() + glbDisplay->getWidth() ||
        sy >= glbDisplay->getY() + glbDisplay->getHeight())
        return false;
    MOB *avatar = livingAvatar();
    if (!avatar)
        return false;
    POS pos = glbDisplay->lookup(sx, sy);
    if (button != 1) {
        // Told as examine's Enter tells it.
        bool blind = avatar->lookupItem(ITEM_BLINDED) != nullptr;
        if (pos.valid() && (pos.flag() & MAPFLAG_FOV) && !blind)
            pos.describeSquare(blind);
        else if (pos.valid() && glbDisplay->memory().knows(pos))
            msg_report("You cannot see that square from here.");
        msg_newturn();
        return true;
    }
    travel_toSquare(pos);
    return true;
}

bool travel_active()
{
    return theTraveller.active();
}

bool travel_pass(int key)
{
    if (!theTraveller.active())
        return false;
    bool pointer = key == GFX_KEYMOUSEMOVE || key == GFX_KEYWHEELUP || key == GFX_KEYWHEELDOWN;
    if (key && !pointer) {
        travel_interrupt("You stop travelling.");
        return true;
    }
    takeStep();
    return false;
}

void travel_interrupt(const char *why)
{
    if (!theTraveller.active())
        return;
    theTraveller.stop(nullptr, nullptr);
    if (why)
        msg_report(why);
}

void travel_reset()
{
    theTraveller.stop(nullptr, nullptr);
    theLastPlace = -1;
    theLastUID = -1;
    theLastWorld = -1;
}
