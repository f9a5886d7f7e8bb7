// The dial-up service against a NetworkManager (python-dbusmock's) on a
// private bus the tests start: which profiles are entries, what their details
// are, dialling with the typed credentials, failures, state changes and
// hanging up.

#include "platform/NetworkManagerDialUp.h"

#include "support/NetworkManagerMock.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::DialUpEvent;
using platform::NetworkManagerDialUp;
using testsupport::NetworkManagerMock;
using testsupport::NmSettings;
using testsupport::Profile;

// References to the test-support constants, so every test uses the same interface names and
// manager path as the mock.
const QString& ProfileIface = testsupport::NmProfileInterface;
const QString& ManagerPath = testsupport::NmManagerPath;
const QString& ManagerIface = testsupport::NmManagerInterface;

// Fixture on top of testsupport::NetworkManagerMockTest, which supplies mock, the python-dbusmock
// NetworkManager on a private bus.
class NetworkManagerDialUpTest : public testsupport::NetworkManagerMockTest {
protected:
    // The service is created lazily on first use, so a test can add profiles and mock methods
    // before it exists. The listener appends every reported DialUpEvent to events in the order
    // they arrive.
    NetworkManagerDialUp& service() {
        if (!m_service) {
            m_service = std::make_unique<NetworkManagerDialUp>(mock->Bus());
            m_service->SetStateListener(
                [this](const DialUpEvent& event) { events.push_back(event); });
        }
        return *m_service;
    }

    // A mobile broadband modem whose password NetworkManager keeps as a secret.
    QString addModem() {
        // The settings hold the interface name and the gsm number, user name and APN, but no
        // password or PIN; the only place the expected password exists is the GetSecrets method
        // added below.
        const QString path = mock->AddProfile(
            Profile(QStringLiteral("gsm"), QStringLiteral("Modem Tavelo"),
                    {{QStringLiteral("connection"),
                      {{QStringLiteral("interface-name"), QStringLiteral("ttyUSB2")}}},
                     {QStringLiteral("gsm"),
                      {{QStringLiteral("number"), QStringLiteral("*99#")},
                       {QStringLiteral("username"), QStringLiteral("novak")},
                       {QStringLiteral("apn"), QStringLiteral("internet")}}}}));
        // As NetworkManager does, the secrets are kept apart from the settings
        // and handed out on their own request.
        mock->AddMethod(path, ProfileIface, QStringLiteral("GetSecrets"), QStringLiteral("s"),
                        QStringLiteral("a{sa{sv}}"),
                        QStringLiteral("ret = {args[0]: getattr(self, 'secrets', "
                                       "{'password': 'Tajné heslo', 'pin': '1234'})} "
                                       "if args[0] == 'gsm' else {}"));
        // NetworkManager's in-memory update, which the template lacks.
        mock->AddMethod(
            path, ProfileIface, QStringLiteral("UpdateUnsaved"), QStringLiteral("a{sa{sv}}"),
            QString(),
            QStringLiteral("self.secrets = {k: v for k, v in args[0]['gsm'].items() "
                           "if k in ('password', 'pin')}\n"
                           "self.ConnectionUpdate(self, {s: {k: v for k, v in p.items() "
                           "if k not in ('password', 'pin')} for s, p in args[0].items()})"));
        // GetSecrets answers only for the gsm setting and gives the initial password and PIN until
        // UpdateUnsaved has stored new ones in self.secrets. UpdateUnsaved removes password and
        // pin from every section before ConnectionUpdate, so they never appear in the settings.
        return path;
    }

    // Calls GetSecrets for the gsm setting directly on the mock, bypassing the service, and
    // returns that one section of the a{sa{sv}} reply; this shows what NetworkManager itself
    // holds.
    QVariantMap secrets(const QString& path) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"), path,
                                           ProfileIface, QStringLiteral("GetSecrets"));
        call.setArguments({QStringLiteral("gsm")});
        const QDBusMessage reply = mock->Bus().call(call);
        return qdbus_cast<NmSettings>(reply.arguments().value(0)).value(QStringLiteral("gsm"));
    }

    // Owned by the fixture and created by service(); null until a test first calls it.
    std::unique_ptr<NetworkManagerDialUp> m_service;
    // Every event the service has reported so far, in arrival order.
    std::vector<DialUpEvent> events;
};

