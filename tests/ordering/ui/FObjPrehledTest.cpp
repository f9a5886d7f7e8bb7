// The orders overview and the order items view over a schema database,
// opened as the main window's command opens them: colours and commands per
// order state, deleting, reading again on activation, the items following the
// selected order, taking an order up in the order entry window, printing.

#include "ordering/ui/FObjPrehled.h"

#include "accounts/Session.h"
#include "app/WindowRegistry.h"
#include "db/ThreadRefreshQuery.h"
#include "ordering/OrderEntryWindow.h"
#include "ordering/ui/Fobjednavka.h"
#include "ordering/ui/OrderViews.h"
#include "reports/ui/SpoolPreview.h"
#include "support/AppFixtures.h"
#include "support/SpoolPreviewWait.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "util/ChangeNotifications.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/DisplayFormat.h"
#include "widgets/QueryModel.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QBrush>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ordering::TFObjPrehled;
using Answer = util::UserMessages::Answer;
using testsupport::Exec;
using testsupport::Scalar;

// Stands in for the order entry window: records the orders it is asked to open.
class FakeOrderEntry : public QWidget, public ordering::OrderEntryWindow {
public:
    // Every member except OpenOrder either does nothing or reports no send in progress and no
    // current order, so the overview's edit command finds the entry window idle and only OpenOrder
    // leaves a trace.
    bool SendStarted() const override { return false; }
    void CloseOpenObj() override {}
    void BringToFront() override {}
    std::optional<int> CurrentOrderId() const override { return std::nullopt; }
    void ActionSaveObj() override {}
    void OpenOrder(int orderId) override { opened.push_back(orderId); }
    void AddGoods(int, int) override {}
    // Order IDs in the order OpenOrder received them; tests compare the whole vector, so a second
    // call for the same order would show up as a repeated ID.
    std::vector<int> opened;
};

