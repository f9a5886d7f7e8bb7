/*
 * Tests the first start. FirstStartDialog takes a login and two equal passwords, trims the login
 * and shows the problem text otherwise. The fixture redirects QSettings to a temporary folder and
 * starts TMainForm with its own ini, program folder and per-user folder. The createDatabase
 * callback records each file it is asked about. It either declines or builds the database with
 * CreateFirstStartDatabase for login jana. The tests then check whether the window opened the
 * database, which session state it reached and what settings were copied.
 */
#include "app/FirstStartDialog.h"
#include "app/Main.h"
#include "accounts/Session.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace app;

namespace {

// The dialog starts with login admin. The second case shows that surrounding spaces are trimmed
// from the accepted login, while a login of spaces only is refused.
TEST(FirstStartDialogTest, TakesOnlyALoginAndTwoEqualPasswords) {
    struct Case {
        const char* login;
        const char* password;
        const char* again;
        const char* problem; // empty: accepted
    };
    const Case cases[] = {
        {"admin", "tajné", "tajné", ""},
        {"  jana ", "x", "x", ""},
        {" ", "tajné", "tajné", "Zadejte přihlašovací jméno."},
        {"admin", "", "", "Heslo nesmí být prázdné."},
        {"admin", "tajné", "tajne", "Hesla se neshodují."},
    };
    for (const Case& c : cases) {
        FirstStartDialog dialog(QStringLiteral("/home/u/.local/share/VITRANTDUO/db/OFF.fbd"));
        EXPECT_EQ(dialog.Login()->text(), QStringLiteral("admin"));
        dialog.Login()->setText(QString::fromUtf8(c.login));
        dialog.Password()->setText(QString::fromUtf8(c.password));
        dialog.PasswordAgain()->setText(QString::fromUtf8(c.again));
        dialog.accept();
        EXPECT_EQ(dialog.Problem()->text(), QString::fromUtf8(c.problem)) << c.login;
        // An empty problem string marks a case that must be accepted; *c.problem == 0 tests for
        // it.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, *c.problem == 0) << c.login;
        if (*c.problem == 0) {
            EXPECT_EQ(dialog.User().login, QString::fromUtf8(c.login).trimmed());
            EXPECT_EQ(dialog.User().password, QString::fromUtf8(c.password));
        }
    }
}

// A main window started without a database of its own: the per-user default
// file is missing.
class FirstStartTest : public ::testing::Test {
protected:
    // Both QSettings scopes point at the temporary folder, so the tests neither read nor change
    // the machine's real settings.
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settingsDir.path());
        util::setUserMessages(&messages);
    }
    // The window is destroyed while the recorder is still the installed message sink.
    void TearDown() override {
        form.reset();
        util::setUserMessages(nullptr);
    }
    void writeIni(const QByteArray& text) {
        QFile ini(options.iniPath);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(text);
    }
    // The callback must be set before the window is built, since the window can ask for the
    // database while it is constructed.
    void start() {
        options.createDatabase = [this](const QString& file) {
            asked << file;
            if (!createUser)
                return false;
            CreateFirstStartDatabase(file, options.iniPath, {QStringLiteral("jana"), QStringLiteral("tajné")},
                                     messages);
            return true;
        };
        form = std::make_unique<TMainForm>(options);
    }

    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    util::RecordingUserMessages messages;
    // folder is declared before options, so its paths are valid in these designated initializers.
    StartOptions options{.iniPath = folder.path(QStringLiteral("vitrant.ini")),
                         .programDir = folder.path(QStringLiteral("program/")),
                         .userDataDir = folder.path(QStringLiteral("user/"))};
    bool createUser = true;
    QStringList asked;
    std::unique_ptr<TMainForm> form;
};

// With LocalFB=1 and no database in user/, the window must ask for user/db/OFF.fbd exactly once
// and open it.
TEST_F(FirstStartTest, TheUsersDatabaseIsMadeAndOpened) {
    writeIni("[SETUP]\nLocalFB=1\nRemoteServer=distributor.example\nRemotePort=8000\n");
    start();
    const QString file = folder.path(QStringLiteral("user/db/OFF.fbd"));
    EXPECT_EQ(asked, QStringList{file});
    // On failure the collected messages are printed joined by '|'.
    ASSERT_TRUE(form->IBDB().isOpen()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFile::exists(file));
    // A new account was never updated: the first run begins.
    EXPECT_EQ(form->sessionState(), accounts::SessionState::FirstRun);
    accounts::TLoginUserInfo user;
    EXPECT_TRUE(accounts::LocalLogin(form->IBTrDef(), user, QStringLiteral("jana"),
                                     QStringLiteral("tajné")));
    // The remote server and port from the ini must have been stored in row 1 of USER_REMOTE.
    db::Query& query = form->IBQRTemp();
    query.setSql(QStringLiteral("select REMOTE_SERVER, REMOTE_PORT from USER_REMOTE where ID=1"));
    query.open();
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("distributor.example"));
    EXPECT_EQ(query.value(1).toInt(), 8000);
    query.close();
}

// Declining the callback leaves the database closed with the missing-file message. So does
// LocalFB=0, where the callback is never asked.
TEST_F(FirstStartTest, CancelledOrThroughAServerTheStartEndsAsBefore) {
    createUser = false;
    writeIni("[SETUP]\nLocalFB=1\n");
    start();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(form->IBDB().isOpen());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Database file does not exist.")});

    // A database opened through the server is not made in the user's folder.
    form.reset();
    messages.clear();
    asked.clear();
    createUser = true;
    writeIni("[SETUP]\nLocalFB=0\n");
    start();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(form->IBDB().isOpen());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Database file does not exist.")});
}

} // namespace
