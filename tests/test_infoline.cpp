// The info line read back from the console's cells: a short text on the top row, a long one
// broken at a blank onto the row below (left of the status line), one too long for both cut
// where a sentence ends.

#include "tests/dialog_fixture.h"

#include "ui/font.h"
#include "ui/infoline.h"
#include "ui/statusline.h"

using namespace dialogtest;

namespace
{

class InfoLineTest : public DialogTest
{
protected:
    void TearDown() override
    {
        info_clear();
        DialogTest::TearDown();
    }
};

std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

TEST_F(InfoLineTest, LongTextsTakeTheRowBelowAndEndWithWholeSentences)
{
    newArena();
    const std::string forge = "You see a floor.  You see a forge; working: a titanium full "
                              "plate, 4641 turns left.";
    struct CASE
    {
        std::string text, first, second;
    };
    const CASE cases[] = {
        {"You see a wooden table.", "You see a wooden table.", ""},
        {forge, "You see a floor.  You see a forge; working: a titanium full plate, 4641 turns",
         "left."},
        {forge + "  You see a broken titanium full plate, a copper knife and 3 gold coins.",
         "You see a floor.  You see a forge; working: a titanium full plate, 4641 turns", "left."},
        {std::string(200, 'x'), std::string(80, 'x'), std::string(54, 'x')},
    };
    const int sizes[][2] = {{8, 14}, {12, 20}};
    for (const auto &size : sizes) {
        ASSERT_TRUE(font_load(FONT_DEFAULT_PATH, size[0], size[1]));
        for (const CASE &c : cases) {
            info_set(c.text);
            redrawWorld();
            EXPECT_EQ(trimmed(screenRow(INFOLINE_Y, 0, 80)), c.first);
            std::string below = trimmed(screenRow(INFOLINE_Y + 1, 0, INFOLINE_SECONDWIDTH));
            EXPECT_EQ(below, c.second.empty() ? below : c.second);
            // The status line keeps its own cells, a column apart from the text.
            EXPECT_EQ(screenRow(STATUSLINE_Y, STATUSLINE_X, STATUSLINE_X + 3), "HP ");
            EXPECT_EQ(TCODConsole::root->getChar(STATUSLINE_X - 1, STATUSLINE_Y), ' ');
        }
    }
    ASSERT_TRUE(font_load(FONT_DEFAULT_PATH, FONT_CELL_WIDTH, FONT_CELL_HEIGHT));
}
