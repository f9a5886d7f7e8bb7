/*
 * Implements the dial-up service over NetworkManager's D-Bus interface. Entries are the profiles
 * whose type dials, found again by connection id on each call, and an active connection is known
 * by its object path, which serves as its handle. Dial can put the typed user name and password
 * into the profile in memory, then activates it and remembers the path as its own. Signals from
 * every active connection reach stateChanged, which reports only the own connection and the ones
 * being hung up. hangUp deactivates a connection, polls until it has closed or the wait runs out,
 * and then reports the close.
 */
#include "platform/NetworkManagerDialUp.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace platform {

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString SettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString SettingsIface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString ProfileIface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString ActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString DeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString PropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");

// NetworkManager's states of an active connection.
enum ActiveState : uint {
    // These numbers are compared with the State property and with the first argument of
    // StateChanged; StateText names each of them, and isActive and stateChanged treat Deactivated
    // as closed.
    Unknown = 0,
    Activating = 1,
    Activated = 2,
    Deactivating = 3,
    Deactivated = 4
};

// The part of a profile that holds the number, the user name and the password.
QString dialSetting(const QMap<QString, QVariantMap>& settings) {
    // The first of gsm, cdma and pppoe that the profile has wins. A profile with none of them
    // gives an empty name, for which secretsOf asks nothing and Dial leaves the user name and
    // password as the profile has them.
    for (const char* name : {"gsm", "cdma", "pppoe"})
        if (settings.contains(QLatin1String(name)))
            return QLatin1String(name);
    return {};
}

// The connection id serves as the entry's name throughout; a profile without one gives an empty
// string.
QString idOf(const QMap<QString, QVariantMap>& settings) {
    return settings.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString();
}

QString typeOf(const QMap<QString, QVariantMap>& settings) {
    return settings.value(QStringLiteral("connection")).value(QStringLiteral("type")).toString();
}

// Profiles that dial a modem or a PPPoE concentrator; Bluetooth only as a
// dial-up (DUN) link, not as a personal network.
bool isDialling(const QMap<QString, QVariantMap>& settings) {
    // For example, a bluetooth profile whose bluetooth part has type "dun" is kept and one with
    // any other type is not; every other connection type is left out.
    const QString type = typeOf(settings);
    if (type == QLatin1String("gsm") || type == QLatin1String("cdma") ||
        type == QLatin1String("pppoe"))
        return true;
    return type == QLatin1String("bluetooth") &&
           settings.value(QStringLiteral("bluetooth")).value(QStringLiteral("type")).toString() ==
               QLatin1String("dun");
}

QString deviceTypeText(const QMap<QString, QVariantMap>& settings) {
    const QString type = typeOf(settings);
    if (type == QLatin1String("gsm"))
        return QStringLiteral("modem (GSM)");
    if (type == QLatin1String("cdma"))
        return QStringLiteral("modem (CDMA)");
    if (type == QLatin1String("pppoe"))
        return QStringLiteral("PPPoE");
    if (type == QLatin1String("bluetooth"))
        return QStringLiteral("Bluetooth (DUN)");
    return type;
}

