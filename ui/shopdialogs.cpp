/*
 * Builds and runs the menus for shopkeepers, the forge and visiting adventurers, and turns the
 * player's choice into a command for the engine. Builders fill the global chooser together with a
 * list of commands or values, where the entry at a line's index is what that line means; an empty
 * list tells the caller there is nothing to show. runShop() is the entry for a visit: it picks the
 * menu by the visitor's type, asks for a price where one is needed and posts the result. Nothing
 * here changes the game directly, so purchases and forge jobs take effect only through posted
 * commands.
 */
#include "ui/shopdialogs.h"

#include <climits>
#include <cstdint>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/grammar.h"
#include "support/number.h"
#include "support/rand.h"
#include "support/text.h"
#include "ui/chooser.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/inventory.h"
#include "ui/statusline.h"
#include "ui/worldscreen.h"
#include "world/map.h"

namespace
{

// The command behind declining lines. Callers test for ACTION_NONE and post nothing when they find
// it.
const COMMAND NO_COMMAND(ACTION_NONE, 0, 0, 0, 0);

// The letter index of lettered menus stops before z, which the adventurer menus keep for
// their declining line; later lines are reached with the cursor.
const int LAST_LETTER = 'y' - 'a';

// Gives null when there is no map, no avatar, or an avatar with no health left. The builders check
// it after clearing their lists, so in each of these cases the caller gets an empty menu.
MOB *livingAvatar()
{
    if (!glbMap)
        return nullptr;
    MOB *avatar = glbMap->getAvatar();
    if (!avatar || avatar->getHP() <= 0)
        return nullptr;
    return avatar;
}

// Clears the chooser and both lists together. They are matched by position, so a leftover entry in
// one would make a line run another line's command.
void startMenu(PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    glbChooser->clear();
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    commands.clear();
    keys.clear();
}

// Highlights the last line, which in these menus is the one that declines. Needs at least one
// choice to have been added; builders that want another starting line must set it after this call.
void finishMenu()
{
    glbChooser->setChoice(glbChooser->numChoices() - 1);
    glbChooserActive = true;
}

void setWrappedPrequel(ATTR_NAMES attr, BUF text)
{
    glbChooser->myPrequelAttr = attr;
    BUF wrapped = text.wordwrap(50);
    glbChooser->setPrequel(wrapped.buffer());
}

void setWrappedPrequel(ATTR_NAMES attr, const char *text)
{
    BUF buf;
    buf.reference(text);
    setWrappedPrequel(attr, buf);
}

const char *plural(int n)
{
    return n == 1 ? "" : "s";
}

BUF capitalized(const char *text)
{
    return gram_capitalize(text);
}

// A lettered line: "[A] ..." with hot key a while letters last, "[ ] ..." without one after.
void appendLettered(int &letter, const BUF &text, const COMMAND &cmd, int fill,
                    PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    BUF line;
    // LAST_LETTER is 24, the index of y. Once letter passes it the line gets no hot key, and
    // letter is left alone so that later lines do the same.
    if (letter <= LAST_LETTER) {
        line.sprintf("[%c] %s", 'A' + letter, text.buffer());
        keys.append('a' + letter);
        letter = shop_nextLetter(letter);
    } else {
        line.sprintf("[ ] %s", text.buffer());
        // A line without a letter still gets an entry, so later keys do not slide onto the wrong
        // lines.
        keys.append(0);
    }
    glbChooser->appendChoice(line, fill);
    commands.append(cmd);
}

void appendLettered(int &letter, const char *text, const COMMAND &cmd, int fill,
                    PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    BUF buf;
    buf.reference(text);
    appendLettered(letter, buf, cmd, fill, commands, keys);
}

void appendLine(const char *text, const COMMAND &cmd, PTRLIST<COMMAND> &commands)
{
    glbChooser->appendChoice(text);
    commands.append(cmd);
}

// The service travels in the command's myDX. What the others hold depends on the service: a repair
// has the price in myDY and an inventory index in myZ, while a sale to an adventurer has the
// adventurer's id and the item's id there.
COMMAND shopCommand(SHOP_NAMES service, int dy, int z, int w)
{
    return COMMAND(ACTION_SHOP, service, dy, z, w);
}

// The world turns from now that a forge job of `ticks` takes, counted as the status line and
// the turn counter count them: the forge works only in upkeep turns, so a job's ticks are
// fewer than the turns the smith waits for it.
int jobTurns(int ticks)
{
    // Without a map there is no current turn to count from, so the bare tick count is returned.
    return glbMap ? status_turnsUntilDone(glbMap->getPublishedTurn(), ticks) : ticks;
}

// Decides by the item definition alone, so it also works for things not made yet, as the forge
// menu needs.
bool isMeleeType(ITEM_NAMES type)
{
    return glb_itemdefs[type].killspeed != 0;
}

// The keeper's greeting from the text database, wrapped to the menu's width.
void keeperPrequel(MOB_NAMES keeper, const char *name)
{
    setWrappedPrequel((ATTR_NAMES)glb_mobdefs[keeper].attr, text_lookup("shop", name));
}

// Offers arrows first, then a repair for each broken ranged item carried.
void buildFletcher(MOB *avatar, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    keeperPrequel(MOBTYPE_FLETCHER, "fletcher");
    int letter = 0;
    appendLettered(letter, "6 gold - A dozen arrows", shopCommand(SHOP_BUYITEM, 6, ITEM_ARROW, 0),
                   0, commands, keys);
    const PTRLIST<ITEM *> &items = avatar->getInventory();
    BUF line;
    for (int i = 0; i < items.entries(); i++) {
        ITEM *item = items(i);
        if (!item->isRanged() || !item->isBroken())
            continue;
        int price = item->defn().repairprice;
        line.sprintf("%d gold - Repair %s", price, item->getName().buffer());
        // The command carries i, the item's place in the inventory, not its line in the menu:
        // skipped items make the two differ.
        appendLettered(letter, line, shopCommand(SHOP_REPAIR, price, i, 0), 0, commands, keys);
    }
}

void buildElder(MOB *avatar, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    keeperPrequel(MOBTYPE_ELDER, "elder");
    int letter = 0;
    static const char *const questions[NUM_GOSSIPS] = {
        "Tell me of the cave?", "Tell me of the isle?", "Tell me of equipment?"};
    for (int topic = 0; topic < NUM_GOSSIPS; topic++)
        appendLettered(letter, questions[topic], shopCommand(SHOP_GOSSIP, 0, topic, 0), 0, commands,
                       keys);
    const PTRLIST<ITEM *> &items = avatar->getInventory();
    BUF line;
    for (int i = 0; i < items.entries(); i++) {
        ITEM *item = items(i);
        // Items whose kind is already known need no identifying. Of the rest only potions and
        // rings are offered, at 10 and 20 gold; other items are passed over.
        if (item->isMagicClassKnown())
            continue;
        int price;
        if (item->isPotion())
            price = 10;
        else if (item->isRing())
            price = 20;
        else
            continue;
        line.sprintf("%d gold - Identify %s", price, item->getName().buffer());
        appendLettered(letter, line, shopCommand(SHOP_IDENTIFY, price, i, 0), 0, commands, keys);
    }
}

// Cures are listed only for afflictions the avatar has, and recovery only when health is missing.
// The free rest is always there, so the menu has a service even for a healthy visitor.
void buildHealer(MOB *avatar, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    keeperPrequel(MOBTYPE_HEALER, "healer");
    int letter = 0;
    BUF line;
    if (avatar->hasItem(ITEM_POISONED)) {
        line.sprintf("%d gold - Cure poison", 10);
        appendLettered(letter, line, shopCommand(SHOP_CURE, 10, ITEM_POISONED, 0), 0, commands,
                       keys);
    }
    if (avatar->hasItem(ITEM_BLINDED)) {
        line.sprintf("%d gold - Cure blindness", 20);
        appendLettered(letter, line, shopCommand(SHOP_CURE, 20, ITEM_BLINDED, 0), 0, commands,
                       keys);
    }
    // Recovery costs one gold for each point healed, so d serves as both price and amount. Halves
    // round down and zero offers are left out: 7 missing points give lines for 7, 3 and 1, while 1
    // missing point gives only the full recovery.
    int d = avatar->getMaxHP() - avatar->getHP();
    if (d != 0) {
        line.sprintf("%d gold - Full recovery", d);
        appendLettered(letter, line, shopCommand(SHOP_REST, d, d, 0), 0, commands, keys);
        int half = d / 2;
        if (half) {
            line.sprintf("%d gold - Half recovery", half);
            appendLettered(letter, line, shopCommand(SHOP_REST, half, half, 0), 0, commands, keys);
        }
        int quarter = half / 2;
        if (quarter) {
            line.sprintf("%d gold - Quarter recovery", quarter);
            appendLettered(letter, line, shopCommand(SHOP_REST, quarter, quarter, 0), 0, commands,
                           keys);
        }
    }
    appendLettered(letter, "0 gold - A few moments peace and quiet",
                   shopCommand(SHOP_REST, 0, 0, 0), 0, commands, keys);
}

void buildSmith(MOB *avatar, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    keeperPrequel(MOBTYPE_SMITH, "smith");
    int letter = 0;
    const PTRLIST<ITEM *> &items = avatar->getInventory();
    BUF line;
    for (int i = 0; i < items.entries(); i++) {
        ITEM *item = items(i);
        // Only broken weapons and armour are listed; ranged items are the fletcher's. With nothing
        // broken, the menu holds just its declining line.
        if (!(item->isMelee() || item->isArmour()) || !item->isBroken())
            continue;
        int price = item->defn().repairprice;
        line.sprintf("%d gold - Repair %s", price, item->getName().buffer());
        appendLettered(letter, line, shopCommand(SHOP_REPAIR, price, i, 0), 0, commands, keys);
    }
}

void buildMerchant(MOB *avatar, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    // The menu stays open while the smith buys: the gold he has left heads it.
    int gold = avatar->getGold();
    BUF greeting = text_lookup("shop", "merchant");
    BUF prequel;
    prequel.sprintf("%s\n\nYou have %d gold.\n", greeting.isstring() ? greeting.buffer() : "",
                    gold);
    setWrappedPrequel((ATTR_NAMES)glb_mobdefs[MOBTYPE_MERCHANT].attr, prequel);
    int letter = 0;
    BUF text;
    for (int m = MATERIAL_COPPER; m <= MATERIAL_TITANIUM; m++) {
        int p = glb_materialdefs[m].ingotprice;
        // How many is asked when the line is chosen.
        text.sprintf("%s ingots - %d gold each", capitalized(glb_materialdefs[m].name).buffer(), p);
        // The line and its command are added whether or not the gold is enough for one ingot; only
        // the fill value passed to the chooser differs.
        appendLettered(letter, text, shopCommand(SHOP_BUYINGOTS, p, m, 0), gold < p ? 100 : 0,
                       commands, keys);
    }
    // A forge is offered only while the map still has a solid wall tile to be found.
    if (glbMap->getRandomTile(TILE_SOLIDWALL).valid()) {
        int forges = glbMap->getMobCount(MOBTYPE_FORGE);
        // The price doubles with each forge standing: 10 gold with none, 20 with one, 80 with
        // three. From 20 forges on it is pinned to INT_MAX, well before the shift could overflow
        // an int.
        int price = forges < 20 ? 10 << forges : INT_MAX;
        text.sprintf("A new forge - %d gold", price);
        appendLettered(letter, text, shopCommand(SHOP_BUYFORGE, price, 0, 0),
                       gold < price ? 100 : 0, commands, keys);
    }
}

// The adventurer's greeting over its head and as the menu's prequel.
void adventurerPrequel(MOB *adv, const char *const *lines)
{
    // The list must end in a null pointer. The line is drawn once and kept, so the shout and the
    // menu quote the same words.
    const char *said = rand_string((const char **)lines);
    adv->doShout(said);
    BUF text;
    text.sprintf("\n%s approaches you, saying: \"%s\"\n\n%s\n", adv->getName().buffer(), said,
                 describeAdventurer(adv).buffer());
    setWrappedPrequel((ATTR_NAMES)glb_mobdefs[MOBTYPE_ADVENTURER].attr, text);
}

// Reads the answer to a price question: a whole number above 0 at its start is the price (words
// after it do not matter, and a number beyond every purse is the most a purse could hold); a
// blank answer calls the deal off (0); anything else is no price (-1).
int readPrice(const char *text)
{
    // Leading spaces are skipped first, so an answer of spaces alone counts as blank and calls the
    // deal off, while "  250 gold" reads as 250.
    while (*text == ' ')
        text++;
    if (!*text)
        return 0;
    int64_t value = 0;
    size_t used = 0;
    NUMBER_NAMES read = num_readprefix(text, 1, INT_MAX, value, used);
    if (read == NUMBER_TOOLARGE)
        return INT_MAX;
    return read == NUMBER_OK ? (int)value : -1;
}

// Asks until the answer is a price or nothing; an answer that is no price is told so and the
// question asked again.
void askPrice(COMMAND &cmd, BUF question)
{
    // Each retry is put together from the untouched question, so complaints about earlier answers
    // do not pile up in the prompt.
    BUF asked = question;
    for (;;) {
        BUF answer = popupQuestion(asked);
        const char *text = answer.isstring() ? answer.buffer() : "";
        int price = readPrice(text);
        if (price > 0) {
            cmd.myW = price;
            return;
        }
        if (price == 0 || gfx_isWindowClosed()) {
            // Calling the deal off, or closing the window on an answer that is no price, turns the
            // command into one that runShop() will not post.
            cmd.myAction = ACTION_NONE;
            return;
        }
        asked.sprintf("\"%s\" is not a price.  Answer with a number of gold coins, or with "
                      "nothing to call the deal off.\n\n%s",
                      text, question.buffer());
    }
}

// Steps through action, material and item. Declining an item goes back to the materials, and
// declining a material goes back to the action menu; only declining there leaves without a job. A
// posted command ends the visit. The forge is passed by id rather than by pointer, because the
// world can change while a menu waits.
void runForge(int id)
{
    PTRLIST<COMMAND> commands;
    PTRLIST<int> keys;
    bool opened = true;
    for (;;) {
        // True only for the first menu, so keys typed before the visit are dropped once, and keys
        // typed ahead between the later menus still count.
        SHOP_NAMES action = chooseForgeAction(opened);
        opened = false;
        if (action == SHOP_NONE || gfx_isWindowClosed())
            return;
        if (action == SHOP_FORGE) {
            for (;;) {
                MATERIAL_NAMES material = chooseForgeMaterial();
                if (material == MATERIAL_BASE || gfx_isWindowClosed())
                    break;
                // Looked up afresh after the material menu: the map or the forge may be gone by
                // then, and the visit ends if so.
                MOB *forge = glbMap ? glbMap->findMob(id) : nullptr;
                if (!forge)
                    return;
                buildForgeMenu(forge, commands, keys, material);
                COMMAND cmd = runMenuSelection(commands, NO_COMMAND, keys);
                if (cmd.myAction != ACTION_NONE) {
                    game_postCommand(cmd);
                    return;
                }
            }
        } else if (action == SHOP_SMELT) {
            MOB *forge = glbMap ? glbMap->findMob(id) : nullptr;
            if (!forge)
                return;
            buildSmeltMenu(forge, commands, keys);
            COMMAND cmd = runMenuSelection(commands, NO_COMMAND, keys);
            if (cmd.myAction != ACTION_NONE) {
                game_postCommand(cmd);
                return;
            }
        }
    }
}

// The engine opened the visit: what was typed before its menu was on screen is no answer.
MENU_LOOP visitLoop()
{
    MENU_LOOP loop;
    loop.myDropTypedAhead = true;
    return loop;
}

// How many ingots of the material, at `price` gold each, the smith buys: 1 is offered, and at
// most what his gold pays for is taken.  0 when he calls it off.
int askIngotCount(MATERIAL_NAMES material, int price, int gold)
{
    // The division rounds down: 55 gold at 10 each pays for 5. A price of zero gives 0 rather than
    // dividing by it.
    int most = price > 0 ? gold / price : 0;
    BUF question, asked;
    question.sprintf("How many %s ingots will you buy?\n%d gold each: your %d gold pays for %d.  "
                     "Enter takes the number shown.\n",
                     glb_materialdefs[material].name, price, gold, most);
    asked = question;
    for (;;) {
        // The field starts out holding "1", so Enter alone buys one ingot.
        BUF answer = popupQuestion(asked.buffer(), "1");
        const char *text = answer.isstring() ? answer.buffer() : "";
        while (*text == ' ')
            text++;
        if (!*text || gfx_isWindowClosed())
            return 0;
        int64_t count = 0;
        size_t used = 0;
        // The range starts at 0, so typing 0 is accepted and buys none. With 55 gold at 10 each, 6
        // is above the upper bound and gets the answer about gold rather than the one about not
        // being a number.
        NUMBER_NAMES read = num_readprefix(text, 0, most, count, used);
        if (read == NUMBER_OK)
            return (int)count;
        asked.sprintf("\"%s\" is %s.  Answer with a number from 1 to %d, or with nothing to buy "
                      "none.\n\n%s",
                      text,
                      read == NUMBER_TOOLARGE ? "more than your gold pays for"
                                              : "not a number of ingots",
                      most, question.buffer());
    }
}

// The merchant's visit: his menu stays open, following the world as the purchases change it,
// until the smith leaves it.  Every purchase is an ordinary one; ingots are bought one at a
// time, as many purchases as the smith asked for.
void runMerchant(int id)
{
    PTRLIST<COMMAND> commands;
    PTRLIST<int> keys;
    buildShopMenu(MOBTYPE_MERCHANT, commands, keys);
    MENU_LOOP loop = visitLoop();
    loop.myHotKeys = &keys;
    // Rebuilds the menu each frame, so prices and remaining gold follow the purchases. The lists
    // are captured by reference, so the line chosen later is looked up in the latest version. The
    // callback gives false once the merchant is gone or the rebuilt menu is empty.
    loop.myEachFrame = [&]() {
        if (!glbMap || !glbMap->findMob(id))
            return false;
        // Saved across the rebuild because buildShopMenu() puts the highlight back on the first
        // line.
        int highlight = glbChooser->getChoice();
        buildShopMenu(MOBTYPE_MERCHANT, commands, keys);
        glbChooser->setChoice(highlight);
        return commands.entries() > 0;
    };
    while (commands.entries()) {
        int line = menu_run(loop);
        // Only keys from before the visit are dropped; once the menu has been seen, quick typing
        // between purchases is meant.
        loop.myDropTypedAhead = false;
        // The list may have been rebuilt since the line was drawn, even emptied, so the index is
        // checked before it is used.
        if (line < 0 || line >= commands.entries() || commands(line).myAction == ACTION_NONE)
            break;
        COMMAND cmd = commands(line);
        int count = 1;
        MOB *avatar = livingAvatar();
        // The count is asked only when the gold pays for at least one ingot. Otherwise count stays
        // 1 and the command is posted as it stands. An answer of 0 posts nothing and the menu
        // opens again.
        if (cmd.myDX == SHOP_BUYINGOTS && avatar && avatar->getGold() >= cmd.myDY)
            count = askIngotCount((MATERIAL_NAMES)cmd.myZ, cmd.myDY, avatar->getGold());
        for (int i = 0; i < count; i++)
            game_postCommand(cmd);
    }
    // The builders switch the chooser on, so it has to be switched off here when the visit ends,
    // whichever way the loop was left.
    glbChooserActive = false;
}

}  // namespace

