#pragma once

// The text a grid, a copy to the clipboard or a report shows for a field value.
// Display formats are masks in the style the windows were designed with:
// numbers "### ### ##0.00", "0.00", "0" (blanks between placeholders group the
// digits by three), date-times "dd.mm.yyyy hh:nn" (see formatDateTimeMask).
// Numbers use the decimal separator of the default QLocale.

#include "db/SqlObject.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace widgets {

// The display text of a value of a field of the given type: with the format
// when one is given and suits the value, else the default text of the type
// (integers plain, floating point in the shortest general form, date-times
// "dd.mm.yyyy hh:nn:ss" without the time at midnight, dates "dd.mm.yyyy",
// text as it is). Null gives an empty text.
QString displayText(const QVariant& value, db::FieldType kind, const QString& format = QString());

// A number by a mask of "0" (digit always shown), "#" (digit shown when
// significant), "." (decimal separator), "," (group separator of the locale)
// and blanks between placeholders (digits grouped by three, one blank between
// groups). Characters before and after the placeholders are copied as they are.
QString formatNumberMask(double value, const QString& mask);

// A date-time by a mask of the letters d, dd, ddd, dddd, m, mm, mmm, mmmm, yy,
// yyyy, h, hh, n, nn, s, ss, z, zzz (any letter case); "m"/"mm" straight after
// an hour means minutes. "/" is the date separator, ":" the time separator,
// text in quotes is copied; other characters are copied as they are.
QString formatDateTimeMask(const QDateTime& value, const QString& mask);

} // namespace widgets
