/*
 * Test fixture that runs a server session against the distributor's simulator. It prepares a
 * schema database in a temporary folder, a secret vault, a logged-in user with RuId 1, recording
 * message and handler contexts, and a scriptable dial-up fake. startServer launches the simulator
 * and rewrites account row 1 to point at its port, setAccount points the same row at any port and
 * credentials, and makeSession builds the session that tests log in with. On teardown the session
 * is destroyed before the server stops, and the server's log file is closed last.
 */
#pragma once

// A server session against the distributor's simulator on 127.0.0.1: a schema
// database whose account points at the simulator, the session user of that
// account, a recording handler context and a scriptable dial-up service.

#include "accounts/RemoteAccount.h"
#include "db/Statement.h"
#include "db/TransactionScope.h"
#include "distributor/Server.h"
#include "platform/DialUp.h"
#include "platform/Secrets.h"
#include "protocol/TcpConnection.h"
#include "support/TestDatabase.h"
#include "sync/HandlerContext.h"
#include "sync/ServerSession.h"
#include "util/ChangeNotifications.h"
#include "util/UserMessages.h"

#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace synctest {

// 15 bytes. SimulatorOptions gives the simulator this id, so the handshake of a default session is
// accepted.
inline const QByteArray ClientId = "VITRANT-DESK-09";
inline const QString Login = QStringLiteral("novak");
// The non-ASCII password checks that the text survives the vault and the login.
inline const QString Password = QStringLiteral("Žluťoučký kůň");
inline const QString DisplayName = QStringLiteral("Zubní ordinace MUDr. Novák");

// Records what the session asks of the dial-up service. Dialing always fails, and Entries always
// lists one "Modem" entry.
class FakeDialUp : public platform::DialUpService {
public:
    bool IsAvailable() const override { return available; }
    QStringList Entries() override { return {QStringLiteral("Modem")}; }
    platform::DialUpEntry EntryDetails(const QString& name) override {
        platform::DialUpEntry entry;
        entry.name = name;
        return entry;
    }
    // Each call counts as a refresh; the unreachable-server tests expect exactly one when the
    // service is available.
    QList<platform::DialUpConnection> ActiveConnections() override {
        ++refreshed;
        return active;
    }
    bool Dial(const QString&, const QString&, const QString&) override { return false; }
    void HangUpOwn() override {}
    // Only hang-ups by name are counted; HangUpOwn does nothing.
    void HangUp(const QString&) override { ++hangUps; }
    bool EditEntry(const QString&, std::function<void()>) override { return false; }

    bool available = false;
    QList<platform::DialUpConnection> active;
    int refreshed = 0;
    int hangUps = 0;
};

// The simulator knows only ClientId and the single fixture account. The remaining values are fixed
// so every test starts from the same simulator setup.
inline distributor::Options SimulatorOptions() {
    distributor::Options options;
    options.clientId = ClientId;
    options.accounts = {distributor::Account{Login, Password, DisplayName}};
    options.demoGoods = 20;
    options.seed = 3;
    return options;
}

// A port where nobody listens.
inline int ClosedPort() {
    protocol::TcpListener listener;
    listener.listen(QStringLiteral("127.0.0.1"), 0);
    const int port = listener.port();
    listener.close();
    return port;
}

class SessionTest : public ::testing::Test {
protected:
    // The initializers run in declaration order. `folder` comes first, so its paths exist for the
    // database and vault, and `context` comes after everything it references. RuId 1 matches the
    // row that setAccount updates.
    SessionTest()
        : database(testsupport::openSchemaDatabase(folder.path(QStringLiteral("s.fdb")))),
          vault(folder.path(QStringLiteral("secret.key"))),
          context(*database, user, messages, notifications) {
        user.Logged = true;
        user.RuId = 1;
    }

    ~SessionTest() override {
        // The session is reset before the server stops and the log is closed. stopServer does
        // nothing when no server was started, and the log is closed only if one was opened.
        session.reset();
        stopServer();
        if (serverLog)
            std::fclose(serverLog);
    }

    // Starts the simulator and points the account at it.
    void startServer(const distributor::Options& options = SimulatorOptions()) {
        // An anonymous temporary file that the simulator writes its log to; the destructor closes
        // it.
        serverLog = std::tmpfile();
        server = std::make_unique<distributor::Server>(options, serverLog);
        server->start();
        setAccount(server->port(), Login, Password);
    }

    // What the simulator logged; the sessions have ended when it returns.
    QString stopServerAndReadLog() {
        // The stop comes first so the log is complete, and the rewind reads it from the start in 4
        // KB chunks as UTF-8. This is meant to be called once; the destructor's later stop does
        // nothing more.
        stopServer();
        std::fflush(serverLog);
        std::rewind(serverLog);
        QByteArray text;
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, serverLog)) > 0)
            text.append(buffer, qsizetype(read));
        return QString::fromUtf8(text);
    }

    void setAccount(int port, const QString& login, const QString& password) {
        // The update and the stored password share one transaction under the scope. The password
        // is kept through the vault, not in the updated row.
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement update(*database, transaction);
        update.setSql(QStringLiteral("update USER_REMOTE set LOGIN = :login, "
                                     "REMOTE_SERVER = '127.0.0.1', REMOTE_PORT = :port where ID = 1"));
        update.setParam(QStringLiteral("login"), login);
        update.setParam(QStringLiteral("port"), port);
        update.execute();
        accounts::StoreRemotePassword(transaction, 1, password, vault);
    }

    // readTimeoutMs: a broken server fails the test, not hangs it.
    synchro::ServerSession& makeSession(const QByteArray& clientId = ClientId,
                                        int readTimeoutMs = 60000) {
        synchro::SessionSettings settings;
        settings.clientId = clientId;
        settings.fileVersion = QStringLiteral("9.0.0.0");
        settings.readTimeoutMs = readTimeoutMs;
        settings.vault = vault;
        session = std::make_unique<synchro::ServerSession>(context, dialUp, settings);
        return *session;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    platform::SecretVault vault;
    accounts::TLoginUserInfo user;
    util::RecordingUserMessages messages;
    util::ChangeNotifications notifications;
    synchro::RecordingHandlerContext context;
    FakeDialUp dialUp;
    // Null until startServer opens it.
    std::FILE* serverLog = nullptr;
    std::unique_ptr<distributor::Server> server;
    std::unique_ptr<synchro::ServerSession> session;

private:
    void stopServer() {
        if (server)
            server->stop();
    }
};

} // namespace synctest
