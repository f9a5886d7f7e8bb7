/*
 * Checks the program-wide values: the version text and caption, a number and date format that does
 * not follow the default locale, the per-user data folder taken from environment variables, the
 * settings file path, and where shipped data files are looked up. The settings path is chosen from
 * a name set by the program, then an environment variable, then the program's own name. Several
 * tests change process-wide state (the default locale, the environment, the settings path) and set
 * it back before they end, so later tests start from what they expect.
 */
#include "util/ProgramValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace util;

// Both texts must match exactly; the caption is a fixed name followed by the same file version.
TEST(ProcUnitTest, VersionValuesComeFromTheBuild) {
    EXPECT_EQ(FileVersionText(), QStringLiteral("9.0.0.0"));
    EXPECT_EQ(ProductCaption(), QStringLiteral("VITRANT DUO v. 9.0.0.0"));
}

// The default locale is set to Czech, which writes a decimal comma, yet 12.5 must still format and
// parse with a point and "12,5" must fail. Dates read day.month.year, a date without a time gives
// midnight, and the ISO form is rejected.
TEST(ProcUnitTest, AppFormatSettingsIgnoreTheLocale) {
    QLocale::setDefault(QLocale(QLocale::Czech));
    const FormatSettings& f = AppFormatSettings();
    EXPECT_EQ(f.formatFloat(12.5), QStringLiteral("12.5"));
    double d = 0;
    EXPECT_TRUE(f.parseFloat(QStringLiteral("12.5"), &d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_FALSE(f.parseFloat(QStringLiteral("12,5"), &d));
    EXPECT_EQ(f.formatDate(QDate(2026, 3, 7)), QStringLiteral("07.03.2026"));
    EXPECT_EQ(f.parseDateTime(QStringLiteral("07.03.2026 08:09:10")),
              QDateTime(QDate(2026, 3, 7), QTime(8, 9, 10)));
    EXPECT_EQ(f.parseDateTime(QStringLiteral("07.03.2026")),
              QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
    EXPECT_FALSE(f.parseDateTime(QStringLiteral("2026-03-07")).isValid());
    // Resets the default locale so later tests do not run under Czech.
    QLocale::setDefault(QLocale::c());
}

// With APPDATA set the folder lies under it; without it, under XDG_DATA_HOME; each result ends
// with a slash, and with none of these nor HOME set the result is empty.
TEST(ProcUnitTest, UserDataDirFollowsTheEnvironment) {
    const QByteArray appdata = qgetenv("APPDATA"), xdg = qgetenv("XDG_DATA_HOME"),
                     home = qgetenv("HOME");
    qputenv("APPDATA", "/data/app");
    EXPECT_EQ(UserDataDir(), QStringLiteral("/data/app/VITRANTDUO/"));
    qunsetenv("APPDATA");
    qputenv("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(UserDataDir(), QStringLiteral("/xdg/VITRANTDUO/"));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(UserDataDir(), QString());
    // HOME is set back in any case and the other two only if they had a value, since qgetenv gives
    // an empty value for an unset variable too.
    qputenv("HOME", home);
    if (!appdata.isEmpty())
        qputenv("APPDATA", appdata);
    if (!xdg.isEmpty())
        qputenv("XDG_DATA_HOME", xdg);
}

// The settings file: the one named on the command line, else the one of
// VITRANT_INI, else the file beside the program named after it.
TEST(ProcUnitTest, TheSettingsFileIsTheNamedOneElseTheVariablesElseTheProgramsOwn) {
    // Restore saves the path and the variable when it is built and sets both back in its
    // destructor, so they are restored however the test body ends.
    struct Restore {
        QString named = IniFilePath(); // the test program's own, named by its main
        QByteArray variable = qgetenv("VITRANT_INI");
        ~Restore() {
            SetIniFilePath(named);
            if (variable.isEmpty())
                qunsetenv("VITRANT_INI");
            else
                qputenv("VITRANT_INI", variable);
        }
    } restore;
    // With both sources cleared only the fallback is left: the program's folder, then its name
    // without the last suffix, then .ini, so a program /x/unit.test gives /x/unit.ini.
    SetIniFilePath(QString());
    qunsetenv("VITRANT_INI");
    const QFileInfo program(QCoreApplication::applicationFilePath());
    EXPECT_EQ(IniFilePath(), program.absolutePath() + QLatin1Char('/') + program.completeBaseName() +
                                 QStringLiteral(".ini"));
    qputenv("VITRANT_INI", "/etc/vitrant/ordinace.ini");
    EXPECT_EQ(IniFilePath(), QStringLiteral("/etc/vitrant/ordinace.ini"));
    // A path set by the program outranks the variable, and a relative one is resolved against the
    // current working folder; clearing it again falls back to the variable.
    SetIniFilePath(QStringLiteral("nastaveni/vitrant.ini")); // relative to the working folder
    EXPECT_EQ(IniFilePath(), QDir::current().absoluteFilePath(QStringLiteral("nastaveni/vitrant.ini")));
    SetIniFilePath(QString());
    EXPECT_EQ(IniFilePath(), QStringLiteral("/etc/vitrant/ordinace.ini"));
}

// A build keeps the shipped files beside the program; an installed program in
// <prefix>/lib/vitrant finds them in <prefix>/share/vitrant.
TEST(ProcUnitTest, ShippedFilesBesideTheProgramElseInTheInstallation) {
    // InstalledDataDir maps prefix/lib/vitrant/ to prefix/share/vitrant/ by the path alone, as
    // neither folder exists yet at this point.
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("usr/lib/vitrant/"));
    const QString shared = root.filePath(QStringLiteral("usr/share/vitrant/"));
    EXPECT_EQ(InstalledDataDir(program), shared);
    // put makes the folders and an empty file; the ASSERT inside the lambda returns only from the
    // lambda.
    auto put = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const QString help = QStringLiteral("help/index.html");
    // The lookup prefers the program's folder: with no file it gives an empty string, with only
    // the shared copy it gives that one, and once both exist it gives the copy beside the program.
    EXPECT_TRUE(ProgramDataFile(help, program).isEmpty());
    put(shared + help);
    EXPECT_EQ(ProgramDataFile(help, program), shared + help);
    put(program + help);
    EXPECT_EQ(ProgramDataFile(help, program), program + help);
    // Only files count.
    QDir().mkpath(shared + QStringLiteral("Report/Cenik.frf"));
    EXPECT_TRUE(ProgramDataFile(QStringLiteral("Report/Cenik.frf"), program).isEmpty());
}
