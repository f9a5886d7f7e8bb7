#include "protocol/Message.h"
#include "protocol/ProtocolError.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

struct ParamCase {
    QString line;
    QString name;
    QString value;
};

class ParamLineTest : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamLineTest, LineSplitsAtTheFirstEqualsSign) {
    TIMessage message(20, QStringList{GetParam().line}, QStringLiteral("Akt. statistik"));
    TXMLParamList params = message.Message().Param();
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params[0].NAME(), GetParam().name);
    EXPECT_EQ(params[0].VALUE(), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParamLineTest,
    ::testing::Values(
        ParamCase{QStringLiteral("datum='01.02.2024 10:00:00'"), QStringLiteral("datum"),
                  QStringLiteral("'01.02.2024 10:00:00'")},
        ParamCase{QStringLiteral("a=b=c"), QStringLiteral("a"), QStringLiteral("b=c")},
        ParamCase{QStringLiteral("abc"), QString(), QStringLiteral("abc")},
        ParamCase{QString(), QString(), QString()},
        ParamCase{QStringLiteral("=x"), QString(), QStringLiteral("x")}));

} // namespace
