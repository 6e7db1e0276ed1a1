/*
 * Tells a game from its ledger: its score and facts, the closing sentence, the summary, the
 * chronicle file and the entry for the hall. The tellers work on the copy that endedLedger gives
 * them, so the world is only read, and a game still going is told as if it ended now. factsOf
 * turns that copy into counts, while the story functions walk its items, deals and adventurers and
 * return loose sentences that chronicle_text wraps. chronicle_keep comes last in the life of a
 * game and ties the file on disk to the entry in the hall.
 */
#include "game/chronicle.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "creatures/glbdef.h"
#include "creatures/mob.h"
#include "support/fileio.h"
#include "support/grammar.h"
#include "support/paths.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/simulator.h"

// factsOf uses a fate as an index into myFates, which has eight slots. A ninth fate would count
// past the end of the array, so the build stops here until the array grows too.
static_assert(NUM_LEDGER_FATES <= 8, "CHRONICLE_FACTS counts every fate");

namespace
{

// The longest bar of the gold chart.
const int CHART_WIDTH = 30;

std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string fmt(const char *format, ...)
{
    // A longer result is cut at 1023 characters and still ends in a null. One call therefore suits
    // a phrase or a line; whole stories are joined from several calls.
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    return buf;
}

// A BUF that holds no string reads as empty text, so the result can go straight to a %s or into a
// std::string.
const char *text(const BUF &buf)
{
    return buf.isstring() ? buf.buffer() : "";
}

// The prefix, then the words wrapped to the width, every line after the first indented by
// `hang` blanks.
std::string wrap(int width, const std::string &prefix, const std::string &words, int hang)
{
    // `fresh` is the length of the line before its first word, be that the prefix or the indent. A
    // line longer than `fresh` already holds a word, which decides both whether a blank is due and
    // whether the line may be broken.
    std::string out, line = prefix;
    size_t fresh = line.size();
    size_t pos = 0;
    while (pos < words.size()) {
        size_t end = words.find(' ', pos);
        if (end == std::string::npos)
            end = words.size();
        std::string word = words.substr(pos, end - pos);
        pos = end + 1;
        // Two blanks in a row give an empty word, dropped here, so runs of blanks shrink to one.
        // "Victory!  The last orc" keeps both blanks in the summary but has one in the chronicle.
        if (word.empty())
            continue;
        // The 1 is the blank before the word. At width 72 a line of 68 takes a word of 3 letters
        // (72) but not one of 4 (73). A word too long for a fresh line is set there uncut and
        // overruns the width, rather than leaving an empty line behind.
        if (line.size() > fresh && (int)(line.size() + 1 + word.size()) > width) {
            out += line + "\n";
            line = std::string(hang, ' ');
            fresh = line.size();
        }
        if (line.size() > fresh)
            line += ' ';
        line += word;
    }
    return out + line + "\n";
}

// Only a first letter from a to z changes; empty text and other first characters come back as they
// were.
std::string capitalised(const std::string &s)
{
    std::string out = s;
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
        out[0] = (char)(out[0] - 'a' + 'A');
    return out;
}

// No blank is put between the two parts, so the spacing rests on what gram_getarticle returns.
std::string articled(const BUF &name)
{
    return std::string(gram_getarticle(text(name))) + text(name);
}

// Just 1 takes the singular: "1 orc", but "0 orcs" and "2 orcs".
std::string plural(int n, const char *one, const char *many)
{
    return fmt("%d %s", n, n == 1 ? one : many);
}

// The order of the tests is the rule. An end already in the ledger wins over the present state of
// the world, a missing avatar is taken as flight before anything is asked of it, and a dead smith
// has died even if no orc is left.
int endOf(const MAP *world)
{
    const LEDGER &l = world->getLedger();
    if (l.isClosed())
        return l.myEnd;
    const MOB *avatar = world->getAvatar();
    if (!avatar)
        return LEDGER_END_FLED;
    if (avatar->isDead())
        return LEDGER_END_DIED;
    if (world->getNumOrcs() == 0)
        return LEDGER_END_VICTORY;
    return LEDGER_END_NONE;
}

// The ledger as the game ended: the world's own once it has ended, else the ledger with the
// world as it is now taken for the end (a victory is claimed, or the game goes on).
LEDGER
endedLedger(const MAP *world)
{
    LEDGER l = world->getLedger();
    if (l.isClosed())
        return l;
    const MOB *avatar = world->getAvatar();
    l.myEndTurn = world->getPublishedTurn();
    // Without an avatar there is no purse to read, so the gold last held in the ledger stands.
    l.myEndGold = avatar ? avatar->getGold() : l.myEndGold;
    // itemStory and fatePhrase choose their last words by myPlace, so the places are noted in the
    // copy before anything is told from it.
    l.notePlaces(world);
    l.myEnd = endOf(world);
    return l;
}

// "retired at turn 2100", "is still below" ...
std::string fatePhrase(const LEDGER_ADVENTURER &a)
{
    // Each phrase begins with its verb and has no full stop, because the callers set it after
    // "and", "who" or a semicolon and close the sentence themselves.
    int t = a.myFateTurn;
    switch (a.myFate) {
    case LEDGER_FATE_RETIRED: return fmt("retired at turn %d", t);
    case LEDGER_FATE_DIEDBELOW:
        if (a.myCause.isstring())
            return fmt("died below at turn %d (%s)", t, text(a.myCause));
        return fmt("died below at turn %d", t);
    case LEDGER_FATE_KILLED:
        return fmt("was killed in the village by %s at turn %d", text(a.myCause), t);
    case LEDGER_FATE_FLED: return fmt("fled the orcs over the pass at turn %d", t);
    // No final fate is recorded, so the last known place has to speak for the adventurer.
    default:
        if (a.myPlace == LEDGER_PLACE_VALLEY)
            return "is still in the valley";
        if (a.myPlace == LEDGER_PLACE_BELOW)
            return "is still below";
        return "was last seen in the valley";
    }
}

// The underline takes its length from the title, so "TALLY" gets five dashes.
void section(std::string &out, const char *title)
{
    out += "\n";
    out += title;
    out += "\n";
    out += std::string(std::string(title).size(), '-');
    out += "\n";
}

// Two blanks, a label padded to 34 and a number set right in 8 make lines of 44 columns. A label
// over 34 characters would push its number out of line.
void tallyLine(std::string &out, const char *label, int value)
{
    out += fmt("  %-34s%8d\n", label, value);
}

// Whether the piece is a weapon, which kills, or armour, which protects.  A piece recorded
// before kinds were kept is a weapon when it is known to have killed.
bool isWeapon(const LEDGER &l, int i)
{
    const LEDGER_ITEM &item = l.myItems(i);
    // The range test comes before the table is read, since a piece without a recorded kind has no
    // valid index into glb_itemdefs.
    if (item.myType > ITEM_NONE && item.myType < NUM_ITEMS) {
        const ITEM_DEF &def = glb_itemdefs[item.myType];
        return def.killspeed != 0 || def.ranged1 != 0 || def.ranged2 != 0;
    }
    // Without a kind, one deal with a kill is proof enough. An old piece that never killed counts
    // as no weapon, and its story then tells just what became of its owner.
    for (int d = 0; d < l.myDeals.entries(); d++) {
        if (l.myDeals(d).myItem == i && l.myDeals(d).myKills > 0)
            return true;
    }
    return false;
}

// A piece without a valid kind is never armour. Weapon and armour are not the only outcomes: a
// piece may be neither, and itemStory has a wording for that.
bool isArmour(const LEDGER_ITEM &item)
{
    return item.myType > ITEM_NONE && item.myType < NUM_ITEMS &&
           glb_itemdefs[item.myType].armour != 0;
}

// Walks the deals in the order they were recorded and adds a sentence for each one about this
// piece, then closes with the melting or the last resting place. The repair falls in its right
// place only if the deals run in turn order.
std::string itemStory(const LEDGER &l, int i)
{
    const LEDGER_ITEM &item = l.myItems(i);
    bool weapon = isWeapon(l, i);
    std::string story = capitalised(articled(item.myName));
    if (item.myForged >= 0)
        story += fmt(", forged at turn %d", item.myForged);
    story += ".";

    // A negative turn means there was no repair, so it counts as told from the start. Otherwise
    // the repair is told once, before the first deal with a later turn: with deals at 300 and 700
    // and a repair at 500, the call for 300 does nothing and the call for 700 tells it. A repair
    // in the same turn as a deal comes after that deal.
    bool repairTold = item.myRepaired < 0;
    auto tellRepair = [&](int before) {
        if (!repairTold && item.myRepaired < before) {
            story += fmt(" Repaired at turn %d.", item.myRepaired);
            repairTold = true;
        }
    };
    // The index of the piece's latest deal, or -1 if it was never traded.
    int last = -1;
    for (int d = 0; d < l.myDeals.entries(); d++) {
        const LEDGER_DEAL &deal = l.myDeals(d);
        if (deal.myItem != i)
            continue;
        tellRepair(deal.myTurn);
        last = d;
        const LEDGER_ADVENTURER &a = l.myAdventurers(deal.myAdventurer);
        const char *name = text(a.myName);
        if (deal.myKind == LEDGER_DEAL_BOUGHT) {
            story +=
                fmt(" Bought at turn %d from %s for %d gold.", deal.myTurn, name, deal.myPrice);
            continue;
        }
        story += fmt(" Sold at turn %d to %s for %d gold", deal.myTurn, name, deal.myPrice);
        // Where this holding ended: the item came back, or it went where its owner went.
        bool later = false;
        // The owner's fate closes only the last holding. If the smith bought the piece back, a
        // later deal exists and the sentence stops before the fate, which would otherwise seem to
        // be the piece's own end.
        for (int e = d + 1; e < l.myDeals.entries() && !later; e++)
            later = l.myDeals(e).myItem == i;
        if (weapon) {
            // The text from plural is a temporary that lives until the whole statement is done, so
            // its c_str() holds while fmt reads it.
            story += fmt("; %s killed %s with it", name,
                         deal.myKills ? plural(deal.myKills, "orc", "orcs").c_str() : "no orcs");
            if (!later)
                story += " and " + fatePhrase(a);
        } else if (!later) {
            // Armour does not kill: it tells of the one it protected.
            story += isArmour(item) ? fmt("; it protected %s, who ", name) : fmt("; %s ", name);
            story += fatePhrase(a);
        }
        story += ".";
    }
    // The largest int stands for a turn after all deals, which brings out a repair that followed
    // the last one or a piece that was never traded.
    tellRepair(0x7fffffff);

    // True if the piece was never traded or the smith was the last to buy it. If the last deal was
    // a sale and the piece is with the smith all the same, it "came back" to him.
    bool withSmith = last < 0 || l.myDeals(last).myKind == LEDGER_DEAL_BOUGHT;
    // A melted piece rests nowhere, so its story ends here and its place is not looked at.
    if (item.myMelted >= 0) {
        story += fmt(" Melted down at turn %d.", item.myMelted);
        return story;
    }
    switch (item.myPlace) {
    case LEDGER_PLACE_SMITH:
        if (l.myEnd == LEDGER_END_FLED)
            story += " It went over the pass with the smith.";
        else
            story += withSmith ? " It stayed with the smith." : " It came back to the smith.";
        break;
    case LEDGER_PLACE_FORGING: story += " It was left unfinished in the forge."; break;
    case LEDGER_PLACE_FORGED:
        story += " It was left in the forge, finished and never collected.";
        break;
    case LEDGER_PLACE_GROUND: story += " It was left lying in the village."; break;
    default:
        // With a customer it went where its owner went (told above).
        break;
    }
    return story;
}

// Clauses with a count of zero are left out, and the fate always closes the line. Three trips and
// one purchase read: "came at turn 120; went down 3 times; bought 1 item for 50 gold; retired at
// turn 2100." A negative arrival marks someone already there when the ledger began.
std::string adventurerStory(const LEDGER_ADVENTURER &a)
{
    std::string story = text(a.myName);
    if (a.myArrived >= 0)
        story += fmt(": came at turn %d", a.myArrived);
    else
        story += ": was in the valley before the chronicle began";
    if (a.myTrips)
        story +=
            fmt("; went down %s", a.myTrips == 1 ? "once" : fmt("%d times", a.myTrips).c_str());
    if (a.myBought)
        story +=
            fmt("; bought %s for %d gold", plural(a.myBought, "item", "items").c_str(), a.myPaid);
    if (a.mySold)
        story += fmt("; sold %s to the smith for %d gold",
                     plural(a.mySold, "item", "items").c_str(), a.myReceived);
    if (a.myKills)
        story += fmt("; killed %s (%d with the smith's work)",
                     plural(a.myKills, "orc", "orcs").c_str(), a.myKillsEquipped);
    return story + "; " + fatePhrase(a) + ".";
}

// Expects a ledger from endedLedger, as the end, its turn and its gold are copied unchanged. Each
// adventurer adds one to exactly one fate, so the fates sum to myCame.
CHRONICLE_FACTS
factsOf(const LEDGER &l)
{
    CHRONICLE_FACTS f;
    f.myEnd = l.myEnd;
    f.myEndTurn = l.myEndTurn;
    f.myGold = l.myEndGold;
    f.myGoldEarned = l.myGoldEarned;
    f.myCame = l.myAdventurers.entries();
    for (int i = 0; i < l.myAdventurers.entries(); i++) {
        const LEDGER_ADVENTURER &a = l.myAdventurers(i);
        f.myFates[a.myFate]++;
        // Selling to the smith is enough to be served, but the score asks for more: an adventurer
        // who sold, never bought and then retired adds to myServed and not to myRetiredCustomers.
        if (a.myBought || a.mySold)
            f.myServed++;
        if (a.myBought && a.myFate == LEDGER_FATE_RETIRED)
            f.myRetiredCustomers++;
    }
    f.myOrcsByCustomers = l.myOrcsByCustomers;
    f.myOrcsBySmith = l.myOrcsBySmith;
    f.myScore =
        chronicle_score(f.myGoldEarned, f.myRetiredCustomers, f.myOrcsByCustomers, f.myOrcsBySmith);
    return f;
}

// A victory is told by the turn of the last orc's death rather than the end turn, because it may
// be claimed later. Details the ledger lacks are dropped step by step: first the killer, then the
// turn.
std::string howItEnded(const LEDGER &l)
{
    int turn = l.myEndTurn;
    switch (l.myEnd) {
    case LEDGER_END_DIED:
        if (l.myEndCause.isstring())
            return fmt("You died at turn %d, killed by %s.", turn, text(l.myEndCause));
        return fmt("You died at turn %d.", turn);
    case LEDGER_END_FLED:
        return fmt("You fled over the pass from the invading orcs at turn %d.", turn);
    case LEDGER_END_VICTORY:
        if (l.myLastOrcTurn >= 0 && l.myLastOrcKiller.isstring())
            return fmt("Victory!  The last orc died at turn %d, killed by %s in the cave.",
                       l.myLastOrcTurn, text(l.myLastOrcKiller));
        if (l.myLastOrcTurn >= 0)
            return fmt("Victory!  The last orc died at turn %d.", l.myLastOrcTurn);
        return "Victory!  The orcs are all dead.";
    default: return fmt("The game goes on at turn %d.", turn);
    }
}

}  // namespace

