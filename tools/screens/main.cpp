// vitrant-screens: a look at every window of the program. It starts the main
// window on a database that has been updated from a distributor's server (its
// default account wired to a running server), logs a local user in, opens
// every window and dialog a user meets and saves a picture of each:
//
//   vitrant-screens DATABASE LOCAL_USER FOLDER [WIDTHxHEIGHT] < PASSWORD
//   vitrant-screens --first-start DATABASE FOLDER [WIDTHxHEIGHT]
//
// With --first-start it shows the first start on a new database instead: the
// welcome, the accounts and communication windows, the user update run and what
// follows it. Run it on the offscreen platform (scripts/screens.sh does all of
// it). An order is created and sent to the server on the way, so use a database
// of its own. Pictures already in FOLDER are numbered on.

#include "DemoPortal.h"
#include "ModalCatcher.h"
#include "ScreenShots.h"

#include "accounts/ui/FRas.h"
#include "app/CommandTable.h"
#include "app/LoginPanel.h"
#include "app/Main.h"
#include "app/MessageBoxes.h"
#include "app/QtTranslations.h"
#include "accounts/ui/FOnlineServices.h"
#include "sync/ui/FAkt.h"
#include "catalog/CatalogQuery.h"
#include "catalog/ui/FZbozi.h"
#include "catalog/ui/FZboziDetail.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "ordering/OrderEntry.h"
#include "ordering/ui/FObjPrehled.h"
#include "ordering/ui/FObjZbozi.h"
#include "platform/DialUp.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTextStream>
#include <cstdio>

