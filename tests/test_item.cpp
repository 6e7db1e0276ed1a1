/*
 * Checks items from creation to saving: copies, random draws, derived statistics, stacking,
 * timers, names, descriptions, identification and their place on a map's squares. Most tests build
 * items with makeItem(), run a table of cases over them and delete them by hand, since the items
 * are plain owned pointers. The save tests pass items through saved() and loaded() as byte
 * strings, and patched() damages single fields at known offsets. The tests share global state (the
 * uid counter, the identification table, the text database and the random seed), so those that
 * depend on it set or reset it first.
 */
#include "creatures/item.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "support/rand.h"
#include "support/text.h"
#include "world/map.h"

namespace
{

// A count of -1 keeps the stack size ITEM::create() chose, such as 12 for arrows, while 0 is a
// real count and is set. The caller owns the item.
ITEM *makeItem(ITEM_NAMES type, MATERIAL_NAMES material = MATERIAL_BASE, int count = -1)
{
    ITEM *item = ITEM::create(type);
    item->setMaterial(material);
    if (count >= 0)
        item->setStackCount(count);
    return item;
}

// A std::string may not be built from a null pointer, so a BUF without a buffer is read as "".
std::string str(const BUF &buf)
{
    return buf.buffer() ? buf.buffer() : "";
}

std::string saved(const ITEM *item)
{
    std::ostringstream os;
    item->save(os);
    return os.str();
}

// Gives nullptr when the record is refused; otherwise the caller owns the new item.
ITEM *loaded(const std::string &bytes)
{
    std::istringstream is(bytes);
    return ITEM::load(is);
}

// Overwrites the 32-bit field at byte offset in a record.
std::string patched(std::string bytes, size_t offset, int value)
{
    // The value goes in as the machine's own four bytes, and four bytes replace four, so the
    // record keeps its length and later offsets still hold.
    int32_t v = value;
    bytes.replace(offset, 4, reinterpret_cast<const char *>(&v), 4);
    return bytes;
}

// A world of one 5 x 5 floor room, without a village.
class ROOMWORLD
{
public:
    ROOMWORLD()
    {
        std::istringstream empty;
        myMap = new MAP(empty);
        // This reference is given back by the destructor's decRef().
        myMap->incRef();
        myRoom = new ROOM;
        myRoom->resize(5, 5);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 5; x++)
                myRoom->setTile(x, y, TILE_FLOOR);
        // The id matches the room's index in myRooms, where it is the only entry.
        myRoom->myId = 0;
        myMap->myRooms.append(myRoom);
        myRoom->setMap(myMap);
    }
    ~ROOMWORLD() { myMap->decRef(); }

    POS at(int x, int y) const { return myRoom->buildPos(x, y); }

    MAP *myMap;
    ROOM *myRoom;
};

}  // namespace

// The counter holds the next uid to hand out: three items take before, before + 1 and before + 2,
// and leave it at before + 3. The stack of 12 arrows and the job's timer of 50 come from their
// item types, not from the caller.
TEST(Item, CreateFollowsTheRow)
{
    int before = glbUniqueId;
    ITEM *sword = ITEM::create(ITEM_SWORD);
    ITEM *arrows = ITEM::create(ITEM_ARROW);
    ITEM *job = ITEM::create(ITEM_WORKING);

    EXPECT_EQ(sword->getUID(), before);
    EXPECT_EQ(arrows->getUID(), before + 1);
    EXPECT_EQ(glbUniqueId, before + 3);
    EXPECT_EQ(sword->getStackCount(), 1);
    EXPECT_EQ(sword->getTimer(), -1);
    EXPECT_EQ(sword->getMark(), -1);
    EXPECT_EQ(sword->getMaterial(), MATERIAL_BASE);
    EXPECT_EQ(sword->getMobType(), MOBTYPE_NONE);
    EXPECT_FALSE(sword->isBroken());
    EXPECT_FALSE(sword->isEquipped());
    EXPECT_FALSE(sword->getPos().valid());
    EXPECT_EQ(arrows->getStackCount(), 12);
    EXPECT_EQ(job->getTimer(), 50);
    delete sword;
    delete arrows;
    delete job;
}

