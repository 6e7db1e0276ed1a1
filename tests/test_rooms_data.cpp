/*
 * Reads every map fragment in the rooms folder and checks it as a picture of characters.
 * fragmentFiles() lists the files, readFragment() trims each one and puts a blank border round it,
 * and the tests then walk over its squares. Villages get a further check: reachable() floods out
 * from the start square, and the result decides whether the places the game needs can be walked to
 * and whether the valley is closed. If the folder cannot be opened the list is empty, and only the
 * minimum counts in the first test turn that into a failure.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#ifndef KORBALUND_SOURCE_DIR
// Used when the build sets no path; being relative, it works only from a folder directly below the
// source root.
#define KORBALUND_SOURCE_DIR ".."
#endif

// Checks the shipped map fragments by the fragment file rules, read here on their own so that a
// damaged file is caught even while the game's reader is being changed.

namespace
{

const char *const ROOMS_DIR = KORBALUND_SOURCE_DIR "/rooms";

// Every character a fragment may hold; anything else is reported by the game as unknown.
const char *const KNOWN_CHARS = " .%#FSx+P^VW><,;\"&~=QK_hO*12345$(A";

// Characters whose squares a creature can stand on.  '*' is a forge on a floor in a village and
// a cooking fire elsewhere.
bool isPassable(char c, bool village)
{
    if (c == '*')
        return village;
    // strchr also finds the terminating zero of its string, so '\0' has to be ruled out
    // separately.
    return std::strchr(".%<>;,\"&W=QK_hx12345$(A", c) != nullptr && c != '\0';
}

bool isWhite(char c)
{
    // isspace is undefined for negative values, which a plain char may hold. Bytes from 128 up
    // count as ink whatever the locale.
    unsigned char u = (unsigned char)c;
    return u < 128 && std::isspace(u);
}

// A fragment after trimming. When myError is set, the size stays 0 and there are no rows, so loops
// over the picture do nothing.
struct PICTURE
{
    std::string myError;
    int myWidth = 0;  // including the blank border
    int myHeight = 0;
    // Every row is exactly myWidth characters long, which at() relies on.
    std::vector<std::string> myRows;

    char at(int x, int y) const
    {
        // Outside the picture everything is blank, and blank is not passable, so callers may look
        // at neighbours without checking the range.
        if (x < 0 || y < 0 || y >= myHeight || x >= myWidth)
            return ' ';
        return myRows[y][x];
    }
};

PICTURE readFragment(const std::string &path)
{
    PICTURE pic;
    std::ifstream is(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(is, line)) {
        // An overlong line ends the reading: it and all lines after it are left out.
        if (line.size() > 499)
            break;
        // getline has already taken the newline; this removes the carriage return of files with
        // Windows line ends.
        size_t cut = line.find_first_of("\r\n");
        if (cut != std::string::npos)
            line.erase(cut);
        // Lines with no characters at all are dropped even in the middle, while lines of spaces
        // are kept for now.
        if (!line.empty())
            lines.push_back(line);
    }
    // A file that cannot be opened ends up here too, as it yields no lines.
    if (lines.empty()) {
        pic.myError = "Empty map fragment";
        return pic;
    }
    auto blank = [](const std::string &s) { return std::all_of(s.begin(), s.end(), isWhite); };
    while (!lines.empty() && blank(lines.front()))
        lines.erase(lines.begin());
    while (!lines.empty() && blank(lines.back()))
        lines.pop_back();
    if (lines.empty()) {
        pic.myError = "Blank map fragment";
        return pic;
    }

    // Find the leftmost and rightmost columns with ink over all lines. At least one line has ink
    // by now, so left cannot end up beyond right.
    int left = 1 << 30, right = -1;
    for (const std::string &s : lines) {
        int first = 0;
        while (first < (int)s.size() && isWhite(s[first]))
            first++;
        left = std::min(left, first);
        int last = (int)s.size() - 1;
        while (last >= 0 && isWhite(s[last]))
            last--;
        right = std::max(right, last);
    }
    // Each line must reach the rightmost ink column, with spaces if need be. If right is 3, a line
    // of 3 characters is too short, as 4 are needed.
    for (const std::string &s : lines) {
        if ((int)s.size() < right + 1) {
            pic.myError = "Short line in fragment";
            return pic;
        }
    }

    // With ink in columns 2 to 5 the width is 5 - 2 + 3 = 6: four columns and one blank on each
    // side.
    pic.myWidth = right - left + 3;
    pic.myHeight = (int)lines.size() + 2;
    pic.myRows.push_back(std::string(pic.myWidth, ' '));
    for (const std::string &s : lines)
        pic.myRows.push_back(" " + s.substr(left, right - left + 1) + " ");
    pic.myRows.push_back(std::string(pic.myWidth, ' '));
    return pic;
}

std::vector<std::string> fragmentFiles()
{
    std::vector<std::string> names;
    DIR *dir = opendir(ROOMS_DIR);
    if (!dir)
        return names;
    while (struct dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        std::string ext = name.substr(dot + 1);
        // The extension is compared without regard to case, so "A.MAP" counts too.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == "map")
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order; sorting keeps the failure messages in the same order
    // everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

bool isVillage(const std::string &name)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    return name.rfind("village", 0) == 0;
}

// The squares reachable on foot from (x, y), stepping in eight directions.
std::set<std::pair<int, int>> reachable(const PICTURE &pic, int x, int y, bool village)
{
    std::set<std::pair<int, int>> seen;
    std::deque<std::pair<int, int>> todo;
    seen.insert({x, y});
    todo.push_back({x, y});
    while (!todo.empty()) {
        auto [cx, cy] = todo.front();
        todo.pop_front();
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                int nx = cx + dx, ny = cy + dy;
                // insert() reports true only for a square not seen before, so each is queued once
                // and the loop ends. Solid squares are never added. A diagonal step is allowed
                // even between two solid corners.
                if (isPassable(pic.at(nx, ny), village) && seen.insert({nx, ny}).second)
                    todo.push_back({nx, ny});
            }
        }
    }
    return seen;
}

}  // namespace

TEST(RoomsData, EveryFragmentFollowsTheFileRules)
{
    std::vector<std::string> names = fragmentFiles();
    int villages = 0, rooms = 0;
    for (const std::string &name : names) {
        PICTURE pic = readFragment(std::string(ROOMS_DIR) + "/" + name);
        EXPECT_EQ("", pic.myError) << name;
        for (int y = 0; y < pic.myHeight; y++) {
            for (int x = 0; x < pic.myWidth; x++) {
                EXPECT_NE(nullptr, std::strchr(KNOWN_CHARS, pic.at(x, y)))
                    << name << ": unknown map char '" << pic.at(x, y) << "' at " << x << ", " << y;
            }
        }
        // The bool counts as 0 or 1.
        villages += isVillage(name);
        rooms += name.rfind("x", 0) == 0;
    }
    EXPECT_GE(villages, 2) << "new games need a choice of villages";
    EXPECT_GE(rooms, 1);
}

TEST(RoomsData, VillagesHoldEverythingTheGameLooksFor)
{
    // What must stand in every village, and whether it must be walkable from the start.
    struct NEED
    {
        char c;
        const char *what;
        bool onFoot;      // reachable on foot from the start
        bool besideFoot;  // a solid square next to a reachable one
    };
    // A row with both flags false asks only that the character occurs somewhere in the village.
    const NEED needs[] = {
        {'>', "the stairs down to the cave", true, false},
        {'W', "the snowy pass", true, false},
        {'1', "the fletcher", true, false},
        {'2', "the elder", true, false},
        {'3', "the healer", true, false},
        {'4', "the merchant", true, false},
        {'5', "a farmer", true, false},
        {'*', "the forge", true, false},
        {'Q', "the sacred isle", true, false},
        {'=', "a bridge", true, false},
        {'x', "a door", true, false},
        {'"', "a field", true, false},
        {'&', "forest", true, false},
        {'F', "a site for a bought forge", false, true},
        {'S', "a secret door", false, true},
        {'~', "water", false, false},
        {'^', "mountains", false, false},
    };

    for (const std::string &name : fragmentFiles()) {
        if (!isVillage(name))
            continue;
        PICTURE pic = readFragment(std::string(ROOMS_DIR) + "/" + name);
        // A village that cannot be read ends the whole test here, since nothing below would make
        // sense for it.
        ASSERT_EQ("", pic.myError) << name;
        // Bigger than the map view, so that the view scrolls.
        EXPECT_GT(pic.myWidth - 2, 80) << name;
        // The blank border is taken off, so only the drawn part is measured.
        EXPECT_GT(pic.myHeight - 2, 40) << name;

        // If there are several start squares, the last one in reading order is used for the walk.
        int startX = -1, startY = -1, starts = 0;
        for (int y = 0; y < pic.myHeight; y++) {
            for (int x = 0; x < pic.myWidth; x++) {
                if (pic.at(x, y) == '<') {
                    startX = x;
                    startY = y;
                    starts++;
                }
            }
        }
        ASSERT_GE(starts, 1) << name << " has no start square";
        std::set<std::pair<int, int>> walk = reachable(pic, startX, startY, true);
        // The smith is set down beside the start square, never on it.
        EXPECT_GT(walk.size(), 1u) << name;

        for (const NEED &need : needs) {
            int found = 0, ok = 0;
            for (int y = 0; y < pic.myHeight; y++) {
                for (int x = 0; x < pic.myWidth; x++) {
                    if (pic.at(x, y) != need.c)
                        continue;
                    found++;
                    // Squares without a walking demand are good at once. The others need to be in
                    // the walk themselves or, for besideFoot, to have one of their eight
                    // neighbours in it.
                    bool good = !need.onFoot && !need.besideFoot;
                    if (need.onFoot)
                        good = walk.count({x, y}) > 0;
                    for (int dy = -1; dy <= 1 && need.besideFoot && !good; dy++)
                        for (int dx = -1; dx <= 1 && !good; dx++)
                            good = walk.count({x + dx, y + dy}) > 0;
                    ok += good;
                }
            }
            EXPECT_GT(found, 0) << name << " lacks " << need.what;
            // One reachable square is not enough: if a village has three doors and one is cut off,
            // found is 3, ok is 2 and the check fails.
            EXPECT_EQ(found, ok) << name << ": not every square of " << need.what
                                 << " can be reached";
        }

        // Mountains close the valley: nothing walkable touches the edge of the picture except
        // the pass.
        for (auto [x, y] : walk) {
            // The blank border takes index 0 and the last one, so the drawn edge lies one further
            // in: for a width of 84 that is x = 1 and x = 82.
            bool edge = x == 1 || y == 1 || x == pic.myWidth - 2 || y == pic.myHeight - 2;
            if (edge) {
                EXPECT_EQ('W', pic.at(x, y))
                    << name << ": the valley is open at " << x << ", " << y;
            }
        }
    }
}

TEST(RoomsData, RoomsHaveFloorToStandOn)
{
    for (const std::string &name : fragmentFiles()) {
        PICTURE pic = readFragment(std::string(ROOMS_DIR) + "/" + name);
        int floor = 0;
        for (int y = 0; y < pic.myHeight; y++)
            for (int x = 0; x < pic.myWidth; x++)
                floor += pic.at(x, y) == '.';
        // This holds for villages and other fragments alike. An unreadable fragment has no
        // squares, so it fails here as well.
        EXPECT_GT(floor, 0) << name;
    }
}