// With 2500 gold earned, 3 retired customers, 40 orcs killed by customers and 5 by the smith, the
// score is 2500 + 300 + 200 + 100 = 3100.
int chronicle_score(int goldEarned, int retiredCustomers, int orcsByCustomers, int orcsBySmith)
{
    // Each count is widened before it is multiplied, so neither the products nor the sum can
    // overflow an int. The cap then keeps the result within int when it is narrowed again.
    long long score = (long long)goldEarned * SCORE_PER_GOLD +
                      (long long)retiredCustomers * SCORE_PER_RETIRED +
                      (long long)orcsByCustomers * SCORE_PER_CUSTOMER_ORC +
                      (long long)orcsBySmith * SCORE_PER_SMITH_ORC;
    return score > 2000000000 ? 2000000000 : (int)score;
}

CHRONICLE_FACTS
chronicle_facts(const MAP *world)
{
    return factsOf(endedLedger(world));
}

BUF chronicle_howItEnded(const MAP *world)
{
    BUF result;
    result.strcpy(howItEnded(endedLedger(world)).c_str());
    return result;
}

// Lines are broken by hand and not by wrap. Labels fill 15 columns, and lines without a label
// start with as many blanks, so a new label must be padded to match.
BUF chronicle_summary(const MAP *world)
{
    const LEDGER l = endedLedger(world);
    CHRONICLE_FACTS f = factsOf(l);
    std::string s = "The game is over.\n\n";
    s += howItEnded(l);
    s += "\n\n";
    s += fmt("Ended at turn: %d\n", f.myEndTurn);
    s += fmt("Gold:          %d (earned %d, spent %d)\n", f.myGold, l.myGoldEarned, l.myGoldSpent);
    s += fmt("Items:         %d forged, %d sold, %d melted,\n", l.myForgedCount, l.mySoldCount,
             l.myMeltedCount);
    s += fmt("               %d bought from adventurers,\n", l.myBoughtCount);
    s += fmt("               %d bought from the village\n", l.myVillageItems);
    s += fmt("Adventurers:   %d came, %d served\n", f.myCame, f.myServed);
    s += fmt("               %d retired, %d died below,\n", f.myFates[LEDGER_FATE_RETIRED],
             f.myFates[LEDGER_FATE_DIEDBELOW]);
    s += fmt("               %d killed in the village,\n", f.myFates[LEDGER_FATE_KILLED]);
    s += fmt("               %d fled, %d still about\n", f.myFates[LEDGER_FATE_FLED],
             f.myFates[LEDGER_FATE_ABOUT]);
    s += fmt("Orcs killed:   %d by you, %d by your customers\n", f.myOrcsBySmith,
             f.myOrcsByCustomers);
    if (l.myBeganLate)
        s += "(Counted only since this game was continued\nfrom an older save.)\n";
    s += fmt("\nScore:         %d\n", f.myScore);
    BUF result;
    result.strcpy(s.c_str());
    return result;
}