// Jumps from h (7) to l (11), so i, j and k are never given out. The letters run a to h and then l
// to y, which makes 22 lettered lines before the hot keys end.
int shop_nextLetter(int idx)
{
    return idx == 7 ? 11 : idx + 1;
}

// True puts a before b. Broken items come ahead of whole ones; within the same state, plain
// weapons go from weakest to strongest, weapons precede armour, and armour rises by its armour
// value.
bool ITEMPTR_QUALITYSORT(ITEM *a, ITEM *b)
{
    if (a->isBroken() != b->isBroken())
        return a->isBroken();
    if (a->isMelee()) {
        if (b->isMelee() && !b->isArmour())
            return a->getKillSpeed() < b->getKillSpeed();
        return true;
    }
    if (!a->isArmour())
        return a->getUID() < b->getUID();
    if (b->isMelee())
        return false;
    if (b->isArmour())
        return a->getAC() < b->getAC();
    return true;
}

// Leaves the command list empty when there is no living avatar or the keeper has no menu here;
// callers take that as nothing to open. runMerchant() calls this every frame, so it must rebuild
// everything from the current world and keep nothing from the last call.
void buildShopMenu(MOB_NAMES keeper, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    startMenu(commands, keys);
    MOB *avatar = livingAvatar();
    if (!avatar)
        return;
    switch (keeper) {
    case MOBTYPE_FLETCHER: buildFletcher(avatar, commands, keys); break;
    case MOBTYPE_ELDER: buildElder(avatar, commands, keys); break;
    case MOBTYPE_HEALER: buildHealer(avatar, commands, keys); break;
    case MOBTYPE_SMITH: buildSmith(avatar, commands, keys); break;
    case MOBTYPE_MERCHANT: buildMerchant(avatar, commands, keys); break;
    default: return;
    }
    // This line adds a command but no key, so the key list ends one entry short of the menu. It
    // comes last to leave the positions before it matched.
    appendLine("[Esc] No thank you.", NO_COMMAND, commands);
    finishMenu();
    // A visit opens on the first service, so that Enter does not leave at once.
    glbChooser->setChoice(0);
}

