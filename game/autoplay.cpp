#include "game/autoplay.h"

#include <chrono>
#include <vector>

#include "creatures/glbdef.h"
#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/check.h"
#include "ui/panel.h"
#include "world/map.h"
#include "world/simulator.h"
#include "world/speed.h"
#include "world/tiles.h"

namespace
{

// Most pop-up texts kept for the caller; a long game asks for few, this only bounds memory.
const int AUTOPLAY_MAXPOPUPS = 500;
// How many pauses between two looks at the published world while the engine runs.
const int AUTOPLAY_LOOKEVERY = 200;
// Gold the smith keeps for buying the adventurers' loot.
const int AUTOPLAY_RESERVE = 20;
// Unsold weapons and armour the smith keeps in stock.
const int AUTOPLAY_STOCK = 4;
// Below this many hit points the smith visits the healer.
const int AUTOPLAY_HEALBELOW = 15;

// The gold worth of an item's metal: what its ingots cost at the merchant.
int metalValue(const ITEM *item)
{
    if (item->getMaterial() == MATERIAL_BASE)
        return 0;
    return item->defn().ingots * glb_materialdefs[item->getMaterial()].ingotprice;
}

bool isGear(const ITEM *item)
{
    return item->isMelee() || item->isArmour();
}

// Unsold gear in the smith's pack.
int countStock(const MOB *avatar, bool weapons)
{
    int n = 0;
    const PTRLIST<ITEM *> &inv = avatar->getInventory();
    for (int i = 0; i < inv.entries(); i++) {
        const ITEM *item = inv(i);
        if (item->isEquipped() || item->isBroken())
            continue;
        if (weapons ? item->isMelee() : item->isArmour())
            n++;
    }
    return n;
}

// The most valuable piece of the smith's stock that the adventurer would use and can pay a
// fair price for (at least half the metal's worth, at most twice it), or null.
const ITEM *bestOffer(const MOB *avatar, const MOB *adventurer, bool weaponsOnly, int &price)
{
    const ITEM *offer = nullptr;
    int gold = adventurer->getGold();
    const PTRLIST<ITEM *> &inv = avatar->getInventory();
    for (int i = 0; i < inv.entries(); i++) {
        ITEM *item = inv(i);
        if (item->isEquipped() || !isGear(item) || (weaponsOnly && !item->isMelee()))
            continue;
        bool wanted = item->isArmour()
                          ? MOB::aiLikeMoreArmour(adventurer->lookupArmour(), item) == item
                          : MOB::aiLikeMoreWeapon(adventurer->lookupWeapon(), item) == item;
        if (!wanted)
            continue;
        int value = metalValue(item);
        int ask = 2 * value < gold ? 2 * value : gold;
        if (ask < 1 || ask * 2 < value)
            continue;
        if (!offer || value > metalValue(offer)) {
            offer = item;
            price = ask;
        }
    }
    return offer;
}

// Which squares of a world's rooms a search has reached, and which hold a creature that is not
// inside another (the rule of POS::mob), each room's grid made when the search first enters it.
class SQUARES
{
public:
    explicit SQUARES(const MAP *world) : myWorld(world), myRooms(world->getNumRooms()) {}

    // Marks a valid square as reached; false when it was already.
    bool reach(const POS &pos) { return !exchange(grid(pos).myReached[index(pos)]); }
    bool taken(const POS &pos) { return grid(pos).myTaken[index(pos)] != 0; }

private:
    struct GRID
    {
        std::vector<unsigned char> myReached, myTaken;
    };

