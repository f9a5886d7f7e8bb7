/*
 * Runs an unattended synchronisation from the command line. ParseSyncArguments turns the arguments
 * into a SyncPlan, keeping only the first error and falling back to ActionAktAll when no kind was
 * given. RunHeadlessSync then opens and upgrades the database, logs the local user in and queues
 * the plan's requests through MainActions as QueuePlanRequests decides. It works them off with one
 * ServerSession and QueueRunner. For the run's length StreamUserMessages replaces the program-wide
 * messages and writes to standard error, while StreamHandlerContext writes the session log and
 * progress lines to standard output; each way out maps to a SyncExit code.
 */
#include "app/HeadlessSync.h"

#include "accounts/Session.h"
#include "app/DatabaseChoice.h"
#include "app/MainActions.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SchemaUpgrade.h"
#include "platform/DialUp.h"
#include "protocol/RequestKinds.h"
#include "sync/Akce.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "sync/SessionHandlers.h"
#include "util/ChangeNotifications.h"
#include "util/ErrorBoundary.h"
#include "util/PrintableText.h"

#include <QDateTime>
#include <array>
#include <chrono>
#include <csignal>

namespace app {

namespace {

// One row of the command table: the command, its name as the command line gives it and as
// SyncCommandName returns it, and the request number that selects it as well.
struct CommandEntry {
    SyncCommand command;
    const char* name;
    int request; // the request number that names it too; 0: only the name
};

// The commands by name, and the request numbers by the command that queues that
// request as its own: the price list comes with the catalogue it is priced on,
// as the main window's "Nákupní ceny" queues it.
constexpr std::array<CommandEntry, 10> Commands = {{
    {SyncCommand::ActionA, "ActionA", 0},
    {SyncCommand::ActionBase, "ActionBase", protocol::Request::Catalog},
    {SyncCommand::ActionCenikAkt, "ActionCenikAkt", protocol::Request::PriceList},
    {SyncCommand::ActionAktStats, "ActionAktStats", protocol::Request::Statistics},
    {SyncCommand::ActionFaktury, "ActionFaktury", protocol::Request::Invoices},
    {SyncCommand::ActionRabaty, "ActionRabaty", protocol::Request::Discounts},
    {SyncCommand::ActionEvidPol, "ActionEvidPol", protocol::Request::RegisteredItems},
    {SyncCommand::ActionAUI, "ActionAUI", protocol::Request::UserData},
    {SyncCommand::ActionAktAll, "ActionAktAll", 0},
    {SyncCommand::ActionSendAllObj, "ActionSendAllObj", 0},
}};

// "--name VALUE" or "--name=VALUE"; advances i past what it used.
enum class Value { None, Found, Missing };
// Example with name "--user": "--user=bob" yields "bob" with i unchanged; "--user bob" yields
// "bob" and moves i onto the value, so the caller's loop skips it; a trailing "--user" is Missing;
// "--username" is None, being neither equal to the name nor prefixed by "--user=".
Value optionValue(const QStringList& arguments, qsizetype& i, const QString& name, QString* value) {
    const QString& arg = arguments[i];
    if (arg.startsWith(name + QLatin1Char('='))) {
        *value = arg.mid(name.size() + 1);
        return Value::Found;
    }
    if (arg != name)
        return Value::None;
    // Missing leaves i where it is; there is no following argument to skip.
    if (i + 1 >= arguments.size())
        return Value::Missing;
    *value = arguments[++i];
    return Value::Found;
}

// A text for the terminal: the program's line breaks ("\r" in a message) as
// line feeds, and nothing that a terminal would take as a command.
QString utf8Line(const QString& text) {
    return util::PrintableLines(text);
}

// 24-bit ANSI foreground colour; the log's white is the terminal's own colour.
QByteArray ansiStart(synchro::LogKind kind, synchro::LogStyle style) {
    // The codes are joined with ';' into one escape sequence: Bold with a colour of 255,0,0 gives
    // "\x1b[1;38;2;255;0;0m", while a Normal, Plain line gives an empty array, so LogLine writes
    // it with no escape at all.
    QByteArray codes;
    if (style == synchro::LogStyle::Bold)
        codes = "1";
    // The Normal kind adds no colour code, leaving the terminal's default foreground.
    if (kind != synchro::LogKind::Normal) {
        const synchro::LogColour c = synchro::ColourOf(kind);
        if (!codes.isEmpty())
            codes += ';';
        codes += "38;2;" + QByteArray::number(c.red) + ';' + QByteArray::number(c.green) + ';' +
                 QByteArray::number(c.blue);
    }
    return codes.isEmpty() ? QByteArray() : "\x1b[" + codes + 'm';
}

// Sets the program-wide messages for the run and restores the previous ones.
class MessagesDuringRun {
public:
    // The previous messages are taken before the new ones are set, so the destructor puts them
    // back on every exit from RunHeadlessSync, early returns and exceptions included.
    explicit MessagesDuringRun(util::UserMessages& messages) : m_previous(&util::userMessages()) {
        util::setUserMessages(&messages);
    }
    ~MessagesDuringRun() { util::setUserMessages(m_previous); }

private:
    util::UserMessages* m_previous;
};

// Translates the runner's failure into the process exit code; LoginFailed and LogoutFailed share
// SessionFailed.
SyncExit exitOfRun(synchro::RunFailure failure) {
    switch (failure) {
    case synchro::RunFailure::None:
        return SyncExit::Success;
    case synchro::RunFailure::Unreachable:
        return SyncExit::Unreachable;
    case synchro::RunFailure::LoginRefused:
        return SyncExit::ServerLogin;
    case synchro::RunFailure::HandlerFailed:
        return SyncExit::HandlerFailed;
    case synchro::RunFailure::LoginFailed:
    case synchro::RunFailure::LogoutFailed:
        return SyncExit::SessionFailed;
    }
    // Reached only for a value outside the listed enumerators.
    return SyncExit::SessionFailed;
}

} // namespace

// Needs an exact "--sync" element anywhere in the list; "--sync=1" does not count.
bool IsSyncRequest(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--sync"));
}

// A kind that parses as an integer is matched only against request numbers, and rows with request
// 0 never match, so "0" gives none while "16" gives ActionRabaty. Any other text is compared with
// the names regardless of case, so "actionrabaty" also gives ActionRabaty; an empty text matches
// nothing.
std::optional<SyncCommand> SyncCommandOf(const QString& kind) {
    bool number = false;
    const int request = kind.toInt(&number);
    for (const CommandEntry& entry : Commands) {
        if (number ? (entry.request != 0 && entry.request == request)
                   : kind.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.command;
    }
    return std::nullopt;
}

// An empty string for a command that has no row in the table.
QString SyncCommandName(SyncCommand command) {
    for (const CommandEntry& entry : Commands)
        if (entry.command == command)
            return QLatin1String(entry.name);
    return QString();
}

// Example: {"--sync", "shop.fbd", "--user", "bob"} gives database "shop.fbd", login "bob", the
// default timeout and the single command ActionAktAll, with an empty error. Without "--sync" the
// same list ends with the error "--sync is missing.".
SyncArguments ParseSyncArguments(const QStringList& arguments) {
    SyncArguments result;
    bool sync = false;
    bool userGiven = false;
    QStringList positional;
    // Only the first error is kept, so the reported message is the earliest problem in argument
    // order, ahead of the checks after the loop.
    const auto fail = [&](const QString& error) {
        if (result.error.isEmpty())
            result.error = error;
    };

    // optionValue can advance i past a separate value, so one pass may consume two arguments.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        QString value;
        if (arg == QLatin1String("--sync")) {
            sync = true;
            continue;
        }
        // Help is only recorded; parsing goes on and the other checks still set an error.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            result.help = true;
            continue;
        }
        if (arg == QLatin1String("--progress")) {
            result.plan.progress = true;
            continue;
        }
        Value found = optionValue(arguments, i, QStringLiteral("--user"), &value);
        if (found == Value::Missing) {
            fail(QStringLiteral("--user needs a LOGIN."));
            continue;
        }
        if (found == Value::Found) {
            // A second --user records an error, yet its value still replaces the first login.
            if (userGiven)
                fail(QStringLiteral("--user is given twice."));
            userGiven = true;
            result.plan.login = value;
            continue;
        }
        found = optionValue(arguments, i, QStringLiteral("--timeout"), &value);
        if (found == Value::Missing) {
            fail(QStringLiteral("--timeout needs SECONDS."));
            continue;
        }
        if (found == Value::Found) {
            bool number = false;
            const int seconds = value.toInt(&number);
            // "0", "-5" and "10s" are all rejected, and the plan keeps DefaultSyncTimeoutSeconds.
            if (!number || seconds <= 0)
                fail(QStringLiteral("--timeout needs a whole number of seconds above 0, not \"%1\".").arg(value));
            else
                result.plan.timeoutSeconds = seconds;
            continue;
        }
        found = optionValue(arguments, i, QStringLiteral("--request"), &value);
        if (found == Value::Missing) {
            fail(QStringLiteral("--request needs a KIND."));
            continue;
        }
        if (found == Value::Found) {
            // Several kinds may also be given in one value, separated by commas.
            for (const QString& kind : value.split(QLatin1Char(','))) {
                // Each piece is trimmed, so "7, ActionRabaty" queues ActionCenikAkt then
                // ActionRabaty; the empty piece after a trailing comma is reported as an unknown
                // kind.
                const std::optional<SyncCommand> command = SyncCommandOf(kind.trimmed());
                if (command)
                    result.plan.commands.push_back(*command);
                else
                    fail(QStringLiteral("Unknown request kind \"%1\".").arg(kind.trimmed()));
            }
            continue;
        }
        // A lone "-" is not an option and is taken as a database name.
        if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            fail(QStringLiteral("Unknown option %1.").arg(arg));
            continue;
        }
        positional << arg;
    }

    if (!sync)
        fail(QStringLiteral("--sync is missing."));
    // Even with this error the first positional argument is still stored as the database.
    if (positional.size() > 1)
        fail(QStringLiteral("Only one DATABASE may be given."));
    if (!positional.isEmpty())
        result.plan.database = positional.first();
    // "--user=" with an empty value counts as given but fails here.
    if (!userGiven || result.plan.login.isEmpty())
        fail(QStringLiteral("--user LOGIN is required with --sync."));
    // The default is added whenever no kind was accepted, also when every given kind was unknown.
    if (result.plan.commands.empty())
        result.plan.commands.push_back(SyncCommand::ActionAktAll);
    return result;
}

