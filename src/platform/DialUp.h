#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// One dial-up entry of the machine as the dial-up window shows it: what it
// dials through and the dial parameters stored with it.
struct DialUpEntry {
    QString name;
    QString deviceName;
    QString deviceType;
    QString phoneNumber;
    QString userName;
    QString password;
};

// An active dial-up connection and the handle it is hung up by.
struct DialUpConnection {
    QString entryName;
    QString handle;
};

// A state change of a connection while it is dialled, runs or is hung up.
struct DialUpEvent {
    enum class Kind { Dial, Status, HangUp };
    Kind kind = Kind::Status;
    int state = 0; // the system's number of the state
    QString text;  // the state in words
};

// Dial-up networking of the machine: its entries, the active connections,
// dialling and hanging up, and the state changes meanwhile. Machines without
// such a service get the unavailable backend.
class DialUpService {
public:
    using StateListener = std::function<void(const DialUpEvent&)>;

    // How long a hang-up waits for the connection to close.
    static constexpr int HangUpOwnWaitMs = 3000;
    static constexpr int HangUpHandleWaitMs = 300;

    virtual ~DialUpService() = default;
    virtual bool IsAvailable() const = 0;
    // Names of the entries, in the system's order.
    virtual QStringList Entries() = 0;
    // The entry's device, number and stored dial parameters; only the name
    // when the system does not know it.
    virtual DialUpEntry EntryDetails(const QString& name) = 0;
    // Re-reads and returns the active dial-up connections.
    virtual QList<DialUpConnection> ActiveConnections() = 0;
    // Starts dialling the entry with the user name and password given. False
    // when it failed at once; StatusText() says why. Later failures arrive as
    // state changes.
    virtual bool Dial(const QString& entry, const QString& userName, const QString& password) = 0;
    // Hangs up the connection this service dialled, waiting up to
    // HangUpOwnWaitMs for it to close.
    virtual void HangUpOwn() = 0;
    // Hangs up one active connection, waiting up to HangUpHandleWaitMs.
    virtual void HangUp(const QString& handle) = 0;
    // Opens the system's editor of the entry; `closed` runs once it has ended.
    // False when no editor could be started (StatusText() says why); `closed`
    // does not run then.
    virtual bool EditEntry(const QString& name, std::function<void()> closed) = 0;

    // The text of the last failure.
    QString StatusText() const { return m_statusText; }

    // Who hears of state changes (one listener; an empty one releases it).
    void SetStateListener(StateListener listener) { m_listener = std::move(listener); }

protected:
    void SetStatusText(const QString& text) { m_statusText = text; }
    void ReportState(const DialUpEvent& event) {
        if (m_listener)
            m_listener(event);
    }

private:
    QString m_statusText;
    StateListener m_listener;
};

// A machine without dial-up networking: nothing is available, nothing happens.
class UnavailableDialUp : public DialUpService {
public:
    bool IsAvailable() const override { return false; }
    QStringList Entries() override { return {}; }
    DialUpEntry EntryDetails(const QString& name) override { return {name, {}, {}, {}, {}, {}}; }
    QList<DialUpConnection> ActiveConnections() override { return {}; }
    bool Dial(const QString&, const QString&, const QString&) override {
        SetStatusText(NotAvailableText());
        return false;
    }
    void HangUpOwn() override {}
    void HangUp(const QString&) override {}
    bool EditEntry(const QString&, std::function<void()>) override {
        SetStatusText(NotAvailableText());
        return false;
    }
    static QString NotAvailableText() {
        return QStringLiteral("Dial-up networking is not available");
    }
};

} // namespace platform
