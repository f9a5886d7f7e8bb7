// The order entry window over the catalog fixture, opened as the main
// window's command opens it: goods added from the catalog by mouse and
// keyboard, the two lists kept in step, the looks of the order's rows, the
// substitute list and the questions on closing.

#include "ordering/ui/FObjZbozi.h"

#include "app/WindowRegistry.h"
#include "db/Statement.h"
#include "db/ThreadRefreshQuery.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "ordering/OrderEntry.h"
#include "ordering/ui/DlgNahrSelect.h"
#include "support/CatalogFixture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "sync/Akce.h"
#include "sync/OrderExchange.h"
#include "util/ChangeNotifications.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/QueryModel.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ordering::TFObjZbozi;
using testsupport::CatalogData;
using Answer = util::UserMessages::Answer;

// Sends a press and then a release of the key, with no modifiers, straight to the widget through
// sendEvent, so its handlers have run by the time this returns; neither focus nor the event loop
// is needed.
void press(QWidget* widget, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

// Each test gets its own settings folder, a fresh catalog database file in a temporary folder, a
// logged-in user taken from the catalog data, and a window registry over a shown MDI area, so
// windows open the way the main window's commands open them.
class FObjZboziTest : public ::testing::Test {
protected:
    // Settings and the message recorder are hooked before any window exists, and the context given
    // to the registry holds pointers to members, so those members must outlive the registry and
    // its windows.
    void SetUp() override {
        // Keeps the settings that windows write inside the temporary folder instead of the user's
        // own settings.
        testsupport::KeepSettingsIn(settingsDir.path());
        // Routes every question and warning to the recorder, which answers from the queue the
        // tests fill and keeps what was shown.
        util::setUserMessages(&messages);
        database = testsupport::openCatalogDatabase(folder.path(QStringLiteral("order.fdb")));
        user.Logged = true;
        user.RuId = CatalogData().ruId;
        user.LuId = CatalogData().luId;
        user.Procento = CatalogData().procento;
        user.Op = uint8_t(CatalogData().op);
        // With 30, an answer expiring in 5 days counts as too close while one 200 days out does
        // not, which the look test relies on.
        user.MinExpir = 30;
        widgets::WindowContext context;
        context.database = database.get();
        context.user = &user;
        context.changes = &changes;
        context.actionQueue = &queue;
        // Commands the window asks the main window to run are only recorded and reported as done,
        // so the send tests can check which ones were asked for.
        context.runCommand = [this](const QString& command) {
            commands << command;
            return true;
        };
        // Lets a window find another open window by its command, giving null while the registry
        // does not exist.
        context.findWindow = [this](const QString& command) -> QWidget* {
            return registry ? registry->FindOpen(command) : nullptr;
        };
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 900);
        area->show();
        // Built after the area is shown; registering the program windows makes commands such as
        // "OpenObjZbo" and "OpenZbozi" known to Open.
        registry = std::make_unique<app::WindowRegistry>(*area, context);
        app::RegisterProgramWindows(*registry);
    }
    // The MDI area goes first, so the windows it holds are destroyed while the registry and
    // database still exist; the database closes after them and the recorder is unhooked last.
    void TearDown() override {
        area.reset();
        registry.reset();
        database.reset();
        util::setUserMessages(nullptr);
    }

    // Opens the order window through the registry by its command and lets queued events run.
    // EXPECT is used because a function returning a value cannot use ASSERT.
    TFObjZbozi& open() {
        window = dynamic_cast<TFObjZbozi*>(registry->Open(QStringLiteral("OpenObjZbo")));
        EXPECT_NE(window, nullptr);
        QApplication::processEvents();
        return *window;
    }
    // The order entry of the window opened last; valid only after open().
    ordering::OrderEntry& order() { return window->order(); }
    // Refreshes the enabled state of the order actions first, so each check sees the state for the
    // current order and not an earlier one.
    QAction* action(const char* name) {
        window->UpdateOrderActions();
        QAction* a = window->orderAction(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Moves the catalog dataset's cursor to the goods code. The ASSERT fails the test when the
    // code is not in the current catalog list, but it returns only from this helper.
    void moveCatalogTo(int kod) {
        ASSERT_TRUE(window->data().DS_zbozi().locate(QStringLiteral("KOD_ZBO"), kod));
    }
    // This is the dataset row, which need not be the grid's model row; doubleClickCatalog maps it
    // through the model.
    int catalogRowOf(int kod) {
        moveCatalogTo(kod);
        return window->data().DS_zbozi().currentRow();
    }
    // Simulates a real double click at the centre of the goods' first cell, sending press,
    // release, double-click and release in the order Qt delivers them. The row is scrolled into
    // view first so that the point lies inside the viewport.
    void doubleClickCatalog(int kod) {
        widgets::DBGrid* grid = window->RxDBGridZbozi();
        const int row = grid->queryModel()->modelRowOf(catalogRowOf(kod));
        const QModelIndex index = grid->queryModel()->index(row, 0);
        grid->scrollTo(index);
        const QPointF at = grid->visualRect(index).center();
        const QPointF global = grid->viewport()->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // The left button is held during press and double-click, and no button is held during
            // the releases.
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &event);
        }
    }
    int itemKod() { return order().IBQObjZbo().value(QStringLiteral("KOD_ZBO")).toInt(); }
    // Reads the count straight from the table for the current order, so it checks what was written
    // and not what the grid shows; it needs an order to exist.
    int itemPocet(int kod) {
        return scalar(QStringLiteral("select pocet from obj_zbo where obj_id=? and kod_zbo=?"),
                      {*order().OrderId(), kod})
            .toInt();
    }
    // Runs one statement in its own transaction, bounded by the scope object, and binds the
    // parameters by position. It returns the first column of the first row, or an invalid QVariant
    // when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        db::Transaction tr(*database);
        db::TransactionScope scope(tr);
        db::Statement st(*database, tr);
        st.setSql(sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParamByIndex(i, params[i]);
        st.execute();
        return st.eof() ? QVariant() : st.value(0);
    }
    // The same as scalar, for updates and inserts whose result is ignored.
    void exec(const QString& sql, const QVariantList& params = {}) {
        scalar(sql, params);
    }
    // Inserts a supplier answer for the current order's item of the goods, with a count, batch
    // "S<rowId>", an expiry days from now, and the given DLUH and RABAT flags, never cancelled.
    // For example, answer(12, 1, 4, 5, 0, 0) gives 4 pieces of batch S1 expiring in 5 days.
    void answer(int kod, int rowId, int pocet, int days, int dluh, int rabat) {
        const int oz = scalar(QStringLiteral("select id from obj_zbo where obj_id=? and kod_zbo=?"),
                              {*order().OrderId(), kod})
                           .toInt();
        exec(QStringLiteral("insert into OBJ_ZBO_REPLY (ID, OBJ_ZBO_ID, POCET, SARZE, EXPIRACE, "
                            "DLUH, RABAT, ZRUSIT) values (?, ?, ?, ?, ?, ?, ?, 0)"),
             {rowId, oz, pocet, QStringLiteral("S%1").arg(rowId),
              QDateTime::currentDateTime().addDays(days), dluh, rabat});
    }
    // The model's roles of the current item's cell.
    QVariant itemRole(const char* field, int role) {
        // Maps the current dataset row to the model row, and the field name to the grid column.
        widgets::DBGrid* grid = window->DBGridObjZbo();
        widgets::QueryModel* model = grid->queryModel();
        const int row = model->modelRowOf(order().DS_ObjZbo().currentRow());
        const int col = widgets::columnIndexOf(grid->columns(), QString::fromLatin1(field));
        return model->data(model->index(row, col), role);
    }
    // Gives the background brush's colour, or an invalid QColor when the model gives no brush, so
    // "no colour" compares equal to a default QColor.
    QColor background(const char* field) {
        const QVariant v = itemRole(field, Qt::BackgroundRole);
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    QColor foreground(const char* field) {
        const QVariant v = itemRole(field, Qt::ForegroundRole);
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    // False when the model gives no font for the cell.
    bool bold(const char* field) {
        const QVariant v = itemRole(field, Qt::FontRole);
        return v.isValid() && v.value<QFont>().bold();
    }
    // Lets the refresher bring the answer in step with the current item.
    void settle() {
        // Polls up to 200 times with 5 ms sleeps and returns once the refresher thread sleeps with
        // no step pending; if that never happens, the checks that follow decide the outcome.
        for (int i = 0; i < 200; ++i) {
            QApplication::processEvents();
            db::ThreadRefreshQuery* refresh = window->RefreshThread();
            if (refresh->IsSleeping() && !refresh->IsWaitingForStep())
                return;
            QThread::msleep(5);
        }
    }

    // Members are destroyed in reverse order, so the settings folder declared first outlives
    // everything else.
    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    util::ChangeNotifications changes;
    util::RecordingUserMessages messages;
    synchro::TAkce queue;
    QStringList commands;
    std::unique_ptr<QMdiArea> area;
    std::unique_ptr<app::WindowRegistry> registry;
    // Not owned: the window lives in the MDI area and is set by open().
    TFObjZbozi* window = nullptr;
};

TEST_F(FObjZboziTest, OpensOnceWithTheCatalogAboveAndNoCurrentOrder) {
    TFObjZbozi& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Objednávání"));
    EXPECT_EQ(w.property("helpContext").toInt(), 321); // its own, not the catalog's 331
    // Opening by the same command again gives back the already open window instead of a second
    // one.
    EXPECT_EQ(registry->Open(QStringLiteral("OpenObjZbo")), &w);
    // The catalog window is another window.
    EXPECT_NE(registry->Open(QStringLiteral("OpenZbozi")), &w);
    EXPECT_FALSE(order().HasOrder());
    // The count box accepts 1 to 9999999 and starts at 1.
    EXPECT_EQ(w.EditPocet()->minimum(), 1);
    EXPECT_EQ(w.EditPocet()->maximum(), 9999999);
    EXPECT_EQ(w.EditPocet()->value(), 1);

    // With no order, each command's caption is checked, its tooltip only when one is given, and
    // its enabled state; only CloseOpenObj and ActionAddZbozi start enabled.
    struct CommandCase {
        const char* name;
        const char* caption;
        const char* hint;
        bool enabled;
    };
    const CommandCase cases[] = {
        {"CloseOpenObj", "Znvunačtení", "", true},
        {"ActionSaveObj", "Ulož objednávku", "", false},
        {"ActionZrusCelouObj", "Zruš objednávku", "", false},
        {"ActionImportObj", "Import objednávky", "Import objednávky z jiného systému (export.db)",
         false},
        {"ActionPrehledObj", "Přehled objednaného zboží", "", false},
        {"ActionTiskObj", "Tisk objednávky", "", false},
        {"ActionObjednej", "Odeslání objednávky", "", false},
        {"ActionPotvrdObj", "Dokončení objednávky", "Odeslání + Dokončení objednávky", false},
        {"ActionAddZbozi", "Přidej položku do objednávky", "", true},
        {"ActionSetEvidovat", "Evidovat ANO/NE", "", false},
        {"ActionZrusPol", "Zrušit", "Zruší vybranou položku z objednávky", false},
        {"ActionNajdiPolozku", "Najdi položku", "", false},
        {"ActionNahrSelect", "Použij náhradu", "", false},
        {"ActionZrusSarzi", "Zrušit", "Smaže vybranou šarži z objednávky", false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* a = action(c.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        // An empty hint means the tooltip is not checked.
        if (*c.hint) {
            EXPECT_EQ(a->toolTip(), QString::fromUtf8(c.hint));
        }
        EXPECT_EQ(a->isEnabled(), c.enabled);
    }
    // Pop-up menus.
    EXPECT_EQ(w.RxDBGridZbozi()->actions().value(0), action("ActionAddZbozi"));
    // The order grid's menu has four entries; only the first and third are checked here.
    const QList<QAction*> items = w.DBGridObjZbo()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], action("ActionSetEvidovat"));
    EXPECT_EQ(items[2], action("ActionNajdiPolozku"));
    EXPECT_EQ(w.DBGridOzr()->actions(), QList<QAction*>{action("ActionZrusSarzi")});
    EXPECT_EQ(w.Counter(0)->toolTip(), QStringLiteral("Počet položek v evidenci"));
    EXPECT_EQ(w.Counter(2)->toolTip(), QStringLiteral("Počet položek se špatnou exspirací"));
}

TEST_F(FObjZboziTest, DoubleClickAndEnterAddGoodsAndTheSameGoodsMerge) {
    TFObjZbozi& w = open();
    // The first addition creates the order, and the label shows its ID.
    doubleClickCatalog(7);
    ASSERT_TRUE(order().HasOrder());
    EXPECT_EQ(itemKod(), 7);
    EXPECT_EQ(itemPocet(7), 1);
    EXPECT_EQ(w.LabelObjId()->text(), QString::number(*order().OrderId()));

    // Enter in the catalog grid goes to the box with 1 selected; Enter there adds.
    moveCatalogTo(12);
    w.RxDBGridZbozi()->setFocus();
    press(w.RxDBGridZbozi(), Qt::Key_Return);
    EXPECT_EQ(w.EditPocet()->value(), 1);
    // The whole "1" is selected, so typed digits replace it instead of being appended to it.
    EXPECT_EQ(w.EditPocet()->findChild<QLineEdit*>()->selectedText(), QStringLiteral("1"));
    // The Enter on the box then adds 25 pieces of the goods that are current in the catalog, 12.
    w.EditPocet()->setValue(25);
    press(w.EditPocet(), Qt::Key_Return);
    EXPECT_EQ(itemKod(), 12);
    EXPECT_EQ(itemPocet(12), 25);

    // The same goods again: one item, the counts added.
    moveCatalogTo(7);
    w.EditPocet()->setValue(4);
    // Goods 7 again with 4 pieces: the existing item goes from 1 to 5, and the order still has two
    // rows.
    action("ActionAddZbozi")->trigger();
    EXPECT_EQ(itemKod(), 7);
    EXPECT_EQ(itemPocet(7), 5);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from obj_zbo where obj_id=?"),
                     {*order().OrderId()})
                  .toInt(),
              2);
    // Once the order has items, the commands that save, cancel, show, send and remove become
    // enabled.
    for (const char* name : {"ActionSaveObj", "ActionZrusCelouObj", "ActionPrehledObj",
                             "ActionObjednej", "ActionPotvrdObj", "ActionZrusPol"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
}

TEST_F(FObjZboziTest, TheTwoListsFollowEachOther) {
    TFObjZbozi& w = open();
    // AddGoods leaves the last added goods, 12, as the current item.
    for (int kod : {4, 7, 12})
        w.AddGoods(kod, 1);
    EXPECT_EQ(itemKod(), 12);

    // The catalog moves: the item of the same goods becomes current.
    moveCatalogTo(4);
    EXPECT_EQ(itemKod(), 4);
    moveCatalogTo(5); // not ordered: the items stay
    EXPECT_EQ(itemKod(), 4);

    // The other way: the item's goods are found in the catalog and centred.
    ASSERT_TRUE(order().LocateItem(7));
    action("ActionNajdiPolozku")->trigger();
    EXPECT_EQ(w.CurrentKodZbo(), 7);

    // Goods not in the current catalog list: nothing moves.
    exec(QStringLiteral("update zbozi set aktiva=0 where kod_zbo=12"));
    w.CloseOpen();
    ASSERT_TRUE(order().LocateItem(12));
    moveCatalogTo(4);
    ASSERT_TRUE(order().LocateItem(12));
    // Calls the method directly; the catalog stays on goods 4 because 12 cannot be found there.
    w.NajdiPolozku();
    EXPECT_EQ(w.CurrentKodZbo(), 4);
}

TEST_F(FObjZboziTest, RowsOfTheOrderShowConfirmedRegisteredCancelledAndExpiringItems) {
    TFObjZbozi& w = open();
    // Five items of 4 pieces each. The answers below cover 2 of the 4 pieces of goods 4, all 4 of
    // goods 5 plus a discount piece, goods 7 with a registered batch, goods 12 expiring in 5 days,
    // and nothing for goods 20.
    for (int kod : {4, 5, 7, 12, 20})
        w.AddGoods(kod, 4);
    answer(4, 1, 2, 200, 0, 0);  // partly covered
    answer(5, 1, 4, 200, 0, 0);  // fully covered
    answer(5, 2, 1, 200, 0, 1);  // ... with a discount piece
    answer(7, 1, 2, 200, 0, 0);  // confirmed, then cancelled
    answer(7, 2, 2, 0, 1, 0);    // two pieces registered
    answer(12, 1, 4, 5, 0, 0);   // expiry too close
    // Reloads the order so that the answers just inserted are shown.
    w.CloseOpenObj();
    ASSERT_TRUE(order().LocateItem(7));
    // Cancels item 7 after its answers exist, so it shows both the confirmed and the cancelled
    // looks.
    w.ZrusPol();

    struct LookCase {
        int kod;
        bool nazevBold;
        QColor nazevText;
        QColor rowBackground;  // of POCET
        QColor objBackground;  // of POCET_OBJ
        QColor dluhBackground; // of POCET_DLUH
    };
    // An invalid colour means the model gives no brush for that role.
    const QColor none;
    const LookCase cases[] = {
        {4, true, QColor(0, 0, 255), none, none, none},
        {5, true, none, none, TFObjZbozi::Rabat, none},
        {7, true, none, QColor(Qt::red), QColor(Qt::red), TFObjZbozi::DluhItem},
        {12, true, QColor(255, 0, 255), none, none, none},
        {20, false, none, none, none, none},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.kod);
        ASSERT_TRUE(order().LocateItem(c.kod));
        EXPECT_EQ(bold("NAZEV"), c.nazevBold);
        EXPECT_EQ(background("POCET"), c.rowBackground);
        EXPECT_EQ(background("POCET_OBJ"), c.objBackground);
        EXPECT_EQ(background("POCET_DLUH"), c.dluhBackground);
        // The name's colour is checked only where a case gives one.
        if (c.nazevText.isValid()) {
            EXPECT_EQ(foreground("NAZEV"), c.nazevText);
        }
        // The current row shows its counts in green and blue (unless too close to expiry).
        if (c.kod != 12) {
            EXPECT_EQ(foreground("POCET_OBJ"), QColor(0, 128, 0));
            EXPECT_EQ(foreground("POCET_DLUH"), QColor(0, 0, 255));
        } else {
            EXPECT_EQ(foreground("POCET_OBJ"), QColor(255, 0, 255));
        }
    }
    // The tick of the registration flag.
    EXPECT_EQ(itemRole("d", Qt::CheckStateRole).toInt(), Qt::Checked);

    // The answer grid follows the current item: two batches of goods 7.
    ASSERT_TRUE(order().LocateItem(7));
    // Waits for the refresher to reload the answer query for item 7 before reading it.
    settle();
    db::Query& ozr = order().IBQ_ozr();
    ASSERT_TRUE(ozr.isOpen());
    // Fetches every row so that the count covers the whole answer and not only the first page
    // fetched.
    ozr.fetchAll();
    EXPECT_EQ(ozr.fetchedCount(), 2);
    widgets::QueryModel* model = w.DBGridOzr()->queryModel();
    // Puts the cursor on the unregistered batch, so the registered one is not current and shows
    // its own background.
    ASSERT_TRUE(order().DS_ozr().locate(QStringLiteral("DLUH"), 0));
    // The registered batch, not current: pale yellow.
    const int dluhRow = ozr.valueAt(0, ozr.fieldIndexOrThrow(QStringLiteral("DLUH"))).toInt() == 1
                            ? 0
                            : 1;
    EXPECT_EQ(model->data(model->index(model->modelRowOf(dluhRow), 0), Qt::BackgroundRole)
                  .value<QBrush>()
                  .color(),
              TFObjZbozi::Evidovano);
    // The counter texts expected for the answers above; counters 0 and 2 carry the tooltips
    // checked in the first test.
    EXPECT_EQ(w.Counter(0)->text(), QStringLiteral("2"));
    EXPECT_EQ(w.Counter(1)->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Counter(2)->text(), QStringLiteral("4"));
}

TEST_F(FObjZboziTest, ClosingAsksWithAnOrderInPreparationAndRefusesWithASentOne) {
    TFObjZbozi& w = open();
    // Without an order it just closes.
    EXPECT_TRUE(w.parentWidget()->close());
    QApplication::processEvents();
    // Flushes deferred deletions, so the closed window is gone before the next open().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(messages.shown().empty());

    TFObjZbozi& again = open();
    again.AddGoods(7, 1);
    // Answering No to the question keeps the window open.
    messages.queueAnswers({Answer::No});
    EXPECT_FALSE(again.parentWidget()->close());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0],
              QStringLiteral("Máte rozpracovanou objednávku. Objednávka bude uložena. Pokračovat?"));

    // Sent: closing is refused with a warning.
    messages.clear();
    // A value in el_n, read again by CloseOpenObj, makes the window treat the order as sent.
    exec(QStringLiteral("update objednavka set el_n=44 where id=?"), {*order().OrderId()});
    again.CloseOpenObj();
    EXPECT_FALSE(again.parentWidget()->close());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Warning);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Nelze uzavřít nedokončenou objednávku.\rObjednávku uložte nebo "
                             "dokončete."));

    // Saved: no current order, the order commands off, and the window closes.
    action("ActionSaveObj")->trigger();
    EXPECT_FALSE(order().HasOrder());
    for (const char* name : {"ActionSaveObj", "ActionZrusCelouObj", "ActionPrehledObj",
                             "ActionTiskObj", "ActionObjednej", "ActionPotvrdObj",
                             "ActionSetEvidovat", "ActionZrusPol", "ActionNajdiPolozku"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    // Saving also empties the order ID label.
    EXPECT_TRUE(again.LabelObjId()->text().isEmpty());
    messages.clear();
    // With no current order left, closing asks nothing.
    EXPECT_TRUE(again.parentWidget()->close());
    EXPECT_TRUE(messages.shown().empty());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With Yes the order in preparation stays in the database.
    TFObjZbozi& third = open();
    third.AddGoods(12, 2);
    const int id = *order().OrderId();
    // Answering Yes lets the window close, and the item stays stored under the order's ID.
    messages.queueAnswers({Answer::Yes});
    EXPECT_TRUE(third.parentWidget()->close());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from obj_zbo where obj_id=?"), {id}).toInt(),
              1);
}

