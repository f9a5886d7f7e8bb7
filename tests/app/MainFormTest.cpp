/*
 * Tests TMainForm, the program's main window: start-up over a database file, the first-run,
 * account-not-updated and normal session states, login and logout through the login panel, and the
 * enabling and hints of every command. They also cover the update and order commands, close
 * handling, menus and tool bars, the grid commands, dial-up and help. MainFormTest points
 * QSettings at a scratch folder, installs recorded message boxes and creates the schema database.
 * start() then builds the window and replaces the window openers with fakes that note the window
 * class in opened. LoggedInTest adds an account already marked as downloaded, with a local user
 * jana. trigger and enabled refresh the enabling first, as the idle loop would.
 */
#include "app/LoginPanel.h"
#include "app/Main.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "filters/ui/LookUpDlg.h"
#include "platform/DialUp.h"
#include "support/AppFixtures.h"
#include "support/MainFormLogin.h"
#include "support/QtPrinters.h"
#include "support/TestDatabase.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/MdiChild.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace app;
using util::RecordingUserMessages;
using Answer = util::UserMessages::Answer;

using namespace widgets;

namespace {

// A main window over a fresh database file, with settings in a scratch folder,
// recorded message boxes and window openers that only note their calls.
class MainFormTest : public ::testing::Test {
protected:
    // All four format and scope combinations are redirected, so neither user nor machine settings
    // outside the scratch folder are read or written. The folder lives as long as the fixture, so
    // two start() calls in one test share what the first window saved.
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, settingsDir.path());
        // The recorder is installed before the window exists so that messages from start-up are
        // recorded too.
        util::setUserMessages(&messages);
        file = folder.path(QStringLiteral("OFF.fbd"));
        setup = testsupport::openSchemaDatabase(file);
    }
    // The window is destroyed while the recorder is still installed. Only then is the global hook
    // cleared.
    void TearDown() override {
        form.reset();
        util::setUserMessages(nullptr);
    }

    // Releases the test's own connection and starts the window on the file.
    // realFavourites: the favourites commands do their own work (their dialogs
    // would wait for a user, so the other tests stand in for them).
    TMainForm& start(platform::DialUpService* dialUp = nullptr, bool realFavourites = false) {
        setup.reset();
        // The database file is passed as the first program argument. iniPath names a file that is
        // never created. programDir is where the help file is looked up. URL openings and splash
        // texts are only recorded.
        StartOptions options;
        options.dialUp = dialUp;
        options.arguments = {file};
        options.iniPath = folder.path(QStringLiteral("none.ini"));
        options.programDir = folder.path(QStringLiteral("program/"));
        options.openUrl = [this](const QUrl& url) { opened << url.toString(); };
        options.splashStatus = [this](const QString& text) { splash << text; };
        form = std::make_unique<TMainForm>(options);
        // Each command gets its own N, so each gets a distinct window type for Register.
        fake<1>("Transfer");
        fake<2>("Users");
        fake<3>("OpenZbozi");
        fake<4>("OpenObjZbo");
        fake<5>("OpenObjPrehled");
        fake<6>("OpenFaktury");
        fake<7>("OpenStats");
        fake<8>("OpenEvidPol");
        fake<9>("ActionRAS");
        fake<10>("ActionOffAkt");
        fake<11>("ActionRunOnlineServices");
        // ActionHangUpModem is always replaced. The favourites commands keep their real work only
        // when realFavourites is set, and a replaced command only notes its name in opened.
        for (const char* command :
             {"ActionHangUpModem", "ActionExpFavorites", "ActionImpFavorites"})
            if (!realFavourites || QByteArray(command) == "ActionHangUpModem")
                form->Windows().RegisterWork(QString::fromLatin1(command),
                                             [this, command](const widgets::WindowContext&) {
                                                 opened << QString::fromLatin1(command);
                                             });
        return *form;
    }
    // Before start() this is the fixture's own connection; afterwards it is the window's
    // connection.
    db::Database& database() { return setup ? *setup : form->IBDB(); }

    // A stand-in for the window of a command, opened with the command's own
    // class, caption and flags; it notes the class when it is made.
    template <int N> class FakeWindow : public QWidget {};
    // The fake keeps the registered spec of the command, so caption and flags stay the real ones.
    // ASSERT_NE returns from this void function when the command has no spec. The opener checks
    // that the window is given the form's own database and notes the spec's class; Transfer, for
    // example, notes TFAkt.
    template <int N> void fake(const char* command) {
        const WindowSpec* spec = form->Windows().Spec(QString::fromLatin1(command));
        ASSERT_NE(spec, nullptr) << command;
        form->Windows().Register<FakeWindow<N>>(
            QString::fromLatin1(command), *spec,
            [this, windowClass = spec->windowClass](const widgets::WindowContext& context) {
                EXPECT_EQ(context.database, &form->IBDB());
                opened << windowClass;
                return new FakeWindow<N>;
            });
    }

    void login(const QString& user, const QString& password) {
        testsupport::LogIn(*form, user, password);
    }

    // Only the text part of each request is compared here, without the numeric ID or the
    // parameters.
    QStringList queued() const { return form->ActionQueue().Texts(); }
    // As the user would: the enabling is evaluated when the loop goes idle.
    void trigger(const char* name) {
        form->UpdateActions();
        form->action(QString::fromLatin1(name))->trigger();
    }
    bool enabled(const char* name) {
        form->UpdateActions();
        return form->action(QString::fromLatin1(name))->isEnabled();
    }

    // Members are destroyed in reverse order, so form goes first, before the message recorder, the
    // database file's folder and the settings folder it uses.
    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    QString file;
    std::unique_ptr<db::Database> setup;
    RecordingUserMessages messages;
    QStringList opened;
    QStringList splash;
    std::unique_ptr<TMainForm> form;
};

