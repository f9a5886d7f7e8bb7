#pragma once

// Free stock of the distributor: per goods one or more batches, each with its expiry.

#include <QDate>
#include <QString>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace distributor {

struct Batch {
    QString sarze; // at most 10 characters, as the client stores it
    QDate expirace;
    qint32 quantity = 0;
};

// A batch of a goods, e.g. one the customer refused.
using BatchKey = std::pair<qint32, QString>;

class Stock {
public:
    // Batches are kept soonest expiry first, the order in which they are handed out.
    void addBatch(qint32 kodZbo, Batch batch);
    qint32 freeQuantity(qint32 kodZbo) const;
    // Takes up to `wanted` pieces, soonest expiry first, leaving out refused batches.
    // Returns the pieces taken per batch.
    std::vector<Batch> take(qint32 kodZbo, qint32 wanted, const std::set<BatchKey>& refused);
    // Returns pieces taken before to their batch.
    void giveBack(qint32 kodZbo, const Batch& taken);
    void removeGoods(qint32 kodZbo);

private:
    std::unordered_map<qint32, std::vector<Batch>> m_batches;
};

} // namespace distributor
