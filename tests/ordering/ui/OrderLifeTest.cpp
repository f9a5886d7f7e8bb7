// A customer's order from the first item to its completion, through the real
// windows of the main window against the distributor's simulator on
// 127.0.0.1: goods picked in the catalog, the order sent, the supplier's
// answer shown and changed, sent again, completed; the main window and the
// order window guarding an order at the supplier, the overview and the print,
// and an order handed over by another system in "export.db".

#include "ordering/ui/FObjZbozi.h"

#include "accounts/RemoteAccount.h"
#include "app/LoginPanel.h"
#include "app/Main.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/ThreadRefreshQuery.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "distributor/Server.h"
#include "ordering/OrderEntry.h"
#include "ordering/ui/DlgNahrSelect.h"
#include "ordering/ui/FObjPrehled.h"
#include "protocol/Aktualizace.h"
#include "protocol/Obchod.h"
#include "reports/OrderReport.h"
#include "reports/RenderedReport.h"
#include "support/AppFixtures.h"
#include "support/CatalogFixture.h"
#include "support/MainFormLogin.h"
#include "support/QtPrinters.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "sync/SessionFixture.h"
#include "sync/ui/FAkt.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/QueryModel.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using ordering::TFObjZbozi;
using testsupport::CatalogData;
using Answer = util::UserMessages::Answer;

constexpr int FirstElN = 200001; // the simulator's first order number
constexpr int MinExpir = 380;    // days: a lot expiring in a year is too close

// The goods of the story, all listed in the catalog fixture.
constexpr int Plenty = 7;      // 10 pieces in two lots of 5; two bought give one Gift
constexpr int Short = 12;      // 3 pieces: lots of 1 and 2
constexpr int Missing = 29;    // none in stock; Substitute may replace it
constexpr int Substitute = 30; // 20 pieces
constexpr int Gift = 20;       // 50 pieces

QString lotExpiry(int lot) {
    return QDate::currentDate().addMonths(12 + lot).toString(QStringLiteral("dd.MM.yyyy"));
}
// A stored answer row: "goods pieces lot expiry dluh rabat zrusit", "-" for no expiry.
QString lotRow(int kod, int pieces, int lot, int rabat = 0) {
    return QStringLiteral("%1 %2 S%1-%3 %4 0 %5 0")
        .arg(kod)
        .arg(pieces)
        .arg(lot + 1)
        .arg(lotExpiry(lot))
        .arg(rabat);
}
QString registeredRow(int kod, int pieces) {
    return QStringLiteral("%1 %2  - 1 0 0").arg(kod).arg(pieces);
}
QStringList sorted(QStringList rows) {
    rows.sort();
    return rows;
}

void press(QWidget* widget, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

void typeInto(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &down);
    }
}

// A Paradox table of two columns, KOD_ZBO and POCET, as the other system writes it.
void WriteExportTable(const QString& path, const std::vector<std::pair<int, int>>& rows) {
    pxdoc_t* doc = PX_new();
    ASSERT_NE(doc, nullptr);
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, 2 * sizeof(pxfield_t), "fields"));
    fields[0].px_fname = PX_strdup(doc, "KOD_ZBO");
    fields[0].px_ftype = pxfLong;
    fields[0].px_flen = 4;
    fields[0].px_fdc = 0;
    fields[1].px_fname = PX_strdup(doc, "POCET");
    fields[1].px_ftype = pxfShort;
    fields[1].px_flen = 2;
    fields[1].px_fdc = 0;
    ASSERT_EQ(
        PX_create_file(doc, fields, 2, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB),
        0);
    std::vector<char> record(static_cast<size_t>(PX_get_recordsize(doc)));
    for (const auto& [kod, pocet] : rows) {
        std::fill(record.begin(), record.end(), 0);
        PX_put_data_long(doc, record.data(), 4, kod);
        PX_put_data_short(doc, record.data() + 4, 2, static_cast<short>(pocet));
        ASSERT_GE(PX_put_record(doc, record.data()), 0);
    }
    PX_close(doc);
    PX_delete(doc);
}

class OrderLifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::KeepSettingsIn(settingsDir.path());
        // The program's secret vault (the account's password) lives here.
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
        util::setUserMessages(&messages);
        file = folder.path(QStringLiteral("OFF.fbd"));
        setup = testsupport::openCatalogDatabase(file);
        testsupport::Exec(*setup,
                          QStringLiteral("update USER_LOCAL set MIN_EXPIR = :m where ID = :id"),
                          {{"m", MinExpir}, {"id", CatalogData().luId}});
        // The program has run before: the default account's data came down once.
        testsupport::Exec(*setup,
                          QStringLiteral("update USER_REMOTE set FIRST_AKT = 1 where VYCHOZI = 1"));
    }
    void TearDown() override {
        form.reset();
        if (server)
            server->stop();
        if (serverLog)
            std::fclose(serverLog);
        util::setUserMessages(nullptr);
    }

    void writeDocument(const QString& root, const protocol::XmlDocumentPtr& document) {
        QFile out(QDir(dataDir()).filePath(root + QStringLiteral(".xml")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string text = document->toText();
        out.write(text.data(), qint64(text.size()));
    }
    QString dataDir() {
        const QString path = folder.path(QStringLiteral("data"));
        QDir().mkpath(path);
        return path;
    }

    // The supplier's stock in lots of two, and its action: two Plenty give one Gift.
    void startServer() {
        protocol::TXMLAktualizace catalog = protocol::NewAktualizace();
        catalog.Set_Datum(QStringLiteral("15.12.2026 10:20:30"));
        for (auto [kod, free] :
             {std::pair{Plenty, 10}, {Short, 3}, {Missing, 0}, {Substitute, 20}, {Gift, 50}}) {
            protocol::TXMLStavZbozi stav = catalog.Zbozi().Stavy().Add();
            stav.Set_KOD_ZBO(kod);
            stav.Set_VOLNO(free);
        }
        writeDocument(QStringLiteral("Aktualizace"), catalog.ownerDocument());
        protocol::TXMLRabatsTyp rabats = protocol::NewRabats();
        protocol::TXMLRABAT action = rabats.RABAT().Add();
        action.Set_ID(1);
        action.Set_POPIS(QStringLiteral("Dva za jeden"));
        action.Set_DATUM_OD(QStringLiteral("01.01.2020"));
        action.Set_DATUM_DO(QStringLiteral("31.12.2099"));
        action.Set_ZA_POCET(2);
        protocol::TXMLR_ZA buy = rabats.R_ZA().Add();
        buy.Set_ID(1);
        buy.Set_ID_RAB(1);
        buy.Set_KOD_ZBO(Plenty);
        buy.Set_KOEF(QStringLiteral("1"));
        protocol::TXMLR_CO gift = rabats.R_CO().Add();
        gift.Set_ID(1);
        gift.Set_ID_RAB(1);
        gift.Set_KOD_ZBO(Gift);
        gift.Set_POCET(1);
        gift.Set_INFO(QStringLiteral("zdarma"));
        writeDocument(QStringLiteral("Rabats"), rabats.ownerDocument());

        distributor::Options options = synctest::SimulatorOptions();
        options.demoGoods = 0;
        options.dataDir = dataDir();
        options.stockBatches = 2;
        serverLog = std::tmpfile();
        server = std::make_unique<distributor::Server>(options, serverLog);
        server->start();
        testsupport::Exec(
            *setup,
            QStringLiteral("update USER_REMOTE set LOGIN = :login, REMOTE_SERVER = "
                           "'127.0.0.1', REMOTE_PORT = :port where ID = :id"),
            {{"login", synctest::Login}, {"port", server->port()}, {"id", CatalogData().ruId}});
        db::Transaction transaction(*setup);
        db::TransactionScope scope(transaction);
        accounts::StoreRemotePassword(transaction, CatalogData().ruId, synctest::Password);
    }
    QString stopServerAndReadLog() {
        server->stop();
        std::fflush(serverLog);
        std::rewind(serverLog);
        QByteArray text;
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, serverLog)) > 0)
            text.append(buffer, qsizetype(read));
        return QString::fromUtf8(text);
    }

    // The program started on the database, "jana" logged in.
    app::TMainForm& start() {
        setup.reset();
        app::StartOptions options;
        options.dialUp = &dialUp;
        options.arguments = {file};
        options.iniPath = folder.path(QStringLiteral("none.ini"));
        form = std::make_unique<app::TMainForm>(options);
        form->resize(1400, 1000);
        form->show();
        QApplication::processEvents();
        testsupport::LogIn(*form);
        EXPECT_TRUE(form->UserInfo().Logged);
        return *form;
    }
    void trigger(const char* name) {
        form->UpdateActions();
        form->action(QString::fromLatin1(name))->trigger();
    }
    db::Database& database() { return *form->Context().database; }

    // "Nová objednávka" of the main window.
    TFObjZbozi& openOrderWindow() {
        trigger("OpenObjZbo");
        window = dynamic_cast<TFObjZbozi*>(form->Windows().FindOpen(QStringLiteral("OpenObjZbo")));
        EXPECT_NE(window, nullptr) << messages.texts().join(QLatin1Char('|')).toStdString();
        QApplication::processEvents();
        return *window;
    }
    synchro::TFAkt* communication() {
        return qobject_cast<synchro::TFAkt*>(form->Windows().FindOpen(QStringLiteral("Transfer")));
    }
    ordering::OrderEntry& order() { return window->order(); }
    int orderId() { return *order().OrderId(); }
    QAction* action(const char* name) {
        window->UpdateOrderActions();
        QAction* a = window->orderAction(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    void moveCatalogTo(int kod) {
        ASSERT_TRUE(window->data().DS_zbozi().locate(QStringLiteral("KOD_ZBO"), kod)) << kod;
    }
    void doubleClickCatalog(int kod) {
        moveCatalogTo(kod);
        widgets::DBGrid* grid = window->RxDBGridZbozi();
        const int row = grid->queryModel()->modelRowOf(window->data().DS_zbozi().currentRow());
        const QModelIndex index = grid->queryModel()->index(row, 0);
        grid->scrollTo(index);
        const QPointF at = grid->visualRect(index).center();
        const QPointF global = grid->viewport()->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &event);
        }
    }
    // Enter on the goods in the catalog, the count typed, Enter in the box.
    void enterWithCount(int kod, int count) {
        moveCatalogTo(kod);
        window->RxDBGridZbozi()->setFocus();
        press(window->RxDBGridZbozi(), Qt::Key_Return);
        QLineEdit* box = window->EditPocet()->findChild<QLineEdit*>();
        ASSERT_EQ(box->selectedText(), QStringLiteral("1"));
        typeInto(box, QString::number(count));
        press(window->EditPocet(), Qt::Key_Return);
    }

    QVariant scalar(const QString& sql,
                    std::initializer_list<std::pair<const char*, QVariant>> p = {}) {
        return testsupport::Scalar(database(), sql, p);
    }
    int itemPocet(int kod) {
        return scalar(
                   QStringLiteral("select coalesce(sum(POCET), 0) from OBJ_ZBO where OBJ_ID = :o "
                                  "and KOD_ZBO = :k"),
                   {{"o", orderId()}, {"k", kod}})
            .toInt();
    }
    // The stored answer of an order, sorted.
    QStringList answerRows(int id) {
        db::Transaction transaction(database());
        db::TransactionScope scope(transaction);
        db::Statement rows(database(), transaction);
        rows.setSql(QStringLiteral(
                        "select oz.KOD_ZBO, r.POCET, trim(r.SARZE), r.EXPIRACE, r.DLUH, r.RABAT, "
                        "coalesce(r.ZRUSIT, 0) from OBJ_ZBO_REPLY r join OBJ_ZBO oz on oz.ID = "
                        "r.OBJ_ZBO_ID where oz.OBJ_ID = %1")
                        .arg(id));
        QStringList result;
        for (rows.execute(); !rows.eof(); rows.next())
            result << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                          .arg(rows.value(0).toString(), rows.value(1).toString(),
                               rows.value(2).toString(),
                               rows.value(3).isNull() ? QStringLiteral("-")
                                                      : rows.value(3).toDateTime().toString(
                                                            QStringLiteral("dd.MM.yyyy")),
                               rows.value(4).toString(), rows.value(5).toString(),
                               rows.value(6).toString());
        result.sort();
        return result;
    }
    // "EL_N EL_N_DLUH DOKONCENO", -1 for null.
    QString header(int id) {
        return scalar(QStringLiteral("select coalesce(EL_N, -1) || ' ' || coalesce(EL_N_DLUH, -1) "
                                     "|| ' ' || DOKONCENO from OBJEDNAVKA where ID = :id"),
                      {{"id", id}})
            .toString();
    }

    // Lets the refresher bring the answer grid in step with the current item.
    void settle() {
        for (int i = 0; i < 400; ++i) {
            QApplication::processEvents();
            db::ThreadRefreshQuery* refresh = window->RefreshThread();
            if (refresh->IsSleeping() && !refresh->IsWaitingForStep())
                return;
            QThread::msleep(5);
        }
    }
    void locateItem(int kod) {
        ASSERT_TRUE(order().LocateItem(kod)) << kod;
        settle();
    }
    // The look of a cell of the current item.
    QVariant itemRole(const char* field, int role) {
        widgets::DBGrid* grid = window->DBGridObjZbo();
        widgets::QueryModel* model = grid->queryModel();
        const int row = model->modelRowOf(order().DS_ObjZbo().currentRow());
        const int col = widgets::columnIndexOf(grid->columns(), QString::fromLatin1(field));
        return model->data(model->index(row, col), role);
    }
    static QColor colourOf(const QVariant& v) {
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    // The look of an answer row (by its place in the answer query).
    QVariant answerRole(int queryRow, int role) {
        widgets::QueryModel* model = window->DBGridOzr()->queryModel();
        return model->data(model->index(model->modelRowOf(queryRow), 0), role);
    }
    // The query row of the current item's answer row of a lot (or of the registered rest).
    int answerRowOf(const QString& sarze, int dluh = 0) {
        db::Query& ozr = order().IBQ_ozr();
        ozr.fetchAll();
        for (int row = 0; row < ozr.fetchedCount(); ++row)
            if (ozr.valueAt(row, ozr.fieldIndexOrThrow(QStringLiteral("SARZE")))
                        .toString()
                        .trimmed() == sarze &&
                ozr.valueAt(row, ozr.fieldIndexOrThrow(QStringLiteral("DLUH"))).toInt() == dluh)
                return row;
        return -1;
    }

    // The communication window's run of what the order window queued.
    void expectCleanRun() {
        EXPECT_TRUE(form->ActionQueue().Texts().isEmpty())
            << form->ActionQueue().Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages.shown().empty())
            << messages.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_NE(communication(), nullptr);
        EXPECT_FALSE(communication()->Running());
    }

    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    QString file;
    std::unique_ptr<db::Database> setup;
    util::RecordingUserMessages messages;
    synctest::FakeDialUp dialUp;
    std::FILE* serverLog = nullptr;
    std::unique_ptr<distributor::Server> server;
    std::unique_ptr<app::TMainForm> form;
    TFObjZbozi* window = nullptr;
};

