/*
 * Builds and runs the program's main window. The constructor assembles the MDI frame, commands,
 * menus, tool bars and status panels from the command tables, puts the login panel over the client
 * area, opens and upgrades the database and reads the default account, which sets m_sessionState.
 * UpdateActions then runs whenever the event loop is about to wait, enabling commands and giving
 * reasons from login, session state, dial-up and child windows. Login, Logout and UserUpdateStored
 * move m_sessionState; closeEvent asks the children and closeQuery, then shutDown saves settings
 * and closes windows before the connection.
 */
#include "app/Main.h"

#include "widgets/ImageList.h"
#include "app/LoginPanel.h"
#include "db/DataSource.h"
#include "db/SchemaUpgrade.h"
#include "filters/ui/LookUpDlg.h"
#include "ordering/OrderImport.h"
#include "platform/DialUp.h"
#include "app/DatabaseChoice.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "views/ui/DDatumy.h"
#include "widgets/DBGrid.h"
#include "app/CloseQuery.h"
#include "util/ErrorBoundary.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QTimer>

namespace app {

namespace {

// The frame's client area: grey, with the "LOGO" picture tiled in rows and
// columns from 20 pixels below its top.
class TiledMdiArea : public QMdiArea {
public:
    // The logo is loaded once; a null logo leaves only the grey background.
    explicit TiledMdiArea(QWidget* parent) : QMdiArea(parent), m_logo(widgets::LogoBitmap()) {
        setBackground(QColor(Qt::gray));
    }

protected:
    // Example: a 500x300 viewport and a 100x50 logo give rows at y 20, 70, 120, 170, 220 and 270
    // and columns at x 0 to 400, 30 copies in all.
    void paintEvent(QPaintEvent* event) override {
        QMdiArea::paintEvent(event);
        // The early return also keeps the loops from stepping by a zero width or height.
        if (m_logo.isNull())
            return;
        QPainter painter(viewport());
        const QSize area = viewport()->size();
        for (int y = 20; y < area.height(); y += m_logo.height())
            for (int x = 0; x < area.width(); x += m_logo.width())
                painter.drawPixmap(x, y, m_logo);
    }

private:
    QPixmap m_logo;
};

} // namespace

// Only the arguments and the three paths are set; the hooks the form checks before use (dialUp,
// createDatabase, afterAttach, splashStatus, openUrl) are not touched here.
StartOptions StartOptions::FromProgram(const QStringList& arguments) {
    StartOptions options;
    options.arguments = arguments;
    options.iniPath = util::IniFilePath();
    options.programDir = util::ProgramDir();
    options.userDataDir = util::UserDataDir();
    return options;
}

TMainForm::TMainForm(const StartOptions& options, QWidget* parent)
    : QMainWindow(parent), m_options(options), m_ibTransaction(m_database),
      m_ibsql(m_database, m_ibTransaction), m_ibqrTemp(m_database, m_database.defaultTransaction()) {
    setObjectName(QStringLiteral("MainForm"));
    // 1. Nobody is logged in, no information panel.
    m_sessionState = accounts::SessionState::Normal;
    m_userInfo = accounts::TLoginUserInfo();
    // Made before any command can run; queueAndTransfer, the close check and the date queries all
    // call through it.
    m_actions = std::make_unique<MainActions>(m_database, m_actionQueue, m_userInfo);
    // An injected dial-up is used as given and not owned; otherwise the form owns an
    // UnavailableDialUp in m_ownDialUp, so m_dialUp is never null.
    if (m_options.dialUp) {
        m_dialUp = m_options.dialUp;
    } else {
        m_ownDialUp = std::make_unique<platform::UnavailableDialUp>();
        m_dialUp = m_ownDialUp.get();
    }

    // 2.-6. Frame, hints to status panel 1, help, caption.
    m_mdiArea = new TiledMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdiArea);
    // The registry gets a context whose callbacks capture this, so windows reach the form's
    // commands and other windows through it.
    m_windows = std::make_unique<WindowRegistry>(*m_mdiArea, makeContext());
    RegisterProgramWindows(*m_windows);
    // Commands come first: fillGroup throws for a menu item that names no command, and
    // connectCommands and UpdateActions look each one up by name.
    createCommands();
    createMenus();
    createToolBars();
    createStatusBar();
    connectCommands();
    setWindowTitle(util::ProductCaption());
    util::SetApplicationTitle(util::ProductCaption());
    setWindowIcon(widgets::CommandIcon(QStringLiteral("Application")));
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TMainForm::OpenHelpFile);
    resize(1024, 720);

    // 7. The login panel, centred in the client area.
    m_loginPanel = new LoginPanel(action(QStringLiteral("ActionUserSel")), m_mdiArea->viewport());
    connect(m_loginPanel, &LoginPanel::loginRequested, this, &TMainForm::Login);
    m_mdiArea->viewport()->installEventFilter(this);
    // While the panel waits for a login it stays in front of the child windows.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        if (m_loginPanel->isVisible())
            m_loginPanel->raise();
    });
    restoreSettings();
    centreLoginPanel();

    // 8.-11. Database, connection, schema.
    openDatabase(options);
    // Without an open database the constructor stops here: no default account, no aboutToBlock
    // hook, and the commands keep the enabling set by createCommands; closeEvent then lets the
    // window close without questions.
    if (!m_database.isOpen())
        return;
    // 12.-15.
    readDefaultAccount();
    // In FirstRun the panel stays hidden; afterFirstShow queues the user update instead.
    m_loginPanel->setVisible(m_sessionState == accounts::SessionState::Normal);
    publishExportPath();
    // An order import that a crash interrupted: imported files go, the others
    // are offered again.
    util::RunGuarded([&] { ordering::RecoverOrderImport(m_database, util::OrderImportFile()); });
    if (m_dialUp->IsAvailable())
        m_dialUpEntries = m_dialUp->Entries();

    // UpdateActions runs each time the event loop is about to wait, so enabling follows every
    // change without a signal per change; the direct call sets the starting state.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMainForm::UpdateActions);
    UpdateActions();
}