// Runs the event loop until the condition holds (or a generous limit passes,
// which the caller's assertion then reports).
bool waitFor(const std::function<bool()>& condition) {
    // Twenty seconds in all, with each pass processing events for up to 20 ms; the final check
    // returns the condition itself, so a condition met at the very deadline still counts.
    QDeadlineTimer deadline(20000);
    while (!condition() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Each test gets a fresh schema database and a main-window area, with the windows opened through
// the same registry command the main window uses.
class FObjPrehledTest : public ::testing::Test {
protected:
    // The steps run in dependency order: settings and APPDATA are redirected and the recording
    // message stub is installed before any window exists, the data and user before the context is
    // built, and the area before the registry that places windows in it.
    void SetUp() override {
        // Saved settings, such as the splitter width that TheOrdersPartKeepsItsWidth reopens with,
        // go to settingsDir, which QTemporaryDir deletes with the fixture.
        testsupport::KeepSettingsIn(settingsDir.path());
        qputenv("APPDATA", settingsDir.path().toUtf8());
        // Every question and notice goes to the recorder, which answers from queueAnswers instead
        // of waiting for a user.
        util::setUserMessages(&messages);
        database = testsupport::openSchemaDatabase(folder.path(QStringLiteral("orders.fdb")));
        db::Database& d = *database;
        // Kind 1 and manufacturer 1 are what every addGoods row refers to, so they must exist
        // first.
        Exec(d, QStringLiteral("insert into CIS_DRUH (ID) values (1)"));
        Exec(d, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (1, 'Výrobce')"));
        // Orders of otherRuId are the ones the overview must leave out, as ListsTheAccountsOrders
        // and EmptyListDisablesEditDeleteAndPrint check.
        ruId = testsupport::AddAccount(d, QStringLiteral("Lékárna Na Rohu"));
        otherRuId = testsupport::AddAccount(d, QStringLiteral("Jiná lékárna"));
        // The names sort in code order, which the items view's by-name listing in the tests below
        // relies on.
        addGoods(101, QStringLiteral("Acylpyrin tbl. 10"), 25);
        addGoods(102, QStringLiteral("Borová mast 30 g"), 60);
        addGoods(103, QStringLiteral("Cévní čaj 20 sáčků"), 45.5);

        // The overview lists only this user's account, ruId.
        user.Logged = true;
        user.RuId = ruId;
        user.LuId = 1;
        user.MinExpir = 90;
        widgets::WindowContext context;
        context.database = database.get();
        context.user = &user;
        context.changes = &changes;
        context.openWindow = [this](const QString& command) -> QWidget* {
            if (command == QLatin1String("OpenObjZbo"))
                return &entry;
            return registry->Open(command);
        };
        // A real, shown area of fixed size gives the splitter and the maximised subwindow real
        // geometry to check.
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        registry = std::make_unique<app::WindowRegistry>(*area, context);
        app::RegisterProgramWindows(*registry);
    }

    // Windows go first, then the registry, then the database they read from.
    void TearDown() override {
        area.reset(); // closes and frees the windows before their database
        registry.reset();
        database.reset();
        // Unsetting the stub keeps later code from reaching a member that is about to be
        // destroyed.
        util::setUserMessages(nullptr);
        qunsetenv("APPDATA");
    }

    // Only code, name and price vary; each row points at manufacturer 1 and kind 1 from SetUp, and
    // the remaining columns take the same fixed values every time.
    void addGoods(int kod, const QString& nazev, double cena) {
        Exec(
            *database,
            QStringLiteral("insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, DRUH_ID, KOD_CEN, KOD_CSK, "
                           "BALENI1, AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO) "
                           "values (:kod, :nazev, 1, 1, 'A', 'X', 1, 1, 1, 5, :cena, 21, 21, 0)"),
            {{"kod", kod}, {"nazev", nazev}, {"cena", cena}});
    }

    // An account of 0 means the fixture's own account, so 0 itself cannot be passed. In the tests,
    // elN 0 with dokonceno 0 is an unsent order, a non-zero elN with dokonceno 0 is with the
    // supplier, and dokonceno 1 is completed.
    int addOrder(int elN, int dokonceno, int account = 0) {
        return testsupport::AddOrder(*database, account ? account : ruId, elN, dokonceno);
    }

    // Returns the new item's ID through the insert's returning clause; evidovat defaults to 1 and
    // is what the items view's tick column shows.
    int addItem(int order, int kod, int pocet, double cena, int evidovat = 1) {
        return Scalar(*database,
                      QStringLiteral("insert into OBJ_ZBO (OBJ_ID, KOD_ZBO, POCET, CENA, EVIDOVAT) "
                                     "values (:o, :k, :p, :c, :e) returning ID"),
                      {{"o", order}, {"k", kod}, {"p", pocet}, {"c", cena}, {"e", evidovat}})
            .toInt();
    }

    // One supplier reply line for an item; only count and the DLUH and RABAT values vary, batch
    // and expiry are fixed.
    void addReply(int item, int id, int pocet, int dluh, int rabat) {
        Exec(*database,
             QStringLiteral(
                 "insert into OBJ_ZBO_REPLY (ID, OBJ_ZBO_ID, POCET, SARZE, EXPIRACE, DLUH, "
                 "RABAT, ZRUSIT) values (:id, :oz, :p, 'S1', '2030-01-31', :d, :r, 0)"),
             {{"id", id}, {"oz", item}, {"p", pocet}, {"d", dluh}, {"r", rabat}});
    }

    // The window the command opens; null when it opens none.
    TFObjPrehled* openWindow() {
        // dynamic_cast yields null if the command opened something else; processing events
        // afterwards lets the window finish showing and reading before the test looks.
        window = dynamic_cast<TFObjPrehled*>(registry->Open(QStringLiteral("OpenObjPrehled")));
        QApplication::processEvents();
        return window;
    }
    // For tests that expect the window to open; the expectation reports a null window.
    TFObjPrehled& open() {
        openWindow();
        EXPECT_NE(window, nullptr);
        return *window;
    }

    // Looked up by object name; the expectation names the action when it is missing.
    QAction* action(const char* name) {
        QAction* a = window->action(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    bool enabled(const char* name) { return action(name)->isEnabled(); }
    void trigger(const char* name) { action(name)->trigger(); }

    // The orders' IDs as the list shows them, top to bottom.
    std::vector<int> listedOrders() {
        // Reads the query behind the list, not the grid, so the IDs are in the query's row order.
        db::Query& q = window->data().IBQ_obj();
        std::vector<int> ids;
        // Before the query opens there is nothing listed.
        if (!q.isOpen())
            return ids;
        // fetchAll can move the current row, so the row is remembered and restored through the
        // data source afterwards, leaving the selection, and the commands and items that follow
        // it, where the test put it.
        const int current = q.currentRow();
        q.fetchAll();
        const int field = q.fieldIndexOrThrow(QStringLiteral("ID"));
        for (int row = 0; row < q.fetchedCount(); ++row)
            ids.push_back(q.valueAt(row, field).toInt());
        // A current row of -1 means nothing was selected, so nothing is restored.
        if (current >= 0)
            window->data().DS_obj().moveTo(current);
        return ids;
    }

    // Locates the order through the data source so the window reacts as to a user's selection; the
    // assertion ends the test if the order is not listed.
    void select(int orderId) {
        ASSERT_TRUE(window->data().DS_obj().locate(QStringLiteral("ID"), orderId));
        QApplication::processEvents();
    }

    // The names of the listed items, once the items follow the selected order.
    QStringList itemsOf(int orderId) {
        // All three conditions must hold together: the refresher idle, the items query open, and
        // its ID_OBJ parameter equal to the order, so a refresh still running for the previous
        // order does not count as followed.
        TFObjPrehled& w = *window;
        const bool followed = waitFor([&] {
            return w.data().refresher().IsSleeping() && w.data().IBQ_obj_zbo().isOpen() &&
                   w.data().IBQ_obj_zbo().param(QStringLiteral("ID_OBJ")).toInt() == orderId;
        });
        EXPECT_TRUE(followed) << "the items did not follow order " << orderId;
        QStringList names;
        db::Query& q = w.data().IBQ_obj_zbo();
        q.fetchAll();
        for (int row = 0; row < q.fetchedCount(); ++row)
            names << q.valueAt(row, q.fieldIndexOrThrow(QStringLiteral("NAZEV")))
                         .toString()
                         .trimmed();
        return names;
    }

    // The grid's model may order rows differently from the query, so the order's position in
    // listedOrders is mapped with modelRowOf; for a list of {second, first}, asking for first uses
    // position 1. The column is found by field name among the grid's columns.
    QVariant cell(int orderId, int role, const char* field = "ID") {
        widgets::QueryModel* model = window->RxDBGridObj()->queryModel();
        model->syncFetchedRows();
        const std::vector<int> ids = listedOrders();
        const auto at = std::find(ids.begin(), ids.end(), orderId);
        EXPECT_NE(at, ids.end());
        const int column =
            widgets::columnIndexOf(window->RxDBGridObj()->columns(), QString::fromLatin1(field));
        return model->data(model->index(model->modelRowOf(int(at - ids.begin())), column), role);
    }
    // An invalid variant becomes an invalid QColor, which the tests use for a row with no colour
    // of its own.
    QColor background(int orderId) {
        const QVariant v = cell(orderId, Qt::BackgroundRole);
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    QColor foreground(int orderId) {
        const QVariant v = cell(orderId, Qt::ForegroundRole);
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }

    // Members are destroyed in reverse order, so the settings directory outlives everything
    // declared after it.
    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    util::RecordingUserMessages messages;
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    util::ChangeNotifications changes;
    // A member widget handed out by openWindow; the area and registry that use it are reset in
    // TearDown before it goes.
    FakeOrderEntry entry;
    std::unique_ptr<QMdiArea> area;
    std::unique_ptr<app::WindowRegistry> registry;
    // Set by openWindow and not deleted by the fixture.
    TFObjPrehled* window = nullptr;
    int ruId = 0;
    int otherRuId = 0;
};

// Three orders, one of them of another account: only the fixture's two are listed, the one added
// later first.
TEST_F(FObjPrehledTest, ListsTheAccountsOrdersNewestFirstInAMaximisedWindow) {
    const int first = addOrder(0, 1);
    addOrder(0, 0, otherRuId);
    const int second = addOrder(0, 0);
    // The time is set with seconds so the DTM check below shows them dropped.
    Exec(*database,
         QStringLiteral("update OBJEDNAVKA set DTM = '2026-12-01 09:05:42' where ID = :id"),
         {{"id", second}});
    addItem(second, 101, 2, 20);
    addItem(second, 102, 3, 50.5);
    TFObjPrehled& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Přehled objednávek"));
    // The registry places the window in a subwindow of the area.
    auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(listedOrders(), (std::vector<int>{second, first}));
    // The total of the items' line prices: 2 × 20 + 3 × 50,50.
    EXPECT_DOUBLE_EQ(w.data().IBQ_obj().value(QStringLiteral("CENA")).toDouble(), 191.5);
    // The expected text uses the same mask as the grid column, so the check does not depend on the
    // locale's separators.
    EXPECT_EQ(cell(second, Qt::DisplayRole, "CENA").toString(),
              widgets::formatNumberMask(191.5, QStringLiteral("### ### ### ##0.00")));
    // The date with hours and minutes.
    EXPECT_EQ(cell(second, Qt::DisplayRole, "DTM").toString(), QStringLiteral("01.12.26 09:05"));
    // The same registry command brings the same window forward.
    EXPECT_EQ(registry->Open(QStringLiteral("OpenObjPrehled")), &w);
}

// The splitter position survives closing and reopening the window.
TEST_F(FObjPrehledTest, TheOrdersPartKeepsItsWidth) {
    addOrder(0, 0);
    TFObjPrehled& w = open();
    // The two sizes together must exceed 400 so that 333 for the orders part leaves room for the
    // items part.
    const int total = w.Splitter()->sizes().value(0) + w.Splitter()->sizes().value(1);
    ASSERT_GT(total, 400);
    w.Splitter()->setSizes({333, total - 333});
    QApplication::processEvents();
    ASSERT_EQ(w.PanelLeft()->width(), 333);
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(w.parentWidget())->close());
    // Delivering the deferred deletes lets the closed window be destroyed, after which the
    // registry no longer finds it open.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(registry->FindOpen(QStringLiteral("OpenObjPrehled")), nullptr);

    TFObjPrehled* again = openWindow();
    ASSERT_NE(again, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(again->PanelLeft()->width(), 333);
    // The reopened window also carries its helpContext property.
    EXPECT_EQ(again->property("helpContext").toInt(), 324);
}

// Unsent orders are yellow, orders with the supplier lime, completed ones uncoloured; only the
// selected row of an order not completed gets blue text.
TEST_F(FObjPrehledTest, RowColoursFollowTheOrderState) {
    const int completed = addOrder(77, 1);
    const int withSupplier = addOrder(123, 0);
    const int unsent = addOrder(0, 0);
    open();
    const QColor yellow(255, 255, 0);
    const QColor lime(0, 255, 0);
    const QColor blue(0, 0, 255);
    struct Case {
        int order;
        QColor background;
    };
    for (const Case& c :
         {Case{unsent, yellow}, Case{withSupplier, lime}, Case{completed, QColor()}}) {
        select(c.order);
        EXPECT_EQ(background(c.order), c.background) << c.order;
        // The selected row of an order not completed has blue text.
        EXPECT_EQ(foreground(c.order), c.background.isValid() ? blue : QColor()) << c.order;
    }
    // Once the selection moves to the completed order, the others keep their backgrounds and lose
    // the blue text.
    select(completed);
    EXPECT_EQ(background(unsent), yellow);
    EXPECT_FALSE(foreground(unsent).isValid());
    EXPECT_EQ(background(withSupplier), lime);
}

// Orders whose send went wrong have colours of their own, the selected one's
// text stands under the list, and deleting one the supplier probably holds warns.
TEST_F(FObjPrehledTest, MarkedOrdersShowWhatWentWrong) {
    const int plain = addOrder(0, 0);
    const int lost = addOrder(0, 0);
    const int refused = addOrder(123, 0);
    Exec(*database,
         QStringLiteral("update OBJEDNAVKA set PRIJATO_BEZ_ODPOVEDI = '2026-12-16 "
                        "01:02:00', PRIJATO_TEXT = 'Objednávka přijata.' where ID = :id"),
         {{"id", lost}});
    Exec(*database,
         QStringLiteral("update OBJEDNAVKA set ODMITNUTO = '2026-12-16 01:03:00', "
                        "ODMITNUTO_TEXT = 'Účet je blokován.' where ID = :id"),
         {{"id", refused}});
    TFObjPrehled& w = open();
    EXPECT_EQ(background(lost), QColor(255, 190, 110));
    EXPECT_EQ(background(refused), QColor(255, 170, 170));
    EXPECT_EQ(background(plain), QColor(255, 255, 0));

    select(plain);
    // An order with no marks shows no text under the list.
    EXPECT_FALSE(w.LabelStavObj()->isVisible());
    select(refused);
    EXPECT_EQ(w.LabelStavObj()->text(),
              QStringLiteral("Distributor objednávku č.%1 odmítl (16.12.2026 01:03: „Účet je "
                             "blokován.“). Po nápravě objednávku odešlete znovu z okna "
                             "objednávky.")
                  .arg(refused));
    select(lost);
    EXPECT_TRUE(w.LabelStavObj()->isVisible());
    EXPECT_TRUE(w.LabelStavObj()->text().startsWith(
        QStringLiteral("Distributor objednávku č.%1 pravděpodobně již přijal (16.12.2026 01:02: "
                       "„Objednávka přijata.“)")
            .arg(lost)));
    // The screenshot is saved only when the environment variable names a directory; the checks do
    // not depend on it.
    if (const char* png = std::getenv("VITRANT_SHOT_DIR"))
        w.grab().save(QString::fromLocal8Bit(png) + QStringLiteral("/overview-marks.png"));

    // lost has no supplier number, so deleting it is allowed; answering No keeps it, and the
    // warning's default button is No, unlike the plain question.
    messages.queueAnswers({Answer::No});
    trigger("ZrusObj");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].buttons, util::UserMessages::Buttons::YesNoDefaultNo);
    EXPECT_TRUE(messages.shown()[0].text.contains(
        QStringLiteral("Zrušením zde se objednávka u distributora nezruší.")));
    // Nothing is deleted and the list stays newest first.
    EXPECT_EQ(listedOrders(), (std::vector<int>{refused, lost, plain}));
}

// The expected states: unsent orders, with or without a number, can be edited and deleted; orders
// with the supplier only edited; completed ones neither; print and refresh are always enabled.
TEST_F(FObjPrehledTest, CommandsAreEnabledByTheSelectedOrdersState) {
    const int completed = addOrder(77, 1);
    const int withSupplier = addOrder(123, 0);
    const int unsent = addOrder(0, 0);
    const int noNumber = addOrder(0, 0);
    // A null EL_N is treated like 0, an unsent order.
    Exec(*database, QStringLiteral("update OBJEDNAVKA set EL_N = null where ID = :id"),
         {{"id", noNumber}});
    open();
    struct Case {
        int order;
        bool edit;
        bool remove;
    };
    for (const Case& c : {Case{unsent, true, true}, Case{noNumber, true, true},
                          Case{withSupplier, true, false}, Case{completed, false, false}}) {
        select(c.order);
        EXPECT_EQ(enabled("EditObj"), c.edit) << c.order;
        EXPECT_EQ(enabled("ZrusObj"), c.remove) << c.order;
        EXPECT_TRUE(enabled("ActionTisk")) << c.order;
        EXPECT_TRUE(enabled("RefreshObj"));
    }
    EXPECT_EQ(action("ZrusObj")->text(), QStringLiteral("Zruš objednávku"));
    EXPECT_EQ(action("ZrusObj")->toolTip(),
              QStringLiteral("Zrušení objednávky z lokální evidence"));
    EXPECT_EQ(action("EditObj")->text(), QStringLiteral("Editace objednávky"));
    EXPECT_EQ(action("ActionTisk")->text(), QStringLiteral("Tisk objednávky"));
    EXPECT_EQ(action("RefreshObj")->text(), QStringLiteral("Refreš"));
}

// The only order belongs to another account, so the list is empty; refreshing it must raise no
// message.
TEST_F(FObjPrehledTest, EmptyListDisablesEditDeleteAndPrint) {
    addOrder(0, 0, otherRuId);
    open();
    EXPECT_TRUE(listedOrders().empty());
    EXPECT_FALSE(enabled("EditObj"));
    EXPECT_FALSE(enabled("ZrusObj"));
    EXPECT_FALSE(enabled("ActionTisk"));
    EXPECT_TRUE(enabled("RefreshObj"));
    trigger("RefreshObj");
    EXPECT_TRUE(messages.texts().isEmpty())
        << messages.texts().join(QLatin1Char('\n')).toStdString();
}

// The question shows the order's ID; No keeps both rows in the database, Yes removes the order
// with its items and their replies.
TEST_F(FObjPrehledTest, DeletingAsksAndRemovesTheOrderWithItsItems) {
    const int kept = addOrder(123, 0);
    const int doomed = addOrder(0, 0);
    const int item = addItem(doomed, 101, 1, 25);
    addReply(item, 1, 1, 0, 0);
    open();
    select(doomed);

    messages.queueAnswers({Answer::No});
    trigger("ZrusObj");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Opravdu chcete smazat objednávku č. %1").arg(doomed));
    EXPECT_EQ(messages.shown()[0].buttons, util::UserMessages::Buttons::YesNo);
    EXPECT_EQ(listedOrders(), (std::vector<int>{doomed, kept}));
    EXPECT_EQ(Scalar(*database, QStringLiteral("select count(*) from OBJEDNAVKA")).toInt(), 2);

    // Cleared so that texts() below holds only the second question.
    messages.clear();
    messages.queueAnswers({Answer::Yes});
    trigger("ZrusObj");
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Opravdu chcete smazat objednávku č. %1").arg(doomed)});
    // The selection moves to the remaining order, with the supplier, so delete is disabled and
    // edit stays enabled.
    EXPECT_EQ(listedOrders(), std::vector<int>{kept});
    EXPECT_EQ(Scalar(*database, QStringLiteral("select count(*) from OBJ_ZBO")).toInt(), 0);
    EXPECT_EQ(Scalar(*database, QStringLiteral("select count(*) from OBJ_ZBO_REPLY")).toInt(), 0);
    // The order left is with the supplier: it cannot be deleted.
    EXPECT_EQ(window->data().selectedId(), kept);
    EXPECT_FALSE(enabled("ZrusObj"));
    EXPECT_TRUE(enabled("EditObj"));
}

// Deleting the only order leaves an empty list with its commands disabled and the items query with
// no rows.
TEST_F(FObjPrehledTest, DeletingTheLastOrderLeavesAnEmptyOverview) {
    const int only = addOrder(0, 0);
    addItem(only, 102, 4, 60);
    open();
    EXPECT_EQ(itemsOf(only), QStringList{QStringLiteral("Borová mast 30 g")});
    messages.queueAnswers({Answer::Yes});
    trigger("ZrusObj");
    EXPECT_TRUE(listedOrders().empty());
    EXPECT_FALSE(enabled("EditObj"));
    EXPECT_FALSE(enabled("ZrusObj"));
    EXPECT_FALSE(enabled("ActionTisk"));
    EXPECT_EQ(window->data().IBQ_obj_zbo().fetchedCount(), 0);
}

// A trigger raises a database exception on delete, so the Yes answer leads to a failed deletion.
TEST_F(FObjPrehledTest, AFailedDeletionIsReportedAndTheListStays) {
    const int order = addOrder(0, 0);
    // The database refuses to delete orders.
    Exec(*database, QStringLiteral("create exception E_TEST 'Objednávku nelze smazat'"));
    Exec(*database, QStringLiteral("create trigger T_TEST for OBJEDNAVKA before delete as begin "
                                   "exception E_TEST; end"));
    open();
    messages.queueAnswers({Answer::Yes});
    trigger("ZrusObj");
    // The first message is the question, the second the error carrying the exception's text.
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(messages.shown()[1].icon, util::UserMessages::Icon::Error);
    EXPECT_TRUE(messages.shown()[1].text.contains(QStringLiteral("Objednávku nelze smazat")))
        << messages.shown()[1].text.toStdString();
    EXPECT_EQ(listedOrders(), std::vector<int>{order});
    EXPECT_EQ(Scalar(*database, QStringLiteral("select count(*) from OBJEDNAVKA")).toInt(), 1);
    // The window's own transaction is still usable.
    trigger("RefreshObj");
    EXPECT_EQ(listedOrders(), std::vector<int>{order});
}

// The list opens on newer, its newest order, and its items show first.
TEST_F(FObjPrehledTest, ItemsFollowTheSelectedOrder) {
    const int older = addOrder(0, 1);
    const int newer = addOrder(55, 0);
    const int item = addItem(older, 103, 5, 45.5, 0);
    addItem(older, 101, 2, 25);
    addItem(newer, 102, 1, 60);
    addReply(item, 1, 3, 0, 0);
    addReply(item, 2, 2, 1, 0);
    TFObjPrehled& w = open();
    EXPECT_EQ(itemsOf(newer), QStringList{QStringLiteral("Borová mast 30 g")});
    select(older);
    // Listed by name, not by insertion.
    EXPECT_EQ(itemsOf(older), (QStringList{QStringLiteral("Acylpyrin tbl. 10"),
                                           QStringLiteral("Cévní čaj 20 sáčků")}));
    db::Query& items = w.data().IBQ_obj_zbo();
    ASSERT_TRUE(items.locate(QStringLiteral("KOD_ZBO"), 103));
    // POCET_OBJ 5 is the replies' counts, 3 + 2; POCET_DLUH 2 is the count of the reply with DLUH
    // 1; CENA_KS 227.5 is 5 × 45.5.
    EXPECT_EQ(items.value(QStringLiteral("POCET_OBJ")).toInt(), 5);
    EXPECT_EQ(items.value(QStringLiteral("POCET_DLUH")).toInt(), 2);
    EXPECT_EQ(items.value(QStringLiteral("POCET_RABAT")).toInt(), 0);
    EXPECT_DOUBLE_EQ(items.value(QStringLiteral("CENA_KS")).toDouble(), 227.5);
    // Column titles as shown, in grid order.
    const QStringList titles = [&] {
        QStringList t;
        for (const widgets::GridColumn& c : w.RxDBGridObjZbo()->columns())
            t << c.shownTitle();
        return t;
    }();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Položka"), QStringLiteral("Poč. obj."),
                                   QStringLiteral("Potvrzeno"), QStringLiteral("Poč. dluh."),
                                   QStringLiteral("Poč. rab."), QStringLiteral("Cena/ks"),
                                   QStringLiteral("Cena")}));
}

// Another subwindow takes the focus while the order changes in the database; the overview reads
// again only when its own subwindow is activated.
TEST_F(FObjPrehledTest, ReactivationShowsTheSupplierNumberOfASentOrder) {
    const int order = addOrder(0, 0);
    addItem(order, 101, 1, 25);
    TFObjPrehled& w = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget());
    ASSERT_NE(sub, nullptr);
    QMdiSubWindow* other = area->addSubWindow(new QWidget);
    other->show();
    area->setActiveSubWindow(other);
    EXPECT_EQ(background(order), QColor(255, 255, 0));
    EXPECT_TRUE(enabled("ZrusObj"));

    // The order is sent meanwhile: the supplier gives it a number.
    Exec(*database, QStringLiteral("update OBJEDNAVKA set EL_N = 9001 where ID = :id"),
         {{"id", order}});
    // Until reactivation the window's query still holds the old value.
    EXPECT_EQ(w.data().IBQ_obj().value(QStringLiteral("EL_N")).toInt(), 0);
    area->setActiveSubWindow(sub);
    QApplication::processEvents();
    EXPECT_EQ(w.data().IBQ_obj().value(QStringLiteral("EL_N")).toInt(), 9001);
    EXPECT_EQ(cell(order, Qt::DisplayRole, "EL_N").toString(), QStringLiteral("9001"));
    EXPECT_EQ(background(order), QColor(0, 255, 0));
    // With a supplier number the order turns lime and can no longer be deleted.
    EXPECT_FALSE(enabled("ZrusObj"));
}