const QColor Fuchsia(255, 0, 255);

TEST_F(OrderLifeTest, ARegisteredOrderIsSentChangedSentAgainAndCompleted) {
    startServer();
    app::TMainForm& main = start();
    TFObjZbozi& w = openOrderWindow();
    ASSERT_TRUE(messages.shown().empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(order().HasOrder());

    // Picked in the catalog: by double click, and by Enter with a count.
    doubleClickCatalog(Plenty);
    ASSERT_TRUE(order().HasOrder());
    const int id = orderId();
    EXPECT_EQ(w.LabelObjId()->text(), QString::number(id));
    enterWithCount(Short, 5);
    enterWithCount(Missing, 6);
    enterWithCount(Plenty, 7); // the same goods again: one item
    EXPECT_EQ(itemPocet(Plenty), 8);
    EXPECT_EQ(itemPocet(Short), 5);
    EXPECT_EQ(itemPocet(Missing), 6);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OBJ_ZBO where OBJ_ID = :o"), {{"o", id}})
                  .toInt(),
              3);

    // The overview is open while the order is still in preparation.
    trigger("OpenObjPrehled");
    auto* overview = dynamic_cast<ordering::TFObjPrehled*>(
        form->Windows().FindOpen(QStringLiteral("OpenObjPrehled")));
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(overview->data().IBQ_obj().isOpen());
    EXPECT_EQ(overview->data().IBQ_obj().value(QStringLiteral("ID")).toInt(), id);
    EXPECT_EQ(overview->data().IBQ_obj().value(QStringLiteral("EL_N")).toInt(), 0);
    w.BringToFront();

    // "Odeslání objednávky": the communication window opens and runs.
    action("ActionObjednej")->trigger();
    expectCleanRun();
    EXPECT_EQ(header(id), QStringLiteral("%1 -1 0").arg(FirstElN));
    EXPECT_EQ(answerRows(id),
              sorted({lotRow(Gift, 4, 0, 1), lotRow(Plenty, 5, 0), lotRow(Plenty, 3, 1),
                      lotRow(Short, 1, 0), lotRow(Short, 2, 1), registeredRow(Short, 2),
                      registeredRow(Missing, 6)}));
    // The window shows the answer: the gift goods have an item of their own.
    ASSERT_TRUE(order().HasOrder());
    EXPECT_EQ(orderId(), id);
    EXPECT_EQ(order().ElN(), FirstElN);
    ASSERT_EQ(main.MdiArea()->activeSubWindow()->widget(), &w);

    locateItem(Plenty);
    EXPECT_EQ(itemRole("POCET_OBJ", Qt::DisplayRole).toInt(), 8);
    EXPECT_TRUE(itemRole("NAZEV", Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(colourOf(itemRole("NAZEV", Qt::ForegroundRole)), Fuchsia); // a lot within MinExpir
    {
        const int early = answerRowOf(QStringLiteral("S%1-1").arg(Plenty));
        const int late = answerRowOf(QStringLiteral("S%1-2").arg(Plenty));
        ASSERT_GE(early, 0);
        ASSERT_GE(late, 0);
        EXPECT_EQ(order().IBQ_ozr().fetchedCount(), 2);
        EXPECT_EQ(colourOf(answerRole(early, Qt::ForegroundRole)), Fuchsia);
        EXPECT_NE(colourOf(answerRole(late, Qt::ForegroundRole)), Fuchsia);
        EXPECT_EQ(answerRole(late, Qt::DisplayRole).toString().trimmed(),
                  QStringLiteral("S%1-2").arg(Plenty));
    }
    locateItem(Short);
    EXPECT_EQ(colourOf(itemRole("POCET_DLUH", Qt::BackgroundRole)), TFObjZbozi::DluhItem);
    EXPECT_EQ(itemRole("POCET_DLUH", Qt::DisplayRole).toInt(), 2);
    {
        const int registered = answerRowOf(QString(), 1);
        ASSERT_GE(registered, 0);
        const int lot = answerRowOf(QStringLiteral("S%1-1").arg(Short));
        ASSERT_GE(lot, 0);
        ASSERT_TRUE(order().DS_ozr().locate(QStringLiteral("POCET"), 1)); // the lot is current
        EXPECT_EQ(colourOf(answerRole(registered, Qt::BackgroundRole)), TFObjZbozi::Evidovano);
    }
    locateItem(Gift);
    EXPECT_EQ(colourOf(itemRole("POCET_OBJ", Qt::BackgroundRole)), TFObjZbozi::Rabat);
    ASSERT_EQ(order().IBQ_ozr().fetchedCount(), 1);
    EXPECT_EQ(colourOf(answerRole(0, Qt::BackgroundRole)), TFObjZbozi::RabatSelected);
    EXPECT_FALSE(action("ActionZrusSarzi")->isEnabled()); // a gift cannot be cancelled
    // Pieces registered, given and expiring too soon (the first lots).
    EXPECT_EQ(w.Counter(0)->text(), QStringLiteral("8"));
    EXPECT_EQ(w.Counter(1)->text(), QStringLiteral("4"));
    EXPECT_EQ(w.Counter(2)->text(), QStringLiteral("10"));

    // The overview, activated again, reads the supplier's number.
    auto* overviewSub = qobject_cast<QMdiSubWindow*>(overview->parentWidget());
    ASSERT_NE(overviewSub, nullptr);
    main.MdiArea()->setActiveSubWindow(overviewSub);
    QApplication::processEvents();
    EXPECT_EQ(overview->data().IBQ_obj().value(QStringLiteral("ID")).toInt(), id);
    EXPECT_EQ(overview->data().IBQ_obj().value(QStringLiteral("EL_N")).toInt(), FirstElN);
    w.BringToFront();

    // The order is at the supplier: neither the program nor the window ends.
    messages.clear();
    overviewSub->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(form->Windows().FindOpen(QStringLiteral("OpenObjPrehled")), nullptr);
    EXPECT_FALSE(main.close());
    ASSERT_EQ(messages.shown().size(), 1u) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Warning);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Existuje objednávka, která je ve fázi rozpracovanosti u "
                             "dodavatele.\rJe potřeba ji dokončit."));
    EXPECT_NE(form->Windows().FindOpen(QStringLiteral("OpenObjPrehled")), nullptr);
    EXPECT_TRUE(main.isVisible());
    messages.clear();
    EXPECT_FALSE(w.parentWidget()->close());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Nelze uzavřít nedokončenou objednávku.\rObjednávku uložte nebo "
                             "dokončete."));
    messages.clear();
    w.BringToFront();

    // Changed: the early lot of Plenty refused, Short cancelled, Missing replaced.
    locateItem(Plenty);
    ASSERT_TRUE(order().DS_ozr().locate(QStringLiteral("POCET"), 5));
    action("ActionZrusSarzi")->trigger();
    locateItem(Plenty);
    {
        const int early = answerRowOf(QStringLiteral("S%1-1").arg(Plenty));
        ASSERT_GE(early, 0);
        EXPECT_EQ(colourOf(answerRole(early, Qt::BackgroundRole)), QColor(Qt::red));
    }
    locateItem(Short);
    action("ActionZrusPol")->trigger();
    EXPECT_EQ(itemPocet(Short), 0);
    locateItem(Short);
    EXPECT_EQ(colourOf(itemRole("POCET", Qt::BackgroundRole)), QColor(Qt::red));
    locateItem(Missing);
    ASSERT_TRUE(action("ActionNahrSelect")->isEnabled());
    int asked = 0;
    w.selectSubstitute = [&](ordering::OrderEntry& o, int idObjZbo) {
        ++asked;
        ordering::TDlgNahrSelect dialog(o, idObjZbo, &w);
        EXPECT_EQ(dialog.IBQ_nahr().value(QStringLiteral("KOD_ZBO_NAHR")).toInt(), Substitute);
        dialog.TakeCurrent();
        return dialog.result() == QDialog::Accepted;
    };
    action("ActionNahrSelect")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(itemPocet(Missing), 0);
    EXPECT_EQ(itemPocet(Substitute), 6);

    // Sent again: the supplier hands out the later lot and the substitute.
    action("ActionObjednej")->trigger();
    expectCleanRun();
    EXPECT_EQ(header(id), QStringLiteral("%1 -1 0").arg(FirstElN));
    // Five of Plenty delivered: two gifts now.
    EXPECT_EQ(answerRows(id), sorted({lotRow(Gift, 2, 0, 1), lotRow(Plenty, 5, 1),
                                      registeredRow(Plenty, 3), lotRow(Substitute, 6, 0)}));

    // Nothing changed since: a warning, nothing queued, no run.
    action("ActionObjednej")->trigger();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Warning);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("V aktuální objednávce nebyly provedeny žádné změny."));
    EXPECT_TRUE(form->ActionQueue().Texts().isEmpty());
    messages.clear();

    // "Dokončení objednávky": completed, the registered rest keeps its number.
    action("ActionPotvrdObj")->trigger();
    expectCleanRun();
    EXPECT_EQ(header(id), QStringLiteral("%1 %2 1").arg(FirstElN).arg(FirstElN + 1));
    EXPECT_FALSE(order().HasOrder());
    EXPECT_TRUE(w.LabelObjId()->text().isEmpty());
    for (const char* name : {"ActionSaveObj", "ActionZrusCelouObj", "ActionPrehledObj",
                             "ActionTiskObj", "ActionObjednej", "ActionPotvrdObj"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    // Nothing moved into another order.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OBJEDNAVKA where USER_REMOTE_ID = :ru"),
                     {{"ru", CatalogData().ruId}})
                  .toInt(),
              1);

    // The print of the completed order, rendered to PDF.
    const QString pdf = folder.path(QStringLiteral("objednavka.pdf"));
    reports::OrderReport(id).run(database()).exportPdf(pdf);
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    for (const QString& what :
         {QStringLiteral("Objednávka č.%1").arg(id), QString::number(FirstElN),
          CatalogData().byCode(Plenty).nazev, CatalogData().byCode(Substitute).nazev,
          CatalogData().byCode(Gift).nazev, QStringLiteral("S%1-2").arg(Plenty)})
        EXPECT_TRUE(text.contains(what)) << what.toStdString() << "\n" << text.toStdString();

    // What the simulator received: the first send; the second with the counts
    // as they now stand (the cancelled and the replaced goods at zero) and only
    // the refused lot among the answer rows; no send of the unchanged order;
    // the completion with the update of the ordered items.
    form.reset();
    const QString log = stopServerAndReadLog();
    const QStringList expectedLog = {
        QStringLiteral("request 50 \"Odeslání objednávky č.%1\" -> 0 EL_N %2, 3 položek, 7 řádků "
                       "odpovědi, 0 zrušeno")
            .arg(id)
            .arg(FirstElN),
        QStringLiteral("request 50 \"Odeslání objednávky č.%1\" -> 0 EL_N %2, 4 položek, 4 řádků "
                       "odpovědi, 1 zrušeno")
            .arg(id)
            .arg(FirstElN),
        QStringLiteral("request 51 \"Potvrzení objednávky č.%1\" -> 0 EL_N %2, EL_N_DLUH %3")
            .arg(id)
            .arg(FirstElN)
            .arg(FirstElN + 1),
    };
    for (const QString& line : expectedLog)
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("request 50 ")), 2) << log.toStdString();
}

