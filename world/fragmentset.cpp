/*
 * Lists map files with a hash of their contents and compares two such lists. Each folder is
 * scanned in turn, the shipped rooms first and then the player's own, and both add to one vector.
 * The comparison matches entries by name and only then by hash, so the order of either list never
 * decides whether a file counts as different.
 */
#include "world/fragmentset.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "support/dircontrol.h"
#include "support/fileio.h"
#include "support/hash64.h"
#include "support/paths.h"

namespace
{

// Fragment files are small pictures; anything larger is hashed by its first bytes only.
const size_t FRAGMENTSET_MAXBYTES = 1u << 22;

bool hasMapExtension(const char *name)
{
    // Only the last dot counts, in either case: "Cave.MAP" passes, "cave.map.bak" does not.
    const char *dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot + 1, "map") == 0;
}

void listFolder(const std::string &dir, const char *prefix, const char *shown,
                std::vector<FRAGMENTFILE> &out)
{
    if (dir.empty())
        return;
    DIRECTORY listing;
    if (listing.opendir(dir.c_str()) != 0)
        return;
    // A folder that is empty or cannot be opened adds nothing and raises no error.
    while (const char *name = listing.readdir()) {
        if (!hasMapExtension(name) || std::strncmp(name, prefix, std::strlen(prefix)) != 0)
            continue;
        std::string bytes;
        std::string path = fileio_join(dir, name);
        // A directory that happens to be named "x.map" is skipped here.
        if (!fileio_isregular(path.c_str()))
            continue;
        fileio_readall(path.c_str(), bytes, FRAGMENTSET_MAXBYTES);
        // The shown prefix keeps a player's "village1.map" apart from a shipped file of the same
        // name.
        out.push_back({std::string(shown) + name, hash64_of(bytes)});
    }
}

}  // namespace

std::vector<FRAGMENTFILE> fragmentset_list(const std::string &rooms, const std::string &userrooms)
{
    std::vector<FRAGMENTFILE> files;
    listFolder(rooms, "", "", files);
    listFolder(userrooms, "village", "user/", files);
    return files;
}

std::vector<FRAGMENTFILE> fragmentset_list()
{
    return fragmentset_list(paths_rooms(), paths_userrooms());
}

std::string fragmentset_differences(const std::vector<FRAGMENTFILE> &expected,
                                    const std::vector<FRAGMENTFILE> &found)
{
    std::string text;
    for (const FRAGMENTFILE &want : expected) {
        auto it = std::find_if(found.begin(), found.end(),
                               [&](const FRAGMENTFILE &f) { return f.myName == want.myName; });
        if (it == found.end())
            text += "missing " + want.myName + "\n";
        else if (it->myHash != want.myHash)
            text += "changed " + want.myName + "\n";
    }
    // The first pass cannot see files that only the found list has, so this second pass looks the
    // other way.
    for (const FRAGMENTFILE &have : found) {
        auto it = std::find_if(expected.begin(), expected.end(),
                               [&](const FRAGMENTFILE &f) { return f.myName == have.myName; });
        if (it == expected.end())
            text += "extra " + have.myName + "\n";
    }
    return text;
}
