#pragma once

// Editing of query texts kept as lists of lines, in which named sections are
// delimited by the marker lines "/*NAME_start*/" and "/*NAME_end*/": a command
// that filters a list replaces only its own section.

#include <QString>
#include <QStringList>

namespace util {

// Inserts the line directly after the first line containing the section's start
// marker (so the latest inserted stands first); nothing without the marker.
void SqlSectionInsert(QStringList& sql, const QString& line, const QString& section);

// Deletes the lines between the section's start marker and the next end marker
// (to the end of the text when there is no end marker); the markers stay.
void SqlSectionClear(QStringList& sql, const QString& section);

// The trimmed, non-empty lines from the first line containing `start` on, until
// a line containing `end` (when `end` is not empty), which stops the scan even
// before the start was found. Both compared case-insensitively.
QStringList SqlLinesBetween(const QStringList& sql, const QString& start, const QString& end);

// The number's shortest general form with "." as decimal separator, in single
// quotes when asked.
QString FloatToSqlText(bool quoted, double value);

// A text as an SQL string literal: in single quotes, every quote doubled.
QString SqlQuoted(const QString& text);

// The same literal for a text that goes into a sectioned query: sections are
// found by their marker comments, so a value such as "/*tree_start*/" must not
// become one. A text holding "/*" or "*/" is written as joined literals in
// parentheses ('/' || '*tree_start*' || '/'), the same value to the database.
QString SqlQuotedOutsideMarkers(const QString& text);

// Whether a line holds a section marker ("/*NAME_start*/" or "/*NAME_end*/").
bool SqlLineHasMarker(const QString& line);

} // namespace util
