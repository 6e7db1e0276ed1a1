#!/usr/bin/env bash
# The merchant's menu in a real window, as a player shops there: it opens with the smith's gold
# in its header; choosing copper ingots asks how many, and three of them are bought; the menu
# stays open, its header showing the gold left, until Escape closes it; the side inventory then
# lists the three ingots.  The village is one made for the test: the smith wakes in a corridor
# with three piles of gold behind him and the merchant at its end.
#
# Usage: test_merchant_menu.sh BUILD_FOLDER.  Exit status 0 on success, 77 when the tools are
# missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
WINDOW_SCREENS="1366x768 1920x1080"
WINDOW_EXTRA_TOOLS="tesseract"
# shellcheck source=window_lib.sh
. "$here/window_lib.sh"
window_enter "$@"

# The only village: the merchant (4) in a dead end above the start (<), gold ($) below it, a
# forge (*) to craft at, the stairs (>) and the pass (W) for the adventurers.
rm -f "$work"/rooms/village*.map
cat > "$work/rooms/village_corridor.map" <<'MAP'
^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^
^,,,,,,,,,,,,,,,,,,,,,,,###,,,,,,,,,,,,,,,,,,,,^
^,#####,,,,,,,,,,,,,,,,#4#,,,,,,,,,,,,,,,,,,,,,W
^,#.*.#,,,,,,,,,,,,,,,,#<#,,,,,,,,,,,,,,,,,,,,,W
^,#...x,,,,,,,,,,,,,,,,#.#,,,,,,,,,,,,,,>,,,,,,^
^,#####,,,,,,,,,,,,,,,,#$#,,,,,,,,,,,,,,,,,,,,,^
^,,,,,,,,,,,,,,,,,,,,,,#$#,,,,,,,,,,,,,,,,,,,,,^
^FFFF^^^^^^^^^^^^^^^^^^#$#^^^^^^^^^^^^^^^^^^^^^^
^^^^^^^^^^^^^^^^^^^^^^^###^^^^^^^^^^^^^^^^^^^^^^
MAP
mkdir -p "$work/user"
game_prefix=(env XDG_DATA_HOME="$work/user")

# The text of the middle of the screen, where the menus stand, read as one block.
menu_text()
{
    read_cells 14 8 52 34 6
}

# The gold the merchant's menu says the smith has, once it says so.
menu_gold()
{
    local until text
    until="$(deadline "${1:-20}")"
    while before "$until"; do
        text="$(menu_text)"
        if [[ "$text" =~ You\ have\ ([0-9]+)\ gold ]]; then
            echo "${BASH_REMATCH[1]}"
            return 0
        fi
        sleep 0.1
    done
    echo "   (the screen read: $text)" >&2
    return 1
}

write_config
if start_game --seed 5; then
    enter_game
    # Down the corridor over the gold, then up to the merchant: the step that meets him opens his
    # menu, and a step typed after it is no answer to the menu.
    key Down Down Down Up Up Up Up Up
    if gold="$(menu_gold 20)"; then
        pass "the merchant's menu shows the smith's gold in its header ($gold)"
    else
        fail "no merchant's menu with the smith's gold"
        gold=0
    fi
    if [ "$gold" -ge 15 ]; then
        key a
        if await_text "How many copper ingots" 10 11; then
            pass "buying copper ingots asks how many"
        else
            fail "no question how many"
        fi
        key 3 Return
        left=$((gold - 15))
        until="$(deadline 20)"
        while before "$until" && ! grep -q "You have $left gold" <<< "$(menu_text)"; do
            sleep 0.1
        done
        if grep -q "You have $left gold" <<< "$(menu_text)"; then
            pass "after three ingots the menu is still open, headed by the gold left ($left)"
        else
            fail "the menu does not show $left gold after the purchase"
        fi
        # (The highlighted copper line is drawn inverted, which the reading passes over.)
        offered="$(menu_text)"
        grep -qi "Iron ingots - 10 gold each" <<< "$offered" && pass "its lines are still offered" \
            || fail "the merchant's lines are gone: $offered"
    else
        fail "the smith found only $gold gold in the corridor"
    fi
    key Escape
    if await_dialog closed 10; then pass "Escape leaves the merchant"; else fail "the menu stayed open"; fi
    if await_text "3 Copper ingots" 10; then pass "the smith carries the three ingots"
    else fail "the inventory does not list 3 copper ingots"; fi
    key Q
    await_exit
    [ "$status" = 0 ] && pass "Q quits" || fail "Q gave status $status"
fi

window_finish
