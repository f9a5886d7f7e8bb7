// The unattended synchronisation: its command line, the requests it starts
// with, and the program run as a real process against the distributor's
// simulator on 127.0.0.1.

#include "app/HeadlessSync.h"

#include "accounts/RemoteAccount.h"
#include "db/Statement.h"
#include "db/TransactionScope.h"
#include "distributor/Server.h"
#include "protocol/ProtocolError.h"
#include "protocol/RequestKinds.h"
#include "protocol/TcpConnection.h"
#include "support/AppFixtures.h"
#include "support/TestCertificates.h"
#include "support/TestDatabase.h"
#include "sync/Akce.h"
#include "sync/CatalogUpdate.h"
#include "sync/OrderExchange.h"
#include "sync/SessionFixture.h"
#include "util/ChangeNotifications.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using app::SyncCommand;
using app::SyncExit;

namespace {

// ---- the command line ----

TEST(HeadlessSyncArguments, KindsByNumberAndNameInTheOrderGiven) {
    struct Case {
        QStringList args;
        QString database;
        std::vector<SyncCommand> commands;
    };
    const QString login = QStringLiteral("novak");
    const std::vector<Case> cases = {
        {{"--sync", "--user", "novak"}, QString(), {SyncCommand::ActionAktAll}},
        {{"--sync", "/data/OFF.fbd", "--user=novak"}, "/data/OFF.fbd", {SyncCommand::ActionAktAll}},
        {{"--user", "novak", "localhost:/data/OFF.fbd", "--sync", "--request", "20"},
         "localhost:/data/OFF.fbd",
         {SyncCommand::ActionAktStats}},
        {{"--sync", "--user", "novak", "--request", "7", "--request", "10", "--request", "16",
          "--request=17", "--request", "20", "--request", "24", "--request", "30"},
         QString(),
         {SyncCommand::ActionCenikAkt, SyncCommand::ActionBase, SyncCommand::ActionRabaty,
          SyncCommand::ActionEvidPol, SyncCommand::ActionAktStats, SyncCommand::ActionAUI,
          SyncCommand::ActionFaktury}},
        {{"--sync", "--user", "novak", "--request", "ActionA", "--request", "actioncenikakt",
          "--request", "ActionAktAll", "--request", "ActionSendAllObj"},
         QString(),
         {SyncCommand::ActionA, SyncCommand::ActionCenikAkt, SyncCommand::ActionAktAll,
          SyncCommand::ActionSendAllObj}},
        {{"--sync", "--user", "novak", "--request", "30,ActionAktStats, 16"},
         QString(),
         {SyncCommand::ActionFaktury, SyncCommand::ActionAktStats, SyncCommand::ActionRabaty}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_TRUE(app::IsSyncRequest(c.args));
        const app::SyncArguments parsed = app::ParseSyncArguments(c.args);
        EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
        EXPECT_FALSE(parsed.help);
        EXPECT_EQ(parsed.plan.database, c.database);
        EXPECT_EQ(parsed.plan.login, login);
        EXPECT_EQ(parsed.plan.commands, c.commands);
    }
}

TEST(HeadlessSyncArguments, UsageErrors) {
    const std::vector<QStringList> cases = {
        {"--sync"},                                       // no user
        {"--sync", "--user"},                             // user without a login
        {"--sync", "--user="},                            // empty login
        {"--sync", "--user", "a", "--user", "b"},         // two users
        {"--sync", "--user", "novak", "--request"},       // request without a kind
        {"--sync", "--user", "novak", "--request", "12"}, // program version: not headless
        {"--sync", "--user", "novak", "--request", "50"}, // an order needs its number
        {"--sync", "--user", "novak", "--request", "ActionAktPrg"},
        {"--sync", "--user", "novak", "--request", "Transfer"},
        {"--sync", "--user", "novak", "--request", "20,"},
        {"--sync", "--user", "novak", "a.fbd", "b.fbd"}, // two databases
        {"--sync", "--user", "novak", "--verbose"},
        {"--user", "novak"}, // not a sync at all
        {"--sync", "--user", "novak", "--timeout"},
        {"--sync", "--user", "novak", "--timeout", "0"},
        {"--sync", "--user", "novak", "--timeout", "-5"},
        {"--sync", "--user", "novak", "--timeout", "hodina"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        EXPECT_FALSE(app::ParseSyncArguments(args).error.isEmpty());
    }
    EXPECT_FALSE(app::IsSyncRequest({QStringLiteral("--user"), QStringLiteral("novak")}));
    EXPECT_TRUE(app::ParseSyncArguments({QStringLiteral("--sync"), QStringLiteral("--help")}).help);
}

TEST(HeadlessSyncArguments, TheTimeLimitIsAnHourUnlessGiven) {
    EXPECT_EQ(app::ParseSyncArguments({QStringLiteral("--sync"), QStringLiteral("--user"), QStringLiteral("a")})
                  .plan.timeoutSeconds,
              3600);
    for (const QStringList& args : {QStringList{"--sync", "--user", "a", "--timeout", "90"},
                                    QStringList{"--sync", "--user", "a", "--timeout=90"}}) {
        const app::SyncArguments parsed = app::ParseSyncArguments(args);
        EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
        EXPECT_EQ(parsed.plan.timeoutSeconds, 90);
    }
    EXPECT_TRUE(app::SyncHelpText().contains(QStringLiteral("--timeout SECONDS")));
}

TEST(HeadlessSyncArguments, StageLinesOnlyWhenAsked) {
    EXPECT_FALSE(app::ParseSyncArguments(
                     {QStringLiteral("--sync"), QStringLiteral("--user"), QStringLiteral("a")})
                     .plan.progress);
    const app::SyncArguments parsed =
        app::ParseSyncArguments({QStringLiteral("--progress"), QStringLiteral("--sync"),
                                 QStringLiteral("--user"), QStringLiteral("a")});
    EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    EXPECT_TRUE(parsed.plan.progress);
    EXPECT_TRUE(app::SyncHelpText().contains(QStringLiteral("--progress")));
}

TEST(HeadlessSyncArguments, HelpListsEveryExitCodeAndKind) {
    const QString help = app::SyncHelpText();
    for (SyncExit code : {SyncExit::Success, SyncExit::Usage, SyncExit::Database, SyncExit::LocalLogin,
                          SyncExit::Unreachable, SyncExit::ServerLogin, SyncExit::HandlerFailed,
                          SyncExit::SessionFailed})
        EXPECT_TRUE(help.contains(QStringLiteral("\n  %1  ").arg(int(code)))) << int(code);
    for (const char* kind : {"ActionA", "ActionBase", "ActionCenikAkt", "ActionAktStats", "ActionFaktury",
                             "ActionRabaty", "ActionEvidPol", "ActionAUI", "ActionAktAll",
                             "ActionSendAllObj"}) {
        const auto command = app::SyncCommandOf(QLatin1String(kind));
        ASSERT_TRUE(command.has_value()) << kind;
        EXPECT_EQ(app::SyncCommandName(*command), QLatin1String(kind));
        EXPECT_TRUE(help.contains(QLatin1String(kind))) << kind;
    }
}

// ---- the requests a run starts with ----

class HeadlessQueueTest : public ::testing::Test {
protected:
    HeadlessQueueTest() : database(testsupport::openSchemaDatabase(folder.path(QStringLiteral("q.fdb")))) {
        user.Logged = true;
        user.RuId = 1;
    }

    QStringList queued(const std::vector<SyncCommand>& commands) {
        synchro::TAkce queue;
        app::QueuePlanRequests(*database, user, commands, queue, messages);
        return queue.Texts();
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    util::RecordingUserMessages messages;
};

TEST_F(HeadlessQueueTest, ANeverUpdatedAccountGetsItsUserUpdateFirst) {
    testsupport::SetFirstAkt(*database, 1, 0);
    EXPECT_EQ(queued({SyncCommand::ActionAktStats, SyncCommand::ActionFaktury}),
              (QStringList{QStringLiteral("Akt. uživatele"), QStringLiteral("Akt. statistik"),
                           QStringLiteral("Akt. faktur")}));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(QStringLiteral("Vzdálený uživatel ješte nebyl")));

    testsupport::SetFirstAkt(*database, 1, 1);
    messages.clear();
    EXPECT_EQ(queued({SyncCommand::ActionAktStats}), QStringList{QStringLiteral("Akt. statistik")});
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(HeadlessQueueTest, EverythingIsWhatTheMainWindowQueues) {
    testsupport::SetFirstAkt(*database, 1, 1);
    EXPECT_EQ(queued({SyncCommand::ActionAktAll}),
              (QStringList{QStringLiteral("Akt. sortimentu"), QStringLiteral("Akt. rabatů"),
                           QStringLiteral("Akt. obj. položek"), QStringLiteral("Akt. faktur"),
                           QStringLiteral("Akt. ceníku"), QStringLiteral("Akt. statistik"),
                           QStringLiteral("Akt. uživatele")}));
}

TEST_F(HeadlessQueueTest, SendingOrdersQueuesEveryUnfinishedOrderOrSaysThereIsNone) {
    testsupport::SetFirstAkt(*database, 1, 1);
    EXPECT_TRUE(queued({SyncCommand::ActionSendAllObj}).isEmpty());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Nemáte žádné neodeslané objednávky."));

    const int order = testsupport::AddOrder(*database, 1);
    EXPECT_EQ(queued({SyncCommand::ActionSendAllObj}),
              (QStringList{QStringLiteral("Odeslání objednávky č.%1").arg(order),
                           QStringLiteral("Potvrzení objednávky č.%1").arg(order)}));
}

// ---- the log on a stream ----

QString readBack(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray text;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, qsizetype(read));
    return QString::fromUtf8(text);
}

TEST_F(HeadlessQueueTest, TheLogIsColouredOnlyWhenAsked) {
    util::ChangeNotifications notifications;
    const QRegularExpression stamp(QStringLiteral(R"(\[\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d\] )"));
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour);
        std::FILE* file = std::tmpfile();
        app::StreamHandlerContext context(file, colour, *database, user, messages, notifications);
        context.LogLine(QStringLiteral("Vítejte"));
        context.LogLine(QStringLiteral("Ceník není k dispozici."), synchro::LogKind::Refused);
        context.LogLine(QStringLiteral("Exit"), synchro::LogKind::Normal, synchro::LogStyle::Bold);
        context.SetActionCaption(QStringLiteral("Aktualizace faktur..."));
        context.SetStepMaximum(2);
        context.StepProgress();
        context.ProgressLine(false);
        QString text = readBack(file);
        std::fclose(file);
        text.remove(stamp);
        if (colour)
            EXPECT_EQ(text, QStringLiteral("Vítejte\n"
                                           "\x1b[38;2;255;128;64mCeník není k dispozici.\x1b[0m\n"
                                           "\x1b[1mExit\x1b[0m\n"
                                           "Aktualizace faktur...: 1/2 failed\n"));
        else
            EXPECT_EQ(text, QStringLiteral("Vítejte\nCeník není k dispozici.\nExit\n"
                                           "Aktualizace faktur...: 1/2 failed\n"));
    }
}

// A stage line tells the handler, the stage and how far the handler's items
// are; without --progress a stage writes nothing.
TEST_F(HeadlessQueueTest, StagesAreLinesOnlyWhenAsked) {
    util::ChangeNotifications notifications;
    for (const bool progress : {false, true}) {
        SCOPED_TRACE(progress);
        std::FILE* file = std::tmpfile();
        app::StreamHandlerContext context(file, false, *database, user, messages, notifications);
        context.WriteStages(progress);
        context.SetActionCaption(QStringLiteral("Aktualizace sortimentu..."));
        context.SetStepMaximum(3);
        context.BeginStage(QString::fromUtf8(synchro::catalog_stage::CodeLists));
        context.StepProgress();
        context.BeginStage(QString::fromUtf8(synchro::CommitStage));
        context.ProgressLine(true);
        const QString text = readBack(file);
        std::fclose(file);
        EXPECT_EQ(text, QString::fromUtf8(
                            progress ? "> Aktualizace sortimentu...: číselníky (0/3)\n"
                                       "> Aktualizace sortimentu...: zápis do databáze (1/3)\n"
                                       "Aktualizace sortimentu...: 1/3\n"
                                     : "Aktualizace sortimentu...: 1/3\n"));
    }
}

TEST(HeadlessMessages, GoToTheStreamAndAnswerNo) {
    std::FILE* file = std::tmpfile();
    app::StreamUserMessages messages(file);
    messages.information(QStringLiteral("Nemáte žádné\rneodeslané objednávky."));
    EXPECT_FALSE(messages.confirm(QStringLiteral("Přejete si ukončit aplikaci?")));
    messages.error(QStringLiteral("Došlo k chybě!\rCeník není."));
    EXPECT_EQ(messages.errors(), 1);
    EXPECT_EQ(readBack(file), QStringLiteral("Nemáte žádné\nneodeslané objednávky.\n"
                                             "Přejete si ukončit aplikaci? [No]\n"
                                             "error: Došlo k chybě!\nCeník není.\n"));
    std::fclose(file);
}

// ---- the program as a process ----

const QString LocalLogin = QStringLiteral("novak");
const QString LocalPassword = QStringLiteral("Heslo-123");

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class HeadlessRunTest : public ::testing::Test {
protected:
    HeadlessRunTest()
        : databaseFile(folder.path(QStringLiteral("OFF.fdb"))),
          configHome(folder.path(QStringLiteral("config"))),
          vault(configHome + QStringLiteral("/VITRANT/secret.key")) {
        auto database = testsupport::openSchemaDatabase(databaseFile);
        testsupport::AddLocalUser(*database, 1, LocalLogin, LocalPassword, QStringLiteral("Jan Novák"));
        testsupport::SetFirstAkt(*database, 1, 1);
    }

    ~HeadlessRunTest() override {
        if (server)
            server->stop();
        if (serverLog)
            std::fclose(serverLog);
    }

    void startServer(const QString& faults = QString()) {
        distributor::Options options = synctest::SimulatorOptions();
        QString error;
        if (!faults.isEmpty()) {
            ASSERT_TRUE(distributor::ParseFaults(faults, &options.faults, &error)) << error.toStdString();
        }
        serverLog = std::tmpfile();
        server = std::make_unique<distributor::Server>(options, serverLog);
        server->start();
        pointAccountAt(server->port(), synctest::Password);
    }

    // The default account's server and its password, stored under the key the
    // program will use.
    void pointAccountAt(int port, const QString& password) {
        db::Database database;
        database.open(testsupport::embedded(databaseFile));
        db::Transaction transaction(database);
        {
            db::TransactionScope scope(transaction);
            db::Statement update(database, transaction);
            update.setSql(QStringLiteral("update USER_REMOTE set LOGIN = :login, "
                                         "REMOTE_SERVER = '127.0.0.1', REMOTE_PORT = :port where ID = 1"));
            update.setParam(QStringLiteral("login"), synctest::Login);
            update.setParam(QStringLiteral("port"), port);
            update.execute();
            accounts::StoreRemotePassword(transaction, 1, password, vault);
        }
    }

    ProgramRun run(const QStringList& extra, const QByteArray& input = LocalPassword.toUtf8() + "\n") {
        return runProgram(ownSettings() + QStringList{QStringLiteral("--sync"), databaseFile} + extra,
                          input);
    }

    // Settings of the test's own, none unless it writes them: a settings file
    // beside the program changes nothing.
    QStringList ownSettings() const {
        return {QStringLiteral("--ini"), folder.path(QStringLiteral("vitrant.ini"))};
    }

    // iniVariable: the value of VITRANT_INI (empty: not set).
    ProgramRun runProgram(const QStringList& arguments, const QByteArray& input,
                          const QString& iniVariable = QString()) {
        QProcess process;
        process.setProgram(QStringLiteral(VITRANT_EXE));
        process.setArguments(arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY")); // no window, no display needed
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder.path(QStringLiteral("data")));
        env.remove(QStringLiteral("APPDATA"));
        if (iniVariable.isEmpty())
            env.remove(QStringLiteral("VITRANT_INI"));
        else
            env.insert(QStringLiteral("VITRANT_INI"), iniVariable);
        process.setProcessEnvironment(env);
        process.start();
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(180000));
        ProgramRun result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QVariant scalar(const QString& sql) {
        db::Database database;
        database.open(testsupport::embedded(databaseFile));
        return testsupport::Scalar(database, sql);
    }

    QString serverLogText() {
        if (server)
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

    testsupport::TempFolder folder;
    QString databaseFile;
    QString configHome;
    platform::SecretVault vault;
    std::FILE* serverLog = nullptr;
    std::unique_ptr<distributor::Server> server;
};

std::string describe(const ProgramRun& run) {
    return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3")
        .arg(run.exitCode)
        .arg(run.out, run.err)
        .toStdString();
}

TEST_F(HeadlessRunTest, StoresStatisticsAndInvoicesAndLogsPlainLines) {
    startServer();
    const ProgramRun result =
        run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"), QStringLiteral("20"),
             QStringLiteral("--request"), QStringLiteral("ActionFaktury")});
    ASSERT_EQ(result.exitCode, int(SyncExit::Success)) << describe(result);

