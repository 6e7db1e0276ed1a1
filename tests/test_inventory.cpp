// The inventory and item action menus, throwing, examining and the pop-ups, driven with keys
// on the real screen objects; commands are caught instead of reaching the engine.

#include "tests/dialog_fixture.h"

#include <algorithm>

#include "ui/infoline.h"

using namespace dialogtest;

namespace
{

// Keys are queued before a menu function runs, and the function then reads them from the buffer
// itself, so a test types the whole dialogue first and checks the outcome afterwards. Commands the
// menus issue are collected in posted().
class InventoryTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The menus keep the last item and the last action in globals. Without this reset, the
        // choices of one test would decide which line is highlighted in the next.
        glbLastItemIdx = 0;
        glbLastItemAction = ACTION_NONE;
        myMap = newArena();
    }

    void TearDown() override
    {
        // TimedPopUpIgnoresKeysUntilItsTimeIsUp leaves its fake clock installed and relies on this
        // line to remove it.
        gfx_setClock(nullptr);
        DialogTest::TearDown();
    }

    // Reads the shared glbChooser, so the result is whatever menu was built last. Call it straight
    // after the build function whose lines are wanted.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < glbChooser->numChoices(); i++)
            out.push_back(glbChooser->getChoiceText(i));
        return out;
    }

    MOB *avatar() const { return myMap->getAvatar(); }

    MAP *myMap = nullptr;
};

// A clock that moves 50 ms at every reading and types a second key once a second has passed.
int theFakeNow = 0;
// Keeps the late key to a single press, because the clock is still read after it has passed 1000.
bool theLateKeyTyped = false;
int lateKeyClock()
{
    // Time advances by being read, so no real waiting takes place. The first reading gives 50 and
    // the twentieth gives 1000, which is when 'b' is typed.
    theFakeNow += 50;
    if (theFakeNow >= 1000 && !theLateKeyTyped) {
        theLateKeyTyped = true;
        pressChar('b');
    }
    return theFakeNow;
}

}  // namespace

TEST_F(InventoryTest, InventoryLinesNameEquippedItems)
{
    buildInventory(avatar());
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), (size_t)avatar()->getInventory().entries());
    // Every line has a letter the inventory gives no other meaning.
    const char *labels = "ACFGHLMNOPRSUVYZ";
    for (int i = 0; i < avatar()->getInventory().entries(); i++) {
        ITEM *item = avatar()->getInventory()(i);
        std::string name = item->getName().buffer();
        std::string label = std::string("[") + labels[i] + "] ";
        EXPECT_EQ(got[i], label + (item->isEquipped() ? name + " (equipped)" : name));
    }
    EXPECT_TRUE(glbChooserActive);

    buildInventory(nullptr);
    EXPECT_EQ(lines(), std::vector<std::string>{"The dead own nothing."});
}

TEST_F(InventoryTest, ActionMenuOffersWhatTheItemAllows)
{
    ACTION_NAMES actions[8];
    ITEM *ingot = ITEM::create(ITEM_INGOT);
    buildAction(ingot, actions, 8);
    EXPECT_EQ(lines(), (std::vector<std::string>{"[Esc] Do nothing", "[X] Examine", "[D] Drop"}));
    EXPECT_EQ(actions[2], ACTION_DROP);
    EXPECT_EQ(glbChooser->getChoice(), 0);

    // The last chosen action is highlighted again where it is offered.
    glbLastItemAction = ACTION_DROP;
    buildAction(ingot, actions, 8);
    EXPECT_EQ(glbChooser->getChoice(), 2);

    ITEM *poison = ITEM::create(ITEM_POISONED);
    buildAction(poison, actions, 8);
    EXPECT_EQ(lines(), (std::vector<std::string>{"[Esc] Do nothing", "[X] Examine"}));
    EXPECT_EQ(glbChooser->getChoice(), 0);

    buildAction(nullptr, actions, 8);
    EXPECT_EQ(lines(), std::vector<std::string>{"Nothing to do with nothing."});
    EXPECT_EQ(actions[0], ACTION_NONE);
    delete ingot;
    delete poison;
}

