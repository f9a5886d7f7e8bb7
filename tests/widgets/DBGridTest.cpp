// The data grid over a real database, shown on the offscreen platform.

#include "widgets/DBGrid.h"
#include "GridTestData.h"
#include "util/UserMessages.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <utility>

using namespace widgets;
using gridtest::GridData;

namespace {

// The field is read as Latin-1 and the title as UTF-8, so titles such as "Název" keep their
// accents.
GridColumn column(const char* field, const char* title = "", int width = 80) {
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    return c;
}

// Gives the field names in list order, for comparing column order in one expectation.
QStringList fieldsOf(const QList<GridColumn>& columns) {
    QStringList names;
    for (const GridColumn& c : columns)
        names << c.fieldName;
    return names;
}

// --- ORDER BY line -------------------------------------------------------

struct OrderByCase {
    const char* name;
    QStringList sql;
    const char* field;
    bool descending;
    QStringList expected;
};

void PrintTo(const OrderByCase& c, std::ostream* os) {
    *os << c.name;
}

class OrderByLineTest : public ::testing::TestWithParam<OrderByCase> {};

// SetOrderByLine changes the list in place.
TEST_P(OrderByLineTest, ReplacesTheLastOrderByLineOrAppendsOne) {
    const OrderByCase& c = GetParam();
    QStringList sql = c.sql;
    SetOrderByLine(sql, QString::fromLatin1(c.field), c.descending);
    EXPECT_EQ(sql, c.expected);
}

const QString Select = QStringLiteral("select * from ZBOZI z");
// Only the list's last line is looked at: an ORDER BY line there is replaced whatever its indent
// and case, otherwise a line is appended; the written line starts with a space and has the field
// in upper case, with DESC when descending ("cena" gives " ORDER BY CENA DESC").
INSTANTIATE_TEST_SUITE_P(
    Lines, OrderByLineTest,
    ::testing::Values(OrderByCase{"AppendsWithoutOrderBy",
                                  {Select},
                                  "NAZEV",
                                  false,
                                  {Select, QStringLiteral(" ORDER BY NAZEV")}},
                      OrderByCase{"AppendsDescending",
                                  {Select},
                                  "cena",
                                  true,
                                  {Select, QStringLiteral(" ORDER BY CENA DESC")}},
                      OrderByCase{"ReplacesIndentedMixedCaseLine",
                                  {Select, QStringLiteral("   Order By z.nazev")},
                                  "KOD_PRI",
                                  false,
                                  {Select, QStringLiteral(" ORDER BY KOD_PRI")}},
                      OrderByCase{"ReplacesItsOwnLine",
                                  {Select, QStringLiteral(" ORDER BY NAZEV")},
                                  "NAZEV",
                                  true,
                                  {Select, QStringLiteral(" ORDER BY NAZEV DESC")}},
                      OrderByCase{"OnlyTheLastLineCounts",
                                  {QStringLiteral("order by x"), Select},
                                  "NAZEV",
                                  false,
                                  {QStringLiteral("order by x"), Select,
                                   QStringLiteral(" ORDER BY NAZEV")}}),
    [](const ::testing::TestParamInfo<OrderByCase>& info) { return std::string(info.param.name); });

// Anything but a plain name throws DbError and leaves the list as it was.
TEST(OrderByLine, RefusesAnythingButAPlainIdentifier) {
    QStringList sql{Select};
    EXPECT_THROW(SetOrderByLine(sql, QStringLiteral("NAZEV; drop table ZBOZI"), false),
                 db::DbError);
    EXPECT_THROW(SetOrderByLine(sql, QStringLiteral("1 desc, (select 1"), false), db::DbError);
    EXPECT_EQ(sql, QStringList{Select});
}

// --- FindColumnIndex -----------------------------------------------------

struct FindCase {
    const char* name;
    const char* field;
    int expected;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindColumnIndexTest : public ::testing::TestWithParam<FindCase> {};

// Two columns share the field in different case; the first, index 1, wins.
TEST_P(FindColumnIndexTest, FindsTheFirstColumnOfTheFieldIgnoringCase) {
    const QList<GridColumn> columns{column("KOD_ZBO"), column("NAZEV"), column("CENA"),
                                    column("Nazev")};
    EXPECT_EQ(FindColumnIndex(columns, QString::fromLatin1(GetParam().field)), GetParam().expected);
}

// An unknown field gives 0, the same as a match on the first column, so 0 does not prove that a
// field exists.
INSTANTIATE_TEST_SUITE_P(Names, FindColumnIndexTest,
                         ::testing::Values(FindCase{"Exact", "CENA", 2},
                                           FindCase{"OtherCase", "cena", 2},
                                           FindCase{"FirstOfTwo", "nazev", 1},
                                           FindCase{"UnknownGivesTheFirstColumn", "VOLNO", 0}),
                         [](const ::testing::TestParamInfo<FindCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FindColumnIndex, EmptyListGivesZero) {
    // An empty list also gives 0, though there is no column 0.
    EXPECT_EQ(FindColumnIndex({}, QStringLiteral("NAZEV")), 0);
}

// --- The grid ------------------------------------------------------------

class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        util::setUserMessages(&messages);
        // The object name is part of the settings keys that saveLayout writes.
        grid.setObjectName(QStringLiteral("RxDBGridObjZbo"));
        grid.setColumns(
            {column("ID", "Kód", 50), column("NAZEV", "Název", 160), column("CENA", "Cena", 90)});
        grid.setDataSource(data.source.get());
        grid.resize(400, 250);
        data.source->open();
        grid.show();
        gridtest::processEvents();
    }
    void TearDown() override { util::setUserMessages(nullptr); }

