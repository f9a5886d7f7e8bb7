// How the program's windows look to the user: every tool bar button with a
// picture of its own, every grid column wide enough for its title and for the
// values of the first screen.

#include "app/LoginPanel.h"
#include "app/Main.h"
#include "catalog/ui/FZbozi.h"
#include "ordering/ui/FObjZbozi.h"
#include "support/AppFixtures.h"
#include "support/CatalogFixture.h"
#include "support/MainFormLogin.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "support/ToolBarPictures.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// The program on a catalog, "jana" logged in, at the size of a common laptop
// screen.
class WindowLookTest : public ::testing::Test {
protected:
    // Settings are redirected to a temporary folder, both through the test helper and through
    // XDG_CONFIG_HOME, so whatever the program writes lands there. The catalog database is created
    // in the test's own folder, and every USER_REMOTE row gets FIRST_AKT = 1 before the program
    // opens it.
    void SetUp() override {
        testsupport::KeepSettingsIn(settingsDir.path());
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
        // Messages the program would show the user are recorded instead, until TearDown removes
        // the recorder.
        util::setUserMessages(&messages);
        file = folder.path(QStringLiteral("OFF.fbd"));
        auto setup = testsupport::openCatalogDatabase(file);
        testsupport::Exec(*setup, QStringLiteral("update USER_REMOTE set FIRST_AKT = 1"));
    }
    void TearDown() override {
        // The main window is destroyed first, while the message recorder is still installed. The
        // grid width scale is then put back to 1.0 because some tests change it for the whole
        // program.
        main.reset();
        widgets::SetGridWidthScale(1.0);
        util::setUserMessages(nullptr);
    }

    // Opens the program with the test file as its only argument and sizes it to 1366 by 768. It
    // lets the shown window process its events and then logs in. A failed login is reported, but
    // the form is still returned.
    app::TMainForm& start() {
        app::StartOptions options;
        options.arguments = {file};
        options.iniPath = folder.path(QStringLiteral("none.ini"));
        main = std::make_unique<app::TMainForm>(options);
        main->resize(1366, 768);
        main->show();
        QApplication::processEvents();
        testsupport::LogIn(*main);
        EXPECT_TRUE(main->UserInfo().Logged);
        return *main;
    }

    QWidget* open(const char* command) {
        // Runs a command by name through the main window's registry, then lets the new window lay
        // itself out before anything measures it.
        QWidget* window = main->Windows().Open(QString::fromLatin1(command));
        QApplication::processEvents();
        return window;
    }

    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    QString file;
    util::RecordingUserMessages messages;
    std::unique_ptr<app::TMainForm> main;
};

TEST_F(WindowLookTest, EveryButtonOfEveryWindowShowsItsOwnPicture) {
    app::TMainForm& program = start();
    EXPECT_EQ(testsupport::ButtonsWithoutPicture(program), QStringList());
    EXPECT_GE(testsupport::ToolButtonCount(program), 12);
    // Each command opens a different window. A null window stops the test, because the checks
    // below would dereference it.
    for (const char* command : {"Transfer", "Users", "OpenZbozi", "OpenObjZbo", "OpenObjPrehled"}) {
        QWidget* window = open(command);
        ASSERT_NE(window, nullptr) << command;
        EXPECT_EQ(testsupport::ButtonsWithoutPicture(*window), QStringList()) << command;
        EXPECT_GT(testsupport::ToolButtonCount(*window), 0) << command;
    }
}

// Titles and values of the first screen that the grid cannot show whole.
QStringList ElidedTexts(const widgets::DBGrid& grid) {
    QStringList elided;
    const QAbstractItemModel* model = grid.model();
    const QHeaderView* header = grid.horizontalHeader();
    // Cell text sits inside the style's focus frame margin plus one pixel on each side. A value
    // therefore fits when its width plus twice this margin is at most the column width.
    const int textMargin =
        grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    // The row under the last pixel of the viewport is the last row of the first screen. rowAt
    // gives -1 when the rows end above that pixel, and then every row counts.
    int lastRow = grid.rowAt(grid.viewport()->height() - 1);
    if (lastRow < 0)
        lastRow = model->rowCount() - 1;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (grid.isColumnHidden(column))
            continue;
        const int width = grid.columnWidth(column);
        const QString where = grid.objectName() + QLatin1Char('/') +
                              model->headerData(column, Qt::Horizontal).toString();
        // The header's size hint is the width the title needs.
        if (header->sectionSizeHint(column) > width)
            elided << where + QStringLiteral(" (title)");
        for (int row = 0; row <= lastRow; ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            QFont font = grid.font();
            // A cell with a font of its own is measured in that font, not in the grid's.
            const QVariant own = index.data(Qt::FontRole);
            if (own.canConvert<QFont>())
                font = own.value<QFont>();
            if (QFontMetrics(font).horizontalAdvance(text) + 2 * textMargin > width) {
                elided << where + QStringLiteral(": ") + text;
                // One elided value is enough to report the column, so the search moves on to the
                // next column.
                break;
            }
        }
    }
    return elided;
}