// The default account marked as downloaded, and a user of another account.
class LoggedInTest : public MainFormTest {
protected:
    // The default account 1 is marked as downloaded, so the window starts in the normal state
    // instead of the first run.
    void SetUp() override {
        MainFormTest::SetUp();
        testsupport::SetFirstAkt(*setup, 1, 1);
        account = testsupport::AddAccount(*setup, QStringLiteral("Zubní laboratoř Praha"));
        testsupport::AddLocalUser(*setup, account, QStringLiteral("jana"), QStringLiteral("heslo"),
                                  QStringLiteral("Jana"));
    }
    int account = 0;
};

TEST_F(MainFormTest, FirstRunWelcomesAndQueuesTheUserUpdate) {
    // With account 1 not downloaded, the window starts in FirstRun with RuId 1 and keeps the login
    // panel hidden.
    TMainForm& main = start(); // the schema's default account was never downloaded
    ASSERT_TRUE(main.IBDB().isOpen());
    EXPECT_EQ(splash, (QStringList{QStringLiteral("Konektuji se k databázi..."),
                                   QStringLiteral("Probíhá kontrola verzí...")}));
    EXPECT_EQ(main.sessionState(), SessionState::FirstRun);
    EXPECT_EQ(main.UserInfo().RuId, 1);
    EXPECT_TRUE(main.LoginBox()->isHidden());

    // The welcome message, the queued user update and the two opened windows are only checked
    // after the window is shown and pending events have run.
    main.show();
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Vítejte v prvním spuštění programu.\rJe potřeba "
                                         "nastavit uživatele a provést povinnou aktualizaci "
                                         "uživatele.")});
    EXPECT_EQ(queued(), QStringList{QStringLiteral("Akt. uživatele")});
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TFAkt"), QStringLiteral("TFUsers")}));
    // In FirstRun only the communication and user-account commands are enabled; the catalogue and
    // Logout are not.
    EXPECT_TRUE(enabled("Transfer"));
    EXPECT_TRUE(enabled("Users"));
    EXPECT_FALSE(enabled("OpenZbozi"));
    EXPECT_FALSE(enabled("Logout"));

    // Clearing the recorder makes the next count refer to the message of the stored update alone.
    messages.clear();
    main.UserUpdateStored();
    EXPECT_EQ(main.sessionState(), SessionState::FirstRunFinished);
    // The login the message asks for is possible at once.
    EXPECT_FALSE(main.LoginBox()->isHidden());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Information);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Aktualizaci uživatele proběhla úspěšně. Nyní se musíte znovu "
                             "přihlásit nebo spustit program."));
    // A second update in the finished state tells nothing more.
    main.UserUpdateStored();
    EXPECT_EQ(main.sessionState(), SessionState::FirstRunFinished);
    EXPECT_EQ(messages.shown().size(), 1u);
    // Logout in FirstRunFinished returns to the normal state with the login panel still visible.
    EXPECT_TRUE(enabled("Logout"));
    trigger("Logout");
    EXPECT_EQ(main.sessionState(), SessionState::Normal);
    EXPECT_FALSE(main.LoginBox()->isHidden());
}

