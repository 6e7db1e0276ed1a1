// The village economy seen from the creatures: the avatar paying villagers for services,
// trading items for gold with adventurers, and smithing at the forge, a creature that holds the
// work while it burns.
//
// Every argument here arrives in a command from the interface, so prices, counts, item types,
// materials and ids are checked before anything changes hands; a bad one is ignored.

#include "creatures/item.h"
#include "creatures/mob.h"
#include "support/text.h"
#include "world/ledger.h"
#include "world/map.h"
#include "world/report.h"
#include "world/requests.h"

namespace
{

// Both bounds are exclusive, so a type that passes can index glb_itemdefs.
bool validItemType(int type)
{
    return type > ITEM_NONE && type < NUM_ITEMS;
}

bool validMaterial(int material)
{
    // Unlike the item types, the lowest value here is itself accepted.
    return material >= MATERIAL_BASE && material < NUM_MATERIALS;
}

// The carried item with that uid that may change hands: status markers and the purse never do.
ITEM *tradeableItem(const MOB *owner, int uid)
{
    // The search covers only the owner's own list, so an id belonging to someone else's item gives
    // null.
    ITEM *item = owner->getItemFromId(uid);
    if (!item || item->hasFlag(ITEMFLAG_INTRINSIC) || item->getDefinition() == ITEM_GOLD)
        return nullptr;
    return item;
}

}  // namespace

// Works in a fixed order: check the request, take the gold, note the payment, then perform the
// service. False means the request was malformed and nothing changed; true also covers a customer
// who is too poor.
bool MOB::actionShop(SHOP_NAMES service, int price, int arg)
{
    int serviceidx = (int)service;
    if (serviceidx <= SHOP_NONE || serviceidx >= NUM_SHOPS || price < 0)
        return false;
    // Arguments refused here cost nothing. Repair, identify and cure look at theirs only after
    // payment, in their own cases below.
    switch (serviceidx) {
    case SHOP_REST:
        if (arg < 0)
            return false;
        break;
    case SHOP_BUYITEM:
        if (!validItemType(arg))
            return false;
        break;
    case SHOP_GOSSIP:
        if (arg < 0 || arg >= NUM_GOSSIPS)
            return false;
        break;
    case SHOP_BUYINGOTS:
        if (!validMaterial(arg))
            return false;
        break;
    default: break;
    }

    int gold = getGold();
    if (gold < price) {
        BUF format;
        // The text is formatted twice: the doubled percent sign leaves %S in place for
        // formatAndReport, while the number is filled in now. With 12 coins the first pass ends in
        // "having only 12 coins."
        format.sprintf("%%S <lack> sufficient gold, having only %d coins.", gold);
        formatAndReport(format.buffer());
        return true;
    }
    if (price)
        gainGold(-price);
    // Stays -1 for services that hand over no counted goods. For ingots it is the same
    // whole-number division that sets the stack size below: 25 coins at 10 each give 2.
    int goods = -1;
    if (serviceidx == SHOP_BUYINGOTS)
        goods = price / glb_materialdefs[arg].ingotprice;
    else if (serviceidx == SHOP_BUYITEM)
        goods = glb_itemdefs[arg].count;
    ledger_paid(this, price, goods);

    switch (serviceidx) {
    case SHOP_REST:
        if (arg)
            formatAndReport("%S <rest> long and deeply.  %r wounds are tended and heal quickly.");
        else
            formatAndReport("%S <take> a short break from the pressures of adventure.");
        // Healing is capped at the maximum: asking for 500 with a maximum of 20 passes 20.
        gainHP(arg < getMaxHP() ? arg : getMaxHP());
        break;

    case SHOP_REPAIR: {
        // Here the argument is a position in the inventory, not an item id, and one out of range
        // ends in the thin air message.
        ITEM *item = (arg >= 0 && arg < myInventory.entries()) ? myInventory(arg) : nullptr;
        if (item) {
            formatAndReport("%r %o is repaired.", item);
            item->setBroken(false);
            ledger_repaired(this, item);
            // Whole again, it is one of its whole twins.
            restackItem(item);
            // Needed when nothing merged, because restackItem then returns without choosing
            // equipment again, and the mended piece may now be the best.
            updateEquippedItems();
        } else {
            formatAndReport("Thin air fails to be repaired!");
        }
        break;
    }

    case SHOP_BUYITEM: {
        ITEM *item = ITEM::create((ITEM_NAMES)arg);
        // Reported before addItem, which may merge the new item into a stack and delete it.
        formatAndReport("%S <receive> %O.", item);
        addItem(item);
        break;
    }

    case SHOP_GOSSIP:
        formatAndReport("%S patiently <listen> to a long spiel.");
        req_popupText(text_lookup("gossip", glb_gossipdefs[arg].name));
        break;

    case SHOP_IDENTIFY: {
        ITEM *item = (arg >= 0 && arg < myInventory.entries()) ? myInventory(arg) : nullptr;
        if (item) {
            bool single = item->getStackCount() < 2;
            formatAndReport(single ? "%r %o is identified." : "%r %o are identified.", item);
            item->markMagicClassKnown();
            formatAndReport(single ? "It is %o!" : "They are %o!", item);
            req_popupText(item->getLongDescription());
        } else {
            formatAndReport("That is air, it is!");
        }
        break;
    }

    case SHOP_BUYINGOTS: {
        MATERIAL_NAMES material = (MATERIAL_NAMES)arg;
        ITEM *ingots = ITEM::create(ITEM_INGOT);
        ingots->setMaterial(material);
        ingots->setStackCount(price / glb_materialdefs[material].ingotprice);
        formatAndReport("%S <receive> %O.", ingots);
        addItem(ingots);
        break;
    }

    case SHOP_BUYFORGE: {
        MAP *map = getMap();
        POS site = map ? map->getRandomTile(TILE_SOLIDWALL) : POS();
        if (site.valid()) {
            formatAndReport("Merchant: \"Do not worry about delivery!\"");
            // The chosen tile is solid wall, so it is opened into floor before the forge is placed
            // on it.
            site.setTile(TILE_FLOOR);
            MOB *forge = MOB::create(MOBTYPE_FORGE);
            forge->move(site, false);
        } else {
            // The gold stays paid.
            formatAndReport("Very odd! There is no room for the forge!");
        }
        break;
    }

    case SHOP_CURE:
        if (validItemType(arg)) {
            ITEM *status = lookupItem((ITEM_NAMES)arg);
            if (status) {
                // Removal is not silent, so the status's own loss message can appear; it must
                // leave the list before it is deleted.
                removeItem(status);
                delete status;
            }
        }
        break;

    default: break;
    }
    return true;
}

