// The message log and the sentence formatter, headless: a small world with the avatar and an
// adventurer, and a log panel that is never drawn.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <libtcod.hpp>

#include "creatures/item.h"
#include "creatures/mob.h"
#include "tests/helpers/recorders.h"
#include "tests/world_fixture.h"
#include "ui/gfxengine.h"
#include "ui/msg.h"
#include "ui/panel.h"

namespace
{

// Fixture that routes the msg_ functions into a ten-row, forty-column panel it owns. Each test
// gets fresh creatures, but the registered panel and glbBlankNewTurn are globals, so the
// constructor and destructor have to set and undo them.
class MsgLog : public ::testing::Test
{
protected:
    MsgLog()
        : myLog(40, 10, false), myAvatar(MOB::create(MOBTYPE_YOU)),
          myWorld("<....\n.....\n", myAvatar)
    {
        msg_registerpanel(&myLog);
        // A flag left set by an earlier test would make the first msg_newturn reuse a prompt that
        // this panel does not have.
        glbBlankNewTurn = false;
        myAdventurer = MOB::create(MOBTYPE_ADVENTURER);
        myAdventurer->setPos(myWorld.pos(0, 3, 1));
    }
    // The destructor body runs before the members are destroyed, so the log lets go of the panel
    // while it still exists.
    ~MsgLog() override { msg_registerpanel(nullptr); }

    // Covers the common case of creatures on both sides; the nulls are the item and plain-name
    // slots for subject and object. The text is copied into the returned string before the
    // temporary buffer goes.
    std::string build(const char *msg, MOB *s, MOB *o = nullptr, const char *verb = nullptr)
    {
        return msg_build(msg, s, nullptr, nullptr, verb, o, nullptr, nullptr).buffer();
    }

    PANEL myLog;
    // Must stay above myWorld: members are initialised in declaration order, and the world's
    // constructor takes this pointer.
    MOB *myAvatar;
    TESTWORLD myWorld;
    MOB *myAdventurer;
};

}  // namespace

TEST_F(MsgLog, TurnPromptsAndReports)
{
    msg_newturn();
    msg_newturn();
    EXPECT_STREQ(myLog.getLine(0).c_str(), "> ") << "two turns without a report share one prompt";
    msg_report("Who goes there?");
    // "Me" has no closing punctuation and gets no padding, while the question before it is
    // followed by two spaces.
    msg_report("Me");
    EXPECT_STREQ(myLog.getLine(0).c_str(), "> Who goes there?  Me");
    msg_newturn();
    EXPECT_STREQ(myLog.getLine(1).c_str(), "> ");
    msg_quote("\"Hail!\"");
    EXPECT_STREQ(myLog.getLine(2).c_str(), " \"Hail!\"  ");
    msg_newturn();
    EXPECT_STREQ(myLog.getLine(3).c_str(), "> ");
    EXPECT_EQ(msg_gethistoryline(), 3);
}

TEST_F(MsgLog, ScrollingToHistoryStartsAFreshPrompt)
{
    // Six turns on four rows push the oldest lines into the history, so line numbers and screen
    // rows differ until the log is scrolled back.
    PANEL log(40, 4, true);
    msg_registerpanel(&log);
    for (int i = 0; i < 6; i++) {
        msg_newturn();
        msg_report(("turn " + std::to_string(i) + ".").c_str());
    }
    EXPECT_EQ(msg_gethistoryline(), 5);
    msg_scrolltohistory(3);
    EXPECT_STREQ(log.getLine(3).c_str(), "> ");
    EXPECT_STREQ(log.getLine(2).c_str(), "> turn 2.  ");
    EXPECT_TRUE(glbBlankNewTurn);
    msg_newturn();
    EXPECT_EQ(msg_gethistoryline(), 3) << "the fresh prompt is reused";
    msg_clearhistory();
    EXPECT_EQ(log.numHistoryLines(), 0);
    // The local panel is about to be destroyed, so the fixture's panel has to take over before the
    // test returns.
    msg_registerpanel(&myLog);
}

