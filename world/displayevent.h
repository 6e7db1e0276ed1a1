#pragma once

// Display events: short pictures the world shows on the map view without changing itself (a
// flash where a blow lands, a missile's trail, a trap revealed, speech above a creature).  The
// rules post them to their world's event sink (MAP::getDisplay): the map view (ui/display) in
// the game, a recorder in a test; a world without a sink shows nothing.

#include "support/attr.h"
#include "world/pos.h"

// Bits of an event's type, and the combinations the world posts.
enum EVENTTYPE_NAMES
{
    EVENTTYPE_NONE = 0,
    EVENTTYPE_FORE = 1,
    EVENTTYPE_BACK = 2,
    EVENTTYPE_SYMBOL = 4,
    EVENTTYPE_TEXT = 8,
    EVENTTYPE_LONG = 128,
    EVENTTYPE_FLASH = EVENTTYPE_FORE | EVENTTYPE_BACK,
    EVENTTYPE_BULLET = EVENTTYPE_FORE | EVENTTYPE_SYMBOL,
    EVENTTYPE_REVEAL = EVENTTYPE_FORE | EVENTTYPE_BACK | EVENTTYPE_SYMBOL | EVENTTYPE_LONG,
    EVENTTYPE_SPEECH = EVENTTYPE_TEXT | EVENTTYPE_LONG
};

// A plain value record, copied in and out of lists.  myText is owned by whoever holds the
// event last: allocated with the C allocator by the poster, freed by the sink (the view frees it
// when the event expires, or when the view is destroyed).
struct EVENT
{
    EVENT();

    unsigned char mySymbol;
    ATTR_NAMES myAttr;
    POS myPos;
    int myFollowUID;  // creature whose position the event follows, -1 for none
    int myTime;       // ms when the view took the event from its queue, -1 until then
    EVENTTYPE_NAMES myType;
    char *myText;
};

// Where a world's display events go.  postEvent is called from any thread; the sink keeps a
// copy of the event and with it the event's text.
class EVENTSINK
{
public:
    virtual ~EVENTSINK() = default;
    virtual void postEvent(const EVENT &event) = 0;
};
