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

if [ "${1:-}" != "--inner" ]; then
    build="$(cd "${1:?usage: test_newgame_question.sh BUILD_FOLDER}" && pwd)"
    for tool in xvfb-run xdotool import convert compare tesseract; do
        if ! command -v "$tool" > /dev/null; then
            echo "test_newgame_question.sh: $tool is missing; skipping"
            exit 77
        fi
    done
    exec xvfb-run -a -s "-screen 0 1024x1000x24" "$0" --inner "$build"
fi

build="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-question.XXXXXX")"
pid=""
cleanup()
{
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill -9 "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/run"
cp "$build/text.txt" "$work/"
cp -r "$build/rooms" "$work/"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

win=""
start_game()
{
    (cd "$work/run" && exec "$build/korbalund" > "$work/stdout.txt" 2> "$work/stderr.txt") &
    pid=$!
    for _ in $(seq 1 100); do
        win="$(xdotool search --onlyvisible --pid "$pid" --name '^Korbalund$' 2> /dev/null | head -1)"
        [ -n "$win" ] && return 0
        sleep 0.1
    done
    fail "no game window appeared"
    return 1
}

key() { xdotool key --window "$win" "$@"; sleep 0.4; }
shot() { import -window "$win" "$work/$1.png" 2> /dev/null; }

# Menus and pop-ups have a border of their own colour.
dialog_open()
{
    shot probe
    local share
    share="$(convert "$work/probe.png" -fill black +opaque "rgb(255,192,128)" \
        -fill white -opaque "rgb(255,192,128)" -format "%[fx:mean]" info: 2> /dev/null)"
    awk -v s="${share:-0}" 'BEGIN { exit !(s > 0.002) }'
}

await_dialog()
{
    local tenths="$1" want="$2"
    for _ in $(seq 1 "$tenths"); do
        if dialog_open; then [ "$want" = open ] && return 0
        else [ "$want" = closed ] && return 0; fi
        sleep 0.1
    done
    return 1
}

# The text of the screen, read as a player reads it: inverted, scaled up, through tesseract.
screen_text()
{
    shot ocr
    convert "$work/ocr.png" -negate -resize 200% "$work/ocr-big.png" 2> /dev/null
    tesseract "$work/ocr-big.png" - 2> /dev/null
}

# The part of the screen a new game would change: the map and the log, not the coin fire.
cells_of_play()
{
    local w h
    w="$(identify -format "%w" "$work/$1.png")"
    h="$(identify -format "%h" "$work/$1.png")"
    convert "$work/$1.png" -crop "$((w * 60 / 80))x${h}+$((w * 20 / 80))+0" +repage \
        "$work/$1-play.png"
}

await_exit()
{
    for _ in $(seq 1 300); do
        if ! kill -0 "$pid" 2> /dev/null; then
            wait "$pid"
            status=$?
            pid=""
            return 0
        fi
        sleep 0.1
    done
    status="timeout"
}

if start_game; then
    await_dialog 300 open || fail "no options menu"
    key Escape
    await_dialog 300 open || fail "no welcome"
    sleep 1
    key space
    await_dialog 100 closed || fail "the welcome stayed open"
    # A few steps and a look around make this game's screen its own.
    key Up
    key Left
    key Left
    sleep 0.5
    shot before

    key R
    if await_dialog 100 open; then pass "R asks first"; else fail "R asked nothing"; fi
    text="$(screen_text)"
    if grep -q "Really start a new game" <<< "$text"; then
        pass "the pop-up reads \"Really start a new game? (y/n)\""
    else
        fail "the question does not read right: $text"
    fi

    key n
    if await_dialog 50 closed; then pass "n closes the question"; else fail "n left a dialog open"; fi
    sleep 0.5
    shot after
    cells_of_play before
    cells_of_play after
    changed="$(compare -metric AE "$work/before-play.png" "$work/after-play.png" null: 2>&1)"
    if awk -v c="${changed%% *}" 'BEGIN { exit !(c < 200) }'; then
        pass "after n the same game goes on ($changed pixels changed)"
    else
        fail "after n the screen changed ($changed pixels)"
    fi

    key R
    await_dialog 100 open || fail "the second R asked nothing"
    key y
    if await_dialog 300 open; then pass "y starts a new game"; else fail "no welcome after y"; fi
    sleep 1
    text="$(screen_text)"
    if grep -qi "adventurers" <<< "$text" && ! grep -q "Really" <<< "$text"; then
        pass "the new game's welcome is shown"
    else
        fail "no new game's welcome after y: $text"
    fi
    key space
    await_dialog 100 closed || fail "the welcome stayed open"

    key Q
    await_exit
    [ "$status" = 0 ] && pass "Q quits without a question" || fail "Q gave status $status"
    [ -f "$work/run/korbalund.sav" ] && pass "the game was saved" || fail "no save"
    [ -f "$work/run/korbalund.mem" ] && pass "the map's memory was written beside the save" \
        || fail "no map memory beside the save"
fi

if [ -s "$work/stderr.txt" ]; then
    echo "--- standard error:"
    cat "$work/stderr.txt"
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all question checks passed"
exit 0
