#include "util/SqlText.h"

#include <QLocale>
#include <gtest/gtest.h>

using util::SqlLinesBetween;
using util::SqlSectionClear;
using util::SqlSectionInsert;

namespace {

// The start marker has leading spaces, and the section functions still find it and leave that line
// as it is.
QStringList filteredQuery() {
    return {QStringLiteral("select * from ZBOZI"), QStringLiteral("where 1=1"),
            QStringLiteral("  /*filtr_start*/"), QStringLiteral("/*filtr_end*/"),
            QStringLiteral("order by nazev")};
}

} // namespace

// Each insert goes right after the start marker, so the second line lands above the first. Clear
// removes only the lines between the markers, and clearing an already empty section changes
// nothing.
TEST(SqlSectionTest, InsertPutsTheLatestLineFirstAndClearKeepsTheMarkers) {
    QStringList sql = filteredQuery();
    SqlSectionInsert(sql, QStringLiteral("and kod_vyr=1"), QStringLiteral("filtr"));
    SqlSectionInsert(sql, QStringLiteral("and volno>0"), QStringLiteral("filtr"));
    EXPECT_EQ(sql.mid(2, 4), (QStringList{QStringLiteral("  /*filtr_start*/"),
                                          QStringLiteral("and volno>0"),
                                          QStringLiteral("and kod_vyr=1"),
                                          QStringLiteral("/*filtr_end*/")}));
    SqlSectionClear(sql, QStringLiteral("filtr"));
    EXPECT_EQ(sql, filteredQuery());
    SqlSectionClear(sql, QStringLiteral("filtr")); // already empty
    EXPECT_EQ(sql, filteredQuery());
}

// For a section name whose markers the query lacks, both insert and clear leave the list
// unchanged.
TEST(SqlSectionTest, MissingMarkers) {
    QStringList sql = filteredQuery();
    SqlSectionInsert(sql, QStringLiteral("and x=1"), QStringLiteral("mesic"));
    SqlSectionClear(sql, QStringLiteral("mesic"));
    EXPECT_EQ(sql, filteredQuery());

    // Without an end marker everything after the start marker goes.
    QStringList open = {QStringLiteral("select 1"), QStringLiteral("/*order_start*/"),
                        QStringLiteral("order by 1"), QStringLiteral("desc")};
    SqlSectionClear(open, QStringLiteral("order"));
    EXPECT_EQ(open, (QStringList{QStringLiteral("select 1"), QStringLiteral("/*order_start*/")}));
}

// Texts match regardless of case and of a line's outer spaces. The start line is included but the
// end line is not, returned lines are trimmed and blank ones dropped: here "  AND a=1  " and "and
// b=2" come back as "AND a=1" and "and b=2".
TEST(SqlSectionTest, LinesBetween) {
    const QStringList sql = {QStringLiteral("select"),       QStringLiteral("  AND a=1  "),
                             QStringLiteral(""),             QStringLiteral("and b=2"),
                             QStringLiteral("/*FILTR_END*/"), QStringLiteral("and c=3")};
    EXPECT_EQ(SqlLinesBetween(sql, QStringLiteral("and a"), QStringLiteral("/*filtr_end*/")),
              (QStringList{QStringLiteral("AND a=1"), QStringLiteral("and b=2")}));
    // The end text above the start text gives nothing.
    EXPECT_TRUE(SqlLinesBetween(sql, QStringLiteral("and c"), QStringLiteral("/*filtr_end*/"))
                    .isEmpty());
    // An empty end text reads to the end.
    EXPECT_EQ(SqlLinesBetween(sql, QStringLiteral("and b"), QString()),
              (QStringList{QStringLiteral("and b=2"), QStringLiteral("/*FILTR_END*/"),
                           QStringLiteral("and c=3")}));
}

// Numbers always use a point whatever the locale. A true first argument wraps the number in single
// quotes, and a whole value such as 3 gets no fraction.
TEST(SqlTextTest, FloatToSqlTextIgnoresTheLocale) {
    QLocale::setDefault(QLocale(QLocale::Czech));
    EXPECT_EQ(util::FloatToSqlText(true, 12.5), QStringLiteral("'12.5'"));
    EXPECT_EQ(util::FloatToSqlText(false, -0.25), QStringLiteral("-0.25"));
    EXPECT_EQ(util::FloatToSqlText(false, 3), QStringLiteral("3"));
    QLocale::setDefault(QLocale::c());
}

TEST(SqlTextTest, QuotedLiteralDoublesQuotes) {
    EXPECT_EQ(util::SqlQuoted(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
}

// A literal that reads like a section marker keeps its value but holds no
// marker: inserted into a section, the section's lines stay its own.
TEST(SqlTextTest, LiteralsOutsideMarkersHoldNoCommentAndKeepTheirValue) {
    const struct {
        const char* text;
        const char* literal;
    } cases[] = {
        {"plain", "'plain'"},
        {"O'Neil", "'O''Neil'"},
        {"/*filtr_end*/", "('/' || '*filtr_end*' || '/')"},
        {"a/*/b", "('a/' || '*' || '/b')"},
        {"*/x/*", "('*' || '/x/' || '*')"},
    };
    for (const auto& c : cases) {
        const QString literal = util::SqlQuotedOutsideMarkers(QString::fromLatin1(c.text));
        EXPECT_EQ(literal, QString::fromLatin1(c.literal)) << c.text;
        EXPECT_FALSE(literal.contains(QLatin1String("/*"))) << c.text;
        EXPECT_FALSE(literal.contains(QLatin1String("*/"))) << c.text;
        EXPECT_FALSE(util::SqlLineHasMarker(QStringLiteral("AND (f = %1)").arg(literal)));
    }
    // A marker is recognised regardless of case and of spaces inside the comment, but only when
    // its name ends in _start or _end; an ordinary comment does not count.
    EXPECT_TRUE(util::SqlLineHasMarker(QStringLiteral("AND x /*tree_start*/")));
    EXPECT_TRUE(util::SqlLineHasMarker(QStringLiteral("/* fav_END */")));
    EXPECT_FALSE(util::SqlLineHasMarker(QStringLiteral("AND (x /* a note */ = 1)")));
}
