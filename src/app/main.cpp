// The VITRANT DUO client. With --create-database it makes a new local database
// and with --sync it runs an unattended synchronisation, both without opening
// any window; otherwise it opens the main window.

#include "accounts/RemoteAccount.h"
#include "db/Database.h"
#include "db/NewDatabase.h"
#include "db/SchemaUpgrade.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "platform/NetworkManagerDialUp.h"
#include "platform/Secrets.h"
#include "platform/TerminationSignals.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "app/FirstStartDialog.h"
#include "app/HeadlessSync.h"
#include "app/Main.h"
#include "app/MessageBoxes.h"
#include "app/QtTranslations.h"
#include "app/Splash.h"
#include "widgets/DBGrid.h"

#include <QCommandLineParser>
#include <QDBusConnection>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QSettings>
#include <QTextStream>
#include <cstdio>
#include <malloc.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads one line from standard input; echo is switched off on a terminal.
QString readPassword(const char* prompt) {
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // One stream for every read: a stream reads ahead, so a second one would
    // miss the lines the first has buffered.
    static QTextStream in(stdin);
    const QString line = in.readLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    return line;
}

db::ConnectParams connectionFromSettings(const QSettings& ini, const QString& name) {
    db::ConnectParams params;
    params.databaseName = name;
    params.user = ini.value(QStringLiteral("SETUP/FBUser"), QStringLiteral("sysdba")).toString();
    // The password may be kept encrypted under the user's key (see --encrypt-password);
    // a plain value is read as it is.
    params.password =
        platform::SecretVault().decrypt(ini.value(QStringLiteral("SETUP/FBPassword")).toString());
    return params;
}

int createDatabase(const QCommandLineParser& args, const QSettings& ini) {
    db::NewDatabaseOptions options;
    options.connection = connectionFromSettings(ini, args.value(QStringLiteral("create-database")));
    options.localLogin = args.value(QStringLiteral("local-user"));
    options.remoteServer = args.isSet(QStringLiteral("server"))
                               ? args.value(QStringLiteral("server"))
                               : ini.value(QStringLiteral("SETUP/RemoteServer")).toString();
    options.remotePort = args.isSet(QStringLiteral("port"))
                             ? args.value(QStringLiteral("port")).toInt()
                             : ini.value(QStringLiteral("SETUP/RemotePort"), 0).toInt();
    if (options.localLogin.trimmed().isEmpty()) {
        std::fprintf(stderr, "--local-user LOGIN is required with --create-database.\n");
        return 2;
    }
    if (QFile::exists(options.connection.databaseName)) {
        std::fprintf(stderr, "The file %s already exists; it is left as it is.\n",
                     qPrintable(options.connection.databaseName));
        return 1;
    }
    options.localPassword = readPassword("Password of the local user: ");
    if (options.localPassword.isEmpty()) {
        std::fprintf(stderr, "The local user's password must not be empty; no database was "
                             "created.\n");
        return 2;
    }
    // The default account's login at the distributor's server, so that a new
    // database can be updated without the accounts window (unattended set-ups).
    const QString accountLogin = args.value(QStringLiteral("account-login"));
    QString accountPassword;
    if (!accountLogin.isEmpty()) {
        accountPassword = readPassword("Password of the account at the distributor's server: ");
        if (accountPassword.isEmpty()) {
            std::fprintf(stderr, "The account's password must not be empty; no database was "
                                 "created.\n");
            return 2;
        }
    }
    try {
        db::CreateLocalDatabase(options, util::userMessages());
        if (!accountLogin.isEmpty()) {
            db::Database database;
            try {
                database.open(options.connection);
                db::Transaction transaction(database);
                db::TransactionScope scope(transaction);
                accounts::StoreRemoteLogin(transaction, 1, accountLogin, accountPassword);
            } catch (const db::DbError&) {
                // A database without the account asked for is not the one wanted.
                if (!db::IsServerName(options.connection.databaseName))
                    QFile::remove(options.connection.databaseName);
                else if (database.isOpen())
                    try {
                        database.drop();
                    } catch (const db::DbError&) {
                        database.forceClose(); // the first failure is the one to tell
                    }
                throw;
            }
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "Cannot create the database: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("Database %s created (schema %d).\n", qPrintable(options.connection.databaseName),
                db::BuiltInSchemaVersion());
    return 0;
}

// "--ini FILE" (or "--ini=FILE") names the settings file in place of the one
// beside the executable. It is taken out of the arguments before any mode reads
// them, so every mode accepts it anywhere on the line. False: it lacks its file.
bool takeIniOption(int& argc, char* argv[]) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        QByteArray file;
        if (arg == "--ini") {
            if (i + 1 >= argc)
                return false;
            file = argv[++i];
        } else if (arg.startsWith("--ini=")) {
            file = arg.mid(6);
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        if (file.isEmpty())
            return false;
        util::SetIniFilePath(QString::fromLocal8Bit(file));
    }
    argv[kept] = nullptr;
    argc = kept;
    return true;
}

