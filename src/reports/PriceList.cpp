/*
 * Builds the price list report from the Cenik.frf template by setting its one SQL fragment and its
 * value variables from PriceListParams. It also cuts a catalog query back to the text before
 * ORDER, so that text can serve as that fragment.
 */
#include "PriceList.h"

namespace reports {

Report PriceListReport(const PriceListParams& params) {
    Report report = Report::load(QStringLiteral("Cenik.frf"));
    report.clearVariables();
    report.setFragment(QStringLiteral("podm"), params.podm);
    report.setVariable(QStringLiteral("volne"), params.volne);
    report.setVariable(QStringLiteral("prir"), params.prir);
    report.setVariable(QStringLiteral("datum_akt"),
                       params.datumAkt.isValid() ? QVariant(params.datumAkt) : QVariant());
    report.setVariable(QStringLiteral("ru_id"), params.ruId);
    report.setTitle(QStringLiteral("Ceník"));
    return report;
}

QString PriceListCondition(const QString& catalogSql) {
    // Upper-casing makes the search case-insensitive; it stops at the first ORDER anywhere in the
    // text.
    const qsizetype at = catalogSql.toUpper().indexOf(QLatin1String("ORDER"));
    return at < 0 ? catalogSql : catalogSql.left(at);
}

} // namespace reports
