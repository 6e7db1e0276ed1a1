// Reads arbitrary bytes as the text database, then looks every key up with its variables
// expanded.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "support/buf.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char path[] = "/tmp/korbalund-fuzz-text-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    FILE *f = fdopen(fd, "wb");
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);

    text_registervariable("GOLD", "12");
    text_init(path);
    unlink(path);
    for (int i = 0; i < glbTextKey.entries(); i++) {
        BUF body = text_lookup(glbTextKey(i));
        (void)body.strlen();
    }
    text_lookup("no such key");
    text_shutdown();
    return 0;
}
