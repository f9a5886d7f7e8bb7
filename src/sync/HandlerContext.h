#pragma once

// What the server session and the request handlers see of whoever runs them: the
// session log, the action caption, the two gauges, the user, the database and the
// change notifications. The communication window shows all of it on screen; a
// headless run writes the log to standard output; tests record it.

#include "accounts/Session.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace db {
class Database;
}
namespace util {
class ChangeNotifications;
class UserMessages;
} // namespace util

namespace synchro {

class OrderEntryLink;

// The meaning of a log line, which decides its colour.
enum class LogKind {
    Normal,      // white: greeting, welcome, successful replies, "Exit"
    Refused,     // orange: the text of a refused request
    Error,       // red: a Message in place of data, a connection error, a failed script
    ServerInfo,  // yellow: the login reply's info
    ServerInfo2, // aqua: the login reply's informace
    Script,      // light blue: progress of the maintenance scripts
};

enum class LogStyle { Plain, Bold };

// The last stage of every handler's storing: its transaction's commit.
inline constexpr char CommitStage[] = "zápis do databáze";

struct LogColour {
    int red, green, blue;
    bool operator==(const LogColour&) const = default;
};
LogColour ColourOf(LogKind kind);

// "[dd.mm.yy HH:MM:SS] text": the line as the log shows it.
QString LogLineText(const QDateTime& when, const QString& text);

// One gauge: the transfer gauge counts bytes of a block, the processing gauge
// items of an action.
struct Gauge {
    qint64 maximum = 0;
    qint64 progress = 0;
};

class HandlerContext {
public:
    virtual ~HandlerContext() = default;

    // The session log.
    virtual void LogLine(const QString& text, LogKind kind = LogKind::Normal,
                         LogStyle style = LogStyle::Plain) = 0;
    virtual void ClearLog() = 0;

    // What the run is doing now ("Přihlašování...", a handler's own text, "Hotovo.").
    void SetActionCaption(const QString& caption);
    const QString& ActionCaption() const { return m_caption; }

    // The processing gauge: a handler sets the number of its items and steps once
    // per item.
    void SetStepMaximum(qint64 maximum);
    // Counts every item; a window hears of the count and processes its events at
    // the first and the last item and otherwise at most every ProgressIntervalMs:
    // a catalog walks some 300 000 items, and repainting the gauge and polling
    // for events at each of them would cost more than the items themselves.
    void StepProgress();
    static constexpr int ProgressIntervalMs = 15;
    // Shows the gauges as they stand now (a failure stops the run between two
    // moments at which StepProgress showed them).
    void ShowProgress() { ProgressChanged(); }
    // Before each action: both gauges back to 0, the item count reads "0/0",
    // no stage.
    void ResetProgress();
    const Gauge& Steps() const { return m_steps; }
    QString StepsText() const; // "%d/%d"

    // A handler's storing moves on to its next stage ("karty zboží", "zařazení
    // do kategorií", "zápis do databáze", ...). The gauges show nothing new;
    // a headless run can write a line of it, so that whoever watches the run
    // knows which step of the transaction it is in.
    void BeginStage(const QString& stage);
    const QString& Stage() const { return m_stage; }

    // The transfer gauge, driven by the connection's progress of data documents.
    void TransferBegins(qint64 totalBytes);
    void TransferAdvanced(qint64 bytes);
    const Gauge& Transfer() const { return m_transfer; }
    QString TransferText() const; // "%d/%d kB"
    // The connection's state in words (connecting, connected, disconnected).
    virtual void TransferStatus(const QString& text) { (void)text; }

    // Offers the user the dial-up connections when the server cannot be reached and
    // no dial-up connection is active.
    virtual void OpenDialUp() = 0;
    // After the session logged out (when it was asked to): offers to hang up
    // the active dial-up connections.
    virtual void HangUpDialUp() = 0;

    // The account's own data (name, address, points) were stored: the program's
    // session state moves on (a first run is finished, an account that was never
    // updated becomes usable). Nothing to do where no such state is kept.
    virtual void UserUpdateStored() {}

    // Opens a file with the desktop's handler for it (a downloaded installer).
    // Nothing happens where there is no desktop.
    virtual void OpenWithDesktop(const QString& path) { (void)path; }

