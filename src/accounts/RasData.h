#pragma once

#include "platform/DialUp.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace util {
class UserMessages;
}

namespace accounts {

// The question before the active dial-up connections are hung up.
inline const QString HangUpQuestion =
    QStringLiteral("Chcete ukončit stávající vytáčená připojení?");

// Hangs up every active dial-up connection, each by its handle, once the user
// answered Yes to the question; with no active connection nothing is asked.
// True when something was hung up.
bool HangUpAll(platform::DialUpService& dialUp, util::UserMessages& messages,
               const QString& question);

// What the dial-up window decides: the details of the selected entry,
// dialling and hanging up with the lines they write to the window's log, and
// which state changes are written. It listens to the service's state changes
// while it exists.
class RasData {
public:
    using LogSink = std::function<void(const QString& line)>;

    RasData(platform::DialUpService& dialUp, LogSink log);
    ~RasData();
    RasData(const RasData&) = delete;
    RasData& operator=(const RasData&) = delete;

    QStringList Entries() { return m_dialUp.Entries(); }
    // The active connections are read again; an empty name gives empty details.
    platform::DialUpEntry Details(const QString& entry);
    // Writes "Starting to Dial Connection: " and the entry, dials, and writes
    // "Dialling Failed - " with the reason when it failed at once.
    bool Dial(const QString& entry, const QString& userName, const QString& password);
    void HangUp() { m_dialUp.HangUpOwn(); }
    // Opens the system's editor of the entry; `done` runs once it ended, or at
    // once when it could not be opened.
    void Edit(const QString& entry, std::function<void()> done);

    // The log line of a state change: "Dial: ", "Status: " or "Hangup: ", the
    // text and the state number in brackets; nothing when the number is the
    // one last written.
    std::optional<QString> StateLine(const platform::DialUpEvent& event);

private:
    platform::DialUpService& m_dialUp;
    LogSink m_log;
    int m_lastState = 0;
};

} // namespace accounts