// The kinds, numbers and exit codes listed must stay in step with the Commands table, which
// SyncCommandOf reads, and with SyncExit.
QString SyncHelpText() {
    return QStringLiteral(
        "Unattended synchronisation:\n"
        "  vitrant --sync [DATABASE] --user LOGIN [--request KIND ...] [--timeout SECONDS]\n"
        "                 [--progress] < password-file\n"
        "The local user's password is read from the first line of standard input.\n"
        "--progress: also a line \"> CAPTION: STAGE (DONE/TOTAL)\" as each stage of\n"
        "  storing a request's data begins (goods cards, placements, commit, ...).\n"
        "--timeout: the whole run ends after SECONDS (default 3600) with exit code 5\n"
        "  (no session with the server came about) or 8 (the session was cut off).\n"
        "DATABASE: as for the program (default: the FBDBPath setting, else db/OFF.fbd).\n"
        "KIND (repeat --request, or separate kinds with commas; none: ActionAktAll):\n"
        "  ActionA             basic update: catalogue, discounts, ordered items, invoices\n"
        "  ActionBase, 10      catalogue\n"
        "  ActionCenikAkt, 7   catalogue and purchase prices\n"
        "  ActionAktStats, 20  statistics\n"
        "  ActionFaktury, 30   invoices\n"
        "  ActionRabaty, 16    discounts\n"
        "  ActionEvidPol, 17   ordered items\n"
        "  ActionAUI, 24       user data\n"
        "  ActionAktAll        everything above\n"
        "  ActionSendAllObj    send every unfinished order\n"
        "An account that was never updated gets its user update first.\n"
        "Exit codes:\n"
        "  0  every request was done\n"
        "  2  usage error\n"
        "  3  the database cannot be opened\n"
        "  4  the local login was refused\n"
        "  5  the server cannot be reached (within the time limit), or a TLS\n"
        "     account's server has no certificate the program trusts\n"
        "  6  the server refused the account's login\n"
        "  7  a request failed (it and the later ones were not done)\n"
        "  8  the session broke off outside a request (login or logout), or the time\n"
        "     limit passed after the login\n");
}

