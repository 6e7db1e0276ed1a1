#!/usr/bin/env bash
# Long runs under the sanitizers.
#
#   bash scripts/soak.sh            200000 turns of each game type under AddressSanitizer and
#                                   UBSan, then three minutes of every thread under ThreadSanitizer
#   bash scripts/soak.sh --ci       the short version for continuous integration
#   bash scripts/soak.sh TURNS SECONDS
#
# Under AddressSanitizer each game type is played by korbalund-sim (one game, as far as it
# lasts) and by korbalund-bench --soak, which starts a new game whenever one ends, saves and
# reloads the game every 2500 turns, and at the end checks that every string buffer was
# released with the worlds; the turns of each type are shared among KORBALUND_SOAK_SHARDS
# (default 4) such runs with different seeds, played at once.  Under ThreadSanitizer korbalund-bench --threads runs the engine
# thread, the interface side posting commands and copying published worlds, and the three fire
# animators.  Any sanitizer report, assertion or leaked buffer fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
turns=200000
seconds=180
default_shards=4
if [ "${1:-}" = "--ci" ]; then
  turns=3000
  seconds=20
  default_shards=1
elif [ $# -ge 1 ]; then
  turns=$1
  seconds=${2:-$seconds}
fi
jobs=${KORBALUND_JOBS:-$(nproc)}
# The soak of each game type is split over this many games played at once with different seeds.
shards=${KORBALUND_SOAK_SHARDS:-$default_shards}
[ "$turns" -ge "$shards" ] || shards=1

build() {
  cmake -S . -B "$1" -DKORBALUND_SANITIZE="$2" -DKORBALUND_BENCH=ON -DKORBALUND_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$1" -j "$jobs" --target korbalund-sim korbalund-bench >/dev/null
}

# A fresh folder beside the build's data, so that every run has a save file of its own.
runfolder() {
  rm -rf "$1"
  mkdir -p "$1/run"
  ln -s "$2/rooms" "$1/rooms"
  ln -s "$2/text.txt" "$1/text.txt"
}

# Fails when the log holds a sanitizer report or a failed check.
clean_log() {
  ! grep -aE 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error|WARNING: ThreadSanitizer|Assertion|string buffers were not released' "$1" >/dev/null
}

failed=0

echo "== AddressSanitizer and UBSan: $turns turns of each game type"
build build-soak-asan address
asan=$root/build-soak-asan
# The map fragments and libtcod's parser tables live as long as the program does.
printf 'leak:MAP::loadFragments\nleak:libtcod.so\n' >"$asan/lsan.supp"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=32
export LSAN_OPTIONS=suppressions=$asan/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
names=()
for type in normal long difficult; do
  runfolder "$asan/soak-sim-$type" "$asan"
  (cd "$asan/soak-sim-$type/run" && exec ../../korbalund-sim -t "$turns" -g "$type" -s 11 \
     >../out.log 2>&1) &
  pids+=($!); names+=("sim-$type")
  for shard in $(seq "$shards"); do
    runfolder "$asan/soak-bench-$type-$shard" "$asan"
    (cd "$asan/soak-bench-$type-$shard/run" &&
     exec ../../korbalund-bench --soak "$type" $(( (turns + shards - 1) / shards )) $((100 * shard)) \
       >../out.log 2>&1) &
    pids+=($!); names+=("bench-$type-$shard")
  done
done
for i in "${!pids[@]}"; do
  log=$asan/soak-${names[$i]}/out.log
  if wait "${pids[$i]}" && clean_log "$log"; then
    echo "${names[$i]}: $(grep -aE '^(turn|soak)' "$log" | tail -1)"
  else
    echo "${names[$i]}: FAILED, see $log" >&2
    failed=1
  fi
done
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

echo "== ThreadSanitizer: $seconds seconds of the engine, the interface side and the fires"
build build-soak-tsan thread
tsan=$root/build-soak-tsan
runfolder "$tsan/soak-threads" "$tsan"
log=$tsan/soak-threads/out.log
if (cd "$tsan/soak-threads/run" &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      exec ../../korbalund-bench --threads "$seconds" 5 >"$log" 2>&1) && clean_log "$log"; then
  grep -a "^threads" "$log"
else
  echo "threads: FAILED, see $log" >&2
  failed=1
fi

[ "$failed" -eq 0 ] && echo "soak finished with no report"
exit "$failed"
