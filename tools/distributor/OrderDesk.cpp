/*
 * Keeps every account's orders in one map keyed by EL_N and draws pieces from the shared Stock.
 * send opens or re-answers an order: it first frees the stock of the order's previous lines, then
 * delivers each item batch by batch, registers missing pieces and adds discount goods. complete
 * closes an order, and registeredItems reads the registered lines back. EL_N and EL_N_DLUH come
 * from one counter and line IDs from another, so neither kind of number is handed out twice.
 */
#include "distributor/OrderDesk.h"

#include <algorithm>
#include <cmath>

namespace distributor {

OrderDesk::OrderDesk(Stock& stock, std::vector<DiscountAction> actions, qint32 firstElN,
                     qint32 firstIdVydej)
    : m_stock(stock), m_actions(std::move(actions)), m_nextElN(firstElN),
      m_nextIdVydej(firstIdVydej) {}

Order* OrderDesk::find(const QString& login, qint32 elN) {
    const auto found = m_orders.find(elN);
    if (found == m_orders.end() || found->second.login != login)
        return nullptr; // another account's number is as unknown as no number
    return &found->second;
}

OrderResult OrderDesk::send(const QString& login, qint32 elN, const QString& pozn,
                            const std::vector<OrderItem>& items,
                            const std::vector<qint32>& cancelled, const QDateTime& now) {
    Order* order = nullptr;
    if (elN == 0) {
        Order fresh;
        fresh.elN = m_nextElN++;
        fresh.login = login;
        // A std::map node keeps its address when later orders are inserted, so this pointer stays
        // usable while other orders are added.
        order = &m_orders.emplace(fresh.elN, std::move(fresh)).first->second;
    } else {
        order = find(login, elN);
        if (!order)
            return {OrderOutcome::Unknown, nullptr};
        // A completed order is returned unchanged.
        if (order->completed)
            return {OrderOutcome::AlreadyCompleted, order};
    }
    // Refusals are recorded before releaseStock clears the lines. Only delivered lines count,
    // keyed by goods and batch, and the refused set is passed to take in the re-answer below.
    for (const OrderLine& line : order->lines) {
        if (std::find(cancelled.begin(), cancelled.end(), line.idVydej) != cancelled.end() &&
            !line.dluh)
            order->refused.insert({line.kodZbo, line.sarze});
    }
    releaseStock(*order);
    order->pozn = pozn;
    order->received = now;
    answer(*order, items, now.date());
    return {OrderOutcome::Answered, order};
}

OrderResult OrderDesk::complete(const QString& login, qint32 elN) {
    Order* order = find(login, elN);
    if (!order)
        return {OrderOutcome::Unknown, nullptr};
    // A second call changes nothing and keeps the first EL_N_DLUH. E.g. with the next number 8,
    // the remainder gets 8 and the next new order gets 9.
    if (!order->completed) {
        order->completed = true;
        const bool registered = std::any_of(order->lines.begin(), order->lines.end(),
                                            [](const OrderLine& line) { return line.dluh != 0; });
        if (registered)
            order->elNDluh = m_nextElN++;
    }
    return {OrderOutcome::Answered, order};
}

void OrderDesk::releaseStock(Order& order) {
    for (const OrderLine& line : order.lines) {
        // Registered lines hold no pieces, so only delivered and discount lines go back; a missing
        // expiry becomes a null date.
        if (!line.dluh)
            m_stock.giveBack(line.kodZbo,
                             Batch{line.sarze, line.expirace.value_or(QDate()), line.pocet});
    }
    order.lines.clear();
}

void OrderDesk::deliver(Order& order, qint32 kodZbo, qint32 pieces, qint16 rabat,
                        qint32* delivered) {
    *delivered = 0;
    // Each batch handed out becomes its own line with a fresh ID; delivered sums their quantities.
    for (const Batch& batch : m_stock.take(kodZbo, pieces, order.refused)) {
        order.lines.push_back(OrderLine{m_nextIdVydej++, kodZbo, batch.quantity, batch.sarze,
                                        batch.expirace, 0, rabat});
        *delivered += batch.quantity;
    }
}

void OrderDesk::answer(Order& order, const std::vector<OrderItem>& items, const QDate& today) {
    for (const OrderItem& item : items) {
        if (item.pocet <= 0)
            continue;
        qint32 delivered = 0;
        deliver(order, item.kodZbo, item.pocet, 0, &delivered);
        // E.g. 10 ordered and 7 delivered leave 3, which become one DLUH line without a batch when
        // evidovat is set and are dropped otherwise.
        const qint32 missing = item.pocet - delivered;
        if (missing > 0 && item.evidovat)
            order.lines.push_back(
                OrderLine{m_nextIdVydej++, item.kodZbo, missing, QString(), std::nullopt, 1, 0});
    }
    // Discounts follow all items, so they count only what was actually delivered.
    addDiscountLines(order, today);
}

void OrderDesk::addDiscountLines(Order& order, const QDate& today) {
    for (const DiscountAction& action : m_actions) {
        // Requiring zaPocet above zero keeps the division below defined.
        if (!action.currentOn(today) || action.zaPocet <= 0)
            continue;
        double bought = 0;
        for (const OrderLine& line : order.lines) {
            // Registered and discount lines do not count, so gifts never earn further gifts.
            if (line.dluh || line.rabat)
                continue;
            for (const ActionBuy& buy : action.buy) {
                if (buy.kodZbo == line.kodZbo)
                    bought += line.pocet * buy.koef;
            }
        }
        // E.g. 7 pieces bought at koef 1 with zaPocet 3 give 2 rounds; the epsilon keeps a
        // quotient just under a whole number from being rounded down.
        const qint32 rounds = qint32(std::floor(bought / action.zaPocet + 1e-9));
        if (rounds <= 0)
            continue;
        for (const ActionGift& gift : action.gifts) {
            qint32 given = 0;
            // Gifts are bounded by stock; a shortfall is not registered.
            deliver(order, gift.kodZbo, rounds * gift.pocet, 1, &given);
        }
    }
}

std::vector<RegisteredItem> OrderDesk::registeredItems(const QString& login) const {
    std::vector<RegisteredItem> items;
    for (const auto& [elN, order] : m_orders) {
        if (order.login != login)
            continue;
        for (const OrderLine& line : order.lines) {
            if (!line.dluh)
                continue;
            RegisteredItem item;
            item.idVydej = line.idVydej;
            // Once the order is completed, the remainder is reported under EL_N_DLUH; before that,
            // under the order's own number.
            item.elN = order.elNDluh ? order.elNDluh : order.elN;
            item.kodZbo = line.kodZbo;
            item.pocet = line.pocet;
            item.datum = order.received;
            item.dluh = 1;
            items.push_back(item);
        }
    }
    return items;
}

} // namespace distributor