// Modes that work without a display: database creation, password encryption,
// help and version.
bool consoleMode(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--create-database" || arg.startsWith("--create-database=") ||
            arg == "--encrypt-password" || arg == "--help" || arg == "-h" || arg == "--version" ||
            arg == "-v")
            return true;
    }
    return false;
}

int runConsole(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(util::ProductName());
    QCoreApplication::setApplicationVersion(util::FileVersionText());

    QCommandLineParser args;
    args.setApplicationDescription(util::ProductCaption() + QStringLiteral("\n\n") +
                                   app::SyncHelpText());
    args.addHelpOption();
    args.addVersionOption();
    args.addOption({QStringLiteral("create-database"),
                    QStringLiteral("Create a new local database FILE."), QStringLiteral("FILE")});
    args.addOption({QStringLiteral("local-user"), QStringLiteral("Login of the first local user."),
                    QStringLiteral("LOGIN")});
    args.addOption({QStringLiteral("account-login"),
                    QStringLiteral("Login of the default account at the distributor's server; "
                                   "its password is read from standard input after the local "
                                   "user's."),
                    QStringLiteral("LOGIN")});
    args.addOption({QStringLiteral("server"),
                    QStringLiteral("Distributor's server of the default account."),
                    QStringLiteral("HOST")});
    args.addOption({QStringLiteral("port"), QStringLiteral("Port of the distributor's server."),
                    QStringLiteral("PORT")});
    args.addOption(
        {QStringLiteral("encrypt-password"),
         QStringLiteral("Read a password from standard input and print its encrypted form "
                        "for the FBPassword setting.")});
    args.addOption({QStringLiteral("sync"),
                    QStringLiteral("Synchronise without a window (see above).")});
    args.addOption({QStringLiteral("user"), QStringLiteral("Local user of --sync."),
                    QStringLiteral("LOGIN")});
    args.addOption({QStringLiteral("request"), QStringLiteral("What --sync updates (see above)."),
                    QStringLiteral("KIND")});
    args.addOption({QStringLiteral("timeout"),
                    QStringLiteral("Time limit of a whole --sync run in seconds (default 3600)."),
                    QStringLiteral("SECONDS")});
    // Taken out before parsing (see takeIniOption); listed for the help text.
    args.addOption({QStringLiteral("ini"),
                    QStringLiteral("Settings file to use instead of vitrant.ini beside the "
                                   "program (also: environment variable VITRANT_INI)."),
                    QStringLiteral("FILE")});
    args.addPositionalArgument(QStringLiteral("database"),
                               QStringLiteral("Database name (opens the program on it)."));
    args.process(app);

    if (args.isSet(QStringLiteral("encrypt-password"))) {
        const QString password = readPassword("Password: ");
        std::printf("%s\n", qPrintable(platform::SecretVault().encrypt(password)));
        return 0;
    }
    const QSettings ini(util::IniFilePath(), QSettings::IniFormat);
    try {
        return createDatabase(args, ini);
    } catch (const std::runtime_error& e) { // e.g. an encrypted setting this user cannot open
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// An unattended synchronisation: no window and no display; the session log goes
// to standard output, messages to standard error.
int runSync(int argc, char* argv[]) {
    util::AppFormatSettings();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(util::ProductName());
    QCoreApplication::setApplicationVersion(util::FileVersionText());

    const app::SyncArguments args = app::ParseSyncArguments(QCoreApplication::arguments().mid(1));
    if (args.help) {
        std::printf("%s", app::SyncHelpText().toUtf8().constData());
        return 0;
    }
    if (!args.error.isEmpty()) {
        std::fprintf(stderr, "%s\nSee --help.\n", args.error.toUtf8().constData());
        return int(app::SyncExit::Usage);
    }
    const QString password = readPassword("Password of the local user: ");

    app::SyncEnvironment environment;
    environment.iniPath = util::IniFilePath();
    environment.programDir = util::ProgramDir();
    environment.userDataDir = util::UserDataDir();
    environment.colour = isatty(STDOUT_FILENO);
    environment.stopAtStage = qEnvironmentVariable("VITRANT_SYNC_STOP_AT");
    return int(app::RunHeadlessSync(args.plan, password, environment));
}

// The program: splash, main window (which opens the database), message loop.
int runProgram(int argc, char* argv[]) {
    // 1. The program-wide values.
    util::AppFormatSettings();
    util::ProductCaption();
    // 2. The application, titled with the product name.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VITRANT"));
    QCoreApplication::setApplicationName(QStringLiteral("DESKTOP"));
    QCoreApplication::setApplicationVersion(util::FileVersionText());
    app::InstallQtCzechTranslations();
    // The grids' widths were made for a narrower font than this platform's.
    widgets::SetGridWidthScale(widgets::FontWidthScale(QApplication::font()));
    app::MessageBoxes messageBoxes;
    util::setUserMessages(&messageBoxes);

    // A termination request of the system ends the program in order in every
    // state: during the start it ends the open message box and the start; once
    // the main window runs, the main window ends.
    app::TMainForm* runningForm = nullptr;
    bool terminationRequested = false;
    platform::TerminationSignals termination([&] {
        terminationRequested = true;
        messageBoxes.EndAll();
        if (runningForm)
            runningForm->Terminate();
    });

    // 3. The splash window, painted at once.
    auto splash = std::make_unique<app::TSplash>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    // 4. The main window; its creation opens the database.
    app::StartOptions options = app::StartOptions::FromProgram(QCoreApplication::arguments().mid(1));
    // The machine's dial-up connections are NetworkManager's; where it does not
    // run, both dial-up commands stay disabled.
    platform::NetworkManagerDialUp dialUp(QDBusConnection::systemBus());
    options.dialUp = &dialUp;
    options.splashStatus = [&splash](const QString& text) {
        if (splash)
            splash->SetStatus(text);
    };
    options.afterAttach = [&termination] { termination.Claim(); };
    // The splash stays on top of everything: it steps aside while the first
    // start asks for the first user.
    options.createDatabase = [&splash, &options](const QString& file) {
        if (splash)
            splash->hide();
        const bool created = app::RunFirstStart(file, options.iniPath);
        if (splash)
            splash->show();
        return created;
    };
    int result = 1;
    {
        app::TMainForm mainForm(options);
        // 5. The splash stays for a second.
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 1000 && !terminationRequested) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        splash.reset();
        // 6. Only an open connection gets a message loop.
        if (terminationRequested) {
            mainForm.Terminate();
            result = 0;
        } else if (mainForm.IBDB().isOpen()) {
            runningForm = &mainForm;
            mainForm.show();
            result = app.exec();
            runningForm = nullptr;
        }
    }
    util::setUserMessages(nullptr);
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    // Server documents of hundreds of megabytes live only for one exchange: a
    // fixed threshold makes their buffers come from and go back to the system at
    // once, instead of staying in the heap after the first large one.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    if (!takeIniOption(argc, argv)) {
        std::fprintf(stderr, "--ini needs the name of a settings file.\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--sync")
            return runSync(argc, argv);
    return consoleMode(argc, argv) ? runConsole(argc, argv) : runProgram(argc, argv);
}
