// Speech tried in an empty walled arena: yells and who hears them, the villagers' advertising
// and its pacing, and the avatar's chats.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "tests/arena_fixture.h"
#include "world/speed.h"

namespace
{

// Each test sets up creatures around the avatar, triggers one kind of speech and checks it from
// two sides: the bubbles returned by events() and the text found by logged(). Yells also leave
// marks on the hearers, which a creature acts on during its own later step, while chats can file a
// shop request with glbEngine. Events and log text pile up across calls, so they are drained or
// cleared before the action whose output is counted. Most tests call rebuildFOV() after placing
// creatures, because speech can depend on what is in view.
class SPEECH : public ARENA
{
};

// Walks the array until it meets a null pointer, so a list passed here must end in nullptr or the
// loop runs past its end. The comparison is by text, not by address.
bool oneOf(const std::string &text, const char *const *lines)
{
    for (; *lines; lines++) {
        if (text == *lines)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- yells

TEST_F(SPEECH, YellLinesBelongToTheirKind)
{
    const char *murderer[] = {"Killer!", "Murderer!", nullptr};
    int alarms = 0;
    // With two of four equally likely lines, 400 draws should give about 200 alarms with a
    // standard deviation of 10. The bounds of 160 and 240 lie four deviations away, so chance
    // alone hardly ever fails the test.
    for (int i = 0; i < 400; i++) {
        EXPECT_TRUE(oneOf(MOB::getYellMessage(YELL_MURDERER), murderer));
        // "ALARM!" is listed twice among four lines.
        alarms += std::strcmp(MOB::getYellMessage(YELL_INVADER), "ALARM!") == 0;
    }
    EXPECT_GT(alarms, 160);
    EXPECT_LT(alarms, 240);
    // The two values just outside the table, one past the end and one before the start, must both
    // give null.
    EXPECT_EQ(MOB::getYellMessage(NUM_YELLS), nullptr);
    EXPECT_EQ(MOB::getYellMessage((YELL_NAMES)-1), nullptr);
}

TEST_F(SPEECH, AYellIsHeardByEveryoneInTheConnectedRooms)
{
    MOB *farmer = place(MOBTYPE_FARMER, 12, 10);
    MOB *elder = place(MOBTYPE_ELDER, 20, 20);
    myMap->rebuildFOV();
    // Drains whatever the setup showed, so that the count of one below belongs to the yell alone.
    events();

    EXPECT_TRUE(farmer->actionYell(YELL_MURDERER));
    // The verb varies from yell to yell, so each of the three wordings is accepted.
    EXPECT_TRUE(logged("A farmer yells: \"") || logged("A farmer shouts: \"") ||
                logged("A farmer curses: \""))
        << log();
    EXPECT_TRUE(logged("Killer!\"") || logged("Murderer!\"")) << log();
    std::vector<SHOWN> shown = events();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].myType, EVENTTYPE_SPEECH);
    EXPECT_EQ(shown[0].myAttr, ATTR_SHOUT);
    // The bubble carries the speaker's UID, which ties it to the farmer and not to a fixed square.
    EXPECT_EQ(shown[0].myFollow, farmer->getUID());

    // Hearing is recorded per kind of yell: the elder and the avatar get the mark for
    // YELL_MURDERER, the speaker does not mark itself, and YELL_TAUNT stays unset.
    EXPECT_TRUE(elder->myHeardYell[YELL_MURDERER]);
    EXPECT_TRUE(elder->myHeardYellNearby[YELL_MURDERER]);
    EXPECT_TRUE(myAvatar->myHeardYell[YELL_MURDERER]);
    EXPECT_FALSE(farmer->myHeardYell[YELL_MURDERER]);
    EXPECT_FALSE(elder->myHeardYell[YELL_TAUNT]);

    // A kind outside the table is no yell at all.
    clearLog();
    // The result is true even though nothing is said, so it can't be used to tell whether a yell
    // was heard.
    EXPECT_TRUE(farmer->actionYell(NUM_YELLS));
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(logged("farmer")) << log();
}

TEST_F(SPEECH, StrikingTheHealerTurnsTheFletcherOnItsNextStep)
{
    MOB *healer = place(MOBTYPE_HEALER, 11, 10);
    MOB *fletcher = place(MOBTYPE_FLETCHER, 20, 20);
    myMap->rebuildFOV();

    // Even a miss is an assault on a friend.
    EXPECT_TRUE(myAvatar->actionMelee(1, 0));
    EXPECT_TRUE(healer->hasItem(ITEM_ENRAGED));
    EXPECT_TRUE(logged("A healer ")) << log();
    EXPECT_TRUE(logged("Killer!\"") || logged("Murderer!\"")) << log();
    // The yell by itself does not change the fletcher; it is still a friend until its own AI step
    // runs.
    EXPECT_FALSE(fletcher->hasItem(ITEM_ENRAGED));
    EXPECT_TRUE(fletcher->isFriends(myAvatar));

    // Clearing here makes sure that the rage message comes from the fletcher's step and not from
    // the blow.
    clearLog();
    fletcher->aiDoAI();
    EXPECT_TRUE(fletcher->hasItem(ITEM_ENRAGED));
    EXPECT_FALSE(fletcher->isFriends(myAvatar));
    EXPECT_TRUE(logged("A fletcher is enraged!")) << log();
}

// ---------------------------------------------------------------- advertising

class ADVERTISING : public SPEECH
{
protected:
    void SetUp() override
    {
        SPEECH::SetUp();
        // Pins the game clock to a known turn, from which the tests work out when the next
        // advertisement may come.
        spd_settime(1000);
    }

