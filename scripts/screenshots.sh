#!/usr/bin/env bash
# Plays a short game in a virtual X display and saves pictures of its screens into docs/:
# the options menu, the game types, the village with its side panels, status line and coin pile,
# a shop and the inventory.
# The game runs in a temporary copy of the build tree's layout, so no save is touched.
#
# Usage: scripts/screenshots.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != "--inner" ]; then
    build="$(cd "${1:-$root/build}" && pwd)"
    [ -x "$build/korbalund" ] || { echo "no game in $build; build it first"; exit 1; }
    for tool in xvfb-run xdotool xwd timeout convert; do
        command -v "$tool" > /dev/null || { echo "screenshots.sh needs $tool"; exit 1; }
    done
    exec xvfb-run -a -s "-screen 0 1024x1000x24" "$0" --inner "$build"
fi

build="$2"
docs="$root/docs"
mkdir -p "$docs"
work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-shots.XXXXXX")"
mkdir -p "$work/run"
cp "$build/text.txt" "$work/"
cp -r "$build/rooms" "$work/"
# The animated coin pile, in a window.
printf 'coins\n{\n    dynamic = true\n}\n\nmusic\n{\n    enable = false\n    file = ""\n    volume = 0\n}\n\nscreen\n{\n    full = false\n}\n\n' \
    > "$work/korbalund.cfg"

(cd "$work/run" && exec "$build/korbalund" > "$work/stdout.txt" 2> "$work/stderr.txt") &
pid=$!
trap 'kill "$pid" 2> /dev/null; rm -rf "$work"' EXIT

win=""
for _ in $(seq 1 100); do
    # --all: the game's own visible window named Korbalund.
    win="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Korbalund$' 2> /dev/null | tail -1 || true)"
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "no game window"; exit 1; }

key()
{
    xdotool key --window "$win" "$@"
    sleep 0.4
}

type_text()
{
    xdotool type --window "$win" --delay 80 "$1"
    sleep 0.3
}

# xwd with a time limit reads the window without holding the display (ImageMagick's import can
# leave it and the game waiting on each other).
shot()
{
    timeout 10 xwd -silent -id "$win" | convert xwd:- "$1"
}

dialog_open()
{
    local share
    share="$(timeout 10 xwd -silent -id "$win" | convert xwd:- -fill black +opaque "rgb(255,192,128)" \
        -fill white -opaque "rgb(255,192,128)" -format "%[fx:mean]" info:)"
    awk -v s="$share" 'BEGIN { exit !(s > 0.002) }'
}

await_dialog()
{
    for _ in $(seq 1 "$1"); do
        dialog_open && return 0
        sleep 0.1
    done
    return 1
}

await_dialog 100
sleep 1
shot "$docs/options.png"
# The game types, each with its breeding speed, invasion and retiring gold; Escape goes back.
key e
sleep 0.5
shot "$docs/gametype.png"
key Escape
key Escape
await_dialog 100
key space

# Sell the copper knife to the first adventurer who comes to buy, so the coin pile has gold.
key w
if await_dialog 300; then
    sleep 0.5
    shot "$docs/shop.png"
    key a
    sleep 0.5
    type_text "10"
    key Return
fi
while dialog_open; do key Escape; done

# Let the coins settle, and the adventurer walk off.
for _ in 1 2 3 4 5 6; do key period; done
sleep 3
while dialog_open; do key Escape; done
shot "$docs/village.png"

key i
await_dialog 30
sleep 0.3
shot "$docs/inventory.png"
key Escape

key Q
wait "$pid" || true
echo "Saved: $docs/options.png $docs/gametype.png $docs/village.png $docs/shop.png $docs/inventory.png"