TEST_F(MsgLog, SubjectDecidesNamesAndVerbs)
{
    struct CASE
    {
        const char *msg;
        bool avatarSubject;
        bool objectIsOther;  // else no object
        const char *expected;
    };
    // The verb in angle brackets follows the subject: "kill" stays with "You" and becomes "kills"
    // with "An adventurer". Finished sentences gain two spaces, while text already ending in a
    // space gains none. Doubled percent and "%<" give the literal character; the unknown "%q" and
    // a lone final percent give nothing.
    const CASE cases[] = {
        {"%S <be> blinded!", true, false, "You are blinded!  "},
        {"%S <be> blinded!", false, false, "An adventurer is blinded!  "},
        {"%S <kill> %O!", true, true, "You kill an adventurer!  "},
        {"%S <kill> %O!", false, true, "An adventurer kills you!  "},
        {"%r muscles slow.", true, false, "Your muscles slow.  "},
        {"%r muscles slow.", false, false, "Its muscles slow.  "},
        {"%S <cool> down.", false, false, "An adventurer cools down.  "},
        {"%S <pick> up %o.", false, true, "An adventurer picks up you.  "},
        {"keep 100%% sure%< %q", true, false, "Keep 100% sure< "},
        {"trailing %", true, false, "Trailing "},
    };
    for (const CASE &c : cases) {
        MOB *s = c.avatarSubject ? myAvatar : myAdventurer;
        // The object is the other creature of the pair, since passing the same one twice changes
        // the wording to a reflexive.
        MOB *o = c.objectIsOther ? (c.avatarSubject ? myAdventurer : myAvatar) : nullptr;
        EXPECT_EQ(build(c.msg, s, o), c.expected) << c.msg;
    }
}

// The formatter notices that subject and object are the same creature and replaces the name with a
// pronoun, "yourself" for the avatar and "itself" for the adventurer, for both %O and %o.
TEST_F(MsgLog, SameCreatureAsObjectIsReflexive)
{
    EXPECT_EQ(build("%S <kill> %O!", myAdventurer, myAdventurer), "An adventurer kills itself!  ");
    EXPECT_EQ(build("%S <kill> %O!", myAvatar, myAvatar), "You kill yourself!  ");
    EXPECT_EQ(build("%S <hit> %o.", myAvatar, myAvatar), "You hit yourself.  ");
}

TEST_F(MsgLog, NamesItemsAndVerbParticipant)
{
    // A plain name as subject takes no article and counts as plural, hence "Arrows hit" and not
    // "hits".
    EXPECT_EQ(std::string(msg_build("%S <hit> %O.", nullptr, nullptr, "arrows", nullptr, myAvatar,
                                    nullptr, nullptr)
                              .buffer()),
              "Arrows hit you.  ");
    // With no creature, item or name at all the formatter still yields a sentence, using "no tea"
    // as a singular noun.
    EXPECT_EQ(std::string(msg_build("%S <be> here.", nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr)
                              .buffer()),
              "A no tea is here.  ");
    // %v takes its verb from the argument instead of the template but conjugates it the same way:
    // "slash" after "You", "slashes" after "An adventurer".
    EXPECT_EQ(build("%S %v %O.", myAvatar, myAdventurer, "slash"), "You slash an adventurer.  ");
    EXPECT_EQ(build("%S %v %O.", myAdventurer, myAvatar, "slash"), "An adventurer slashes you.  ");
    EXPECT_EQ(msg_getPerson(nullptr, nullptr, "arrows"), VERB_THEY);
    // A writable array lets the test change the text after the call; a buffer that merely pointed
    // at it would then read "Xrrows".
    char plain[] = "arrows";
    BUF kept = msg_buildFullName(nullptr, nullptr, plain, false);
    plain[0] = 'X';
    EXPECT_STREQ(kept.buffer(), "arrows") << "the name is the caller's no longer";
    EXPECT_EQ(msg_getPerson(nullptr, nullptr, nullptr), VERB_IT);

    ITEM *sword = ITEM::create(ITEM_SWORD);
    // The expected sentences are built from the name the item reports, so the test does not depend
    // on how a new sword is called.
    std::string name = sword->getName().buffer();
    std::string sentence =
        msg_build("%S <fall>.", nullptr, sword, nullptr, nullptr, nullptr, nullptr, nullptr)
            .buffer();
    EXPECT_NE(sentence.find(name + " falls."), std::string::npos) << sentence;
    // An item acting on itself becomes reflexive too. The article is joined directly to the name
    // here, so it has to bring its own trailing space.
    EXPECT_EQ(std::string(msg_build("%S <fix> %O.", nullptr, sword, nullptr, nullptr, nullptr,
                                    sword, nullptr)
                              .buffer()),
              std::string(gram_capitalize(gram_getarticle(name.c_str())).buffer()) + name +
                  " fixes itself.  ");
    // The sword was never handed to a creature or the map, so the test still owns it.
    delete sword;
}

