/*
 * Paints the game screen afresh for each frame. redrawWorldNoFlush is the one path through it: it
 * blanks the console, swaps glbMap for the engine's latest world, lets the frame hook and the
 * new-game check see that world, then draws map view, panels, coins, highlights and menus in an
 * order where later layers cover earlier ones. The unnamed namespace holds what outlives a frame,
 * such as the last view centre with a reference on its world, the hook and the dimming switch.
 * Follow-up frames for moving things are asked for through input_frameDueIn.
 */
#include "ui/worldscreen.h"

#include <algorithm>
#include <cstring>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "game/engine.h"
#include "support/buf.h"
#include "support/grammar.h"
#include "support/ptrlist.h"
#include "ui/chooser.h"
#include "ui/display.h"
#include "ui/firefly.h"
#include "ui/gameloop.h"
#include "ui/gfxengine.h"
#include "ui/guide.h"
#include "ui/infoline.h"
#include "ui/input.h"
#include "ui/inventory.h"
#include "ui/panel.h"
#include "ui/statusline.h"
#include "world/map.h"
#include "world/simulator.h"

bool glbChooserActive = false;
int glbMeditateX = -1, glbMeditateY = -1;
int glbInvertX = -1, glbInvertY = -1;

// Splits the name into words, adds the equipment tag as one more word and fills the lines
// greedily. With width 20, "Long sword" in hand first makes "  Long sword", 12 columns; the tag
// would need 1 + 9 more, 22 in all, so it goes to a second line, "    (in hand)".
std::vector<std::string> worldscreen_itemLines(const ITEM *item, int width)
{
    std::vector<std::string> words;
    std::string name = gram_capitalize(item->getName()).buffer();
    for (size_t at = 0; at < name.size();) {
        size_t end = name.find(' ', at);
        if (end == std::string::npos)
            end = name.size();
        if (end > at)
            words.push_back(name.substr(at, end - at));
        at = end + 1;
    }
    // What the smith does with it stays together on one line.
    if (item->isEquipped())
        words.push_back(item->isArmour() || item->isRing() ? "(worn)" : "(in hand)");

    std::vector<std::string> lines;
    std::string line = "  ";
    bool empty = true;
    for (const std::string &word : words) {
        if (!empty && (int)(line.size() + 1 + word.size()) > width) {
            lines.push_back(line);
            line = "    ";
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
        // A word wider than the room is cut where the room ends, the rest on the next line.
        while ((int)line.size() > width && width > 4) {
            // Each pass takes width columns off and puts 4 of indent back, so the line shrinks
            // only if width is above 4; without that test in the condition the loop would not end.
            lines.push_back(line.substr(0, width));
            line = "    " + line.substr(width);
        }
    }
    lines.push_back(line);
    return lines;
}

bool MOBPTR_SORT(MOB *a, MOB *b)
{
    return a->getUID() < b->getUID();
}

bool ITEMPTR_SORT(ITEM *a, ITEM *b)
{
    return a->getUID() < b->getUID();
}

namespace
{

// The coin fire is presented at most this often while its coins move.
const int FIRE_PRESENTMS = 67;

// Where the view was centred last, and a reference on the world that position points into, so
// that it stays valid after the world is replaced (the view stays put while no avatar is seen).
POS theMapCentre;
MAP *theCentreMap = nullptr;

void holdCentreMap(MAP *map)
{
    if (map == theCentreMap)
        return;
    // The new world is referenced before the old one is let go; null just drops the old one.
    if (map)
        map->incRef();
    if (theCentreMap)
        theCentreMap->decRef();
    theCentreMap = map;
}

void (*theFrameHook)(const MAP *world) = nullptr;

// The reference taken here stays in glbMap until the next frame swaps it, so the whole frame
// paints one world. Without an engine glbMap becomes null.
void refreshWorld()
{
    if (glbMap)
        glbMap->decRef();
    glbMap = glbEngine ? glbEngine->copyMap() : nullptr;
    if (theFrameHook)
        theFrameHook(glbMap);
}

bool carries(MOB *mob, ITEM_NAMES type)
{
    return mob->lookupItem(type) != nullptr;
}

void updateFires(MOB *avatar, MAP *map)
{
    if (glbHealthFire) {
        // Invulnerability wins over poison when the avatar has both.
        FireCurve curve = FIRECURVE_HEALTH;
        if (carries(avatar, ITEM_INVULNERABLE))
            curve = FIRECURVE_GREY;
        else if (carries(avatar, ITEM_POISONED))
            curve = FIRECURVE_POISON;
        if (glbHealthFire->myCurve != curve) {
            glbHealthFire->myCurve = curve;
            // The stored ratio was for the old curve, so it is reset along with it.
            glbHealthFire->myLastRatio = -1.0f;
        }
        int maxhp = avatar->getMaxHP();
        glbHealthFire->setRatioLiving(maxhp ? (float)avatar->getHP() / (float)maxhp : 0.0f);
    }
    if (glbManaFire) {
        int maxmp = avatar->getMaxMP();
        glbManaFire->setRatioLiving(maxmp ? (float)avatar->getMP() / (float)maxmp : 0.0f);
    }
    if (glbCoinStack) {
        ITEM *gold = avatar->lookupItem(ITEM_GOLD);
        int g = gold ? gold->getStackCount() : 0;
        if (g < 0)
            g = 0;
        // The pile stops growing at 1100 coins, while the ratio is full from 960: 480 gold gives
        // 480 coins and 0.5, 1000 gives 1000 and 1.0, 5000 gives 1100 and 1.0.
        glbCoinStack->myDesiredCount = g < 1100 ? g : 1100;
        glbCoinStack->myCountDirty = true;
        glbCoinStack->myRedCount = 5 * map->getDeadAdventurers();
        double ratio = (g < 960 ? g : 960) / 960.0;
        glbCoinStack->setRatioLiving((float)ratio);
    }
}

// Appends to the weapon panel without clearing it, which redrawWorldNoFlush has done before; the
// map must not be null.
void writeAdventurers(MAP *map)
{
    PANEL *panel = glbWeaponInfo;
    if (!panel)
        return;
    PTRLIST<MOB *> list;
    map->getAllMobsOfType(list, MOBTYPE_ADVENTURER);
    list.stableSort(MOBPTR_SORT);

    BUF text;
    panel->setCurrentAttr(ATTR_WHITE);
    panel->appendText("* Adventurers *\n");
    panel->setCurrentAttr(ATTR_LIGHTGREY);
    text.sprintf("Retired: %d\nDead: %d\n", map->getRetiredAdventurers(),
                 map->getDeadAdventurers());
    panel->appendText(text.buffer());
    if (!list.entries())
        panel->appendText("  None Active\n");
    for (int i = 0; i < list.entries(); i++) {
        MOB *adv = list(i);
        text.sprintf(adv->getPos().valid() ? "  %s" : "> %s", adv->getName().buffer());
        panel->appendText(text.buffer());
        panel->appendText("\n");
        text.sprintf("   %d gold, %d kills", adv->getGold(), adv->getKills());
        panel->appendText(text.buffer());
        panel->appendText("\n");
    }
}

// Later tests overrule earlier ones, so the thresholds are expected to rise from [0] to [3]. If
// they were 5, 10, 20 and 40, then 4 orcs would be green, 5 to 10 white, 11 to 20 yellow, 21 to 40
// orange and more than that red.
ATTR_NAMES orcLineAttr(int n, const DIFFICULTY_DEF &def)
{
    ATTR_NAMES attr = ATTR_WHITE;
    if (n > def.orcthreshold[1])
        attr = ATTR_YELLOW;
    if (n > def.orcthreshold[2])
        attr = ATTR_ORANGE;
    if (n > def.orcthreshold[3])
        attr = ATTR_RED;
    if (n < def.orcthreshold[0])
        attr = ATTR_GREEN;
    return attr;
}

void writeStatus(MAP *map)
{
    PANEL *panel = glbStatusPanel;
    if (!panel)
        return;
    panel->clear();
    // Without a world the panel still shows "Orcs: 0", coloured by the normal difficulty's
    // thresholds, and nothing more.
    int n = map ? map->getNumOrcs() : 0;
    int difficulty = map ? map->getDifficulty() : DIFFICULTY_NORMAL;
    const DIFFICULTY_DEF &def = sim_difficultydef(difficulty);

    BUF text;
    panel->setCurrentAttr(orcLineAttr(n, def));
    text.sprintf("Orcs: %d", n);
    panel->appendText(text.buffer());
    if (!map)
        return;
    panel->setCurrentAttr(ATTR_LIGHTGREY);
    panel->appendText("\n");
    if (difficulty != DIFFICULTY_NORMAL) {
        panel->appendText("  ");
        panel->appendText(def.name);
    }
    MOB *avatar = map->getAvatar();
    if (!avatar)
        return;
    panel->setCurrentAttr(ATTR_WHITE);
    panel->appendText("\nInventory:\n");
    panel->setCurrentAttr(ATTR_LIGHTGREY);
    PTRLIST<ITEM *> items = avatar->getInventory();
    if (!items.entries()) {
        panel->appendText("  Nothing\n");
        return;
    }
    items.stableSort(ITEMPTR_SORT);
    // The panel's room on screen, a column kept free at its right as the panel keeps one.
    int room = std::min(panel->getWidth(), 80 - panel->getX()) - 1;
    // A panel 30 wide at column 60, for example, has min(30, 20) - 1 = 19 columns for each line.
    for (int i = 0; i < items.entries(); i++) {
        for (const std::string &line : worldscreen_itemLines(items(i), room)) {
            panel->appendText(line.c_str());
            panel->appendText("\n");
        }
    }
}

// The side panels are drawn over the map view, whose memory fills the whole view: text beside
// remembered squares ("Clothes +######") is hard to read.  Every row of the panel that holds
// text is blanked to black over the panel's whole width and a column on either side, the map's
// side among them; rows without text let the map show.
void clearBehindText(const PANEL *panel)
{
    // This has to run after the map view is drawn and before the panel's own redraw, or it would
    // wipe the panel's text.
    for (int r = 0; r < panel->getHeight(); r++) {
        const std::string line = panel->getLine(r);
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        int y = panel->getY() + r;
        for (int x = panel->getX() - 1; x <= panel->getX() + panel->getWidth(); x++)
            if (x >= 0 && x < 80 && y >= 0 && y < 50)
                gfx_printchar(x, y, ' ', ATTR_NORMAL);
    }
}

// A world of another game than the last frame's: the coins of the old game go at once, and
// the help and the welcome learn this village.
void noticeNewGame(MAP *map)
{
    static bool told = false;
    static int shownId = -1;
    if (!told) {
        told = true;
        guide_registerTexts(nullptr);
    }
    // Worlds are told apart by id, not by pointer, as glbMap is taken anew every frame.
    if (!map || map->getId() == shownId)
        return;
    shownId = map->getId();
    if (glbCoinStack)
        glbCoinStack->myEmptyNow = true;
    guide_registerTexts(map);
}

// The village of an ended game, behind its end.
bool theEndedDim = false;
const float ENDED_DIM = 0.35f;

void dimMapView()
{
    for (int y = glbDisplay->getY(); y < glbDisplay->getY() + glbDisplay->getHeight(); y++)
        for (int x = glbDisplay->getX(); x < glbDisplay->getX() + glbDisplay->getWidth(); x++)
            gfx_dim(x, y, ENDED_DIM);
}

void drawBackdrop()
{
    // Built once and kept by its own reference for the rest of the run. Its 20 by 48 cells, placed
    // at 60, 2, reach exactly to the right and bottom edges of the 80 by 50 screen.
    static FIRETEX *cleartex = nullptr;
    if (!cleartex) {
        cleartex = new FIRETEX(20, 48);
        cleartex->incRef();
        cleartex->buildFromConstant(false, 0, FIRECURVE_HEALTH);
    }
    cleartex->redraw(60, 2);
}

}  // namespace

void redrawWorldNoFlush()
{
    gfx_updatepulsetime();
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 80; x++)
            gfx_printchar(x, y, ' ', ATTR_NORMAL);

    refreshWorld();
    noticeNewGame(glbMap);

    if (glbWeaponInfo)
        glbWeaponInfo->clear();
    // Reset every frame, so the highlight goes as soon as the meditation ends.
    glbMeditateX = -1;
    glbMeditateY = -1;

    bool blind = false;
    bool victoryDue = false;
    MOB *avatar = glbMap ? glbMap->getAvatar() : nullptr;
    if (avatar) {
        if (avatar->getHP() > 0 && avatar->isMeditating() && glbDisplay) {
            // The view is centred on the meditation position below, so its middle cell is the one
            // to highlight.
            glbMeditateX = glbDisplay->getX() + glbDisplay->getWidth() / 2;
            glbMeditateY = glbDisplay->getY() + glbDisplay->getHeight() / 2;
        }
        // Without an avatar this block is skipped, and the view keeps its last centre together
        // with the reference on that world.
        holdCentreMap(glbMap);
        theMapCentre = avatar->isMeditating() ? avatar->getMeditatePos() : avatar->getPos();
        blind = carries(avatar, ITEM_BLINDED);
        updateFires(avatar, glbMap);
        writeAdventurers(glbMap);
        victoryDue = glbMap->getNumOrcs() == 0;
    }

    if (glbDisplay) {
        glbDisplay->display(theMapCentre, blind);
        // Dimming comes before the panels are drawn, which keeps them bright; the view of a living
        // avatar is left as it is.
        if (theEndedDim && glbMap && !(avatar && avatar->getHP() > 0))
            dimMapView();
    }
    if (glbMessagePanel)
        glbMessagePanel->redraw();

    writeStatus(glbMap);
    if (glbStatusPanel) {
        clearBehindText(glbStatusPanel);
        glbStatusPanel->redraw();
    }
    if (glbWeaponInfo) {
        clearBehindText(glbWeaponInfo);
        glbWeaponInfo->redraw();
    }
    if (victoryDue && glbVictoryInfo)
        glbVictoryInfo->redraw();

    if (glbCoinStack) {
        FIRETEX *tex = glbCoinStack->getTex();
        if (tex) {
            tex->redraw(COINPILE_X, COINPILE_Y);
            tex->decRef();
        }
        // While coins move, the next frame is asked for in 67 ms, about 15 a second; resting coins
        // ask for none.
        if (glbCoinStack->isMoving())
            input_frameDueIn(FIRE_PRESENTMS);
    }
    if (glbDisplay) {
        int ms = glbDisplay->msUntilChange();
        if (ms >= 0)
            input_frameDueIn(ms);
    }
    drawBackdrop();
    info_draw();
    status_draw(glbMap);

    // These recolour cells that are already painted, so they come after the map and the panels; an
    // open menu then covers them.
    if (glbMeditateX >= 0 && glbMeditateY >= 0)
        gfx_printattrback(glbMeditateX, glbMeditateY, ATTR_MEDITATE);
    if (glbInvertX >= 0 && glbInvertY >= 0)
        gfx_printattr(glbInvertX, glbInvertY, ATTR_INVERSE);

    if (glbChooserActive && glbChooser)
        glbChooser->redraw();
    if (glbPopUpActive && glbPopUp)
        glbPopUp->redraw();
}

void worldscreen_setEndedDim(bool dim)
{
    theEndedDim = dim;
}

void worldscreen_setFrameHook(void (*hook)(const MAP *world))
{
    theFrameHook = hook;
}

void redrawWorld()
{
    redrawWorldNoFlush();
    gfx_update();
}
