#!/usr/bin/env bash
# The words and looks of the game screen in the real window: the help's legend of the map,
# "You stand here." on the top line, a message repeated on consecutive turns shown once with
# its count, and a new game whose log starts empty with the old game behind a divider in the
# message history.
#
# Usage: test_screen_words.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are
# missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1366x768 1920x1080"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

write_config
game_args=(--seed 7)
start_game || window_finish
enter_game

key question
if await_text "The map:.*merchant.*stairs down.*sacred isle" 20 11; then
    pass "the help shows the legend of the map"
else
    fail "no legend in the help"
fi
key Escape
await_dialog closed 10 || fail "the help stayed open"

key x
if await_text "You stand here" 10; then pass "examine names the smith's square"; else fail "no \"You stand here.\""; fi
key Escape

# The smith wakes in a room five squares high: walking north meets its wall, again and again.
for _ in $(seq 1 12); do key k; done
# OCR may read the count apart from its line; only a counted message shows "(xN)".
if await_text "blocked by a wall" 20 && await_text "\(x[0-9]+\)" 20; then
    pass "the repeated message is shown once with its count"
else
    fail "no counted message"
fi

key R
await_text "new game\?" 20 11 || fail "no question before the new game"
key y
await_text "Press a key to begin" 30 || fail "no welcome for the new game"
key space
await_dialog closed 10 || fail "the welcome stayed open"
if await_no_text "blocked by a wall" 10; then pass "the new game's log starts empty"; else fail "the old log stayed"; fi
key ctrl+p
# The divider reads "--- New game: Normal, seed N ---" (OCR may take g for q, or split it).
if await_text "seed [0-9]{4,}" 10 11; then
    pass "the history shows the old game behind the new game's divider"
else
    fail "no divider in the history"
fi
key Escape
await_dialog closed 10 || fail "the history stayed open"
key Q
await_exit
[ "$status" = 0 ] && pass "quit with status 0" || fail "quit gave status $status"
window_finish
