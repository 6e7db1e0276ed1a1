#include "creatures/glbdef.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/text.h"

// Facts about the definition tables that the rest of the game relies on without checking them
// itself.  Each catches a wrong row (a pasted row, an index out of range, a status without its
// messages), not the tuning numbers the rows hold.

namespace
{

// Names look up texts and tell rows apart, so each row has its own.
template <typename DEF>
void expectNamedOnce(const DEF *defs, int count, const char *table)
{
    std::set<std::string> seen;
    for (int i = 0; i < count; i++) {
        ASSERT_NE(defs[i].name, nullptr) << table << " row " << i;
        EXPECT_TRUE(seen.insert(defs[i].name).second)
            << table << " row " << i << ": " << defs[i].name << " twice";
    }
}

}  // namespace

TEST(Glbdef, EveryRowHasANameOfItsOwn)
{
    expectNamedOnce(glb_itemdefs, NUM_ITEMS, "item");
    expectNamedOnce(glb_mobdefs, NUM_MOBS, "creature");
    expectNamedOnce(glb_materialdefs, NUM_MATERIALS, "material");
    expectNamedOnce(glb_elementdefs, NUM_ELEMENTS, "element");
    expectNamedOnce(glb_braverydefs, NUM_BRAVERIES, "bravery");
}

TEST(Glbdef, ItemRowsReferToRowsThatExist)
{
    for (int i = 0; i < NUM_ITEMS; i++) {
        const ITEM_DEF &def = glb_itemdefs[i];
        SCOPED_TRACE(def.name);
        EXPECT_LT(def.attr, NUM_ATTRS);
        EXPECT_LT(def.spareattr, NUM_ATTRS);
        EXPECT_LT(def.ammo, NUM_ITEMS);
        EXPECT_GE(def.count, 1);
        EXPECT_GE(def.minlevel, 0);
        // A type is a weapon or armour or neither, never both; smithing works on metal goods
        // only.
        EXPECT_FALSE(def.killspeed && def.armour);
        if (def.ingots) {
            EXPECT_TRUE(def.killspeed || def.armour);
        }
    }
}

TEST(Glbdef, StatusesAreTheIntrinsicRowsAndAnnounceThemselves)
{
    for (int i = 0; i < NUM_ITEMS; i++) {
        const ITEM_DEF &def = glb_itemdefs[i];
        SCOPED_TRACE(def.name);
        bool status = i >= ITEM_WORKING && i <= ITEM_INVULNERABLE;
        EXPECT_EQ((def.flags & ITEMFLAG_INTRINSIC) != 0, status);
        EXPECT_EQ(def.gainmsg != nullptr, status);
        EXPECT_EQ(def.losemsg != nullptr, status);
        // Only a status runs out; a status that runs out does so after a while.
        if (status) {
            EXPECT_NE(def.timer, 0);
        } else {
            EXPECT_EQ(def.timer, -1);
        }
    }
}

TEST(Glbdef, MaterialsAreInTheirOrderAndGrowStronger)
{
    for (int i = 0; i < NUM_MATERIALS; i++) {
        SCOPED_TRACE(glb_materialdefs[i].name);
        EXPECT_EQ(glb_materialdefs[i].index, i);
        EXPECT_LT(glb_materialdefs[i].attr, NUM_ATTRS);
        if (i > 0) {
            EXPECT_GT(glb_materialdefs[i].power, glb_materialdefs[i - 1].power);
            EXPECT_GT(glb_materialdefs[i].ingotprice, glb_materialdefs[i - 1].ingotprice);
        }
    }
    EXPECT_EQ(glb_ringdefs[RING_PLAIN].element, ELEMENT_NONE);
}

TEST(Glbdef, CreatureRowsReferToRowsThatExist)
{
    for (int i = 0; i < NUM_MOBS; i++) {
        const MOB_DEF &def = glb_mobdefs[i];
        SCOPED_TRACE(def.name);
        EXPECT_GT(def.maxhp, 0);
        EXPECT_GE(def.meleechance, 0);
        EXPECT_LE(def.meleechance, 100);
        EXPECT_GE(def.rangedchance, 0);
        EXPECT_LE(def.rangedchance, 100);
        EXPECT_LT(def.meleestatus, NUM_ITEMS);
        EXPECT_LT(def.meleeelement, NUM_ELEMENTS);
        EXPECT_LT(def.rangedelement, NUM_ELEMENTS);
        EXPECT_LT(def.ai, NUM_AI);
        EXPECT_GE(def.meleedice.myNumDie, 0);
        // Random population makes only the cave's creatures: the village's are placed.
        if (def.minlevel != 0) {
            EXPECT_FALSE(def.flags & MOBFLAG_CIVILISED);
        }
    }
    // The smith is played, never moved by a mind of its own.
    EXPECT_EQ(glb_mobdefs[MOBTYPE_YOU].ai, AI_NONE);
}

TEST(Glbdef, BraveryFallsFromCravenToBerserk)
{
    for (int i = 1; i < NUM_BRAVERIES; i++)
        EXPECT_LT(glb_braverydefs[i].percent, glb_braverydefs[i - 1].percent) << i;
    EXPECT_LE(glb_braverydefs[0].percent, 100);
    EXPECT_GE(glb_braverydefs[NUM_BRAVERIES - 1].percent, 0);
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
    text_init(KORBALUND_SOURCE_DIR "/text.txt");
    for (int i = 0; i < NUM_ITEMS; i++)
        EXPECT_TRUE(text_hasentry("item", glb_itemdefs[i].name)) << glb_itemdefs[i].name;
    EXPECT_TRUE(text_hasentry("item", "body"));
    for (int i = 0; i < NUM_MATERIALS; i++)
        EXPECT_TRUE(text_hasentry("material", glb_materialdefs[i].name))
            << glb_materialdefs[i].name;
    for (int i = 0; i < NUM_MOBS; i++)
        EXPECT_TRUE(text_hasentry("mob", glb_mobdefs[i].name)) << glb_mobdefs[i].name;
    text_shutdown();
}