TEST_F(OrderLifeTest, AnUnregisteredOrderLeavesItsRestInANewOrderInPreparation) {
    startServer();
    app::TMainForm& main = start();
    TFObjZbozi& w = openOrderWindow();
    doubleClickCatalog(Plenty);
    doubleClickCatalog(Plenty);
    enterWithCount(Short, 5);
    // A double click adds what the quantity box holds: now the 5 just entered.
    doubleClickCatalog(Gift);
    const int id = orderId();
    EXPECT_EQ(itemPocet(Plenty), 2);
    EXPECT_EQ(itemPocet(Gift), 5);
    // What the supplier cannot deliver now is not to be registered.
    w.DBCheckBoxNeevidovat()->click();
    ASSERT_TRUE(w.DBCheckBoxNeevidovat()->isChecked());

    // "Dokončení objednávky" straight away: sent and completed in one run.
    action("ActionPotvrdObj")->trigger();
    expectCleanRun();
    EXPECT_EQ(
        scalar(QStringLiteral("select NEEVIDOVAT from OBJEDNAVKA where ID = :id"), {{"id", id}})
            .toInt(),
        1);
    EXPECT_EQ(header(id), QStringLiteral("%1 -1 1").arg(FirstElN));
    // The gift comes with the ordered goods of its own kind.
    EXPECT_EQ(answerRows(id),
              sorted({lotRow(Gift, 1, 0, 1), lotRow(Gift, 5, 0), lotRow(Plenty, 2, 0),
                      lotRow(Short, 1, 0), lotRow(Short, 2, 1)}));
    EXPECT_FALSE(order().HasOrder());
    EXPECT_FALSE(action("ActionObjednej")->isEnabled());
    EXPECT_FALSE(action("ActionPotvrdObj")->isEnabled());

    // The two pieces of Short the supplier had not wait in a new order.
    const QVariant rest =
        scalar(QStringLiteral("select ID from OBJEDNAVKA where USER_REMOTE_ID = :ru "
                              "and ID <> :id"),
               {{"ru", CatalogData().ruId}, {"id", id}});
    ASSERT_FALSE(rest.isNull());
    EXPECT_EQ(header(rest.toInt()), QStringLiteral("-1 -1 0"));
    EXPECT_EQ(scalar(QStringLiteral("select list(KOD_ZBO || 'x' || POCET) from OBJ_ZBO where "
                                    "OBJ_ID = :id"),
                     {{"id", rest.toInt()}})
                  .toString(),
              QStringLiteral("%1x2").arg(Short));

    // Taken up in the window: closing it asks, and No keeps it open.
    w.OpenOrder(rest.toInt());
    ASSERT_TRUE(order().HasOrder());
    EXPECT_EQ(w.LabelObjId()->text(), rest.toString());
    messages.clear();
    messages.queueAnswers({Answer::No, Answer::Yes});
    EXPECT_FALSE(w.parentWidget()->close());
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Máte rozpracovanou objednávku. Objednávka bude uložena. "
                                         "Pokračovat?")});
    EXPECT_TRUE(w.parentWidget()->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->Windows().FindOpen(QStringLiteral("OpenObjZbo")), nullptr);
    EXPECT_EQ(header(rest.toInt()), QStringLiteral("-1 -1 0"));

    // Nothing at the supplier any more: the program asks the usual question.
    messages.clear();
    messages.queueAnswers({Answer::No});
    EXPECT_FALSE(main.close());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Přejete si ukončit aplikaci?")});
}

