/*
 * Provides a test base that opens the program's windows through the same registry and commands the
 * main window uses, inside an MDI area, over a schema database kept in a temporary folder. SetUp
 * points the settings and APPDATA into a temporary directory, records user messages, adds two
 * accounts and logs the user into the first one, then builds the window context and registers the
 * program windows. Tests open windows by command name through openWindow and close them through
 * closeWindows, which saves their layouts as a user's close would. TearDown frees the area and its
 * windows before the registry and the database. Helpers read grid cells, colours and fonts and
 * check column designs.
 */
#pragma once

// The overview windows opened as the main window's commands open them, over a
// schema database with an account, a second account and a logged-in user.

#include "accounts/Session.h"
#include "app/WindowRegistry.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "util/ChangeNotifications.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/QueryModel.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace viewstest {

// The expected field, title and minimum width of one grid column.
struct ColumnDesign {
    const char* field;
    const char* title;
    int width;
};

// The grid's columns in this order with these titles, each at least as wide as
// designed and wide enough for its title.
inline void ExpectColumns(widgets::DBGrid& grid, const std::vector<ColumnDesign>& design) {
    const QList<widgets::GridColumn>& columns = grid.columns();
    // The counts are asserted first, so the loop below never indexes past either list.
    ASSERT_EQ(columns.size(), qsizetype(design.size()));
    // Titles are measured in the bold header font, and each column must be wider than its title.
    QFont titleFont = grid.horizontalHeader()->font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    for (size_t i = 0; i < design.size(); ++i) {
        const widgets::GridColumn& c = columns[qsizetype(i)];
        EXPECT_EQ(c.fieldName.toStdString(), design[i].field);
        EXPECT_EQ(c.title.toStdString(), design[i].title);
        EXPECT_GE(c.width, design[i].width) << design[i].field;
        EXPECT_GT(c.width, metrics.horizontalAdvance(c.title)) << design[i].field;
        // The width the grid really uses must match the column's record.
        EXPECT_EQ(grid.columnWidth(int(i)), c.width) << design[i].field;
    }
}

class ViewsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go to a temporary directory, so no test sees another's stored widths or pages.
        testsupport::KeepSettingsIn(settingsDir.path());
        qputenv("APPDATA", settingsDir.path().toUtf8());
        // Messages are recorded instead of shown, for tests to read.
        util::setUserMessages(&messages);
        database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("views.fdb")));
        // ruId is the account the user logs into; otherRuId gives data belonging to another
        // account.
        ruId = testsupport::AddAccount(*database, QStringLiteral("Ordinace Na Rohu"));
        otherRuId = testsupport::AddAccount(*database, QStringLiteral("Jiná ordinace"));
        user.Logged = true;
        user.RuId = ruId;
        user.LuId = 1;
        widgets::WindowContext context;
        context.database = database.get();
        context.user = &user;
        context.changes = &changes;
        // The filter indicator text is captured, for tests to read.
        context.setFilterIndicator = [this](const QString& text) { filterIndicator = text; };
        area = std::make_unique<QMdiArea>();
        // The default area size; tests needing more room resize it.
        area->resize(1000, 600);
        area->show();
        registry = std::make_unique<app::WindowRegistry>(*area, context);
        // Registering the program windows lets Open resolve the command names.
        app::RegisterProgramWindows(*registry);
    }

    void TearDown() override {
        area.reset(); // closes and frees the windows before their database
        // The registry goes after the area, and the database last.
        registry.reset();
        database.reset();
        // The recorder is a member that is about to be destroyed, so it is unhooked here.
        util::setUserMessages(nullptr);
        qunsetenv("APPDATA");
    }

    template <class Window>
    Window* openWindow(const char* command) {
        // The cast gives null both when the command opens nothing and when the window is of
        // another type; callers assert on the result.
        auto* w = dynamic_cast<Window*>(registry->Open(QString::fromLatin1(command)));
        EXPECT_NE(w, nullptr) << command;
        // Pending events are processed so that showing, layout and the first data loading have
        // happened before the test inspects the window.
        QApplication::processEvents();
        return w;
    }

    // Closes every window as the user would (the layouts are saved).
    void closeWindows() {
        area->closeAllSubWindows();
        QApplication::processEvents();
    }

    // The display data of the grid's cell in the row whose key field holds key.
    static QVariant cellOf(widgets::DBGrid& grid, const QString& keyField, const QVariant& key,
                           const QString& field, int role) {
        widgets::QueryModel* model = grid.queryModel();
        db::Query& query = *grid.dataSource()->query();
        // All rows are fetched and the model synced with them, so a key in any row can be found.
        query.fetchAll();
        model->syncFetchedRows();
        const int keyIndex = query.fieldIndexOrThrow(keyField);
        for (int row = 0; row < query.fetchedCount(); ++row) {
            if (query.valueAt(row, keyIndex) != key)
                continue;
            const int column = widgets::columnIndexOf(grid.columns(), field);
            // The query row is mapped to the model's row, and the column is found among the grid's
            // columns by field name.
            return model->data(model->index(model->modelRowOf(row), column), role);
        }
        // A missing key records a failure and returns an invalid QVariant.
        ADD_FAILURE() << "no row with " << keyField.toStdString() << " "
                      << key.toString().toStdString();
        return QVariant();
    }
    static QColor colourOf(const QVariant& brush) {
        // An invalid value gives an invalid colour, so a cell without a brush compares unequal to
        // any colour.
        return brush.isValid() ? brush.value<QBrush>().color() : QColor();
    }
    static bool boldOf(const QVariant& font) {
        return font.isValid() && font.value<QFont>().bold();
    }

    QTemporaryDir settingsDir;
    // Members are destroyed in reverse order, so the database is freed before the folder holding
    // its file.
    testsupport::TempFolder folder;
    util::RecordingUserMessages messages;
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    util::ChangeNotifications changes;
    std::unique_ptr<QMdiArea> area;
    std::unique_ptr<app::WindowRegistry> registry;
    QString filterIndicator;
    int ruId = 0;
    int otherRuId = 0;
};

} // namespace viewstest
