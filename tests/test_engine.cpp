// The engine thread and its queues, driven as the screen drives them: commands in, published
// worlds and requests out.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/autoplay.h"
#include "game/engine.h"
#include "tests/helpers/testgame.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "world/map.h"
#include "world/requests.h"

namespace
{

// Shared ground for the game tests. The data is loaded and the log registered before a test builds
// its game, and the log is unregistered in TearDown(), before the panel is destroyed with the
// fixture.
class ENGINETEST : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testgame_loadData();
        msg_registerpanel(&myLog);
    }
    void TearDown() override { msg_registerpanel(nullptr); }

    // Goes through game.world() on each call because a command leads to a new published copy; a
    // MOB pointer taken before a post() belongs to the older world.
    const MOB *avatar(AUTOPLAY &game) { return game.world()->getAvatar(); }
    // Commands name an item by its place in the pack or by its UID; this turns the first into the
    // second. The index must lie within the pack.
    int uidAt(AUTOPLAY &game, int idx) { return avatar(game)->getInventory()(idx)->getUID(); }

    TESTGAME_FOLDER myFolder;
    // The message log; it outlives every game of a test.
    PANEL myLog{200, 60, true};
};

TEST_F(ENGINETEST, RequestQueuesHandOverInOrderAndNeverBlock)
{
    // No game has been started on this engine, so there is no world to copy. The empty queues
    // answer at once, with -1 for shoppers and a buffer that holds no string for pop-ups.
    ENGINE engine(nullptr, 7);
    EXPECT_EQ(engine.getNextShopper(), -1);
    EXPECT_FALSE(engine.getNextPopup().isstring());
    EXPECT_EQ(engine.copyMap(), nullptr);

    engine.shopRequest(5);
    engine.shopRequest(9);
    EXPECT_EQ(engine.getNextShopper(), 5);
    EXPECT_EQ(engine.getNextShopper(), 9);
    EXPECT_EQ(engine.getNextShopper(), -1);

    // Pop-ups are private copies: changing the caller's text later changes nothing.
    char text[16];
    std::strcpy(text, "first");
    engine.popupText(text);
    // Had the queue kept the caller's pointer, the first pop-up would now read "changed".
    std::strcpy(text, "changed");
    BUF second;
    second.strcpy("second");
    engine.popupText(second);
    EXPECT_STREQ(engine.getNextPopup().buffer(), "first");
    EXPECT_STREQ(engine.getNextPopup().buffer(), "second");
    EXPECT_FALSE(engine.getNextPopup().isstring());

    engine.stop();
}

// The rules hand their pop-ups and shop visits to the game's engine, the one glbEngine names.
TEST_F(ENGINETEST, RulesRequestsGoToTheGamesEngine)
{
    ENGINE engine(nullptr, 7);
    // The global is put back at the end, since it would otherwise still point at this test's local
    // engine when the next test runs.
    ENGINE *before = glbEngine;
    glbEngine = &engine;
    BUF text;
    text.strcpy("The forge is hot.");
    req_popupText(text);
    req_shopRequest(5);
    EXPECT_STREQ(engine.getNextPopup().buffer(), "The forge is hot.");
    EXPECT_EQ(engine.getNextShopper(), 5);

    // With no engine named, a request is dropped: it must neither crash nor turn up in the engine
    // that was named before.
    glbEngine = nullptr;
    req_shopRequest(6);
    EXPECT_EQ(engine.getNextShopper(), -1);
    glbEngine = before;
    engine.stop();
}

TEST_F(ENGINETEST, RestartBuildsAWorldOfTheGameType)
{
    // Each game is destroyed at the end of its pass, unsaved, so the next pass starts a new one
    // instead of loading.
    for (int type = 0; type < NUM_DIFFICULTIES; type++) {
        AUTOPLAY game(type, 11, AUTOPLAY_IDLE);
        EXPECT_FALSE(game.wasLoaded());
        ASSERT_NE(game.world(), nullptr);
        ASSERT_NE(avatar(game), nullptr);
        EXPECT_EQ(game.world()->getDifficulty(), type);
        EXPECT_EQ(game.world()->getNumOrcs(), glb_difficultydefs[type].startorcs);
        EXPECT_EQ(avatar(game)->getHP(), avatar(game)->getMaxHP());
    }
}

