// The shop and forge dialogs: the menus built from a published world, the price questions, and
// whole visits driven with keys, with the posted commands caught.

#include "tests/dialog_fixture.h"

#include <cstring>

#include "support/rand.h"
#include "ui/shopdialogs.h"
#include "ui/statusline.h"
#include "world/speed.h"

using namespace dialogtest;

namespace
{

// Common ground for the menu tests. A build function fills glbChooser with the text the player
// sees and the two lists below with what each choice does and which key picks it, so a test can
// check wording and effect of the same menu side by side.
class ShopTest : public DialogTest
{
protected:
    // The choice lines of the menu in glbChooser.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < glbChooser->numChoices(); i++)
            out.push_back(glbChooser->getChoiceText(i));
        return out;
    }

    // Searches the choices only; a text in the greeting above them does not count.
    bool anyLineHas(const char *text) const
    {
        for (const std::string &line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // gainGold takes a difference, which may be negative: going from 100 gold to 47 gains -53.
    void setGold(MOB *mob, int gold) { mob->gainGold(gold - mob->getGold()); }

    // Empties the creature's inventory.
    void strip(MOB *mob)
    {
        // Entry 0 is taken each time because the list shrinks with every removal. The item is
        // deleted only after it has left the inventory.
        while (mob->getInventory().entries()) {
            ITEM *item = mob->getInventory()(0);
            mob->removeItem(item, true);
            delete item;
        }
    }

    ITEM *give(MOB *mob, ITEM_NAMES type, MATERIAL_NAMES material, bool equipped = false)
    {
        ITEM *item = ITEM::create(type);
        item->setMaterial(material);
        item->setEquipped(equipped);
        mob->addItem(item);
        // Null if the creature holds nothing under the item's id after addItem, so a test that
        // goes on to use the item can assert on the result.
        return mob->getItemFromId(item->getUID()) ? item : nullptr;
    }

    // The engine asks for the visit of the creature; once its first menu is on screen the
    // player does what `act` does.
    void visit(int uid, std::function<void()> act)
    {
        // The action has to be registered first, because runShop does not return until the visit
        // is over.
        onceShown(std::move(act));
        runShop(uid);
    }

    // One command for each choice, in the order of the chooser's lines. The closing Esc line has
    // an entry too, with ACTION_NONE.
    PTRLIST<COMMAND> myCommands;
    // One key for each lettered choice. An Esc line has none, so the list is then one shorter than
    // the chooser's; the adventurer menus close on a lettered Z, which does have a key.
    PTRLIST<int> myKeys;
};

const COMMAND NONE(ACTION_NONE, 0, 0, 0, 0);

}  // namespace

TEST(ShopLetters, SkipIJAndK)
{
    std::string labels;
    // The index jumps from 7 (H) to 11 (L), which leaves 23 labels. The loop ends once the next
    // index reaches 26.
    for (int idx = 0; idx < 26; idx = shop_nextLetter(idx))
        labels += (char)('A' + idx);
    EXPECT_EQ(labels, "ABCDEFGHLMNOPQRSTUVWXYZ");
}

TEST_F(ShopTest, HealerOffersWhatTheWoundsNeed)
{
    struct CASE
    {
        int missing;
        std::vector<std::string> expected;
    };
    // Shares of the wounds round down, and a share that comes to nothing is left out. With 3
    // points missing, half is 1 and a quarter is 0, so no quarter is offered; with 8 missing they
    // are 4 and 2. The free rest is there in all three cases.
    const CASE cases[] = {
        {0, {"[A] 0 gold - A few moments peace and quiet", "[Esc] No thank you."}},
        {3,
         {"[A] 3 gold - Full recovery", "[B] 1 gold - Half recovery",
          "[C] 0 gold - A few moments peace and quiet", "[Esc] No thank you."}},
        {8,
         {"[A] 8 gold - Full recovery", "[B] 4 gold - Half recovery",
          "[C] 2 gold - Quarter recovery", "[D] 0 gold - A few moments peace and quiet",
          "[Esc] No thank you."}},
    };
    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    for (const CASE &c : cases) {
        avatar->myHP = avatar->getMaxHP() - c.missing;
        buildShopMenu(MOBTYPE_HEALER, myCommands, myKeys);
        EXPECT_EQ(lines(), c.expected) << c.missing << " hit points missing";
        // The visit opens on the first service; every service has its letter.
        EXPECT_EQ(glbChooser->getChoice(), 0);
        ASSERT_EQ(myKeys.entries(), (int)c.expected.size() - 1);
        EXPECT_EQ(myKeys(0), 'a');
        EXPECT_TRUE(glbChooserActive);
    }
    // Full recovery restores what is missing, at one gold a point.
    COMMAND full = myCommands(0);
    // The lists still hold the menu of the last case, with 8 points missing.
    EXPECT_EQ(full.myAction, ACTION_SHOP);
    EXPECT_EQ(full.myDX, SHOP_REST);
    EXPECT_EQ(full.myDY, 8);
    EXPECT_EQ(full.myZ, 8);
    EXPECT_EQ(myCommands(myCommands.entries() - 1).myAction, ACTION_NONE);

    // On screen the visit opens on its first service.
    redrawWorld();
    int first = findRow("[A] 8 gold - Full recovery");
    ASSERT_GE(first, 0);
    // The column of the label serves for both rows, since the choices start at the same left edge.
    // Only the selected one is drawn inverse there.
    int x = (int)screenRow(first).find("[A] 8 gold");
    EXPECT_TRUE(hasBack(x, first, ATTR_INVERSE));
    EXPECT_FALSE(hasBack(x, findRow("No thank you."), ATTR_INVERSE));

    // Poisoned but with full hit points, the avatar gets no recovery lines, so the cure comes
    // first. For a cure myZ names the affliction to remove, where for a recovery it held the
    // points.
    avatar->giftItem(ITEM_POISONED);
    avatar->myHP = avatar->getMaxHP();
    buildShopMenu(MOBTYPE_HEALER, myCommands, myKeys);
    EXPECT_EQ(lines().front(), "[A] 10 gold - Cure poison");
    EXPECT_EQ(myCommands(0).myZ, ITEM_POISONED);
}

TEST_F(ShopTest, KeepersGreetWithTheirOwnTextWrappedAndUnframed)
{
    struct CASE
    {
        MOB_NAMES keeper;
        const char *opening;
    };
    const CASE cases[] = {
        {MOBTYPE_FLETCHER, "The fletcher is gluing feathers"},
        {MOBTYPE_ELDER, "The elder sets down his pipe."},
        {MOBTYPE_HEALER, "Bundles of mountain herbs"},
        {MOBTYPE_SMITH, "The old smith looks up"},
        {MOBTYPE_MERCHANT, "The merchant stamps the snow"},
    };
    newWorld();
    for (const CASE &c : cases) {
        buildShopMenu(c.keeper, myCommands, myKeys);
        int n = glbChooser->numPrequelLines();
        ASSERT_GT(n, 1) << c.opening;
        // rfind with start 0 can only match at the very beginning, so this is a test for a prefix.
        // The opening must also fit on the first wrapped line.
        EXPECT_EQ(std::string(glbChooser->getPrequelLine(0)).rfind(c.opening, 0), 0u)
            << glbChooser->getPrequelLine(0);
        // The greeting may not end in a blank line, and below no wrapped line may be longer than
        // 50 characters.
        EXPECT_STRNE(glbChooser->getPrequelLine(n - 1), "") << c.opening;
        for (int i = 0; i < n; i++)
            EXPECT_LE(std::strlen(glbChooser->getPrequelLine(i)), 50u) << c.opening;
        // The greeting takes its colour from the keeper's own definition.
        EXPECT_EQ(glbChooser->myPrequelAttr, (ATTR_NAMES)glb_mobdefs[c.keeper].attr);
    }
}

TEST_F(ShopTest, NoMenuWithoutALivingSmithOrAShop)
{
    MAP *map = newArena();
    buildShopMenu(MOBTYPE_FARMER, myCommands, myKeys);
    EXPECT_EQ(myCommands.entries(), 0);
    // The healer has a free service even for an unhurt avatar, so an empty menu here can only come
    // from the avatar being dead.
    map->getAvatar()->myHP = 0;
    buildShopMenu(MOBTYPE_HEALER, myCommands, myKeys);
    EXPECT_EQ(myCommands.entries(), 0);
    EXPECT_EQ(glbChooser->numChoices(), 0);
}

TEST_F(ShopTest, MerchantShadesWhatTheGoldCannotBuyButSellsItOnItsKey)
{
    MAP *map = newWorld();
    ASSERT_TRUE(map->getRandomTile(TILE_SOLIDWALL).valid());
    setGold(map->getAvatar(), 100);
    buildShopMenu(MOBTYPE_MERCHANT, myCommands, myKeys);
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0], "[A] Copper ingots - 5 gold each");
    EXPECT_EQ(got[3], "[D] Steel ingots - 50 gold each");
    EXPECT_EQ(got[4], "[E] Titanium ingots - 150 gold each");
    int forges = map->getMobCount(MOBTYPE_FORGE);
    // The price doubles with every forge already standing: 10 gold with none, 20 with one, 40 with
    // two.
    EXPECT_EQ(got[5], "[F] A new forge - " + std::to_string(10 << forges) + " gold");
    EXPECT_EQ(got[6], "[Esc] No thank you.");
    // With 100 gold, steel at 50 is within reach and stays unshaded, while titanium at 150 gets
    // the full shade of 100.
    EXPECT_EQ(glbChooser->getChoiceFill(3), 0);
    EXPECT_EQ(glbChooser->getChoiceFill(4), 100);
    // The smith's gold heads the menu, below the merchant's greeting.
    int n = glbChooser->numPrequelLines();
    ASSERT_GE(n, 2);
    EXPECT_STREQ(glbChooser->getPrequelLine(n - 1), "You have 100 gold.");

    // i is no label, so it selects nothing; e still buys the shaded titanium.
    pressChar('i');
    // The i leaves the menu open, so Escape is needed to end the selection.
    pressEscape();
    EXPECT_EQ(runMenuSelection(myCommands, NONE, myKeys).myAction, ACTION_NONE);
    buildShopMenu(MOBTYPE_MERCHANT, myCommands, myKeys);
    pressChar('e');
    COMMAND cmd = runMenuSelection(myCommands, NONE, myKeys);
    EXPECT_EQ(cmd.myAction, ACTION_SHOP);
    // Shading is only a look: the key still returns the command, with the price in myDY and the
    // metal in myZ.
    EXPECT_EQ(cmd.myDX, SHOP_BUYINGOTS);
    EXPECT_EQ(cmd.myDY, 150);
    EXPECT_EQ(cmd.myZ, MATERIAL_TITANIUM);
}

