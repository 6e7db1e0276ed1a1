#!/usr/bin/env bash
# The window from the start, as a player meets it:
#   - the first screen is whole: the options menu stands over the village with its panels;
#   - with --seed and a saved game waiting, the question "A saved game is waiting..." stands
#     over the saved game's village; "n" goes on with that game, "y" starts the seed's game;
#   - a window dragged down to 1 x 1 is not remembered, and a 1 x 1 size in the settings (as an
#     earlier game wrote it) opens the window at the size that fits the screen and is forgotten;
#   - a replay opens the game's own window: the size that fits the screen (960 x 1000 on a
#     1920 x 1080 screen), or the size the player chose, and it follows a resize.
#
# Usage: test_window_start.sh BUILD_FOLDER.  Exit status 0 on success, 77 without the tools.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1366x768 1920x1080"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

read -r fit_cw fit_ch <<< "$(rule_cell $((screen_w - 20)) $((screen_h - 40)))"
fit_w=$((80 * fit_cw))
fit_h=$((50 * fit_ch))

# The right panel (orc count and inventory, columns 55-79 from row 2): its text, read from a
# fresh screenshot.  Only a world on screen gives it an inventory.
right_panel()
{
    console_cells
    shot panel || return 0
    read_text panel "$((25 * cell_w))x$((7 * cell_h))+$((con_x + 55 * cell_w))+$((con_y + 2 * cell_h))"
}

await_panel()
{
    local until text=""
    until="$(deadline "${2:-10}")"
    while before "$until"; do
        text="$(right_panel)"
        grep -qiE "$1" <<< "$text" && { echo "$text"; return 0; }
        sleep 0.1
    done
    echo "$text"
    return 1
}

# --- the first screen, and a saved game ---------------------------------------------------------
write_config
if start_game; then
    await_dialog open 30 || fail "no options menu"
    if panel="$(await_panel "Inventory")"; then
        pass "the options menu stands over the village (the right panel reads \"$panel\")"
    else
        fail "behind the options menu the right panel reads \"$panel\""
    fi
    enter_game
    key Left Left Up
    key Q
    await_exit
    [ "$status" = 0 ] && [ -f "$work/run/korbalund.sav" ] && pass "a game was saved" \
        || fail "no saved game (status $status)"
fi

# "n": the saved game goes on.
if start_game --seed 77; then
    if await_text "saved game is waiting" 30 11; then
        pass "--seed with a saved game asks first"
    else
        fail "no question about the saved game"
    fi
    if panel="$(await_panel "Inventory")"; then
        pass "the question stands over the saved game's village (\"$panel\")"
    else
        fail "behind the question the right panel reads \"$panel\""
    fi
    key n
    await_dialog open 30 || fail "no options menu after n"
    key Escape
    if await_text "Welcome back" 30; then pass "n goes on with the saved game"
    else fail "after n the saved game did not go on"; fi
    key space
    await_dialog closed 10 || fail "the welcome stayed open"
    key Q
    await_exit
fi

# "y": the seed's game begins, and its seed is the one asked for.
if start_game --seed 77; then
    await_text "saved game is waiting" 30 11 || fail "the second start did not ask"
    key y
    await_dialog open 30 || fail "no options menu after y"
    key Escape
    if await_text "Press a key to begin" 30; then pass "y starts a new game"
    else fail "after y no new game began"; fi
    key space
    await_dialog closed 10 || fail "the welcome stayed open"
    key a
    if await_text "seed 77|77" 10 11; then pass "the new game is seed 77's"
    else fail "the about text does not name seed 77"; fi
    key Escape
    await_dialog closed 10
    key Q
    await_exit
fi

