# The shared steps of every window test (sourced, not run).  A window test plays the real game
# in a virtual X display of its own, sends keys and the mouse with xdotool, and reads the screen
# back from screenshots: it waits for what should appear on screen, never for a fixed time.
#
# A test script looks like this:
#
#     set -uo pipefail
#     here="$(cd "$(dirname "$0")" && pwd)"
#     WINDOW_SCREENS="1366x768"          # the screens to play on (default 1024x1000)
#     WINDOW_EXTRA_TOOLS="tesseract"     # tools it needs beyond the library's own
#     . "$here/window_lib.sh"
#     window_enter "$@"
#     start_game || window_finish
#     await_text "Toggle Coins" 30 || fail "no options menu"
#     key Escape
#     ...
#     window_finish
#
# Run from CTest with the build folder as its argument, window_enter checks the tools (status
# 77, a skip, when one is missing) and runs the script once for each screen of WINDOW_SCREENS,
# the screens side by side.  Each run has an X display of its own, taken under a lock in /tmp
# that no other test (nor another developer's run) takes meanwhile, so any number of window
# tests run side by side; each game started gets a fresh X server on that display.  The X
# server, every game started and the temporary folder are ended by their PIDs and removed when
# the script ends, also when it fails.
#
# Set for the script by window_enter:
#   build                the build folder        here    the folder of the window tests
#   game, sim            the game and korbalund-sim of the build
#   screen               "WxH"; screen_w, screen_h its width and height
#   work                 a temporary copy of the build tree's layout: run/ (where the game runs
#                        and keeps its save) beside text.txt, rooms/ and korbalund.cfg
#   failures             the count of failed checks
# Set by the script, read by start_game:
#   game_prefix=(...)    words before the program, e.g. (env XDG_DATA_HOME=...) or setpriv ...
#   game_args=(...)      options after it
#   game_folder          the folder the game starts in (default $work/run)
# Set by start_game: pid (the game's own process) and win (its window).  Set by console_cells
# (which point and read_cells call): cell_w and cell_h, the console's cell in pixels by the
# game's rule for the window's size, and con_x, con_y, where the 80 x 50 cells start in it.
#
# Checks
#   pass TEXT, fail TEXT         one check's outcome, printed with the screen size
#   window_finish                prints the game's standard error if a check failed; exits 1
#                                then, 0 otherwise
# The game
#   write_config [WxH]           a configuration: the coin pile still, music off, in a window,
#                                optionally of the given size
#   start_game [ARGS...]         starts "$game" in $game_folder (output in $work/stdout.txt and
#                                $work/stderr.txt) and waits up to WINDOW_WAIT (30) seconds for
#                                its visible window; without one it fails, saying how long it
#                                waited and what the game printed, and returns 1
#   find_window [SECONDS]        finds the game's visible window again (a window made anew)
#   enter_game                   from the options menu to the game screen: Escape, the welcome,
#                                a key, the welcome gone (each awaited)
#   await_exit [SECONDS]         waits (default 30 s) for the game to end; its exit status is
#                                left in $status, "timeout" (the game killed) when it did not end
#   close_window                 asks the window to close, as a window manager's close button
# Keys and the mouse
#   key KEY...                   sends xdotool key names to the window (no wait after them:
#                                the game queues them; wait for the screen before a key that
#                                must reach a screen not yet shown)
#   type_text TEXT               types a text
#   point COL ROW                moves the pointer to the middle of a console cell
#   click [BUTTON]               clicks where the pointer is (default the left button)
# The screen
#   shot NAME                    a screenshot of the window in $work/NAME.png (xwd, 10 s at most)
#   screen_text [PSM]            the whole window's text as tesseract reads it (inverted, scaled
#                                2x; tesseract's page mode PSM, default 3; 11 reads framed
#                                pop-ups too), on one line
#   read_cells COL ROW COLS [ROWS [PSM]]
#                                the text of a block of console cells in a fresh screenshot
#   read_text NAME WxH+X+Y [PSM] the text in a pixel rectangle of the screenshot NAME
#   await_text PATTERN [SECONDS [PSM]]
#                                waits (default 20 s) until the screen's text matches the
#                                grep -E PATTERN (any case); returns 1 and prints what was read
#                                when it does not
#   await_no_text PATTERN [SECONDS [PSM]]
#                                waits (default 10 s) until the screen's text no longer matches
#   dialog_open                  whether a menu or pop-up is on screen (their border colour
#                                covers part of the window)
#   await_dialog open|closed [SECONDS]
#                                waits (default 10 s) for a menu or pop-up to be on screen, or
#                                to be gone
#   await_popup_ready [SECONDS]  waits (default 10 s) until a pop-up that takes no key for a while
#                                (the engine's notices) takes keys: its pause strip has gone
#   dialog_box                   "WxH" of the bordered box on screen, once two screenshots
#                                agree on it
#   await_change NAME [SECONDS [PIXELS]]
#                                waits (default 5 s) until the window differs from the
#                                screenshot NAME in more than PIXELS (default 1000) pixels
#   await_still [SECONDS]        waits (default 10 s) until two screenshots in a row agree
#                                (within 200 pixels): whatever was under way is drawn
#   pixels_changed A B           pixels that differ between the screenshots A and B
# The window
#   geometry                     "X Y WIDTH HEIGHT" of the window
#   await_geometry "X Y W H" [SECONDS]
#                                waits (default 10 s) for that geometry (* for any value)
#   rule_cell W H                "W H": the cell size the game's rule gives for an area
#   console_cells                sets cell_w, cell_h, con_x and con_y for the window as it is
#
# The library's waits poll the screen or the process with a deadline; they take a number of
# seconds (a fraction too).

