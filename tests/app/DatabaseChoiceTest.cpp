/*
 * Tests how ChooseDatabaseName picks the database name and how ReadDatabaseSettings reads the
 * settings file. Each table case creates empty files in a temporary program folder and a temporary
 * per-user folder. It then passes the arguments, the settings and both folders to the chooser. The
 * expected name is built from a prefix, one of the folders and a rest, and the case also checks
 * the missing flag and which user files exist afterwards. Each settings file is written under its
 * own name.
 */
#include "app/DatabaseChoice.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace app;

namespace {

// Creates the parent folders and an empty file. An ASSERT failing here ends only this helper, not
// the calling test.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Where the expected name begins.
enum class In { AsGiven, ProgramFolder, UserFolder };

// The expected name: prefix, then the folder, then the rest.
struct Expected {
    QString prefix;
    In folder;
    QString rest;
};

struct ChoiceCase {
    const char* name;
    QStringList arguments;
    QString fbDbPath;
    bool localFB;
    QStringList programFiles; // relative to the program folder
    QStringList userFiles;    // relative to the per-user folder
    bool userDirKnown;
    Expected expected;
    bool missing;
    QStringList userFilesAfter;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class DatabaseChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DatabaseChoiceTest, ChoosesTheName) {
    const ChoiceCase& c = GetParam();
    QTemporaryDir program, user;
    // Both folders end in a slash, so an expected name is plain concatenation, e.g. "localhost:" +
    // programDir + "db/OFF.fbd" for program_folder_wins.
    const QString programDir = program.path() + QLatin1Char('/');
    // An empty userDir stands for an unknown per-user folder. The expected folder then resolves to
    // an empty string, so no_user_folder_gives_relative_name expects plain "db/OFF.fbd".
    const QString userDir = c.userDirKnown ? user.path() + QLatin1Char('/') : QString();
    for (const QString& f : c.programFiles)
        touch(programDir + f);
    // User files go into the temporary folder even when userDirKnown is false. Only the chooser is
    // told the folder is unknown.
    for (const QString& f : c.userFiles)
        touch(user.path() + QLatin1Char('/') + f);

    DatabaseSettings settings;
    settings.fbDbPath = c.fbDbPath;
    settings.localFB = c.localFB;
    const DatabaseChoice choice = ChooseDatabaseName(c.arguments, settings, programDir, userDir);

    // AsGiven adds no folder, so argument and ini paths are compared exactly as given.
    const QString folder = c.expected.folder == In::ProgramFolder ? programDir
                           : c.expected.folder == In::UserFolder  ? userDir
                                                                  : QString();
    EXPECT_EQ(choice.name, c.expected.prefix + folder + c.expected.rest);
    EXPECT_EQ(choice.missing, c.missing);
    // Checks files left behind by the choice, e.g. older_name_renamed expects db/OFF.fbd to exist
    // where only db/OFF.gdb was created.
    for (const QString& f : c.userFilesAfter)
        EXPECT_TRUE(QFile::exists(user.path() + QLatin1Char('/') + f)) << qPrintable(f);
}

// The lambda names each instance after its case, so the names must stay unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseChoiceTest,
    ::testing::Values(
        ChoiceCase{"argument_wins_unchanged", {"/data/x.fbd"}, "srv:/y.fbd", false,
                   {"db/OFF.fbd"}, {"db/OFF.gdb"}, true, {"", In::AsGiven, "/data/x.fbd"}, false,
                   {"db/OFF.gdb"}},
        ChoiceCase{"ini_path_unchanged", {}, "/srv/shop.fbd", false, {"db/OFF.fbd"}, {}, true,
                   {"", In::AsGiven, "/srv/shop.fbd"}, false, {}},
        ChoiceCase{"program_folder_wins", {}, "", false, {"db/OFF.fbd"}, {"db/OFF.fbd"}, true,
                   {"localhost:", In::ProgramFolder, "db/OFF.fbd"}, false, {}},
        ChoiceCase{"user_folder", {}, "", true, {}, {"db/OFF.fbd"}, true,
                   {"", In::UserFolder, "db/OFF.fbd"}, false, {}},
        ChoiceCase{"older_name_renamed", {}, "", true, {}, {"db/OFF.gdb"}, true,
                   {"", In::UserFolder, "db/OFF.fbd"}, false, {"db/OFF.fbd"}},
        ChoiceCase{"older_name_only_in_user_folder", {}, "", true, {"db/OFF.gdb"}, {}, true,
                   {"", In::UserFolder, "db/OFF.fbd"}, true, {}},
        ChoiceCase{"nothing_there", {}, "", false, {}, {}, true,
                   {"", In::UserFolder, "db/OFF.fbd"}, true, {}},
        ChoiceCase{"no_user_folder_gives_relative_name", {}, "", true, {}, {}, false,
                   {"", In::UserFolder, "db/OFF.fbd"}, true, {}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Only LocalFB=1 sets the flag; 2 and 0 leave it false, as does a missing file, which also yields
// the default user.
TEST(DatabaseSettingsTest, OnlyLocalFbOneSetsTheFlag) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.ini"));
    EXPECT_FALSE(ReadDatabaseSettings(missing).localFB); // missing file: defaults
    EXPECT_EQ(ReadDatabaseSettings(missing).user, QStringLiteral("sysdba"));
    for (const auto& [value, expected] : {std::pair{"1", true}, {"2", false}, {"0", false}}) {
        // A file per case: settings files are cached by name and time stamp.
        const QString ini = dir.filePath(QStringLiteral("vitrant%1.ini").arg(value));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes a [SETUP] section with LocalFB and FBDBPath, so each case also checks that the
        // path is read alongside the flag.
        file.write(QByteArray("[SETUP]\nLocalFB=") + value + "\nFBDBPath=/x/y.fbd\n");
        file.close();
        EXPECT_EQ(ReadDatabaseSettings(ini).localFB, expected) << value;
        EXPECT_EQ(ReadDatabaseSettings(ini).fbDbPath, QStringLiteral("/x/y.fbd"));
    }
}

// An empty, negative or non-numeric FBCachePages falls back to DefaultCachePages, while 0 is kept.
// ConnectionParams must carry the same value on.
TEST(DatabaseSettingsTest, CachePagesComeFromTheFileWhenTheyAreAUsableNumber) {
    QTemporaryDir dir;
    const int byDefault = db::ConnectParams::DefaultCachePages;
    EXPECT_EQ(ReadDatabaseSettings(dir.filePath(QStringLiteral("missing.ini"))).cachePages, byDefault);
    const std::pair<const char*, int> cases[] = {
        {"", byDefault}, {"4096", 4096}, {"0", 0}, {"-5", byDefault}, {"many", byDefault}};
    int n = 0;
    for (const auto& [value, expected] : cases) {
        // The counter gives each case its own file name, for the same caching reason as the
        // LocalFB test.
        const QString ini = dir.filePath(QStringLiteral("cache%1.ini").arg(++n));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[SETUP]\nFBCachePages=") + value + "\n");
        file.close();
        const DatabaseSettings settings = ReadDatabaseSettings(ini);
        EXPECT_EQ(settings.cachePages, expected) << value;
        EXPECT_EQ(ConnectionParams(QStringLiteral("/x/y.fbd"), settings).cachePages, expected) << value;
    }
}

} // namespace
