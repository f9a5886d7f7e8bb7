// The user accounts window over a real database: what it shows and that what
// is typed into it reaches the tables the way the accounts core writes it.

#include "accounts/ui/FUsers.h"

#include "accounts/Session.h"
#include "db/Transaction.h"
#include "platform/Secrets.h"
#include "support/AppFixtures.h"
#include "support/QtPrinters.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/QueryModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace {

using accounts::TFUsers;
using testsupport::Scalar;

// Simulates typing by sending one key press and one key release per character to the widget, with
// key code 0 and the character as the event text. This runs the widget's own key handling,
// including any dataset edit mode it starts, as a user's typing would. Text is inserted at the
// cursor, so callers select the field's text first when the typed value must replace it.
void type(QWidget* widget, const QString& text) {
    widget->setFocus();
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &up);
    }
}

// Each test gets a fresh temp folder holding a schema database and a secret key file. The member
// order matters: members initialise in declaration order, so the folder exists before the database
// initialiser creates its file inside it.
class FUsersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // User-facing messages go to the recorder, so tests can assert that none or exactly one
        // was shown. TearDown removes it only after the window is gone.
        util::setUserMessages(&messages);
        // Gives account 1 a known login, server and port, so the values in the remote edits can be
        // compared against them.
        testsupport::Exec(*database,
                          QStringLiteral("update USER_REMOTE set LOGIN = 'vychozi', "
                                         "REMOTE_SERVER = 'srv.example', REMOTE_PORT = 2121 "
                                         "where ID = 1"));
        // The window takes its database from the context, so this has to be set before open()
        // builds it.
        context.database = database.get();
    }
    void TearDown() override {
        // The window is destroyed first, while the message recorder is still installed and the
        // database is still open.
        window.reset();
        util::setUserMessages(nullptr);
    }

    // Builds and shows the window with a vault keyed by a file in the temp folder. processEvents
    // lets events queued by showing it run before the test reads any widget.
    TFUsers& open() {
        window = std::make_unique<TFUsers>(
            context, nullptr, platform::SecretVault(folder.path(QStringLiteral("secret.key"))));
        window->resize(900, 600);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    // Collects the LOGIN value of every row in the grid's model, in row order. The column is found
    // by field name, so the grid's column order does not matter.
    QStringList listedLogins(widgets::DBGrid* grid) {
        QStringList logins;
        widgets::QueryModel* model = grid->queryModel();
        const int column = widgets::columnIndexOf(grid->columns(), QStringLiteral("LOGIN"));
        for (int row = 0; row < model->rowCount(); ++row)
            logins << model->data(model->index(row, column)).toString();
        return logins;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database =
        testsupport::openSchemaDatabase(folder.path(QStringLiteral("users.fdb")));
    util::RecordingUserMessages messages;
    widgets::WindowContext context;
    std::unique_ptr<TFUsers> window;
};

// Opening the window must show the captions, tab names, grid column layout and splitter limits,
// plus the seeded values in the bound edits, without showing any message.
TEST_F(FUsersTest, ShowsTheAccountsAndTheirUsersUnderTheirCaptions) {
    TFUsers& w = open();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Uživatelské účty"));
    EXPECT_EQ(w.ToolBar()->windowTitle(), QString::fromUtf8("Uživatelské účty"));
    EXPECT_EQ(w.findChild<QGroupBox*>(QStringLiteral("GroupBoxRemote"))->title(),
              QString::fromUtf8(" Připojení"));
    EXPECT_EQ(w.findChild<QGroupBox*>(QStringLiteral("GroupBoxLocal"))->title(),
              QString::fromUtf8(" Lokalní uživatelé"));
    QTabWidget* tabs = w.PageControl();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QString::fromUtf8("Nastavení"));
    EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("Info o uživateli"));
    EXPECT_EQ(tabs->tabText(2), QString::fromUtf8("Stav bodového účtu"));

    struct GridCase {
        widgets::DBGrid* grid;
        int idWidth;
        int loginWidth;
    };
    // Both grids must have ID and Login columns with whole-row selection; only the column widths
    // differ between them. Only the remote grid is required to be read-only.
    for (const GridCase& c :
         {GridCase{w.RxDBGridRemote(), 33, 228}, GridCase{w.RxDBGridLocal(), 37, 221}}) {
        SCOPED_TRACE(c.grid->objectName().toStdString());
        ASSERT_EQ(c.grid->columns().size(), 2);
        EXPECT_EQ(c.grid->columns()[0].fieldName, QStringLiteral("ID"));
        EXPECT_EQ(c.grid->columns()[0].width, c.idWidth);
        EXPECT_EQ(c.grid->columns()[1].shownTitle(), QStringLiteral("Login"));
        EXPECT_EQ(c.grid->columns()[1].width, c.loginWidth);
        EXPECT_TRUE(c.grid->rowSelect());
    }
    EXPECT_TRUE(w.RxDBGridRemote()->isReadOnly());

    // Neither part can be made lower than 100 pixels.
    QSplitter* splitter = w.Splitter();
    EXPECT_FALSE(splitter->childrenCollapsible());
    ASSERT_EQ(splitter->count(), 2);
    // The guard on the total height ensures both 100-pixel minimums can be met at once; otherwise
    // the checks below could not hold.
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    ASSERT_GT(total, 300);
    // Giving all the space to one pane, in each direction, must still leave the other pane at
    // least 100 pixels, because collapsing is off and each pane has a minimum height of 100.
    for (const QList<int>& asked : {QList<int>{0, total}, QList<int>{total, 0}}) {
        splitter->setSizes(asked);
        EXPECT_GE(splitter->sizes().value(0), 100);
        EXPECT_GE(splitter->sizes().value(1), 100);
    }
    EXPECT_EQ(splitter->widget(0)->minimumHeight(), 100);
    EXPECT_EQ(splitter->widget(1)->minimumHeight(), 100);

    EXPECT_EQ(w.RemoteEdit(QStringLiteral("LOGIN"))->text(), QStringLiteral("vychozi"));
    EXPECT_EQ(w.RemoteEdit(QStringLiteral("REMOTE_PORT"))->text(), QStringLiteral("2121"));
    // These two account fields are shown but cannot be edited from this window.
    EXPECT_TRUE(w.RemoteEdit(QStringLiteral("NAZEV"))->isReadOnly());
    EXPECT_TRUE(w.RemoteEdit(QStringLiteral("VIP_FREE"))->isReadOnly());
    // SetUp only touches USER_REMOTE, so the local login and the expiry value come from the
    // default local user in the schema database.
    EXPECT_EQ(w.LocalEdit(QStringLiteral("LOGIN"))->text(), QStringLiteral("admin"));
    EXPECT_EQ(w.LocalEdit(QStringLiteral("MIN_EXPIR"))->text(), QStringLiteral("90"));
    EXPECT_EQ(w.CheckBoxNeevidovat()->text(), QStringLiteral("Neevidovat u dodavatele"));
    EXPECT_EQ(w.CheckBoxSifrovani()->text(), QStringLiteral("Šifrované spojení (TLS)"));
    EXPECT_TRUE(w.CheckBoxSifrovani()->isEnabled());
    EXPECT_FALSE(w.CheckBoxSifrovani()->isChecked());
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(FUsersTest, PasswordFieldsShowStarsAndNeverTheStoredValue) {
    // Adds a second account with its own local user. Selecting that account makes the local edits
    // show that user, whose stored password is set.
    const int other = testsupport::AddAccount(*database, QStringLiteral("Ordinace"));
    testsupport::AddLocalUser(*database, other, QStringLiteral("pepa"), QStringLiteral("tajne"),
                              QStringLiteral("Pepa"));
    TFUsers& w = open();
    // locate moves the remote dataset to the new account; processEvents lets the local part follow
    // before its fields are read.
    ASSERT_TRUE(w.data().remoteUsers().locate(QStringLiteral("ID"), other));
    QApplication::processEvents();
    ASSERT_EQ(w.LocalEdit(QStringLiteral("LOGIN"))->text(), QStringLiteral("pepa"));

    for (QLineEdit* edit :
         {w.LocalEdit(QStringLiteral("HESLO")), w.RemoteEdit(QStringLiteral("HESLO"))}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // 42 is the character code of '*', the star that replaces each hidden character.
        EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("lineedit-password-character: 42")));
    }
    // The stored hash is set: the field shows the mask, not the hash.
    EXPECT_EQ(w.LocalEdit(QStringLiteral("HESLO"))->text(), widgets::PasswordMask);
    // Neither the echo mode nor the stylesheet changes what text() returns, so this checks that
    // the field's content itself is the mask and not the stored hash.
    EXPECT_FALSE(platform::isLocalPasswordHash(w.LocalEdit(QStringLiteral("HESLO"))->text()));
}

