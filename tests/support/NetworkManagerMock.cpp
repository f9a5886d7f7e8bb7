/*
 * Starts a private dbus-daemon, reads the bus address it prints as its first line, opens a
 * uniquely named Qt connection to it and, when asked, runs python-dbusmock's networkmanager
 * template against that same daemon. Every later call goes through Bus(), which finds the
 * connection by the name Start stored, so the methods work only after Start has succeeded. Reset,
 * EmitState, AddMethod and CallCount use the mock's own interface on an object; the other calls
 * use NetworkManager's interfaces and return an empty value when no normal reply comes back. The
 * destructor drops the connection first and then stops both processes.
 */
#include "support/NetworkManagerMock.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

namespace testsupport {

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString MockIface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString MainObject = QStringLiteral("/org/freedesktop");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
// One limit in milliseconds serves the python probe, the wait for the daemon's address, each
// process's stop and every WaitFor.
constexpr int GuardMs = 20000;

// The system's Python: the one that sees the Debian package of dbusmock
// (a Python of a version manager earlier in PATH would not).
QString python() {
    // /usr/bin/python3 wins when present; otherwise the first python3 on PATH is used, and the
    // result is empty when there is none.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

} // namespace

// operator[] creates the "connection" part when the caller gave none and keeps its other keys;
// type and id overwrite any given ones, and the uuid is new on each call, so two profiles with the
// same id still differ.
NmSettings Profile(const QString& type, const QString& id, NmSettings parts) {
    QVariantMap& connection = parts[QStringLiteral("connection")];
    connection.insert(QStringLiteral("type"), type);
    connection.insert(QStringLiteral("id"), id);
    connection.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    return parts;
}

QString NetworkManagerMock::Missing() {
    // Worked out once per program through the static local, so later calls give the same answer
    // even if packages appear meanwhile; dbus-daemon is checked before the python module, so only
    // the first missing piece is reported.
    static const QString missing = [] {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return QStringLiteral("dbus-daemon is not installed (package dbus-daemon)");
        QProcess probe;
        probe.start(python(), {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (!probe.waitForFinished(GuardMs) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            return QStringLiteral("python-dbusmock is not installed (package python3-dbusmock)");
        return QString();
    }();
    return missing;
}

bool NetworkManagerMock::Start(bool withNetworkManager) {
    // Registers the a{sa{sv}} type so QVariant::fromValue(settings) marshals correctly and
    // qdbus_cast can read replies back.
    qDBusRegisterMetaType<NmSettings>();
    m_daemon = std::make_unique<QProcess>();
    m_daemon->start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
    // Waits for a whole line on stdout, where --print-address=1 writes the address; the loop also
    // ends when the daemon exits or the guard expires, and then readLine yields nothing, which the
    // check below catches.
    QDeadlineTimer guard(GuardMs);
    while (!m_daemon->canReadLine() && !guard.hasExpired() &&
           m_daemon->state() != QProcess::NotRunning)
        m_daemon->waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon->readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: ") +
                  QString::fromUtf8(m_daemon->readAllStandardError());
        return false;
    }
    // A fresh name per object keeps mocks in one process from sharing a Qt connection.
    m_connectionName =
        QStringLiteral("nm-mock-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_connectionName);
    if (!bus.isConnected()) {
        m_error = bus.lastError().message();
        return false;
    }
    // Without NetworkManager only the daemon and the connection exist, so the calls below have no
    // service to answer them.
    if (!withNetworkManager)
        return true;

    m_mock = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The template runs with --system, so the private daemon stands in for both buses.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_mock->setProcessEnvironment(environment);
    // The mock's errors reach the test output while its stdout is thrown away.
    m_mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mock->setStandardOutputFile(QProcess::nullDevice());
    m_mock->start(python(),
                  {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                   QStringLiteral("--template"), QStringLiteral("networkmanager")});
    // The condition also turns true when the mock exits, so a crash ends the wait at once; the
    // state check after it tells an exit from a registration.
    if (!WaitFor([&] {
            return m_mock->state() == QProcess::NotRunning ||
                   bus.interface()->isServiceRegistered(Service).value();
        }) ||
        m_mock->state() == QProcess::NotRunning) {
        m_error = QStringLiteral("the NetworkManager mock did not start");
        return false;
    }
    Reset();
    return true;
}

NetworkManagerMock::~NetworkManagerMock() {
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    // The mock, a client of the daemon, is stopped before it; a process that ignores terminate
    // within the guard is killed.
    for (QProcess* process : {m_mock.get(), m_daemon.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(GuardMs))
                process->kill();
            process->waitForFinished(GuardMs);
        }
    }
}

QDBusConnection NetworkManagerMock::Bus() const {
    // When Start never connected, the name is empty or unknown, so the returned connection is not
    // connected and calls on it fail.
    return QDBusConnection(m_connectionName);
}

QDBusMessage NetworkManagerMock::mockCall(const QString& path, const QString& method,
                                          const QVariantList& arguments) {
    // The mock interface's methods are called on the given object path of the NetworkManager
    // service.
    QDBusMessage call = QDBusMessage::createMethodCall(Service, path, MockIface, method);
    call.setArguments(arguments);
    return Bus().call(call);
}

void NetworkManagerMock::Reset() {
    mockCall(MainObject, QStringLiteral("Reset"), {});
    mockCall(MainObject, QStringLiteral("AddEthernetDevice"),
             {QStringLiteral("eth0"), QStringLiteral("eth0"), 30 /* disconnected */});
}

QString NetworkManagerMock::AddProfile(const NmSettings& settings) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        Service, QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
        QStringLiteral("org.freedesktop.NetworkManager.Settings"), QStringLiteral("AddConnection"));
    call.setArguments({QVariant::fromValue(settings)});
    const QDBusMessage reply = Bus().call(call);
    // An error reply gives an empty path; otherwise the first reply argument is the new profile's
    // object path.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QString();
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

QString NetworkManagerMock::Activate(const QString& profilePath) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerIface,
                                                       QStringLiteral("ActivateConnection"));
    // The path "/" is passed for both the device and the specific object, meaning neither is
    // given.
    const QDBusObjectPath none(QStringLiteral("/"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(profilePath)), QVariant::fromValue(none),
                       QVariant::fromValue(none)});
    const QDBusMessage reply = Bus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QString();
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