// The labels at the top are padded to 13 columns, which is also the indent passed to wrap there,
// so wrapped lines continue under the text and not under the label. The stories further down use a
// prefix of 2 and an indent of 4.
std::string chronicle_text(const MAP *world, int width)
{
    const LEDGER l = endedLedger(world);
    CHRONICLE_FACTS f = factsOf(l);
    const DIFFICULTY_DEF &type = sim_difficultydef(world->getDifficulty());
    std::string out = "THE CHRONICLE OF THE SMITH OF KORBALUND\n";
    out += "=======================================\n\n";

    if (world->knowsSeed())
        out += "Seed:        " + std::to_string(world->getSeed()) + "\n";
    else if (l.myBeganLate)
        out += wrap(width, "Seed:        ", "unknown (the game began before recordings)", 13);
    else
        out += "Seed:        unknown\n";
    out += fmt("Game type:   %s\n", type.name);
    if (l.myEnd == LEDGER_END_NONE)
        out += fmt("Played to turn %d\n", f.myEndTurn);
    else
        out += fmt("Ended at turn %d\n", f.myEndTurn);
    if (l.myBeganLate)
        out += wrap(width, "Note:        ",
                    fmt("this game was continued from an older save at turn "
                        "%d; what happened before then is not known.",
                        l.myStartTurn),
                    13);
    out += wrap(width, "Outcome:     ", howItEnded(l), 13);
    out += wrap(width, "Score:       ",
                fmt("%d (%d gold earned, %d customers retired, %d orcs "
                    "killed by customers, %d by the smith)",
                    f.myScore, f.myGoldEarned, f.myRetiredCustomers, f.myOrcsByCustomers,
                    f.myOrcsBySmith),
                13);

    section(out, "TALLY");
    tallyLine(out, "Gold at the end:", f.myGold);
    tallyLine(out, "Gold earned:", l.myGoldEarned);
    tallyLine(out, "Gold spent:", l.myGoldSpent);
    tallyLine(out, "Items forged:", l.myForgedCount);
    tallyLine(out, "Items sold:", l.mySoldCount);
    tallyLine(out, "Items bought from adventurers:", l.myBoughtCount);
    tallyLine(out, "Items bought from the village:", l.myVillageItems);
    tallyLine(out, "Items melted:", l.myMeltedCount);
    tallyLine(out, "Services bought:", l.myServices);
    tallyLine(out, "Adventurers who came:", f.myCame);
    tallyLine(out, "Adventurers served:", f.myServed);
    tallyLine(out, "Retired:", f.myFates[LEDGER_FATE_RETIRED]);
    tallyLine(out, "Died below:", f.myFates[LEDGER_FATE_DIEDBELOW]);
    tallyLine(out, "Killed in the village:", f.myFates[LEDGER_FATE_KILLED]);
    tallyLine(out, "Fled the orcs:", f.myFates[LEDGER_FATE_FLED]);
    tallyLine(out, "Still about:", f.myFates[LEDGER_FATE_ABOUT]);
    tallyLine(out, "Orcs killed by the smith:", l.myOrcsBySmith);
    tallyLine(out, "Orcs killed by customers:", l.myOrcsByCustomers);

    section(out, "THE SMITH'S GOLD");
    // A row every thousand turns up to the end, and the end.  (The ledger of an older save
    // also noted its first turn, and counted its thousands from there.)
    PTRLIST<LEDGER_SAMPLE> rows;
    for (int i = 0; i < l.myGold.entries(); i++) {
        const LEDGER_SAMPLE &s = l.myGold(i);
        // A first sample at turn 1234 is off the step and left out; one at turn 2000 fits the rows
        // and stays.
        bool first = s.myTurn == l.myStartTurn && s.myTurn % LEDGER::SAMPLE_TURNS != 0;
        if (!first && s.myTurn <= f.myEndTurn)
            rows.append(s);
    }
    // Starts from the closing gold because the "end" row is drawn to the same scale. No row may
    // exceed `most`: its bar would be longer than the chart, and the blanks that fill the rest
    // would come to a negative count.
    int most = f.myGold;
    for (int i = 0; i < rows.entries(); i++)
        most = rows(i).myGold > most ? rows(i).myGold : most;
    // A row is "  turn 123456 |" and " 1234567" around the bar.
    int chart = width - 23 < CHART_WIDTH ? width - 23 : CHART_WIDTH;
    // Width 72 leaves 49 columns, cut to 30; width 46 leaves 23. Width 30 would leave 7, so the
    // floor of 10 applies and the rows run past the width.
    chart = chart < 10 ? 10 : chart;
    auto bar = [most, chart](int gold) {
        // With `most` at 800 and a chart of 30, 200 gold gives 200 * 30 / 800 = 7 marks, rounded
        // down. The product is made in 64 bits, a `most` of zero draws empty bars instead of
        // dividing by it, and negative gold is raised to no marks below.
        int n = most > 0 ? (int)((long long)gold * chart / most) : 0;
        n = n < 0 ? 0 : n;
        return std::string(n, '#') + std::string(chart - n, ' ');
    };
    for (int i = 0; i < rows.entries(); i++)
        out += fmt("  turn %6d |%s %7d\n", rows(i).myTurn, bar(rows(i).myGold).c_str(),
                   rows(i).myGold);
    out += fmt("  end  %6d |%s %7d\n", f.myEndTurn, bar(f.myGold).c_str(), f.myGold);

    section(out, "THE SMITH'S WORK");
    for (int i = 0; i < l.myItems.entries(); i++)
        out += wrap(width, "  ", itemStory(l, i), 4);
    if (!l.myItems.entries())
        out += "  Nothing was forged, sold or bought.\n";

    section(out, "THE ADVENTURERS");
    for (int i = 0; i < l.myAdventurers.entries(); i++)
        out += wrap(width, "  ", adventurerStory(l.myAdventurers(i)), 4);
    if (!l.myAdventurers.entries())
        out += "  No adventurer came.\n";

    section(out, "THE ORCS");
    // The starting number comes from the game type, not from the ledger, so it is left out where
    // the counts below do not reach back to the start.
    if (!l.myBeganLate)
        out += fmt("  At the start:          %d orcs in the cave\n", type.startorcs);
    out += fmt("  Killed in the cave:    %d\n", l.myOrcsBelow);
    out +=
        fmt("  Killed in the village: %d (%d by the smith)\n", l.myOrcsInVillage, l.myOrcsBySmith);
    if (l.myInvasionTurn >= 0)
        out += wrap(width, "  ",
                    fmt("The invasion began at turn %d with %d orcs to kill; %d came up "
                        "the stairs into the village.",
                        l.myInvasionTurn, l.myInvasionOrcs, l.myInvasionClimbed),
                    4);
    else
        out +=
            wrap(width, "  ",
                 fmt("The orcs never invaded (they would at more than %d).", type.invasionorcs), 4);
    // A turn of zero or more means the last orc is dead, and its death is told in place of the
    // count of those left.
    if (l.myLastOrcTurn >= 0) {
        std::string last = fmt("The last orc died at turn %d", l.myLastOrcTurn);
        if (l.myLastOrcKiller.isstring())
            last += fmt(", killed by %s", text(l.myLastOrcKiller));
        out += wrap(width, "  ", last + ".", 4);
    } else {
        out += fmt("  Orcs left to kill:     %d\n", l.myEndOrcs);
    }
    return out;
}