TEST_F(ShopTest, OtherKeepersNeverShadeAndRepairOnlyBrokenKit)
{
    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    // Without gold the arrows at 6 cannot be paid for, yet the fletcher's line must stay unshaded.
    setGold(avatar, 0);
    buildShopMenu(MOBTYPE_FLETCHER, myCommands, myKeys);
    EXPECT_EQ(lines().front(), "[A] 6 gold - A dozen arrows");
    EXPECT_EQ(glbChooser->getChoiceFill(0), 0);

    buildShopMenu(MOBTYPE_SMITH, myCommands, myKeys);
    EXPECT_EQ(lines(), std::vector<std::string>{"[Esc] No thank you."});
    EXPECT_EQ(glbChooser->getChoice(), 0);
    ITEM *sword = give(avatar, ITEM_SWORD, MATERIAL_IRON);
    ASSERT_TRUE(sword);
    sword->setBroken(true);
    // The sword was added last, so it sits at the end of the inventory. A repair command names its
    // item by this index, not by the item's id.
    int index = avatar->getInventory().entries() - 1;
    buildShopMenu(MOBTYPE_SMITH, myCommands, myKeys);
    ASSERT_EQ(myCommands.entries(), 2);
    // " gold - " is 8 characters long, so "Repair " has to follow the price directly. If neither
    // text were found the check would still fail, because npos + 8 wraps round to 7 and is not
    // npos.
    EXPECT_EQ(lines()[0].find("Repair "), lines()[0].find(" gold - ") + 8);
    EXPECT_EQ(myCommands(0).myDX, SHOP_REPAIR);
    EXPECT_EQ(myCommands(0).myZ, index);

    buildShopMenu(MOBTYPE_ELDER, myCommands, myKeys);
    EXPECT_EQ(lines()[0], "[A] Tell me of the cave?");
    EXPECT_EQ(lines()[2], "[C] Tell me of equipment?");
    EXPECT_EQ(myKeys(2), 'c');
    EXPECT_EQ(glbChooser->getChoice(), 0);
    // A question to the elder carries its place in the menu in myZ, counted from 0, so the third
    // is 2.
    EXPECT_EQ(myCommands(2).myDX, SHOP_GOSSIP);
    EXPECT_EQ(myCommands(2).myZ, 2);
}