// The change signals are handled within emit: the checks follow without processing events.
TEST_F(FObjPrehledTest, AnAnsweredOrderIsReadAgain) {
    const int order = addOrder(10, 0);
    const int item = addItem(order, 101, 3, 25);
    TFObjPrehled& w = open();
    EXPECT_EQ(itemsOf(order), QStringList{QStringLiteral("Acylpyrin tbl. 10")});
    // No reply yet, so the confirmed count is 0; after the reply of 3 it becomes 3.
    EXPECT_EQ(w.data().IBQ_obj_zbo().value(QStringLiteral("POCET_OBJ")).toInt(), 0);
    addReply(item, 1, 3, 0, 0);
    Exec(*database, QStringLiteral("update OBJEDNAVKA set EL_N_DLUH = 11 where ID = :id"),
         {{"id", order}});
    emit changes.orderAnswered(order);
    EXPECT_EQ(w.data().IBQ_obj().value(QStringLiteral("EL_N_DLUH")).toInt(), 11);
    EXPECT_EQ(w.data().IBQ_obj_zbo().value(QStringLiteral("POCET_OBJ")).toInt(), 3);

    // The supplier dropped it: it is deleted elsewhere, the overview follows.
    Exec(*database, QStringLiteral("delete from OBJEDNAVKA where ID = :id"), {{"id", order}});
    emit changes.orderDeleted(order);
    // orderDeleted removes the order from the list, which leaves print disabled.
    EXPECT_TRUE(listedOrders().empty());
    EXPECT_FALSE(enabled("ActionTisk"));
}