TEST_F(ENGINETEST, SavedGameIsContinuedOnceThenANewOneBegins)
{
    // Kept outside the block because the first game, and the world these are read from, are gone
    // before the second one starts.
    int uid;
    int turn;
    {
        AUTOPLAY game(DIFFICULTY_LONG, 12, AUTOPLAY_IDLE);
        for (int i = 0; i < 10; i++)
            game.playTurn();
        uid = avatar(game)->getUID();
        turn = game.turn();
        game.save();
        EXPECT_TRUE(myFolder.saveExists());
    }
    {
        // The save wins over the arguments: NORMAL is asked for but the saved LONG game comes
        // back. Loading also uses up the file, so the third game below finds nothing to continue.
        AUTOPLAY game(DIFFICULTY_NORMAL, 13, AUTOPLAY_IDLE);
        EXPECT_TRUE(game.wasLoaded());
        EXPECT_FALSE(myFolder.saveExists());
        EXPECT_EQ(avatar(game)->getUID(), uid);
        EXPECT_EQ(game.world()->getDifficulty(), DIFFICULTY_LONG);
        EXPECT_EQ(game.turn(), turn);
    }
    AUTOPLAY game(DIFFICULTY_NORMAL, 14, AUTOPLAY_IDLE);
    EXPECT_FALSE(game.wasLoaded());
}

TEST_F(ENGINETEST, DeadSmithCannotActButTheWorldMovesOn)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, 15, AUTOPLAY_IDLE);
    game.setMessageLog(&myLog);
    game.post(COMMAND(ACTION_EXPIRE, 0, 0, 0, 0));
    ASSERT_LE(avatar(game)->getHP(), 0);
    EXPECT_TRUE(testgame_logContains(&myLog, "Your time has run out!"));
    // Shows that the message is absent so far, so finding it later proves that the bumps caused
    // it.
    EXPECT_FALSE(testgame_logContains(&myLog, "Dead people can't move."));

    POS where = avatar(game)->getPos();
    int turn = game.turn();
    // Tries the three squares of the row at dy = 1; one of them being blocked could not explain
    // the smith staying put in all three cases.
    for (int dx = -1; dx <= 1; dx++)
        game.post(COMMAND(ACTION_BUMP, dx, 1, 0, 0));
    EXPECT_TRUE(avatar(game)->getPos().sameSquare(where));
    EXPECT_EQ(game.turn(), turn);
    EXPECT_TRUE(testgame_logContains(&myLog, "Dead people can't move."));

    game.post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
    EXPECT_GT(game.turn(), turn);

    // A dead smith's game is not saved, yet the save is acknowledged.
    game.save();
    EXPECT_FALSE(myFolder.saveExists());
}

TEST_F(ENGINETEST, InventoryIndexOutsideThePackReachesTheActionAsNothing)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, 16, AUTOPLAY_IDLE);
    int items = avatar(game)->getInventory().entries();
    int turn = game.turn();
    // Just below the pack, the first index past its end, and far beyond it.
    const int badIndices[] = {-1, items, items + 100};
    for (int idx : badIndices) {
        game.post(COMMAND(ACTION_DROP, idx, 0, 0, 0));
        game.post(COMMAND(ACTION_EAT, idx, 0, 0, 0));
        game.post(COMMAND(ACTION_WEAR, idx, 0, 0, 0));
    }
    EXPECT_EQ(avatar(game)->getInventory().entries(), items);
    // Nine refused commands in all, and not one may cost a turn.
    EXPECT_EQ(game.turn(), turn);

    // The copper knife, third in a new smith's pack, is dropped and the turn is used.
    int knife = uidAt(game, 2);
    game.post(COMMAND(ACTION_DROP, 2, 0, 0, 0));
    EXPECT_EQ(avatar(game)->getItemFromId(knife), nullptr);
    EXPECT_GT(game.turn(), turn);
}

