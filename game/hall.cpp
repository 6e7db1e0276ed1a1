#include "game/hall.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/fileio.h"
#include "world/ledger.h"
#include "world/simulator.h"

// The file: a title line, then "next N", "latest N SCORE", then one line per game:
//   game 3 score 1234 earned 870 gold 312 retired 3 orcs 87 smith 2 turns 5234 type 0 end 1
//   date 2026-12-25 chronicle chronicle-2026-12-25-game.txt
// (all on one line).
namespace {

const char *HALL_TITLE = "Korbalund hall of smiths, version 1";
const size_t HALL_MAXLINE = 512;
const int HALL_MAXLINES = 200;

bool
number(const std::string &word, int &value)
{
    if (word.empty() || word.size() > 10)
        return false;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
    }
    long long v = std::strtoll(word.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return false;
    value = (int)v;
    return true;
}

bool
dateOk(const std::string &d)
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
bool
fileNameOk(const std::string &name)
{
    if (name == "-")
        return true;
    if (name.empty() || name.size() > 200 || name[0] == '.')
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool
parseEntry(std::istringstream &in, HALL_ENTRY &e)
{
    struct FIELD {
        const char *key;
        int *value;
    };
    const FIELD fields[] = {
        {"score", &e.myScore},   {"earned", &e.myGoldEarned}, {"gold", &e.myGold},
        {"retired", &e.myRetired}, {"orcs", &e.myOrcsByThem}, {"smith", &e.myOrcsBySmith},
        {"turns", &e.myTurns},   {"type", &e.myType},          {"end", &e.myEnd},
    };
    std::string word;
    if (!(in >> word) || !number(word, e.myGame))
        return false;
    for (const FIELD &f : fields) {
        if (!(in >> word) || word != f.key || !(in >> word) || !number(word, *f.value))
            return false;
    }
    if (!(in >> word) || word != "date" || !(in >> e.myDate) || !dateOk(e.myDate))
        return false;
    if (!(in >> word) || word != "chronicle" || !(in >> e.myChronicle) ||
        !fileNameOk(e.myChronicle))
        return false;
    if (in >> word)
        return false;
    return e.myType < NUM_DIFFICULTIES && e.myEnd > LEDGER_END_NONE && e.myEnd < NUM_LEDGER_ENDS;
}

bool
ranksBefore(const HALL_ENTRY &a, const HALL_ENTRY &b)
{
    if (a.myScore != b.myScore)
        return a.myScore > b.myScore;
    return a.myGame < b.myGame;
}

}  // namespace

bool
HALL::parse(const std::string &text, std::string *why)
{
    *this = HALL();
    auto refuse = [this, why](const std::string &reason) {
        *this = HALL();
        if (why)
            *why = reason;
        return false;
    };

    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != HALL_TITLE)
        return refuse("it does not begin with the hall's title");
    int lineno = 1;
    bool haveNext = false;
    while (std::getline(lines, line)) {
        lineno++;
        if (lineno > HALL_MAXLINES)
            return refuse("it is far too long");
        if (line.empty())
            continue;
        std::istringstream in(line);
        std::string key, word;
        in >> key;
        bool ok = false;
        if (key == "next") {
            ok = (in >> word) && number(word, myNext) && myNext >= 1 && !(in >> word);
            haveNext = ok;
        } else if (key == "latest") {
            ok = (in >> word) && number(word, myLatest) && (in >> word) &&
                 number(word, myLatestScore) && !(in >> word);
        } else if (key == "game") {
            HALL_ENTRY e;
            ok = parseEntry(in, e);
            if (ok)
                myEntries.append(e);
        }
        if (!ok)
            return refuse("line " + std::to_string(lineno) + " cannot be read");
    }
    if (!haveNext)
        return refuse("the count of games is missing");
    for (int i = 0; i < myEntries.entries(); i++) {
        if (myEntries(i).myGame >= myNext)
            return refuse("a game is numbered beyond the count of games");
    }
    myEntries.stableSort(ranksBefore);
    while (myEntries.entries() > SIZE)
        myEntries.removeAt(myEntries.entries() - 1);
    return true;
}