// If the local time cannot be had, a date of zeros in the same form is returned, so file names and
// hall entries still get ten characters.
std::string chronicle_today()
{
    std::time_t now = std::time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local))
        return "0000-00-00";
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d", &local);
    return buf;
}

std::string chronicle_filename(const std::string &date, bool seedKnown, SEED seed, int n)
{
    return paths_chroniclename(date, seedKnown, seed, n);
}

// The folder has to exist before the file can be written into it. New folders are opened to the
// owner alone (0700), while the chronicle itself may be read by others (0644). `why` may be null.
bool chronicle_write(const MAP *world, const std::string &path, std::string *why)
{
    if (!fileio_mkdirs(fileio_dirname(path), 0700)) {
        if (why)
            *why = "cannot make the folder " + fileio_dirname(path);
        return false;
    }
    return fileio_writeatomic(path.c_str(), chronicle_text(world), why, 0644);
}

// The date is taken once, so a search that runs past midnight keeps to one day's names. Names
// already in use are passed over, but a failed write ends the search at once with its reason. An
// empty result means nothing was kept.
std::string chronicle_writenew(const MAP *world, std::string *why)
{
    std::string date = chronicle_today();
    // One file per game: the first name of the day not yet taken.
    for (int n = 1; n < 10000; n++) {
        std::string path =
            paths_userfile(chronicle_filename(date, world->knowsSeed(), world->getSeed(), n));
        if (fileio_exists(path.c_str()))
            continue;
        if (!chronicle_write(world, path, why))
            return std::string();
        return path;
    }
    if (why)
        *why = "too many chronicles today";
    return std::string();
}

