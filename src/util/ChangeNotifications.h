#pragma once

#include <QObject>

namespace util {

// What changed in the local data, announced by whoever changed it (the
// synchronisation handlers, an order window) and heard by the windows that
// show it. The announcer knows nothing of its listeners.
class ChangeNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void catalogChanged();          // goods, code lists, categories, pictures, stock
    void pricesChanged();           // the account's purchase prices or discounts
    void orderAnswered(int orderId); // the supplier's answer to an order was stored
    void orderDeleted(int orderId);  // the supplier no longer knows the order
    // A send or completion of the order began (busy) or ended: meanwhile the
    // order is not to be changed, since its answer is on its way.
    void orderBusy(int orderId, bool busy);
    // The order's marks changed (accepted without a stored answer, refused).
    void orderMarked(int orderId);
    void updateDatesChanged();      // the dates of the last updates moved
    void orderedItemsChanged();     // the items the supplier keeps on record for the account
    void invoicesChanged();         // the account's invoices and credit notes
    void statisticsChanged();       // the account's purchase statistics
};

} // namespace util