    EXPECT_GT(scalar(QStringLiteral("select count(*) from STAT_OBRAT where USER_REMOTE_ID = 1")).toInt(), 0);
    EXPECT_GT(scalar(QStringLiteral("select count(*) from FAKTURA")).toInt(), 0);

    // Standard output is not a terminal here: no colour codes, every log line
    // stamped, one progress line per handler, the session closed.
    EXPECT_FALSE(result.out.contains(QChar(0x1b))) << describe(result);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRegularExpression stamped(QStringLiteral(R"(^\[\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d\] .+)"));
    QStringList progress;
    for (const QString& line : lines)
        if (!stamped.match(line).hasMatch())
            progress << line;
    // The session's system operations come first, then the queued requests.
    ASSERT_EQ(progress.size(), 3) << describe(result);
    EXPECT_TRUE(progress[0].startsWith(QString::fromUtf8("Systémové operace...: "))) << describe(result);
    EXPECT_TRUE(progress[1].startsWith(QStringLiteral("Aktualizace statistik...: "))) << describe(result);
    EXPECT_TRUE(progress[2].startsWith(QStringLiteral("Aktualizace faktur...: "))) << describe(result);
    // Each handler got through all of its items.
    const QRegularExpression complete(QStringLiteral(R"(: (\d+)/\1$)"));
    for (const QString& line : progress)
        EXPECT_TRUE(complete.match(line).hasMatch()) << line.toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("] Exit"))) << describe(result);
    EXPECT_TRUE(result.out.contains(QStringLiteral("] Welcome ") + synctest::DisplayName)) << describe(result);
    EXPECT_TRUE(result.err.isEmpty()) << describe(result);

    const QString log = serverLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("request 20 "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("request 30 "))) << log.toStdString();
}

