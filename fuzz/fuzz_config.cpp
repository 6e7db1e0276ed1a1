// Reads arbitrary bytes as the configuration file.  Whatever was accepted must be written back
// and read again to the same settings (the music file name loses its line breaks on the way).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "ui/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char path[] = "/tmp/korbalund-fuzz-cfg-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    FILE *f = fdopen(fd, "wb");
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);

    CONFIG first;
    first.load(path);
    first.save(path);
    CONFIG second;
    bool reread = second.load(path);
    unlink(path);

    std::string firstFile;
    for (const char *c = first.myMusicFile ? first.myMusicFile : ""; *c; c++) {
        if (*c != '\n' && *c != '\r')
            firstFile += *c;
    }
    std::string secondFile = second.myMusicFile ? second.myMusicFile : "";
    if (!reread || first.myDynamicCoins != second.myDynamicCoins ||
        first.myMusicVolume != second.myMusicVolume ||
        first.myMusicEnable != second.myMusicEnable ||
        first.myFullScreen != second.myFullScreen || firstFile != secondFile) {
        std::fprintf(stderr, "configuration changed on its way through the file\n");
        std::abort();
    }
    return 0;
}
