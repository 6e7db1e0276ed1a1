#!/usr/bin/env bash
# A start the game refuses (another game already plays on the save, a folder it cannot make,
# the data missing) is told in a message box as well as on standard error, for a player who
# clicked the icon and has no terminal: the box names the reason and Return closes it.  With
# KORBALUND_NO_MESSAGE_BOX set (as for scripts and the other tests) no box is shown and the
# refusal ends the program at once.
source "$(dirname "$0")/save_common.sh" "$0" "$@"

# The box needs the X core fonts that a desktop has; a bare X server may lack them.
if ! xlsfonts -fn '-*-*-medium-r-normal--*-120-*-*-*-*-*-*' > /dev/null 2>&1; then
    echo "$(basename "$0"): the X server has no fonts for a message box (xfonts-base); skipping"
    exit 77
fi

mkdir -p "$work/empty" "$work/nomaps/rooms"
cp "$work/text.txt" "$work/nomaps/"
: > "$work/afile"

# The message box: a window named Korbalund of no class (the game's own window has one).
find_box()
{
    local until
    until="$(deadline "${1:-20}")"
    while before "$until"; do
        box="$(xwininfo -root -tree 2> /dev/null | awk '/"Korbalund": \(\)/ { print $1; exit }')"
        if [ -n "$box" ] && xwininfo -id "$box" 2> /dev/null | grep -q IsViewable; then
            return 0
        fi
        kill -0 "$refused" 2> /dev/null || return 1
        sleep 0.05
    done
    return 1
}

box_text()
{
    rm -f "$work/box.png"
    timeout 10 xwd -silent -id "$box" > "$work/box.xwd" 2> /dev/null \
        && convert "xwd:$work/box.xwd" "$work/box.png" 2> /dev/null \
        && convert "$work/box.png" -scale 200% "$work/box-ocr.png" 2> /dev/null \
        && tesseract "$work/box-ocr.png" - --psm 6 2> /dev/null | tr -s ' \n' '  '
}

# Starts a refused game in the save's folder with the given options, as a desktop would start
# it; $refused is its pid.
start_refused()
{
    (cd "$work/run" && exec env -u KORBALUND_NO_MESSAGE_BOX "${runner[@]}" "$game" "$@" \
        > /dev/null 2> "$work/refused.txt") &
    refused=$!
    games+=("$refused")
}

# Waits for a refused game's end; its status in $status.
await_refused()
{
    local until
    until="$(deadline 20)"
    while before "$until" && kill -0 "$refused" 2> /dev/null; do
        sleep 0.05
    done
    if kill -0 "$refused" 2> /dev/null; then
        kill -9 "$refused"
        wait "$refused" 2> /dev/null
        status="timeout"
        return 1
    fi
    wait "$refused"
    status=$?
}

# One refusal: its name, the text the box and standard error show, the status, the options.
refusal()
{
    local what="$1" pattern="$2" want="$3"
    shift 3
    start_refused "$@"
    if find_box 20; then
        local text
        text="$(box_text)"
        grep -qiE "$pattern" <<< "$text" && pass "$what: the box says so" \
            || fail "$what: the box read: $text"
        cp "$work/box.png" "$work/box-$want.png" 2> /dev/null
        xdotool key --window "$box" Return 2> /dev/null
    else
        fail "$what: no message box; standard error: $(cat "$work/refused.txt")"
    fi
    await_refused
    [ "$status" = "$want" ] && pass "$what: closing the box ends the game with status $want" \
        || fail "$what: status $status"
    grep -qiE "$pattern" "$work/refused.txt" && pass "$what: standard error says so too" \
        || fail "$what: standard error: $(cat "$work/refused.txt")"
}

# --- another game already plays on the save --------------------------------------------------
if start_game; then
    into_the_game new
    refusal "a second game" "another Korbalund game is already being played" 1
    key Q
    await_exit
    [ "$status" = 0 ] && pass "the first game played on and quit" || fail "the first game: status $status"
fi

# --- no box without a way to close it --------------------------------------------------------
(cd "$work/run" && exec "${runner[@]}" timeout 20 "$game" --data "$work/empty" > /dev/null 2> "$work/refused.txt")
status=$?
[ "$status" = 1 ] && grep -q "does not hold the game.s data" "$work/refused.txt" \
    && ! xwininfo -root -tree 2> /dev/null | grep -q '"Korbalund"' \
    && pass "with KORBALUND_NO_MESSAGE_BOX set, no box: the refusal ends the game at once" \
    || fail "with KORBALUND_NO_MESSAGE_BOX set: status $status, $(cat "$work/refused.txt")"

# --- refusals before any game: each on a fresh X server --------------------------------------
xserver_fresh
refusal "missing data" "does not hold the game.s data" 1 --data "$work/empty"
xserver_fresh
refusal "a folder that cannot be made" "cannot make the folder" 1 --user "$work/afile/korbalund"
xserver_fresh
refusal "no map fragments" "No .map files found" 255 --data "$work/nomaps"
finish
