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

cw=8
ch=14
write_config
start_game || window_finish
enter_game
# Each early "v" puts a line into the log.
for _ in 1 2 3 4 5 6 7 8; do key v; done
key ctrl+p
if await_dialog 30 open; then pass "Ctrl-P opens a window"; else fail "Ctrl-P opened nothing"; fi
shot history
# The history's title is the first row inside its border, at (16, 1).
title="$(read_text history "$((46 * cw))x$((ch + 2))+$((16 * cw))+$((ch - 1))")"
case "$title" in
    *istory*"of "[2-9]*|*istory*"of "[1-9][0-9]*) pass "the window is the message history: \"$title\"" ;;
    *) fail "the window's title reads \"$title\"" ;;
esac
if [ -n "${KORBALUND_DOCS:-}" ]; then
    mkdir -p "$KORBALUND_DOCS"
    cp "$work/history.png" "$KORBALUND_DOCS/history.png"
fi
key Prior
key Home
key End
if await_dialog 10 open; then pass "it scrolls and stays open"; else fail "scrolling closed it"; fi
key Escape
if await_dialog 30 closed; then pass "Escape closes it"; else fail "Escape left it open"; fi
key Q
await_exit
[ "$status" = 0 ] && pass "quit with status 0" || fail "quit gave status $status"
window_finish