TEST_F(ENGINETEST, ActionsOutsideTheVocabularyDoNothing)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, 17, AUTOPLAY_IDLE);
    int turn = game.turn();
    // A mix of named actions and bare numbers, negative included; the cast lets them reach the
    // engine as any other command would.
    const int actions[] = {ACTION_NONE, 8, ACTION_EXAMINE, 24, 99, -5};
    for (int action : actions)
        game.post(COMMAND((ACTION_NAMES)action, 1, 1, 1, 1));
    game.post(COMMAND(ACTION_SHOP, 0, 0, 0, 0));
    // The shop action takes its service from the first argument, and neither 0 nor NUM_SHOPS may
    // use a turn.
    game.post(COMMAND(ACTION_SHOP, NUM_SHOPS, 0, 0, 0));
    EXPECT_EQ(game.turn(), turn);
    EXPECT_GT(avatar(game)->getHP(), 0);
}

TEST_F(ENGINETEST, GiftAndHealUseNoTurn)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, 18, AUTOPLAY_IDLE);
    int turn = game.turn();
    game.post(COMMAND(ACTION_GIFT, ITEM_ARROW, 0, 0, 0));
    EXPECT_TRUE(avatar(game)->hasItem(ITEM_ARROW));

    // Healing has no dead check: it brings even a dead smith back to full health.
    game.post(COMMAND(ACTION_EXPIRE, 0, 0, 0, 0));
    game.post(COMMAND(ACTION_HEAL, 0, 0, 0, 0));
    EXPECT_EQ(avatar(game)->getHP(), avatar(game)->getMaxHP());
    // Compared with the count from before the gift, so the expiry in between is shown to cost no
    // turn either.
    EXPECT_EQ(game.turn(), turn);
}

TEST_F(ENGINETEST, TradesAndSmithingNeverCostATurnButServicesDo)
{
    struct CASE
    {
        const char *what;
        int service;
        bool usesTurn;
    };
    // A purchase or a rest that fails for lack of gold still uses the turn, while trades with
    // adventurers and forge work do not, whether they succeed or fail.
    const CASE cases[] = {
        {"melting at the forge", SHOP_SMELT, false},
        {"declining an unknown adventurer", SHOP_DONE, false},
        {"selling to an unknown adventurer", SHOP_SELLTOADVENTURER, false},
        {"resting without the gold", SHOP_REST, true},
        {"buying arrows without the gold", SHOP_BUYITEM, true},
    };
    AUTOPLAY game(DIFFICULTY_NORMAL, 19, AUTOPLAY_IDLE);
    const MOB *forge = game.world()->findMobByType(MOBTYPE_FORGE);
    ASSERT_NE(forge, nullptr);
    int forgeId = forge->getUID();
    for (const CASE &c : cases) {
        // Read anew for each case, as all of them share one game and the later ones do move the
        // count.
        int turn = game.turn();
        COMMAND cmd(ACTION_SHOP, c.service, 1000, ITEM_ARROW, 0);
        // Melting needs the UIDs of the forge and of the item, so its command is built here, from
        // the pack as it stands now.
        if (c.service == SHOP_SMELT)
            cmd = COMMAND(ACTION_SHOP, SHOP_SMELT, forgeId, uidAt(game, 2), 0);
        // The id -12345 stands for an adventurer who is not in the world.
        if (c.service == SHOP_DONE || c.service == SHOP_SELLTOADVENTURER)
            cmd = COMMAND(ACTION_SHOP, c.service, -12345, uidAt(game, 2), 5);
        game.post(cmd);
        EXPECT_EQ(game.turn() > turn, c.usesTurn) << c.what;
    }
    // Proves that the melting really began, so its free turn was not just a refused command.
    EXPECT_TRUE(game.world()->findMobByType(MOBTYPE_FORGE)->hasItem(ITEM_WORKING));
}