// With account 1 marked as downloaded, start-up shows no message and the state is Normal from the
// beginning.
TEST_F(LoggedInTest, WrongLoginTellsTheUserAndKeepsThePanel) {
    TMainForm& main = start();
    EXPECT_EQ(main.sessionState(), SessionState::Normal);
    main.show();
    QApplication::processEvents();
    ASSERT_TRUE(messages.texts().isEmpty());
    // On a wrong password the panel stays and the password text is selected, so typing replaces
    // it. The status panel, information panel and session account stay as they were.
    login(QStringLiteral("jana"), QStringLiteral("spatne"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Špatný login!")});
    EXPECT_EQ(messages.shown().back().icon, util::UserMessages::Icon::Information);
    EXPECT_TRUE(main.StatusPanel(2)->text().isEmpty());
    EXPECT_FALSE(main.LoginBox()->isHidden());
    EXPECT_EQ(main.LoginBox()->LabeledEditHeslo()->selectedText(), QStringLiteral("spatne"));
    EXPECT_EQ(main.InfoPanel(), nullptr);
    EXPECT_EQ(main.UserInfo().RuId, 1);
}

// A successful login writes "user [account]" into status panel 2, hides the panel, creates the
// information panel and switches RuId to the user's account.
TEST_F(LoggedInTest, LoginShowsTheUserAndTheInformationPanelLogoutEndsIt) {
    TMainForm& main = start();
    main.show();
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    ASSERT_TRUE(main.UserInfo().Logged);
    EXPECT_EQ(main.StatusPanel(2)->text(), QStringLiteral("Jana [Zubní laboratoř Praha]"));
    EXPECT_TRUE(main.LoginBox()->isHidden());
    ASSERT_NE(main.InfoPanel(), nullptr);
    EXPECT_EQ(main.UserInfo().RuId, account);
    EXPECT_EQ(main.sessionState(), SessionState::Normal);
    EXPECT_TRUE(enabled("OpenZbozi"));

    // Logout removes the information panel and empties the password but keeps the login name, so
    // the same user can log in again by typing only the password.
    trigger("Logout");
    EXPECT_EQ(main.InfoPanel(), nullptr);
    EXPECT_FALSE(main.LoginBox()->isHidden());
    EXPECT_TRUE(main.LoginBox()->LabeledEditHeslo()->text().isEmpty());
    EXPECT_EQ(main.LoginBox()->LabeledEditUser()->text(), QStringLiteral("jana"));
    EXPECT_FALSE(main.UserInfo().Logged);
    EXPECT_EQ(main.UserInfo().RuId, account); // stays the last user's account

    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    EXPECT_NE(main.InfoPanel(), nullptr);
}

// The account's flag is cleared here, so the login itself leads to AccountNotUpdated.
TEST_F(LoggedInTest, AccountNotUpdatedDemandsTheUserUpdate) {
    testsupport::SetFirstAkt(*setup, account, 0);
    TMainForm& main = start();
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    EXPECT_EQ(main.sessionState(), SessionState::AccountNotUpdated);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Vzdálený uživatel ješte nebyl aktualizován.\rJe potřeba "
                                         "provést povinnou aktualizaci uživatele.")});
    EXPECT_EQ(queued(), QStringList{QStringLiteral("Akt. uživatele")});
    // Unlike the first run, only the communication window opens, not the user accounts window.
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFAkt")});
    EXPECT_FALSE(enabled("OpenZbozi"));
    EXPECT_TRUE(enabled("ActionAUI"));
    // One stored user update returns this state to Normal without a further message, and the
    // catalogue commands become enabled.
    main.UserUpdateStored();
    EXPECT_EQ(main.sessionState(), SessionState::Normal);
    EXPECT_EQ(messages.shown().size(), 1u); // only the demand above
    EXPECT_TRUE(enabled("OpenZbozi"));
}

// The two flags give the expected enabling for each command before and after login.
struct EnablingCase {
    const char* command;
    bool loggedOut, loggedIn; // in the normal state
};

// Both dial-up commands stay disabled in both columns because start() passes no dial-up service.
// ActionUserSel and actExit are the only commands enabled before login.
TEST_F(LoggedInTest, EnablingOfEveryCommandLoggedOutAndIn) {
    const EnablingCase cases[] = {
        {"ActionA", false, true},
        {"ActionBase", false, true},
        {"ActionCenikAkt", false, true},
        {"ActionAktStats", false, true},
        {"ActionFaktury", false, true},
        {"ActionRabaty", false, true},
        {"ActionEvidPol", false, true},
        {"ActionAktAll", false, true},
        {"ActionAktPrg", false, true},
        {"ActionOffAkt", false, true},
        {"OpenZbozi", false, true},
        {"OpenStats", false, true},
        {"OpenFaktury", false, true},
        {"OpenObjZbo", false, true},
        {"OpenObjPrehled", false, true},
        {"OpenEvidPol", false, true},
        {"ActionRunOnlineServices", false, true},
        {"ActionSendAllObj", false, true},
        {"ActionExpFavorites", false, true},
        {"ActionImpFavorites", false, true},
        {"ActionAUI", false, true},
        {"Transfer", false, true},
        {"Users", false, true},
        {"Logout", false, true},
        {"ActionRAS", false, false},
        {"ActionHangUpModem", false, false}, // no dial-up
        {"ActionUserSel", true, true},
        {"actExit", true, true},
        {"HelpContents", false, false},
    };
    start();
    for (const EnablingCase& c : cases)
        EXPECT_EQ(enabled(c.command), c.loggedOut) << c.command;
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    for (const EnablingCase& c : cases)
        EXPECT_EQ(enabled(c.command), c.loggedIn) << c.command;
}

