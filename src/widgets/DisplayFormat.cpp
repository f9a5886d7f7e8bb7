/*
 * Renders field values as display text. displayText is the entry point. A null value gives empty
 * text. A value with a format goes to formatDateTimeMask when it converts to a date-time, and to
 * formatNumberMask when util::IsNumericValue accepts it. Anything else gets defaultText by its
 * QVariant type. formatNumberMask splits the mask into prefix, placeholders and suffix, rounds
 * with fixedDigits, then pads, trims and groups the digits; formatDateTimeMask walks its mask in
 * runs of equal letters.
 */
#include "DisplayFormat.h"

#include "util/ProgramValues.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

bool isNumberPlaceholder(QChar c) {
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char('.') ||
           c == QLatin1Char(',');
}

// Digits of |value| with exactly `decimals` decimals, rounded half away from
// zero as the masks always did (printf rounds exact halves to even).
QString fixedDigits(double value, int decimals) {
    // Example: 0.125 with 2 decimals scales to exactly 12.5, rounds to 13 and prints as "0.13";
    // the sign is dropped here and added by the caller.
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::fabs(value) * scale;
    if (scaled < 1e15)
        return QString::number(std::round(scaled) / scale, 'f', decimals);
    return QString::number(std::fabs(value), 'f', decimals);
}

// A separator goes before each position whose count of remaining digits is a multiple of three:
// "1234567" with a blank becomes "1 234 567".
QString groupedByThree(const QString& digits, const QString& separator) {
    QString result;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            result += separator;
        result += digits[i];
    }
    return result;
}

QString localeDecimalPoint() {
    return QLocale().decimalPoint();
}

QString shortestGeneralForm(double value) {
    // 15 significant digits in 'g' form, so 0.1 shows as "0.1" and very large or small values
    // switch to exponent notation; only the point is localised.
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), localeDecimalPoint());
}

QDateTime asDateTime(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time is put on the day 1899-12-30 so the mask has a valid date-time to work with;
        // date letters in the mask then show that day.
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    // Other types give an invalid date-time, which displayText reads as "not a date".
    default:
        return QDateTime();
    }
}

QString defaultText(const QVariant& value, db::FieldType kind) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return shortestGeneralForm(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::QDateTime:
        return util::AppFormatSettings().formatDateTime(value.toDateTime());
    case QMetaType::QDate:
        return util::AppFormatSettings().formatDate(value.toDate());
    case QMetaType::QTime:
        return value.toTime().toString(util::AppFormatSettings().longTimeFormat);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        // Bytes are decoded as UTF-8 only for a text blob field; any other binary value shows a
        // fixed placeholder.
        return kind == db::FieldType::TextBlob ? QString::fromUtf8(value.toByteArray())
                                               : QStringLiteral("(BLOB)");
    default:
        return value.toString();
    }
}

} // namespace

QString formatNumberMask(double value, const QString& mask) {
    int begin = 0;
    // The prefix is everything before the first placeholder and the suffix everything after the
    // last: "~0.00 kg" splits into "~", "0.00" and " kg".
    while (begin < mask.size() && !isNumberPlaceholder(mask[begin]))
        ++begin;
    int end = int(mask.size());
    while (end > begin && !isNumberPlaceholder(mask[end - 1]))
        --end;
    const QString prefix = mask.left(begin);
    const QString suffix = mask.mid(end);
    // Blanks between placeholders stay inside number; they matter only as the grouping switch
    // below.
    const QString number = mask.mid(begin, end - begin);

    const int point = int(number.indexOf(QLatin1Char('.')));
    const QString integerMask = point < 0 ? number : number.left(point);
    const QString decimalMask = point < 0 ? QString() : number.mid(point + 1);
    // "0" counts as a digit that is always shown, and "#" in the decimals as an optional one:
    // "0.0#" gives at least one decimal and at most two.
    const int minIntegerDigits = int(integerMask.count(QLatin1Char('0')));
    const int minDecimals = int(decimalMask.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(decimalMask.count(QLatin1Char('#')));
    QString groupSeparator;
    if (integerMask.contains(QLatin1Char(',')))
        groupSeparator = QLocale().groupSeparator();
    else if (integerMask.contains(QLatin1Char(' ')))
        groupSeparator = QStringLiteral(" ");

    // The value is rounded once to the largest number of decimals, and trailing zeros beyond the
    // minimum are then chopped. Example: "### ### ##0.00" with 1234.5 gives digits "1234.50"; the
    // integer part "1234" is grouped to "1 234", and the decimals stay "50".
    const QString digits = fixedDigits(value, maxDecimals);
    const int dot = int(digits.indexOf(QLatin1Char('.')));
    QString integerDigits = dot < 0 ? digits : digits.left(dot);
    QString decimalDigits = dot < 0 ? QString() : digits.mid(dot + 1);
    while (decimalDigits.size() > minDecimals && decimalDigits.endsWith(QLatin1Char('0')))
        decimalDigits.chop(1);
    // zero is tested on the rounded text, so -0.001 with "0.00" becomes "0.00" without a minus
    // sign.
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('.');
    });

    // A lone "0" integer part is dropped when the mask has no "0" before the point: 0.5 with
    // "#.##" gives the locale's decimal point followed by "5".
    if (integerDigits == QLatin1String("0") && minIntegerDigits == 0)
        integerDigits.clear();
    while (integerDigits.size() < minIntegerDigits)
        integerDigits.prepend(QLatin1Char('0'));
    if (!groupSeparator.isEmpty())
        integerDigits = groupedByThree(integerDigits, groupSeparator);

    QString result = prefix;
    if (value < 0 && !zero)
        result += QLatin1Char('-');
    result += integerDigits;
    if (!decimalDigits.isEmpty())
        result += localeDecimalPoint() + decimalDigits;
    // When nothing is left at all, as for 0 with "#", a single "0" is written.
    if (integerDigits.isEmpty() && decimalDigits.isEmpty())
        result += QLatin1Char('0');
    return result + suffix;
}

