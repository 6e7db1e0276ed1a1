// Recordings: the same seed and commands give the same game turn by turn, a saved and continued
// game the same hashes as one played without stopping, a recording plays back to the same end
// (or says where it stops), a recording is never lost to a full disk or a damaged file, and a
// damaged recording is refused with a reason.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <memory>
#include <optional>
#include <vector>

#include "game/autoplay.h"
#include "game/engine.h"
#include "game/recording.h"
#include "game/recwriter.h"
#include "game/replayer.h"
#include "support/fileio.h"
#include "support/hash64.h"
#include "support/paths.h"
#include "tests/helpers/testgame.h"
#include "world/map.h"
#include "world/savefiles.h"
#include "world/seedstate.h"

namespace
{

std::string slurp(const std::string &path)
{
    std::string bytes;
    EXPECT_TRUE(fileio_readall(path.c_str(), bytes, 1 << 28)) << path;
    return bytes;
}

void spit(const std::string &path, const std::string &bytes)
{
    ASSERT_TRUE(fileio_writeatomic(path.c_str(), bytes)) << path;
}

// Files may grow no further than `bytes` while it lives (a full disk, as far as the game can
// tell: a write past the limit fails with EFBIG instead of ending the process).
class FILELIMIT
{
public:
    explicit FILELIMIT(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &myOld);
        myHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = myOld;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FILELIMIT()
    {
        setrlimit(RLIMIT_FSIZE, &myOld);
        signal(SIGXFSZ, myHandler);
    }

private:
    struct rlimit myOld;
    void (*myHandler)(int);
};

class RECORDINGS : public ::testing::Test
{
protected:
    void SetUp() override { testgame_loadData(); }

    // A scripted game of the seed to the turn, recorded; its recording read back.
    RECORDING play(SEED seed, int turn, const char *file, int type = DIFFICULTY_NORMAL)
    {
        {
            AUTOPLAY game(type, seed, AUTOPLAY_SMITH, file);
            game.playUntil(turn);
            myLastHash = recording_worldhash(game.world());
        }
        return readBack(file);
    }

    RECORDING readBack(const std::string &file)
    {
        RECORDING rec;
        std::string why;
        EXPECT_TRUE(RECORDING::read(file.c_str(), rec, &why)) << file << ": " << why;
        return rec;
    }

    // The hashes of a recording: "turn hash" for every hash entry.
    static std::vector<std::string> hashes(const RECORDING &rec)
    {
        // Commands, seeds and save marks are left out, so two recordings that differ only in where
        // the game was saved still give equal lists.
        std::vector<std::string> out;
        for (const RECENTRY &e : rec.myEntries) {
            if (e.myKind == RECENTRY_HASH)
                out.push_back(std::to_string(e.myTurn) + " " + hash64_text(e.myHash));
        }
        return out;
    }

    // Plays the recording back through a real engine, as korbalund-sim --replay does; the end
    // world's hash is kept.  The verdict is in myReplay.
    REPLAY_NAMES replay(const std::string &file)
    {
        std::string why;
        myReplay.reset(new REPLAYER());
        EXPECT_TRUE(myReplay->open(file, &why)) << why;
        ENGINE engine(nullptr);
        engine.setReplay(myReplay.get());
        engine.myCommands.append(COMMAND(ACTION_RESTART, 1, myReplay->header().myType, 0, 0));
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
        engine.stop();
        return myReplay->verdict();
    }

    std::string verdict() const { return myReplay ? myReplay->verdictText(false) : ""; }