window_tools="Xvfb flock xdotool xwininfo xwd convert compare timeout python3"
export OMP_THREAD_LIMIT=1   # tesseract reads one picture on one core: tests run side by side
# The game's window is on the X server or nowhere (SDL would otherwise try other drivers and
# might run without a window); no sound.
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

window_enter()
{
    here="${here:-$(cd "$(dirname "$0")" && pwd)}"
    if [ "${1:-}" != "--inner" ]; then
        build="$(cd "${1:?usage: $0 BUILD_FOLDER}" && pwd)"
        local tool screen failed=0
        for tool in $window_tools ${WINDOW_EXTRA_TOOLS:-}; do
            if ! command -v "$tool" > /dev/null; then
                echo "$(basename "$0"): $tool is missing; skipping"
                exit 77
            fi
        done
        # The screens side by side, each on an X server of its own; their reports in order.
        local pids=() logs=() i
        for screen in ${WINDOW_SCREENS:-1024x1000}; do
            logs+=("$(mktemp "${TMPDIR:-/tmp}/korbalund-window-log.XXXXXX")")
            bash "$0" --inner "$build" "$screen" > "${logs[-1]}" 2>&1 &
            pids+=($!)
        done
        trap 'kill "${pids[@]}" 2> /dev/null; exit 143' TERM INT HUP
        for i in "${!pids[@]}"; do
            wait "${pids[$i]}" || failed=1
            cat "${logs[$i]}"
            rm -f "${logs[$i]}"
        done
        exit "$failed"
    fi
    build="$2"
    screen="$3"
    screen_w="${screen%x*}"
    screen_h="${screen#*x}"
    game="$build/korbalund"
    sim="$build/korbalund-sim"
    work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-window.XXXXXX")"
    mkdir -p "$work/run"
    cp "$build/text.txt" "$work/"
    cp -r "$build/rooms" "$work/"
    pid=""
    win=""
    xserver=""
    xlockfile=""
    xserver_used=0
    games=()
    status=""
    failures=0
    cell_w=0
    cell_h=0
    con_x=0
    con_y=0
    game_prefix=()
    game_args=()
    trap 'window_cleanup' EXIT
    trap 'exit 143' TERM INT HUP
    xserver_start || window_finish
}

# Milliseconds since the epoch.
now_ms()
{
    local t="${EPOCHREALTIME//[.,]/}"
    echo $((t / 1000))
}

