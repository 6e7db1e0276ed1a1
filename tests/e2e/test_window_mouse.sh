#!/usr/bin/env bash
# The mouse, as a player uses it on a 1366 x 768 screen (cells of 8 x 14, the console at the
# window's corner): the pointer over the smith's square describes it on the info line at the top
# and leaving the map clears it, and so does leaving the window, while coming back onto the
# square describes it again at once; a click outside the help pop-up closes it; in the options menu
# the pointer highlights "Quit" and a click takes it, which ends the game with status 0.
#
# Usage: test_window_mouse.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are
# missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1366x768"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

# The info line's text once it matches (or, with "!", once it no longer matches) the pattern.
await_info()
{
    local until
    until="$(deadline 10)"
    while before "$until"; do
        text="$(read_cells 0 0 80)"
        if [ "$1" = "!" ]; then
            grep -q "$2" <<< "$text" || return 0
        else
            grep -q "$1" <<< "$text" && return 0
        fi
    done
    return 1
}

write_config
start_game || window_finish
enter_game
console_cells

# The smith stands at the centre of the map view (40, 20).
point 40 20
if await_info "You see"; then
    pass "the pointer on the smith describes the square: \"$text\""
else
    fail "the info line reads \"$text\" with the pointer on the smith"
fi
point 10 45
if await_info ! "You see"; then
    pass "the pointer off the map clears the info line"
else
    fail "the info line stayed (\"$text\") with the pointer off the map"
fi

# Out of the window and back onto the square it left from: the first position after coming back
# is described (it comes with no movement against the last one seen inside).
point 40 20
await_info "You see" || fail "the pointer on the smith again describes nothing"
read -r gx gy gw gh <<< "$(geometry)"
if [ $((gx + gw + 20)) -lt "$screen_w" ]; then
    xdotool mousemove $((gx + gw + 20)) $((gy + gh / 2))
else
    xdotool mousemove $((gx + gw / 2)) $((gy + gh + 20))
fi
await_info ! "You see" || fail "leaving the window left the info line (\"$text\")"
point 40 20
if await_info "You see"; then
    pass "the pointer coming back into the window is described at once"
else
    fail "the info line reads \"$text\" with the pointer back on the smith"
fi

key question
if await_dialog open 10; then pass "help shown"; else fail "no help pop-up"; fi
point 2 45
click 1
if await_dialog closed 10; then pass "a click outside closes the help"; else fail "the help stayed open"; fi

key O
await_dialog open 10 || fail "no options menu"
# Nine lines from row 21: "Quit" is the last, on row 29.
point 40 29
lit()
{
    shot menu
    convert "$work/menu.png" -crop "1x1+$((con_x + 33 * cell_w))+$((con_y + 29 * cell_h + 1))" \
        -format '%[fx:int(255*r)]' info: 2> /dev/null
}
until="$(deadline 10)"
while before "$until"; do
    shade="$(lit)"
    [ "${shade:-0}" -gt 200 ] && break
done
if [ "${shade:-0}" -gt 200 ]; then pass "the pointer highlights the menu line"; else fail "the line under the pointer is not highlighted ($shade)"; fi
click 1
await_exit
[ "$status" = 0 ] && pass "clicking Quit ends the game with status 0" || fail "clicking Quit gave status $status"
[ -f "$work/run/korbalund.sav" ] && pass "and the game was saved" || fail "no save after Quit"
window_finish
