#pragma once

// How report values become text: in the body, the header and footer, and the
// CSV export.

#include <QString>
#include <QVariant>

namespace reports {

// A field or variable as the body shows it: numbers in their shortest form with
// "." (so that {{#money}} can read them again), dates "dd.mm.yyyy" with the time
// when it is not midnight, texts without the blanks that fixed-length columns
// pad them with. Null: empty.
QString DisplayText(const QVariant& value);

// A price: two decimals, a decimal comma and the thousands set apart by a blank
// ("1 234 567,50"). The text must hold a number ("." or ","); else it is
// returned unchanged.
QString MoneyText(const QString& number);

// A value for CSV: as DisplayText, but numbers with a decimal comma.
QString CsvText(const QVariant& value);

} // namespace reports
