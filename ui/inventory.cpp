#include "ui/inventory.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/grammar.h"
#include "support/ptrlist.h"
#include "support/rand.h"
#include "ui/chooser.h"
#include "ui/display.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/infoline.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/msg.h"
#include "ui/panel.h"
#include "ui/travel.h"
#include "ui/worldscreen.h"
#include "world/map.h"
#include "world/tiles.h"

int glbLastItemIdx = 0;
ACTION_NAMES glbLastItemAction = ACTION_NONE;
bool glbPopUpActive = false;

namespace
{

// A timed pop-up's progress strip grows at this many milliseconds a frame.
const int POPUP_PROGRESSMS = 67;
// The engine's pop-ups take no key for this long, so that a key meant for the map does not
// close them unread.
const int POPUP_ENGINEMS = 1000;

// Every loop below redraws, which replaces glbMap; creatures and items of the world drawn
// before are looked up again after each redraw rather than kept.
MOB *currentAvatar()
{
    return glbMap ? glbMap->getAvatar() : nullptr;
}

ITEM *inventoryItem(MOB *avatar, int index)
{
    // An empty inventory still shows one line, "nothing", so choice 0 arrives here with 0 entries
    // and yields null.
    if (!avatar || index < 0 || index >= avatar->getInventory().entries())
        return nullptr;
    return avatar->getInventory()(index);
}

int upper(int key)
{
    return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
}

// The item command posted by a letter key, ACTION_NONE for any other key.
ACTION_NAMES letterAction(int key)
{
    switch (upper(key)) {
    case 'B': return ACTION_BREAK;
    case 'D': return ACTION_DROP;
    case 'E': return ACTION_EAT;
    case 'Q': return ACTION_QUAFF;
    case 'W': return ACTION_WEAR;
    default: return ACTION_NONE;
    }
}

// The letters of the inventory's lines: every letter the inventory gives no other meaning
// (its actions B D E Q W T X, i to close, j and k to move).  Either case picks the line.
const char INVENTORY_LETTERS[] = "acfghlmnoprsuvyz";
const int NUM_INVENTORY_LETTERS = (int)sizeof(INVENTORY_LETTERS) - 1;

// The inventory line a letter picks, -1 for none.
int inventoryLetterLine(int key)
{
    int lower = (key >= 'A' && key <= 'Z') ? key - 'A' + 'a' : key;
    for (int i = 0; i < NUM_INVENTORY_LETTERS; i++)
        if (INVENTORY_LETTERS[i] == lower)
            return i;
    return -1;
}

void postItemCommand(ACTION_NAMES action, int index)
{
    game_postCommand(COMMAND(action, index, 0, 0, 0));
}

void showLongDescription(int index)
{
    ITEM *item = inventoryItem(currentAvatar(), index);
    if (item)
        popupText(item->getLongDescription(), 0);
}

void preparePopUp()
{
    // The text is laid out in a tall panel, rows 1 to 48, which the callers then shrink to what it
    // holds.
    glbPopUp->clear();
    glbPopUp->resize(50, 48);
    glbPopUp->move(15, 1);
    glbPopUp->appendText("\n");
    glbPopUpActive = true;
}

void closePopUp()
{
    // The flag goes down before the redraw, so the frame drawn here no longer shows the pop-up.
    // That redraw also means creature and item pointers taken earlier must not be used after a
    // pop-up.
    glbPopUpActive = false;
    glbPopUp->erase();
    glbPopUp->resize(50, 30);
    glbPopUp->move(15, 10);
    redrawWorld();
}

}  // namespace

void buildInventory(MOB *avatar)
{
    glbChooser->clear();
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    glbChooser->myPrequelAttr = ATTR_WHITE;
    if (!avatar) {
        glbChooser->appendChoice("The dead own nothing.");
    } else if (!avatar->getInventory().entries()) {
        glbChooser->appendChoice("nothing");
    } else {
        // The letters skip those that act on the marked item: say which.
        glbChooser->setPrequel("\nA letter opens its item; the marked one takes\n"
                               "[B]reak [D]rop [E]at [Q]uaff [T]hrow [W]ear e[X]amine\n\n");
        const PTRLIST<ITEM *> &items = avatar->getInventory();
        BUF line;
        for (int i = 0; i < items.entries(); i++) {
            ITEM *item = items(i);
            char label = i < NUM_INVENTORY_LETTERS ? INVENTORY_LETTERS[i] - 'a' + 'A' : ' ';
            line.sprintf("[%c] %s%s", label, item->getName().buffer(),
                         item->isEquipped() ? " (equipped)" : "");
            glbChooser->appendChoice(line);
        }
    }
    glbChooser->setChoice(glbLastItemIdx);
    glbChooserActive = true;
}