// The three lines and their values are added in the same order, since the choice comes back as a
// position. The cancel line has a value but no hot key.
void buildForgeActionMenu(PTRLIST<SHOP_NAMES> &values, PTRLIST<int> &keys)
{
    glbChooser->clear();
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    values.clear();
    keys.clear();
    setWrappedPrequel(ATTR_FIRE, "\nWhat shall you do at the forge?\n\n");
    glbChooser->appendChoice("[M] Melt Item into Ingots");
    values.append(SHOP_SMELT);
    keys.append('m');
    glbChooser->appendChoice("[C] Craft Item from Ingots");
    values.append(SHOP_FORGE);
    keys.append('c');
    glbChooser->appendChoice("[Esc] Cancel");
    values.append(SHOP_NONE);
    finishMenu();
    // A walk into the forge is meant to work it: Enter crafts rather than walks away.
    glbChooser->setChoice(1);
}

// Returns the value behind the chosen line, with SHOP_NONE as the fallback. visitOpens decides
// whether keys typed before the menu appeared are dropped.
SHOP_NAMES chooseForgeAction(bool visitOpens)
{
    PTRLIST<SHOP_NAMES> values;
    PTRLIST<int> keys;
    buildForgeActionMenu(values, keys);
    return runMenuSelection(values, SHOP_NONE, keys, visitOpens ? visitLoop() : MENU_LOOP());
}

