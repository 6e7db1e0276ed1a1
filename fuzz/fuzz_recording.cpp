// Reads arbitrary bytes as a game's recording.  A recording that is accepted must read back to
// the same recording once written out again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    RECORDING rec;
    std::string why;
    if (!RECORDING::parse(bytes, rec, &why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    std::string text = rec.text();
    RECORDING again;
    if (!RECORDING::parse(text, again, &why) || again.text() != text)
        std::abort();
    return 0;
}
