#include "support/text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/fileio.h"
#include "support/grammar.h"
#include "support/paths.h"

PTRLIST<char *> glbTextKey;
PTRLIST<char *> glbTextEntry;
PTRLIST<char *> glbVariableKeys;
PTRLIST<char *> glbVariableValues;
LOCK glbTextLock;

namespace
{

// The lists above free only their own slots when the process ends, not the strings in them.
// Defined after them and the lock, this is destroyed first and frees whatever is still stored:
// the variables the game registered at its end, and the texts if nobody shut the module down.
struct TEXTSTORAGE
{
    ~TEXTSTORAGE() { text_shutdown(); }
};

TEXTSTORAGE theTextStorage;

}  // namespace

namespace
{

// A line of this many bytes, counting its terminator, no longer fits and ends the load.
const int TEXT_LINE_LIMIT = 500;

bool isWhite(char c)
{
    unsigned char u = (unsigned char)c;
    return u < 128 && std::isspace(u);
}

char *copyString(const char *s)
{
    size_t len = std::strlen(s);
    char *copy = (char *)std::malloc(len + 1);
    std::memcpy(copy, s, len + 1);
    return copy;
}

// Reads one line into line (at most TEXT_LINE_LIMIT - 1 bytes) and its newline.  False at the
// end of the file, when the line has no newline, or when it is too long.
bool readLine(FILE *fp, char *line)
{
    int len = 0;
    while (true) {
        int c = getc_unlocked(fp);
        if (c == EOF)
            return false;
        if (c == '\n')
            break;
        if (len >= TEXT_LINE_LIMIT - 1)
            return false;
        line[len++] = (char)c;
    }
    line[len] = '\0';
    return true;
}

void storeEntry(std::string &key, std::string &body)
{
    glbTextKey.append(copyString(key.c_str()));
    glbTextEntry.append(copyString(body.c_str()));
    key.clear();
    body.clear();
}

// Adds a continuation line to a body: short indents join the previous line with one blank
// (two after a full stop); deeper indents start a line of their own and keep what lies
// beyond the fourth character.
void appendContinuation(std::string &body, const char *line)
{
    int n = text_firstnonws(line);
    if (n > 4) {
        body += '\n';
        n = 4;
    } else if (!body.empty() && body.back() != '\n') {
        char last = body.back();
        body += ' ';
        if (gram_isendsentence(last))
            body += ' ';
    }
    body += line + n;
}

void freeEntries()
{
    for (int i = 0; i < glbTextKey.entries(); i++)
        std::free(glbTextKey(i));
    for (int i = 0; i < glbTextEntry.entries(); i++)
        std::free(glbTextEntry(i));
    glbTextKey.clear();
    glbTextEntry.clear();
}

int findKey(const char *key)
{
    for (int i = 0; i < glbTextKey.entries(); i++) {
        if (std::strcmp(glbTextKey(i), key) == 0)
            return i;
    }
    return -1;
}

int findVariable(const char *name)
{
    for (int i = 0; i < glbVariableKeys.entries(); i++) {
        if (std::strcmp(glbVariableKeys(i), name) == 0)
            return i;
    }
    return -1;
}

}  // namespace

void text_init()
{
    text_init(paths_text().c_str());
}

void text_init(const char *path)
{
    freeEntries();

    FILE *fp = path ? fileio_fopenread(path) : nullptr;
    if (!fp)
        return;

    char line[TEXT_LINE_LIMIT];
    std::string key;
    std::string body;
    bool inbody = false;

    while (readLine(fp, line)) {
        text_striplf(line);
        if (inbody) {
            if (!text_hasnonws(line)) {
                body += "\n\n";
                continue;
            }
            if (!isWhite(line[0])) {
                storeEntry(key, body);
                inbody = false;
            } else {
                appendContinuation(body, line);
                continue;
            }
        }
        if (line[0] == '#' || isWhite(line[0]))
            continue;
        key = line;
        body.clear();
        inbody = true;
    }
    if (inbody)
        storeEntry(key, body);

    std::fclose(fp);
}

void text_shutdown()
{
    freeEntries();
    glbTextLock.lock();
    for (int i = 0; i < glbVariableKeys.entries(); i++) {
        std::free(glbVariableKeys(i));
        std::free(glbVariableValues(i));
    }
    glbVariableKeys.clear();
    glbVariableValues.clear();
    glbTextLock.unlock();
}

BUF text_lookup(const char *key)
{
    BUF result;
    if (!key)
        key = "";
    int idx = findKey(key);
    if (idx < 0) {
        result.sprintf("Missing text entry: \"%s\".\n", key);
        return result;
    }
    result.reference(glbTextEntry(idx));
    result.evaluateVariables(text_lookupvariableCB, nullptr);
    return result;
}

BUF text_lookup(const char *section, const char *name)
{
    BUF key;
    key.sprintf("%s::%s", section ? section : "", name ? name : "");
    return text_lookup(key.buffer());
}

BUF text_lookup(const char *a, const char *b, const char *c)
{
    BUF key;
    key.sprintf("%s::%s::%s", a ? a : "", b ? b : "", c ? c : "");
    return text_lookup(key.buffer());
}

bool text_hasentry(const char *key)
{
    return key && findKey(key) >= 0;
}

bool text_hasentry(const char *section, const char *name)
{
    BUF key;
    key.sprintf("%s::%s", section ? section : "", name ? name : "");
    return text_hasentry(key.buffer());
}

void text_registervariable(const char *name, const char *value)
{
    if (!name)
        return;
    glbTextLock.lock();
    int idx = findVariable(name);
    if (idx < 0) {
        glbVariableKeys.append(copyString(name));
        glbVariableValues.append(copyString(""));
        idx = glbVariableKeys.entries() - 1;
    }
    std::free(glbVariableValues(idx));
    glbVariableValues(idx) = copyString(value ? value : "");
    glbTextLock.unlock();
}

const char *text_lookupvariable(const char *name)
{
    const char *value = "";
    glbTextLock.lock();
    int idx = name ? findVariable(name) : -1;
    if (idx >= 0)
        value = glbVariableValues(idx);
    glbTextLock.unlock();
    return value;
}

BUF text_lookupvariableCB(const char *name, void *)
{
    BUF value;
    glbTextLock.lock();
    value.strcpy(text_lookupvariable(name));
    glbTextLock.unlock();
    return value;
}

void text_striplf(char *s)
{
    if (!s)
        return;
    for (; *s; s++) {
        if (*s == '\n' || *s == '\r') {
            *s = '\0';
            return;
        }
    }
}

int text_firstnonws(const char *s)
{
    int n = 0;
    while (s && isWhite(s[n]))
        n++;
    return n;
}

int text_lastnonws(const char *s)
{
    if (!s)
        return 0;
    for (int i = (int)std::strlen(s) - 1; i > 0; i--) {
        if (!isWhite(s[i]))
            return i;
    }
    return 0;
}

bool text_hasnonws(const char *s)
{
    if (!s)
        return false;
    for (; *s; s++) {
        if (!isWhite(*s))
            return true;
    }
    return false;
}

char *text_append(char *s, const char *t)
{
    const char *head = s ? s : "";
    const char *tail = t ? t : "";
    size_t ls = std::strlen(head);
    size_t lt = std::strlen(tail);
    char *result = (char *)std::malloc(ls + lt + 5);
    std::memcpy(result, head, ls);
    std::memcpy(result + ls, tail, lt + 1);
    std::free(s);
    return result;
}
