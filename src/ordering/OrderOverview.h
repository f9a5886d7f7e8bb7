#pragma once

// The orders of an account as the orders overview and the items view read
// them: their query texts, what may be done with an order in each state, and
// the overview's data (the orders, the items of the selected one kept in step
// by a refresher, the deletion of an order).

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "sync/OrderExchange.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace db {
class Database;
class ThreadRefreshQuery;
} // namespace db

namespace ordering {

// The account's orders, newest first, each with the sum of its items' line
// prices (CENA); parameter :urid.
QStringList OrdersSql();
// The items of one order with the confirmed, registered and discount counts
// and the days to the nearest expiry, by goods name; parameter :id_obj.
QStringList OverviewItemsSql();
// The same items for the items view, with an empty "filtr" section before
// the sort; parameter :obj_id.
QStringList OrderItemsViewSql();

// An order as its state decides what may be done with it.
struct OrderState {
    bool present = false; // there is a selected order at all
    int dokonceno = 0;    // 1: completed
    QVariant elN;         // the supplier's number; null or 0 or less: never taken
    synchro::OrderMarks marks;
};

// The order's marks as the row of a query of OBJEDNAVKA holds them.
synchro::OrderMarks MarksAt(const db::Query& query, int row);
// Accepted by the supplier without a stored answer, and without its number:
// deleting or sending it asks first.
bool MayBeDoubled(const OrderState& order);
// What the user reads about the order's marks; empty without any.
QString MarksText(int orderId, const OrderState& order);

// Taken by the supplier: a supplier number above 0.
bool TakenBySupplier(const OrderState& order);
// Taken up again in the order entry window: only an order not completed.
bool CanEditOrder(const OrderState& order);
// Deleted from the local records: only an order neither completed nor taken
// by the supplier.
bool CanDeleteOrder(const OrderState& order);
// Printed: any order.
bool CanPrintOrder(const OrderState& order);

// How an order's row is painted in the overview.
enum class OrderLook {
    Plain,        // completed: the grid's own colours
    Unsent,       // not completed, never taken by the supplier: yellow
    WithSupplier, // not completed, taken by the supplier: lime
    AnswerLost,   // not completed, a send accepted without a stored answer: orange
    Refused,      // not completed, the supplier refused its last request: pink
};
OrderLook LookOf(const OrderState& order);

// The overview's data: the account's orders and the items of the selected
// one, read in a read-only read-committed transaction, the items following
// the selected order through a refresher. Deleting goes through a write
// transaction of its own that commits retaining, so the lists stay open.
class OrderOverview : public QObject {
    Q_OBJECT
public:
    explicit OrderOverview(db::Database& database, QObject* parent = nullptr);
    ~OrderOverview() override;

    db::Query& IBQ_obj() { return *m_orders; }
    db::Query& IBQ_obj_zbo() { return *m_items; }
    db::DataSource& DS_obj() { return *m_ordersSource; }
    db::DataSource& DS_obj_zbo() { return *m_itemsSource; }
    db::ThreadRefreshQuery& refresher() { return *m_refresher; }

    // Opens the account's orders on the newest and their items.
    void open(int ruId);
    // Reopens the orders keeping the selected one (by ID) and reloads its
    // items at once.
    void refresh();
    // Stops the refresher and closes the lists; nothing is read afterwards.
    void close();
    bool isOpen() const { return m_ordersSource->isOpen(); }

    // The selected order (present false when the list is empty or closed).
    OrderState selected() const;
    // The selected order's ID; 0 when there is none.
    int selectedId() const;

    // Deletes the order with its items (OBJEDNAVKA_D) and commits retaining.
    // A failure is rolled back retaining and thrown; nothing is reread.
    void deleteOrder(int orderId);

private:
    db::Database& m_database;
    std::unique_ptr<db::Transaction> m_read;
    std::unique_ptr<db::Transaction> m_write;
    std::unique_ptr<db::Query> m_orders;
    std::unique_ptr<db::Query> m_items;
    std::unique_ptr<db::DataSource> m_ordersSource;
    std::unique_ptr<db::DataSource> m_itemsSource;
    std::unique_ptr<db::ThreadRefreshQuery> m_refresher;
    bool m_closed = false;
};

} // namespace ordering
