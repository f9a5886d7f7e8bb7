// Editing in the data grid: real widgets on the offscreen platform over a real
// embedded database, keys and clicks sent as the user would.

#include "widgets/DBFinderEdit.h"
#include "widgets/DBGrid.h"

#include "GridTestData.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Lets googletest print a QString in a failed expectation as quoted text; toStdString gives UTF-8,
// so a name such as "Gamma Ž" shows as typed.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace widgets;

namespace {

// Grid columns of the items table.
enum Column { ColId, ColNazev, ColPocet, ColEvidovat, ColHeslo };

// Update, insert and delete statements handed to the data source in SetUp; update and delete find
// the row by :OLD_ID, while the insert takes all five columns, ID included, from the row's values.
const db::UpdateSql ItemSql{
    QStringLiteral("update T_ITEM set NAZEV = :NAZEV, POCET = :POCET, EVIDOVAT = :EVIDOVAT, "
                   "HESLO = :HESLO where ID = :OLD_ID"),
    QStringLiteral("insert into T_ITEM (ID, NAZEV, POCET, EVIDOVAT, HESLO) "
                   "values (:ID, :NAZEV, :POCET, :EVIDOVAT, :HESLO)"),
    QStringLiteral("delete from T_ITEM where ID = :OLD_ID")};

// All GridColumn members but field and width stay at their defaults; SetUp sets readOnly, range,
// tick and password on the copies it gets back.
GridColumn column(const char* field, int width = 80) {
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.width = width;
    return c;
}

// Each instance builds its own database file in a temporary folder, so every test starts from the
// same four rows.
class ItemsData {
public:
    // folder is the first member, so it is built before the initializer asks it for the file path;
    // the members are destroyed in reverse: source, query, transaction, database, folder.
    ItemsData()
        : database(testsupport::createEmptyDatabase(folder.path(QStringLiteral("items.fdb")))) {
        testsupport::Exec(*database,
                          QStringLiteral("create table T_ITEM (ID integer not null primary key, "
                                         "NAZEV varchar(20) not null, POCET integer check "
                                         "(POCET >= 0), EVIDOVAT smallint default 0, HESLO "
                                         "varchar(64))"));
        // Rows get ID 1 to 4 with POCET = ID * 5 (5, 10, 15, 20) and EVIDOVAT = ID % 2 (1, 0, 1,
        // 0); only ID 2 (Beta) holds a HESLO, the others hold null.
        const char* const names[] = {"Alfa", "Beta", "Gama", "Delta"};
        for (int id = 1; id <= 4; ++id) {
            testsupport::Exec(
                *database,
                QStringLiteral("insert into T_ITEM (ID, NAZEV, POCET, EVIDOVAT, "
                               "HESLO) values (:id, :n, :p, :e, :h)"),
                {{"id", id},
                 {"n", QString::fromLatin1(names[id - 1])},
                 {"p", id * 5},
                 {"e", id % 2},
                 {"h", id == 2 ? QVariant(QStringLiteral("tajne-heslo")) : QVariant()}});
        }
        transaction = std::make_unique<db::Transaction>(*database);
        query = std::make_unique<db::Query>(*database, *transaction);
        // The select is kept as separate lines, with "order by ID" last; the sorting test below
        // relies on that last line being the one a sort replaces.
        query->setSql(QStringList{QStringLiteral("select ID, NAZEV, POCET, EVIDOVAT, HESLO"),
                                  QStringLiteral("from T_ITEM"), QStringLiteral("order by ID")});
        source = std::make_unique<db::DataSource>(query.get());
        // The key field is set before anyone opens the source; the fixtures open it only after the
        // grid is attached.
        source->setKeyField(QStringLiteral("ID"));
    }