// A program ended by the system closes the database although the window
// refused to close with an order at the supplier; the window then goes
// without touching the closed database.
TEST_F(FObjZboziTest, AWindowThatRefusedToCloseGoesAfterTheDatabaseClosed) {
    TFObjZbozi& w = open();
    w.AddGoods(7, 1);
    exec(QStringLiteral("update objednavka set el_n=44 where id=?"), {*order().OrderId()});
    w.CloseOpenObj();
    EXPECT_FALSE(w.parentWidget()->close());
    // The database is force-closed while the window still exists; destroying the area then
    // destroys the window. The test passes if nothing breaks on the way.
    database->forceClose();
    area.reset();
    SUCCEED();
}

TEST_F(FObjZboziTest, SendingQueuesTheOrderAndStartsTheCommunication) {
    TFObjZbozi& w = open();
    w.AddGoods(7, 2);
    const int id = *order().OrderId();
    // Typed, the line not left yet: the send writes it first.
    w.DBEditPozn()->setText(QStringLiteral("Do pátku"));
    action("ActionObjednej")->trigger();
    // Sending asks the main window to run "Transfer" and queues an action text naming the order's
    // ID.
    EXPECT_EQ(commands, QStringList{QStringLiteral("Transfer")});
    EXPECT_TRUE(w.SendStarted());
    EXPECT_EQ(queue.Texts(), QStringList{QStringLiteral("Odeslání objednávky č.%1").arg(id)});
    EXPECT_EQ(scalar(QStringLiteral("select pozn from objednavka where id=?"), {id}).toString(),
              QStringLiteral("Do pátku"));

    commands.clear();
    // Confirming asks for "ActionEvidPol" and queues its text after the earlier send's.
    action("ActionPotvrdObj")->trigger();
    EXPECT_EQ(commands, QStringList{QStringLiteral("ActionEvidPol")});
    EXPECT_EQ(queue.Texts(), (QStringList{QStringLiteral("Odeslání objednávky č.%1").arg(id),
                                          QStringLiteral("Potvrzení objednávky č.%1").arg(id)}));
}