TEST_F(NetworkManagerDialUpTest, WithoutNetworkManagerNothingIsAvailable) {
    NetworkManagerMock emptyBus;
    ASSERT_TRUE(emptyBus.Start(false)) << emptyBus.Error().toStdString();
    // A bus without NetworkManager, and no bus at all.
    QDBusConnection noBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    // Both unusable buses must give the same answers: not available, no entries, no active
    // connections, a refused dial, and a non-empty StatusText that explains why.
    for (const QDBusConnection& bus : {emptyBus.Bus(), noBus}) {
        NetworkManagerDialUp dialUp(bus);
        EXPECT_FALSE(dialUp.IsAvailable());
        EXPECT_TRUE(dialUp.Entries().isEmpty());
        EXPECT_TRUE(dialUp.ActiveConnections().isEmpty());
        EXPECT_FALSE(dialUp.Dial(QStringLiteral("Modem"), QString(), QString()));
        EXPECT_FALSE(dialUp.StatusText().isEmpty());
    }
    // The private connection named "none" is released before the available case is checked on the
    // fixture's bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    NetworkManagerDialUp present(mock->Bus());
    EXPECT_TRUE(present.IsAvailable());
}

// Of the seven profiles, only the gsm, pppoe, Bluetooth DUN and cdma ones are expected as entries.
// Ethernet, wireless and Bluetooth PANU are left out, and the list follows the order in which the
// profiles were added.
TEST_F(NetworkManagerDialUpTest, EntriesAreTheProfilesThatDialWithTheirDetails) {
    mock->AddProfile(Profile(QStringLiteral("802-3-ethernet"), QStringLiteral("Kabel")));
    addModem();
    mock->AddProfile(Profile(QStringLiteral("802-11-wireless"), QStringLiteral("Domácí Wi-Fi")));
    mock->AddProfile(Profile(QStringLiteral("pppoe"), QStringLiteral("ADSL"),
                             {{QStringLiteral("pppoe"),
                               {{QStringLiteral("parent"), QStringLiteral("eth0")},
                                {QStringLiteral("username"), QStringLiteral("ordinace@isp")}}}}));
    mock->AddProfile(Profile(
        QStringLiteral("bluetooth"), QStringLiteral("Telefon"),
        {{QStringLiteral("bluetooth"), {{QStringLiteral("type"), QStringLiteral("dun")}}},
         {QStringLiteral("gsm"), {{QStringLiteral("number"), QStringLiteral("*99***1#")}}}}));
    mock->AddProfile(Profile(
        QStringLiteral("bluetooth"), QStringLiteral("Síť telefonu"),
        {{QStringLiteral("bluetooth"), {{QStringLiteral("type"), QStringLiteral("panu")}}}}));
    mock->AddProfile(
        Profile(QStringLiteral("cdma"), QStringLiteral("CDMA"),
                {{QStringLiteral("cdma"), {{QStringLiteral("number"), QStringLiteral("#777")}}}}));

    EXPECT_EQ(service().Entries(),
              (QStringList{QStringLiteral("Modem Tavelo"), QStringLiteral("ADSL"),
                           QStringLiteral("Telefon"), QStringLiteral("CDMA")}));

    struct Expected {
        const char* name;
        const char* device;
        const char* type;
        const char* number;
        const char* user;
        const char* password;
    };
    // The device comes from interface-name or from the pppoe parent, and the number from the gsm
    // or cdma section. The password comes only from the secrets. A name that is not an entry gives
    // a DialUpEntry with just its name and every other field empty.
    const Expected cases[] = {
        {"Modem Tavelo", "ttyUSB2", "modem (GSM)", "*99#", "novak", "Tajné heslo"},
        {"ADSL", "eth0", "PPPoE", "", "ordinace@isp", ""},
        {"Telefon", "", "Bluetooth (DUN)", "*99***1#", "", ""},
        {"CDMA", "", "modem (CDMA)", "#777", "", ""},
        {"Kabel", "", "", "", "", ""}, // not an entry: only its name
    };
    for (const Expected& c : cases) {
        const platform::DialUpEntry entry = service().EntryDetails(QString::fromUtf8(c.name));
        EXPECT_EQ(entry.name, QString::fromUtf8(c.name));
        EXPECT_EQ(entry.deviceName, QString::fromUtf8(c.device)) << c.name;
        EXPECT_EQ(entry.deviceType, QString::fromUtf8(c.type)) << c.name;
        EXPECT_EQ(entry.phoneNumber, QString::fromUtf8(c.number)) << c.name;
        EXPECT_EQ(entry.userName, QString::fromUtf8(c.user)) << c.name;
        EXPECT_EQ(entry.password, QString::fromUtf8(c.password)) << c.name;
    }
}

