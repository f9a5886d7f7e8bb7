/*
 * Keeps free stock per goods code as a list of batches sorted by expiry. addBatch inserts in that
 * order, take hands out pieces from the soonest-expiring batches first, and giveBack returns taken
 * pieces to their batch. Batches emptied by take stay in the list with quantity zero.
 */
#include "distributor/Stock.h"

#include <algorithm>

namespace distributor {

void Stock::addBatch(qint32 kodZbo, Batch batch) {
    std::vector<Batch>& batches = m_batches[kodZbo];
    const auto later =
        std::upper_bound(batches.begin(), batches.end(), batch,
                         [](const Batch& a, const Batch& b) { return a.expirace < b.expirace; });
    batches.insert(later, std::move(batch));
}

qint32 Stock::freeQuantity(qint32 kodZbo) const {
    const auto found = m_batches.find(kodZbo);
    if (found == m_batches.end())
        return 0;
    qint32 total = 0;
    for (const Batch& batch : found->second)
        total += batch.quantity;
    return total;
}

std::vector<Batch> Stock::take(qint32 kodZbo, qint32 wanted, const std::set<BatchKey>& refused) {
    std::vector<Batch> taken;
    const auto found = m_batches.find(kodZbo);
    if (found == m_batches.end())
        return taken;
    for (Batch& batch : found->second) {
        if (wanted <= 0)
            break;
        // Empty batches and batches refused for this goods are skipped, and their pieces stay in
        // stock.
        if (batch.quantity <= 0 || refused.count({kodZbo, batch.sarze}))
            continue;
        // Wanting 7 from batches of 5 and 4 takes 5 and then 2, leaving 0 and 2.
        const qint32 pieces = std::min(wanted, batch.quantity);
        batch.quantity -= pieces;
        wanted -= pieces;
        taken.push_back(Batch{batch.sarze, batch.expirace, pieces});
    }
    return taken;
}

void Stock::giveBack(qint32 kodZbo, const Batch& taken) {
    std::vector<Batch>& batches = m_batches[kodZbo];
    for (Batch& batch : batches) {
        // Batches are matched by name alone. One that is gone, after removeGoods for example, is
        // added back in expiry order.
        if (batch.sarze == taken.sarze) {
            batch.quantity += taken.quantity;
            return;
        }
    }
    addBatch(kodZbo, taken);
}

void Stock::removeGoods(qint32 kodZbo) {
    m_batches.erase(kodZbo);
}

} // namespace distributor
