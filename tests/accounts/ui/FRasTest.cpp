// The dial-up window and the hang-up question against NetworkManager
// (python-dbusmock's) on a private bus: what the window lists and shows, the
// lines dialling writes to its log, and the server session falling back to it
// and offering the hang-up after its logout.

#include "accounts/ui/FRas.h"

#include "accounts/RasData.h"
#include "accounts/RemoteAccount.h"
#include "app/LoginPanel.h"
#include "app/Main.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "distributor/Server.h"
#include "platform/NetworkManagerDialUp.h"
#include "platform/Secrets.h"
#include "support/AppFixtures.h"
#include "support/MainFormLogin.h"
#include "support/NetworkManagerMock.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "sync/SessionFixture.h"
#include "sync/ui/FAkt.h"
#include "util/UserMessages.h"

#include <QAction>
#include <QApplication>
#include <QDBusMessage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace {

using accounts::TfRAS;
using platform::NetworkManagerDialUp;
using testsupport::NetworkManagerMock;
using testsupport::Profile;

// Short names for the mock's D-Bus interface and manager path, used by AddMethod and direct calls.
const QString& ProfileIface = testsupport::NmProfileInterface;
const QString& ManagerPath = testsupport::NmManagerPath;
const QString& ManagerIface = testsupport::NmManagerInterface;

// The mock of the suite, and the program's messages recorded.
class MockedNetworkManager : public testsupport::NetworkManagerMockTest {
protected:
    void SetUp() override {
        NetworkManagerMockTest::SetUp();
        // When the base setup skipped or failed fatally, the test body will not run, so the
        // message sink is left alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        util::setUserMessages(&messages);
    }
    void TearDown() override { util::setUserMessages(nullptr); }

    // A GSM profile with device, number, user and password; its UpdateUnsaved method applies the
    // settings sent to ConnectionUpdate, which is how SettingsOf later shows what dialling wrote.
    QString addModem() {
        const QString path = mock->AddProfile(
            Profile(QStringLiteral("gsm"), QStringLiteral("Modem Tavelo"),
                    {{QStringLiteral("connection"),
                      {{QStringLiteral("interface-name"), QStringLiteral("ttyUSB2")}}},
                     {QStringLiteral("gsm"),
                      {{QStringLiteral("number"), QStringLiteral("*99#")},
                       {QStringLiteral("username"), QStringLiteral("novak")},
                       {QStringLiteral("password"), QStringLiteral("Tajné heslo")}}}}));
        mock->AddMethod(path, ProfileIface, QStringLiteral("UpdateUnsaved"),
                        QStringLiteral("a{sa{sv}}"), QString(),
                        QStringLiteral("self.ConnectionUpdate(self, args[0])"));
        return path;
    }
    // A PPPoE profile with a parent device and a user, but no number or password.
    QString addPppoe() {
        return mock->AddProfile(
            Profile(QStringLiteral("pppoe"), QStringLiteral("ADSL"),
                    {{QStringLiteral("pppoe"),
                      {{QStringLiteral("parent"), QStringLiteral("eth0")},
                       {QStringLiteral("username"), QStringLiteral("ordinace@isp")}}}}));
    }

    util::RecordingUserMessages messages;
};