TEST_F(NetworkManagerDialUpTest, DiallingActivatesWithTheTypedCredentialsKeptInMemoryOnly) {
    const QString modem = addModem();
    ASSERT_TRUE(service().Dial(QStringLiteral("Modem Tavelo"), QStringLiteral("jana"),
                               QStringLiteral("Nové heslo")))
        << service().StatusText().toStdString();

    // The typed values reached NetworkManager's copy of the profile, not its files;
    // the profile's other secret stayed.
    EXPECT_EQ(mock->CallCount(modem, QStringLiteral("UpdateUnsaved")), 1);
    // No call to the saved update is allowed: only the in-memory UpdateUnsaved may carry the typed
    // values.
    EXPECT_EQ(mock->CallCount(modem, QStringLiteral("Update")), 0);
    const QVariantMap gsm = mock->SettingsOf(modem).value(QStringLiteral("gsm"));
    EXPECT_EQ(gsm.value(QStringLiteral("username")).toString(), QStringLiteral("jana"));
    EXPECT_EQ(gsm.value(QStringLiteral("apn")).toString(), QStringLiteral("internet"));
    const QVariantMap secret = secrets(modem);
    EXPECT_EQ(secret.value(QStringLiteral("password")).toString(), QStringLiteral("Nové heslo"));
    EXPECT_EQ(secret.value(QStringLiteral("pin")).toString(), QStringLiteral("1234"));
    EXPECT_EQ(service().EntryDetails(QStringLiteral("Modem Tavelo")).password,
              QStringLiteral("Nové heslo"));

    // The service's one active connection has the mock's only active-connection path as its
    // handle, which is what HangUp takes.
    const QList<platform::DialUpConnection> active = service().ActiveConnections();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].entryName, QStringLiteral("Modem Tavelo"));
    EXPECT_EQ(mock->ActiveConnectionPaths(), QStringList{active[0].handle});
    // A successful dial reports exactly one Dial event, here state 2 paired with the text
    // Připojeno.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DialUpEvent::Kind::Dial);
    EXPECT_EQ(events[0].state, 2);
    EXPECT_EQ(events[0].text, QStringLiteral("Připojeno"));

    // The stored credentials dial without touching the profile.
    service().HangUpOwn();
    ASSERT_TRUE(service().Dial(QStringLiteral("Modem Tavelo"), QStringLiteral("jana"),
                               QStringLiteral("Nové heslo")));
    EXPECT_EQ(mock->CallCount(modem, QStringLiteral("UpdateUnsaved")), 1);
}

// Two immediate failures are checked. The first is an unknown entry name, answered with the
// service's own text. The second is an ActivateConnection that raises, whose D-Bus error message
// becomes StatusText. Neither one leaves an active connection or reports any event.
TEST_F(NetworkManagerDialUpTest, ADialThatFailsAtOnceGivesNetworkManagersReason) {
    addModem();
    EXPECT_FALSE(service().Dial(QStringLiteral("Neznámé"), QString(), QString()));
    EXPECT_EQ(service().StatusText(), QStringLiteral("Připojení „Neznámé“ v systému není."));

    // Replacing the manager's ActivateConnection with a raising script makes the dial fail inside
    // NetworkManager after the entry has been found.
    mock->AddMethod(ManagerPath, ManagerIface, QStringLiteral("ActivateConnection"),
                    QStringLiteral("ooo"), QStringLiteral("o"),
                    QStringLiteral("raise dbus.exceptions.DBusException('No modem found', "
                                   "name='org.freedesktop.NetworkManager.UnknownDevice')"));
    EXPECT_FALSE(service().Dial(QStringLiteral("Modem Tavelo"), QStringLiteral("novak"),
                                QStringLiteral("Tajné heslo")));
    EXPECT_EQ(service().StatusText(), QStringLiteral("No modem found"));
    EXPECT_TRUE(service().ActiveConnections().isEmpty());
    EXPECT_TRUE(events.empty());
}