QString formatDateTimeMask(const QDateTime& value, const QString& mask) {
    const QLocale locale;
    const QDate date = value.date();
    const QTime time = value.time();
    const auto twoDigits = [](int n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    QString out;
    bool afterHour = false; // "m" straight after an hour means minutes
    for (int i = 0; i < mask.size();) {
        const QChar c = mask[i];
        // Quoted text is copied without its quotes, and an unclosed quote copies the rest of the
        // mask. Quotes, separators and other characters all skip the afterHour update, so "hh:mm"
        // and "hh mm" still read "mm" as minutes.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = int(mask.indexOf(c, i + 1));
            const int stop = close < 0 ? int(mask.size()) : close;
            out += mask.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar letter = c.toLower();
        // Letters are grouped into runs of the same letter in any case, so "DD" and "dD" are both
        // runs of 2.
        int run = 1;
        while (i + run < mask.size() && mask[i + run].toLower() == letter)
            ++run;
        bool hour = false;
        switch (letter.unicode()) {
        // Five or more "d"s give the whole date as util::AppFormatSettings formats it.
        case 'd':
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += twoDigits(date.day());
            else if (run == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else
                out += util::AppFormatSettings().formatDate(date);
            break;
        case 'm':
            // "m" means minutes only in runs of one or two right after an hour; "mmm" in that
            // place still gives a month name.
            if (afterHour && run <= 2)
                out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += twoDigits(date.month());
            else if (run == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(date.month(), QLocale::LongFormat);
            break;
        case 'y':
            // Two "y"s or fewer give the last two digits of the year; three or more give the year
            // padded to four digits.
            out += run <= 2 ? twoDigits(date.year() % 100)
                            : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            break;
        case 'h':
            out += run == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
            hour = true;
            break;
        case 'n':
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case 's':
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case 'z':
            // One or two "z"s give the milliseconds unpadded; three or more give them padded to
            // three digits.
            out += run < 3 ? QString::number(time.msec())
                           : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            break;
        case '/':
            // Each "/" or ":" in the run becomes one application separator.
            out += QString(util::AppFormatSettings().dateSeparator).repeated(run);
            i += run;
            continue;
        case ':':
            out += QString(util::AppFormatSettings().timeSeparator).repeated(run);
            i += run;
            continue;
        default:
            out += mask.mid(i, run);
            i += run;
            continue;
        }
        // Only the letter cases reach this line, so any letter other than "h" clears afterHour: in
        // "hh ss mm" the "mm" is a month again.
        afterHour = hour;
        i += run;
    }
    return out;
}

QString displayText(const QVariant& value, db::FieldType kind, const QString& format) {
    if (!value.isValid() || value.isNull())
        return QString();
    // A format is applied only to date, time or numeric values; text with a format falls through
    // to its default text.
    if (!format.isEmpty()) {
        const QDateTime dateTime = asDateTime(value);
        if (dateTime.isValid())
            return formatDateTimeMask(dateTime, format);
        if (util::IsNumericValue(value))
            return formatNumberMask(value.toDouble(), format);
    }
    return defaultText(value, kind);
}

} // namespace widgets
