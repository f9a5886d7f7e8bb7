// The grid column dialog, driven through its own list and buttons.

#include "GridTestData.h"
#include "widgets/GridColumnSetup.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace widgets;
using gridtest::GridData;
using widgets::Tgridcolumn_setup;

namespace {

class GridColumnSetupTest : public ::testing::Test {
protected:
    // Four columns with CENA hidden and every width 77, so a test can check that widths survive
    // reordering; the dialog is built over the grid after the data source is open.
    void SetUp() override {
        QList<GridColumn> columns;
        for (const auto& [field, title, visible] :
             {std::tuple{"ID", "Kód", true}, std::tuple{"NAZEV", "Název", true},
              std::tuple{"CENA", "Cena", false}, std::tuple{"ZMENA", "Změna", true}}) {
            GridColumn c;
            c.fieldName = QString::fromLatin1(field);
            c.title = QString::fromUtf8(title);
            c.visible = visible;
            c.width = 77;
            columns << c;
        }
        grid.setColumns(columns);
        grid.setDataSource(data.source.get());
        data.source->open();
        dialog = std::make_unique<Tgridcolumn_setup>(grid);
    }

    // Controls are found by object name, so these helpers depend on the names the dialog gives its
    // list and buttons.
    QListWidget* list() const {
        return dialog->findChild<QListWidget*>(QStringLiteral("ColumnList"));
    }
    void click(const char* button) {
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
    // Each entry as its text plus "+" when checked and "-" when not, so "Cena-" is the hidden CENA
    // column.
    QStringList entries() const {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i)
            texts << list()->item(i)->text() +
                         (list()->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return texts;
    }
    // The grid's own columns in the same notation, by field name.
    QStringList gridColumns() const {
        QStringList texts;
        for (const GridColumn& c : grid.columns())
            texts << c.fieldName + (c.visible ? "+" : "-");
        return texts;
    }

    GridData data;
    DBGrid grid;
    std::unique_ptr<Tgridcolumn_setup> dialog;
};

TEST_F(GridColumnSetupTest, ListsTheColumnsByTitleCheckedWhenVisible) {
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Nastavení sloupců gridu"));
    EXPECT_EQ(entries(), QString::fromUtf8("Kód+|Název+|Cena-|Změna+").split('|'));
    // Entries show titles while the field name is carried in Qt::UserRole.
    EXPECT_EQ(list()->item(2)->data(Qt::UserRole).toString(), QStringLiteral("CENA"));
}

TEST_F(GridColumnSetupTest, MovesStopAtTheEnds) {
    list()->setCurrentRow(0);
    // Moving the first entry up, and below it the last entry down, change nothing.
    click("MoveUpButton");
    EXPECT_EQ(entries(), QString::fromUtf8("Kód+|Název+|Cena-|Změna+").split('|'));
    list()->setCurrentRow(3);
    click("MoveDownButton");
    EXPECT_EQ(entries(), QString::fromUtf8("Kód+|Název+|Cena-|Změna+").split('|'));

    // Two moves up from row 3 pass Cena and Název, putting Změna at row 1.
    click("MoveUpButton");
    click("MoveUpButton");
    EXPECT_EQ(entries(), QString::fromUtf8("Kód+|Změna+|Název+|Cena-").split('|'));
    EXPECT_EQ(list()->currentRow(), 1); // the moved entry stays selected
}

TEST_F(GridColumnSetupTest, CancelAfterMovesLeavesTheGridAsItWas) {
    list()->setCurrentRow(2);
    click("MoveUpButton");
    // Cancel must discard both the reorder and the unticked Kód, leaving column 0 shown.
    list()->item(0)->setCheckState(Qt::Unchecked);
    click("CancelButton");

    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(gridColumns(), QStringList({"ID+", "NAZEV+", "CENA-", "ZMENA+"}));
    EXPECT_FALSE(grid.isColumnHidden(0));
}

TEST_F(GridColumnSetupTest, OkAppliesOrderAndVisibility) {
    list()->setCurrentRow(3);
    click("MoveUpButton");
    click("MoveUpButton");
    click("MoveUpButton");                         // Změna first
    // After three moves up the entries run Změna, Kód, Název, Cena, so rows 2 and 3 are Název and
    // Cena.
    list()->item(2)->setCheckState(Qt::Unchecked); // Název
    list()->item(3)->setCheckState(Qt::Checked);   // Cena
    click("OkButton");

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(gridColumns(), QStringList({"ZMENA+", "ID+", "NAZEV-", "CENA+"}));
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_FALSE(grid.isColumnHidden(3));
    // OK keeps each column's width and refreshes the model header from the moved column's title.
    EXPECT_EQ(grid.columns()[0].width, 77);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Změna"));
}

TEST_F(GridColumnSetupTest, ExecuteIsModalAndTrueOnOk) {
    // Execute runs a modal loop, so this zero-delay timer fires inside it, checks that the shown
    // dialog is a tool window and clicks OK, which makes Execute return true.
    QTimer::singleShot(0, [] {
        auto* shown = qobject_cast<Tgridcolumn_setup*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->windowFlags() & Qt::Tool);
        shown->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    });
    EXPECT_TRUE(Tgridcolumn_setup::Execute(grid));
    EXPECT_EQ(gridColumns(), QStringList({"ID+", "NAZEV+", "CENA-", "ZMENA+"}));
}

} // namespace
