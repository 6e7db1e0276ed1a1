// The question after a failed save at the exit: try again or quit without saving, told with
// what is kept of the game.

#include "tests/dialog_fixture.h"

#include <string>
#include <unistd.h>

#include "support/fileio.h"
#include "support/paths.h"
#include "tests/helpers/asplayer.h"
#include "ui/savefailed.h"
#include "world/savefiles.h"
#include "world/speed.h"

using namespace dialogtest;

namespace
{

// A clock that types the keys once the question has been on screen for a few frames, and
// notes what the screen showed then.
const char *theKeys = "";
int theNow = 0;
bool theTyped = false;
bool theQuestionShown = false;

int typingClock()
{
    theNow += 20;
    if (!theTyped)
        theQuestionShown =
            theQuestionShown || (findRow("Your game could not be saved:") >= 0 &&
                                 findRow("No space left on device.") >= 0 &&
                                 findRow("Try again") >= 0 && findRow("Quit without saving") >= 0);
    if (theNow > 400 && !theTyped) {
        theTyped = true;
        for (const char *k = theKeys; *k; k++) {
            if (*k == '\n')
                pressEnter();
            else if (*k == 'v')
                pressDown();
            else if (*k == '^')
                pressUp();
            else
                pressChar(*k);
        }
    }
    return theNow;
}

class SaveFailedTest : public DialogTest
{
protected:
    void TearDown() override
    {
        gfx_setClock(nullptr);
        DialogTest::TearDown();
    }

    bool ask(const char *keys)
    {
        theKeys = keys;
        theNow = 0;
        theTyped = false;
        theQuestionShown = false;
        gfx_setClock(typingClock);
        return savefailed_ask("No space left on device");
    }

    TESTGAME_FOLDER myFolder;
};

TEST_F(SaveFailedTest, ThePlayerChoosesToTryAgainOrToQuit)
{
    struct CASE
    {
        const char *keys;
        bool retry;
    };
    // Escape and stray letters answer nothing; only a chosen line does.
    const CASE cases[] = {
        {"\n", true}, {" ", true}, {"v\n", false}, {"v^\n", true}, {"\x1bQqx\n", true},
    };
    for (const CASE &c : cases) {
        EXPECT_EQ(ask(c.keys), c.retry) << c.keys;
        EXPECT_TRUE(theQuestionShown) << c.keys;
        EXPECT_FALSE(glbChooserActive);
    }
}

TEST_F(SaveFailedTest, KeysTypedBeforeTheQuestionAreNoAnswer)
{
    // A second "Q" and an Enter typed while the save was being tried.
    pressChar('Q');
    pressDown();
    pressEnter();
    EXPECT_TRUE(ask("\n"));
    EXPECT_TRUE(theQuestionShown);
}

TEST_F(SaveFailedTest, AClosedWindowQuitsWithoutAsking)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            alarm(30);
            SDL_Event quit;
            std::memset(&quit, 0, sizeof(quit));
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            gfx_getKey(false);
            std::_Exit(gfx_isWindowClosed() && !savefailed_ask("Permission denied") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SaveFailedTest, TheQuestionTellsWhatIsKeptOfTheGame)
{
    std::string fresh = savefailed_text("Permission denied");
    EXPECT_NE(fresh.find("Permission denied."), std::string::npos) << fresh;
    EXPECT_NE(fresh.find(paths_save()), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("never been saved"), std::string::npos) << fresh;

    MAP *world = testgame_newWorld();
    ASSERT_TRUE(world->save());
    delete world;
    world = MAP::load();
    ASSERT_NE(world, nullptr);
    delete world;
    ASSERT_TRUE(savefiles_holding());
    std::string kept = savefailed_text("Permission denied");
    EXPECT_NE(kept.find("start continues from that save"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("never been saved"), std::string::npos) << kept;
    // Every line fits the box on the 80-column screen.
    size_t start = 0;
    while (start < kept.size()) {
        size_t end = kept.find('\n', start);
        if (end == std::string::npos)
            end = kept.size();
        EXPECT_LE(end - start, 60u) << kept.substr(start, end - start);
        start = end + 1;
    }

    testing::internal::CaptureStderr();
    savefailed_report("Permission denied");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/" + savefiles_asidepath(paths_save())), std::string::npos) << err;
}

// A save folder that was read-only from the start: the save could not be set aside, so it
// stays where it is, untouched, and the question says so with its turn instead of calling the
// game never saved.  Played as an unprivileged user, for whom the folder's mode counts.
TEST_F(SaveFailedTest, ASaveLeftInPlaceIsToldWithItsTurn)
{
    MAP *world = testgame_newWorld();
    ASSERT_TRUE(world->save());
    const int turn = spd_gettime();
    delete world;
    savefiles_reset();
    ASSERT_TRUE(asplayer_give(".") && asplayer_give(paths_save()));
    ASSERT_EQ(chmod(".", 0555), 0);
    int status = asplayer_run([turn] {
        MAP *map = MAP::load();
        if (!map)
            return 1;
        delete map;
        std::string text = savefailed_text("Permission denied");
        const std::string said = "Your last save, from turn " + std::to_string(turn) +
                                 ", stays;\nthe turns played since are lost";
        return text.find(said) == std::string::npos                 ? 2
               : text.find("never been saved") != std::string::npos ? 3
                                                                    : 0;
    });
    ASSERT_EQ(chmod(".", 0755), 0);
    if (status == ASPLAYER_CANNOT)
        GTEST_SKIP() << "cannot play as an unprivileged user";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fileio_exists(paths_save().c_str()));
}

}  // namespace