// A refused local login never reaches out to the server.
TEST_F(HeadlessRunTest, ARefusedLocalLoginNeverConnects) {
    startServer();
    struct Case {
        const char* name;
        QString login;
        QByteArray input;
    };
    const std::vector<Case> cases = {
        {"wrong password", LocalLogin, "heslo-123\n"},
        {"no password given", LocalLogin, ""},
        {"user without a stored password", QStringLiteral("admin"), "\n"},
        {"user without a stored password, some password given", QStringLiteral("admin"), "admin\n"},
        {"unknown user", QStringLiteral("nikdo"), "Heslo-123\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun result = run({QStringLiteral("--user"), c.login}, c.input);
        EXPECT_EQ(result.exitCode, int(SyncExit::LocalLogin)) << describe(result);
        EXPECT_TRUE(result.err.contains(QStringLiteral("Špatný login!"))) << describe(result);
        EXPECT_TRUE(result.out.isEmpty()) << describe(result);
    }
    EXPECT_FALSE(serverLogText().contains(QStringLiteral("connected")));
}

TEST_F(HeadlessRunTest, AnUnreachableServer) {
    pointAccountAt(synctest::ClosedPort(), synctest::Password);
    const ProgramRun result = run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"),
                                   QStringLiteral("20")});
    EXPECT_EQ(result.exitCode, int(SyncExit::Unreachable)) << describe(result);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Nelze navázat spojení."))) << describe(result);
}

