#pragma once

// The smith's inventory and item actions, the examine cursor, the throw prompt and the
// pop-ups.  Every dialog runs its own key loop on the interface thread and keeps the world
// screen alive; what it decides goes to the engine as a COMMAND.

#include <string>

#include "game/engine.h"
#include "support/buf.h"
#include "world/pos.h"

class MOB;
class ITEM;

// The inventory line highlighted when the inventory last closed (0 at start).
extern int glbLastItemIdx;
// The action last chosen in the item action menu (ACTION_NONE at start).
extern ACTION_NAMES glbLastItemAction;
// glbPopUp is drawn on the world screen while this is set.
extern bool glbPopUpActive;

void inventoryMenu();
void buildInventory(MOB *avatar);
// The action menu of one item; true when a command was posted or a throw was started.
bool useItem(MOB *avatar, ITEM *item, int index);
// Fills glbChooser and actions for the item, with no more lines than `capacity`, the room in
// actions.
void buildAction(ITEM *item, ACTION_NAMES *actions, int capacity);
// Asks for a direction and throws inventory entry index; false when cancelled.
bool doThrow(int index);
// The examine cursor: the square under it is told on the info line while it moves; Enter
// writes that square to the log.  Enter or any key but a direction ends it, showing the
// creature or item under the cursor.
void doExamine();
// What the info line tells of a square: the sentences the log would get for it, empty for a
// square out of sight (or for a blind smith).
std::string examine_describe(POS pos, bool blind);

// Shows text until a key is pressed and at least minMs milliseconds have passed; returns the
// last key read (0 when the window closed first).
int popupText(const char *text, int minMs);
int popupText(BUF text, int minMs);
// A pop-up the engine asked for: shown as popupText shows it for at least a second; what was
// typed before it was on screen is no answer to it.
int popupFromEngine(BUF text);
// Shows the question and returns the line typed (at most 50 characters).  An offered answer
// stands in the line, marked, until the player types over it; Enter takes it as it is, and
// Escape then answers nothing.
BUF popupQuestion(const char *question, const char *offered = nullptr);
BUF popupQuestion(BUF question);