// Whatever the state, a menu command either runs or is disabled and says why.
TEST_F(LoggedInTest, EveryMenuCommandRunsOrSaysWhyNot) {
    // Declaring the spec again without an opener makes OpenStats a command without a window. It
    // stays disabled after login and gives that reason.
    start();
    // A window this build does not have yet.
    form->Windows().Declare(QStringLiteral("OpenStats"),
                            *form->Windows().Spec(QStringLiteral("OpenStats")));
    // Collects named, enabled-able menu commands (no separators, no submenus) that are disabled
    // without a second tool-tip line. A disabled command carries its reason after a newline in the
    // tool tip, so this list must stay empty.
    const auto silentDisabled = [this] {
        form->UpdateActions();
        QStringList silent;
        for (const QMenu* menu : form->menuBar()->findChildren<QMenu*>())
            for (const QAction* a : menu->actions())
                if (!a->isSeparator() && !a->menu() && !a->objectName().isEmpty() &&
                    !a->isEnabled() && !a->toolTip().contains(QLatin1Char('\n')))
                    silent << a->objectName();
        return silent;
    };
    EXPECT_EQ(silentDisabled(), QStringList());
    EXPECT_EQ(form->action(QStringLiteral("ActionA"))->toolTip(),
              QStringLiteral("Základní aktualizace\nNejprve se přihlaste."));
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    EXPECT_EQ(silentDisabled(), QStringList());
    EXPECT_FALSE(enabled("OpenStats"));
    EXPECT_EQ(form->action(QStringLiteral("OpenStats"))->toolTip(),
              QStringLiteral("Statistiky prodejů\nTato funkce v této verzi programu zatím není."));
    // An enabled command's tool tip is its caption alone; a disabled one adds the reason on a
    // second line.
    EXPECT_TRUE(enabled("ActionA"));
    EXPECT_EQ(form->action(QStringLiteral("ActionA"))->toolTip(),
              QStringLiteral("Základní aktualizace"));
    EXPECT_EQ(form->action(QStringLiteral("ActionRAS"))->toolTip(),
              QStringLiteral("Telefonické připojení\nTelefonické připojení není na tomto počítači "
                             "k dispozici."));
}

// The compound command queues the same seven texts that MainActions queues, and the first window
// opened is the communication window.
TEST_F(LoggedInTest, UpdateCommandsQueueAndOpenTheCommunicationWindow) {
    TMainForm& main = start();
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    trigger("ActionAktAll");
    EXPECT_EQ(queued(),
              (QStringList{"Akt. sortimentu", "Akt. rabatů", "Akt. obj. položek", "Akt. faktur",
                           "Akt. ceníku", "Akt. statistik", "Akt. uživatele"}));
    EXPECT_EQ(opened.value(0), QStringLiteral("TFAkt"));

    main.ActionQueue().Clear();
    trigger("ActionBase");
    trigger("ActionBase");
    EXPECT_EQ(queued(), QStringList{QStringLiteral("Akt. sortimentu")});
}

// Without an order in preparation, the command opens the new-order window at once without asking.
TEST_F(LoggedInTest, NewOrderAsksWhenOneIsInPreparation) {
    TMainForm& main = start();
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    trigger("OpenObjZbo");
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFObjZbozi")});
    EXPECT_TRUE(messages.texts().isEmpty());
    main.CloseAllChildren();
    // Closed child windows are deleted through deferred deletion. Flushing those events removes
    // them before the next command runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    testsupport::AddOrder(main.IBDB(), account);
    opened.clear();
    // The two answers serve the two triggers in turn: Yes opens the order overview and No
    // continues with a new order.
    messages.queueAnswers({Answer::Yes, Answer::No});
    trigger("OpenObjZbo");
    trigger("OpenObjZbo");
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TFObjPrehled"), QStringLiteral("TFObjZbozi")}));
    EXPECT_EQ(messages.texts().value(0),
              QStringLiteral("Existuje rozpracovaná objednávka.\rChcete si vybrat ze seznamu "
                             "objednávek[ANO] nebo pokračovat v nové[NE]?"));
}

// Every message stays in the recorder until clear(), so the second empty-queue message is read at
// index 1.
TEST_F(LoggedInTest, SendAllOrders) {
    TMainForm& main = start();
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    trigger("ActionSendAllObj");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nemáte žádné neodeslané objednávky.")});

    // Another account's order is not this session's to send.
    testsupport::AddOrder(main.IBDB(), 1);
    trigger("ActionSendAllObj");
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("Nemáte žádné neodeslané objednávky."));
    messages.clear();

    // With this order's window open, sending is refused and nothing is queued. Once the windows
    // are closed, the order is queued as a send and a confirm pair, and the communication window
    // opens.
    const int order = testsupport::AddOrder(main.IBDB(), account);
    trigger("OpenObjZbo");
    ASSERT_NE(main.Windows().FindOpen(QStringLiteral("OpenObjZbo")), nullptr);
    trigger("ActionSendAllObj");
    // (value 0: opening the order window asks about the order in preparation)
    EXPECT_EQ(messages.texts().value(1),
              QStringLiteral("Je potřeba uzavřít okno s rozpracovanou objednávkou!"));
    EXPECT_TRUE(queued().isEmpty());

    main.CloseAllChildren();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    opened.clear();
    trigger("ActionSendAllObj");
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("Odeslání objednávky č.%1").arg(order),
                                     QStringLiteral("Potvrzení objednávky č.%1").arg(order)}));
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFAkt")});
}

TEST_F(LoggedInTest, CloseQuery) {
    TMainForm& main = start();
    main.show();
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    // Here 55 puts the order at the supplier, which blocks closing with a warning and opens the
    // order overview.
    const int order = testsupport::AddOrder(main.IBDB(), account, 55);
    EXPECT_FALSE(main.close());
    EXPECT_EQ(messages.texts().value(0),
              QStringLiteral("Existuje objednávka, která je ve fázi rozpracovanosti u "
                             "dodavatele.\rJe potřeba ji dokončit."));
    EXPECT_EQ(messages.shown().at(0).icon, util::UserMessages::Icon::Warning);
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFObjPrehled")});

    // Once the order is marked completed, closing asks for confirmation. The first answer, No,
    // keeps the window; the second, Yes, closes it, disconnects the database and removes the
    // information panel.
    testsupport::Exec(main.IBDB(), QStringLiteral("update OBJEDNAVKA set DOKONCENO=1 where ID=:id"),
                      {{"id", order}});
    messages.clear();
    messages.queueAnswers({Answer::No, Answer::Yes});
    EXPECT_FALSE(main.close());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Přejete si ukončit aplikaci?")});
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(main.IBDB().isOpen());
    EXPECT_EQ(main.InfoPanel(), nullptr);
}