void inventoryMenu()
{
    buildInventory(currentAvatar());
    bool throwing = false;
    MENU_LOOP loop;
    loop.myOtherKey = [&](int key) -> int {
        if (key == 'i')
            return MENU_LEAVE;
        int line = inventoryLetterLine(key);
        if (line >= 0 && inventoryItem(currentAvatar(), line)) {
            glbChooser->setChoice(line);
            return line;
        }
        int b = glbChooser->getChoice();
        if (!inventoryItem(currentAvatar(), b))
            return MENU_READON;
        ACTION_NAMES action = letterAction(key);
        if (action != ACTION_NONE) {
            postItemCommand(action, b);
            return MENU_LEAVE;
        }
        if (upper(key) == 'T') {
            throwing = true;
            return MENU_LEAVE;
        }
        if (upper(key) == 'X')
            showLongDescription(b);
        return MENU_READON;
    };
    for (;;) {
        int b = menu_run(loop);
        if (b < 0)
            break;
        glbLastItemIdx = b;
        MOB *avatar = currentAvatar();
        ITEM *item = inventoryItem(avatar, b);
        if (!item)
            break;
        // The action menu replaces the inventory in glbChooser until it returns.
        if (useItem(avatar, item, b)) {
            glbChooserActive = false;
            return;
        }
        buildInventory(currentAvatar());
    }
    glbLastItemIdx = glbChooser->getChoice();
    glbChooserActive = false;
    if (throwing)
        doThrow(glbLastItemIdx);
}

void buildAction(ITEM *item, ACTION_NAMES *actions, int capacity)
{
    glbChooser->clear();
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    glbChooser->myPrequelAttr = ATTR_WHITE;
    int n = 0;
    auto add = [&](const char *text, ACTION_NAMES action) {
        if (n >= capacity)
            return;
        glbChooser->appendChoice(text);
        actions[n++] = action;
    };
    if (!item) {
        add("Nothing to do with nothing.", ACTION_NONE);
    } else {
        // The menu names the item it acts on.
        BUF itemName = item->getName();
        BUF name = gram_capitalize(itemName.buffer());
        BUF prequel;
        prequel.sprintf("\n%s\n\n", name.buffer());
        glbChooser->setPrequel(prequel.buffer());
        add("[Esc] Do nothing", ACTION_NONE);
        add("[X] Examine", ACTION_EXAMINE);
        if (item->isRanged())
            add("[B] Break", ACTION_BREAK);
        if (item->isPotion()) {
            add("[Q] Quaff", ACTION_QUAFF);
            add("[T] Throw", ACTION_THROW);
        }
        if (item->isFood())
            add("[E] Eat", ACTION_EAT);
        if (item->isRing())
            add("[W] Wear", ACTION_WEAR);
        // The smith chooses his own armour and weapon.
        if (item->isArmour() && !item->isEquipped())
            add("[W] Wear", ACTION_WEAR);
        if (item->isMelee() && !item->isEquipped())
            add("[W] Wield", ACTION_WEAR);
        if (!item->hasFlag(ITEMFLAG_INTRINSIC))
            add("[D] Drop", ACTION_DROP);
    }
    int highlight = 0;
    for (int i = 0; i < n; i++) {
        if (actions[i] == glbLastItemAction) {
            highlight = i;
            break;
        }
    }
    glbChooser->setChoice(highlight);
    glbChooserActive = true;
}

