/*
 * Checks the definition tables for items, materials, elements, potions, rings, spells, creatures
 * and braveries, along with the range checks in the lookup functions. Rows are reached by their
 * enum value, so a row's place in its table is under test as much as its contents. SCOPED_TRACE or
 * a streamed name labels failures inside the loops, as the line number alone would not tell which
 * row was wrong. The last test also ties the row names to the entries of the shipped text file,
 * which it loads and shuts down itself.
 */
#include "creatures/glbdef.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/text.h"

// Row facts that the rest of the game relies on without checking them itself.

TEST(Glbdef, ItemRowsAreComplete)
{
    for (int i = 0; i < NUM_ITEMS; i++)
    {
        const ITEM_DEF &def = glb_itemdefs[i];
        // The trace is built before the name is checked, so it supplies its own label for a row
        // without one.
        SCOPED_TRACE(def.name ? def.name : "(null)");
        // A nameless row ends this test at once, while the EXPECT lines below let the remaining
        // rows be checked after a failure.
        ASSERT_NE(def.name, nullptr);
        EXPECT_STREQ(def.meleeverb, "hit");
        EXPECT_STREQ(def.rangeverb, "shoot");
        EXPECT_EQ(def.spareglyph, '*');
        EXPECT_EQ(def.spareattr, 29);
        EXPECT_EQ(def.area, 1);
        // Arrows come as a bundle of 12; any other row stands for a single item.
        EXPECT_EQ(def.count, i == ITEM_ARROW ? 12 : 1);
        EXPECT_LT(def.attr, NUM_ATTRS);
        EXPECT_LT(def.ammo, NUM_ITEMS);
        // Nothing in the shipped table is ranged, food, a potion, a ring or special to stack.
        EXPECT_EQ(def.ranged1 | def.ranged2 | def.range, 0);
        // Clearing the two permitted bits must leave zero, so a row may have neither, either or
        // both, but no third flag.
        EXPECT_EQ(def.flags & ~(ITEMFLAG_INTRINSIC | ITEMFLAG_SINGLESTATUS), 0);
        EXPECT_EQ(def.flags2, 0);
        // A type is a weapon or armour or neither, never both.
        EXPECT_FALSE(def.killspeed && def.armour);
    }
}

TEST(Glbdef, StatusItemsAreTheIntrinsicRows)
{
    for (int i = 0; i < NUM_ITEMS; i++)
    {
        const ITEM_DEF &def = glb_itemdefs[i];
        SCOPED_TRACE(def.name);
        // Status rows are defined by their place: the unbroken enum range from ITEM_WORKING to
        // ITEM_INVULNERABLE, both ends included. A new status has to go inside that range, and an
        // ordinary item outside it.
        bool status = i >= ITEM_WORKING && i <= ITEM_INVULNERABLE;
        EXPECT_EQ((def.flags & ITEMFLAG_INTRINSIC) != 0, status);
        // Statuses announce themselves; nothing else does.
        EXPECT_EQ(def.gainmsg != nullptr, status);
        EXPECT_EQ(def.losemsg != nullptr, status);
        if (!status)
        {
            EXPECT_EQ(def.timer, -1);
        }
        // Smithing works on metal goods only.
        if (def.ingots)
        {
            // This holds one way only: a row with ingots must be a weapon or armour, but a weapon
            // or armour may have no ingots.
            EXPECT_TRUE(def.killspeed || def.armour);
        }
    }
    EXPECT_EQ(glb_itemdefs[ITEM_WORKING].timer, 50);
    EXPECT_STREQ(glb_itemdefs[ITEM_WORKING].name, "Working");
    EXPECT_STREQ(glb_itemdefs[ITEM_ENRAGED].name, "Enraged");
}

TEST(Glbdef, RandomItemsStartAtTheirLevel)
{
    // Only the warhammer appears at levels 0 and 1; the rest join between 2 and 5.
    for (int i = 0; i < NUM_ITEMS; i++)
    {
        const ITEM_DEF &def = glb_itemdefs[i];
        SCOPED_TRACE(def.name);
        // The warhammer is tested before the weight, so its level is checked whatever its weight.
        // Any other row of weight 0 is passed over and may hold any minlevel.
        if (i == ITEM_WARHAMMER)
            EXPECT_EQ(def.minlevel, 0);
        else if (def.weight)
        {
            EXPECT_GE(def.minlevel, 2);
            EXPECT_LE(def.minlevel, 5);
        }
    }
}

TEST(Glbdef, MaterialsGrowStronger)
{
    // One name per material in enum order; a new material needs its name here too, since the loop
    // runs to NUM_MATERIALS.
    const char *names[] = {"base", "copper", "iron", "bronze", "steel", "titanium"};
    for (int i = 0; i < NUM_MATERIALS; i++)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(glb_materialdefs[i].name, names[i]);
        EXPECT_EQ(glb_materialdefs[i].index, i);
        // Row 0 has nothing before it to compare with. Both comparisons are strict, so two
        // materials of equal power or price fail.
        if (i > 0)
        {
            EXPECT_GT(glb_materialdefs[i].power, glb_materialdefs[i - 1].power);
            EXPECT_GT(glb_materialdefs[i].ingotprice, glb_materialdefs[i - 1].ingotprice);
        }
    }
}