// Lists every metal from copper to titanium, even those the smith has none of, so a metal's line
// is its distance from copper. Without a living avatar the value list stays empty.
void buildMaterialMenu(PTRLIST<MATERIAL_NAMES> &values, PTRLIST<int> &keys)
{
    glbChooser->clear();
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    values.clear();
    keys.clear();
    MOB *avatar = livingAvatar();
    if (!avatar)
        return;
    setWrappedPrequel(ATTR_FIRE, "\nWhat material will you use?\n\n");
    BUF line;
    // Holds a line number, not a material: if copper is missing and the next metal is in stock, it
    // becomes 1. It stays -1 when there are no ingots at all, and the highlight then remains on
    // Cancel, where finishMenu() put it.
    int first = -1;
    for (int m = MATERIAL_COPPER; m <= MATERIAL_TITANIUM; m++) {
        const char *name = glb_materialdefs[m].name;
        BUF cap = capitalized(name);
        int n = avatar->getIngots((MATERIAL_NAMES)m);
        if (n > 0 && first < 0)
            first = m - MATERIAL_COPPER;
        line.sprintf("[%c] %s (%d ingot%s)", cap.buffer()[0], cap.buffer(), n, plural(n));
        glbChooser->appendChoice(line);
        values.append((MATERIAL_NAMES)m);
        // The hot key is the first letter of the name as the table spells it, while the label
        // shows the capitalized one.
        keys.append((unsigned char)name[0]);
    }
    glbChooser->appendChoice("[Esc] Cancel");
    values.append(MATERIAL_BASE);
    finishMenu();
    // The menu opens on the first metal the smith has ingots of.
    if (first >= 0)
        glbChooser->setChoice(first);
}

