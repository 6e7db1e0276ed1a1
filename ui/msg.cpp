#include "ui/msg.h"

#include <cstring>

#include "support/grammar.h"
#include "ui/gfxengine.h"
#include "ui/panel.h"

PANEL *glbPanel = nullptr;
LOCK glbMsgLock;
bool glbBlankNewTurn = false;

namespace {

// The log as the sink of every report.
class LOGSINK : public REPORTSINK
{
public:
    void newTurn() override
    {
        glbMsgLock.lock();
        if (glbPanel && !glbBlankNewTurn) {
            glbBlankNewTurn = true;
            glbPanel->newLineIfStarted();
            glbPanel->appendText("> ");
        }
        glbMsgLock.unlock();
    }

    void report(const char *text) override
    {
        if (!text)
            return;
        glbMsgLock.lock();
        if (glbPanel) {
            glbPanel->appendText(text);
            size_t len = std::strlen(text);
            if (len && gram_isendsentence(text[len - 1]))
                glbPanel->appendText("  ");
            glbBlankNewTurn = false;
        }
        glbMsgLock.unlock();
    }
};

LOGSINK theLog;

}  // namespace

void msg_registerpanel(PANEL *panel)
{
    glbMsgLock.lock();
    glbPanel = panel;
    glbMsgLock.unlock();
    msg_registersink(&theLog);
}

void msg_quote(const char *text)
{
    glbMsgLock.lock();
    if (glbPanel) {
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
    glbPanel->getString(prompt, buf, maxlen);
}

void msg_scrolltohistory(int n)
{
    glbMsgLock.lock();
    if (glbPanel) {
        glbPanel->scrollToHistoryLine(n);
        glbPanel->setCurrentLine("> ");
        glbBlankNewTurn = true;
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
    int line = glbPanel ? glbPanel->getHistoryLine() : 0;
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