TMainForm::~TMainForm() {
    // Child windows hold queries and transactions on the connection: they go
    // first, also those that refused to close (a running communication).
    delete m_infoPanel;
    // Closed ones waiting for their deferred deletion included.
    QList<QPointer<QMdiSubWindow>> children;
    // Pointers are gathered as QPointer first because deleting one window can delete others inside
    // it; those turn null, and deleting null does nothing.
    for (QMdiSubWindow* child : m_mdiArea->findChildren<QMdiSubWindow*>())
        children << child;
    for (const QPointer<QMdiSubWindow>& child : children)
        delete child.data();
    // Remaining top-level windows parented to the form, such as dialogs, go too, before the
    // connection closes.
    for (QWidget* window : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (window->isWindow())
            delete window;
    m_database.forceClose();
}

widgets::WindowContext TMainForm::makeContext() {
    widgets::WindowContext context;
    context.database = &m_database;
    context.user = &m_userInfo;
    context.actionQueue = &m_actionQueue;
    context.changes = &m_changes;
    // runCommand goes through Execute, so windows are refused a disabled command just as the menus
    // are.
    context.runCommand = [this](const QString& name) { return Execute(name); };
    context.openWindow = [this](const QString& name) { return m_windows->Open(name); };
    context.findWindow = [this](const QString& name) { return m_windows->FindOpen(name); };
    context.setFilterIndicator = [this](const QString& text) { SetFilterIndicator(text); };
    context.dialUp = m_dialUp;
    context.userUpdateStored = [this] { UserUpdateStored(); };
    return context;
}

// ---- start-up ----

void TMainForm::openDatabase(const StartOptions& options) {
    const DatabaseSettings settings = ReadDatabaseSettings(options.iniPath);
    // Called again, it first closes a connection that is still open.
    if (m_database.isOpen())
        m_database.forceClose();
    DatabaseChoice choice =
        ChooseDatabaseName(options.arguments, settings, options.programDir, options.userDataDir);
    // The first start of a user: his own database is made in his data folder
    // (never relative to whatever folder the program was started in).
    if (choice.missing && settings.localFB && !options.userDataDir.isEmpty() &&
        m_options.createDatabase && m_options.createDatabase(choice.name))
        choice = ChooseDatabaseName(options.arguments, settings, options.programDir,
                                    options.userDataDir);
    if (choice.missing) {
        util::userMessages().information(QStringLiteral("Database file does not exist."));
        // quit is queued on a zero timer because this runs inside the constructor; the constructor
        // itself stops at its isOpen check.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    SplashStatus(QStringLiteral("Konektuji se k databázi..."));
    QString openError;
    try {
        m_database.open(ConnectionParams(choice.name, settings));
    } catch (const std::exception& error) {
        openError = util::ErrorText(error);
    }
    // afterAttach runs whether or not the open succeeded, before any error is shown.
    if (m_options.afterAttach)
        m_options.afterAttach();
    if (!openError.isEmpty()) {
        util::userMessages().error(openError);
        return;
    }
    SplashStatus(QStringLiteral("Probíhá kontrola verzí..."));
    // A failing upgrade can leave the connection closed, which the constructor's isOpen check then
    // catches.
    util::RunGuarded([&] { db::UpgradeSchema(m_database); });
}

// Only the first row with vychozi=1 is read; with none, RuId and the session state stay as the
// constructor set them.
void TMainForm::readDefaultAccount() {
    util::RunGuarded([&] {
        // Closed first because Login reuses the same query object.
        m_ibqrTemp.close();
        m_ibqrTemp.setSql(QStringLiteral("SELECT * from user_remote where vychozi=1"));
        m_ibqrTemp.open();
        if (!m_ibqrTemp.eof()) {
            // A FIRST_AKT of 0 marks the first run; RuId is set without anybody being logged in.
            if (m_ibqrTemp.value(QStringLiteral("FIRST_AKT")).toInt() == 0)
                m_sessionState = accounts::SessionState::FirstRun;
            m_userInfo.RuId = m_ibqrTemp.value(QStringLiteral("ID")).toInt();
        }
        m_ibqrTemp.close();
    });
}

void TMainForm::publishExportPath() {
    // For the program that delivers order files; a machine-wide setting that
    // an ordinary user may not be allowed to write, which is fine.
    QSettings machine(QSettings::SystemScope, QStringLiteral("Tavelo a.s."), QStringLiteral("Vitrant"));
    if (machine.isWritable())
        machine.setValue(QStringLiteral("Export"), util::OrderImportFile());
}

// Panel 1 shows the filter indicator that windows set through the context.
void TMainForm::SetFilterIndicator(const QString& text) {
    m_statusPanels[1]->setText(text);
}

// Without a splashStatus hook the texts are dropped.
void TMainForm::SplashStatus(const QString& text) {
    if (m_options.splashStatus)
        m_options.splashStatus(text);
}

// ---- commands ----

QAction* TMainForm::action(const QString& name) const {
    // Null for a name not in m_commands.
    return m_commands.value(name);
}

bool TMainForm::Execute(const QString& name) {
    // UpdateActions runs first so the command is judged by the current state, not by the last idle
    // update; an unknown or disabled name returns false without triggering.
    UpdateActions();
    QAction* command = action(name);
    if (!command || !command->isEnabled())
        return false;
    command->trigger();
    return true;
}

void TMainForm::createCommands() {
    // Tips are set here and rewritten by UpdateActions; only Never commands start disabled.
    for (const Command& c : Commands()) {
        auto* command = new QAction(c.caption, this);
        command->setObjectName(c.name);
        command->setToolTip(baseToolTip(c));
        command->setStatusTip(baseStatusTip(c));
        if (!c.iconText.isEmpty())
            command->setIconText(c.iconText);
        if (!c.shortcut.isEmpty())
            command->setShortcut(QKeySequence(c.shortcut, QKeySequence::PortableText));
        command->setIcon(widgets::CommandIcon(c.picture.isEmpty() ? c.name : c.picture));
        command->setEnabled(c.enabling != Enabling::Never);
        m_commands.insert(c.name, command);
    }
}

namespace {

// Throws std::logic_error for a name with no group, so a mistake in the menu tables surfaces at
// start.
const CommandGroup& groupNamed(const QString& objectName) {
    for (const CommandGroup& g : Menus())
        if (g.objectName == objectName)
            return g;
    throw std::logic_error("unknown menu " + objectName.toStdString());
}

} // namespace

// Fills a menu or tool bar from its group: "-" is a separator, ">Name" the
// submenu of that object name.
void TMainForm::fillGroup(QWidget* container, const CommandGroup& group) {
    // Each item adds exactly one action: a command, a separator or a submenu's action.
    for (const QString& item : group.items) {
        if (item == QLatin1String("-")) {
            auto* separator = new QAction(container);
            separator->setSeparator(true);
            container->addAction(separator);
        } else if (item.startsWith(QLatin1Char('>'))) {
            // The submenu is filled recursively from its own group.
            const CommandGroup& sub = groupNamed(item.mid(1));
            auto* menu = new QMenu(sub.title, container);
            menu->setObjectName(sub.objectName);
            menu->setToolTipsVisible(true); // a disabled command says why
            fillGroup(menu, sub);
            container->addAction(menu->menuAction());
        } else {
            QAction* command = action(item);
            if (!command)
                throw std::logic_error("a menu names an unknown command " + item.toStdString());
            container->addAction(command);
        }
    }
}

void TMainForm::createMenus() {
    // Groups named by a '>' item are collected first and skipped at top level, so each submenu
    // appears only inside its parent.
    QSet<QString> submenus;
    for (const CommandGroup& g : Menus())
        for (const QString& item : g.items)
            if (item.startsWith(QLatin1Char('>')))
                submenus.insert(item.mid(1));
    for (const CommandGroup& g : Menus()) {
        if (submenus.contains(g.objectName))
            continue;
        QMenu* menu = menuBar()->addMenu(g.title);
        menu->setObjectName(g.objectName);
        menu->setToolTipsVisible(true); // a disabled command says why
        fillGroup(menu, g);
    }

    // The window menu lists the open child windows after its commands.
    QMenu* window = menuBar()->findChild<QMenu*>(QStringLiteral("MenuOkno"));
    // As fillGroup adds one action per item, the actions past this count are the window list built
    // at the previous opening.
    const int fixedEntries = int(groupNamed(QStringLiteral("MenuOkno")).items.size());
    // The list is rebuilt each time the menu opens, so it matches the current child windows.
    connect(window, &QMenu::aboutToShow, this, [this, window, fixedEntries] {
        const QList<QAction*> all = window->actions();
        for (int i = fixedEntries; i < all.size(); ++i) {
            window->removeAction(all[i]);
            // Only actions the menu made itself are deleted, and only later, as the menu is about
            // to show.
            if (all[i]->parent() == window)
                all[i]->deleteLater();
        }
        const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList();
        if (!children.isEmpty())
            window->addSeparator();
        int number = 1;
        for (QMdiSubWindow* child : children) {
            // Example: children "A", "B", "C" give "&1 A", "&2 B", "&3 C", the active one checked,
            // each activating its window.
            QAction* entry = window->addAction(
                QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
            entry->setCheckable(true);
            entry->setChecked(child == m_mdiArea->activeSubWindow());
            connect(entry, &QAction::triggered, this,
                    [this, child] { m_mdiArea->setActiveSubWindow(child); });
        }
    });
}

void TMainForm::createToolBars() {
    bool first = true;
    for (const CommandGroup& g : ToolBars()) {
        if (!first)
            addToolBarBreak(); // each band has a row of its own
        first = false;
        QToolBar* band = addToolBar(g.title);
        band->setObjectName(g.objectName);
        band->setIconSize(QSize(24, 24));
        band->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        band->setMovable(false);
        fillGroup(band, g);
    }
}

void TMainForm::createStatusBar() {
    // Panel 0 shows status tips (see event), panel 1 the filter indicator and panel 2 the logged
    // user; the first two have fixed widths, the last only a minimum.
    const int widths[3] = {350, 100, 50};
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel(this);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_statusPanels[i]->setMinimumWidth(widths[i]);
        if (i < 2)
            m_statusPanels[i]->setFixedWidth(widths[i]);
        // The last panel takes the rest of the bar, as the user's name needs it.
        statusBar()->addWidget(m_statusPanels[i], i == 2 ? 1 : 0);
    }
}

// Shell commands do nothing here; their handlers are wired by name in connectCommands.
void TMainForm::runEffect(const Command& command) {
    switch (command.effect) {
    case Effect::Queue:
        queueAndTransfer(command.queue);
        return;
    case Effect::Window:
        util::RunGuarded([&] { m_windows->Open(command.name); });
        return;
    case Effect::Feature:
        util::RunGuarded([&] { m_windows->RunWork(command.name); });
        return;
    case Effect::Shell:
        return; // connected by name in connectCommands
    }
}

void TMainForm::connectCommands() {
    // The lambda keeps the command's name and looks up its table entry when triggered.
    for (const Command& c : Commands())
        if (c.effect != Effect::Shell)
            connect(action(c.name), &QAction::triggered, this,
                    [this, name = c.name] { runEffect(*FindCommand(name)); });

    // Shell commands are wired one by one to their own handlers.
    auto on = [this](const char* name, auto slot) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, slot);
    };
    on("ActionSendAllObj", [this] { sendAllObj(); });
    on("OpenObjZbo", [this] { openObjZbo(); });
    on("Logout", [this] { Logout(); });
    on("ActionUserSel", [this] { selectUser(); });
    on("actExit", [this] { close(); });
    on("WindowCascade", [this] { m_mdiArea->cascadeSubWindows(); });
    on("WindowTileHorizontal", [this] { tileSubWindows(Qt::Horizontal); });
    on("WindowTileVertical", [this] { tileSubWindows(Qt::Vertical); });
    on("WindowClose", [this] { m_mdiArea->closeActiveSubWindow(); });
    on("HelpAbout", [this] {
        QMessageBox::about(this, QStringLiteral("O aplikaci"),
                           QStringLiteral("%1\n%2").arg(util::ProductName(), util::ProductCaption()));
    });
    connectNavigationCommands();
}

