/*
 * Turns game events into English text and passes it to a registered sink. The msg_format()
 * overloads fill the unused slots with null and call the full form, which has msg_build() expand
 * the template and hands the result to msg_report(). Subject and object can each be a mob, an item
 * or a plain name, tried in that order, and the grammar helpers choose articles, pronouns and verb
 * endings. The sink pointer is the only state shared between calls; while it is null, reports are
 * dropped.
 */
#include "world/report.h"

#include <atomic>
#include <cmath>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/check.h"
#include "world/map.h"
#include "world/simulator.h"

namespace
{

// Atomic, so the sink can be swapped while another thread reads the pointer. That covers the
// pointer alone, not the lifetime of the object behind it.
std::atomic<REPORTSINK *> theSink(nullptr);

}

// Returns the sink that was registered before, so a caller can put it back later; null switches
// reporting off.
REPORTSINK *msg_registersink(REPORTSINK *sink)
{
    return theSink.exchange(sink);
}

void msg_newturn()
{
    // The pointer is loaded once into a local, so the null test and the call see the same sink
    // even if another is registered in between.
    if (REPORTSINK *sink = theSink)
        sink->newTurn();
}

void msg_report(const char *text)
{
    if (!text)
        return;
    if (REPORTSINK *sink = theSink)
        sink->report(text);
}

void msg_report(BUF text)
{
    msg_report(text.buffer());
}

void msg_newgame(const MAP *world, bool continued)
{
    // Tested first, so no divider is built when nobody receives it.
    REPORTSINK *sink = theSink;
    if (!sink)
        return;
    BUF divider;
    if (!world) {
        divider.strcpy("--- New game ---");
    } else {
        const char *type = sim_difficultydef(world->getDifficulty()).name;
        const char *what = continued ? "Saved game" : "New game";
        // The seed appears only when the world has one, as in "--- New game: NAME, seed 42 ---".
        if (world->mySeedState.myHasSeed)
            divider.sprintf("--- %s: %s, seed %llu ---", what, type,
                            (unsigned long long)world->mySeedState.mySeed);
        else
            divider.sprintf("--- %s: %s ---", what, type);
    }
    sink->newGame(divider.buffer());
}

namespace
{

bool isVillager(MOB_NAMES type)
{
    switch (type) {
    case MOBTYPE_FLETCHER:
    case MOBTYPE_ELDER:
    case MOBTYPE_HEALER:
    case MOBTYPE_SMITH:
    case MOBTYPE_MERCHANT:
    case MOBTYPE_FARMER: return true;
    default: return false;
    }
}

}  // namespace

// Returns the description without reporting it; a null mob gives an empty text. The fixed
// sentences end in two blanks of their own, matching what msg_build() puts after a sentence.
BUF msg_lookAt(MOB *mob)
{
    BUF text;
    text.strcpy("");
    if (!mob)
        return text;
    if (mob->isAvatar()) {
        text.strcpy("You stand here.  ");
        return text;
    }
    if (mob->isForge()) {
        BUF state = mob->getForgeState();
        if (state.strlen())
            text.sprintf("You see a forge; %s.  ", state.buffer());
        else
            text.strcpy("You see a forge.  ");
        return text;
    }
    // A villager with a non-empty name is shown as name plus kind, in the form "NAME the KIND".
    // This goes in as a plain object name, so the article is chosen from that text and not from
    // the mob.
    if (isVillager(mob->getDefinition()) && mob->myName.isstring() && *mob->myName.buffer()) {
        BUF name;
        name.sprintf("%s the %s", mob->myName.buffer(), glb_mobdefs[mob->getDefinition()].name);
        return msg_build("You see %O.", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         name.buffer());
    }
    return msg_build("You see %O.", nullptr, nullptr, nullptr, nullptr, mob, nullptr, nullptr);
}

BUF msg_money(double gold)
{
    // One decimal is all a purse tells; a sum that rounds to a whole number is shown whole.
    double tenths = std::round(gold * 10.0);
    if (tenths == 0)
        tenths = 0;  // never "-0"
    BUF text;
    if (std::fmod(tenths, 10.0) == 0.0)
        text.sprintf("%.0f", tenths / 10.0);
    else
        text.sprintf("%.1f", tenths / 10.0);
    return text;
}

//
// Formatting
//

VERB_PERSON msg_getPerson(MOB *m, ITEM *i, const char *name)
{
    if (m)
        return m->getPerson();
    if (i)
        return i->getPerson();
    if (name)
        return gram_isnameplural(name) ? VERB_THEY : VERB_IT;
    return VERB_IT;
}

BUF msg_buildFullName(MOB *m, ITEM *i, const char *name, bool article)
{
    BUF base;
    if (m)
        base = m->getName();
    else if (i)
        base = i->getName();
    else if (name)
        base.strcpy(name);  // a copy: the caller's text may go before the name does
    else
        base.reference("no tea");
    if (!article)
        return base;
    BUF full;
    full.strcpy(gram_getarticle(base.buffer() ? base.buffer() : ""));
    full.strcat(base.buffer());
    return full;
}

