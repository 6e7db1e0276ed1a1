#include "ui/summary.h"

#include <cstdio>
#include <string>

#include "game/chronicle.h"
#include "support/buf.h"
#include "ui/inventory.h"
#include "world/map.h"

void
summary_endOfGame(const MAP *world)
{
    if (!world)
        return;

    // On disk first: what the player has earned is kept even if the window closes now.
    std::string why;
    std::string chronicle = chronicle_writenew(world, &why);
    if (chronicle.empty())
        std::fprintf(stderr, "Could not write the chronicle of this game (%s).\n", why.c_str());

    BUF text = chronicle_summary(world);
    if (!chronicle.empty()) {
        text.strcat("\nThe chronicle of this game is kept in\n");
        text.strcat(chronicle.c_str());
        text.strcat("\n\n[C] Read the chronicle   [Other] Go on\n");
    } else {
        text.strcat("\nThe chronicle of this game could not be\nwritten: ");
        text.strcat(why.c_str());
        text.strcat("\n");
    }
    int key = popupText(text, 0);
    if (!chronicle.empty() && (key == 'c' || key == 'C'))
        popupText(chronicle_text(world).c_str(), 0);
}
