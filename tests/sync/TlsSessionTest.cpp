// The server session over TLS against the simulator on 127.0.0.1: a trusted
// certificate carries the session, any other stops it before a byte of the
// protocol goes out, and a plain account goes on as it did.

#include "sync/ServerSession.h"

#include "protocol/RequestKinds.h"
#include "support/TestCertificates.h"
#include "sync/SessionFixture.h"

#include <QSettings>

using namespace synchro;
using synctest::SessionTest;

namespace {

// The constructor generates three certificates in the temp folder. "served" is the one the TLS
// server presents; "other" is a second, unrelated one; "foreign" is made for a DNS name other than
// the server's.
class TlsSessionTest : public SessionTest {
protected:
    TlsSessionTest()
        : served(testsupport::MakeServerCertificate(folder.path(QString()), QStringLiteral("server"))),
          other(testsupport::MakeServerCertificate(folder.path(QString()), QStringLiteral("other"))),
          foreign(testsupport::MakeServerCertificate(folder.path(QString()), QStringLiteral("foreign"),
                                                     "DNS:distributor.example")) {}

    void startTlsServer() {
        distributor::Options options = synctest::SimulatorOptions();
        // With 200 goods the catalog answer is larger than several 16384-byte TLS records, which
        // the transfer check below relies on.
        options.demoGoods = 200; // a catalog of several TLS records
        options.tlsCertificate = served.certificateFile;
        options.tlsKey = served.keyFile;
        startServer(options);
    }

    // Sets SIFROVANI on account 1 in a transaction of its own; 1 makes the account require TLS and
    // 0 leaves it on plain TCP.
    void requireTls(bool required) {
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement update(*database, transaction);
        update.setSql(QStringLiteral("update USER_REMOTE set SIFROVANI = :flag where ID = 1"));
        update.setParam(QStringLiteral("flag"), required ? 1 : 0);
        update.execute();
    }

    // Builds a new ServerSession on each call and replaces the previous one, so a returned
    // reference is valid only until the next call. An empty pinned path means the system trust
    // store is used.
    ServerSession& makeSession(const QString& pinned) {
        synchro::SessionSettings settings;
        settings.clientId = synctest::ClientId;
        settings.fileVersion = QStringLiteral("9.0.0.0");
        settings.readTimeoutMs = 60000;
        settings.vault = vault;
        settings.tls.pinnedCertificateFile = pinned;
        session = std::make_unique<ServerSession>(context, dialUp, settings);
        return *session;
    }

