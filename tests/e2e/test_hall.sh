#!/usr/bin/env bash
# The hall of smiths in the real window, as a player opens it from the options menu:
#   1. a hall of three games: the menu's "Hall of Smiths" line shows it (read back with OCR),
#      the latest game in yellow; any key closes it, Quit ends the game, the hall is unchanged;
#   2. a damaged hall file: the hall shows no games, and the damaged file is kept aside.
# The game runs in a temporary copy of the build tree's layout with its own user folder, so no
# player's files are touched.
#
# Usage: test_hall.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are missing.
set -uo pipefail

if [ "${1:-}" != "--inner" ]; then
    build="$(cd "${1:?usage: test_hall.sh BUILD_FOLDER}" && pwd)"
    for tool in xvfb-run xdotool import convert tesseract; do
        if ! command -v "$tool" > /dev/null; then
            echo "test_hall.sh: $tool is missing; skipping the window test"
            exit 77
        fi
    done
    exec xvfb-run -a -s "-screen 0 1024x1000x24" "$0" --inner "$build"
fi

build="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-hall.XXXXXX")"
pid=""
cleanup()
{
    [ -n "$pid" ] && kill "$pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/run" "$work/user/korbalund"
cp "$build/text.txt" "$work/"
cp -r "$build/rooms" "$work/"
hall="$work/user/korbalund/hall.txt"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

start_game()
{
    (cd "$work/run" && XDG_DATA_HOME="$work/user" exec "$build/korbalund" \
        > "$work/stdout.txt" 2> "$work/stderr.txt") &
    pid=$!
    win=""
    for _ in $(seq 1 100); do
        win="$(xdotool search --onlyvisible --pid "$pid" --name '^Korbalund$' 2> /dev/null | head -1)"
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { fail "no game window appeared"; return 1; }
    # The options menu comes first.
    sleep 2
}

key() { xdotool key --window "$win" "$@"; sleep 0.4; }

# The screen's text, read as a player reads it: inverted, scaled 2x, through tesseract.
screen_text()
{
    import -window "$win" "$work/screen.png" 2> /dev/null
    convert "$work/screen.png" -negate -scale 200% "$work/ocr.png" 2> /dev/null
    tesseract "$work/ocr.png" - 2> /dev/null
}

# Pixels drawn in the latest game's yellow in the middle of the screen, away from the coin pile.
yellow_pixels()
{
    import -window "$win" "$work/yellow.png" 2> /dev/null
    convert "$work/yellow.png" -gravity center -crop 100%x60%+0+0 +repage \
        -fill black +opaque "rgb(255,255,0)" -fill white \
        -opaque "rgb(255,255,0)" -format "%[fx:mean*w*h]" info: 2> /dev/null
}

open_hall()
{
    # Instructions, Play, Toggle Coins, Toggle Full Screen, Game Type, Hall of Smiths.
    for _ in 1 2 3 4 5; do key Down; done
    key Return
    sleep 0.5
}

quit_from_menu()
{
    key x
    key Down
    key Return
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2> /dev/null; then
        fail "the game did not quit"
        kill -9 "$pid" 2> /dev/null
    fi
    wait "$pid" 2> /dev/null
    status=$?
    pid=""
}

entry()
{
    echo "game $1 score $2 earned $3 gold 10 retired 1 orcs 20 smith 0 turns $4 type 0 end 1" \
         "date 2026-12-25 chronicle chronicle-2026-12-25-game.txt"
}

# --- 1. A hall of three games, the latest in third place ---------------------------------------
{
    echo "Korbalund hall of smiths, version 1"
    echo "next 4"
    echo "latest 3 345"
    entry 1 9876 9000 7001
    entry 2 5432 5000 6002
    entry 3 345 300 5003
} > "$hall"
cp "$hall" "$work/hall.before"
if start_game; then
    open_hall
    text="$(screen_text)"
    if grep -q "HALL OF SMITHS" <<< "$text"; then pass "the hall opens from the options menu"
    else fail "no hall on screen: $text"; fi
    if grep -q "9876" <<< "$text" && grep -q "5432" <<< "$text"; then pass "its games are listed"
    else fail "the games are not listed: $text"; fi
    if awk -v n="$(yellow_pixels)" 'BEGIN { exit !(n > 50) }'; then pass "the latest game is in yellow"
    else fail "no yellow line"; fi
    quit_from_menu
    [ "$status" = 0 ] && pass "quit with status 0" || fail "exit status $status"
    if cmp -s "$hall" "$work/hall.before"; then pass "looking leaves the hall as it was"
    else fail "the hall file changed"; fi
fi

# --- 2. A damaged hall ------------------------------------------------------------------------
echo "this is no hall" > "$hall"
if start_game; then
    open_hall
    text="$(screen_text)"
    if grep -q "No game has ended yet" <<< "$text"; then pass "a damaged hall shows no games"
    else fail "the damaged hall showed: $text"; fi
    quit_from_menu
    if [ "$(cat "$hall.damaged" 2> /dev/null)" = "this is no hall" ]; then
        pass "the damaged hall is kept aside"
    else
        fail "the damaged hall was not kept"
    fi
    grep -q "hall of smiths .* is damaged" "$work/stderr.txt" && pass "and reported" \
        || fail "no report on standard error"
fi

[ "$failures" = 0 ] && echo "all hall window tests passed"
exit $((failures > 0))