TEST_F(MsgLog, FormatReportsIntoTheLog)
{
    msg_newturn();
    msg_format("%S <kill> %O!", myAvatar, myAdventurer);
    msg_format("%S <flee> the valley!", myAdventurer);
    // "An" ends at column 29, and a space plus "adventurer" would bring the line to exactly 40. A
    // word that would fill the last column wraps, and the blank before it is dropped.
    EXPECT_STREQ(myLog.getLine(0).c_str(), "> You kill an adventurer!  An");
    EXPECT_STREQ(myLog.getLine(1).c_str(), "adventurer flees the valley!  ");
    // A report clears the flag, which is what makes the next msg_newturn start a new line.
    EXPECT_FALSE(glbBlankNewTurn);
}

// Registering the log's panel makes the log the sink of every report; a recorder registered
// later takes the reports over until it goes.
TEST_F(MsgLog, TheLogTakesReportsOnceItsPanelIsRegistered)
{
    {
        // The inner block ends the recorder's life, and its end gives the reports back to the log.
        REPORT_RECORDER recorder;
        msg_report("Heard by the recorder.");
        EXPECT_EQ(recorder.reports(), std::vector<std::string>{"Heard by the recorder."});
    }
    msg_report("Back in the log.");
    EXPECT_STREQ(myLog.getLine(0).c_str(), "Back in the log.  ");
    // Without a panel a report is dropped, not kept for later: after registering again, only the
    // sentence that follows appears.
    msg_registerpanel(nullptr);
    msg_report("Nobody reads this.");
    msg_registerpanel(&myLog);
    msg_report("Read again.");
    EXPECT_STREQ(myLog.getLine(0).c_str(), "Back in the log.  Read again.  ");
}

// EXPECT_DEATH runs the statement in a child process and matches its error output against a
// regular expression, so the asterisk of the asserted condition is escaped.
TEST_F(MsgLog, BrokenTemplatesStopTheGame)
{
    EXPECT_DEATH(build("%S <kill %O", myAvatar, myAdventurer), "\\*msg == '>'");
    // The helper passes a null verb by default, which a template with %v does not accept.
    EXPECT_DEATH(build("%S %v.", myAvatar), "verb");
}

// The engine reports while the interface thread does too: every sentence stays whole.
TEST_F(MsgLog, SentencesFromTwoThreadsNeverInterleave)
{
    // Large enough that 300 sentences neither wrap nor scroll away, since only the visible rows
    // are read back below.
    PANEL log(200, 400, false);
    msg_registerpanel(&log);
    // Each sentence its own, so that no turn repeats the one before and is folded into it.
    auto writer = [this](MOB *who) {
        for (int i = 0; i < 150; i++) {
            msg_newturn();
            msg_format(("%S <be> fine " + std::to_string(i) + ".").c_str(), who);
        }
    };
    // The same writer runs on a second thread and on this one, each with its own subject, so a
    // torn sentence can be told from a whole one.
    std::thread engine(writer, myAdventurer);
    writer(myAvatar);
    engine.join();
    std::string all;
    for (int r = 0; r < 400; r++)
        all += log.getLine(r);
    // Erases each occurrence and returns how many there were, so that anything torn is left over
    // in the text. The piece must not be empty, or the loop would never end.
    auto removeAll = [&all](const std::string &piece) {
        int n = 0;
        for (size_t at = all.find(piece); at != std::string::npos; at = all.find(piece)) {
            all.erase(at, piece.size());
            n++;
        }
        return n;
    };
    for (int i = 0; i < 150; i++) {
        // Exactly one means neither lost nor doubled. The full stop keeps "fine 1." from matching
        // inside "fine 10.".
        EXPECT_EQ(removeAll("An adventurer is fine " + std::to_string(i) + ".  "), 1);
        EXPECT_EQ(removeAll("You are fine " + std::to_string(i) + ".  "), 1);
    }
    // How many prompts there are depends on how the threads take turns, so they are removed
    // without checking the count.
    removeAll("> ");
    EXPECT_EQ(all, "") << "only whole sentences and prompts";
    msg_registerpanel(&myLog);
}