// MATERIAL_BASE doubles as the cancelled answer, which runForge() tests for to go back a step.
MATERIAL_NAMES chooseForgeMaterial()
{
    PTRLIST<MATERIAL_NAMES> values;
    PTRLIST<int> keys;
    buildMaterialMenu(values, keys);
    return runMenuSelection(values, MATERIAL_BASE, keys);
}

// Lists what can be made from one metal, with strength, cost and waiting time worked out for that
// metal. It needs both a living avatar and a forge, or the command list stays empty.
void buildForgeMenu(MOB *forge, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys,
                    MATERIAL_NAMES material)
{
    startMenu(commands, keys);
    MOB *avatar = livingAvatar();
    if (!avatar || !forge)
        return;
    int have = avatar->getIngots(material);
    const char *metal = glb_materialdefs[material].name;
    BUF text;
    text.sprintf("\nWhat do you wish to make?\n\nYou have %d %s ingot%s.\n\n", have, metal,
                 plural(have));
    setWrappedPrequel(ATTR_FIRE, text);

    BUF metalName = capitalized(metal);
    int letter = 0;
    for (int t = 0; t < NUM_ITEMS; t++) {
        ITEM_NAMES type = (ITEM_NAMES)t;
        // An ingot cost of zero marks an item that cannot be crafted, so it gets no line.
        int cost = glb_itemdefs[type].ingots;
        if (!cost)
            continue;
        bool melee = isMeleeType(type);
        // Weapons are rated by kill speed and everything else by armour value; the same test picks
        // the word shown after the number.
        int strength = melee ? ITEM::getKillSpeed(type, material) : ITEM::getAC(type, material);
        // "Iron chainmail", "Iron full plate": the metal starts the line, the item follows.
        text.sprintf("%s %s (%d %s, %d ingot%s, %d turns)", metalName.buffer(),
                     glb_itemdefs[type].name, strength, melee ? "power" : "armour", cost,
                     plural(cost), jobTurns(ITEM::getCraftTime(type, material)));
        // The command names the forge by id, then the item type and the metal, so it does not
        // depend on the order of the menu. Items the smith lacks ingots for are still listed, with
        // a different fill.
        appendLettered(letter, text, shopCommand(SHOP_FORGE, forge->getUID(), type, material),
                       have < cost ? 100 : 0, commands, keys);
    }
    appendLine("[Esc] Make nothing", NO_COMMAND, commands);
    finishMenu();
}

