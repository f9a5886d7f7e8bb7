/*
 * Copies SQL text left to right and replaces each ":name" outside quoted texts and comments with
 * "?", recording the upper-cased name by position. A bare "?" is recorded with an empty name. At
 * every character, toPositionalSql first asks sqlSkippableAt whether a quoted text or comment
 * starts there, and copies such a stretch through whole, so a ":" or "?" inside it is never taken
 * as a marker.
 */
#include "SqlParams.h"

namespace db {

namespace {
bool isIdentStart(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool isIdentChar(QChar c) {
    return isIdentStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}
} // namespace

SqlSkippable sqlSkippableAt(QStringView sql, qsizetype i) {
    SqlSkippable out;
    const qsizetype n = sql.size();
    if (i >= n)
        return out;
    const QChar c = sql.at(i);
    const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
    if (c == u'\'' || c == u'"') {
        out.kind = SqlSkippable::Kind::Quoted;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (sql.at(j) != c)
                continue;
            // Example: in 'it''s' the quote after "t" is followed by another quote, so both are
            // skipped and the run ends after the last quote.
            if (j + 1 < n && sql.at(j + 1) == c) {
                ++j; // a doubled quote stays inside
                continue;
            }
            out.end = j + 1;
            return out;
        }
        // An unclosed quote swallows the rest of the text and is reported with closed false.
        out.end = n;
        out.closed = false;
    } else if (c == u'-' && next == u'-') {
        out.kind = SqlSkippable::Kind::Comment;
        const qsizetype e = sql.indexOf(u'\n', i);
        // The comment ends before the newline, so the newline is copied as ordinary text. A line
        // comment is always reported as closed.
        out.end = e < 0 ? n : e;
    } else if (c == u'/' && next == u'*') {
        out.kind = SqlSkippable::Kind::Comment;
        const qsizetype e = sql.indexOf(u"*/", i + 2);
        out.end = e < 0 ? n : e + 2;
        out.closed = e >= 0;
    }
    return out;
}

PositionalSql toPositionalSql(const QString& sql) {
    PositionalSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const SqlSkippable skip = sqlSkippableAt(sql, i);
        if (skip.kind != SqlSkippable::Kind::None) {
            out.sql += QStringView(sql).mid(i, skip.end - i);
            i = skip.end;
        } else if (c == u':' && i + 1 < n && isIdentStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            out.namesByPosition << sql.mid(i + 1, j - i - 1).toUpper();
            out.sql += u'?';
            i = j;
        } else {
            if (c == u'?')
                out.namesByPosition << QString();
            out.sql += c;
            ++i;
        }
    }
    return out;
}

} // namespace db