// Only ActionSendAllObj can return false, when QueueAllUnfinishedOrders finds no order; every
// other command returns true.
bool QueueSyncCommand(MainActions& actions, SyncCommand command, util::UserMessages& messages) {
    switch (command) {
    case SyncCommand::ActionA:
        actions.ActionA();
        break;
    case SyncCommand::ActionBase:
        actions.ActionBase();
        break;
    case SyncCommand::ActionCenikAkt:
        actions.ActionCenikAkt();
        break;
    case SyncCommand::ActionAktStats:
        actions.ActionAktStats();
        break;
    case SyncCommand::ActionFaktury:
        actions.ActionFaktury();
        break;
    case SyncCommand::ActionRabaty:
        actions.ActionRabaty();
        break;
    case SyncCommand::ActionEvidPol:
        actions.ActionEvidPol();
        break;
    case SyncCommand::ActionAUI:
        actions.ActionAUI();
        break;
    case SyncCommand::ActionAktAll:
        actions.ActionAktAll();
        break;
    case SyncCommand::ActionSendAllObj:
        if (actions.QueueAllUnfinishedOrders() == 0) {
            messages.information(QStringLiteral("Nemáte žádné neodeslané objednávky."));
            return false;
        }
        break;
    }
    return true;
}

void QueuePlanRequests(db::Database& database, const accounts::TLoginUserInfo& user,
                       const std::vector<SyncCommand>& commands, synchro::TAkce& queue,
                       util::UserMessages& messages) {
    // The block closes the account query before MainActions is made. With no user_remote row for
    // RuId, firstAkt stays 0 and the user update is queued as for an account never updated.
    int firstAkt = 0;
    {
        db::Query account(database, database.defaultTransaction());
        account.setSql(QStringLiteral("SELECT * from user_remote where id=%1").arg(user.RuId));
        account.open();
        firstAkt = account.eof() ? 0 : account.value(QStringLiteral("FIRST_AKT")).toInt();
        account.close();
    }
    MainActions actions(database, queue, user);
    if (firstAkt == 0) {
        messages.information(
            QStringLiteral("Vzdálený uživatel ješte nebyl aktualizován.\rJe potřeba provést povinnou "
                           "aktualizaci uživatele."));
        // Queued ahead of the requested commands, so it is first in the queue.
        actions.ActionAUI();
    }
    // QueueSyncCommand's result is not used: an empty send leaves only its information message,
    // and the run may then have nothing queued.
    for (const SyncCommand command : commands)
        QueueSyncCommand(actions, command, messages);
}

