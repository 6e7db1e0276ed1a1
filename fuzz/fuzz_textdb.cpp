// Reads arbitrary bytes as the text database, then looks its keys up with their variables
// expanded.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

#include "support/buf.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One file in memory for the whole run, rewritten for every input: no disk in the loop.
    static int fd = -1;
    static char path[64];
    if (fd < 0) {
        fd = memfd_create("korbalund-fuzz-text", 0);
        if (fd < 0)
            return 0;
        std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
    }
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size)
        return 0;

    text_registervariable("GOLD", "12");
    text_init(path);
    // Each lookup searches the keys from the start, so looking up every key of a file of
    // thousands of one-letter entries costs millions of comparisons: the first keys suffice.
    for (int i = 0; i < glbTextKey.entries() && i < 64; i++) {
        BUF body = text_lookup(glbTextKey(i));
        (void)body.strlen();
    }
    text_lookup("no such key");
    text_shutdown();
    return 0;
}
