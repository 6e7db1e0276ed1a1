#!/usr/bin/env bash
# The seed catalogue: for 10 fixed seeds and every game type, the line korbalund-sim prints after
# 5000 turns of its scripted smith, with the world's final hash.  Any change to the rules that
# changes a game shows up as a changed line.
#
#   scripts/catalogue.sh [BUILD]          regenerate tests/catalogue.txt (commit it, saying why)
#   scripts/catalogue.sh --check [BUILD]  compare with tests/catalogue.txt; status 1 and the
#                                         differences when they differ
#
# BUILD is the build folder holding korbalund-sim, text.txt and rooms/ (default: build).  The
# games run in parallel, one process each, as many at once as the machine has cores
# (CATALOGUE_JOBS sets another number).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
build="$(cd "${1:-$root/build}" && pwd)"
catalogue="$root/tests/catalogue.txt"
sim="$build/korbalund-sim"
[ -x "$sim" ] || { echo "catalogue.sh: no $sim; build first" >&2; exit 2; }

seeds="1 2 3 4 5 6 7 8 9 10"
types="normal long difficult"
turns=5000
jobs="${CATALOGUE_JOBS:-$(nproc)}"

work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-catalogue.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$build/text.txt" "$work/"
cp -r "$build/rooms" "$work/"
# Only the shipped fragments: the player's own villages would change the games.
export XDG_DATA_HOME="$work/data"

# One game in a folder of its own: korbalund-sim refuses to start beside a save.
play()
{
    local seed="$1" type="$2" dir="$work/run-$1-$2"
    mkdir -p "$dir"
    local line
    line="$(cd "$dir" && "$sim" --seed "$seed" --type "$type" --turns "$turns" --hash)"
    printf 'seed %s type %s: %s\n' "$seed" "$type" "$line" > "$work/line-$1-$2"
}
export -f play
export work sim turns

for seed in $seeds; do
    for type in $types; do
        echo "$seed $type"
    done
done | xargs -P "$jobs" -n 2 bash -c 'play "$0" "$1"'

{
    echo "# The seed catalogue: korbalund-sim --seed S --type T --turns $turns --hash."
    echo "# Regenerate with scripts/catalogue.sh after a deliberate change to the rules."
    echo "# The map fragments the games were built from:"
    (mkdir -p "$work/run" && cd "$work/run" && "$sim" --fragments) | sed 's/^/# /'
    for seed in $seeds; do
        for type in $types; do
            cat "$work/line-$seed-$type"
        done
    done
} > "$work/catalogue.txt"

if [ "$check" = 1 ]; then
    if diff -u "$catalogue" "$work/catalogue.txt"; then
        echo "catalogue.sh: every game of the catalogue is the same"
        exit 0
    fi
    echo "catalogue.sh: the games above differ from tests/catalogue.txt; if the rules changed" \
         "on purpose, run scripts/catalogue.sh and commit the new catalogue" >&2
    exit 1
fi
cp "$work/catalogue.txt" "$catalogue"
echo "catalogue.sh: wrote $catalogue"