namespace
{

// The hall stores the bare name, and chronicle_keep turns it back into a path with paths_userfile.
// A path without a slash is already bare.
std::string baseName(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

HALL_ENTRY
chronicle_hallEntry(const MAP *world, const std::string &chronicle)
{
    CHRONICLE_FACTS f = chronicle_facts(world);
    HALL_ENTRY e;
    e.myScore = f.myScore;
    e.myGoldEarned = f.myGoldEarned;
    e.myGold = f.myGold;
    e.myRetired = f.myRetiredCustomers;
    e.myOrcsByThem = f.myOrcsByCustomers;
    e.myOrcsBySmith = f.myOrcsBySmith;
    e.myStart = world->getLedger().myStartTurn;
    e.myTurns = f.myEndTurn;
    e.myType = world->getDifficulty();
    // Only an ended game is entered: one still going counts as the smith's victory.
    e.myEnd = f.myEnd == LEDGER_END_NONE ? LEDGER_END_VICTORY : f.myEnd;
    // A game continued from a save older than seeds began from no seed it can be played from.
    e.myHasSeed = world->knowsSeed();
    // The zero is a filler for an unknown seed, so myHasSeed has to be read before mySeed.
    e.mySeed = e.myHasSeed ? world->getSeed() : 0;
    e.myDate = chronicle_today();
    e.myChronicle = chronicle;
    return e;
}

CHRONICLE_KEPT
chronicle_keep(const MAP *world, const std::string &hallPath)
{
    CHRONICLE_KEPT kept;
    HALL hall;
    // The result is held until after the chronicle is written: a hall that cannot be read costs
    // the game its entry, not its chronicle.
    bool hallReadable = hall_load(hallPath, hall, &kept.myHallAside);
    // The file name is not known until the chronicle is written, so the entry starts with "-" for
    // none and is looked up in that form.
    HALL_ENTRY entry = chronicle_hallEntry(world, "-");
    int held = hall.find(entry);
    if (held >= 0) {
        // The hall may name a file that has since been removed, so the path is reported only if
        // the file is there. The entry still takes over the name the hall holds, whatever it is,
        // instead of "-".
        const std::string name = hall.entry(held).myChronicle;
        std::string path = name == "-" ? std::string() : paths_userfile(name);
        if (!path.empty() && fileio_exists(path.c_str()))
            kept.myChronicle = path;
        else
            kept.myChronicleWhy = "the hall of smiths holds this game without it";
        entry.myChronicle = name;
    } else {
        // On disk first, the chronicle before the hall that names it.
        kept.myChronicle = chronicle_writenew(world, &kept.myChronicleWhy);
        // A chronicle that could not be written does not stop the entry, which goes into the hall
        // still marked "-".
        if (kept.myChronicle.empty())
            std::fprintf(stderr, "Could not write the chronicle of this game (%s).\n",
                         kept.myChronicleWhy.c_str());
        else
            entry.myChronicle = baseName(kept.myChronicle);
    }
    if (!hallReadable) {
        // Saving now would write over the damaged file that is still in its place, so the hall is
        // left alone.
        kept.myHallWhy = "the damaged hall could not be moved aside";
    } else {
        kept.myPlace = hall.add(entry);
        kept.myEntered = hall_save(hallPath, hall, &kept.myHallWhy);
    }
    // Covers both the hall that was not touched and the save that failed. The place from hall.add
    // is withdrawn, because it was never stored.
    if (!kept.myEntered) {
        kept.myPlace = -1;
        std::fprintf(stderr, "Could not write the hall of smiths (%s).\n", kept.myHallWhy.c_str());
    }
    return kept;
}
