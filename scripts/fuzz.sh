#!/usr/bin/env bash
# Fuzzes the game's file readers with libFuzzer: the save file, the text database, a map
# fragment, the configuration file, a game's recording, the map memory beside the save and the
# hall of smiths.
#
#   bash scripts/fuzz.sh              CI mode: a fixed number of runs per target (10000, or
#                                     KORBALUND_FUZZ_RUNS), the targets side by side
#   bash scripts/fuzz.sh 600          about 600 seconds per target
#   bash scripts/fuzz.sh 600 config   only the named targets (savefile textdb fragment config
#                                     recording viewmemory hall)
#   bash scripts/fuzz.sh --runs 10000000
#                                     that many executions of each target, the targets side by
#                                     side (one process each, four at most)
#   bash scripts/fuzz.sh --seeds      rewrites the seeds in fuzz/corpus from the shipped files and
#                                     from save, configuration and map memory files the game
#                                     writes
#
# Builds into build-fuzz with clang.  Each target starts from the seeds in fuzz/corpus/NAME
# and keeps what it learns in build-fuzz/corpus/NAME, so the repository's seeds stay as they
# are.  A crash stops the run; the input that caused it is left in build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=0
runs=0
if [ "${1:-}" = "--seeds" ]; then
  seeds=1
  shift
fi
if [ "${1:-}" = "--runs" ]; then
  runs=${2:?--runs needs a number}
  shift 2
  seconds=0
else
  seconds=${1:-0}
  shift || true
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(savefile textdb fragment config recording viewmemory hall)
ci_runs=${KORBALUND_FUZZ_RUNS:-10000}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKORBALUND_FUZZ=ON -DKORBALUND_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "${KORBALUND_JOBS:-6}" >/dev/null
mkdir -p build-fuzz/crashes
if [ "$seeds" -eq 1 ]; then
  mkdir -p fuzz/corpus/textdb fuzz/corpus/fragment
  cp text.txt fuzz/corpus/textdb/text.txt
  cp rooms/*.map fuzz/corpus/fragment/
  (cd build-fuzz/run && ../fuzz/fuzz_seeds "$(cd ../.. && pwd)/fuzz/corpus")
  echo "seeds written to fuzz/corpus"
  exit 0
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The longest input a target is given: room for the whole files the game reads (a save of a
# game under way is 15 to 17 KB, the shipped text 13 KB, the largest village 6 KB).
max_len()
{
  case "$1" in
    fragment) echo 8192 ;;
    *) echo 65536 ;;
  esac
}

# Runs the target $1 with the further options; its output goes to build-fuzz/fuzz_$log.log ($log
# is the target's name unless set) and what it learns to build-fuzz/corpus/$log.
run_target()
{
  local t="$1" name="${log:-$1}"
  shift
  mkdir -p "build-fuzz/corpus/$name"
  # The targets read their files relative to the folder they run in, as the game does.
  (cd build-fuzz/run &&
   "../fuzz/fuzz_$t" "$@" -max_len="$(max_len "$t")" -timeout=20 -rss_limit_mb=2048 \
     -artifact_prefix="../crashes/${name}-" -print_final_stats=1 \
     "../corpus/$name" "../../fuzz/corpus/$t") >"build-fuzz/fuzz_$name.log" 2>&1
}

report()
{
  grep -aE '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|==[0-9]+==ERROR|SUMMARY|Test unit written)' \
    "build-fuzz/fuzz_$1.log" || true
}

for t in "${targets[@]}"; do
  [ -x "build-fuzz/fuzz/fuzz_$t" ] || { echo "no fuzz target \"$t\"" >&2; exit 2; }
done

if [ "$runs" -gt 0 ]; then
  pids=()
  for t in "${targets[@]:0:4}"; do
    echo "== fuzz_$t -runs=$runs (in the background)"
    run_target "$t" -runs="$runs" &
    pids+=($!)
  done
  failed=0
  for i in "${!pids[@]}"; do
    t="${targets[$i]}"
    status=0
    wait "${pids[$i]}" || status=$?
    echo "== fuzz_$t"
    report "$t"
    if [ "$status" -ne 0 ]; then
      echo "fuzz_$t failed (status $status); the whole output is in build-fuzz/fuzz_$t.log" >&2
      failed=1
    fi
  done
  [ "$failed" -eq 0 ] || exit 1
  echo "fuzzing finished without a crash"
  exit 0
fi

if [ "$seconds" -gt 0 ]; then
  for t in "${targets[@]}"; do
    echo "== fuzz_$t -max_total_time=$seconds"
    status=0
    run_target "$t" -max_total_time="$seconds" || status=$?
    report "$t"
    if [ "$status" -ne 0 ]; then
      echo "fuzz_$t failed (status $status); the whole output is in build-fuzz/fuzz_$t.log" >&2
      exit 1
    fi
  done
  echo "fuzzing finished without a crash"
  exit 0
fi

# CI mode: every target side by side, each a fixed number of runs from a fixed seed, so the runs
# are repeatable (KORBALUND_FUZZ_SEED picks another seed).  The save file's target plays turns
# in every world it reads and is the slowest by far, so its runs are shared among
# KORBALUND_FUZZ_SHARDS (default 4) processes with seeds of their own.
shards=${KORBALUND_FUZZ_SHARDS:-4}
seed=${KORBALUND_FUZZ_SEED:-1}
names=()
pids=()
for t in "${targets[@]}"; do
  n=1
  [ "$t" = savefile ] && n=$shards
  for shard in $(seq "$n"); do
    name=$t
    [ "$n" -gt 1 ] && name="$t-$shard"
    echo "== fuzz_$t -runs=$(( (ci_runs + n - 1) / n )) -seed=$((seed + shard - 1)) (in the background)"
    log=$name run_target "$t" -runs="$(( (ci_runs + n - 1) / n ))" -seed="$((seed + shard - 1))" &
    pids+=($!)
    names+=("$name")
  done
done
failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  echo "== fuzz_${names[$i]}"
  report "${names[$i]}"
  if [ "$status" -ne 0 ]; then
    echo "fuzz_${names[$i]} failed (status $status); the whole output is in build-fuzz/fuzz_${names[$i]}.log" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzzing finished without a crash"