TEST_F(ShopTest, ForgeMenuShadesEveryRecipeWithoutIngots)
{
    MAP *map = newArena();
    MOB *forge = testgame_place(map, MOBTYPE_FORGE, 5, 5);
    ASSERT_EQ(map->getAvatar()->getIngots(MATERIAL_BRONZE), 0);
    buildForgeMenu(forge, myCommands, myKeys, MATERIAL_BRONZE);
    // The last choice, "Make nothing", is no recipe.
    int recipes = glbChooser->numChoices() - 1;
    ASSERT_GT(recipes, 0);
    for (int i = 0; i < recipes; i++) {
        EXPECT_EQ(glbChooser->getChoiceFill(i), 100) << glbChooser->getChoiceText(i);
        EXPECT_EQ(myCommands(i).myDX, SHOP_FORGE);
        // For forging, myDY holds the id of the forge, where the merchant's commands hold a price;
        // the metal goes in myW.
        EXPECT_EQ(myCommands(i).myDY, forge->getUID());
        EXPECT_EQ(myCommands(i).myW, MATERIAL_BRONZE);
    }
    EXPECT_EQ(lines().back(), "[Esc] Make nothing");
    EXPECT_EQ(lines()[0].rfind("[A] Bronze ", 0), 0u) << lines()[0];
    // The count of ingots stands on the fourth line of the prequel.
    EXPECT_NE(glbChooser->getPrequelLine(3), nullptr);
    EXPECT_STREQ(glbChooser->getPrequelLine(3), "You have 0 bronze ingots.");

    // Every recipe reads like "Iron chainmail", the two-word ones too.
    buildForgeMenu(forge, myCommands, myKeys, MATERIAL_IRON);
    EXPECT_TRUE(anyLineHas("] Iron chainmail (")) << lines()[0];
    EXPECT_TRUE(anyLineHas("] Iron full plate (")) << lines()[0];
    EXPECT_TRUE(anyLineHas("] Iron knife (")) << lines()[0];
}