// A long report from the engine thread pauses without the engine ever waiting for a key: the
// interface thread takes the key and lets the rest out.
TEST_F(MsgLog, EnginePauseIsResumedOnTheInterfaceThread)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    TCODConsole::initRoot(80, 50, "Korbalund", false);
#pragma GCC diagnostic pop
    // A clock of the test's own, so that a poll that finds no key returns at once.
    gfx_setClock([] { return 0; });
    // A key left over from earlier would answer the pause before the test has looked at it.
    gfx_clearKeyBuf();
    // From here on this thread is the interface thread, so a report made on any other thread may
    // not wait for a key.
    gfx_claimInterfaceThread();
    msg_resumeAfterMore();
    EXPECT_FALSE(msg_isMorePending()) << "nothing waits: no key is needed";

    std::string text;
    for (int i = 0; i < 12; i++)
        text += "row" + std::to_string(i) + "\n";
    // Twelve rows do not fit the ten-row panel, so the report pauses midway. The rest of the text
    // and the following new turn are held back, and the thread still ends; if it waited for a key,
    // the join would hang.
    std::thread engine([&] {
        msg_newturn();
        msg_report(text.c_str());
        msg_newturn();
    });
    engine.join();
    ASSERT_TRUE(msg_isMorePending());
    EXPECT_STREQ(myLog.getLine(8).c_str(), "-- MORE --");

    SDL_Event down;
    // Clears the whole event so that the fields not set below, such as the modifiers, are zero.
    std::memset(&down, 0, sizeof(down));
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_ESCAPE;
    down.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&down);
    msg_resumeAfterMore();
    EXPECT_FALSE(msg_isMorePending());
    EXPECT_EQ(gfx_getKey(false), 0) << "the pause took the key";
    // Twelve rows and the new prompt make 13 lines on ten rows, so three scroll off and row n
    // stands on line n - 3: row7 on 4, row11 on 8.
    EXPECT_STREQ(myLog.getLine(4).c_str(), "row7") << "the pause is gone once it is let go";
    EXPECT_STREQ(myLog.getLine(8).c_str(), "row11");
    EXPECT_STREQ(myLog.getLine(9).c_str(), "> ");
    // The claim and the clock are global and would otherwise carry over into later tests.
    gfx_releaseInterfaceThread();
    gfx_setClock(nullptr);
}

// ---------------------------------------------------------------- repeats, games, history

