#!/usr/bin/env bash
# Measures the game's speed.  Builds an optimised build-bench, then
# - the turn figures (turn_figures below): korbalund-bench's world benchmarks (world copy, a forge
#   job waited out, field of view, distance map, each beside its floor, and whole turns as the
#   village fills with orcs and grows), median of 5, then korbalund-sim over the seed
#   catalogue's games, playing and replaying, and the catalogue check on every core;
# - the frame benchmark;
# - the real game in a virtual X display of 1920 x 1080 (a 960 x 1000 window):
#   start-up: the time from the exec to the first complete screen (the options menu over the
#     village), median of 5, watched from outside by scripts/firstframe.c reading the window's
#     pixels, and from inside by the game's own time stamp of its first present
#     (KORBALUND_STAMP); every picture shown before the complete one is a partial frame;
#   memory: resident memory and threads in a game, and whether an OpenGL driver is loaded;
#   idle: the CPU the whole process (every thread, the renderer's included) takes over 10 s
#     while the player does nothing: on the game screen at the start of a new game with the coin
#     pile still, and in a closed room where nothing on screen moves.
# Every goal is printed as a figure beside its goal and "x_goal", at most 1 when it is met.
#
#   bash scripts/bench.sh                 everything
#   bash scripts/bench.sh --no-idle       only korbalund-bench and the turn figures
#   bash scripts/bench.sh --turns-only    only the turn figures
#   bash scripts/bench.sh --idle-only     only the idle game
#   bash scripts/bench.sh --start         only the start-up and memory figures
#   KORBALUND_BENCH_ARGS="--benchmark_repetitions=5" bash scripts/bench.sh
#   KORBALUND_GAME=path/to/korbalund bash scripts/bench.sh --idle-only    another build of the game
#   KORBALUND_GAME_BEFORE=path/to/old/korbalund bash scripts/bench.sh --start   both, side by side
#     (their start-ups taken in turns, so that both meet the same machine)
#
# Goals: world copy at most 1.2 x memcpy of its bytes; a 400-turn forge job under 50 ms; the
# field of view and a new distance map at most 3 x their floors; a turn's cost growing no faster
# than the creatures that act and the squares in view; korbalund-sim at least 10,000 turns a
# second, playing and replaying; the catalogue check under 5 s; a frame under 0.5 ms; the first
# complete screen at most 120 ms after the exec (median of 5) with no partial frame before it;
# in a game at most 40 MB resident and 6 threads, no OpenGL driver loaded; the idle game at most
# 5 % of one core.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# A private folder in the build tree's layout for one game: text.txt, the villages of $1 as
# rooms/, the settings (the coin pile still, in a window) and run/, where the game starts.
# Prints the folder.
game_folder() {
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/korbalund-bench.XXXXXX")
  mkdir -p "$work/run"
  cp "$root/build-bench/text.txt" "$work/"
  cp -r "$1" "$work/rooms"
  printf 'coins\n{\n    dynamic = false\n}\n\nmusic\n{\n    enable = false\n    file = ""\n    volume = 0\n}\n\nscreen\n{\n    full = false\n}\n' > "$work/korbalund.cfg"
  echo "$work"
}

# Starts the game $1 in the folder $2 (from game_folder) inside the virtual display and brings
# it into a game: Escape leaves the options menu, space closes the welcome text.  Sets $game
# (its pid, killed when the script ends) and $window.
start_in_game() {
  (cd "$2/run" && SDL_AUDIODRIVER=dummy exec "$1") >/dev/null 2>&1 &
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
  sleep 2
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" space
}

# One measurement inside a virtual display: the game from $2 with the villages in $3; prints the
# percent of one core while the player does nothing.
if [ "${1:-}" = "--measure" ]; then
  work=$(game_folder "$3")
  start_in_game "$2" "$work"
  sleep 2
  ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
  t0=$(ticks); s0=$(date +%s.%N)
  sleep 10
  t1=$(ticks); s1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.1f\n", 100 * (b - a) / hz / (e - s) }'
  exit 0
fi

# One start inside a virtual display: the game from $2 watched from its exec to 2 s after;
# prints "complete_ms stamp_ms partial_frames" (the stamp the game's own, -1 when it gave none).
if [ "${1:-}" = "--measure-start" ]; then
  work=$(game_folder "$3")
  trap 'rm -rf "$work"' EXIT
  line=$(cd "$work/run" && KORBALUND_STAMP=1 SDL_AUDIODRIVER=dummy \
         "$root/build-bench/korbalund-firstframe" --seconds 2 -- "$2" 2> "$work/stderr.txt" || true)
  exec_ms=$(sed -n 's/.*exec_monotonic_ms=\([0-9.]*\).*/\1/p' <<< "$line")
  complete=$(sed -n 's/.*complete_ms=\([-0-9.]*\).*/\1/p' <<< "$line")
  partial=$(sed -n 's/.*partial_frames=\([0-9]*\).*/\1/p' <<< "$line")
  stamp=$(sed -n 's/.*first frame presented at \([0-9.]*\) ms.*/\1/p' "$work/stderr.txt" | head -1)
  awk -v c="${complete:--1}" -v e="${exec_ms:-0}" -v s="${stamp:-}" -v p="${partial:-0}" \
    'BEGIN { printf "%s %.1f %s\n", c, (s == "" ? -1 : s - e), p }'
  exit 0
