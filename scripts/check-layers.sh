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
# It also checks that the maintainers' guide (docs/DEVELOPING.md) tells every folder: its
# folder table, the rows between the lines "<!-- folders -->" and "<!-- /folders -->", each
# naming one folder as `NAME/` in its first cell, must name exactly the folders of the tree, to
# the second level (tests/e2e/ as well as tests/).  A folder counts when a file lies somewhere
# below it; .git and the top-level names that .gitignore leaves out ("/build*", "/run/") do not.
#
# Usage: check-layers.sh [ROOT]   (ROOT defaults to the repository holding this script)
# Exit status 0 when the layers hold and the guide names every folder; 1 with one line
# "FILE:LINE: ..." per offending include and one line per folder the guide gets wrong.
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

failed=0
if awk '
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
' "${files[@]}" >&2; then
    echo "check-layers: ${#files[@]} files, every include within its layer or below"
else
    echo "check-layers: a layer includes one above it (see above)" >&2
    failed=1
fi

# The folders of the tree, as "NAME/" and "NAME/SUB/".
ignored=()
if [ -f .gitignore ]; then
    while IFS= read -r pattern; do
        case "$pattern" in
            /*) pattern=${pattern#/}; pattern=${pattern%/}
                [[ -n "$pattern" && "$pattern" != */* ]] && ignored+=("$pattern") ;;
        esac
    done < .gitignore
fi
left_out() {
    local name=$1 pattern
    [ "$name" = .git ] && return 0
    for pattern in "${ignored[@]}"; do
        # shellcheck disable=SC2053  # the pattern is a glob on purpose
        [[ "$name" == $pattern ]] && return 0
    done
    return 1
}
tree=()
while IFS= read -r dir; do
    dir=${dir#./}
    left_out "${dir%%/*}" && continue
    [ -n "$(find "$dir" -type f -print -quit)" ] || continue
    tree+=("$dir/")
done < <(find . -mindepth 1 -maxdepth 2 -type d | LC_ALL=C sort)

guide=docs/DEVELOPING.md
[ -f "$guide" ] || { echo "check-layers: no $guide, whose folder table must name every folder" >&2; exit 1; }
table=$(awk '
/^<!-- folders -->/ { inside = 1; seen = 1; next }
/^<!-- \/folders -->/ { inside = 0; next }
inside && /^\|/ {
    cell = $0
    sub(/^\|[ \t]*/, "", cell)
    sub(/[ \t]*\|.*$/, "", cell)
    if (cell ~ /^`[^`]+\/`$/) { gsub(/`/, "", cell); print cell }
    else if (cell !~ /^-+$/ && cell != "Folder") printf "?%d %s\n", FNR, cell
}
END { if (!seen) print "!" }
' "$guide")
if [ "$table" = "!" ]; then
    echo "check-layers: $guide has no folder table (between \"<!-- folders -->\" and \"<!-- /folders -->\")" >&2
    exit 1
fi
wrong=0
named=()
while IFS= read -r row; do
    [ -n "$row" ] || continue
    case "$row" in
        \?*) row=${row#\?}
             echo "$guide:${row%% *}: a row of the folder table names no folder: ${row#* }" >&2
             wrong=1 ;;
        *) named+=("$row") ;;
    esac
done <<< "$table"
for dir in "${tree[@]}"; do
    found=0
    for row in "${named[@]}"; do [ "$row" = "$dir" ] && found=1; done
    [ "$found" = 1 ] || { echo "$guide: the folder table leaves out $dir" >&2; wrong=1; }
done
for row in "${named[@]}"; do
    found=0
    for dir in "${tree[@]}"; do [ "$row" = "$dir" ] && found=1; done
    [ "$found" = 1 ] || { echo "$guide: the folder table names $row, which is no folder of the tree" >&2; wrong=1; }
done
if [ "$wrong" = 0 ]; then
    echo "check-layers: the guide's folder table names the ${#tree[@]} folders of the tree"
else
    echo "check-layers: the guide's folder table does not match the tree (see above)" >&2
    failed=1
fi
exit $failed