TEST_F(WindowLookTest, EveryColumnShowsItsTitleAndFirstScreenWhole) {
    // As the program sets it at start, for this platform's font.
    widgets::SetGridWidthScale(widgets::FontWidthScale(QApplication::font()));
    start();
    auto* orderWindow = qobject_cast<ordering::TFObjZbozi*>(open("OpenObjZbo"));
    ASSERT_NE(orderWindow, nullptr);
    // An order with a few items, for the order grids and the overview.
    int added = 0;
    // Adds the first five goods the fixture lists, with amounts 1, 8, 15, 22 and 29, so the order
    // grids and the overview have rows to measure.
    for (const testsupport::CatalogGoods& goods : testsupport::CatalogData().goods) {
        if (!testsupport::CatalogData().listed(goods))
            continue;
        orderWindow->AddGoods(goods.kod, 1 + added * 7);
        if (++added == 5)
            break;
    }
    QApplication::processEvents();
    for (const char* command : {"OpenZbozi", "OpenObjZbo", "OpenObjPrehled", "Users"}) {
        QWidget* window = open(command);
        ASSERT_NE(window, nullptr) << command;
        int grids = 0;
        // Grids that are not visible are skipped, but each window must still show at least one
        // grid.
        for (const widgets::DBGrid* grid : window->findChildren<widgets::DBGrid*>()) {
            if (!grid->isVisible())
                continue;
            ++grids;
            EXPECT_EQ(ElidedTexts(*grid), QStringList()) << command;
        }
        EXPECT_GT(grids, 0) << command;
    }

    // The goods detail of goods with a discount action, on its two pages of lists.
    auto* catalogWindow = qobject_cast<catalog::TFZbozi*>(open("OpenZbozi"));
    ASSERT_NE(catalogWindow, nullptr);
    int withAction = 0;
    for (const testsupport::CatalogGoods& goods : testsupport::CatalogData().goods)
        if (goods.maRabat && testsupport::CatalogData().listed(goods)) {
            withAction = goods.kod;
            break;
        }
    ASSERT_NE(withAction, 0);
    for (const catalog::DetailPage page :
         {catalog::DetailPage::First, catalog::DetailPage::Discount}) {
        QStringList elided;
        int grids = 0;
        // The check is queued before showDetail because the test expects showDetail to return only
        // after the detail is closed. The zero timer fires inside the detail's modal loop,
        // measures its visible grids and closes it. If no modal widget is active, the lambda
        // returns and the grid count stays 0, which fails below.
        QTimer::singleShot(0, [&] {
            QWidget* detail = QApplication::activeModalWidget();
            if (!detail)
                return;
            for (const widgets::DBGrid* grid : detail->findChildren<widgets::DBGrid*>())
                if (grid->isVisible()) {
                    ++grids;
                    elided << ElidedTexts(*grid);
                }
            detail->close();
        });
        catalogWindow->showDetail(withAction, page);
        EXPECT_GT(grids, 0) << int(page);
        EXPECT_EQ(elided, QStringList()) << int(page);
    }
}

// Every command of the order part has its button on the bar, none is left in
// the bar's overflow menu, on a laptop screen and on a small one.
TEST_F(WindowLookTest, TheOrderCommandsFitTheirBar) {
    // The font scale is set before start, so every window is built with it.
    widgets::SetGridWidthScale(widgets::FontWidthScale(QApplication::font()));
    start();
    QWidget* window = open("OpenObjZbo");
    ASSERT_NE(window, nullptr);
    // The order window's frame is maximised so the tool bar gets the full width of the main
    // window.
    window->parentWidget()->showMaximized();
    const auto* bar = window->findChild<QToolBar*>(QStringLiteral("ToolBarObj"));
    ASSERT_NE(bar, nullptr);
    // For each screen size the main window is resized and events are processed, so the tool bar
    // lays itself out again. An action whose button is missing or hidden did not fit on the bar.
    for (const QSize screen : {QSize(1366, 768), QSize(1024, 720)}) {
        main->resize(screen);
        QApplication::processEvents();
        QStringList hidden;
        for (QAction* action : bar->actions()) {
            const QWidget* button = bar->widgetForAction(action);
            if (!action->isSeparator() && (!button || !button->isVisible()))
                hidden << action->objectName();
        }
        EXPECT_EQ(hidden, QStringList()) << screen.width();
        // The bar must hold exactly eight actions, separators included, so a command added to it
        // is noticed here.
        EXPECT_EQ(bar->actions().size(), 8);
    }
}

} // namespace