// While its send runs the order is shown read-only with the reason; an order
// whose accepted send lost its answer says so, and cancelling it warns.
TEST_F(FObjZboziTest, OrderOnItsWayIsReadOnlyAndALostAnswerIsShown) {
    TFObjZbozi& w = open();
    w.AddGoods(7, 2);
    const int id = *order().OrderId();
    // These commands change the order, so all are off while a send runs, while the overview
    // command stays on.
    const char* changing[] = {"ActionSaveObj",   "ActionZrusCelouObj", "ActionObjednej",
                              "ActionPotvrdObj", "ActionAddZbozi",     "ActionSetEvidovat",
                              "ActionZrusPol"};

    // Emitted here directly, as the synchronization side would emit it when a send for this order
    // starts.
    emit changes.orderBusy(id, true);
    EXPECT_TRUE(w.LabelStavObj()->isVisible());
    EXPECT_EQ(w.LabelStavObj()->text(), synchro::OrderBusyText());
    for (const char* name : changing)
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("ActionPrehledObj")->isEnabled());
    EXPECT_FALSE(w.DBEditPozn()->isEnabled());
    EXPECT_FALSE(w.DBCheckBoxNeevidovat()->isEnabled());
    // A double click while the order is busy adds nothing, so the count stays at 2.
    doubleClickCatalog(7); // refused: nothing added
    EXPECT_EQ(itemPocet(7), 2);
    // Saves a screenshot only when the environment variable names a folder.
    if (const char* png = std::getenv("VITRANT_SHOT_DIR"))
        w.grab().save(QString::fromLocal8Bit(png) + QStringLiteral("/order-busy.png"));

    // When the send ends, the label hides and the changing commands come back.
    emit changes.orderBusy(id, false);
    EXPECT_FALSE(w.LabelStavObj()->isVisible());
    for (const char* name : changing)
        EXPECT_TRUE(action(name)->isEnabled()) << name;

    // The supplier accepted a send whose answer broke off.
    exec(QStringLiteral("update OBJEDNAVKA set PRIJATO_BEZ_ODPOVEDI = 'now', PRIJATO_TEXT = "
                        "'Objednávka přijata pod číslem 200001.' where ID = ?"),
         {id});
    // This notification makes the window read the order's state again and show the stored text
    // about the accepted order.
    emit changes.orderMarked(id);
    EXPECT_TRUE(w.LabelStavObj()->isVisible());
    EXPECT_TRUE(w.LabelStavObj()->text().startsWith(
        QStringLiteral("Distributor objednávku č.%1 pravděpodobně již přijal").arg(id)))
        << w.LabelStavObj()->text().toStdString();
    // The label's background is the class's colour for a lost answer.
    EXPECT_EQ(w.LabelStavObj()->palette().color(QPalette::Window), TFObjZbozi::StateAnswerLost);
    if (const char* png = std::getenv("VITRANT_SHOT_DIR"))
        w.grab().save(QString::fromLocal8Bit(png) + QStringLiteral("/order-lost-answer.png"));

    // Cancelling it warns, No being the default; the order stays.
    messages.clear();
    action("ActionZrusCelouObj")->trigger();
    ASSERT_EQ(messages.shown().size(), 1u);
    // The question offers Yes and No with No as the default; since the recorder has no queued
    // answer, the order row is still there afterwards.
    EXPECT_EQ(messages.shown()[0].buttons, util::UserMessages::Buttons::YesNoDefaultNo);
    EXPECT_TRUE(messages.shown()[0].text.contains(
        QStringLiteral("Zrušením zde se objednávka u distributora nezruší.")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OBJEDNAVKA where ID = ?"), {id}).toInt(),
              1);
}

