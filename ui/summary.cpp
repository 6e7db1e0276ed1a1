#include "ui/summary.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/chronicle.h"
#include "game/engine.h"
#include "game/hall.h"
#include "support/buf.h"
#include "support/fileio.h"
#include "support/grammar.h"
#include "support/paths.h"
#include "ui/chooser.h"
#include "ui/gfxengine.h"
#include "ui/inventory.h"
#include "ui/msg.h"
#include "ui/options.h"
#include "ui/worldscreen.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/simulator.h"

namespace
{

// The columns of text inside the pop-up.
const int POPUP_TEXTWIDTH = 46;

// The folder as the player would write it, "~/.local/share/korbalund".
std::string shownFolder(const std::string &dir)
{
    const char *home = std::getenv("HOME");
    std::string prefix = home && home[0] ? std::string(home) + "/" : std::string();
    // The slash at the end of the prefix keeps /home/ab from matching /home/abc. An unset or empty
    // HOME gives an empty prefix, which would match every path, and HOME "/" gives "//"; both
    // leave the folder as it is.
    if (!prefix.empty() && prefix != "//" && dir.compare(0, prefix.size(), prefix) == 0)
        return "~/" + dir.substr(prefix.size());
    return dir;
}

std::string baseName(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A damaged hall found on the way, in lines that fit the pop-up.
std::string damagedHallText(const std::string &aside)
{
    return "The hall of smiths was damaged.  It is kept as\n" + baseName(aside) + " in\n" +
           shownFolder(fileio_dirname(aside)) + "\nand a new hall begins.\n";
}

}  // namespace

std::string summary_lastWords()
{
    std::vector<std::string> said = msg_recent(SUMMARY_LASTWORDS);
    if (said.empty())
        return std::string();
    // Each message indented, and a long one wrapped here under its own start, so that the
    // pop-up's own wrap does not put its end at the left edge.
    std::string text = "\nThe last words of the log:\n";
    for (const std::string &line : said) {
        std::string rest = line, indent = "  ";
        while (indent.size() + rest.size() > (size_t)POPUP_TEXTWIDTH) {
            size_t room = POPUP_TEXTWIDTH - indent.size();
            size_t cut = rest.rfind(' ', room);
            size_t end = cut == std::string::npos ? cut : rest.find_last_not_of(' ', cut);
            size_t next = cut == std::string::npos ? cut : rest.find_first_not_of(' ', cut);
            if (end == std::string::npos || next == std::string::npos)
                break;
            text += indent + rest.substr(0, end + 1) + "\n";
            rest = rest.substr(next);
            indent = "    ";
        }
        text += indent + rest + "\n";
    }
    return text;
}

void summary_endOfGame(const MAP *world)
{
    if (!world)
        return;

    // The engine kept the chronicle and the hall's place in the step that ended the game; a
    // world it did not keep is kept now, before anything is shown.
    CHRONICLE_KEPT kept;
    if (!glbEngine || !glbEngine->keptEnd(world, kept))
        kept = chronicle_keep(world, paths_hall());
    const std::string &chronicle = kept.myChronicle;
    const std::string &why = kept.myChronicleWhy;
    const std::string &hallWhy = kept.myHallWhy;
    const std::string &hallAside = kept.myHallAside;
    bool entered = kept.myEntered;
    int place = kept.myPlace;

    BUF text = chronicle_summary(world);
    // The seed and the type let the game be played again, or passed on.
    uint64_t seed = 0;
    BUF game;
    const char *type = sim_difficultydef(world->getDifficulty()).name;
    if (options_gameSeed(world, seed))
        game.sprintf("Game:          seed %llu, %s\n", (unsigned long long)seed, type);
    else
        game.sprintf("Game:          %s, from an unknown seed\n", type);
    text.strcat(game.buffer());
    if (!hallAside.empty())
        text.strcat(damagedHallText(hallAside).c_str());
    if (!entered) {
        text.strcat("The hall of smiths could not be written: ");
        text.strcat(hallWhy.c_str());
        text.strcat(".\n");
    } else if (place >= 0) {
        BUF line;
        line.sprintf("The hall of smiths: %s of the %d best.\n",
                     gram_createplace(place + 1).buffer(), HALL::SIZE);
        text.strcat(line.buffer());
    } else {
        BUF line;
        line.sprintf("Not among the %d best in the hall of smiths.\n", HALL::SIZE);
        text.strcat(line.buffer());
    }
    if (!chronicle.empty()) {
        text.strcat("\nThe chronicle of this game is kept as\n");
        text.strcat(baseName(chronicle).c_str());
        text.strcat("\nin ");
        text.strcat(shownFolder(fileio_dirname(chronicle)).c_str());
        text.strcat("\n");
    } else {
        text.strcat("\nThe chronicle of this game could not be\nwritten: ");
        text.strcat(why.c_str());
        text.strcat("\n");
    }
    text.strcat(summary_lastWords().c_str());
    if (!chronicle.empty())
        text.strcat("\n[C] Read the chronicle   [Other] Go on\n");
    int key = popupText(text, 0);
    if (!chronicle.empty() && (key == 'c' || key == 'C'))
        popupText(chronicle_text(world, POPUP_TEXTWIDTH).c_str(), 0);
}

void summary_showHall()
{
    HALL hall;
    std::string aside;
    bool readable = hall_load(paths_hall(), hall, &aside);

    glbChooser->clear();
    glbChooser->myPrequelAttr = ATTR_WHITE;
    std::string prequel = "\nTHE HALL OF SMITHS\n\n";
    if (!aside.empty())
        prequel += damagedHallText(aside) + "\n";
    if (!readable) {
        prequel +=
            "The hall of smiths is damaged and could not be\nmoved aside; it is left as it is.\n";
    } else if (!hall.entries()) {
        prequel += aside.empty() ? "No game has ended yet.\n" : "The new hall holds no game yet.\n";
    } else {
        if (hall.latestPlace() >= 0)
            prequel += "Your latest game is shown in yellow.\n\n";
        else if (hall.latestGame())
            prequel += "Your latest game (score " + std::to_string(hall.latestScore()) +
                       ") did not enter the hall.\n\n";
    }
    // The pop-up's text spans the console less its border, indent and margin.
    HALL_TABLE table = hall_table(hall, 76);
    if (hall.entries())
        prequel += table.myHeader + "\n";
    glbChooser->setPrequel(prequel.c_str());
    for (int i = 0; i < hall.entries(); i++) {
        glbChooser->myChoiceAttr =
            hall.entry(i).myGame == hall.latestGame() ? ATTR_YELLOW : ATTR_LIGHTGREY;
        glbChooser->appendChoice(table.myLines[i].c_str());
    }
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    glbChooser->setNoChoice();
    glbChooserActive = true;

    // A list to read, not to choose from: any key closes it.
    while (!gfx_isWindowClosed()) {
        redrawWorld();
        if (gfx_getKey(false))
            break;
    }
    glbChooserActive = false;
}