    // sectionViewportPosition gives the section's current place, so the click lands right even
    // after sections move.
    void clickTitle(int section) {
        QHeaderView* header = grid.horizontalHeader();
        const QPoint pos(header->sectionViewportPosition(section) +
                             header->sectionSize(section) / 2,
                         header->height() / 2);
        const QPoint global = header->viewport()->mapToGlobal(pos);
        QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
        gridtest::processEvents();
    }

    // Sends only the press straight to the grid; navigation acts on it.
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&grid, &press);
    }

    QString currentName() const { return data.query->value(QStringLiteral("NAZEV")).toString(); }
    QStringList names() const {
        QStringList list;
        for (int row = 0; row < grid.model()->rowCount(); ++row)
            list << grid.model()->index(row, 1).data().toString();
        return list;
    }
    int markerSection() const { return grid.horizontalHeader()->sortIndicatorSection(); }
    Qt::SortOrder markerOrder() const { return grid.horizontalHeader()->sortIndicatorOrder(); }

    // Declared first, so it is in place before the data and grid are built and is removed last.
    gridtest::CzechLocale czech;
    util::RecordingUserMessages messages;
    GridData data;
    DBGrid grid;
};

TEST_F(DBGridTest, CurrentRowFollowsTheDataSourceAndTheUser) {
    grid.setRowSelect(true);
    // Down from row 0 makes row 1 current; Ctrl+End goes to the last of the five rows, 4.
    pressKey(Qt::Key_Down);
    EXPECT_EQ(data.source->currentRow(), 1);
    pressKey(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(data.source->currentRow(), 4);

    data.source->moveTo(2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // With row select on, a move by the source selects the whole new row and clears the old one.
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, QModelIndex()));
    EXPECT_FALSE(grid.selectionModel()->isRowSelected(4, QModelIndex()));

    // A partial, case-insensitive "matr" finds Matrice, which is row 4 in ID order.
    data.source->locate(QStringLiteral("NAZEV"), QStringLiteral("matr"),
                        db::LocateCaseInsensitive | db::LocatePartialKey);
    EXPECT_EQ(grid.currentIndex().row(), 4);

    data.source->setKeyField(QStringLiteral("ID"));
    // With ID as key field the reopen returns to the same record, row 4.
    data.source->reopen();
    EXPECT_EQ(grid.currentIndex().row(), 4);
    EXPECT_EQ(grid.dataSource(), data.source.get());
}