TEST_F(HeadlessRunTest, ARefusedServerLogin) {
    startServer();
    pointAccountAt(server->port(), QStringLiteral("špatné heslo"));
    const ProgramRun result = run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"),
                                   QStringLiteral("20")});
    EXPECT_EQ(result.exitCode, int(SyncExit::ServerLogin)) << describe(result);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Došlo k chybě!"))) << describe(result);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from STAT_OBRAT")).toInt(), 0);
}

// An account that requires TLS syncs with the certificate pinned in the
// settings, and without it (a self-signed certificate is not in the system's
// trust store) the run stops before the login, storing nothing.
TEST_F(HeadlessRunTest, ATlsAccountSyncsOnlyWithAServerItTrusts) {
    const testsupport::TestCertificate certificate =
        testsupport::MakeServerCertificate(folder.path(QString()), QStringLiteral("server"));
    distributor::Options options = synctest::SimulatorOptions();
    options.tlsCertificate = certificate.certificateFile;
    options.tlsKey = certificate.keyFile;
    serverLog = std::tmpfile();
    server = std::make_unique<distributor::Server>(options, serverLog);
    server->start();
    pointAccountAt(server->port(), synctest::Password);
    {
        db::Database database;
        database.open(testsupport::embedded(databaseFile));
        testsupport::Exec(database, QStringLiteral("update USER_REMOTE set SIFROVANI = 1 where ID = 1"));
    }
    const QStringList request = {QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"),
                                 QStringLiteral("20")};

    const ProgramRun refused = run(request);
    EXPECT_EQ(refused.exitCode, int(SyncExit::Unreachable)) << describe(refused);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Nelze navázat šifrované spojení se serverem "
                                                    "distributora.")))
        << describe(refused);
    EXPECT_FALSE(refused.out.contains(QStringLiteral("Welcome"))) << describe(refused);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from STAT_OBRAT")).toInt(), 0);

    {
        QSettings settings(folder.path(QStringLiteral("vitrant.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETUP/ServerCertificate"), QStringLiteral("server.crt"));
    }
    const ProgramRun trusted = run(request);
    ASSERT_EQ(trusted.exitCode, int(SyncExit::Success)) << describe(trusted);
    EXPECT_TRUE(trusted.out.contains(QStringLiteral("] Šifrované spojení (TLSv1."))) << describe(trusted);
    EXPECT_GT(scalar(QStringLiteral("select count(*) from STAT_OBRAT where USER_REMOTE_ID = 1")).toInt(), 0);
    const QString log = serverLogText();
    EXPECT_EQ(log.count(QStringLiteral("request 100 ")), 1) << log.toStdString();
}

// The invoices fail half-way: what came before them is stored, they store
// nothing, and the run says a request failed.
TEST_F(HeadlessRunTest, AFailingHandlerStoresNothingOfItsOwn) {
    startServer(QStringLiteral("damage:30"));
    const ProgramRun result =
        run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"), QStringLiteral("20,30")});
    EXPECT_EQ(result.exitCode, int(SyncExit::HandlerFailed)) << describe(result);
    EXPECT_GT(scalar(QStringLiteral("select count(*) from STAT_OBRAT where USER_REMOTE_ID = 1")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from FAKTURA")).toInt(), 0);
    EXPECT_TRUE(scalar(QStringLiteral("select DATUM_REMOTE from AKTUALIZACE where ID_UR = 1 and "
                                      "ID_CIS_AKT = %1")
                           .arg(protocol::UpdateKind::Invoices))
                    .isNull());
    EXPECT_TRUE(result.out.contains(QStringLiteral("Aktualizace faktur...: ")) &&
                result.out.contains(QStringLiteral(" failed\n")))
        << describe(result);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("error: "))) << describe(result);
}

// Every unfinished order is sent and completed; a completed one is left alone.
TEST_F(HeadlessRunTest, SendingAllOrdersSendsAndCompletesEveryUnfinishedOne) {
    startServer();
    {
        db::Database database;
        database.open(testsupport::embedded(databaseFile));
        db::Transaction transaction(database);
        db::TransactionScope scope(transaction);
        for (const char* sql :
             {"insert into OBJEDNAVKA (ID, USER_REMOTE_ID, POZN) values (3, 1, 'Na příští týden')",
              "execute procedure OBJ_ZBO_IU(3, 987654, 4)",
              "insert into OBJEDNAVKA (ID, USER_REMOTE_ID, EL_N, DOKONCENO) values (4, 1, 17, 1)"}) {
            db::Statement statement(database, transaction);
            statement.setSql(QString::fromUtf8(sql));
            statement.execute();
        }
    }
    const ProgramRun result = run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"),
                                   QStringLiteral("ActionSendAllObj")});
    ASSERT_EQ(result.exitCode, int(SyncExit::Success)) << describe(result);

    // Goods the simulator has no stock of are registered, so the completed
    // order also gets the number of its registered rest.
    EXPECT_EQ(scalar(QStringLiteral("select EL_N || ' ' || EL_N_DLUH || ' ' || DOKONCENO "
                                    "from OBJEDNAVKA where ID = 3")).toString(),
              QStringLiteral("200001 200002 1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OBJ_ZBO_REPLY r join OBJ_ZBO oz on "
                                    "oz.ID = r.OBJ_ZBO_ID where oz.OBJ_ID = 3 and r.DLUH = 1")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select EL_N from OBJEDNAVKA where ID = 4")).toInt(), 17);
    const QString log = serverLogText();
    EXPECT_EQ(log.count(QStringLiteral("request 50 ")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("request 51 ")), 1) << log.toStdString();
}