void TMainForm::connectNavigationCommands() {
    auto nav = [this](const char* name, std::function<void(db::DataSource&)> step) {
        // The target is found when the command fires, so it acts on the grid in focus at that
        // moment; with none it does nothing.
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, step] {
            if (db::DataSource* target = NavigationTarget())
                util::RunGuarded([&] { step(*target); });
        });
    };
    nav("DataSetFirst", [](db::DataSource& s) { s.first(); });
    nav("DataSetPrior", [](db::DataSource& s) { s.prior(); });
    nav("DataSetNext", [](db::DataSource& s) { s.next(); });
    nav("DataSetLast", [](db::DataSource& s) { s.last(); });
    nav("DataSetRefresh", [](db::DataSource& s) { s.refresh(); });
    nav("DataSetInsert", [](db::DataSource& s) { s.editor()->insertRow(); });
    nav("DataSetDelete", [](db::DataSource& s) { s.editor()->deleteRow(); });
    nav("DataSetEdit", [](db::DataSource& s) { s.editor()->editRow(); });
    nav("DataSetPost", [](db::DataSource& s) { s.editor()->post(); });
    nav("DataSetCancel", [](db::DataSource& s) { s.editor()->cancel(); });
    // Ending the transaction closes its queries, which tell their data sources.
    nav("TransactionCommit", [](db::DataSource& s) { s.query()->transaction().commit(); });
    nav("TransactionRollback", [](db::DataSource& s) { s.query()->transaction().rollback(); });
}

