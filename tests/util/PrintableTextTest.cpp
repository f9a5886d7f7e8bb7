// Texts from outside lose what a terminal or the log would obey.

#include "util/PrintableText.h"

#include <gtest/gtest.h>

namespace {

// Each row gives one input and what the two functions must return: PrintableText drops control
// characters and turns CR, LF and tab into one space each, while PrintableLines turns CR into a
// line break, keeps LF and turns only the tab into a space. For an escape sequence only the ESC
// character goes, so the rest of the sequence stays as text.
TEST(PrintableText, ControlCharactersGoAndLinesJoin) {
    const struct {
        const char* name;
        QString text;
        QString single; // PrintableText
        QString lines;  // PrintableLines
    } cases[] = {
        {"plain Czech text", QStringLiteral("Objednávka č. 5 přijata."), QStringLiteral("Objednávka č. 5 přijata."),
         QStringLiteral("Objednávka č. 5 přijata.")},
        {"escape sequences", QStringLiteral("\x1b[2J\x1b[31mČervená\x1b[0m"), QStringLiteral("[2J[31mČervená[0m"),
         QStringLiteral("[2J[31mČervená[0m")},
        {"line breaks and a tab", QStringLiteral("a\rb\nc\td"), QStringLiteral("a b c d"),
         QStringLiteral("a\nb\nc d")},
        {"bell, backspace, DEL and C1", QStringLiteral("x\a\b\x7f") + QChar(0x9b) + QStringLiteral("y"),
         QStringLiteral("xy"), QStringLiteral("xy")},
        {"direction overrides", QStringLiteral("abc") + QChar(0x202E) + QStringLiteral("fed") + QChar(0x2066),
         QStringLiteral("abcfed"), QStringLiteral("abcfed")},
    };
    // The row name goes into every failure message so a failing row can be told apart, and EXPECT
    // rather than ASSERT lets all rows run.
    for (const auto& c : cases) {
        EXPECT_EQ(util::PrintableText(c.text), c.single) << c.name;
        EXPECT_EQ(util::PrintableLines(c.text), c.lines) << c.name;
    }
}

} // namespace