// Nobody is logged in, so the session account is the default one. The added account's order at the
// supplier does not block closing, and only the confirmation is asked.
TEST_F(LoggedInTest, CloseQueryCountsOnlyTheSessionAccount) {
    TMainForm& main = start(); // nobody logged in: the default account
    testsupport::AddOrder(main.IBDB(), account, 55);
    messages.queueAnswers({Answer::No});
    EXPECT_FALSE(main.close());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Přejete si ukončit aplikaci?")});
}

TEST_F(MainFormTest, MissingDefaultDatabaseEndsTheStart) {
    setup.reset();
    // No database argument is given, so the window looks for its default file under userDataDir,
    // finds none and ends the start with an English message.
    StartOptions options;
    options.iniPath = folder.path(QStringLiteral("none.ini"));
    options.programDir = folder.path(QStringLiteral("program/"));
    options.userDataDir = folder.path(QStringLiteral("user/"));
    form = std::make_unique<TMainForm>(options);
    EXPECT_FALSE(form->IBDB().isOpen());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Database file does not exist.")});
}

TEST_F(MainFormTest, ConnectionErrorIsShownAndTheStartEnds) {
    // The folder in this path does not exist, so connecting fails. The failure appears as exactly
    // one error message, whose text is only checked to be non-empty.
    file = folder.path(QStringLiteral("missing/none.fbd"));
    start();
    EXPECT_FALSE(form->IBDB().isOpen());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown().at(0).icon, util::UserMessages::Icon::Error);
    EXPECT_FALSE(messages.texts().at(0).isEmpty());
}

TEST_F(LoggedInTest, StatusBarAndSettings) {
    TMainForm& main = start();
    // A status tip sent to the window goes into status panel 0, and the filter indicator goes into
    // panel 1.
    QStatusTipEvent tip(QStringLiteral("Otevření seznamu zboží"));
    QApplication::sendEvent(&main, &tip);
    EXPECT_EQ(main.StatusPanel(0)->text(), QStringLiteral("Otevření seznamu zboží"));
    main.SetFilterIndicator(QStringLiteral("Filtr aktivní"));
    EXPECT_EQ(main.StatusPanel(1)->text(), QStringLiteral("Filtr aktivní"));

    // Starting the window stores a machine-scope export path ending in export.db.
    const QSettings machine(QSettings::SystemScope, QStringLiteral("Tavelo a.s."),
                            QStringLiteral("Vitrant"));
    EXPECT_TRUE(
        machine.value(QStringLiteral("Export")).toString().endsWith(QStringLiteral("export.db")));

    // The login name is remembered for the next start.
    main.show();
    main.LoginBox()->LabeledEditUser()->setText(QStringLiteral("jana"));
    // Closing asks the exit question, which Yes accepts; the typed login name is saved on the way
    // out.
    messages.queueAnswers({Answer::Yes});
    ASSERT_TRUE(main.close());
    // The old window is destroyed before start() builds a new one, so two windows never hold the
    // file at once.
    form.reset();
    start();
    EXPECT_EQ(form->LoginBox()->LabeledEditUser()->text(), QStringLiteral("jana"));
}

// Menus: captions and separators in order ("-" for a separator, ">" for a submenu).
QStringList menuLayout(QMenu* menu) {
    // Separators become "-" and submenus ">" plus their title. Other actions become
    // objectName|text, so each menu position checks both the command and its caption.
    QStringList layout;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            layout << QStringLiteral("-");
        else if (a->menu())
            layout << QStringLiteral(">") + a->text();
        else
            layout << a->objectName() + QLatin1Char('|') + a->text();
    }
    return layout;
}

