#!/usr/bin/env bash
# The window fits the screen: on screens from 1280 x 720 to 3840 x 2160 the whole window lies on
# the screen and is 80 x 50 cells of the size the game's rule gives for the screen (less room
# for a window frame).  On the 1920 x 1080 screen also: a resize by the test redraws the console
# centred at the cell size for the new window, without leaving the screen, and is remembered in
# the configuration; "P" twice goes full screen and back to the window as it was.
#
# Usage: test_window_fit.sh BUILD_FOLDER.  KORBALUND_DOCS=folder keeps a screenshot of each size
# there (window-WxH.png).  Exit status 0 on success, 77 when the tools are missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1280x720 1366x768 1920x1080 3840x2160"
WINDOW_EXTRA_TOOLS=""
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

write_config
start_game || window_finish
await_dialog open 30 || fail "no options menu"
read -r cell_w cell_h <<< "$(rule_cell $((screen_w - 20)) $((screen_h - 40)))"
want_w=$((80 * cell_w))
want_h=$((50 * cell_h))
read -r x y w h <<< "$(geometry)"
if [ "$w" = "$want_w" ] && [ "$h" = "$want_h" ]; then
    pass "window ${w}x${h} is 80 x 50 cells of ${cell_w}x${cell_h}"
else
    fail "window ${w}x${h}, wanted ${want_w}x${want_h}"
fi
if [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]; then
    pass "the whole window lies on the screen (at $x,$y)"
else
    fail "window at $x,$y size ${w}x${h} leaves the ${screen} screen"
fi

enter_game
shot game
if [ -n "${KORBALUND_DOCS:-}" ]; then
    mkdir -p "$KORBALUND_DOCS"
    cp "$work/game.png" "$KORBALUND_DOCS/window-${screen}.png"
fi
# The right panel (orc count and inventory) starts at column 55 of row 2.
panel="$(read_text game "$((25 * cell_w))x$((7 * cell_h))+$((55 * cell_w))+$((2 * cell_h))")"
case "$panel" in
    *Inventory*) pass "the right panel reads \"$panel\"" ;;
    *) fail "the right panel reads \"$panel\"" ;;
esac

if [ "$screen" = 1920x1080 ]; then
    # A resize by hand: the console is drawn again at the cell for the new window, centred.
    new_w=1300
    new_h=900
    xdotool windowsize "$win" "$new_w" "$new_h"
    await_geometry "* * $new_w $new_h" 10 || fail "the window did not take its new size"
    read -r cw ch <<< "$(rule_cell "$new_w" "$new_h")"
    left=$(((new_w - 80 * cw) / 2))
    top=$(((new_h - 50 * ch) / 2))
    # The console is drawn again at the new cell once the window has taken its size: wait until
    # the right panel's text stands where the new cell puts it.
    await_panel()
    {
        local until
        until="$(deadline 10)"
        while before "$until"; do
            shot resized
            panel="$(read_text resized "$((25 * cw))x$((7 * ch))+$((left + 55 * cw))+$((top + 2 * ch))")"
            case "$panel" in *Inventory*) return 0 ;; esac
        done
        return 1
    }
    await_panel
    # Everything drawn lies inside the console's place, and its text is at the new size.
    read -r bw bh bx by <<< "$(convert "$work/resized.png" -fill white +opaque black -trim \
        -format '%w %h %X %Y' info: 2> /dev/null | tr -d '+')"
    if [ "$bx" -ge "$left" ] && [ $((bx + bw)) -le $((left + 80 * cw)) ] && \
       [ "$by" -ge "$top" ] && [ $((by + bh)) -le $((top + 50 * ch)) ] && [ "$bw" -gt $((40 * cw)) ]; then
        pass "resized to ${new_w}x${new_h}: drawn centred at ${cw}x${ch} cells"
    else
        fail "resized to ${new_w}x${new_h}: drawing at ${bw}x${bh}+${bx}+${by}, console at ${left},${top} of ${cw}x${ch} cells"
    fi
    case "$panel" in
        *Inventory*) pass "after the resize the right panel reads \"$panel\"" ;;
        *) fail "after the resize the right panel reads \"$panel\"" ;;
    esac
    read -r x y w h <<< "$(geometry)"
    if [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]; then
        pass "the resized window stays on the screen"
    else
        fail "the resized window at $x,$y leaves the screen"
    fi

    # Full screen and back.
    before="$(geometry)"
    key P
    if await_geometry "0 0 $screen_w $screen_h" 10; then
        pass "P: full screen"
    else
        fail "P did not fill the screen"
    fi
    key P
    if await_geometry "$before" 10; then
        pass "P again: the window is back as it was ($before)"
    else
        fail "P again did not restore the window ($before)"
    fi
fi

key Q
await_exit
[ "$status" = 0 ] && pass "quit with status 0" || fail "quit gave status $status"
if [ "$screen" = 1920x1080 ]; then
    if grep -q "width = 1300" "$work/korbalund.cfg" && grep -q "height = 900" "$work/korbalund.cfg"; then
        pass "the chosen size is kept in the configuration"
    else
        fail "the configuration did not keep the chosen size: $(tr '\n' ' ' < "$work/korbalund.cfg")"
    fi
    # The next start uses it.
    start_game || window_finish
    if await_geometry "* * 1300 900" 10; then
        pass "the next start opens at the chosen size"
    else
        fail "the next start did not open at the chosen size"
    fi
    enter_game
    key Q
    await_exit
fi
window_finish
