#include "Main.h"

#include "widgets/ImageList.h"
#include "app/LoginPanel.h"
#include "db/DataSource.h"
#include "db/SchemaUpgrade.h"
#include "filters/ui/LookUpDlg.h"
#include "platform/DialUp.h"
#include "app/DatabaseChoice.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "views/ui/DDatumy.h"
#include "widgets/DBGrid.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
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

TMainForm* g_mainForm = nullptr;

// The frame's client area: grey, with the "LOGO" picture tiled in rows and
// columns from 20 pixels below its top.
class TiledMdiArea : public QMdiArea {
public:
    explicit TiledMdiArea(QWidget* parent) : QMdiArea(parent), m_logo(widgets::LogoBitmap()) {
        setBackground(QColor(Qt::gray));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QMdiArea::paintEvent(event);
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

const char* const UpdateCommands[] = {
    "ActionA",         "ActionBase",         "ActionCenikAkt",     "ActionAktStats",
    "ActionFaktury",   "ActionRabaty",       "ActionEvidPol",      "ActionAktAll",
    "ActionAktPrg",    "ActionOffAkt",       "OpenZbozi",          "OpenStats",
    "OpenFaktury",     "OpenObjZbo",         "OpenObjPrehled",     "OpenEvidPol",
    "ActionRunOnlineServices", "ActionSendAllObj", "ActionExpFavorites", "ActionImpFavorites"};
const char* const FirstRunCommands[] = {"ActionAUI", "Transfer", "Users"};

} // namespace

TMainForm* MainForm() {
    return g_mainForm;
}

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
    g_mainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    // 1. Nobody is logged in, no information panel.
    m_sessionState = accounts::SessionState::Normal;
    m_userInfo = accounts::TLoginUserInfo();
    m_actions = std::make_unique<MainActions>(m_database, m_actionQueue, m_userInfo);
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
    createCommands();
    createNavigationCommands();
    createMenus();
    createToolBars();
    createStatusBar();
    connectCommands();
    setWindowTitle(util::ProductCaption());
    QApplication::setApplicationDisplayName(util::ProductCaption());
    setWindowIcon(widgets::CommandIcon(QStringLiteral("Application")));
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TMainForm::OpenHelpFile);
    resize(1024, 720);

    // 7. The login panel, centred in the client area.
    m_loginPanel = new LoginPanel(action(QStringLiteral("ActionUserSel")), m_mdiArea->viewport());
    connect(m_loginPanel, &LoginPanel::loginRequested, this, &TMainForm::Login);
    m_mdiArea->viewport()->installEventFilter(this);
    restoreSettings();
    centreLoginPanel();

    // 8.-11. Database, connection, schema.
    openDatabase(options);
    if (!m_database.isOpen())
        return;
    // 12.-15.
    readDefaultAccount();
    m_loginPanel->setVisible(m_sessionState == accounts::SessionState::Normal);
    publishExportPath();
    if (m_dialUp->IsAvailable())
        m_dialUpEntries = m_dialUp->Entries();

    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMainForm::UpdateActions);
    UpdateActions();
}

