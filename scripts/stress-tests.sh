#!/usr/bin/env bash
# Runs the test suite again and again, to show that its answers do not hang on the machine's
# load: the whole suite (ctest -j on every core, in build/) N times in a row, then the
# ThreadSanitizer stage of .ci/run (the threaded modules' tests, in build-tsan/, no second try)
# N times, and prints the runs, the failures by test name and the wall times.
#
#   bash scripts/stress-tests.sh N                 on the machine as it is
#   bash scripts/stress-tests.sh N --busy          with the machine kept busy meanwhile: CPU
#                                                  burners, one per core less a fifth
#                                                  (KORBALUND_STRESS_BURNERS sets the count),
#                                                  started and ended by this script
#   ... --suite-only / --tsan-only                 only the one or the other
#
# Both builds are brought up to date first.  The log of every failed run is kept in
# build-stress/, named by the invocation's start.  Exit status 0 when every run passed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=${1:?usage: stress-tests.sh N [--busy] [--suite-only|--tsan-only]}
shift
busy=0
suite=1
tsan=1
for arg in "$@"; do
  case "$arg" in
    --busy) busy=1 ;;
    --suite-only) tsan=0 ;;
    --tsan-only) suite=0 ;;
    *) echo "stress-tests.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
cores=$(nproc)
threaded=(test_ptrlist test_thread test_text test_engine test_firefly test_wholegame)

mkdir -p build-stress
# The logs of this invocation's failed runs: build-stress/STAMP-RUNNER-N.log.
stamp=$(date +%Y%m%d-%H%M%S)
[ "$suite" = 1 ] && { bash scripts/build.sh build > /dev/null || exit 1; }
if [ "$tsan" = 1 ]; then
  cmake -S . -B build-tsan -DKORBALUND_SANITIZE=thread > /dev/null || exit 1
  cmake --build build-tsan -j "${KORBALUND_JOBS:-$cores}" --target "${threaded[@]}" > /dev/null || exit 1
fi

burners=()
stop_burners()
{
  local p
  for p in "${burners[@]}"; do
    kill "$p" 2> /dev/null
    wait "$p" 2> /dev/null
  done
  burners=()
}
trap stop_burners EXIT
if [ "$busy" = 1 ]; then
  count=${KORBALUND_STRESS_BURNERS:-$((cores - cores / 5))}
  for _ in $(seq "$count"); do
    sh -c 'while :; do :; done' &
    burners+=($!)
  done
  echo "== the machine kept busy by $count CPU burners"
fi

# One run of the whole suite, its output in $1 and the names of its failed tests in $2.
suite_run()
{
  (cd build && ctest -j "$cores" --output-on-failure) > "$1" 2>&1
  local status=$?
  sed -n '/The following tests FAILED:/,$p' "$1" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' > "$2"
  [ "$status" = 0 ] || [ -s "$2" ] || echo "ctest (status $status)" > "$2"
  return "$status"
}

# One run of the ThreadSanitizer stage, each threaded test program once; as suite_run.
tsan_run()
{
  local t status=0
  : > "$1"
  : > "$2"
  for t in "${threaded[@]}"; do
    if ! (cd build-tsan/testrun &&
          TSAN_OPTIONS=halt_on_error=1:exitcode=66 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
            "../$t" --gtest_brief=1) > "$1.part" 2>&1; then
      status=1
      # The failed tests by name, or the program when it stopped before naming one.
      grep -o '^\[  FAILED  \] [A-Za-z0-9_/.]*' "$1.part" | sed 's/^\[  FAILED  \] //' | sort -u \
        > "$1.names"
      if [ -s "$1.names" ]; then cat "$1.names" >> "$2"; else echo "$t" >> "$2"; fi
      rm -f "$1.names"
    fi
    cat "$1.part" >> "$1"
  done
  rm -f "$1.part"
  return "$status"
}

# Runs $2 (suite_run or tsan_run) N times and prints the figures under the title $1.
measure()
{
  local title=$1 run=$2 i start took status log failed=0 times=() names=()
  echo "== $title: $runs runs$([ "$busy" = 1 ] && echo ", machine busy")"
  for i in $(seq "$runs"); do
    start=$(date +%s.%N)
    status=0
    log="build-stress/$stamp-$run-$i.log"
    "$run" "$log" "$log.names" || status=$?
    mapfile -t failing < "$log.names"
    rm -f "$log.names"
    took=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
    times+=("$took")
    if [ "$status" = 0 ]; then
      rm -f "$log"
      echo "  run $i: passed in $took s"
    else
      failed=$((failed + 1))
      names+=("${failing[@]}")
      echo "  run $i: FAILED in $took s: ${failing[*]} (log: $log)"
    fi
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v t="$title" -v f="$failed" -v n="$runs" '
    { a[NR] = $1; sum += $1 }
    END { printf "  %s: %d of %d runs passed; wall time min %.1f s, median %.1f s, max %.1f s, mean %.1f s\n",
                 t, n - f, n, a[1], a[int((NR + 1) / 2)], a[NR], sum / NR }'
  if [ ${#names[@]} -gt 0 ]; then
    echo "  failures by test:"
    printf '%s\n' "${names[@]}" | sort | uniq -c | sort -rn | sed 's/^/   /'
  fi
  [ "$failed" = 0 ]
}

all=0
[ "$suite" = 1 ] && { measure "whole suite (ctest -j $cores)" suite_run || all=1; }
[ "$tsan" = 1 ] && { measure "ThreadSanitizer stage" tsan_run || all=1; }
stop_burners
exit "$all"
