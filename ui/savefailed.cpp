#include "ui/savefailed.h"

#include <cstdio>
#include <cstdlib>

#include "support/fileio.h"
#include "support/paths.h"
#include "support/ptrlist.h"
#include "ui/chooser.h"
#include "ui/gfxengine.h"
#include "ui/worldscreen.h"
#include "world/savefiles.h"

namespace
{

// The values double as row numbers in the chooser, so they must keep the order in which
// savefailed_ask appends its choices.
enum SAVEFAILED_CHOICE
{
    SAVEFAILED_RETRY,
    SAVEFAILED_QUIT,
};

// The save's full path, so the player can find the folder.
std::string savePath()
{
    const std::string path = paths_save();
    // The folder is resolved rather than the file, because realpath fails on a file that does not
    // exist. Its result is allocated and must be freed here.
    char *folder = realpath(fileio_dirname(path).c_str(), nullptr);
    if (!folder)
        return path;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path counts as the
    // file name.
    std::string full = fileio_join(folder, path.substr(path.rfind('/') + 1));
    std::free(folder);
    return full;
}

// A path that fits the box: long ones keep their end, which names the folder and the file.
std::string shortPath(const std::string &path)
{
    const size_t room = 56;
    if (path.size() <= room)
        return path;
    // The dots count towards the room: a path of 60 characters keeps its last 53, and 56 are
    // shown.
    return "..." + path.substr(path.size() - (room - 3));
}

// What is kept of the game should it end unsaved now, in lines that fit the box (or, for
// standard error, on one line).
std::string keptText(bool lines)
{
    int turn = -1;
    SAVEKEPT_NAMES kept = savefiles_kept(&turn);
    const char *br = lines ? "\n" : " ";
    if (kept == SAVEKEPT_NOTHING)
        return std::string("This game has never been saved: quitting now") + br + "loses it." +
               (lines ? "\n" : "");
    std::string save = turn >= 0 ? "Your last save, from turn " + std::to_string(turn) + ", stays;"
                                 : "Your last save stays;";
    return save + br + "the turns played since are lost, and the next" + br +
           "start continues from that save." + (lines ? "\n" : "");
}

}  // namespace

std::string savefailed_text(const std::string &why)
{
    std::string text = "\nYour game could not be saved:\n";
    text += why.empty() ? "the file could not be written" : why;
    text += ".\n\nIt was to be written to\n";
    text += shortPath(savePath());
    text += "\n\n";
    text += keptText(true);
    text += "\nFree some disk space or let the game write to\n"
            "that folder, then try again.\n\n";
    return text;
}

bool savefailed_ask(const std::string &why)
{
    glbChooser->clear();
    glbChooser->myPrequelAttr = ATTR_WHITE;
    glbChooser->myChoiceAttr = ATTR_LIGHTGREY;
    glbChooser->setPrequel(savefailed_text(why).c_str());
    glbChooser->appendChoice("Try again");
    glbChooser->appendChoice("Quit without saving");
    glbChooser->setChoice(SAVEFAILED_RETRY);
    glbChooserActive = true;
    // Keys typed before the question are no answer to it: a second "Q" must not throw the
    // game away.  Only a chosen line answers; Escape does not.
    MENU_LOOP loop;
    loop.myEscapeLeaves = false;
    loop.myDropTypedAhead = true;
    bool retry = menu_run(loop) == SAVEFAILED_RETRY;
    glbChooserActive = false;
    return retry;
}

void savefailed_report(const std::string &why)
{
    std::fprintf(stderr, "Your game could not be saved to %s (%s).\n", savePath().c_str(),
                 why.empty() ? "the file could not be written" : why.c_str());
    std::string kept = keptText(false);
    if (savefiles_kept() == SAVEKEPT_ASIDE)
        kept += "  It is kept as " + savefiles_asidepath(savePath()) + ".";
    std::fprintf(stderr, "%s\n", kept.c_str());
}