// The smith puts on armour and takes up a weapon by choice: the menu offers it for what is not
// in use already.
TEST_F(InventoryTest, ActionMenuOffersWearAndWieldForGearNotInUse)
{
    struct CASE
    {
        ITEM_NAMES type;
        bool equipped;
        std::vector<std::string> expected;
    };
    const CASE cases[] = {
        {ITEM_CHAINMAIL, false, {"[Esc] Do nothing", "[X] Examine", "[W] Wear", "[D] Drop"}},
        {ITEM_SWORD, false, {"[Esc] Do nothing", "[X] Examine", "[W] Wield", "[D] Drop"}},
        {ITEM_CLOTHES, true, {"[Esc] Do nothing", "[X] Examine", "[D] Drop"}},
        {ITEM_SMITHHAMMER, true, {"[Esc] Do nothing", "[X] Examine", "[D] Drop"}},
    };
    for (const CASE &c : cases) {
        ACTION_NAMES actions[8];
        ITEM *item = ITEM::create(c.type);
        item->setMaterial(MATERIAL_IRON);
        item->setEquipped(c.equipped);
        buildAction(item, actions, 8);
        EXPECT_EQ(lines(), c.expected) << c.type;
        if (!c.equipped) {
            EXPECT_EQ(actions[2], ACTION_WEAR) << c.type;
        }
        delete item;
    }
}

TEST_F(InventoryTest, ActionMenuNeverOutgrowsItsRoom)
{
    // A sword offers four lines; with room for three only the first three are built, and the
    // entries beyond the room stay untouched.
    const ACTION_NAMES GUARD = (ACTION_NAMES)-7;
    ACTION_NAMES actions[5] = {GUARD, GUARD, GUARD, GUARD, GUARD};
    ITEM *sword = ITEM::create(ITEM_SWORD);
    buildAction(sword, actions, 3);
    EXPECT_EQ(lines(), (std::vector<std::string>{"[Esc] Do nothing", "[X] Examine", "[W] Wield"}));
    EXPECT_EQ(actions[2], ACTION_WEAR);
    EXPECT_EQ(actions[3], GUARD);
    EXPECT_EQ(actions[4], GUARD);

    buildAction(sword, actions, 5);
    EXPECT_EQ(lines().size(), 4u);
    EXPECT_EQ(actions[3], ACTION_DROP);
    EXPECT_EQ(actions[4], GUARD);
    delete sword;
}

TEST_F(InventoryTest, ReopensOnTheLineLastUsed)
{
    ASSERT_GE(avatar()->getInventory().entries(), 3);
    pressDown();
    pressDown();
    pressEnter();   // the third item's action menu
    pressEscape();  // back to the inventory
    pressEscape();  // closed
    inventoryMenu();
    EXPECT_EQ(glbLastItemIdx, 2);
    EXPECT_FALSE(glbChooserActive);
    EXPECT_TRUE(posted().empty());

    pressEscape();
    inventoryMenu();
    EXPECT_EQ(glbChooser->getChoice(), 2);
}

TEST_F(InventoryTest, LetterKeysPostTheirCommandForTheHighlightedItem)
{
    struct CASE
    {
        char key;
        ACTION_NAMES action;
    };
    const CASE cases[] = {
        {'d', ACTION_DROP},  {'B', ACTION_BREAK}, {'e', ACTION_EAT},
        {'Q', ACTION_QUAFF}, {'w', ACTION_WEAR},  {'D', ACTION_DROP},
    };
    for (const CASE &c : cases) {
        posted().clear();
        glbLastItemIdx = 1;
        pressChar(c.key);
        inventoryMenu();
        ASSERT_EQ(posted().size(), 1u) << c.key;
        EXPECT_EQ(posted()[0].myAction, c.action) << c.key;
        EXPECT_EQ(posted()[0].myDX, 1);
    }
}

TEST_F(InventoryTest, AnItemsLetterOpensItsActionMenu)
{
    struct CASE
    {
        char letter;
        int item;  // the item the action menu then drops
    };
    // The highlight stands on the third item; a letter of no item leaves it there.
    const CASE cases[] = {
        {'a', 0}, {'c', 1}, {'F', 2}, {'g', 3}, {'z', 2}, {'j', 3},
    };
    ASSERT_GE(avatar()->getInventory().entries(), 4);
    ASSERT_LT(avatar()->getInventory().entries(), 16);
    for (const CASE &c : cases) {
        posted().clear();
        glbLastItemIdx = 2;
        pressChar(c.letter);
        pressChar('d');
        inventoryMenu();
        ASSERT_EQ(posted().size(), 1u) << c.letter;
        EXPECT_EQ(posted()[0].myAction, ACTION_DROP) << c.letter;
        EXPECT_EQ(posted()[0].myDX, c.item) << c.letter;
    }

    // Sixteen letters; the lines after them are reached with the cursor.
    for (int m = MATERIAL_COPPER; m <= MATERIAL_TITANIUM; m++) {
        for (ITEM_NAMES type : {ITEM_SWORD, ITEM_CHAINMAIL, ITEM_PLATEMAIL}) {
            ITEM *piece = ITEM::create(type);
            piece->setMaterial((MATERIAL_NAMES)m);
            avatar()->addItem(piece);
        }
    }
    ASSERT_GT(avatar()->getInventory().entries(), 17);
    int n = avatar()->getInventory().entries();
    buildInventory(avatar());
    EXPECT_EQ(lines()[15].rfind("[Z] ", 0), 0u) << lines()[15];
    EXPECT_EQ(lines()[n - 1].rfind("[ ] ", 0), 0u) << lines()[n - 1];
}

