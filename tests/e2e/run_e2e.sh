#!/usr/bin/env bash
# Plays the real game in a virtual X display, as a player would with the keyboard:
#   1. a new game: leave the options menu, close the welcome, walk with the arrow, vi and keypad
#      keys, open and close the inventory, wait until an adventurer comes to shop and decline,
#      then quit with "Q": status 0, the save file and the configuration are written;
#   2. a second start continues the saved game: the welcome differs from a new game's, the save
#      file is consumed; closing the window then runs the exit sequence, which saves again.
#   3. a third start closes the window in the options menu: status 0 and a save again.
#
# Usage: run_e2e.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1024x1000"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

# Presses a key and waits up to two seconds for the view to shift: a step moves the whole view,
# so a frame after it differs from the one before by far more than the orc count does.
step_moves()
{
    await_still
    shot before-step
    key "$1"
    await_change before-step 2
}

# --- 1. A new game ---------------------------------------------------------------------------
if start_game; then
    if await_dialog open 30; then pass "options menu shown"; else fail "no options menu"; fi
    key Escape
    if await_text "Press a key to begin" 30; then pass "welcome shown"; else fail "no welcome"; fi
    new_welcome="$(dialog_box)"
    key space
    if await_dialog closed 10; then pass "welcome closed"; else fail "welcome stayed open"; fi

    for step in Left l k j; do
        step_moves "$step"
    done
    # The keypad walks whatever the NumLock state: KP_Up is the keypad's 8 with NumLock off.
    # Of two opposite steps at least one is never into a wall.
    moved=0
    for pair in "KP_8 KP_2" "KP_Up KP_Down" "KP_4 KP_6" "KP_Left KP_Right"; do
        set -- $pair
        if step_moves "$1" || step_moves "$2"; then
            moved=$((moved + 1))
        else
            fail "keypad keys $pair did not move the smith"
        fi
    done
    [ "$moved" = 4 ] && pass "the keypad walks"
    if dialog_open; then fail "walking opened a dialog"; else pass "walked"; fi

    key i
    if await_dialog open 10; then pass "inventory opened"; else fail "no inventory"; fi
    key Escape
    if await_dialog closed 10; then pass "inventory closed"; else fail "inventory stayed open"; fi

    # Waiting lets the world run until an adventurer comes to buy from the smith.  A player
    # answers a "-- MORE --" in the log and waits again when the wait is broken off, so every
    # ten seconds without a visit the smith stands a moment and waits anew.
    shopped=1
    for _ in 1 2 3 4 5 6 7 8 9; do
        key w
        if await_dialog open 10; then shopped=0; break; fi
        key space
        if await_dialog open 0.5; then shopped=0; break; fi
    done
    if [ "$shopped" = 0 ]; then
        pass "an adventurer came to shop"
        key z
        if await_dialog closed 10; then pass "shop closed"; else fail "shop stayed open"; fi
    else
        fail "no adventurer came to shop"
    fi
    while dialog_open; do key Escape; await_dialog closed 2; done

    key Q
    await_exit
    [ "$status" = 0 ] && pass "quit with status 0" || fail "quit gave status $status"
    [ -f "$work/run/korbalund.sav" ] && pass "save written" || fail "no save file"
    [ -f "$work/korbalund.cfg" ] && pass "configuration written" || fail "no configuration"
fi

# --- 2. The saved game continues; the window is closed --------------------------------------
if start_game; then
    await_dialog open 30 || fail "no options menu on the second start"
    key Escape
    await_text "Welcome back" 30 || fail "no welcome on the second start"
    back_welcome="$(dialog_box)"
    if [ -n "$back_welcome" ] && [ "$back_welcome" != "$new_welcome" ]; then
        pass "the saved game's welcome ($back_welcome) differs from a new game's ($new_welcome)"
    else
        fail "the second start showed the new game's welcome ($back_welcome)"
    fi
    [ -f "$work/run/korbalund.sav" ] && fail "the save was not consumed" || pass "save consumed"
    key space
    await_dialog closed 10 || fail "welcome stayed open"
    close_window
    await_exit
    [ "$status" = 0 ] && pass "closing the window exits with status 0" \
        || fail "closing the window gave status $status"
    [ -f "$work/run/korbalund.sav" ] && pass "closing the window saved" || fail "no save on close"
fi

# --- 3. Closing the window in the first menu -------------------------------------------------
if start_game; then
    await_dialog open 30 || fail "no options menu on the third start"
    close_window
    await_exit
    [ "$status" = 0 ] && pass "closing in the menu exits with status 0" \
        || fail "closing in the menu gave status $status"
    [ -f "$work/run/korbalund.sav" ] && pass "closing in the menu saved" \
        || fail "no save after closing in the menu"
fi

window_finish