# --- the smallest window ------------------------------------------------------------------------
# A 1 x 1 size in the settings, as an earlier game could write it, is no size to open at.
write_config 1x1
if start_game; then
    if await_geometry "* * $fit_w $fit_h" 5; then
        pass "a remembered 1 x 1 window opens at the fitting ${fit_w}x${fit_h}"
    else
        fail "a remembered 1 x 1 window opened at $(geometry)"
    fi
    enter_game
    key Q
    await_exit
    if grep -qE "width|height" "$work/korbalund.cfg"; then
        fail "the 1 x 1 size stays in the settings: $(tr '\n' ' ' < "$work/korbalund.cfg")"
    else
        pass "the 1 x 1 size is forgotten"
    fi
fi
# A window made 1 x 1 by hand is drawn as it can be, and is not remembered.
if start_game; then
    enter_game
    xdotool windowsize "$win" 700 500
    await_geometry "* * 700 500" 3 || fail "the window did not take the size 700 x 500"
    xdotool windowsize "$win" 1 1
    await_geometry "* * 1 1" 3 || fail "the window did not take the size 1 x 1"
    key Q
    await_exit
    [ "$status" = 0 ] && pass "the game quit from its tiny window" || fail "the game gave status $status"
    if grep -q "width = 700" "$work/korbalund.cfg" && grep -q "height = 500" "$work/korbalund.cfg"; then
        pass "the last size the window may have (700 x 500) is remembered, not 1 x 1"
    else
        fail "the settings keep: $(tr '\n' ' ' < "$work/korbalund.cfg")"
    fi
fi

# --- a replay -----------------------------------------------------------------------------------
# Recorded beside the game's folder: korbalund-sim plays no game over a save.
mkdir -p "$work/sim"
(cd "$work/sim" && "$sim" --seed 5 --turns 40 --record "$work/short.rec" > /dev/null 2> "$work/sim.txt") \
    || fail "korbalund-sim recorded nothing: $(cat "$work/sim.txt")"
write_config
if [ -s "$work/short.rec" ] && start_game --replay "$work/short.rec"; then
    if await_geometry "* * $fit_w $fit_h" 5; then
        pass "the replay's window is the game's: ${fit_w}x${fit_h} on the $screen screen"
    else
        fail "the replay's window is $(geometry), the game's would be ${fit_w}x${fit_h}"
    fi
    if await_text "Replay" 20; then pass "the replay's line reads on screen"
    else fail "no replay line"; fi
    if [ "$screen" = 1920x1080 ]; then
        # It follows a resize: the console is drawn again at the cell for the new size.
        xdotool windowsize "$win" 1300 900
        await_geometry "* * 1300 900" 3 || fail "the replay's window did not take its new size"
        read -r cw ch <<< "$(rule_cell 1300 900)"
        until="$(deadline 10)"
        box=""
        while before "$until"; do
            shot resized
            box="$(convert "$work/resized.png" -fill white +opaque black -trim -format '%w' info: 2> /dev/null)"
            [ -n "$box" ] && [ "$box" -le $((80 * cw)) ] && [ "$box" -gt $((60 * cw)) ] && break
            sleep 0.1
        done
        if [ -n "$box" ] && [ "$box" -le $((80 * cw)) ] && [ "$box" -gt $((60 * cw)) ]; then
            pass "the resized replay is drawn at ${cw}x${ch} cells"
        else
            fail "the resized replay is drawn ${box:-?} pixels wide, wanted about $((80 * cw))"
        fi
    fi
    key Escape
    await_exit
    [ "$status" = 0 ] && pass "Escape leaves the replay" || fail "the replay ended with $status"
fi
if [ "$screen" = 1920x1080 ]; then
    # The size the player chose for the game is the replay's too.
    write_config 1300x900
    if [ -s "$work/short.rec" ] && start_game --replay "$work/short.rec"; then
        if await_geometry "* * 1300 900" 5; then pass "the replay opens at the remembered 1300 x 900"
        else fail "the replay opened at $(geometry), not the remembered 1300 x 900"; fi
        key Escape
        await_exit
    fi
    grep -q "width = 1300" "$work/korbalund.cfg" && pass "the replay left the settings alone" \
        || fail "the replay changed the settings"
fi
window_finish
