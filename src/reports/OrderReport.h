#pragma once

// The print of one order ("Objednávka č.%d"): the customer, the order's
// numbers, dates, state and note, every item with its counts and the
// supplier's batches, and the sums with and without VAT.

#include "Report.h"

namespace reports {

// The report "Report/Objednavka.frf" with its variables cleared, obj_id set to
// the order and the title "Objednávka č.<order>", ready to run or to show.
// ReportError when the template is missing or malformed.
Report OrderReport(int orderId);

} // namespace reports
