// The rules' reports reach whatever is registered: a recorder here, the message log in the
// game (test_msg), nothing when none is.  Each report arrives whole and in the order made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "tests/helpers/recorders.h"
#include "tests/helpers/testgame.h"
#include "world/map.h"
#include "world/report.h"
#include "world/speed.h"

namespace
{

class REPORTS : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testgame_loadData();
        myMap = testgame_newArena();
        myAvatar = myMap->getAvatar();
    }
    void TearDown() override { delete myMap; }

    // A gossip, a new turn, a farmer out of sight, a climb on bare floor.
    void playAFewActions()
    {
        EXPECT_TRUE(myAvatar->actionShop(SHOP_GOSSIP, 0, 0));
        msg_newturn();
        MOB *farmer = testgame_place(myMap, MOBTYPE_FARMER, 5, 5);
        myMap->getRoom(0)->setFlag(5, 5, MAPFLAG_FOV, false);
        farmer->formatAndReport("%S <sneeze>.");
        EXPECT_FALSE(myAvatar->actionClimb());
    }

    MAP *myMap = nullptr;
    MOB *myAvatar = nullptr;
};

TEST_F(REPORTS, TheRulesReportToTheRecorderInOrder)
{
    REPORT_RECORDER recorder;
    playAFewActions();
    std::vector<std::string> expected = {"You patiently listen to a long spiel.  ", "> ",
                                         "You see nothing to climb here.  "};
    EXPECT_EQ(recorder.reports(), expected);
}

TEST_F(REPORTS, WithNothingRegisteredReportsGoNowhere)
{
    REPORTSINK *before = msg_registersink(nullptr);
    playAFewActions();
    msg_report(static_cast<const char *>(nullptr));
    msg_report("Nobody hears this.");
    // The sentence is built all the same.
    EXPECT_STREQ(msg_build("%S <lack> a ranged attack!", myAvatar, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr)
                     .buffer(),
                 "You lack a ranged attack!  ");
    msg_registersink(before);
}

// What examine and the info line say of the creature on a square.
TEST_F(REPORTS, LookingAtASquareNamesWhoOrWhatIsThere)
{
    auto look = [](MOB *mob) { return std::string(msg_lookAt(mob).buffer()); };
    EXPECT_EQ(look(myAvatar), "You stand here.  ");
    EXPECT_EQ(std::string(myAvatar->getPos().describeSquareText(false).buffer()),
              "You see a floor.  You stand here.  ");

    MOB *merchant = testgame_place(myMap, MOBTYPE_MERCHANT, 3, 3);
    EXPECT_EQ(look(merchant), "You see a merchant.  ");
    merchant->myName.strcpy("Ola");
    EXPECT_EQ(look(merchant), "You see Ola the merchant.  ");
    MOB *adventurer = testgame_place(myMap, MOBTYPE_ADVENTURER, 4, 3);
    adventurer->myName.strcpy("Ulf the Brave");
    EXPECT_EQ(look(adventurer), "You see Ulf the Brave.  ");

    // The forge tells its work and, while it works, the turns left as the status line counts
    // them, never its job counter.
    MOB *forge = testgame_place(myMap, MOBTYPE_FORGE, 5, 5);
    EXPECT_EQ(look(forge), "You see a forge.  ");
    ITEM *sword = ITEM::create(ITEM_SWORD);
    sword->setMaterial(MATERIAL_IRON);
    forge->addItem(sword);
    EXPECT_EQ(look(forge), "You see a forge; an iron sword waits inside.  ");
    ITEM *job = forge->giftItem(ITEM_WORKING);
    job->setTimer(347);
    myMap->setPublishedTurn(40);
    int left = spd_turnsforupkeeps(40, 348);
    EXPECT_EQ(forge->getForgeTurnsLeft(40), left);
    EXPECT_EQ(look(forge), "You see a forge; working: an iron sword, " + std::to_string(left) +
                               " turns left.  ");
    std::string examined = forge->getLongDescription().buffer();
    EXPECT_NE(examined.find("Working: an iron sword, " + std::to_string(left) + " turns left."),
              std::string::npos)
        << examined;
    EXPECT_EQ(examined.find("(347)"), std::string::npos) << examined;
}

TEST(Money, WholeSumsWholeAndOthersWithOneDecimal)
{
    struct CASE
    {
        double gold;
        const char *shown;
    };
    const CASE cases[] = {
        {4, "4"},    {0, "0"},    {2.5, "2.5"},         {16.666666, "16.7"}, {12.0 / 5, "2.4"},
        {2.96, "3"}, {0.04, "0"}, {1234567, "1234567"}, {-0.01, "0"},        {-2.5, "-2.5"},
    };
    for (const CASE &c : cases)
        EXPECT_STREQ(msg_money(c.gold).buffer(), c.shown) << c.gold;
}

}  // namespace