TEST_F(ENGINETEST, WaitingRunsTheWorldUntilTheForgeCools)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, 20, AUTOPLAY_IDLE);
    const MOB *forge = game.world()->findMobByType(MOBTYPE_FORGE);
    ASSERT_NE(forge, nullptr);
    game.post(COMMAND(ACTION_SHOP, SHOP_FORGE, forge->getUID(), ITEM_SWORD, MATERIAL_IRON));
    // Fetched again after the post: the old pointer would still show the forge as it was before
    // the job.
    forge = game.world()->findMobByType(MOBTYPE_FORGE);
    ASSERT_TRUE(forge->hasItem(ITEM_WORKING));
    // The job's length is noted before the first wait, while its timer is still whole.
    int job = forge->lookupItem(ITEM_WORKING)->getTimer();

    // A visiting adventurer may wake the smith early; it then waits again.
    int turn = game.turn();
    // The limit of 20 waits makes a job that never finishes fail the test instead of hanging it.
    for (int i = 0; i < 20 && forge->hasItem(ITEM_WORKING); i++) {
        game.post(COMMAND(ACTION_WAIT, 0, 0, 0, 0));
        EXPECT_FALSE(avatar(game)->isWaiting());
        forge = game.world()->findMobByType(MOBTYPE_FORGE);
    }
    EXPECT_FALSE(forge->hasItem(ITEM_WORKING));
    EXPECT_TRUE(forge->hasItem(ITEM_SWORD));
    // Strictly more than the timer: a job of 10 would need at least 11 turns to pass.
    EXPECT_GT(game.turn() - turn, job);
}

TEST_F(ENGINETEST, AnyCommandInterruptsWaiting)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, 21, AUTOPLAY_IDLE);
    // Both are posted in one call so that the gift is already queued when the wait begins. Posted
    // singly, the first post() would return with the wait already over.
    const COMMAND keys[] = {COMMAND(ACTION_WAIT, 0, 0, 0, 0),
                            COMMAND(ACTION_GIFT, ITEM_ARROW, 0, 0, 0)};
    game.post(keys, 2);
    EXPECT_FALSE(avatar(game)->isWaiting());
    EXPECT_TRUE(avatar(game)->hasItem(ITEM_ARROW));
}

TEST_F(ENGINETEST, WaitWithNothingOnTheForgeIsBrokenOffLikeAKeyPress)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, 24, AUTOPLAY_IDLE);
    // Without a job there is no cooling to end the wait, yet post() must return with the smith
    // awake and at least one turn gone.
    ASSERT_FALSE(game.world()->findMobByType(MOBTYPE_FORGE)->hasItem(ITEM_WORKING));
    int turn = game.turn();
    game.post(COMMAND(ACTION_WAIT, 0, 0, 0, 0));
    EXPECT_FALSE(avatar(game)->isWaiting());
    EXPECT_GT(game.turn(), turn);
}

// An arena saved for the next game to load, going on from the seed: the smith at (1, 1), a
// forge beside him with a job of `job` turns, and whatever `furnish` adds.
void saveArena(uint64_t seed, int job, const std::function<void(MAP *)> &furnish)
{
    MAP *map = testgame_newArena();
    MOB *forge = testgame_place(map, MOBTYPE_FORGE, 2, 2);
    forge->giftItem(ITEM_WORKING)->setTimer(job);
    furnish(map);
    // The seed is set after the furnishing and before the save, so that it is part of what the
    // next game loads.
    testgame_giveSeed(map, seed);
    // A failure here leaves only this helper; the callers then stop at their own wasLoaded()
    // assertion.
    ASSERT_TRUE(map->save());
    delete map;
}