// The item is looked up again by index whenever it is examined, since the world it came from may
// have been replaced meanwhile; the avatar likewise.
bool useItem(MOB *, ITEM *item, int index)
{
    ACTION_NAMES actions[8];
    buildAction(item, actions, (int)(sizeof(actions) / sizeof(actions[0])));
    bool result = false;
    MENU_LOOP loop;
    // The letters act at once and leave glbLastItemAction as it was.
    loop.myOtherKey = [&](int key) -> int {
        ACTION_NAMES action = letterAction(key);
        if (action != ACTION_NONE) {
            postItemCommand(action, index);
            result = true;
            return MENU_LEAVE;
        }
        if (upper(key) == 'T') {
            glbChooserActive = false;
            doThrow(index);
            result = true;
            return MENU_LEAVE;
        }
        if (upper(key) == 'X') {
            glbChooserActive = false;
            showLongDescription(index);
            return MENU_LEAVE;
        }
        return MENU_READON;
    };
    int line = menu_run(loop);
    if (line >= 0) {
        ACTION_NAMES action = actions[line];
        glbLastItemAction = action;
        if (action == ACTION_THROW) {
            glbChooserActive = false;
            doThrow(index);
            result = true;
        } else if (action == ACTION_EXAMINE) {
            glbChooserActive = false;
            showLongDescription(index);
        } else if (action != ACTION_NONE) {
            postItemCommand(action, index);
            result = true;
        }
    }
    glbChooserActive = false;
    return result;
}

bool doThrow(int index)
{
    msg_report("Throw in which direction?  ");
    while (!gfx_isWindowClosed()) {
        redrawWorld();
        int key = gfx_getKey(false);
        if (!key)
            continue;
        int dx = 0, dy = 0;
        // The first key that is no direction, or a direction without movement, cancels the throw.
        if (!gfx_cookDir(key, dx, dy, GFX_COOKDIR_ALL) || (dx == 0 && dy == 0))
            break;
        msg_report(rand_dirtoname(dx, dy));
        msg_newturn();
        // A throw carries its direction in the first two arguments and the inventory index in the
        // third, unlike the other item commands, which put the index first.
        game_postCommand(COMMAND(ACTION_THROW, dx, dy, index, 0));
        return true;
    }
    msg_report("Cancelled.  ");
    msg_newturn();
    return false;
}

