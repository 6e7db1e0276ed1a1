/*
 * Keeps one hook; text is flushed to standard error first, so a blocking hook cannot delay it.
 */
#include "support/refusal.h"

#include <cstdio>

namespace
{
void (*theHook)(const std::string &text) = nullptr;
}

void refusal_tell(const std::string &text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (theHook)
        theHook(text);
}

void refusal_sethook(void (*hook)(const std::string &text))
{
    theHook = hook;
}
