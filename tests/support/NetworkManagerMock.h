#pragma once

// A private D-Bus daemon started by the tests, with python-dbusmock's
// NetworkManager on it: the dial-up service talks to it as it talks to the
// system's NetworkManager, and the tests shape it (profiles, devices, failing
// methods, state signals) through the mock's own interface.

#include <QDBusConnection>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

using NmSettings = QMap<QString, QVariantMap>;

// A profile of the type and name, with the parts given.
NmSettings Profile(const QString& type, const QString& id, NmSettings parts = {});

class NetworkManagerMock {
public:
    // Why the mock cannot run on this machine (dbus-daemon or python-dbusmock
    // missing); empty when it can.
    static QString Missing();

    // Starts the daemon, and NetworkManager on it when asked; false (with the
    // reason in Error()) when either did not come up.
    bool Start(bool withNetworkManager = true);
    ~NetworkManagerMock();
    QString Error() const { return m_error; }

    QDBusConnection Bus() const;
    // Back to NetworkManager as the template starts it, with one ethernet
    // device "eth0" (deactivating goes through the devices).
    void Reset();

    // A connection profile; returns its object path.
    QString AddProfile(const NmSettings& settings);
    // Activates a profile the way the desktop would; returns the active
    // connection's path.
    QString Activate(const QString& profilePath);
    QStringList ActiveConnectionPaths();
    // A profile's settings as NetworkManager holds them now.
    NmSettings SettingsOf(const QString& profilePath);
    // Sends an active connection's StateChanged signal.
    void EmitState(const QString& activePath, uint state, uint reason = 0);
    // Replaces or adds a method of an object (Python code, dbusmock's rules).
    void AddMethod(const QString& path, const QString& interface, const QString& name,
                   const QString& inSignature, const QString& outSignature, const QString& code);
    // How often a method of an object was called.
    int CallCount(const QString& path, const QString& method);

    // Processes events until the condition holds; false after a generous
    // guard time (a hang is a failure, not a wait).
    static bool WaitFor(const std::function<bool()>& condition);

private:
    QDBusMessage mockCall(const QString& path, const QString& method,
                          const QVariantList& arguments);

    std::unique_ptr<QProcess> m_daemon;
    std::unique_ptr<QProcess> m_mock;
    QString m_address;
    QString m_connectionName;
    QString m_error;
};

// NetworkManager's names that the tests call directly.
inline const QString NmProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
inline const QString NmManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString NmManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");

// A test suite with one mock for all its tests, reset before each test;
// skipped where the mock cannot run on this machine.
class NetworkManagerMockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!NetworkManagerMock::Missing().isEmpty())
            return;
        mock = new NetworkManagerMock;
        if (!mock->Start())
            startError = mock->Error();
    }
    static void TearDownTestSuite() {
        delete mock;
        mock = nullptr;
    }
    void SetUp() override {
        if (!NetworkManagerMock::Missing().isEmpty())
            GTEST_SKIP() << NetworkManagerMock::Missing().toStdString();
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        mock->Reset();
    }

    static inline NetworkManagerMock* mock = nullptr;
    static inline QString startError;
};

} // namespace testsupport
