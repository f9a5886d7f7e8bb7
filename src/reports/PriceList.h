#pragma once

// The price list printed from the catalog list ("Tisk ceníku"): the goods the
// list shows, under its search and filters, with the customer's selling prices.

#include "Report.h"

#include <QDateTime>
#include <QString>

namespace reports {

struct PriceListParams {
    // The catalog list's query text up to, not including, its ORDER BY: the
    // program's own SQL, inserted into the template's query.
    QString podm;
    int volne = 0;      // the catalog's :volne
    double prir = 1.0;  // 1 + the user's margin / 100
    QDateTime datumAkt; // date of the catalog; invalid when none was ever received
    int ruId = 0;       // the session's account: the customer named on the list
};

// The report "Report/Cenik.frf" with its variables and the title "Ceník", ready
// to run or to show. ReportError when the template is missing or malformed.
Report PriceListReport(const PriceListParams& params);

// The catalog query text up to, not including, the first "ORDER" in its
// upper-cased text.
QString PriceListCondition(const QString& catalogSql);

} // namespace reports
