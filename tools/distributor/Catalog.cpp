/*
 * Keeps the goods in insertion order with a code-to-position index, and tracks two stamps: the
 * latest change noted and the last date served. serve gives an answer a date no earlier than any
 * change, and changeAfterServing then changes prices and tombstones one goods with a later stamp.
 * So the next incremental answer asked for after the served date lists those rows.
 */
#include "distributor/Catalog.h"

#include "distributor/DemoRandom.h"
#include "distributor/Stock.h"

#include <algorithm>
#include <cmath>

namespace distributor {

void Catalog::addGoods(Goods goods) {
    noteChange(goods.changed);
    // A repeated code points the index at the newest row, while the older row stays in m_goods.
    m_goodsIndex[goods.kodZbo] = m_goods.size();
    m_goods.push_back(std::move(goods));
}

const Goods* Catalog::findGoods(qint32 kodZbo) const {
    const auto found = m_goodsIndex.find(kodZbo);
    // Tombstones stay indexed, so the lookup itself has to hide them.
    if (found == m_goodsIndex.end() || m_goods[found->second].deleted)
        return nullptr;
    return &m_goods[found->second];
}

void Catalog::noteChange(Stamp stamp) {
    m_latestChange = std::max(m_latestChange, stamp);
}

Stamp Catalog::serve(Stamp now) {
    m_lastServed = std::max(now, m_latestChange);
    return m_lastServed;
}

void Catalog::changeAfterServing(int count, Stamp now, DemoRandom& random, Stock& stock) {
    if (m_goods.empty())
        return;
    // Stamps at least one second past the served date, because InWindow uses a strict "greater
    // than"; with served 1000 and now 990 the stamp is 1001.
    const Stamp stamp = std::max(now, m_lastServed + 1);
    // A bounded number of draws: the catalog may hold few live goods.
    const int draws = count * 4 + 8;
    for (int i = 0, changed = 0; i < draws && changed < count; ++i) {
        Goods& goods = m_goods[size_t(random.below(int(m_goods.size())))];
        // Rows already stamped in this round are skipped, so no goods is counted twice.
        if (goods.deleted || goods.changed == stamp)
            continue;
        // between(-5, 8) per cent; for example 8 on 100.00 gives 108.00, and 0.01 is the floor.
        const double factor = 1.0 + random.between(-5, 8) / 100.0;
        goods.cena = std::max(0.01, std::round(goods.cena * factor * 100.0) / 100.0);
        goods.changed = stamp;
        ++changed;
    }
    // Deletes at most one goods: the break ends the loop at the first live goods not changed
    // above.
    for (int i = 0; i < draws; ++i) {
        Goods& goods = m_goods[size_t(random.below(int(m_goods.size())))];
        if (goods.deleted || goods.changed == stamp)
            continue;
        goods.deleted = true;
        goods.changed = stamp;
        // The goods' stock, substitutes and placements go with it and carry the same stamp.
        stock.removeGoods(goods.kodZbo);
        for (Substitute& substitute : substitutes) {
            if (!substitute.deleted &&
                (substitute.kodZbo == goods.kodZbo || substitute.kodZboNahr == goods.kodZbo)) {
                substitute.deleted = true;
                substitute.changed = stamp;
            }
        }
        for (Placement& placement : placements) {
            if (!placement.deleted && placement.kodZbo == goods.kodZbo) {
                placement.deleted = true;
                placement.changed = stamp;
            }
        }
        break;
    }
    // Noting the stamp makes the next serve return at least this date.
    noteChange(stamp);
}

} // namespace distributor
