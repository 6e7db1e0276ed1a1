// Travel on the screen: the menu of places with its letters, the last place first, the places
// not found yet; a left click on the map travels, a right click describes; "_" in examine
// travels to the cursor's square; a key stops a journey and is used up.  The real screen
// objects under SDL's dummy video driver; the bumps travel posts are caught.

#include "tests/dialog_fixture.h"

#include "ui/display.h"
#include "ui/input.h"
#include "ui/travel.h"
#include "ui/viewmemory.h"

using namespace dialogtest;

namespace
{

INPUT_EVENT clickAt(int x, int y, int button)
{
    INPUT_EVENT e;
    std::memset(&e, 0, sizeof(e));
    e.myKind = INPUT_CLICK;
    e.myX = x;
    e.myY = y;
    e.myButton = button;
    return e;
}

class TravelScreenTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        travel_reset();
        input_clear();
    }

    void TearDown() override
    {
        travel_reset();
        input_clear();
        DialogTest::TearDown();
    }

    // The smith remembers every square of the world.
    void knowAll()
    {
        MAPMEMORY &memory = glbDisplay->memory();
        memory.follow(glbMap);
        for (int r = 0; r < glbMap->getNumRooms(); r++) {
            const ROOM *room = glbMap->getRoom(r);
            for (int y = 0; y < room->getHeight(); y++)
                for (int x = 0; x < room->getWidth(); x++)
                    memory.note(room->buildPos(x, y), glb_tiledefs[room->getTile(x, y)].symbol);
        }
    }

    std::vector<std::string> menuLines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < glbChooser->numChoices(); i++)
            lines.push_back(glbChooser->getChoiceText(i));
        return lines;
    }

    // The menu opened and left with Escape; its lines.
    std::vector<std::string> lookAtMenu()
    {
        pressEscape();
        travel_menu();
        return menuLines();
    }

    int bumpsPosted()
    {
        int n = 0;
        for (const COMMAND &cmd : posted())
            n += cmd.myAction == ACTION_BUMP;
        return n;
    }
};

}  // namespace

TEST_F(TravelScreenTest, TheMenuOfPlacesFoundAndNotFound)
{
    newWorld();
    std::vector<std::string> lines = lookAtMenu();
    ASSERT_EQ(lines.size(), 9u);
    const char *order[] = {"the forge",    "the merchant", "the elder",      "the healer",
                           "the fletcher", "the stairs",   "the snowy pass", "the sacred isle"};
    const char letters[] = "ABCDEFGH";
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(lines[i].rfind(std::string("[") + letters[i] + "] " + order[i], 0), 0u)
            << lines[i];
        EXPECT_NE(lines[i].find("(not found yet)"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines[8], "[Esc] Stay here");
    EXPECT_TRUE(posted().empty());

    // A place not found yet says so when chosen, and nothing is posted.
    pressChar('d');
    travel_menu();
    EXPECT_NE(logText().find("You have not found the healer yet."), std::string::npos) << logText();
    EXPECT_FALSE(travel_active());
    EXPECT_EQ(bumpsPosted(), 0);

    // Once seen, a place gives its way from the smith.
    knowAll();
    lines = lookAtMenu();
    for (int i = 0; i < 8; i++)
        EXPECT_NE(lines[i].find("squares to the "), std::string::npos) << lines[i];
}

// The place travelled to last stands first, and its letter is A.
TEST_F(TravelScreenTest, TheLastPlaceStandsFirstAndAKeyStopsTheJourney)
{
    newWorld();
    knowAll();
    pressChar('d');
    travel_menu();
    EXPECT_TRUE(travel_active());
    ASSERT_EQ(bumpsPosted(), 1) << "the first step goes at once";
    travel_interrupt(nullptr);

    std::vector<std::string> lines = lookAtMenu();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("[A] the healer", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("[B] the forge", 0), 0u) << lines[1];

    // A key while travelling stops the journey, says so and does nothing else.
    pressChar('a');
    travel_menu();
    ASSERT_TRUE(travel_active());
    glbMessagePanel->clear();
    EXPECT_TRUE(travel_pass('w'));
    EXPECT_FALSE(travel_active());
    EXPECT_NE(logText().find("You stop travelling."), std::string::npos) << logText();
    // Nothing more is posted: the key was used up, and the pointer moving is no key.
    size_t before = posted().size();
    EXPECT_FALSE(travel_pass(GFX_KEYMOUSEMOVE));
    EXPECT_EQ(posted().size(), before);
}

// The mouse on the map: a left click travels to a remembered square, a right click tells what
// lies there as examine's Enter does.
TEST_F(TravelScreenTest, ClicksOnTheMap)
{
    MAP *map = newArena();
    // The arena's smith stands at (1, 1), drawn at the view's centre (40, 20).
    testgame_place(map, MOBTYPE_FORGE, 3, 1);
    map->rebuildFOV();
    redrawWorld();

    input_push(clickAt(42, 20, 3));
    int key = gfx_getInput(false);
    ASSERT_EQ(key, GFX_KEYMOUSERIGHTCLICK);
    game_handleKey(key);
    EXPECT_NE(logText().find("You see a floor.  You see a forge."), std::string::npos) << logText();
    EXPECT_TRUE(posted().empty());

    // Out of sight but remembered: told so; never seen: no word and no journey.
    POS far = testgame_square(map, 1, 15);
    glbDisplay->memory().note(far, '.');
    far.setFlag(MAPFLAG_FOV, false);
    redrawWorld();
    glbMessagePanel->clear();
    EXPECT_TRUE(travel_click(3, 40, 34));
    EXPECT_NE(logText().find("You cannot see that square from here."), std::string::npos)
        << logText();
    EXPECT_FALSE(travel_click(3, 40, 45)) << "the log is no map";

    glbMessagePanel->clear();
    input_push(clickAt(38, 18, 1));
    key = gfx_getInput(false);
    ASSERT_EQ(key, GFX_KEYMOUSECLICK);
    game_handleKey(key);
    EXPECT_NE(logText().find("You have not seen that place yet."), std::string::npos)
        << "beyond the arena's corner: " << logText();
    EXPECT_EQ(bumpsPosted(), 0);

    // A remembered square: the first step goes towards it, straight down.
    EXPECT_TRUE(travel_click(1, 40, 34));
    ASSERT_EQ(bumpsPosted(), 1);
    EXPECT_EQ(posted().back().myDX, 0);
    EXPECT_EQ(posted().back().myDY, 1);
    EXPECT_TRUE(travel_active());
}

// "_" in examine travels to the square under the cursor.
TEST_F(TravelScreenTest, UnderscoreInExamineTravelsThere)
{
    MAP *map = newArena();
    map->rebuildFOV();
    redrawWorld();
    pressChar('l');
    pressChar('l');
    pressChar('j');
    pressChar('_');
    doExamine();
    ASSERT_EQ(bumpsPosted(), 1);
    // Two steps either way: the straight one first.
    EXPECT_EQ(posted().back().myDX, 1);
    EXPECT_EQ(posted().back().myDY, 0);
    EXPECT_TRUE(travel_active());
    EXPECT_FALSE(glbPopUpActive) << "no description pop-up on the way";
}