    // The player's folder is the test's own while it lives.
    void ownUserFolder()
    {
        const char *old = std::getenv("XDG_DATA_HOME");
        myOldData = old ? old : "";
        myHadData = old != nullptr;
        setenv("XDG_DATA_HOME", myFolder.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (myHadData)
            setenv("XDG_DATA_HOME", myOldData.c_str(), 1);
        else if (!myOldData.empty() || std::getenv("XDG_DATA_HOME"))
            unsetenv("XDG_DATA_HOME");
    }

    TESTGAME_FOLDER myFolder;
    uint64_t myLastHash = 0;
    std::unique_ptr<REPLAYER> myReplay;
    std::string myOldData;
    bool myHadData = false;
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
    EXPECT_EQ(a.myVersion, 2);
    EXPECT_FALSE(a.myBeginsSaved);
    EXPECT_FALSE(a.myFragments.empty());

    // Another seed is another game from its first hash on; seed 0 is a seed like any other.
    RECORDING c = play(0, 1200, "c.rec");
    ASSERT_FALSE(hashes(c).empty());
    EXPECT_EQ(c.mySeed, 0u);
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
        AUTOPLAY second(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, "parts.rec");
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

    // Played back, the two sessions are one game, which went on after the recording stops.
    EXPECT_EQ(replay("parts.rec"), REPLAY_STOPS) << verdict();
    EXPECT_EQ(myLastHash, unbrokenEnd);
    EXPECT_EQ(verdict(), "the recording stops at turn 2001 (the game went on)");
    EXPECT_FALSE(myReplay->confirms(false));
    EXPECT_TRUE(myReplay->confirms(true));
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
    std::string saved = slurp("korbalund.sav");
    // The game went on and the process died; the save it was continued from was set aside.
    {
        AUTOPLAY lost(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, "crash.rec");
        lost.playUntil(savedTurn + 300);
    }
    spit("korbalund.sav", saved);
    spit("crash.rec", slurp("crash.rec") + "c 9999 2 1");  // a torn last line
    {
        AUTOPLAY again(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, "crash.rec");
        ASSERT_TRUE(again.wasLoaded());
    }
    RECORDING rec = readBack("crash.rec");
    ASSERT_FALSE(rec.myEntries.empty());
    EXPECT_EQ(rec.myEntries.back().myKind, RECENTRY_SAVED);
    EXPECT_EQ(rec.myEntries.back().myTurn, savedTurn);
    EXPECT_FALSE(fileio_exists("crash.rec.damaged"));
}

TEST_F(RECORDINGS, ASaveFromBeforeSeedsGoesOnFromAFreshSeedAndOneRecording)
{
    {
        AUTOPLAY first(DIFFICULTY_NORMAL, 3, AUTOPLAY_SMITH, "old.rec");
        first.playUntil(200);
        first.save();
    }
    // The same save as an older game wrote it: version 1, no seed record after the cave.
    std::string bytes = slurp("korbalund.sav");
    std::ostringstream seedRecord;
    seedstate_save(seedRecord, SEEDSTATE());
    ASSERT_GT(bytes.size(), seedRecord.str().size());
    bytes.resize(bytes.size() - seedRecord.str().size());
    int32_t one = 1;
    bytes.replace(4, 4, reinterpret_cast<const char *>(&one), 4);
    spit("korbalund.sav", bytes);
    // Such a save had no recording.
    std::remove("old.rec");

    int resumed = 0;
    {
        AUTOPLAY again(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, "old.rec");
        ASSERT_TRUE(again.wasLoaded());
        const SEEDSTATE &state = again.world()->mySeedState;
        EXPECT_TRUE(state.myHasSeed);
        EXPECT_TRUE(state.myBeganUnrecorded);
        EXPECT_FALSE(again.world()->knowsSeed());
        resumed = again.turn();
        again.playUntil(again.turn() + 300);
        again.save();
    }
    RECORDING rec = readBack("old.rec");
    EXPECT_TRUE(rec.myBeginsSaved);
    EXPECT_EQ(rec.myStartTurn, resumed);
    EXPECT_FALSE(hashes(rec).empty());

    // Continued again, the game keeps that recording: it does not begin anew every time.
    {
        AUTOPLAY third(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, "old.rec");
        ASSERT_TRUE(third.wasLoaded());
        third.playUntil(third.turn() + 200);
    }
    RECORDING later = readBack("old.rec");
    EXPECT_EQ(later.myStartTurn, resumed);
    EXPECT_GT(later.myEntries.size(), rec.myEntries.size());
    EXPECT_FALSE(fileio_exists("old.rec.damaged"));

    // It cannot be played from its seed, and says why.
    REPLAYER r;
    std::string why;
    EXPECT_FALSE(r.open("old.rec", &why));
    EXPECT_NE(why.find("begins at a saved game"), std::string::npos) << why;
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
    spit("changed.rec", rec.text());
    EXPECT_EQ(replay("changed.rec"), REPLAY_DIFFERS);
    EXPECT_GT(myReplay->verdictTurn(), 300);
    EXPECT_LE(myReplay->verdictTurn(), 800);
    EXPECT_EQ(verdict().rfind("the game differs at turn ", 0), 0u) << verdict();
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
    engine.setSeed(SEED_MAX);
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
    EXPECT_EQ(seedAfter(COMMAND(ACTION_RESTART, 1, 0, 1, 0), loaded), SEED_MAX);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(myFolder.saveExists());
    uint64_t second = seedAfter(COMMAND(ACTION_RESTART, 1, 0, 0, 0), loaded);
    uint64_t third = seedAfter(COMMAND(ACTION_RESTART, 1, 2, 0, 0), loaded);
    EXPECT_NE(second, SEED_MAX);
    EXPECT_NE(second, third);
    EXPECT_LE(third, 0xffffffffULL);
    engine.stop();
}

// ---------------------------------------------------------------- the end of a game

// The smith's time runs out at turn 2 of the game from seed 321, the engine recording into the
// save's own recording, as the game does.
class ENDEDGAME : public RECORDINGS
{
protected:
    void SetUp() override
    {
        RECORDINGS::SetUp();
        ownUserFolder();
        myKept = paths_userfile("korbalund-321-2.rec");
    }

