# Shared by the window tests of the save (tests/e2e/test_save_*.sh), on top of window_lib.sh:
# the game's user and its own home folders, a save written by the headless player, and the
# steps from the start into the game.
#
# A test script sources this file with its own path and the build folder as arguments:
#   source "$(dirname "$0")/save_common.sh" "$0" "$@"
# and then runs on a 1024 x 1000 screen with window_lib.sh's functions and variables ($work's
# run/ folder holds the save) and these:
#   as_user          empty: the game runs as this shell's user; "nobody" (set by the test before
#                    hand_over) for a test that needs file modes to count, which root ignores
#   hand_over        gives the layout to the game's user
#   make_save        a saved game of a few turns, written by korbalund-sim
#   into_the_game new|back|any
#                    the options menu, then the welcome of that game, gone
#   past_the_notice  the word that the game continues as it was last saved, then gone
#   finish           window_finish

WINDOW_SCREENS="1024x1000"
# A refused start (the second game on a save) shows no message box here, which nobody would
# close; test_save_refusals.sh lets the boxes show.
export KORBALUND_NO_MESSAGE_BOX=1
WINDOW_EXTRA_TOOLS="tesseract setpriv"
script="$1"
shift
# shellcheck source=window_lib.sh
. "$(dirname "$script")/window_lib.sh"
window_enter "$@"
mkdir -p "$work/home"

as_user=""

# The command prefix that runs a program as the game's user, in $runner and for start_game.
player()
{
    if [ "$as_user" = nobody ]; then
        runner=(env HOME="$work/home" XDG_DATA_HOME="$work/home/data"
                XDG_CONFIG_HOME="$work/home/config"
                setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        runner=(env HOME="$work/home" XDG_DATA_HOME="$work/home/data"
                XDG_CONFIG_HOME="$work/home/config")
    fi
    game_prefix=("${runner[@]}")
}
player

# Gives the whole layout to the game's user.  The build folder may lie where that user cannot
# go, so the programs are copied beside the data; the game started from there is told where its
# data and its save are.
hand_over()
{
    player
    [ "$as_user" = nobody ] || return 0
    mkdir -p "$work/bin"
    cp "$game" "$sim" "$work/bin/"
    game="$work/bin/$(basename "$game")"
    sim="$work/bin/$(basename "$sim")"
    game_args=(--data "$work" --user "$work/run")
    chmod 755 "$work"
    chown -R 65534:65534 "$work"
}

make_save()
{
    player
    (cd "$work/run" && exec "${runner[@]}" "$sim" --turns 30 --idle --save > /dev/null \
        2> "$work/sim.txt")
    if [ -f "$work/run/korbalund.sav" ]; then
        return 0
    fi
    fail "korbalund-sim wrote no save: $(cat "$work/sim.txt")"
    return 1
}

into_the_game()
{
    local want="${1:-any}" pattern="Press a key to begin|Welcome back"
    [ "$want" = new ] && pattern="Press a key to begin"
    [ "$want" = back ] && pattern="Welcome back"
    await_text "Toggle Coins" 30 || fail "no options menu"
    key Escape
    if await_text "$pattern" 30; then
        [ "$want" = any ] || pass "the $want game's welcome"
    else
        fail "no welcome of a $want game"
    fi
    key space
    await_no_text "$pattern" 10 || fail "the welcome stayed open"
}

# The notice is a pop-up that takes no key before it has stood a second.
past_the_notice()
{
    if await_text "as it was last saved" 20; then
        pass "the game continues as it was last saved, and the window says so"
    else
        fail "no word that the game continues as it was last saved"
    fi
    await_popup_ready 10 || fail "the notice's bar never filled"
    key space
    await_dialog closed 10 || fail "the notice stayed open"
}

finish()
{
    window_finish
}
