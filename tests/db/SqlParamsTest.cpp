/*
 * Tests `toPositionalSql`, which rewrites each `:name` parameter as `?` and returns
 * `namesByPosition`, one entry per `?` in order of appearance. Each `ParamCase` pairs an input
 * statement with the expected rewritten text and name list, and one parameterized test checks
 * every case. The cases show that names come back uppercased, that a repeated name takes two
 * positions, and that colons inside quoted text or comments stay as they are.
 */
#include "db/SqlParams.h"

#include <gtest/gtest.h>

namespace {

struct ParamCase {
    const char* sql;
    const char* positional;
    std::vector<const char*> names;
};

// Makes gtest print a failing case as its SQL text instead of the raw bytes of the struct.
void PrintTo(const ParamCase& c, std::ostream* os) {
    *os << c.sql;
}

class PositionalSqlTest : public ::testing::TestWithParam<ParamCase> {};

// Names are read with `fromLatin1`, so the expected lists must be plain ASCII, as every case here
// is.
TEST_P(PositionalSqlTest, MapsNamesOutsideLiteralsAndComments) {
    const ParamCase& c = GetParam();
    const db::PositionalSql out = db::toPositionalSql(QString::fromUtf8(c.sql));
    EXPECT_EQ(out.sql.toStdString(), c.positional);
    QStringList expected;
    for (const char* n : c.names)
        expected << QString::fromLatin1(n);
    EXPECT_EQ(out.namesByPosition, expected);
}

// Further cases: a doubled quote does not end a literal, and an unterminated literal leaves the
// rest untouched with no names. A `?` already present maps to an empty name, so for `(?, :named,
// ?)` the list is `"", "NAMED", ""`.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionalSqlTest,
    ::testing::Values(ParamCase{"select * from ZBOZI where KOD_ZBO=:kod",
                                "select * from ZBOZI where KOD_ZBO=?",
                                {"KOD"}},
                      ParamCase{"where a=:p and b=:P", "where a=? and b=?", {"P", "P"}},
                      ParamCase{"select ':x', \"y:z\" from t where c=:c",
                                "select ':x', \"y:z\" from t where c=?",
                                {"C"}},
                      ParamCase{"select 'it''s :no' from t where c = :yes",
                                "select 'it''s :no' from t where c = ?",
                                {"YES"}},
                      ParamCase{"select a -- :comment\nfrom t where b=:b",
                                "select a -- :comment\nfrom t where b=?",
                                {"B"}},
                      ParamCase{"select /* :x */ a from t where b=:b_1",
                                "select /* :x */ a from t where b=?",
                                {"B_1"}},
                      ParamCase{"insert into t values (?, :named, ?)",
                                "insert into t values (?, ?, ?)",
                                {"", "NAMED", ""}},
                      ParamCase{"select '12:30' from t", "select '12:30' from t", {}},
                      ParamCase{"select a from t where x = 'unterminated :p",
                                "select a from t where x = 'unterminated :p",
                                {}}));

} // namespace
