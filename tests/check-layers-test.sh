#!/usr/bin/env bash
# The layer check (scripts/check-layers.sh, given as the argument) on small scratch trees: it
# passes a tree whose layers hold and whose guide names every folder, and refuses, naming the
# file and line, an include of a layer above, an include without its folder and one from a
# folder that is no layer; and, naming the folder, a folder the guide's table leaves out, a
# row for a folder that is not there, a row that names no folder, and a guide without a table.
set -uo pipefail
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# A tree whose layers hold, each including its own and the ones below, and whose guide names
# every folder (a folder of the guide's own, docs/, as well).
holding() {
    rm -rf "$scratch/tree"
    mkdir -p "$scratch/tree"/{support,world,creatures,game,ui,docs}
    cat > "$scratch/tree/docs/DEVELOPING.md" <<'GUIDE'
# The guide

<!-- folders -->
| Folder | What lives there |
|---|---|
| `support/` | the lowest layer |
| `world/` | the world |
| `creatures/` | its creatures |
| `game/` | the engine |
| `ui/` | the screen |
| `docs/` | this guide |
<!-- /folders -->

Text after the table, with `notafolder/` in it.
GUIDE
    printf '#include <vector>\n#include "support/buf.h"\n' > "$scratch/tree/support/thread.h"
    printf '#include "creatures/mob.h"\n#include "support/buf.h"\n' > "$scratch/tree/world/map.h"
    printf '#include "world/map.h"\n' > "$scratch/tree/creatures/mob.cpp"
    printf '#include "ui/msg.h"\n#include "world/map.h"\n' > "$scratch/tree/game/engine.cpp"
    printf '#include "game/engine.h"\n#include "support/buf.h"\n' > "$scratch/tree/ui/x.cpp"
}

# expect NAME FILE LINE-TEXT STATUS MESSAGE: adds LINE-TEXT as line 2 of FILE and checks that
# the check ends with STATUS and says MESSAGE.
expect() {
    local name=$1 file=$2 text=$3 status=$4 message=$5
    holding
    if [ -n "$file" ]; then
        printf '// first line\n%s\n' "$text" > "$scratch/tree/$file"
    fi
    local out rc=0
    out=$(bash "$check" "$scratch/tree" 2>&1) || rc=$?
    if [ "$rc" != "$status" ] || [[ "$out" != *"$message"* ]]; then
        echo "FAIL $name: status $rc (wanted $status), output:"
        echo "$out"
        failed=1
    else
        echo "ok   $name"
    fi
}

expect "layers that hold" "" "" 0 "every include within its layer or below"
expect "support above itself" support/rand.cpp '#include "world/pos.h"' 1 \
    'support/rand.cpp:2: includes "world/pos.h": world/ lies above support/'
expect "world reaches the screen" world/map_sight.cpp '#include "ui/display.h"' 1 \
    'world/map_sight.cpp:2: includes "ui/display.h": ui/ lies above world/'
expect "creatures reach the engine" creatures/mob.h '  #  include "game/engine.h"' 1 \
    'creatures/mob.h:2: includes "game/engine.h": game/ lies above creatures/'
expect "the screen reaches the tests" ui/panel.cpp '#include "tests/helpers/testgame.h"' 1 \
    'ui/panel.cpp:2: includes "tests/helpers/testgame.h": tests/ lies above ui/'
expect "the engine reaches the tests" game/engine.h '#include "tools/sim.h"' 1 \
    'game/engine.h:2: includes "tools/sim.h": tools/ lies above game/'
expect "no folder" world/room.cpp '#include "map.h"' 1 \
    'world/room.cpp:2: includes "map.h" without its folder'
expect "no layer" creatures/item.cpp '#include "extern/lib.h"' 1 \
    'creatures/item.cpp:2: includes "extern/lib.h" from extern/, which is no layer of the game'

# expect_tree NAME SETUP STATUS MESSAGE: runs SETUP (shell commands) inside the holding tree,
# then checks that the check ends with STATUS and says MESSAGE (a pattern: * stands for any text).
expect_tree() {
    local name=$1 setup=$2 status=$3 message=$4
    holding
    (cd "$scratch/tree" && eval "$setup")
    local out rc=0
    out=$(bash "$check" "$scratch/tree" 2>&1) || rc=$?
    # shellcheck disable=SC2053  # the message is a pattern on purpose
    if [ "$rc" != "$status" ] || [[ "$out" != *$message* ]]; then
        echo "FAIL $name: status $rc (wanted $status), output:"
        echo "$out"
        failed=1
    else
        echo "ok   $name"
    fi
}

guide=docs/DEVELOPING.md
row() { sed -i "s#^<!-- /folders -->#| \`$1\` | a row |\n&#" "$guide"; }
expect_tree "the guide names every folder" "" 0 "the guide's folder table names the 6 folders"
expect_tree "a folder the guide leaves out" "mkdir tools && touch tools/sim.cpp" 1 \
    "$guide: the folder table leaves out tools/"
expect_tree "a folder of the second level left out" \
    "mkdir -p tests/e2e && touch tests/e2e/t.sh && row tests/" 1 \
    "$guide: the folder table leaves out tests/e2e/"
expect_tree "a folder of the third level needs no row" \
    "mkdir -p tests/e2e/deep && touch tests/e2e/deep/t.sh && row tests/ && row tests/e2e/" 0 \
    "names the 8 folders"
expect_tree "a hidden folder counts" "mkdir .ci && touch .ci/run" 1 \
    "$guide: the folder table leaves out .ci/"
expect_tree "a row for a folder that is gone" "row bench/" 1 \
    "$guide: the folder table names bench/, which is no folder of the tree"
expect_tree "a row for a folder with no file in it" "mkdir bench && row bench/" 1 \
    "$guide: the folder table names bench/, which is no folder of the tree"
expect_tree "a row that names no folder" "row 'bench'" 1 \
    "$guide:12: a row of the folder table names no folder: \`bench\`"
expect_tree "the folders left out by .gitignore and .git" \
    "printf '/build*\n/run/\n*.sav\n' > .gitignore; mkdir build-asan run .git
     touch build-asan/x run/korbalund.sav .git/HEAD" 0 "names the 6 folders"
expect_tree "no folder table" "sed -i '/folders -->/d' $guide" 1 \
    "$guide has no folder table"
expect_tree "no guide" "rm $guide" 1 "no $guide, whose folder table must name every folder"
expect_tree "a bad include and a folder left out, both told" \
    "printf '#include \"ui/display.h\"\n' > world/map.cpp; mkdir tools; touch tools/sim.cpp" 1 \
    "a layer includes one above it*$guide: the folder table leaves out tools/"

exit $failed