TEST_F(OrderLifeTest, AnExportFileLandsInTheCurrentOrderWhenTheWindowIsShown) {
    const QString path = util::OrderImportFile();
    ASSERT_FALSE(QFile::exists(path)) << "the test program has no import file of its own";
    const testsupport::RemovedAtEnd removed(path);
    WriteExportTable(path, {{Plenty, 3}, {Short, 2}, {Plenty, 1}});
    ASSERT_TRUE(QFile::exists(path));

    start();
    messages.queueAnswers({Answer::Yes});
    openOrderWindow();
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Je připraven soubor s importem objednávky, přejete si "
                                          "provést načtení této objednávky?"),
                           QStringLiteral("Imoprt objednávky proběhl úspěšně.")}));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(order().HasOrder());
    EXPECT_EQ(itemPocet(Plenty), 4);
    EXPECT_EQ(itemPocet(Short), 2);
    EXPECT_EQ(window->LabelObjId()->text(), QString::number(orderId()));
    EXPECT_TRUE(action("ActionObjednej")->isEnabled());
    EXPECT_FALSE(action("ActionImportObj")->isEnabled()); // the file is used up
}

// An import a crash interrupted left the file under its taken-over name: the
// next start deletes it when its goods were stored, and gives it back (so the
// order window offers it again) when they were not.
TEST_F(OrderLifeTest, TheStartFinishesAnImportACrashInterrupted) {
    const QString path = util::OrderImportFile();
    ASSERT_FALSE(QFile::exists(path)) << "the test program has no import file of its own";
    const QString token = QStringLiteral("0f7e0c1e-2b4c-4d5e-8f90-123456789abc");
    const QString claimed = path + QLatin1Char('.') + token + QStringLiteral(".prevzato");
    struct Remove {
        QStringList paths;
        ~Remove() {
            for (const QString& p : paths)
                QFile::remove(p);
        }
    } cleanUp{{path, claimed}};
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored before the crash" : "not stored");
        if (!setup)
            setup = testsupport::openCatalogDatabase(
                file = folder.path(QStringLiteral("OFF%1.fbd").arg(int(stored))));
        if (stored)
            testsupport::Exec(
                *setup,
                QStringLiteral(
                    "insert into OBJ_IMPORT (ZNACKA, KONTROLNI_SOUCET) values (:z, 'x')"),
                {{"z", token}});
        testsupport::Exec(*setup,
                          QStringLiteral("update USER_REMOTE set FIRST_AKT = 1 where VYCHOZI = 1"));
        WriteExportTable(claimed, {{Plenty, 3}});
        messages.clear();

        start();
        EXPECT_FALSE(QFile::exists(claimed));
        EXPECT_EQ(QFile::exists(path), !stored);
        messages.queueAnswers({Answer::Yes});
        openOrderWindow();
        QApplication::processEvents();
        if (stored) {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        } else {
            EXPECT_EQ(messages.texts().value(1),
                      QStringLiteral("Imoprt objednávky proběhl úspěšně."));
            EXPECT_EQ(itemPocet(Plenty), 3);
            EXPECT_FALSE(QFile::exists(path));
        }
        form.reset();
        window = nullptr;
    }
}

} // namespace