TEST_F(FObjZboziTest, TheSubstituteListTakesASubstitute) {
    TFObjZbozi& w = open();
    w.AddGoods(29, 6); // goods 29 have goods 30 in stock as substitute
    ASSERT_TRUE(action("ActionNahrSelect")->isEnabled());
    int asked = 0;
    // Replaces running the dialog modally: it builds the real dialog over the item, checks it,
    // takes the current substitute as a user would, and reports whether the dialog was accepted.
    w.selectSubstitute = [&](ordering::OrderEntry& o, int idObjZbo) {
        ++asked;
        ordering::TDlgNahrSelect dialog(o, idObjZbo, &w);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Náhrady"));
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        db::Query& list = dialog.IBQ_nahr();
        EXPECT_TRUE(list.isOpen());
        EXPECT_EQ(list.value(QStringLiteral("KOD_ZBO_NAHR")).toInt(), 30);
        EXPECT_EQ(dialog.Grid()->columns().size(), 1);
        dialog.TakeCurrent();
        return dialog.result() == QDialog::Accepted;
    };
    action("ActionNahrSelect")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(order().LocateItem(29)); // nothing delivered: the whole count moved
    ASSERT_TRUE(order().LocateItem(30));
    EXPECT_EQ(order().IBQObjZbo().value(QStringLiteral("POCET")).toInt(), 6);
}