fi

# The game from $2 inside a virtual display, in a game (the options menu left, the welcome
# closed, a few steps taken); prints "resident_kB threads opengl" (opengl: yes when an OpenGL
# driver or LLVM is mapped into the process).
if [ "${1:-}" = "--measure-memory" ]; then
  work=$(game_folder "$3")
  start_in_game "$2" "$work"
  sleep 1
  xdotool key --window "$window" Left Left Up Right
  sleep 2
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$game/status")
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$game/status")
  opengl=no
  grep -qE 'libGL|libEGL|libLLVM|/dri/' "/proc/$game/maps" && opengl=yes
  echo "$rss $threads $opengl"
  exit 0
fi

# The world benchmarks of korbalund-bench, the turn figures' own.
world_benchmarks='BM_WorldCopy|BM_ForgeWait|BM_RebuildFOV|BM_NewDistMap|BM_HasFreeSquare|BM_Turn'

load() { awk '{ print $1 }' /proc/loadavg; }

# The turn figures: each goal of a turn's cost with its figure and x_goal, the growth table, and
# the throughput of korbalund-sim over the seed catalogue's games.
turn_figures() {
  local out=$root/build-bench/turn-figures
  rm -rf "$out"
  mkdir -p "$out"
  echo "== turn figures (machine load $(load), $(nproc) cores)"
  (cd build-bench/run &&
   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ../korbalund-bench \
     --benchmark_filter="$world_benchmarks" --benchmark_repetitions=5 \
     --benchmark_report_aggregates_only=true --benchmark_out="$out/bench.json" \
     --benchmark_out_format=json ${KORBALUND_BENCH_ARGS:-} >/dev/null 2>"$out/bench.log")

  # The seed catalogue's games one at a time, each recorded, then each recording replayed.
  local seeds="1 2 3 4 5 6 7 8 9 10" types="normal long difficult" seed type dir t0 t1 line
  cp build-bench/text.txt "$out/"
  cp -r build-bench/rooms "$out/"
  : > "$out/games.txt"
  for seed in $seeds; do
    for type in $types; do
      dir=$out/run-$seed-$type
      mkdir -p "$dir"
      t0=$(date +%s.%N)
      line=$(cd "$dir" && XDG_DATA_HOME="$out/data" ../../korbalund-sim --seed "$seed" --type "$type" \
               --turns 5000 --record game.rec)
      t1=$(date +%s.%N)
      echo "play $seed $type $t0 $t1 $line" >> "$out/games.txt"
      t0=$(date +%s.%N)
      line=$(cd "$dir" && XDG_DATA_HOME="$out/data" ../../korbalund-sim --replay game.rec)
      t1=$(date +%s.%N)
      echo "replay $seed $type $t0 $t1 $line" >> "$out/games.txt"
    done
  done
  t0=$(date +%s.%N)
  bash scripts/catalogue.sh --check build-bench >/dev/null
  t1=$(date +%s.%N)
  echo "catalogue $t0 $t1" >> "$out/games.txt"

  python3 - "$out/bench.json" "$out/games.txt" "$(load)" <<'PY'
import json, sys, collections
bench = json.load(open(sys.argv[1]))
median = {}
for b in bench["benchmarks"]:
    if b.get("aggregate_name") == "median":
        median[b["run_name"]] = b
villages = sorted({b.get("label", "").split("/")[-1].replace(".map", "")
                   for b in median.values() if b.get("label")})

def rows(prefix):
    return [(name, b) for name, b in sorted(median.items()) if name.startswith(prefix)]

def village(b):
    return b.get("label", "").split("/")[-1].replace(".map", "").replace("village_", "")

lines = []
def goal(what, where, figure, target, x):
    lines.append((what, where, figure, target, x))

for name, b in rows("BM_WorldCopy/"):
    goal("world copy / memcpy of its bytes", village(b), "%.2f" % b["x_floor"], "<= 1.2", b["x_goal"])
for name, b in rows("BM_ForgeWait/"):
    goal("a 400-turn forge job waited out", village(b), "%.1f ms" % (b["real_time"]), "< 50 ms", b["x_goal"])
for name, b in rows("BM_RebuildFOV/"):
    goal("field of view / floor %.1f us" % b["floor_us"], village(b),
         "%.1f us = %.2f x" % (b["real_time"], b["x_floor"]), "<= 3 x", b["x_goal"])
for name, b in rows("BM_NewDistMap/"):
    goal("new distance map / floor %.1f us" % b["floor_us"], village(b),
         "%.1f us = %.2f x" % (b["real_time"], b["x_floor"]), "<= 3 x", b["x_goal"])

# Growth: a turn's cost per creature that acts, against 10 orcs; and against the shipped village,
# over the squares in view (the same 81 x 51 window at every size).
orcs = collections.defaultdict(dict)
tiled = collections.defaultdict(dict)
for name, b in median.items():
    parts = name.split("/")
    if parts[0] == "BM_TurnWithOrcs":
        orcs[village(b)][int(parts[2])] = b
    elif parts[0] == "BM_TurnOnTiledVillage":
        tiled[village(b)][int(parts[2])] = b
table = []
for v in sorted(orcs):
    base = orcs[v][10]
    per = base["turn_us"] / base["creatures"]
    for n in sorted(orcs[v]):
        b = orcs[v][n]
        table.append((v, "%d orcs" % n, b))
        if n != 10:
            goal("turn per creature, %d orcs / 10" % n, v,
                 "%.0f / %.0f us" % (b["turn_us"] / b["creatures"], per), "<= 1",
                 (b["turn_us"] / b["creatures"]) / per)
for v in sorted(tiled):
    base = tiled[v][1]
    for n in sorted(tiled[v]):
        b = tiled[v][n]
        table.append((v, "tiled %d x %d" % (n, n), b))
        if n != 1:
            goal("turn, tiled %d x %d / shipped" % (n, n), v,
                 "%.0f / %.0f us" % (b["turn_us"], base["turn_us"]), "<= 1 (same view)",
                 b["turn_us"] / base["turn_us"])

play = [0.0, 0.0]
replay = [0.0, 0.0]
same = 0
games = 0
catalogue = None
for line in open(sys.argv[2]):
    f = line.split()
    if f[0] == "catalogue":
        catalogue = float(f[2]) - float(f[1])
        continue
    seconds = float(f[4]) - float(f[3])
    if f[0] == "play":
        play[0] += int(f[6])
        play[1] += seconds
        games += 1
        last = int(f[6])
    else:
        replay[0] += last
        replay[1] += seconds
        same += " ".join(f[5:]).startswith("same game")
goal("korbalund-sim, catalogue games (%d turns)" % play[0], "all",
     "%.0f turns/s" % (play[0] / play[1]), ">= 10,000", 10000 / (play[0] / play[1]))
goal("korbalund-sim --replay (%d of %d same game)" % (same, games), "all",
     "%.0f turns/s" % (replay[0] / replay[1]), ">= 10,000", 10000 / (replay[0] / replay[1]))
goal("catalogue check on every core", "all", "%.2f s" % catalogue, "< 5 s", catalogue / 5)

print("%-44s %-10s %-20s %-18s %s" % ("goal", "village", "figure", "goal", "x_goal"))
for what, where, figure, target, x in lines:
    print("%-44s %-10s %-20s %-18s %.2f%s" % (what, where, figure, target, x, "" if x <= 1 else "  MISSED"))
print()
print("a turn's cost (median of 5; load after: %s)" % sys.argv[3])
print("| village | world | creatures | in view | new distance maps a turn | turn | publishing copies |")
print("|---|---|---|---|---|---|---|")
for v, what, b in table:
    print("| %s | %s, %d squares | %d | %d | %.1f | %.0f us | %.0f us |" % (
        v, what, b["squares"], b["creatures"], b["in_view"], b["new_maps"], b["turn_us"],
        b["copy_us"]))
if same != games:
    print("some recordings did not replay as the same game", file=sys.stderr)
    sys.exit(1)
PY
}