namespace
{

// A sentence as the formatter builds it for the log, without the blanks it leaves after it.
std::string sentence(BUF text)
{
    std::string s = text.isstring() ? text.buffer() : "";
    // examine_describe puts its own two blanks between sentences, so any left at the end would
    // widen the gap.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

std::string examine_describe(POS pos, bool blind)
{
    if (blind || !pos.valid() || !(pos.flag() & MAPFLAG_FOV))
        return std::string();
    // The sentences the log gets for the square once it is chosen.
    return sentence(pos.describeSquareText(blind));
}

void doExamine()
{
    int vx = glbDisplay->getX(), vy = glbDisplay->getY();
    int vw = glbDisplay->getWidth(), vh = glbDisplay->getHeight();
    glbInvertX = vx + vw / 2;
    glbInvertY = vy + vh / 2;
    MOB *avatar = currentAvatar();
    bool blind = avatar && avatar->lookupItem(ITEM_BLINDED);

    // The square under the cursor is told on the info line as the cursor moves; only the one
    // chosen with Enter goes into the log.
    bool drawn = false;
    bool described = false;
    // "_" travels to the square under the cursor.
    POS travelTo;
    while (!gfx_isWindowClosed()) {
        redrawWorld();
        drawn = true;
        if (!described) {
            described = true;
            info_set(examine_describe(glbDisplay->lookup(glbInvertX, glbInvertY), blind));
            continue;
        }
        int key = gfx_getKey(false);
        if (!key)
            continue;
        int dx = 0, dy = 0;
        if (key == '_') {
            travelTo = glbDisplay->lookup(glbInvertX, glbInvertY);
            break;
        }
        if (key == 10) {
            POS pos = glbDisplay->lookup(glbInvertX, glbInvertY);
            if (pos.valid() && (pos.flag() & MAPFLAG_FOV))
                pos.describeSquare(blind);
            msg_newturn();
            break;
        }
        if (!gfx_cookDir(key, dx, dy, GFX_COOKDIR_ALL) || (dx == 0 && dy == 0))
            break;
        glbInvertX += dx;
        glbInvertY += dy;
        if (glbInvertX < vx)
            glbInvertX = vx;
        if (glbInvertX > vx + vw - 1)
            glbInvertX = vx + vw - 1;
        if (glbInvertY < vy)
            glbInvertY = vy;
        if (glbInvertY > vy + vh - 1)
            glbInvertY = vy + vh - 1;
        described = false;
    }
    info_clear();

    if (travelTo.valid()) {
        glbInvertX = -1;
        glbInvertY = -1;
        travel_toSquare(travelTo);
        return;
    }
    if (drawn) {
        POS pos = glbDisplay->lookup(glbInvertX, glbInvertY);
        if (pos.valid()) {
            MOB *mob = pos.mob();
            ITEM *item = mob ? nullptr : pos.item();
            if (mob)
                popupText(mob->getLongDescription(), 0);
            else if (item)
                popupText(item->getLongDescription(), 0);
        }
    }
    glbInvertX = -1;
    glbInvertY = -1;
}

namespace
{

// The pop-up of popupText; the engine's also drops what was typed before its first frame.
int showPopUp(const char *text, int minMs, bool dropTypedAhead)
{
    int start = gfx_millis();
    preparePopUp();
    // A text read page by page is left with Escape at any "-- MORE --"; a pop-up that must stay
    // up a while is read to its end.
    glbPopUp->setEscapeEndsText(minMs <= 0 && !dropTypedAhead);
    glbPopUp->appendText(text);
    glbPopUp->setEscapeEndsText(false);
    if (glbPopUp->wasTextEnded()) {
        closePopUp();
        return 27;
    }
    glbPopUp->erase();
    glbPopUp->shrinkToFit();

    // The strip grows over the bottom row while the pop-up takes no key, and goes once it does.
    int bottom = glbPopUp->getHeight() - 1;
    int width = glbPopUp->getWidth();
    std::vector<ATTR_NAMES> row;
    for (int x = 0; x < width; x++)
        row.push_back(glbPopUp->getCellAttr(bottom, x));
    bool waiting = minMs > 0;

    int key = 0;
    bool first = true;
    while (!gfx_isWindowClosed()) {
        if (waiting) {
            float f = (float)(gfx_millis() - start) / (float)minMs;
            if (f < 0)
                f = 0;
            if (f >= 1) {
                waiting = false;
                for (int x = 0; x < width; x++)
                    glbPopUp->fillRect(x, bottom, 1, 1, row[x]);
            } else {
                input_frameDueIn(POPUP_PROGRESSMS);
                glbPopUp->fillRect(0, bottom, (int)(width * f + 0.5f), 1, ATTR_PROGRESS);
            }
        }
        redrawWorld();
        if (first && dropTypedAhead)
            input_dropTypedAhead();
        first = false;
        int k = gfx_getInput(false);
        // A click outside the pop-up closes it as Escape does; other mouse input is no key.
        if (k == GFX_KEYMOUSECLICK && !mouse_onPanel(glbPopUp, gfx_mouseX(), gfx_mouseY()))
            k = 27;
        if (!k || (k >= GFX_KEYMOUSEMOVE && k <= GFX_KEYMOUSERIGHTCLICK))
            continue;
        key = k;
        if (minMs <= 0 || gfx_millis() - start >= minMs)
            break;
    }
    closePopUp();
    return key;
}

}  // namespace

int popupText(const char *text, int minMs)
{
    return showPopUp(text, minMs, false);
}

int popupText(BUF text, int minMs)
{
    return popupText(text.buffer(), minMs);
}

int popupFromEngine(BUF text)
{
    return showPopUp(text.buffer(), POPUP_ENGINEMS, true);
}

BUF popupQuestion(const char *question, const char *offered)
{
    preparePopUp();
    glbPopUp->appendText(question);
    glbPopUp->appendText("\n");
    glbPopUp->erase();
    glbPopUp->shrinkToFit();
    int width = glbPopUp->getWidth();
    glbPopUp->resize(width > 52 ? width : 52, glbPopUp->getHeight() + 3);
    redrawWorld();

    char buffer[51];
    std::memset(buffer, 0, sizeof(buffer));
    if (offered)
        std::snprintf(buffer, sizeof(buffer), "%s", offered);
    // Escape calls off a question that offers an answer, rather than taking the answer.
    if (!glbPopUp->editString("\n> ", buffer, 50, ATTR_INVERSE) && offered)
        buffer[0] = 0;
    closePopUp();

    BUF answer;
    answer.strcpy(buffer);
    return answer;
}

BUF popupQuestion(BUF question)
{
    return popupQuestion(question.buffer());
}