    static bool exchange(unsigned char &flag)
    {
        bool was = flag != 0;
        flag = 1;
        return was;
    }
    int index(const POS &pos) const
    {
        return pos.x() + pos.y() * myWorld->getRoom(pos.roomId())->getWidth();
    }
    GRID &grid(const POS &pos)
    {
        GRID &g = myRooms[pos.roomId()];
        if (g.myReached.empty()) {
            const ROOM *room = myWorld->getRoom(pos.roomId());
            int w = room->getWidth(), h = room->getHeight();
            g.myReached.assign((size_t)w * h, 0);
            g.myTaken.assign((size_t)w * h, 0);
            for (int i = 0; i < room->myMobs.entries(); i++) {
                const MOB *mob = room->myMobs(i);
                int x = mob->getPos().x(), y = mob->getPos().y();
                if (!mob->isSwallowed() && x >= 0 && y >= 0 && x < w && y < h)
                    g.myTaken[x + y * w] = 1;
            }
        }
        return g;
    }

    const MAP *myWorld;
    std::vector<GRID> myRooms;
};

// The same search inside a room without portals, from which no step leads out, on the room's
// grid: the squares are taken in the same order and a step lands where POS::delta lands (a
// diagonal needs one of the two squares beside it to exist), so the first step is the same.
template <typename GOAL>
bool firstStepInRoom(POS from, GOAL isGoal, int &dx, int &dy)
{
    const ROOM *room = from.room();
    const int w = room->getWidth(), h = room->getHeight();
    auto exists = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && room->getTile(x, y) != TILE_INVALID;
    };
    // Each direction in the room's frame, and the two squares beside a diagonal.
    int step[8][2], side[8][4];
    bool diagonal[8];
    for (int angle = 0; angle < 8; angle++) {
        int sx, sy;
        rand_angletodir(angle, sx, sy);
        diagonal[angle] = sx && sy;
        int lx = sx, ly = sy, ax = sx, ay = 0, bx = 0, by = sy;
        from.rotateToLocal(lx, ly);
        from.rotateToLocal(ax, ay);
        from.rotateToLocal(bx, by);
        step[angle][0] = lx;
        step[angle][1] = ly;
        side[angle][0] = ax;
        side[angle][1] = ay;
        side[angle][2] = bx;
        side[angle][3] = by;
    }
    struct NODE
    {
        int x, y;
        int firstAngle;
    };
    std::vector<unsigned char> reached((size_t)w * h, 0), taken((size_t)w * h, 0);
    for (int i = 0; i < room->myMobs.entries(); i++) {
        const MOB *mob = room->myMobs(i);
        int x = mob->getPos().x(), y = mob->getPos().y();
        if (!mob->isSwallowed() && x >= 0 && y >= 0 && x < w && y < h)
            taken[x + y * w] = 1;
    }
    std::vector<NODE> queue;
    reached[from.x() + from.y() * w] = 1;
    queue.push_back({from.x(), from.y(), -1});
    for (size_t head = 0; head < queue.size(); head++) {
        NODE node = queue[head];
        for (int angle = 0; angle < 8; angle++) {
            int x = node.x + step[angle][0], y = node.y + step[angle][1];
            if (!exists(x, y))
                continue;
            if (diagonal[angle] && !exists(node.x + side[angle][0], node.y + side[angle][1]) &&
                !exists(node.x + side[angle][2], node.y + side[angle][3]))
                continue;
            if (reached[x + y * w])
                continue;
            reached[x + y * w] = 1;
            int first = node.firstAngle < 0 ? angle : node.firstAngle;
            POS next = from;
            next.myX = x;
            next.myY = y;
            if (isGoal(next)) {
                rand_angletodir(first, dx, dy);
                return true;
            }
            if (!(glb_tileflags(room->getTile(x, y)) & TILEFLAG_PASSABLE) || taken[x + y * w])
                continue;
            queue.push_back({x, y, first});
        }
    }
    return false;
}

