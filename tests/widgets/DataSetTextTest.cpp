// Datasets as text lines and copies to the clipboard, over a real database.

#include "widgets/DataSetText.h"
#include "GridTestData.h"
#include "widgets/DBGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <ostream>

using gridtest::GridData;
using widgets::FieldPresentation;

namespace {

// Builds the expected lines from one UTF-8 string whose lines are joined by '|', so "ID" alone
// gives a one-line list.
QStringList lines(const char* utf8) {
    return QString::fromUtf8(utf8).split(QLatin1Char('|'));
}

// Whitespace around each name is trimmed and the empty piece between ";;" is dropped, so four
// pieces give three names; a string of blanks gives no names at all.
TEST(DataSetText, SplitFieldNamesTrimsEachName) {
    EXPECT_EQ(widgets::SplitFieldNames(QStringLiteral(" ID ; NAZEV;;CENA ")),
              QStringList({"ID", "NAZEV", "CENA"}));
    EXPECT_TRUE(widgets::SplitFieldNames(QStringLiteral("  ")).isEmpty());
}

// The query of GridData starts closed, so it counts as empty just like a null pointer; an open
// query with no rows counts as empty too.
TEST(DataSetText, DataSetIsEmptyWhenMissingClosedOrWithoutRows) {
    gridtest::CzechLocale czech;
    GridData data;
    EXPECT_TRUE(widgets::DataSetIsEmpty(nullptr));
    EXPECT_TRUE(widgets::DataSetIsEmpty(data.query.get()));
    // Replaces the final SQL line, which GridData sets to "order by ID", with a filter no row
    // meets, since the IDs run from 1 to 5.
    data.query->sql().last() = QStringLiteral("where ID < 0");
    data.query->open();
    EXPECT_TRUE(widgets::DataSetIsEmpty(data.query.get()));
    data.query->sql().last() = QStringLiteral("order by ID");
    data.query->open();
    EXPECT_FALSE(widgets::DataSetIsEmpty(data.query.get()));
}

// One call of DataSetToStrings: currentRow is where the data source stands beforehand, maxCount -1
// reads to the end, and titleKind 0, 1 and 2 give no title, field names and display labels, as the
// cases below show.
struct LinesCase {
    const char* name;
    int currentRow;
    const char* fields;
    const char* separator;
    int maxCount;
    int titleKind;
    const char* expected; // UTF-8 lines joined by "|"
};

// Lets gtest name a failing case by its name instead of printing the struct's bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class DataSetToStringsTest : public ::testing::TestWithParam<LinesCase> {
protected:
    gridtest::CzechLocale czech;
    GridData data;
};

TEST_P(DataSetToStringsTest, WritesRowsFromTheCurrentRowAndLeavesItThere) {
    const LinesCase& c = GetParam();
    data.source->open();
    data.source->moveTo(c.currentRow);
    int moves = 0;
    // Connected only after moveTo, so the count catches any move DataSetToStrings makes while
    // reading, even one it undoes before returning.
    QObject::connect(data.source.get(), &db::DataSource::currentChanged, [&] { ++moves; });
    FieldPresentation presentation;
    presentation.set(QStringLiteral("NAZEV"), QString::fromUtf8("Název"));
    // The CENA mask applies whatever the title kind, so 7 shows as "7,00" even with field names as
    // titles, while the labels only appear with titleKind 2.
    presentation.set(QStringLiteral("CENA"), QStringLiteral("Cena"), QStringLiteral("### ##0.00"));
    // This line must be gone afterwards, so the target is replaced, not appended to.
    QStringList target{QStringLiteral("old line")};

    widgets::DataSetToStrings(data.query.get(), QString::fromLatin1(c.fields),
                           QString::fromLatin1(c.separator), c.maxCount, target, c.titleKind,
                           presentation);

    EXPECT_EQ(target, lines(c.expected));
    EXPECT_EQ(data.query->currentRow(), c.currentRow);
    EXPECT_EQ(moves, 0);
}

