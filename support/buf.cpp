#include "support/buf.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "support/byteorder.h"
#include "support/check.h"

std::atomic<int32_t> glbBufferCount(0);

namespace
{

// White space for wrapping and stripping.  Bytes of 128 and above are letters of some encoding,
// never white space.
bool isWhite(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u < 128 && std::isspace(u);
}

// A zero-filled allocation, so that the unused tail of a block is never stray memory (the save
// file records whole allocations).
char *newText(int size)
{
    return new char[size]();
}

// Limits of variable expansion.  Every substitution expands the resulting text once more, one
// level deeper, so a variable whose value names itself, directly or through others, would expand
// for ever; the budget cuts such a chain off.  Names nest only as deep as their parentheses.
const int MAX_SUBSTITUTIONS = 1000;
const int MAX_NAME_NESTING = 32;

struct EXPANSION
{
    BUF (*myLookup)(const char *name, void *data);
    void *myData;
    int myBudget;
    bool mySubstituted;
    bool myCutOff;
};

// Expands the first reference of text, then the whole resulting text again, until no complete
// reference is left.
void expandText(std::string &text, EXPANSION &ex, int nesting)
{
    size_t from = 0;
    for (;;) {
        size_t dollar = text.find("$(", from);
        if (dollar == std::string::npos)
            return;

        size_t close = std::string::npos;
        int depth = 1;
        for (size_t i = dollar + 2; i < text.size(); i++) {
            if (text[i] == '(') {
                depth++;
            } else if (text[i] == ')') {
                if (--depth == 0) {
                    close = i;
                    break;
                }
            }
        }
        // An unclosed reference leaves the rest of the text as it is.
        if (close == std::string::npos)
            return;

        if (ex.myBudget <= 0 || nesting >= MAX_NAME_NESTING) {
            ex.myCutOff = true;
            return;
        }
        ex.myBudget--;

        std::string name = text.substr(dollar + 2, close - dollar - 2);
        expandText(name, ex, nesting + 1);

        BUF value = ex.myLookup(name.c_str(), ex.myData);
        const char *v = value.buffer() ? value.buffer() : "";
        text = text.substr(0, dollar) + v + text.substr(close + 1);
        ex.mySubstituted = true;

        // Nothing before the '$' held a reference, but a '$' just before it may now meet a '('
        // at the start of the value.
        from = dollar ? dollar - 1 : 0;
    }
}

}  // namespace

//
// BUF_int
//

BUF_int::BUF_int(char *data, int allocated)
    : myRefCount(1), myStrLen(-1), myData(data), myAllocatedSize(allocated)
{
    glbBufferCount++;
}

BUF_int::~BUF_int()
{
    KB_ASSERT(myRefCount <= 0);
    if (myAllocatedSize >= 0)
        delete[] myData;
    glbBufferCount--;
}

void BUF_int::incref()
{
    myRefCount.fetch_add(1, std::memory_order_relaxed);
}