// Typing a new password for the default local user must put the local dataset into edit mode.
// Posting it through the command must store a hash that LocalLogin accepts.
TEST_F(FUsersTest, PasswordTypedAndPostedThroughTheWindowIsStoredAsAHash) {
    TFUsers& w = open();
    QLineEdit* heslo = w.LocalEdit(QStringLiteral("HESLO"));
    // Selecting all makes the typed text replace the mask instead of being appended to it.
    heslo->selectAll();
    type(heslo, QString::fromUtf8("Nové-heslo"));
    EXPECT_TRUE(w.data().localUsers().isEditing());
    // DataSetPost acts on the focused source, so the local dataset must be the focused one.
    ASSERT_EQ(w.FocusedSource(), &w.data().localUsers());
    w.RunDataSetCommand(QStringLiteral("DataSetPost"));
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(QLatin1Char('\n')).toStdString();

    const QString stored =
        Scalar(*database, QStringLiteral("select HESLO from USER_LOCAL where ID = 1")).toString();
    EXPECT_TRUE(platform::isLocalPasswordHash(stored)) << stored.toStdString();
    // The default user can log in with it now.
    db::Transaction transaction(*database);
    accounts::TLoginUserInfo info;
    EXPECT_TRUE(accounts::LocalLogin(transaction, info, QStringLiteral("admin"),
                                     QString::fromUtf8("Nové-heslo")));
    EXPECT_EQ(info.LuId, 1);
}

