// The rules' requests of the interface, pop-ups and shop visits, reach whatever is registered:
// a recorder here, the game's engine in the game (test_engine), nothing when none is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creatures/mob.h"
#include "support/text.h"
#include "tests/helpers/recorders.h"
#include "tests/helpers/testgame.h"
#include "world/map.h"
#include "world/requests.h"

namespace
{

class REQUESTS : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testgame_loadData();
        myMap = testgame_newArena();
        myAvatar = myMap->getAvatar();
    }
    void TearDown() override { delete myMap; }

    // Gossip from the avatar, then a selling adventurer walks into it from the east.
    MOB *gossipAndVisit()
    {
        EXPECT_TRUE(myAvatar->actionShop(SHOP_GOSSIP, 0, 0));
        MOB *adventurer = testgame_place(myMap, MOBTYPE_ADVENTURER, 2, 1);
        adventurer->setStrategy(STRATEGY_SELL);
        EXPECT_TRUE(adventurer->actionWalk(-1, 0));
        EXPECT_TRUE(adventurer->getPos().sameSquare(testgame_square(myMap, 2, 1)));
        return adventurer;
    }

    MAP *myMap = nullptr;
    MOB *myAvatar = nullptr;
};

TEST_F(REQUESTS, PopupsAndShopVisitsReachTheRecorderWithoutAnEngine)
{
    REQUEST_RECORDER recorder;
    MOB *adventurer = gossipAndVisit();
    EXPECT_EQ(recorder.popups(), std::vector<std::string>{text_lookup("gossip", "intro").buffer()});
    EXPECT_EQ(recorder.shoppers(), std::vector<int>{adventurer->getUID()});
}

TEST_F(REQUESTS, WithNothingRegisteredTheRulesGoOnAlone)
{
    REQUESTSINK *before = req_registersink(nullptr);
    gossipAndVisit();
    req_popupText(BUF());
    req_registersink(before);
}

TEST_F(REQUESTS, ARecorderPutsBackWhatWasRegisteredBefore)
{
    REQUEST_RECORDER outer;
    {
        REQUEST_RECORDER inner;
        req_shopRequest(3);
        EXPECT_EQ(inner.shoppers(), std::vector<int>{3});
    }
    req_shopRequest(4);
    EXPECT_EQ(outer.shoppers(), std::vector<int>{4});
}

}  // namespace
