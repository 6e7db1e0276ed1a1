/*
 * Builds, names, merges, ages and saves stacks of objects, taking their fixed traits from the
 * constant definition tables. Creation copies a type's starting values into a new item and draws
 * an id from the shared counter; loading restores the saved id and pushes the counter past it.
 * Strength, colour and text are worked out on request from the type, material and creature type,
 * so changing one of those fields needs no other update. Identification is kept per type in two
 * global arrays, so learning one item's class reveals it for all items of that type. Those arrays
 * must be set by initSystem or loadGlobal before names are asked for.
 */
#include "creatures/item.h"

#include <climits>
#include <istream>
#include <ostream>

#include "support/check.h"
#include "support/rand.h"
#include "support/text.h"
#include "world/savefile.h"

// Holds the next id to give out. Ids start at 0, which leaves -1 free to mark an item without one.
int glbUniqueId = 0;
bool glbItemIded[NUM_ITEMS];
int glbItemMagicClass[NUM_ITEMS];

int glb_allocUID()
{
    return glbUniqueId++;
}

void glb_reportUID(int id)
{
    // With the counter at 10, a reported 25 moves it to 26, while 4 or -1 leaves it alone. INT_MAX
    // is excluded because adding 1 to it would overflow.
    if (id >= glbUniqueId && id < INT_MAX)
        glbUniqueId = id + 1;
}

namespace
{
// A text database entry counts only when it is really there.
bool textExists(const BUF &entry)
{
    // The prefix has to match the placeholder text_lookup gives for an absent key, or that
    // placeholder would appear in descriptions.
    return entry.isstring() && !entry.startsWith("Missing text entry: ");
}

// The number of rows of the magic-class table an item type draws its class from.
int magicClassCount(ITEM_NAMES type)
{
    if (glb_itemdefs[type].flags & ITEMFLAG_POTION)
        return NUM_POTIONS;
    if (glb_itemdefs[type].flags & ITEMFLAG_RING)
        return NUM_RINGS;
    // An ordinary type has the single class 0, so loadGlobal rejects any other number for it.
    return 1;
}
}  // namespace

// The uid stays -1 so that load can fill in a saved one without using up a fresh id.
ITEM::ITEM()
    : myDefinition(ITEM_NONE), myMobType(MOBTYPE_NONE), myMaterial(MATERIAL_BASE), myPos(),
      myCount(1), myTimer(-1), myUID(-1), myMark(-1), myIsBroken(false), myIsEquipped(false)
{}

ITEM::~ITEM()
{
    myPos.removeItem(this);
}

ITEM *ITEM::create(ITEM_NAMES item, int)
{
    KB_ASSERT(item >= ITEM_NONE && item < NUM_ITEMS);
    const ITEM_DEF &def = glb_itemdefs[item];
    ITEM *result = new ITEM;
    result->myDefinition = item;
    result->myCount = def.count;
    result->myTimer = def.timer;
    result->myUID = glb_allocUID();
    // Material and creature type keep the constructor's base and none; a caller wanting others
    // sets them afterwards.
    result->myIsBroken = (def.flags & ITEMFLAG_STARTBROKEN) != 0;
    return result;
}

ITEM *ITEM::createRandom(int level)
{
    // The draw comes before the table is examined, so a random number is used up even when the
    // result is null.
    unsigned r = rand_choice(0x7FFF0000);
    unsigned total = 0;
    for (int i = 0; i < NUM_ITEMS; i++) {
        if (level >= glb_itemdefs[i].minlevel)
            total += glb_itemdefs[i].weight;
    }
    // No row has weight at this level: nothing lies there.
    if (!total)
        return nullptr;
    r %= total;

    // Starts outside the valid range so that the assertion below catches a walk that selects no
    // row.
    int item = NUM_ITEMS;
    for (int i = 0; i < NUM_ITEMS; i++) {
        unsigned w = level >= glb_itemdefs[i].minlevel ? glb_itemdefs[i].weight : 0;
        if (r <= w) {
            item = i;
            break;
        }
        r -= w;
    }
    KB_ASSERT(item >= ITEM_NONE && item < NUM_ITEMS);
    // The ITEM_NONE row takes part in the draw like the others; selecting it means that the square
    // gets nothing.
    if (item == ITEM_NONE)
        return nullptr;
    return create((ITEM_NAMES)item, level);
}

ITEM *ITEM::copy() const
{
    return new ITEM(*this);
}

ITEM *ITEM::createCopy() const
{
    // Count, timer, mark and equipped flag are duplicated too, so a caller splitting a stack must
    // set both counts itself.
    ITEM *result = new ITEM(*this);
    result->myUID = glb_allocUID();
    return result;
}