// copy() yields the same item with its uid, createCopy() a separate item with a new one. Type,
// material, count and the broken flag carry over in both.
TEST(Item, CopiesKeepOrRenewTheUid)
{
    ITEM *sword = makeItem(ITEM_SWORD, MATERIAL_IRON, 3);
    sword->setBroken(true);
    ITEM *same = sword->copy();
    ITEM *split = sword->createCopy();
    EXPECT_EQ(same->getUID(), sword->getUID());
    EXPECT_NE(split->getUID(), sword->getUID());
    for (ITEM *copy : {same, split}) {
        EXPECT_EQ(copy->getDefinition(), ITEM_SWORD);
        EXPECT_EQ(copy->getMaterial(), MATERIAL_IRON);
        EXPECT_EQ(copy->getStackCount(), 3);
        EXPECT_TRUE(copy->isBroken());
        delete copy;
    }
    delete sword;
}

// Comparing whole sets checks both directions: no type may turn up below its level, and each
// allowed type must turn up at least once, which is why there are so many draws.
TEST(Item, RandomItemsByLevel)
{
    struct
    {
        int level;
        std::set<int> allowed;
    } cases[] = {
        {0, {ITEM_WARHAMMER}},
        {1, {ITEM_WARHAMMER}},
        {2, {ITEM_WARHAMMER, ITEM_SWORD, ITEM_BROADSWORD}},
        {3, {ITEM_WARHAMMER, ITEM_SWORD, ITEM_BROADSWORD, ITEM_RINGMAIL, ITEM_CHAINMAIL}},
        {5,
         {ITEM_WARHAMMER, ITEM_SWORD, ITEM_BROADSWORD, ITEM_RINGMAIL, ITEM_CHAINMAIL,
          ITEM_BREASTPLATE, ITEM_PLATEMAIL, ITEM_FULLPLATE}},
    };
    // A fixed seed makes the draws the same on every run.
    rand_setseed(7);
    for (const auto &c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; i++) {
            ITEM *item = ITEM::createRandom(c.level);
            // A draw may give no item at all, as the next test shows for a remainder of 0.
            if (!item)
                continue;
            seen.insert(item->getDefinition());
            EXPECT_EQ(item->getMaterial(), MATERIAL_BASE);
            delete item;
        }
        EXPECT_EQ(seen, c.allowed) << "level " << c.level;
    }
}

// Example at level 2 with r = 201: the sword's weight of 100 leaves 101, the broadsword's 100
// leaves 1, and the warhammer's weight covers that. With r = 200 the broadsword is left with
// exactly 100 and is picked, because an equal weight is enough.
TEST(Item, RandomDrawWalksTheWeights)
{
    // The draw r (mod the total weight) picks the first row whose weight is at least what is
    // left of r, so r = 0 lands on the weightless first row and gives nothing.
    struct
    {
        int level;
        unsigned residue;
        int expected;  // ITEM_NONE for no item
    } cases[] = {
        {0, 0, ITEM_NONE},        {0, 1, ITEM_WARHAMMER},    {0, 99, ITEM_WARHAMMER},
        {2, 100, ITEM_SWORD},     {2, 101, ITEM_BROADSWORD}, {2, 200, ITEM_BROADSWORD},
        {2, 201, ITEM_WARHAMMER}, {5, 301, ITEM_RINGMAIL},   {5, 799, ITEM_FULLPLATE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", r " << c.residue);
        // Only rows open at this level count towards the total. It has to be the divisor
        // createRandom() uses, or the remainders in the table would mean other rows.
        unsigned total = 0;
        for (int i = 0; i < NUM_ITEMS; i++)
            if (c.level >= glb_itemdefs[i].minlevel)
                total += glb_itemdefs[i].weight;
        // Find a seed whose first draw leaves the wanted remainder.
        long seed = 1;
        for (;; seed++) {
            rand_setseed(seed);
            // The limit has to match that of the draw inside createRandom(), otherwise the seed
            // found here would lead to another remainder there.
            if ((unsigned)rand_choice(0x7FFF0000) % total == c.residue)
                break;
        }
        // The search has used up the first draw, so seeding again lets createRandom() receive that
        // same number.
        rand_setseed(seed);
        ITEM *item = ITEM::createRandom(c.level);
        EXPECT_EQ(item ? (int)item->getDefinition() : (int)ITEM_NONE, c.expected);
        delete item;
    }
}

