/*
 * Keeps the table of best ended games: reads and writes it as text, enters new games and lays it
 * out in columns for the screen. A recorded game passes through load, add and save in that order,
 * and the file is rewritten whole. One table of named numbers drives the reading, the clamping and
 * the writing, so the three agree on order and bounds. Entries are clamped before they are stored
 * and again before they are written, because the reader refuses a number out of bounds. The entry
 * list is held sorted, best first, so an entry's index is its place.
 */
#include "game/hall.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/fileio.h"
#include "support/number.h"
#include "world/ledger.h"
#include "world/simulator.h"

// The file: a title line, then "next N", "latest N SCORE", then one line per game:
//   game 3 score 1234 earned 870 gold 312 retired 3 orcs 87 smith 2 start 1 turns 5234 type 0
//   end 1 seed 42 date 2026-12-25 chronicle chronicle-2026-12-25-seed-42.txt
// (all on one line; "-" for a start or seed not known).  The first version's lines have no start
// and no seed; such a hall is read as it is and written as today's.
namespace
{

const char *HALL_TITLE = "Korbalund hall of smiths, version 2";
const char *HALL_TITLE_V1 = "Korbalund hall of smiths, version 1";
// The longest game line format writes is about 420 characters: ten-digit numbers, a twenty-digit
// seed and a 200-character file name. A new field or a longer name must still fit here, or the
// hall would refuse its own file.
const size_t HALL_MAXLINE = 512;
// The title and blank lines count too. A full hall takes 23 lines: title, next, latest and twenty
// games.
const int HALL_MAXLINES = 200;

// The numbers of a game's line in their order, with the bounds they are read in; what is
// written is kept inside the same bounds.
struct FIELD
{
    const char *key;
    // A pointer to the member, so that one loop over the table can read, clamp or write whichever
    // number the row names.
    int HALL_ENTRY::*value;
    int min;
    int max;
    bool since2;  // only in the second version's lines, where "-" says it is not known
};
// The row order is the file's order: parseEntry demands these keys in exactly this sequence.
// Moving or adding a row therefore changes the format. The lower bound of "end" leaves out
// LEDGER_END_NONE, so each game in the file has a real end.
const FIELD theFields[] = {
    // key      value                         min                   max                   since2
    {"score", &HALL_ENTRY::myScore, 0, INT_MAX, false},
    {"earned", &HALL_ENTRY::myGoldEarned, 0, INT_MAX, false},
    {"gold", &HALL_ENTRY::myGold, 0, INT_MAX, false},
    {"retired", &HALL_ENTRY::myRetired, 0, INT_MAX, false},
    {"orcs", &HALL_ENTRY::myOrcsByThem, 0, INT_MAX, false},
    {"smith", &HALL_ENTRY::myOrcsBySmith, 0, INT_MAX, false},
    {"start", &HALL_ENTRY::myStart, 0, INT_MAX, true},
    {"turns", &HALL_ENTRY::myTurns, 0, INT_MAX, false},
    {"type", &HALL_ENTRY::myType, 0, NUM_DIFFICULTIES - 1, false},
    {"end", &HALL_ENTRY::myEnd, LEDGER_END_NONE + 1, NUM_LEDGER_ENDS - 1, false},
};

bool number(const std::string &word, int min, int max, int &value)
{
    return num_read(word, min, max, value) == NUMBER_OK;
}

int bounded(int value, int min, int max)
{
    return value < min ? min : value > max ? max : value;
}

// Checks the shape only, not the calendar: "2026-99-99" passes, and so does the "0000-00-00" that
// normalised puts in place of a bad date. The length is tested first so that the fixed positions
// exist.
bool dateOk(const std::string &d)
{
    if (d.size() != 10 || d[4] != '-' || d[7] != '-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (d[i] < '0' || d[i] > '9')
            return false;
    }
    return true;
}

// A plain file name: no folder, nothing hidden, no blanks.
bool fileNameOk(const std::string &name)
{
    if (name == "-")
        return true;
    // Emptiness is tested before name[0] is looked at. Refusing a leading dot also rules out "..".
    if (name.empty() || name.size() > 200 || name[0] == '.')
        return false;
    for (char c : name) {
        // A blank inside a name would split it into two words and make the line unreadable to
        // parseEntry.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

// The entry as the file can hold it: every number inside its bounds, a date and a file name
// the reader takes.
HALL_ENTRY
normalised(HALL_ENTRY e)
{
    // Zero is let through here although parseEntry starts at 1: an entry not yet recorded has no
    // number, and add gives it one.
    e.myGame = bounded(e.myGame, 0, HALL::MAXGAME);
    for (const FIELD &f : theFields) {
        // A negative value in a since2 field means "not known" and must stay negative, since
        // format turns it into "-". Clamping it to 0 would claim a known start at turn 0.
        if (!(f.since2 && e.*f.value < 0))
            e.*f.value = bounded(e.*f.value, f.min, f.max);
    }
    if (!dateOk(e.myDate))
        e.myDate = "0000-00-00";
    if (!fileNameOk(e.myChronicle))
        e.myChronicle = "-";
    return e;
}

// Reads what follows the word "game", which parse has already taken from the stream. On failure e
// may be half filled, so the caller must drop it.
bool parseEntry(std::istringstream &in, bool version2, HALL_ENTRY &e)
{
    std::string word;
    if (!(in >> word) || !number(word, 1, HALL::MAXGAME, e.myGame))
        return false;
    for (const FIELD &f : theFields) {
        // The field keeps its default from HALL_ENTRY, which for myStart is -1, not known.
        if (f.since2 && !version2)
            continue;
        if (!(in >> word) || word != f.key || !(in >> word))
            return false;
        if (f.since2 && word == "-")
            continue;
        if (!number(word, f.min, f.max, e.*f.value))
            return false;
    }
    if (version2) {
        if (!(in >> word) || word != "seed" || !(in >> word))
            return false;
        if (word != "-") {
            if (num_read(word, UINT64_MAX, e.mySeed) != NUMBER_OK)
                return false;
            e.myHasSeed = true;
        }
    }
    if (!(in >> word) || word != "date" || !(in >> e.myDate) || !dateOk(e.myDate))
        return false;
    if (!(in >> word) || word != "chronicle" || !(in >> e.myChronicle) ||
        !fileNameOk(e.myChronicle))
        return false;
    // One word too many makes the line damaged, just as one too few does.
    return !(in >> word);
}

// The order for stableSort. With scores 900 for game 4, 900 for game 7 and 950 for game 9, the
// places go to 9, 4, 7.
bool ranksBefore(const HALL_ENTRY &a, const HALL_ENTRY &b)
{
    if (a.myScore != b.myScore)
        return a.myScore > b.myScore;
    return a.myGame < b.myGame;
}

}  // namespace

// Fills the members while it reads, so a refusal has to wipe them again. One bad line refuses the
// whole text; nothing is salvaged from the rest.
bool HALL::parse(const std::string &text, std::string *why)
{
    *this = HALL();
    // Resets the hall before reporting, so that no caller sees the lines read before the bad one.
    auto refuse = [this, why](const std::string &reason) {
        *this = HALL();
        if (why)
            *why = reason;
        return false;
    };

    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || (line != HALL_TITLE && line != HALL_TITLE_V1))
        return refuse("it does not begin with the hall's title");
    const bool version2 = line == HALL_TITLE;
    int lineno = 1;
    bool haveNext = false;
    while (std::getline(lines, line)) {
        lineno++;
        if (lineno > HALL_MAXLINES)
            return refuse("it is far too long");
        if (line.size() > HALL_MAXLINE)
            return refuse("line " + std::to_string(lineno) + " is far too long");
        if (line.empty())
            continue;
        std::istringstream in(line);
        std::string key, word;
        in >> key;
        // Stays false for a key that is none of the three, so an unknown line counts as damage.
        bool ok = false;
        if (key == "next") {
            // The upper bound is MAXGAME + 1, which is 2147483647 and still fits an int. That
            // value means the numbers are used up, and add then starts them afresh.
            ok = (in >> word) && number(word, 1, MAXGAME + 1, myNext) && !(in >> word);
            haveNext = ok;
        } else if (key == "latest") {
            // Zero is allowed here, unlike in "next", because a hall without games has no latest
            // one. The line itself may be absent, which leaves both values 0.
            ok = (in >> word) && number(word, 0, MAXGAME, myLatest) && (in >> word) &&
                 number(word, 0, INT_MAX, myLatestScore) && !(in >> word);
        } else if (key == "game") {
            HALL_ENTRY e;
            ok = parseEntry(in, version2, e);
            if (ok)
                myEntries.append(e);
        }
        if (!ok)
            return refuse("line " + std::to_string(lineno) + " cannot be read");
    }
    if (!haveNext)
        return refuse("the count of games is missing");
    // Done after the loop because "next" may stand after the games. Every held number must be
    // below myNext, or add could give a new game a number already in use and latestPlace would
    // find the wrong one.
    for (int i = 0; i < myEntries.entries(); i++) {
        if (myEntries(i).myGame >= myNext)
            return refuse("a game is numbered beyond the count of games");
    }
    // The file's line order is not relied on. Sorting comes before trimming, so that the entries
    // cut from the end are the lowest ranked.
    myEntries.stableSort(ranksBefore);
    while (myEntries.entries() > SIZE)
        myEntries.removeAt(myEntries.entries() - 1);
    return true;
}

// Writes the current version whichever one was read. The counters are clamped to the bounds parse
// uses for them.
std::string HALL::format() const
{
    std::string out = std::string(HALL_TITLE) + "\n";
    out += "next " + std::to_string(bounded(myNext, 1, MAXGAME + 1)) + "\n";
    out += "latest " + std::to_string(bounded(myLatest, 0, MAXGAME)) + " " +
           std::to_string(bounded(myLatestScore, 0, INT_MAX)) + "\n";
    for (int i = 0; i < myEntries.entries(); i++) {
        const HALL_ENTRY e = normalised(myEntries(i));
        std::string line = "game " + std::to_string(e.myGame);
        for (const FIELD &f : theFields) {
            int v = e.*f.value;
            // Only a since2 field can become "-"; in the others normalised has already raised a
            // negative value to the minimum.
            line += std::string(" ") + f.key + " " +
                    (f.since2 && v < 0 ? std::string("-") : std::to_string(v));
        }
        line += " seed " + (e.myHasSeed ? std::to_string(e.mySeed) : std::string("-"));
        line += " date " + e.myDate + " chronicle " + e.myChronicle + "\n";
        out += line;
    }
    return out;
}

int HALL::find(const HALL_ENTRY &entry) const
{
    // Held entries were clamped when they were added, so the candidate is clamped as well;
    // otherwise a score of -5, held as 0, would not match itself.
    const HALL_ENTRY e = normalised(entry);
    // Without a seed and a start turn two different games could look the same, so such an entry
    // matches nothing and is entered each time.
    if (!e.myHasSeed || e.myStart < 0)
        return -1;
    for (int i = 0; i < myEntries.entries(); i++) {
        const HALL_ENTRY &h = myEntries(i);
        if (h.myHasSeed && h.mySeed == e.mySeed && h.myType == e.myType && h.myStart == e.myStart &&
            h.myTurns == e.myTurns && h.myEnd == e.myEnd && h.myScore == e.myScore)
            return i;
    }
    return -1;
}

// Only games still on the hall can be recognised. One that was trimmed away earlier is numbered
// again if it is added again, and ranks after older games of equal score.
int HALL::add(HALL_ENTRY entry)
{
    entry = normalised(entry);
    // Must come before numbering, so that a game already held uses up no number.
    int held = find(entry);
    if (held >= 0) {
        myLatest = myEntries(held).myGame;
        myLatestScore = myEntries(held).myScore;
        return held;
    }
    if (myNext > MAXGAME) {
        // Numbers only order the games: the kept ones are numbered afresh from 1, oldest first.
        std::vector<int> numbers;
        for (int i = 0; i < myEntries.entries(); i++)
            numbers.push_back(myEntries(i).myGame);
        // The numbers are copied and sorted first because the entries are renumbered in place; the
        // lookup needs the old values throughout. Kept games 5, 90 and 2147483646 become 1, 2 and
        // 3, and myNext becomes 4. The list order by score still holds, since the games keep their
        // order among themselves.
        std::sort(numbers.begin(), numbers.end());
        for (int i = 0; i < myEntries.entries(); i++) {
            HALL_ENTRY &e = myEntries(i);
            e.myGame = (int)(std::lower_bound(numbers.begin(), numbers.end(), e.myGame) -
                             numbers.begin()) +
                       1;
        }
        myNext = myEntries.entries() + 1;
    }
    entry.myGame = myNext++;
    // Set before the trimming, so the latest game and its score are remembered even when it does
    // not make the hall.
    myLatest = entry.myGame;
    myLatestScore = entry.myScore;
    myEntries.append(entry);
    myEntries.stableSort(ranksBefore);
    while (myEntries.entries() > SIZE)
        myEntries.removeAt(myEntries.entries() - 1);
    return latestPlace();
}

// Searches by number, which is unique among games entered through add. Gives -1 when the latest
// game was trimmed away or there is none.
int HALL::latestPlace() const
{
    for (int i = 0; i < myEntries.entries(); i++) {
        if (myEntries(i).myGame == myLatest)
            return i;
    }
    return -1;
}

namespace
{

// The order is shared by theColumns, the cells, the widths and the shown flags, all indexed by
// these values.
enum HALLCOLUMN_NAMES
{
    HALLCOLUMN_PLACE,
    HALLCOLUMN_SCORE,
    HALLCOLUMN_TYPE,
    HALLCOLUMN_END,
    HALLCOLUMN_TURN,
    HALLCOLUMN_EARNED,
    HALLCOLUMN_RETIRED,
    HALLCOLUMN_ORCS,
    HALLCOLUMN_DATE,
    HALLCOLUMN_SEED,
    NUM_HALLCOLUMNS
};

struct HALLCOLUMN_DEF
{
    const char *name;
    bool right;     // aligned to the right, as numbers are
    // Retired goes first, then Earned, then Orcs. A higher number than 3 would need the loop in
    // hall_table extended.
    int dropOrder;  // details of the score left out first when the line is too wide (0: kept)
};
const HALLCOLUMN_DEF theColumns[NUM_HALLCOLUMNS] = {
    // name       right  dropOrder
    {"#", true, 0},     {"Score", true, 0},  {"Type", false, 0},   {"End", false, 0},
    {"Turn", true, 0},  {"Earned", true, 2}, {"Retired", true, 1}, {"Orcs", true, 3},
    {"Date", false, 0}, {"Seed", true, 0},
};
static_assert(sizeof(theColumns) / sizeof(theColumns[0]) == NUM_HALLCOLUMNS,
              "a row for every column");

// Indexed by LEDGER_END; normalised keeps myEnd within the three named ends.
const char *const theEndWords[NUM_LEDGER_ENDS] = {"", "died", "fled", "won"};

std::string joined(const std::vector<std::string> &cells, const std::vector<int> &widths,
                   const std::vector<bool> &shown, int gap)
{
    std::string line;
    bool first = true;
    for (int c = 0; c < NUM_HALLCOLUMNS; c++) {
        if (!shown[c])
            continue;
        if (!first)
            line += std::string(gap, ' ');
        first = false;
        // The width must be at least the cell's length. The subtraction is unsigned, so a narrower
        // width would ask for an enormous string.
        std::string pad(widths[c] - cells[c].size(), ' ');
        line += theColumns[c].right ? pad + cells[c] : cells[c] + pad;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

}  // namespace

// Measures every cell before laying out any line, so the header and all rows share the same
// columns.
HALL_TABLE
hall_table(const HALL &hall, int width)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < hall.entries(); i++) {
        const HALL_ENTRY e = normalised(hall.entry(i));
        std::vector<std::string> cells(NUM_HALLCOLUMNS);
        cells[HALLCOLUMN_PLACE] = std::to_string(i + 1);
        cells[HALLCOLUMN_SCORE] = std::to_string(e.myScore);
        cells[HALLCOLUMN_TYPE] = sim_difficultydef(e.myType).name;
        cells[HALLCOLUMN_END] = theEndWords[e.myEnd];
        cells[HALLCOLUMN_TURN] = std::to_string(e.myTurns);
        cells[HALLCOLUMN_EARNED] = std::to_string(e.myGoldEarned);
        cells[HALLCOLUMN_RETIRED] = std::to_string(e.myRetired);
        // Widened before adding: two counts at 2147483647 sum to 4294967294, which an int cannot
        // hold.
        cells[HALLCOLUMN_ORCS] = std::to_string((long long)e.myOrcsByThem + e.myOrcsBySmith);
        cells[HALLCOLUMN_DATE] = e.myDate;
        cells[HALLCOLUMN_SEED] = e.myHasSeed ? std::to_string(e.mySeed) : "-";
        rows.push_back(cells);
    }
    std::vector<std::string> names(NUM_HALLCOLUMNS);
    std::vector<int> widths(NUM_HALLCOLUMNS);
    for (int c = 0; c < NUM_HALLCOLUMNS; c++) {
        names[c] = theColumns[c].name;
        widths[c] = (int)names[c].size();
        for (const auto &cells : rows)
            widths[c] = std::max(widths[c], (int)cells[c].size());
    }
    // The place column is two wide, as the hall's twenty need.
    widths[HALLCOLUMN_PLACE] = std::max(widths[HALLCOLUMN_PLACE], 2);

