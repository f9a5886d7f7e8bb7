// The program's --create-database mode, run as a real process.

#include "accounts/LocalLogin.h"
#include "accounts/RemoteAccount.h"
#include "db/Query.h"
#include "db/SchemaUpgrade.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The exit code and the program's standard output followed by its standard error.
struct ProgramRun {
    int exitCode;
    QString output;
};

// The program with settings of its own (none unless the test writes them), so
// that a settings file beside the program changes nothing.
ProgramRun runProgram(const QStringList& args, const QByteArray& input,
                      const QString& ini = QString()) {
    QTemporaryDir settings;
    QProcess process;
    process.setProgram(QStringLiteral(VITRANT_EXE));
    // --ini always comes first. It points at a file in an empty per-run folder unless the test
    // passes its own, and the test's arguments follow it.
    process.setArguments(
        QStringList{QStringLiteral("--ini"),
                    ini.isEmpty() ? settings.filePath(QStringLiteral("vitrant.ini")) : ini} +
        args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY")); // no window, no display needed
    // The ini variable is removed as well, so the only settings source the test controls is the
    // --ini argument.
    env.remove(QStringLiteral("VITRANT_INI"));
    process.setProcessEnvironment(env);
    process.start();
    // Passwords go in on standard input, one per line. Closing the write channel ends the input,
    // which the cases with empty input rely on.
    process.write(input);
    process.closeWriteChannel();
    // Waits up to 120 seconds; the exit code and output are read even if the wait ran out.
    process.waitForFinished(120000);
    return {process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

// Creates a database in folders that do not yet exist, with a local user, server and port. It then
// checks the schema version, the default account row and the single local user with an argon2
// hash. It also checks the seven AKTUALIZACE rows for account 1, and that a password differing
// only in letter case fails to log in.
TEST(CreateDatabaseTest, MakesASeededDatabaseAtTheTargetVersion) {
    testsupport::TempFolder folder;
    const QString file = folder.path(QStringLiteral("new/db/OFF.fbd"));
    const ProgramRun run = runProgram({QStringLiteral("--create-database"), file,
                                       QStringLiteral("--local-user"), QStringLiteral("novak"),
                                       QStringLiteral("--server"), QStringLiteral("server.example"),
                                       QStringLiteral("--port"), QStringLiteral("2121")},
                                      "Heslo-123\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    db::Database database;
    database.open(testsupport::embedded(file));
    EXPECT_EQ(db::CurrentSchemaVersion(database), db::BuiltInSchemaVersion());
    db::Query q(database, database.defaultTransaction());
    q.setSql(QStringLiteral("select * from USER_REMOTE where VYCHOZI = 1"));
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.value("ID").toInt(), 1);
    EXPECT_EQ(q.value("FIRST_AKT").toInt(), 0);
    EXPECT_EQ(q.value("OP").toInt(), 1);
    EXPECT_EQ(q.value("REMOTE_SERVER").toString(), QStringLiteral("server.example"));
    EXPECT_EQ(q.value("REMOTE_PORT").toInt(), 2121);
    q.setSql(QStringLiteral("select * from USER_LOCAL"));
    q.open();
    EXPECT_EQ(q.value("ID").toInt(), 1);
    EXPECT_EQ(q.value("LOGIN").toString(), QStringLiteral("novak"));
    EXPECT_TRUE(q.value("HESLO").toString().startsWith(
        QStringLiteral("$argon2"))); // never the password itself
    // Exactly one local user row exists.
    EXPECT_FALSE(q.next());
    q.setSql(QStringLiteral("select count(*) c from AKTUALIZACE where ID_UR = 1"));
    q.open();
    EXPECT_EQ(q.value("C").toInt(), 7);

    EXPECT_TRUE(accounts::ExecuteLogin(database.defaultTransaction(), QStringLiteral("novak"),
                                 QStringLiteral("Heslo-123"))
                    .loged);
    // Only the case of the first letter differs, and the login must fail.
    EXPECT_FALSE(accounts::ExecuteLogin(database.defaultTransaction(), QStringLiteral("novak"),
                                  QStringLiteral("heslo-123"))
                     .loged);
}

// An unattended set-up names the account at the distributor's server too: its
// password follows the local user's on standard input and is stored encrypted.
// Without --server and --port the account gets the server of the settings file
// the program is given.
TEST(CreateDatabaseTest, StoresTheAccountLoginWithItsPasswordEncrypted) {
    // The settings file written here supplies the server and port, because the command line gives
    // neither.
    testsupport::TempFolder folder;
    const QString ini = folder.path(QStringLiteral("ordinace.ini"));
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETUP/RemoteServer"), QStringLiteral("ini.example"));
        settings.setValue(QStringLiteral("SETUP/RemotePort"), 2424);
    }
    const QString file = folder.path(QStringLiteral("OFF.fbd"));
    const ProgramRun run = runProgram({QStringLiteral("--create-database"), file,
                                       QStringLiteral("--local-user"), QStringLiteral("novak"),
                                       QStringLiteral("--account-login"), QStringLiteral("ord-17")},
                                      "Heslo-123\nÚčet 'x'\n", ini);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    db::Database database;
    database.open(testsupport::embedded(file));
    db::Query q(database, database.defaultTransaction());
    q.setSql(QStringLiteral("select LOGIN, HESLO, REMOTE_SERVER, REMOTE_PORT from USER_REMOTE "
                            "where ID = 1"));
    q.open();
    EXPECT_EQ(q.value("REMOTE_SERVER").toString(), QStringLiteral("ini.example"));
    EXPECT_EQ(q.value("REMOTE_PORT").toInt(), 2424);
    EXPECT_EQ(q.value("LOGIN").toString(), QStringLiteral("ord-17"));
    // The account password on the second input line contains a quote. The column must not hold it
    // in plain text, while ReadRemoteLogin must return it decrypted.
    EXPECT_FALSE(q.value("HESLO").toString().contains(QStringLiteral("x'")));
    q.close();
    const accounts::RemoteLogin login = accounts::ReadRemoteLogin(database.defaultTransaction(), 1);
    EXPECT_EQ(login.login, QStringLiteral("ord-17"));
    EXPECT_EQ(login.password, QString::fromUtf8("Účet 'x'"));
    EXPECT_TRUE(accounts::ExecuteLogin(database.defaultTransaction(), QStringLiteral("novak"),
                                       QStringLiteral("Heslo-123"))
                    .loged);
}

TEST(CreateDatabaseTest, RefusesAnEmptyAccountPasswordAndMakesNoFile) {
    // An empty second input line means an empty account password, which must give exit code 2 and
    // leave no file.
    testsupport::TempFolder folder;
    const QString file = folder.path(QStringLiteral("OFF.fbd"));
    const ProgramRun run = runProgram({QStringLiteral("--create-database"), file,
                                       QStringLiteral("--local-user"), QStringLiteral("novak"),
                                       QStringLiteral("--account-login"), QStringLiteral("ord-17")},
                                      "Heslo-123\n\n");
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

// A local user without a password could never log in (and must not): an empty
// password is refused before anything is made.
TEST(CreateDatabaseTest, RefusesAnEmptyPasswordAndMakesNoFile) {
    // An empty line, no input at all, and a CRLF line each mean an empty password; the trace names
    // each case by its hex bytes.
    const QByteArray inputs[] = {"\n", "", "\r\n"};
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.toHex().toStdString());
        // A new folder for each run keeps a file left by one case from affecting the next.
        testsupport::TempFolder folder;
        const QString file = folder.path(QStringLiteral("new/OFF.fbd"));
        const ProgramRun run = runProgram({QStringLiteral("--create-database"), file,
                                           QStringLiteral("--local-user"), QStringLiteral("novak")},
                                          input);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.output.contains(QStringLiteral("password must not be empty")))
            << run.output.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST(CreateDatabaseTest, RefusesAnExistingFileAndLeavesItAlone) {
    // A file that already exists must make the run fail with a message saying so, and its bytes
    // must stay unchanged.
    testsupport::TempFolder folder;
    const QString file = folder.path(QStringLiteral("OFF.fbd"));
    {
        QFile existing(file);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }
    const ProgramRun run = runProgram({QStringLiteral("--create-database"), file,
                                       QStringLiteral("--local-user"), QStringLiteral("novak")},
                                      "x\n");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("already exists"))) << run.output.toStdString();
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
}

TEST(CreateDatabaseTest, FailsClearlyWhereTheFileCannotBeCreated) {
    // Directories cannot be created under /proc, so creating the file there must fail with a clear
    // message.
    const ProgramRun run =
        runProgram({QStringLiteral("--create-database"), QStringLiteral("/proc/no/such/OFF.fbd"),
                    QStringLiteral("--local-user"), QStringLiteral("novak")},
                   "x\n");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("Cannot create"))) << run.output.toStdString();
}

} // namespace
