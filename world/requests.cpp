/*
 * Forwards each request on the calling thread through one atomic sink pointer, read once so a swap
 * cannot null it midway.
 */
#include "world/requests.h"

#include <atomic>

namespace
{

std::atomic<REQUESTSINK *> theSink(nullptr);

}

REQUESTSINK *req_registersink(REQUESTSINK *sink)
{
    return theSink.exchange(sink);
}

void req_popupText(BUF text)
{
    if (REQUESTSINK *sink = theSink)
        sink->popupText(text);
}

void req_shopRequest(int uid)
{
    if (REQUESTSINK *sink = theSink)
        sink->shopRequest(uid);
}
