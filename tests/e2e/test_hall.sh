#!/usr/bin/env bash
# The hall of smiths in the real window, as a player opens it from the options menu:
#   1. a hall of three games: the menu's "Hall of Smiths" line shows it (read back with OCR),
#      the latest game in yellow; any key closes it, Quit ends the game, the hall is unchanged;
#   2. a damaged hall file: the window says so, the hall shows no games, and the damaged file is
#      kept aside;
#   3. the smith dies and the game is killed (kill -9) while the death text is on screen, before
#      it is dismissed: the chronicle and the hall's entry are on disk already, the next start
#      shows the game in the hall with its type, end and seed, and begins a new game.
# The game runs in a temporary copy of the build tree's layout with its own user folder, so no
# player's files are touched.
#
# Usage: test_hall.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1024x1000"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

mkdir -p "$work/user/korbalund"
hall="$work/user/korbalund/hall.txt"
game_prefix=(env XDG_DATA_HOME="$work/user")

# Pixels drawn in the latest game's yellow in the middle of the screen, away from the coin pile.
yellow_pixels()
{
    shot yellow
    convert "$work/yellow.png" -gravity center -crop 100%x60%+0+0 +repage \
        -fill black +opaque "rgb(255,255,0)" -fill white \
        -opaque "rgb(255,255,0)" -format "%[fx:mean*w*h]" info: 2> /dev/null
}

open_hall()
{
    # The options menu comes first; its line "[H] Hall of Smiths" opens the hall.
    await_text "Hall of Smiths" 30 || fail "no options menu"
    key h
}

# Closes the hall, whose text $1 then leaves the screen, and quits from the options menu.
quit_from_menu()
{
    key x
    await_no_text "$1" 10 || fail "the hall stayed open"
    await_text "Toggle Coins" 10 || fail "no options menu after the hall"
    key Down Return
    await_exit 10
    [ "$status" = timeout ] && fail "the game did not quit"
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
    if await_text "HALL OF SMITHS" 10; then pass "the hall opens from the options menu"
    else fail "no hall on screen"; fi
    if await_text "9876.*5432|5432.*9876" 5; then pass "its games are listed"
    else fail "the games are not listed"; fi
    if awk -v n="$(yellow_pixels)" 'BEGIN { exit !(n > 50) }'; then pass "the latest game is in yellow"
    else fail "no yellow line"; fi
    quit_from_menu 9876
    [ "$status" = 0 ] && pass "quit with status 0" || fail "exit status $status"
    if cmp -s "$hall" "$work/hall.before"; then pass "looking leaves the hall as it was"
    else fail "the hall file changed"; fi
fi

# --- 2. A damaged hall ------------------------------------------------------------------------
echo "this is no hall" > "$hall"
if start_game; then
    open_hall
    if await_text "hall of smiths was damaged.*kept as hall.txt.damaged" 10; then
        pass "the window tells the damaged hall and where it is kept"
    else fail "the window does not tell the damaged hall"; fi
    if await_text "The new hall holds no game yet" 5; then pass "a damaged hall shows no games"
    else fail "the damaged hall shows other than no games"; fi
    quit_from_menu "No game has ended"
    if [ "$(cat "$hall.damaged" 2> /dev/null)" = "this is no hall" ]; then
        pass "the damaged hall is kept aside"
    else
        fail "the damaged hall was not kept"
    fi
    grep -q "hall of smiths .* is damaged" "$work/stderr.txt" && pass "and reported" \
        || fail "no report on standard error"
fi

# --- 3. Death, then kill -9 before the death text is dismissed ----------------------------------
# The scripted smith of a Difficult game from seed 4 stands still until the orcs kill him at about
# turn 4500; its save from turn 4494 leaves him a few turns to live.
rm -f "$hall"* "$work/run"/korbalund.*
(cd "$work/run" && "$sim" --type difficult --idle --seed 4 --turns 4494 --save > /dev/null \
    2> "$work/sim.txt") || fail "korbalund-sim: $(cat "$work/sim.txt")"
if [ -f "$work/run/korbalund.sav" ] && start_game; then
    await_text "Toggle Coins" 30 || fail "no options menu"
    key Escape
    await_text "Welcome back" 30 || fail "no welcome back"
    key space
    await_dialog closed 10 || fail "the welcome stayed open"
    for _ in $(seq 20); do key period; done
    if await_text "hammer slips" 40 11; then pass "the smith dies and the death text shows"
    else fail "no death text"; fi
    kill -9 "$pid"
    await_exit
    [ "$status" = 137 ] || fail "kill -9 gave status $status"
    # The turn of the end as the hall has it; the chronicle tells the same.
    ended="$(sed -n 's/.* turns \([0-9]*\) type 2 end 1 seed 4 .*/\1/p' "$hall" 2> /dev/null)"
    if [ -n "$ended" ]; then pass "the hall's entry was written before the death text was dismissed"
    else fail "no hall entry: $(cat "$hall" 2> /dev/null)"; fi
    chronicle="$(ls "$work/user/korbalund/"chronicle-*-seed-4.txt 2> /dev/null | head -1)"
    if [ -n "$chronicle" ] && [ -n "$ended" ] && grep -q "You died at turn $ended," "$chronicle"
    then
        pass "and the chronicle"
    else
        fail "no chronicle of the dead game: $(ls "$work/user/korbalund")"
    fi
    ls "$work/run"/korbalund.sav* > /dev/null 2>&1 && fail "the dead game was kept: $(ls "$work/run")"
fi
if start_game; then
    open_hall
    if await_text "Difficult.*died.*${ended:-unknown}" 10; then pass "the next start shows the game in the hall"
    else fail "the dead game is not in the hall"; fi
    quit_from_menu "Difficult"
    [ "$(grep -c '^game ' "$hall")" = 1 ] && pass "the game is in the hall once" \
        || fail "the hall: $(cat "$hall")"
fi

window_finish