// The turns a forge menu promises are the turns the status line then counts down, for a job
// forged and for one melted, whatever the phase of the turn the job starts in.
TEST_F(ShopTest, ForgeMenusPromiseTheTurnsTheStatusLineCounts)
{
    struct CASE
    {
        bool melt;
        ITEM_NAMES type;
        MATERIAL_NAMES material;
        int startTime;
    } cases[] = {
        {false, ITEM_SWORD, MATERIAL_IRON, 12},
        {false, ITEM_KNIFE, MATERIAL_IRON, 13},
        {true, ITEM_KNIFE, MATERIAL_COPPER, 14},
        {true, ITEM_PLATEMAIL, MATERIAL_STEEL, 16},
    };
    for (const CASE &c : cases) {
        MAP *map = newArena();
        // The time belongs to the whole program rather than to the map, so it is set for every
        // case before the job starts.
        spd_settime(c.startTime);
        MOB *avatar = map->getAvatar();
        MOB *forge = testgame_place(map, MOBTYPE_FORGE, 5, 5);
        strip(avatar);
        ITEM *item = give(avatar, c.melt ? c.type : ITEM_INGOT, c.material);
        ASSERT_TRUE(item);
        // A job at the forge uses up ingots, so it gets a stack of 16; melting needs just the one
        // item.
        item->setStackCount(c.melt ? 1 : 16);
        if (c.melt)
            buildSmeltMenu(forge, myCommands, myKeys);
        else
            buildForgeMenu(forge, myCommands, myKeys, c.material);
        // Gives " sword (" for a forged sword and " knife into" for a melted knife. The leading
        // space keeps "sword" from matching inside "broadsword".
        std::string want = std::string(" ") + glb_itemdefs[c.type].name + (c.melt ? " into" : " (");
        int promised = -1;
        for (const std::string &line : lines()) {
            size_t at = line.find(want);
            size_t open = line.rfind(", ");
            size_t paren = line.rfind("(");
            if (at == std::string::npos || line.find(" turns)") == std::string::npos)
                continue;
            // A forge line reads like "Copper sword (100 power, N turns)", so the turns follow the
            // last comma. A melt line has them straight after the opening bracket. atoi stops at
            // the space behind the number.
            const char *number = line.c_str() + (c.melt ? paren + 1 : open + 2);
            promised = std::atoi(number);
        }
        // Still -1 if no line matched, so a change of wording fails here and not in the comparison
        // below.
        ASSERT_GT(promised, 0) << lines()[0];
        if (c.melt)
            ASSERT_TRUE(avatar->actionSmelt(forge, item->getUID()));
        else
            ASSERT_TRUE(avatar->actionForge(forge, c.type, c.material));
        // Read right after the job has begun and before any turn passes, when the whole promised
        // time must still be left.
        EXPECT_EQ(status_forgeTurnsLeft(map), promised)
            << glb_itemdefs[c.type].name << " from turn " << c.startTime;
    }
    // Initialises the global time again, so that the start times used here do not carry over into
    // later tests.
    spd_init();
}

// A walk into the forge opens on crafting, and the metals open on one the smith has ingots of.
TEST_F(ShopTest, ForgeMenusOpenOnWhatTheSmithCanDo)
{
    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    PTRLIST<SHOP_NAMES> actions;
    PTRLIST<MATERIAL_NAMES> metals;
    buildForgeActionMenu(actions, myKeys);
    // The chooser's selection is an index into the list that was filled along with it.
    EXPECT_EQ(actions(glbChooser->getChoice()), SHOP_FORGE);

    strip(avatar);
    buildMaterialMenu(metals, myKeys);
    EXPECT_EQ(metals(glbChooser->getChoice()), MATERIAL_BASE) << "nothing to forge: Cancel";
    give(avatar, ITEM_INGOT, MATERIAL_STEEL);
    give(avatar, ITEM_INGOT, MATERIAL_TITANIUM);
    buildMaterialMenu(metals, myKeys);
    // Metals without ingots are passed over, and of the two the smith does have the menu opens on
    // steel.
    EXPECT_EQ(metals(glbChooser->getChoice()), MATERIAL_STEEL);
}