TMainForm::~TMainForm() {
    delete m_infoPanel;
    m_database.forceClose();
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

// ---- start-up ----

void TMainForm::openDatabase(const StartOptions& options) {
    const DatabaseSettings settings = ReadDatabaseSettings(options.iniPath);
    if (m_database.isOpen())
        m_database.forceClose();
    const DatabaseChoice choice =
        ChooseDatabaseName(options.arguments, settings, options.programDir, options.userDataDir);
    if (choice.missing) {
        util::userMessages().information(QStringLiteral("Database file does not exist."));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    SplashStatus(QStringLiteral("Konektuji se k databázi..."));
    if (!Run([&] { m_database.open(ConnectionParams(choice.name, settings)); }))
        return;
    SplashStatus(QStringLiteral("Probíhá kontrola verzí..."));
    Run([&] { db::UpgradeSchema(m_database); });
}

void TMainForm::readDefaultAccount() {
    Run([&] {
        m_ibqrTemp.close();
        m_ibqrTemp.setSql(QStringLiteral("SELECT * from user_remote where vychozi=1"));
        m_ibqrTemp.open();
        if (!m_ibqrTemp.eof()) {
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

void TMainForm::SetFilterIndicator(const QString& text) {
    m_statusPanels[1]->setText(text);
}

void TMainForm::SplashStatus(const QString& text) {
    if (m_options.splashStatus)
        m_options.splashStatus(text);
}

// ---- commands ----

QAction* TMainForm::addCommand(const QString& name, const QString& caption, const QString& hint,
                               const QString& longHint) {
    auto* command = new QAction(caption, this);
    command->setObjectName(name);
    if (!hint.isEmpty())
        command->setToolTip(hint);
    command->setStatusTip(!longHint.isEmpty() ? longHint : hint);
    // The navigation commands' pictures go by the step's own name.
    QString picture = name;
    picture.remove(QStringLiteral("DataSet")).remove(QStringLiteral("Transaction"));
    command->setIcon(widgets::CommandIcon(picture));
    m_commands.insert(name, command);
    return command;
}

QAction* TMainForm::action(const QString& name) const {
    return m_commands.value(name);
}

bool TMainForm::Execute(const QString& name) {
    UpdateActions();
    QAction* command = action(name);
    if (!command || !command->isEnabled())
        return false;
    command->trigger();
    return true;
}

void TMainForm::createCommands() {
    addCommand(QStringLiteral("Transfer"), QStringLiteral("Komunikace"), QString(),
               QStringLiteral("Přenos dat mezi klientem a servrem z fronty událostí"));
    addCommand(QStringLiteral("Users"), QStringLiteral("Uživatelské účty"));
    addCommand(QStringLiteral("ActionRAS"), QStringLiteral("Telefonické připojení"));
    addCommand(QStringLiteral("ActionHangUpModem"),
               QStringLiteral("Odpojení všech vytáčených připojení"));
    addCommand(QStringLiteral("ActionOffAkt"), QStringLiteral("Offline aktualizace"));
    addCommand(QStringLiteral("ActionAktPrg"), QStringLiteral("Aktualizace verze programu"));
    addCommand(QStringLiteral("ActionExpFavorites"), QStringLiteral("Export oblíbených položek"));
    addCommand(QStringLiteral("ActionImpFavorites"), QStringLiteral("Import oblíbených položek"));
    addCommand(QStringLiteral("Logout"), QStringLiteral("Odhlášení"));
    addCommand(QStringLiteral("actExit"), QStringLiteral("E&xit"));

    addCommand(QStringLiteral("OpenObjZbo"), QStringLiteral("Nová objednávka"));
    addCommand(QStringLiteral("OpenObjPrehled"), QStringLiteral("Přehled objednávek"));
    addCommand(QStringLiteral("ActionSendAllObj"), QStringLiteral("Odeslání všech objednávek"),
               QStringLiteral("Odeslání všech objednávek od všech uživatelů"));

    addCommand(QStringLiteral("OpenZbozi"), QStringLiteral("Sortiment"),
               QStringLiteral("Přehled sortimentu"), QStringLiteral("Otevření seznamu zboží"));
    addCommand(QStringLiteral("OpenStats"), QStringLiteral("Statistiky prodejů"));
    addCommand(QStringLiteral("OpenFaktury"), QStringLiteral("Faktury"));
    addCommand(QStringLiteral("OpenEvidPol"), QStringLiteral("Objednané položky"));
    addCommand(QStringLiteral("ActionRunOnlineServices"), QStringLiteral("Online služby"));

    addCommand(QStringLiteral("ActionA"), QStringLiteral("Základní"),
               QStringLiteral("Základní aktualizace"),
               QStringLiteral("Zákl. akt. (sortiment+číselníky)+Rabaty+Evid. položky+Faktury"));
    addCommand(QStringLiteral("ActionCenikAkt"), QStringLiteral("Nákupní ceny"),
               QStringLiteral("Aktualizace sortimentu + Vaše nákupní ceny"));
    addCommand(QStringLiteral("ActionAktStats"), QStringLiteral("Statistiky"),
               QStringLiteral("Aktualizace statistik"));
    addCommand(QStringLiteral("ActionAktAll"), QStringLiteral("Vše"),
               QStringLiteral("Aktualizovat vše"))
        ->setIconText(QStringLiteral("Aktualizovat vše"));
    addCommand(QStringLiteral("ActionAUI"), QStringLiteral("Uživatel"),
               QStringLiteral("Aktualizace uživatele"));
    addCommand(QStringLiteral("ActionBase"), QStringLiteral("Sortiment"),
               QStringLiteral("Základní aktualizace (sortiment+číselníky)"));
    addCommand(QStringLiteral("ActionFaktury"), QStringLiteral("Faktury"),
               QStringLiteral("Aktualizace faktur"));
    addCommand(QStringLiteral("ActionRabaty"), QStringLiteral("Rabaty"),
               QStringLiteral("Aktualizace aktuálních rabatů"));
    addCommand(QStringLiteral("ActionEvidPol"), QStringLiteral("Objednané položky"),
               QStringLiteral("Aktualizace objednaných položek"));

    addCommand(QStringLiteral("ActionUserSel"), QString(), QStringLiteral("Výběr uživatele"));

    addCommand(QStringLiteral("WindowCascade"), QStringLiteral("&Kaskáda"));
    addCommand(QStringLiteral("WindowTileHorizontal"), QStringLiteral("Dlaždice &horizontálně"));
    addCommand(QStringLiteral("WindowTileVertical"), QStringLiteral("&Dlaždice vertikálně"));
    addCommand(QStringLiteral("WindowClose"), QStringLiteral("&Zavřít"))
        ->setIconText(QStringLiteral("Zavřít aktivní okno"));
    action(QStringLiteral("WindowClose"))->setIcon(widgets::CommandIcon(QStringLiteral("CloseChild")));
    addCommand(QStringLiteral("HelpContents"), QStringLiteral("&Obsah"))->setEnabled(false);
    addCommand(QStringLiteral("HelpAbout"), QStringLiteral("O &aplikaci..."),
               QStringLiteral("Show program information"));
}

void TMainForm::createNavigationCommands() {
    addCommand(QStringLiteral("DataSetFirst"), QStringLiteral("První"), QStringLiteral("První záznam"));
    addCommand(QStringLiteral("DataSetPrior"), QStringLiteral("Předchozí"),
               QStringLiteral("Předchozí záznam"));
    addCommand(QStringLiteral("DataSetNext"), QStringLiteral("Další"), QStringLiteral("Další záznam"));
    addCommand(QStringLiteral("DataSetLast"), QStringLiteral("Poslední"),
               QStringLiteral("Poslední záznam"));
    addCommand(QStringLiteral("DataSetInsert"), QStringLiteral("Vložit"),
               QStringLiteral("Vložení nového záznamu"));
    addCommand(QStringLiteral("DataSetDelete"), QStringLiteral("Smazat"),
               QStringLiteral("Smazání záznamu"));
    addCommand(QStringLiteral("DataSetEdit"), QStringLiteral("Editace"),
               QStringLiteral("Editace záznamu"));
    addCommand(QStringLiteral("DataSetPost"), QStringLiteral("Ulož"), QStringLiteral("Potvrzení změny"));
    addCommand(QStringLiteral("DataSetCancel"), QStringLiteral("Zpět"), QStringLiteral("Zpět změny"));
    addCommand(QStringLiteral("DataSetRefresh"), QStringLiteral("Znovunačtení"),
               QStringLiteral("Znovunačtení"));
    addCommand(QStringLiteral("TransactionCommit"), QStringLiteral("Uložit vše"),
               QStringLiteral("Uložení všech změn"));
    addCommand(QStringLiteral("TransactionRollback"), QStringLiteral("Zpět vše"),
               QStringLiteral("Zpět všechny změny"));
}

void TMainForm::createMenus() {
    auto cmd = [this](const char* name) { return action(QString::fromLatin1(name)); };
    QMenu* program = menuBar()->addMenu(QStringLiteral("&Program"));
    program->setObjectName(QStringLiteral("MenuProgram"));
    program->addAction(cmd("Transfer"));
    program->addAction(cmd("Users"));
    program->addSeparator();
    program->addAction(cmd("ActionRAS"));
    program->addAction(cmd("ActionHangUpModem"));
    program->addSeparator();
    QMenu* service = program->addMenu(QStringLiteral("Servis"));
    service->setObjectName(QStringLiteral("MenuServis"));
    service->addAction(cmd("ActionOffAkt"));
    service->addSeparator();
    service->addAction(cmd("ActionAktPrg"));
    service->addSeparator();
    service->addAction(cmd("ActionExpFavorites"));
    service->addAction(cmd("ActionImpFavorites"));
    program->addSeparator();
    program->addAction(cmd("Logout"));
    program->addAction(cmd("actExit"));

    QMenu* order = menuBar()->addMenu(QStringLiteral("O&bjednávka"));
    order->setObjectName(QStringLiteral("MenuObjednavka"));
    order->addAction(cmd("OpenObjZbo"));
    order->addAction(cmd("OpenObjPrehled"));
    order->addSeparator();
    order->addAction(cmd("ActionSendAllObj"));

    QMenu* views = menuBar()->addMenu(QStringLiteral("&Přehledy"));
    views->setObjectName(QStringLiteral("MenuPrehledy"));
    views->addAction(cmd("OpenZbozi"));
    views->addAction(cmd("OpenStats"));
    views->addAction(cmd("OpenFaktury"));
    views->addAction(cmd("OpenEvidPol"));
    views->addSeparator();
    views->addAction(cmd("ActionRunOnlineServices"));

    QMenu* updates = menuBar()->addMenu(QStringLiteral("&Aktualizace"));
    updates->setObjectName(QStringLiteral("MenuAktualizace"));
    updates->addAction(cmd("ActionA"));
    updates->addAction(cmd("ActionCenikAkt"));
    updates->addAction(cmd("ActionAktStats"));
    updates->addSeparator();
    updates->addAction(cmd("ActionAktAll"));
    updates->addSeparator();
    QMenu* single = updates->addMenu(QStringLiteral("Jednotlivě"));
    single->setObjectName(QStringLiteral("MenuJednotlive"));
    single->addAction(cmd("ActionAUI"));
    single->addAction(cmd("ActionBase"));
    single->addAction(cmd("ActionFaktury"));
    single->addAction(cmd("ActionRabaty"));
    single->addAction(cmd("ActionEvidPol"));

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Okno"));
    window->setObjectName(QStringLiteral("MenuOkno"));
    window->addAction(cmd("WindowCascade"));
    window->addAction(cmd("WindowTileHorizontal"));
    window->addAction(cmd("WindowTileVertical"));
    window->addAction(cmd("WindowClose"));
    // The open child windows follow the commands.
    connect(window, &QMenu::aboutToShow, this, [this, window] {
        const QList<QAction*> all = window->actions();
        for (int i = 4; i < all.size(); ++i) {
            window->removeAction(all[i]);
            if (all[i]->parent() == window)
                all[i]->deleteLater();
        }
        const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList();
        if (!children.isEmpty())
            window->addSeparator();
        int number = 1;
        for (QMdiSubWindow* child : children) {
            QAction* entry = window->addAction(
                QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
            entry->setCheckable(true);
            entry->setChecked(child == m_mdiArea->activeSubWindow());
            connect(entry, &QAction::triggered, this,
                    [this, child] { m_mdiArea->setActiveSubWindow(child); });
        }
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    help->addAction(cmd("HelpContents"));
    help->addSeparator();
    help->addAction(cmd("HelpAbout"));
}

void TMainForm::createToolBars() {
    auto cmd = [this](const char* name) { return action(QString::fromLatin1(name)); };
    QToolBar* band1 = addToolBar(QStringLiteral("Program"));
    band1->setObjectName(QStringLiteral("ToolBar1"));
    band1->setIconSize(QSize(24, 24));
    band1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    band1->setMovable(false);
    band1->addAction(cmd("actExit"));
    band1->addSeparator();
    band1->addAction(cmd("Transfer"));
    band1->addAction(cmd("ActionRAS"));
    band1->addSeparator();
    band1->addAction(cmd("ActionAktAll"));
    band1->addSeparator();
    band1->addAction(cmd("WindowClose"));

    addToolBarBreak(); // the second band has a row of its own
    QToolBar* band2 = addToolBar(QStringLiteral("Přehledy"));
    band2->setObjectName(QStringLiteral("ToolBar2"));
    band2->setIconSize(QSize(24, 24));
    band2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    band2->setMovable(false);
    band2->addAction(cmd("OpenObjZbo"));
    band2->addAction(cmd("OpenObjPrehled"));
    band2->addSeparator();
    band2->addAction(cmd("OpenZbozi"));
    band2->addAction(cmd("OpenFaktury"));
    band2->addAction(cmd("OpenStats"));
    band2->addAction(cmd("OpenEvidPol"));
    band2->addSeparator();
    band2->addAction(cmd("ActionRunOnlineServices"));
}

void TMainForm::createStatusBar() {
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

void TMainForm::connectCommands() {
    auto on = [this](const char* name, auto slot) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, slot);
    };
    on("ActionA", [this] { queueAndTransfer(&MainActions::ActionA); });
    on("ActionBase", [this] { queueAndTransfer(&MainActions::ActionBase); });
    on("ActionCenikAkt", [this] { queueAndTransfer(&MainActions::ActionCenikAkt); });
    on("ActionAktStats", [this] { queueAndTransfer(&MainActions::ActionAktStats); });
    on("ActionFaktury", [this] { queueAndTransfer(&MainActions::ActionFaktury); });
    on("ActionRabaty", [this] { queueAndTransfer(&MainActions::ActionRabaty); });
    on("ActionEvidPol", [this] { queueAndTransfer(&MainActions::ActionEvidPol); });
    on("ActionAUI", [this] { queueAndTransfer(&MainActions::ActionAUI); });
    on("ActionAktPrg", [this] { queueAndTransfer(&MainActions::ActionAktPrg); });
    on("ActionAktAll", [this] { queueAndTransfer(&MainActions::ActionAktAll); });
    on("ActionSendAllObj", [this] { sendAllObj(); });

    on("Transfer", [this] { open(QStringLiteral("TFAkt")); });
    on("Users", [this] { open(QStringLiteral("TFUsers")); });
    on("OpenZbozi", [this] { open(QStringLiteral("TFZbozi")); });
    on("OpenObjPrehled", [this] { open(QStringLiteral("TFObjPrehled")); });
    on("OpenFaktury", [this] { open(QStringLiteral("TFFakt")); });
    on("OpenStats", [this] { open(QStringLiteral("TFStats")); });
    on("OpenEvidPol", [this] { open(QStringLiteral("TFEvidPol")); });
    on("ActionRAS", [this] { open(QStringLiteral("TfRAS")); });
    on("ActionOffAkt", [this] { open(QStringLiteral("TDOffAkt")); });
    on("OpenObjZbo", [this] { openObjZbo(); });
    on("ActionHangUpModem", [this] { open(QStringLiteral("ActionHangUpModem")); });
    on("ActionRunOnlineServices", [this] { open(QStringLiteral("ActionRunOnlineServices")); });
    on("ActionExpFavorites", [this] { open(QStringLiteral("ActionExpFavorites")); });
    on("ActionImpFavorites", [this] { open(QStringLiteral("ActionImpFavorites")); });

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

    auto nav = [this](const char* name, std::function<void(db::DataSource&)> step) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, step] {
            if (db::DataSource* target = NavigationTarget())
                Run([&] { step(*target); });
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
    nav("TransactionCommit", [](db::DataSource& s) {
        s.query()->transaction().commit();
        s.notifyStateChanged();
    });
    nav("TransactionRollback", [](db::DataSource& s) {
        s.query()->transaction().rollback();
        s.notifyStateChanged();
    });
}

bool TMainForm::Run(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        util::userMessages().error(QString::fromUtf8(e.what()));
    }
    return false;
}

void TMainForm::queueAndTransfer(void (MainActions::*command)()) {
    if (Run([&] { ((*m_actions).*command)(); }))
        OpenTransfer();
}

void TMainForm::open(const QString& name) {
    const auto opener = m_openers.value(name);
    if (opener)
        Run(opener);
}

void TMainForm::SetOpener(const QString& name, std::function<void()> open) {
    m_openers.insert(name, std::move(open));
}

void TMainForm::OpenTransfer() {
    Execute(QStringLiteral("Transfer"));
    if (m_transferActivate)
        Run(m_transferActivate);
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

void TMainForm::openObjZbo() {
    int unfinished = 0;
    if (!Run([&] { unfinished = m_actions->UnfinishedOrderCount(); }))
        return;
    if (unfinished < 1 ||
        !util::userMessages().confirm(
            QStringLiteral("Existuje rozpracovaná objednávka.\rChcete si vybrat ze seznamu "
                           "objednávek[ANO] nebo pokračovat v nové[NE]?")))
        open(QStringLiteral("TFObjZbozi"));
    else
        Execute(QStringLiteral("OpenObjPrehled"));
}

void TMainForm::sendAllObj() {
    if (m_orderEntryOpen && m_orderEntryOpen()) {
        util::userMessages().information(
            QStringLiteral("Je potřeba uzavřít okno s rozpracovanou objednávkou!"));
        return;
    }
    int orders = 0;
    if (!Run([&] { orders = m_actions->QueueAllUnfinishedOrders(); }))
        return;
    if (orders == 0) {
        util::userMessages().information(QStringLiteral("Nemáte žádné neodeslané objednávky."));
        return;
    }
    Execute(QStringLiteral("Transfer"));
}

void TMainForm::selectUser() {
    filters::TLookUpDlg dialog(m_database, this);
    if (!Run([&] {
            dialog.SetQuery(QStringLiteral("select ID kod, LOGIN popis from USER_LOCAL order by LOGIN"),
                            QStringLiteral("Vyberte uživatele"));
        }))
        return;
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

void TMainForm::UpdateActions() {
    if (m_closing)
        return;
    CommandRules rules;
    rules.logged = m_userInfo.Logged;
    rules.state = m_sessionState;
    rules.dialUpAvailable = m_dialUp->IsAvailable();
    rules.dialUpEntries = !m_dialUpEntries.isEmpty();
    for (const char* name : UpdateCommands)
        action(QString::fromLatin1(name))->setEnabled(rules.ActionUpdate());
    for (const char* name : FirstRunCommands)
        action(QString::fromLatin1(name))->setEnabled(rules.ActionUpdateFirst());
    action(QStringLiteral("Logout"))->setEnabled(rules.LogoutUpdate());
    action(QStringLiteral("ActionRAS"))->setEnabled(rules.ActionRASUpdate());
    action(QStringLiteral("ActionHangUpModem"))->setEnabled(rules.ActionRASUpdate());

    const bool hasChild = m_mdiArea->activeSubWindow() != nullptr;
    action(QStringLiteral("WindowClose"))->setEnabled(hasChild);
    const bool anyChild = !m_mdiArea->subWindowList().isEmpty();
    action(QStringLiteral("WindowCascade"))->setEnabled(anyChild);
    action(QStringLiteral("WindowTileHorizontal"))->setEnabled(anyChild);
    action(QStringLiteral("WindowTileVertical"))->setEnabled(anyChild);
    updateNavigation();
}

db::DataSource* TMainForm::NavigationTarget() const {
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
    const bool hasRows = query && query->currentRow() >= 0;
    db::DataSetEditor* editor = open ? target->editor() : nullptr;
    const bool editing = editor && editor->isEditing();
    auto set = [this](const char* name, bool on) { action(QString::fromLatin1(name))->setEnabled(on); };
    set("DataSetFirst", hasRows && !editing && query->currentRow() > 0);
    set("DataSetPrior", hasRows && !editing && query->currentRow() > 0);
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
    const bool inTransaction = open && query->transaction().isActive();
    set("TransactionCommit", inTransaction);
    set("TransactionRollback", inTransaction);
}

// ---- login and session ----

void TMainForm::Login() {
    const accounts::SessionState before = m_sessionState;
    m_statusPanels[2]->clear();
    bool logged = false;
    if (!Run([&] {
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
    m_loginPanel->setVisible(!m_userInfo.Logged);
    ShowInfoPanel(m_userInfo.Logged);
    if (!m_userInfo.Logged)
        return;

    int firstAkt = 0;
    const bool read = Run([&] {
        m_ibqrTemp.close();
        m_ibqrTemp.setSql(QStringLiteral("SELECT * from user_remote where id=%1").arg(m_userInfo.RuId));
        m_ibqrTemp.open();
        firstAkt = m_ibqrTemp.eof() ? 0 : m_ibqrTemp.value(QStringLiteral("FIRST_AKT")).toInt();
        m_ibqrTemp.close();
    });
    if (!read) {
        m_sessionState = before;
        return;
    }
    if (firstAkt != 0) {
        m_sessionState = accounts::SessionState::Normal;
        return;
    }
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
    m_loginPanel->LabeledEditHeslo()->clear();
    m_loginPanel->show();
    m_loginPanel->raise();
    m_loginPanel->FocusPassword();
}

void TMainForm::UserUpdateStored() {
    if (m_sessionState == accounts::SessionState::FirstRun)
        m_sessionState = accounts::SessionState::FirstRunFinished;
    else if (m_sessionState == accounts::SessionState::AccountNotUpdated)
        m_sessionState = accounts::SessionState::Normal;
}

void TMainForm::ShowInfoPanel(bool show) {
    if (show) {
        if (!m_infoPanel)
            Run([&] {
                m_infoPanel = new views::TDDatumy(
                    m_database, [this] { return m_userInfo.RuId; }, m_mdiArea->viewport());
                m_infoPanel->show();
            });
    } else {
        delete m_infoPanel;
    }
}

void TMainForm::CloseAllChildren() {
    for (QMdiSubWindow* child : m_mdiArea->subWindowList())
        child->close();
}

// ---- window events ----

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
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
    m_loginPanel->move(client.width() / 2 - m_loginPanel->width() / 2,
                       client.height() / 2 - m_loginPanel->height() / 2);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    QTimer::singleShot(0, this, &TMainForm::afterFirstShow);
}

void TMainForm::afterFirstShow() {
    if (m_loginPanel->isVisible())
        m_loginPanel->FocusPassword();
    if (m_sessionState != accounts::SessionState::FirstRun)
        return;
    util::userMessages().information(
        QStringLiteral("Vítejte v prvním spuštění programu.\rJe potřeba nastavit uživatele a "
                       "provést povinnou aktualizaci uživatele."));
    queueAndTransfer(&MainActions::ActionAUI);
    Execute(QStringLiteral("Users"));
}

bool TMainForm::closeQuery() {
    bool atSupplier = false;
    Run([&] { atSupplier = m_actions->HasOrderAtSupplier(); });
    if (atSupplier) {
        util::userMessages().warning(
            QStringLiteral("Existuje objednávka, která je ve fázi rozpracovanosti u "
                           "dodavatele.\rJe potřeba ji dokončit."));
        Execute(QStringLiteral("OpenObjPrehled"));
        return false;
    }
    return util::userMessages().confirm(QStringLiteral("Přejete si ukončit aplikaci?"));
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!m_database.isOpen() || m_closing) {
        event->accept();
        return;
    }
    if (!closeQuery()) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

void TMainForm::shutDown() {
    m_closing = true;
    saveSettings();
    CloseAllChildren();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShowInfoPanel(false);
    m_database.forceClose();
}

void TMainForm::Terminate() {
    if (!m_closing)
        shutDown();
    QCoreApplication::quit();
}

// ---- help and settings ----

QString TMainForm::HelpFile() const {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".chm");
}

void TMainForm::OpenHelpFile() {
    const QUrl url = QUrl::fromLocalFile(HelpFile());
    if (m_options.openUrl)
        m_options.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void TMainForm::restoreSettings() {
    QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
    settings.beginGroup(QStringLiteral("TMainForm"));
    if (settings.contains(QStringLiteral("Geometry")))
        restoreGeometry(settings.value(QStringLiteral("Geometry")).toByteArray());
    m_loginPanel->LabeledEditUser()->setText(
        settings.value(QStringLiteral("LabeledEditUser.Text")).toString());
}

void TMainForm::saveSettings() {
    QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
    settings.beginGroup(QStringLiteral("TMainForm"));
    settings.setValue(QStringLiteral("Geometry"), saveGeometry());
    settings.setValue(QStringLiteral("LabeledEditUser.Text"), m_loginPanel->LabeledEditUser()->text());
}

} // namespace app
