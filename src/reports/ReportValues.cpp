/*
 * Turns query values into the texts a report shows and exports: DisplayText gives the base form,
 * CsvText builds on it, and MoneyText reads a number text back to format a price.
 */
#include "ReportValues.h"

#include "util/ProgramValues.h"

#include <QDateTime>
#include <cmath>

namespace reports {

QString DisplayText(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return util::AppFormatSettings().formatDateTime(value.toDateTime());
    case QMetaType::QDate:
        return util::AppFormatSettings().formatDate(value.toDate());
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QByteArray:
        return QString(); // pictures and other binary data have no text
    case QMetaType::QString: {
        QString text = value.toString();
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    }
    default:
        return value.toString();
    }
}

// For example "-1234567.5" becomes fixed "1234567.50"; blanks go in every three digits from the
// right, giving "-1 234 567,50". A value that rounds to "0.00" drops its minus sign.
QString MoneyText(const QString& number) {
    QString plain = number.trimmed();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return number;
    QString fixed = QString::number(std::abs(value), 'f', 2);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString whole = fixed.left(dot);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    const bool negative = value < 0 && fixed != QLatin1String("0.00");
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
           fixed.mid(dot + 1);
}

// The point becomes a comma only for values util::IsNumericValue accepts.
QString CsvText(const QVariant& value) {
    QString text = DisplayText(value);
    if (util::IsNumericValue(value))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

} // namespace reports