// The first step of a shortest walk from `from` to a square that `isGoal` accepts, over
// passable squares free of creatures (a goal square may hold one: walking into it bumps).
// Reads the world only, so it may run on a published world.
template <typename GOAL>
bool firstStep(POS from, GOAL isGoal, int &dx, int &dy)
{
    struct NODE
    {
        POS pos;
        int firstAngle;
    };
    if (!from.valid())
        return false;
    if (!from.room()->myPortals.entries())
        return firstStepInRoom(from, isGoal, dx, dy);
    std::vector<NODE> queue;
    SQUARES squares(from.map());
    squares.reach(from);
    queue.push_back({from, -1});
    for (size_t head = 0; head < queue.size(); head++) {
        NODE node = queue[head];
        for (int angle = 0; angle < 8; angle++) {
            int sx, sy;
            rand_angletodir(angle, sx, sy);
            POS next = node.pos.delta(sx, sy);
            if (!next.valid() || !squares.reach(next))
                continue;
            int first = node.firstAngle < 0 ? angle : node.firstAngle;
            if (isGoal(next)) {
                rand_angletodir(first, dx, dy);
                return true;
            }
            if (!(glb_tileflags(next.tile()) & TILEFLAG_PASSABLE) || squares.taken(next))
                continue;
            queue.push_back({next, first});
        }
    }
    return false;
}

// Whether the smith waits in this world for a forge job that no longer exists (the forge was
// destroyed, or nothing was being made): such a wait never ends by itself.
bool waitsForNothing(const MAP *world)
{
    const MOB *avatar = world ? world->getAvatar() : nullptr;
    if (!avatar || !avatar->isWaiting())
        return false;
    PTRLIST<MOB *> forges;
    world->getRoomMobsOfType(forges, MOBTYPE_FORGE);
    for (int i = 0; i < forges.entries(); i++) {
        if (forges(i)->getPos().valid() && forges(i)->hasItem(ITEM_WORKING))
            return false;
    }
    return true;
}

}  // namespace

AUTOPLAY::AUTOPLAY(int difficulty, std::optional<SEED> seed, AUTOPLAY_STYLE style,
                   const std::string &recording)
    : myEngine(nullptr), myWorld(nullptr), myLog(nullptr), myStyle(style), myLoaded(false),
      myPosted(0)
{
    myEngine = seed ? new ENGINE(nullptr, *seed) : new ENGINE(nullptr);
    myEngine->setRecordingPath(recording);
    glbEngine = myEngine;
    post(COMMAND(ACTION_RESTART, 1, difficulty, 0, 0));
    myLoaded = myEngine->awaitRebuild();
    refreshWorld();
    observe();
}

AUTOPLAY::~AUTOPLAY()
{
    if (myWorld)
        myWorld->decRef();
    myWorld = nullptr;
    myEngine->stop();
    if (glbEngine == myEngine)
        glbEngine = nullptr;
    delete myEngine;
}

void AUTOPLAY::refreshWorld()
{
    if (myWorld)
        myWorld->decRef();
    myWorld = myEngine->copyMap();
}

void AUTOPLAY::post(const COMMAND &cmd)
{
    post(&cmd, 1);
}

void AUTOPLAY::post(const COMMAND *cmds, int n, const std::function<void()> &whileWaiting)
{
    for (int i = 0; i < n; i++) {
        myEngine->myCommands.append(cmds[i]);
        myPosted++;
    }

    bool brokenOff = false;
    for (int pause = 1; myEngine->idleCount() < myPosted + 1; pause++) {
        // A pause ends as soon as the engine is done, so the game runs as fast as the engine.
        if (whileWaiting)
            whileWaiting();
        else
            myEngine->awaitIdle(myPosted + 1, std::chrono::microseconds(50));
        if (brokenOff || pause % AUTOPLAY_LOOKEVERY)
            continue;
        MAP *latest = myEngine->copyMap();
        if (waitsForNothing(latest)) {
            // A pending command interrupts waiting, as a key press at the screen would.
            myEngine->myCommands.append(COMMAND(ACTION_STOPWAIT, 0, 0, 0, 0));
            myPosted++;
            brokenOff = true;
        }
        if (latest)
            latest->decRef();
    }
    while (myLog && myLog->isMorePending())
        myLog->releaseHeldText();
    refreshWorld();
    observe();
    serveRequests();
}

