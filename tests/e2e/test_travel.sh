#!/usr/bin/env bash
# Travel and the warnings, played as a new player meets them, on a laptop's screen and a large
# one.  A game from seed 1 (the smith wakes in the room east of the forge's): a click on the
# room's west door walks him there; the travel menu ("_") offers the forge, now seen, and takes
# him to it; he melts his copper knife, a click on the square he woke on takes him back, out
# of the forge's sight, and a wait ends with the forge's word that its work is done.  The
# recording of that game, travel and all, replays as the same game.  Then a game saved a few
# turns before the orcs invade: a wait ends at the rumble, one pop-up tells how many orcs come
# from where and the two ways out, and the first orcs stop the smith's next journey.
#
# Usage: test_travel.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1366x768 1920x1080"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

# The message log (columns 20 to 59 of rows 40 to 49), as one line of text.  The patterns
# below allow for what the OCR reads amiss ("ore" for "orc", a letter lost).
log_text()
{
    read_cells 20 40 40 10 6
}

# Waits (default 20 s) until the log matches the grep -E pattern; $log holds what was read.
await_log()
{
    local until
    until="$(deadline "${2:-20}")"
    while before "$until"; do
        log="$(log_text)"
        grep -qiE "$1" <<< "$log" && return 0
        sleep 0.1
    done
    echo "   (waited ${2:-20} s for \"$1\" in the log; it read: $log)"
    return 1
}

# A left click on the console cell.
click_cell()
{
    point "$1" "$2"
    click 1
}

write_config
start_game --seed 1 || window_finish
enter_game
console_cells

# The smith stands at the view's centre (40, 20), on the square (38, 25) of the village; the
# west door of his room, (35, 23), is drawn at (37, 18).
click_cell 37 18
await_log "You arrive" && pass "a click on the door walks the smith there" \
    || fail "no arrival at the door"

key underscore
if await_text "sacred isle" 10 11; then
    pass "\"_\" opens the travel menu"
    # The menu's nine lines stand from row 22 on, the forge's first.
    key Down
    sleep 0.3
    text="$(read_cells 20 22 40 1 7)"
    grep -qiE "forge.{0,25}to the west" <<< "$text" \
        && pass "the forge, now seen, is offered with its way" \
        || fail "the menu does not offer the forge with its direction: $text"
else
    fail "no travel menu"
fi
key d
await_log "You have not found the healer yet" && pass "the healer, not seen yet, says so" \
    || fail "no word that the healer is not found"
key underscore
await_text "sacred isle" 10 11 || fail "no travel menu again"
key a
await_log "You reach the forge" && pass "the travel menu takes the smith to the forge" \
    || fail "no arrival at the forge"

# The forge stands north-west of him: melt the copper knife (43 turns).
key y
await_text "What shall you do at the forge" 10 11 || fail "no forge menu"
key m
await_text "What do you wish to melt" 10 11 || fail "no melting menu"
key a
await_log "copper knife into the forge" || fail "the knife did not go into the forge"

# Back to where he woke: (38, 25) lies five squares east and two south of him, (33, 23).
click_cell 45 22
await_log "You arrive" && pass "a click on a remembered square takes him back" \
    || fail "no arrival back in his room"

# Out of the forge's sight, a wait ends with its word (a visitor is sent away).
until="$(deadline 60)"
told=0
while before "$until"; do
    if dialog_open; then
        key Escape
        sleep 0.2
        continue
    fi
    key w
    if await_log "forge has finished a copper ingot" 3; then
        told=1
        break
    fi
done
[ "$told" = 1 ] && pass "the finished work is told out of the forge's sight" \
    || fail "no word of the finished work: $log"

key Q
await_exit
[ "$status" = 0 ] && pass "Q saves and ends the game" || fail "Q gave status $status"
replay="$(cd "$work/run" && "$sim" --replay korbalund.rec 2>&1)"
# A saved game's recording ends at its save, which the game goes on from: the same game as far
# as it goes.
grep -Eq "same game|the recording stops at turn [0-9]+ \(the game went on\)" <<< "$replay" \
    && pass "the recording with travel in it replays as the same game: $replay" \
    || fail "the replay says: $replay"

# A game saved seven turns before the invasion (seed 2, Difficult, the scripted smith idle).
rm -f "$work/run/korbalund".*
(cd "$work/run" && "$sim" --seed 2 --type difficult --idle --turns 4915 --save > /dev/null) \
    || fail "the simulator did not save the game"
start_game || window_finish
await_dialog open 30 || fail "no options menu"
key Escape
await_text "Welcome back" 30 || fail "no welcome back"
key space
await_dialog closed 10 || fail "the welcome stayed open"

key w
if await_text "come up from the cave" 30 11; then
    text="$(screen_text 11)"
    pass "the rumble is explained in a pop-up"
    grep -qiE "251 or[ce]s are climbing the stairs to the north-east" <<< "$text" \
        && pass "it tells how many orcs and from where" \
        || fail "the pop-up does not tell the orcs and the stairs: $text"
    grep -qiE "snow[a-z]* pass to the east" <<< "$text" \
        && pass "and the way out over the pass" \
        || fail "the pop-up does not tell the pass's direction: $text"
else
    fail "no pop-up after the rumble"
fi
await_popup_ready || fail "the pop-up did not take keys"
key space
await_dialog closed 10 || fail "the invasion pop-up stayed open"

# To the room's east door, (42, 23), drawn at (44, 18): the orcs come into view on the way.
click_cell 44 18
if await_log "Or[ce]s! .{0,30}come into view to the north" 20; then
    pass "the first orcs in view stop the journey with a warning"
    grep -qi "arrive" <<< "$(grep -oiE 'Or[ce]s!.*' <<< "$log")" \
        && fail "the journey went on after the orcs: $log" \
        || pass "and the smith goes no further"
else
    fail "no warning of the first orcs"
fi
shot orcs
window_finish
