#pragma once

// BUF is the game's string: a handle to a shared, reference-counted block of text.  Copying a
// handle shares the block; every change first makes the block private to the changing handle
// (copy on write).  A handle may also refer to constant text, such as a string literal or a
// definition table's name, without copying it.  Counts change atomically, so handles may cross
// threads; a block itself is changed only by the one handle that owns it unshared.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

// The shared block behind BUF handles.
class BUF_int
{
public:
    // Takes ownership of data (allocated with new[]) of allocated bytes, or, when allocated is
    // -1, only refers to data, which is never written or freed.  The count starts at 1.
    BUF_int(char *data, int allocated);
    ~BUF_int();
    BUF_int(const BUF_int &) = delete;
    BUF_int &operator=(const BUF_int &) = delete;

    void incref();
    // Destroys the block when the last reference goes.
    void decref();
    int refcnt() const;

    const char *buffer() const { return myData; }
    int strlen() const;
    int allocatedSize() const { return myAllocatedSize; }
    bool isReference() const { return myAllocatedSize < 0; }

    // Writable text of an unshared, owned block; forgets the cached length.
    char *data();
    // Grows the allocation to at least size bytes (and at least the text), keeping the text.
    void resize(int size);

private:
    std::atomic<int32_t> myRefCount;
    // -1 when not known; readers on several threads may fill it in at once.
    mutable std::atomic<int32_t> myStrLen;
    char *myData;
    int32_t myAllocatedSize;
};

class BUF
{
public:
    BUF() : myBuffer(nullptr) {}
    explicit BUF(int size);
    BUF(const BUF &other);
    BUF(BUF &&other) noexcept;
    BUF &operator=(const BUF &other);
    BUF &operator=(BUF &&other) noexcept;
    ~BUF();

    // A new, empty, owned block of size bytes.
    void allocate(int size);
    // Refers to text without copying it; text must outlive every handle that shares the block.
    void reference(const char *text);
    // Takes ownership of text, allocated with new[].
    void steal(char *text);
    // An owned copy of text.  A null text gives a null handle.
    void strcpy(const char *text);
    // Makes the block private and owned; a null handle becomes an empty buffer.
    void uniquify();

    const char *buffer() const;
    bool isstring() const;
    int strlen() const;
    // The n-th character from the end (0 is the last), or 0 when there is none.
    char lastchar(int n = 0) const;
    bool startsWith(const char *prefix) const;
    // The part after the last '.' equals ext, ignoring case.
    bool extensionMatch(const char *ext) const;
    int strcmp(const char *s) const;
    uint32_t hash() const;
    // A copy made with malloc, which the caller frees.
    char *strdup() const;
    BUF substr(int pos, int len) const;

    void strcat(const char *s);
    void append(char c);
    void clear();
    void truncate(int len);
    void stripTrailingWS();
    void stripLeadingWS();
    void stripWS();
    void stripExtension();
    // Replaces the characters that would split a path.
    void makeFileSafe();

    // Replaces the text by the formatted result and returns its length.  The arguments may point
    // into this buffer's own text.
    int sprintf(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    int vsprintf(const char *fmt, va_list ap);

    // The text wrapped to lines of at most width characters, each ended by '\n'.
    BUF wordwrap(int width) const;
    // Removes the first line (ended by LF, CR, CR LF or LF CR) and returns it without its end;
    // an empty line comes back as a null handle.
    BUF extractLine();
    // Replaces every "$(name)" by lookup(name, data), expanding references inside names and
    // values too.  Expansion stops at a fixed depth, so a variable that refers to itself leaves
    // its reference in the text instead of running away.
    void evaluateVariables(BUF (*lookup)(const char *name, void *data), void *data);

    // Save record: 32-bit size (0 for a null handle), then that many bytes of text and padding.
    void save(std::ostream &os) const;
    // Reads a save record.  Returns false, leaving a null handle, when the record is damaged or
    // cut short; never allocates much more than the stream actually holds.
    bool load(std::istream &is);

    // Writable text; the block must already be private.  Forgets the cached length.
    char *evildata();

private:
    void release();

    BUF_int *myBuffer;
};

// Live BUF_int blocks; should return to its start-up value once everything is released.
extern std::atomic<int32_t> glbBufferCount;
int buf_numbufs();

// vsnprintf, which the formatter calls.
int OURvsnprintf(char *str, size_t size, const char *fmt, va_list ap);