// The command comes as a member pointer so one path serves every queuing command; the
// communication window opens only when RunGuarded reports that queuing went through.
void TMainForm::queueAndTransfer(void (MainActions::*command)()) {
    if (util::RunGuarded([&] { ((*m_actions).*command)(); }))
        OpenTransfer();
}

void TMainForm::OpenTransfer() {
    // A disabled Transfer command is refused by Execute; a window already open is still told to
    // show the new requests.
    Execute(QStringLiteral("Transfer"));
    // The window may have been open already: it shows the requests just queued.
    if (QWidget* window = m_windows->FindOpen(QStringLiteral("Transfer")))
        if (window->metaObject()->indexOfSlot("FormActivate()") >= 0)
            QMetaObject::invokeMethod(window, "FormActivate");
}

QString TMainForm::LastUpdateDate(int kind, bool quoted) {
    return m_actions->LastUpdateDate(kind, quoted);
}

QVariantMap TMainForm::ExecStoredProc(const QString& procedureName) {
    return m_actions->ExecStoredProc(procedureName);
}

bool TMainForm::HasOrderAtSupplier() {
    return m_actions->HasOrderAtSupplier();
}

// With at least one unfinished order the user chooses: yes opens the overview OpenObjPrehled; no,
// or no unfinished order, opens a new order window.
void TMainForm::openObjZbo() {
    int unfinished = 0;
    if (!util::RunGuarded([&] { unfinished = m_actions->UnfinishedOrderCount(); }))
        return;
    if (unfinished < 1 ||
        !util::userMessages().confirm(
            QStringLiteral("Existuje rozpracovaná objednávka.\rChcete si vybrat ze seznamu "
                           "objednávek[ANO] nebo pokračovat v nové[NE]?")))
        util::RunGuarded([&] { m_windows->Open(QStringLiteral("OpenObjZbo")); });
    else
        Execute(QStringLiteral("OpenObjPrehled"));
}

