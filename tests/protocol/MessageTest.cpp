/*
 * Checks how a Message document is built from lines, read back through its typed views and written
 * out. Parameter lines are split into NAME and VALUE. A missing or malformed ID throws
 * ConversionError, while a missing TEXT, NAME or VALUE reads empty. SetParam matches names
 * case-sensitively and appends unknown ones, and the written text keeps ID, TEXT and Param in that
 * order with no encoding declaration. The parameterised suite drives a single line through
 * TIMessage per case, so each split is checked in isolation.
 */
#include "protocol/Message.h"
#include "protocol/ProtocolError.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

// One parameter line and the name and value it should split into; a null QString stands for an
// absent part.
struct ParamCase {
    QString line;
    QString name;
    QString value;
};

// Found by argument-dependent lookup, this lets gtest name a failing case by its line instead of
// dumping the struct's bytes.
void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.line.toStdString(); }

class ParamLineTest : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamLineTest, LineSplitsAtTheFirstEqualsSign) {
    // ID and text stay fixed and only the single parameter line varies, so the message always
    // holds exactly one Param.
    TIMessage message(20, QStringList{GetParam().line}, QStringLiteral("Akt. statistik"));
    TXMLParamList params = message.Message().Param();
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params[0].NAME(), GetParam().name);
    EXPECT_EQ(params[0].VALUE(), GetParam().value);
}

// Worked splits: "a=b=c" cuts only at the first '=' into a and b=c; "abc", with no '=', becomes
// the value under an empty name; "=x" gives an empty name and the value x; quotes stay part of the
// value.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParamLineTest,
    ::testing::Values(ParamCase{QStringLiteral("datum='01.02.2024 10:00:00'"),
                                QStringLiteral("datum"), QStringLiteral("'01.02.2024 10:00:00'")},
                      ParamCase{QStringLiteral("a=b=c"), QStringLiteral("a"),
                                QStringLiteral("b=c")},
                      ParamCase{QStringLiteral("abc"), QString(), QStringLiteral("abc")},
                      ParamCase{QString(), QString(), QString()},
                      ParamCase{QStringLiteral("=x"), QString(), QStringLiteral("x")}));

} // namespace

namespace {

XmlDocumentPtr parse(const char* text) {
    return ParseXmlDocument(std::string(text));
}

TEST(MessageTest, IdMissingEmptyOrNotIntegerFailsToRead) {
    // Four ways to fail: no ID element, an empty one, trailing non-digits, and 99999999999, which
    // is above the qint32 maximum of 2147483647.
    for (const char* text :
         {"<Message><TEXT>x</TEXT></Message>", "<Message><ID/></Message>",
          "<Message><ID>12a</ID></Message>", "<Message><ID>99999999999</ID></Message>"}) {
        TXMLMessage message = BindMessage(parse(text));
        EXPECT_THROW(message.ID(), ConversionError) << text;
    }
}

TEST(MessageTest, MissingTextsReadEmpty) {
    // Unlike ID, absent texts read as empty strings instead of throwing, and a bare <Param/> still
    // counts as a second entry.
    TXMLMessage message =
        BindMessage(parse("<Message><ID>-1</ID><Param><VALUE>v</VALUE></Param><Param/></Message>"));
    EXPECT_EQ(message.ID(), -1);
    EXPECT_EQ(message.TEXT(), QString());
    ASSERT_EQ(message.Param().Count(), 2);
    EXPECT_EQ(message.Param()[0].NAME(), QString());
    EXPECT_EQ(message.Param()[0].VALUE(), QStringLiteral("v"));
    EXPECT_EQ(message.Param()[1].VALUE(), QString());
}

TEST(MessageTest, ElementsAreFoundByNameNotPosition) {
    // TEXT comes before ID here, yet both read correctly.
    TXMLMessage message = BindMessage(parse("<Message><TEXT>ok</TEXT><ID>7</ID></Message>"));
    EXPECT_EQ(message.ID(), 7);
    EXPECT_EQ(message.TEXT(), QStringLiteral("ok"));
}

TEST(MessageTest, SetParamChangesOnlyTheExactlySpelledName) {
    // "Datum" with a capital D keeps its value a, and only the lower-case "datum" is overwritten
    // in place. "datum_kat" is absent, so it is appended as a third Param and the count goes from
    // 2 to 3.
    TIMessage message(10, QStringList{QStringLiteral("Datum=a"), QStringLiteral("datum=b")},
                      QStringLiteral("Akt. sortimentu"));
    SetParam(message.Message(), QStringLiteral("datum"), QStringLiteral("null"));
    SetParam(message.Message(), QStringLiteral("datum_kat"), QStringLiteral("'01.02.2024'"));
    TXMLParamList params = message.Message().Param();
    ASSERT_EQ(params.Count(), 3);
    EXPECT_EQ(params[0].VALUE(), QStringLiteral("a"));
    EXPECT_EQ(params[1].VALUE(), QStringLiteral("null"));
    EXPECT_EQ(params[2].NAME(), QStringLiteral("datum_kat"));
    EXPECT_EQ(params[2].VALUE(), QStringLiteral("'01.02.2024'"));
}

TEST(MessageTest, WrittenDocumentHasIdTextThenParamsAndNoEncoding) {
    TIMessage message(20, QStringList{QStringLiteral("datum=null")},
                      QStringLiteral("Akt. statistik"));
    EXPECT_EQ(message.EntryName(), QStringLiteral("message.xml"));
    EXPECT_EQ(message.Document()->toText(),
              "<?xml version=\"1.0\"?><Message><ID>20</ID><TEXT>Akt. statistik</TEXT>"
              "<Param><NAME>datum</NAME><VALUE>null</VALUE></Param></Message>");
}

TEST(MessageTest, EightBitLinesAreWindows1250) {
    // "heslo=žluťoučký" in Windows-1250
    const QByteArray line("heslo=\x9elu\x9dou\xe8k\xfd");
    // Lines given as QByteArrayList are decoded from Windows-1250 before they are split, unlike
    // the QStringList form.
    TIMessage message(100, QByteArrayList{line}, QStringLiteral("Login"));
    EXPECT_EQ(message.Message().Param()[0].VALUE(), QStringLiteral("žluťoučký"));
}

TEST(MessageTest, BindMessageGivesARootlessDocumentAnEmptyRootAndRefusesOthers) {
    XmlDocumentPtr empty = NewXmlDocument();
    // A new document has no root; BindMessage gives it an empty Message root, which the first
    // write fills. A root spelt "message" in lower case is refused with ConversionError.
    TXMLMessage message = BindMessage(empty);
    message.Set_ID(0);
    EXPECT_STREQ(empty->root().name(), "Message");
    EXPECT_THROW(BindMessage(parse("<message><ID>0</ID></message>")), ConversionError);
}

} // namespace
