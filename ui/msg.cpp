#include "ui/msg.h"

#include <cstring>
#include <deque>

#include "support/grammar.h"
#include "ui/gfxengine.h"
#include "ui/panel.h"

PANEL *glbPanel = nullptr;
LOCK &glbMsgLock = *new LOCK;
bool glbBlankNewTurn = false;

namespace
{

// How many of the last messages the log keeps for the end of a game.
const int RECENT_KEPT = 16;

std::string withoutBlanks(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

// A turn's text told `count` times: once as it was, else with the count after its last
// sentence ("You are blocked by a wall. (x9)").
std::string countedText(const std::string &text, int count)
{
    if (count <= 1)
        return text;
    size_t end = text.find_last_not_of(' ');
    std::string counted = text.substr(0, end == std::string::npos ? 0 : end + 1);
    counted += " (x" + std::to_string(count) + ")";
    if (end + 1 < text.size())
        counted += "  ";
    return counted;
}

// A place in the log: a line numbered in the whole log, and a column.
struct SPOT
{
    int myLine = 0;
    int myCol = 0;
};

// The log as the sink of every report.  A turn that tells exactly what the turn before told is
// folded into it: the earlier line gains a count and the repeat goes.  Everything below is
// guarded by glbMsgLock.
class LOGSINK : public REPORTSINK
{
public:
    void newTurn() override
    {
        glbMsgLock.lock();
        if (glbPanel && !glbBlankNewTurn) {
            if (!foldIntoLast()) {
                myLast = myTurn;
                myLastCount = 1;
                myLastStart = myTurnStart;
                myLastKnown = myTurnKnown && !myTurn.empty();
            }
            glbPanel->newLineIfStarted();
            writePrompt();
        }
        glbMsgLock.unlock();
    }

    void report(const char *text) override
    {
        if (!text)
            return;
        glbMsgLock.lock();
        if (glbPanel) {
            std::string written = text;
            size_t len = written.size();
            if (len && gram_isendsentence(text[len - 1]))
                written += "  ";
            glbPanel->appendText(written.c_str());
            myTurn += written;
            glbBlankNewTurn = false;
            myGameWrote = true;
            myDividerLast = false;
            remember(text);
        }
        glbMsgLock.unlock();
    }

    void newGame(const char *divider) override
    {
        glbMsgLock.lock();
        if (glbPanel) {
            if (!myGameWrote && myDividerLast) {
                // Nothing was told since the last divider: it names this game instead.
                glbPanel->setLastHistoryLine(divider);
            } else {
                // The rows written so far, but for a bare prompt left at the end.
                int rows = glbPanel->getCursorRow();
                std::string last = glbPanel->getLine(rows);
                size_t used = last.find_last_not_of(' ');
                if (used != std::string::npos && last.substr(0, used + 1) != ">")
                    rows++;
                bool earlier = glbPanel->numHistoryLines() > 0 || rows > 0;
                glbPanel->moveRowsToHistory(rows);
                if (earlier) {
                    glbPanel->addHistoryLine(divider);
                    myDividerLine = glbPanel->getHistoryLine() - 1;
                }
                myDividerLast = earlier;
            }
            glbPanel->clear();
            writePrompt();
            myLastKnown = false;
            myGameWrote = false;
            myRecent.clear();
            myEndWords.clear();
            myEnded = false;
        }
        glbMsgLock.unlock();
    }

    // Text written into the log past the sink (a quote, a typed answer): the turn it is in is
    // never folded.
    void breakTurn() { myTurnKnown = false; }

    // The log was brought back to an earlier line with a fresh prompt there.
    void promptAt(SPOT spot)
    {
        myTurn.clear();
        myTurnStart = spot;
        myTurnKnown = true;
        myLastKnown = false;
    }

    std::vector<std::string> recent(int n) const
    {
        const std::deque<std::pair<std::string, int>> &from = myEnded ? myEndWords : myRecent;
        std::vector<std::string> lines;
        size_t first = from.size() > (size_t)n ? from.size() - n : 0;
        for (size_t i = first; i < from.size(); i++)
            lines.push_back(countedText(from[i].first, from[i].second));
        return lines;
    }

    int dividerLine() const { return myDividerLine; }

    // A panel of its own: nothing written before counts.
    void forget()
    {
        myTurn.clear();
        myTurnKnown = false;
        myLastKnown = false;
        myGameWrote = false;
        myDividerLast = false;
        myDividerLine = -1;
        myRecent.clear();
        myEndWords.clear();
        myEnded = false;
    }

    void markEnd()
    {
        myEndWords = myRecent;
        myEnded = true;
    }

private:
    void writePrompt()
    {
        glbBlankNewTurn = true;
        myTurnStart.myLine = glbPanel->getHistoryLine();
        myTurnStart.myCol = glbPanel->getCursorCol();
        // Behind a pause the prompt is held back: where it lands is not known.
        myTurnKnown = !glbPanel->isMorePending();
        glbPanel->appendText("> ");
        myTurn.clear();
    }

    // The turn just told repeats the one before: the log goes back to the earlier turn's prompt
    // and tells it again with its count.  Only when the log still reads just those two turns
    // there; anything else written into it meanwhile leaves both as they are.
    bool foldIntoLast()
    {
        if (!myTurnKnown || !myLastKnown || myTurn != myLast)
            return false;
        std::string told = "> " + countedText(myLast, myLastCount) + "> " + myTurn;
        std::string written = glbPanel->textSince(myLastStart.myLine, myLastStart.myCol);
        if (withoutBlanks(written) != withoutBlanks(told))
            return false;
        if (!glbPanel->truncateAt(myLastStart.myLine, myLastStart.myCol))
            return false;
        myLastCount++;
        glbPanel->appendText(("> " + countedText(myLast, myLastCount)).c_str());
        return true;
    }

    void remember(const char *text)
    {
        std::string said = text;
        size_t end = said.find_last_not_of(' ');
        said.resize(end == std::string::npos ? 0 : end + 1);
        if (said.empty())
            return;
        if (!myRecent.empty() && myRecent.back().first == said) {
            myRecent.back().second++;
            return;
        }
        myRecent.push_back({said, 1});
        if (myRecent.size() > (size_t)RECENT_KEPT)
            myRecent.pop_front();
    }

    std::string myTurn;  // what the turn under way told, as written
    SPOT myTurnStart;    // where its prompt begins
    bool myTurnKnown = false;
    std::string myLast;  // what the turn before told, as first written
    int myLastCount = 1;
    SPOT myLastStart;
    bool myLastKnown = false;
    bool myGameWrote = false;    // anything told since the game began
    bool myDividerLast = false;  // the history's last line is this game's divider
    int myDividerLine = -1;      // that line's number in the whole log
    std::deque<std::pair<std::string, int>> myRecent;
    std::deque<std::pair<std::string, int>> myEndWords;
    bool myEnded = false;
};

// Never destroyed, like glbMsgLock: a report may come from the engine thread during the exit.
LOGSINK &theLog = *new LOGSINK;

}  // namespace

void msg_registerpanel(PANEL *panel)
{
    glbMsgLock.lock();
    glbPanel = panel;
    theLog.forget();
    if (panel)
        panel->setHistoryLimit(MSG_HISTORYLINES - panel->getHeight());
    glbMsgLock.unlock();
    msg_registersink(&theLog);
}

void msg_quote(const char *text)
{
    glbMsgLock.lock();
    if (glbPanel) {
        theLog.breakTurn();
        glbPanel->setIndent(1);
        glbPanel->newLine();
        theLog.report(text);
        glbPanel->setIndent(0);
    }
    glbMsgLock.unlock();
}

void msg_getString(const char *prompt, char *buf, int maxlen)
{
    if (!glbPanel)
        return;
    // The prompt goes after whatever a pause still holds back.
    msg_resumeAfterMore();
    glbMsgLock.lock();
    theLog.breakTurn();
    glbMsgLock.unlock();
    glbPanel->getString(prompt, buf, maxlen);
}

void msg_scrolltohistory(int n)
{
    glbMsgLock.lock();
    if (glbPanel) {
        glbPanel->scrollToHistoryLine(n);
        glbPanel->setCurrentLine("> ");
        glbBlankNewTurn = true;
        SPOT here;
        here.myLine = glbPanel->getHistoryLine();
        theLog.promptAt(here);
    }
    glbMsgLock.unlock();
}

void msg_clearhistory()
{
    glbMsgLock.lock();
    if (glbPanel)
        glbPanel->clearHistory();
    glbMsgLock.unlock();
}

int msg_gethistoryline()
{
    glbMsgLock.lock();
    // The number counts rows already scrolled into the history, so it can be kept and later given
    // to msg_scrolltohistory. Without a panel it is 0.
    int line = glbPanel ? glbPanel->getHistoryLine() : 0;
    glbMsgLock.unlock();
    return line;
}

std::vector<std::string> msg_recent(int n)
{
    glbMsgLock.lock();
    std::vector<std::string> lines = theLog.recent(n);
    glbMsgLock.unlock();
    return lines;
}

void msg_markend()
{
    glbMsgLock.lock();
    theLog.markEnd();
    glbMsgLock.unlock();
}

int msg_gamestartline()
{
    glbMsgLock.lock();
    int line = theLog.dividerLine();
    glbMsgLock.unlock();
    return line;
}

void msg_update()
{
    if (glbPanel)
        glbPanel->redraw();
}

bool msg_isMorePending()
{
    glbMsgLock.lock();
    bool pending = glbPanel && glbPanel->isMorePending();
    glbMsgLock.unlock();
    return pending;
}

void msg_resumeAfterMore()
{
    // The key is waited for without any lock held, so the engine keeps reporting meanwhile
    // (behind the pause).
    while (msg_isMorePending()) {
        if (!gfx_awaitKeyRedrawing())
            return;
        glbMsgLock.lock();
        if (glbPanel)
            glbPanel->releaseHeldText();
        glbMsgLock.unlock();
    }
}