# The moment $1 seconds from now, in milliseconds.
deadline()
{
    echo $(($(now_ms) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000 }')))
}

before()
{
    [ "$(now_ms)" -lt "$1" ]
}

# An X server of the screen's size on a display of its own.  Xvfb's own choice of a free display
# (-displayfd alone) is not safe when servers start at the same moment (two can both take
# one), so the test takes a display number under a lock that it holds while it lives: its own
# lock in /tmp, which the other window tests take too, and the X servers' usual lock file
# /tmp/.XN-lock, which keeps any other X server started meanwhile off the number.  A number in
# use (a lock, a socket) is passed over, and so is one whose server then fails to start.  The
# server writes the number on file descriptor 3 once it takes connections.  -ac lets a game
# run as another user open its window.  -noreset keeps the server up when its last client (a
# screenshot, a key sent) leaves: a server that resets refuses whoever connects meanwhile, and a
# game starting then finds no screen to fit.
xserver_start()
{
    local n first
    first=$((200 + RANDOM % 700))
    for ((n = first; n < first + 100; n++)); do
        exec {xlock}> "/tmp/korbalund-display-$n.lock" || continue
        if flock -n "$xlock" && xserver_claim "$n"; then
            xserver_on "$n" && return 0
            rm -f "$xlockfile"
            xlockfile=""
        fi
        exec {xlock}>&-
    done
    fail "no X server started: $(cat "$work/xvfb.txt" 2> /dev/null)"
    return 1
}

# Takes the display number $1 unless an X server has it: its lock file, its socket in the file
# system or its abstract socket.
xserver_claim()
{
    [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] && return 1
    grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2> /dev/null && return 1
    (set -C; printf '%10d\n' "$BASHPID" > "/tmp/.X$1-lock") 2> /dev/null || return 1
    xlockfile="/tmp/.X$1-lock"
}

xserver_on()
{
    local until display=""
    : > "$work/display"
    Xvfb ":$1" -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -ac -noreset 3> "$work/display" \
        > "$work/xvfb.txt" 2>&1 &
    xserver=$!
    until="$(deadline 30)"
    while before "$until" && kill -0 "$xserver" 2> /dev/null; do
        display="$(tr -dc '0-9' < "$work/display")"
        if [ -n "$display" ]; then
            export DISPLAY=":$display"
            unset XAUTHORITY
            xserver_used=0
            return 0
        fi
        sleep 0.05
    done
    xserver_stop
    return 1
}

xserver_stop()
{
    if [ -n "$xserver" ]; then
        kill "$xserver" 2> /dev/null
        wait "$xserver" 2> /dev/null
    fi
    xserver=""
}

# Each game opens its window on a server of its own: a server whose last client left resets,
# and a game that connects meanwhile is refused (SDL then opens no window at all).  The display
# stays the test's.
xserver_fresh()
{
    local p
    for p in "${games[@]}"; do
        kill -0 "$p" 2> /dev/null && return 0
    done
    [ "$xserver_used" = 1 ] || { xserver_used=1; return 0; }
    xserver_stop
    xserver_on "${DISPLAY#:}" || { fail "the X server did not start again: $(cat "$work/xvfb.txt")"; return 1; }
    xserver_used=1
}

window_cleanup()
{
    local p
    for p in "${games[@]}"; do
        if kill -0 "$p" 2> /dev/null; then
            kill -9 "$p" 2> /dev/null
            wait "$p" 2> /dev/null
        fi
    done
    xserver_stop
    [ -n "$xlockfile" ] && rm -f "$xlockfile"
    chmod -R u+w "$work" 2> /dev/null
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

window_finish()
{
    if [ "$failures" -ne 0 ]; then
        if [ -s "$work/stderr.txt" ]; then
            echo "--- standard error of the last game:"
            cat "$work/stderr.txt"
        fi
        echo "$failures check(s) failed on the $screen screen"
        exit 1
    fi
    echo "all checks passed on the $screen screen"
    exit 0
}

write_config()
{
    local size=""
    [ -n "${1:-}" ] && size="    width = ${1%x*}
    height = ${1#*x}
"
    printf 'coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = false\n    file = ""\n    volume = 0\n}\n\nscreen\n{\n    full = false\n%s}\n' \
        "$size" > "$work/korbalund.cfg"
}

# The game's visible window, named Korbalund: xdotool's conditions must all hold (--all), or
# any window of the process or any window of that name would do.
search_window()
{
    xdotool search --all --onlyvisible --pid "$pid" --name '^Korbalund$' 2> /dev/null | tail -1
}

find_window()
{
    local until w
    until="$(deadline "${1:-${WINDOW_WAIT:-30}}")"
    while before "$until"; do
        w="$(search_window)"
        # A screenshot of a window not yet mapped waits for it with the display held, which the
        # game then waits for in turn; so nothing is read before the window shows.
        if [ -n "$w" ] && xwininfo -id "$w" 2> /dev/null | grep -q "IsViewable"; then
            win="$w"
            return 0
        fi
        kill -0 "$pid" 2> /dev/null || return 1
        sleep 0.05
    done
    return 1
}

# The window, found again when the game has made it anew.
current_window()
{
    [ -n "$win" ] && xwininfo -id "$win" > /dev/null 2>&1 && return 0
    find_window 5
}

start_game()
{
    xserver_fresh || return 1
    # exec all the way down: $pid is the game's own.
    (cd "${game_folder:-$work/run}" && exec "${game_prefix[@]}" "$game" "${game_args[@]}" "$@" \
        > "$work/stdout.txt" 2> "$work/stderr.txt") &
    pid=$!
    games+=("$pid")
    win=""
    local started
    started="$(now_ms)"
    if ! find_window; then
        local waited=$(( ($(now_ms) - started) / 100 )) state="still running"
        kill -0 "$pid" 2> /dev/null || { wait "$pid"; state="ended with status $?"; pid=""; }
        fail "no game window appeared in $((waited / 10)).$((waited % 10)) s (the game $state);" \
             "it printed: $(cat "$work/stdout.txt") / on standard error: $(cat "$work/stderr.txt")" \
             "/ the display's windows: $(xwininfo -root -tree 2> /dev/null | grep -E '^ +0x' | tr -s ' \n' '  ')" \
             "/ of the game: $(xdotool search --pid "$pid" 2> /dev/null | tr '\n' ' ')"
        return 1
    fi
    return 0
}

console_cells()
{
    local w=0 h=0 until
    until="$(deadline 10)"
    while before "$until"; do
        read -r _ _ w h <<< "$(geometry)"
        [ "$w" -ge 80 ] && [ "$h" -ge 50 ] && break
        sleep 0.05
    done
    read -r cell_w cell_h <<< "$(rule_cell "$w" "$h")"
    con_x=$(((w - 80 * cell_w) / 2))
    con_y=$(((h - 50 * cell_h) / 2))
}

enter_game()
{
    await_dialog open 30 || fail "no options menu"
    key Escape
    await_text "Press a key to begin|Welcome back" 30 || fail "no welcome"
    key space
    await_dialog closed 10 || fail "the welcome stayed open"
}

await_exit()
{
    local until
    until="$(deadline "${1:-30}")"
    while before "$until"; do
        if ! kill -0 "$pid" 2> /dev/null; then
            wait "$pid"
            status=$?
            pid=""
            return 0
        fi
        sleep 0.05
    done
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    pid=""
    status="timeout"
    return 1
}

close_window()
{
    current_window
    python3 "$here/closewindow.py" "$win"
}

key()
{
    current_window
    # The last key of a game may reach a window that is gone already.
    xdotool key --window "$win" "$@" 2> /dev/null
}

type_text()
{
    current_window
    xdotool type --window "$win" --delay 50 "$1" 2> /dev/null
}

point()
{
    console_cells
    xdotool mousemove --window "$win" $((con_x + $1 * cell_w + cell_w / 2)) \
        $((con_y + $2 * cell_h + cell_h / 2))
}

click()
{
    current_window
    xdotool click --window "$win" "${1:-1}"
}

# xwd reads the window without holding the display (ImageMagick's import holds it while it waits
# for the window, which can leave it and the game waiting on each other).
shot()
{
    current_window
    rm -f "$work/$1.png"
    timeout 10 xwd -silent -id "$win" > "$work/$1.xwd" 2> /dev/null \
        && convert "xwd:$work/$1.xwd" "$work/$1.png" 2> /dev/null
    rm -f "$work/$1.xwd"
    [ -s "$work/$1.png" ]
}

screen_text()
{
    shot screen || return 0
    convert "$work/screen.png" -negate -scale 200% "$work/screen-ocr.png" 2> /dev/null
    tesseract "$work/screen-ocr.png" - --psm "${1:-3}" 2> /dev/null | tr -s ' \n' '  '
}

read_text()
{
    convert "$work/$1.png" -crop "$2" +repage -negate -scale 200% "$work/ocr.png" 2> /dev/null
    tesseract "$work/ocr.png" - --psm "${3:-6}" 2> /dev/null | tr -s ' \n' '  '
}

read_cells()
{
    console_cells
    shot cells || return 0
    read_text cells "$(($3 * cell_w))x$((${4:-1} * cell_h))+$((con_x + $1 * cell_w))+$((con_y + $2 * cell_h))" \
        "${5:-7}"
}

await_text()
{
    local pattern="$1" until text=""
    until="$(deadline "${2:-20}")"
    while before "$until"; do
        text="$(screen_text "${3:-3}")"
        grep -qiE "$pattern" <<< "$text" && return 0
        sleep 0.1
    done
    echo "   (waited ${2:-20} s for \"$pattern\"; the screen read: $text)"
    return 1
}

await_no_text()
{
    local pattern="$1" until text=""
    until="$(deadline "${2:-10}")"
    while before "$until"; do
        text="$(screen_text "${3:-3}")"
        grep -qiE "$pattern" <<< "$text" || return 0
        sleep 0.1
    done
    echo "   (waited ${2:-10} s for \"$pattern\" to go; the screen read: $text)"
    return 1
}

border_share()
{
    shot probe || { echo 0; return; }
    convert "$work/probe.png" -fill black +opaque "rgb(255,192,128)" \
        -fill white -opaque "rgb(255,192,128)" -format "%[fx:mean]" info: 2> /dev/null
}

dialog_open()
{
    awk -v s="$(border_share)" 'BEGIN { exit !(s + 0 > 0.002) }'
}

await_dialog()
{
    local want="${1:-open}" until
    until="$(deadline "${2:-10}")"
    while before "$until"; do
        if dialog_open; then
            [ "$want" = open ] && return 0
        else
            [ "$want" = closed ] && return 0
        fi
        sleep 0.05
    done
    return 1
}

dialog_box()
{
    local box="" last="" until
    until="$(deadline 10)"
    while before "$until"; do
        shot box || continue
        box="$(convert "$work/box.png" -fill black +opaque "rgb(255,192,128)" -trim \
            -format "%wx%h" info: 2> /dev/null)"
        [ -n "$box" ] && [ "$box" = "$last" ] && break
        last="$box"
    done
    echo "$box"
}

# A pop-up with a least time draws a bar in the progress colour along its last row, inside its
# frame (a cell wide); once the bar fills the row the time is up.
# The strip grows along the bottom row from the pop-up's first frame on (a cell of it within
# the first hundredth of the wait) and goes once keys are taken: two screenshots in a row of the
# pop-up without it are a pop-up that takes keys.
await_popup_ready()
{
    local until bar box clear=0
    until="$(deadline "${1:-10}")"
    console_cells
    while before "$until"; do
        shot popup || continue
        box="$(convert "$work/popup.png" -fill black +opaque "rgb(255,192,128)" -trim \
            -format "%wx%h%O" info: 2> /dev/null)"
        bar="$(convert "$work/popup.png" -crop "$box" +repage -fill black +opaque "rgb(96,32,32)" \
            -trim -format "%w" info: 2> /dev/null)"
        if dialog_open && [ "${bar:-0}" -le 1 ]; then
            clear=$((clear + 1))
            [ "$clear" -ge 2 ] && return 0
        else
            clear=0
        fi
        sleep 0.05
    done
    return 1
}

pixels_changed()
{
    local changed
    changed="$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)"
    echo "${changed%% *}"
}

await_change()
{
    local until
    until="$(deadline "${2:-5}")"
    while before "$until"; do
        shot change-probe &&
            awk -v c="$(pixels_changed "$1" change-probe)" -v p="${3:-1000}" \
                'BEGIN { exit !(c + 0 > p) }' && return 0
        sleep 0.05
    done
    return 1
}

await_still()
{
    local until
    until="$(deadline "${1:-10}")"
    shot still-a
    while before "$until"; do
        sleep 0.1
        shot still-b || continue
        awk -v c="$(pixels_changed still-a still-b)" 'BEGIN { exit !(c + 0 <= 200) }' && return 0
        mv "$work/still-b.png" "$work/still-a.png"
    done
    return 1
}

geometry()
{
    current_window
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$win" 2> /dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    echo "${X:-0} ${Y:-0} ${WIDTH:-0} ${HEIGHT:-0}"
}

await_geometry()
{
    local want="$1" until got
    until="$(deadline "${2:-10}")"
    while before "$until"; do
        got="$(geometry)"
        if awk -v g="$got" -v w="$want" 'BEGIN { n = split(g, a); split(w, b);
                for (i = 1; i <= n; i++) if (b[i] != "*" && a[i] != b[i]) exit 1 }'; then
            return 0
        fi
        sleep 0.05
    done
    echo "  window geometry $got, wanted $want"
    return 1
}

rule_cell()
{
    awk -v w="$1" -v h="$2" 'function cw(x) { return int(0.58 * x + 0.5) }
        BEGIN { c = int(h / 50); if (c > 64) c = 64; if (c < 8) c = 8;
                while (c > 8 && 80 * cw(c) > w) c--; print cw(c), c }'
}