QStringList logLines(const TfRAS& window) {
    const QString text = window.Log()->toPlainText();
    // An empty log gives an empty list rather than one empty line, since splitting "" yields [""].
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

class FRasTest : public MockedNetworkManager {
protected:
    TfRAS& open(const QString& editor = QStringLiteral("nm-connection-editor")) {
        // Each open() builds a new dial-up service on the mock's bus with the given editor
        // command, and the window on it; processEvents lets the window fill its list.
        service = std::make_unique<NetworkManagerDialUp>(mock->Bus(), editor);
        context.dialUp = service.get();
        window = std::make_unique<TfRAS>(context);
        window->show();
        QApplication::processEvents();
        return *window;
    }
    void TearDown() override {
        // The window goes before the service, since the context holds only a raw pointer to it.
        window.reset();
        service.reset();
        MockedNetworkManager::TearDown();
    }

    widgets::WindowContext context;
    std::unique_ptr<NetworkManagerDialUp> service;
    std::unique_ptr<TfRAS> window;
};

TEST_F(FRasTest, ItListsTheEntriesAsLargeIconsAndShowsTheSelectedOnesDetails) {
    mock->AddProfile(Profile(QStringLiteral("802-3-ethernet"), QStringLiteral("Kabel")));
    addModem();
    addPppoe();
    TfRAS& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Telefonické připojení"));
    // Three profiles exist but only two are listed: the Ethernet one is not a dial-up entry.
    ASSERT_EQ(w.ListView()->count(), 2);
    EXPECT_EQ(w.ListView()->item(0)->text(), QStringLiteral("Modem Tavelo"));
    EXPECT_EQ(w.ListView()->item(1)->text(), QStringLiteral("ADSL"));
    EXPECT_EQ(w.ListView()->viewMode(), QListView::IconMode);
    EXPECT_EQ(w.ListView()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // The first entry is selected and shown.
    EXPECT_EQ(w.SelectedEntry(), QStringLiteral("Modem Tavelo"));
    // The details come from the GSM profile: "interface-name" as device, "number" as phone.
    EXPECT_EQ(w.LabelDevice()->text(), QStringLiteral("ttyUSB2"));
    EXPECT_EQ(w.LabelDeviceType()->text(), QStringLiteral("modem (GSM)"));
    EXPECT_EQ(w.LabelPhone()->text(), QStringLiteral("*99#"));
    EXPECT_TRUE(w.LabelPhone()->font().bold());
    EXPECT_EQ(w.EditUser()->text(), QStringLiteral("novak"));
    EXPECT_EQ(w.EditPassword()->text(), QStringLiteral("Tajné heslo"));
    EXPECT_EQ(w.EditPassword()->echoMode(), QLineEdit::Password);

    // Changing the current row updates the details at once, with no event processing in between.
    w.ListView()->setCurrentRow(1);
    EXPECT_EQ(w.LabelDevice()->text(), QStringLiteral("eth0"));
    EXPECT_EQ(w.LabelDeviceType()->text(), QStringLiteral("PPPoE"));
    // The PPPoE profile has no number or password, so those fields are empty.
    EXPECT_EQ(w.LabelPhone()->text(), QString());
    EXPECT_EQ(w.EditUser()->text(), QStringLiteral("ordinace@isp"));
    EXPECT_EQ(w.EditPassword()->text(), QString());

    // The commands, with their hints, on the tool bar and in the entries' menu.
    const QList<QAction*> tools = w.ToolBar()->actions();
    ASSERT_EQ(tools.size(), 2);
    EXPECT_EQ(tools[0]->text(), QStringLiteral("Připojení"));
    EXPECT_EQ(tools[0]->toolTip(), QStringLiteral("Připojení vybraného telefonického připojení"));
    EXPECT_EQ(tools[1]->text(), QStringLiteral("Odpojení"));
    EXPECT_EQ(tools[1]->toolTip(), QStringLiteral("Odpojení vybraného telefonického připojení"));
    QStringList menu;
    for (QAction* action : w.PopupMenu()->actions())
        menu << action->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Připojení"), QStringLiteral("Odpojení"),
                                 QStringLiteral("Nastavení")}));

    // Without a selection nothing is shown and nothing can be done.
    w.ListView()->clearSelection();
    EXPECT_EQ(w.LabelDevice()->text(), QString());
    EXPECT_EQ(w.EditUser()->text(), QString());
    // Settings is disabled too, not only dialling and hang-up.
    for (QAction* action : {w.ActionDial(), w.ActionHangUp(), w.ActionSettings()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
}

TEST_F(FRasTest, DiallingLogsItsStartAndHowItWent) {
    struct Case {
        const char* name;
        bool failsAtOnce;
        QStringList lines;
    };
    const Case cases[] = {
        {"connects",
         false,
         {QStringLiteral("Starting to Dial Connection: Modem Tavelo"),
          QStringLiteral("Dial: Připojeno (2)")}},
        {"fails at once",
         true,
         {QStringLiteral("Starting to Dial Connection: Modem Tavelo"),
          QStringLiteral("Dialling Failed - No modem found")}},
    };
    for (const Case& c : cases) {
        // Reset gives each case an empty mock, so the modem is added again and only the failing
        // case has the raising ActivateConnection.
        mock->Reset();
        const QString modem = addModem();
        // The replacement raises a D-Bus error, so dialling fails at once and the log shows the
        // error's message.
        if (c.failsAtOnce)
            mock->AddMethod(ManagerPath, ManagerIface, QStringLiteral("ActivateConnection"),
                            QStringLiteral("ooo"), QStringLiteral("o"),
                            QStringLiteral("raise dbus.exceptions.DBusException('No modem found', "
                                           "name='org.freedesktop.NetworkManager.UnknownDevice')"));
        TfRAS& w = open();
        w.EditUser()->setText(QStringLiteral("jana"));
        w.EditPassword()->setText(QStringLiteral("Nové heslo"));
        // The log is read right after the trigger with no wait, so both lines of each case are
        // written by then.
        w.ActionDial()->trigger();
        EXPECT_EQ(logLines(w), c.lines) << c.name;
        EXPECT_EQ(mock->ActiveConnectionPaths().size(), c.failsAtOnce ? 0 : 1) << c.name;
        // What was typed went to NetworkManager; the password is never logged.
        EXPECT_EQ(mock->SettingsOf(modem)
                      .value(QStringLiteral("gsm"))
                      .value(QStringLiteral("username"))
                      .toString(),
                  QStringLiteral("jana"))
            << c.name;
        EXPECT_FALSE(w.Log()->toPlainText().contains(QStringLiteral("Nové heslo"))) << c.name;
        // Each case ends with its window closed, before the mock is reset for the next one.
        window.reset();
    }
}

TEST_F(FRasTest, AStateIsLoggedOnlyWhenItsNumberChanges) {
    addModem();
    // A NetworkManager that reports the connection as being set up first.
    mock->AddMethod(
        ManagerPath, ManagerIface, QStringLiteral("ActivateConnection"), QStringLiteral("ooo"),
        QStringLiteral("o"),
        QStringLiteral("ret = self.activate_connection(self, args[0], args[1], args[2])\n"
                       "objects[ret].Set('org.freedesktop.NetworkManager.Connection.Active', "
                       "'State', dbus.UInt32(1))"));
    TfRAS& w = open();
    w.ActionDial()->trigger();
    const QString own = mock->ActiveConnectionPaths().value(0);
    ASSERT_FALSE(own.isEmpty());
    // States 1, 2, 2, 3, 3 produce only three state lines in `expected`: a repeated number is not
    // logged again; 1 and 2 are logged as "Dial:", 3 as "Status:".
    for (uint state : {1u, 2u, 2u, 3u, 3u})
        mock->EmitState(own, state);
    const QStringList expected{QStringLiteral("Starting to Dial Connection: Modem Tavelo"),
                               QStringLiteral("Dial: Připojování (1)"),
                               QStringLiteral("Dial: Připojeno (2)"),
                               QStringLiteral("Status: Odpojování (3)")};
    // The state signals come over the bus asynchronously, so the test waits for four lines before
    // hanging up.
    ASSERT_TRUE(NetworkManagerMock::WaitFor([&] { return logLines(w).size() >= 4; }));
    // "Odpojení" hangs up what this window dialled, and waits for it.
    w.ActionHangUp()->trigger();
    EXPECT_EQ(logLines(w), expected + QStringList{QStringLiteral("Hangup: Odpojeno (4)")});
    EXPECT_TRUE(mock->ActiveConnectionPaths().isEmpty());

    // A closed window hears nothing more.
    window.reset();
    // With the window gone, the same service can still dial successfully.
    EXPECT_TRUE(service->Dial(QStringLiteral("Modem Tavelo"), QStringLiteral("novak"),
                              QStringLiteral("Tajné heslo")));
}

TEST_F(FRasTest, AfterTheEntryEditorTheDetailsAreReadAgain) {
    // An editor that ends at once, and one that is not installed.
    for (const char* editor : {"true", "no-such-connection-editor"}) {
        mock->Reset();
        const QString modem = addModem();
        TfRAS& w = open(QString::fromLatin1(editor));
        ASSERT_EQ(w.EditUser()->text(), QStringLiteral("novak"));
        // Meanwhile the profile changed (in the editor, say).
        QDBusMessage update =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"), modem,
                                           ProfileIface, QStringLiteral("Update"));
        update.setArguments({QVariant::fromValue(testsupport::NmSettings{
            {QStringLiteral("connection"),
             {{QStringLiteral("id"), QStringLiteral("Modem Tavelo")}}},
            {QStringLiteral("gsm"), {{QStringLiteral("username"), QStringLiteral("jana")}}}})});
        ASSERT_EQ(mock->Bus().call(update).type(), QDBusMessage::ReplyMessage);
        w.ActionSettings()->trigger();
        // The new read follows the editor's end, so the test waits for it.
        EXPECT_TRUE(NetworkManagerMock::WaitFor([&] {
            return w.EditUser()->text() == QStringLiteral("jana");
        })) << editor;
        window.reset();
    }
}

