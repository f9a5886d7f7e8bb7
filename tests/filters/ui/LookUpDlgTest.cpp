// The lookup dialog over the local users of a real database, as the login
// panel's user list opens it.

#include "filters/ui/LookUpDlg.h"

#include "widgets/DBFinderEdit.h"
#include "db/DbError.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print a QString in a failed expectation as quoted UTF-8 text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace widgets;

namespace {

// The dialog needs the key aliased kod and the text aliased popis, as the refusal test shows;
// ordering by login fixes the row order.
const QString UsersSql = "select ID kod, LOGIN popis from USER_LOCAL order by LOGIN";

// Sends the key to the widget itself, whatever has focus; text carries the typed character.
void press(QWidget* widget, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

class LookUpDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::openSchemaDatabase(folder.path("data.fdb"));
        // The schema brings the user "admin" with ID 1.
        db::Statement insert(*database, database->defaultTransaction());
        insert.setSql("insert into USER_LOCAL (ID, LOGIN, REMOTE_USER_ID) values (:id, :login, 1)");
        const std::pair<int, const char*> users[] = {{2, "petr"}, {3, "Šárka"}, {4, "zdena"}};
        for (const auto& [id, login] : users) {
            insert.setParam("id", id);
            insert.setParam("login", QString::fromUtf8(login));
            insert.execute();
        }
        // Commits the rows while the default transaction stays open for the dialog's queries.
        database->defaultTransaction().commitRetaining();
        dialog = std::make_unique<filters::TLookUpDlg>(*database);
    }

    // Shown as a modal dialog without blocking the test.
    void show() {
        dialog->open();
        // Activating the window lets the focus checks pass without a window manager.
        QApplication::setActiveWindow(dialog.get());
        QApplication::processEvents();
    }

    // Reads the dataset's current row, which the selection and the search both move.
    QString currentLogin() const {
        return dialog->Grid()->dataSource()->query()->value("POPIS").toString();
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<filters::TLookUpDlg> dialog;
};

TEST_F(LookUpDlgTest, ListsTheTextColumnOnlyAndLimitsTheSearchLineToItsSize) {
    dialog->SetQuery(UsersSql, "Vyberte uživatele");

    EXPECT_EQ(dialog->windowTitle(), "Vyberte uživatele");
    EXPECT_EQ(dialog->windowType(), Qt::Tool);
    widgets::DBGrid* grid = dialog->Grid();
    // Only the text column is shown; the key stays hidden.
    ASSERT_EQ(grid->model()->columnCount(), 1);
    EXPECT_EQ(grid->columns().front().fieldName, "POPIS");
    EXPECT_TRUE(grid->rowSelect());
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(dialog->Finder()->DataField(), "POPIS");
    // The search line takes the length of the text column, 50 characters for LOGIN.
    EXPECT_EQ(dialog->Finder()->maxLength(), 50); // LOGIN VARCHAR(50)
    EXPECT_EQ(dialog->OkButton()->text(), "OK");
}

TEST_F(LookUpDlgTest, ShowsCentredOnTheScreenWithTheFocusInTheList) {
    dialog->SetQuery(UsersSql, "Vyberte uživatele");
    show();
    const QPoint screenCentre = dialog->screen()->availableGeometry().center();
    // Two pixels of tolerance for the rounding in centring.
    EXPECT_LE((dialog->frameGeometry().center() - screenCentre).manhattanLength(), 2);
    EXPECT_TRUE(dialog->Grid()->hasFocus());
}

enum class Ending { OkButton, EscapeKey, CloseButton };

struct EndingCase {
    const char* name;
    Ending ending;
    QDialog::DialogCode result;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class LookUpDlgEndingTest : public LookUpDlgTest,
                            public ::testing::WithParamInterface<EndingCase> {};

// All three endings keep the preselected row as the choice; only the dialog's result differs.
TEST_P(LookUpDlgEndingTest, PreselectedRowIsTakenHoweverTheDialogEnds) {
    dialog->SetQuery(UsersSql, "Vyberte uživatele");
    ASSERT_TRUE(dialog->Preselect(4));
    show();
    ASSERT_EQ(currentLogin(), "zdena");
    // The view's selection must follow the dataset's cursor after Preselect.
    EXPECT_EQ(dialog->Grid()->currentIndex().row(), dialog->Grid()->dataSource()->currentRow());

    switch (GetParam().ending) {
    case Ending::OkButton:
        dialog->OkButton()->click();
        break;
    case Ending::EscapeKey:
        press(dialog->Grid(), Qt::Key_Escape);
        break;
    case Ending::CloseButton:
        dialog->close(); // what the window's close button does
        break;
    }

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), GetParam().result);
    EXPECT_EQ(dialog->ChosenKey(), QVariant(4));
    EXPECT_EQ(dialog->ChosenText(), "zdena");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LookUpDlgEndingTest,
    ::testing::Values(EndingCase{"OkButton", Ending::OkButton, QDialog::Accepted},
                      EndingCase{"EscapeKey", Ending::EscapeKey, QDialog::Rejected},
                      EndingCase{"CloseButton", Ending::CloseButton, QDialog::Rejected}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LookUpDlgTest, PreselectOfAMissingKeyStaysOnTheRow) {
    dialog->SetQuery(UsersSql, "Vyberte uživatele");
    const QString first = currentLogin();
    // A key not in the list returns false and leaves the cursor where it was.
    EXPECT_FALSE(dialog->Preselect(99));
    EXPECT_EQ(currentLogin(), first);
}

TEST_F(LookUpDlgTest, TypingInTheListSearchesAndArrowsGoBackToTheList) {
    dialog->SetQuery(UsersSql, "Vyberte uživatele");
    show();

    // Typing in the list moves the typing to the search line. The lowercase "š" still finds
    // "Šárka", so the search ignores case.
    press(dialog->Grid(), 0, "š");
    EXPECT_TRUE(dialog->Finder()->hasFocus());
    EXPECT_EQ(dialog->Finder()->text(), "š");
    EXPECT_EQ(currentLogin(), "Šárka");

    dialog->Finder()->clear();
    press(dialog->Finder(), Qt::Key_P, "p");
    ASSERT_EQ(currentLogin(), "petr");
    // Down in the search line returns to the list one row further and writes that row's text back
    // into the search line.
    press(dialog->Finder(), Qt::Key_Down);
    EXPECT_TRUE(dialog->Grid()->hasFocus());
    const QString below = currentLogin();
    EXPECT_NE(below, "petr");
    EXPECT_EQ(dialog->Finder()->text(), below);

    dialog->OkButton()->click();
    EXPECT_EQ(dialog->ChosenText(), below);
}

// With no rows, the choice is a null key and empty text.
TEST_F(LookUpDlgTest, EmptyListChoosesNothing) {
    dialog->SetQuery("select ID kod, LOGIN popis from USER_LOCAL where ID < 0", "Prázdný");
    show();
    dialog->OkButton()->click();
    EXPECT_TRUE(dialog->ChosenKey().isNull());
    EXPECT_EQ(dialog->ChosenText(), "");
}

TEST_F(LookUpDlgTest, QueryWithoutKeyOrTextFieldIsRefused) {
    // Missing the kod alias or the popis alias makes SetQuery throw.
    EXPECT_THROW(dialog->SetQuery("select ID, LOGIN popis from USER_LOCAL", "x"), db::DbError);
    EXPECT_THROW(dialog->SetQuery("select ID kod, LOGIN from USER_LOCAL", "x"), db::DbError);
}

} // namespace