// Editing hands an open order to the entry window once; for a completed order the action is
// disabled, and triggering a disabled QAction does nothing, so no second ID and no message.
TEST_F(FObjPrehledTest, EditingTakesTheOrderUpInTheOrderEntryWindow) {
    const int completed = addOrder(5, 1);
    const int open_ = addOrder(6, 0);
    open();
    select(open_);
    trigger("EditObj");
    EXPECT_EQ(entry.opened, std::vector<int>{open_});
    select(completed);
    trigger("EditObj");
    EXPECT_EQ(entry.opened, std::vector<int>{open_});
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The preview is waited for in the area; if none appears, the recorded messages are printed to
// show why.
TEST_F(FObjPrehledTest, PrintShowsTheOrderInAPreview) {
    const int order = addOrder(0, 0);
    addItem(order, 102, 2, 60);
    open();
    trigger("ActionTisk");
    reports::SpoolPreview* preview = testsupport::WaitForFinishedPreview(*area);
    ASSERT_NE(preview, nullptr) << messages.texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(preview->spool().finished());
    EXPECT_EQ(preview->spool().title(), QStringLiteral("Objednávka č.%1").arg(order));
    EXPECT_TRUE(QString::fromUtf8(preview->spool().htmlBytes())
                    .contains(QStringLiteral("Borová mast 30 g")));
    EXPECT_GE(preview->spool().pageCount(), 1);
}

// The view is built directly for one order; the item of the other order must not appear, leaving
// three rows.
TEST_F(FObjPrehledTest, ItemsViewShowsTheOrderAndCopiesItToTheClipboard) {
    const int order = addOrder(0, 0);
    addItem(order, 102, 4, 60, 1);
    addItem(order, 101, 2, 25, 0);
    const int item = addItem(order, 103, 1, 45.5, 1);
    addReply(item, 1, 1, 1, 0);
    addItem(addOrder(0, 0), 101, 9, 1);

    ordering::Tfobjednavka view(registry->Context(), order);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Přehled položek objednávky č.%1").arg(order));
    EXPECT_TRUE(view.isModal());
    widgets::DBGrid* grid = view.RxDBGrid();
    widgets::QueryModel* model = grid->queryModel();
    db::Query& q = view.IBQ_obj_zbo();
    q.fetchAll();
    model->syncFetchedRows();
    ASSERT_EQ(q.fetchedCount(), 3);
    // The tick column is found by its field name, d, and shown as Evidovat.
    const int tick = widgets::columnIndexOf(grid->columns(), QStringLiteral("d"));
    ASSERT_GE(tick, 0);
    EXPECT_EQ(grid->columns()[tick].shownTitle(), QStringLiteral("Evidovat"));
    EXPECT_EQ(grid->columns()[tick].width, 45);
    // By name: Acylpyrin (not registered), Borová mast, Cévní čaj; the tick
    // cell shows no text.
    const std::vector<Qt::CheckState> ticks{Qt::Unchecked, Qt::Checked, Qt::Checked};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = model->index(model->modelRowOf(row), tick);
        EXPECT_EQ(model->data(index, Qt::CheckStateRole).toInt(), ticks[row]) << row;
        EXPECT_TRUE(model->data(index, Qt::DisplayRole).toString().isEmpty()) << row;
    }

    // Preset text would leave a single line, so a copy that did nothing fails the line count.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ASSERT_EQ(view.CopyAction()->text(), QStringLiteral("Kopírovat do schránky"));
    EXPECT_TRUE(grid->actions().contains(view.CopyAction()));
    view.CopyAction()->trigger();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Data byla zkopírována do schránky sytému.")});
    // Splitting on CRLF, rejoining with LF and splitting again accepts either line ending: a
    // header and three item lines.
    const QStringList lines = QGuiApplication::clipboard()
                                  ->text()
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                                  .join(QLatin1Char('\n'))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Položka\tPočet\tPotvrzeno\tV evidenci\tCena/ks\tCena"));
    // Acylpyrin has no reply and is not registered, so its confirmed and registered values are 0;
    // Cévní čaj has a reply of 1 and is registered.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Acylpyrin tbl. 10\t2\t0\t0\t")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Cévní čaj 20 sáčků\t1\t1\t1\t")))
        << lines[3].toStdString();
}

// ShowOrderItems runs the view's modal loop and returns only when the view closes, so a timer
// inside that loop records the caption and modality and closes it.
TEST_F(FObjPrehledTest, ItemsViewOpensModallyWithItsCaption) {
    const int order = addOrder(0, 0);
    addItem(order, 101, 1, 25);
    QString caption;
    bool modal = false;
    // Looks for the shown view from inside its event loop and closes it.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Only a shown view counts, so the timer keeps polling until the modal view is
            // visible.
            if (auto* view = qobject_cast<ordering::Tfobjednavka*>(top);
                view && view->isVisible()) {
                caption = view->windowTitle();
                modal = view->isModal() && QApplication::activeModalWidget() == view;
                // Stopped before closing so the closed view is not handled again.
                closer.stop();
                view->close();
            }
        }
    });
    closer.start();
    ordering::ShowOrderItems(registry->Context(), order, area.get());
    EXPECT_EQ(caption, QStringLiteral("Přehled položek objednávky č.%1").arg(order));
    EXPECT_TRUE(modal);
}

} // namespace
