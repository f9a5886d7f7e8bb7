#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Dial-up networking of the machine: its phone-book entries, the active
// connections, dialling and hanging up. Machines without such a service get
// the unavailable backend.
class DialUpService {
public:
    virtual ~DialUpService() = default;
    virtual bool IsAvailable() const = 0;
    // Names of the phone-book entries.
    virtual QStringList Entries() = 0;
    // Re-reads and returns the names of the active connections.
    virtual QStringList ActiveConnections() = 0;
    virtual void HangUpAll() = 0;
};

// A machine without dial-up networking: nothing is available, nothing happens.
class UnavailableDialUp : public DialUpService {
public:
    bool IsAvailable() const override { return false; }
    QStringList Entries() override { return {}; }
    QStringList ActiveConnections() override { return {}; }
    void HangUpAll() override {}
};

} // namespace platform
