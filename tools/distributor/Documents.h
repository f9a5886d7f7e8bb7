#pragma once

// The data documents this server sends, built from its model through the typed views.

#include "distributor/AccountData.h"
#include "distributor/Catalog.h"
#include "distributor/OrderDesk.h"
#include "distributor/Stock.h"
#include "protocol/XmlDocument.h"

#include <QString>
#include <vector>

namespace distributor {

// Dates as the documents write them: "dd.mm.yyyy" and "dd.mm.yyyy hh:nn:ss".
QString FormatDate(const QDate& date);
QString FormatStamp(Stamp stamp);
// Money and coefficients: "." as decimal separator, two places.
QString FormatDecimal(double value);

struct CatalogCounts {
    int goods = 0;
    int deletedGoods = 0;
    int stock = 0;
};

// Aktualizace: the rows of the window, and the complete free-stock snapshot.
protocol::XmlDocumentPtr BuildCatalog(const Catalog& catalog, const Stock& stock,
                                      const std::vector<QString>& pictures,
                                      const CatalogWindow& window, Stamp datum,
                                      CatalogCounts* counts);
// Cenik: the account's purchase price of every live goods.
protocol::XmlDocumentPtr BuildPriceList(const Catalog& catalog, quint64 priceKey);
protocol::XmlDocumentPtr BuildDiscounts(const std::vector<DiscountAction>& actions);
protocol::XmlDocumentPtr BuildRegisteredItems(const std::vector<RegisteredItem>& items);
protocol::XmlDocumentPtr BuildStatistics(const Statistics& statistics, qint32 accountId,
                                         Stamp datum);
protocol::XmlDocumentPtr BuildUserInfo(const UserData& user, qint32 accountId);
// Faktury: invoices changed after `since` (all live ones without it), and deletions.
protocol::XmlDocumentPtr BuildInvoices(const std::vector<Invoice>& invoices,
                                       const std::optional<Stamp>& since, Stamp datum);
protocol::XmlDocumentPtr BuildOrderReply(const Order& order);
protocol::XmlDocumentPtr BuildOrderInfo(const Order& order);

} // namespace distributor