void BUF_int::decref()
{
    if (myRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int BUF_int::refcnt() const
{
    return myRefCount.load(std::memory_order_acquire);
}

int BUF_int::strlen() const
{
    int32_t len = myStrLen.load(std::memory_order_relaxed);
    if (len < 0) {
        len = static_cast<int32_t>(std::strlen(myData));
        myStrLen.store(len, std::memory_order_relaxed);
    }
    return len;
}

char *BUF_int::data()
{
    myStrLen.store(-1, std::memory_order_relaxed);
    return myData;
}

void BUF_int::resize(int size)
{
    KB_ASSERT(myRefCount <= 1);
    int len = strlen();
    if (size < len + 1)
        size = len + 1;
    if (size <= myAllocatedSize)
        return;
    char *grown = newText(size);
    std::memcpy(grown, myData, len + 1);
    if (myAllocatedSize >= 0)
        delete[] myData;
    myData = grown;
    myAllocatedSize = size;
}

//
// BUF: lifetime
//

BUF::BUF(int size) : myBuffer(nullptr)
{
    allocate(size);
}

BUF::BUF(const BUF &other) : myBuffer(other.myBuffer)
{
    if (myBuffer)
        myBuffer->incref();
}

BUF::BUF(BUF &&other) noexcept : myBuffer(other.myBuffer)
{
    other.myBuffer = nullptr;
}

BUF &BUF::operator=(const BUF &other)
{
    // Taken before releasing, which clears our pointer, and other may be this handle.
    BUF_int *block = other.myBuffer;
    if (block)
        block->incref();
    release();
    myBuffer = block;
    return *this;
}

BUF &BUF::operator=(BUF &&other) noexcept
{
    if (this != &other) {
        release();
        myBuffer = other.myBuffer;
        other.myBuffer = nullptr;
    }
    return *this;
}

BUF::~BUF()
{
    release();
}

void BUF::release()
{
    if (myBuffer)
        myBuffer->decref();
    myBuffer = nullptr;
}

// Each of the following builds the new block before letting go of the old one, so the text
// handed in may lie inside this buffer's own block.

void BUF::allocate(int size)
{
    if (size < 1)
        size = 1;
    BUF_int *block = new BUF_int(newText(size), size);
    release();
    myBuffer = block;
}

void BUF::reference(const char *text)
{
    BUF_int *block = text ? new BUF_int(const_cast<char *>(text), -1) : nullptr;
    release();
    myBuffer = block;
}

void BUF::steal(char *text)
{
    BUF_int *block = text ? new BUF_int(text, static_cast<int>(std::strlen(text)) + 1) : nullptr;
    release();
    myBuffer = block;
}

void BUF::strcpy(const char *text)
{
    BUF_int *block = nullptr;
    if (text) {
        int size = static_cast<int>(std::strlen(text)) + 1;
        char *copy = newText(size);
        std::memcpy(copy, text, size);
        block = new BUF_int(copy, size);
    }
    release();
    myBuffer = block;
}

void BUF::uniquify()
{
    if (!myBuffer) {
        allocate(50);
        return;
    }
    bool shared = myBuffer->refcnt() > 1;
    if (!shared && !myBuffer->isReference())
        return;
    int len = myBuffer->strlen();
    int size = (shared && !myBuffer->isReference()) ? myBuffer->allocatedSize() : len + 1;
    char *copy = newText(size);
    std::memcpy(copy, myBuffer->buffer(), len + 1);
    BUF_int *block = new BUF_int(copy, size);
    release();
    myBuffer = block;
}

char *BUF::evildata()
{
    KB_ASSERT(myBuffer);
    KB_ASSERT(myBuffer->refcnt() <= 1);
    KB_ASSERT(!myBuffer->isReference());
    return myBuffer->data();
}

//
// BUF: reading
//

const char *BUF::buffer() const
{
    return myBuffer ? myBuffer->buffer() : nullptr;
}

bool BUF::isstring() const
{
    return myBuffer && myBuffer->buffer()[0];
}

int BUF::strlen() const
{
    return myBuffer ? myBuffer->strlen() : 0;
}

char BUF::lastchar(int n) const
{
    int len = strlen();
    if (n < 0 || n >= len)
        return 0;
    return buffer()[len - 1 - n];
}

bool BUF::startsWith(const char *prefix) const
{
    if (!prefix || !*prefix)
        return true;
    if (!myBuffer)
        return false;
    return std::strncmp(buffer(), prefix, std::strlen(prefix)) == 0;
}

bool BUF::extensionMatch(const char *ext) const
{
    if (!myBuffer || !ext)
        return false;
    const char *dot = std::strrchr(buffer(), '.');
    if (!dot)
        return false;
    return strcasecmp(dot + 1, ext) == 0;
}

int BUF::strcmp(const char *s) const
{
    if (!myBuffer)
        return s ? -1 : 0;
    if (!s)
        return 1;
    return std::strcmp(buffer(), s);
}

uint32_t BUF::hash() const
{
    uint32_t h = 0;
    if (!myBuffer)
        return h;
    for (const char *p = buffer(); *p; p++)
        h = h * 293 + static_cast<unsigned char>(*p);
    return h;
}

char *BUF::strdup() const
{
    const char *text = myBuffer ? buffer() : "";
    size_t size = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

BUF BUF::substr(int pos, int len) const
{
    BUF result;
    int total = strlen();
    if (pos < 0)
        pos = 0;
    if (len <= 0 || pos >= total)
        return result;
    int n = std::min(len, total - pos);
    char *copy = newText(n + 1);
    std::memcpy(copy, buffer() + pos, n);
    result.myBuffer = new BUF_int(copy, n + 1);
    return result;
}

//
// BUF: changing
//

void BUF::strcat(const char *s)
{
    if (!s)
        return;
    if (!myBuffer) {
        strcpy(s);
        return;
    }
    // s may be this buffer's own text, which growing would free.
    std::string own;
    const char *start = buffer();
    if (s >= start && s <= start + strlen()) {
        own = s;
        s = own.c_str();
    }
    uniquify();
    int len = strlen();
    int add = static_cast<int>(std::strlen(s));
    int need = len + add + 1;
    if (need > myBuffer->allocatedSize())
        myBuffer->resize(std::max(need, myBuffer->allocatedSize() * 2));
    std::memcpy(evildata() + len, s, add + 1);
}

void BUF::append(char c)
{
    char text[2] = {c, 0};
    strcat(text);
}

void BUF::clear()
{
    uniquify();
    evildata()[0] = 0;
}

void BUF::truncate(int len)
{
    KB_ASSERT(strlen() >= len);
    KB_ASSERT(len >= 0);
    uniquify();
    evildata()[len] = 0;
}

void BUF::stripTrailingWS()
{
    if (!isstring())
        return;
    uniquify();
    char *text = evildata();
    int len = static_cast<int>(std::strlen(text));
    while (len > 0 && isWhite(text[len - 1]))
        len--;
    text[len] = 0;
}

void BUF::stripLeadingWS()
{
    if (!isstring())
        return;
    const char *text = buffer();
    while (*text && isWhite(*text))
        text++;
    if (*text)
        strcpy(text);
    else
        reference("");
}

void BUF::stripWS()
{
    stripLeadingWS();
    stripTrailingWS();
}

void BUF::stripExtension()
{
    uniquify();
    char *dot = std::strrchr(evildata(), '.');
    if (dot)
        *dot = 0;
}

void BUF::makeFileSafe()
{
    uniquify();
    for (char *p = evildata(); *p; p++) {
        if (*p == '/' || *p == ':' || *p == '\\')
            *p = '_';
    }
}

int BUF::sprintf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int len = vsprintf(fmt, ap);
    va_end(ap);
    return len;
}

int BUF::vsprintf(const char *fmt, va_list ap)
{
    // The arguments may point into the old text; keep it alive until the result is made.
    BUF old = *this;
    int size = 100;
    for (;;) {
        allocate(size);
        char *text = evildata();
        text[size - 1] = 0;
        va_list args;
        va_copy(args, ap);
        int r = OURvsnprintf(text, size, fmt, args);
        va_end(args);
        if (r >= 0 && r < size)
            return r;
        if ((r < 0 && text[size - 1] == 0) || size > INT_MAX / 2)
            return static_cast<int>(std::strlen(text));
        size *= 2;
    }
}

BUF BUF::wordwrap(int width) const
{
    BUF result;
    if (!myBuffer)
        return result;

    const char *text = buffer();
    int len = strlen();
    std::string out;
    int pos = 0;
    size_t lineStart = 0;
    int i = 0;
    while (pos < len) {
        char c = text[pos++];
        out += c;
        if (c == '\n') {
            lineStart = out.size();
            i = 0;
            continue;
        }
        i++;
        if (i != width)
            continue;

        // The line is full.  The end of the text or white space next is a natural break;
        // otherwise take back the last word, unless it is the line's only word.
        if (pos < len && !isWhite(text[pos])) {
            for (size_t k = out.size() - 1; k > lineStart; k--) {
                if (isWhite(out[k])) {
                    pos -= static_cast<int>(out.size() - k);
                    out.resize(k);
                    break;
                }
            }
        }
        out += '\n';
        lineStart = out.size();
        i = 0;
        while (pos < len && isWhite(text[pos])) {
            if (text[pos++] == '\n') {
                out += '\n';
                lineStart = out.size();
                break;
            }
        }
    }
    result.strcpy(out.c_str());
    return result;
}

BUF BUF::extractLine()
{
    uniquify();
    const char *text = buffer();
    size_t cut = std::strcspn(text, "\r\n");
    BUF line = substr(0, static_cast<int>(cut));

    const char *rest = text + cut;
    if (*rest == '\n') {
        rest++;
        if (*rest == '\r')
            rest++;
    } else if (*rest == '\r') {
        rest++;
        if (*rest == '\n')
            rest++;
    }
    strcpy(rest);
    return line;
}

void BUF::evaluateVariables(BUF (*lookup)(const char *name, void *data), void *data)
{
    // Most texts hold no reference and are left untouched, shared or constant.
    if (!myBuffer || !std::strstr(buffer(), "$("))
        return;

    std::string text(buffer());
    EXPANSION ex = {lookup, data, MAX_SUBSTITUTIONS, false, false};
    expandText(text, ex, 0);
    if (ex.myCutOff)
        std::fprintf(stderr, "Text variables refer to themselves, left unexpanded in \"%.60s\".\n",
                     buffer());
    if (ex.mySubstituted)
        strcpy(text.c_str());
}

//
// BUF: save record
//

void BUF::save(std::ostream &os) const
{
    uint32_t word = 0;
    if (!myBuffer) {
        os.write(reinterpret_cast<const char *>(&word), sizeof(word));
        return;
    }
    // Constant text is written as if this handle owned a copy of it.
    int32_t size = myBuffer->isReference() ? myBuffer->strlen() + 1 : myBuffer->allocatedSize();
    word = byteorder_tolittle((uint32_t)size);
    os.write(reinterpret_cast<const char *>(&word), sizeof(word));
    os.write(myBuffer->buffer(), size);
}

bool BUF::load(std::istream &is)
{
    release();
    uint32_t word = 0;
    if (!is.read(reinterpret_cast<char *>(&word), sizeof(word)))
        return false;
    int32_t size = (int32_t)byteorder_fromlittle(word);
    if (size == 0)
        return true;
    if (size < 0)
        return false;

    // Read in slices, so that a damaged size costs no more memory than the stream really holds.
    const size_t SLICE = 64 * 1024;
    std::vector<char> bytes;
    while (bytes.size() < static_cast<size_t>(size)) {
        size_t have = bytes.size();
        size_t want = std::min(SLICE, static_cast<size_t>(size) - have);
        bytes.resize(have + want);
        if (!is.read(bytes.data() + have, static_cast<std::streamsize>(want)))
            return false;
    }
    if (!std::memchr(bytes.data(), 0, bytes.size()))
        return false;

    char *text = new char[size];
    std::memcpy(text, bytes.data(), size);
    myBuffer = new BUF_int(text, size);
    return true;
}

int buf_numbufs()
{
    return glbBufferCount;
}

int OURvsnprintf(char *str, size_t size, const char *fmt, va_list ap)
{
    return std::vsnprintf(str, size, fmt, ap);
}
