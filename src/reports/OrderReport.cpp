/*
 * Loads the order template, clears any variables it carries, then sets obj_id and the title
 * numbered by the order.
 */
#include "OrderReport.h"

namespace reports {

Report OrderReport(int orderId) {
    Report report = Report::load(QStringLiteral("Objednavka.frf"));
    report.clearVariables();
    report.setVariable(QStringLiteral("obj_id"), orderId);
    report.setTitle(QStringLiteral("Objednávka č.%1").arg(orderId));
    return report;
}

} // namespace reports