// Arrays of object paths come either still marshalled inside a QDBusArgument, as from a property
// read, or already as a list. Both give the list, and an invalid variant gives an empty one.
QList<QDBusObjectPath> objectPaths(const QVariant& value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

QString errorText(const QDBusMessage& reply) {
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace

NetworkManagerDialUp::NetworkManagerDialUp(QDBusConnection bus, QString editorProgram,
                                           QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_editorProgram(std::move(editorProgram)) {
    // Lets qdbus_cast and QVariant::fromValue handle the nested settings map that GetSettings
    // returns and UpdateUnsaved takes.
    qDBusRegisterMetaType<Settings>();
    // Whether NetworkManager runs is asked once, as the commands' enabling
    // asks for it whenever the program goes idle.
    m_available = m_bus.isConnected() && m_bus.interface() &&
                  m_bus.interface()->isServiceRegistered(Service).value();
    // When unavailable, listing gives nothing, dialling fails with the unavailable text and
    // hang-ups do nothing; a NetworkManager started later is not noticed by this instance.
    if (!m_available)
        return;
    // Any active connection's changes; the ones of interest are picked by path.
    // Newer NetworkManagers send StateChanged, older ones (and their stand-ins)
    // the interface's own PropertiesChanged; a state heard twice is harmless.
    m_bus.connect(Service, QString(), ActiveIface, QStringLiteral("StateChanged"), this,
                  SLOT(activeStateChanged(QDBusMessage)));
    m_bus.connect(Service, QString(), ActiveIface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(activePropertiesChanged(QDBusMessage)));
}

namespace {

// A blocking method call on NetworkManager's service. Callers check the reply's type, because a
// failed call comes back as an error message and not as an exception.
QDBusMessage call(QDBusConnection& bus, const QString& path, const QString& iface,
                  const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(Service, path, iface, method);
    message.setArguments(arguments);
    return bus.call(message);
}

// A property's value; an invalid variant when it cannot be read.
QVariant readProperty(QDBusConnection& bus, const QString& path, const QString& iface,
                      const QString& name) {
    // Properties.Get wraps the value in a D-Bus variant, which is unwrapped below. Any error or
    // empty reply gives an invalid variant, which objectPaths turns into an empty list and
    // toString into an empty string.
    const QDBusMessage reply =
        call(bus, path, PropertiesIface, QStringLiteral("Get"), {iface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

} // namespace

std::optional<NetworkManagerDialUp::Settings>
NetworkManagerDialUp::settingsOf(const QString& path) {
    const QDBusMessage reply = call(m_bus, path, ProfileIface, QStringLiteral("GetSettings"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return qdbus_cast<Settings>(reply.arguments().constFirst());
}

// Asks for the secrets of one settings part only, and takes that part from the nested reply. An
// empty name or a refused request gives an empty map, so callers fall back to the password kept in
// the settings.
QVariantMap NetworkManagerDialUp::secretsOf(const QString& path, const QString& setting) {
    if (setting.isEmpty())
        return {};
    const QDBusMessage reply =
        call(m_bus, path, ProfileIface, QStringLiteral("GetSecrets"), {setting});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<Settings>(reply.arguments().constFirst()).value(setting);
}

// One ListConnections call and one GetSettings call per profile, repeated on every use, so
// Entries, EntryDetails, Dial and EditEntry each see the system's current profiles.
QList<NetworkManagerDialUp::Profile> NetworkManagerDialUp::diallingProfiles() {
    QList<Profile> profiles;
    if (!m_available)
        return profiles;
    const QDBusMessage reply =
        call(m_bus, SettingsPath, SettingsIface, QStringLiteral("ListConnections"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return profiles;
    for (const QDBusObjectPath& path : objectPaths(reply.arguments().constFirst())) {
        const std::optional<Settings> settings = settingsOf(path.path());
        if (settings && isDialling(*settings))
            profiles.append({path.path(), *settings});
    }
    return profiles;
}

std::optional<NetworkManagerDialUp::Profile>
NetworkManagerDialUp::findProfile(const QString& name) {
    for (const Profile& profile : diallingProfiles())
        if (idOf(profile.settings) == name)
            return profile;
    return std::nullopt;
}

QStringList NetworkManagerDialUp::Entries() {
    QStringList names;
    for (const Profile& profile : diallingProfiles())
        names << idOf(profile.settings);
    return names;
}

// A profile bound to an interface gives that name. Otherwise, for example, a PPPoE profile with
// parent "eth0" gives "eth0" without any further bus call.
QString NetworkManagerDialUp::deviceOf(const Profile& profile) {
    const QString bound = profile.settings.value(QStringLiteral("connection"))
                              .value(QStringLiteral("interface-name"))
                              .toString();
    if (!bound.isEmpty())
        return bound;
    const QString parent =
        profile.settings.value(QStringLiteral("pppoe")).value(QStringLiteral("parent")).toString();
    if (!parent.isEmpty())
        return parent;
    // Otherwise the first device that can carry the profile.
    const QDBusMessage reply = call(m_bus, ManagerPath, ManagerIface, QStringLiteral("GetDevices"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Each device's AvailableConnections is read in GetDevices order; a profile that no device can
    // carry now gives an empty name.
    for (const QDBusObjectPath& device : objectPaths(reply.arguments().constFirst())) {
        const QList<QDBusObjectPath> carried = objectPaths(readProperty(
            m_bus, device.path(), DeviceIface, QStringLiteral("AvailableConnections")));
        if (carried.contains(QDBusObjectPath(profile.path)))
            return readProperty(m_bus, device.path(), DeviceIface, QStringLiteral("Interface"))
                .toString();
    }
    return {};
}

DialUpEntry NetworkManagerDialUp::EntryDetails(const QString& name) {
    DialUpEntry entry;
    entry.name = name;
    const std::optional<Profile> profile = findProfile(name);
    // An unknown name gives an entry that holds the name only, as UnavailableDialUp does.
    if (!profile)
        return entry;
    // The number and user name come from the dial part of the settings; the password comes from
    // that part's secrets when NetworkManager hands them out, else from the part itself.
    const QString setting = dialSetting(profile->settings);
    const QVariantMap dial = profile->settings.value(setting);
    entry.deviceName = deviceOf(*profile);
    entry.deviceType = deviceTypeText(profile->settings);
    entry.phoneNumber = dial.value(QStringLiteral("number")).toString();
    entry.userName = dial.value(QStringLiteral("username")).toString();
    // NetworkManager hands out secrets only on their own request.
    entry.password = secretsOf(profile->path, setting)
                         .value(QStringLiteral("password"), dial.value(QStringLiteral("password")))
                         .toString();
    return entry;
}

QList<DialUpConnection> NetworkManagerDialUp::ActiveConnections() {
    QList<DialUpConnection> connections;
    if (!m_available)
        return connections;
    // Each connection's handle is its active-connection object path, the value HangUp takes. Its
    // profile is found through the Connection property, and only dialling profiles are listed.
    for (const QDBusObjectPath& active : objectPaths(
             readProperty(m_bus, ManagerPath, ManagerIface, QStringLiteral("ActiveConnections")))) {
        const QString profilePath =
            readProperty(m_bus, active.path(), ActiveIface, QStringLiteral("Connection"))
                .value<QDBusObjectPath>()
                .path();
        const std::optional<Settings> settings = settingsOf(profilePath);
        if (settings && isDialling(*settings))
            connections.append({idOf(*settings), active.path()});
    }
    return connections;
}

bool NetworkManagerDialUp::Dial(const QString& entry, const QString& userName,
                                const QString& password) {
    // Cleared first, so that StatusText after this call tells only why this call failed.
    SetStatusText({});
    if (!m_available) {
        SetStatusText(UnavailableDialUp::NotAvailableText());
        return false;
    }
    const std::optional<Profile> profile = findProfile(entry);
    if (!profile) {
        SetStatusText(QStringLiteral("Připojení „%1“ v systému není.").arg(entry));
        return false;
    }
    const QString setting = dialSetting(profile->settings);
    if (!setting.isEmpty()) {
        QVariantMap secrets = secretsOf(profile->path, setting);
        const QVariantMap dial = profile->settings.value(setting);
        const QString storedPassword =
            secrets.value(QStringLiteral("password"), dial.value(QStringLiteral("password")))
                .toString();
        // For example, a user name and password typed exactly as stored skip the update and go
        // straight to activation, while a changed password leads to UpdateUnsaved.
        if (dial.value(QStringLiteral("username")).toString() != userName ||
            storedPassword != password) {
            // The user name and password typed go to NetworkManager's copy of
            // the profile in memory only: nothing is written to the system's
            // files, and the profile's other secrets (a PIN) stay.
            Settings update = profile->settings;
            QVariantMap& part = update[setting];
            // GetSettings leaves the secrets out and the update replaces the part as a whole, so
            // the secrets read above are put back before the typed values overwrite the user name
            // and password.
            for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
                part.insert(it.key(), it.value());
            part.insert(QStringLiteral("username"), userName);
            part.insert(QStringLiteral("password"), password);
            const QDBusMessage reply =
                call(m_bus, profile->path, ProfileIface, QStringLiteral("UpdateUnsaved"),
                     {QVariant::fromValue(update)});
            if (reply.type() == QDBusMessage::ErrorMessage) {
                SetStatusText(errorText(reply));
                return false;
            }
        }
    }
    // The path "/" as device and as specific object lets NetworkManager choose the device itself.
    const QDBusObjectPath none(QStringLiteral("/"));
    const QDBusMessage reply =
        call(m_bus, ManagerPath, ManagerIface, QStringLiteral("ActivateConnection"),
             {QVariant::fromValue(QDBusObjectPath(profile->path)), QVariant::fromValue(none),
              QVariant::fromValue(none)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        SetStatusText(errorText(reply));
        return false;
    }
    // The new active connection becomes this service's own. With m_ownUp false, stateChanged
    // reports its states as Dial events until it first reaches Activated.
    m_own = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    m_ownUp = false;
    // Where the connection stands now; what follows arrives as signals.
    const QVariant state = readProperty(m_bus, m_own, ActiveIface, QStringLiteral("State"));
    if (state.isValid())
        stateChanged(m_own, state.toUInt(), 0);
    return true;
}

// A connection is open while it is still listed among the manager's active connections and has a
// readable state other than Deactivated; a path gone from the list, or an unreadable state, counts
// as closed.
bool NetworkManagerDialUp::isActive(const QString& handle) {
    const QList<QDBusObjectPath> active = objectPaths(
        readProperty(m_bus, ManagerPath, ManagerIface, QStringLiteral("ActiveConnections")));
    if (!active.contains(QDBusObjectPath(handle)))
        return false;
    const QVariant state = readProperty(m_bus, handle, ActiveIface, QStringLiteral("State"));
    return state.isValid() && state.toUInt() != Deactivated;
}

void NetworkManagerDialUp::hangUp(QString handle, int waitMs) {
    if (!m_available || handle.isEmpty())
        return;
    // Marked before the deactivation so that stateChanged reports this handle's states as HangUp
    // events, including any that come after this method returns.
    m_hangingUp.insert(handle);
    const QDBusMessage reply =
        call(m_bus, ManagerPath, ManagerIface, QStringLiteral("DeactivateConnection"),
             {QVariant::fromValue(QDBusObjectPath(handle))});
    if (reply.type() == QDBusMessage::ErrorMessage) {
        SetStatusText(errorText(reply));
        m_hangingUp.remove(handle);
        return;
    }
    // Once m_own is cleared, the own connection's remaining states are sorted by m_hangingUp
    // alone.
    if (handle == m_own)
        m_own.clear();
    // The caller is held until the connection has closed, for at most the wait.
    const QDeadlineTimer deadline(waitMs);
    bool open = isActive(handle);
    while (open && !deadline.hasExpired()) {
        QThread::msleep(10);
        open = isActive(handle);
    }
    if (open)
        return; // it goes on closing; its last states arrive as signals
    // Closed within the wait: one HangUp event with state Deactivated and the text "Odpojeno"
    // stands for the close. State signals for this handle that are handled later find it neither
    // marked nor own, and they are dropped.
    m_hangingUp.remove(handle);
    ReportState({DialUpEvent::Kind::HangUp, int(Deactivated), StateText(Deactivated)});
}

void NetworkManagerDialUp::HangUpOwn() {
    hangUp(m_own, HangUpOwnWaitMs);
}

void NetworkManagerDialUp::HangUp(const QString& handle) {
    hangUp(handle, HangUpHandleWaitMs);
}

bool NetworkManagerDialUp::EditEntry(const QString& name, std::function<void()> closed) {
    SetStatusText({});
    const std::optional<Profile> profile = findProfile(name);
    if (!profile) {
        SetStatusText(QStringLiteral("Připojení „%1“ v systému není.").arg(name));
        return false;
    }
    const QString program = QStandardPaths::findExecutable(m_editorProgram);
    if (program.isEmpty()) {
        SetStatusText(
            QStringLiteral("Editor připojení %1 není nainstalován.").arg(m_editorProgram));
        return false;
    }
    const QString uuid = profile->settings.value(QStringLiteral("connection"))
                             .value(QStringLiteral("uuid"))
                             .toString();
    auto* editor = new QProcess(this);
    // The process is parented to this service. When the editor exits, the object is deleted later
    // and closed runs.
    connect(editor, &QProcess::finished, this, [editor, closed = std::move(closed)] {
        editor->deleteLater();
        if (closed)
            closed();
    });
    // The profile goes as one argument of its own: no shell reads it.
    editor->start(program, {QStringLiteral("--edit=") + uuid});
    // Waits up to Qt's default of 30 seconds for the editor to start. On failure the finished
    // connection is cut before the deletion, so closed never runs, as the interface promises.
    if (!editor->waitForStarted()) {
        SetStatusText(editor->errorString());
        editor->disconnect(this);
        editor->deleteLater();
        return false;
    }
    return true;
}

QString NetworkManagerDialUp::StateText(uint state, uint reason) {
    QString text;
    switch (state) {
    case Activating:
        text = QStringLiteral("Připojování");
        break;
    case Activated:
        text = QStringLiteral("Připojeno");
        break;
    case Deactivating:
        text = QStringLiteral("Odpojování");
        break;
    case Deactivated:
        text = QStringLiteral("Odpojeno");
        break;
    default:
        text = QStringLiteral("Neznámý stav");
        break;
    }
    // NetworkManager's reasons of a state change; 0 and 1 say nothing.
    static const char* const reasons[] = {
        nullptr,
        nullptr,
        "odpojeno uživatelem",
        "zařízení se odpojilo",
        "síťová služba skončila",
        "neplatné nastavení IP",
        "vypršel čas pro připojení",
        "vypršel čas pro spuštění služby",
        "služba se nespustila",
        "chybí heslo nebo jiné údaje",
        "přihlášení selhalo",
        "připojení bylo odstraněno",
        "selhalo připojení, na kterém toto závisí",
        "zařízení nelze vytvořit",
        "zařízení bylo odebráno",
    };
    // Reasons past the table or without a text add nothing. For example, state 4 with reason 9
    // reads "Odpojeno - chybí heslo nebo jiné údaje", and state 0 reads "Neznámý stav".
    if (reason < std::size(reasons) && reasons[reason])
        text += QStringLiteral(" - ") + QString::fromUtf8(reasons[reason]);
    return text;
}

void NetworkManagerDialUp::stateChanged(const QString& path, uint state, uint reason) {
    DialUpEvent event;
    // Hang-ups are checked first, so a connection that is being hung up is never reported as Dial
    // or Status.
    if (m_hangingUp.contains(path))
        event.kind = DialUpEvent::Kind::HangUp;
    else if (!path.isEmpty() && path == m_own)
        event.kind = m_ownUp ? DialUpEvent::Kind::Status : DialUpEvent::Kind::Dial;
    else
        return; // a connection this service neither dialled nor hangs up
    event.state = int(state);
    event.text = StateText(state, reason);
    // Deactivated ends the tracking of the path, so a second copy of that state, heard through the
    // other signal, is dropped.
    if (state == Deactivated) {
        m_hangingUp.remove(path);
        if (path == m_own)
            m_own.clear();
    } else if (path == m_own && state == Activated) {
        // The kind is chosen before this flag is set, so the Activated state itself is still a
        // Dial event. For example, Activating and Activated come as Dial, and a later Deactivating
        // comes as Status.
        m_ownUp = true;
    }
    ReportState(event);
}

void NetworkManagerDialUp::activeStateChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    stateChanged(message.path(), arguments[0].toUInt(), arguments[1].toUInt());
}

void NetworkManagerDialUp::activePropertiesChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.isEmpty())
        return;
    // The changed properties may come still marshalled or already as a map; only State is used,
    // without a reason.
    const QVariantMap changed = arguments[0].canConvert<QDBusArgument>()
                                    ? qdbus_cast<QVariantMap>(arguments[0].value<QDBusArgument>())
                                    : arguments[0].toMap();
    const auto state = changed.constFind(QStringLiteral("State"));
    if (state != changed.cend())
        stateChanged(message.path(), state->toUInt(), 0);
}

} // namespace platform
