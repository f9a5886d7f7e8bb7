// The finder edit on real widgets over a real database: manufacturers with
// Czech names, a grid over the same data source and a control after the finder.

#include "widgets/DBFinderEdit.h"

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace widgets;

namespace {

// Inserted with codes 10 to 14 in this order, so the list ordered by code runs Alfa, Čestný,
// Dentalia, Ďábel, Zeta.
const char* const Names[] = {"Alfa", "Čestný", "Dentalia", "Ďábel", "Zeta"};

// Sends one key press and release as the keyboard would; returns whether the
// press was accepted by the widget (or a parent).
bool press(QWidget* widget, int key, const QString& text = QString(),
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &up);
    // Only the press's acceptance is returned; the release is sent so the widget sees a whole
    // keystroke.
    return down.isAccepted();
}

void type(QWidget* widget, const QString& text) {
    // ASCII letters and digits get their upper-case code, which matches Qt's key codes; other
    // characters get key 0 and travel in the text only.
    for (QChar c : text)
        press(widget, c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0,
              QString(c));
}

void processEvents() {
    // Several rounds let events posted while handling earlier ones, such as focus changes, also be
    // processed.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class DBFinderEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        util::setUserMessages(&messages);
        database = testsupport::openSchemaDatabase(folder.path("data.fdb"));
        db::Statement insert(*database, database->defaultTransaction());
        insert.setSql("insert into VYROBCE (KOD_VYR, NAZEV) values (:kod, :nazev)");
        // Codes start at 10, so "Alfa" has 10 and "Dentalia" 12.
        int kod = 10;
        for (const char* name : Names) {
            insert.setParam("kod", kod++);
            insert.setParam("nazev", QString::fromUtf8(name));
            insert.execute();
        }
        // The inserts are committed while the transaction stays open for the query that reads
        // them.
        database->defaultTransaction().commitRetaining();
        query = std::make_unique<db::Query>(*database, database->defaultTransaction());
        query->setSql("select KOD_VYR, NAZEV from VYROBCE order by KOD_VYR");
        source = std::make_unique<db::DataSource>(query.get());

        // The finder, grid and button are created in this order, which is also Qt's default tab
        // order, so the grid follows the finder.
        auto* layout = new QVBoxLayout(&window);
        finder = new TDBFinderEdit(&window);
        grid = new widgets::DBGrid(&window);
        next = new QPushButton("Další", &window);
        layout->addWidget(finder);
        layout->addWidget(grid);
        layout->addWidget(next);
        // Finder and grid share one data source, so a move made in either shows in the other.
        finder->SetDataSource(source.get());
        finder->SetDataField("NAZEV");
        grid->setDataSource(source.get());
        source->open();
        window.show();
        // The window is made active so that focus changes take effect.
        QApplication::setActiveWindow(&window);
        finder->setFocus();
        processEvents();
    }

    void TearDown() override { util::setUserMessages(nullptr); }

    QString currentName() const { return query->value("NAZEV").toString(); }
    void moveToName(const char* name) {
        ASSERT_TRUE(source->locate("NAZEV", QString::fromUtf8(name)));
    }

    util::RecordingUserMessages messages;
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<db::DataSource> source;
    // The window is destroyed before the source, query and database declared above it.
    QWidget window;
    TDBFinderEdit* finder = nullptr;
    widgets::DBGrid* grid = nullptr;
    QPushButton* next = nullptr;
};

struct TypingCase {
    const char* name;
    const char* typed;       // one key after the other, from the row "Zeta"
    const char* expectedRow; // where the dataset stands afterwards
    bool found;
};

void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.typed << "\" -> " << c.expectedRow;
}

class FinderTypingTest : public DBFinderEditTest,
                         public ::testing::WithParamInterface<TypingCase> {};

