#!/usr/bin/env bash
# Measures the game's speed.  Builds an optimised build-bench, runs korbalund-bench (world copy,
# a forge job waited out, field of view, distance map and a whole frame, each beside its floor),
# then starts the real game in a virtual X display and measures the CPU the idle game takes
# while the player does nothing (main loop and the fire threads together).
#
#   bash scripts/bench.sh                 everything
#   bash scripts/bench.sh --no-idle       only korbalund-bench
#   bash scripts/bench.sh --idle-only     only the idle game
#   KORBALUND_BENCH_ARGS="--benchmark_repetitions=5" bash scripts/bench.sh
#   KORBALUND_GAME=path/to/korbalund bash scripts/bench.sh --idle-only    another build of the game
#
# Goals: world copy at most 2x memcpy of its bytes ("x_goal" at most 1); a 400-turn forge job
# well under a second; a frame under 2 ms ("x_goal" below 1); the idle game under 10 % of one
# core.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
idle=1
benchmarks=1
[ "${1:-}" = "--no-idle" ] && idle=0
[ "${1:-}" = "--idle-only" ] && benchmarks=0

cmake -S . -B build-bench -DKORBALUND_BENCH=ON -DKORBALUND_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null

if [ "$benchmarks" -eq 1 ]; then
  echo "== korbalund-bench"
  (cd build-bench/run &&
   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ../korbalund-bench ${KORBALUND_BENCH_ARGS:-})
fi

[ "$idle" -eq 1 ] || exit 0

echo "== idle game CPU (10 seconds in the game screen under Xvfb)"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh installs it)" >&2; exit 1; }
done
# A private folder with its own save and configuration, beside the data the game reads.
work=$(mktemp -d "$root/build-bench/idle.XXXXXX")
mkdir -p "$work/run"
ln -s "$root/build-bench/rooms" "$work/rooms"
ln -s "$root/build-bench/text.txt" "$work/text.txt"
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
sleep 1
(cd "$work/run" && DISPLAY=$display SDL_AUDIODRIVER=dummy exec "${KORBALUND_GAME:-$root/build-bench/korbalund}") >/dev/null 2>&1 &
game=$!
# Escape leaves the options menu, space closes the welcome text; then the player does nothing.
sleep 3
window=""
for _ in $(seq 20); do
  window=$(DISPLAY=$display xdotool search --name Korbalund 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "the game window did not appear" >&2; exit 1; }
DISPLAY=$display xdotool key --window "$window" Escape
sleep 1
DISPLAY=$display xdotool key --window "$window" space
sleep 2
# CPU ticks of every thread: "tid name ticks".  The engine and the three fire animators are the
# last four threads the game starts (after the console, whose renderer may start helpers of its
# own, such as Mesa's llvmpipe rasterisers when there is no GPU).
threadticks() {
  for t in /proc/"$game"/task/*; do
    printf '%s %s %s\n' "$(basename "$t")" "$(tr ' ' '_' <"$t/comm")" "$(awk '{ print $14 + $15 }' "$t/stat")"
  done | sort -n
}
hz=$(getconf CLK_TCK)
threadticks >"$work/before"
start=$(date +%s.%N)
sleep 10
threadticks >"$work/after"
end=$(date +%s.%N)
join "$work/before" "$work/after" | awk -v pid="$game" -v hz="$hz" -v s="$start" -v e="$end" '
  { tid[NR] = $1; name[NR] = $2; used[NR] = $5 - $3; if ($2 ~ /^korbalund/) last[++n] = NR }
  END {
    secs = e - s
    for (i = 1; i <= NR; i++) total += used[i]
    for (k = n - 3; k <= n; k++) if (k >= 1) { own[last[k]] = 1 }
    for (i = 1; i <= NR; i++) {
      if (tid[i] == pid) mainloop = used[i]
      else if (own[i]) workers += used[i]
    }
    game = 100 * (mainloop + workers) / hz / secs
    printf "idle CPU over %.1f s, percent of one core:\n", secs
    printf "  main loop %.1f, engine and fire threads %.1f: game %.1f (goal under 10: %s)\n",
           100 * mainloop / hz / secs, 100 * workers / hz / secs, game, game < 10 ? "met" : "MISSED"
    printf "  whole process %.1f (%d threads; the rest is the console renderer)\n",
           100 * total / hz / secs, NR
  }'