void buildSmeltMenu(MOB *forge, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    startMenu(commands, keys);
    MOB *avatar = livingAvatar();
    if (!avatar || !forge)
        return;
    setWrappedPrequel(ATTR_FIRE, "\nWhat do you wish to melt down?\n\n");
    // A copy of the list, because sorting must not reorder the avatar's own inventory, whose
    // positions the repair and identify commands use. Smelting names its item by id, so the sorted
    // order does no harm.
    PTRLIST<ITEM *> items = avatar->getInventory();
    items.stableSort(ITEMPTR_QUALITYSORT);
    int letter = 0;
    BUF text;
    for (int i = 0; i < items.entries(); i++) {
        ITEM *item = items(i);
        // Worn or wielded items cannot be melted from here, and things without a metal, or already
        // ingots, have nothing to give.
        if (item->isEquipped() || item->getMaterial() == MATERIAL_BASE ||
            item->getDefinition() == ITEM_INGOT)
            continue;
        int cost = item->defn().ingots;
        // Melting is shown as taking a quarter of the crafting time, rounded down to whole ticks
        // before it is converted to turns: 10 ticks become 2. A star marks broken items, which the
        // sort has put at the top.
        text.sprintf("%sMelt %s into %d ingot%s (%d turns)", item->isBroken() ? "* " : "",
                     item->getSingleName().buffer(), cost, plural(cost),
                     jobTurns(ITEM::getCraftTime(item->getDefinition(), item->getMaterial()) / 4));
        appendLettered(letter, text, shopCommand(SHOP_SMELT, forge->getUID(), item->getUID(), 0), 0,
                       commands, keys);
    }
    appendLine("[Esc] Cancel", NO_COMMAND, commands);
    finishMenu();
}

