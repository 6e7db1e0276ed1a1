// The save's life on disk: set aside while its game is played, brought back after a run that
// ended without saving, gone once the game is over, damaged ones kept, one game per save.

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "creatures/mob.h"
#include "game/autoplay.h"
#include "support/fileio.h"
#include "support/paths.h"
#include "tests/helpers/asplayer.h"
#include "tests/helpers/testgame.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "world/map.h"
#include "world/savefiles.h"
#include "world/speed.h"

namespace
{

std::string slurp(const std::string &path)
{
    std::ifstream is(path, std::ios::binary);
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
}

void spit(const std::string &path, const std::string &data)
{
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    os.write(data.data(), data.size());
}

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string aside(const std::string &path)
{
    return savefiles_asidepath(path);
}
std::string damaged(const std::string &path, int n)
{
    return savefiles_damagedpath(path, n);
}

class SAVEFILES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testgame_loadData();
        msg_registerpanel(&myLog);
    }
    void TearDown() override { msg_registerpanel(nullptr); }

    // A saved game with the given number of dead adventurers (to tell games apart), with the
    // map view's memory and the recording beside it when their contents are given.
    std::string writeSave(int dead, const char *memory = nullptr, const char *recording = nullptr)
    {
        MAP *world = testgame_newWorld();
        for (int i = 0; i < dead; i++)
            world->killAdventurer();
        std::ostringstream os;
        world->save(os);
        EXPECT_TRUE(world->save());
        delete world;
        savefiles_reset();
        if (memory)
            spit(paths_savememory(), memory);
        if (recording)
            spit(paths_saverecording(), recording);
        return os.str();
    }

    // Loads as the game does; the dead adventurers of the loaded game, or -1 when none loaded.
    int load(std::string *err = nullptr)
    {
        testing::internal::CaptureStderr();
        MAP *map = MAP::load();
        std::string text = testing::internal::GetCapturedStderr();
        if (err)
            *err = text;
        int dead = map ? map->getDeadAdventurers() : -1;
        delete map;
        return dead;
    }

    // A new run of the program: it holds nothing of the games before it.
    void newRun() { savefiles_reset(); }

    bool nothingAside() const
    {
        for (const std::string &file : paths_savefiles()) {
            if (exists(aside(file)))
                return false;
        }
        return true;
    }

    TESTGAME_FOLDER myFolder;
    PANEL myLog{200, 60, true};
};

TEST_F(SAVEFILES, LoadSetsTheSaveAndItsFilesAsideInsteadOfDeletingIt)
{
    const std::string bytes = writeSave(3, "memory", "recording");
    EXPECT_EQ(load(), 3);
    for (const std::string &file : paths_savefiles())
        EXPECT_FALSE(exists(file)) << file;
    EXPECT_EQ(slurp(aside(paths_save())), bytes);
    EXPECT_EQ(slurp(aside(paths_savememory())), "memory");
    EXPECT_EQ(slurp(aside(paths_saverecording())), "recording");
    EXPECT_TRUE(savefiles_holding());
    // The readers of the files that come with the save find them where they went.
    EXPECT_EQ(savefiles_loadedpath(paths_savememory()), aside(paths_savememory()));
    // This run's own copy is no game left behind: a second load finds nothing.
    EXPECT_EQ(load(), -1);
    EXPECT_TRUE(exists(aside(paths_save())));

    // A file that is not there is not conjured up.
    savefiles_gameover();
    writeSave(1, "memory");
    EXPECT_EQ(load(), 1);
    EXPECT_TRUE(exists(aside(paths_savememory())));
    EXPECT_FALSE(exists(aside(paths_saverecording())));
}

