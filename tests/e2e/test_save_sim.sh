#!/usr/bin/env bash
# korbalund-sim and the save: SIGTERM, SIGINT and SIGHUP stop it cleanly (each sent while the
# game waits at a turn known beforehand, --stay) and it saves when told to (--save); while it
# plays a loaded game the save is set aside and a second game on it is refused; a game played
# without --save is kept set aside for the next --load; --turns N ends the game at turn N.
# Seeds: every seed the game takes, 0 among them, and the chronicle names it.  Recordings:
# --replay tells where a recording stops, that the recording of a game still being played is no
# fault, and writes the replayed game's chronicle; run as root, a game loaded on a full disk (a
# small tmpfs) keeps every line of its recording and writes them once there is room again.
# No window is needed.
#
# Usage: test_save_sim.sh BUILD_FOLDER.
set -uo pipefail
# Job control: background programs keep the default SIGINT, as they do in a terminal.
set -m

build="$(cd "${1:?usage: test_save_sim.sh BUILD_FOLDER}" && pwd)"
sim="$build/korbalund-sim"
work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-simsave.XXXXXX")"
mkdir -p "$work/run"
cp "$build/text.txt" "$work/"
cp -r "$build/rooms" "$work/"
run="$work/run"
pid=""

full=""
cleanup()
{
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill -9 "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
    fi
    if [ -n "$full" ]; then
        umount "$full" 2> /dev/null
        rmdir "$full" 2> /dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Starts a game that plays to turn $1 and waits there for a stop signal (--stay), so every
# signal below arrives at a turn known beforehand, however fast or busy the machine is.
start_sim()
{
    local turns="$1"
    shift
    # A line left by the game before is no sign that this one plays.
    rm -f "$work/out.txt" "$work/err.txt"
    (cd "$run" && exec "$sim" --turns "$turns" --stay --idle --progress "$@" > "$work/out.txt" \
        2> "$work/err.txt") &
    pid=$!
}

# Waits until the game has played to its turn and waits for the signal, holding its lock.
await_playing()
{
    for _ in $(seq 1 300); do
        [ -e "$run/korbalund.lock" ] && grep -q "^korbalund-sim: waiting at turn " \
            "$work/err.txt" 2> /dev/null && return 0
        sleep 0.05
    done
    return 1
}

await_sim()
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
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    pid=""
    status=timeout
}

# --- each stop signal: a clean stop and a save --------------------------------------------------
first=1
turn=1000
for sig in TERM INT HUP; do
    if [ "$first" = 1 ]; then
        start_sim "$turn" --seed 3 --type long --save
    else
        start_sim "$turn" --load --save
    fi
    await_playing || fail "SIG$sig: the game did not start"
    if [ "$first" = 0 ]; then
        [ ! -e "$run/korbalund.sav" ] && [ -f "$run/korbalund.sav.playing" ] \
            && pass "SIG$sig: the loaded save is set aside while it is played" \
            || fail "SIG$sig: the save was not set aside: $(ls "$run")"
        # A second game on the same save is refused.
        (cd "$run" && exec "$sim" --turns 10 --load --save > /dev/null 2> "$work/second.txt")
        second=$?
        [ "$second" = 2 ] && grep -q "already being played" "$work/second.txt" \
            && pass "SIG$sig: a second game on the save is refused" \
            || fail "SIG$sig: a second game gave status $second: $(cat "$work/second.txt")"
    fi
    kill -"$sig" "$pid"
    await_sim
    [ "$status" = 0 ] && pass "SIG$sig stops the game with status 0" \
        || fail "SIG$sig gave status $status: $(cat "$work/err.txt")"
    grep -q "stopped by signal" "$work/err.txt" && grep -q "^turn $turn " "$work/out.txt" \
        && pass "SIG$sig: told on standard error, the result line printed" \
        || fail "SIG$sig: $(cat "$work/err.txt") / $(cat "$work/out.txt")"
    [ -f "$run/korbalund.sav" ] && [ ! -e "$run/korbalund.sav.playing" ] \
        && pass "SIG$sig: the game is saved" || fail "SIG$sig: no save: $(ls "$run")"
    first=0
    turn=$((turn + 1000))
done

# --- played without --save: the game stays set aside for the next --load -----------------------
start_sim "$turn" --load
await_playing || fail "the game without --save did not start"
kill -TERM "$pid"
await_sim
[ "$status" = 0 ] || fail "stopping the game without --save gave status $status"
[ ! -e "$run/korbalund.sav" ] && [ -f "$run/korbalund.sav.playing" ] \
    && pass "without --save the loaded game stays set aside" || fail "without --save: $(ls "$run")"
(cd "$run" && exec "$sim" --turns 10 > /dev/null 2> "$work/err.txt")
[ $? = 2 ] && pass "a new game is refused beside the kept one" \
    || fail "a new game beside the kept one: $(cat "$work/err.txt")"
(cd "$run" && exec "$sim" --turns 10 --load --save > /dev/null 2> "$work/err.txt")
[ $? = 0 ] && grep -q "as it was last saved" "$work/err.txt" && [ -f "$run/korbalund.sav" ] \
    && [ ! -e "$run/korbalund.sav.playing" ] \
    && pass "the next --load continues it as it was last saved" \
    || fail "the next --load: $(cat "$work/err.txt"); $(ls "$run")"

