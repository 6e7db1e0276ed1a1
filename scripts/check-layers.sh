#!/usr/bin/env bash
# Checks that the code's layers hold: a file may include the game's own headers from its own
# layer and the layers below it, never from one above.  The layers, lowest first:
#   support/             strings, lists, threads, random numbers, text, grammar, files, paths
#   world/ creatures/    the rules: the world and its clock, the cave, creatures and items
#   game/ ui/            the engine thread and the program around it, the screen
# tests/, tools/, bench/ and fuzz/ stand above all of them and are not checked.  The game's
# headers are included with their folder ("support/buf.h"); an include without one is refused,
# since it would slip past the check.
#
# Usage: check-layers.sh [ROOT]   (ROOT defaults to the repository holding this script)
# Exit status 0 when the layers hold; 1 with one line "FILE:LINE: ..." per offending include.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

files=()
for dir in support world creatures game ui; do
    [ -d "$dir" ] || continue
    while IFS= read -r f; do
        files+=("$f")
    done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)
done
[ ${#files[@]} -gt 0 ] || { echo "check-layers: no sources under $PWD" >&2; exit 1; }

awk '
BEGIN {
    rank["support"] = 0
    rank["world"] = 1; rank["creatures"] = 1
    rank["game"] = 2; rank["ui"] = 2
    rank["tests"] = 3; rank["tools"] = 3; rank["bench"] = 3; rank["fuzz"] = 3
    bad = 0
}
FNR == 1 { split(FILENAME, part, "/"); own = part[1] }
/^[ \t]*#[ \t]*include[ \t]*"/ {
    line = $0
    sub(/^[^"]*"/, "", line)
    sub(/".*$/, "", line)
    if (index(line, "/") == 0) {
        printf "%s:%d: includes \"%s\" without its folder\n", FILENAME, FNR, line
        bad = 1
        next
    }
    split(line, inc, "/")
    folder = inc[1]
    if (!(folder in rank)) {
        printf "%s:%d: includes \"%s\" from %s/, which is no layer of the game\n", FILENAME, FNR, line, folder
        bad = 1
    } else if (rank[folder] > rank[own]) {
        printf "%s:%d: includes \"%s\": %s/ lies above %s/\n", FILENAME, FNR, line, folder, own
        bad = 1
    }
}
END { exit bad }
' "${files[@]}" >&2 || { echo "check-layers: a layer includes one above it (see above)" >&2; exit 1; }
echo "check-layers: ${#files[@]} files, every include within its layer or below"
