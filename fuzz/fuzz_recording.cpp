// Reads arbitrary bytes as a game's recording, held in memory and as a file read line by line.
// Both readers accept the same recordings and refuse the same ones for the same reason, and a
// recording that is accepted reads back to the same recording once written out again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "game/recording.h"

namespace
{

// The bytes as a file of their own, read through its /proc name as the game reads its files.
bool readAsFile(const std::string &bytes, RECORDING &rec, std::string &why)
{
    static int fd = -1;
    if (fd < 0)
        fd = memfd_create("recording", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != (ssize_t)bytes.size())
        std::abort();
    return RECORDING::read(("/proc/self/fd/" + std::to_string(fd)).c_str(), rec, &why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    RECORDING rec, fromFile;
    std::string why, whyFile;
    bool ok = RECORDING::parse(bytes, rec, &why);
    bool okFile = readAsFile(bytes, fromFile, whyFile);
    if (ok != okFile || why != whyFile)
        std::abort();
    if (!ok) {
        if (why.empty())
            std::abort();
        return 0;
    }
    std::string text = rec.text();
    if (fromFile.text() != text)
        std::abort();
    RECORDING again;
    if (!RECORDING::parse(text, again, &why) || again.text() != text)
        std::abort();
    return 0;
}
