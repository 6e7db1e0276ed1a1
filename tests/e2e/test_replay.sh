#!/usr/bin/env bash
# Plays a short game from a seed in a virtual X display, quits with "Q", then watches its
# recording with "korbalund --replay": the replay runs to the end by itself (sped up with "+"),
# and ends on the turn the game was saved at with the same orc count on screen.  The headless
# "korbalund-sim --replay" agrees that it is the same game, and the replay left the save and the
# recording alone.
#
# Usage: test_replay.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are missing.
set -uo pipefail

if [ "${1:-}" != "--inner" ]; then
    build="$(cd "${1:?usage: test_replay.sh BUILD_FOLDER}" && pwd)"
    for tool in xvfb-run xdotool import convert tesseract; do
        if ! command -v "$tool" > /dev/null; then
            echo "test_replay.sh: $tool is missing; skipping"
            exit 77
        fi
    done
    exec xvfb-run -a -s "-screen 0 1024x1000x24" "$0" --inner "$build"
fi

build="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-replay.XXXXXX")"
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

start()
{
    (cd "$work/run" && exec "$build/korbalund" "$@" > "$work/stdout.txt" 2> "$work/stderr.txt") &
    pid=$!
    win=""
    for _ in $(seq 1 100); do
        win="$(xdotool search --onlyvisible --pid "$pid" --name '^Korbalund$' 2> /dev/null | head -1)"
        [ -n "$win" ] && return 0
        sleep 0.1
    done
    fail "no window for korbalund $*"
    return 1
}

key() { xdotool key --window "$win" "$@"; sleep 0.3; }

# The text of a strip of the screen: columns $1.. for $2 cells on row $3 (11 x 19 pixel cells).
read_cells()
{
    import -window "$win" "$work/shot.png" 2> /dev/null
    convert "$work/shot.png" -crop "$(($2 * 11))x19+$(($1 * 11))+$(($3 * 19))" +repage -negate \
        -resize 200% "$work/cells.png" 2> /dev/null
    tesseract "$work/cells.png" - --psm 7 2> /dev/null | tr -s ' ' | head -1
}

# Whether a menu or pop-up is on screen: its border colour covers part of the window.
dialog_open()
{
    import -window "$win" "$work/probe.png" 2> /dev/null
    local share
    share="$(convert "$work/probe.png" -fill black +opaque "rgb(255,192,128)" \
        -fill white -opaque "rgb(255,192,128)" -format "%[fx:mean]" info: 2> /dev/null)"
    awk -v s="${share:-0}" 'BEGIN { exit !(s > 0.002) }'
}

# An adventurer who walks up to the smith opens the shop's menu; "z" says "I have nothing to
# offer you." (the menu takes no key in its first second).
send_visitors_away()
{
    for _ in $(seq 1 10); do
        dialog_open || return 0
        key z
        sleep 1.2
    done
}

await_exit()
{
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2> /dev/null || { wait "$pid"; status=$?; pid=""; return 0; }
        sleep 0.1
    done
    status=timeout
}

# --- a short game ------------------------------------------------------------------------------
live_orcs=""
if start --seed 2024; then
    sleep 2
    key Escape          # the options menu
    sleep 1
    key space           # the welcome
    for step in Left Left Up Up Right Right Down Down Left Up period period period; do
        key "$step"
    done
    # A wait broken off with Escape; a visitor it brought is sent away ("I have nothing to offer
    # you." is the chosen line of the shop's menu).
    key w
    sleep 0.5
    key Escape
    sleep 1.5
    send_visitors_away
    key period
    sleep 1.5
    send_visitors_away
    live_orcs="$(read_cells 55 12 2)"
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
if start --replay "$work/watched.rec"; then
    sleep 1
    key plus
    key plus
    key plus
    ended=""
    for _ in $(seq 1 60); do
        line="$(read_cells 20 60 0)"
        case "$line" in
            *end*) ended="$line"; break ;;
        esac
        sleep 0.5
    done
    if [ -n "$ended" ]; then pass "the replay ends: $ended"; else fail "the replay never ended"; fi
    case "$ended" in
        *"turn $saved_turn"*) pass "on the turn the game was saved" ;;
        *) fail "the replay ended elsewhere than turn $saved_turn: $ended" ;;
    esac
    # The status line tells the same turn as the replay's own line.
    status_line="$(read_cells 55 25 1)"
    case "$status_line" in
        *"Turn $saved_turn"* | *"T$saved_turn"*) pass "the status line agrees: $status_line" ;;
        *) fail "the status line says \"$status_line\" where the replay says turn $saved_turn" ;;
    esac
    replay_orcs="$(read_cells 55 12 2)"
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
verdict="$(cd "$work/run" && "$build/korbalund-sim" --replay "$work/watched.rec" 2>&1)"
[ "$verdict" = "same game" ] && pass "korbalund-sim: same game" || fail "korbalund-sim: $verdict"

[ "$failures" = 0 ] && exit 0
exit 1