// The static functions work from type and material alone, and the methods of an item built from
// the same pair must agree with them. An armour value of 100 is what weapons and plain clothes
// both report, so it does not mark an item as armour.
TEST(Item, DerivedStatistics)
{
    struct
    {
        ITEM_NAMES type;
        MATERIAL_NAMES material;
        int ac, killspeed, crafttime;
    } cases[] = {
        {ITEM_CLOTHES, MATERIAL_BASE, 100, 0, 0},
        {ITEM_RINGMAIL, MATERIAL_COPPER, 175, 0, 100},
        {ITEM_FULLPLATE, MATERIAL_TITANIUM, 1150, 0, 10248},
        {ITEM_SMITHHAMMER, MATERIAL_BASE, 100, 25, 0},
        {ITEM_WARHAMMER, MATERIAL_TITANIUM, 100, 700, 5124},
        {ITEM_SWORD, MATERIAL_COPPER, 100, 100, 200},
        {ITEM_SWORD, MATERIAL_IRON, 100, 150, 348},
        {ITEM_SWORD, MATERIAL_STEEL, 100, 250, 750},
        {ITEM_KNIFE, MATERIAL_BASE, 100, 25, 42},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << glb_itemdefs[c.type].name << " of " << glb_materialdefs[c.material].name);
        EXPECT_EQ(ITEM::getAC(c.type, c.material), c.ac);
        EXPECT_EQ(ITEM::getKillSpeed(c.type, c.material), c.killspeed);
        EXPECT_EQ(ITEM::getCraftTime(c.type, c.material), c.crafttime);
        ITEM *item = makeItem(c.type, c.material);
        EXPECT_EQ(item->getAC(), c.ac);
        EXPECT_EQ(item->getKillSpeed(), c.killspeed);
        // An item counts as melee exactly when its kill speed is not zero.
        EXPECT_EQ(item->isMelee(), c.killspeed != 0);
        // This relies on the order of the item table: among the types tested, armour starts at
        // ITEM_CLOTHES and the weapons come before it.
        EXPECT_EQ(item->isArmour(), c.type >= ITEM_CLOTHES);
        EXPECT_FALSE(item->isRanged());
        delete item;
    }
}

// Without a material the sword keeps its own cyan; setting copper turns it red.
TEST(Item, LookTakesTheMaterialColour)
{
    unsigned char glyph;
    ATTR_NAMES attr;
    ITEM *sword = makeItem(ITEM_SWORD);
    sword->getLook(glyph, attr);
    EXPECT_EQ(glyph, '(');
    EXPECT_EQ(attr, ATTR_CYAN);
    sword->setMaterial(MATERIAL_COPPER);
    sword->getLook(glyph, attr);
    EXPECT_EQ(attr, ATTR_RED);
    delete sword;
}

TEST(Item, Stacking)
{
    auto corpse = [](MOB_NAMES mob) {
        ITEM *item = ITEM::create(ITEM_CORPSE);
        item->setMobType(mob);
        return item;
    };
    // The helpers return the item they change, so that they can be wrapped around makeItem()
    // inside the table.
    auto broken = [](ITEM *item) {
        item->setBroken(true);
        return item;
    };
    auto equipped = [](ITEM *item) {
        item->setEquipped(true);
        return item;
    };
    // Type, material, the broken flag and a corpse's creature must all match for two items to
    // stack. Being equipped makes no difference.
    struct
    {
        const char *what;
        ITEM *a, *b;
        bool stacks;
    } cases[] = {
        {"two copper swords", makeItem(ITEM_SWORD, MATERIAL_COPPER),
         makeItem(ITEM_SWORD, MATERIAL_COPPER), true},
        {"copper and iron", makeItem(ITEM_SWORD, MATERIAL_COPPER),
         makeItem(ITEM_SWORD, MATERIAL_IRON), false},
        {"broken and whole", broken(makeItem(ITEM_SWORD)), makeItem(ITEM_SWORD), false},
        {"two broken", broken(makeItem(ITEM_SWORD)), broken(makeItem(ITEM_SWORD)), true},
        {"equipped and not", equipped(makeItem(ITEM_SWORD)), makeItem(ITEM_SWORD), true},
        {"sword and broadsword", makeItem(ITEM_SWORD), makeItem(ITEM_BROADSWORD), false},
        {"orc and adventurer corpses", corpse(MOBTYPE_ORC), corpse(MOBTYPE_ADVENTURER), false},
        {"two orc corpses", corpse(MOBTYPE_ORC), corpse(MOBTYPE_ORC), true},
    };
    for (const auto &c : cases) {
        // Stacking is asked in both directions, as the answer must not depend on which item is
        // already there.
        EXPECT_EQ(c.a->canStackWith(c.b), c.stacks) << c.what;
        EXPECT_EQ(c.b->canStackWith(c.a), c.stacks) << c.what;
        delete c.a;
        delete c.b;
    }
}

