#pragma once

// A Firebird 3 server of the tests' own: started as the current user on a free
// port of 127.0.0.1, with its own configuration folder and security database
// in a temporary folder (so it needs neither the system's server nor its
// SYSDBA password), and stopped when the object goes. Databases of the tests
// are opened through it with "127.0.0.1/PORT:FILE".

#include "db/Database.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class FirebirdServer {
public:
    // Starts the server and waits until it accepts connections. Throws
    // std::runtime_error saying why when it cannot (server not installed, it
    // ended at once, it never answered).
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    int port() const { return m_port; }
    // The administrator's password of this server: made up at its start.
    const QString& password() const { return m_password; }
    // The name a client opens FILE (an absolute path) with through this server.
    QString databaseName(const QString& file) const;
    // SYSDBA with this server's password.
    db::ConnectParams connectParams(const QString& file) const;

    void stop();

private:
    void writeConfiguration();
    void createSecurityDatabase();
    bool startOn(int port, QString* failure);

    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    QString m_password;
};

} // namespace testsupport