    std::vector<bool> shown(NUM_HALLCOLUMNS, true);
    auto tooWide = [&](int gap) {
        // Starts at minus one gap because n columns have n - 1 gaps. Widths 2 and 5 with gap 2
        // give -2 + 4 + 7 = 9.
        int total = -gap;
        for (int c = 0; c < NUM_HALLCOLUMNS; c++)
            total += shown[c] ? widths[c] + gap : 0;
        return total > width;
    };
    // Two blanks between the columns where the line has room, one where it has not; then the
    // details of the score go, one column at a time.
    int gap = tooWide(2) ? 1 : 2;
    for (int order = 1; order <= 3 && tooWide(gap); order++) {
        for (int c = 0; c < NUM_HALLCOLUMNS; c++)
            shown[c] = shown[c] && theColumns[c].dropOrder != order;
    }

    HALL_TABLE table;
    // Cuts whatever is still too wide once all droppable columns are gone. A negative width counts
    // as 0, since substr would take it as a huge length.
    table.myHeader = joined(names, widths, shown, gap).substr(0, std::max(width, 0));
    for (const auto &cells : rows)
        table.myLines.push_back(joined(cells, widths, shown, gap).substr(0, std::max(width, 0)));
    return table;
}

// True means the hall may be saved to path, even if it is empty because the file was missing or
// was moved aside.
bool hall_load(const std::string &path, HALL &hall, std::string *aside)
{
    hall = HALL();
    if (aside)
        aside->clear();
    if (!fileio_exists(path.c_str()))
        return true;

    std::string why;
    std::string text;
    std::FILE *fp = fileio_fopenread(path.c_str());
    if (!fp) {
        // errno is read at once, before another call can change it.
        why = errno == EINVAL ? "it is not a plain file" : "it cannot be read";
    } else {
        std::string line;
        bool toolong = false;
        int lines = 0;
        // The count rises only after a line was read and was not too long. The 200th line still
        // passes (199 < 200); the 201st fails the test but leaves lines at 201, which the check
        // below recognises.
        while (fileio_readline(fp, line, HALL_MAXLINE, toolong) && !toolong &&
               lines++ < HALL_MAXLINES)
            text += line + "\n";
        std::fclose(fp);
        if (toolong || lines > HALL_MAXLINES)
            why = "it has a line or lines beyond any hall";
    }
    // The text is parsed only if it was read without complaint; a file cut off at the limit might
    // otherwise pass as a shorter hall.
    if (why.empty() && hall.parse(text, &why))
        return true;

    // Nothing of the player's is thrown away: the damaged hall is kept beside the new one, by
    // the rule every damaged file of the game is kept by.
    std::string moved, whyNot;
    if (fileio_keepdamaged(path, &moved, &whyNot)) {
        std::fprintf(stderr,
                     "The hall of smiths %s is damaged (%s).  It is kept as %s and a new "
                     "hall begins.\n",
                     path.c_str(), why.c_str(), moved.c_str());
        if (aside)
            *aside = moved;
        return true;
    }
    std::fprintf(stderr,
                 "The hall of smiths %s is damaged (%s) and could not be moved aside "
                 "(%s).\n",
                 path.c_str(), why.c_str(), whyNot.c_str());
    return false;
}

bool hall_save(const std::string &path, const HALL &hall, std::string *why)
{
    // The folder has to exist before the file can be written. A folder made here is open to its
    // owner alone.
    if (!fileio_mkdirs(fileio_dirname(path), 0700)) {
        if (why)
            *why = "cannot make the folder " + fileio_dirname(path);
        return false;
    }
    return fileio_writeatomic(path.c_str(), hall.format(), why, 0644);
}

// Ties loading, entering and saving together. A failed load stops before anything is written, so
// the damaged file stays as it is.
bool hall_record(const std::string &path, const HALL_ENTRY &entry, int &place, std::string *why,
                 std::string *aside)
{
    HALL hall;
    place = -1;
    if (!hall_load(path, hall, aside)) {
        if (why)
            *why = "the damaged hall could not be moved aside";
        return false;
    }
    // Set before saving, so place holds the game's rank even when the save fails and false is
    // returned.
    place = hall.add(entry);
    return hall_save(path, hall, why);
}