// combineItem() changes only the item it is called on and does not take over its argument, so both
// are deleted at the end.
TEST(Item, CombineAddsCountsOrTimers)
{
    ITEM *swords = makeItem(ITEM_SWORD, MATERIAL_COPPER, 2);
    ITEM *more = makeItem(ITEM_SWORD, MATERIAL_COPPER, 3);
    swords->combineItem(more);
    EXPECT_EQ(swords->getStackCount(), 5);

    // A timed status stacks by lasting longer.
    ITEM *job = ITEM::create(ITEM_WORKING);
    ITEM *job2 = ITEM::create(ITEM_WORKING);
    job->setTimer(20);
    job2->setTimer(30);
    job->combineItem(job2);
    // 20 + 30 gives 50, while the count stays at 1: for a timed item the timers are added instead
    // of the counts.
    EXPECT_EQ(job->getTimer(), 50);
    EXPECT_EQ(job->getStackCount(), 1);

    delete swords;
    delete more;
    delete job;
    delete job2;
}

// EXPECT_DEATH runs its statement in a child process, so the items here survive each failed check
// and still have to be deleted. The second argument is a regular expression matched against the
// error output, hence the escaped brackets.
TEST(ItemDeathTest, CombineChecksItsInputs)
{
    ITEM *job = ITEM::create(ITEM_WORKING);
    ITEM *endless = ITEM::create(ITEM_WORKING);
    // A timer of -1 means no time limit, which cannot be added to a running timer.
    endless->setTimer(-1);
    EXPECT_DEATH(job->combineItem(endless), "item->getTimer\\(\\) >= 0");

    ITEM *gold = makeItem(ITEM_GOLD, MATERIAL_BASE, 2);
    ITEM *debt = makeItem(ITEM_GOLD);
    // makeItem() ignores negative counts, so this one is set directly; 2 + -5 would leave a stack
    // of -3.
    debt->setStackCount(-5);
    EXPECT_DEATH(gold->combineItem(debt), "myCount >= 0");

    // NUM_ITEMS is the first value past the table and -1 the first before it, so both edges of the
    // range are tried.
    EXPECT_DEATH(ITEM::create((ITEM_NAMES)NUM_ITEMS), "item >= ITEM_NONE && item < NUM_ITEMS");
    EXPECT_DEATH(ITEM::create((ITEM_NAMES)-1), "item >= ITEM_NONE && item < NUM_ITEMS");
    delete job;
    delete endless;
    delete gold;
    delete debt;
}

// Zero is still alive: a timer of 1 drops to 0 on the first beat and reports expiry on the second.
// A timer of -1 is left alone, and the item never expires.
TEST(Item, HeartbeatCountsDownToExpiry)
{
    ITEM *status = ITEM::create(ITEM_POISONED);
    status->setTimer(1);
    EXPECT_FALSE(status->runHeartbeat());
    EXPECT_EQ(status->getTimer(), 0);
    EXPECT_TRUE(status->runHeartbeat());

    ITEM *rage = ITEM::create(ITEM_ENRAGED);
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(rage->runHeartbeat());
    EXPECT_EQ(rage->getTimer(), -1);
    delete status;
    delete rage;
}

