/*
 * Keeps one text and lays it over the top of the world screen in one or two rows. info_set trims
 * and shortens the text once; info_rows splits it afresh for each draw, so the stored text is all
 * the state there is.
 */
#include "ui/infoline.h"

#include "ui/gfxengine.h"

namespace
{

std::string theInfoText;

void trimEnd(std::string &text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

// The longest start of text within width that ends a sentence, else a word.
size_t fitting(const std::string &text, size_t width, bool sentencesFirst)
{
    if (text.size() <= width)
        return text.size();
    // One character more than the width, so a blank just past the edge counts: "hello world" at
    // width 5 breaks after "hello".
    std::string head = text.substr(0, width + 1);
    if (sentencesFirst) {
        size_t end = head.rfind(". ");
        if (end != std::string::npos)
            return end + 1;
    }
    size_t blank = head.rfind(' ');
    // A word too long for the row is cut at the width.
    return blank == std::string::npos || blank == 0 ? width : blank;
}

}  // namespace

void info_set(const std::string &text)
{
    theInfoText = text;
    trimEnd(theInfoText);
    std::string first, second;
    // info_rows reads theInfoText, so the text must be stored before this call.
    info_rows(first, second);
    std::string rest = theInfoText.substr(first.size());
    size_t skip = rest.find_first_not_of(' ');
    rest = skip == std::string::npos ? "" : rest.substr(skip);
    if (rest.size() > (size_t)INFOLINE_SECONDWIDTH) {
        // More than both rows hold: the second row ends where a sentence (or a word) ends.
        theInfoText = first + " " + rest.substr(0, fitting(rest, INFOLINE_SECONDWIDTH, true));
        trimEnd(theInfoText);
    }
}

void info_clear()
{
    theInfoText.clear();
}

const std::string &info_get()
{
    return theInfoText;
}

void info_rows(std::string &first, std::string &second)
{
    first = theInfoText.substr(0, fitting(theInfoText, INFOLINE_WIDTH, false));
    std::string rest = theInfoText.substr(first.size());
    size_t skip = rest.find_first_not_of(' ');
    second = skip == std::string::npos ? "" : rest.substr(skip, INFOLINE_SECONDWIDTH);
    trimEnd(first);
    trimEnd(second);
}

void info_draw()
{
    if (theInfoText.empty())
        return;
    std::string first, second;
    info_rows(first, second);
    // Paints the full width, blanks included, so that the map does not show through beside a short
    // text.
    for (int i = 0; i < INFOLINE_WIDTH; i++) {
        char c = i < (int)first.size() ? first[i] : ' ';
        gfx_printchar(INFOLINE_X + i, INFOLINE_Y, (unsigned char)c, ATTR_WHITE);
    }
    if (second.empty())
        return;
    for (int i = 0; i < INFOLINE_SECONDWIDTH; i++) {
        char c = i < (int)second.size() ? second[i] : ' ';
        gfx_printchar(INFOLINE_X + i, INFOLINE_Y + 1, (unsigned char)c, ATTR_WHITE);
    }
}