    void dieAtTurnTwo(ENGINE &engine)
    {
        engine.setRecordingPath(paths_saverecording());
        engine.setSeed(321);
        engine.myCommands.append(COMMAND(ACTION_RESTART, 1, 0, 0, 0));
        engine.awaitRebuild();
        engine.myCommands.append(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
        engine.myCommands.append(COMMAND(ACTION_EXPIRE, 0, 0, 0, 0));
        engine.myCommands.append(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
    }

    std::string myKept;
};

TEST_F(ENDEDGAME, AFinishedGameKeepsItsRecordingTheMomentItEnds)
{
    // The player quits after the death: no new game follows, the recording is kept anyway.
    {
        ENGINE engine(nullptr);
        dieAtTurnTwo(engine);
        engine.myCommands.append(COMMAND(ACTION_SAVE, 0, 0, 0, 0));
        engine.awaitSave();
        engine.stop();
    }
    // The turn the world went on after his death is no part of the game.
    RECORDING rec = readBack(myKept);
    EXPECT_EQ(rec.mySeed, 321u);
    ASSERT_EQ(rec.myEntries.size(), 3u);
    EXPECT_EQ(rec.myEntries[1].myCommand.myAction, ACTION_EXPIRE);
    EXPECT_EQ(rec.myEntries[1].myTurn, 2);
    EXPECT_EQ(rec.myEntries[2].myKind, RECENTRY_END);
    EXPECT_EQ(rec.myEntries[2].myEnd, LEDGER_END_DIED);
    EXPECT_EQ(rec.myEntries[2].myTurn, 2);
    // Its name beside the save goes with the save; the next game cannot write over it.
    EXPECT_FALSE(fileio_exists(paths_saverecording().c_str()));

    // Played back, it is the same game to its end.
    EXPECT_EQ(replay(myKept), REPLAY_ENDED) << verdict();
    EXPECT_EQ(verdict(), "same game, to its end at turn 2 (the smith died)");
    EXPECT_TRUE(myReplay->confirms(false));
}

TEST_F(ENDEDGAME, AFinishedGameSavedBeforeKeepsItsRecordingToo)
{
    // Saved at turn 1 first, then continued: the recording comes back from beside the save.
    {
        ENGINE engine(nullptr);
        engine.setRecordingPath(paths_saverecording());
        engine.setSeed(321);
        engine.myCommands.append(COMMAND(ACTION_RESTART, 1, 0, 0, 0));
        engine.awaitRebuild();
        engine.myCommands.append(COMMAND(ACTION_SAVE, 0, 0, 0, 0));
        engine.awaitSave();
        engine.stop();
    }
    savefiles_reset();
    {
        ENGINE engine(nullptr);
        engine.setRecordingPath(paths_saverecording());
        engine.myCommands.append(COMMAND(ACTION_RESTART, 1, 0, 0, 0));
        ASSERT_TRUE(engine.awaitRebuild());
        engine.myCommands.append(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
        engine.myCommands.append(COMMAND(ACTION_EXPIRE, 0, 0, 0, 0));
        engine.myCommands.append(COMMAND(ACTION_RESTART, 1, 0, 0, 0));
        engine.awaitRebuild();
        engine.stop();
    }
    RECORDING rec = readBack(myKept);
    ASSERT_EQ(rec.myEntries.size(), 4u);
    EXPECT_EQ(rec.myEntries[0].myKind, RECENTRY_SAVED);
    EXPECT_EQ(rec.myEntries[3].myKind, RECENTRY_END);
    EXPECT_EQ(replay(myKept), REPLAY_ENDED) << verdict();
    // The new game's recording is a recording of its own.
    RECORDING next = readBack(paths_saverecording());
    EXPECT_NE(next.mySeed, 321u);
    EXPECT_TRUE(next.myEntries.empty());
}

TEST_F(ENDEDGAME, AClaimedVictoryEndsTheRecordingAsWon)
{
    MAP *world = testgame_newWorld(DIFFICULTY_NORMAL);
    world->myNumOrcs = 0;
    testgame_giveSeed(world, 77);
    ASSERT_TRUE(world->save());
    delete world;
    std::string kept;
    {
        AUTOPLAY game(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_IDLE, paths_saverecording());
        ASSERT_TRUE(game.wasLoaded());
        // Saved once, then played on: the won game's save stays until the victory is claimed,
        // and goes with the claim, the recording's name beside it with it; the open recording
        // is kept all the same.
        ASSERT_TRUE(game.save());
        game.post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
        EXPECT_TRUE(myFolder.saveExists());
        int turn = game.turn();
        game.post(COMMAND(ACTION_CLAIM, 0, 0, 0, 0));
        EXPECT_FALSE(myFolder.saveExists());
        // Nothing after the claim is part of the game.
        game.post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
        kept = paths_userfile("korbalund-77-" + std::to_string(turn) + ".rec");
    }
    // The save it began at, the save made, the turn passed, the end.
    RECORDING rec = readBack(kept);
    EXPECT_TRUE(rec.myBeginsSaved);
    ASSERT_EQ(rec.myEntries.size(), 4u);
    EXPECT_EQ(rec.myEntries[0].myKind, RECENTRY_SAVED);
    EXPECT_EQ(rec.myEntries[1].myKind, RECENTRY_SAVED);
    EXPECT_EQ(rec.myEntries[3].myKind, RECENTRY_END);
    EXPECT_EQ(rec.myEntries[3].myEnd, LEDGER_END_VICTORY);
}

// A closing entry of a victory is carried out where the replay asks for its next command: the
// world must stand won at that turn, with the recorded hash.
TEST_F(RECORDINGS, AReplayEndsWithTheVictoryItRecorded)
{
    MAP *world = testgame_newWorld(DIFFICULTY_NORMAL);
    world->myNumOrcs = 0;
    testgame_giveSeed(world, 77);
    world->mySeedState.capture();
    uint64_t hash = recording_worldhash(world);
    RECORDING won;
    won.mySeed = 77;
    won.myEntries.resize(1);
    won.myEntries[0].myKind = RECENTRY_END;
    won.myEntries[0].myTurn = 40;
    won.myEntries[0].myEnd = LEDGER_END_VICTORY;
    won.myEntries[0].myHash = hash;
    spit("won.rec", won.text());

    struct CASE
    {
        int turn;
        int orcs;
        REPLAY_NAMES verdict;
    };
    const CASE cases[] = {
        {40, 0, REPLAY_ENDED},
        {39, 0, REPLAY_DIFFERS},  // claimed at another turn
        {40, 3, REPLAY_DIFFERS},  // orcs are left
    };
    for (const CASE &c : cases) {
        REPLAYER r;
        std::string why;
        ASSERT_TRUE(r.open("won.rec", &why)) << why;
        world->myNumOrcs = c.orcs;
        COMMAND cmd;
        EXPECT_FALSE(r.nextCommand(c.turn, world, cmd));
        EXPECT_EQ(r.verdict(), c.verdict)
            << c.turn << " " << c.orcs << ": " << r.verdictText(false);
    }
    delete world;
}

// ---------------------------------------------------------------- cut short, still played

TEST_F(RECORDINGS, ARecordingCutAtALineIsNoFinishedGame)
{
    RECORDING rec = play(5, 600, "whole.rec");
    ASSERT_GT(rec.myEntries.size(), 40u);
    rec.myEntries.resize(20);
    spit("cut.rec", rec.text());
    EXPECT_EQ(replay("cut.rec"), REPLAY_STOPS) << verdict();
    int stop = myReplay->verdictTurn();
    EXPECT_GE(stop, rec.myEntries.back().myTurn);
    EXPECT_EQ(verdict(),
              "the recording stops at turn " + std::to_string(stop) + " (the game went on)");
    EXPECT_FALSE(myReplay->confirms(false));
}

// Whether a game holds the save's lock is asked of the lock itself: here another process
// holds it as a game being played does, on the save's folder and on the lock file beside it.
TEST_F(RECORDINGS, TheRecordingOfTheGameBeingPlayedStopsWithoutFault)
{
    play(5, 300, paths_saverecording().c_str());
    spit("copy.rec", slurp(paths_saverecording()));
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(paths_savelock().c_str(), O_RDWR | O_CREAT, 0600);
        int folder = open(".", O_RDONLY | O_DIRECTORY);
        char c = fd >= 0 && flock(fd, LOCK_EX) == 0 && folder >= 0 && flock(folder, LOCK_EX) == 0
                     ? 'y'
                     : 'n';
        if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) < 0)
            _exit(1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_TRUE(savefiles_lockheld());
    EXPECT_EQ(replay(paths_saverecording()), REPLAY_STOPS);
    EXPECT_TRUE(myReplay->ofGameInPlay());
    EXPECT_TRUE(myReplay->confirms(true));
    EXPECT_EQ(myReplay->verdictText(true), "the recording stops at turn " +
                                               std::to_string(myReplay->verdictTurn()) +
                                               ": its game is still being played");
    // A copy elsewhere is no game being played.
    replay("copy.rec");
    EXPECT_FALSE(myReplay->ofGameInPlay());
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    // Nor is the recording once the game has ended and let go of the lock.
    EXPECT_FALSE(savefiles_lockheld());
    replay(paths_saverecording());
    EXPECT_FALSE(myReplay->ofGameInPlay());
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

// ---------------------------------------------------------------- older versions

// Kept as test data: recording-v1.rec and recording-v1-saved.rec are seed 5 to turn 400 and seed
// 9 saved at 300 and continued to 600, written by the game just before recordings had closing
// entries; recording-v1-earlier-rules.rec is seed 5 to 400 written by an earlier version of the
// rules, whose worlds (their saves, ledgers) hash otherwise.
TEST_F(RECORDINGS, VersionOneRecordingsReplayAsTheyWereMade)
{
    struct CASE
    {
        const char *file;
        REPLAY_NAMES verdict;
        const char *words;
    };
    const CASE cases[] = {
        {"recording-v1.rec", REPLAY_SAMEGAME, "same game"},
        {"recording-v1-saved.rec", REPLAY_SAMEGAME, "same game"},
        {"recording-v1-earlier-rules.rec", REPLAY_EARLIER,
         "the recording comes from an earlier version of the game's rules (its world at turn "
         "100 is not this version's), so it was played unchecked, to turn "},
    };
    for (const CASE &c : cases) {
        std::string file = std::string(KORBALUND_SOURCE_DIR "/tests/data/") + c.file;
        EXPECT_EQ(replay(file), c.verdict) << c.file << ": " << verdict();
        EXPECT_EQ(verdict().rfind(c.words, 0), 0u) << verdict();
        EXPECT_EQ(myReplay->confirms(false), c.verdict == REPLAY_SAMEGAME) << c.file;
    }
}

TEST_F(RECORDINGS, AVersionOneRecordingGoesOnAsVersionTwo)
{
    // A game saved by the version before: the same lines, the version-1 mark.
    {
        AUTOPLAY first(DIFFICULTY_NORMAL, 9, AUTOPLAY_SMITH, paths_saverecording());
        first.playUntil(300);
        first.save();
    }
    std::string text = slurp(paths_saverecording());
    ASSERT_EQ(text.rfind("korbalund recording 2\n", 0), 0u);
    text[20] = '1';
    spit(paths_saverecording(), text);
    {
        AUTOPLAY second(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, paths_saverecording());
        ASSERT_TRUE(second.wasLoaded());
        second.playUntil(600);
    }
    RECORDING rec = readBack(paths_saverecording());
    EXPECT_EQ(rec.myVersion, 2);
    EXPECT_FALSE(rec.myBeginsSaved);
    EXPECT_EQ(hashes(rec).size(), 6u);
    EXPECT_EQ(replay(paths_saverecording()), REPLAY_STOPS) << verdict();
}

// ---------------------------------------------------------------- never lost

size_t waitingLines()
{
    return glbEngine ? glbEngine->writer()->waiting() : 0;
}

// Every pop-up the game asked for, one after the other.
std::string popupsOf(const AUTOPLAY &game)
{
    std::string text;
    for (int i = 0; i < game.popups().entries(); i++)
        text += std::string(game.popups()(i).buffer()) + "\n";
    return text;
}

TEST_F(RECORDINGS, LinesThatCannotBeWrittenWaitAndGoInOnceWritingWorks)
{
    RECORDING unbroken = play(13, 900, "whole.rec");
    {
        AUTOPLAY game(DIFFICULTY_NORMAL, 13, AUTOPLAY_SMITH, "full.rec");
        game.playUntil(150);
        struct stat before, after;
        ASSERT_EQ(stat("full.rec", &before), 0);
        {
            // The disk is full for 500 turns: nothing goes in, nothing is lost.
            FILELIMIT full((rlim_t)before.st_size);
            game.playUntil(650);
            EXPECT_GT(waitingLines(), 100u);
            ASSERT_EQ(stat("full.rec", &after), 0);
            EXPECT_EQ(after.st_size, before.st_size);
        }
        game.playUntil(900);
        EXPECT_EQ(waitingLines(), 0u);
    }
    RECORDING rec = readBack("full.rec");
    EXPECT_EQ(hashes(rec), hashes(unbroken));
    EXPECT_EQ(rec.text(), unbroken.text());
}

// A save written while its recording cannot be: the recording stays as it was, and the next
// session keeps it aside, says so, and records on from the save.
TEST_F(RECORDINGS, ARecordingThatMissedItsSaveIsKeptAsideAndANewOneBegins)
{
    {
        // The game ends while the disk is still full: what waited is lost with it.
        std::optional<FILELIMIT> full;
        AUTOPLAY game(DIFFICULTY_NORMAL, 21, AUTOPLAY_SMITH, paths_saverecording());
        game.playUntil(3500);
        struct stat st;
        ASSERT_EQ(stat(paths_saverecording().c_str(), &st), 0);
        // Room for the save (about 20 KB) but not for one more line of the recording.
        ASSERT_GT(st.st_size, 30000);
        full.emplace((rlim_t)st.st_size);
        game.playUntil(3600);
        EXPECT_TRUE(game.save());
        EXPECT_GT(waitingLines(), 0u);
    }
    std::string before = slurp(paths_saverecording());
    int turn = 0;
    {
        AUTOPLAY again(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, paths_saverecording());
        ASSERT_TRUE(again.wasLoaded());
        turn = again.turn();
        std::string notice = popupsOf(again);
        EXPECT_NE(notice.find("does not hold this game's save"), std::string::npos) << notice;
        EXPECT_NE(notice.find("korbalund.rec.damaged"), std::string::npos) << notice;
    }
    EXPECT_EQ(slurp("korbalund.rec.damaged"), before);
    RECORDING fresh = readBack(paths_saverecording());
    EXPECT_TRUE(fresh.myBeginsSaved);
    EXPECT_EQ(fresh.myStartTurn, turn);
    ASSERT_FALSE(fresh.myEntries.empty());
    EXPECT_EQ(fresh.myEntries[0].myKind, RECENTRY_SAVED);

    // That session ended without a save, as a crash does: the next one goes on with the new
    // recording from the save it began at, without a word.
    savefiles_reset();
    {
        AUTOPLAY third(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, paths_saverecording());
        ASSERT_TRUE(third.wasLoaded());
        EXPECT_EQ(popupsOf(third).find("cannot go on"), std::string::npos) << popupsOf(third);
        third.playUntil(turn + 150);
    }
    EXPECT_FALSE(fileio_exists("korbalund.rec.damaged.1"));
    RECORDING after = readBack(paths_saverecording());
    EXPECT_EQ(after.myStartTurn, turn);
    EXPECT_FALSE(hashes(after).empty());
}

TEST_F(RECORDINGS, ADamagedRecordingIsKeptAsideWithAMessage)
{
    struct CASE
    {
        const char *what;
        std::string (*damage)(const std::string &);
        const char *told;
    };
    const CASE cases[] = {
        {"a line damaged before the save",
         [](const std::string &t) {
             std::string d = t;
             d.replace(d.find("\nc ") + 1, 1, "x");
             return d;
         },
         "it is damaged (line "},
        {"cut inside its header", [](const std::string &t) { return t.substr(0, 30); },
         "it is damaged ("},
        {"another game's",
         [](const std::string &t) {
             std::string d = t;
             d.replace(d.find("seed 4\n"), 7, "seed 5\n");
             return d;
         },
         "the recording of another game"},
        {"cut before the save",
         [](const std::string &t) { return t.substr(0, t.rfind("\np ") + 1); },
         "does not hold this game's save"},
    };
    {
        AUTOPLAY game(DIFFICULTY_NORMAL, 4, AUTOPLAY_SMITH, paths_saverecording());
        game.playUntil(300);
        game.save();
    }
    const std::string save = slurp(paths_save());
    const std::string good = slurp(paths_saverecording());
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        savefiles_reset();
        spit(paths_save(), save);
        std::string damaged = c.damage(good);
        spit(paths_saverecording(), damaged);
        {
            AUTOPLAY again(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, paths_saverecording());
            ASSERT_TRUE(again.wasLoaded());
            std::string notice = popupsOf(again);
            EXPECT_NE(notice.find(c.told), std::string::npos) << notice;
        }
        EXPECT_EQ(slurp("korbalund.rec.damaged"), damaged);
        EXPECT_TRUE(readBack(paths_saverecording()).myBeginsSaved);
    }
    // Every one is kept: the newest as .damaged, the older ones numbered.
    EXPECT_TRUE(fileio_exists("korbalund.rec.damaged.3"));
    EXPECT_FALSE(fileio_exists("korbalund.rec.damaged.4"));

    // Something that is no file at all is moved aside as well and never stops the recording.
    savefiles_reset();
    spit(paths_save(), save);
    std::remove(paths_saverecording().c_str());
    ASSERT_EQ(mkdir(paths_saverecording().c_str(), 0700), 0);
    {
        AUTOPLAY again(DIFFICULTY_NORMAL, std::nullopt, AUTOPLAY_SMITH, paths_saverecording());
        ASSERT_TRUE(again.wasLoaded());
        again.playUntil(again.turn() + 150);
    }
    EXPECT_FALSE(hashes(readBack(paths_saverecording())).empty());
}

TEST(RECORDINGASIDE, TenAreKeptTheOldestGoes)
{
    TESTGAME_FOLDER folder;
    for (int i = 0; i < 12; i++) {
        ASSERT_TRUE(fileio_writeatomic("r.rec", std::to_string(i)));
        EXPECT_EQ(recording_keepaside("r.rec", "r.rec"), "r.rec.damaged");
    }
    std::string bytes;
    ASSERT_TRUE(fileio_readall("r.rec.damaged", bytes, 100));
    EXPECT_EQ(bytes, "11");
    ASSERT_TRUE(fileio_readall("r.rec.damaged.9", bytes, 100));
    EXPECT_EQ(bytes, "2");
    EXPECT_FALSE(fileio_exists("r.rec.damaged.10"));
    EXPECT_EQ(recording_keepaside("none.rec", "none.rec"), "");
}

// ---------------------------------------------------------------- reading

const char *GOOD = "korbalund recording 2\n"
                   "seed 18446744073709551615\n"
                   "type 2\n"
                   "turn 1\n"
                   "begins seed\n"
                   "fragment 0123456789abcdef village one.map\n"
                   "entries\n"
                   "c 1 2 1 -1 0 0\n"
                   "s 5\n"
                   "h 100 fedcba9876543210\n"
                   "p 130 0000000000000001\n"
                   "e 140 fled 00000000000000ff\n";

TEST(RECORDINGREADER, AGoodRecordingReadsWhole)
{
    RECORDING rec;
    std::string why;
    ASSERT_TRUE(RECORDING::parse(GOOD, rec, &why)) << why;
    EXPECT_EQ(rec.myVersion, 2);
    EXPECT_EQ(rec.mySeed, SEED_MAX);
    EXPECT_EQ(rec.myType, 2);
    ASSERT_EQ(rec.myFragments.size(), 1u);
    EXPECT_EQ(rec.myFragments[0].myName, "village one.map");
    ASSERT_EQ(rec.myEntries.size(), 5u);
    EXPECT_EQ(rec.myEntries[0].myCommand.myDY, -1);
    EXPECT_EQ(rec.myEntries[2].myHash, 0xfedcba9876543210ULL);
    EXPECT_EQ(rec.myEntries[4].myEnd, LEDGER_END_FLED);
    EXPECT_EQ(rec.myEntries[4].myHash, 0xffu);
    // Written out again it is the same text.
    EXPECT_EQ(rec.text(), GOOD);

    // Read from a file, line by line, it is the same recording.
    TESTGAME_FOLDER folder;
    ASSERT_TRUE(fileio_writeatomic("good.rec", GOOD));
    RECORDING fromFile;
    ASSERT_TRUE(RECORDING::read("good.rec", fromFile, &why)) << why;
    EXPECT_EQ(fromFile.text(), GOOD);

    // A version-1 recording (no closing entries) is read too, and written as it was.
    std::string one = GOOD;
    one[20] = '1';
    one.erase(one.find("e 140"));
    ASSERT_TRUE(RECORDING::parse(one, rec, &why)) << why;
    EXPECT_EQ(rec.myVersion, 1);
    EXPECT_EQ(rec.text(), one);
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
        {"korbalund recording 2", "korbalund recording 3", "not a Korbalund recording"},
        {"seed 18446744073709551615", "seed 18446744073709551616", "seed"},
        {"seed 18446744073709551615", "seed -1", "seed"},
        {"seed 18446744073709551615", "seed +1", "seed"},
        {"type 2", "type 3", "game type"},
        {"turn 1", "turn x", "first turn"},
        {"begins seed", "begins nothing", "how the game began"},
        {"fragment 0123456789abcdef", "fragment 0123456789abcdeg", "hash is damaged"},
        {"fragment 0123456789abcdef village one.map", "fragment 0123456789abcdef ", "no name"},
        {"c 1 2 1 -1 0 0", "c 1 2 1 -1 0", "wrong number of fields"},
        {"c 1 2 1 -1 0 0", "c 1 1 1 -1 0 0", "cannot hold"},
        {"c 1 2 1 -1 0 0", "c 1 18 1 -1 0 0", "cannot hold"},
        {"c 1 2 1 -1 0 0", "c 1 24 1 -1 0 0", "cannot hold"},
        {"c 1 2 1 -1 0 0", "c 1 -1 1 -1 0 0", "cannot hold"},
        {"c 1 2 1 -1 0 0", "c 1 2 1 99999999999 0 0", "no number"},
        {"c 1 2 1 -1 0 0", "c 1 2 1 +1 0 0", "no number"},
        {"s 5", "s 0", "back in time"},
        {"s 5", "x 5", "unknown kind"},
        {"s 5", "s 2000000000", "no turn"},
        {"h 100 fedcba9876543210", "h 100 fedcba987654321", "sixteen"},
        {"entries\n", "", "map fragment line is damaged"},
        {"s 5", "s\t5", "unknown kind"},
        {"e 140 fled", "e 140 lost", "how the game ended"},
        {"e 140 fled 00000000000000ff", "e 140 fled", "wrong number of fields"},
        {"e 140 fled 00000000000000ff\n", "e 140 fled 00000000000000ff\ns 141\n",
         "follows the game's end"},
        {"p 130 0000000000000001\n", "p 130 0000000000000001\ne 130 won 0000000000000001\n",
         "follows the game's end"},
        {"e 140", "e 120", "back in time"},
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

    // A closing entry is no entry of version 1.
    std::string one = GOOD;
    one[20] = '1';
    RECORDING rec;
    std::string why;
    EXPECT_FALSE(RECORDING::parse(one, rec, &why));
    EXPECT_NE(why.find("unknown kind"), std::string::npos) << why;

    // Cut anywhere short of its end, a recording is refused as cut short, unless it is cut
    // after a whole line of its entries (then it is a recording that stops there).
    const std::string good = GOOD;
    for (size_t n = 0; n + 1 < good.size(); n++) {
        bool ok = RECORDING::parse(good.substr(0, n), rec, &why);
        if (n > 0 && good[n - 1] == '\n' && n > good.find("entries\n"))
            EXPECT_TRUE(ok) << n;
        else
            EXPECT_FALSE(ok) << n;
    }

    EXPECT_FALSE(RECORDING::read("no-such-recording.rec", rec, &why));
    EXPECT_FALSE(why.empty());
    std::string longLine = std::string(GOOD) + "c 1 2 " + std::string(600, '1') + "\n";
    EXPECT_FALSE(RECORDING::parse(longLine, rec, &why));
    EXPECT_NE(why.find("too long"), std::string::npos);
}

// A replay reads the recording as it was when it began: lines a game still being played adds
// meanwhile are not read, and a damaged one is refused before a turn is played.
TEST(RECORDINGREADER, AReaderReadsNoFurtherThanItIsTold)
{
    TESTGAME_FOLDER folder;
    ASSERT_TRUE(fileio_writeatomic("grow.rec", GOOD));
    RECREADER reader;
    std::string why;
    ASSERT_TRUE(reader.open("grow.rec", &why)) << why;
    long long header = reader.length();
    EXPECT_EQ(header, (long long)std::string(GOOD).find("c 1"));
    reader.stopAt(header + 15);
    RECENTRY e;
    EXPECT_EQ(reader.next(e, &why), RECREAD_ENTRY);
    EXPECT_EQ(reader.length(), header + 15);
    EXPECT_EQ(reader.next(e, &why), RECREAD_END);

    ASSERT_TRUE(fileio_writeatomic("bad.rec", std::string(GOOD) + "x\n"));
    REPLAYER replay;
    EXPECT_FALSE(replay.open("bad.rec", &why));
    EXPECT_NE(why.find("line 13"), std::string::npos) << why;
}

}  // namespace