    testsupport::TestCertificate served;
    testsupport::TestCertificate other;
    testsupport::TestCertificate foreign; // made for another server's name
};

TEST_F(TlsSessionTest, APinnedCertificateCarriesTheWholeSession) {
    startTlsServer();
    requireTls(true);
    ServerSession& s = makeSession(served.certificateFile);
    ASSERT_TRUE(s.ServerLogin()) << context.texts().join('|').toStdString();
    EXPECT_TRUE(s.Connection().encrypted());
    ASSERT_FALSE(context.lines.empty());
    // The first log line reports the encrypted connection together with its TLS protocol version.
    EXPECT_TRUE(context.lines.front().text.startsWith(QStringLiteral("Šifrované spojení (TLSv1.")))
        << context.texts().join('|').toStdString();
    EXPECT_NE(context.find(QStringLiteral("Welcome ") + synctest::DisplayName), nullptr);

    // A catalog of several TLS records, read in the connection's small chunks.
    protocol::TIMessage request(protocol::Request::Catalog, QStringLiteral("Akt. sortimentu"));
    const TRetStdXMLRec result = s.RequestData(request);
    EXPECT_EQ(result.Msg.ID(), 0);
    ASSERT_TRUE(result.Doc);
    // The transfer maximum must exceed 3 * 16384 = 49152 bytes, so the answer spanned more than
    // three full records read in small chunks.
    EXPECT_GT(context.Transfer().maximum, 3 * 16384);
    s.ServerLogout();

    // The server's own log must show the encrypted connection, the catalog request and the closing
    // Exit.
    const QString log = stopServerAndReadLog();
    EXPECT_TRUE(log.contains(QStringLiteral("encrypted (TLSv1."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("request 10 "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("request -1 \"Exit\""))) << log.toStdString();
}

// Nothing of the session is sent or logged, no dial-up is offered, and the
// user reads why.
TEST_F(TlsSessionTest, AServerThatIsNotTrustedIsRefusedBeforeAnythingIsSent) {
    const struct {
        const char* name;
        // A null pointer starts the simulator without TLS options.
        const testsupport::TestCertificate* servedWith; // none: plain TCP
        QString pinned; // empty: the system's trust store
        QString reason;
    } cases[] = {
        {"self-signed, nothing pinned", &served, QString(),
         QStringLiteral("certifikát si server podepsal sám a není mezi důvěryhodnými")},
        {"another certificate pinned", &served, other.certificateFile,
         QStringLiteral("Certifikát serveru 127.0.0.1 nelze ověřit")},
        {"the pinned certificate is another server's", &foreign, foreign.certificateFile,
         QStringLiteral("certifikát nepatří serveru 127.0.0.1")},
        {"the pinned file is missing", &served, folder.path(QStringLiteral("missing.crt")),
         QStringLiteral("nelze přečíst")},
        {"the server speaks plain TCP", nullptr, served.certificateFile,
         QStringLiteral("Šifrované spojení (TLS) se nepodařilo navázat: server šifrované "
                        "spojení nenabízí.")},
    };
    // An unreachable server would open the dial-up window; each case expects dialUpOpened to stay
    // at 0.
    dialUp.available = true; // an unreachable server would open the dial-up window
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        distributor::Options options = synctest::SimulatorOptions();
        if (c.servedWith) {
            options.tlsCertificate = c.servedWith->certificateFile;
            options.tlsKey = c.servedWith->keyFile;
        }
        // The previous pass's server log is closed before a new server is started.
        if (serverLog)
            std::fclose(serverLog);
        startServer(options);
        requireTls(true);
        // Cleared so that the emptiness check below covers only this case.
        context.lines.clear();
        ServerSession& s = makeSession(c.pinned);
        // Login must throw SessionError. If it returns, the case fails and the session is logged
        // out again.
        try {
            s.ServerLogin();
            ADD_FAILURE() << "logged in";
            s.ServerLogout();
        } catch (const SessionError& error) {
            EXPECT_TRUE(error.message().startsWith(
                QStringLiteral("Nelze navázat šifrované spojení se serverem distributora.\r")))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(c.reason)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("Nic nebylo odesláno.")));
        }
        EXPECT_FALSE(s.Connected());
        // A refused certificate ends as Unreachable, without any connection state left behind.
        EXPECT_EQ(s.LastLogin(), ServerSession::LoginOutcome::Unreachable);
        EXPECT_TRUE(context.lines.empty()) << context.texts().join('|').toStdString();
        EXPECT_EQ(context.dialUpOpened, 0);
        const QString log = stopServerAndReadLog();
        // No "request" line in the server log means no protocol message reached the server.
        EXPECT_FALSE(log.contains(QStringLiteral("request"))) << log.toStdString();
        // Resetting the server makes the next case start a fresh one with its own options.
        server.reset();
    }
}

// A pinned certificate in the settings changes nothing for an account that
// does not require TLS.
TEST_F(TlsSessionTest, APlainAccountStaysOnPlainTcp) {
    // Started without TLS options; with SIFROVANI set to 0, the pinned certificate is never
    // consulted.
    startServer();
    requireTls(false);
    ServerSession& s = makeSession(served.certificateFile);
    ASSERT_TRUE(s.ServerLogin());
    EXPECT_FALSE(s.Connection().encrypted());
    ASSERT_FALSE(context.lines.empty());
    // The first log line is the server's plain greeting, with no encryption line before it.
    EXPECT_EQ(context.lines.front().text, QStringLiteral("VITRANT distributor server ready"));
    s.ServerLogout();
    const QString log = stopServerAndReadLog();
    EXPECT_FALSE(log.contains(QStringLiteral("encrypted"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("request -1 \"Exit\""))) << log.toStdString();
}

// With no ini file the result is empty. A relative path is resolved against the ini file's folder,
// and an absolute path comes back unchanged.
TEST(ServerCertificateSettingTest, IsTakenFromTheSettingsFolder) {
    testsupport::TempFolder folder;
    const QString ini = folder.path(QStringLiteral("vitrant.ini"));
    EXPECT_EQ(ReadServerCertificate(ini), QString()); // no file
    {
        // Each QSettings lives in its own block, so its destructor writes the file before
        // ReadServerCertificate reads it.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETUP/ServerCertificate"), QStringLiteral("certs/server.crt"));
    }
    EXPECT_EQ(ReadServerCertificate(ini), folder.path(QStringLiteral("certs/server.crt")));
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETUP/ServerCertificate"), QStringLiteral("/etc/vitrant/d.crt"));
    }
    EXPECT_EQ(ReadServerCertificate(ini), QStringLiteral("/etc/vitrant/d.crt"));
}

} // namespace