TEST_F(DBGridTest, TitleClicksSortByAnOrderByLineAndReverse) {
    grid.setTitleSorting(true);
    data.source->setKeyField(QStringLiteral("ID"));
    data.source->moveTo(2); // "Zubní nit"
    // The sort must replace a line, not add one, so the line count is kept.
    const int lines = int(data.query->sql().size());
    QStringList announced;
    // The signal gives the field and the direction on each sort; the list records them as "NAZEV"
    // or "NAZEV DESC".
    QObject::connect(&grid, &DBGrid::sortChanged, [&](const QString& field, bool descending) {
        announced << field + (descending ? QStringLiteral(" DESC") : QString());
    });

    clickTitle(1);
    EXPECT_EQ(data.query->sql().last(), QStringLiteral(" ORDER BY NAZEV"));
    EXPECT_EQ(int(data.query->sql().size()), lines); // "order by ID" was replaced
    EXPECT_EQ(names(), QString::fromUtf8("Abrazivní pasta|Bělicí gel|Čestný kartáček|Matrice|"
                                         "Zubní nit")
                           .split(QLatin1Char('|')));
    // The current record stays on "Zubní nit" while its row moves from 2 to 4.
    EXPECT_EQ(currentName(), QString::fromUtf8("Zubní nit"));
    EXPECT_EQ(grid.currentIndex().row(), 4);
    EXPECT_EQ(markerSection(), 1);
    EXPECT_EQ(markerOrder(), Qt::AscendingOrder);

    // A second click on the same title reverses the order, putting "Zubní nit" first.
    clickTitle(1);
    EXPECT_EQ(data.query->sql().last(), QStringLiteral(" ORDER BY NAZEV DESC"));
    EXPECT_EQ(names().first(), QString::fromUtf8("Zubní nit"));
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(markerSection(), 1);
    EXPECT_EQ(markerOrder(), Qt::DescendingOrder);

    clickTitle(2);
    EXPECT_EQ(data.query->sql().last(), QStringLiteral(" ORDER BY CENA"));
    EXPECT_EQ(markerSection(), 2);
    EXPECT_EQ(markerOrder(), Qt::AscendingOrder);

    clickTitle(1); // back to a column sorted before: ascending again
    EXPECT_EQ(data.query->sql().last(), QStringLiteral(" ORDER BY NAZEV"));
    EXPECT_EQ(int(data.query->sql().size()), lines);
    // One signal for each of the four clicks, in order.
    EXPECT_EQ(announced, QStringList({"NAZEV", "NAZEV DESC", "CENA", "NAZEV"}));
}

TEST_F(DBGridTest, ColumnsThatCannotBeSortedLeaveQueryAndMarkerAlone) {
    grid.setColumns({column("ID"), column("NAZEV"), column("CENA"), column("VYPOCET")});
    grid.setTitleSorting(true);
    clickTitle(1);
    const QStringList sorted = data.query->sql();

    // VYPOCET is not in the query, so the click does nothing.
    clickTitle(3); // a column without a field in the query
    // From here CENA is no longer sortable, so its click is ignored too.
    grid.setSortableRule([](const GridColumn& c) { return c.fieldName != QLatin1String("CENA"); });
    clickTitle(2);

    EXPECT_EQ(data.query->sql(), sorted);
    EXPECT_EQ(markerSection(), 1);
    EXPECT_EQ(markerOrder(), Qt::AscendingOrder);
    // An ignored click shows no message.
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(DBGridTest, WindowSorterReplacesTheDefaultAndItsFailureIsShown) {
    grid.setTitleSorting(true);
    std::vector<std::pair<QString, bool>> calls;
    // A sorter set on the grid is called instead of the default, with the column and the
    // direction; the grid leaves the SQL to it.
    grid.setSorter([&](DBGrid&, const GridColumn& c, bool descending) {
        calls.emplace_back(c.fieldName, descending);
        if (c.fieldName == QLatin1String("CENA"))
            throw db::DbError(QStringLiteral("Dynamic SQL Error"));
    });
    const QStringList sql = data.query->sql();

    clickTitle(1);
    clickTitle(1);
    clickTitle(2);

    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(QStringLiteral("NAZEV"), false));
    EXPECT_EQ(calls[1], std::make_pair(QStringLiteral("NAZEV"), true));
    EXPECT_EQ(calls[2], std::make_pair(QStringLiteral("CENA"), false));
    // None of the three calls changed the SQL.
    EXPECT_EQ(data.query->sql(), sql);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Dynamic SQL Error")});
    // The exception's text is shown, and the sort field and marker stay at the last success, NAZEV
    // descending.
    EXPECT_EQ(grid.sortField(), QStringLiteral("NAZEV"));
    EXPECT_EQ(markerSection(), 1);
    EXPECT_EQ(markerOrder(), Qt::DescendingOrder);
}

TEST_F(DBGridTest, UserMovesAndResizesColumnsInTheColumnList) {
    grid.horizontalHeader()->resizeSection(1, 210);
    // Moving CENA to the front reorders the column list itself, not just the header.
    grid.horizontalHeader()->moveSection(2, 0);
    gridtest::processEvents();

    EXPECT_EQ(fieldsOf(grid.columns()),
              (QStringList{QStringLiteral("CENA"), QStringLiteral("ID"), QStringLiteral("NAZEV")}));
    // The width set on NAZEV moves with it to index 2.
    EXPECT_EQ(grid.columns()[2].width, 210);
    EXPECT_EQ(grid.columnWidth(2), 210);
    // The model's header follows the new order, so column 0 is titled "Cena".
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Cena"));
}

