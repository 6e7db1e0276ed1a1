/*
 * Decides whether a refusal also appears in an SDL message box, and shapes its text.
 * messagebox_refusal asks messagebox_wanted, which hands the environment and the state of standard
 * error to messagebox_wantedby; only on a yes is messagebox_text run and the box shown. No state
 * is kept between calls.
 */
#include "ui/messagebox.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
// The widest line of the box, in characters.
const size_t MESSAGEBOX_WIDTH = 72;

bool set(const char *value)
{
    return value && value[0];
}
}  // namespace

bool messagebox_wantedby(const char *display, const char *wayland, const char *videodriver,
                         const char *nobox, bool stderrIsTerminal)
{
    if (set(nobox) && std::strcmp(nobox, "0") != 0)
        return false;
    if (stderrIsTerminal)
        return false;
    // set() comes first because strcmp must not be given the null of an unset variable.
    if (set(videodriver) &&
        (!std::strcmp(videodriver, "dummy") || !std::strcmp(videodriver, "offscreen")))
        return false;
    return set(display) || set(wayland);
}

bool messagebox_wanted()
{
    // isatty gives 0 on an error too, so a closed standard error counts as no terminal.
    return messagebox_wantedby(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                               std::getenv("SDL_VIDEODRIVER"),
                               std::getenv("KORBALUND_NO_MESSAGE_BOX"), isatty(STDERR_FILENO) == 1);
}

std::string messagebox_text(const std::string &text)
{
    const std::string prefix = "korbalund: ";
    std::string out =
        text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    // back() and out[0] below need at least one character.
    if (out.empty())
        return out;
    // toupper is undefined for negative values, which a plain char may hold.
    out[0] = (char)std::toupper((unsigned char)out[0]);
    if (out.back() != '.' && out.back() != '!' && out.back() != '?')
        out += '.';
    // The box does not wrap its text: lines are broken between words.
    std::string wrapped;
    size_t line = 0;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find(' ', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string word = out.substr(start, end - start);
        // The 1 is the joining space: after 70 characters a one-letter word still fits (72), a
        // two-letter word breaks (73). A word longer than the width stays whole on its own line.
        if (line > 0 && line + 1 + word.size() > MESSAGEBOX_WIDTH) {
            wrapped += '\n';
            line = 0;
        } else if (line > 0) {
            wrapped += ' ';
            line++;
        }
        wrapped += word;
        line += word.size();
        start = end + 1;
    }
    return wrapped;
}

void messagebox_refusal(const std::string &text)
{
    if (!messagebox_wanted())
        return;
    // A box that cannot be shown (no server after all) changes nothing: standard error has it.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Korbalund", messagebox_text(text).c_str(),
                             nullptr);
}