// Captions keep their & access-key markers. Both nested submenus appear in their parent menu as
// ">" entries and are checked by their own object names.
TEST_F(MainFormTest, MenusAndToolBars) {
    TMainForm& main = start();
    auto menu = [&](const char* name) { return main.findChild<QMenu*>(QString::fromLatin1(name)); };
    EXPECT_EQ(menuLayout(menu("MenuProgram")),
              (QStringList{"Transfer|Komunikace", "Users|Uživatelské účty", "-",
                           "ActionRAS|Telefonické připojení",
                           "ActionHangUpModem|Odpojení všech vytáčených připojení", "-", ">Servis",
                           "-", "Logout|Odhlášení", "actExit|E&xit"}));
    EXPECT_EQ(menuLayout(menu("MenuServis")),
              (QStringList{"ActionOffAkt|Offline aktualizace", "-",
                           "ActionAktPrg|Aktualizace verze programu", "-",
                           "ActionExpFavorites|Export oblíbených položek",
                           "ActionImpFavorites|Import oblíbených položek"}));
    EXPECT_EQ(menuLayout(menu("MenuObjednavka")),
              (QStringList{"OpenObjZbo|Nová objednávka", "OpenObjPrehled|Přehled objednávek", "-",
                           "ActionSendAllObj|Odeslání všech objednávek"}));
    EXPECT_EQ(menuLayout(menu("MenuPrehledy")),
              (QStringList{"OpenZbozi|Sortiment", "OpenStats|Statistiky prodejů",
                           "OpenFaktury|Faktury", "OpenEvidPol|Objednané položky", "-",
                           "ActionRunOnlineServices|Online služby"}));
    EXPECT_EQ(
        menuLayout(menu("MenuAktualizace")),
        (QStringList{"ActionA|Základní", "ActionCenikAkt|Nákupní ceny", "ActionAktStats|Statistiky",
                     "-", "ActionAktAll|Vše", "-", ">Jednotlivě"}));
    EXPECT_EQ(menuLayout(menu("MenuJednotlive")),
              (QStringList{"ActionAUI|Uživatel", "ActionBase|Sortiment", "ActionFaktury|Faktury",
                           "ActionRabaty|Rabaty", "ActionEvidPol|Objednané položky"}));
    EXPECT_EQ(menuLayout(menu("MenuHelp")),
              (QStringList{"HelpContents|&Obsah", "-", "HelpAbout|O &aplikaci..."}));
    EXPECT_EQ(menu("MenuOkno")->title(), QStringLiteral("&Okno"));

    // Tool bars are compared by icon text, which for the close command keeps its & marker.
    auto bar = [&](const char* name) {
        QStringList texts;
        for (QAction* a : main.findChild<QToolBar*>(QString::fromLatin1(name))->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->iconText());
        return texts;
    };
    EXPECT_EQ(bar("ToolBar1"), (QStringList{"Exit", "-", "Komunikace", "Telefonické připojení", "-",
                                            "Aktualizovat vše", "-", "&Zavřít aktivní okno"}));
    // The tool button keeps the access key of "&Zavřít aktivní okno".
    auto* band1 = main.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    auto* closeButton = qobject_cast<QToolButton*>(
        band1->widgetForAction(main.action(QStringLiteral("WindowClose"))));
    ASSERT_NE(closeButton, nullptr);
    EXPECT_EQ(closeButton->text(), QStringLiteral("&Zavřít aktivní okno"));
    EXPECT_EQ(bar("ToolBar2"),
              (QStringList{"Nová objednávka", "Přehled objednávek", "-", "Sortiment", "Faktury",
                           "Statistiky prodejů", "Objednané položky", "-", "Online služby"}));
    // Nobody is logged in: the hints say why the command waits.
    EXPECT_EQ(main.action(QStringLiteral("OpenZbozi"))->statusTip(),
              QStringLiteral("Otevření seznamu zboží – Nejprve se přihlaste."));
    EXPECT_EQ(main.action(QStringLiteral("OpenZbozi"))->toolTip(),
              QStringLiteral("Přehled sortimentu\nNejprve se přihlaste."));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("VITRANT DUO v. 9.0.0.0"));
}

TEST_F(MainFormTest, HelpOpensTheProgramsOwnHelp) {
    TMainForm& main = start();
    // The help is looked for as help/index.html under programDir. When it is missing, a message is
    // shown and no URL is opened.
    main.OpenHelpFile();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Nápověda programu (help/index.html) nebyla nalezena.")});

    const QString help = folder.path(QStringLiteral("program/help/index.html"));
    QDir().mkpath(QFileInfo(help).absolutePath());
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Once the file exists, even empty, it is opened as a local file URL.
    main.OpenHelpFile();
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(help).toString()});
}

} // namespace

namespace {

// A child window with a grid over the local users, like the list windows.
class UsersList : public QWidget {
public:
    // Members are built in declaration order: the transaction, the query over it, the data source
    // over the query, then the grid, which the widget owns as its parent. The source opens at
    // once, so the grid has rows when the window is shown.
    explicit UsersList(db::Database& database)
        : transaction(database), query(database, transaction), source(&query),
          grid(new widgets::DBGrid(this)) {
        query.setSql(QStringLiteral("select ID, LOGIN from USER_LOCAL order by ID"));
        source.setKeyField(QStringLiteral("ID"));
        grid->setDataSource(&source);
        source.open();
    }
    db::Transaction transaction;
    db::Query query;
    db::DataSource source;
    widgets::DBGrid* grid;
};

// Before a grid has focus, the navigation commands have nothing to act on and are disabled.
TEST_F(LoggedInTest, NavigationCommandsActOnTheFocusedGrid) {
    TMainForm& main = start();
    main.show();
    EXPECT_FALSE(enabled("DataSetNext"));
    auto* list = widgets::ShowMdiChild<UsersList>(*main.MdiArea(), QStringLiteral("Uživatelé"),
                                                  true, [&] { return new UsersList(main.IBDB()); });
    list->grid->setFocus();
    ASSERT_EQ(list->source.currentRow(), 0);
    // The list has two rows ordered by ID: the default account's user and jana. At the first row
    // Prior is disabled. Insert is disabled because the source has no update SQL.
    EXPECT_FALSE(enabled("DataSetPrior"));
    EXPECT_TRUE(enabled("DataSetNext"));
    EXPECT_TRUE(enabled("TransactionCommit"));
    EXPECT_FALSE(enabled("DataSetInsert")); // a read-only list
    trigger("DataSetNext");
    EXPECT_EQ(list->source.currentRow(), 1);
    trigger("DataSetFirst");
    EXPECT_EQ(list->source.currentRow(), 0);
    trigger("DataSetLast");
    EXPECT_EQ(list->query.value(QStringLiteral("LOGIN")).toString(), QStringLiteral("jana"));
    trigger("DataSetRefresh");
    EXPECT_EQ(list->query.value(QStringLiteral("LOGIN")).toString(), QStringLiteral("jana"));
    // Committing ends the list's transaction and closes the source, after which Commit has nothing
    // left to commit.
    trigger("TransactionCommit");
    EXPECT_FALSE(list->source.isOpen());
    EXPECT_FALSE(enabled("TransactionCommit"));

    // Logout closes the child windows.
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    trigger("Logout");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.MdiArea()->subWindowList().isEmpty());
}

} // namespace

