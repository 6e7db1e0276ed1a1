#!/usr/bin/env bash
# Measures the game's speed.  Builds an optimised build-bench, runs korbalund-bench (world copy,
# a forge job waited out, field of view, distance map and a whole frame, each beside its floor),
# then starts the real game in a virtual X display of 1920 x 1080 (a 960 x 1000 window) and
# measures the CPU the whole process (every thread, the renderer's included) takes over 10 s
# while the player does nothing: on the game screen at the start of a new game with the coin
# pile still, and in a closed room where nothing on screen moves.
#
#   bash scripts/bench.sh                 everything
#   bash scripts/bench.sh --no-idle       only korbalund-bench
#   bash scripts/bench.sh --idle-only     only the idle game
#   KORBALUND_BENCH_ARGS="--benchmark_repetitions=5" bash scripts/bench.sh
#   KORBALUND_GAME=path/to/korbalund bash scripts/bench.sh --idle-only    another build of the game
#   KORBALUND_GAME_BEFORE=path/to/old/korbalund bash scripts/bench.sh --idle-only   both, side by side
#
# Goals: world copy at most 2x memcpy of its bytes ("x_goal" at most 1); a 400-turn forge job
# well under a second; a frame under 2 ms ("x_goal" below 1); the idle game at most 15 % of one
# core at the start of a new game and at most 5 % when nothing on screen moves.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# One measurement inside a virtual display: the game from $1 with the villages in $2; prints the
# percent of one core.  The game runs in a private folder with its own save and configuration
# (the coin pile still, in a window).
if [ "${1:-}" = "--measure" ]; then
  game_bin=$2 rooms=$3
  work=$(mktemp -d "${TMPDIR:-/tmp}/korbalund-idle.XXXXXX")
  mkdir -p "$work/run"
  cp "$root/build-bench/text.txt" "$work/"
  cp -r "$rooms" "$work/rooms"
  printf 'coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = false\n    file = ""\n    volume = 0\n}\n\nscreen\n{\n    full = false\n}\n' > "$work/korbalund.cfg"
  (cd "$work/run" && SDL_AUDIODRIVER=dummy exec "$game_bin") >/dev/null 2>&1 &
  game=$!
  trap 'kill "$game" 2>/dev/null; wait "$game" 2>/dev/null; rm -rf "$work"' EXIT
  window=""
  for _ in $(seq 100); do
    # --all: the game's own visible window named Korbalund, not any window of the process or of
    # that name.
    window=$(xdotool search --all --onlyvisible --pid "$game" --name '^Korbalund$' 2>/dev/null | tail -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window"; exit 1; }
  # Escape leaves the options menu, space closes the welcome text; then the player does nothing.
  sleep 2
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" space
  sleep 2
  ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
  t0=$(ticks); s0=$(date +%s.%N)
  sleep 10
  t1=$(ticks); s1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.1f\n", 100 * (b - a) / hz / (e - s) }'
  exit 0
fi

idle=1
benchmarks=1
[ "${1:-}" = "--no-idle" ] && idle=0
[ "${1:-}" = "--idle-only" ] && benchmarks=0

cmake -S . -B build-bench -DKORBALUND_BENCH=ON -DKORBALUND_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
cmake --build build-bench -j "$jobs" >/dev/null

if [ "$benchmarks" -eq 1 ]; then
  echo "== korbalund-bench"
  (cd build-bench/run &&
   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ../korbalund-bench ${KORBALUND_BENCH_ARGS:-})
fi

[ "$idle" -eq 1 ] || exit 0

echo "== idle game CPU, whole process, 10 s under Xvfb on a 1920 x 1080 screen"
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh installs it)" >&2; exit 1; }
done


# A village that is one closed room: nothing on screen moves.
closed=$(mktemp -d "${TMPDIR:-/tmp}/korbalund-closed.XXXXXX")
trap 'rm -rf "$closed"' EXIT
printf 'FFFFFFFFFFF\nF.........F\nF....<....F\nF.........F\nFFFFFFFFFFF\n' > "$closed/village_closed.map"

measure() {
  xvfb-run -a -s "-screen 0 1920x1080x24" bash "$root/scripts/bench.sh" --measure "$1" "$2" | tail -1
}
report() {
  local label=$1 bin=$2 newgame quiet
  newgame=$(measure "$bin" "$root/build-bench/rooms")
  quiet=$(measure "$bin" "$closed")
  printf '  %-8s new game, coin pile still: %5s %%   closed room, nothing moving: %5s %%\n' \
    "$label" "$newgame" "$quiet"
  awk -v n="$newgame" -v q="$quiet" -v l="$label" 'BEGIN {
    if (l == "after") printf "  goals (at most 15 and 5): %s\n", (n <= 15 && q <= 5) ? "met" : "MISSED" }'
}
echo "percent of one core:"
if [ -n "${KORBALUND_GAME_BEFORE:-}" ]; then
  report before "$KORBALUND_GAME_BEFORE"
else
  # Measured with the game as it was before frames were presented only on change (it flushed
  # 60 frames a second through a software OpenGL, the renderer's threads included).  The
  # figures are the README's, read from its table so that the two never disagree.
  read -r newgame quiet <<< "$(awk -F'|' '/^\| before \(60 frames a second/ { gsub(/ /, "", $3); gsub(/ /, "", $4); print $3, $4 }' README.md)"
  printf '  %-8s new game, coin pile still: %5s %%   closed room, nothing moving: %5s %%   (recorded in README.md)\n' \
    before "${newgame:-?}" "${quiet:-?}"
fi
report after "${KORBALUND_GAME:-$root/build-bench/korbalund}"
