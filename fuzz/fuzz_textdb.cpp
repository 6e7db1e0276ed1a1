// Reads arbitrary bytes as the text database, then looks every key up with its variables
// expanded.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "support/buf.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One private file for the whole run, rewritten for every input.
    static char path[] = "/tmp/korbalund-fuzz-text-XXXXXX";
    static int fd = -1;
    if (fd < 0) {
        fd = mkstemp(path);
        if (fd < 0)
            return 0;
        std::atexit([] { unlink(path); });
    }
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size)
        return 0;

    text_registervariable("GOLD", "12");
    text_init(path);
    for (int i = 0; i < glbTextKey.entries(); i++) {
        BUF body = text_lookup(glbTextKey(i));
        (void)body.strlen();
    }
    text_lookup("no such key");
    text_shutdown();
    return 0;
}
