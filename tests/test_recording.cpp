// Recordings: the same seed and commands give the same game turn by turn, a saved and continued
// game the same hashes as one played without stopping, a recording plays back to the same end,
// and a damaged recording is refused with a reason.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <unistd.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/autoplay.h"
#include "game/engine.h"
#include "game/recording.h"
#include "support/fileio.h"
#include "support/hash64.h"
#include "tests/helpers/testgame.h"
#include "world/map.h"
#include "world/seedstate.h"

namespace {

class RECORDINGS : public ::testing::Test
{
protected:
    void SetUp() override { testgame_loadData(); }
    void TearDown() override
    {
        for (const char *name : {"a.rec", "b.rec", "c.rec", "whole.rec", "parts.rec", "crash.rec",
                                 "old.rec", "changed.rec"})
            std::remove(name);
    }

    // A scripted game of the seed to the turn, recorded; its recording read back.
    RECORDING play(long seed, int turn, const char *file, int type = DIFFICULTY_NORMAL)
    {
        {
            AUTOPLAY game(type, seed, AUTOPLAY_SMITH, file);
            game.playUntil(turn);
            myLastHash = recording_worldhash(game.world());
        }
        return readBack(file);
    }

    RECORDING readBack(const char *file)
    {
        RECORDING rec;
        std::string why;
        EXPECT_TRUE(RECORDING::read(file, rec, &why)) << why;
        return rec;
    }

    // The hashes of a recording: "turn hash" for every hash entry.
    static std::vector<std::string> hashes(const RECORDING &rec)
    {
        std::vector<std::string> out;
        for (const RECENTRY &e : rec.myEntries) {
            if (e.myKind == RECENTRY_HASH)
                out.push_back(std::to_string(e.myTurn) + " " + hash64_text(e.myHash));
        }
        return out;
    }