namespace {

// A file name part from a caption: letters and digits, dashes between words.
QString slug(QString text) {
    text = text.normalized(QString::NormalizationForm_KD);
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c.toLower();
        else if ((c.isSpace() || c == QLatin1Char(',')) && !out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}

// The dial-up connections the pictures show: two entries of a machine with
// a modem; dialling connects at once. (The machine that takes the pictures
// may have no dial-up networking at all.)
class SampleDialUp : public platform::DialUpService {
public:
    bool IsAvailable() const override { return true; }
    QStringList Entries() override {
        return {QStringLiteral("Modem Tavelo"), QStringLiteral("ADSL ordinace")};
    }
    platform::DialUpEntry EntryDetails(const QString& name) override {
        if (name == QLatin1String("Modem Tavelo"))
            return {name, QStringLiteral("ttyUSB2"), QStringLiteral("modem (GSM)"),
                    QStringLiteral("*99#"), QStringLiteral("novak"), QStringLiteral("heslo")};
        return {name, QStringLiteral("eth0"), QStringLiteral("PPPoE"), QString(),
                QStringLiteral("ordinace@isp"), QString()};
    }
    QList<platform::DialUpConnection> ActiveConnections() override { return m_active; }
    bool Dial(const QString& entry, const QString&, const QString&) override {
        ReportState({platform::DialUpEvent::Kind::Dial, 1, QStringLiteral("Připojování")});
        ReportState({platform::DialUpEvent::Kind::Dial, 2, QStringLiteral("Připojeno")});
        m_active = {{entry, QStringLiteral("1")}};
        return true;
    }
    void HangUpOwn() override { m_active.clear(); }
    void HangUp(const QString&) override { m_active.clear(); }
    bool EditEntry(const QString&, std::function<void()>) override { return false; }

private:
    QList<platform::DialUpConnection> m_active;
};

class Tour {
public:
    Tour(app::TMainForm& form, ScreenShots& shots, ModalCatcher& modals)
        : m_form(form), m_shots(shots), m_modals(modals) {}

    bool Login(const QString& user, const QString& password) {
        saveMain(QStringLiteral("main-login"));
        // The lookup of local users, from the login panel.
        modal(QStringLiteral("ActionUserSel"), QStringLiteral("lookup-users"));
        m_form.LoginBox()->LabeledEditUser()->setText(user);
        m_form.LoginBox()->LabeledEditHeslo()->setText(password);
        m_form.LoginBox()->ButtonLogin()->click();
        settle();
        if (!m_form.UserInfo().Logged)
            return false;
        saveMain(QStringLiteral("main"));
        return true;
    }

    // The first start on a new database: the welcome, the windows it opens, and
    // the user update run from the communication window.
    void FirstStart() {
        settle();
        saveMain(QStringLiteral("first-start"));
        auto* transfer =
            qobject_cast<synchro::TFAkt*>(m_form.Windows().FindOpen(QStringLiteral("Transfer")));
        if (!transfer) {
            std::printf("-- first start: no communication window\n");
            return;
        }
        m_form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(transfer->parentWidget()));
        saveMain(QStringLiteral("first-start-communication"));
        transfer->Run();
        settle();
        saveMain(QStringLiteral("first-start-user-updated"));
        closeAll();
        saveMain(QStringLiteral("first-start-windows-closed"));
    }

    // Every menu of the menu bar, opened, with its enabled and disabled
    // commands; then the about box.
    void Menus() {
        for (QAction* entry : m_form.menuBar()->actions()) {
            QMenu* menu = entry->menu();
            if (!menu)
                continue;
            m_form.UpdateActions();
            menu->popup(m_form.mapToGlobal(m_form.menuBar()->actionGeometry(entry).bottomLeft()));
            settle();
            m_shots.Save(*menu, QStringLiteral("menu-") + slug(menu->title().remove(QLatin1Char('&'))));
            menu->hide();
        }
        modal(QStringLiteral("HelpAbout"), QStringLiteral("about"));
    }

    // Every window a main command opens, each alone in the frame; the catalog
    // and the order windows get a tour of their own.
    void PlainWindows() {
        const QSet<QString> ownTour = {QStringLiteral("OpenZbozi"), QStringLiteral("OpenObjZbo"),
                                       QStringLiteral("OpenObjPrehled"),
                                       QStringLiteral("ActionRunOnlineServices"),
                                       QStringLiteral("ActionRAS")};
        for (const app::Command& command : app::Commands()) {
            if (command.effect != app::Effect::Window || ownTour.contains(command.name))
                continue;
            if (!m_form.Windows().CanOpen(command.name)) {
                std::printf("-- %s: not in this build\n", qPrintable(command.name));
                continue;
            }
            if (open(command.name))
                saveMain(slug(command.name));
            closeAll();
        }
    }

    // The online services on a stand-in portal, which the logged-in account's
    // online address is pointed at.
    void OnlineServices() {
        DemoPortal portal;
        if (portal.BaseUrl().isEmpty()) {
            std::printf("-- online services: the demo portal could not listen\n");
            return;
        }
        {
            db::Transaction transaction(m_form.IBDB());
            db::Statement update(m_form.IBDB(), transaction);
            update.setSql(QStringLiteral("update USER_REMOTE set ONLINE_URL = :url where ID = :id"));
            update.setParam(QStringLiteral("url"), portal.BaseUrl());
            update.setParam(QStringLiteral("id"), m_form.UserInfo().RuId);
            update.execute();
            transaction.commit();
        }
        auto* online = dynamic_cast<accounts::TFOnlineServices*>(
            open(QStringLiteral("ActionRunOnlineServices")));
        if (!online)
            return;
        // The page is drawn a little after it has loaded.
        const QDeadlineTimer deadline(20000);
        while (!(portal.LoginAnswered() && online->ProgressBar()->isHidden()) &&
               !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        const QDeadlineTimer drawn(1000);
        while (!drawn.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (!portal.LoginAnswered())
            std::printf("-- online services: the login page was not asked for\n");
        saveMain(QStringLiteral("online-services"));
        closeAll();
    }

    // The dial-up window as it opens and after dialling, and the question
    // of the hang-up command.
    void DialUp() {
        auto* window = dynamic_cast<accounts::TfRAS*>(open(QStringLiteral("ActionRAS")));
        if (!window)
            return;
        saveMain(QStringLiteral("dial-up"));
        window->ActionDial()->trigger();
        saveMain(QStringLiteral("dial-up-dialled"));
        modal(QStringLiteral("ActionHangUpModem"), QStringLiteral("hang-up-question"));
        closeAll();
    }

    void Catalog() {
        auto* catalog = dynamic_cast<catalog::TFZbozi*>(open(QStringLiteral("OpenZbozi")));
        if (!catalog)
            return;
        saveMain(QStringLiteral("catalog"));
        // Goods with a picture and an action show every page of the detail at its best.
        const int kod = firstGoods(QStringLiteral(
            "select first 1 z.KOD_ZBO from ZBOZI z where z.FOTO is not null and z.VOLNO > 0 "
            "order by z.MA_RABAT desc, "
            "(select count(*) from ZBOZI_NAHR n where n.KOD_ZBO = z.KOD_ZBO) desc, z.NAZEV"));
        if (kod && catalog->data().DS_zbozi().locate(QStringLiteral("KOD_ZBO"), kod))
            settle();
        m_modals.Around([&] { catalog->Detailzbozi(); },
                        [&](QWidget& modal) {
                            auto* detail = qobject_cast<QDialog*>(&modal);
                            auto* pages = modal.findChild<QTabWidget*>();
                            if (!detail || !pages) {
                                m_shots.Save(modal, QStringLiteral("goods-detail"));
                                return;
                            }
                            for (int page = 0; page < pages->count(); ++page) {
                                pages->setCurrentIndex(page);
                                m_shots.Save(modal, QStringLiteral("goods-detail-") +
                                                        slug(pages->tabText(page)));
                            }
                        });
        modalOf([&] { catalog->DefiniceFiltru(); }, QStringLiteral("filter-dialog"));
        modalOf([&] { catalog->SetQSearch(true); }, QStringLiteral("quick-search"));
        settle();
        // The price list of the listed goods, in its preview.
        catalog->TiskCenik();
        settle();
        if (isPreviewActive())
            saveMain(QStringLiteral("price-list-preview"));
        closeAll();
    }

    void Order() {
        auto* entry = dynamic_cast<ordering::TFObjZbozi*>(open(QStringLiteral("OpenObjZbo")));
        if (!entry)
            return;
        saveMain(QStringLiteral("order-entry-empty"));
        // Goods of every kind of answer: in stock, more than the stock, none in
        // stock but with substitutes, and goods of a discount action.
        const int missing = firstGoods(QStringLiteral(
            "select first 1 z.KOD_ZBO from ZBOZI z where z.VOLNO = 0 and z.AKTIVA = 1 and "
            "exists (select 1 from ZBOZI_NAHR n where n.KOD_ZBO = z.KOD_ZBO) order by z.NAZEV"));
        const QList<int> stocked = goods(QStringLiteral(
            "select first 4 KOD_ZBO from ZBOZI where VOLNO > 10 and AKTIVA = 1 order by NAZEV"));
        const int scarce = firstGoods(QStringLiteral(
            "select first 1 KOD_ZBO from ZBOZI where VOLNO between 1 and 5 and AKTIVA = 1 "
            "order by NAZEV"));
        const int action = firstGoods(QStringLiteral(
            "select first 1 z.KOD_ZBO from R_ZA z join R_RABAT r on r.ID = z.ID_RABAT"));
        for (int kod : stocked)
            entry->AddGoods(kod, 2);
        if (scarce)
            entry->AddGoods(scarce, 8);
        if (action)
            entry->AddGoods(action, 25);
        if (missing)
            entry->AddGoods(missing, 3);
        settle();
        saveMain(QStringLiteral("order-entry-new"));

        // Sent: the communication window runs and the answer comes back.
        entry->UpdateOrderActions();
        entry->orderAction(QStringLiteral("ActionObjednej"))->trigger();
        settle();
        if (QWidget* transfer = m_form.Windows().FindOpen(QStringLiteral("Transfer"))) {
            m_form.MdiArea()->setActiveSubWindow(
                qobject_cast<QMdiSubWindow*>(transfer->parentWidget()));
            saveMain(QStringLiteral("communication-after-send"));
        }
        entry->BringToFront();
        settle();
        saveMain(QStringLiteral("order-entry-answered"));
        if (scarce && entry->order().LocateItem(scarce)) {
            settle();
            saveMain(QStringLiteral("order-entry-answered-short"));
        }

        if (missing && entry->order().LocateItem(missing)) {
            settle();
            entry->UpdateOrderActions();
            modalOf([&] { entry->NahrSelect(); }, QStringLiteral("substitutes"));
        }
        entry->UpdateOrderActions();
        modalOf([&] { entry->PrehledObj(); }, QStringLiteral("order-items"));
        entry->UpdateOrderActions();
        entry->TiskObj();
        settle();
        if (isPreviewActive())
            saveMain(QStringLiteral("order-print-preview"));
        // An order at the supplier is saved before its window may close.
        entry->BringToFront();
        entry->ActionSaveObj();
        closeAll();

        if (open(QStringLiteral("OpenObjPrehled")))
            saveMain(QStringLiteral("orders-overview"));
        closeAll();
    }

private:
    void settle() {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }

    // The whole frame, its commands enabled as they are when the program waits
    // for the user (the frame decides that whenever the event loop goes idle).
    void saveMain(const QString& name) {
        settle();
        m_form.UpdateActions();
        m_shots.Save(m_form, name);
    }

    QWidget* open(const QString& command) {
        if (!m_form.Execute(command)) {
            std::printf("-- %s: not enabled\n", qPrintable(command));
            return nullptr;
        }
        settle();
        return m_form.Windows().FindOpen(command);
    }

    void closeAll() {
        m_form.CloseAllChildren();
        settle();
    }

    // A main command that shows a modal dialog: saved as it opens.
    void modal(const QString& command, const QString& name) {
        modalOf([&] { m_form.Execute(command); }, name);
    }
    void modalOf(const std::function<void()>& open, const QString& name) {
        if (!m_modals.Around(open, [&](QWidget& modal) { m_shots.Save(modal, name); }))
            std::printf("-- %s: no dialog was shown\n", qPrintable(name));
    }

    bool isPreviewActive() const {
        QMdiSubWindow* active = m_form.MdiArea()->activeSubWindow();
        return active && active->widget() &&
               QByteArray(active->widget()->metaObject()->className()).contains("Preview");
    }

    QList<int> goods(const QString& sql) {
        QList<int> result;
        db::Query query(m_form.IBDB(), m_form.IBTrDef());
        query.setSql(sql);
        query.open();
        for (; !query.eof(); query.next())
            result << query.value(0).toInt();
        query.close();
        return result;
    }
    int firstGoods(const QString& sql) {
        const QList<int> found = goods(sql);
        return found.isEmpty() ? 0 : found.front();
    }

    app::TMainForm& m_form;
    ScreenShots& m_shots;
    ModalCatcher& m_modals;
};

} // namespace

int main(int argc, char* argv[]) {
    util::AppFormatSettings();
    util::ProductCaption();
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VITRANT"));
    QCoreApplication::setApplicationName(QStringLiteral("DESKTOP"));
    // The pictures show the program as it starts: Qt's Czech texts and the
    // grids widened for this platform's font.
    app::InstallQtCzechTranslations();
    widgets::SetGridWidthScale(widgets::FontWidthScale(QApplication::font()));
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool firstStart = !args.isEmpty() && args.front() == QLatin1String("--first-start");
    if (firstStart) {
        args.removeFirst();
        args.insert(1, QString()); // nobody logs in
    }
    if (args.size() < 3) {
        std::fprintf(stderr,
                     "usage: vitrant-screens DATABASE LOCAL_USER FOLDER [WIDTHxHEIGHT] < PASSWORD\n"
                     "       vitrant-screens --first-start DATABASE FOLDER [WIDTHxHEIGHT]\n");
        return 2;
    }
    const QString database = args[0], user = args[1], folder = args[2];
    QSize size(1366, 768);
    if (args.size() > 3) {
        const QStringList parts = args[3].split(QLatin1Char('x'));
        if (parts.size() == 2)
            size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    QDir().mkpath(folder);
    const QString password = firstStart ? QString() : QTextStream(stdin).readLine();

    app::MessageBoxes messageBoxes;
    util::setUserMessages(&messageBoxes);
    ScreenShots shots(folder);
    ModalCatcher modals(shots);
    int result = 0;
    {
        app::StartOptions options = app::StartOptions::FromProgram({database});
        SampleDialUp dialUp;
        options.dialUp = &dialUp;
        app::TMainForm form(options);
        if (!form.IBDB().isOpen()) {
            std::fprintf(stderr, "the database %s cannot be opened\n", qPrintable(database));
            return 3;
        }
        form.resize(size);
        form.show();
        QApplication::processEvents();
        Tour tour(form, shots, modals);
        if (firstStart) {
            tour.FirstStart();
        } else if (!tour.Login(user, password)) {
            std::fprintf(stderr, "the local user %s was not logged in\n", qPrintable(user));
            result = 4;
        } else {
            tour.Menus();
            tour.PlainWindows();
            tour.OnlineServices();
            tour.DialUp();
            tour.Catalog();
            tour.Order();
        }
        form.Terminate();
    }
    util::setUserMessages(nullptr);
    std::printf("%lld pictures in %s\n", static_cast<long long>(shots.Saved().size()),
                qPrintable(folder));
    return result != 0 ? result : (shots.Failures() ? 1 : 0);
}