TEST_F(InventoryTest, ActionMenuEnterPostsAndRemembersTheAction)
{
    glbLastItemIdx = 2;
    pressEnter();
    pressUp();  // from "Do nothing" round to the last line, "Drop"
    pressEnter();
    inventoryMenu();
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myAction, ACTION_DROP);
    EXPECT_EQ(posted()[0].myDX, 2);
    EXPECT_EQ(glbLastItemAction, ACTION_DROP);
}

TEST_F(InventoryTest, UsingAnItemThroughItsActionMenuReopensOnTheItem)
{
    // The second item's action menu ends on a later line ("Drop") than the item's own.
    glbLastItemIdx = 1;
    pressEnter();
    pressUp();
    pressEnter();
    inventoryMenu();
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].myDX, 1);
    // Both menus work with line numbers. Drop lies below "Do nothing" and "Examine", so its line
    // is at least 2, and a remembered index of 1 shows that the action menu's line did not replace
    // the item's.
    EXPECT_EQ(glbLastItemIdx, 1);
    EXPECT_FALSE(glbChooserActive);

    pressEscape();
    inventoryMenu();
    EXPECT_EQ(glbChooser->getChoice(), 1);
}

TEST_F(InventoryTest, ThrowAsksForADirection)
{
    struct CASE
    {
        char key;
        bool throws;
        int dx, dy;
        const char *reported;
    };
    // Directions can be given as digits or as letters. The middle key '5' and a key without a
    // direction both cancel and post nothing.
    const CASE cases[] = {
        {'6', true, 1, 0, "East"},
        {'y', true, -1, -1, "Northwest"},
        {'5', false, 0, 0, "Cancelled."},
        {'q', false, 0, 0, "Cancelled."},
    };
    for (const CASE &c : cases) {
        posted().clear();
        glbMessagePanel->clear();
        pressChar(c.key);
        // The argument is the inventory index. A throw needs myDX and myDY for the direction, so
        // the index travels in myZ.
        EXPECT_EQ(doThrow(3), c.throws) << c.key;
        std::string log = logText();
        EXPECT_NE(log.find("Throw in which direction?"), std::string::npos) << log;
        EXPECT_NE(log.find(c.reported), std::string::npos) << log;
        ASSERT_EQ(posted().size(), c.throws ? 1u : 0u) << c.key;
        if (c.throws) {
            EXPECT_EQ(posted()[0].myAction, ACTION_THROW);
            EXPECT_EQ(posted()[0].myDX, c.dx);
            EXPECT_EQ(posted()[0].myDY, c.dy);
            EXPECT_EQ(posted()[0].myZ, 3);
        }
    }
}

TEST_F(InventoryTest, TimedPopUpIgnoresKeysUntilItsTimeIsUp)
{
    theFakeNow = 0;
    theLateKeyTyped = false;
    gfx_setClock(lateKeyClock);
    // This key is waiting before the pop-up opens and has to be swallowed. The answer must be the
    // 'b' that the clock types at 1000 ms.
    pressChar('a');
    EXPECT_EQ(popupText("Something happened.", 1000), 'b');
    EXPECT_TRUE(theLateKeyTyped);
    EXPECT_FALSE(glbPopUpActive);
    // Back to the normal layout.
    EXPECT_EQ(glbPopUp->getWidth(), 50);
    EXPECT_EQ(glbPopUp->getHeight(), 30);
    EXPECT_EQ(glbPopUp->getY(), 10);

    // With no delay the waiting key counts at once. The fake clock is still installed, but its
    // flag is set, so it types nothing more.
    pressChar('c');
    EXPECT_EQ(popupText("At once.", 0), 'c');
}

