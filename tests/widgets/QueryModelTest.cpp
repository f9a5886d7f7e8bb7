// Display texts, and the table model over a data source on a real database.

#include "GridTestData.h"
#include "widgets/DBGrid.h"
#include "widgets/DisplayFormat.h"

#include <QFont>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <ostream>

using namespace widgets;
using gridtest::GridData;

namespace {

// One time at 14:07:09 and one at midnight, since the default date-time text drops the time at
// midnight.
const QDateTime Afternoon(QDate(2024, 3, 5), QTime(14, 7, 9));
const QDateTime Midnight(QDate(2024, 3, 5), QTime(0, 0));

struct FormatCase {
    const char* name;
    QVariant value;
    db::FieldType kind;
    const char* format;
    const char* expected; // UTF-8
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class DisplayTextTest : public ::testing::TestWithParam<FormatCase> {
    // The member locale makes every case run with Czech formats.
    gridtest::CzechLocale czech;
};

TEST_P(DisplayTextTest, GivesTheTextTheGridShows) {
    const FormatCase& c = GetParam();
    // Compared as std::string so a failure prints readable text.
    EXPECT_EQ(displayText(c.value, c.kind, QString::fromUtf8(c.format)).toStdString(),
              std::string(c.expected));
}

using FT = db::FieldType;
// The default double text is the shortest form with a decimal comma and no groups; a mask of '#'
// and '0' rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3, groups with spaces where
// the mask has them, even beyond its digits, and drops the sign of a value rounded to zero. In
// date masks "nn", and "mm" after an hour, are minutes, quoted text is copied, and a Text value
// ignores any mask.
INSTANTIATE_TEST_SUITE_P(
    Formats, DisplayTextTest,
    ::testing::Values(
        FormatCase{"IntegerPlain", 1234567, FT::Integer, "", "1234567"},
        FormatCase{"BigIntNegative", qlonglong(-42), FT::BigInt, "", "-42"},
        FormatCase{"DoubleShortestWithLocaleComma", 1234.5, FT::Double, "", "1234,5"},
        FormatCase{"DoubleWhole", 3.0, FT::Double, "", "3"},
        FormatCase{"DoubleSmall", 0.1, FT::Double, "", "0,1"},
        FormatCase{"MoneyMask", 1234.5, FT::Double, "### ### ### ##0.00", "1 234,50"},
        FormatCase{"MoneyMaskNegativeMillions", -1234567.891, FT::Double, "### ### ##0.00",
                   "-1 234 567,89"},
        FormatCase{"MoneyMaskZero", 0.0, FT::Double, "### ### ### ##0.00", "0,00"},
        FormatCase{"MoneyMaskBelowOne", 0.5, FT::Double, "### ##0.00", "0,50"},
        FormatCase{"DigitsBeyondTheMaskStillGrouped", 1234567890123.0, FT::Double, "### ##0.00",
                   "1 234 567 890 123,00"},
        FormatCase{"TwoDecimals", 19.9, FT::Double, "0.00", "19,90"},
        FormatCase{"WholeMaskRoundsHalfAwayFromZero", 2.5, FT::Double, "0", "3"},
        FormatCase{"WholeMaskNegativeHalf", -2.5, FT::Double, "0", "-3"},
        FormatCase{"WholeMaskNoGroups", 1234567.0, FT::Double, "0", "1234567"},
        FormatCase{"NegativeRoundedToZeroHasNoSign", -0.001, FT::Double, "0.00", "0,00"},
        FormatCase{"OptionalDecimals", 1.5, FT::Double, "0.##", "1,5"},
        FormatCase{"OptionalDecimalsDropped", 2.0, FT::Double, "0.##", "2"},
        FormatCase{"IntegerFieldWithMask", 1500, FT::Integer, "### ##0", "1 500"},
        FormatCase{"TextAroundTheNumber", 21.0, FT::Double, "0 %", "21 %"},
        FormatCase{"DateTimeDefault", Afternoon, FT::DateTime, "", "05.03.2024 14:07:09"},
        FormatCase{"DateTimeAtMidnightWithoutTime", Midnight, FT::DateTime, "", "05.03.2024"},
        FormatCase{"DateDefault", QDate(2024, 3, 5), FT::Date, "", "05.03.2024"},
        FormatCase{"DateTimeMinutesAsN", Afternoon, FT::DateTime, "dd.mm.yyyy hh:nn",
                   "05.03.2024 14:07"},
        FormatCase{"DateTimeShortYear", Afternoon, FT::DateTime, "dd.mm.yy hh:nn",
                   "05.03.24 14:07"},
        FormatCase{"MonthLettersAfterHourAreMinutes", Afternoon, FT::DateTime, "dd.mm.yyyy hh:mm",
                   "05.03.2024 14:07"},
        FormatCase{"UpperCaseHoursAndMinutes", Afternoon, FT::DateTime, "dd.mm.yyyy HH:MM",
                   "05.03.2024 14:07"},
        FormatCase{"MaskShowsMidnight", Midnight, FT::DateTime, "dd.mm.yyyy hh:nn",
                   "05.03.2024 00:00"},
        FormatCase{"QuotedTextCopied", Afternoon, FT::DateTime, "d.m.yyyy \"v\" h:nn",
                   "5.3.2024 v 14:07"},
        FormatCase{"TextAsIs", QString::fromUtf8(" Příliš žluťoučký "), FT::Text, "",
                   " Příliš žluťoučký "},
        FormatCase{"TextIgnoresNumberMask", QStringLiteral("abc"), FT::Text, "0.00", "abc"},
        FormatCase{"NullIsEmpty", QVariant(), FT::Double, "0.00", ""}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

class QueryModelTest : public ::testing::Test {
protected:
    gridtest::CzechLocale czech;
    GridData data;
    QueryModel model;

    // Columns made here have no title, so the header falls back to the field name, as CENA shows.
    static GridColumn column(const char* field, const char* format = "") {
        GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.displayFormat = QString::fromLatin1(format);
        return c;
    }
    // The display text of one cell, read through the model's default role.
    QString text(int row, int column) const {
        return model.data(model.index(row, column)).toString();
    }
};

TEST_F(QueryModelTest, ShowsRowsThroughTheColumnsDisplayFormats) {
    GridColumn name = column("NAZEV");
    name.title = QStringLiteral("Název");
    // NEEXISTUJE is not a field of the query, so its cells stay empty instead of failing.
    model.setColumns({name, column("CENA", "### ### ##0.00"), column("ZMENA", "dd.mm.yyyy hh:nn"),
                      column("NEEXISTUJE")});
    model.setDataSource(data.source.get());
    data.source->open();

    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(text(0, 0), QString::fromUtf8("Čestný kartáček"));
    EXPECT_EQ(text(0, 1), QString::fromUtf8("1 234,50"));
    EXPECT_EQ(text(2, 1), QString::fromUtf8("-1 234 567,89"));
    EXPECT_EQ(text(0, 2), QStringLiteral("05.03.2024 14:07"));
    EXPECT_EQ(text(3, 2), QString()); // null date
    EXPECT_EQ(text(0, 3), QString()); // a column whose field the query lacks stays empty
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Název"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("CENA"));
    // Header text is bold, numeric columns align right and text columns left.
    EXPECT_TRUE(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    const auto alignment = [&](int c) {
        return model.data(model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(0), Qt::AlignLeft);
    EXPECT_EQ(alignment(1), Qt::AlignRight);

    // Closing the data source empties the model.
    data.source->close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(QueryModelTest, WithoutColumnsShowsEveryFieldOfTheQuery) {
    model.setDataSource(data.source.get());
    data.source->open();
    // With no columns set, the model makes one per query field in query order, seven here, and
    // CENA uses the plain double text, so 19.9 gives "19,9".
    ASSERT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.columns()[1].fieldName, QStringLiteral("NAZEV"));
    EXPECT_EQ(text(1, 2), QStringLiteral("19,9"));
}

TEST_F(QueryModelTest, RowLookHookColoursRowsAndFollowsTheCurrentRow) {
    const QColor inStock(222, 254, 224), inStockSelected(5, 160, 13);
    model.setColumns({column("NAZEV")});
    model.setDataSource(data.source.get());
    // The hook runs for each row with the query; it sets a background only for rows in stock, a
    // stronger one on the current row, and bold for rows changed by an update.
    model.setRowLook([&](const db::Query& q, int row, RowLook& look) {
        if (q.valueAt(row, q.fieldIndex(QStringLiteral("SKLADEM"))).toInt() == 1)
            look.background = row == q.currentRow() ? inStockSelected : inStock;
        look.bold = q.valueAt(row, q.fieldIndex(QStringLiteral("ZMENENO"))).toInt() == 1;
    });
    data.source->open();

    const auto background = [&](int row) {
        return model.data(model.index(row, 0), Qt::BackgroundRole).value<QBrush>().color();
    };
    const auto bold = [&](int row) {
        const QVariant font = model.data(model.index(row, 0), Qt::FontRole);
        return font.isValid() && font.value<QFont>().bold();
    };
    EXPECT_EQ(background(0), inStockSelected);
    EXPECT_EQ(background(2), inStock);
    // Row 1 is not in stock, so no brush is set and the role gives an invalid value.
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(bold(1));
    EXPECT_FALSE(bold(0));

    // Moving the current row repaints: row 0 loses the stronger colour and row 2 gains it.
    data.source->moveTo(2);
    EXPECT_EQ(background(0), inStock);
    EXPECT_EQ(background(2), inStockSelected);
}

TEST_F(QueryModelTest, ReloadInPlaceAddsRowsWithoutAResetAndResetsWhenRowsGo) {
    model.setColumns({column("NAZEV"), column("CENA", "0.00")});
    // In this mode a reopen that keeps or adds rows updates the model without a reset, while one
    // that loses rows resets it.
    model.setReloadInPlace(true);
    // Dear goods in bold: the look must follow the values read again.
    model.setCellLook([](const db::Query& q, int row, const QString&, RowLook& look) {
        look.bold = q.valueAt(row, q.fieldIndexOrThrow(QStringLiteral("CENA"))).toDouble() > 100;
    });
    model.setDataSource(data.source.get());
    data.source->open();
    ASSERT_EQ(model.rowCount(), 5);
    const auto bold = [&](int row) {
        const QVariant font = model.data(model.index(row, 1), Qt::FontRole);
        return font.isValid() && font.value<QFont>().bold();
    };
    // Row 0 costs 1234.5 and row 1 costs 19.9, so only row 0 is bold before the changes.
    EXPECT_TRUE(bold(0));
    EXPECT_FALSE(bold(1));

    int resets = 0, inserted = 0, changed = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });

    // One new row and two price changes: row 0 drops to 3 and row 1 rises to 300, so the bold
    // marks swap.
    data.run(QString::fromUtf8("insert into T_GRID (ID, NAZEV, CENA) values (6, 'Nový', 2)"));
    data.run(QStringLiteral("update T_GRID set CENA = 3 where ID = 1"));
    data.run(QStringLiteral("update T_GRID set CENA = 300 where ID = 2"));
    data.source->reopen();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted, 1);
    EXPECT_GE(changed, 1);
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_EQ(text(0, 1), QStringLiteral("3,00"));
    EXPECT_EQ(text(5, 0), QString::fromUtf8("Nový"));
    EXPECT_FALSE(bold(0));
    EXPECT_TRUE(bold(1));

    // Removing two rows triggers one reset; ID 3 moves up to row 1 and the two set columns stay.
    data.run(QStringLiteral("delete from T_GRID where ID in (2, 6)"));
    data.source->reopen();
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(text(1, 0), QString::fromUtf8("Zubní nit"));
    EXPECT_EQ(model.columnCount(), 2);
}

TEST_F(QueryModelTest, CalculatedColumnsShowWhatTheirRowGivesInTheirFormat) {
    GridColumn twice = column("DVOJNASOBEK", "### ### ##0.00");
    // A calculated column reads other fields of its row and its value goes through the column's
    // mask, so 1234.5 times 2 shows "2 469,00".
    twice.calculate = [](const db::Query& query, int row) -> QVariant {
        const QVariant cena = query.valueAt(row, query.fieldIndexOrThrow(QStringLiteral("CENA")));
        return cena.isNull() ? QVariant() : QVariant(cena.toDouble() * 2);
    };
    GridColumn flag = column("PRIZNAK");
    // A tick column takes its check state from the calculated SKLADEM value.
    flag.tick = true;
    flag.calculate = [](const db::Query& query, int row) {
        return query.valueAt(row, query.fieldIndexOrThrow(QStringLiteral("SKLADEM")));
    };
    GridColumn failing = column("CHYBA");
    // A throwing calculation leaves the cell empty and the exception does not leave data().
    failing.calculate = [](const db::Query&, int) -> QVariant {
        throw std::runtime_error("no value");
    };
    model.setColumns({column("CENA", "### ### ##0.00"), twice, flag, failing});
    model.setDataSource(data.source.get());
    data.source->open();

    ASSERT_EQ(model.rowCount(), 5);
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QVariant cena = data.query->valueAt(row, data.query->fieldIndexOrThrow(QStringLiteral("CENA")));
        EXPECT_EQ(text(row, 1),
                  cena.isNull() ? QString() : formatNumberMask(cena.toDouble() * 2, "### ### ##0.00"));
        const bool skladem =
            data.query->valueAt(row, data.query->fieldIndexOrThrow(QStringLiteral("SKLADEM"))).toInt() != 0;
        EXPECT_EQ(model.data(model.index(row, 2), Qt::CheckStateRole).toInt(),
                  skladem ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(text(row, 3), QString());
    }
    EXPECT_EQ(text(0, 1), QString::fromUtf8("2 469,00"));
    // The calculated double column counts as numeric but gets no cell editor.
    EXPECT_TRUE(model.isNumericColumn(1));
    EXPECT_EQ(model.cellEditor(1), CellEditor::None);
}

TEST_F(QueryModelTest, TickColumnIsReadOnlyUnlessTheColumnSaysOtherwise) {
    GridColumn tick = column("SKLADEM");
    tick.tick = true;
    GridColumn editable = column("ZMENENO");
    editable.tick = true;
    editable.tickEditable = true;
    model.setColumns({tick, editable});
    model.setDataSource(data.source.get());
    data.source->open();
    struct Toggle {
        int row;
        QString field;
        bool checked;
    };
    std::vector<Toggle> toggled;
    QObject::connect(&model, &QueryModel::tickToggled,
                     [&](int row, const QString& field, bool checked) {
                         toggled.push_back({row, field, checked});
                     });

    // The check state follows SKLADEM, which is 1 in row 0 and 0 in row 1.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString()); // a tick, no text
    // Without tickEditable the cell is not checkable and setData refuses the change.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));

    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    // An editable tick accepts the change and reports it through tickToggled with the row, field
    // name and new state.
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_EQ(toggled[0].row, 0);
    EXPECT_EQ(toggled[0].field, QStringLiteral("ZMENENO"));
    EXPECT_TRUE(toggled[0].checked);

    // A read-only model takes checkability away even from the editable tick.
    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
}

class LazyFetchTest : public ::testing::Test {
protected:
    // A database of its own without T_GRID, since the query reads system tables only; members
    // initialise in order, so the database exists before the query and the query before the
    // source.
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database =
        testsupport::openSchemaDatabase(folder.path(QStringLiteral("many.fdb")));
    db::Query query{*database, database->defaultTransaction()};
    db::DataSource source{&query};
};

TEST_F(LazyFetchTest, HundredThousandRowsShowTheirFirstScreenWithoutBeingRead) {
    query.setSql(gridtest::manyRowsSql(100000));
    DBGrid grid;
    grid.setDataSource(&source);
    grid.resize(400, 300);
    source.open();
    grid.show();
    // Showing the grid and pumping events lets it fetch what its first screen needs.
    gridtest::processEvents();

    const int firstScreen = query.fetchedCount();
    EXPECT_GT(firstScreen, 20);
    EXPECT_LE(firstScreen, 1000);
    // The model offers only the rows fetched so far.
    EXPECT_EQ(grid.model()->rowCount(), firstScreen);

    // Scrolling to the end of what is there brings the next block, not the rest.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    gridtest::processEvents();
    EXPECT_GT(grid.model()->rowCount(), firstScreen);
    EXPECT_LE(query.fetchedCount(), 2000);
    EXPECT_EQ(grid.model()->rowCount(), query.fetchedCount());

    // Moving the data source far away fetches up to there; the grid follows.
    source.moveTo(5000);
    // moveTo fetches up to row 5000 and the grid's current index follows it.
    EXPECT_EQ(grid.model()->rowCount(), query.fetchedCount());
    EXPECT_EQ(grid.currentIndex().row(), 5000);
    // last() fetches all 100000 rows and puts the current row on the final index, 99999.
    source.last();
    EXPECT_EQ(grid.model()->rowCount(), 100000);
    EXPECT_EQ(grid.currentIndex().row(), 99999);
}

} // namespace
