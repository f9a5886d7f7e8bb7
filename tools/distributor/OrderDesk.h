#pragma once

// The distributor's order desk: answers orders from stock, remembers them by their
// number EL_N, takes resends with cancelled lines, and completes them.

#include "distributor/AccountData.h"
#include "distributor/Stock.h"

#include <QDateTime>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace distributor {

// An order line as the customer sends it.
struct OrderItem {
    qint32 kodZbo = 0;
    qint32 pocet = 0;
    bool evidovat = false; // register what cannot be delivered now
};

// One answered line: delivered pieces of a batch, a registered remainder (DLUH) or
// discount goods (RABAT).
struct OrderLine {
    qint32 idVydej = 0;
    qint32 kodZbo = 0;
    qint32 pocet = 0;
    QString sarze;
    std::optional<QDate> expirace;
    qint16 dluh = 0;
    qint16 rabat = 0;
};

struct Order {
    qint32 elN = 0;
    QString login;
    QString pozn;
    QDateTime received;
    std::vector<OrderLine> lines;
    std::set<BatchKey> refused; // batches the customer cancelled; not handed out again
    bool completed = false;
    qint32 elNDluh = 0; // the number of the registered remainder, once completed
};

enum class OrderOutcome { Answered, Unknown, AlreadyCompleted };

struct OrderResult {
    OrderOutcome outcome = OrderOutcome::Unknown;
    const Order* order = nullptr; // valid until the desk changes again
};

class OrderDesk {
public:
    OrderDesk(Stock& stock, std::vector<DiscountAction> actions, qint32 firstElN,
              qint32 firstIdVydej);

    // EL_N 0 opens a new order. A known EL_N of the account is answered anew: the
    // cancelled lines' batches are refused from now on, every piece of the previous
    // answer goes back to stock and the items are answered again.
    OrderResult send(const QString& login, qint32 elN, const QString& pozn,
                     const std::vector<OrderItem>& items, const std::vector<qint32>& cancelled,
                     const QDateTime& now);
    // Marks the account's order completed; a registered remainder gets EL_N_DLUH.
    OrderResult complete(const QString& login, qint32 elN);

    // The registered (DLUH) lines of the account's orders.
    std::vector<RegisteredItem> registeredItems(const QString& login) const;
    const std::vector<DiscountAction>& actions() const { return m_actions; }

private:
    Order* find(const QString& login, qint32 elN);
    void releaseStock(Order& order);
    void answer(Order& order, const std::vector<OrderItem>& items, const QDate& today);
    void addDiscountLines(Order& order, const QDate& today);
    void deliver(Order& order, qint32 kodZbo, qint32 pieces, qint16 rabat, qint32* delivered);

    Stock& m_stock;
    std::vector<DiscountAction> m_actions;
    std::map<qint32, Order> m_orders;
    qint32 m_nextElN;
    qint32 m_nextIdVydej;
};

} // namespace distributor