namespace
{

// A clock for the pause strip of a timed pop-up: it notes whether the pop-up's bottom row shows
// the strip before and after the pop-up's second, and types a key half a second after it.
struct STRIPWATCH
{
    int now = 0;
    bool shownBefore = false;
    bool shownAfter = false;
    bool typed = false;
} theStrip;

int stripClock()
{
    theStrip.now += 20;
    if (glbPopUpActive) {
        int y = glbPopUp->getY() + glbPopUp->getHeight() - 1;
        bool strip = hasBack(glbPopUp->getX(), y, ATTR_PROGRESS);
        if (theStrip.now < 900)
            theStrip.shownBefore |= strip;
        if (theStrip.now > 1200)
            theStrip.shownAfter |= strip;
    }
    if (theStrip.now > 1500 && !theStrip.typed) {
        theStrip.typed = true;
        pressChar('k');
    }
    return theStrip.now;
}

}  // namespace

TEST_F(InventoryTest, APopUpsPauseStripGoesOnceItTakesKeys)
{
    theStrip = STRIPWATCH();
    gfx_setClock(stripClock);
    EXPECT_EQ(popupText("The forge cools down.", 1000), 'k');
    EXPECT_TRUE(theStrip.shownBefore);
    EXPECT_FALSE(theStrip.shownAfter);
}

namespace
{

// Once the pop-up is on screen and its second is over, the held "l" still repeats; then the
// player lets it go and presses "m".
int theHeldNow = 0;
bool theHeldShown = false;
int theHeldDrops = 0;
int heldKeyClock()
{
    theHeldNow += 20;
    if (!theHeldShown && input_typedAheadDrops() > theHeldDrops) {
        theHeldShown = true;
        theHeldNow = 2000;
        for (int i = 0; i < 3; i++)
            holdLetter('l', true);
        pressChar('m');
    }
    return theHeldNow;
}

}  // namespace

TEST_F(InventoryTest, KeysTypedBeforeAnEnginePopUpAreNoAnswerToIt)
{
    // The smith walks east, holding "l", when the engine's pop-up comes.
    holdLetter('l', false);
    holdLetter('l', true);
    theHeldNow = 0;
    theHeldShown = false;
    theHeldDrops = input_typedAheadDrops();
    gfx_setClock(heldKeyClock);
    BUF text;
    text.strcpy("An adventurer arrives.");
    EXPECT_EQ(popupFromEngine(text), 'm');
    EXPECT_TRUE(theHeldShown);
    EXPECT_FALSE(glbPopUpActive);

    // A pop-up of the player's own takes the key typed ahead.
    gfx_setClock(steppingClock);
    pressChar('n');
    EXPECT_EQ(popupText("Help.", 0), 'n');
    // A new press of a key held before is an answer again.
    holdLetter('l', false);
    EXPECT_EQ(popupText("Help.", 0), 'l');
}

TEST_F(InventoryTest, AQuestionOffersAnAnswerThatTypingReplaces)
{
    struct CASE
    {
        const char *typed;  // before Enter; '\b' is backspace, '\x16' Ctrl-V
        const char *clipboard;
        const char *answer;
    };
    const CASE cases[] = {
        {"", "", "1234"},
        {"77", "", "77"},
        {"\b", "", "123"},
        {"\b5", "", "1235"},
        {"\x16", "20240517\nsecond line", "20240517"},
        {"9\x16", "88", "988"},
        {"\x16", "", "1234"},
    };
    for (const CASE &c : cases) {
        gfx_clearKeyBuf();
        SDL_SetClipboardText(c.clipboard);
        for (const char *k = c.typed; *k; k++) {
            if (*k == '\b') {
                pushEvent(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, nullptr);
            } else if (*k == '\x16') {
                keyEvent(SDL_KEYDOWN, SDLK_v, SDL_SCANCODE_V, false, nullptr, KMOD_LCTRL);
            } else {
                pressChar(*k);
            }
        }
        pressEnter();
        BUF answer = popupQuestion("Which seed?", "1234");
        EXPECT_STREQ(answer.isstring() ? answer.buffer() : "", c.answer) << "typed " << c.typed;
    }
}

TEST_F(InventoryTest, PopUpIsDrawnOnlyWhileActive)
{
    pressChar('z');
    popupText("The smithy is cold.", 0);
    EXPECT_EQ(findRow("The smithy is cold."), -1);

    // Filling the pop-up and raising its flag by hand lets one frame be drawn without popupText
    // waiting for a key.
    glbPopUp->clear();
    glbPopUp->appendText("\nThe smithy is cold.");
    glbPopUpActive = true;
    redrawWorld();
    EXPECT_GE(findRow("The smithy is cold."), 0);
    glbPopUpActive = false;
}

