// Reads arbitrary bytes as the hall of smiths' file, as hall_load hands its text to the hall.
// Whatever is accepted must be written back and read again to the same hall and the same text,
// take a new game (the count of games never outgrows what is read back), and lay out on the
// screen within its width.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/hall.h"

namespace
{

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "the hall %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HALL first;
    if (!first.parse(std::string(reinterpret_cast<const char *>(data), size), nullptr))
        return 0;
    const std::string written = first.format();
    HALL second;
    std::string why;
    if (!second.parse(written, &why) || second.format() != written ||
        second.entries() != first.entries() || second.latestPlace() != first.latestPlace())
        failed("changed on its way through the file");

    const int width = 76;
    HALL_TABLE table = hall_table(second, width);
    if ((int)table.myLines.size() != second.entries() || (int)table.myHeader.size() > width)
        failed("does not fit its table");
    for (const std::string &line : table.myLines) {
        if ((int)line.size() > width)
            failed("has a line wider than the screen");
    }

    HALL_ENTRY game;
    game.myScore = (int)(size * 7919);
    game.myTurns = (int)size;
    game.myEnd = 1;
    game.myDate = "2026-12-25";
    game.myChronicle = "-";
    int place = second.add(game);
    if (place != second.latestPlace() || place >= HALL::SIZE)
        failed("lost the game it took");
    HALL third;
    if (!third.parse(second.format(), &why))
        failed("refuses the file it wrote after a game");
    return 0;
}