TEST_F(FRasTest, HangUpAllAsksOnlyWithAnActiveConnection) {
    const QString modem = addModem();
    NetworkManagerDialUp dialUp(mock->Bus());
    // With no active connection nothing is asked and false is returned.
    EXPECT_FALSE(accounts::HangUpAll(dialUp, messages, accounts::HangUpQuestion));
    EXPECT_TRUE(messages.shown().empty());

    mock->Activate(modem);
    // The first call gets No and leaves the connection up; the second gets Yes and hangs it up.
    messages.queueAnswers({util::UserMessages::Answer::No, util::UserMessages::Answer::Yes});
    EXPECT_FALSE(accounts::HangUpAll(dialUp, messages, accounts::HangUpQuestion));
    EXPECT_EQ(mock->ActiveConnectionPaths().size(), 1);
    EXPECT_TRUE(accounts::HangUpAll(dialUp, messages, accounts::HangUpQuestion));
    EXPECT_TRUE(mock->ActiveConnectionPaths().isEmpty());
    // One question was shown for each call made while a connection was active.
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Chcete ukončit stávající vytáčená připojení?"));
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Confirmation);
    EXPECT_EQ(messages.shown()[0].buttons, util::UserMessages::Buttons::YesNo);
}

// The program with NetworkManager's dial-up: the server session falls back to
// the dial-up window and offers the hang-up after its logout.
class DialUpInProgramTest : public MockedNetworkManager {
protected:
    void SetUp() override {
        MockedNetworkManager::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Settings and XDG_CONFIG_HOME are set first, so the stored password below ends up in the
        // test's folder.
        testsupport::KeepSettingsIn(settingsDir.path());
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
        file = folder.path(QStringLiteral("OFF.fbd"));
        auto setup = testsupport::openSchemaDatabase(file);
        testsupport::SetFirstAkt(*setup, 1, 1);
        testsupport::AddLocalUser(*setup, 1, QStringLiteral("jana"), QStringLiteral("heslo"),
                                  QStringLiteral("Jana"));
        // `server` exists only when DialUpAfterLogoutTest started it before calling this SetUp;
        // otherwise `port` stays a closed port.
        if (server)
            port = server->port();
        db::Transaction transaction(*setup);
        db::TransactionScope scope(transaction);
        testsupport::Exec(*setup,
                          QStringLiteral("update USER_REMOTE set LOGIN = '%1', REMOTE_SERVER = "
                                         "'127.0.0.1', REMOTE_PORT = %2 where ID = 1")
                              .arg(synctest::Login)
                              .arg(port));
        // Stored in the same transaction that the scope above covers, together with the server
        // address.
        accounts::StoreRemotePassword(transaction, 1, synctest::Password, platform::SecretVault());
    }
    void TearDown() override {
        // The form goes before the service, since its options hold a raw pointer to it.
        form.reset();
        service.reset();
        MockedNetworkManager::TearDown();
    }

