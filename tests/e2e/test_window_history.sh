#!/usr/bin/env bash
# Ctrl-P opens the message history over the game screen, scrolls, and Escape closes it; the keys
# work as before afterwards ("Q" quits with status 0).
#
# Usage: test_window_history.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are
# missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1366x768"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

write_config
start_game || window_finish
enter_game
# Each early "v" puts a line into the log: more lines than the history shows at once.
for _ in $(seq 1 50); do key v; done
key ctrl+p
if await_dialog open 10; then pass "Ctrl-P opens a window"; else fail "Ctrl-P opened nothing"; fi
# The history's title names the lines it shows: "Message history: lines 20-63 of 63".
title()
{
    grep -oiE 'istory: lines [0-9]+-[0-9]+ of [0-9]+' <<< "$(screen_text)" | head -1
}
await_title()
{
    local until
    until="$(deadline 20)"
    while before "$until"; do
        text="$(title)"
        grep -qE "$1" <<< "$text" && return 0
    done
    return 1
}
if await_title 'of [1-9][0-9]'; then
    pass "the window is the message history: \"$text\""
else
    fail "no message history's title on screen (\"$text\")"
fi
if [ -n "${KORBALUND_DOCS:-}" ]; then
    mkdir -p "$KORBALUND_DOCS"
    cp "$work/screen.png" "$KORBALUND_DOCS/history.png"
fi
key Home
if await_title 'lines 1-'; then pass "Home shows the first lines: \"$text\""; else fail "after Home the title reads \"$text\""; fi
key Prior
key End
if await_title 'lines [2-9][0-9]*-'; then pass "End shows the last lines: \"$text\""; else fail "after End the title reads \"$text\""; fi
if dialog_open; then pass "it scrolls and stays open"; else fail "scrolling closed it"; fi
key Escape
if await_dialog closed 10; then pass "Escape closes it"; else fail "Escape left it open"; fi
key Q
await_exit
[ "$status" = 0 ] && pass "quit with status 0" || fail "quit gave status $status"
window_finish