// Trades with adventurers only. Gold and item are both checked before either side changes, so a
// refused deal leaves both parties as they were. The result is true in every case, refusals
// included.
bool MOB::actionShopFrom(MOB *other, SHOP_NAMES service, int itemUID, int price)
{
    if (!other || other == this || other->getDefinition() != MOBTYPE_ADVENTURER) {
        formatAndReport("%S <refuse> to deal with ghosts.");
        return true;
    }
    // A negative price would reverse the direction of the payment.
    if (price < 0)
        return true;

    switch ((int)service) {
    case SHOP_SELLTOADVENTURER: {
        if (other->getGold() < price) {
            other->formatAndReport("%S <lack> the gold to pay for that.");
            return true;
        }
        ITEM *item = tradeableItem(this, itemUID);
        if (!item) {
            formatAndReport("%S <curse> shoplifters.");
            return true;
        }
        gainGold(price);
        other->gainGold(-price);
        ITEM *sold = splitOffOne(item);
        // The ledger and the message need the piece while it surely exists, as the buyer's addItem
        // may merge and delete it.
        ledger_sold(this, sold, other, price);
        if (other->getPos().flag() & MAPFLAG_FOV)
            msg_format("You hand %O to %S.", other, sold);
        other->addItem(sold);
        other->updateEquippedItems();
        // An adventurer left without a purse, or with an empty one, stops shopping.
        if (!other->lookupItem(ITEM_GOLD) || other->getGold() == 0)
            other->setStrategy(STRATEGY_DONESHOPPING);
        return true;
    }

    case SHOP_BUYFROMADVENTURER: {
        if (getGold() < price) {
            formatAndReport("%S <lack> the gold to pay for that.");
            return true;
        }
        ITEM *item = tradeableItem(other, itemUID);
        if (!item) {
            formatAndReport("Unimpressed by the sleight of hand, %S <cancel> the deal.");
            return true;
        }
        gainGold(-price);
        other->gainGold(price);
        // The whole inventory entry changes hands for the one price, whereas a sale to an
        // adventurer goes through splitOffOne.
        other->removeItem(item, true);
        ledger_bought(this, item, other, price);
        other->formatAndReport("%S <hand> %O to you.", item);
        // What the smith uses is his own choice.
        item->setEquipped(false);
        addItem(item);
        return true;
    }

    case SHOP_DONE:
        // Ends the present phase: buying leads to done shopping, selling to healing, and done
        // shopping to an attempt to retire with descending as the strategy passed on. Other
        // strategies are left alone.
        switch (other->getStrategy()) {
        case STRATEGY_BUY: other->setStrategy(STRATEGY_DONESHOPPING); break;
        case STRATEGY_SELL: other->setStrategy(STRATEGY_HEAL); break;
        case STRATEGY_DONESHOPPING: other->aiRetireIfICan(STRATEGY_DESCEND); break;
        default: break;
        }
        return true;

    default: return true;
    }
}

