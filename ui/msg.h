#pragma once

// The message log.  The engine thread reports what happens in the world, the interface thread
// reports examine results and menu outcomes, both through the reporting functions of
// world/report.h; the log is where they go once a panel is registered.  Every write is under
// glbMsgLock (taken before the log panel's own lock), so a sentence and its turn prompt never
// interleave with another thread's.  None of this needs a console except msg_update,
// msg_getString and msg_resumeAfterMore, which belong to the interface thread.

#include <string>
#include <vector>

#include "support/buf.h"
#include "support/thread.h"
#include "world/report.h"

class PANEL;

// The message history (Ctrl-P) keeps at most this many lines, the log's own rows among them.
const int MSG_HISTORYLINES = 2000;

extern PANEL *glbPanel;
// The log's lock.  It is never destroyed: the engine thread may still report while the process
// exits, after the statics are gone.
extern LOCK &glbMsgLock;
// The log's current line is a fresh, still empty turn prompt.  Guarded by glbMsgLock.
extern bool glbBlankNewTurn;

// The log writes into this panel (none: it keeps nothing), and becomes the sink of every report
// (msg_registersink).  A turn that tells just what the turn before told is folded into it, the
// earlier line counting the repeats ("You are blocked by a wall. (x9)").  A new game
// (msg_newgame) puts everything before it into the history behind a divider line and starts
// the log empty.
void msg_registerpanel(PANEL *panel);

// The text on a new line of its own, indented by one.
void msg_quote(const char *text);
// Interface thread: prompt, then text entry in the log.
void msg_getString(const char *prompt, char *buf, int maxlen);
// Brings the log back to where line n was current, with a fresh prompt there.
void msg_scrolltohistory(int n);
void msg_clearhistory();
int msg_gethistoryline();
// The last messages of this game (at most n), oldest first, one said several times in a row
// told once with its count ("You are blocked by a wall. (x9)").  Once msg_markend has been
// called: the messages as they stood then, until the next game begins.
std::vector<std::string> msg_recent(int n);
// The game has just ended: msg_recent keeps what was said up to now, whatever follows.
void msg_markend();
// The number, in the whole log (PANEL::getHistoryLine), of the divider line that began the
// game being played; -1 when no earlier game stands before it.
int msg_gamestartline();
// Interface thread: draws the log.
void msg_update();
// Interface thread: acknowledges a "-- MORE --" that a long report from another thread left
// waiting: waits for a key (redrawing the screen) and writes the rest.  Returns at once when
// none waits.  The main loop calls it every pass.
void msg_resumeAfterMore();
bool msg_isMorePending();