// The whole run has a time limit: a server that holds its answer, or one that
// trickles its greeting byte by byte (never silent long enough for the read
// timeout), cannot hold the run and the database. Cut off after the login the
// run exits 8, before it 5; either way with a message.
TEST_F(HeadlessRunTest, TheTimeLimitEndsARunAServerHoldsUp) {
    // The login comes well within the limit; the answer would come after it.
    // The limit leaves room for a slow start on a loaded machine.
    startServer(QStringLiteral("delay:20:9000"));
    ProgramRun result = run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"),
                             QStringLiteral("20"), QStringLiteral("--timeout"), QStringLiteral("6")});
    EXPECT_EQ(result.exitCode, int(SyncExit::SessionFailed)) << describe(result);
    EXPECT_TRUE(result.err.contains(QString::fromUtf8("v časovém limitu 6 s"))) << describe(result);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from STAT_OBRAT")).toInt(), 0);

    protocol::TcpListener listener;
    listener.listen(QStringLiteral("127.0.0.1"), 0);
    pointAccountAt(listener.port(), synctest::Password);
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        std::unique_ptr<protocol::TcpConnection> peer = listener.accept(60000);
        if (!peer)
            return;
        try {
            while (!stop) {
                peer->write("V", 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } catch (const protocol::ProtocolError&) {
            // the client has gone
        }
    });
    result = run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"), QStringLiteral("20"),
                  QStringLiteral("--timeout"), QStringLiteral("1")});
    stop = true;
    trickler.join();
    EXPECT_EQ(result.exitCode, int(SyncExit::Unreachable)) << describe(result);
    EXPECT_TRUE(result.err.contains(QString::fromUtf8("v časovém limitu 1 s"))) << describe(result);
}

// A server text reaches the terminal without its control characters: no
// escape sequence of the server recolours or clears the terminal, no line
// break of its own forges a log line.
TEST_F(HeadlessRunTest, ServerTextsLoseTheirControlCharacters) {
    startServer(QStringLiteral("refuse:20:412:Chyba\x1b[2J\x1b[31m serveru\n[01.01.26 00:00:00] Exit"));
    const ProgramRun result = run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"),
                                   QStringLiteral("20")});
    EXPECT_EQ(result.exitCode, int(SyncExit::HandlerFailed)) << describe(result);
    EXPECT_FALSE(result.out.contains(QChar(0x1b))) << describe(result);
    EXPECT_FALSE(result.err.contains(QChar(0x1b))) << describe(result);
    EXPECT_TRUE(result.out.contains(QStringLiteral("Chyba[2J[31m serveru [01.01.26 00:00:00] Exit")))
        << describe(result);
    EXPECT_FALSE(result.out.contains(QStringLiteral("\n[01.01.26 00:00:00] Exit"))) << describe(result);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Chyba[2J[31m serveru [01.01.26"))) << describe(result);
}

// Sending all orders as one account sends that account's orders only; the
// undelivered rest of an order not registered at the supplier moves into an
// order in preparation of the same account with the completion.
TEST_F(HeadlessRunTest, SendingAllOrdersTakesTheAccountsOwnAndKeepsTheUndeliveredRest) {
    startServer();
    {
        db::Database database;
        database.open(testsupport::embedded(databaseFile));
        db::Transaction transaction(database);
        db::TransactionScope scope(transaction);
        for (const char* sql :
             {"insert into USER_REMOTE (ID, NAZEV, LOGIN) values (2, 'Laboratoř', 'lab')",
              "insert into OBJEDNAVKA (ID, USER_REMOTE_ID, NEEVIDOVAT) values (3, 1, 1)",
              "execute procedure OBJ_ZBO_IU(3, 987654, 4)",
              "insert into OBJEDNAVKA (ID, USER_REMOTE_ID) values (5, 2)",
              "execute procedure OBJ_ZBO_IU(5, 987654, 2)"}) {
            db::Statement statement(database, transaction);
            statement.setSql(QString::fromUtf8(sql));
            statement.execute();
        }
    }
    const ProgramRun result =
        run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"),
             QStringLiteral("ActionSendAllObj")});
    ASSERT_EQ(result.exitCode, int(SyncExit::Success)) << describe(result);

    EXPECT_EQ(scalar(QStringLiteral("select EL_N || ' ' || DOKONCENO from OBJEDNAVKA where ID = 3"))
                  .toString(),
              QStringLiteral("200001 1"));
    // Nothing was delivered: all four pieces wait in an order in preparation.
    EXPECT_EQ(scalar(QStringLiteral("select o.USER_REMOTE_ID || ' ' || coalesce(o.EL_N, 0) || ' ' "
                                    "|| oz.KOD_ZBO || ' ' || oz.POCET from OBJEDNAVKA o join "
                                    "OBJ_ZBO oz on oz.OBJ_ID = o.ID where o.ID not in (3, 5)"))
                  .toString(),
              QStringLiteral("1 0 987654 4"));
    // The other account's order stays as it was.
    EXPECT_EQ(scalar(QStringLiteral("select coalesce(EL_N, 0) || ' ' || DOKONCENO from OBJEDNAVKA "
                                    "where ID = 5"))
                  .toString(),
              QStringLiteral("0 0"));
    const QString log = serverLogText();
    EXPECT_EQ(log.count(QStringLiteral("request 50 ")), 1) << log.toStdString();
}

// An order the supplier took without its answer arriving is not sent again by
// the next unattended run, which names it and ends with exit code 7.
TEST_F(HeadlessRunTest, AnOrderWhoseAnswerWasLostIsNotSentAgain) {
    startServer(QStringLiteral("once-cut:50:20"));
    {
        db::Database database;
        database.open(testsupport::embedded(databaseFile));
        testsupport::AddOrder(database, 1);
        db::Transaction transaction(database);
        db::TransactionScope scope(transaction);
        db::Statement item(database, transaction);
        item.setSql(QStringLiteral("execute procedure OBJ_ZBO_IU((select max(ID) from OBJEDNAVKA), "
                                   "987654, 1)"));
        item.execute();
    }
    const QStringList sendAll{QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"),
                              QStringLiteral("ActionSendAllObj")};
    const ProgramRun cut = run(sendAll);
    EXPECT_EQ(cut.exitCode, int(SyncExit::HandlerFailed)) << describe(cut);

    const ProgramRun next = run(sendAll);
    EXPECT_EQ(next.exitCode, int(SyncExit::HandlerFailed)) << describe(next);
    const int order = scalar(QStringLiteral("select max(ID) from OBJEDNAVKA")).toInt();
    EXPECT_TRUE(next.err.contains(QStringLiteral("Objednávka č.%1 nebyla odeslána.").arg(order)))
        << describe(next);
    EXPECT_EQ(
        scalar(QStringLiteral("select coalesce(EL_N, 0) from OBJEDNAVKA where ID = %1").arg(order))
            .toInt(),
        0);
    // The supplier holds the order once.
    const QString log = serverLogText();
    EXPECT_EQ(log.count(QStringLiteral("request 50 ")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("request 51 ")), 0) << log.toStdString();
}