TEST(Glbdef, MagicTablesHoldOnlyTheMundaneKinds)
{
    const char *elements[] = {"none", "physical", "poison", "fire", "cold", "acid", "light"};
    for (int i = 0; i < NUM_ELEMENTS; i++)
        EXPECT_STREQ(glb_elementdefs[i].name, elements[i]);
    EXPECT_STREQ(glb_potiondefs[POTION_WATER].name, "water");
    EXPECT_STREQ(glb_ringdefs[RING_PLAIN].name, "plain ring");
    EXPECT_EQ(glb_ringdefs[RING_PLAIN].element, ELEMENT_NONE);
    EXPECT_EQ(glb_spelldefs[SPELL_NONE].mana, 0);
}

TEST(Glbdef, CreatureRows)
{
    struct
    {
        MOB_NAMES type;
        const char *name;
        AI_NAMES ai;
        bool civilised;
    } rows[] = {
        {MOBTYPE_NONE, "program error", AI_NONE, false},
        {MOBTYPE_YOU, "You", AI_NONE, true},
        {MOBTYPE_ADVENTURER, "adventurer", AI_STRATEGY, true},
        {MOBTYPE_FLETCHER, "fletcher", AI_VILLAGER, true},
        {MOBTYPE_ELDER, "elder", AI_VILLAGER, true},
        {MOBTYPE_HEALER, "healer", AI_VILLAGER, true},
        {MOBTYPE_SMITH, "smith", AI_VILLAGER, true},
        {MOBTYPE_MERCHANT, "merchant", AI_STAYHOME, true},
        {MOBTYPE_FARMER, "farmer", AI_VILLAGER, true},
        {MOBTYPE_FORGE, "forge", AI_STAYHOME, true},
        {MOBTYPE_ORC, "orc", AI_ORC, false},
    };
    // The count is compared while compiling, so a new creature stops the build until it gets a
    // case here.
    static_assert(sizeof(rows) / sizeof(rows[0]) == NUM_MOBS, "a case per creature row");
    for (const auto &row : rows)
    {
        // The row is found by its type, so the cases above may stand in any order.
        const MOB_DEF &def = glb_mobdefs[row.type];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(def.name, row.name);
        EXPECT_EQ(def.ai, row.ai);
        EXPECT_EQ((def.flags & MOBFLAG_CIVILISED) != 0, row.civilised);
        EXPECT_GT(def.maxhp, 0);
        EXPECT_LE(def.meleechance, 100);
        EXPECT_LE(def.rangedchance, 100);
        // A melee status is an item number, because statuses are rows of the item table.
        EXPECT_LT(def.meleestatus, NUM_ITEMS);
        EXPECT_LT(def.meleeelement, NUM_ELEMENTS);
        EXPECT_LT(def.rangedelement, NUM_ELEMENTS);
        EXPECT_GE(def.meleedice.myNumDie, 0);
        EXPECT_STREQ(def.rangedverb, "pierce");
        // Random population creates orcs only.
        EXPECT_EQ(def.minlevel != 0, row.type == MOBTYPE_ORC);
    }
    EXPECT_EQ(glb_mobdefs[MOBTYPE_YOU].maxhp, 25);
    EXPECT_EQ(glb_mobdefs[MOBTYPE_ADVENTURER].maxhp, 50);
    EXPECT_TRUE(glb_mobdefs[MOBTYPE_ORC].flags & MOBFLAG_FAST);
}

TEST(Glbdef, BraveryFallsFromCravenToBerserk)
{
    EXPECT_STREQ(glb_braverydefs[BRAVERY_CRAVEN].name, "Craven");
    EXPECT_EQ(glb_braverydefs[BRAVERY_CRAVEN].percent, 65);
    EXPECT_STREQ(glb_braverydefs[BRAVERY_BERSERK].name, "Berserk");
    EXPECT_EQ(glb_braverydefs[BRAVERY_BERSERK].percent, 20);
    // Percentages must fall strictly from row to row; two equal neighbours fail.
    for (int i = 1; i < NUM_BRAVERIES; i++)
    {
        EXPECT_LT(glb_braverydefs[i].percent, glb_braverydefs[i - 1].percent) << i;
        EXPECT_NE(glb_braverydefs[i].name, nullptr);
    }
}

TEST(GlbdefDeathTest, RowLookupsCheckTheType)
{
    // The two calls try the first value past the end and the one just before the start.
    // EXPECT_DEATH matches its pattern against what the dying child process prints to stderr, so
    // these strings must follow the wording of the checks.
    EXPECT_DEATH(glb_itemdef((ITEM_NAMES)NUM_ITEMS), "item >= ITEM_NONE && item < NUM_ITEMS");
    EXPECT_DEATH(glb_mobdef((MOB_NAMES)-1), "mob >= MOBTYPE_NONE && mob < NUM_MOBS");
}

TEST(Glbdef, EveryRowIsDescribedInTheShippedText)
{
    // The path is joined by literal concatenation, so KORBALUND_SOURCE_DIR must expand to a quoted
    // string. The text has to be loaded before the lookups, and as they use EXPECT, a missing
    // entry still lets text_shutdown run.
    text_init(KORBALUND_SOURCE_DIR "/text.txt");
    for (int i = 0; i < NUM_ITEMS; i++)
        EXPECT_TRUE(text_hasentry("item", glb_itemdefs[i].name)) << glb_itemdefs[i].name;
    EXPECT_TRUE(text_hasentry("item", "body"));
    for (int i = 0; i < NUM_MATERIALS; i++)
        EXPECT_TRUE(text_hasentry("material", glb_materialdefs[i].name)) << glb_materialdefs[i].name;
    for (int i = 0; i < NUM_MOBS; i++)
        EXPECT_TRUE(text_hasentry("mob", glb_mobdefs[i].name)) << glb_mobdefs[i].name;
    text_shutdown();
}
