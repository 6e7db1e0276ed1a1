#pragma once

// The message log and the sentence formatter.  The engine thread reports what happens in the
// world, the interface thread reports examine results and menu outcomes; both write under
// glbMsgLock (taken before the log panel's own lock), so a sentence and its turn prompt never
// interleave with another thread's.  None of this needs a console except msg_update,
// msg_getString and msg_resumeAfterMore, which belong to the interface thread.
//
// Templates: %S the subject's name with its article, %O the object's (or the reflexive
// pronoun when object and subject are the same), %o the same without the article, %r the
// subject's possessive, %v the verb conjugated for the subject, <verb> an inline verb
// conjugated for the subject, %% a percent sign, %< a '<'.

#include "support/buf.h"
#include "support/grammar.h"
#include "support/thread.h"

class PANEL;
class MOB;
class ITEM;

extern PANEL *glbPanel;
extern LOCK glbMsgLock;
// The log's current line is a fresh, still empty turn prompt.  Guarded by glbMsgLock.
extern bool glbBlankNewTurn;

void msg_registerpanel(PANEL *panel);

// A new turn prompt "> " on a line of its own, unless the last prompt is still empty.
void msg_newturn();
// Appends the text, and two blanks when it ends a sentence.
void msg_report(const char *text);
void msg_report(BUF text);
// The text on a new line of its own, indented by one.
void msg_quote(const char *text);
// Interface thread: prompt, then text entry in the log.
void msg_getString(const char *prompt, char *buf, int maxlen);
// Brings the log back to where line n was current, with a fresh prompt there.
void msg_scrolltohistory(int n);
void msg_clearhistory();
int msg_gethistoryline();
// Interface thread: draws the log.
void msg_update();
// Interface thread: acknowledges a "-- MORE --" that a long report from another thread left
// waiting: waits for a key (redrawing the screen) and writes the rest.  Returns at once when
// none waits.  The main loop calls it every pass.
void msg_resumeAfterMore();
bool msg_isMorePending();

// Formatting helpers; the person of a creature, item or name decides the verb forms.
VERB_PERSON msg_getPerson(MOB *m, ITEM *i, const char *name);
// The creature's, else the item's, else the given name ("no tea" for none), with its article
// when asked for.
BUF msg_buildFullName(MOB *m, ITEM *i, const char *name, bool article);
BUF msg_buildPossessive(MOB *m, ITEM *i, const char *name);
BUF msg_buildReflexive(MOB *m, ITEM *i, const char *name);
BUF msg_buildVerb(const char *verb, MOB *m, ITEM *i, const char *name);

// Builds the sentence and reports it, capitalised, under glbMsgLock.
void msg_format(const char *msg, MOB *s, ITEM *si, const char *sname, const char *verb, MOB *o,
                ITEM *oi, const char *oname);
void msg_format(const char *msg, MOB *s);
void msg_format(const char *msg, ITEM *si);
void msg_format(const char *msg, MOB *s, MOB *o);
void msg_format(const char *msg, MOB *s, ITEM *oi);
void msg_format(const char *msg, MOB *s, const char *oname);
void msg_format(const char *msg, MOB *s, const char *verb, MOB *o);
// The sentence msg_format would report, without reporting it.
BUF msg_build(const char *msg, MOB *s, ITEM *si, const char *sname, const char *verb, MOB *o,
              ITEM *oi, const char *oname);
