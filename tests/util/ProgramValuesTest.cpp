#include "util/ProgramValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace util;

TEST(ProcUnitTest, VersionValuesComeFromTheBuild) {
    EXPECT_EQ(FileVersionText(), QStringLiteral("9.0.0.0"));
    EXPECT_EQ(ProductCaption(), QStringLiteral("VITRANT DUO v. 9.0.0.0"));
}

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
    QLocale::setDefault(QLocale::c());
}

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
    qputenv("HOME", home);
    if (!appdata.isEmpty())
        qputenv("APPDATA", appdata);
    if (!xdg.isEmpty())
        qputenv("XDG_DATA_HOME", xdg);
}

// A build keeps the shipped files beside the program; an installed program in
// <prefix>/lib/vitrant finds them in <prefix>/share/vitrant.
TEST(ProcUnitTest, ShippedFilesBesideTheProgramElseInTheInstallation) {
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("usr/lib/vitrant/"));
    const QString shared = root.filePath(QStringLiteral("usr/share/vitrant/"));
    EXPECT_EQ(InstalledDataDir(program), shared);
    auto put = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const QString help = QStringLiteral("help/index.html");
    EXPECT_TRUE(ProgramDataFile(help, program).isEmpty());
    put(shared + help);
    EXPECT_EQ(ProgramDataFile(help, program), shared + help);
    put(program + help);
    EXPECT_EQ(ProgramDataFile(help, program), program + help);
    // Only files count.
    QDir().mkpath(shared + QStringLiteral("Report/Cenik.frf"));
    EXPECT_TRUE(ProgramDataFile(QStringLiteral("Report/Cenik.frf"), program).isEmpty());
}
