#!/usr/bin/env bash
# Builds the Debian package and checks it as a player's machine would see it:
#   1. lintian finds no error (its warnings are listed), desktop-file-validate is silent on the
#      desktop entry and appstreamcli finds no error in the metainfo file;
#   2. the package is unpacked into a scratch root, and its korbalund is started from an
#      unrelated folder, with HOME, XDG_DATA_HOME and XDG_CONFIG_HOME in scratch folders, in a
#      virtual X display: a new game is played (leave the options menu, close the welcome, walk)
#      and left with "Q"; the save must be in the user's data folder, the settings in the
#      configuration folder (both owner only), and nothing written in the start folder or home;
#   3. a second start continues the saved game (its welcome differs from a new game's) and
#      consumes the save; "Q" saves it again.
#
# Usage: package-check.sh [BUILD_FOLDER] (default build-deb).  Exit status 0 when all is well.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "${1:-}" != "--inner" ]; then
    dir=${1:-build-deb}
    for tool in lintian desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps xvfb-run \
                xdotool import convert compare; do
        if ! command -v "$tool" > /dev/null; then
            echo "package-check.sh: $tool is missing (bash scripts/deps.sh installs it)"
            exit 1
        fi
    done
    echo "== building the package"
    deb="$(bash scripts/package.sh "$dir" | tail -1)"
    [ -f "$deb" ] || { echo "FAIL: no package was built"; exit 1; }
    echo "package: $deb"
    exec xvfb-run -a -s "-screen 0 1024x1000x24" bash "$0" --inner "$deb"
fi

deb="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-package.XXXXXX")"
pid=""
win=""
failures=0

finish()
{
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill -9 "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
    fi
    rm -rf "$work"
}
trap finish EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# --- 1. What the package says about itself ---------------------------------------------------
echo "== lintian"
lintian --fail-on error "$deb" > "$work/lintian.txt" 2> "$work/lintian.err"
lintian_status=$?
cat "$work/lintian.txt"
if [ "$lintian_status" = 0 ] && ! grep -q '^E:' "$work/lintian.txt"; then
    pass "lintian: no errors, $(grep -c '^W:' "$work/lintian.txt") warning(s)"
else
    fail "lintian reports errors (status $lintian_status)"
    cat "$work/lintian.err"
fi

scratch="$work/root"
mkdir -p "$scratch"
dpkg-deb -x "$deb" "$scratch" || fail "the package does not unpack"
game="$scratch/usr/games/korbalund"
[ -x "$game" ] && pass "the program is in /usr/games" || fail "no /usr/games/korbalund"
for f in usr/share/games/korbalund/text.txt usr/share/applications/korbalund.desktop \
         usr/share/metainfo/korbalund.metainfo.xml usr/share/man/man6/korbalund.6.gz \
         usr/share/doc/korbalund/copyright usr/share/doc/korbalund/changelog.gz \
         usr/share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/korbalund.png; do
    [ -f "$scratch/$f" ] || fail "the package lacks /$f"
done
ls "$scratch"/usr/share/games/korbalund/rooms/village*.map > /dev/null 2>&1 \
    || fail "the package has no village maps"
file "$game" | grep -q 'stripped' && ! file "$game" | grep -q 'not stripped' \
    && pass "the program is stripped" || fail "the program is not stripped"
depends="$(dpkg-deb -f "$deb" Depends)"
for d in fonts-dejavu-core libtcod libsdl2 libfreetype; do
    case "$depends" in *"$d"*) ;; *) fail "the package does not depend on $d ($depends)" ;; esac
done

desktop_out="$(desktop-file-validate "$scratch/usr/share/applications/korbalund.desktop" 2>&1)"
if [ $? = 0 ] && [ -z "$desktop_out" ]; then
    pass "desktop-file-validate is silent"
else
    fail "desktop-file-validate: $desktop_out"
fi

grep -qx 'Exec=/usr/games/korbalund' "$scratch/usr/share/applications/korbalund.desktop" \
    && pass "the desktop entry starts /usr/games/korbalund" \
    || fail "the desktop entry starts $(grep '^Exec=' "$scratch/usr/share/applications/korbalund.desktop")"

appstreamcli validate --no-net "$scratch/usr/share/metainfo/korbalund.metainfo.xml" \
    > "$work/appstream.txt" 2>&1
appstream_status=$?
cat "$work/appstream.txt"
if [ "$appstream_status" = 0 ] && ! grep -q '^E:' "$work/appstream.txt"; then
    pass "appstreamcli validate: no errors"
else
    fail "appstreamcli validate failed (status $appstream_status)"
fi

# --- 2. Playing the unpacked game from an unrelated folder -----------------------------------
start="$work/somewhere/else"
home="$work/home"
data_home="$work/xdg-data"
config_home="$work/xdg-config"
mkdir -p "$start" "$home"

start_game()
{
    (cd "$start" && exec env HOME="$home" XDG_DATA_HOME="$data_home" \
        XDG_CONFIG_HOME="$config_home" "$game" > "$work/stdout.txt" 2> "$work/stderr.txt") &
    pid=$!
    win=""
    for _ in $(seq 1 100); do
        win="$(xdotool search --onlyvisible --pid "$pid" --name '^Korbalund$' 2> /dev/null | head -1)"
        [ -n "$win" ] && return 0
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    fail "no game window appeared"
    cat "$work/stderr.txt"
    return 1
}