TEST_F(HeadlessRunTest, UsageAndDatabaseErrors) {
    ProgramRun result = run({QStringLiteral("--request"), QStringLiteral("20")});
    EXPECT_EQ(result.exitCode, int(SyncExit::Usage)) << describe(result);
    result = run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"), QStringLiteral("99")});
    EXPECT_EQ(result.exitCode, int(SyncExit::Usage)) << describe(result);
    EXPECT_TRUE(result.err.contains(QStringLiteral("99"))) << describe(result);

    result = runProgram(ownSettings() + QStringList{QStringLiteral("--sync"),
                                                    folder.path(QStringLiteral("missing/OFF.fdb")),
                                                    QStringLiteral("--user"), LocalLogin},
                        "Heslo-123\n");
    EXPECT_EQ(result.exitCode, int(SyncExit::Database)) << describe(result);
    result = runProgram({QStringLiteral("--sync"), QStringLiteral("--user"), LocalLogin,
                         QStringLiteral("--ini")},
                        "Heslo-123\n");
    EXPECT_EQ(result.exitCode, int(SyncExit::Usage)) << describe(result);
}

// The settings file is the one --ini names, anywhere on the line, else the one
// VITRANT_INI names. Its database is used when the command line names none: a
// wrong password then meets that database's users, a missing one stops first.
TEST_F(HeadlessRunTest, ReadsTheSettingsFileItIsGiven) {
    const QString own = folder.path(QStringLiteral("own.ini"));
    const QString other = folder.path(QStringLiteral("other.ini"));
    for (const auto& [ini, database] : {std::pair{own, databaseFile},
                                        std::pair{other, folder.path(QStringLiteral("missing.fdb"))}}) {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETUP/FBDBPath"), database);
    }
    const QStringList sync = {QStringLiteral("--sync"), QStringLiteral("--user"), LocalLogin};
    const struct {
        const char* name;
        QStringList arguments;
        QString iniVariable;
        SyncExit exit;
    } cases[] = {
        {"--ini first, over the variable", QStringList{QStringLiteral("--ini"), own} + sync, other,
         SyncExit::LocalLogin},
        {"--ini= last", sync + QStringList{QStringLiteral("--ini=") + own}, QString(),
         SyncExit::LocalLogin},
        {"the variable", sync, own, SyncExit::LocalLogin},
        {"the variable, its database missing", sync, other, SyncExit::Database},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun result = runProgram(c.arguments, "nespravne\n", c.iniVariable);
        EXPECT_EQ(result.exitCode, int(c.exit)) << describe(result);
    }
}

} // namespace

// ---- orders under faults: real processes, a client killed or cut off ----

// The program and the distributor's simulator as processes of their own on
// 127.0.0.1. At each point of the table the first run sending all orders is
// killed (SIGKILL) or cut off by the server; a normal run follows. Whatever
// happened, the supplier holds the order once or not at all, and the local
// record agrees with it or says that it may not.
class OrderFaultMatrixTest : public HeadlessRunTest {
protected:
    ~OrderFaultMatrixTest() override {
        if (distributor.state() != QProcess::NotRunning) {
            distributor.kill();
            distributor.waitForFinished(10000);
        }
    }

