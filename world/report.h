#pragma once

// What the rules tell the player: sentences for the message log, built from templates.  Every
// thread reports through the functions below; where the words go is the registered sink: the
// message log (ui/msg) from the moment the interface registers its log panel, a recorder in a
// test.  With none registered the words go nowhere, as in a simulation without a window.
//
// Templates: %S the subject's name with its article, %O the object's (or the reflexive
// pronoun when object and subject are the same), %o the same without the article, %r the
// subject's possessive, %v the verb conjugated for the subject, <verb> an inline verb
// conjugated for the subject, %% a percent sign, %< a '<'.

#include "support/buf.h"
#include "support/grammar.h"

class MAP;
class MOB;
class ITEM;

// Where reports go.  Both calls come from any thread; the sink keeps each call's text whole
// and in order (the message log under glbMsgLock).
class REPORTSINK
{
public:
    virtual ~REPORTSINK() = default;
    // A new turn prompt, unless the last prompt is still empty.
    virtual void newTurn() = 0;
    // The text, and two blanks after it when it ends a sentence.
    virtual void report(const char *text) = 0;
    // A new game begins: what earlier games wrote is put behind the divider line, which names
    // the new game; the log starts empty.
    virtual void newGame(const char *divider) { (void)divider; }
};

// Any thread; null sends reports nowhere.  Returns the sink registered before, so that a test's
// recorder can put it back.  A sink must outlive its registration.
REPORTSINK *msg_registersink(REPORTSINK *sink);

// A new turn prompt "> " on a line of its own, unless the last prompt is still empty.
void msg_newturn();
// Appends the text, and two blanks when it ends a sentence.
void msg_report(const char *text);
void msg_report(BUF text);
// The log starts afresh for the world of a new game (continued: a saved game taken up again);
// the divider names the game's type and seed ("--- New game: Normal, seed 7 ---"), or only
// that a game begins when there is no world yet.
void msg_newgame(const MAP *world, bool continued);

// The sentence for the creature on a square the smith looks at (examine, the info line):
// "You stand here." for the smith himself; the forge with the work in it and how it stands,
// in the status line's turns ("You see a forge; working: an iron sword, 412 turns left.", "You
// see a forge; an iron sword waits inside."); a villager with a name of its own by name and
// trade ("You see Ola the merchant."); anyone else by name.  Ends with two blanks.
BUF msg_lookAt(MOB *mob);

// Gold as the texts show it: a whole number whole, anything else with one decimal ("4",
// "2.5").
BUF msg_money(double gold);

// Formatting helpers; the person of a creature, item or name decides the verb forms.
VERB_PERSON msg_getPerson(MOB *m, ITEM *i, const char *name);
// The creature's, else the item's, else the given name ("no tea" for none), with its article
// when asked for.
BUF msg_buildFullName(MOB *m, ITEM *i, const char *name, bool article);
BUF msg_buildPossessive(MOB *m, ITEM *i, const char *name);
BUF msg_buildReflexive(MOB *m, ITEM *i, const char *name);
BUF msg_buildVerb(const char *verb, MOB *m, ITEM *i, const char *name);

// Builds the sentence and reports it, capitalised.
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
