/*
 * Exercises the TDDatumy information panel against a fresh schema database in each test. The panel
 * is built on the MDI area's viewport with a lambda that returns the fixture's ruId, so a test
 * picks the account by setting ruId before it creates or refreshes the panel. Rows are written
 * through exec, each in its own committed transaction. RefreshInfo is then called, and the panel's
 * tree is read back as label and value pairs. User messages go to a recorder installed in SetUp,
 * so a test can check that a failure was reported exactly once.
 */
#include "views/ui/DDatumy.h"

#include "db/Query.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"

#include <QDateTime>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Line = std::pair<QString, QString>;

// Label of the last line, which comes after one line for each update kind.
const QString Balance = QStringLiteral("Zůstatek na bodovém účtě");
// Value shown for an update kind that has no stored date for the account.
const QString Never = QStringLiteral("není");
constexpr int UpdateKinds = 7; // rows of GET_DATUMY for every account
// What an update handler stores when it has run.
const QString StoreUpdate =
    QStringLiteral("update or insert into AKTUALIZACE (ID_CIS_AKT, ID_UR, DATUM_LOCAL) "
                   "values (:kind, :ur, :datum) matching (ID_CIS_AKT, ID_UR)");

// Each test gets its own database file in a temporary folder. Members are destroyed in reverse
// order, so area, declared last, is destroyed first.
class DDatumyTest : public ::testing::Test {
protected:
    // With the recorder installed, every message the panel raises lands in messages instead of a
    // real box. The area is shown so that the panel's visibility and position can be checked.
    void SetUp() override {
        util::setUserMessages(&messages);
        area.resize(800, 600);
        area.show();
    }
    // Uninstalls the recorder before the fixture, and messages with it, is destroyed.
    void TearDown() override { util::setUserMessages(nullptr); }

    // The lambda reads ruId on every call, so changing ruId and calling RefreshInfo switches the
    // account without a new panel. The viewport owns the panel, so the tests never delete it.
    views::TDDatumy* createPanel() {
        return new views::TDDatumy(
            *database, [this] { return ruId; }, area.viewport());
    }