TEST_F(SAVEFILES, TheCopyGoesWhenANewSaveLandsOrTheGameEnds)
{
    writeSave(2, "memory", "recording");
    ASSERT_EQ(load(), 2);
    MAP *world = testgame_newWorld();
    ASSERT_TRUE(world->save());
    EXPECT_TRUE(nothingAside());
    EXPECT_TRUE(exists(paths_save()));
    EXPECT_FALSE(savefiles_holding());

    // Saved and played on, the game then ends: its save goes too, or killing the program would
    // undo the end.
    savefiles_gameover();
    EXPECT_FALSE(exists(paths_save()));
    delete world;

    writeSave(2, "memory");
    ASSERT_EQ(load(), 2);
    savefiles_gameover();
    EXPECT_TRUE(nothingAside());
    EXPECT_FALSE(exists(paths_save()));
    EXPECT_EQ(load(), -1);
}

TEST_F(SAVEFILES, ARunThatEndedWithoutSavingIsContinuedAsLastSaved)
{
    const std::string bytes = writeSave(4, "memory", "recording");
    ASSERT_EQ(load(), 4);
    EXPECT_EQ(savefiles_takenotice(), "");

    newRun();
    std::string err;
    EXPECT_EQ(load(&err), 4);
    EXPECT_NE(err.find("as it was last saved"), std::string::npos) << err;
    std::string notice = savefiles_takenotice();
    EXPECT_NE(notice.find("as it was last saved"), std::string::npos) << notice;
    EXPECT_EQ(savefiles_takenotice(), "");
    // The same game, with its files, is set aside again for this run.
    EXPECT_EQ(slurp(aside(paths_save())), bytes);
    EXPECT_EQ(slurp(aside(paths_savememory())), "memory");
    EXPECT_EQ(slurp(aside(paths_saverecording())), "recording");
}

TEST_F(SAVEFILES, TheNewerSaveWinsOverTheCopy)
{
    writeSave(1, "old memory", "old recording");
    ASSERT_EQ(load(), 1);
    // The run stopped after its new save had landed but before the copy went.
    const std::string newer = writeSave(5, "new memory");
    newRun();
    EXPECT_EQ(load(), 5);
    EXPECT_EQ(savefiles_takenotice(), "");
    EXPECT_EQ(slurp(aside(paths_save())), newer);
    EXPECT_EQ(slurp(aside(paths_savememory())), "new memory");
    EXPECT_FALSE(exists(aside(paths_saverecording())));
}

TEST_F(SAVEFILES, ADamagedNewerSaveLeavesTheCopyToContinue)
{
    const std::string bytes = writeSave(6);
    ASSERT_EQ(load(), 6);
    newRun();
    spit(paths_save(), "not a game");
    std::string err;
    EXPECT_EQ(load(&err), 6);
    EXPECT_EQ(slurp(damaged(paths_save(), 0)), "not a game");
    EXPECT_EQ(slurp(aside(paths_save())), bytes);
    EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
    EXPECT_NE(err.find("as it was last saved"), std::string::npos) << err;
}

TEST_F(SAVEFILES, DamagedSavesAreKeptTenDeepNewestFirst)
{
    const int saves = SAVEFILES_MAXDAMAGED + 2;
    for (int i = 0; i < saves; i++) {
        spit(paths_save(), "damaged " + std::to_string(i));
        spit(paths_savememory(), "memory " + std::to_string(i));
        ASSERT_EQ(load(), -1);
        EXPECT_FALSE(exists(paths_save()));
        EXPECT_FALSE(exists(paths_savememory()));
    }
    for (int n = 0; n < SAVEFILES_MAXDAMAGED; n++) {
        EXPECT_EQ(slurp(damaged(paths_save(), n)), "damaged " + std::to_string(saves - 1 - n));
        EXPECT_EQ(slurp(damaged(paths_savememory(), n)), "memory " + std::to_string(saves - 1 - n));
    }
    EXPECT_FALSE(exists(damaged(paths_save(), SAVEFILES_MAXDAMAGED)));
    std::string notice = savefiles_takenotice();
    EXPECT_NE(notice.find("is damaged"), std::string::npos) << notice;
    EXPECT_NE(notice.find("a new world begins"), std::string::npos) << notice;
}

