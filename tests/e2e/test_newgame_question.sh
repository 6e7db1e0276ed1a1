#!/usr/bin/env bash
# The question before a new game, in a real window, as a player meets it:
#   - "R", then "n": the pop-up asks "Really start a new game? (y/n)"; the same game goes on
#     (the map and the log stay as they were, no welcome);
#   - "R", then "y": a new game starts with the new game's welcome;
#   - "Q" saves without a question, and the map view's memory is written beside the save.
# The game runs in a temporary copy of the build tree's layout; it is ended by its PID whatever
# happens.
#
# Usage: test_newgame_question.sh BUILD_FOLDER.  Exit status 0 on success, 77 without the tools.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1024x1000"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

# The part of the screen a new game would change: the map and the log, not the coin fire.
cells_of_play()
{
    local w h
    w="$(identify -format "%w" "$work/$1.png")"
    h="$(identify -format "%h" "$work/$1.png")"
    convert "$work/$1.png" -crop "$((w * 60 / 80))x${h}+$((w * 20 / 80))+0" +repage \
        "$work/$1-play.png"
}

if start_game; then
    enter_game
    # A few steps make this game's screen its own; each is drawn before the next (a step into
    # a wall draws nothing new).
    for step in Up Left Left; do
        shot step
        key "$step"
        await_change step 2
    done
    await_still
    shot before

    key R
    if await_dialog open 10; then pass "R asks first"; else fail "R asked nothing"; fi
    if await_text "Really start a new game" 10; then
        pass "the pop-up reads \"Really start a new game? (y/n)\""
    else
        fail "the question does not read right"
    fi

    key n
    if await_dialog closed 10; then pass "n closes the question"; else fail "n left a dialog open"; fi
    await_still
    shot after
    cells_of_play before
    cells_of_play after
    changed="$(pixels_changed before-play after-play)"
    if awk -v c="$changed" 'BEGIN { exit !(c < 200) }'; then
        pass "after n the same game goes on ($changed pixels changed)"
    else
        fail "after n the screen changed ($changed pixels)"
    fi

    key R
    await_text "Really start a new game" 10 || fail "the second R asked nothing"
    key y
    # Only a new game's welcome tells the smith to press a key to begin; a game carried on
    # says "Welcome back", and the side panel never says either.
    if await_text "Press a key to begin" 30; then pass "y starts a new game with the new game's welcome"
    else fail "no new game's welcome after y"; fi
    if ! grep -q "Really" <<< "$(screen_text)"; then pass "the question is gone"
    else fail "the question is still on screen"; fi
    key space
    await_dialog closed 10 || fail "the welcome stayed open"

    key Q
    await_exit
    [ "$status" = 0 ] && pass "Q quits without a question" || fail "Q gave status $status"
    [ -f "$work/run/korbalund.sav" ] && pass "the game was saved" || fail "no save"
    [ -f "$work/run/korbalund.mem" ] && pass "the map's memory was written beside the save" \
        || fail "no map memory beside the save"
fi

window_finish