void AUTOPLAY::serveRequests()
{
    // Pop-ups first, then the shop visits, as the screen's main loop does.
    for (BUF text = myEngine->getNextPopup(); text.isstring(); text = myEngine->getNextPopup()) {
        if (myPopupLog.entries() < AUTOPLAY_MAXPOPUPS)
            myPopupLog.append(text);
    }
    for (int id = myEngine->getNextShopper(); id != -1; id = myEngine->getNextShopper())
        runShop(id);
}

void AUTOPLAY::observe()
{
    if (!myWorld)
        return;
    PTRLIST<MOB *> adventurers;
    myWorld->getAllMobsOfType(adventurers, MOBTYPE_ADVENTURER);
    for (int i = 0; i < adventurers.entries(); i++) {
        int uid = adventurers(i)->getUID();
        bool known = false;
        for (int j = 0; j < mySeenAdventurers.entries() && !known; j++)
            known = mySeenAdventurers(j) == uid;
        if (!known) {
            mySeenAdventurers.append(uid);
            myCounts.myArrived++;
        }
    }
    if (myWorld->getOrcInvasion())
        myCounts.myInvasion = true;
    // The smith's last gold and health stay on record when it leaves the valley.
    const MOB *avatar = myWorld->getAvatar();
    if (avatar) {
        myCounts.myGold = avatar->getGold();
        myCounts.myHP = avatar->getHP();
    } else if (myCounts.myInvasion) {
        myCounts.myFled = true;
    }
}

int AUTOPLAY::turn() const
{
    // The engine is idle whenever this runs, so its clock is the published world's.
    return spd_gettime();
}

bool AUTOPLAY::isOver() const
{
    if (!myWorld)
        return true;
    const MOB *avatar = myWorld->getAvatar();
    return !avatar || avatar->isDead() || myWorld->getNumOrcs() == 0;
}

AUTOPLAY_RESULT AUTOPLAY::result() const
{
    AUTOPLAY_RESULT r = myCounts;
    r.myTurn = turn();
    if (!myWorld)
        return r;
    r.myOrcs = myWorld->getNumOrcs();
    r.myDead = myWorld->getDeadAdventurers();
    r.myRetired = myWorld->getRetiredAdventurers();
    r.myInvasion = myCounts.myInvasion || myWorld->getOrcInvasion();
    const MOB *avatar = myWorld->getAvatar();
    if (avatar) {
        r.myGold = avatar->getGold();
        r.myHP = avatar->getHP();
        r.myLost = avatar->isDead();
        r.myWon = !avatar->isDead() && myWorld->getNumOrcs() == 0;
    }
    return r;
}

bool AUTOPLAY::save(std::string *why)
{
    post(COMMAND(ACTION_SAVE, 0, 0, 0, 0));
    return myEngine->awaitSave(nullptr, why);
}

void AUTOPLAY::holdAt(int turn)
{
    myEngine->holdAt(turn);
}

bool AUTOPLAY::playUntil(int limit, void (*progress)(const AUTOPLAY &), int every)
{
    int nextReport = turn() + every;
    while (turn() < limit) {
        if (!playTurn())
            return false;
        if (progress && turn() >= nextReport) {
            progress(*this);
            nextReport = turn() + every;
        }
    }
    return !isOver();
}

bool AUTOPLAY::playUntil(const std::function<bool(const MAP *world)> &done, int turnLimit)
{
    while (!done(myWorld)) {
        if (turn() >= turnLimit || !playTurn())
            return done(myWorld);
    }
    return true;
}

// ---------------------------------------------------------------- the smith's decisions

