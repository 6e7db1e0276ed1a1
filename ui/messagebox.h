#pragma once

// A refusal to start shown in SDL's simple message box as well, for a player who started the
// game from a desktop icon, with no terminal to read standard error in.

#include <string>

// Shows the refusal (as refusal_tell gives it, "korbalund: ..." or a bare sentence) in a
// message box titled "Korbalund" and waits until the player closes it, when messagebox_wanted()
// says so; otherwise does nothing.
void messagebox_refusal(const std::string &text);

// Whether a box is shown: only with a display to show it on (DISPLAY or WAYLAND_DISPLAY set, and
// SDL_VIDEODRIVER not "dummy" or "offscreen"), when standard error is no terminal (one started
// from a terminal reads it there), and never when KORBALUND_NO_MESSAGE_BOX is set to anything
// but "" or "0" (scripts and tests that must not wait for a click set it).
bool messagebox_wanted();
// The same rule on given values (null for an unset variable), for tests.
bool messagebox_wantedby(const char *display, const char *wayland, const char *videodriver,
                         const char *nobox, bool stderrIsTerminal);

// The box's text: without the program's "korbalund: " prefix, beginning with a capital, ending
// with a full stop, and broken into lines between words (the box does not wrap).
std::string messagebox_text(const std::string &text);
