// The start-up refusals: told on standard error, and in a message box for a player who started
// the game without a terminal, but never where no one could close it (no display, a test).

#include "ui/messagebox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/refusal.h"

namespace
{

// Every condition must hold at once: an X or Wayland display is named, the driver is neither dummy
// nor offscreen, the nobox value is unset or 0, and there is no terminal.
TEST(MessageBox, ShownOnlyWhereAPlayerCanSeeAndCloseIt)
{
    struct CASE
    {
        const char *what;
        // A null pointer stands for a variable that is not set.
        const char *display, *wayland, *driver, *nobox;
        bool terminal;
        bool shown;
    };
    // The refusing rows for driver, nobox and terminal keep the display ":0", which the first row
    // accepts, so only the value under test can turn the box down.
    const CASE cases[] = {
        {"an X desktop, started from its icon", ":0", nullptr, nullptr, nullptr, false, true},
        {"a Wayland desktop", nullptr, "wayland-0", nullptr, nullptr, false, true},
        {"SDL told to use X", ":0", nullptr, "x11", nullptr, false, true},
        {"the variable set to 0 counts as unset", ":0", nullptr, nullptr, "0", false, true},
        {"no display", nullptr, nullptr, nullptr, nullptr, false, false},
        {"empty display variables", "", "", nullptr, nullptr, false, false},
        {"SDL's dummy driver (the headless tests)", ":0", nullptr, "dummy", nullptr, false, false},
        {"SDL's offscreen driver", ":0", nullptr, "offscreen", nullptr, false, false},
        {"scripts and window tests say no", ":0", nullptr, "x11", "1", false, false},
        {"started from a terminal, which shows the text", ":0", nullptr, nullptr, nullptr, true,
         false},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(messagebox_wantedby(c.display, c.wayland, c.driver, c.nobox, c.terminal), c.shown)
            << c.what;
}

TEST(MessageBox, TheBoxSaysTheRefusalAsASentence)
{
    struct CASE
    {
        std::string told;
        std::string shown;
    };
    // The leading "korbalund: " goes, the first letter becomes a capital and a full stop replaces
    // a final newline. Lines break at spaces: the first row breaks after 61 characters because the
    // 31-character path would make 93, while its second line of 67 fits. A word too long for a
    // line, here 109 characters, is not split.
    const CASE cases[] = {
        {"korbalund: another Korbalund game is already being played on the save in "
         "/home/a/.local/share/korbalund; "
         "only one game at a time can use it.",
         "Another Korbalund game is already being played on the save "
         "in\n/home/a/.local/share/korbalund; only one "
         "game at a time can use it."},
        {"korbalund: a-path-longer-than-any-line-of-the-box/" + std::string(70, 'x') +
             " stays whole",
         "A-path-longer-than-any-line-of-the-box/" + std::string(70, 'x') + "\nstays whole."},
        {"korbalund: cannot make the folder /x/korbalund", "Cannot make the folder /x/korbalund."},
        {"No .map files found in ../rooms\n", "No .map files found in ../rooms."},
        {"", ""},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(messagebox_text(c.told), c.shown) << c.told;
}

// A plain function carries no state of its own, so what the hook receives is kept here for the
// test to read.
std::vector<std::string> theShown;
void recordRefusal(const std::string &text)
{
    theShown.push_back(text);
}

TEST(Refusal, GoesToStandardErrorAndToTheInterface)
{
    refusal_sethook(recordRefusal);
    testing::internal::CaptureStderr();
    refusal_tell("korbalund: cannot make the folder /x");
    std::string err = testing::internal::GetCapturedStderr();
    // With the hook taken out, the second refusal must not reach theShown; the one-entry
    // comparison at the end checks this.
    refusal_sethook(nullptr);
    // Captured only to keep the second message out of the test output.
    testing::internal::CaptureStderr();
    refusal_tell("korbalund: told on standard error alone");
    testing::internal::GetCapturedStderr();
    // The line end is added for standard error alone; the hook gets the text as it was told.
    EXPECT_EQ(err, "korbalund: cannot make the folder /x\n");
    EXPECT_EQ(theShown, std::vector<std::string>{"korbalund: cannot make the folder /x"});
}

}  // namespace