    // The order entry window while it is open, else nullptr (always nullptr
    // where no windows exist).
    virtual OrderEntryLink* OrderWindow() { return nullptr; }

    // The session waits for the server or unpacks a document: a window may
    // process its pending events meanwhile.
    virtual void KeepResponsive() { ProcessPendingEvents(); }

    // A handler that catches its own failure and lets the run go on (the catalog
    // update) reports it here: the user reads the text, and whoever runs the
    // queue learns that the run did not do everything it was asked.
    void ReportHandledFailure(const QString& text);
    int HandledFailures() const { return m_handledFailures; }
    // A request left undone on purpose (an order that must not go now): the
    // log says why, and it counts as a failure the run handled, without a
    // message of its own.
    void ReportSkipped(const QString& text);

    // The server no longer knows what the queued actions are about: all of them
    // are dropped. Whoever runs the queue drops them once the running handler has
    // ended, so that the handler's own request stays valid while it runs, and
    // names each dropped one in the log and in the message that ends the run.
    void ClearQueue() { m_clearQueue = true; }
    bool TakeClearQueue() { return std::exchange(m_clearQueue, false); }

    virtual util::UserMessages& Messages() = 0;
    virtual db::Database& Database() = 0;
    virtual const accounts::TLoginUserInfo& User() const = 0;
    virtual util::ChangeNotifications& Notifications() = 0;

protected:
    // The caption or a gauge changed: a window repaints.
    virtual void ProgressChanged() {}
    // Lets a window stay responsive while the session blocks.
    virtual void ProcessPendingEvents() {}
    // A stage began (Stage() names it).
    virtual void StageBegan() {}

private:
    QString m_caption;
    QString m_stage;
    bool m_stepsCounted = false; // an item was counted since the last reset
    QElapsedTimer m_stepsShown;  // since the count was last shown
    Gauge m_steps;
    Gauge m_transfer;
    int m_handledFailures = 0;
    bool m_clearQueue = false;
};

// Keeps everything it is told, for tests and for runs nobody watches.
class RecordingHandlerContext : public HandlerContext {
public:
    struct Line {
        QString text;
        LogKind kind;
        LogStyle style;
    };

    RecordingHandlerContext(db::Database& database, const accounts::TLoginUserInfo& user,
                            util::UserMessages& messages, util::ChangeNotifications& notifications)
        : m_database(database), m_user(user), m_messages(messages),
          m_notifications(notifications) {}

    void LogLine(const QString& text, LogKind kind = LogKind::Normal,
                 LogStyle style = LogStyle::Plain) override;
    void ClearLog() override;
    void TransferStatus(const QString& text) override { statuses << text; }
    void OpenDialUp() override { ++dialUpOpened; }
    void HangUpDialUp() override { ++dialUpHangUps; }
    void UserUpdateStored() override { ++userUpdatesStored; }
    OrderEntryLink* OrderWindow() override { return orderWindow; }
    // Runs whenever the session waits for the server, as a window would
    // process its events meanwhile.
    std::function<void()> whileWaiting;
    void KeepResponsive() override {
        if (whileWaiting)
            whileWaiting();
    }
    void OpenWithDesktop(const QString& path) override { openedFiles << path; }

    util::UserMessages& Messages() override { return m_messages; }
    db::Database& Database() override { return m_database; }
    const accounts::TLoginUserInfo& User() const override { return m_user; }
    util::ChangeNotifications& Notifications() override { return m_notifications; }

    std::vector<Line> lines;
    int logCleared = 0;
    int dialUpOpened = 0;
    int dialUpHangUps = 0;
    int userUpdatesStored = 0;
    OrderEntryLink* orderWindow = nullptr; // a stand-in order window, when a test sets one
    QStringList captions; // every action caption, in order
    QStringList stages;   // every stage begun, in order
    QStringList statuses;
    QStringList openedFiles; // files handed to the desktop, in order
    // The highest count of transferred bytes the gauge showed.
    qint64 transferPeak = 0;

    QStringList texts() const;
    // The first line with the text; null when there is none.
    const Line* find(const QString& text) const;

protected:
    void ProgressChanged() override;
    void StageBegan() override { stages << Stage(); }

private:
    db::Database& m_database;
    const accounts::TLoginUserInfo& m_user;
    util::UserMessages& m_messages;
    util::ChangeNotifications& m_notifications;
};

} // namespace synchro