// An orc walking round the end of a wall comes into the smith's view: the wait ends there,
// with the smith unhurt and the forge still at work.
TEST_F(ENGINETEST, WaitEndsWhenAnOrcComesIntoView)
{
    saveArena(30, 300, [](MAP *map) {
        // The wall fills column 6 from row 0 to 8, between the smith at (1, 1) and the orc at (9,
        // 1), so the orc has to go round by row 9 or beyond. The job of 300 turns is long enough
        // not to end the wait first.
        for (int y = 0; y <= 8; y++)
            testgame_setTile(map, 6, y, TILE_WALL);
        testgame_place(map, MOBTYPE_ORC, 9, 1);
    });
    AUTOPLAY game(DIFFICULTY_NORMAL, 30, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    game.setMessageLog(&myLog);
    const MOB *orc = game.world()->findMobByType(MOBTYPE_ORC);
    ASSERT_NE(orc, nullptr);
    // The orc must start unseen, since one already in view does not break off a wait.
    ASSERT_FALSE(orc->getPos().flag() & MAPFLAG_FOV);

    int turn = game.turn();
    game.post(COMMAND(ACTION_WAIT, 0, 0, 0, 0));
    EXPECT_FALSE(avatar(game)->isWaiting());
    // More than one turn has to pass, which shows that the wait was running before the orc
    // appeared.
    EXPECT_GT(game.turn(), turn + 1);
    EXPECT_TRUE(testgame_logContains(&myLog, "An orc comes into view."));
    EXPECT_EQ(avatar(game)->getHP(), avatar(game)->getMaxHP());
    orc = game.world()->findMobByType(MOBTYPE_ORC);
    ASSERT_NE(orc, nullptr);
    EXPECT_TRUE(orc->getPos().flag() & MAPFLAG_FOV);
    // The orc is still more than a step away, so it was the sight of it and not a blow that woke
    // the smith.
    EXPECT_GT(orc->getPos().dist(avatar(game)->getPos()), 1);
    EXPECT_TRUE(game.world()->findMobByType(MOBTYPE_FORGE)->hasItem(ITEM_WORKING));
}

// An orc already in view when the wait began does not end it while it stays in sight.
TEST_F(ENGINETEST, WaitRunsOnWhileAnOrcAlreadySeenStaysInSight)
{
    saveArena(31, 40, [](MAP *map) {
        testgame_place(map, MOBTYPE_ORC, 12, 6);
        // Rings the orc at (12, 6) with eight squares of water, penning it in so that it stays in
        // view without coming near.
        for (int y = 5; y <= 7; y++)
            for (int x = 11; x <= 13; x++)
                if (x != 12 || y != 6)
                    testgame_setTile(map, x, y, TILE_WATER);
    });
    AUTOPLAY game(DIFFICULTY_NORMAL, 31, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    game.setMessageLog(&myLog);
    ASSERT_TRUE(game.world()->findMobByType(MOBTYPE_ORC)->getPos().flag() & MAPFLAG_FOV);

    int turn = game.turn();
    game.post(COMMAND(ACTION_WAIT, 0, 0, 0, 0));
    EXPECT_FALSE(avatar(game)->isWaiting());
    // The job of 40 turns is done, so it was the forge that ended this wait and not the orc.
    EXPECT_FALSE(game.world()->findMobByType(MOBTYPE_FORGE)->hasItem(ITEM_WORKING));
    EXPECT_GT(game.turn() - turn, 40);
    // The name is left out of the text so that a sighting of any creature would be caught.
    EXPECT_FALSE(testgame_logContains(&myLog, "comes into view"));
}

// Any loss of hit points ends the wait on the turn it happens.
TEST_F(ENGINETEST, WaitEndsWhenTheSmithIsHurt)
{
    // Poison hurts the smith without any creature coming into view, and the job of 300 turns keeps
    // the forge from ending the wait.
    saveArena(32, 300, [](MAP *map) { map->getAvatar()->giftItem(ITEM_POISONED); });
    AUTOPLAY game(DIFFICULTY_NORMAL, 32, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    int full = avatar(game)->getHP();
    ASSERT_TRUE(avatar(game)->hasItem(ITEM_POISONED));

    int turn = game.turn();
    game.post(COMMAND(ACTION_WAIT, 0, 0, 0, 0));
    EXPECT_FALSE(avatar(game)->isWaiting());
    EXPECT_GT(game.turn(), turn);
    // The first sting ends the wait; the poison may sting once more in the phase the smith
    // loses before his next command.
    EXPECT_LT(avatar(game)->getHP(), full);
    EXPECT_GE(avatar(game)->getHP(), full - 2);
    EXPECT_TRUE(game.world()->findMobByType(MOBTYPE_FORGE)->hasItem(ITEM_WORKING));
}

TEST_F(ENGINETEST, PublishedWorldIsNeverChangedAgain)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, 22, AUTOPLAY_IDLE);
    // copyMap() hands over a counted reference, which keeps this world alive until the decRef() at
    // the end.
    MAP *held = glbEngine->copyMap();
    ASSERT_NE(held, nullptr);
    POS where = held->getAvatar()->getPos();
    int items = held->getAvatar()->getInventory().entries();

    game.post(COMMAND(ACTION_GIFT, ITEM_ARROW, 0, 0, 0));
    for (int i = 0; i < 5; i++)
        game.post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
    // While held is referenced its address cannot be reused, so a different pointer really means
    // another copy.
    EXPECT_NE(game.world(), held);
    EXPECT_TRUE(held->getAvatar()->getPos().sameSquare(where));
    EXPECT_EQ(held->getAvatar()->getInventory().entries(), items);
    EXPECT_EQ(game.world()->getAvatar()->getInventory().entries(), items + 1);
    // Copies of one game share its id, which is how a reader can tell a new turn from a new game.
    EXPECT_EQ(held->getId(), game.world()->getId());
    held->decRef();
}

TEST_F(ENGINETEST, PublishedWorldsCanBeReadWhileTheEngineRuns)
{
    AUTOPLAY game(DIFFICULTY_NORMAL, 23, AUTOPLAY_IDLE);
    // All the turns go out in one post(), so the engine is still working through them while
    // drawFrame takes worlds.
    const int numTurns = 60;
    COMMAND turns[numTurns];
    for (COMMAND &c : turns)
        c = COMMAND(ACTION_PASSTURN, 0, 0, 0, 0);

    // What the screen does every frame: take the latest world, read it all, let it go.
    int frames = 0;
    int lastTurnSeen = 0;
    bool timeWentBack = false;
    // A failed ASSERT returns from this lambda only, so the remaining turns are still played.
    auto drawFrame = [&]() {
        MAP *world = glbEngine->copyMap();
        ASSERT_NE(world, nullptr);
        PTRLIST<MOB *> mobs;
        world->getAllMobs(mobs);
        // The sum has no meaning as a number; it makes each frame read every creature's health,
        // square, name and pack while the engine works on later copies.
        int hp = 0;
        for (int i = 0; i < mobs.entries(); i++) {
            hp += mobs(i)->getHP() + mobs(i)->getPos().tile();
            hp += mobs(i)->getName().strlen() + mobs(i)->getInventory().entries();
        }
        EXPECT_GT(hp, 0);
        int seen = world->getSimulator()->getNumEvents();
        EXPECT_GT(seen, 0);
        MOB *avatar = world->getAvatar();
        ASSERT_NE(avatar, nullptr);
        // Serves as a clock, on the understanding that it does not fall during these passed turns.
        // A smaller value than in the last frame would mean that an older world was handed out
        // after a newer one.
        int moves = avatar->myTurnsSinceFight;
        timeWentBack |= moves < lastTurnSeen;
        lastTurnSeen = moves;
        world->decRef();
        frames++;
    };
    game.post(turns, numTurns, drawFrame);
    // Without at least one frame drawn, the checks inside the lambda would have proved nothing.
    EXPECT_GT(frames, 0);
    EXPECT_FALSE(timeWentBack);
}

}  // namespace