# --- --turns N ends at turn N, also at turns the smith sits out (300, 303) ----------------------
mkdir -p "$work/turns"
for n in 300 301 303; do
    line="$(cd "$work/turns" && "$sim" --seed 5 --turns "$n" 2> "$work/err.txt")"
    [ "${line%% orcs*}" = "turn $n" ] && pass "--turns $n ends at turn $n" \
        || fail "--turns $n: $line $(cat "$work/err.txt")"
done

# --- seeds: the whole range, 0 a seed like any other -------------------------------------------
mkdir -p "$work/seeds"
for seed in 0 18446744073709551615; do
    (cd "$work/seeds" && "$sim" --seed "$seed" --turns 20 --chronicle "c$seed.txt" > /dev/null \
        2> "$work/err.txt")
    grep -q "^Seed: *$seed\$" "$work/seeds/c$seed.txt" 2> /dev/null \
        && pass "--seed $seed is taken and the chronicle names it" \
        || fail "--seed $seed: $(cat "$work/err.txt") $(grep Seed "$work/seeds/c$seed.txt")"
done
for seed in -1 18446744073709551616 +5 0x10 ""; do
    (cd "$work/seeds" && "$sim" --seed "$seed" --turns 20 > /dev/null 2> "$work/err.txt")
    code=$?
    [ "$code" = 2 ] && grep -q "bad seed" "$work/err.txt" && pass "--seed \"$seed\" is refused" \
        || fail "--seed \"$seed\" gave $code: $(cat "$work/err.txt")"
done

# --- recordings: where they stop, the game still played, the replayed game's chronicle ---------
mkdir -p "$work/rec"
(cd "$work/rec" && "$sim" --seed 5 --turns 300 --record cut.rec > /dev/null)
verdict="$(cd "$work/rec" && "$sim" --replay cut.rec --chronicle replayed.txt 2> "$work/err.txt")"
code=$?
[ "$code" = 1 ] && [ "$verdict" = "the recording stops at turn 301 (the game went on)" ] \
    && pass "a recording without its end stops, status 1: $verdict" \
    || fail "a recording without its end: $code $verdict $(cat "$work/err.txt")"
grep -q "^Played to turn 301\$" "$work/rec/replayed.txt" 2> /dev/null \
    && grep -q "^Seed: *5\$" "$work/rec/replayed.txt" \
    && pass "--replay --chronicle writes the replayed game's chronicle" \
    || fail "no chronicle of the replayed game: $(head -5 "$work/rec/replayed.txt" 2>&1)"

# The recording of a game being played on this save (it holds the save's lock), while it plays.
rm -f "$run"/korbalund.*
start_sim 1500 --seed 5 --save --record korbalund.rec
await_playing || fail "the recorded game did not start"
verdict="$(cd "$run" && "$sim" --replay korbalund.rec 2> "$work/err.txt")"
code=$?
case "$code $verdict" in
    "0 the recording stops at turn "*": its game is still being played")
        pass "the game being played: $verdict" ;;
    *) fail "the recording of the game being played: $code $verdict $(cat "$work/err.txt")" ;;
esac
cp "$run/korbalund.rec" "$work/rec/copy.rec"
verdict="$(cd "$run" && "$sim" --replay ../rec/copy.rec 2> /dev/null)"
[ $? = 1 ] && pass "a copy of it is no game being played: $verdict" \
    || fail "a copy of the recording being played: $verdict"
kill -TERM "$pid"
await_sim
rm -f "$run"/korbalund.*

# --- a full disk at load: the recording keeps every line ---------------------------------------
if [ "$(id -u)" = 0 ] && full="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-full.XXXXXX")" \
    && mount -t tmpfs -o size=1m korbalund-full "$full" 2> /dev/null; then
    mkdir -p "$full/run"
    cp "$build/text.txt" "$full/"
    cp -r "$build/rooms" "$full/"
    (cd "$full/run" && "$sim" --seed 9 --turns 300 --save --record korbalund.rec > /dev/null)
    dd if=/dev/zero of="$full/filler" bs=4k 2> /dev/null
    # The game plays on to turn 2000 on the full disk and waits there; once there is room, its
    # stop writes the lines that waited.
    (cd "$full/run" && exec "$sim" --load --save --idle --turns 2000 --stay \
        --record korbalund.rec > "$work/out.txt" 2> "$work/err.txt") &
    pid=$!
    for _ in $(seq 1 300); do
        grep -q "waiting at turn" "$work/err.txt" && break
        sleep 0.05
    done
    grep -q "its entries are kept" "$work/err.txt" \
        && pass "full disk: the recording's lines wait" \
        || fail "full disk: $(cat "$work/err.txt")"
    rm -f "$full/filler"
    kill -TERM "$pid"
    await_sim
    grep -q "is written again" "$work/err.txt" && [ "$status" = 0 ] \
        && pass "full disk: once there is room they are written" \
        || fail "full disk, room again: $status $(cat "$work/err.txt")"
    verdict="$(cd "$full/run" && "$sim" --replay korbalund.rec 2>&1)"
    head -6 "$full/run/korbalund.rec" | grep -q "^begins seed$" && ls "$full/run" | grep -vq damaged \
        && case "$verdict" in "the recording stops at turn "*" (the game went on)") true ;; *) false ;; esac \
        && pass "full disk: the recording is whole, from its seed: $verdict" \
        || fail "full disk: the recording: $verdict; $(ls "$full/run")"
    umount "$full" && rmdir "$full" && full=""
else
    full=""
    echo "skip: the full-disk check needs root to mount a small tmpfs"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
exit 0