namespace {

// The shared edit commands work on any window whose grid's dataset can write:
// each post is committed at once while the list stays open.
TEST_F(LoggedInTest, EditCommandsPostOnAWritableGrid) {
    TMainForm& main = start();
    main.show();
    auto* list = widgets::ShowMdiChild<UsersList>(*main.MdiArea(), QStringLiteral("Uživatelé"),
                                                  true, [&] { return new UsersList(main.IBDB()); });
    // Giving the source an update statement makes its dataset writable, which is what enables the
    // edit commands.
    list->source.setUpdateSql(
        {QStringLiteral("update USER_LOCAL set LOGIN=:LOGIN where ID=:OLD_ID"), {}, {}});
    list->grid->setFocus();
    trigger("DataSetLast");
    EXPECT_TRUE(enabled("DataSetEdit"));
    EXPECT_FALSE(enabled("DataSetPost"));
    trigger("DataSetEdit");
    EXPECT_TRUE(enabled("DataSetPost"));
    // While a row is being edited, moving is disabled, so an edit has to be posted or cancelled
    // first.
    EXPECT_FALSE(enabled("DataSetNext")); // no moves while a row is edited
    list->source.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("jana2"));
    trigger("DataSetPost");
    EXPECT_FALSE(list->source.isEditing());
    EXPECT_TRUE(list->source.isOpen());
    EXPECT_EQ(list->query.value(QStringLiteral("LOGIN")).toString(), QStringLiteral("jana2"));
    // Committed: another transaction sees it.
    EXPECT_EQ(
        testsupport::Scalar(main.IBDB(),
                            QStringLiteral("select count(*) from USER_LOCAL where LOGIN='jana2'"))
            .toInt(),
        1);

    // Cancel drops the typed value, and the row shows the last posted value again.
    trigger("DataSetEdit");
    list->source.setFieldValue(QStringLiteral("LOGIN"), QStringLiteral("zruseno"));
    trigger("DataSetCancel");
    EXPECT_EQ(list->query.value(QStringLiteral("LOGIN")).toString(), QStringLiteral("jana2"));
}

TEST_F(LoggedInTest, UserListOfEveryAccountFillsTheNameField) {
    TMainForm& main = start();
    main.show();
    // The password is set beforehand to show that choosing a user leaves it untouched.
    main.LoginBox()->LabeledEditHeslo()->setText(QStringLiteral("kept"));
    QString caption;
    int rows = 0;
    // The selection dialog is modal, so its checks run from a zero timer that fires inside the
    // dialog's own event loop. If no lookup dialog is active, nothing is recorded and the checks
    // below fail.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<filters::TLookUpDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        caption = dialog->windowTitle();
        rows = dialog->Grid()->model()->rowCount();
        dialog->Preselect(2); // jana, of another account than the default
        dialog->accept();
    });
    trigger("ActionUserSel");
    EXPECT_EQ(caption, QStringLiteral("Vyberte uživatele"));
    EXPECT_EQ(rows, 2); // admin of the default account and jana
    EXPECT_EQ(main.LoginBox()->LabeledEditUser()->text(), QStringLiteral("jana"));
    EXPECT_EQ(main.LoginBox()->LabeledEditHeslo()->text(), QStringLiteral("kept"));
}

} // namespace

