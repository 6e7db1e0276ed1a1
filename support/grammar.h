#pragma once

// A small English grammar for building messages and menus from names and verbs: pronouns by
// person, present-tense conjugation, plurals, articles, possessives, counts, ordinals and
// sentence capitals.  The rules look at the last letters of a phrase's head noun.  Every
// function is pure.

#include "support/buf.h"

enum VERB_PERSON
{
    VERB_I,
    VERB_YOU,
    VERB_HE,
    VERB_SHE,
    VERB_IT,
    VERB_WE,
    VERB_YOUPLURAL,
    VERB_THEYMALE,
    VERB_THEYFEMALE,
    VERB_THEY,
    NUM_VERB_PERSONS
};

extern const char *const glb_pronoun[NUM_VERB_PERSONS];
extern const char *const glb_accusative[NUM_VERB_PERSONS];
extern const char *const glb_possessive[NUM_VERB_PERSONS];
extern const char *const glb_ownership[NUM_VERB_PERSONS];
extern const char *const glb_reflexive[NUM_VERB_PERSONS];
// "be": the ten present forms, then the ten past forms (index past * 10 + person).
extern const char *const glb_verbBE[2 * NUM_VERB_PERSONS];

const char *gram_getpronoun(VERB_PERSON person);
const char *gram_getaccusative(VERB_PERSON person);
const char *gram_getpossessive(VERB_PERSON person);
const char *gram_getownership(VERB_PERSON person);
const char *gram_getreflexive(VERB_PERSON person);

// Exactly 'a', 'e', 'i', 'o', 'u'.
bool gram_isvowel(char c);
// Exactly '!', '"', '.', '?'.
bool gram_isendsentence(char c);
// Exactly "I", "you", "he", "she", "it", "they", "we".
bool gram_ispronoun(const char *s);

bool gram_isplural(const char *word);
// Whether the head noun of the phrase is plural.
bool gram_isnameplural(const char *phrase);
// The phrase with its head noun made plural ("ingot of copper" gives "ingots of copper").
BUF gram_makeplural(BUF phrase);
BUF gram_makeplural(const char *phrase);
// "a ", "an " or "".
const char *gram_getarticle(const char *phrase);
// The verb for the person, in the present tense; in the past only "be" and "have" change.
BUF gram_conjugate(const char *verb, VERB_PERSON person, bool past = false);
BUF gram_makepossessive(BUF name);
BUF gram_makepossessive(const char *name);
// Capitals for the first letter of the text and the first after each sentence end.
BUF gram_capitalize(BUF text);
BUF gram_capitalize(const char *text);
// "no arrows", "an arrow" (or "arrow" without the article), "12 arrows".
BUF gram_createcount(BUF noun, int count, bool article);
BUF gram_createcount(const char *noun, int count, bool article);
// "1st", "2nd", "3rd", "4th", "11th" ...
BUF gram_createplace(int n);

// Splits a noun phrase in place into the words before the head noun (null when there are
// none), the head noun, and an "of", "to" or "named" clause or trailing non-letters (null when
// there is none).  Writes zero bytes into phrase.
void gram_extractofclause(char *phrase, char *&prefix, char *&noun, char *&suffix);