void TMainForm::sendAllObj() {
    // Refused while a new order window is open.
    if (m_windows->FindOpen(QStringLiteral("OpenObjZbo"))) {
        util::userMessages().information(
            QStringLiteral("Je potřeba uzavřít okno s rozpracovanou objednávkou!"));
        return;
    }
    int orders = 0;
    if (!util::RunGuarded([&] { orders = m_actions->QueueAllUnfinishedOrders(); }))
        return;
    if (orders == 0) {
        util::userMessages().information(QStringLiteral("Nemáte žádné neodeslané objednávky."));
        return;
    }
    OpenTransfer(); // an open communication window lists the orders at once
}

void TMainForm::selectUser() {
    filters::TLookUpDlg dialog(m_database, this);
    if (!util::RunGuarded([&] {
            dialog.SetQuery(QStringLiteral("select ID kod, LOGIN popis from USER_LOCAL order by LOGIN"),
                            QStringLiteral("Vyberte uživatele"));
        }))
        return;
    // Accepting copies the chosen login into the name field; the password still has to be typed.
    if (dialog.exec() == QDialog::Accepted)
        m_loginPanel->LabeledEditUser()->setText(dialog.ChosenText());
}

void TMainForm::tileSubWindows(Qt::Orientation orientation) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList())
        if (!w->isMinimized() && w->isVisible())
            windows << w;
    if (windows.isEmpty())
        return;
    // Integer division spreads the remainder: three windows in a height of 301 get 100, 100 and
    // 101 pixels, so they fill the area without a gap.
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        if (orientation == Qt::Horizontal) // one above the other, each the full width
            windows[i]->setGeometry(0, area.height() * i / n, area.width(),
                                    area.height() * (i + 1) / n - area.height() * i / n);
        else // side by side, each the full height
            windows[i]->setGeometry(area.width() * i / n, 0,
                                    area.width() * (i + 1) / n - area.width() * i / n,
                                    area.height());
    }
}

// ---- enabling ----

QString TMainForm::baseToolTip(const Command& c) {
    return c.hint; // none: the caption, as Qt shows it by itself
}

QString TMainForm::baseStatusTip(const Command& c) {
    return !c.longHint.isEmpty() ? c.longHint : c.hint;
}

