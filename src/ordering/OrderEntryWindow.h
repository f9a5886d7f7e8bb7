#pragma once

// What other windows may ask of the order entry window: the order handlers'
// link, plus making a chosen order current (the orders overview) and adding
// goods (the order import).

#include "sync/OrderEntryLink.h"

namespace ordering {

class OrderEntryWindow : public synchro::OrderEntryLink {
public:
    // Makes the order current and reloads everything of it.
    virtual void OpenOrder(int orderId) = 0;
    // Adds goods with a count to the current order, creating one when there is
    // none; the new or merged item becomes current.
    virtual void AddGoods(int kodZbo, int count) = 0;
};

} // namespace ordering
