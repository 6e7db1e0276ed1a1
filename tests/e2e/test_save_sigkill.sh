#!/usr/bin/env bash
# A game killed outright (kill -9, a crash, a power cut) is not lost: the loaded save is set
# aside while it is played, not deleted, and the next start continues the game as it was last
# saved and says so.  A second game on the same save is refused meanwhile.
source "$(dirname "$0")/save_common.sh" "$0" "$@"

make_save || finish
saved="$(md5sum < "$work/run/korbalund.sav")"

if start_game; then
    into_the_game back
    [ ! -e "$work/run/korbalund.sav" ] && [ -f "$work/run/korbalund.sav.playing" ] \
        && pass "the loaded save is set aside while it is played" \
        || fail "the save was not set aside: $(ls "$work/run")"

    player
    (cd "$work/run" && exec timeout 30 "${runner[@]}" "$game" > /dev/null 2> "$work/second.txt")
    second=$?
    [ "$second" = 1 ] && grep -q "already being played" "$work/second.txt" \
        && pass "a second game on the same save is refused" \
        || fail "a second game gave status $second: $(cat "$work/second.txt")"

    key Left
    key Right
    kill -9 "$pid"
    await_exit
    [ "$status" = 137 ] || fail "kill -9 gave status $status"
fi

if start_game; then
    into_the_game back
    past_the_notice
    grep -q "as it was last saved" "$work/stderr.txt" && pass "standard error says so too" \
        || fail "standard error: $(cat "$work/stderr.txt")"
    [ "$(md5sum < "$work/run/korbalund.sav.playing")" = "$saved" ] \
        && pass "the game set aside is the saved one" || fail "the set-aside copy changed"
    key Q
    await_exit
    [ "$status" = 0 ] && pass "quit with status 0" || fail "quit gave status $status"
    [ -f "$work/run/korbalund.sav" ] && [ ! -e "$work/run/korbalund.sav.playing" ] \
        && pass "the new save replaced the copy" || fail "after quitting: $(ls "$work/run")"
fi
finish