    // Reads a column of one row straight from the database, not from the grid, so it shows what a
    // post wrote; field is pasted into the SQL text, so only column names may be passed.
    // DeleteKeepsTheNearestRow expects an invalid value once the row is gone.
    QVariant stored(const char* field, int id) const {
        return testsupport::Scalar(
            *database, QStringLiteral("select %1 from T_ITEM where ID = :id").arg(field),
            {{"id", id}});
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Transaction> transaction;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<db::DataSource> source;
};

// Members are destroyed in reverse order of declaration: the grid first, then the data it shows,
// then the message recorder.
class DBGridEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages the widgets show go to the recorder, so tests can read them instead of a dialog
        // opening.
        util::setUserMessages(&messages);
        // The update statements must be set before the source is opened and edited.
        data.source->setUpdateSql(ItemSql);
        GridColumn id = column("ID", 40);
        id.readOnly = true;
        GridColumn pocet = column("POCET");
        pocet.minimum = 1;
        pocet.maximum = 9999;
        GridColumn evidovat = column("EVIDOVAT", 40);
        evidovat.tick = true;
        evidovat.tickEditable = true;
        GridColumn heslo = column("HESLO");
        heslo.password = true;
        // Four of the five columns carry a rule: ID cannot be edited, POCET takes 1 to 9999,
        // EVIDOVAT is an editable tick, HESLO is a password.
        grid.setColumns({id, column("NAZEV", 160), pocet, evidovat, heslo});
        grid.setDataSource(data.source.get());
        grid.resize(560, 250);
        data.source->open();
        grid.show();
        // The grid becomes the active window and gets focus, so later key presses reach it as they
        // would for the user.
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        gridtest::processEvents();
    }
    // The recorder is a member that dies with the fixture, so it is unregistered first.
    void TearDown() override { util::setUserMessages(nullptr); }

    QModelIndex cell(int row, int col) const { return grid.model()->index(row, col); }
    // Reads the display role, which is what the cell shows, such as the star mask for a password.
    QString text(int row, int col) const { return cell(row, col).data().toString(); }