    // The program started on the database with NetworkManager's dial-up and
    // "jana" logged in; runs the statistics update.
    synchro::TFAkt* startAndRun() {
        service = std::make_unique<NetworkManagerDialUp>(mock->Bus());
        app::StartOptions options;
        options.dialUp = service.get();
        options.arguments = {file};
        options.iniPath = folder.path(QStringLiteral("none.ini"));
        form = std::make_unique<app::TMainForm>(options);
        form->show();
        QApplication::processEvents();
        // Logs in as "jana", the local user added in SetUp.
        testsupport::LogIn(*form);
        EXPECT_TRUE(form->UserInfo().Logged);
        // The actions are updated for the logged-in state before the stats command is triggered.
        form->UpdateActions();
        form->action(QStringLiteral("ActionAktStats"))->trigger();
        // The stats command opens the "Transfer" window; its Run() finishes before the tests check
        // what followed.
        auto* akt =
            qobject_cast<synchro::TFAkt*>(form->Windows().FindOpen(QStringLiteral("Transfer")));
        if (akt)
            akt->Run();
        return akt;
    }

    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    QString file;
    // Unless a server replaces it, the account points at a port nobody answers, which drives the
    // fallback to dial-up.
    int port = synctest::ClosedPort();
    std::unique_ptr<distributor::Server> server;
    std::unique_ptr<NetworkManagerDialUp> service;
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(DialUpInProgramTest, AnUnreachableServerOpensTheDialUpWindow) {
    addModem();
    ASSERT_NE(startAndRun(), nullptr);
    // The failed connection left the dial-up window open with the modem selected, without showing
    // a message.
    auto* dialUp = qobject_cast<TfRAS*>(form->Windows().FindOpen(QStringLiteral("ActionRAS")));
    ASSERT_NE(dialUp, nullptr);
    EXPECT_EQ(dialUp->SelectedEntry(), QStringLiteral("Modem Tavelo"));
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The stats task stays queued because it could not reach the server.
    EXPECT_EQ(form->ActionQueue().Texts(), QStringList{QStringLiteral("Akt. statistik")});
}

class DialUpAfterLogoutTest : public DialUpInProgramTest {
protected:
    void SetUp() override {
        serverLog = std::tmpfile();
        // The server starts before the base SetUp, so its real port is written into the account.
        server = std::make_unique<distributor::Server>(synctest::SimulatorOptions(), serverLog);
        server->start();
        DialUpInProgramTest::SetUp();
    }
    void TearDown() override {
        // The program is closed before the server stops, and the log file is closed last.
        DialUpInProgramTest::TearDown();
        server->stop();
        std::fclose(serverLog);
    }
    std::FILE* serverLog = nullptr;
};

TEST_F(DialUpAfterLogoutTest, TheSessionOffersToHangUpTheActiveConnection) {
    // An active connection exists before start, and one Yes is queued for the hang-up question.
    mock->Activate(addModem());
    messages.queueAnswers({util::UserMessages::Answer::Yes});
    ASSERT_NE(startAndRun(), nullptr);
    // An empty queue means the session finished its task before the hang-up question came.
    EXPECT_TRUE(form->ActionQueue().Texts().isEmpty());
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Chcete ukončit stávající vytáčená připojení?")});
    EXPECT_TRUE(mock->ActiveConnectionPaths().isEmpty());
}

} // namespace
