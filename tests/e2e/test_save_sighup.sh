#!/usr/bin/env bash
# SIGHUP (the terminal closed, the player logged out) saves and exits as SIGTERM does: a game
# being played gets SIGHUP, ends with status 0 and leaves its save, and the next start
# continues it.
source "$(dirname "$0")/save_common.sh" "$0" "$@"

if start_game; then
    into_the_game new
    key Left
    [ -f "$work/run/korbalund.sav" ] && fail "a save before any was written"
    kill -HUP "$pid"
    await_exit
    [ "$status" = 0 ] && pass "SIGHUP ends the game with status 0" \
        || fail "SIGHUP gave status $status"
    [ -f "$work/run/korbalund.sav" ] && pass "SIGHUP saved the game" || fail "no save after SIGHUP"
fi

if start_game; then
    into_the_game back
    kill -HUP "$pid"
    await_exit
    [ "$status" = 0 ] && [ -f "$work/run/korbalund.sav" ] && pass "SIGHUP saved it again" \
        || fail "second SIGHUP: status $status, save $(ls "$work/run")"
fi
finish
