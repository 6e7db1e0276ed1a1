// Reads arbitrary bytes as the configuration file, in memory as CONFIG::load reads them.  Whatever
// was accepted must be written back and read again to the same settings and the same text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CONFIG first;
    if (first.parse(std::string(reinterpret_cast<const char *>(data), size)))
        return 0;
    const std::string written = first.text();
    CONFIG second;
    const char *why = second.parse(written);
    if (why || first.myDynamicCoins != second.myDynamicCoins ||
        first.myMusicVolume != second.myMusicVolume ||
        first.myMusicEnable != second.myMusicEnable || first.myFullScreen != second.myFullScreen ||
        std::string(first.myMusicFile) != second.myMusicFile ||
        first.myWindowWidth != second.myWindowWidth ||
        first.myWindowHeight != second.myWindowHeight || second.text() != written) {
        std::fprintf(stderr, "configuration changed on its way through the file: %s\n",
                     why ? why : "a value differs");
        std::abort();
    }
    return 0;
}