key()
{
    xdotool key --window "$win" "$@"
    sleep 0.3
}

shot() { import -window "$win" "$work/$1.png" 2> /dev/null; }

# Menus and pop-ups are framed in the border colour; the share of the window it covers tells
# whether one is open, and its box tells one text from another.
dialog_open()
{
    shot probe
    local share
    share="$(convert "$work/probe.png" -fill black +opaque "rgb(255,192,128)" \
        -fill white -opaque "rgb(255,192,128)" -format "%[fx:mean]" info: 2> /dev/null)"
    awk -v s="${share:-0}" 'BEGIN { exit !(s > 0.002) }'
}

await_dialog()
{
    local tenths="$1" want="$2"
    for _ in $(seq 1 "$tenths"); do
        if dialog_open; then
            [ "$want" = open ] && return 0
        else
            [ "$want" = closed ] && return 0
        fi
        sleep 0.1
    done
    return 1
}

dialog_box()
{
    shot box
    convert "$work/box.png" -fill black +opaque "rgb(255,192,128)" -trim \
        -format "%wx%h" info: 2> /dev/null
}

step_moves()
{
    shot before-step
    key "$1"
    for _ in $(seq 1 10); do
        shot after-step
        local changed
        changed="$(compare -metric AE "$work/before-step.png" "$work/after-step.png" null: 2>&1)"
        awk -v c="${changed%% *}" 'BEGIN { exit !(c > 1000) }' && return 0
        sleep 0.2
    done
    return 1
}

await_exit()
{
    status="timeout"
    for _ in $(seq 1 600); do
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
}

mode_of() { stat -c %a "$1" 2> /dev/null; }

save="$data_home/korbalund/korbalund.sav"
config="$config_home/korbalund/korbalund.cfg"
new_welcome=""

echo "== a new game from the unpacked package"
if start_game; then
    await_dialog 300 open && pass "options menu shown" || fail "no options menu"
    key Escape
    await_dialog 300 open && pass "welcome shown" || fail "no welcome"
    sleep 1
    new_welcome="$(dialog_box)"
    key space
    await_dialog 100 closed && pass "welcome closed" || fail "welcome stayed open"
    moved=0
    for pair in "Left Right" "Up Down" "h l" "k j"; do
        set -- $pair
        if step_moves "$1" || step_moves "$2"; then moved=$((moved + 1)); fi
    done
    [ "$moved" -ge 2 ] && pass "the smith walked" || fail "the smith did not walk"
    while dialog_open; do key Escape; done
    key Q
    await_exit
    [ "$status" = 0 ] && pass "\"Q\" quit with status 0" || fail "\"Q\" gave status $status"
    [ -f "$save" ] && pass "the save is in \$XDG_DATA_HOME/korbalund" || fail "no save at $save"
    [ -f "$config" ] && pass "the settings are in \$XDG_CONFIG_HOME/korbalund" \
        || fail "no settings at $config"
    [ "$(mode_of "$data_home/korbalund")" = 700 ] && pass "the user's folder is owner only" \
        || fail "the user's folder has mode $(mode_of "$data_home/korbalund")"
    [ "$(mode_of "$config_home/korbalund")" = 700 ] && pass "the settings folder is owner only" \
        || fail "the settings folder has mode $(mode_of "$config_home/korbalund")"
    if [ -z "$(ls -A "$start")" ]; then pass "nothing written in the start folder"
    else fail "written in the start folder: $(ls -A "$start" | tr '\n' ' ')"; fi
    if [ -z "$(ls -A "$home")" ]; then pass "nothing written in the home folder"
    else fail "written in the home folder: $(ls -A "$home" | tr '\n' ' ')"; fi
    if [ -n "$(find "$scratch" -newer "$deb" -type f)" ]; then
        fail "the game wrote into its own installed folders"
    fi
fi

echo "== the saved game continues on the second start"
if [ -f "$save" ] && start_game; then
    await_dialog 300 open || fail "no options menu on the second start"
    key Escape
    await_dialog 300 open || fail "no welcome on the second start"
    sleep 1
    back_welcome="$(dialog_box)"
    if [ -n "$back_welcome" ] && [ "$back_welcome" != "$new_welcome" ]; then
        pass "the saved game's welcome ($back_welcome) differs from a new game's ($new_welcome)"
    else
        fail "the second start showed the new game's welcome ($back_welcome)"
    fi
    [ -f "$save" ] && fail "the save was not consumed" || pass "the save was consumed"
    key space
    await_dialog 100 closed || fail "welcome stayed open"
    key Q
    await_exit
    [ "$status" = 0 ] && pass "second \"Q\" quit with status 0" || fail "second \"Q\" gave status $status"
    [ -f "$save" ] && pass "saved again" || fail "no save after the second game"
    [ -z "$(ls -A "$start")" ] || fail "the second game wrote in the start folder"
fi

if [ -s "$work/stderr.txt" ]; then
    echo "--- standard error of the last game:"
    cat "$work/stderr.txt"
fi
if [ "$failures" -ne 0 ]; then
    echo "package check: $failures check(s) failed"
    exit 1
fi
echo "package check: all checks passed"
exit 0