    void startDistributor(const QString& faults, const QString& goods = QStringLiteral("20")) {
        distributor.setProgram(QStringLiteral(VITRANT_DISTRIBUTOR_EXE));
        distributor.setArguments(
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--client-id"),
             QString::fromLatin1(synctest::ClientId), QStringLiteral("--account"),
             synctest::Login + QLatin1Char(':') + synctest::Password,
             QStringLiteral("--demo-goods"), goods});
        if (!faults.isEmpty())
            distributor.setArguments(distributor.arguments() << QStringLiteral("--faults") << faults);
        // Its address on standard output and its log on standard error, read as one.
        distributor.setProcessChannelMode(QProcess::MergedChannels);
        distributor.start();
        ASSERT_TRUE(distributor.waitForStarted(10000));
        const QRegularExpression listening(QStringLiteral(R"(listening [^:]+:(\d+))"));
        QRegularExpressionMatch match;
        while (!(match = listening.match(supplierLog())).hasMatch() &&
               distributor.waitForReadyRead(10000)) {
        }
        ASSERT_TRUE(match.hasMatch()) << supplierText.toStdString();
        pointAccountAt(match.captured(1).toInt(), synctest::Password);
    }

    // The simulator's log so far.
    const QString& supplierLog() {
        supplierText += QString::fromUtf8(distributor.readAllStandardOutput());
        return supplierText;
    }
    // Waits until the text shows up in the log of the simulator (or of the client).
    bool waitForText(QProcess* client, const QString& text) {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (client)
                clientOut += QString::fromUtf8(client->readAllStandardOutput());
            if ((client ? clientOut : supplierLog()).contains(text))
                return true;
            (client ? client : &distributor)->waitForReadyRead(100);
        }
        return false;
    }

    // Starts "vitrant --sync" on the file with the given requests, its
    // password given. It writes a line as each stage of storing begins, and
    // with stopAt it stops itself at that stage, after its line, for the
    // test to kill it exactly there.
    void startSync(QProcess& client, const QString& file, const QString& request,
                   const char* stopAt = nullptr) {
        client.setProgram(QStringLiteral(VITRANT_EXE));
        client.setArguments(ownSettings() + QStringList{QStringLiteral("--sync"), file,
                                                        QStringLiteral("--user"), LocalLogin,
                                                        QStringLiteral("--request"), request,
                                                        QStringLiteral("--progress")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("VITRANT_INI"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        if (stopAt)
            env.insert(QStringLiteral("VITRANT_SYNC_STOP_AT"), QString::fromUtf8(stopAt));
        else
            env.remove(QStringLiteral("VITRANT_SYNC_STOP_AT"));
        client.setProcessEnvironment(env);
        clientOut.clear();
        client.start();
        ASSERT_TRUE(client.waitForStarted(10000));
        client.write(LocalPassword.toUtf8() + "\n");
        client.waitForBytesWritten(10000);
        client.closeWriteChannel();
    }

    // The line "vitrant --sync --progress" writes as the stage begins.
    static QString stageLine(const char* caption, const char* stage) {
        return QStringLiteral("> %1: %2 (")
            .arg(QString::fromUtf8(caption), QString::fromUtf8(stage));
    }

    // Kills the client once the line shows up in its log (stopped there when
    // it was told to stop at that stage).
    void killOnLine(QProcess& client, const QString& line) {
        ASSERT_TRUE(waitForText(&client, line))
            << line.toStdString() << "\n"
            << clientOut.toStdString() << client.readAllStandardError().toStdString()
            << client.state();
        client.kill();
        ASSERT_TRUE(client.waitForFinished(60000));
    }

    // The orders the supplier holds: numbers it accepted a send under, and
    // those it completed.
    QStringList supplierOrders(const char* kind) {
        // Whatever the simulator logged until now (its sessions have ended).
        while (distributor.waitForReadyRead(300))
            supplierLog();
        const QRegularExpression accepted(
            QStringLiteral(R"(request %1 "[^"]*" -> 0 EL_N (\d+),)").arg(QLatin1String(kind)));
        QStringList numbers;
        for (auto it = accepted.globalMatch(supplierLog()); it.hasNext();) {
            const QString number = it.next().captured(1);
            if (!numbers.contains(number))
                numbers << number;
        }
        return numbers;
    }

    QString releaseFile() const { return folder.path(QStringLiteral("release")); }
    void release() {
        QFile file(releaseFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QProcess distributor;
    QString supplierText;
    QString clientOut;
};

struct KillPoint {
    const char* name;
    const char* fault;   // %1: the file that releases a held answer
    const char* waitFor; // killed once this shows up ("client:" in its log, else the simulator's)
    int nextExit;        // of the normal run that follows
    int supplierHolds;   // orders the supplier holds in the end
    const char* stopAt = nullptr; // the stage of storing the client stops at (its line is waitFor)
    // When killed, the answer was half stored: the supplier's number is kept,
    // its rows are not, and the order still carries the mark of a lost answer.
    bool answerHalfStored = false;
};

class OrderKillPointTest : public OrderFaultMatrixTest,
                           public ::testing::WithParamInterface<KillPoint> {};

TEST_P(OrderKillPointTest, TheSupplierHoldsEachOrderOnceOrNotAtAll) {
    const KillPoint& point = GetParam();
    startDistributor(QString::fromLatin1(point.fault).arg(releaseFile()));
    {
        db::Database database;
        database.open(testsupport::embedded(databaseFile));
        testsupport::AddOrder(database, 1);
        testsupport::Scalar(database, QStringLiteral("execute procedure OBJ_ZBO_IU((select max(ID) "
                                                     "from OBJEDNAVKA), 987654, 2)"));
    }
    QProcess client;
    ASSERT_NO_FATAL_FAILURE(
        startSync(client, databaseFile, QStringLiteral("ActionSendAllObj"), point.stopAt));
    const QString waitFor = QString::fromUtf8(point.waitFor);
    if (!waitFor.isEmpty()) {
        if (waitFor.startsWith(QStringLiteral("client:"))) {
            ASSERT_NO_FATAL_FAILURE(killOnLine(client, waitFor.mid(7)));
        } else {
            ASSERT_TRUE(waitForText(nullptr, waitFor)) << supplierLog().toStdString();
            // Gone for good before the simulator goes on.
            client.kill();
            ASSERT_TRUE(client.waitForFinished(60000));
        }
        release();
    }
    ASSERT_TRUE(client.state() == QProcess::NotRunning || client.waitForFinished(60000));
    const int order = scalar(QStringLiteral("select max(ID) from OBJEDNAVKA")).toInt();
    const auto answerRows = [&] {
        return scalar(QStringLiteral("select count(*) from OBJ_ZBO_REPLY r join OBJ_ZBO oz on "
                                     "oz.ID = r.OBJ_ZBO_ID where oz.OBJ_ID = %1")
                          .arg(order))
            .toInt();
    };
    if (point.answerHalfStored) {
        const QStringList accepted = supplierOrders("50");
        ASSERT_EQ(accepted.size(), 1) << supplierLog().toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select EL_N from OBJEDNAVKA where ID = %1").arg(order))
                      .toString(),
                  accepted.first());
        EXPECT_EQ(answerRows(), 0);
        EXPECT_FALSE(
            scalar(QStringLiteral("select PRIJATO_BEZ_ODPOVEDI from OBJEDNAVKA where ID = %1")
                       .arg(order))
                .isNull());
        EXPECT_EQ(
            scalar(QStringLiteral("execute procedure TEST_OBJEDNAVAT(%1)").arg(order)).toInt(), 1);
    }

    const ProgramRun next = run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"),
                                 QStringLiteral("ActionSendAllObj")});
    EXPECT_EQ(next.exitCode, point.nextExit) << describe(next);

    const QStringList held = supplierOrders("50");
    ASSERT_EQ(held.size(), point.supplierHolds) << supplierLog().toStdString();
    const int localNumber =
        scalar(QStringLiteral("select coalesce(EL_N, 0) from OBJEDNAVKA where ID = %1").arg(order))
            .toInt();
    const bool marked =
        !scalar(QStringLiteral("select coalesce(PRIJATO_BEZ_ODPOVEDI, ODMITNUTO) from OBJEDNAVKA "
                               "where ID = %1")
                    .arg(order))
             .isNull();
    if (held.isEmpty()) {
        // Not at the supplier: still to be sent here.
        EXPECT_EQ(localNumber, 0);
        EXPECT_EQ(
            scalar(QStringLiteral("execute procedure TEST_OBJEDNAVAT(%1)").arg(order)).toInt(), 1);
    } else if (localNumber == 0) {
        // At the supplier without its number here: the order says so.
        EXPECT_TRUE(marked) << supplierLog().toStdString();
    } else {
        EXPECT_EQ(QString::number(localNumber), held.first());
        // Completed here only when completed there.
        const int done =
            scalar(QStringLiteral("select DOKONCENO from OBJEDNAVKA where ID = %1").arg(order))
                .toInt();
        if (done == 1)
            EXPECT_TRUE(supplierOrders("51").contains(held.first()));
        else if (supplierOrders("51").contains(held.first()))
            EXPECT_TRUE(marked) << "completed at the supplier only";
        if (!marked) {
            // The answer stored here is the supplier's last one, row for row.
            const QRegularExpression answered(
                QStringLiteral(R"(request 50 "[^"]*" -> 0 EL_N %1, \d+ \S+, (\d+) )")
                    .arg(held.first()));
            QString rows;
            for (auto it = answered.globalMatch(supplierLog()); it.hasNext();)
                rows = it.next().captured(1);
            EXPECT_EQ(QString::number(answerRows()), rows) << supplierLog().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, OrderKillPointTest,
    ::testing::Values(
        // Killed before the order's document is written: nothing reached the supplier.
        KillPoint{"beforeTheDocument", "once-hold:101:%1", "holding request 101", 0, 1},
        // Killed right after the supplier accepted the send.
        KillPoint{"afterTheAcceptingReply", "once-hold-data:50:%1",
                  "client:Objednávka přijata pod číslem", 7, 1},
        // The supplier cut the data off after accepting.
        KillPoint{"dataCutAfterAccepting", "once-cut:50:20", "", 7, 1},
        // Killed between the stored send and the completion, which the
        // supplier then never carries out.
        KillPoint{"betweenSendAndCompletion", "once-hold-request:51:%1", "holding request 51", 0,
                  1},
        // Killed while the supplier completes the order.
        KillPoint{"duringTheCompletion", "once-hold:51:%1", "holding request 51", 7, 1},
        // Killed while the answer is stored: the supplier's number was
        // committed, its rows were not. The next run sends the order again
        // under that number, which the supplier answers anew, not as a
        // second order.
        KillPoint{"whileTheAnswerIsStored", "", "client:> Odeslání objednávky...: řádky odpovědi (",
                  0, 1, synchro::order_stage::AnswerRows, true}),
    [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

// The same for a catalog update: a run storing the first catalog of a large
// demo assortment stops itself at a stage of its transaction and is killed
// there (or is killed right after its commit), then a normal run follows.
// The killed run leaves the catalog as it was (empty) or whole, never goods
// without their placements, stock or date, and the normal run stores it
// whole: what an uninterrupted run on a copy of the database stored.
struct CatalogKillPoint {
    const char* name;
    const char* stopAt; // the stage the run stops at; none: killed once the request is done
    bool committed;     // the catalog was committed when the run was killed
};

class CatalogKillPointTest : public OrderFaultMatrixTest,
                             public ::testing::WithParamInterface<CatalogKillPoint> {
protected:
    static constexpr char Caption[] = "Aktualizace sortimentu...";

    // What the catalog of the database holds, in a few sums that differ when
    // any part of it is missing or stale. Sums of whole numbers only (prices
    // in hundredths): a sum of floating-point prices depends on the order the
    // rows are read in, which is their place in the file, and a run after a
    // killed one may place them elsewhere.
    static QString catalogOf(const QString& file) {
        db::Database database;
        database.open(testsupport::embedded(file));
        QStringList parts;
        for (const char* sql :
             {"select count(*) || '/' || coalesce(sum(KOD_ZBO), 0) || '/' || "
              "coalesce(sum(mod(hash(NAZEV), 1000003)), 0) || '/' || "
              "coalesce(sum(cast(CENA * 100 as integer)), 0) || '/' || "
              "coalesce(sum(VOLNO), 0) from ZBOZI",
              "select count(*) || '/' || coalesce(sum(ID_ZBOZI), 0) from E_ZBOZI_KATEGORIE",
              "select count(*) || '/' || coalesce(sum(KOD_ZBO_NAHR), 0) from ZBOZI_NAHR",
              "select count(*) from VYROBCE", "select count(*) from E_KAT_STROM",
              "select count(DATUM_REMOTE) from AKTUALIZACE"})
            parts << testsupport::Scalar(database, QString::fromLatin1(sql)).toString();
        return parts.join(QStringLiteral(" | "));
    }
};

TEST_P(CatalogKillPointTest, TheCatalogIsTheOldOneOrTheNewOne) {
    const CatalogKillPoint& point = GetParam();
    ASSERT_NO_FATAL_FAILURE(startDistributor(QString(), QStringLiteral("6000")));
    const QString empty = catalogOf(databaseFile);

    const QString copy = folder.path(QStringLiteral("whole.fdb"));
    ASSERT_TRUE(QFile::copy(databaseFile, copy));
    {
        QProcess whole;
        ASSERT_NO_FATAL_FAILURE(startSync(whole, copy, QStringLiteral("ActionCenikAkt")));
        ASSERT_TRUE(whole.waitForFinished(120000));
        clientOut += QString::fromUtf8(whole.readAllStandardOutput());
        ASSERT_EQ(whole.exitCode(), 0) << clientOut.toStdString();
        // Every stage of the transaction was announced, in order.
        QStringList stages;
        for (const QString& line : clientOut.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("> %1: ").arg(QLatin1String(Caption))))
                stages << line.section(QStringLiteral(": "), 1).section(QStringLiteral(" ("), 0, 0);
        QStringList expected;
        for (const char* stage :
             {synchro::catalog_stage::CodeLists, synchro::catalog_stage::Goods,
              synchro::catalog_stage::Deletions, synchro::catalog_stage::Substitutes,
              synchro::catalog_stage::Placements, synchro::catalog_stage::Stock,
              synchro::catalog_stage::Date, synchro::CommitStage})
            expected << QString::fromUtf8(stage);
        EXPECT_EQ(stages, expected) << clientOut.toStdString();
    }
    const QString whole = catalogOf(copy);
    ASSERT_NE(whole, empty);

    QProcess client;
    ASSERT_NO_FATAL_FAILURE(
        startSync(client, databaseFile, QStringLiteral("ActionCenikAkt"), point.stopAt));
    // Stopped at the stage's line; or just past the line of the request done.
    ASSERT_NO_FATAL_FAILURE(
        killOnLine(client, point.stopAt ? stageLine(Caption, point.stopAt)
                                        : QStringLiteral("\n%1: ").arg(QLatin1String(Caption))));
    const QString afterKill = catalogOf(databaseFile);
    EXPECT_EQ(afterKill, point.committed ? whole : empty)
        << afterKill.toStdString() << "\nis not the " << (point.committed ? "whole " : "empty ")
        << "catalog\n"
        << (point.committed ? whole : empty).toStdString();

    const ProgramRun next =
        run({QStringLiteral("--user"), LocalLogin, QStringLiteral("--request"), QStringLiteral("ActionCenikAkt")});
    EXPECT_EQ(next.exitCode, 0) << describe(next);
    EXPECT_EQ(catalogOf(databaseFile), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CatalogKillPointTest,
    ::testing::Values(
        // Once the data are in, the goods cards are stored, then their
        // placements and stock, then the date; the whole is committed at once.
        CatalogKillPoint{"afterTheGoodsCards", synchro::catalog_stage::Deletions, false},
        CatalogKillPoint{"afterThePlacements", synchro::catalog_stage::Stock, false},
        CatalogKillPoint{"atTheCommit", synchro::CommitStage, false},
        // Committed, and the session not yet ended.
        CatalogKillPoint{"rightAfterTheCommit", nullptr, true}),
    [](const ::testing::TestParamInfo<CatalogKillPoint>& info) {
        return std::string(info.param.name);
    });