void ITEM::getRangeStats(int &range, int &ranged1, int &ranged2, int &area) const
{
    range = defn().range;
    ranged1 = defn().ranged1;
    ranged2 = defn().ranged2;
    area = defn().area;
}

int ITEM::getRangeRange() const
{
    return defn().range;
}

int ITEM::getRangeArea() const
{
    return defn().area;
}

double ITEM::getRangeScore() const
{
    int range, ranged1, ranged2, area;
    getRangeStats(range, ranged1, ranged2, area);
    // Range 6, area 1 and ranged values 4 and 2 score (2 + 2) x 1 x 3 = 12. A zero range or area
    // makes the score 0.
    return (0.5 * ranged1 + ranged2) * area * (0.5 * range);
}

int ITEM::getAC() const
{
    return getAC(myDefinition, myMaterial);
}

int ITEM::getKillSpeed() const
{
    return getKillSpeed(myDefinition, myMaterial);
}

int ITEM::getAC(ITEM_NAMES type, MATERIAL_NAMES material)
{
    // The result is a percentage on a base of 100: power 150 and armour 50 give 75 + 100 = 175. A
    // type without armour still yields 100, so test isArmour() to tell whether it is armour.
    return glb_materialdef(material).power * glb_itemdef(type).armour / 100 + 100;
}

int ITEM::getKillSpeed(ITEM_NAMES type, MATERIAL_NAMES material)
{
    // There is no base of 100 here, and the division drops the fraction: power 150 and kill speed
    // 25 give 37.
    return glb_materialdef(material).power * glb_itemdef(type).killspeed / 100;
}

int ITEM::getCraftTime(ITEM_NAMES type, MATERIAL_NAMES material)
{
    int power = glb_materialdef(material).power;
    // Power counts twice, once in full and once by a third of its distance from 100, so strong
    // materials take disproportionately long. Two ingots at power 150 give 300 x 116 / 100 = 348,
    // the third of 50 being cut to 16.
    return (power * glb_itemdef(type).ingots) * ((power - 100) / 3 + 100) / 100;
}

void ITEM::getLook(unsigned char &glyph, ATTR_NAMES &attr) const
{
    glyph = defn().glyph;
    if (myMaterial == MATERIAL_BASE)
        attr = (ATTR_NAMES)defn().attr;
    else
        attr = (ATTR_NAMES)glb_materialdefs[myMaterial].attr;
}

int ITEM::getMagicClass() const
{
    return glbItemMagicClass[myDefinition];
}

bool ITEM::isMagicClassKnown() const
{
    return glbItemIded[myDefinition];
}

void ITEM::markMagicClassKnown()
{
    glbItemIded[myDefinition] = true;
}

// The result is also the key getLongDescription looks up in the text database, so a changed word
// here needs a matching entry there.
BUF ITEM::getRawName() const
{
    BUF name;
    if (myDefinition == ITEM_CORPSE && (glb_mobdefs[myMobType].flags & MOBFLAG_CIVILISED))
        name.reference("body");
    else if (isPotion() && isMagicClassKnown())
        name.reference(glb_potiondefs[getMagicClass()].name);
    else if (isRing() && isMagicClassKnown())
        name.reference(glb_ringdefs[getMagicClass()].name);
    else
        name.reference(defn().name);
    return name;
}

BUF ITEM::getSingleName() const
{
    // The name grows outwards from the raw name, so the order of the steps fixes the word order:
    // "sword", "copper sword", "broken copper sword". Each step formats into a separate buffer
    // because its input is the text held by name.
    BUF name = getRawName();
    bool prefixed = false;
    if (myMobType != MOBTYPE_NONE) {
        BUF result;
        result.sprintf("%s %s", glb_mobdefs[myMobType].name, name.buffer());
        name = result;
        prefixed = true;
    }
    if (myMaterial != MATERIAL_BASE) {
        BUF result;
        result.sprintf("%s %s", glb_materialdefs[myMaterial].name, name.buffer());
        name = result;
        prefixed = true;
    }
    // A prefixed name never shows its timer.
    if (!prefixed && myTimer >= 0) {
        BUF result;
        result.sprintf("%s (%d)", name.buffer(), myTimer);
        name = result;
    }
    if (myIsBroken) {
        BUF result;
        result.sprintf("broken %s", name.buffer());
        name = result;
    }
    return name;
}

BUF ITEM::getName() const
{
    return gram_createcount(getSingleName(), myCount, false);
}

