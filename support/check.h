#pragma once

// Programming errors stop the game, in every build: the condition's own text is printed and the
// process aborts.  Player input never reaches these checks.
#include <cstdio>
#include <cstdlib>

#define KB_ASSERT(cond)                                                                            \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: Assertion failed: %s\n", __FILE__, __LINE__, #cond);      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