// Turns a carried item into ingots of its own material. The ingots go into the forge at once,
// together with an ITEM_WORKING marker; while the forge holds that marker, actionChat reports
// progress instead of handing anything over.
bool MOB::actionSmelt(MOB *forge, int itemUID)
{
    if (!forge || !forge->isForge()) {
        if (isSeenByAvatar())
            msg_format("%S cannot <use> a dead forge.", this);
        return true;
    }

    ITEM *item = getItemFromId(itemUID);
    if (!item) {
        formatAndReport("%S <curse> shoplifters.");
        return true;
    }
    // Melting returns every ingot that forging one of the kind costs.
    int ingotcount = item->defn().ingots;
    if (ingotcount <= 0) {
        if (isSeenByAvatar())
            msg_format("%S cannot <melt> %O.", this, item);
        return true;
    }

    ITEM *ingots = ITEM::create(ITEM_INGOT);
    ingots->setMaterial(item->getMaterial());
    ingots->setStackCount(ingotcount);
    ITEM *melted = splitOffOne(item);
    if (isSeenByAvatar())
        msg_format("%S <put> %O into the forge.", this, melted);

    ledger_melted(this, melted);
    forge->addItem(ingots);
    ITEM *job = ITEM::create(ITEM_WORKING);
    // Melting takes a quarter of the time of forging the same piece: a craft time of 40 gives 10.
    // The melted piece is still read here, so it is deleted only at the end.
    job->setTimer(ITEM::getCraftTime(melted->getDefinition(), melted->getMaterial()) / 4);
    forge->addItem(job);
    delete melted;
    return true;
}

// Pays for a piece in ingots from the smith's inventory and leaves it in the forge with a timed
// marker, as actionSmelt does. The smith collects it later through actionChat.
bool MOB::actionForge(MOB *forge, ITEM_NAMES type, MATERIAL_NAMES material)
{
    if (!forge || !forge->isForge()) {
        if (isSeenByAvatar())
            msg_format("%S cannot <use> a dead forge.", this);
        return true;
    }
    int typeidx = (int)type;
    int materialidx = (int)material;
    // Only what costs ingots can be forged.
    if (!validItemType(typeidx) || !validMaterial(materialidx) || glb_itemdefs[typeidx].ingots <= 0)
        return true;

    // Takes the first ingot stack of the right material; the cost must be met by that stack alone,
    // as separate stacks are not added up.
    ITEM *stack = nullptr;
    for (int i = 0; i < myInventory.entries() && !stack; i++) {
        ITEM *item = myInventory(i);
        if (item->getDefinition() == ITEM_INGOT && item->getMaterial() == material)
            stack = item;
    }
    int cost = glb_itemdefs[type].ingots;
    if (!stack || stack->getStackCount() < cost) {
        if (isSeenByAvatar())
            msg_format("%S <lack> the ingots needed to make that.", this);
        return true;
    }

    // A stack of 5 with a cost of 3 keeps 2. With a cost of 5 it reaches zero and is unlinked and
    // deleted, so that no empty stack stays in the inventory.
    stack->setStackCount(stack->getStackCount() - cost);
    if (stack->getStackCount() == 0) {
        removeItem(stack, true);
        delete stack;
    }

    ITEM *made = ITEM::create(type);
    made->setMaterial(material);
    ledger_forged(this, made);
    forge->addItem(made);
    ITEM *job = ITEM::create(ITEM_WORKING);
    job->setTimer(ITEM::getCraftTime(type, material));
    forge->addItem(job);

    MAP *map = getMap();
    // The flag is kept on the map, so the tip pops up only for the first piece forged there.
    if (map && !map->getForgeTipShown()) {
        map->setForgeTipShown(true);
        req_popupText(text_lookup("tip", "forge"));
    }
    return true;
}