TEST_F(ShopTest, EquippedItemsAreNeverOffered)
{
    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    MOB *forge = testgame_place(map, MOBTYPE_FORGE, 5, 5);
    strip(avatar);
    give(avatar, ITEM_SWORD, MATERIAL_STEEL, true);
    give(avatar, ITEM_KNIFE, MATERIAL_COPPER);
    give(avatar, ITEM_CHAINMAIL, MATERIAL_IRON);
    give(avatar, ITEM_INGOT, MATERIAL_IRON);

    buildSmeltMenu(forge, myCommands, myKeys);
    // The knife, the chainmail and the closing line. Neither the sword in hand nor the ingot,
    // which is metal already, may be melted.
    EXPECT_EQ(glbChooser->numChoices(), 3);
    EXPECT_FALSE(anyLineHas("sword"));
    EXPECT_FALSE(anyLineHas("ingot of"));
    EXPECT_TRUE(anyLineHas("Melt copper knife into"));

    MOB *adv = testgame_place(map, MOBTYPE_ADVENTURER, 3, 3);
    strip(adv);
    // Here the adventurer buys, so the lines come from the smith's own goods; the adventurer's
    // inventory is empty.
    buildAdventurerBuyMenu(adv, myCommands, myKeys);
    EXPECT_FALSE(anyLineHas("sword"));
    EXPECT_TRUE(anyLineHas("Sell copper knife"));
    EXPECT_EQ(lines().back(), "[Z] I have nothing to offer you.");
    EXPECT_EQ(myKeys(myKeys.entries() - 1), 'z');
    // Turning an adventurer away is a command of its own, unlike the ACTION_NONE behind the
    // healer's Esc line.
    EXPECT_EQ(myCommands(myCommands.entries() - 1).myDX, SHOP_DONE);

    // The adventurer wears the best of what it carries.
    give(adv, ITEM_BROADSWORD, MATERIAL_IRON, true);
    // Given without the equipped flag, yet lookupArmour picks it as what the adventurer wears. It
    // must therefore be kept off the list just like the broadsword, which does have the flag, and
    // only the ringmail is left to buy.
    give(adv, ITEM_FULLPLATE, MATERIAL_TITANIUM);
    give(adv, ITEM_RINGMAIL, MATERIAL_BRONZE);
    ASSERT_TRUE(adv->lookupArmour());
    ASSERT_EQ(adv->lookupArmour()->getDefinition(), ITEM_FULLPLATE);
    buildAdventurerSellMenu(adv, myCommands, myKeys);
    EXPECT_FALSE(anyLineHas("broadsword"));
    EXPECT_FALSE(anyLineHas("full plate"));
    // The lines name no price, because queryPurchasePrice deals with it after the choice.
    EXPECT_FALSE(anyLineHas("gold"));
    EXPECT_TRUE(anyLineHas("[A] Buy bronze ringmail"));
    EXPECT_EQ(lines().back(), "[Z] You have nothing of interest to me.");
}

TEST_F(ShopTest, QualityOrderPutsBrokenFirstThenWeaponsThenArmour)
{
    MAP *map = newArena();
    MOB *avatar = map->getAvatar();
    MOB *forge = testgame_place(map, MOBTYPE_FORGE, 5, 5);
    strip(avatar);
    // The items go in as the exact reverse of the expected order, so a menu that simply followed
    // the inventory would fail on the first line.
    give(avatar, ITEM_PLATEMAIL, MATERIAL_IRON);
    give(avatar, ITEM_RINGMAIL, MATERIAL_IRON);
    give(avatar, ITEM_BROADSWORD, MATERIAL_IRON);
    give(avatar, ITEM_KNIFE, MATERIAL_IRON);
    give(avatar, ITEM_SWORD, MATERIAL_COPPER)->setBroken(true);
    buildSmeltMenu(forge, myCommands, myKeys);
    std::vector<std::string> got = lines();
    // Five items and the closing line.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].rfind("[A] * Melt broken copper sword", 0), 0u) << got[0];
    EXPECT_NE(got[1].find("iron knife"), std::string::npos) << got[1];
    EXPECT_NE(got[2].find("iron broadsword"), std::string::npos) << got[2];
    EXPECT_NE(got[3].find("iron ringmail"), std::string::npos) << got[3];
    EXPECT_NE(got[4].find("iron platemail"), std::string::npos) << got[4];
}

// Sets up the shortest way to a price question: the adventurer wants to buy and the smith has one
// iron sword, so the key a picks that sword and the question follows.
class PriceTest : public ShopTest
{
protected:
    // An adventurer who has come to buy, and an item of the smith's to sell it.
    void SetUp() override
    {
        ShopTest::SetUp();
        MAP *map = newArena();
        myAdv = testgame_place(map, MOBTYPE_ADVENTURER, 3, 3);
        strip(myAdv);
        // The strategy decides which of the two adventurer menus runShop opens.
        myAdv->setStrategy(STRATEGY_BUY);
        MOB *avatar = map->getAvatar();
        strip(avatar);
        myItem = give(avatar, ITEM_SWORD, MATERIAL_IRON);
        redrawWorld();
    }

    // Both pointers are borrowed from the world made in SetUp, and the tests do not delete them.
    MOB *myAdv = nullptr;
    ITEM *myItem = nullptr;
};

// Set while a price question on screen tells the player that the last answer was no price.
bool theRetryShown = false;
int theRetryNow = 0;
// Stands in for the graphics clock, so it runs whenever the time is read during a visit. It lets
// the pending key action happen, looks at the screen, and moves time on by 20 a call so that
// waiting does not depend on real time.
int retryWatchClock()
{
    actIfShown();
    if (findRow("is not a price.") >= 0)
        theRetryShown = true;
    return theRetryNow += 20;
}