    // Sends press then release straight to the target, without the event queue; typed is the text
    // a QLineEdit inserts.
    void key(QWidget* target, int key, const QString& typed = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QApplication::sendEvent(target, &release);
    }
    // Letters and digits below 128 are sent with their upper-case key code and anything else with
    // code 0, the character riding in the text: "g" goes as key G with text "g", "Ž" and space as
    // key 0.
    void type(QWidget* target, const QString& typed) {
        for (QChar c : typed)
            key(target, c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0,
                QString(c));
    }
    // The editor the grid shows now (null when none).
    QLineEdit* editor() const {
        // Takes the first visible line edit on the viewport; a hidden one left over from an
        // earlier edit does not count.
        for (QLineEdit* edit : grid.viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
    // F2 on a cell, as the user starts editing it.
    QLineEdit* startEditing(int row, int col) {
        grid.setCurrentIndex(cell(row, col));
        // Returns null when the grid refuses to edit, as on a read-only column or grid.
        key(&grid, Qt::Key_F2);
        return editor();
    }
    void click(int row, int col) {
        // The cell centre in viewport coordinates; the events go to the viewport because that is
        // where the item view takes mouse input.
        const QPoint pos = grid.visualRect(cell(row, col)).center();
        QMouseEvent press(QEvent::MouseButtonPress, pos, grid.viewport()->mapToGlobal(pos),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, grid.viewport()->mapToGlobal(pos),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &release);
        gridtest::processEvents();
    }
    // The query's current record, which can differ from what the grid's current cell shows.
    QString currentName() const { return data.query->value(QStringLiteral("NAZEV")).toString(); }

    util::RecordingUserMessages messages;
    ItemsData data;
    DBGrid grid;
};

TEST_F(DBGridEditTest, EnterPostsTheCellCommittedRetainingAndTheGridStaysOnTheRow) {
    QLineEdit* edit = startEditing(2, ColNazev);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(data.source->state(), db::EditState::Edit);
    EXPECT_EQ(edit->text(), QStringLiteral("Gama"));
    // The editor opens with "Gama" selected, so typing replaces all of it rather than appending.
    type(edit, QString::fromUtf8("Gamma Ž"));
    key(edit, Qt::Key_Return);
    gridtest::processEvents();

    EXPECT_EQ(data.source->state(), db::EditState::Browse);
    EXPECT_EQ(data.stored("NAZEV", 3).toString(), QString::fromUtf8("Gamma Ž")); // seen elsewhere
    // Posting does not end the transaction or close the query.
    EXPECT_TRUE(data.transaction->isActive());
    EXPECT_TRUE(data.source->isOpen());
    // The grid stays on the edited row instead of jumping after the post.
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(text(2, ColNazev), QString::fromUtf8("Gamma Ž"));
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(DBGridEditTest, EscapeCancelsTheRow) {
    QLineEdit* edit = startEditing(1, ColNazev);
    ASSERT_NE(edit, nullptr);
    type(edit, QStringLiteral("Nic"));
    key(edit, Qt::Key_Escape);
    gridtest::processEvents();
    EXPECT_EQ(data.source->state(), db::EditState::Browse);
    // Escape puts back both the cell and the source's state; nothing reaches the database.
    EXPECT_EQ(text(1, ColNazev), QStringLiteral("Beta"));
    EXPECT_EQ(data.stored("NAZEV", 2).toString(), QStringLiteral("Beta"));
}

struct CellCase {
    const char* name;
    Column col;
    // Applied only when above 0; otherwise the column keeps what SetUp gave it.
    int maxLength; // the column's own limit of a text (0: none)
    const char* typed;
    const char* stored;  // what the database holds afterwards
    // An empty string means the value is taken; the test checks its first character.
    const char* refusal; // the message when the value is refused ("" when taken)
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the full DBGridEditTest SetUp for each case.
class GridCellTest : public DBGridEditTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(GridCellTest, EditorTakesWhatTheColumnAllows) {
    const CellCase& c = GetParam();
    if (c.maxLength > 0) {
        QList<GridColumn> columns = grid.columns();
        // Setting the whole list again is how the limit reaches the grid.
        columns[c.col].maxLength = c.maxLength;
        grid.setColumns(columns);
    }
    // Row ID 1 is grid row 0; the cases only use NAZEV and POCET, so any other column reads POCET.
    const QVariant before = data.stored(c.col == ColNazev ? "NAZEV" : "POCET", 1);
    QLineEdit* edit = startEditing(0, c.col);
    ASSERT_NE(edit, nullptr);
    type(edit, QString::fromUtf8(c.typed));
    key(edit, Qt::Key_Return);
    gridtest::processEvents();

    const QVariant after = data.stored(c.col == ColNazev ? "NAZEV" : "POCET", 1);
    // A refusal must leave the database as it was, keep the row in Edit and keep the editor open
    // with the typed text; Escape then returns to Browse.
    if (*c.refusal) {
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(after, before);
        EXPECT_EQ(data.source->state(), db::EditState::Edit);
        ASSERT_EQ(editor(), edit); // still open with what the user typed
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        key(edit, Qt::Key_Escape);
        EXPECT_EQ(data.source->state(), db::EditState::Browse);
    } else {
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_EQ(after.toString(), QString::fromUtf8(c.stored));
        EXPECT_EQ(data.source->state(), db::EditState::Browse);
    }
}

// NAZEV is varchar(20), so 26 letters keep the first 20; a column limit of 5 cuts "Příliš" (6) to
// "Příli"; letters typed into POCET are dropped, so "1x2" stores 12; POCET's range 1 to 9999
// refuses 0 and 10000.
INSTANTIATE_TEST_SUITE_P(
    Cells, GridCellTest,
    ::testing::Values(CellCase{"TextLongerThanTheFieldIsCut", ColNazev, 0,
                               "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst", ""},
                      CellCase{"TextLongerThanTheColumnAllowsIsCut", ColNazev, 5, "Příliš", "Příli",
                               ""},
                      CellCase{"WholeNumberInRange", ColPocet, 0, "9999", "9999", ""},
                      CellCase{"LettersDoNotGetIntoANumber", ColPocet, 0, "1x2", "12", ""},
                      CellCase{"NumberBelowTheRangeIsRefused", ColPocet, 0, "0", "",
                               "Hodnota 0 není v rozsahu 1 až 9999."},
                      CellCase{"NumberAboveTheRangeIsRefused", ColPocet, 0, "10000", "",
                               "Hodnota 10000 není v rozsahu 1 až 9999."}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST_F(DBGridEditTest, ReadOnlyColumnsAndGridsOpenNoEditor) {
    // ID is read-only, so F2 opens nothing and the row never enters Edit.
    EXPECT_EQ(startEditing(0, ColId), nullptr);
    EXPECT_EQ(data.source->state(), db::EditState::Browse);
    // A read-only grid blocks even a column that allows editing.
    grid.setReadOnly(true);
    EXPECT_EQ(startEditing(0, ColNazev), nullptr);
    EXPECT_EQ(data.source->state(), db::EditState::Browse);
}

TEST_F(DBGridEditTest, ClickOnATickSwitchesItAndPostsAtOnce) {
    // Grid row 1 is ID 2, whose EVIDOVAT is 0 (2 % 2).
    ASSERT_EQ(data.stored("EVIDOVAT", 2).toInt(), 0);
    click(1, ColEvidovat);
    // The click alone stores the value; no Enter or row change is needed.
    EXPECT_EQ(data.stored("EVIDOVAT", 2).toInt(), 1);
    EXPECT_EQ(cell(1, ColEvidovat).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(data.source->state(), db::EditState::Browse);
    EXPECT_EQ(data.source->currentRow(), 1);

    // The click made the tick cell current, so Space acts on it and switches it back to 0.
    key(&grid, Qt::Key_Space); // the space bar on the current tick
    gridtest::processEvents();
    EXPECT_EQ(data.stored("EVIDOVAT", 2).toInt(), 0);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(DBGridEditTest, PasswordIsShownAsStarsAndNeverPutIntoTheEditor) {
    // Row 1 (ID 2) holds a password; the cell shows only the mask.
    EXPECT_EQ(text(1, ColHeslo), PasswordMask);
    EXPECT_FALSE(text(1, ColHeslo).contains(QStringLiteral("tajne")));
    EXPECT_EQ(QString(text(1, ColHeslo)).remove(QLatin1Char('*')), QString());
    // A null password shows as an empty cell, not as the mask.
    EXPECT_EQ(text(0, ColHeslo), QString()); // none stored
    // Without an edit-role value the stored password has no way into an editor.
    EXPECT_FALSE(cell(1, ColHeslo).data(Qt::EditRole).isValid());

    QLineEdit* edit = startEditing(1, ColHeslo);
    ASSERT_NE(edit, nullptr);
    // The editor starts empty instead of showing the stored value.
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit),
              int('*'));
    // An empty editor on a password column keeps what is stored instead of writing an empty value.
    key(edit, Qt::Key_Return); // nothing typed: the stored password stays
    gridtest::processEvents();
    EXPECT_EQ(data.stored("HESLO", 2).toString(), QStringLiteral("tajne-heslo"));

    edit = startEditing(1, ColHeslo);
    ASSERT_NE(edit, nullptr);
    type(edit, QStringLiteral("nove"));
    key(edit, Qt::Key_Return);
    gridtest::processEvents();
    EXPECT_EQ(data.stored("HESLO", 2).toString(), QStringLiteral("nove"));
    // After a change the cell shows the mask again, not the new text.
    EXPECT_EQ(text(1, ColHeslo), PasswordMask);
}

TEST_F(DBGridEditTest, InsertShowsANewRowWithTheDefaultsAndPostsIt) {
    // The hook fills ID and POCET of each new row; POCET 1 meets the column's minimum.
    data.source->setNewRowDefaults([](db::RowValues& values) {
        values.setValue(QStringLiteral("ID"), 10);
        values.setValue(QStringLiteral("POCET"), 1);
    });
    // With row 1 current, the new row is put before it, so Beta moves to row 2.
    data.source->moveTo(1);
    data.source->insertRow();
    gridtest::processEvents();

    ASSERT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.currentIndex().row(), 1); // before the row that was current
    EXPECT_EQ(text(1, ColId), QStringLiteral("10"));
    EXPECT_EQ(text(1, ColPocet), QStringLiteral("1"));
    // NAZEV has no default, so the new row shows it empty until the user types.
    EXPECT_EQ(text(1, ColNazev), QString());
    EXPECT_EQ(text(2, ColNazev), QStringLiteral("Beta"));

    QLineEdit* edit = startEditing(1, ColNazev);
    ASSERT_NE(edit, nullptr);
    type(edit, QStringLiteral("Epsilon"));
    key(edit, Qt::Key_Return);
    gridtest::processEvents();

    EXPECT_EQ(data.source->state(), db::EditState::Browse);
    EXPECT_EQ(data.stored("NAZEV", 10).toString(), QStringLiteral("Epsilon"));
    EXPECT_EQ(data.stored("POCET", 10).toInt(), 1);
    ASSERT_EQ(grid.model()->rowCount(), 5);
    // After the post the row is shown where "order by ID" puts it: ID 10 after ID 1 to 4, row 4,
    // and the query's current record follows it.
    EXPECT_EQ(grid.currentIndex().row(), 4); // the new row, last by ID
    EXPECT_EQ(currentName(), QStringLiteral("Epsilon"));
}

TEST_F(DBGridEditTest, DeleteKeepsTheNearestRow) {
    data.source->moveTo(1);
    // Deletes row 1, ID 2 (Beta).
    data.source->deleteRow();
    gridtest::processEvents();
    EXPECT_EQ(grid.model()->rowCount(), 3);
    // The row that followed the deleted one, Gama, takes its place at index 1.
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(currentName(), QStringLiteral("Gama"));
    EXPECT_FALSE(data.stored("ID", 2).isValid());
}

TEST_F(DBGridEditTest, FailingPostKeepsWhatTheUserEnteredAndTheEditState) {
    QLineEdit* edit = startEditing(1, ColNazev);
    ASSERT_NE(edit, nullptr);
    // The selected "Beta" is erased, leaving the editor empty.
    key(edit, Qt::Key_Backspace); // the name is required by the table
    key(edit, Qt::Key_Return);
    gridtest::processEvents();

    // One message for the refused post; the row stays in Edit with the empty value stored as null
    // in the source, while the database still holds Beta.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(data.source->state(), db::EditState::Edit);
    EXPECT_TRUE(data.source->fieldValue(QStringLiteral("NAZEV")).isNull());
    EXPECT_EQ(text(1, ColNazev), QString());
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(data.stored("NAZEV", 2).toString(), QStringLiteral("Beta"));

    // Editing again from this kept state posts normally once a name is given.
    edit = startEditing(1, ColNazev);
    ASSERT_NE(edit, nullptr);
    type(edit, QStringLiteral("Bety"));
    key(edit, Qt::Key_Return);
    gridtest::processEvents();
    EXPECT_EQ(data.source->state(), db::EditState::Browse);
    EXPECT_EQ(data.stored("NAZEV", 2).toString(), QStringLiteral("Bety"));
}

TEST_F(DBGridEditTest, LeavingTheRowPostsIt) {
    QLineEdit* edit = startEditing(0, ColNazev);
    ASSERT_NE(edit, nullptr);
    type(edit, QStringLiteral("Alef"));
    // Moving the current index works as a click on another row: the edited row is posted before
    // the move.
    grid.setCurrentIndex(cell(2, ColNazev)); // as a click on another row
    gridtest::processEvents();

    EXPECT_EQ(data.stored("NAZEV", 1).toString(), QStringLiteral("Alef"));
    EXPECT_EQ(data.source->state(), db::EditState::Browse);
    // The source's current row follows the grid to row 2.
    EXPECT_EQ(data.source->currentRow(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST_F(DBGridEditTest, PostCommandWritesTheOpenEditorFirst) {
    QLineEdit* edit = startEditing(0, ColNazev);
    ASSERT_NE(edit, nullptr);
    type(edit, QStringLiteral("Omega"));
    // The typed text is written from the still open editor before the post runs.
    data.source->editor()->post(); // the shared navigation command
    gridtest::processEvents();
    EXPECT_EQ(data.stored("NAZEV", 1).toString(), QStringLiteral("Omega"));

    edit = startEditing(0, ColPocet);
    ASSERT_NE(edit, nullptr);
    type(edit, QStringLiteral("0"));
    // The column's range also applies when posting through the source; row ID 1 keeps its POCET of
    // 5 (1 * 5).
    EXPECT_THROW(data.source->post(), db::DbError); // refused by the column's range
    EXPECT_EQ(data.source->state(), db::EditState::Edit);
    EXPECT_EQ(data.stored("POCET", 1).toInt(), 5);
    EXPECT_TRUE(messages.shown().empty()); // the command's caller shows the error
}

TEST_F(DBGridEditTest, FinderIsDisabledWhileARowIsEdited) {
    // The finder is tied to the same source as the grid.
    TDBFinderEdit finder;
    finder.SetDataSource(data.source.get());
    finder.SetDataField(QStringLiteral("NAZEV"));
    EXPECT_TRUE(finder.isEnabled());
    ASSERT_NE(startEditing(0, ColNazev), nullptr);
    // Disabled as soon as the row enters Edit.
    EXPECT_FALSE(finder.isEnabled());
    key(editor(), Qt::Key_Escape);
    // Enabled again once Escape returns the row to Browse.
    EXPECT_TRUE(finder.isEnabled());
}

// --- Several controls over one query ------------------------------------------

TEST(GridsOfOneQuery, BothGridsHearOfACommitACloseAndAFailedReopen) {
    ItemsData data;
    // A second data source over the same query; both grids end up reading one result set.
    db::DataSource second(data.query.get());
    DBGrid a, b;
    a.setDataSource(data.source.get());
    b.setDataSource(&second);
    a.show();
    b.show();
    data.source->open();
    gridtest::processEvents();
    ASSERT_EQ(a.model()->rowCount(), 4);
    ASSERT_EQ(b.model()->rowCount(), 4);

    data.source->moveTo(2);
    // The current row is the query's, so grid b follows a move made through the other source.
    EXPECT_EQ(b.currentIndex().row(), 2);

    // The commit closes the query, and both grids drop their rows.
    data.transaction->commit();
    EXPECT_EQ(a.model()->rowCount(), 0);
    EXPECT_EQ(b.model()->rowCount(), 0);

    // Opening through the second source fills grid a too.
    second.open();
    EXPECT_EQ(a.model()->rowCount(), 4);
    second.close();
    EXPECT_EQ(a.model()->rowCount(), 0);
    EXPECT_EQ(b.model()->rowCount(), 0);

    data.source->open();
    // The new SQL names an unknown table, so the reopen that follows fails.
    data.query->setSql(QStringLiteral("select ID from NEEXISTUJE"));
    EXPECT_THROW(second.reopen(), db::DbError);
    // A failed reopen leaves both grids empty rather than showing the old rows.
    EXPECT_EQ(a.model()->rowCount(), 0);
    EXPECT_EQ(b.model()->rowCount(), 0);
    // Painting must not read from the closed query.
    a.viewport()->grab(); // paints nothing of the closed query
    b.viewport()->grab();
}

TEST(GridsOfOneQuery, ControlsOutlivingTheirDataSourceShowNothing) {
    // data is declared first, so the grid and finder are destroyed before the database.
    ItemsData data;
    DBGrid grid;
    TDBFinderEdit finder;
    grid.setDataSource(data.source.get());
    finder.SetDataSource(data.source.get());
    finder.SetDataField(QStringLiteral("NAZEV"));
    data.source->open();
    grid.show();
    gridtest::processEvents();
    ASSERT_EQ(grid.model()->rowCount(), 4);

    // The source dies while the grid and finder still point at it.
    data.source.reset();
    // Both controls drop their pointer and show nothing; painting goes on without it.
    EXPECT_EQ(grid.dataSource(), nullptr);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(finder.DataSource(), nullptr);
    EXPECT_EQ(finder.text(), QString());
    grid.viewport()->grab();
}

// --- Sorting and row looks -------------------------------------------------------

TEST(GridSorting, FailedSortKeepsTheOrderByTextAndTheRow) {
    util::RecordingUserMessages messages;
    // Registered by hand; this test has no fixture to do it.
    util::setUserMessages(&messages);
    ItemsData data;
    DBGrid grid;
    grid.setColumns({column("ID"), column("NAZEV"), column("NEEXISTUJE")});
    grid.setDataSource(data.source.get());
    grid.setTitleSorting(true);
    // Every column counts as sortable, so even NEEXISTUJE, which the query lacks, is tried.
    grid.setSortableRule([](const GridColumn&) { return true; });
    data.source->open();
    // Sorting by NAZEV replaces "order by ID" with " ORDER BY NAZEV".
    grid.sortByTitle(1);
    data.source->locate(QStringLiteral("NAZEV"), QStringLiteral("Delta"));
    const QStringList sorted = data.query->sql();

    // The failed sort must put back the earlier SQL, reopen on it and return to Delta.
    grid.sortByTitle(2); // the database knows no such column

    EXPECT_EQ(data.query->sql(), sorted);
    EXPECT_EQ(sorted.last(), QStringLiteral(" ORDER BY NAZEV"));
    EXPECT_EQ(messages.shown().size(), 1u);
    // The grid keeps the field it last sorted by successfully.
    EXPECT_EQ(grid.sortField(), QStringLiteral("NAZEV"));
    ASSERT_TRUE(data.source->isOpen());
    EXPECT_EQ(data.query->value(QStringLiteral("NAZEV")).toString(), QStringLiteral("Delta"));
    EXPECT_EQ(grid.model()->rowCount(), 4);
    util::setUserMessages(nullptr);
}

TEST(GridRowLook, HookThatThrowsLeavesTheRowPlainAndPaintingGoesOn) {
    ItemsData data;
    DBGrid grid;
    grid.setColumns({column("NAZEV")});
    grid.setDataSource(data.source.get());
    const QColor green(0, 200, 0);
    // Column 0 of the query is ID, so the hook throws on ID 2 (grid row 1) and colours every other
    // row green.
    grid.setRowLook([&](const db::Query& q, int row, RowLook& look) {
        if (q.valueAt(row, 0).toInt() == 2)
            throw db::DbError(QStringLiteral("broken hook"));
        look.background = green;
    });
    data.source->open();
    grid.show();
    gridtest::processEvents();

    const QImage image = grid.viewport()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The row whose hook threw gets no background; the row after it, ID 3, is still coloured, so
    // painting went on past the exception.
    EXPECT_FALSE(grid.model()->index(1, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(grid.model()->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color(), green);
}

} // namespace