bool AUTOPLAY::playTurn()
{
    if (isOver())
        return false;
    const MOB *avatar = myWorld->getAvatar();

    if (myStyle == AUTOPLAY_IDLE) {
        post(COMMAND(ACTION_BUMP, 0, 0, 0, 0));
        return true;
    }

    if (myWorld->getOrcInvasion()) {
        // The orcs bite for more than the smith's whole life: leave over the pass.
        int dx = 0, dy = 0;
        bool found = firstStep(
            avatar->getPos(), [](const POS &p) { return p.tile() == TILE_SNOWYPASS && !p.mob(); },
            dx, dy);
        post(COMMAND(ACTION_BUMP, found ? dx : 0, found ? dy : 0, 0, 0));
        return true;
    }

    const MOB *forge = myWorld->findMobByType(MOBTYPE_FORGE);
    const MOB *healer = myWorld->findMobByType(MOBTYPE_HEALER);
    const MOB *merchant = myWorld->findMobByType(MOBTYPE_MERCHANT);

    if (healer && avatar->getHP() < AUTOPLAY_HEALBELOW &&
        avatar->getGold() >= avatar->getMaxHP() - avatar->getHP()) {
        if (walkTowards(healer->getPos()))
            return true;
    }
    if (forge && wantsForge(avatar, forge)) {
        if (walkTowards(forge->getPos()))
            return true;
    }
    if (merchant && wantsIngots(avatar)) {
        if (walkTowards(merchant->getPos()))
            return true;
    }

    // Nothing to do, or the forge is at work: rest a turn.
    post(COMMAND(ACTION_BUMP, 0, 0, 0, 0));
    return true;
}

bool AUTOPLAY::walkTowards(POS goal)
{
    const MOB *avatar = myWorld->getAvatar();
    int dx = 0, dy = 0;
    if (!firstStep(
            avatar->getPos(), [goal](const POS &p) { return p.sameSquare(goal); }, dx, dy))
        return false;
    post(COMMAND(ACTION_BUMP, dx, dy, 0, 0));
    return true;
}

bool AUTOPLAY::wantsForge(const MOB *avatar, const MOB *forge) const
{
    if (forge->hasItem(ITEM_WORKING))
        return false;
    // Finished work waits to be collected.
    if (forge->getInventory().entries() > 0)
        return true;
    int type, material;
    return chooseMelt(avatar) || chooseCraft(avatar, type, material);
}

bool AUTOPLAY::wantsIngots(const MOB *avatar) const
{
    int type, material;
    if (chooseCraft(avatar, type, material))
        return false;
    if (countStock(avatar, true) + countStock(avatar, false) >= AUTOPLAY_STOCK)
        return false;
    return avatar->getGold() >= glb_materialdefs[MATERIAL_COPPER].ingotprice + AUTOPLAY_RESERVE;
}

const ITEM *AUTOPLAY::chooseMelt(const MOB *avatar) const
{
    const PTRLIST<ITEM *> &inv = avatar->getInventory();
    for (int i = 0; i < inv.entries(); i++) {
        const ITEM *item = inv(i);
        if (item->isBroken() && !item->isEquipped() && item->getMaterial() != MATERIAL_BASE &&
            item->getDefinition() != ITEM_INGOT && item->defn().ingots > 0)
            return item;
    }
    return nullptr;
}