// For example MaxCountFromTheCurrentRow stands on row 1, the row with ID 2, and takes two rows,
// giving "2|3"; in the last case the null POZN blob ends the row with an empty field after the
// final separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataSetToStringsTest,
    ::testing::Values(
        LinesCase{
            "FieldNamesTitle", 0, "ID; NAZEV", ";", -1, 1,
            "ID;NAZEV|1;Čestný kartáček|2;Abrazivní pasta|3;Zubní nit|4;Bělicí gel|5;Matrice"},
        LinesCase{"DisplayLabelsAndFormats", 0, "ID;NAZEV;CENA", "\t", 2, 2,
                  "ID\tNázev\tCena|1\tČestný kartáček\t1 234,50|2\tAbrazivní pasta\t19,90"},
        LinesCase{"NoTitleFromTheCurrentRow", 3, "NAZEV", "\t", -1, 0, "Bělicí gel|Matrice"},
        LinesCase{"MaxCountFromTheCurrentRow", 1, "ID", "\t", 2, 0, "2|3"},
        LinesCase{"MaxCountZeroLeavesTheTitle", 1, "ID", "\t", 0, 1, "ID"},
        LinesCase{
            "EmptyListMeansAllFields", 4, "", ";", -1, 1,
            "ID;NAZEV;CENA;ZMENA;SKLADEM;ZMENENO;POZN|5;Matrice;7,00;01.06.2025 23:59:59;0;0;"}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

TEST(DataSetText, EmptyDataSetLeavesTheTargetAndUnknownFieldsThrowBeforeTouchingIt) {
    // The query is still closed here, so the call sees an empty dataset and leaves the target
    // alone.
    GridData data;
    QStringList target{QStringLiteral("kept")};
    widgets::DataSetToStrings(data.query.get(), QString(), QStringLiteral("\t"), -1, target, 1);
    EXPECT_EQ(target, QStringList{QStringLiteral("kept")});

    // Once open, the unknown field NEEXISTUJE raises db::DbError and the target still holds its
    // earlier content.
    data.source->open();
    EXPECT_THROW(widgets::DataSetToStrings(data.query.get(), QStringLiteral("ID;NEEXISTUJE"),
                                        QStringLiteral("\t"), -1, target, 1),
                 db::DbError);
    EXPECT_EQ(target, QStringList{QStringLiteral("kept")});
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded with "before" so a test can tell whether a copy wrote anything.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        data.source->open();
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
    static widgets::GridColumn column(const char* field, const char* title, bool visible = true,
                                      const char* format = "") {
        widgets::GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.visible = visible;
        c.displayFormat = QString::fromLatin1(format);
        return c;
    }

    gridtest::CzechLocale czech;
    GridData data;
};

TEST_F(ClipboardTest, DataSetCopyTakesEveryRowAndKeepsThePosition) {
    // The copy starts from the first row whatever the current row is, ends every line with a
    // newline, and leaves the data source on row 3.
    data.source->moveTo(3);
    widgets::CopyDataSetToClipboard(data.query.get(), QStringLiteral("ID;SKLADEM"),
                                 QStringLiteral(";"), 1);
    EXPECT_EQ(clipboard(), QStringLiteral("ID;SKLADEM\n1;1\n2;0\n3;1\n4;0\n5;0\n"));
    EXPECT_EQ(data.query->currentRow(), 3);
}

TEST_F(ClipboardTest, GridCopyTakesVisibleColumnsWithFieldsUnderTheirTitles) {
    widgets::DBGrid grid;
    // ID is hidden and VYPOCET names no field of the query, so only Název and Cena are copied,
    // CENA through the column's own mask.
    grid.setColumns({column("ID", "Kód", false), column("NAZEV", "Název"),
                     column("VYPOCET", "Výpočet"), column("CENA", "Cena", true, "### ##0.00")});
    grid.setDataSource(data.source.get());

    widgets::CopyGridToClipboard(grid);

    const QStringList copied = clipboard().split(QLatin1Char('\n'));
    ASSERT_EQ(copied.size(), 7); // title, five rows, and the end of the last line
    EXPECT_EQ(copied[0], QString::fromUtf8("Název\tCena"));
    // Index 3 is the third data row, since index 0 holds the titles.
    EXPECT_EQ(copied[3], QString::fromUtf8("Zubní nit\t-1 234 567,89"));
    EXPECT_EQ(copied[6], QString());
}

TEST_F(ClipboardTest, GridCopyLeavesPasswordColumnsOut) {
    widgets::DBGrid grid;
    // A password column is left out together with its title.
    widgets::GridColumn secret = column("NAZEV", "Heslo");
    secret.password = true;
    grid.setColumns({column("ID", "Kód"), secret});
    grid.setDataSource(data.source.get());

    widgets::CopyGridToClipboard(grid);

    EXPECT_EQ(clipboard(), QStringLiteral("Kód\n1\n2\n3\n4\n5\n"));
}

TEST_F(ClipboardTest, GridWithEveryColumnHiddenCopiesNothing) {
    widgets::DBGrid grid;
    grid.setColumns({column("ID", "Kód", false), column("NAZEV", "Název", false)});
    grid.setDataSource(data.source.get());

    widgets::CopyGridToClipboard(grid);

    // With no column to copy, the clipboard keeps the text SetUp put there.
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
}

} // namespace