    // Commits before returning, so the panel's own later queries see the change.
    void exec(const QString& sql, const QVariantMap& params = {}) {
        db::Transaction transaction(*database);
        db::Query query(*database, transaction);
        query.setSql(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            query.setParam(it.key(), it.value());
        query.execSql();
        transaction.commit();
    }

    // Column 0 holds the label and column 1 the value of each top-level row, in display order.
    static std::vector<Line> lines(const views::TDDatumy* panel) {
        const auto* list = panel->findChild<QTreeWidget*>(QStringLiteral("ListViewInfo"));
        std::vector<Line> result;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            result.emplace_back(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
        return result;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database =
        testsupport::openSchemaDatabase(folder.path(QStringLiteral("info.fdb")));
    util::RecordingUserMessages messages;
    // Account 1 has a USER_REMOTE row in the schema database. The second test uses 42, which has
    // none.
    int ruId = 1;
    QMdiArea area; // frees the panel before the database goes
};

TEST_F(DDatumyTest, AccountWithoutUpdatesShowsNoDatesAndZeroPoints) {
    views::TDDatumy* panel = createPanel();

    const std::vector<Line> shown = lines(panel);
    ASSERT_EQ(shown.size(), UpdateKinds + 1u);
    EXPECT_EQ(shown.front(), Line(QStringLiteral("Aktualizace sortimentu"), Never));
    for (int i = 0; i < UpdateKinds; ++i)
        EXPECT_EQ(shown[i].second, Never) << shown[i].first.toStdString();
    EXPECT_EQ(shown.back(), Line(Balance, QStringLiteral("0")));
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(DDatumyTest, AccountWithoutRowShowsZeroPoints) {
    ruId = 42; // no USER_REMOTE row: the balance has no value at all

    views::TDDatumy* panel = createPanel();

    const std::vector<Line> shown = lines(panel);
    ASSERT_EQ(shown.size(), UpdateKinds + 1u);
    EXPECT_EQ(shown.front().second, Never);
    EXPECT_EQ(shown.back(), Line(Balance, QStringLiteral("0")));
}

TEST_F(DDatumyTest, RefreshShowsUpdateDatesAndBalanceOfTheCurrentAccount) {
    views::TDDatumy* panel = createPanel();
    exec(QStringLiteral(
        "insert into USER_REMOTE (ID, FIRST_AKT, VYCHOZI, VIP_IN) values (2, 1, 0, 7)"));
    // Seconds are stored here, but the expected text drops them: 08:05:42 is shown as 08:05.
    exec(StoreUpdate, {{"kind", 1}, {"ur", 1}, {"datum", QDateTime({2024, 3, 15}, {8, 5, 42})}});
    exec(StoreUpdate, {{"kind", 3}, {"ur", 1}, {"datum", QDateTime({2023, 12, 31}, {23, 59})}});
    // Kind 2 is stored for account 2 only, so account 1 shows Never on that line until ruId
    // changes.
    exec(StoreUpdate, {{"kind", 2}, {"ur", 2}, {"datum", QDateTime({2022, 1, 2}, {3, 4})}});
    exec(QStringLiteral("update USER_REMOTE set VIP_IN=150, VIP_OUT=30, VIP_CHANGE=20 where ID=1"));

    // These rows were written after the panel was built, so only this refresh shows them.
    panel->RefreshInfo();

    std::vector<Line> shown = lines(panel);
    ASSERT_EQ(shown.size(), UpdateKinds + 1u);
    EXPECT_EQ(shown[0].second, QStringLiteral("15.03.2024 08:05"));
    EXPECT_EQ(shown[1].second, Never);
    EXPECT_EQ(shown[2].second, QStringLiteral("31.12.2023 23:59"));
    // The expected 100 matches VIP_IN 150 less VIP_OUT 30 and VIP_CHANGE 20.
    EXPECT_EQ(shown.back(), Line(Balance, QStringLiteral("100")));

    ruId = 2;
    panel->RefreshInfo();

    shown = lines(panel);
    EXPECT_EQ(shown[0].second, Never);
    EXPECT_EQ(shown[1].second, QStringLiteral("02.01.2022 03:04"));
    // Account 2 has only VIP_IN set, and its balance is that 7.
    EXPECT_EQ(shown.back(), Line(Balance, QStringLiteral("7")));
}

TEST_F(DDatumyTest, HeightFollowsTheNumberOfLines) {
    views::TDDatumy* panel = createPanel();
    // Eight lines at 18 pixels each plus 16 give 160; a ninth line makes it 178.
    EXPECT_EQ(panel->height(), (UpdateKinds + 1) * 18 + 16);

    // A new CIS_AKT row becomes one more update line, so the line count follows that table.
    exec(QStringLiteral("insert into CIS_AKT (ID, POPIS) values (8, 'Aktualizace bodů')"));
    panel->RefreshInfo();

    EXPECT_EQ(lines(panel).size(), UpdateKinds + 2u);
    EXPECT_EQ(panel->height(), (UpdateKinds + 2) * 18 + 16);
}

TEST_F(DDatumyTest, SitsDisabledInTheCornerAndOutlivesClosingAllWindows) {
    views::TDDatumy* panel = createPanel();
    area.addSubWindow(new QLabel(QStringLiteral("okno")))->show();
    panel->show();

    // The panel is not an MDI subwindow, so closing all subwindows leaves it in place.
    area.closeAllSubWindows();

    // close() returns false: the panel refuses to close and stays shown.
    EXPECT_FALSE(panel->close());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_EQ(panel->pos(), QPoint(5, 5));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Informace"));
    EXPECT_EQ(panel->findChild<QLabel*>()->text(), QStringLiteral("  Informace"));
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(area.activeSubWindow(), nullptr);
}

TEST_F(DDatumyTest, FailedRefreshReportsTheErrorAndKeepsThePreviousLines) {
    views::TDDatumy* panel = createPanel();
    const std::vector<Line> before = lines(panel);
    // The dates would read fine and differ now; the balance query then fails.
    exec(StoreUpdate, {{"kind", 1}, {"ur", 1}, {"datum", QDateTime({2024, 2, 1}, {10, 0})}});
    // Dropping this column makes the balance query fail after the dates would already have been
    // read.
    exec(QStringLiteral("alter table USER_REMOTE drop VIP_FREE"));

    panel->RefreshInfo();

    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown().front().icon, util::UserMessages::Icon::Error);
    EXPECT_TRUE(messages.shown().front().text.contains(QStringLiteral("VIP_FREE")))
        << messages.shown().front().text.toStdString();
    // Even the kind-1 date, which would now read differently, is unchanged, so a failing refresh
    // replaces no lines at all.
    EXPECT_EQ(lines(panel), before);
    EXPECT_EQ(panel->height(), (UpdateKinds + 1) * 18 + 16);
}

} // namespace