    // Gives the creature many chances to speak; what it said, or nothing.
    std::vector<SHOWN> speak(MOB *mob)
    {
        events();
        // One call to aiTrySpeaking() may stay silent by chance. The loop stops at the first
        // speech, so an empty result means 300 silent tries.
        for (int i = 0; i < 300; i++) {
            mob->aiTrySpeaking();
            std::vector<SHOWN> shown = events();
            if (!shown.empty())
                return shown;
        }
        return {};
    }
};

TEST_F(ADVERTISING, OneVillagerSpeaksAtATimeAcrossTheMap)
{
    const char *fletcherLines[] = {"Arrows for sale!", "Bows repaired!", "Kill Foes at Range!",
                                   nullptr};
    const char *elderLines[] = {"Brave warriors needed!", "Kill orcs, make gold!",
                                "Your fame lies in yonder cave!", nullptr};
    MOB *fletcher = place(MOBTYPE_FLETCHER, 12, 10);
    MOB *elder = place(MOBTYPE_ELDER, 14, 10);
    myMap->rebuildFOV();

    std::vector<SHOWN> said = speak(fletcher);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(oneOf(said[0].myText, fletcherLines)) << said[0].myText;
    EXPECT_EQ(said[0].myAttr, ATTR_SHOUT);
    EXPECT_EQ(said[0].myFollow, fletcher->getUID());

    // Neither speaks again before 50 game turns have passed; the wall clock plays no part.
    EXPECT_TRUE(speak(elder).empty());
    // The fletcher spoke at turn 1000. At 1050 exactly 50 turns have passed and the elder is still
    // silent; at 1051 it may speak, so the gap must exceed 50.
    spd_settime(1050);
    EXPECT_TRUE(speak(elder).empty());
    spd_settime(1051);
    said = speak(elder);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(oneOf(said[0].myText, elderLines)) << said[0].myText;
}

TEST_F(ADVERTISING, SickVillagersCoughAndEveryonePanicsInTheInvasion)
{
    const char *panic[] = {"Run!", "Run for your life!", "Flee while you can!", "ARRGHH!", nullptr};
    MOB *farmer = place(MOBTYPE_FARMER, 12, 10);
    farmer->giftItem(ITEM_SICK);
    myMap->rebuildFOV();

    std::vector<SHOWN> said = speak(farmer);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].myText, "*cough*");
    EXPECT_EQ(said[0].myAttr, ATTR_EMOTE);

    // The farmer is still sick, so this also shows that panic takes the place of coughing.
    myMap->myOrcInvasion = true;
    // Turn 2000 is far beyond the 50-turn gap after the cough at turn 1000, so pacing can't
    // silence the farmer.
    spd_settime(2000);
    said = speak(farmer);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(oneOf(said[0].myText, panic)) << said[0].myText;
    EXPECT_EQ(said[0].myAttr, ATTR_EMOTE);
}