idle=1
benchmarks=1
start=1
turns=1
[ "${1:-}" = "--no-idle" ] && idle=0 && start=0
[ "${1:-}" = "--idle-only" ] && benchmarks=0 && start=0 && turns=0
[ "${1:-}" = "--start" ] && benchmarks=0 && idle=0 && turns=0
[ "${1:-}" = "--turns-only" ] && benchmarks=0 && idle=0 && start=0

cmake -S . -B build-bench -DKORBALUND_BENCH=ON -DKORBALUND_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
cmake --build build-bench -j "$jobs" >/dev/null

[ "$turns" -eq 1 ] && turn_figures

if [ "$benchmarks" -eq 1 ]; then
  echo "== korbalund-bench"
  (cd build-bench/run &&
   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ../korbalund-bench \
     --benchmark_filter="-($world_benchmarks)" ${KORBALUND_BENCH_ARGS:-})
fi

[ "$idle" -eq 1 ] || [ "$start" -eq 1 ] || exit 0
for tool in xvfb-run xdotool cc pkg-config; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh installs it)" >&2; exit 1; }
done
screen_args="-screen 0 1920x1080x24"

if [ "$start" -eq 1 ]; then
  # shellcheck disable=SC2046
  cc -O2 -Wall -Wextra -o build-bench/korbalund-firstframe scripts/firstframe.c \
    $(pkg-config --cflags --libs x11 xext)
  labels=(after)
  bins=("${KORBALUND_GAME:-$root/build-bench/korbalund}")
  if [ -n "${KORBALUND_GAME_BEFORE:-}" ]; then
    labels=(before after)
    bins=("$KORBALUND_GAME_BEFORE" "${bins[0]}")
  fi
  median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  echo "== start-up under Xvfb on a 1920 x 1080 screen: exec to the first complete screen, median of 5"
  declare -A starts
  for run in 1 2 3 4 5; do
    for i in "${!bins[@]}"; do
      starts[$i]+="$(xvfb-run -a -s "$screen_args" bash "$root/scripts/bench.sh" --measure-start \
                     "${bins[$i]}" "$root/build-bench/rooms" | tail -1)"$'\n'
    done
  done
  for i in "${!bins[@]}"; do
    runs=$(grep -v '^$' <<< "${starts[$i]}")
    watched=$(awk '{ print $1 }' <<< "$runs" | median)
    stamped=$(awk '{ print $2 }' <<< "$runs" | median)
    partial=$(awk '{ n += $3 } END { print n + 0 }' <<< "$runs")
    missed=$(awk '$1 < 0 { n++ } END { print n + 0 }' <<< "$runs")
    printf '  %-7s first complete screen (watched): %6.1f ms   goal 120 ms   x_goal %.2f   (%s)\n' \
      "${labels[$i]}" "$watched" "$(awk -v w="$watched" 'BEGIN { print w / 120 }')" \
      "$(awk '{ print $1 }' <<< "$runs" | tr '\n' ' ' | sed 's/ $//')"
    if awk -v s="$stamped" 'BEGIN { exit !(s >= 0) }'; then
      printf '          first frame presented (its stamp): %6.1f ms   goal 120 ms   x_goal %.2f\n' \
        "$stamped" "$(awk -v w="$stamped" 'BEGIN { print w / 120 }')"
    else
      echo "          first frame presented (its stamp): none (this build tells no time stamp)"
    fi
    printf '          partial frames shown before it, 5 starts: %d   goal 0   %s\n' "$partial" \
      "$([ "$partial" -eq 0 ] && [ "$missed" -eq 0 ] && echo met || echo MISSED)"
    [ "$missed" -eq 0 ] || echo "          ($missed of 5 starts showed no complete screen within 2 s)"
  done

  echo "== memory in a game on a 1920 x 1080 screen (a 960 x 1000 window)"
  for i in "${!bins[@]}"; do
    read -r rss threads opengl <<< "$(xvfb-run -a -s "$screen_args" bash "$root/scripts/bench.sh" \
      --measure-memory "${bins[$i]}" "$root/build-bench/rooms" | tail -1)"
    printf '  %-7s resident %5.1f MB   goal 40 MB   x_goal %.2f\n' "${labels[$i]}" \
      "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')" "$(awk -v r="$rss" 'BEGIN { print r / 1024 / 40 }')"
    printf '          threads %d   goal 6   x_goal %.2f\n' "$threads" \
      "$(awk -v t="$threads" 'BEGIN { print t / 6 }')"
    printf '          OpenGL driver loaded: %s   goal no   %s\n' "$opengl" \
      "$([ "$opengl" = no ] && echo met || echo MISSED)"
  done
fi

[ "$idle" -eq 1 ] || exit 0

echo "== idle game CPU, whole process, 10 s under Xvfb on a 1920 x 1080 screen"


# A village that is one closed room: nothing on screen moves.
closed=$(mktemp -d "${TMPDIR:-/tmp}/korbalund-closed.XXXXXX")
trap 'rm -rf "$closed"' EXIT
printf 'FFFFFFFFFFF\nF.........F\nF....<....F\nF.........F\nFFFFFFFFFFF\n' > "$closed/village_closed.map"

measure() {
  xvfb-run -a -s "$screen_args" bash "$root/scripts/bench.sh" --measure "$1" "$2" | tail -1
}
report() {
  local label=$1 bin=$2 newgame quiet
  newgame=$(measure "$bin" "$root/build-bench/rooms")
  quiet=$(measure "$bin" "$closed")
  printf '  %-8s new game, coin pile still: %5s %%   closed room, nothing moving: %5s %%\n' \
    "$label" "$newgame" "$quiet"
  awk -v n="$newgame" -v q="$quiet" -v l="$label" 'BEGIN {
    printf "           goal 5 %%   x_goal %.2f and %.2f\n", n / 5, q / 5 }'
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
