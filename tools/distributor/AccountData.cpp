/*
 * Computes an account's purchase price from a catalog price and the account's price key.
 */
#include "distributor/AccountData.h"

#include "distributor/DemoRandom.h"

#include <cmath>

namespace distributor {

double PurchasePrice(const Goods& goods, quint64 priceKey) {
    const quint64 bits = MixBits(priceKey ^ quint64(goods.kodZbo));
    // bits % 1000 lies in 0..999, so the discount runs from 5 % to just under 25 %; for example
    // 500 gives 0.15, and a price of 100.00 becomes 85.00.
    const double discount = 0.05 + 0.20 * double(bits % 1000) / 1000.0; // 5 to 25 %
    return std::max(0.01, std::round(goods.cena * (1.0 - discount) * 100.0) / 100.0);
}

} // namespace distributor