BUF msg_buildPossessive(MOB *m, ITEM *i, const char *name)
{
    BUF result;
    result.reference(gram_getpossessive(msg_getPerson(m, i, name)));
    return result;
}

BUF msg_buildReflexive(MOB *m, ITEM *i, const char *name)
{
    BUF result;
    result.reference(gram_getreflexive(msg_getPerson(m, i, name)));
    return result;
}

BUF msg_buildVerb(const char *verb, MOB *m, ITEM *i, const char *name)
{
    return gram_conjugate(verb, msg_getPerson(m, i, name), false);
}

// Expands %S as the subject, %O and %o as the object with and without article, %r as the subject's
// possessive, and %v or a word in angle brackets as a verb. %% and %< give the plain characters.
// An unknown code is dropped, and a lone % at the end stops the loop.
BUF msg_build(const char *msg, MOB *s, ITEM *si, const char *sname, const char *verb, MOB *o,
              ITEM *oi, const char *oname)
{
    // The null tests matter: without them a missing subject and a missing object would count as
    // the same thing and turn %O into a reflexive.
    bool objectIsSubject = (s && s == o) || (si && si == oi);
    // Taken from the subject once; both verb forms below agree with it, whatever the object is.
    VERB_PERSON person = msg_getPerson(s, si, sname);
    BUF result;
    result.strcpy("");
    while (*msg) {
        if (*msg == '%') {
            msg++;
            char code = *msg;
            if (!code)
                break;
            msg++;
            switch (code) {
            case 'S': result.strcat(msg_buildFullName(s, si, sname, true).buffer()); break;
            case 'O':
            case 'o':
                if (objectIsSubject)
                    result.strcat(msg_buildReflexive(o, oi, oname).buffer());
                else
                    result.strcat(msg_buildFullName(o, oi, oname, code == 'O').buffer());
                break;
            case 'r': result.strcat(msg_buildPossessive(s, si, sname).buffer()); break;
            case 'v':
                KB_ASSERT(verb);
                result.strcat(gram_conjugate(verb, person, false).buffer());
                break;
            case '%': result.append('%'); break;
            case '<': result.append('<'); break;
            default: break;
            }
            continue;
        }
        if (*msg == '<') {
            // An opening bracket must be closed before the template ends, which the assert checks.
            const char *start = msg + 1;
            const char *end = start;
            while (*end && *end != '>')
                end++;
            msg = end;
            KB_ASSERT(*msg == '>');
            msg++;
            // Only the first word is the verb: "<pick> up" and "<cool down>" alike.
            const char *blank = start;
            while (blank < end && *blank != ' ')
                blank++;
            BUF word;
            word.strcpy("");
            for (const char *c = start; c < blank; c++)
                word.append(*c);
            result.strcat(gram_conjugate(word.buffer(), person, false).buffer());
            // The rest of the bracket is copied unchanged: with an "it" subject, "<cool down>"
            // gives "cools down".
            for (const char *c = blank; c < end; c++)
                result.append(*c);
            continue;
        }
        result.append(*msg);
        msg++;
    }
    // The two blanks separate this sentence from a following one. The length test keeps lastchar()
    // off an empty text.
    if (result.strlen() && gram_isendsentence(result.lastchar()))
        result.strcat("  ");
    // Done last, because the first word may come from a name or a pronoun inserted above.
    return gram_capitalize(result);
}

void msg_format(const char *msg, MOB *s, ITEM *si, const char *sname, const char *verb, MOB *o,
                ITEM *oi, const char *oname)
{
    msg_report(msg_build(msg, s, si, sname, verb, o, oi, oname));
}

void msg_format(const char *msg, MOB *s)
{
    msg_format(msg, s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The item is the subject here, so verbs agree with it.
void msg_format(const char *msg, ITEM *si)
{
    msg_format(msg, nullptr, si, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Passing the same mob twice makes %O and %o reflexive.
void msg_format(const char *msg, MOB *s, MOB *o)
{
    msg_format(msg, s, nullptr, nullptr, nullptr, o, nullptr, nullptr);
}

void msg_format(const char *msg, MOB *s, ITEM *oi)
{
    msg_format(msg, s, nullptr, nullptr, nullptr, nullptr, oi, nullptr);
}

// The third argument's type picks the overload, so a bare nullptr there is ambiguous. A string in
// this place names the object; followed by a mob, as in the next overload, it is the verb for %v.
void msg_format(const char *msg, MOB *s, const char *oname)
{
    msg_format(msg, s, nullptr, nullptr, nullptr, nullptr, nullptr, oname);
}

void msg_format(const char *msg, MOB *s, const char *verb, MOB *o)
{
    msg_format(msg, s, nullptr, nullptr, verb, o, nullptr, nullptr);
}
