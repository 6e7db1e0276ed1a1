#!/usr/bin/env bash
# A save that cannot be written is told in the window, with a choice: quit without saving (the
# game set aside at its load stays, and the next start continues it) or, once the folder can be
# written again, try again.  A folder read-only from the start keeps the save where it is: the
# window says so at the start, and the failed save at the end says the last save, from its
# turn, stays.  File modes bind only a user who is not root, so the game runs as nobody when
# this test runs as root.
source "$(dirname "$0")/save_common.sh" "$0" "$@"

[ "$(id -u)" = 0 ] && as_user=nobody
hand_over
make_save || finish

# --- quit without saving -----------------------------------------------------------------------
if start_game; then
    into_the_game back
    chmod a-w "$work/run"
    key Q
    if await_text "could not be saved" 20; then pass "the failed save is told in the window"
    else fail "no pop-up for the failed save"; fi
    await_text "Permission denied" 2 && pass "the pop-up says why" || fail "the pop-up gives no reason"
    await_text "start continues from that save" 2 && pass "the pop-up says the game is kept" \
        || fail "the pop-up does not say what is kept"
    key Down
    key Return
    await_exit
    [ "$status" = 1 ] && pass "quitting without saving gives status 1" \
        || fail "quitting without saving gave status $status"
    grep -q "could not be saved" "$work/stderr.txt" && pass "standard error tells it too" \
        || fail "standard error: $(cat "$work/stderr.txt")"
    [ -f "$work/run/korbalund.sav.playing" ] && pass "the game set aside stays" \
        || fail "the set-aside copy is gone: $(ls "$work/run")"
    chmod u+w "$work/run"
fi

# --- the window closed: nobody to ask, standard error tells, the copy stays ---------------------
if start_game; then
    into_the_game back
    past_the_notice
    chmod a-w "$work/run"
    python3 "$here/closewindow.py" "$win"
    await_exit
    [ "$status" = 1 ] && grep -q "could not be saved" "$work/stderr.txt" \
        && pass "closing the window tells the failed save on standard error, status 1" \
        || fail "closing the window: status $status, $(cat "$work/stderr.txt")"
    [ -f "$work/run/korbalund.sav.playing" ] && pass "the copy stays after the closed window" \
        || fail "the copy is gone after the closed window: $(ls "$work/run")"
    chmod u+w "$work/run"
fi

# --- the next start continues it; trying again succeeds ----------------------------------------
if start_game; then
    into_the_game back
    past_the_notice
    chmod a-w "$work/run"
    key Q
    await_text "could not be saved" 20 || fail "no pop-up for the second failed save"
    chmod u+w "$work/run"
    key Return
    await_exit
    [ "$status" = 0 ] && pass "the retry succeeds with status 0" || fail "the retry gave status $status"
    [ -f "$work/run/korbalund.sav" ] && [ ! -e "$work/run/korbalund.sav.playing" ] \
        && pass "the retried save replaced the copy" || fail "after the retry: $(ls "$work/run")"
fi

# --- the folder read-only from the start: the save stays in place, and the window says so -----
saved="$(md5sum < "$work/run/korbalund.sav")"
chmod a-w "$work/run"
if start_game; then
    into_the_game back
    # The folder's long name can put the rest of the sentence on another line.
    if await_text "saved game could not be set" 20; then
        pass "the window tells at the start that the save could not be set aside"
    else
        fail "no word at the start that the save could not be set aside"
    fi
    await_popup_ready 10 || fail "the notice's bar never filled"
    key space
    await_dialog closed 10 || fail "the notice stayed open"
    key Q
    await_text "could not be saved" 20 || fail "no pop-up for the failed save"
    if await_text "last save, from turn [0-9]+" 5; then
        pass "the failed save says the last save, with its turn, stays"
    else
        fail "the failed save does not tell the last save's turn"
    fi
    await_no_text "never been saved" 2 || fail "the failed save calls the game never saved"
    key Down
    key Return
    await_exit
    [ "$status" = 1 ] && pass "quitting without saving gives status 1" \
        || fail "quitting without saving gave status $status"
    [ "$(md5sum < "$work/run/korbalund.sav")" = "$saved" ] \
        && pass "the save in the read-only folder is untouched" || fail "the save changed"
    grep -q "stays; the turns played since are lost" "$work/stderr.txt" \
        && pass "standard error says the last save stays" \
        || fail "standard error: $(cat "$work/stderr.txt")"
fi
chmod u+w "$work/run"
finish
