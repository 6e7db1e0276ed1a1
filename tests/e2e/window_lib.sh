# Shared steps of the window tests (sourced, not run): the game in a temporary copy of the
# build tree's layout inside a virtual X display of a chosen screen size, keys and the mouse
# through xdotool, the window's geometry, screenshots and reading text off them.
#
# A test script calls window_enter "$@" first: run from CTest with the build folder, it starts
# itself again inside xvfb-run with the screen it asks for (WINDOW_SCREEN, e.g. 1366x768).

window_tools="xvfb-run xdotool xwininfo xwd convert timeout"

window_enter()
{
    if [ "${1:-}" != "--inner" ]; then
        build="$(cd "${1:?usage: $0 BUILD_FOLDER}" && pwd)"
        for tool in $window_tools $WINDOW_EXTRA_TOOLS; do
            if ! command -v "$tool" > /dev/null; then
                echo "$0: $tool is missing; skipping"
                exit 77
            fi
        done
        for screen in $WINDOW_SCREENS; do
            xvfb-run -a -s "-screen 0 ${screen}x24" bash "$0" --inner "$build" "$screen" || exit 1
        done
        exit 0
    fi
    build="$2"
    screen="$3"
    screen_w="${screen%x*}"
    screen_h="${screen#*x}"
    game="$build/korbalund"
    work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-window.XXXXXX")"
    mkdir -p "$work/run"
    cp "$build/text.txt" "$work/"
    cp -r "$build/rooms" "$work/"
    pid=""
    win=""
    failures=0
    trap 'window_cleanup' EXIT
}

window_cleanup()
{
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill -9 "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
    fi
    rm -rf "$work"
}

fail()
{
    echo "FAIL ($screen): $*"
    failures=$((failures + 1))
}

pass()
{
    echo "ok ($screen): $*"
}

# Writes a configuration: the coin pile still, in a window, and (optionally) a chosen size.
write_config()
{
    local size=""
    [ -n "${1:-}" ] && size="    width = ${1%x*}
    height = ${1#*x}
"
    printf 'coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = false\n    file = ""\n    volume = 0\n}\n\nscreen\n{\n    full = false\n%s}\n' \
        "$size" > "$work/korbalund.cfg"
}

start_game()
{
    (cd "$work/run" && exec "$game" > "$work/stdout.txt" 2> "$work/stderr.txt") &
    pid=$!
    win=""
    for _ in $(seq 1 300); do
        win="$(xdotool search --onlyvisible --pid "$pid" --name '^Korbalund$' 2> /dev/null | head -1)"
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { fail "no game window appeared"; return 1; }
    # A screenshot of a window not yet mapped waits for it with the display held, which the
    # game then waits for in turn; so nothing is read before the window shows.
    for _ in $(seq 1 100); do
        xwininfo -id "$win" 2> /dev/null | grep -q "IsViewable" && break
        sleep 0.1
    done
    # The options menu is on screen once the border colour shows.
    await_dialog 50 open || { fail "no options menu"; return 1; }
    return 0
}

key()
{
    # The last key of a game may reach a window that is gone already.
    xdotool key --window "$win" "$@" 2> /dev/null
    sleep 0.3
}

# A screenshot of the game window.  xwd reads the window without holding the display (import
# holds it while it waits for the window, which can leave it and the game waiting on each other).
shot()
{
    timeout 10 xwd -silent -id "$win" > "$work/$1.xwd" 2> /dev/null
    convert "xwd:$work/$1.xwd" "$work/$1.png" 2> /dev/null
    rm -f "$work/$1.xwd"
}

# "X Y WIDTH HEIGHT" of the game window.
geometry()
{
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$win" 2> /dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    echo "${X:-0} ${Y:-0} ${WIDTH:-0} ${HEIGHT:-0}"
}

# Waits up to $2 tenths of a second for the window to have the geometry $1 ("X Y W H", with *
# for any value).
await_geometry()
{
    local want="$1" tenths="$2" got
    for _ in $(seq 1 "$tenths"); do
        got="$(geometry)"
        # shellcheck disable=SC2086
        if awk -v g="$got" -v w="$want" 'BEGIN { n = split(g, a); split(w, b);
                for (i = 1; i <= n; i++) if (b[i] != "*" && a[i] != b[i]) exit 1 }'; then
            return 0
        fi
        sleep 0.1
    done
    echo "  window geometry $got, wanted $want"
    return 1
}

# The cell size the game's rule gives for an area: "W H".
rule_cell()
{
    awk -v w="$1" -v h="$2" 'function cw(x) { return int(0.58 * x + 0.5) }
        BEGIN { c = int(h / 50); if (c > 64) c = 64; if (c < 8) c = 8;
                while (c > 8 && 80 * cw(c) > w) c--; print cw(c), c }'
}

# Share of the window covered by the menu and pop-up border colour.
border_share()
{
    shot probe
    convert "$work/probe.png" -fill black +opaque "rgb(255,192,128)" \
        -fill white -opaque "rgb(255,192,128)" -format "%[fx:mean]" info: 2> /dev/null
}

await_dialog()
{
    local tenths="$1" want="${2:-open}" share
    for _ in $(seq 1 "$tenths"); do
        share="$(border_share)"
        if awk -v s="${share:-0}" 'BEGIN { exit !(s > 0.002) }'; then
            [ "$want" = open ] && return 0
        else
            [ "$want" = closed ] && return 0
        fi
        sleep 0.1
    done
    return 1
}

# The text tesseract reads in the pixel rectangle WxH+X+Y of the last screenshot named $1.
read_text()
{
    convert "$work/$1.png" -crop "$2" +repage -negate -scale 300% "$work/ocr.png" 2> /dev/null
    tesseract "$work/ocr.png" - --psm 6 2> /dev/null | tr -s ' \n' '  '
}

# Waits for the game to end; its status in $status ("timeout" after 20 s).
await_exit()
{
    for _ in $(seq 1 200); do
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

# Leaves the options menu and the welcome: the game screen is up.
enter_game()
{
    key Escape
    await_dialog 50 open || fail "no welcome"
    key space
    await_dialog 50 closed || fail "the welcome stayed open"
}

window_finish()
{
    if [ "$failures" -ne 0 ]; then
        [ -s "$work/stderr.txt" ] && { echo "--- standard error:"; cat "$work/stderr.txt"; }
        echo "$failures check(s) failed"
        exit 1
    fi
    exit 0
}
