# Shared by the window tests of the save (tests/e2e/test_save_*.sh): the game runs in a
# temporary copy of the build tree's layout (run/ beside text.txt and rooms/) under a virtual X
# display, is played with xdotool and read back from screenshots with tesseract.  Every game and
# X server a test starts is ended by its PID when the test ends, also when it fails.
#
# A test script sources this file with its own path and the build folder as arguments:
#   source "$(dirname "$0")/save_common.sh" "$0" "$@"
# and is then running inside xvfb-run with these set: $build, $work (the temporary layout, whose
# run/ folder holds the save), $here (the tests/e2e folder).

set -uo pipefail

here="$(cd "$(dirname "$1")" && pwd)"
script="$1"
shift

if [ "${1:-}" != "--inner" ]; then
    build="$(cd "${1:?usage: $script BUILD_FOLDER}" && pwd)"
    for tool in xvfb-run xdotool import convert tesseract; do
        if ! command -v "$tool" > /dev/null; then
            echo "$(basename "$script"): $tool is missing; skipping the window test"
            exit 77
        fi
    done
    # -ac lets a game run as another user open its window on this display.
    exec xvfb-run -a -s "-ac -screen 0 1024x1000x24" bash "$script" --inner "$build"
fi

build="$2"
game="$build/korbalund"
sim="$build/korbalund-sim"
work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-save.XXXXXX")"
chmod 755 "$work"
mkdir -p "$work/run" "$work/home"
cp "$build/text.txt" "$work/"
cp -r "$build/rooms" "$work/"

failures=0
pid=""
win=""
status=""
# The game's user: empty for this shell's user, or "nobody" (set by the test before it starts
# anything) for a test that needs file modes to count, which root ignores.
as_user=""

cleanup()
{
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill -9 "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
    fi
    chmod -R u+w "$work" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

pass()
{
    echo "ok: $*"
}

# The command prefix that runs a program as the game's user.
player()
{
    if [ "$as_user" = nobody ]; then
        runner=(env -u XAUTHORITY HOME="$work/home" XDG_DATA_HOME="$work/home/data"
                XDG_CONFIG_HOME="$work/home/config"
                setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        runner=(env HOME="$work/home" XDG_DATA_HOME="$work/home/data"
                XDG_CONFIG_HOME="$work/home/config")
    fi
}

# Options of the game's command line.
game_args=()

# Gives the whole layout to the game's user.  The build folder may lie where that user cannot
# go, so the programs are copied beside the data; the game started from there is told where its
# data and its save are.
hand_over()
{
    [ "$as_user" = nobody ] || return 0
    mkdir -p "$work/bin"
    cp "$game" "$sim" "$work/bin/"
    game="$work/bin/$(basename "$game")"
    sim="$work/bin/$(basename "$sim")"
    game_args=(--data "$work" --user "$work/run")
    chown -R 65534:65534 "$work"
}

# A saved game of a few turns, written by the headless player.
make_save()
{
    player
    (cd "$work/run" && exec "${runner[@]}" "$sim" --turns 30 --idle --save > /dev/null \
        2> "$work/sim.txt")
    if [ -f "$work/run/korbalund.sav" ]; then
        return 0
    fi
    fail "korbalund-sim wrote no save: $(cat "$work/sim.txt")"
    return 1
}

start_game()
{
    player
    # exec all the way down: $pid is the game's own.
    (cd "$work/run" && exec "${runner[@]}" "$game" "${game_args[@]}" > "$work/stdout.txt" \
        2> "$work/stderr.txt") &
    pid=$!
    win=""
    for _ in $(seq 1 100); do
        win="$(xdotool search --onlyvisible --pid "$pid" --name '^Korbalund$' 2> /dev/null | head -1)"
        [ -n "$win" ] && break
        sleep 0.1
    done
    if [ -z "$win" ]; then
        fail "no game window appeared: $(cat "$work/stderr.txt")"
        return 1
    fi
    return 0
}

key()
{
    xdotool key --window "$win" "$@"
    sleep 0.3
}

# The text on screen, as tesseract reads it (light on dark, so the colours are inverted and the
# picture doubled first).
screen_text()
{
    import -window "$win" "$work/screen.png" 2> /dev/null
    convert "$work/screen.png" -negate -resize 200% "$work/screen-ocr.png" 2> /dev/null
    tesseract "$work/screen-ocr.png" stdout 2> /dev/null | tr -s ' \n' ' '
}

# Waits up to $2 seconds for the text $1 (a grep -E pattern, any case) to be on screen.
await_text()
{
    local pattern="$1" seconds="${2:-20}" text=""
    local until=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$until" ]; do
        text="$(screen_text)"
        if echo "$text" | grep -qiE "$pattern"; then
            return 0
        fi
        sleep 0.3
    done
    echo "   (screen read: $text)"
    return 1
}

# Waits for the game to end and leaves its exit status in $status ("timeout" after 30 s).  Not
# run in a subshell: only this shell can wait for the game.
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
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    pid=""
    status="timeout"
}

# The options menu, then the welcome pop-up ($1: "new" or "back"), gone: the game is being
# played.
into_the_game()
{
    local want="${1:-any}" pattern="Press a key to begin|Welcome back"
    [ "$want" = new ] && pattern="Press a key to begin"
    [ "$want" = back ] && pattern="Welcome back"
    await_text "Toggle Coins" 30 || fail "no options menu"
    key Escape
    if await_text "$pattern" 30; then
        [ "$want" = any ] || pass "the $want game's welcome"
    else
        fail "no welcome of a $want game"
    fi
    key space
    sleep 0.5
}

# The word that the game continues as it was last saved (a pop-up that stays at least a
# second), then gone.
past_the_notice()
{
    if await_text "as it was last saved" 20; then
        pass "the game continues as it was last saved, and the window says so"
    else
        fail "no word that the game continues as it was last saved"
    fi
    sleep 1
    key space
}

finish()
{
    if [ "$failures" -ne 0 ]; then
        echo "--- standard error of the last game:"
        cat "$work/stderr.txt" 2> /dev/null
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}