TEST_F(InventoryTest, QuestionAnswersAreBounded)
{
    struct CASE
    {
        std::string typed;
        bool escape;
    };
    // The 60 sevens exceed the limit of 50 characters. The last case shows that Escape hands back
    // the typed text, "12", just as Enter does.
    const CASE cases[] = {
        {"42", false},
        {"", false},
        {std::string(60, '7'), false},
        {"12", true},
    };
    for (const CASE &c : cases) {
        // Drops keys left from the round before, so that each question reads its own text.
        gfx_clearKeyBuf();
        pressText(c.typed.c_str());
        if (c.escape)
            pressEscape();
        else
            pressEnter();
        BUF answer = popupQuestion("How much?");
        // A BUF without a string is turned into "", because a std::string must not be built from a
        // null pointer.
        std::string got = answer.isstring() ? answer.buffer() : "";
        EXPECT_LE(got.size(), 50u);
        // Long input may be cut but not altered, so the answer has to be a prefix of what was
        // typed. Texts under 40 characters must come back whole; where exactly a longer one is
        // cut, up to 50, is left open.
        EXPECT_EQ(got, c.typed.substr(0, got.size()));
        if (c.typed.size() < 40) {
            EXPECT_EQ(got, c.typed);
        }
        EXPECT_FALSE(glbPopUpActive);
        EXPECT_EQ(glbPopUp->getHeight(), 30);
    }
}

TEST_F(InventoryTest, ExamineDescribesWhatTheCursorEndsOn)
{
    MOB *adv = testgame_place(myMap, MOBTYPE_ADVENTURER, 2, 1);
    ASSERT_TRUE(adv);
    myMap->rebuildFOV();
    redrawWorld();
    pressChar('6');
    pressEscape();
    pressChar('x');  // closes the creature's description
    doExamine();
    EXPECT_EQ(glbInvertX, -1);
    EXPECT_EQ(glbInvertY, -1);
    EXPECT_EQ(gfx_getKey(false), 0) << "the description took the last key";
    EXPECT_TRUE(posted().empty());
}

namespace
{

// Every text the info line held, in order, as the frames read the clock.
std::vector<std::string> theInfoTexts;
// Used as a probe: the drawing code reads the clock, and each reading samples the info line.
// Repeats of the same text in a row are stored once. The time stays at 0.
int infoRecordingClock()
{
    const std::string &now = info_get();
    if (theInfoTexts.empty() || theInfoTexts.back() != now)
        theInfoTexts.push_back(now);
    return 0;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int countOf(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

}  // namespace

TEST_F(InventoryTest, ExamineTellsTheInfoLineAndLogsOnlyTheChosenSquare)
{
    MOB *adv = testgame_place(myMap, MOBTYPE_ADVENTURER, 2, 1);
    ASSERT_TRUE(adv);
    myMap->rebuildFOV();
    redrawWorld();
    const std::string advSquare = "You see a floor.  You see an adventurer.";
    EXPECT_EQ(examine_describe(testgame_square(myMap, 2, 1), false), advSquare);
    EXPECT_EQ(examine_describe(testgame_square(myMap, 2, 1), true), "") << "blind";
    EXPECT_EQ(examine_describe(POS(), false), "");

    theInfoTexts.clear();
    gfx_setClock(infoRecordingClock);
    glbMessagePanel->clear();
    // Over the adventurer, one beyond, back again, and choose it; the pop-up of the adventurer
    // closes with x.
    pressText("664");
    pressEnter();
    pressChar('x');
    doExamine();
    gfx_setClock(steppingClock);

    EXPECT_NE(std::find(theInfoTexts.begin(), theInfoTexts.end(), advSquare), theInfoTexts.end());
    EXPECT_NE(std::find(theInfoTexts.begin(), theInfoTexts.end(), "You see a floor."),
              theInfoTexts.end());
    EXPECT_EQ(info_get(), "") << "the line is cleared when examining ends";
    std::string log = logText();
    EXPECT_EQ(countOf(log, "You see a floor."), 1) << log;
    EXPECT_EQ(countOf(log, "You see an adventurer."), 1) << log;
    EXPECT_EQ(gfx_getKey(false), 0);

    // Leaving without Enter logs nothing.
    glbMessagePanel->clear();
    pressChar('6');
    pressEscape();
    pressChar('x');
    doExamine();
    EXPECT_EQ(countOf(logText(), "You see"), 0) << logText();
}

TEST_F(InventoryTest, InfoLineIsDrawnOnTheTopRow)
{
    info_set("You see a wooden table.");
    redrawWorld();
    // The expected text is 23 characters long, which gives the end column.
    EXPECT_EQ(screenRow(INFOLINE_Y, INFOLINE_X, INFOLINE_X + 23), "You see a wooden table.");
    EXPECT_TRUE(hasFore(INFOLINE_X, INFOLINE_Y, ATTR_WHITE));
    info_clear();
}
