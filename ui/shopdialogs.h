#pragma once

// Shop visits requested by the engine: the village shopkeepers' menus, the forge with its
// material, crafting and melting menus, and the adventurers who come to buy or to sell, with
// the price questions.  Every figure shown comes from the published world; the chosen offer
// goes to the engine as an ACTION_SHOP command, which performs (or refuses) it.

#include "creatures/glbdef.h"
#include "game/engine.h"
#include "support/buf.h"
#include "support/ptrlist.h"

class MOB;
class ITEM;

// The whole visit for the creature with unique id `id`; nothing when it is gone.
void runShop(int id);

// Each builder clears glbChooser and both lists, fills them (one command or value and the hot
// keys of the first lines), puts the cursor on its last, declining line and sets
// glbChooserActive.  Without a world or with a dead smith the menu stays empty.
void buildShopMenu(MOB_NAMES keeper, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys);
// SHOP_FORGE (craft), SHOP_SMELT (melt) or SHOP_NONE (cancel).  As the visit opens, what was
// typed before the menu was on screen is no answer to it.
SHOP_NAMES chooseForgeAction(bool visitOpens = false);
void buildForgeActionMenu(PTRLIST<SHOP_NAMES> &values, PTRLIST<int> &keys);
// The chosen metal, or MATERIAL_BASE to cancel.
MATERIAL_NAMES chooseForgeMaterial();
void buildMaterialMenu(PTRLIST<MATERIAL_NAMES> &values, PTRLIST<int> &keys);
void buildForgeMenu(MOB *forge, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys,
                    MATERIAL_NAMES material);
void buildSmeltMenu(MOB *forge, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys);
void buildAdventurerBuyMenu(MOB *adventurer, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys);
void buildAdventurerSellMenu(MOB *adventurer, PTRLIST<COMMAND> &commands, PTRLIST<int> &keys);

// Ask for the price of a trade with an adventurer and store it in cmd.myW; anything but a
// positive number turns the command into ACTION_NONE.
void queryOfferPrice(COMMAND &cmd);
void queryPurchasePrice(COMMAND &cmd);

BUF describeAdventurer(MOB *adventurer);

// Menu order of items offered for melting or trade: broken ones first, then weapons by power,
// then armour by protection.
bool ITEMPTR_QUALITYSORT(ITEM *a, ITEM *b);

// The letter label that follows `idx` in lettered menus: a to h, then l onwards, so that j and
// k stay free for moving the cursor.
int shop_nextLetter(int idx);
