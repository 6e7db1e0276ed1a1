#!/usr/bin/env bash
# Plays a short game from a seed in a virtual X display, quits with "Q", then watches its
# recording with "korbalund --replay": the replay runs by itself (sped up with "+") to where the
# recording stops, the turn the game was saved at, with the same orc count on screen.  The
# headless "korbalund-sim --replay" agrees: while the game is being played its recording stops
# where the game stands (status 0), once it was quit the recording stops with the game going on
# (status 1, a saved game is no finished one).  The replay left the save and the recording alone.
#
# Usage: test_replay.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1024x1000"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

# An adventurer who walks up to the smith opens the shop's menu; "z" says "I have nothing to
# offer you."  Once the world is at rest (the screen still) and no menu is open, none comes.
send_visitors_away()
{
    local n
    for n in $(seq 1 10); do
        await_still
        dialog_open || return 0
        key z
        await_dialog closed 10
    done
}

# --- a short game ------------------------------------------------------------------------------
live_orcs=""
if start_game --seed 2024; then
    enter_game
    key Left Left Up Up Right Right Down Down Left Up period period period
    # A wait broken off with Escape once the world has moved; a visitor it brought is sent away.
    await_still
    shot before-wait
    key w
    await_change before-wait 10 200 || fail "the wait changed nothing on screen"
    key Escape
    send_visitors_away
    key period
    send_visitors_away
    live_orcs="$(read_cells 55 2 12)"
    # The recording of the game being played stops where the game stands, and that is no fault.
    live="$(cd "$work/run" && "$sim" --replay korbalund.rec 2>&1)"
    live_status=$?
    case "$live_status $live" in
        "0 the recording stops at turn "*": its game is still being played")
            pass "korbalund-sim while the game is played: $live" ;;
        *) fail "korbalund-sim while the game is played: $live_status $live" ;;
    esac
    key Q
    await_exit
    [ "$status" = 0 ] && pass "the game quit" || fail "the game ended with $status"
fi
rec="$work/run/korbalund.rec"
if [ -s "$rec" ] && [ -s "$work/run/korbalund.sav" ]; then
    pass "the game left its save and recording"
else
    fail "no save or recording after quitting"
fi
saved_turn="$(awk '$1 == "p" { t = $2 } END { print t }' "$rec" 2> /dev/null)"
[ -n "$saved_turn" ] && [ "$saved_turn" -gt 1 ] && pass "saved at turn $saved_turn" \
    || fail "the recording holds no save after turns were played"
cp "$rec" "$work/watched.rec"
before="$(cat "$work/run/korbalund.sav" "$rec" | md5sum)"

# --- the replay in the window ----------------------------------------------------------------
if start_game --replay "$work/watched.rec"; then
    await_text "replay" 20 || fail "no replay on screen"
    key plus plus plus
    ended=""
    until="$(deadline 30)"
    while before "$until"; do
        line="$(read_cells 0 0 80)"
        case "$line" in
            *stops*|*end*|*differs*) ended="$line"; break ;;
        esac
    done
    if [ -n "$ended" ]; then pass "the replay ends: $ended"; else fail "the replay never ended"; fi
    case "$ended" in
        *"recording stops at turn $saved_turn"*) pass "where the recording stops, the saved turn" ;;
        *) fail "the replay ended elsewhere than where the recording stops ($saved_turn): $ended" ;;
    esac
    # The status line tells the same turn as the replay's own line.
    status_line="$(read_cells 55 1 25)"
    case "$status_line" in
        *"Turn $saved_turn"* | *"T$saved_turn"*) pass "the status line agrees: $status_line" ;;
        *) fail "the status line says \"$status_line\" where the replay says turn $saved_turn" ;;
    esac
    replay_orcs="$(read_cells 55 2 12)"
    if [ -n "$live_orcs" ] && [ "$live_orcs" = "$replay_orcs" ]; then
        pass "the same orc count as the game: $replay_orcs"
    else
        fail "orcs \"$replay_orcs\" in the replay, \"$live_orcs\" in the game"
    fi
    key Escape
    await_exit
    [ "$status" = 0 ] && pass "Escape leaves the replay" || fail "the replay ended with $status"
fi
after="$(cat "$work/run/korbalund.sav" "$rec" | md5sum)"
[ "$before" = "$after" ] && pass "the replay left the save and recording alone" \
    || fail "the replay changed the save or the recording"

# --- the headless replay agrees ------------------------------------------------------------------
verdict="$(cd "$work/run" && "$sim" --replay "$work/watched.rec" 2>&1)"
verdict_status=$?
[ "$verdict_status" = 1 ] \
    && [ "$verdict" = "the recording stops at turn $saved_turn (the game went on)" ] \
    && pass "korbalund-sim: $verdict" || fail "korbalund-sim: $verdict_status $verdict"

window_finish