QString TMainForm::disabledReason(const Command& c) const {
    // Window-opening commands are checked against the registry first, so one not in this version
    // shows that message even when its rule holds.
    const bool opensSomething = c.effect == Effect::Window || c.effect == Effect::Feature ||
                                c.name == QLatin1String("OpenObjZbo");
    if (opensSomething && !m_windows->CanOpen(c.name))
        return QStringLiteral("Tato funkce v této verzi programu zatím není.");
    if (enabledNow(c.enabling))
        return QString();
    const QString logIn = QStringLiteral("Nejprve se přihlaste.");
    switch (c.enabling) {
    // Always and Navigation never give a reason; navigation commands are set by updateNavigation.
    case Enabling::Always:
    case Enabling::Navigation:
        return QString();
    case Enabling::Never:
        return QStringLiteral("Nápověda zatím není k dispozici.");
    case Enabling::SessionNormal:
        // A logged user whose account still waits for its user update is told that, not asked to
        // log in.
        if (m_userInfo.Logged && m_sessionState == accounts::SessionState::AccountNotUpdated)
            return QStringLiteral("Nejprve musí proběhnout povinná aktualizace uživatele.");
        return logIn;
    case Enabling::FirstRunToo:
    case Enabling::LoggedOrFinished:
        return logIn;
    case Enabling::DialUp:
        if (!m_dialUp->IsAvailable())
            return QStringLiteral("Telefonické připojení není na tomto počítači k dispozici.");
        if (m_dialUpEntries.isEmpty())
            return QStringLiteral("V systému není nastavené žádné telefonické připojení.");
        return logIn;
    case Enabling::ActiveChild:
    case Enabling::AnyChild:
        return QStringLiteral("Není otevřené žádné okno.");
    }
    return QString();
}

bool TMainForm::enabledNow(Enabling enabling) const {
    // The rules are rebuilt from the current state on each call.
    CommandRules rules;
    rules.logged = m_userInfo.Logged;
    rules.state = m_sessionState;
    rules.dialUpAvailable = m_dialUp->IsAvailable();
    rules.dialUpEntries = !m_dialUpEntries.isEmpty();
    switch (enabling) {
    case Enabling::Always: return true;
    case Enabling::Never: return false;
    case Enabling::SessionNormal: return rules.ActionUpdate();
    case Enabling::FirstRunToo: return rules.ActionUpdateFirst();
    case Enabling::LoggedOrFinished: return rules.LogoutUpdate();
    case Enabling::DialUp: return rules.ActionRASUpdate();
    case Enabling::ActiveChild: return m_mdiArea->activeSubWindow() != nullptr;
    case Enabling::AnyChild: return !m_mdiArea->subWindowList().isEmpty();
    case Enabling::Navigation: return false; // decided by updateNavigation
    }
    return false;
}

void TMainForm::UpdateActions() {
    // Skipped once shutDown has begun, as windows and panels are going away.
    if (m_closing)
        return;
    for (const Command& c : Commands()) {
        if (c.enabling == Enabling::Navigation)
            continue;
        // A disabled command says why, in its tool tip and on the status line.
        const QString reason = disabledReason(c);
        QAction* command = action(c.name);
        // Enabled only with no reason and a rule that holds; Never commands carry a reason and
        // stay disabled.
        command->setEnabled(reason.isEmpty() && enabledNow(c.enabling));
        const QString tip = baseToolTip(c);
        const QString status = baseStatusTip(c);
        // Example: caption "&Faktury", no hint, long hint L and reason R give the tool tip
        // "Faktury\nR" and the status "L – R".
        const QString named =
            !tip.isEmpty() ? tip : QString(c.caption).remove(QLatin1Char('&'));
        command->setToolTip(reason.isEmpty() ? tip : named + QLatin1Char('\n') + reason);
        command->setStatusTip(reason.isEmpty()   ? status
                              : status.isEmpty() ? reason
                                                 : status + QStringLiteral(" – ") + reason);
    }
    updateNavigation();
}

db::DataSource* TMainForm::NavigationTarget() const {
    // The grid holding focus wins; otherwise the first grid of the active child.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* grid = qobject_cast<widgets::DBGrid*>(w))
            return grid->dataSource();
    if (QMdiSubWindow* active = m_mdiArea->activeSubWindow())
        if (auto* grid = active->findChild<widgets::DBGrid*>())
            return grid->dataSource();
    return nullptr;
}

void TMainForm::updateNavigation() {
    db::DataSource* target = NavigationTarget();
    const bool open = target && target->isOpen();
    db::Query* query = open ? target->query() : nullptr;
    // A currentRow below 0 means there is no current row.
    const bool hasRows = query && query->currentRow() >= 0;
    db::DataSetEditor* editor = open ? target->editor() : nullptr;
    const bool editing = editor && editor->isEditing();
    auto set = [this](const char* name, bool on) { action(QString::fromLatin1(name))->setEnabled(on); };
    set("DataSetFirst", hasRows && !editing && query->currentRow() > 0);
    set("DataSetPrior", hasRows && !editing && query->currentRow() > 0);
    // Next and Last turn off at the last row only once every row is fetched; while rows remain
    // unfetched more may follow. Example: 5 rows, all fetched, current row 4: both off.
    const bool atLast =
        hasRows && query->allFetched() && query->currentRow() == query->fetchedCount() - 1;
    set("DataSetNext", hasRows && !editing && !atLast);
    set("DataSetLast", hasRows && !editing && !atLast);
    set("DataSetInsert", editor && !editing);
    set("DataSetDelete", editor && hasRows && !editing);
    set("DataSetEdit", editor && hasRows && !editing);
    set("DataSetPost", editing);
    set("DataSetCancel", editing);
    set("DataSetRefresh", open && !editing);
    // Commit and rollback follow whether the query's transaction is active.
    const bool inTransaction = open && query->transaction().isActive();
    set("TransactionCommit", inTransaction);
    set("TransactionRollback", inTransaction);
}