TEST_F(DBGridTest, LayoutIsRestoredFromSettingsAndMissingVisibilityMeansVisible) {
    const QString file = data.folder.path(QStringLiteral("layout.ini"));
    {
        // Saved as CENA, ID, NAZEV with widths 70, 40 and 250, the first two hidden.
        QList<GridColumn> changed{column("CENA", "Cena", 70), column("ID", "Kód", 40),
                                  column("NAZEV", "Název", 250)};
        changed[0].visible = false;
        changed[1].visible = false;
        grid.setColumns(changed);
        QSettings settings(file, QSettings::IniFormat);
        grid.saveLayout(settings, QStringLiteral("TFObjZbozi"));
        // A visibility key joins the given prefix, the grid's object name, "Visibility" and the
        // field; the value is 0 or 1.
        EXPECT_EQ(settings.value(QStringLiteral("TFObjZboziRxDBGridObjZboVisibility/CENA")).toInt(),
                  0);
        EXPECT_EQ(
            settings.value(QStringLiteral("TFObjZboziRxDBGridObjZboVisibility/NAZEV")).toInt(), 1);
        // The ID entry is removed, so restoring must cope with a missing one.
        settings.remove(QStringLiteral("TFObjZboziRxDBGridObjZboVisibility/ID"));
    }

    DBGrid restored;
    restored.setObjectName(QStringLiteral("RxDBGridObjZbo"));
    restored.setColumns({column("ID", "Kód", 50), column("NAZEV", "Název", 160),
                         column("CENA", "Cena", 90), column("NOVY", "Nový", 30)});
    restored.setDataSource(data.source.get());
    QSettings settings(file, QSettings::IniFormat);
    // Order and widths come from the settings; NOVY, which they lack, goes last with its own width
    // of 30.
    restored.restoreLayout(settings, QStringLiteral("TFObjZbozi"));

    const QList<GridColumn>& columns = restored.columns();
    EXPECT_EQ(fieldsOf(columns), (QStringList{QStringLiteral("CENA"), QStringLiteral("ID"),
                                              QStringLiteral("NAZEV"), QStringLiteral("NOVY")}));
    EXPECT_FALSE(columns[0].visible);
    EXPECT_TRUE(columns[1].visible); // its entry was removed
    EXPECT_TRUE(columns[3].visible); // a column the settings never knew
    EXPECT_EQ(columns[2].width, 250);
    EXPECT_EQ(columns[3].width, 30);
    EXPECT_TRUE(restored.isColumnHidden(0));
    EXPECT_FALSE(restored.isColumnHidden(1));
    EXPECT_EQ(restored.columnWidth(2), 250);
}

