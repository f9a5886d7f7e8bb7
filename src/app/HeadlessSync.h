#pragma once

// Unattended synchronisation: "vitrant --sync [DATABASE] --user LOGIN
// [--request KIND ...]" opens the database as the program does, logs the local
// user in with the password read from standard input, queues the requests the
// main window's update commands would queue and works them off in one server
// session, writing the session log to standard output.

#include "platform/Secrets.h"
#include "sync/HandlerContext.h"
#include "util/UserMessages.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <vector>

namespace synchro {
class TAkce;
}

namespace app {

class MainActions;

// The exit codes of a headless run.
enum class SyncExit : int {
    Success = 0,       // every request was handled
    Usage = 2,         // the command line is wrong
    Database = 3,      // the database cannot be opened (or used)
    LocalLogin = 4,    // the local user's login was refused
    Unreachable = 5,   // the distributor's server cannot be reached (in time)
    ServerLogin = 6,   // the server refused the account's login
    HandlerFailed = 7, // a request failed; it and the later ones were not done
    SessionFailed = 8, // the session broke off outside a request (login or logout),
                       // or the time limit passed after the login
};

// The update commands of the main window a headless run can give.
enum class SyncCommand {
    ActionA,
    ActionBase,
    ActionCenikAkt,
    ActionAktStats,
    ActionFaktury,
    ActionRabaty,
    ActionEvidPol,
    ActionAUI,
    ActionAktAll,
    ActionSendAllObj,
};

inline constexpr int DefaultSyncTimeoutSeconds = 3600;

struct SyncPlan {
    QString database; // empty: the program's own choice
    QString login;
    std::vector<SyncCommand> commands; // in the order given; "Vše" when none was asked for
    // The whole run's time limit: a server that answers ever so slowly cannot
    // hold the run (and the database) for ever.
    int timeoutSeconds = DefaultSyncTimeoutSeconds;
    // --progress: a line as each stage of a handler's storing begins.
    bool progress = false;
};

struct SyncArguments {
    bool help = false;
    SyncPlan plan;
    QString error; // empty when the command line is valid
};

// The command line asks for a headless run.
bool IsSyncRequest(const QStringList& arguments);
// Parses the arguments that follow the program's name.
SyncArguments ParseSyncArguments(const QStringList& arguments);
// A kind by its request number (7, 10, 16, 17, 20, 24, 30) or by its command
// name (case does not matter); none for anything else.
std::optional<SyncCommand> SyncCommandOf(const QString& kind);
QString SyncCommandName(SyncCommand command);
// Options, kinds and exit codes, for --help.
QString SyncHelpText();

// Queues what the main window's command queues. Returns false when the command
// had nothing to queue (no unfinished order); the user was told why.
bool QueueSyncCommand(MainActions& actions, SyncCommand command, util::UserMessages& messages);

// The requests a run starts with: the user update first when the user's account
// was never updated (as the login does in the main window), then the commands'
// own. Database errors leave as db::DbError.
void QueuePlanRequests(db::Database& database, const accounts::TLoginUserInfo& user,
                       const std::vector<SyncCommand>& commands, synchro::TAkce& queue,
                       util::UserMessages& messages);

// Messages of a headless run: written to a stream (standard error), every
// question answered No; it remembers how many errors it was given.
class StreamUserMessages : public util::UserMessages {
public:
    explicit StreamUserMessages(std::FILE* stream) : m_stream(stream) {}
    Answer show(Icon icon, const QString& text, Buttons buttons) override;
    int errors() const { return m_errors; }

private:
    std::FILE* m_stream;
    int m_errors = 0;
};

// The session log as lines "[dd.mm.yy HH:MM:SS] text" on a stream, coloured
// with ANSI codes when asked (standard output on a terminal).
class StreamHandlerContext : public synchro::HandlerContext {
public:
    StreamHandlerContext(std::FILE* stream, bool colour, db::Database& database,
                         const accounts::TLoginUserInfo& user, util::UserMessages& messages,
                         util::ChangeNotifications& notifications)
        : m_stream(stream), m_colour(colour), m_database(database), m_user(user),
          m_messages(messages), m_notifications(notifications) {}

    void LogLine(const QString& text, synchro::LogKind kind = synchro::LogKind::Normal,
                 synchro::LogStyle style = synchro::LogStyle::Plain) override;
    // The log of a headless run is kept whole: a new session does not wipe it.
    void ClearLog() override {}
    // No dial-up service is offered to a run nobody watches.
    void OpenDialUp() override {}
    void HangUpDialUp() override {}

    // One line about a handler that has run: its action caption and its count.
    void ProgressLine(bool succeeded);

    // Writes a line "> caption: stage (done/total)" as each stage of a
    // handler's storing begins.
    void WriteStages(bool on) { m_writeStages = on; }
    // The run stops itself (SIGSTOP) as the named stage begins, after its
    // line: a fault test kills it there, at that exact step.
    void StopAtStage(const QString& stage) { m_stopAtStage = stage; }

    util::UserMessages& Messages() override { return m_messages; }
    db::Database& Database() override { return m_database; }
    const accounts::TLoginUserInfo& User() const override { return m_user; }
    util::ChangeNotifications& Notifications() override { return m_notifications; }

protected:
    void StageBegan() override;

private:
    std::FILE* m_stream;
    bool m_colour;
    bool m_writeStages = false;
    QString m_stopAtStage;
    db::Database& m_database;
    const accounts::TLoginUserInfo& m_user;
    util::UserMessages& m_messages;
    util::ChangeNotifications& m_notifications;
};

// Where the run finds the program's settings and where it writes.
struct SyncEnvironment {
    QString iniPath;
    QString programDir;
    QString userDataDir;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool colour = false;
    // The stage at which the run stops itself (VITRANT_SYNC_STOP_AT; empty:
    // none), for fault tests.
    QString stopAtStage;
    platform::SecretVault vault; // opens the account's stored server password
};

// The whole run; returns its exit code.
SyncExit RunHeadlessSync(const SyncPlan& plan, const QString& password, const SyncEnvironment& environment);

} // namespace app
