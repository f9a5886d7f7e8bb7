#include "util/PrintableText.h"

namespace util {

namespace {

bool IsLineBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Characters that change the order in which a terminal or a text box shows
// the rest of the line.
bool IsDirectionControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || IsDirectionControl(c);
}

QString Clean(const QString& text, bool keepLines) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!IsControl(c.unicode())) {
            out.append(c);
        } else if (IsLineBreak(c)) {
            out.append(keepLines ? QLatin1Char('\n') : QLatin1Char(' '));
        } else if (c == QLatin1Char('\t')) {
            out.append(QLatin1Char(' '));
        }
    }
    return out;
}

} // namespace

QString PrintableText(const QString& text) {
    return Clean(text, false);
}

QString PrintableLines(const QString& text) {
    return Clean(text, true);
}

} // namespace util