// The single name leaves out the count, the full name adds it, and the article name puts "a" or
// "an" before a lone item. The article follows the first letter of the whole name, so an orc
// corpse takes "an" but a broken iron broadsword "a". A count of 0 reads "no" with the plural, and
// clothes and timed statuses take no article.
TEST(Item, Names)
{
    auto corpse = [](MOB_NAMES mob) {
        ITEM *item = ITEM::create(ITEM_CORPSE);
        item->setMobType(mob);
        return item;
    };
    auto broken = [](ITEM *item) {
        item->setBroken(true);
        return item;
    };
    auto timed = [](ITEM *item, int timer) {
        item->setTimer(timer);
        return item;
    };
    struct
    {
        ITEM *item;
        const char *single, *name, *article;
    } cases[] = {
        {makeItem(ITEM_SWORD), "sword", "sword", "a sword"},
        {broken(makeItem(ITEM_BROADSWORD, MATERIAL_IRON)), "broken iron broadsword",
         "broken iron broadsword", "a broken iron broadsword"},
        {corpse(MOBTYPE_ADVENTURER), "adventurer body", "adventurer body", "an adventurer body"},
        {corpse(MOBTYPE_ORC), "orc corpse", "orc corpse", "an orc corpse"},
        {timed(ITEM::create(ITEM_WORKING), 348), "Working (348)", "Working (348)", "Working (348)"},
        {makeItem(ITEM_ARROW), "arrow", "12 arrows", "12 arrows"},
        {makeItem(ITEM_INGOT, MATERIAL_IRON, 3), "iron ingot", "3 iron ingots", "3 iron ingots"},
        {makeItem(ITEM_GOLD, MATERIAL_BASE, 0), "gold coin", "no gold coins", "no gold coins"},
        {makeItem(ITEM_KNIFE, MATERIAL_COPPER, 2), "copper knife", "2 copper knives",
         "2 copper knives"},
        {makeItem(ITEM_CLOTHES), "clothes", "clothes", "clothes"},
        // A prefixed name never shows its timer.
        {timed(makeItem(ITEM_SWORD, MATERIAL_COPPER), 5), "copper sword", "copper sword",
         "a copper sword"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(str(c.item->getSingleName()), c.single);
        EXPECT_EQ(str(c.item->getName()), c.name);
        EXPECT_EQ(str(c.item->getArticleName()), c.article);
        delete c.item;
    }
}

// The power shown is the kill speed, 250 for a steel sword. Its armour value of 100 is not
// mentioned, because only armour gets that line.
TEST(Item, DetailedDescription)
{
    struct
    {
        ITEM_NAMES type;
        MATERIAL_NAMES material;
        const char *text;
    } cases[] = {
        {ITEM_CLOTHES, MATERIAL_BASE, "Armour: 100\n"},
        {ITEM_SWORD, MATERIAL_STEEL, "Power: 250\n"},
        {ITEM_GOLD, MATERIAL_BASE, ""},
        {ITEM_WORKING, MATERIAL_BASE, ""},
    };
    for (const auto &c : cases) {
        ITEM *item = makeItem(c.type, c.material);
        EXPECT_EQ(str(item->getDetailedDescription()), c.text) << glb_itemdefs[c.type].name;
        delete item;
    }
}

TEST(Item, LongDescriptionUsesTheTextDatabase)
{
    ITEM *sword = makeItem(ITEM_SWORD, MATERIAL_COPPER);
    ITEM *gold = makeItem(ITEM_GOLD, MATERIAL_BASE, 3);

    // Without entries only the name and the statistics remain.
    text_shutdown();
    EXPECT_EQ(str(sword->getLongDescription()), "Copper sword\n\nPower: 100\n\n");
    // The capital goes to the first letter, not the first character, so the count in front stays
    // as it is.
    EXPECT_EQ(str(gold->getLongDescription()), "3 Gold coins\n\n");

    // mkstemp() writes the name it picks over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/korbalund-item-textXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    fputs("item::sword\n A blade.\nmaterial::copper\n Soft and red.\n", f);
    // Closing the stream writes out the buffered text before text_init() reads the file, and
    // closes fd with it.
    fclose(f);
    text_init(path);
    // The item's entry comes before its material's. Each loses its indent and line end, and
    // nothing is put between them.
    EXPECT_EQ(str(sword->getLongDescription()),
              "Copper sword\n\nPower: 100\n\nA blade.Soft and red.");
    text_shutdown();
    remove(path);
    delete sword;
    delete gold;
}

// Identification belongs to the type and not to the single item: marking one sword makes an iron
// one known too, and initSystem() forgets both. The last reset has to come before the final check.
TEST(Item, Identification)
{
    ITEM::initSystem();
    ITEM *sword = makeItem(ITEM_SWORD);
    EXPECT_FALSE(sword->isMagicClassKnown());
    EXPECT_EQ(sword->getMagicClass(), 0);
    sword->markMagicClassKnown();
    EXPECT_TRUE(glbItemIded[ITEM_SWORD]);
    ITEM *other = makeItem(ITEM_SWORD, MATERIAL_IRON);
    EXPECT_TRUE(other->isMagicClassKnown());
    ITEM::initSystem();
    EXPECT_FALSE(other->isMagicClassKnown());
    delete sword;
    delete other;
}

TEST(Item, SaveRoundTrip)
{
    ITEM *item = makeItem(ITEM_CORPSE, MATERIAL_STEEL, 4);
    item->setMobType(MOBTYPE_ORC);
    item->setTimer(17);
    item->setMark(3);
    item->setBroken(true);
    item->setEquipped(true);
    item->myUID = 500;
    // The arguments after the map are room, x, y and angle. There is no map behind this position;
    // only the four numbers go into the record.
    item->myPos = POS(nullptr, 2, 3, 4, 1);

    std::string bytes = saved(item);
    // type, position (4 ints), count, timer, uid, mark, 2 flag bytes, creature type, material
    EXPECT_EQ(bytes.size(), 4u * 9 + 2 + 4 * 2);

    // Loading must push the counter past the loaded uid, so that new items cannot repeat it: from
    // 10 it jumps to 500 + 1.
    glbUniqueId = 10;
    ITEM *back = loaded(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(glbUniqueId, 501);
    EXPECT_EQ(back->getDefinition(), ITEM_CORPSE);
    EXPECT_EQ(back->getMobType(), MOBTYPE_ORC);
    EXPECT_EQ(back->getMaterial(), MATERIAL_STEEL);
    EXPECT_EQ(back->getStackCount(), 4);
    EXPECT_EQ(back->getTimer(), 17);
    EXPECT_EQ(back->getUID(), 500);
    EXPECT_EQ(back->getMark(), 3);
    EXPECT_TRUE(back->isBroken());
    EXPECT_TRUE(back->isEquipped());
    EXPECT_EQ(back->getPos().roomId(), 2);
    EXPECT_EQ(back->getPos().x(), 3);
    EXPECT_EQ(back->getPos().y(), 4);
    EXPECT_EQ(back->getPos().angle(), 1);
    // Saving the loaded item again must give the same bytes, which also catches fields the checks
    // above do not name.
    EXPECT_EQ(saved(back), bytes);

    // A lower uid leaves the counter alone.
    back->myUID = 3;
    delete loaded(saved(back));
    EXPECT_EQ(glbUniqueId, 501);

    // Deleting an item takes it off its square, and these positions have no map to look in, so
    // they are cleared first.
    item->myPos = POS();
    back->myPos = POS();
    delete item;
    delete back;
}

// Pins each field to its byte offset, which a round trip cannot do: if save and load both swapped
// two fields, it would still pass. The numbers set here differ from one another, so a swap would
// show.
TEST(Item, SaveRecordLayout)
{
    ITEM *item = makeItem(ITEM_INGOT, MATERIAL_BRONZE, 7);
    item->setMobType(MOBTYPE_ELDER);
    item->setTimer(11);
    item->setMark(13);
    item->setBroken(true);
    item->myUID = 12;
    item->myPos = POS(nullptr, 9, 2, 3, 1);
    std::string bytes = saved(item);
    item->myPos = POS();
    delete item;

    ASSERT_EQ(bytes.size(), 46u);
    // The bytes are copied out because the fields after the two flag bytes, at 38 and 42, are not
    // aligned for an int.
    auto intAt = [&bytes](size_t offset) {
        int32_t v;
        bytes.copy(reinterpret_cast<char *>(&v), 4, offset);
        return v;
    };
    // type, position (x, y, angle, room), count, timer, uid, mark, broken, equipped,
    // creature type, material
    struct
    {
        size_t offset;
        int value;
    } fields[] = {
        {0, ITEM_INGOT},
        {4, 2},
        {8, 3},
        {12, 1},
        {16, 9},
        {20, 7},
        {24, 11},
        {28, 12},
        {32, 13},
        {38, MOBTYPE_ELDER},
        {42, MATERIAL_BRONZE},
    };
    for (const auto &f : fields)
        EXPECT_EQ(intAt(f.offset), f.value) << "offset " << f.offset;
    // Only the broken flag was set, which tells the two flag bytes apart.
    EXPECT_EQ(bytes[36], 1);
    EXPECT_EQ(bytes[37], 0);
}

TEST(Item, DamagedRecordsAreRefused)
{
    ITEM *item = makeItem(ITEM_SWORD, MATERIAL_IRON, 2);
    std::string good = saved(item);
    delete item;

    // Every shorter length is tried, from an empty record to one lacking its last byte, so the end
    // of the data is met inside each field.
    for (size_t len = 0; len < good.size(); len++)
        EXPECT_EQ(loaded(good.substr(0, len)), nullptr) << "cut at " << len;

    // Field offsets: type 0, count 20, creature type 38, material 42.
    struct
    {
        const char *what;
        size_t offset;
        int value;
    } cases[] = {
        {"type past the table", 0, NUM_ITEMS},
        {"negative type", 0, -1},
        {"negative count", 20, -1},
        {"creature type past the table", 38, NUM_MOBS},
        {"material past the table", 42, NUM_MATERIALS},
        {"negative material", 42, -3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loaded(patched(good, c.offset, c.value)), nullptr) << c.what;

    // Zero is the lowest count accepted, right beside the refused -1.
    ITEM *fine = loaded(patched(good, 20, 0));
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->getStackCount(), 0);
    delete fine;
}

// Each item type takes 8 bytes, a flag and then a magic class of 4 bytes each. A type's flag is
// therefore at 8 * type and its class at 8 * type + 4.
TEST(Item, GlobalBlockRoundTrip)
{
    ITEM::initSystem();
    glbItemIded[ITEM_SWORD] = true;
    std::ostringstream os;
    ITEM::saveGlobal(os);
    std::string bytes = os.str();
    EXPECT_EQ(bytes.size(), 8u * NUM_ITEMS);

    ITEM::initSystem();
    std::istringstream is(bytes);
    EXPECT_TRUE(ITEM::loadGlobal(is));
    EXPECT_TRUE(glbItemIded[ITEM_SWORD]);
    EXPECT_FALSE(glbItemIded[ITEM_KNIFE]);

    // Any non-zero flag counts as identified.
    std::istringstream seven(patched(bytes, 8 * ITEM_KNIFE, 7));
    EXPECT_TRUE(ITEM::loadGlobal(seven));
    EXPECT_TRUE(glbItemIded[ITEM_KNIFE]);

    std::istringstream cut(bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(ITEM::loadGlobal(cut));
    // The load before this one had left the sword identified, so a refused block must also clear
    // what was known.
    EXPECT_FALSE(glbItemIded[ITEM_SWORD]);

    std::istringstream badclass(patched(bytes, 8 * ITEM_SWORD + 4, 5));
    EXPECT_FALSE(ITEM::loadGlobal(badclass));
    ITEM::initSystem();
}

TEST(Item, SquaresHoldAndReleaseItems)
{
    ROOMWORLD world;
    ITEM *sword = makeItem(ITEM_SWORD, MATERIAL_COPPER);
    sword->move(world.at(1, 1));
    EXPECT_EQ(world.at(1, 1).item(), sword);

    // A second copper sword merges into the first.
    ITEM *second = makeItem(ITEM_SWORD, MATERIAL_COPPER);
    // The merge takes over the second sword, so the pointer must not be used or deleted
    // afterwards.
    second->move(world.at(1, 1));
    EXPECT_EQ(world.myRoom->myItems.entries(), 1);
    EXPECT_EQ(sword->getStackCount(), 2);

    sword->move(world.at(2, 2));
    EXPECT_EQ(world.at(1, 1).item(), nullptr);
    EXPECT_EQ(world.at(2, 2).item(), sword);

    // Deleting an item that lies on a square also removes it from the room's list.
    delete sword;
    EXPECT_EQ(world.myRoom->myItems.entries(), 0);

    ITEM *knife = makeItem(ITEM_KNIFE);
    knife->move(world.at(0, 0));
    knife->clearAllPos();
    EXPECT_FALSE(knife->getPos().valid());
    // Forgetting the position leaves the square's list alone.
    EXPECT_EQ(world.myRoom->myItems.entries(), 1);
    // The knife no longer knows its square, so deleting it would not take it off the list.
    // Emptying the list first keeps the room from holding a dangling pointer.
    world.myRoom->myItems.clear();
    delete knife;
}