TEST_F(PriceTest, AnswerIsReadAsALeadingNumber)
{
    struct CASE
    {
        const char *typed;
        bool escape;
        const char *retyped;  // the second answer when the first is no price, else null
        bool posts;
        int price;
    };
    // A blank answer ends the question without a sale and without a complaint. Zero, a negative
    // number or plain words are no price and bring the question back. Escape counts as Enter here:
    // "30" is still sold at 30, and "-5" is still asked again. A number too large for an int
    // becomes 2147483647.
    const CASE cases[] = {
        {"12 gold", false, nullptr, true, 12},
        {"40", false, nullptr, true, 40},
        {"", false, nullptr, false, 0},
        {"   ", false, nullptr, false, 0},
        {"lots", false, "", false, 0},
        {"-5ab", false, "7", true, 7},
        {"0", false, "", false, 0},
        {"-5", true, "lots", false, 0},
        {"99999999999999999999", false, nullptr, true, 2147483647},
        {"30", true, nullptr, true, 30},
    };
    gfx_setClock(retryWatchClock);
    for (const CASE &c : cases) {
        posted().clear();
        // Keys left over from the case before must not answer this one.
        gfx_clearKeyBuf();
        theRetryShown = false;
        visit(myAdv->getUID(), [&c] {
            pressChar('a');
            pressText(c.typed);
            if (c.escape)
                pressEscape();
            else
                pressEnter();
            // The second answer is queued with the first, and an empty string amounts to a bare
            // Enter, which gives up the sale.
            if (c.retyped) {
                pressText(c.retyped);
                pressEnter();
                // "lots" again is no price either; a blank answer then ends the question.
                if (std::strcmp(c.retyped, "lots") == 0)
                    pressEnter();
            }
        });
        // The table has a second answer exactly where the first is no price, so the same field
        // tells whether the complaint must have appeared.
        EXPECT_EQ(theRetryShown, c.retyped != nullptr) << "typed \"" << c.typed << "\"";
        ASSERT_EQ(posted().size(), c.posts ? 1u : 0u) << "typed \"" << c.typed << "\"";
        if (c.posts) {
            const COMMAND &cmd = posted()[0];
            EXPECT_EQ(cmd.myAction, ACTION_SHOP);
            EXPECT_EQ(cmd.myDX, SHOP_SELLTOADVENTURER);
            EXPECT_EQ(cmd.myDY, myAdv->getUID());
            EXPECT_EQ(cmd.myZ, myItem->getUID());
            // For a sale the last field carries the price, while myDY and myZ hold the ids of the
            // buyer and of the item.
            EXPECT_EQ(cmd.myW, c.price);
        }
        EXPECT_FALSE(glbPopUpActive);
        EXPECT_FALSE(glbChooserActive);
    }
    // Takes the watching clock out again, so later tests do not run with it.
    gfx_setClock(nullptr);
}

TEST_F(PriceTest, AQuestionForAVanishedItemAsksNothing)
{
    // No item in this small world has an id that far off. The question takes the command by
    // reference and turns it into ACTION_NONE, which leaves the caller nothing to post.
    COMMAND cmd(ACTION_SHOP, SHOP_SELLTOADVENTURER, myAdv->getUID(), myItem->getUID() + 1000, 0);
    queryOfferPrice(cmd);
    EXPECT_EQ(cmd.myAction, ACTION_NONE);
    // The same for the other direction, this time with the adventurer missing instead of the item.
    COMMAND buy(ACTION_SHOP, SHOP_BUYFROMADVENTURER, myAdv->getUID() + 1000, 1, 0);
    queryPurchasePrice(buy);
    EXPECT_EQ(buy.myAction, ACTION_NONE);
}

TEST_F(PriceTest, DecliningPostsDoneAndGoneCreaturesGetNoDialog)
{
    visit(myAdv->getUID(), [] { pressChar('z'); });
    ASSERT_EQ(posted().size(), 1u);
    // Declining is not silent: the engine is told that the visit with this adventurer is over.
    EXPECT_EQ(posted()[0].myDX, SHOP_DONE);
    EXPECT_EQ(posted()[0].myDY, myAdv->getUID());

    posted().clear();
    pressChar('z');
    // Called directly and not through visit(), whose action waits for a menu that never appears
    // here.
    runShop(myAdv->getUID() + 1000);
    EXPECT_TRUE(posted().empty());
    // The z may still be waiting, since no dialog came up to read it.
    gfx_clearKeyBuf();
}

TEST_F(ShopTest, ForgeVisitWalksThroughItsMenus)
{
    MAP *map = newArena();
    MOB *forge = testgame_place(map, MOBTYPE_FORGE, 5, 5);
    redrawWorld();

    // Melt, then cancel back to the first menu, then leave.
    visit(forge->getUID(), [] {
        pressChar('m');
        // The first Escape only goes back from melting to the forge's first menu; the second
        // leaves the visit.
        pressEscape();
        pressEscape();
    });
    EXPECT_TRUE(posted().empty());

    // Craft in copper: the first recipe.
    visit(forge->getUID(), [] { pressText("cca"); });
    // The keys c, c and a answer three menus in turn: the action, the metal and the recipe. Only
    // the last of them leads to a command.
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myDX, SHOP_FORGE);
    EXPECT_EQ(posted()[0].myDY, forge->getUID());
    EXPECT_EQ(posted()[0].myW, MATERIAL_COPPER);
    EXPECT_FALSE(glbChooserActive);
}

