#pragma once

// The map fragments a game is built from, named so that two machines can tell whether they
// hold the same ones: every shipped ".map" file and the player's own "village*.map" files, each
// with a hash of its bytes, sorted by file name.

#include <cstdint>
#include <string>
#include <vector>

struct FRAGMENTFILE
{
    std::string myName;  // the file name, with "user/" in front for the player's own villages
    uint64_t myHash;     // FNV-1a 64 of the file's bytes
};

// The fragment files of the shipped folder and of the player's villages folder.
std::vector<FRAGMENTFILE> fragmentset_list();
// The same for explicit folders (either may be empty for none).
std::vector<FRAGMENTFILE> fragmentset_list(const std::string &rooms, const std::string &userrooms);

// One line per file ("NAME HASH"); empty when both sets are the same.
std::string fragmentset_differences(const std::vector<FRAGMENTFILE> &expected,
                                    const std::vector<FRAGMENTFILE> &found);