BUF ITEM::getArticleName() const
{
    BUF name = getName();
    BUF result;
    // Nothing separates the two parts in the format, so gram_getarticle must supply its own
    // trailing space, or no text at all for a name like "12 arrows".
    result.sprintf("%s%s", gram_getarticle(name.buffer()), name.buffer());
    return result;
}

BUF ITEM::getDetailedDescription() const
{
    BUF result;
    BUF line;
    result.reference("");
    if (defn().killspeed) {
        line.sprintf("Power: %d\n", getKillSpeed());
        result.strcat(line.buffer());
    }
    // Tests the table column rather than getAC(), which is 100 even for things that are not
    // armour.
    if (defn().armour) {
        line.sprintf("Armour: %d\n", getAC());
        result.strcat(line.buffer());
    }
    if (isRing() && isMagicClassKnown()) {
        const RING_DEF &ring = glb_ringdefs[getMagicClass()];
        if (ring.element != ELEMENT_NONE) {
            BUF element = gram_capitalize(glb_elementdefs[ring.element].name);
            // The sign moves into the wording: a resist of -25 is shown as "Vulnerable: 25".
            if (ring.resist < 0)
                line.sprintf("%s Vulnerable: %d\n", element.buffer(), -ring.resist);
            else
                line.sprintf("%s Resist: %d\n", element.buffer(), ring.resist);
            result.strcat(line.buffer());
        }
        if (ring.deflect) {
            line.sprintf("Deflection: %d\n", ring.deflect);
            result.strcat(line.buffer());
        }
    }
    return result;
}

BUF ITEM::getLongDescription() const
{
    BUF result = gram_capitalize(getName());
    result.strcat("\n");

    BUF detail = getDetailedDescription();
    if (detail.isstring()) {
        result.strcat("\n");
        result.strcat(detail.buffer());
    }

    BUF entry = text_lookup("item", getRawName().buffer());
    result.strcat("\n");
    if (textExists(entry))
        result.strcat(entry.buffer());

    if (myMaterial != MATERIAL_BASE) {
        entry = text_lookup("material", glb_materialdefs[myMaterial].name);
        if (textExists(entry))
            result.strcat(entry.buffer());
    }

    // An identified potion or ring was described above under its kind, so the name and text of its
    // underlying type are added here.
    if (isMagicClassKnown() && (isPotion() || isRing())) {
        result.strcat("Base Type: ");
        result.strcat(gram_capitalize(defn().name).buffer());
        result.strcat("\n");
        entry = text_lookup("item", defn().name);
        result.strcat("\n");
        if (textExists(entry))
            result.strcat(entry.buffer());
    }
    return result;
}

bool ITEM::canStackWith(const ITEM *other) const
{
    if (myDefinition != other->myDefinition)
        return false;
    if (myMobType != other->myMobType)
        return false;
    if (myMaterial != other->myMaterial)
        return false;
    if (myIsBroken != other->myIsBroken)
        return false;
    // Both items have the same type by now, so checking one of them is enough. Timers, marks and
    // the equipped flag do not prevent stacking.
    return !hasFlag(ITEMFLAG_NOSTACK);
}

// This item keeps its own uid, mark and equipped flag. Timers of 5 and 10 merge into 15 with the
// count unchanged.
void ITEM::combineItem(const ITEM *item)
{
    // A timed status stacks by lasting longer, not by counting.
    if (myTimer < 0)
        myCount += item->myCount;
    else {
        KB_ASSERT(item->getTimer() >= 0);
        myTimer += item->getTimer();
    }
    KB_ASSERT(myCount >= 0);
}

// A timer of 1 returns false on the first call and true on the second. An expired item stays at 0
// and keeps returning true until its owner disposes of it.
bool ITEM::runHeartbeat()
{
    if (myTimer < 0)
        return false;
    if (!myTimer)
        return true;
    myTimer--;
    return false;
}

int ITEM::getHeartbeatsLeft() const
{
    // Each heartbeat counts the timer down by one; the one that finds it at 0 ends it.
    return myTimer < 0 ? -1 : myTimer + 1;
}

void ITEM::move(POS pos)
{
    // Removal must use the old position, so it precedes the assignment. Adding comes last because
    // the square may delete this item while merging it, after which no member may be touched.
    myPos.removeItem(this);
    myPos = pos;
    myPos.addItem(this);
}

void ITEM::clearAllPos()
{
    // From here on the destructor and move() address the default position instead of the former
    // square.
    myPos = POS();
}