TEST_F(ShopTest, AdventurersGreetWithOneOfTheirLinesButNeverTheListName)
{
    struct CASE
    {
        STRATEGY_STATE strategy;
        const char *said[3];
    };
    const CASE cases[] = {
        {STRATEGY_BUY,
         {"I am in need of fine weapons and armour!",
          "What exciting metal products do you have in stock?", "May I see your wares?"}},
        {STRATEGY_SELL,
         {"I have wrested these items from beings most foul, I expect a good price!",
          "Perhaps these items will be of more use to you?", "What can I get for these?"}},
    };
    MAP *map = newArena();
    MOB *adv = testgame_place(map, MOBTYPE_ADVENTURER, 3, 3);
    // A fixed seed makes the random greetings the same on every run.
    rand_setseed(7);
    for (const CASE &c : cases) {
        bool heard[3] = {false, false, false};
        // Enough rounds to hear all three lines: with equal chances, one given line would be
        // missed in all 64 with a probability of (2/3)^64, about 5 in a million million.
        for (int visit = 0; visit < 64; visit++) {
            if (c.strategy == STRATEGY_BUY)
                buildAdventurerBuyMenu(adv, myCommands, myKeys);
            else
                buildAdventurerSellMenu(adv, myCommands, myKeys);
            // The prequel is wrapped; put its first lines back together.
            std::string prequel;
            // Wrapping breaks a sentence at its spaces, so joining the lines with single spaces
            // restores the text that is searched for.
            for (int i = 0; i < glbChooser->numPrequelLines() && i < 6; i++)
                prequel += std::string(glbChooser->getPrequelLine(i)) + " ";
            int matches = 0;
            for (int k = 0; k < 3; k++) {
                std::string quoted = std::string("saying: \"") + c.said[k] + "\"";
                if (prequel.find(quoted) != std::string::npos) {
                    heard[k] = true;
                    matches++;
                }
            }
            // Exactly one: none would mean an unknown greeting, and more would mean that several
            // were run together.
            EXPECT_EQ(matches, 1) << prequel;
            EXPECT_EQ(prequel.find("vendor"), std::string::npos) << prequel;
        }
        for (int k = 0; k < 3; k++)
            EXPECT_TRUE(heard[k]) << c.said[k];
    }
}

// While the smith waits, the engine runs many turns between two frames: a visitor who came to
// sell may have healed and turned to buying in the world published since the last frame.  The
// visit must be described from that latest world.
TEST_F(ShopTest, VisitIsDescribedFromTheLatestWorld)
{
    MAP *older = newArena();
    MOB *adv = testgame_place(older, MOBTYPE_ADVENTURER, 3, 3);
    adv->setStrategy(STRATEGY_SELL);
    redrawWorld();

    // The copy keeps the creature ids, so the same adventurer can be found in it and changed while
    // the older world, still on screen, has it selling.
    MAP *latest = new MAP(*older);
    // This reference is for the entry in myWorlds.
    latest->incRef();
    myWorlds.push_back(latest);
    MOB *now = latest->findMob(adv->getUID());
    ASSERT_NE(now, nullptr);
    now->setStrategy(STRATEGY_BUY);
    // A second reference, for the engine's published pointer. The pointer is swapped under the
    // engine's lock, and the world it held before gives up its reference once the lock is
    // released.
    latest->incRef();
    glbEngine->myMapLock.lock();
    MAP *previous = glbEngine->myPublishedMap;
    glbEngine->myPublishedMap = latest;
    glbEngine->myMapLock.unlock();
    if (previous)
        previous->decRef();

    visit(adv->getUID(), [] { pressChar('z'); });
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myDX, SHOP_DONE);
    // The z declines in both adventurer menus, so the posted command cannot tell them apart. The
    // closing line still in the chooser does: this is the one of the buying menu.
    EXPECT_TRUE(anyLineHas("I have nothing to offer you."));
    EXPECT_FALSE(anyLineHas("You have nothing of interest to me."));
}

TEST_F(ShopTest, PowerAndArmourAreNamedAlikeInEveryMenuAndOnExamine)
{
    MAP *map = newArena();
    MOB *forge = testgame_place(map, MOBTYPE_FORGE, 5, 5);
    buildForgeMenu(forge, myCommands, myKeys, MATERIAL_COPPER);
    std::vector<std::string> got = lines();
    bool weapon = false, armour = false;
    for (const std::string &line : got) {
        // Each flag stays set once any line has matched, so the order of the recipes does not
        // matter.
        weapon |= line.find("Copper sword (100 power, ") != std::string::npos;
        armour |= line.find("Copper ringmail (175 armour, ") != std::string::npos;
    }
    EXPECT_TRUE(weapon && armour) << got[0];

    MOB *adv = testgame_place(map, MOBTYPE_ADVENTURER, 3, 3);
    std::string plain = describeAdventurer(adv).buffer();
    // Empty hands count as 0 power, but an adventurer without armour still has a figure of 100.
    EXPECT_NE(plain.find("Weapon: none (0 power)\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Armour: none (100 armour)\n"), std::string::npos) << plain;
    ITEM *sword = give(adv, ITEM_SWORD, MATERIAL_COPPER);
    ASSERT_TRUE(sword);
    std::string armed = describeAdventurer(adv).buffer();
    // The same 100 that the forge menu shows for a copper sword.
    EXPECT_NE(armed.find("(100 power)"), std::string::npos) << armed;
    // Examine names the same figure the same way.
    EXPECT_NE(std::string(sword->getLongDescription().buffer()).find("Power: 100\n"),
              std::string::npos);
}

