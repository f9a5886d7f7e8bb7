#pragma once

// Demo data generated from a seed: a catalog of N goods with everything around it,
// stock, discount actions and the data of every account.

#include "distributor/AccountData.h"
#include "distributor/Catalog.h"
#include "distributor/Options.h"
#include "distributor/Stock.h"

#include <QDateTime>
#include <vector>

namespace distributor {

struct DemoData {
    Catalog catalog;
    Stock stock;
    std::vector<QString> pictures; // JPEG in Base64, shared by the goods
    std::vector<DiscountAction> actions;
    std::vector<AccountData> accounts; // in the order of the accounts given
};

// The same goods count, seed, accounts and time give the same data.
DemoData GenerateDemoData(int goodsCount, quint64 seed, const QList<Account>& accounts,
                          const QDateTime& now);

} // namespace distributor