// Each case starts on the last row, so a search that finds nothing leaves the dataset visibly on
// "Zeta".
TEST_P(FinderTypingTest, LocatesThePrefixIgnoringCaseAndKeepsTheTypedText) {
    moveToName("Zeta");
    QString lastSignal;
    // lastSignal keeps whichever of the two signals fired last.
    QObject::connect(finder, &TDBFinderEdit::OnFound, [&] { lastSignal = "OnFound"; });
    QObject::connect(finder, &TDBFinderEdit::OnNotFound, [&] { lastSignal = "OnNotFound"; });
    finder->clear();

    const QString typed = QString::fromUtf8(GetParam().typed);
    type(finder, typed);

    EXPECT_EQ(currentName(), QString::fromUtf8(GetParam().expectedRow));
    // The typed text stays as typed even when a row is found; it is not replaced by the field's
    // value.
    EXPECT_EQ(finder->text(), typed);
    EXPECT_EQ(finder->Found(), GetParam().found);
    EXPECT_EQ(lastSignal, GetParam().found ? "OnFound" : "OnNotFound");
    // Neither finding nor failing to find shows a message.
    EXPECT_TRUE(messages.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FinderTypingTest,
    ::testing::Values(TypingCase{"LowerCaseCzechPrefix", "čes", "Čestný", true},
                      TypingCase{"UpperCaseWholeName", "ČESTNÝ", "Čestný", true},
                      TypingCase{"CaronNotConfusedWithPlainLetter", "ďá", "Ďábel", true},
                      TypingCase{"PlainPrefix", "de", "Dentalia", true},
                      // Not found: the row stays where the shorter text found it.
                      TypingCase{"NothingMatches", "q", "Zeta", false},
                      TypingCase{"LongerTextMatchesNothing", "dx", "Dentalia", false},
                      TypingCase{"DiffersInTheLastLetter", "Čestná", "Čestný", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DBFinderEditTest, EmptyTextAfterBackspaceDoesNotMoveTheDataset) {
    finder->clear();
    type(finder, "d");
    ASSERT_EQ(currentName(), "Dentalia");

    // Backspace empties the single-letter text.
    press(finder, Qt::Key_Backspace);

    EXPECT_EQ(finder->text(), "");
    EXPECT_EQ(currentName(), "Dentalia");
    EXPECT_FALSE(finder->Found());
}

TEST_F(DBFinderEditTest, MovingTheDataSourceElsewhereShowsTheNewRow) {
    int elsewhere = 0;
    QObject::connect(finder, &TDBFinderEdit::OnFoundElsewhere, [&] { ++elsewhere; });
    finder->clear();
    type(finder, "ďá");
    ASSERT_EQ(finder->text(), "ďá");
    // Moves made by the finder's own search do not count as moves elsewhere.
    EXPECT_EQ(elsewhere, 0);

    grid->setFocus();
    press(grid, Qt::Key_Down);
    // The grid's Down key moves from Ďábel to Zeta, and the finder shows the new row's field.
    EXPECT_EQ(finder->text(), "Zeta");

    source->first();
    EXPECT_EQ(finder->text(), "Alfa");
    // Both the grid's move and first() count as moves elsewhere.
    EXPECT_EQ(elsewhere, 2);
}

TEST_F(DBFinderEditTest, MovesMadeWhileAnnouncingTheFoundRowKeepTheTypedText) {
    // A window centring the found row in its grid moves forward and back.
    QObject::connect(finder, &TDBFinderEdit::OnFound, [&] {
        source->next();
        source->prior();
    });
    finder->clear();
    type(finder, "den");

    EXPECT_EQ(currentName(), "Dentalia");
    EXPECT_EQ(finder->text(), "den");
    // The cursor stays at the end of the typed text.
    EXPECT_EQ(finder->cursorPosition(), 3);
}

TEST_F(DBFinderEditTest, ShowsTheFieldOfTheCurrentRowAndFollowsAChangeOfField) {
    source->close();
    EXPECT_EQ(finder->text(), "");
    // A closed source empties and disables the finder.
    EXPECT_FALSE(finder->isEnabled());

    source->open();
    EXPECT_EQ(finder->text(), "Alfa");
    EXPECT_TRUE(finder->isEnabled());

    finder->SetDataField("KOD_VYR");
    // A change of field shows the new field of the current row at once.
    EXPECT_EQ(finder->text(), "10");
}

TEST_F(DBFinderEditTest, NumericFieldSwallowsCharactersItCannotHold) {
    finder->SetDataField("KOD_VYR");
    finder->clear();
    type(finder, "1a2");
    // The letter is dropped, and the text "12" locates the row with code 12.
    EXPECT_EQ(finder->text(), "12");
    EXPECT_EQ(query->value("KOD_VYR"), QVariant(12));
}

TEST_F(DBFinderEditTest, EnterIsSwallowedAndSelectsTheText) {
    QDialog dialog(&window);
    auto* layout = new QVBoxLayout(&dialog);
    auto* dialogFinder = new TDBFinderEdit(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    layout->addWidget(dialogFinder);
    layout->addWidget(ok);
    // The default button would accept the dialog on Return if the finder let the key through.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialogFinder->SetDataSource(source.get());
    dialogFinder->SetDataField("NAZEV");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialogFinder->setFocus();
    dialogFinder->clear();
    type(dialogFinder, "ze");

    // The finder accepts the Return key itself.
    EXPECT_TRUE(press(dialogFinder, Qt::Key_Return));

    EXPECT_TRUE(dialog.isVisible()); // the default button did not fire
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialogFinder->selectedText(), "ze");
    EXPECT_TRUE(dialogFinder->hasFocus());
}

TEST_F(DBFinderEditTest, EnterAsTabMovesToTheNextControl) {
    // The finder's text is not cleared first; only where the focus goes is checked.
    finder->SetEnterAsTab(true);
    type(finder, "ze");
    press(finder, Qt::Key_Enter);
    processEvents();
    EXPECT_FALSE(finder->hasFocus());
    // The grid is the next control in the tab order.
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(DBFinderEditTest, EscapeClearsTextAndFoundStateThenPassesOn) {
    finder->clear();
    type(finder, "ze");
    ASSERT_TRUE(finder->Found());

    EXPECT_TRUE(press(finder, Qt::Key_Escape));
    EXPECT_EQ(finder->text(), "");
    EXPECT_FALSE(finder->Found());
    // Clearing leaves the dataset on the found row.
    EXPECT_EQ(currentName(), "Zeta");

    // Nothing left to clear: the key goes on to the window (a dialog closes).
    EXPECT_FALSE(press(finder, Qt::Key_Escape));
}

TEST_F(DBFinderEditTest, ClickSelectsTheWholeText) {
    const QPointF inside(finder->width() / 2.0, finder->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, inside, finder->mapToGlobal(inside), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(finder, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, inside, finder->mapToGlobal(inside), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(finder, &up);
    // The initial text is the first row's name, and a click selects all of it.
    EXPECT_EQ(finder->selectedText(), "Alfa");
}

TEST_F(DBFinderEditTest, LeavingAfterASuccessfulSearchShowsTheFieldText) {
    finder->clear();
    type(finder, "čes");
    next->setFocus(Qt::TabFocusReason);
    processEvents();
    // After the focus leaves, the text becomes the whole field value of the found row.
    EXPECT_EQ(finder->text(), "Čestný");
}

struct LeavingCase {
    const char* name;
    bool mustFind;
    const char* typed;
    bool focusStays;
};

void PrintTo(const LeavingCase& c, std::ostream* os) {
    *os << c.name;
}

class FinderLeavingTest : public DBFinderEditTest,
                          public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(FinderLeavingTest, MustFindKeepsTheFocusUntilASearchSucceeds) {
    finder->SetMustFind(GetParam().mustFind);
    finder->clear();
    type(finder, QString::fromUtf8(GetParam().typed));

    // Moving the focus to the button as Tab would is what tests whether the finder lets it go.
    next->setFocus(Qt::TabFocusReason);
    processEvents();

    EXPECT_EQ(finder->hasFocus(), GetParam().focusStays);
    EXPECT_EQ(next->hasFocus(), !GetParam().focusStays);
}

INSTANTIATE_TEST_SUITE_P(Cases, FinderLeavingTest,
                         ::testing::Values(LeavingCase{"MustFindNotFound", true, "qq", true},
                                           LeavingCase{"MustFindFound", true, "al", false},
                                           LeavingCase{"FreeNotFound", false, "qq", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DBFinderEditTest, WithoutIncrementalSearchItSearchesOnLeaving) {
    finder->SetIncrementalSearch(false);
    finder->clear();
    type(finder, "zet");
    // Without incremental search typing does not move the dataset from the first row.
    EXPECT_EQ(currentName(), "Alfa");

    next->setFocus(Qt::TabFocusReason);
    processEvents();

    // Leaving runs the search, and the finder shows the found row's name.
    EXPECT_EQ(currentName(), "Zeta");
    EXPECT_EQ(finder->text(), "Zeta");
}

struct ErrorCase {
    const char* name;
    bool open;
    const char* field;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class FinderErrorTest : public DBFinderEditTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FinderErrorTest, SearchingWithoutDatasetOrFieldIsAnError) {
    if (!GetParam().open)
        source->close();
    finder->SetDataField(GetParam().field);
    finder->setText("a");
    // Any std::exception is caught and its message compared; no exception at all fails the test.
    try {
        finder->DoLocate();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinderErrorTest,
    ::testing::Values(ErrorCase{"ClosedDataset", false, "NAZEV",
                                "TDBFinderEdit.DoLocate: table must be active"},
                      ErrorCase{"NoField", true, "", "No datafield selected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DBFinderEditTest, ListAndFinderHandTheKeyboardToEachOther) {
    // Pairs the finder and the grid for keyboard handover.
    new FinderListKeys(finder, grid);
    grid->setFocus();

    // A letter typed in the grid goes to the finder with its text and searches.
    press(grid, Qt::Key_D, "d");
    EXPECT_TRUE(finder->hasFocus());
    EXPECT_EQ(finder->text(), "d");
    EXPECT_EQ(currentName(), "Dentalia");

    press(finder, Qt::Key_Down);
    EXPECT_TRUE(grid->hasFocus());
    // Down in the finder moves the focus to the grid and the dataset one row on, from Dentalia to
    // Ďábel.
    EXPECT_EQ(currentName(), "Ďábel");
    EXPECT_EQ(finder->text(), "Ďábel");

    // With a shift key the finder keeps the key.
    finder->setFocus();
    press(finder, Qt::Key_Up, QString(), Qt::ShiftModifier);
    EXPECT_TRUE(finder->hasFocus());
    EXPECT_EQ(currentName(), "Ďábel");
}

} // namespace
