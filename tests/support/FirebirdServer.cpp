#include "FirebirdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// What the Debian packages put where (firebird3.0-server, firebird3.0-utils).
const QString ServerProgram = QStringLiteral("/usr/sbin/firebird");
const QString Isql = QStringLiteral("/usr/bin/isql-fb");
const QString SecurityScript = QStringLiteral("/usr/share/firebird/3.0/security.sql");

// The engine's own folder (plugins.conf, firebird.msg), under the machine's
// multiarch library folder.
QString firebirdRoot() {
    for (const QFileInfo& lib : QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs))
        if (QFileInfo::exists(lib.filePath() + QStringLiteral("/firebird/3.0/firebird.msg")))
            return lib.filePath() + QStringLiteral("/firebird/3.0");
    return QString();
}

[[noreturn]] void fail(const QString& why) {
    throw std::runtime_error(
        ("The tests' own Firebird server cannot be started: " + why).toStdString());
}

// A port of 127.0.0.1 that nobody uses at this moment.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        fail(QStringLiteral("no socket for finding a free port"));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    if (port == 0)
        fail(QStringLiteral("no free port on 127.0.0.1"));
    return port;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

QString madeUpPassword() {
    QString password;
    for (int i = 0; i < 20; ++i)
        password += QChar(u"abcdefghijkmnopqrstuvwxyz23456789"[QRandomGenerator::system()->bounded(33)]);
    return password;
}

QProcessEnvironment ownEnvironment(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    // Lock files of its own: the machine's lock folder may belong to another
    // user (a system server's). The tests never open its databases in-process
    // while it runs.
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

} // namespace

FirebirdServer::FirebirdServer() : m_password(madeUpPassword()) {
    for (const QString& file : {ServerProgram, Isql, SecurityScript})
        if (!QFileInfo::exists(file))
            fail(QStringLiteral("%1 is missing; scripts/install-deps.sh installs it "
                                "(packages firebird3.0-server, firebird3.0-utils).")
                     .arg(file));
    if (firebirdRoot().isEmpty())
        fail(QStringLiteral("the engine's folder (/usr/lib/*/firebird/3.0) is missing; "
                            "scripts/install-deps.sh installs it (firebird3.0-server-core)."));
    if (!m_root.isValid())
        fail(QStringLiteral("no temporary folder"));
    createSecurityDatabase();
    // A port found free may be taken before the server binds it: try another.
    QString failure;
    for (int attempt = 0; attempt < 3; ++attempt)
        if (startOn(freePort(), &failure))
            return;
    fail(failure);
}

FirebirdServer::~FirebirdServer() {
    stop();
}

void FirebirdServer::writeConfiguration() {
    // The server reads its configuration from the folder FIREBIRD names; the
    // engine's plugins and character sets stay where the packages put them.
    QFile conf(m_root.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1").arg(conf.fileName()));
    conf.write(QStringLiteral("RemoteServicePort = %1\n"
                              "RemoteBindAddress = 127.0.0.1\n"
                              "SecurityDatabase = %2\n")
                   .arg(m_port)
                   .arg(m_root.filePath(QStringLiteral("security3.fdb")))
                   .toUtf8());
    conf.close();
    for (const QString& name : {QStringLiteral("plugins.conf"), QStringLiteral("firebird.msg")}) {
        const QString link = m_root.filePath(name);
        if (!QFileInfo::exists(link) && !QFile::link(firebirdRoot() + QLatin1Char('/') + name, link))
            fail(QStringLiteral("cannot link %1").arg(link));
    }
    // The character sets' module is found under that folder too, and the
    // engine takes it only as a file of its own there, not as a link.
    const QString intl = m_root.filePath(QStringLiteral("intl/libfbintl.so"));
    if (!QFileInfo::exists(intl) &&
        !(QDir(m_root.path()).mkpath(QStringLiteral("intl")) &&
          QFile::copy(firebirdRoot() + QStringLiteral("/intl/libfbintl.so"), intl)))
        fail(QStringLiteral("cannot copy the character sets' module to %1").arg(intl));
}

void FirebirdServer::createSecurityDatabase() {
    writeConfiguration();
    // Made in-process by isql (no server yet), with the SYSDBA login of this
    // server only; the password travels on standard input.
    QProcess isql;
    isql.setProcessEnvironment(ownEnvironment(m_root.path()));
    isql.setProgram(Isql);
    isql.setArguments({QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"),
                       QStringLiteral("SYSDBA")});
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start();
    isql.write(QStringLiteral("create database '%1';\n"
                              "input '%2';\n"
                              "create or alter user SYSDBA password '%3';\n"
                              "commit;\n")
                   .arg(m_root.filePath(QStringLiteral("security3.fdb")), SecurityScript, m_password)
                   .toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitStatus() != QProcess::NormalExit ||
        isql.exitCode() != 0)
        fail(QStringLiteral("the security database could not be made:\n%1")
                 .arg(QString::fromLocal8Bit(isql.readAll())));
}

bool FirebirdServer::startOn(int port, QString* failure) {
    m_port = port;
    writeConfiguration();
    m_process.setProcessEnvironment(ownEnvironment(m_root.path()));
    m_process.setProgram(ServerProgram);
    m_process.setArguments({});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(m_root.path());
    m_process.start();
    if (!m_process.waitForStarted(30000)) {
        *failure = QStringLiteral("%1 did not start: %2").arg(ServerProgram, m_process.errorString());
        return false;
    }
    // It listens once it is ready; it ends at once when it cannot (port taken).
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (accepts(port))
            return true;
        if (m_process.waitForFinished(20)) {
            *failure = QStringLiteral("%1 ended (exit code %2) before it answered on 127.0.0.1:%3:\n%4")
                           .arg(ServerProgram)
                           .arg(m_process.exitCode())
                           .arg(port)
                           .arg(QString::fromLocal8Bit(m_process.readAll()));
            return false;
        }
    }
    stop();
    *failure = QStringLiteral("%1 did not answer on 127.0.0.1:%2 within a minute.")
                   .arg(ServerProgram)
                   .arg(port);
    return false;
}

void FirebirdServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM: the server shuts its databases down. After databases of several
    // tests came and went it may not come to an end; the scratch files need
    // no orderly end, the machine needs the process gone.
    m_process.terminate();
    if (!m_process.waitForFinished(1500)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString FirebirdServer::databaseName(const QString& file) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(QFileInfo(file).absoluteFilePath());
}

db::ConnectParams FirebirdServer::connectParams(const QString& file) const {
    db::ConnectParams params;
    params.databaseName = databaseName(file);
    params.user = QStringLiteral("SYSDBA");
    params.password = m_password;
    return params;
}

} // namespace testsupport
