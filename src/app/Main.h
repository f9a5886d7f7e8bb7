#pragma once

#include "app/CommandTable.h"
#include "app/MainActions.h"
#include "app/WindowRegistry.h"
#include "accounts/Session.h"
#include "app/CommandRules.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "sync/Akce.h"
#include "util/ChangeNotifications.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class QLabel;
class QMdiArea;

namespace db {
class DataSource;
}
namespace platform {
class DialUpService;
}

namespace app {

class LoginPanel;

// What the main window is started with.
struct StartOptions {
    QStringList arguments; // command-line arguments after the program's name
    QString iniPath;       // the INI file beside the executable
    QString programDir;
    QString userDataDir;
    platform::DialUpService* dialUp = nullptr; // not owned; none: unavailable
    // Shows a progress line on the splash window while it exists.
    std::function<void(const QString&)> splashStatus;
    // Called after the database library attached (or failed to attach) the
    // database, before anything is shown: the program takes back its
    // termination signals.
    std::function<void()> afterAttach;
    // The default database file is missing and the program opens it
    // in-process: makes it (the first start of an installation). False leaves
    // it missing. None: a missing database ends the start.
    std::function<bool(const QString& file)> createDatabase;
    // Opens a file or address with its default handler (help file).
    std::function<void(const QUrl&)> openUrl;

    static StartOptions FromProgram(const QStringList& arguments);
};

// The multi-document frame. It owns the database connection and the objects
// the whole program shares (session record, request queue, shared SQL
// objects), carries the menus, tool bars, status bar and the login panel, and
// runs the main commands. Every command is a QAction named like the command.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const StartOptions& options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Shared objects.
    db::Database& IBDB() { return m_database; }
    db::Transaction& IBTrDef() { return m_database.defaultTransaction(); }
    db::Transaction& IBTransaction() { return m_ibTransaction; }
    db::Statement& IBSQL() { return m_ibsql; }
    db::Query& IBQRTemp() { return m_ibqrTemp; }
    accounts::TLoginUserInfo& UserInfo() { return m_userInfo; }
    accounts::SessionState sessionState() const { return m_sessionState; }
    void setSessionState(accounts::SessionState state) { m_sessionState = state; }
    synchro::TAkce& ActionQueue() { return m_actionQueue; }
    MainActions& Actions() { return *m_actions; }
    platform::DialUpService& MagRasCon() { return *m_dialUp; }
    QStringList DialUpEntries() const { return m_dialUpEntries; }
    QMdiArea* MdiArea() const { return m_mdiArea; }
    util::ChangeNotifications& Changes() { return m_changes; }
    // Every window a command opens; tests and the program register their factories here.
    WindowRegistry& Windows() { return *m_windows; }
    // What every child window is given.
    const widgets::WindowContext& Context() const { return m_windows->Context(); }
    LoginPanel* LoginBox() const { return m_loginPanel; }
    QWidget* InfoPanel() const { return m_infoPanel; }
    QLabel* StatusPanel(int index) const { return m_statusPanels[index]; }

    // Progress line of the splash window while it exists.
    void SplashStatus(const QString& text);
    // Status panel 2: "Filtr aktivní" while a list is filtered, empty otherwise.
    void SetFilterIndicator(const QString& text);
    QString LastUpdateDate(int kind, bool quoted);
    QVariantMap ExecStoredProc(const QString& procedureName);
    // Opens (or brings forward) the communication window and lets it show the
    // requests just queued.
    void OpenTransfer();
    bool HasOrderAtSupplier();

    // Login and session.
    void Login();
    void Logout();
    void ShowInfoPanel(bool show);
    void CloseAllChildren();
    // Ends the program without questions (a termination request of the system):
    // the settings are kept, the windows closed, the connection closed.
    void Terminate();
    // The user update stored the account's data: a first run is finished, an
    // account that was not updated becomes normal.
    void UserUpdateStored();

    // Decides which commands are enabled; runs whenever the event loop goes idle.
    void UpdateActions();
    QAction* action(const QString& name) const;
    // Runs a command as its menu entry would: only when it is enabled now.
    bool Execute(const QString& name);

    // The program's own HTML help, opened with the desktop's browser.
    void OpenHelpFile();
    // Empty when the program has none.
    QString HelpFile() const;

    // The data source the shared navigation commands act on: the focused
    // grid's, else that of the active child window's first grid.
    db::DataSource* NavigationTarget() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createCommands();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    void connectCommands();
    void connectNavigationCommands();
    void fillGroup(QWidget* container, const CommandGroup& group);
    widgets::WindowContext makeContext();
    bool enabledNow(Enabling enabling) const;
    // Why a command cannot run now; empty when it can.
    QString disabledReason(const Command& command) const;
    static QString baseToolTip(const Command& command);
    static QString baseStatusTip(const Command& command);
    void openDatabase(const StartOptions& options);
    void readDefaultAccount();
    void publishExportPath();
    void centreLoginPanel();
    // Shows the login panel in front, with an empty password field focused.
    void showLoginPanel();
    void afterFirstShow();
    void queueAndTransfer(void (MainActions::*command)());
    void runEffect(const Command& command);
    void openObjZbo();
    void sendAllObj();
    void selectUser();
    void tileSubWindows(Qt::Orientation orientation);
    void restoreSettings();
    void saveSettings();
    bool closeQuery();
    bool childrenAllowClose() const;
    void shutDown();
    void updateNavigation();

    StartOptions m_options;
    db::Database m_database;
    db::Transaction m_ibTransaction;
    db::Statement m_ibsql;
    db::Query m_ibqrTemp;
    accounts::TLoginUserInfo m_userInfo;
    accounts::SessionState m_sessionState = accounts::SessionState::Normal;
    synchro::TAkce m_actionQueue;
    std::unique_ptr<MainActions> m_actions;
    std::unique_ptr<platform::DialUpService> m_ownDialUp;
    platform::DialUpService* m_dialUp = nullptr;
    QStringList m_dialUpEntries;

    QMdiArea* m_mdiArea = nullptr;
    LoginPanel* m_loginPanel = nullptr;
    QPointer<QWidget> m_infoPanel;
    QLabel* m_statusPanels[3] = {};
    QHash<QString, QAction*> m_commands;
    util::ChangeNotifications m_changes;
    std::unique_ptr<WindowRegistry> m_windows;
    bool m_shownOnce = false;
    bool m_closing = false;
};

} // namespace app