TEST_F(FObjZboziTest, EscapeClosesTheSubstituteListWithoutTakingOne) {
    TFObjZbozi& w = open();
    w.AddGoods(29, 3);
    // Opened with show() instead of exec(), so that the test can send keys to it while it is open.
    ordering::TDlgNahrSelect dialog(order(), order().CurrentItemId(), &w);
    int finished = -1;
    QObject::connect(&dialog, &QDialog::finished, [&finished](int result) { finished = result; });
    dialog.show();
    QApplication::processEvents();
    ASSERT_TRUE(dialog.isVisible());
    // The key reaches the list first, as it has the focus in the open dialog.
    press(dialog.Grid(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(finished, QDialog::Rejected);
    // Rejecting leaves the count and adds no substitute item.
    EXPECT_EQ(itemPocet(29), 3);
    EXPECT_FALSE(order().LocateItem(30));
}

TEST_F(FObjZboziTest, OpeningAChosenOrderAndTheSplittersAreKept) {
    TFObjZbozi& w = open();
    w.AddGoods(7, 3);
    const int first = *order().OrderId();
    // Saving clears the current order, so the next AddGoods starts a new one with another ID.
    action("ActionSaveObj")->trigger();
    w.AddGoods(12, 1);
    EXPECT_NE(*order().OrderId(), first);
    w.OpenOrder(first);
    EXPECT_EQ(*order().OrderId(), first);
    EXPECT_EQ(itemKod(), 7);
    EXPECT_EQ(w.LabelObjId()->text(), QString::number(first));

    // The sizes actually applied are read back, since the layout may adjust the ones requested.
    w.SplitterObj()->setSizes({500, 333});
    w.SplitterOzr()->setSizes({600, 222});
    const int height = w.SplitterObj()->sizes().value(1);
    const int width = w.SplitterOzr()->sizes().value(1);
    {
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        w.SaveSettings(settings);
    }
    QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
    EXPECT_EQ(settings.value(QStringLiteral("TFObjZbozi/PanelObj.Height")).toInt(), height);
    EXPECT_EQ(settings.value(QStringLiteral("TFObjZbozi/PanelOzr.Width")).toInt(), width);
}

TEST_F(FObjZboziTest, AnImportFileIsOfferedWhenTheWindowIsShown) {
    // The file lies in the program's folder, as another system leaves it there;
    // the tests that make one hold the lock "order_import_file".
    const QString file = util::OrderImportFile();
    // The file must be absent beforehand; the RemovedAtEnd object deletes it when the test ends,
    // even if it fails.
    ASSERT_FALSE(QFile::exists(file)) << "the test program has no import file of its own";
    const testsupport::RemovedAtEnd removed(file);
    {
        // An empty file is enough, since only its existence is checked here.
        QFile prepared(file);
        ASSERT_TRUE(prepared.open(QIODevice::WriteOnly));
    }
    // Answering No declines the offer, so no order is created.
    messages.queueAnswers({Answer::No});
    TFObjZbozi& w = open();
    QApplication::processEvents();
    const bool enabled = action("ActionImportObj")->isEnabled();
    // Removed before the checks so that a failing expectation leaves no file behind.
    QFile::remove(file);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Je připraven soubor s importem objednávky, přejete si "
                                         "provést načtení této objednávky?")});
    EXPECT_FALSE(w.order().HasOrder());
    // With the file gone, the import command turns off.
    w.UpdateOrderActions();
    EXPECT_FALSE(action("ActionImportObj")->isEnabled());
}

// An order on its way to the supplier takes no import: the file stays for later.
TEST_F(FObjZboziTest, AnOrderOnItsWayRefusesTheImport) {
    TFObjZbozi& w = open();
    w.AddGoods(7, 2);
    const int id = *order().OrderId();
    // The order is marked busy before the file appears, so the import meets a busy order.
    emit changes.orderBusy(id, true);
    const QString file = util::OrderImportFile();
    ASSERT_FALSE(QFile::exists(file)) << "the test program has no import file of its own";
    {
        QFile prepared(file);
        ASSERT_TRUE(prepared.open(QIODevice::WriteOnly));
    }
    // The state and the file's existence are read before the file is removed, and the checks come
    // afterwards.
    const bool enabled = action("ActionImportObj")->isEnabled();
    w.ImportObj();
    const bool kept = QFile::exists(file);
    QFile::remove(file);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(kept);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Warning);
    // The warning begins with the same busy text the state label shows, and the item's count stays
    // at 2.
    EXPECT_TRUE(messages.shown()[0].text.startsWith(synchro::OrderBusyText()));
    EXPECT_EQ(itemPocet(7), 2);
}

} // namespace