// ---- login and session ----

void TMainForm::Login() {
    // Kept to be restored when the account row cannot be read.
    const accounts::SessionState before = m_sessionState;
    m_statusPanels[2]->clear();
    bool logged = false;
    // An error inside LocalLogin returns at once, leaving panel, status and state as they were.
    if (!util::RunGuarded([&] {
            logged = accounts::LocalLogin(IBTrDef(), m_userInfo, m_loginPanel->LabeledEditUser()->text(),
                                m_loginPanel->LabeledEditHeslo()->text());
        }))
        return;
    if (logged) {
        m_statusPanels[2]->setText(accounts::LoggedUserText(m_userInfo));
    } else {
        util::userMessages().information(QStringLiteral("Špatný login!"));
        m_loginPanel->FocusPassword();
    }
    // The login panel and the info panel follow the result; a failed login keeps m_sessionState.
    m_loginPanel->setVisible(!m_userInfo.Logged);
    ShowInfoPanel(m_userInfo.Logged);
    if (!m_userInfo.Logged)
        return;

    int firstAkt = 0;
    const bool read = util::RunGuarded([&] {
        m_ibqrTemp.close();
        m_ibqrTemp.setSql(QStringLiteral("SELECT * from user_remote where id=%1").arg(m_userInfo.RuId));
        m_ibqrTemp.open();
        firstAkt = m_ibqrTemp.eof() ? 0 : m_ibqrTemp.value(QStringLiteral("FIRST_AKT")).toInt();
        m_ibqrTemp.close();
    });
    // A failed read restores the state from before this login.
    if (!read) {
        m_sessionState = before;
        return;
    }
    if (firstAkt != 0) {
        m_sessionState = accounts::SessionState::Normal;
        return;
    }
    // The account must be updated first: the user update is queued and the communication window
    // opened.
    m_sessionState = accounts::SessionState::AccountNotUpdated;
    util::userMessages().information(
        QStringLiteral("Vzdálený uživatel ješte nebyl aktualizován.\rJe potřeba provést povinnou "
                       "aktualizaci uživatele."));
    queueAndTransfer(&MainActions::ActionAUI);
}

void TMainForm::Logout() {
    CloseAllChildren();
    accounts::ClearLogin(m_userInfo);
    m_sessionState = accounts::SessionState::Normal;
    ShowInfoPanel(false);
    m_statusPanels[2]->clear(); // nobody is logged in any more
    showLoginPanel();
}

// Called through the context when a user update has been stored; other states stay as they are.
void TMainForm::UserUpdateStored() {
    if (m_sessionState == accounts::SessionState::FirstRun) {
        util::userMessages().information(
            QStringLiteral("Aktualizaci uživatele proběhla úspěšně. Nyní se musíte znovu přihlásit "
                           "nebo spustit program."));
        m_sessionState = accounts::SessionState::FirstRunFinished;
        // The account's data are here: the login the message asks for can
        // follow at once, in front of the windows of the first run.
        showLoginPanel();
    }
    else if (m_sessionState == accounts::SessionState::AccountNotUpdated)
        m_sessionState = accounts::SessionState::Normal;
}

void TMainForm::showLoginPanel() {
    // The password is cleared so a new login starts empty; raising keeps the panel above the child
    // windows.
    m_loginPanel->LabeledEditHeslo()->clear();
    m_loginPanel->show();
    m_loginPanel->raise();
    m_loginPanel->FocusPassword();
}

void TMainForm::ShowInfoPanel(bool show) {
    if (show) {
        // Built once per showing, parented to the viewport; RuId is read through a lambda, so it
        // reflects the current account, and the panel refreshes when the update dates change.
        if (!m_infoPanel)
            util::RunGuarded([&] {
                auto* panel = new views::TDDatumy(
                    m_database, [this] { return m_userInfo.RuId; }, m_mdiArea->viewport());
                connect(&m_changes, &util::ChangeNotifications::updateDatesChanged, panel,
                        &views::TDDatumy::RefreshInfo);
                m_infoPanel = panel;
                m_infoPanel->show();
            });
    } else {
        // Hiding deletes the panel; the next show builds a new one.
        delete m_infoPanel;
    }
}

bool TMainForm::childrenAllowClose() const {
    // A child that is in the middle of something (the communication window during
    // a run) says so through CanClose(); the program then stays, without a question.
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        QWidget* window = child->widget();
        // Children without a CanClose() method are skipped; canClose starts true, so a call that
        // fails does not block the close.
        if (!window || window->metaObject()->indexOfMethod("CanClose()") < 0)
            continue;
        bool canClose = true;
        QMetaObject::invokeMethod(window, "CanClose", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, canClose));
        if (!canClose)
            return false;
    }
    return true;
}