TEST_F(ADVERTISING, OnlyFriendsInViewAdvertise)
{
    MOB *smith = place(MOBTYPE_SMITH, 12, 10);
    MOB *orc = place(MOBTYPE_ORC, 14, 10);
    myMap->rebuildFOV();
    // Nobody speaks in this test, so none of the silences can be put down to the pacing started by
    // an earlier speaker.
    EXPECT_TRUE(speak(orc).empty());
    EXPECT_TRUE(speak(myAvatar).empty());
    smith->giftItem(ITEM_ENRAGED);
    EXPECT_TRUE(speak(smith).empty());
    // Out of view.
    MOB *merchant = place(MOBTYPE_MERCHANT, 16, 10);
    // The flag is cleared by hand on the merchant's square alone, leaving its kind and mood as
    // they were.
    at(16, 10).setFlag(MAPFLAG_FOV, false);
    EXPECT_TRUE(speak(merchant).empty());
}

// ---------------------------------------------------------------- chatting

TEST_F(SPEECH, ChattingOpensShopsAndOthersAnswerInTheirOwnWay)
{
    struct CASE
    {
        const char *what;
        MOB_NAMES other;
        bool result;
        const char *message;
        const char *shout;
        bool shopRequest;
    };
    const CASE cases[] = {
        {"nobody", MOBTYPE_NONE, false, "You talk to yourself!", nullptr, false},
        {"elder", MOBTYPE_ELDER, true, "You chat with an elder.", nullptr, true},
        {"merchant", MOBTYPE_MERCHANT, true, "You chat with a merchant.", nullptr, true},
        {"adventurer", MOBTYPE_ADVENTURER, true, "You chat with an adventurer.",
         "Fame and gold await!", false},
        {"farmer", MOBTYPE_FARMER, true, "You chat with a farmer.",
         "Cannot chat long: Work to be done!", false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        // MOBTYPE_NONE leaves the square empty, which gives the case of talking to nobody.
        MOB *other = c.other != MOBTYPE_NONE ? place(c.other, 11, 10) : nullptr;
        myMap->rebuildFOV();
        clearLog();
        events();
        EXPECT_EQ(myAvatar->actionChat(1, 0), c.result);
        EXPECT_TRUE(logged(c.message)) << log();
        std::vector<SHOWN> shown = events();
        if (c.shout) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].myText, c.shout);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        int shopper = glbEngine->getNextShopper();
        // The expected value is the partner's UID or -1 for no request. The empty-square row has
        // shopRequest false, so the null pointer is not followed.
        EXPECT_EQ(shopper, c.shopRequest ? other->getUID() : -1);
        // Removes the partner so that the next row finds the square free. Deleting null in the
        // first row does nothing.
        delete other;
    }
}

TEST_F(SPEECH, TheFarmerWandersOffAfterAChat)
{
    MOB *farmer = place(MOBTYPE_FARMER, 11, 10);
    EXPECT_TRUE(myAvatar->actionChat(1, 0));
    EXPECT_FALSE(farmer->getPos().sameSquare(at(11, 10)));
}

TEST_F(SPEECH, NobodyChatsDuringTheInvasionAndOnlyTheAvatarChats)
{
    MOB *elder = place(MOBTYPE_ELDER, 11, 10);
    myMap->myOrcInvasion = true;
    EXPECT_FALSE(myAvatar->actionChat(1, 0));
    std::vector<SHOWN> shown = events();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].myText, "Run, don't talk!");
    EXPECT_FALSE(logged("You chat")) << log();
    // The bump did nothing: the log says why, not only the bubble.
    EXPECT_TRUE(logged("An elder shouts: \"Run, don't talk!\"")) << log();
    EXPECT_EQ(glbEngine->getNextShopper(), -1);

    myMap->myOrcInvasion = false;
    // The invasion is over and the avatar stands next to the elder, so what makes this chat fail
    // is that the elder starts it.
    EXPECT_FALSE(elder->actionChat(-1, 0));
    EXPECT_EQ(glbEngine->getNextShopper(), -1);
}

}  // namespace
