/*
 * Keeps one line of text and, on each draw, writes it over a fixed strip of cells, padded with
 * blanks; an empty text leaves those cells untouched.
 */
#include "ui/infoline.h"

#include "ui/gfxengine.h"

namespace
{
std::string theInfoText;
}

void info_set(const std::string &text)
{
    theInfoText = text.substr(0, INFOLINE_WIDTH);
}

void info_clear()
{
    theInfoText.clear();
}

const std::string &info_get()
{
    return theInfoText;
}

void info_draw()
{
    if (theInfoText.empty())
        return;
    for (int i = 0; i < INFOLINE_WIDTH; i++) {
        char c = i < (int)theInfoText.size() ? theInfoText[i] : ' ';
        gfx_printchar(INFOLINE_X + i, INFOLINE_Y, (unsigned char)c, ATTR_WHITE);
    }
}
