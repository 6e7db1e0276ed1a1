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
    for tool in lintian desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps; do
        if ! command -v "$tool" > /dev/null; then
            echo "package-check.sh: $tool is missing (bash scripts/deps.sh installs it)"
            exit 1
        fi
    done
    echo "== building the package"
    deb="$(bash scripts/package.sh "$dir" | tail -1)"
    [ -f "$deb" ] || { echo "FAIL: no package was built"; exit 1; }
    echo "package: $deb"
    export KORBALUND_DEB="$deb"
    set -- "$dir"
fi

# The checks run on a virtual X display of their own (tests/e2e/window_lib.sh).
WINDOW_SCREENS="1024x1000"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=../tests/e2e/window_lib.sh
. "$root/tests/e2e/window_lib.sh"
window_enter "$@"
deb="$KORBALUND_DEB"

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

# Started from the unrelated folder, with the user's folders in scratch places.
game_folder="$start"
game_prefix=(env HOME="$home" XDG_DATA_HOME="$data_home" XDG_CONFIG_HOME="$config_home")

# Presses a key and waits up to two seconds for the view to shift.
step_moves()
{
    await_still
    shot before-step
    key "$1"
    await_change before-step 2
}

mode_of() { stat -c %a "$1" 2> /dev/null; }

save="$data_home/korbalund/korbalund.sav"
config="$config_home/korbalund/korbalund.cfg"
new_welcome=""

echo "== a new game from the unpacked package"
if start_game; then
    await_dialog open 30 && pass "options menu shown" || fail "no options menu"
    key Escape
    await_text "Press a key to begin" 30 && pass "welcome shown" || fail "no welcome"
    new_welcome="$(dialog_box)"
    key space
    await_dialog closed 10 && pass "welcome closed" || fail "welcome stayed open"
    moved=0
    for pair in "Left Right" "Up Down" "h l" "k j"; do
        set -- $pair
        if step_moves "$1" || step_moves "$2"; then moved=$((moved + 1)); fi
    done
    [ "$moved" -ge 2 ] && pass "the smith walked" || fail "the smith did not walk"
    while dialog_open; do key Escape; await_dialog closed 2; done
    key Q
    await_exit 60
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
    await_dialog open 30 || fail "no options menu on the second start"
    key Escape
    await_text "Welcome back" 30 || fail "no welcome on the second start"
    back_welcome="$(dialog_box)"
    if [ -n "$back_welcome" ] && [ "$back_welcome" != "$new_welcome" ]; then
        pass "the saved game's welcome ($back_welcome) differs from a new game's ($new_welcome)"
    else
        fail "the second start showed the new game's welcome ($back_welcome)"
    fi
    [ -f "$save" ] && fail "the save was not consumed" || pass "the save was consumed"
    key space
    await_dialog closed 10 || fail "welcome stayed open"
    key Q
    await_exit 60
    [ "$status" = 0 ] && pass "second \"Q\" quit with status 0" || fail "second \"Q\" gave status $status"
    [ -f "$save" ] && pass "saved again" || fail "no save after the second game"
    [ -z "$(ls -A "$start")" ] || fail "the second game wrote in the start folder"
fi

echo "package check done"
window_finish
