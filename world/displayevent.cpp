/*
 * Gives a new event defaults: no type, text, creature or time.
 */
#include "world/displayevent.h"

EVENT::EVENT()
    : mySymbol('!'), myAttr(ATTR_MAGENTA), myPos(), myFollowUID(-1), myTime(-1),
      myType(EVENTTYPE_NONE), myText(nullptr)
{}
