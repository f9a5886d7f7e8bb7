// The program ends in order on a termination request of the system, also
// while its start shows an error box and while it runs.

#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <ostream>
#include <signal.h>

namespace {

struct StartCase {
    const char* name;
    // Makes the arguments of a start that stops at an error box.
    QStringList (*arguments)(testsupport::TempFolder& folder);
    const char* box; // words of the box's first line
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramTerminationTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ProgramTerminationTest, EndsInOrderWhileAMessageBoxIsOpen) {
    testsupport::TempFolder folder;
    QProcess process;
    process.setProgram(QStringLiteral(VITRANT_EXE));
    // Settings of its own: none, whatever lies beside the program.
    process.setArguments(QStringList{QStringLiteral("--ini"), folder.path(QStringLiteral("vitrant.ini"))} +
                         GetParam().arguments(folder));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), folder.path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.path(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vitrant.messages.info=true"));
    env.remove(QStringLiteral("APPDATA"));
    env.remove(QStringLiteral("VITRANT_INI"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    ASSERT_TRUE(process.waitForStarted(30000));

    // The signal comes once the box is open and waits for the user.
    QByteArray output;
    const auto opened = [this, &output] {
        for (const QByteArray& line : output.split('\n'))
            if (line.contains("message box open: ") && line.contains(GetParam().box))
                return true;
        return false;
    };
    const QDeadlineTimer patience(120000); // a start that never gets there fails, not hangs
    while (!opened() && process.state() == QProcess::Running && !patience.hasExpired()) {
        process.waitForReadyRead(1000);
        output += process.readAll();
    }
    if (!opened())
        process.kill();
    ASSERT_TRUE(opened()) << output.toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    const bool ended = process.waitForFinished(60000);
    if (!ended)
        process.kill();
    ASSERT_TRUE(ended) << "the program went on after SIGTERM";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ProgramTerminationTest,
    ::testing::Values(
        // The database library has tried to attach the file and took the signals.
        StartCase{"NotADatabase",
                  [](testsupport::TempFolder& folder) {
                      const QString file = folder.path(QStringLiteral("broken.fbd"));
                      QFile out(file);
                      if (out.open(QIODevice::WriteOnly))
                          out.write(QByteArray(16384, 'x'));
                      return QStringList{file};
                  },
                  "is not a valid database"},
        // The database is open and the main window runs, showing the welcome
        // message of a first run.
        StartCase{"RunningWithWelcomeBox",
                  [](testsupport::TempFolder& folder) {
                      const QString file = folder.path(QStringLiteral("OFF.fbd"));
                      testsupport::openSchemaDatabase(file).reset();
                      return QStringList{file};
                  },
                  "Vítejte v prvním spuštění programu."},
        // Nothing was attached: "Database file does not exist."
        StartCase{"NoDatabaseFile",
                  [](testsupport::TempFolder&) { return QStringList{}; },
                  "Database file does not exist."}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

} // namespace