TEST_F(NetworkManagerDialUpTest, ItReportsTheStatesOfWhatItDialledAndHangsUp) {
    const QString modem = addModem();
    const QString adsl = mock->AddProfile(Profile(QStringLiteral("pppoe"), QStringLiteral("ADSL")));
    // The mock activates the ADSL profile itself, so this connection is active but is not one the
    // service dialled.
    const QString other = mock->Activate(adsl); // dialled by someone else
    ASSERT_TRUE(service().Dial(QStringLiteral("Modem Tavelo"), QStringLiteral("novak"),
                               QStringLiteral("Tajné heslo")));
    // The service's dial is the second active connection, after the one activated above. value(1)
    // gives an empty string if it is missing, so the assert catches a missing dial.
    const QString own = mock->ActiveConnectionPaths().value(1);
    ASSERT_FALSE(own.isEmpty());

    // Only the service's own connection must produce a Status event; its reason 2 supplies the
    // text after the dash. The count of three events after HangUpOwn shows that the other
    // connection's change produced none.
    mock->EmitState(other, 3);
    mock->EmitState(own, 3, 2);
    // State signals arrive through the event loop, so the test waits for the second event instead
    // of checking at once.
    ASSERT_TRUE(NetworkManagerMock::WaitFor([&] { return events.size() >= 2; }));
    EXPECT_EQ(events[1].kind, DialUpEvent::Kind::Status);
    EXPECT_EQ(events[1].state, 3);
    EXPECT_EQ(events[1].text, QStringLiteral("Odpojování - odpojeno uživatelem"));

    // Its own connection is hung up and waited for; the other one stays.
    service().HangUpOwn();
    // The size is checked without waiting, so HangUpOwn must return only after its HangUp event
    // has been recorded.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].kind, DialUpEvent::Kind::HangUp);
    EXPECT_EQ(events[2].state, 4);
    EXPECT_EQ(mock->ActiveConnectionPaths(), QStringList{other});
    // ActiveConnections lists every active connection, not just the ones the service dialled, so
    // the other one is still there.
    ASSERT_EQ(service().ActiveConnections().size(), 1);

    // Any active connection by its handle.
    service().HangUp(other);
    EXPECT_TRUE(service().ActiveConnections().isEmpty());
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3].kind, DialUpEvent::Kind::HangUp);
}

TEST_F(NetworkManagerDialUpTest, TheEntryEditorIsTheDesktopsAndMayBeMissing) {
    addModem();
    // The second constructor argument is the editor program. If the program cannot be found,
    // EditEntry fails at once, the close callback never runs, and the status names the program.
    NetworkManagerDialUp missing(mock->Bus(), QStringLiteral("no-such-connection-editor"));
    bool closed = false;
    EXPECT_FALSE(missing.EditEntry(QStringLiteral("Modem Tavelo"), [&] { closed = true; }));
    EXPECT_EQ(missing.StatusText(),
              QStringLiteral("Editor připojení no-such-connection-editor není nainstalován."));

    // An editor that ends at once: the caller hears of its end.
    NetworkManagerDialUp editor(mock->Bus(), QStringLiteral("true"));
    // The program "true" exits at once, so the close callback comes later through the event loop
    // and the test waits for it.
    ASSERT_TRUE(editor.EditEntry(QStringLiteral("Modem Tavelo"), [&] { closed = true; }));
    EXPECT_TRUE(NetworkManagerMock::WaitFor([&] { return closed; }));
}

} // namespace