bool AUTOPLAY::chooseCraft(const MOB *avatar, int &type, int &material) const
{
    int weapons = countStock(avatar, true);
    int armour = countStock(avatar, false);
    if (weapons + armour >= AUTOPLAY_STOCK)
        return false;
    bool wantWeapon = weapons <= armour;

    // The finest metal first, then the biggest piece of the wanted kind it can make.
    for (int m = NUM_MATERIALS - 1; m > MATERIAL_BASE; m--) {
        int ingots = avatar->getIngots((MATERIAL_NAMES)m);
        if (!ingots)
            continue;
        int best = -1;
        int bestOther = -1;
        for (int t = ITEM_NONE; t < NUM_ITEMS; t++) {
            const ITEM_DEF &def = glb_itemdefs[t];
            if (def.ingots <= 0 || def.ingots > ingots)
                continue;
            bool weapon = def.killspeed != 0;
            int &slot = (weapon == wantWeapon) ? best : bestOther;
            if (slot < 0 || def.ingots > glb_itemdefs[slot].ingots)
                slot = t;
        }
        if (best < 0)
            best = bestOther;
        if (best >= 0) {
            type = best;
            material = m;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- shop visits

void AUTOPLAY::runShop(int id)
{
    if (!myWorld)
        return;
    MOB *mob = myWorld->findMob(id);
    const MOB *avatar = myWorld->getAvatar();
    if (!mob || !avatar || avatar->isDead())
        return;
    switch (mob->getDefinition()) {
    case MOBTYPE_ADVENTURER: tradeWithAdventurer(mob); break;
    case MOBTYPE_FORGE: useForge(mob); break;
    case MOBTYPE_MERCHANT: visitMerchant(); break;
    case MOBTYPE_HEALER: {
        int missing = avatar->getMaxHP() - avatar->getHP();
        if (missing > 0 && avatar->getGold() >= missing)
            post(COMMAND(ACTION_SHOP, SHOP_REST, missing, missing, 0));
        break;
    }
    default:
        // The other shopkeepers have nothing the smith needs: "No thank you."
        break;
    }
}

void AUTOPLAY::tradeWithAdventurer(MOB *adventurer)
{
    const MOB *avatar = myWorld->getAvatar();
    int advId = adventurer->getUID();

    if (adventurer->getStrategy() == STRATEGY_BUY) {
        // A weapon first to one that has none, for the unarmed die in the cave.
        int price = 0;
        const ITEM *offer = nullptr;
        if (!adventurer->lookupWeapon())
            offer = bestOffer(avatar, adventurer, true, price);
        if (!offer)
            offer = bestOffer(avatar, adventurer, false, price);
        if (offer) {
            myCounts.mySales++;
            post(COMMAND(ACTION_SHOP, SHOP_SELLTOADVENTURER, advId, offer->getUID(), price));
        } else {
            post(COMMAND(ACTION_SHOP, SHOP_DONE, advId, 0, 0));
        }
        return;
    }

    // It sells its loot: pay half the metal's worth, which melting gives back.
    const PTRLIST<ITEM *> &loot = adventurer->getInventory();
    for (int i = 0; i < loot.entries(); i++) {
        const ITEM *item = loot(i);
        if (item->isEquipped() || item->getDefinition() == ITEM_GOLD)
            continue;
        int offer = metalValue(item) / 2;
        if (offer < 1 || offer > avatar->getGold())
            continue;
        myCounts.myPurchases++;
        post(COMMAND(ACTION_SHOP, SHOP_BUYFROMADVENTURER, advId, item->getUID(), offer));
        return;
    }
    post(COMMAND(ACTION_SHOP, SHOP_DONE, advId, 0, 0));
}

void AUTOPLAY::useForge(MOB *forge)
{
    const MOB *avatar = myWorld->getAvatar();
    int forgeId = forge->getUID();
    if (const ITEM *melt = chooseMelt(avatar)) {
        myCounts.myMelted++;
        post(COMMAND(ACTION_SHOP, SHOP_SMELT, forgeId, melt->getUID(), 0));
        return;
    }
    int type, material;
    if (chooseCraft(avatar, type, material)) {
        myCounts.myForged++;
        post(COMMAND(ACTION_SHOP, SHOP_FORGE, forgeId, type, material));
    }
}

void AUTOPLAY::visitMerchant()
{
    const MOB *avatar = myWorld->getAvatar();
    int budget = avatar->getGold() - AUTOPLAY_RESERVE;
    // Five ingots of the finest metal the budget allows, else one.
    for (int count = 5; count >= 1; count -= 4) {
        for (int m = NUM_MATERIALS - 1; m > MATERIAL_BASE; m--) {
            int price = count * glb_materialdefs[m].ingotprice;
            if (price <= budget) {
                myCounts.myIngotsBought++;
                post(COMMAND(ACTION_SHOP, SHOP_BUYINGOTS, price, m, 0));
                return;
            }
        }
    }
}