TEST_F(SAVEFILES, AnUnreadableSaveIsKeptAsideNotOverwritten)
{
    // Something that is no file at all.
    ASSERT_EQ(mkfifo(paths_save().c_str(), 0600), 0);
    std::string err;
    EXPECT_EQ(load(&err), -1);
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    EXPECT_FALSE(exists(paths_save()));
    struct stat st;
    ASSERT_EQ(lstat(damaged(paths_save(), 0).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::unlink(damaged(paths_save(), 0).c_str());

    // A save the player may not read.  Root reads every file, so the load runs as an
    // unprivileged user in a folder it owns.
    const std::string bytes = writeSave(2);
    ASSERT_EQ(chmod(paths_save().c_str(), 0), 0);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(".", 65534, 65534), 0);
    }
    ::testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            if (root && (setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(3);
            MAP *map = MAP::load();
            bool ok = !map && !exists(paths_save()) && exists(damaged(paths_save(), 0));
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "cannot be read \\(Permission denied\\)");
    ASSERT_EQ(chmod(damaged(paths_save(), 0).c_str(), 0600), 0);
    EXPECT_EQ(slurp(damaged(paths_save(), 0)), bytes);
}

TEST_F(SAVEFILES, TheSaveIsWrittenThroughAFreshTemporaryOnly)
{
    // Planted where a fixed temporary name would go: a link to a file outside the folder.
    char outside[] = "/tmp/kbplantedXXXXXX";
    int fd = mkstemp(outside);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(symlink(outside, (paths_save() + ".tmp").c_str()), 0);
    writeSave(1);
    EXPECT_EQ(slurp(outside), "");
    ::unlink(outside);
    ::unlink((paths_save() + ".tmp").c_str());
    // No temporary is left behind beside the save.
    std::vector<std::string> names;
    DIR *dir = opendir(".");
    ASSERT_NE(dir, nullptr);
    while (struct dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    EXPECT_EQ(names, std::vector<std::string>{"korbalund.sav"});
}

TEST_F(SAVEFILES, ASecondGameOnTheSaveIsRefused)
{
    // Another game holds the lock.
    int other = open(paths_savelock().c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    std::string why;
    EXPECT_EQ(savefiles_lock(&why), SAVELOCK_BUSY);
    EXPECT_NE(why.find("already being played"), std::string::npos) << why;
    close(other);

    EXPECT_EQ(savefiles_lock(&why), SAVELOCK_HELD);
    other = open(paths_savelock().c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}

// Whatever becomes of the lock file, no second game runs on the save beside the first: not
// when a link stands where the lock file goes, nor when the lock file is deleted or replaced
// while the first game runs.  Each game is a process of its own, played by an unprivileged user.
TEST_F(SAVEFILES, TheLockCannotBeBypassed)
{
    struct CASE
    {
        const char *what;
        bool linkBefore;    // the lock file is a link before the first game starts
        bool removeDuring;  // the lock file is deleted while it runs
        bool linkDuring;    // ... and a link put in its place
    };
    const CASE cases[] = {
        {"a second game", false, false, false},
        {"the lock file a link", true, false, false},
        {"the lock file deleted while a game runs", false, true, false},
        {"the lock file replaced by a link while a game runs", false, true, true},
    };
    ASSERT_TRUE(asplayer_give("."));
    spit("elsewhere", "not a lock");
    ASSERT_TRUE(asplayer_give("elsewhere"));
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(paths_savelock().c_str());
        if (c.linkBefore) {
            ASSERT_EQ(symlink("elsewhere", paths_savelock().c_str()), 0);
            ASSERT_TRUE(asplayer_give(paths_savelock()));
        }
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        pid_t first = asplayer_start([&] {
            char result = (char)savefiles_lock();
            char ignored;
            bool told = write(ready[1], &result, 1) == 1;
            return told && read(go[0], &ignored, 1) >= 0 ? 0 : 1;
        });
        char result = -1;
        close(ready[1]);
        if (read(ready[0], &result, 1) != 1) {
            close(go[1]);
            ASSERT_EQ(asplayer_wait(first), ASPLAYER_CANNOT);
            GTEST_SKIP() << "cannot play as an unprivileged user";
        }
        EXPECT_EQ(result, (char)SAVELOCK_HELD);
        if (c.removeDuring)
            ::unlink(paths_savelock().c_str());
        if (c.linkDuring) {
            EXPECT_EQ(symlink("elsewhere", paths_savelock().c_str()), 0);
        }

        int second = asplayer_run([] {
            std::string why;
            return savefiles_lock(&why) == SAVELOCK_BUSY &&
                           why.find("already being played") != std::string::npos
                       ? 0
                       : 1;
        });
        EXPECT_EQ(second, 0) << "a second game started";
        EXPECT_EQ(write(go[1], "x", 1), 1);
        EXPECT_EQ(asplayer_wait(first), 0);
        for (int fd : {ready[0], go[0], go[1]})
            close(fd);
        // With the first game gone, the next one plays.
        EXPECT_EQ(asplayer_run([] { return savefiles_lock() == SAVELOCK_HELD ? 0 : 1; }), 0);
    }
    EXPECT_EQ(slurp("elsewhere"), "not a lock");
}

// A save killed while it was written leaves its temporary behind; the next game that holds the
// lock removes it, and only such temporaries.
TEST_F(SAVEFILES, UnfinishedWritesOfTheSaveGoOnceTheLockIsHeld)
{
    spit("korbalund.sav.backup", "the player's own copy");
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The write stops half way, as a kill would stop it.
        struct rlimit small = {4096, 4096};
        signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &small);
        fileio_writeatomic(paths_save().c_str(), std::string(1 << 20, 's'));
        fileio_writeatomic(paths_savememory().c_str(), std::string(1 << 20, 'm'));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto leftovers = [] {
        int n = 0;
        DIR *dir = opendir(".");
        while (struct dirent *entry = dir ? readdir(dir) : nullptr)
            n += std::string(entry->d_name).find(".writing-") != std::string::npos;
        if (dir)
            closedir(dir);
        return n;
    };
    ASSERT_EQ(leftovers(), 1);

    // A game refused for another's lock removes nothing.
    int other = open(paths_savelock().c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(savefiles_lock(), SAVELOCK_BUSY);
    EXPECT_EQ(leftovers(), 1);
    close(other);

    EXPECT_EQ(savefiles_lock(), SAVELOCK_HELD);
    EXPECT_EQ(leftovers(), 0);
    EXPECT_EQ(slurp("korbalund.sav.backup"), "the player's own copy");
}

// Something that is no file where a side file of the save belongs (a folder named
// korbalund.mem, a pipe named korbalund.rec, a folder where a side file is set aside) is kept
// aside as damaged and told; the save is set aside all the same, on this start and every later.
TEST_F(SAVEFILES, ASideFileThatIsNoFileNeverBlocksTheSave)
{
    struct CASE
    {
        const char *what;
        std::string path;
        bool fifo;
    };
    const CASE cases[] = {
        {"a folder named like the map memory", paths_savememory(), false},
        {"a folder named like the recording", paths_saverecording(), false},
        {"a pipe named like the recording", paths_saverecording(), true},
        {"a folder where the map memory is set aside", aside(paths_savememory()), false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        writeSave(3, "memory", "recording");
        ::unlink(c.path.c_str());
        ASSERT_EQ(c.fifo ? mkfifo(c.path.c_str(), 0600) : mkdir(c.path.c_str(), 0700), 0);
        for (int start = 0; start < 3; start++) {
            newRun();
            ASSERT_EQ(load(), 3) << "start " << start;
            EXPECT_TRUE(savefiles_holding()) << "start " << start;
            EXPECT_TRUE(exists(aside(paths_save()))) << "start " << start;
            std::string notice = savefiles_takenotice();
            if (start == 0) {
                struct stat st;
                ASSERT_EQ(lstat(damaged(c.path, 0).c_str(), &st), 0);
                EXPECT_TRUE(c.fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
                EXPECT_NE(notice.find(c.path + " is not a file"), std::string::npos) << notice;
            }
            // The game is saved, with its side files as the game writes them.
            MAP *world = testgame_newWorld();
            for (int i = 0; i < 3; i++)
                world->killAdventurer();
            ASSERT_TRUE(world->save());
            delete world;
            EXPECT_TRUE(nothingAside());
            spit(paths_savememory(), "memory");
            spit(paths_saverecording(), "recording");
        }
        for (const std::string &file : paths_savefiles()) {
            ::unlink(file.c_str());
            std::filesystem::remove_all(damaged(file, 0));
        }
        newRun();
    }
}

// A save in a folder the player may not write cannot be set aside: it stays in place, the
// window is told at the start, and what is kept of the game is the save and its turn.
TEST_F(SAVEFILES, ASaveThatCannotBeSetAsideStaysAndIsTold)
{
    const std::string bytes = writeSave(2, "memory");
    ASSERT_TRUE(asplayer_give("."));
    for (const std::string &file : {paths_save(), paths_savememory()})
        ASSERT_TRUE(asplayer_give(file));
    ASSERT_EQ(chmod(".", 0555), 0);
    int status = asplayer_run([] {
        MAP *map = MAP::load();
        if (!map)
            return 1;
        int turn = -2;
        bool kept = savefiles_kept(&turn) == SAVEKEPT_SAVE && turn == spd_gettime() && turn > 0;
        std::string notice = savefiles_takenotice();
        bool told = notice.find("could not be set aside") != std::string::npos &&
                    notice.find("Permission denied") != std::string::npos;
        delete map;
        return !kept ? 2 : !told ? 3 : savefiles_holding() ? 4 : 0;
    });
    ASSERT_EQ(chmod(".", 0755), 0);
    if (status == ASPLAYER_CANNOT)
        GTEST_SKIP() << "cannot play as an unprivileged user";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(slurp(paths_save()), bytes);
    EXPECT_EQ(slurp(paths_savememory()), "memory");
}

// -- the engine ends what is kept of a game at the moment it is over --

class SAVEDGAME : public SAVEFILES
{
protected:
    // A prepared world saved as the game the next AUTOPLAY continues, from the seed.
    void prepare(MAP *world, uint64_t seed)
    {
        testgame_giveSeed(world, seed);
        ASSERT_TRUE(world->save());
        delete world;
        savefiles_reset();
    }
};

void dies(AUTOPLAY &game)
{
    game.post(COMMAND(ACTION_EXPIRE, 0, 0, 0, 0));
    EXPECT_TRUE(game.result().myLost);
    // A dead smith's game is not written, and that is no failure to tell.
    EXPECT_TRUE(game.save());
}

void restarts(AUTOPLAY &game)
{
    game.post(COMMAND(ACTION_RESTART, 1, 0, 0, 0));
}

void changesGameType(AUTOPLAY &game)
{
    game.post(COMMAND(ACTION_RESTART, 1, 2, 0, 0));
}

// The last orc is killed below within two turns, and the victory is claimed, as "v" does (a
// won game goes on, and keeps its copy, until then).
void wins(AUTOPLAY &game)
{
    for (int i = 0; i < 5; i++)
        game.post(COMMAND(ACTION_PASSTURN, 0, 0, 0, 0));
    EXPECT_TRUE(game.result().myWon);
    EXPECT_TRUE(savefiles_holding());
    game.post(COMMAND(ACTION_CLAIM, 0, 0, 0, 0));
}

// The smith stands beside the pass during the invasion and steps onto it.
void flees(AUTOPLAY &game)
{
    POS at = game.world()->getAvatar()->getPos();
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            if (at.delta(dx, dy).tile() == TILE_SNOWYPASS) {
                game.post(COMMAND(ACTION_BUMP, dx, dy, 0, 0));
                EXPECT_EQ(game.world()->getAvatar(), nullptr);
                return;
            }
        }
    }
    ADD_FAILURE() << "no pass beside the smith";
}

TEST_F(SAVEDGAME, TheCopyGoesTheMomentTheGameIsOverOrReplaced)
{
    struct CASE
    {
        const char *what;
        void (*end)(AUTOPLAY &);
    };
    const CASE cases[] = {
        {"the smith dies", dies},
        {"the smith flees", flees},
        {"the smith wins", wins},
        {"a new game starts", restarts},
        {"another game type starts", changesGameType},
    };
    for (const CASE &c : cases) {
        MAP *world = testgame_newWorld(DIFFICULTY_NORMAL);
        if (c.end == flees) {
            world->myNumOrcs = 200;
            world->triggerOrcInvasion();
            POS pass = world->getRandomTile(TILE_SNOWYPASS);
            ASSERT_TRUE(pass.valid());
            world->getAvatar()->move(world->spiralSearch(pass, 1, true), false);
        }
        if (c.end == wins) {
            world->myNumOrcs = 1;
            world->getSimulator()->queueEvent({spd_gettime() + 2, SIMEVENT_KILL, -1});
        }
        prepare(world, 21);
        spit(paths_savememory(), "memory");

        AUTOPLAY game(DIFFICULTY_NORMAL, 21, AUTOPLAY_IDLE);
        game.setMessageLog(&myLog);
        ASSERT_TRUE(game.wasLoaded()) << c.what;
        ASSERT_TRUE(exists(aside(paths_save()))) << c.what;
        c.end(game);
        // No save command: a kill -9 now must not bring the game back.
        EXPECT_TRUE(nothingAside()) << c.what;
        EXPECT_FALSE(exists(paths_save())) << c.what;
        EXPECT_FALSE(savefiles_holding()) << c.what;
        savefiles_reset();
    }
}

TEST_F(SAVEDGAME, GameGoingOnKeepsTheCopyUntilItIsSaved)
{
    prepare(testgame_newWorld(), 22);
    AUTOPLAY game(DIFFICULTY_NORMAL, 22, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    for (int i = 0; i < 20; i++)
        game.playTurn();
    EXPECT_TRUE(exists(aside(paths_save())));
    EXPECT_TRUE(game.save());
    EXPECT_TRUE(nothingAside());
    EXPECT_TRUE(exists(paths_save()));
}

TEST_F(SAVEDGAME, AFailedSaveIsToldAndTheCopyStays)
{
    prepare(testgame_newWorld(), 23);
    const std::string copy = slurp(paths_save());
    AUTOPLAY game(DIFFICULTY_NORMAL, 23, AUTOPLAY_IDLE);
    ASSERT_TRUE(game.wasLoaded());
    game.playTurn();

    // A file size limit stops the write: the engine says so, and the game set aside stays.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 64;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    testing::internal::CaptureStderr();
    bool saved = game.save(&why);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(why, "File too large");
    EXPECT_NE(err.find("Could not write"), std::string::npos) << err;
    EXPECT_FALSE(exists(paths_save()));
    EXPECT_EQ(slurp(aside(paths_save())), copy);
    EXPECT_TRUE(savefiles_holding());

    // Tried again once the limit is gone, it lands.
    EXPECT_TRUE(game.save(&why));
    EXPECT_TRUE(exists(paths_save()));
    EXPECT_TRUE(nothingAside());
}

}  // namespace