// ---- messages and log ----

util::UserMessages::Answer StreamUserMessages::show(Icon icon, const QString& text, Buttons buttons) {
    // Errors and warnings get a prefix; information lines are written bare.
    const char* prefix = icon == Icon::Error ? "error: " : icon == Icon::Warning ? "warning: " : "";
    if (icon == Icon::Error)
        ++m_errors;
    // A question gets No without waiting, and " [No]" on its line records that answer; other
    // messages return Ok.
    const char* answer = IsQuestion(buttons) ? " [No]" : "";
    std::fprintf(m_stream, "%s%s%s\n", prefix, utf8Line(text).toUtf8().constData(), answer);
    // Flushed at once so these lines keep their order against the log lines on a shared terminal.
    std::fflush(m_stream);
    return IsQuestion(buttons) ? Answer::No : Answer::Ok;
}

void StreamHandlerContext::LogLine(const QString& text, synchro::LogKind kind,
                                   synchro::LogStyle style) {
    // The text is made printable before LogLineText puts the current time in front of it.
    const QByteArray line =
        synchro::LogLineText(QDateTime::currentDateTime(), utf8Line(text)).toUtf8();
    // A coloured line ends with "\x1b[0m", so the colour does not carry over into the next output.
    const QByteArray start = m_colour ? ansiStart(kind, style) : QByteArray();
    if (start.isEmpty())
        std::fprintf(m_stream, "%s\n", line.constData());
    else
        std::fprintf(m_stream, "%s%s\x1b[0m\n", start.constData(), line.constData());
    std::fflush(m_stream);
}

void StreamHandlerContext::StageBegan() {
    if (m_writeStages) {
        // Counts are cast to long long to match %lld, whatever integer type Steps() uses.
        std::fprintf(m_stream, "> %s: %s (%lld/%lld)\n", ActionCaption().toUtf8().constData(),
                     Stage().toUtf8().constData(), static_cast<long long>(Steps().progress),
                     static_cast<long long>(Steps().maximum));
        // Flushed before the stop check, so a test that kills the stopped process still finds the
        // line naming the stage it stopped at.
        std::fflush(m_stream);
    }
    // The whole stage name must match; an empty m_stopAtStage never stops the run.
    if (!m_stopAtStage.isEmpty() && Stage() == m_stopAtStage)
        std::raise(SIGSTOP);
}

// Written by the action observer after each handler; a failed one gets " failed" after its count.
void StreamHandlerContext::ProgressLine(bool succeeded) {
    std::fprintf(m_stream, "%s: %s%s\n", ActionCaption().toUtf8().constData(),
                 StepsText().toUtf8().constData(), succeeded ? "" : " failed");
    std::fflush(m_stream);
}

// ---- the run ----