namespace
{

// The whole log as lines, the history first.
std::vector<std::string> allLines(const PANEL &log)
{
    std::vector<std::string> lines;
    for (int i = 0; i < log.numHistoryLines(); i++)
        lines.push_back(log.getHistory(i));
    // Stops at the cursor's row, so the open prompt is the last entry and unused rows below it are
    // left out.
    for (int r = 0; r <= log.getCursorRow(); r++)
        lines.push_back(log.getLine(r));
    return lines;
}

std::string withoutBlanks(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

// How often the text stands in the lines, blanks ignored (a sentence may wrap).
int countOf(const std::vector<std::string> &lines, const std::string &text)
{
    // Joining the lines without blanks undoes wrapping: a sentence split after "cart" reads the
    // same as an unsplit one. A match may therefore also run across two lines.
    std::string all, want = withoutBlanks(text);
    for (const std::string &line : lines)
        all += withoutBlanks(line);
    int n = 0;
    for (size_t at = all.find(want); at != std::string::npos; at = all.find(want, at + 1))
        n++;
    return n;
}

}  // namespace

TEST_F(MsgLog, ATurnThatRepeatsTheLastIsFoldedIntoItWithACount)
{
    PANEL log(40, 4, true);
    msg_registerpanel(&log);
    msg_newturn();
    // A turn is compared with the one before when the next turn starts, so each report is followed
    // by msg_newturn. Nine equal turns end as one line with "(x9)".
    for (int i = 0; i < 9; i++) {
        msg_report("You are blocked by a wall.");
        msg_newturn();
    }
    EXPECT_STREQ(log.getLine(0).c_str(), "> You are blocked by a wall. (x9)  ");
    EXPECT_STREQ(log.getLine(1).c_str(), "> ");
    EXPECT_EQ(log.numHistoryLines(), 0);

    // Another message ends the run; the same message after it starts a count of its own.
    msg_report("You see a door.");
    msg_newturn();
    msg_report("You are blocked by a wall.");
    msg_newturn();
    msg_report("You are blocked by a wall.");
    msg_newturn();
    EXPECT_STREQ(log.getLine(1).c_str(), "> You see a door.  ");
    // The count is 2, not 11: the door in between ended the first run, and only neighbouring turns
    // are folded.
    EXPECT_STREQ(log.getLine(2).c_str(), "> You are blocked by a wall. (x2)  ");
    EXPECT_STREQ(log.getLine(3).c_str(), "> ");

    // A turn of several sentences folds whole; one that differs in a word does not.
    msg_report("You hit the orc.");
    msg_report("The orc misses you.");
    msg_newturn();
    msg_report("You hit the orc.");
    msg_report("The orc misses you.");
    msg_newturn();
    msg_report("You hit the orc.");
    msg_report("The orc hits you.");
    msg_newturn();
    // By now lines have scrolled off the four rows, so the checks search the history and the
    // screen together.
    std::vector<std::string> lines = allLines(log);
    EXPECT_EQ(countOf(lines, "You hit the orc.  The orc misses you. (x2)"), 1);
    EXPECT_EQ(countOf(lines, "The orc hits you."), 1);
    EXPECT_EQ(countOf(lines, "You see a door."), 1) << "the history keeps the folded log";
    msg_registerpanel(&myLog);
}

// A repeat long enough to have scrolled the first telling into the history still folds into
// it: the line comes back from the history with its count.
TEST_F(MsgLog, ARepeatFoldsIntoALineThatScrolledIntoTheHistory)
{
    PANEL log(40, 3, true);
    msg_registerpanel(&log);
    // With its prompt the sentence has 67 characters and takes two rows. Two tellings need four,
    // more than the panel's three, so the first has begun to scroll away before it can be folded.
    const char *longer = "The merchant's cart is loaded with ingots from the lowland mines.";
    msg_newturn();
    msg_report("First.");
    msg_newturn();
    for (int i = 0; i < 3; i++) {
        msg_report(longer);
        msg_newturn();
    }
    std::vector<std::string> lines = allLines(log);
    EXPECT_EQ(countOf(lines, "> The merchant's cart"), 1);
    EXPECT_EQ(countOf(lines, "mines. (x3)"), 1);
    EXPECT_EQ(countOf(lines, "First."), 1);
    EXPECT_EQ(lines.back(), "> ");
    msg_registerpanel(&myLog);
}

// Anything written into the log past the reports (a quote, a question) is never folded away.
TEST_F(MsgLog, WritingPastTheReportsStopsTheFold)
{
    PANEL log(40, 6, true);
    msg_registerpanel(&log);
    msg_newturn();
    msg_report("You search.");
    msg_newturn();
    // Goes straight to the panel, past msg_report. Folding the next turn into the earlier one
    // would remove this text as well.
    log.appendText("typed");
    msg_report("You search.");
    msg_newturn();
    EXPECT_EQ(countOf(allLines(log), "You search."), 2);

    msg_report("Hello.");
    msg_newturn();
    // The quote stands between two equal turns, so both greetings have to remain.
    msg_quote("\"Hail!\"");
    msg_newturn();
    msg_report("Hello.");
    msg_newturn();
    EXPECT_EQ(countOf(allLines(log), "Hello."), 2);
    msg_registerpanel(&myLog);
}

TEST_F(MsgLog, ANewGameStartsAnEmptyLogWithTheOldOneBehindADivider)
{
    PANEL log(40, 4, true);
    msg_registerpanel(&log);

    // The first game of a run has no game before it to divide from.
    msg_newgame(nullptr, false);
    EXPECT_EQ(log.numHistoryLines(), 0);
    EXPECT_STREQ(log.getLine(0).c_str(), "> ");
    // -1 stands for no divider in the log.
    EXPECT_EQ(msg_gamestartline(), -1);

    for (int i = 0; i < 6; i++) {
        msg_report(("Old turn " + std::to_string(i) + ".").c_str());
        msg_newturn();
    }
    msg_newgame(nullptr, false);
    EXPECT_STREQ(log.getLine(0).c_str(), "> ");
    EXPECT_EQ(log.getCursorRow(), 0);
    std::vector<std::string> history = allLines(log);
    // The turns take entries 0 to 5, the divider 6 and the prompt 7.
    ASSERT_EQ(history.size(), 8u) << "six turns and the divider, the fresh prompt";
    EXPECT_EQ(history[5], "> Old turn 5.  ");
    EXPECT_EQ(history[6], "--- New game ---");
    EXPECT_EQ(msg_gamestartline(), 6);

    // Nothing told yet: the engine's divider, naming the game, replaces the first one.
    MAP *world = myWorld.map();
    // The divider names the seed only while myHasSeed is set; clearing it further down leaves just
    // the game type.
    world->mySeedState.myHasSeed = true;
    world->mySeedState.mySeed = 7;
    msg_newgame(world, false);
    history = allLines(log);
    // Still eight entries: the divider was rewritten in place because no turn had been told since.
    ASSERT_EQ(history.size(), 8u);
    EXPECT_EQ(history[6], "--- New game: Normal, seed 7 ---");
    EXPECT_EQ(msg_gamestartline(), 6);

    // Once something has been told, the next new game adds a divider of its own instead of
    // replacing the last.
    msg_report("New turn.");
    msg_newturn();
    world->mySeedState.myHasSeed = false;
    msg_newgame(world, true);
    history = allLines(log);
    EXPECT_EQ(history[history.size() - 2], "--- Saved game: Normal ---");
    EXPECT_EQ(countOf(history, "> New turn."), 1);
    msg_registerpanel(&myLog);
}

TEST_F(MsgLog, TheHistoryKeepsTheNewestTwoThousandLines)
{
    PANEL log(40, 10, true);
    msg_registerpanel(&log);
    for (int i = 0; i < 2500; i++) {
        msg_report(("Turn " + std::to_string(i) + ".").c_str());
        msg_newturn();
    }
    std::vector<std::string> lines = allLines(log);
    EXPECT_LE((int)lines.size(), MSG_HISTORYLINES);
    // The lower bound leaves ten lines of slack, as many as the panel has rows.
    EXPECT_GE((int)lines.size(), MSG_HISTORYLINES - 10);
    EXPECT_EQ(lines[lines.size() - 2], "> Turn 2499.  ");
    EXPECT_EQ(countOf(lines, "Turn 0."), 0);
    EXPECT_EQ(msg_gethistoryline(), 2500) << "lines keep their numbers";
    msg_registerpanel(&myLog);
}

TEST_F(MsgLog, TheLastMessagesOfAGameAreKeptAtItsEnd)
{
    msg_newgame(nullptr, false);
    const char *said[] = {"One.",
                          "Two.",
                          "You are blocked by a wall.",
                          "You are blocked by a wall.",
                          "You are blocked by a wall.",
                          "Three.",
                          "Four.",
                          "Five."};
    for (const char *text : said) {
        msg_report(text);
        msg_newturn();
    }
    // Eight reports fold to six entries, and asking for five leaves out "One.". The entries carry
    // no prompt and no padding, but keep the repeat count.
    std::vector<std::string> expected = {"Two.", "You are blocked by a wall. (x3)", "Three.",
                                         "Four.", "Five."};
    EXPECT_EQ(msg_recent(5), expected);
    // Freezes what msg_recent returns until the next new game, which then starts with nothing.
    msg_markend();
    msg_report("An orc kills the farmer.");
    EXPECT_EQ(msg_recent(5), expected) << "what follows the end is not the game's";
    msg_newgame(nullptr, false);
    EXPECT_TRUE(msg_recent(5).empty());
}
