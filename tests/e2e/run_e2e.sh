#!/usr/bin/env bash
# Plays the real game in a virtual X display, as a player would with the keyboard:
#   1. a new game: leave the options menu, close the welcome, walk with the arrow, vi and keypad
#      keys, open and close the inventory, wait until an adventurer comes to shop and decline,
#      then quit with "Q": status 0, the save file and the configuration are written;
#   2. a second start continues the saved game: the welcome differs from a new game's, the save
#      file is consumed; closing the window then runs the exit sequence, which saves again.
#   3. a third start closes the window in the options menu: status 0 and a save again.
# The game runs in a temporary copy of the build tree's layout (run/ beside text.txt and
# rooms/), so no player's save or configuration is touched.
#
# Usage: run_e2e.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are missing.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" != "--inner" ]; then
    build="$(cd "${1:?usage: run_e2e.sh BUILD_FOLDER}" && pwd)"
    for tool in xvfb-run xdotool import convert; do
        if ! command -v "$tool" > /dev/null; then
            echo "run_e2e.sh: $tool is missing; skipping the window tests"
            exit 77
        fi
    done
    exec xvfb-run -a -s "-screen 0 1024x1000x24" "$0" --inner "$build"
fi

build="$2"
game="$build/korbalund"
work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-e2e.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
cp "$build/text.txt" "$work/"
cp -r "$build/rooms" "$work/"

failures=0
pid=""
win=""

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

pass()
{
    echo "ok: $*"
}

start_game()
{
    (cd "$work/run" && exec "$game" > "$work/stdout.txt" 2> "$work/stderr.txt") &
    pid=$!
    win=""
    for _ in $(seq 1 100); do
        win="$(xdotool search --onlyvisible --pid "$pid" --name '^Korbalund$' 2> /dev/null | head -1)"
        [ -n "$win" ] && break
        sleep 0.1
    done
    if [ -z "$win" ]; then
        fail "no game window appeared"
        return 1
    fi
    return 0
}

key()
{
    xdotool key --window "$win" "$@"
    sleep 0.3
}

shot()
{
    import -window "$win" "$work/$1.png" 2> /dev/null
}

# Share of the window covered by the menu and pop-up border colour.
border_share()
{
    shot probe
    convert "$work/probe.png" -fill black +opaque "rgb(255,192,128)" \
        -fill white -opaque "rgb(255,192,128)" -format "%[fx:mean]" info: 2> /dev/null
}

dialog_open()
{
    local share
    share="$(border_share)"
    awk -v s="${share:-0}" 'BEGIN { exit !(s > 0.002) }'
}

# Waits up to $1 tenths of a second for a menu or pop-up to be on screen (or, with "closed", to
# be gone).
await_dialog()
{
    local tenths="$1" want="${2:-open}"
    for _ in $(seq 1 "$tenths"); do
        if dialog_open; then
            [ "$want" = open ] && return 0
        else
            [ "$want" = closed ] && return 0
        fi
        sleep 0.1
    done
    return 1
}

# Geometry (WxH+X+Y) of the bordered box on screen.
dialog_box()
{
    shot box
    convert "$work/box.png" -fill black +opaque "rgb(255,192,128)" -trim \
        -format "%wx%h" info: 2> /dev/null
}

# Waits for the game to end and leaves its exit status in $status ("timeout" after 60 s).  Not
# run in a subshell: only this shell can wait for the game.
# Presses a key and waits up to two seconds for the view to shift.
step_moves()
{
    shot before-step
    key "$1"
    for _ in $(seq 1 10); do
        shot after-step
        local changed
        changed="$(compare -metric AE "$work/before-step.png" "$work/after-step.png" null: 2>&1)"
        awk -v c="${changed%% *}" 'BEGIN { exit !(c > 1000) }' && return 0
        sleep 0.2
    done
    return 1
}

