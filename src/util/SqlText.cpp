/*
 * Edits named sections of a query kept as a list of lines by searching for the marker comments
 * that bound each section, and builds SQL literals for texts and numbers. Markers are found by
 * plain substring search, which is why values holding comment delimiters are split apart before
 * they enter a sectioned query.
 */
#include "SqlText.h"

#include "util/ProgramValues.h"

#include <QRegularExpression>

namespace util {

namespace {

QString startMarker(const QString& section) {
    return QStringLiteral("/*%1_start*/").arg(section);
}

QString endMarker(const QString& section) {
    return QStringLiteral("/*%1_end*/").arg(section);
}

// Gives -1 when no line from `from` on contains the text, including when `from` is already past
// the end.
int lineContaining(const QStringList& sql, const QString& text, int from) {
    for (int i = from; i < sql.size(); ++i)
        if (sql.at(i).contains(text))
            return i;
    return -1;
}

} // namespace

void SqlSectionInsert(QStringList& sql, const QString& line, const QString& section) {
    const int start = lineContaining(sql, startMarker(section), 0);
    if (start >= 0)
        sql.insert(start + 1, line);
}

void SqlSectionClear(QStringList& sql, const QString& section) {
    const int start = lineContaining(sql, startMarker(section), 0);
    if (start < 0)
        return;
    int end = lineContaining(sql, endMarker(section), start + 1);
    if (end < 0)
        end = int(sql.size());
    sql.erase(sql.begin() + start + 1, sql.begin() + end);
}

QStringList SqlLinesBetween(const QStringList& sql, const QString& start, const QString& end) {
    QStringList result;
    bool started = false;
    for (const QString& line : sql) {
        // The end check comes before the start check, so a line holding both stops the scan and is
        // not included.
        if (!end.isEmpty() && line.contains(end, Qt::CaseInsensitive))
            break;
        if (!started && line.contains(start, Qt::CaseInsensitive))
            started = true;
        if (started && !line.trimmed().isEmpty())
            result << line.trimmed();
    }
    return result;
}

QString FloatToSqlText(bool quoted, double value) {
    QString text = AppFormatSettings().formatFloat(value);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return quoted ? QLatin1Char('\'') + text + QLatin1Char('\'') : text;
}

QString SqlQuoted(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString SqlQuotedOutsideMarkers(const QString& text) {
    QString literal = SqlQuoted(text);
    if (!literal.contains(QLatin1String("/*")) && !literal.contains(QLatin1String("*/")))
        return literal;
    literal.replace(QLatin1String("/*"), QLatin1String("/' || '*"));
    literal.replace(QLatin1String("*/"), QLatin1String("*' || '/"));
    return QLatin1Char('(') + literal + QLatin1Char(')');
}

bool SqlLineHasMarker(const QString& line) {
    static const QRegularExpression marker(QStringLiteral("/\\*\\s*\\w+_(start|end)\\s*\\*/"),
                                           QRegularExpression::CaseInsensitiveOption);
    return marker.match(line).hasMatch();
}

} // namespace util
