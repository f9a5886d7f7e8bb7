#pragma once

#include "platform/DialUp.h"

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <optional>

class QDBusMessage;

namespace platform {

// Dial-up networking over NetworkManager's D-Bus interface. The entries are
// the connection profiles that dial (mobile broadband, PPPoE, Bluetooth
// dial-up); dialling activates a profile and hanging up deactivates it; the
// state changes of the active connections this service dialled or hangs up
// are reported to the state listener. Where NetworkManager is not on the bus
// the service is not available.
class NetworkManagerDialUp : public QObject, public DialUpService {
    Q_OBJECT
public:
    // `bus`: the system bus, or the bus a test runs its NetworkManager on.
    // `editorProgram`: the desktop's connection editor, looked up in PATH.
    explicit NetworkManagerDialUp(QDBusConnection bus,
                                  QString editorProgram = QStringLiteral("nm-connection-editor"),
                                  QObject* parent = nullptr);

    bool IsAvailable() const override { return m_available; }
    QStringList Entries() override;
    DialUpEntry EntryDetails(const QString& name) override;
    QList<DialUpConnection> ActiveConnections() override;
    bool Dial(const QString& entry, const QString& userName, const QString& password) override;
    void HangUpOwn() override;
    void HangUp(const QString& handle) override;
    bool EditEntry(const QString& name, std::function<void()> closed) override;

    // The state of an active connection in words, with the reason when it
    // says more than the state.
    static QString StateText(uint state, uint reason = 0);

private slots:
    void activeStateChanged(const QDBusMessage& message);
    void activePropertiesChanged(const QDBusMessage& message);

private:
    using Settings = QMap<QString, QVariantMap>;
    struct Profile {
        QString path;
        Settings settings;
    };

    std::optional<Profile> findProfile(const QString& name);
    QList<Profile> diallingProfiles();
    std::optional<Settings> settingsOf(const QString& path);
    QVariantMap secretsOf(const QString& path, const QString& setting);
    QString deviceOf(const Profile& profile);
    bool isActive(const QString& handle);
    void stateChanged(const QString& path, uint state, uint reason);
    // By value: the handle may be the own one, which the hang-up clears.
    void hangUp(QString handle, int waitMs);

    QDBusConnection m_bus;
    QString m_editorProgram;
    bool m_available = false;
    QString m_own;        // the active connection this service dialled
    bool m_ownUp = false; // it has been connected once: later changes are status
    QSet<QString> m_hangingUp;
};

} // namespace platform