void ITEM::save(std::ostream &os) const
{
    // The record carries no field tags, so load must read the same fields in the same order and
    // widths.
    save_int(os, myDefinition);
    myPos.save(os);
    save_int(os, myCount);
    save_int(os, myTimer);
    save_int(os, myUID);
    save_int(os, myMark);
    unsigned char flags[2] = {(unsigned char)(myIsBroken ? 1 : 0),
                              (unsigned char)(myIsEquipped ? 1 : 0)};
    save_bytes(os, flags, 2);
    save_int(os, myMobType);
    save_int(os, myMaterial);
}

ITEM *ITEM::load(std::istream &is)
{
    int type = load_int(is);
    POS pos;
    pos.load(is);
    int count = load_int(is);
    int timer = load_int(is);
    int uid = load_int(is);
    int mark = load_int(is);
    unsigned char flags[2] = {0, 0};
    load_bytes(is, flags, 2);
    int mobtype = load_int(is);
    int material = load_int(is);

    // One check after all the reads is enough, since a failed stream stays failed; no value is
    // used before it.
    if (!is)
        return nullptr;
    if (type < ITEM_NONE || type >= NUM_ITEMS)
        return nullptr;
    if (mobtype < MOBTYPE_NONE || mobtype >= NUM_MOBS)
        return nullptr;
    if (material < MATERIAL_BASE || material >= NUM_MATERIALS)
        return nullptr;
    // A uid of -1 is accepted, being that of an item never given one. INT_MAX is refused because
    // the counter could not move past it.
    if (count < 0 || uid < -1 || uid == INT_MAX)
        return nullptr;

    ITEM *item = new ITEM;
    item->myDefinition = (ITEM_NAMES)type;
    // The position is set directly, so loading does not enter the item in the square's list.
    item->myPos = pos;
    item->myCount = count;
    item->myTimer = timer;
    item->myUID = uid;
    item->myMark = mark;
    item->myIsBroken = flags[0] != 0;
    item->myIsEquipped = flags[1] != 0;
    item->myMobType = (MOB_NAMES)mobtype;
    item->myMaterial = (MATERIAL_NAMES)material;
    // Reported only after the record has passed the checks, so a rejected one does not move the
    // counter.
    glb_reportUID(uid);
    return item;
}

void ITEM::saveGlobal(std::ostream &os)
{
    for (int i = 0; i < NUM_ITEMS; i++) {
        save_int(os, glbItemIded[i] ? 1 : 0);
        save_int(os, glbItemMagicClass[i]);
    }
}

bool ITEM::loadGlobal(std::istream &is)
{
    // Reading goes into local arrays first, so the whole block is judged before the global state
    // changes.
    bool ided[NUM_ITEMS];
    int magic[NUM_ITEMS];
    for (int i = 0; i < NUM_ITEMS; i++) {
        ided[i] = load_int(is) != 0;
        magic[i] = load_int(is);
    }
    bool ok = (bool)is;
    for (int i = 0; ok && i < NUM_ITEMS; i++) {
        // The class later serves as an index into the potion or ring table, so it must lie below
        // that table's row count.
        if (magic[i] < 0 || magic[i] >= magicClassCount((ITEM_NAMES)i))
            ok = false;
    }
    for (int i = 0; i < NUM_ITEMS; i++) {
        // One bad value clears all types, not just its own, which avoids a half-restored state.
        glbItemIded[i] = ok && ided[i];
        glbItemMagicClass[i] = ok ? magic[i] : 0;
    }
    return ok;
}

void ITEM::initSystem()
{
    for (int i = 0; i < NUM_ITEMS; i++) {
        glbItemIded[i] = false;
        glbItemMagicClass[i] = 0;
    }

    // The potion and ring tables hold only their mundane kind, so no item type may ask for a
    // magic class, and the shuffles of the other kinds have nothing to shuffle.
    for (int i = 0; i < NUM_ITEMS; i++) {
        // A negated string literal is false, so reaching this assertion makes it fail.
        if (glb_itemdefs[i].flags & ITEMFLAG_POTION)
            KB_ASSERT(!"Too many mundane potions");
        if (glb_itemdefs[i].flags & ITEMFLAG_RING)
            KB_ASSERT(!"Too many mundane rings");
    }
    // Kinds are gathered from 1 up because 0 is the mundane one. With one kind per table the loops
    // do not run and the shuffles get a length of 0.
    int potions[NUM_POTIONS];
    int rings[NUM_RINGS];
    for (int i = 1; i < NUM_POTIONS; i++)
        potions[i - 1] = i;
    for (int i = 1; i < NUM_RINGS; i++)
        rings[i - 1] = i;
    rand_shuffle(potions, NUM_POTIONS - 1);
    rand_shuffle(rings, NUM_RINGS - 1);
}
