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

} // namespace db