BUF describeAdventurer(MOB *adv)
{
    ITEM *weapon = adv->lookupWeapon();
    ITEM *armour = adv->lookupArmour();
    BUF text;
    text.sprintf("You examine %s:\n\nHealth: %d / %d\nGold:   %d\nKills:  %d\n"
                 "Weapon: %s (%d power)\nArmour: %s (%d armour)\n",
                 adv->getName().buffer(), adv->getHP(), adv->getMaxHP(), adv->getGold(),
                 adv->getKills(), weapon ? weapon->getName().buffer() : "none",
                 weapon ? weapon->getKillSpeed() : 0, armour ? armour->getName().buffer() : "none",
                 armour ? armour->getAC() : 100);
    return text;
}

// Here the adventurer buys and the smith sells. Only spare items the adventurer would prefer to
// its own gear are offered, so the list can hold nothing but the declining line.
void buildAdventurerBuyMenu(MOB *adv, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    startMenu(commands, keys);
    MOB *avatar = livingAvatar();
    if (!avatar || !adv)
        return;
    // The greetings an adventurer may open with.  The list's name, "vendor buy", is never said.
    static const char *const lines[] = {"I am in need of fine weapons and armour!",
                                        "What exciting metal products do you have in stock?",
                                        "May I see your wares?", nullptr};
    adventurerPrequel(adv, lines);

    ITEM *armour = adv->lookupArmour();
    ITEM *weapon = adv->lookupWeapon();
    PTRLIST<ITEM *> candidates;
    const PTRLIST<ITEM *> &items = avatar->getInventory();
    for (int i = 0; i < items.entries(); i++) {
        ITEM *item = items(i);
        if (item->isEquipped())
            continue;
        // The comparison hands back whichever item is preferred, so getting the candidate back
        // means it beats what the adventurer has now. An item that is both armour and weapon needs
        // to win only one of the two.
        bool better = (item->isArmour() && MOB::aiLikeMoreArmour(armour, item) == item) ||
                      (item->isMelee() && MOB::aiLikeMoreWeapon(weapon, item) == item);
        if (better)
            candidates.append(item);
    }
    candidates.stableSort(ITEMPTR_QUALITYSORT);

    int letter = 0;
    BUF text;
    for (int i = 0; i < candidates.entries(); i++) {
        ITEM *item = candidates(i);
        bool melee = isMeleeType(item->getDefinition());
        text.sprintf("Sell %s (%d %s)", item->getSingleName().buffer(),
                     melee ? item->getKillSpeed() : item->getAC(), melee ? "power" : "armour");
        appendLettered(letter, text,
                       shopCommand(SHOP_SELLTOADVENTURER, adv->getUID(), item->getUID(), 0), 0,
                       commands, keys);
    }
    glbChooser->appendChoice("[Z] I have nothing to offer you.");
    // Declining is a command of its own, unlike in the keepers' menus: it carries the adventurer's
    // id, so the engine learns that this visit is over.
    commands.append(shopCommand(SHOP_DONE, adv->getUID(), 0, 0));
    keys.append('z');
    finishMenu();
}