// Widths given for the narrow font grow once by the program's scale, never
// below the title; widths the grid already holds (set again, or restored from
// settings) stay as they are.
TEST_F(DBGridTest, GivenWidthsGrowOnceWithTheProgramsFont) {
    // The scale is shared by every grid, so the test sets it back to 1.0 at its end.
    SetGridWidthScale(2.0);
    grid.setColumns({column("ID", "Kód", 40), column("NAZEV", "Název", 160),
                     column("CENA", "Nákupní cena s DPH", 10)});
    const QList<GridColumn> once = grid.columns();
    // 40 * 2 = 80 and 160 * 2 = 320; CENA's 10 * 2 = 20 is below what its long title needs, so it
    // gets at least the title's size hint.
    EXPECT_EQ(once[0].width, 80);
    EXPECT_EQ(once[1].width, 320);
    EXPECT_GE(once[2].width, grid.horizontalHeader()->sectionSizeHint(2));
    // Widths the grid already holds are not scaled again, so 320 stays 320.
    grid.setColumns(once);
    EXPECT_EQ(grid.columns()[1].width, 320);
    grid.addColumn(column("NOVY", "Nový", 30));
    EXPECT_EQ(grid.columns()[1].width, 320);
    // Only the new column is scaled: 30 * 2 = 60, or its title's hint if wider.
    EXPECT_EQ(grid.columns()[3].width, std::max(60, grid.horizontalHeader()->sectionSizeHint(3)));

    const QString file = data.folder.path(QStringLiteral("scaled.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        grid.saveLayout(settings, QStringLiteral("TFZbozi"));
    }
    QSettings settings(file, QSettings::IniFormat);
    // Restored widths come back as saved, 320, not scaled a second time.
    grid.restoreLayout(settings, QStringLiteral("TFZbozi"));
    EXPECT_EQ(grid.columns()[1].width, 320);
    EXPECT_EQ(grid.columnWidth(1), 320);
    SetGridWidthScale(1.0);
}

TEST_F(DBGridTest, SelectedRowIsDrawnInTheRowLookColourAndTicksAreDrawn) {
    const QColor selectedInStock(5, 160, 13), inStock(222, 254, 224);
    GridColumn tick = column("SKLADEM", "", 40);
    tick.tick = true;
    grid.setColumns({column("NAZEV", "Název", 160), tick});
    grid.setRowSelect(true);
    // Rows whose SKLADEM is 1 get one colour on the current row and another elsewhere; the rest
    // get no look.
    grid.setRowLook([&](const db::Query& q, int row, RowLook& look) {
        if (q.valueAt(row, q.fieldIndex(QStringLiteral("SKLADEM"))).toInt() == 1)
            look.background = row == q.currentRow() ? selectedInStock : inStock;
    });
    // Row 2 is current and in stock, so it should show selectedInStock.
    data.source->moveTo(2); // in stock
    gridtest::processEvents();

    const QImage image = grid.viewport()->grab().toImage();
    const auto cellRect = [&](int row, int col) {
        return grid.visualRect(grid.model()->index(row, col));
    };
    // The colour most of a cell is drawn in: its background.
    const auto background = [&](const QRect& rect) {
        std::map<QRgb, int> counts;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                ++counts[image.pixel(x, y)];
        return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first);
    };
    // Counts pure black pixels, which is how the tick is drawn.
    const auto blackPixels = [&](const QRect& rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += image.pixelColor(x, y) == QColor(Qt::black);
        return count;
    };
    // The selected row keeps the colour its look gives it, not the selection's
    // (measured beside the current cell, which carries the style's focus frame).
    EXPECT_EQ(background(cellRect(2, 1)), selectedInStock);
    EXPECT_EQ(background(cellRect(0, 0)), inStock);
    // Row 1 has no look, so its colour is the grid's own and must differ from both look colours.
    const QColor plain = background(cellRect(1, 0)); // no look: the grid's own colour
    EXPECT_NE(plain, inStock);
    EXPECT_NE(plain, selectedInStock);
    EXPECT_EQ(background(cellRect(3, 0)), plain);

    EXPECT_GT(blackPixels(cellRect(0, 1)), 10); // SKLADEM = 1
    EXPECT_GT(blackPixels(cellRect(2, 1)), 10); // also on the selected row
    EXPECT_EQ(blackPixels(cellRect(1, 1)), 0);  // SKLADEM = 0
    EXPECT_EQ(blackPixels(cellRect(3, 1)), 0);
}

TEST_F(DBGridTest, CellTextIsDrawnInTheLookColourOnTheSideOfItsKind) {
    grid.setColumns({column("NAZEV", "Název", 180), column("CENA", "Cena", 180)});
    grid.setRowSelect(true);
    grid.setRowLook([](const db::Query&, int row, RowLook& look) {
        if (row == 0)
            look.foreground = QColor(Qt::red);
    });
    // Row 3 is current, so selection colours cannot affect row 0.
    data.source->moveTo(3); // the red row is not the selected one
    gridtest::processEvents();

    const QImage image = grid.viewport()->grab().toImage();
    // The leftmost and rightmost red pixel of a cell (-1 when there is none).
    const auto redSpan = [&](int row, int col) {
        const QRect rect = grid.visualRect(grid.model()->index(row, col));
        int left = -1, right = -1;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100 && c.blue() < 100) {
                    left = left < 0 ? x : std::min(left, x);
                    right = std::max(right, x);
                }
            }
        return std::make_pair(left - rect.left(), right - rect.left());
    };
    const auto name = redSpan(0, 0);
    ASSERT_GE(name.first, 0) << "the name is drawn in the row's colour";
    // The name is text, so it starts within 12 pixels of the cell's left edge.
    EXPECT_LT(name.first, 12); // text on the left
    const auto price = redSpan(0, 1);
    ASSERT_GE(price.first, 0);
    // The price is a number, drawn on the right: it starts past 90 and ends within the last 12
    // pixels of the 180-pixel cell.
    EXPECT_GT(price.first, 90); // a number on the right
    EXPECT_GT(price.second, 180 - 12);
    EXPECT_LT(price.second, 180);
    EXPECT_LT(redSpan(1, 0).first, 0); // other rows keep the grid's colour
    EXPECT_LT(redSpan(3, 0).first, 0);
}

} // namespace
