#include "util/Windows1250.h"

#include <QStringDecoder>
#include <algorithm>
#include <bitset>
#include <iterator>

namespace util {

namespace {

// The UTF-16 code units that have a Windows-1250 byte, from the same codec the
// data layer builds its conversion table from, so that fitted text always passes it.
class Cp1250Set {
public:
    Cp1250Set() {
        QStringDecoder decoder("windows-1250");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString ch = decoder(QByteArrayView(&byte, 1));
            if (ch.size() == 1 && ch.at(0) != QChar::ReplacementCharacter)
                m_fits.set(ch.at(0).unicode());
        }
    }
    bool fits(char16_t u) const { return m_fits.test(u); }

private:
    std::bitset<0x10000> m_fits;
};

const Cp1250Set& cp1250() {
    static const Cp1250Set set;
    return set;
}

// Characters without a decomposition that still have a plain look-alike. The
// first form that fits is taken; an empty form drops the character.
struct BestFit {
    char16_t code;
    const char* primary; // UTF-8
    const char* fallback = nullptr;
};

// Sorted by code.
// clang-format off
constexpr BestFit BestFits[] = {
    {0x00A1, "!"}, {0x00A2, "c"}, {0x00BF, "?"}, {0x00C6, "AE"}, {0x00D0, "D"},
    {0x00D8, "O"}, {0x00DE, "Th"}, {0x00E6, "ae"}, {0x00F0, "d"}, {0x00F8, "o"},
    {0x00FE, "th"}, {0x0126, "H"}, {0x0127, "h"}, {0x0131, "i"}, {0x0138, "k"},
    {0x014A, "N"}, {0x014B, "n"}, {0x0152, "OE"}, {0x0153, "oe"}, {0x0166, "T"},
    {0x0167, "t"}, {0x0180, "b"}, {0x0192, "f"}, {0x02B9, "'"}, {0x02BA, "\""},
    {0x02BB, "'"}, {0x02BC, "'"}, {0x02C6, "^"}, {0x02C8, "'"}, {0x02DA, "\u00B0"},
    {0x02DC, "~"},
    // Greek, by the usual transliteration; a micro sign for mu, as in "10 μm".
    {0x0391, "A"}, {0x0392, "B"}, {0x0393, "G"}, {0x0394, "D"}, {0x0395, "E"},
    {0x0396, "Z"}, {0x0397, "I"}, {0x0398, "Th"}, {0x0399, "I"}, {0x039A, "K"},
    {0x039B, "L"}, {0x039C, "M"}, {0x039D, "N"}, {0x039E, "X"}, {0x039F, "O"},
    {0x03A0, "P"}, {0x03A1, "R"}, {0x03A3, "S"}, {0x03A4, "T"}, {0x03A5, "Y"},
    {0x03A6, "F"}, {0x03A7, "Ch"}, {0x03A8, "Ps"}, {0x03A9, "O"}, {0x03B1, "a"},
    {0x03B2, "b"}, {0x03B3, "g"}, {0x03B4, "d"}, {0x03B5, "e"}, {0x03B6, "z"},
    {0x03B7, "i"}, {0x03B8, "th"}, {0x03B9, "i"}, {0x03BA, "k"}, {0x03BB, "l"},
    {0x03BC, "\u00B5", "u"}, {0x03BD, "n"}, {0x03BE, "x"}, {0x03BF, "o"}, {0x03C0, "p"},
    {0x03C1, "r"}, {0x03C2, "s"}, {0x03C3, "s"}, {0x03C4, "t"}, {0x03C5, "y"},
    {0x03C6, "f"}, {0x03C7, "ch"}, {0x03C8, "ps"}, {0x03C9, "o"},
    // Zero-width characters carry nothing visible.
    {0x200B, ""}, {0x200C, ""}, {0x200D, ""},
    // Dashes, quotes and primes that the code page lacks.
    {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"}, {0x2015, "-"}, {0x201B, "'"},
    {0x201F, "\""}, {0x2027, "\u00B7", "."}, {0x2032, "'"}, {0x2033, "\""}, {0x2035, "'"},
    {0x2044, "/"}, {0x2060, ""}, {0x2212, "-"}, {0x2215, "/"}, {0x2217, "*"},
    {0x2219, "\u00B7", "."}, {0x2248, "~"}, {0x2260, "<>"}, {0x2264, "<="}, {0x2265, ">="},
    {0xFEFF, ""},
};
// clang-format on

static_assert(std::is_sorted(std::begin(BestFits), std::end(BestFits),
                             [](const BestFit& a, const BestFit& b) { return a.code < b.code; }));

const BestFit* bestFit(char16_t u) {
    const auto found =
        std::lower_bound(std::begin(BestFits), std::end(BestFits), u,
                         [](const BestFit& entry, char16_t code) { return entry.code < code; });
    return found != std::end(BestFits) && found->code == u ? found : nullptr;
}

bool isMark(char16_t u) {
    switch (QChar::category(char32_t(u))) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Appends the best fit of one code unit of the Basic Multilingual Plane (not a
// surrogate). Decompositions nest only a few levels deep; the bound keeps any
// odd chain finite.
void appendFit(QString& out, char16_t u, int depth) {
    const Cp1250Set& set = cp1250();
    if (set.fits(u)) {
        out += QChar(u);
        return;
    }
    if (const BestFit* entry = bestFit(u)) {
        for (const char* form : {entry->primary, entry->fallback}) {
            if (!form)
                continue;
            const QString text = QString::fromUtf8(form);
            if (FitsWindows1250(text)) {
                out += text;
                return;
            }
        }
    }
    if (depth < 4 && QChar::decompositionTag(char32_t(u)) != QChar::NoDecomposition) {
        // The base letter stays; marks the code page cannot hold fall away.
        const QString parts = QChar::decomposition(char32_t(u));
        for (QChar part : parts) {
            if (isMark(part.unicode()) && !set.fits(part.unicode()))
                continue;
            if (part.isSurrogate())
                out += QLatin1Char('?');
            else
                appendFit(out, part.unicode(), depth + 1);
        }
        return;
    }
    if (isMark(u))
        return; // a diacritic without a letter that could carry it
    out += QLatin1Char('?');
}

} // namespace

bool FitsWindows1250(QStringView text) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    // Most texts are plain ASCII: one pass that the compiler can vectorise.
    char16_t all = 0;
    for (qsizetype i = 0; i < n; ++i)
        all |= p[i];
    if (all < 0x80)
        return true;
    const Cp1250Set& set = cp1250();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80 && !set.fits(p[i]))
            return false;
    }
    return true;
}

QString FitToWindows1250(const QString& text, bool* replaced) {
    if (replaced)
        *replaced = false;
    if (FitsWindows1250(text))
        return text;
    // A letter written as base plus combining mark may have a precomposed form
    // that fits ("e" + caron is "ě"): composing it is no replacement.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    const Cp1250Set& set = cp1250();
    QString out;
    out.reserve(composed.size());
    bool changed = false;
    const qsizetype n = composed.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = composed.at(i).unicode();
        if (set.fits(u)) {
            out += QChar(u);
            continue;
        }
        changed = true;
        if (QChar::isSurrogate(u)) {
            // One character outside the Basic Multilingual Plane is one "?".
            if (QChar::isHighSurrogate(u) && i + 1 < n && composed.at(i + 1).isLowSurrogate())
                ++i;
            out += QLatin1Char('?');
            continue;
        }
        appendFit(out, u, 0);
    }
    if (replaced)
        *replaced = changed;
    return out;
}

} // namespace util