    // Plays the recording back through a real engine; the end world's hash is kept.
    const RECORDER *replay(ENGINE &engine, const RECORDING &rec)
    {
        engine.setPlayback(&rec);
        engine.myCommands.append(COMMAND(ACTION_RESTART, 1, rec.myType, 0, 0));
        engine.awaitRebuild();
        while (!engine.replayFinished()) {
            while (engine.getNextPopup().isstring()) {
            }
            while (engine.getNextShopper() != -1) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        MAP *end = engine.copyMap();
        myLastHash = recording_worldhash(end);
        end->decRef();
        return engine.recorder();
    }

    TESTGAME_FOLDER myFolder;
    uint64_t myLastHash = 0;
};

TEST_F(RECORDINGS, TheSameSeedAndCommandsGiveTheSameWorldTurnByTurn)
{
    RECORDING a = play(41, 1200, "a.rec");
    uint64_t endA = myLastHash;
    RECORDING b = play(41, 1200, "b.rec");
    EXPECT_EQ(endA, myLastHash);
    ASSERT_GE(hashes(a).size(), 11u);
    EXPECT_EQ(hashes(a), hashes(b));
    EXPECT_EQ(a.text(), b.text());
    EXPECT_EQ(a.mySeed, 41u);
    EXPECT_FALSE(a.myBeginsSaved);
    EXPECT_FALSE(a.myFragments.empty());

    // Another seed is another game from its first hash on.
    RECORDING c = play(42, 1200, "c.rec");
    ASSERT_FALSE(hashes(c).empty());
    EXPECT_NE(hashes(a)[0], hashes(c)[0]);
}

TEST_F(RECORDINGS, ASavedAndContinuedGameHasTheHashesOfAnUnbrokenOne)
{
    RECORDING unbroken = play(7, 2000, "whole.rec");
    uint64_t unbrokenEnd = myLastHash;
    {
        AUTOPLAY first(DIFFICULTY_NORMAL, 7, AUTOPLAY_SMITH, "parts.rec");
        first.playUntil(900);
        first.save();
    }
    ASSERT_TRUE(myFolder.saveExists());
    {
        AUTOPLAY second(DIFFICULTY_NORMAL, -1, AUTOPLAY_SMITH, "parts.rec");
        ASSERT_TRUE(second.wasLoaded());
        second.playUntil(2000);
        EXPECT_EQ(recording_worldhash(second.world()), unbrokenEnd);
    }
    RECORDING parts = readBack("parts.rec");
    EXPECT_EQ(hashes(parts), hashes(unbroken));
    int saves = 0;
    for (const RECENTRY &e : parts.myEntries)
        saves += e.myKind == RECENTRY_SAVED;
    EXPECT_EQ(saves, 1);

    // Played back, the two sessions are one game.
    ENGINE engine(nullptr);
    const RECORDER *r = replay(engine, parts);
    EXPECT_FALSE(r->differs()) << r->difference();
    EXPECT_EQ(myLastHash, unbrokenEnd);
    engine.stop();
}

TEST_F(RECORDINGS, AGameContinuedAfterACrashForgetsWhatCameAfterItsSave)
{
    int savedTurn = 0;
    {
        AUTOPLAY first(DIFFICULTY_NORMAL, 9, AUTOPLAY_SMITH, "crash.rec");
        first.playUntil(400);
        savedTurn = first.turn();
        first.save();
    }
    std::string saved;
    ASSERT_TRUE(fileio_readall("korbalund.sav", saved, 1 << 26));
    // The game went on and the process died; the save it was continued from was set aside.
    {
        AUTOPLAY lost(DIFFICULTY_NORMAL, -1, AUTOPLAY_SMITH, "crash.rec");
        lost.playUntil(savedTurn + 300);
    }
    ASSERT_TRUE(fileio_writeatomic("korbalund.sav", saved));
    std::string cut;
    ASSERT_TRUE(fileio_readall("crash.rec", cut, 1 << 26));
    ASSERT_TRUE(fileio_writeatomic("crash.rec", cut + "c 9999 2 1"));  // a torn last line
    {
        AUTOPLAY again(DIFFICULTY_NORMAL, -1, AUTOPLAY_SMITH, "crash.rec");
        ASSERT_TRUE(again.wasLoaded());
    }
    RECORDING rec = readBack("crash.rec");
    ASSERT_FALSE(rec.myEntries.empty());
    EXPECT_EQ(rec.myEntries.back().myKind, RECENTRY_SAVED);
    EXPECT_EQ(rec.myEntries.back().myTurn, savedTurn);
}

TEST_F(RECORDINGS, ASaveFromBeforeSeedsGoesOnFromAFreshSeedAndANewRecording)
{
    {
        AUTOPLAY first(DIFFICULTY_NORMAL, 3, AUTOPLAY_SMITH, "old.rec");
        first.playUntil(200);
        first.save();
    }
    // The same save as an older game wrote it: version 1, no seed record after the cave.
    std::string bytes;
    ASSERT_TRUE(fileio_readall("korbalund.sav", bytes, 1 << 26));
    std::ostringstream seedRecord;
    seedstate_save(seedRecord, SEEDSTATE());
    ASSERT_GT(bytes.size(), seedRecord.str().size());
    bytes.resize(bytes.size() - seedRecord.str().size());
    int32_t one = 1;
    bytes.replace(4, 4, reinterpret_cast<const char *>(&one), 4);
    ASSERT_TRUE(fileio_writeatomic("korbalund.sav", bytes));

    {
        AUTOPLAY again(DIFFICULTY_NORMAL, -1, AUTOPLAY_SMITH, "old.rec");
        ASSERT_TRUE(again.wasLoaded());
        const SEEDSTATE &state = again.world()->mySeedState;
        EXPECT_TRUE(state.myHasSeed);
        EXPECT_TRUE(state.myBeganUnrecorded);
        again.playUntil(again.turn() + 300);
    }
    RECORDING rec = readBack("old.rec");
    EXPECT_TRUE(rec.myBeginsSaved);
    EXPECT_GT(rec.myStartTurn, 1);
    EXPECT_FALSE(hashes(rec).empty());
}

TEST_F(RECORDINGS, AChangedRecordingIsFoundOutAtTheTurnItDiffers)
{
    RECORDING rec = play(5, 800, "changed.rec");
    // The smith steps elsewhere once, a little after turn 300.
    for (RECENTRY &e : rec.myEntries) {
        if (e.myKind == RECENTRY_COMMAND && e.myTurn > 300 && e.myCommand.myAction == ACTION_BUMP) {
            e.myCommand.myDX = -e.myCommand.myDX;
            e.myCommand.myDY = e.myCommand.myDY ? -e.myCommand.myDY : 1;
            break;
        }
    }
    ENGINE engine(nullptr);
    const RECORDER *r = replay(engine, rec);
    EXPECT_TRUE(r->differs());
    EXPECT_GT(r->differingTurn(), 300);
    EXPECT_LE(r->differingTurn(), 800);
    engine.stop();
}

// The seed of each new game: the chosen one first, then fresh ones; giving up a saved game
// builds the chosen seed's game and the save is gone.
TEST_F(RECORDINGS, ANewGameTakesTheChosenSeedOnceThenFreshOnes)
{
    {
        AUTOPLAY first(DIFFICULTY_NORMAL, 11);
        first.playUntil(50);
        first.save();
    }
    ASSERT_TRUE(myFolder.saveExists());
    ENGINE engine(nullptr);
    engine.setSeed(5000000000ULL);
    int lastWorld = -1;
    auto seedAfter = [&](const COMMAND &cmd, bool &loaded) {
        engine.myCommands.append(cmd);
        loaded = engine.awaitRebuild();
        MAP *world = engine.copyMap();
        EXPECT_NE(world->getId(), lastWorld) << "the new world is published by then";
        lastWorld = world->getId();
        uint64_t seed = world->mySeedState.mySeed;
        world->decRef();
        return seed;
    };
    bool loaded = true;
    EXPECT_EQ(seedAfter(COMMAND(ACTION_RESTART, 1, 0, 1, 0), loaded), 5000000000ULL);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(myFolder.saveExists());
    uint64_t second = seedAfter(COMMAND(ACTION_RESTART, 1, 0, 0, 0), loaded);
    uint64_t third = seedAfter(COMMAND(ACTION_RESTART, 1, 2, 0, 0), loaded);
    EXPECT_NE(second, 5000000000ULL);
    EXPECT_NE(second, third);
    EXPECT_LE(third, 0xffffffffULL);
    engine.stop();
}

TEST_F(RECORDINGS, AFinishedGameKeepsItsRecordingInThePlayersFolder)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    const char *old = std::getenv("XDG_DATA_HOME");
    std::string oldValue = old ? old : "";
    setenv("XDG_DATA_HOME", here, 1);
    {
        ENGINE engine(nullptr);
        engine.setRecordingPath("live.rec");
        engine.setSeed(321);
        engine.myCommands.append(COMMAND(ACTION_RESTART, 1, 0, 0, 0));
        engine.awaitRebuild();
        engine.myCommands.append(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
        engine.myCommands.append(COMMAND(ACTION_EXPIRE, 0, 0, 0, 0));
        engine.myCommands.append(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
        engine.myCommands.append(COMMAND(ACTION_RESTART, 1, 0, 0, 0));
        engine.awaitRebuild();
        engine.stop();
    }
    if (old)
        setenv("XDG_DATA_HOME", oldValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // The smith died at turn 2 of the game from seed 321; the turn the world went on after his
    // death is no part of the game.
    std::string kept = std::string(here) + "/korbalund/korbalund-321-2.rec";
    RECORDING rec = readBack(kept.c_str());
    EXPECT_EQ(rec.mySeed, 321u);
    ASSERT_EQ(rec.myEntries.size(), 2u);
    EXPECT_EQ(rec.myEntries[1].myCommand.myAction, ACTION_EXPIRE);
    EXPECT_EQ(rec.myEntries[1].myTurn, 2);
    std::remove(kept.c_str());
    rmdir((std::string(here) + "/korbalund").c_str());
    std::remove("live.rec");
}

// ---------------------------------------------------------------- reading

const char *GOOD =
    "korbalund recording 1\n"
    "seed 18446744073709551615\n"
    "type 2\n"
    "turn 1\n"
    "begins seed\n"
    "fragment 0123456789abcdef village one.map\n"
    "entries\n"
    "c 1 2 1 -1 0 0\n"
    "s 5\n"
    "h 100 fedcba9876543210\n"
    "p 130 0000000000000001\n";

TEST(RECORDINGREADER, AGoodRecordingReadsWhole)
{
    RECORDING rec;
    std::string why;
    ASSERT_TRUE(RECORDING::parse(GOOD, rec, &why)) << why;
    EXPECT_EQ(rec.mySeed, 18446744073709551615ULL);
    EXPECT_EQ(rec.myType, 2);
    ASSERT_EQ(rec.myFragments.size(), 1u);
    EXPECT_EQ(rec.myFragments[0].myName, "village one.map");
    ASSERT_EQ(rec.myEntries.size(), 4u);
    EXPECT_EQ(rec.myEntries[0].myCommand.myDY, -1);
    EXPECT_EQ(rec.myEntries[2].myHash, 0xfedcba9876543210ULL);
    // Written out again it is the same text.
    EXPECT_EQ(rec.text(), GOOD);
}

TEST(RECORDINGREADER, DamagedRecordingsAreRefusedWithTheirReason)
{
    struct CASE
    {
        const char *from;
        const char *to;
        const char *why;
    };
    const CASE cases[] = {
        {"korbalund recording 1", "korbalund recording 2", "not a Korbalund recording"},
        {"seed 18446744073709551615", "seed 18446744073709551616", "seed"},
        {"seed 18446744073709551615", "seed -1", "seed"},
        {"type 2", "type 3", "game type"},
        {"turn 1", "turn x", "first turn"},
        {"begins seed", "begins nothing", "how the game began"},
        {"fragment 0123456789abcdef", "fragment 0123456789abcdeg", "hash is damaged"},
        {"fragment 0123456789abcdef village one.map", "fragment 0123456789abcdef ", "no name"},
        {"c 1 2 1 -1 0 0", "c 1 2 1 -1 0", "wrong number of fields"},
        {"c 1 2 1 -1 0 0", "c 1 1 1 -1 0 0", "cannot hold"},
        {"c 1 2 1 -1 0 0", "c 1 18 1 -1 0 0", "cannot hold"},
        {"c 1 2 1 -1 0 0", "c 1 -1 1 -1 0 0", "cannot hold"},
        {"c 1 2 1 -1 0 0", "c 1 2 1 99999999999 0 0", "no number"},
        {"s 5", "s 0", "back in time"},
        {"s 5", "x 5", "unknown kind"},
        {"s 5", "s 2000000000", "no turn"},
        {"h 100 fedcba9876543210", "h 100 fedcba987654321", "sixteen"},
        {"entries\n", "", "map fragment line is damaged"},
        {"s 5", "s\t5", "unknown kind"},
    };
    for (const CASE &c : cases) {
        std::string text = GOOD;
        size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::strlen(c.from), c.to);
        RECORDING rec;
        std::string why;
        EXPECT_FALSE(RECORDING::parse(text, rec, &why)) << c.to;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.to << ": " << why;
    }

    // Cut anywhere short of its end, a recording is refused as cut short.
    const std::string good = GOOD;
    for (size_t n = 0; n + 1 < good.size(); n++) {
        RECORDING rec;
        std::string why;
        bool ok = RECORDING::parse(good.substr(0, n), rec, &why);
        if (n > 0 && good[n - 1] == '\n' && n > good.find("entries\n"))
            EXPECT_TRUE(ok) << n;
        else
            EXPECT_FALSE(ok) << n;
    }

    RECORDING rec;
    std::string why;
    EXPECT_FALSE(RECORDING::read("no-such-recording.rec", rec, &why));
    EXPECT_FALSE(why.empty());
    std::string longLine = std::string(GOOD) + "c 1 2 " + std::string(600, '1') + "\n";
    EXPECT_FALSE(RECORDING::parse(longLine, rec, &why));
    EXPECT_NE(why.find("too long"), std::string::npos);
}

}  // namespace