TEST_F(ShopTest, KeysTypedBeforeAVisitAreNoAnswerToIt)
{
    MAP *map = newArena();
    MOB *adv = testgame_place(map, MOBTYPE_ADVENTURER, 3, 3);
    adv->setStrategy(STRATEGY_BUY);
    redrawWorld();
    // Walking keys, and the "z" that would turn the adventurer away, were typed as the visit
    // came; the player's first key after it is on screen is Escape.
    pressText("lllz");
    // These keys are queued before runShop starts, whereas the Escape given to visit() is pressed
    // only once the menu is on screen.
    pressEnter();
    visit(adv->getUID(), [] { pressEscape(); });
    // Had the menu taken the z, a SHOP_DONE would have been posted.
    EXPECT_TRUE(posted().empty());
    EXPECT_FALSE(glbChooserActive);
}

namespace
{

// The engine as far as the merchant is concerned: every purchase of ingots posted takes its price
// from the smith's gold in the published world.
MAP *theShopWorld = nullptr;
// Records each command as the usual sink does, then pays for ingots at once, so that the menu
// built next already finds less gold. The comparison with the price keeps the purse from going
// below zero.
void payingSink(const COMMAND &cmd)
{
    posted().push_back(cmd);
    if (cmd.myAction == ACTION_SHOP && cmd.myDX == SHOP_BUYINGOTS && theShopWorld) {
        MOB *avatar = theShopWorld->getAvatar();
        if (avatar->getGold() >= cmd.myDY)
            avatar->gainGold(-cmd.myDY);
    }
}

// The gold the merchant's menu has shown in its header, in order, and whether a question said
// the gold does not pay for that many.
std::vector<int> theGoldShown;
bool theTooManyShown = false;
int theShopNow = 0;
// Watches the screen on every reading of the clock, as the price tests do, and notes what the
// merchant's dialogs show while the visit is still running.
int merchantWatchClock()
{
    actIfShown();
    int row = findRow("You have ");
    if (row >= 0) {
        std::string line = screenRow(row);
        // "You have " is 9 characters long, and atoi stops at the space after the number.
        int gold = std::atoi(line.c_str() + line.find("You have ") + 9);
        // Many frames show the same figure, so it is noted only when it differs from the last one.
        if (theGoldShown.empty() || theGoldShown.back() != gold)
            theGoldShown.push_back(gold);
    }
    if (findRow("is more than your gold pays for.") >= 0)
        theTooManyShown = true;
    return theShopNow += 20;
}

}  // namespace

TEST_F(ShopTest, TheMerchantsMenuStaysOpenShowingTheGoldLeft)
{
    MAP *map = newArena();
    MOB *merchant = testgame_place(map, MOBTYPE_MERCHANT, 3, 3);
    // Enough for nine ingots of copper at 5 gold, so the first two purchases go through and 99
    // does not.
    setGold(map->getAvatar(), 47);
    redrawWorld();
    theShopWorld = map;
    theGoldShown.clear();
    theTooManyShown = false;
    game_setCommandSink(payingSink);
    gfx_setClock(merchantWatchClock);
    // Three copper ingots; then one more as offered; then 99, which the gold does not pay
    // for, and the question called off; then the menu is left.
    visit(merchant->getUID(), [] {
        pressText("a3");
        pressEnter();
        pressChar('a');
        pressEnter();
        pressText("a99");
        pressEnter();
        // Enter by itself accepted the offered number in the purchase before. Backspace comes
        // first here, so that this Enter ends the question without buying.
        pushEvent(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, nullptr);
        pressEnter();
        pressEscape();
    });
    // Back to the fixture's sink, which only catches commands, so the last visit below takes no
    // gold.
    game_setCommandSink(catchCommand);
    theShopWorld = nullptr;
    // Three ingots and then one more. Each ingot is posted as its own command at 5 gold, not as
    // one command with a count.
    ASSERT_EQ(posted().size(), 4u);
    for (const COMMAND &cmd : posted()) {
        EXPECT_EQ(cmd.myAction, ACTION_SHOP);
        EXPECT_EQ(cmd.myDX, SHOP_BUYINGOTS);
        EXPECT_EQ(cmd.myDY, 5) << "one ordinary purchase an ingot";
        EXPECT_EQ(cmd.myZ, MATERIAL_COPPER);
    }
    // 47 at the start, 32 after three ingots at 5 gold, 27 after the fourth. The steps 42 and 37
    // never show, because the three commands go out together before the menu is drawn again.
    EXPECT_EQ(theGoldShown, (std::vector<int>{47, 32, 27}));
    EXPECT_TRUE(theTooManyShown);
    EXPECT_FALSE(glbChooserActive);
    EXPECT_FALSE(glbPopUpActive);

    // An offer the gold cannot pay for is still made once: the merchant's refusal is the
    // engine's to tell.
    posted().clear();
    setGold(map->getAvatar(), 3);
    visit(merchant->getUID(), [] {
        // No number is asked for this time: b alone posts the purchase, and Escape then leaves the
        // menu.
        pressChar('b');
        pressEscape();
    });
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myZ, MATERIAL_IRON);
}
