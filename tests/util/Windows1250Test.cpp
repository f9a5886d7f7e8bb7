#include "util/Windows1250.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

using util::FitsWindows1250;
using util::FitToWindows1250;

namespace {

// What the database connection does with a text: Windows-1250 bytes and back.
// A text survives the trip unchanged exactly when the code page holds it.
bool survivesWindows1250(const QString& text) {
    QStringEncoder encoder("windows-1250");
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    QStringDecoder decoder("windows-1250");
    return QString(decoder.decode(bytes)) == text;
}

struct FitCase {
    const char16_t* input;
    const char16_t* fitted;
    bool replaced;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << QString::fromUtf16(c.input).toStdString();
}

class Windows1250FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(Windows1250FitTest, ReplacesWhatTheCodePageCannotHold) {
    const QString input = QString::fromUtf16(GetParam().input);
    bool replaced = !GetParam().replaced;
    const QString fitted = FitToWindows1250(input, &replaced);
    EXPECT_EQ(fitted, QString::fromUtf16(GetParam().fitted));
    EXPECT_EQ(replaced, GetParam().replaced);
    EXPECT_TRUE(survivesWindows1250(fitted));
    EXPECT_TRUE(FitsWindows1250(fitted));
    EXPECT_EQ(FitsWindows1250(input), !GetParam().replaced && fitted == input);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Windows1250FitTest,
    ::testing::Values(
        // Text that fits comes back as it is.
        FitCase{u"", u"", false}, FitCase{u"Kofferdam 15x15 cm", u"Kofferdam 15x15 cm", false},
        FitCase{u"Zubní výplň, žluťoučká ŘĚŠČ ĎŤŇŮ", u"Zubní výplň, žluťoučká ŘĚŠČ ĎŤŇŮ", false},
        FitCase{u"€ 12 – „Dentex“ … ™ µ ° ± × ß Łódź", u"€ 12 – „Dentex“ … ™ µ ° ± × ß Łódź",
                false},
        // Symbols without a decomposition: a small table.
        FitCase{u"Vrták Ø 1,2 mm", u"Vrták O 1,2 mm", true}, FitCase{u"ø", u"o", true},
        FitCase{u"α-tokoferol, β-karoten, γ", u"a-tokoferol, b-karoten, g", true},
        FitCase{u"filtr 10 μm", u"filtr 10 µm", true}, FitCase{u"Æsculap", u"AEsculap", true},
        FitCase{u"a−b ‒ c ― d", u"a-b - c - d", true}, FitCase{u"‛x‟ 5′ 6″", u"'x\" 5' 6\"", true},
        FitCase{u"a\u200Bb", u"ab", true},
        // Compatibility forms fall back to their plain form.
        FitCase{u"plocha 4 m², objem 2 cm³", u"plocha 4 m2, objem 2 cm3", true},
        FitCase{u"½ balení", u"1/2 balení", true}, FitCase{u"ﬁltr", u"filtr", true},
        FitCase{u"5 ㎏", u"5 kg", true},
        // Diacritics the code page lacks fall away from their letter.
        FitCase{u"ǎ ȩ ñ Å", u"a e n A", true}, FitCase{u"Ελληνικά", u"Ellinika", true},
        // A letter written decomposed is composed, which is no replacement...
        FitCase{u"e\u030Cs\u030C", u"ěš", false},
        // ...and a mark without a precomposed letter falls away.
        FitCase{u"q\u0301", u"q", true},
        // Anything else is one "?", also a character outside the BMP (a surrogate pair)
        // and a lone surrogate.
        FitCase{u"Жвачка", u"??????", true}, FitCase{u"a😀b", u"a?b", true},
        FitCase{u"😀😀", u"??", true}, FitCase{u"\xD800x\xDC00", u"?x?", true},
        FitCase{u"\uFFFD", u"?", true}));

TEST(Windows1250FitTest, EveryCharacterOfThePlaneFitsAfterwards) {
    for (char32_t u = 0; u < 0x10000; ++u) {
        const QString input = QString(QChar(char16_t(u)));
        bool replaced = false;
        const QString fitted = FitToWindows1250(input, &replaced);
        ASSERT_TRUE(survivesWindows1250(fitted)) << std::hex << quint32(u);
        if (survivesWindows1250(input)) {
            ASSERT_FALSE(replaced) << std::hex << quint32(u);
            ASSERT_EQ(fitted, input) << std::hex << quint32(u);
        }
        // Nothing replaced: at most another spelling of the same character ("K" for
        // the Kelvin sign).
        if (!replaced) {
            ASSERT_EQ(fitted, input.normalized(QString::NormalizationForm_C))
                << std::hex << quint32(u);
        }
    }
}

TEST(Windows1250FitTest, TextThatFitsIsTheSameStringNotACopy) {
    const QString name = QStringLiteral("Zubní výplň A2, 50 ks").repeated(3);
    const QString fitted = FitToWindows1250(name);
    EXPECT_EQ(fitted.constData(), name.constData());
}

} // namespace
