#!/usr/bin/env bash
# The layer check (scripts/check-layers.sh, given as the argument) on small scratch trees: it
# passes a tree whose layers hold, and refuses, naming the file and line, an include of a layer
# above, an include without its folder and one from a folder that is no layer.
set -uo pipefail
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# A tree whose layers hold: each layer includes its own and the ones below.
holding() {
    rm -rf "$scratch/tree"
    mkdir -p "$scratch/tree"/{support,world,creatures,game,ui}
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

exit $failed
