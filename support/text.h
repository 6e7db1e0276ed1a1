#pragma once

// The text database: all longer prose of the game, read once from "../text.txt" into keyed
// entries.  Bodies may hold $(NAME) references, expanded at lookup time from the variables the
// game registers while it runs (the gold at the end of a game, for example).
//
// The entries are filled by text_init before any other thread starts and are only read
// afterwards, without a lock; the variables are guarded by glbTextLock.

#include "support/buf.h"
#include "support/ptrlist.h"
#include "support/thread.h"

// Keys and bodies in file order; element i of glbTextEntry belongs to key i.  Owned C strings.
extern PTRLIST<char *> glbTextKey;
extern PTRLIST<char *> glbTextEntry;
// Variable names in order of first registration, and their values.  Owned C strings.
extern PTRLIST<char *> glbVariableKeys;
extern PTRLIST<char *> glbVariableValues;
// Guards the two variable lists.  Recursive: the lookup callback takes it and then calls
// text_lookupvariable, which takes it again.
extern LOCK glbTextLock;

// Reads "../text.txt", replacing any entries read before.  A missing file, an unreadable or
// over-long line ends the load silently with whatever entries were complete.  Registered
// variables are kept.
void text_init();
// Reads the given file instead; text_init is this with "../text.txt".
void text_init(const char *path);
// Frees every key and body, and every registered variable.  At program end only; what is still
// stored when the process ends is freed then without it.
void text_shutdown();

// The body stored under key, with its variables expanded; for an unknown key the text
// "Missing text entry: \"key\".\n".  The body is not copied unless it holds a reference.
BUF text_lookup(const char *key);
BUF text_lookup(const char *section, const char *name);        // "section::name"
BUF text_lookup(const char *a, const char *b, const char *c);  // "a::b::c"
bool text_hasentry(const char *key);
bool text_hasentry(const char *section, const char *name);

// Stores a copy of value under name (case-sensitive), replacing an older value.
void text_registervariable(const char *name, const char *value);
// The value of name, or "" when it was never registered.  Valid until name is registered again.
const char *text_lookupvariable(const char *name);
// The variable callback for BUF::evaluateVariables: an owned copy of the value; data is unused.
BUF text_lookupvariableCB(const char *name, void *data);

// Small helpers on C strings for the line readers.
// Cuts s at its first line feed or carriage return.
void text_striplf(char *s);
// The number of leading white-space characters; bytes of 128 and above are not white space.
int text_firstnonws(const char *s);
// The index of the last character that is not white space; 0 when there is none after index 0.
int text_lastnonws(const char *s);
// True when s holds a character that is not white space.
bool text_hasnonws(const char *s);
// A new string (C allocator) holding s followed by t; s is freed.
char *text_append(char *s, const char *t);