SyncExit RunHeadlessSync(const SyncPlan& plan, const QString& password,
                         const SyncEnvironment& environment) {
    // The deadline is taken before the database is opened, so the limit covers the whole run, not
    // only the server session, which gets it through sessionSettings.
    const auto deadline = protocol::TcpConnection::Clock::now() + std::chrono::seconds(plan.timeoutSeconds);
    StreamUserMessages messages(environment.err);
    // From here on, code that reports through util::userMessages() writes to environment.err.
    const MessagesDuringRun installed(messages);

    // The database, chosen and checked as the program does at its start.
    const DatabaseSettings settings = ReadDatabaseSettings(environment.iniPath);
    // An empty database in the plan passes no argument, so ChooseDatabaseName falls back to the
    // settings as at the program's start.
    const QStringList databaseArgument =
        plan.database.isEmpty() ? QStringList() : QStringList{plan.database};
    const DatabaseChoice choice = ChooseDatabaseName(databaseArgument, settings,
                                                     environment.programDir, environment.userDataDir);
    // A missing file ends with Database before any connection is attempted.
    if (choice.missing) {
        messages.error(QStringLiteral("Database file does not exist."));
        return SyncExit::Database;
    }
    db::Database database;
    try {
        database.open(ConnectionParams(choice.name, settings));
    } catch (const std::exception& error) {
        messages.error(util::ErrorText(error));
        return SyncExit::Database;
    }
    try {
        // Both ways an upgrade can fail leave the connection closed: UpgradeSchema closes it
        // itself, a thrown error closes it below, so the one isOpen check covers both.
        db::UpgradeSchema(database); // tells what failed and closes the connection
    } catch (const std::exception& error) {
        messages.error(util::ErrorText(error));
        database.forceClose();
    }
    if (!database.isOpen())
        return SyncExit::Database;

    // The local user, and the requests its session starts with.
    accounts::TLoginUserInfo user;
    synchro::TAkce queue;
    // An exception from the login or from queuing also ends with Database, before any contact with
    // the server.
    try {
        if (!accounts::LocalLogin(database.defaultTransaction(), user, plan.login, password)) {
            messages.error(QStringLiteral("Špatný login!"));
            return SyncExit::LocalLogin;
        }
        QueuePlanRequests(database, user, plan.commands, queue, messages);
    } catch (const std::exception& error) {
        messages.error(util::ErrorText(error));
        return SyncExit::Database;
    }
    // With nothing queued, for example only ActionSendAllObj with no unfinished order on an
    // account already updated, the run succeeds without contacting the server.
    if (queue.Count() == 0)
        return SyncExit::Success;

    // One session, filled as the communication window fills its own.
    util::ChangeNotifications notifications;
    // Log and progress lines go to environment.out; handlers' questions and errors go through the
    // same StreamUserMessages to environment.err.
    StreamHandlerContext context(environment.out, environment.colour, database, user, messages,
                                 notifications);
    context.WriteStages(plan.progress);
    context.StopAtStage(environment.stopAtStage);
    platform::UnavailableDialUp dialUp;
    synchro::SessionSettings sessionSettings;
    // Client id and pinned certificate come from the same ini file as the database settings.
    sessionSettings.clientId = synchro::ReadClientId(environment.iniPath);
    sessionSettings.tls.pinnedCertificateFile = synchro::ReadServerCertificate(environment.iniPath);
    sessionSettings.vault = environment.vault;
    sessionSettings.deadline = deadline;
    synchro::ServerSession session(context, dialUp, sessionSettings);
    synchro::QueueRunner runner(context, session, queue);
    synchro::RegisterSessionHandlers(runner);
    // The handlers and the observer are in place before Run, which works off the whole queue in
    // one call.
    runner.SetActionObserver(
        [&context](const protocol::TIMessage&, bool succeeded) { context.ProgressLine(succeeded); });

    runner.Run();
    // A failure with the deadline passed is told apart from the others: after a completed server
    // login it is SessionFailed, otherwise Unreachable, whatever failure the runner reported.
    if (runner.Failure() != synchro::RunFailure::None && session.Connection().deadlinePassed()) {
        // The session was cut off at the time limit: the requests not done stay
        // for the next run.
        messages.error(QStringLiteral("Synchronizace nebyla dokončena v časovém limitu %1 s (--timeout).")
                           .arg(plan.timeoutSeconds));
        return session.LastLogin() == synchro::ServerSession::LoginOutcome::LoggedIn
                   ? SyncExit::SessionFailed
                   : SyncExit::Unreachable;
    }
    // Example: every request went through but one handler counted its own failure; exitOfRun gives
    // Success and the check below turns it into HandlerFailed.
    const SyncExit exit = exitOfRun(runner.Failure());
    // A handler that reports its own failure lets the run go on; the run as a
    // whole has then still not done everything it was asked.
    if (exit == SyncExit::Success && context.HandledFailures() > 0)
        return SyncExit::HandlerFailed;
    return exit;
}

} // namespace app