namespace {

// A machine with dial-up networking and a given phone book.
class FakeDialUp : public platform::DialUpService {
public:
    // A fake dial-up service: it is always available and lists the given entries. It knows entry
    // names only, reports no active connections, fails every dial and edit, and ignores hang-ups.
    explicit FakeDialUp(QStringList entries) : m_entries(std::move(entries)) {}
    bool IsAvailable() const override { return true; }
    QStringList Entries() override { return m_entries; }
    platform::DialUpEntry EntryDetails(const QString& name) override {
        platform::DialUpEntry entry;
        entry.name = name;
        return entry;
    }
    QList<platform::DialUpConnection> ActiveConnections() override { return {}; }
    bool Dial(const QString&, const QString&, const QString&) override { return false; }
    void HangUpOwn() override {}
    void HangUp(const QString&) override {}
    bool EditEntry(const QString&, std::function<void()>) override { return false; }

private:
    QStringList m_entries;
};

// Dial-up needs both a login and at least one phone-book entry, while hanging up needs only the
// login.
TEST_F(LoggedInTest, DialUpCommandsNeedTheServiceAndAnEntry) {
    FakeDialUp phoneBook({QStringLiteral("Modem Tavelo")});
    start(&phoneBook);
    EXPECT_EQ(form->DialUpEntries(), QStringList{QStringLiteral("Modem Tavelo")});
    EXPECT_FALSE(enabled("ActionRAS"));
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    EXPECT_TRUE(enabled("ActionRAS"));
    EXPECT_TRUE(enabled("ActionHangUpModem"));

    // The window using the first phone book is destroyed before the next start.
    form.reset();
    FakeDialUp empty({});
    start(&empty);
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    EXPECT_FALSE(enabled("ActionRAS"));
}

} // namespace

namespace {

// A child window that keeps a query open on the program's database and
// refuses to close, as the communication window does during a run.
class BusyWindow : public QWidget {
public:
    // Opens a query in its constructor, so a live query exists for as long as the window does.
    BusyWindow(db::Database& database, bool& databaseOpenAtEnd)
        : m_transaction(database), m_query(database, m_transaction),
          m_databaseOpenAtEnd(databaseOpenAtEnd) {
        m_query.setSql(QStringLiteral("select ID from USER_REMOTE"));
        m_query.open();
    }
    // Records whether the connection was still open when the window was destroyed, then closes its
    // query.
    ~BusyWindow() override {
        m_databaseOpenAtEnd = m_transaction.database().isOpen();
        m_query.close();
    }

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    db::Transaction m_transaction;
    db::Query m_query;
    bool& m_databaseOpenAtEnd;
};

// The Transfer opener is replaced by the refusing window. Because databaseOpenAtEnd starts false,
// the test passes only if the window is destroyed with the form while the connection is still
// open.
TEST_F(LoggedInTest, ChildWindowsGoBeforeTheConnectionAlsoWhenTheyRefuseToClose) {
    TMainForm& main = start();
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    bool databaseOpenAtEnd = false;
    WindowSpec spec = *main.Windows().Spec(QStringLiteral("Transfer"));
    main.Windows().Register<BusyWindow>(
        QStringLiteral("Transfer"), spec, [&](const widgets::WindowContext& context) {
            return new BusyWindow(*context.database, databaseOpenAtEnd);
        });
    trigger("Transfer");
    ASSERT_NE(main.Windows().FindOpen(QStringLiteral("Transfer")), nullptr);
    main.CloseAllChildren(); // refused
    ASSERT_NE(main.Windows().FindOpen(QStringLiteral("Transfer")), nullptr);
    form.reset();
    EXPECT_TRUE(databaseOpenAtEnd);
}

TEST_F(LoggedInTest, InformationPanelFollowsTheUpdateDatesNotification) {
    TMainForm& main = start();
    main.show();
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    ASSERT_NE(main.InfoPanel(), nullptr);
    auto* list = main.InfoPanel()->findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->topLevelItemCount(), 0);
    // Column 1 of an item shows "není" while its kind has no stamp.
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("není"));

    // Stamps for kinds 1 to 7 are written directly to the database. The panel changes only after
    // the update-dates notification is emitted.
    for (int kind = 1; kind <= 7; ++kind)
        testsupport::SetUpdateDate(main.IBDB(), account, kind,
                                   QDateTime(QDate(2026, 12, 1), QTime(8, 30)),
                                   QDateTime(QDate(2026, 12, 1), QTime(8, 31)));
    emit main.Changes().updateDatesChanged();
    bool dated = false;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        dated = dated || list->topLevelItem(i)->text(1).startsWith(QStringLiteral("01.12.2026"));
    EXPECT_TRUE(dated);
}

TEST_F(MainFormTest, PasswordShowsStarsAndDialogsKeepTheirOwnTitles) {
    TMainForm& main = start();
    QLineEdit* password = main.LoginBox()->LabeledEditHeslo();
    // Five characters are entered, and the field shows five stars.
    password->setText(QStringLiteral("tajné"));
    EXPECT_EQ(password->displayText(), QStringLiteral("*****"));

    // The product caption titles the main window and the message boxes, and
    // is not appended to the caption of every dialog.
    EXPECT_EQ(main.windowTitle(), util::ProductCaption());
    EXPECT_EQ(util::ApplicationTitle(), util::ProductCaption());
    EXPECT_NE(QGuiApplication::applicationDisplayName(), util::ProductCaption());
}

} // namespace

namespace {

// The favourites commands run their work from the main window: without
// favourites the export only says so and asks for no file.
TEST_F(LoggedInTest, FavouritesExportRunsFromTheMenu) {
    // Passing true keeps the real favourites work. The user has no favourites, so the export only
    // shows a message and leaves no modal dialog open.
    TMainForm& main = start(nullptr, true);
    main.show();
    login(QStringLiteral("jana"), QStringLiteral("heslo"));
    ASSERT_TRUE(enabled("ActionExpFavorites"));
    messages.clear();
    trigger("ActionExpFavorites");
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Přihlášený uživatel nemá žádné oblíbené položky.")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