// Numbers typed into the fields reach their columns as numbers, and the
// account's password goes in encrypted.
TEST_F(FUsersTest, TypedNumbersAndTheAccountPasswordArePosted) {
    // The remote part is posted first and the local part second. Each DataSetPost acts on
    // whichever part holds focus from the typing just before it.
    TFUsers& w = open();
    QLineEdit* port = w.RemoteEdit(QStringLiteral("REMOTE_PORT"));
    port->selectAll();
    type(port, QStringLiteral("3030"));
    QLineEdit* heslo = w.RemoteEdit(QStringLiteral("HESLO"));
    // Without selectAll the typed text is added to whatever the field holds; only the encryption
    // of the stored value is checked, not its plain text.
    type(heslo, QStringLiteral("ucet-1"));
    w.CheckBoxSifrovani()->click();
    w.RunDataSetCommand(QStringLiteral("DataSetPost"));

    QLineEdit* expir = w.LocalEdit(QStringLiteral("MIN_EXPIR"));
    expir->selectAll();
    type(expir, QStringLiteral("120"));
    QLineEdit* procento = w.LocalEdit(QStringLiteral("PROCENTO"));
    procento->selectAll();
    // Typed with a decimal comma; the stored 12.5 shows that the comma is read as the decimal
    // separator.
    type(procento, QStringLiteral("12,5"));
    w.CheckBoxNeevidovat()->click();
    w.RunDataSetCommand(QStringLiteral("DataSetPost"));
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(Scalar(*database, QStringLiteral("select REMOTE_PORT from USER_REMOTE where ID = 1"))
                  .toInt(),
              3030);
    const QString stored =
        Scalar(*database, QStringLiteral("select HESLO from USER_REMOTE where ID = 1")).toString();
    EXPECT_TRUE(platform::SecretVault::isEncrypted(stored)) << stored.toStdString();
    EXPECT_EQ(Scalar(*database, QStringLiteral("select SIFROVANI from USER_REMOTE where ID = 1"))
                  .toInt(),
              1);
    // After posting, the checkbox still shows the value that was written.
    EXPECT_TRUE(w.CheckBoxSifrovani()->isChecked());
    EXPECT_EQ(
        Scalar(*database, QStringLiteral("select MIN_EXPIR from USER_LOCAL where ID = 1")).toInt(),
        120);
    EXPECT_DOUBLE_EQ(
        Scalar(*database, QStringLiteral("select PROCENTO from USER_LOCAL where ID = 1"))
            .toDouble(),
        12.5);
    EXPECT_EQ(
        Scalar(*database, QStringLiteral("select NEEVIDOVAT from USER_LOCAL where ID = 1")).toInt(),
        1);
}

