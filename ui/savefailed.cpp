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

namespace {

enum SAVEFAILED_CHOICE
{
    SAVEFAILED_RETRY,
    SAVEFAILED_QUIT,
};

// The save's full path, so the player can find the folder.
std::string savePath()
{
    const std::string path = paths_save();
    char *folder = realpath(fileio_dirname(path).c_str(), nullptr);
    if (!folder)
        return path;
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
    return "..." + path.substr(path.size() - (room - 3));
}

}  // namespace

std::string savefailed_text(const std::string &why)
{
    std::string text = "\nYour game could not be saved:\n";
    text += why.empty() ? "the file could not be written" : why;
    text += ".\n\nIt was to be written to\n";
    text += shortPath(savePath());
    text += "\n\n";
    if (savefiles_holding())
        text += "The game as it was when you started playing is\n"
                "kept, and the next start continues from there.\n";
    else
        text += "This game has never been saved: quitting now\n"
                "loses it.\n";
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
    if (savefiles_holding())
        std::fprintf(stderr, "The game as it was when you started playing is kept as %s; the "
                     "next start continues from there.\n",
                     savefiles_asidepath(savePath()).c_str());
    else
        std::fprintf(stderr, "This game had never been saved, so nothing of it is kept.\n");
}
