#pragma once

// What the rules ask of the player beyond the message log: a text to read in a pop-up, and an
// adventurer's visit to the shop, named by its unique id.  The interface thread answers both
// later; the rules only hand them on.  The engine registers where they go when it is created;
// with nothing registered (a world without an engine, most tests) they go nowhere.

#include "support/buf.h"

class REQUESTSINK
{
public:
    virtual ~REQUESTSINK() = default;
    virtual void popupText(BUF text) = 0;
    virtual void shopRequest(int uid) = 0;
};

// Any thread; null sends requests nowhere.  Returns the sink registered before, so that a
// test's recorder can put it back.  A sink must outlive its registration.
REQUESTSINK *req_registersink(REQUESTSINK *sink);

void req_popupText(BUF text);
void req_shopRequest(int uid);