// Typing into the name field leaves the local dataset in edit mode. Focus then moves to the remote
// grid, so the pending edit is not in the focused part, yet closing must still save it.
TEST_F(FUsersTest, ClosingWhileALocalUserIsEditedSavesTheEdit) {
    TFUsers& w = open();
    QLineEdit* jmeno = w.LocalEdit(QStringLiteral("JMENO"));
    jmeno->selectAll();
    type(jmeno, QString::fromUtf8("Hlavní správce"));
    w.RxDBGridRemote()->setFocus(); // the edit is pending in the other part
    // close() returning true means the window accepted closing after saving the edit.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(
        Scalar(*database, QStringLiteral("select JMENO from USER_LOCAL where ID = 1")).toString(),
        QString::fromUtf8("Hlavní správce"));
}

// Deleting local user 1 from the focused local grid must show exactly one refusal text and leave
// the row in the table.
TEST_F(FUsersTest, DeletingTheDefaultUserShowsTheRefusalAndKeepsIt) {
    TFUsers& w = open();
    w.RxDBGridLocal()->setFocus();
    ASSERT_EQ(w.FocusedSource(), &w.data().localUsers());
    w.RunDataSetCommand(QStringLiteral("DataSetDelete"));
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8("Nelze smazat výchozího uživatele!")});
    EXPECT_EQ(
        Scalar(*database, QStringLiteral("select count(*) from USER_LOCAL where ID = 1")).toInt(),
        1);
}

// The window's transaction ended for good (its datasets closed) while it is
// the active window: the accounts are shown again.
TEST_F(FUsersTest, AccountsComeBackAfterTheTransactionEnds) {
    // The accounts are expected to reload only while the window is active, so the test is skipped
    // where the platform will not activate the window.
    TFUsers& w = open();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    if (!w.isActiveWindow())
        GTEST_SKIP() << "the platform does not activate windows";
    // Committing ends the window's transaction. notifyStateChanged then signals the dataset's
    // state change, and processEvents lets the window react and reopen the accounts.
    w.data().transaction().commit();
    w.data().remoteUsers().notifyStateChanged();
    QApplication::processEvents();
    EXPECT_TRUE(w.data().remoteUsers().isOpen());
    EXPECT_EQ(w.RemoteEdit(QStringLiteral("LOGIN"))->text(), QStringLiteral("vychozi"));
}

TEST_F(FUsersTest, EachAccountShowsOnlyItsOwnLocalUsers) {
    // Adds a second account with two local users. Selecting each account in turn must narrow the
    // local grid to that account's users, listed as lab1 then lab2.
    const int other = testsupport::AddAccount(*database, QStringLiteral("Laboratoř"));
    testsupport::AddLocalUser(*database, other, QStringLiteral("lab1"), QStringLiteral("x"),
                              QStringLiteral("L1"));
    testsupport::AddLocalUser(*database, other, QStringLiteral("lab2"), QStringLiteral("x"),
                              QStringLiteral("L2"));
    TFUsers& w = open();
    ASSERT_TRUE(w.data().remoteUsers().locate(QStringLiteral("ID"), 1));
    QApplication::processEvents();
    EXPECT_EQ(listedLogins(w.RxDBGridLocal()), QStringList{QStringLiteral("admin")});
    ASSERT_TRUE(w.data().remoteUsers().locate(QStringLiteral("ID"), other));
    QApplication::processEvents();
    EXPECT_EQ(listedLogins(w.RxDBGridLocal()),
              (QStringList{QStringLiteral("lab1"), QStringLiteral("lab2")}));
}

} // namespace