await_exit()
{
    for _ in $(seq 1 600); do
        if ! kill -0 "$pid" 2> /dev/null; then
            wait "$pid"
            status=$?
            return 0
        fi
        sleep 0.1
    done
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    status="timeout"
}

close_window()
{
    if command -v python3 > /dev/null; then
        python3 "$here/closewindow.py" "$win"
    else
        # SDL turns the termination signal into the same quit event as the close button.
        kill -TERM "$pid"
    fi
}

# --- 1. A new game ---------------------------------------------------------------------------
if start_game; then
    if await_dialog 300 open; then pass "options menu shown"; else fail "no options menu"; fi
    key Escape
    if await_dialog 300 open; then pass "welcome shown"; else fail "no welcome"; fi
    sleep 1
    new_welcome="$(dialog_box)"
    key space
    if await_dialog 100 closed; then pass "welcome closed"; else fail "welcome stayed open"; fi

    key Left
    key l
    key k
    key j
    # The keypad walks whatever the NumLock state: KP_Up is the keypad's 8 with NumLock off.
    # A step moves the whole view, so a frame after it differs from the one before by far more
    # than the orc count does; of two opposite steps at least one is never into a wall.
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
    if await_dialog 100 open; then pass "inventory opened"; else fail "no inventory"; fi
    key Escape
    if await_dialog 100 closed; then pass "inventory closed"; else fail "inventory stayed open"; fi

    # Waiting lets the world run until an adventurer comes to buy from the smith.  A player
    # answers a "-- MORE --" in the log and waits again when the wait is broken off, so every
    # ten seconds without a visit the smith stands a moment and waits anew.
    shopped=1
    for _ in 1 2 3 4 5 6 7 8 9; do
        key w
        if await_dialog 100 open; then shopped=0; break; fi
        key space
        if await_dialog 5 open; then shopped=0; break; fi
    done
    if [ "$shopped" = 0 ]; then
        pass "an adventurer came to shop"
        key z
        if await_dialog 100 closed; then pass "shop closed"; else fail "shop stayed open"; fi
    else
        fail "no adventurer came to shop"
    fi
    while dialog_open; do key Escape; done

    key Q
    await_exit
    [ "$status" = 0 ] && pass "quit with status 0" || fail "quit gave status $status"
    [ -f "$work/run/korbalund.sav" ] && pass "save written" || fail "no save file"
    [ -f "$work/korbalund.cfg" ] && pass "configuration written" || fail "no configuration"
fi

# --- 2. The saved game continues; the window is closed --------------------------------------
if start_game; then
    await_dialog 300 open || fail "no options menu on the second start"
    key Escape
    await_dialog 300 open || fail "no welcome on the second start"
    sleep 1
    back_welcome="$(dialog_box)"
    if [ -n "$back_welcome" ] && [ "$back_welcome" != "$new_welcome" ]; then
        pass "the saved game's welcome ($back_welcome) differs from a new game's ($new_welcome)"
    else
        fail "the second start showed the new game's welcome ($back_welcome)"
    fi
    [ -f "$work/run/korbalund.sav" ] && fail "the save was not consumed" || pass "save consumed"
    key space
    await_dialog 100 closed || fail "welcome stayed open"
    close_window
    await_exit
    [ "$status" = 0 ] && pass "closing the window exits with status 0" \
        || fail "closing the window gave status $status"
    [ -f "$work/run/korbalund.sav" ] && pass "closing the window saved" || fail "no save on close"
fi

# --- 3. Closing the window in the first menu -------------------------------------------------
if start_game; then
    await_dialog 300 open || fail "no options menu on the third start"
    close_window
    await_exit
    [ "$status" = 0 ] && pass "closing in the menu exits with status 0" \
        || fail "closing in the menu gave status $status"
    [ -f "$work/run/korbalund.sav" ] && pass "closing in the menu saved" \
        || fail "no save after closing in the menu"
fi

if [ -s "$work/stderr.txt" ]; then
    echo "--- standard error of the last run:"
    cat "$work/stderr.txt"
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all window checks passed"
exit 0