// The reverse trade: the goods come from the adventurer's inventory, and the item ids in the
// commands belong there. Its gold and whatever it has equipped are not for sale.
void buildAdventurerSellMenu(MOB *adv, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys)
{
    startMenu(commands, keys);
    MOB *avatar = livingAvatar();
    if (!avatar || !adv)
        return;
    // The greetings an adventurer may open with.  The list's name, "vendor sell", is never said.
    static const char *const lines[] = {
        "I have wrested these items from beings most foul, I expect a good price!",
        "Perhaps these items will be of more use to you?", "What can I get for these?", nullptr};
    adventurerPrequel(adv, lines);

    int letter = 0;
    BUF text;
    const PTRLIST<ITEM *> &items = adv->getInventory();
    for (int i = 0; i < items.entries(); i++) {
        ITEM *item = items(i);
        if (item->getDefinition() == ITEM_GOLD || item->isEquipped())
            continue;
        text.sprintf("Buy %s", item->getName().buffer());
        appendLettered(letter, text,
                       shopCommand(SHOP_BUYFROMADVENTURER, adv->getUID(), item->getUID(), 0), 0,
                       commands, keys);
    }
    glbChooser->appendChoice("[Z] You have nothing of interest to me.");
    commands.append(shopCommand(SHOP_DONE, adv->getUID(), 0, 0));
    keys.append('z');
    finishMenu();
}

// Finds both sides of the sale again by id, because the world may have moved on while the menu was
// open. If either is gone the command is cancelled. Otherwise askPrice() writes the price into it
// or calls it off.
void queryOfferPrice(COMMAND &cmd)
{
    MOB *avatar = livingAvatar();
    // A living avatar implies a map, so testing the avatar also guards the use of glbMap.
    MOB *adv = avatar ? glbMap->findMob(cmd.myDY) : nullptr;
    ITEM *item = avatar ? avatar->getItemFromId(cmd.myZ) : nullptr;
    if (!adv || !item) {
        cmd.myAction = ACTION_NONE;
        return;
    }
    BUF question;
    question.sprintf("You notice %s has %d gold.\nHow much will you demand for %s?\n",
                     adv->getName().buffer(), adv->getGold(), item->getSingleName().buffer());
    askPrice(cmd, question);
}

void queryPurchasePrice(COMMAND &cmd)
{
    MOB *avatar = livingAvatar();
    MOB *adv = avatar ? glbMap->findMob(cmd.myDY) : nullptr;
    // Here the item is looked up on the adventurer, who is the one selling it.
    ITEM *item = adv ? adv->getItemFromId(cmd.myZ) : nullptr;
    if (!adv || !item) {
        cmd.myAction = ACTION_NONE;
        return;
    }
    BUF question;
    question.sprintf("You have %d gold.\nHow much will you offer for %s?\n", avatar->getGold(),
                     item->getSingleName().buffer());
    askPrice(cmd, question);
}

void runShop(int id)
{
    // While the smith waits the engine runs many turns a frame, so the world of the last frame
    // may show the visitor as it was turns ago: describe it from the latest one.
    redrawWorldNoFlush();
    // Looked up only after the redraw, so that the pointer comes from the world just shown. A
    // visitor already gone ends the visit without a menu.
    MOB *mob = glbMap ? glbMap->findMob(id) : nullptr;
    if (!mob)
        return;
    PTRLIST<COMMAND> commands;
    PTRLIST<int> keys;
    MOB_NAMES type = mob->getDefinition();
    // The forge and the merchant run loops of their own and post their own commands; the other
    // visitors get one menu and at most one command.
    if (type == MOBTYPE_FORGE) {
        runForge(id);
        return;
    }
    if (type == MOBTYPE_MERCHANT) {
        runMerchant(id);
        return;
    }
    if (type == MOBTYPE_ADVENTURER) {
        // The strategy tells which way the trade goes: STRATEGY_BUY means the adventurer wants the
        // smith's goods, and any other strategy opens the menu of things it sells.
        if (mob->getStrategy() == STRATEGY_BUY)
            buildAdventurerBuyMenu(mob, commands, keys);
        else
            buildAdventurerSellMenu(mob, commands, keys);
    } else {
        buildShopMenu(type, commands, keys);
    }
    if (!commands.entries())
        return;
    COMMAND cmd = runMenuSelection(commands, NO_COMMAND, keys, visitLoop());
    // Trades with adventurers have no price until now. The query functions fill it in or cancel
    // the command, which is why the action is tested again before posting.
    if (cmd.myAction == ACTION_SHOP && cmd.myDX == SHOP_SELLTOADVENTURER)
        queryOfferPrice(cmd);
    else if (cmd.myAction == ACTION_SHOP && cmd.myDX == SHOP_BUYFROMADVENTURER)
        queryPurchasePrice(cmd);
    if (cmd.myAction != ACTION_NONE)
        game_postCommand(cmd);
}
