#pragma once

// Lenient fitting of text into Windows-1250, the character set of the local
// database. Values that arrive in server documents go through it, so that one odd
// character (a "Ø" in a goods name, a Greek "α", a "²") does not sink a whole
// update; the caller logs the field when something was replaced. User input and
// SQL text are not fitted: the data layer refuses them strictly.

#include <QString>
#include <QStringView>

namespace util {

// True when every character of text has a Windows-1250 byte.
bool FitsWindows1250(QStringView text);

// The text with every character that Windows-1250 cannot hold replaced:
// decomposed letters are composed first; a letter with a diacritic it cannot hold
// loses the diacritic ("ǎ" -> "a"); compatibility forms fall back to their plain
// form ("²" -> "2", "½" -> "1/2"); a small table covers common symbols without a
// decomposition ("Ø" -> "O", "α" -> "a", "μ" -> "µ", "−" -> "-"); anything else,
// and every character outside the Basic Multilingual Plane, becomes one "?".
// *replaced (when given) is set to whether any character was replaced or dropped.
// Text that already fits is returned as it is, at the cost of one scan.
QString FitToWindows1250(const QString& text, bool* replaced = nullptr);

} // namespace util
