#!/usr/bin/env bash
# The mouse, as a player uses it on a 1366 x 768 screen (cells of 8 x 14, the console at the
# window's corner): the pointer over the smith's square describes it on the info line at the top
# and leaving the map clears it; a click outside the help pop-up closes it; in the options menu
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

cw=8
ch=14
# The middle of cell (x, y) in window pixels.
point()
{
    xdotool mousemove --window "$win" $(($1 * cw + cw / 2)) $(($2 * ch + ch / 2))
    sleep 0.5
}
info_line()
{
    shot info
    read_text info "$((60 * cw))x$((ch + 2))+$((20 * cw))+0"
}

write_config
start_game || window_finish
enter_game

# The smith stands at the centre of the map view (40, 20).
point 40 20
text="$(info_line)"
case "$text" in
    *"You see"*) pass "the pointer on the smith describes the square: \"$text\"" ;;
    *) fail "the info line reads \"$text\" with the pointer on the smith" ;;
esac
point 10 45
text="$(info_line)"
case "$text" in
    *"You see"*) fail "the info line stayed (\"$text\") with the pointer off the map" ;;
    *) pass "the pointer off the map clears the info line" ;;
esac

key question
if await_dialog 30 open; then pass "help shown"; else fail "no help pop-up"; fi
point 2 45
xdotool click --window "$win" 1
if await_dialog 30 closed; then pass "a click outside closes the help"; else fail "the help stayed open"; fi

key O
await_dialog 30 open || fail "no options menu"
# Seven lines from row 22: "Quit" is the last, on row 28.
point 40 28
shot menu
lit="$(convert "$work/menu.png" -crop "1x1+$((33 * cw))+$((28 * ch + 1))" -format '%[fx:int(255*r)]' info: 2> /dev/null)"
if [ "${lit:-0}" -gt 200 ]; then pass "the pointer highlights the menu line"; else fail "the line under the pointer is not highlighted ($lit)"; fi
xdotool click --window "$win" 1
await_exit
[ "$status" = 0 ] && pass "clicking Quit ends the game with status 0" || fail "clicking Quit gave status $status"
[ -f "$work/run/korbalund.sav" ] && pass "and the game was saved" || fail "no save after Quit"
window_finish
