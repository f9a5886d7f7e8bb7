#pragma once

#include <QString>
#include <QStringList>

namespace db {

// SQL text with named parameters (":name") turned into positional markers.
// Names are looked up outside string literals and comments; in dialect 1 a
// double-quoted text is a string literal too. A "?" stays a positional marker
// without a name.
struct PositionalSql {
    QString sql;                 // ":name" replaced by "?"
    QStringList namesByPosition; // upper-cased name of each marker ("" for "?")
};

PositionalSql toPositionalSql(const QString& sql);

// A quoted text ('...' or "...", a doubled quote inside) or a comment (-- to the
// end of the line, /* ... */) that starts at a position of an SQL text.
struct SqlSkippable {
    enum class Kind { None, Quoted, Comment };
    Kind kind = Kind::None;
    qsizetype end = 0;  // one past its last character (the text's end when unclosed)
    bool closed = true; // false for an unclosed quote or /* comment
};
SqlSkippable sqlSkippableAt(QStringView sql, qsizetype position);

} // namespace db