void TMainForm::CloseAllChildren() {
    // A child can refuse its close and then stays open.
    for (QMdiSubWindow* child : m_mdiArea->subWindowList())
        child->close();
}

// ---- window events ----

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Status tips go to panel 0; returning true keeps QMainWindow from showing them in the
        // status bar's message area.
        m_statusPanels[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mdiArea->viewport() && event->type() == QEvent::Resize)
        centreLoginPanel();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::centreLoginPanel() {
    const QSize client = m_mdiArea->viewport()->size();
    // Example: a 1000x700 viewport and a 260x200 panel put its corner at 370, 250.
    m_loginPanel->move(client.width() / 2 - m_loginPanel->width() / 2,
                       client.height() / 2 - m_loginPanel->height() / 2);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show acts; the zero timer lets the window appear before afterFirstShow shows
    // its messages.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    QTimer::singleShot(0, this, &TMainForm::afterFirstShow);
}

void TMainForm::afterFirstShow() {
    if (m_loginPanel->isVisible())
        m_loginPanel->FocusPassword();
    // The first run tells the user, queues the user update with the communication window and opens
    // the Users window.
    if (m_sessionState != accounts::SessionState::FirstRun)
        return;
    util::userMessages().information(
        QStringLiteral("Vítejte v prvním spuštění programu.\rJe potřeba nastavit uživatele a "
                       "provést povinnou aktualizaci uživatele."));
    queueAndTransfer(&MainActions::ActionAUI);
    Execute(QStringLiteral("Users"));
}

bool TMainForm::closeQuery() {
    // DecideClose gets the supplier-order check as a callback; an error it reports is shown before
    // its step is followed.
    const CloseDecision decision = DecideClose([this] { return m_actions->HasOrderAtSupplier(); });
    if (!decision.error.isEmpty())
        util::userMessages().error(decision.error);
    switch (decision.step) {
    case CloseStep::OrderAtSupplier:
        util::userMessages().warning(
            QStringLiteral("Existuje objednávka, která je ve fázi rozpracovanosti u "
                           "dodavatele.\rJe potřeba ji dokončit."));
        Execute(QStringLiteral("OpenObjPrehled"));
        return false;
    case CloseStep::Refuse:
        return false;
    case CloseStep::Ask:
        break;
    }
    return util::userMessages().confirm(QStringLiteral("Přejete si ukončit aplikaci?"));
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // With no open database, or during shutDown, the window closes without asking.
    if (!m_database.isOpen() || m_closing) {
        event->accept();
        return;
    }
    // Children are asked first, without a question; closeQuery runs only when they allow it.
    if (!childrenAllowClose() || !closeQuery()) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

void TMainForm::shutDown() {
    // Set first, so UpdateActions stops and a later close event is accepted at once.
    m_closing = true;
    saveSettings();
    CloseAllChildren();
    // Posted deletions run now so closed child windows let go of their queries before the
    // connection closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShowInfoPanel(false);
    m_database.forceClose();
}

// After a close that already ran shutDown, only the quit is left.
void TMainForm::Terminate() {
    if (!m_closing)
        shutDown();
    QCoreApplication::quit();
}

// ---- help and settings ----

QString TMainForm::HelpFile() const {
    // Relative to the option's program folder when set, else util::ProgramDir(); OpenHelpFile
    // treats an empty result as a missing help file.
    return util::ProgramDataFile(QStringLiteral("help/index.html"), m_options.programDir.isEmpty()
                                                                         ? util::ProgramDir()
                                                                         : m_options.programDir);
}

void TMainForm::OpenHelpFile() {
    const QString file = HelpFile();
    if (file.isEmpty()) {
        util::userMessages().error(
            QStringLiteral("Nápověda programu (help/index.html) nebyla nalezena."));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    // The openUrl hook, when set, takes the place of QDesktopServices.
    if (m_options.openUrl)
        m_options.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void TMainForm::restoreSettings() {
    // Same organisation, application and group as saveSettings, so geometry and the last user name
    // carry over between runs.
    QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
    settings.beginGroup(QStringLiteral("TMainForm"));
    // Without a saved geometry the constructor's 1024x720 stays.
    if (settings.contains(QStringLiteral("Geometry")))
        restoreGeometry(settings.value(QStringLiteral("Geometry")).toByteArray());
    m_loginPanel->LabeledEditUser()->setText(
        settings.value(QStringLiteral("LabeledEditUser.Text")).toString());
}

// Called from shutDown while the login panel still exists, so its user name can be saved.
void TMainForm::saveSettings() {
    QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
    settings.beginGroup(QStringLiteral("TMainForm"));
    settings.setValue(QStringLiteral("Geometry"), saveGeometry());
    settings.setValue(QStringLiteral("LabeledEditUser.Text"), m_loginPanel->LabeledEditUser()->text());
}

} // namespace app