QStringList NetworkManagerMock::ActiveConnectionPaths() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        Service, ManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call.setArguments({ManagerIface, QStringLiteral("ActiveConnections")});
    const QDBusMessage reply = Bus().call(call);
    QStringList paths;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return paths;
    // Properties.Get wraps the array of object paths in a variant, which is unwrapped before
    // qdbus_cast turns it into a list.
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value))
        paths << path.path();
    return paths;
}

NmSettings NetworkManagerMock::SettingsOf(const QString& profilePath) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        Service, profilePath, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
        QStringLiteral("GetSettings"));
    const QDBusMessage reply = Bus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return qdbus_cast<NmSettings>(reply.arguments().constFirst());
}

void NetworkManagerMock::EmitState(const QString& activePath, uint state, uint reason) {
    // The arguments follow EmitSignal's order of interface, signal name, signature and values;
    // state and reason are sent as uint to match "uu".
    mockCall(activePath, QStringLiteral("EmitSignal"),
             {QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"),
              QStringLiteral("StateChanged"), QStringLiteral("uu"),
              QVariantList{QVariant::fromValue(state), QVariant::fromValue(reason)}});
}

void NetworkManagerMock::AddMethod(const QString& path, const QString& interface,
                                   const QString& name, const QString& inSignature,
                                   const QString& outSignature, const QString& code) {
    mockCall(path, QStringLiteral("AddMethod"), {interface, name, inSignature, outSignature, code});
}

int NetworkManagerMock::CallCount(const QString& path, const QString& method) {
    const QDBusMessage reply = mockCall(path, QStringLiteral("GetMethodCalls"), {method});
    // -1 keeps a failed query apart from a method that was called zero times.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return -1;
    const QDBusArgument calls = reply.arguments().constFirst().value<QDBusArgument>();
    int count = 0;
    calls.beginArray();
    // Each element is a structure of a timestamp and the call's arguments; both must be read for
    // the argument to move on to the next element, and only the count is kept.
    while (!calls.atEnd()) {
        calls.beginStructure();
        quint64 timestamp = 0;
        calls >> timestamp;
        QVariantList arguments;
        calls >> arguments;
        calls.endStructure();
        ++count;
    }
    calls.endArray();
    return count;
}

bool NetworkManagerMock::WaitFor(const std::function<bool()>& condition) {
    QDeadlineTimer guard(GuardMs);
    // Wakes the wait also for conditions no event announces (a process that
    // comes up).
    QTimer tick;
    tick.start(20);
    // The condition is checked before any waiting, so a condition that already holds returns true
    // without processing events.
    while (!condition()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace testsupport
