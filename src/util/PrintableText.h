#pragma once

// Texts from outside (the server's replies, greetings and document values)
// reach the session log, the terminal of an unattended run and message boxes.
// A control character among them could move the terminal's cursor, recolour
// or clear it (escape sequences) or forge a log line of its own (a line break):
// such characters go before the text is shown.

#include <QString>

namespace util {

// The text without control characters (C0, DEL, C1) and without the
// characters that reorder the display of what follows them (bidirectional
// overrides and isolates). A tab or line break becomes a blank, so that words
// stay apart; anything else is dropped.
QString PrintableText(const QString& text);

// As PrintableText, but the program's own line breaks ("\r" inside a message,
// or "\n") are kept as "\n".
QString PrintableLines(const QString& text);

} // namespace util