std::string
HALL::format() const
{
    std::string out = std::string(HALL_TITLE) + "\n";
    out += "next " + std::to_string(myNext) + "\n";
    out += "latest " + std::to_string(myLatest) + " " + std::to_string(myLatestScore) + "\n";
    for (int i = 0; i < myEntries.entries(); i++) {
        const HALL_ENTRY &e = myEntries(i);
        char buf[HALL_MAXLINE];
        std::snprintf(buf, sizeof(buf),
                      "game %d score %d earned %d gold %d retired %d orcs %d smith %d turns %d "
                      "type %d end %d date %s chronicle %s\n",
                      e.myGame, e.myScore, e.myGoldEarned, e.myGold, e.myRetired,
                      e.myOrcsByThem, e.myOrcsBySmith, e.myTurns, e.myType, e.myEnd,
                      e.myDate.c_str(), e.myChronicle.c_str());
        out += buf;
    }
    return out;
}

int
HALL::add(HALL_ENTRY entry)
{
    entry.myGame = myNext++;
    if (!dateOk(entry.myDate))
        entry.myDate = "0000-00-00";
    if (!fileNameOk(entry.myChronicle))
        entry.myChronicle = "-";
    myLatest = entry.myGame;
    myLatestScore = entry.myScore;
    myEntries.append(entry);
    myEntries.stableSort(ranksBefore);
    while (myEntries.entries() > SIZE)
        myEntries.removeAt(myEntries.entries() - 1);
    return latestPlace();
}

int
HALL::latestPlace() const
{
    for (int i = 0; i < myEntries.entries(); i++) {
        if (myEntries(i).myGame == myLatest)
            return i;
    }
    return -1;
}

bool
hall_load(const std::string &path, HALL &hall, std::string *aside)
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
        why = errno == EINVAL ? "it is not a plain file" : "it cannot be read";
    } else {
        std::string line;
        bool toolong = false;
        int lines = 0;
        while (fileio_readline(fp, line, HALL_MAXLINE, toolong) && !toolong &&
               lines++ < HALL_MAXLINES)
            text += line + "\n";
        std::fclose(fp);
        if (toolong || lines > HALL_MAXLINES)
            why = "it has a line or lines beyond any hall";
    }
    if (why.empty() && hall.parse(text, &why))
        return true;

    // Nothing of the player's is thrown away: the damaged hall is kept beside the new one, by
    // the rule every damaged file of the game is kept by.
    std::string moved, whyNot;
    if (fileio_keepdamaged(path, &moved, &whyNot)) {
        std::fprintf(stderr, "The hall of smiths %s is damaged (%s).  It is kept as %s and a new "
                     "hall begins.\n", path.c_str(), why.c_str(), moved.c_str());
        if (aside)
            *aside = moved;
        return true;
    }
    std::fprintf(stderr, "The hall of smiths %s is damaged (%s) and could not be moved aside "
                 "(%s).\n", path.c_str(), why.c_str(), whyNot.c_str());
    return false;
}

bool
hall_save(const std::string &path, const HALL &hall, std::string *why)
{
    if (!fileio_mkdirs(fileio_dirname(path), 0700)) {
        if (why)
            *why = "cannot make the folder " + fileio_dirname(path);
        return false;
    }
    return fileio_writeatomic(path.c_str(), hall.format(), why, 0644);
}

bool
hall_record(const std::string &path, const HALL_ENTRY &entry, int &place, std::string *why,
            std::string *aside)
{
    HALL hall;
    place = -1;
    if (!hall_load(path, hall, aside)) {
        if (why)
            *why = "the damaged hall could not be moved aside";
        return false;
    }
    place = hall.add(entry);
    return hall_save(path, hall, why);
}
