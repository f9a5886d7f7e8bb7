// The filter dialog over a real schema database: conditions composed through
// its controls, saved, loaded, and applied to the invoices and the goods.

#include "filters/ui/FiltrDlg.h"

#include "db/Query.h"
#include "filters/ui/LookUpDlg.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"
#include "util/SqlText.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <tuple>

// Lets gtest print a QString in a failed expectation as quoted UTF-8 text rather than as raw
// bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using filters::TFiltrDlg;
using testsupport::Exec;
using testsupport::Scalar;

namespace {

// Answers the next modal dialog with that object name once it is open; the
// answer ends it.
void whenModal(const QString& objectName, std::function<void(QDialog*)> answer) {
    // The dialog under test opens the modal through a call that blocks in its own event loop, so
    // the answer cannot come from the test's next line. This timer polls every 5 ms from inside
    // that loop instead. It must be set up before the click or action that opens the dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, objectName, answer] {
        // Other modals, including the filter dialog itself shown with open(), are skipped until
        // the one with the awaited name is on top and visible.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != objectName || !dialog->isVisible())
            return;
        // Stopped before answering so that no later tick can run the answer a second time while
        // the dialog is closing.
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}

// Treats the named dialog as a QInputDialog without checking its type, so it only suits text
// prompts such as "StringDlg" and "NewFilterDlg".
void answerText(const QString& objectName, const QString& text) {
    whenModal(objectName, [text](QDialog* dialog) {
        auto* input = static_cast<QInputDialog*>(dialog);
        input->setTextValue(text);
        input->accept();
    });
}

// The date prompt is found by its QCalendarWidget child; the date is selected there before accept
// so the dialog reads it on closing.
void answerDate(const QDate& date) {
    whenModal("DateDlg", [date](QDialog* dialog) {
        dialog->findChild<QCalendarWidget*>()->setSelectedDate(date);
        dialog->accept();
    });
}

// setCurrentIndex does not emit activated, which Qt emits only for a user's pick, so it is emitted
// here to take the same path as a choice made with the mouse. A failed ASSERT returns from this
// helper only, not from the test.
void choose(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

class FiltrDlgTest : public ::testing::Test {
protected:
    // Each test gets a fresh schema database in its own temporary folder, and user messages are
    // recorded instead of shown.
    void SetUp() override {
        database = testsupport::openSchemaDatabase(folder.path("data.fdb"));
        util::setUserMessages(&messages);
    }
    // Any message still recorded fails the test, so a test that expects one must clear it. The
    // dialog is destroyed while messages are still recorded.
    void TearDown() override {
        for (const QString& text : messages.texts())
            ADD_FAILURE() << "told: " << text.toStdString();
        dialog.reset();
        util::setUserMessages(nullptr);
    }

    // The set number chooses which definitions the dialog offers, such as invoices or catalog
    // goods. Loading the default name brings back the user's stored DEFAULT if there is one, as
    // the OK test shows.
    void create(int sada) {
        dialog = std::make_unique<TFiltrDlg>(*database, sada, user);
        dialog->LoadSaved(filters::DefaultFilterName);
    }

    // Shown as a modal dialog without blocking the test.
    void show() {
        // open() makes the dialog modal without a blocking exec(); processing events lets it
        // appear before the test drives it.
        dialog->open();
        QApplication::processEvents();
    }

    // Exactly one definition must carry the name, or the selection would be ambiguous.
    void selectDefinition(const QString& name) {
        const auto items = dialog->DefinitionList()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        dialog->DefinitionList()->setCurrentItem(items.first());
    }

    // Appends a condition for the selected definition through the same action the dialog's own
    // command uses.
    void add(const QString& name) {
        selectDefinition(name);
        dialog->PridejAction()->trigger();
    }

    // Returns null when the date-period menu has no entry with that text.
    QAction* datumDef(const QString& text) {
        for (QAction* action : dialog->DatumDefMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Reads the four visible parts of a row: the field item, the operator combo, the label inside
    // the value cell's widget and the AND/OR combo.
    QStringList row(int r) const {
        QTableWidget* grid = dialog->Grid();
        return {grid->item(r, 0)->text(), dialog->OperatorBox(r)->currentText(),
                grid->cellWidget(r, 2)->findChild<QLabel*>()->text(),
                dialog->AndOrBox(r)->currentText()};
    }

    // The issue date also serves as the due date, nothing is paid, and account 1 owns every
    // invoice so that invoices() sees it.
    void invoice(int id, const QString& doklad, const QDate& issued, double amount, int dobropis) {
        Exec(*database,
             "insert into FAKTURA (ID_FAKTURA, DOKLAD, DATUM_F, DATUM_SPL, SUMA_DPH, SUMA_UHR, "
             "DOBROPIS, USER_REMOTE_ID) values (:id, :doklad, :df, :df, :suma, 0, :dobropis, 1)",
             {{"id", id},
              {"doklad", doklad},
              {"df", QDateTime(issued, QTime(0, 0))},
              {"suma", amount},
              {"dobropis", dobropis}});
    }

    // The rows a list query returns with the filter lines in its "filtr" section.
    QList<int> filtered(QStringList sql, const QStringList& lines) {
        // Walks the lines from last to first, placing each into the section between the
        // filtr_start and filtr_end markers.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            util::SqlSectionInsert(sql, *it, "filtr");
        db::Query query(*database, database->defaultTransaction());
        query.setSql(sql);
        query.open();
        QList<int> ids;
        // first() reports whether a row exists and eof() ends the walk; column 0 holds the id.
        for (bool more = query.first(); more && !query.eof(); more = query.next())
            ids << query.value(0).toInt();
        query.close();
        return ids;
    }

    // Account 1's invoices, with the filter lines placed between the markers and the result sorted
    // by id, so expected lists are ascending.
    QList<int> invoices(const QStringList& lines) {
        return filtered({"select F.ID_FAKTURA from FAKTURA F", "where f.user_remote_id=1",
                         "/*filtr_start*/", "/*filtr_end*/", "order by 1"},
                        lines);
    }

    // Declared first so it is destroyed last: the dialog goes first, then the database, then the
    // folder holding its file.
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    util::RecordingUserMessages messages;
    std::unique_ptr<TFiltrDlg> dialog;
    // The account the invoices belong to and under which filters are saved and read back.
    const int user = 1;
};

TEST_F(FiltrDlgTest, ListsTheSetsDefinitionsAndOffersCommandsByTheirType) {
    create(filters::SadaFaktury);
    EXPECT_EQ(dialog->windowTitle(), "Definice filtru");
    QListWidget* list = dialog->DefinitionList();
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(!list->findItems("Datum vystavení", Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(list->findItems("Název", Qt::MatchExactly).isEmpty()); // a catalog field
    QTableWidget* grid = dialog->Grid();
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Pole");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Operátor");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Hodnota");
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), "->");

    // Only date definitions offer the date-period menu; dates and amounts offer a range ("mezi");
    // text and flag fields offer neither.
    struct Case {
        const char* definition;
        bool mezi;
        bool datum;
    };
    for (const Case& c : {Case{"Datum vystavení", true, true}, Case{"Cena s DPH", true, false},
                          Case{"Doklad", false, false}, Case{"Dobropis", false, false}}) {
        selectDefinition(QString::fromUtf8(c.definition));
        EXPECT_TRUE(dialog->PridejAction()->isEnabled()) << c.definition;
        EXPECT_EQ(dialog->MeziAction()->isEnabled(), c.mezi) << c.definition;
        EXPECT_EQ(dialog->DatumDefMenu()->isEnabled(), c.datum) << c.definition;
    }
}

// Worked example: "fa" at the start drops DB-003 (3); February 1–28 drops 20 Jan (1) and 1 Mar
// (5); no credit notes drops 3 again, which leaves {2, 4}.
TEST_F(FiltrDlgTest, ComposedFilterIsSavedLoadedAndFiltersTheInvoices) {
    invoice(1, "FA-001", QDate(2026, 1, 20), 100, 0);
    invoice(2, "FA-002", QDate(2026, 2, 3), 250, 0);
    invoice(3, "DB-003", QDate(2026, 2, 10), -50, 1);
    invoice(4, "FA-004", QDate(2026, 2, 27), 80, 0);
    invoice(5, "FA-005", QDate(2026, 3, 1), 120, 0);
    create(filters::SadaFaktury);
    show();

    // Doklad starting with "fa", the issue date in February, no credit notes.
    add("Doklad");
    // The operator is chosen first; the value button then opens the text prompt answered just
    // before the click.
    choose(dialog->OperatorBox(0), "Na začátku");
    answerText("StringDlg", "fa");
    dialog->ValueButton(0)->click();

    selectDefinition("Datum vystavení");
    // The range adds two rows for one definition, >= and <=, which take rows 1 and 2; each value
    // button asks for its own date.
    dialog->MeziAction()->trigger();
    answerDate(QDate(2026, 2, 1));
    dialog->ValueButton(1)->click();
    answerDate(QDate(2026, 2, 28));
    dialog->ValueButton(2)->click();

    add("Dobropis");
    choose(dialog->OperatorBox(3), "NE");

    ASSERT_EQ(dialog->Grid()->rowCount(), 4);
    EXPECT_EQ(row(0), QStringList({"Doklad", "Na začátku", "fa", "AND"}));
    EXPECT_EQ(row(1), QStringList({"Datum vystavení", ">=", "01.02.2026", "AND"}));
    EXPECT_EQ(row(2), QStringList({"Datum vystavení", "<=", "28.02.2026", "AND"}));
    EXPECT_EQ(row(3), QStringList({"Dobropis", "NE", "", "AND"}));
    EXPECT_EQ(invoices(dialog->SqlLines()), QList<int>({2, 4}));

    // Saving a new filter asks for its name, and the new name becomes the selected saved filter.
    answerText("NewFilterDlg", "Únor");
    dialog->findChild<QPushButton*>("ButtonUlozNovy")->click();
    EXPECT_EQ(dialog->SavedFilters()->currentText(), "Únor");

    // Clearing leaves a single empty row, which yields no SQL at all.
    dialog->findChild<QPushButton*>("ButtonVymazVse")->click();
    EXPECT_EQ(dialog->Grid()->rowCount(), 1);
    EXPECT_TRUE(dialog->SqlLines().isEmpty());

    // Reloading the selected "Únor" brings back all four rows with their operators and values.
    dialog->findChild<QPushButton*>("ButtonNacti")->click();
    ASSERT_EQ(dialog->Grid()->rowCount(), 4);
    EXPECT_EQ(row(0), QStringList({"Doklad", "Na začátku", "fa", "AND"}));
    EXPECT_EQ(row(2), QStringList({"Datum vystavení", "<=", "28.02.2026", "AND"}));
    EXPECT_EQ(row(3), QStringList({"Dobropis", "NE", "", "AND"}));
    EXPECT_EQ(invoices(dialog->SqlLines()), QList<int>({2, 4}));

    // An OR between the dates' run: either date bound is enough.
    choose(dialog->AndOrBox(1), "OR");
    EXPECT_EQ(invoices(dialog->SqlLines()), QList<int>({1, 2, 4, 5}));

    // OK stores the list as the user's DEFAULT, which the invoices apply.
    dialog->findChild<QPushButton*>("ButtonOK")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(invoices(filters::SavedFilterLines(*database, filters::SadaFaktury, user)),
              QList<int>({1, 2, 4, 5}));
    EXPECT_EQ(invoices(filters::SavedFilterLines(*database, filters::SadaFaktury, user, "Únor")),
              QList<int>({2, 4}));
}

TEST_F(FiltrDlgTest, OkDropsConditionsWithoutValueBeforeSavingTheDefault) {
    create(filters::SadaFaktury);
    show();
    // The range adds two valueless date rows; "Datum úhrady" with the NULL operator needs no
    // value. OK keeps only the NULL row, stores it as DEFAULT and leaves one row in the grid.
    selectDefinition("Datum splatnosti");
    dialog->MeziAction()->trigger();
    add("Datum úhrady");
    choose(dialog->OperatorBox(2), "NULL");
    ASSERT_EQ(dialog->Grid()->rowCount(), 3);

    dialog->findChild<QPushButton*>("ButtonOK")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Grid()->rowCount(), 1);
    EXPECT_EQ(filters::SavedFilterLines(*database, filters::SadaFaktury, user),
              QStringList({"AND (F.DATUM_ZAPL IS NULL)"}));

    // Shown again, it starts from the stored DEFAULT, which it selects.
    create(filters::SadaFaktury);
    show();
    EXPECT_EQ(dialog->SavedFilters()->currentText(), "DEFAULT");
    ASSERT_EQ(dialog->Grid()->rowCount(), 1);
    EXPECT_EQ(row(0), QStringList({"Datum úhrady", "NULL", "", "AND"}));
}

TEST_F(FiltrDlgTest, ClosingOtherwiseSavesNothing) {
    create(filters::SadaFaktury);
    show();
    add("Dobropis");
    // A rejected dialog writes no saved filter, not even the DEFAULT that OK would store.
    dialog->reject();
    EXPECT_EQ(Scalar(*database, "select count(*) from F_SAVES").toInt(), 0);
}

TEST_F(FiltrDlgTest, DatePeriodAddsItsBoundsAsOfToday) {
    create(filters::SadaFaktury);
    // The dialog is never shown here: the menu actions work on the hidden dialog.
    selectDefinition("Datum vystavení");
    QAction* letos = datumDef("Letos");
    ASSERT_NE(letos, nullptr);
    letos->trigger();
    // "Letos" takes its year from today's date, so the expected bounds are built the same way.
    const int year = QDate::currentDate().year();
    ASSERT_EQ(dialog->Grid()->rowCount(), 2);
    EXPECT_EQ(row(0), QStringList({"Datum vystavení", ">=", QString("01.01.%1").arg(year), "AND"}));
    EXPECT_EQ(row(1), QStringList({"Datum vystavení", "<=", QString("31.12.%1").arg(year), "AND"}));
}

TEST_F(FiltrDlgTest, DeleteAndDuplicateActOnTheCurrentRow) {
    create(filters::SadaFaktury);
    add("Dobropis");
    add("Doklad");
    dialog->Grid()->setCurrentCell(0, 0);
    // The copy goes right below row 0; Doklad moves down to row 2.
    dialog->DuplicateAction()->trigger();
    ASSERT_EQ(dialog->Grid()->rowCount(), 3);
    EXPECT_EQ(row(1)[0], "Dobropis");
    dialog->Grid()->setCurrentCell(2, 1);
    // The current cell's column does not matter: row 2 is deleted, which removes Doklad.
    dialog->DeleteAction()->trigger();
    ASSERT_EQ(dialog->Grid()->rowCount(), 2);
    EXPECT_EQ(row(0)[0], "Dobropis");
    EXPECT_EQ(row(1)[0], "Dobropis");
}

// A right click as the window system delivers it, on every cell including the
// drop-downs and the value cell, selects that cell and opens the grid's menu.
TEST_F(FiltrDlgTest, RightClickOnEveryCellOpensTheRowMenu) {
    // The grid's context menu is found as the parent of the delete action.
    create(filters::SadaFaktury);
    add("Dobropis");
    add("Doklad");
    show();
    QTableWidget* grid = dialog->Grid();
    auto* menu = dialog->DeleteAction()->parent() ? qobject_cast<QMenu*>(
                                                        dialog->DeleteAction()->parent())
                                                  : nullptr;
    ASSERT_NE(menu, nullptr);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1, column %2").arg(r).arg(c).toStdString());
            // The other row is made current first, so the assertions can see that the click moved
            // the current cell.
            grid->setCurrentCell(1 - r, 0);
            // The widget the pointer is over: the cell's own control where it has one.
            QWidget* target = grid->cellWidget(r, c);
            if (c == 2)
                target = target->findChild<QLabel*>();
            const QRect cell = grid->visualRect(grid->model()->index(r, c));
            const QPoint inViewport =
                target ? target->mapTo(grid->viewport(), target->rect().center()) : cell.center();
            // Guards against aiming outside the cell, which would test the wrong cell.
            ASSERT_TRUE(cell.contains(inViewport));
            QWindow* window = dialog->windowHandle();
            ASSERT_NE(window, nullptr);
            const QPointF inWindow = grid->viewport()->mapTo(dialog.get(), inViewport);
            // The press goes to the native window so that Qt routes it to the child under the
            // point, as it would a real click.
            QMouseEvent press(QEvent::MouseButtonPress, inWindow, window->mapToGlobal(inWindow),
                              Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(window, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, inWindow,
                                window->mapToGlobal(inWindow), Qt::RightButton, Qt::NoButton,
                                Qt::NoModifier);
            // If the menu popped up on the press it now has the mouse, so the release goes to it;
            // otherwise the window gets it.
            QApplication::sendEvent(menu->isVisible() ? static_cast<QObject*>(menu) : window,
                                    &release);
            QApplication::processEvents();
            EXPECT_TRUE(menu->isVisible());
            EXPECT_EQ(grid->currentRow(), r);
            EXPECT_EQ(grid->currentColumn(), c);
            // Closing the menu before the next cell keeps one click from being answered by the
            // menu the last one opened.
            menu->hide();
            QApplication::processEvents();
        }
    }
    // The menu's commands then act on the clicked row.
    grid->setCurrentCell(0, 3);
    dialog->DuplicateAction()->trigger();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(row(0)[0], "Dobropis");
    EXPECT_EQ(row(1)[0], "Dobropis");
}

// Clearing the conditions leaves one empty row to start from.
TEST_F(FiltrDlgTest, ClearingLeavesOneEmptyRow) {
    create(filters::SadaFaktury);
    EXPECT_EQ(dialog->Grid()->rowCount(), 1);
    add("Dobropis");
    add("Doklad");
    dialog->findChild<QPushButton*>("ButtonVymazVse")->click();
    ASSERT_EQ(dialog->Grid()->rowCount(), 1);
    // The empty row has no widgets and no text in any column.
    for (int c = 0; c < dialog->Grid()->columnCount(); ++c) {
        EXPECT_EQ(dialog->Grid()->cellWidget(0, c), nullptr) << c;
        const QTableWidgetItem* item = dialog->Grid()->item(0, c);
        EXPECT_TRUE(!item || item->text().isEmpty()) << c;
    }
    // Commands on the empty row change nothing; the next condition takes the row.
    dialog->Grid()->setCurrentCell(0, 0);
    // The empty row holds no condition, so neither command changes the grid or adds one.
    dialog->DeleteAction()->trigger();
    dialog->DuplicateAction()->trigger();
    EXPECT_EQ(dialog->Conditions().Count(), 0);
    EXPECT_EQ(dialog->Grid()->rowCount(), 1);
    // The first condition fills the empty row instead of adding a second one.
    add("Dobropis");
    ASSERT_EQ(dialog->Grid()->rowCount(), 1);
    EXPECT_EQ(row(0)[0], "Dobropis");
}

TEST_F(FiltrDlgTest, DefaultCannotBeCancelledOtherFiltersCan) {
    filters::TConditions stored(*database, filters::SadaFaktury);
    // Two saved filters without conditions; the dialog then opens on DEFAULT.
    stored.Save(-1, user, "DEFAULT");
    stored.Save(-1, user, "Jiný");
    create(filters::SadaFaktury);
    show();
    ASSERT_EQ(dialog->SavedFilters()->count(), 2);
    ASSERT_EQ(dialog->SavedFilters()->currentText(), "DEFAULT");

    // Cancelling DEFAULT is refused with a message, which is cleared so that TearDown does not
    // count it.
    dialog->ZrusAction()->trigger();
    EXPECT_EQ(messages.texts(), QStringList({"Nelze zrušit výchozí uložení!"}));
    messages.clear();
    EXPECT_EQ(dialog->SavedFilters()->count(), 2);

    // After another saved filter is cancelled, the selection returns to DEFAULT and one stored
    // filter is left.
    dialog->SavedFilters()->setCurrentIndex(dialog->SavedFilters()->findText("Jiný"));
    dialog->ZrusAction()->trigger();
    EXPECT_EQ(dialog->SavedFilters()->count(), 1);
    EXPECT_EQ(dialog->SavedFilters()->currentText(), "DEFAULT");
    EXPECT_EQ(Scalar(*database, "select count(*) from F_SAVES").toInt(), 1);
}

TEST_F(FiltrDlgTest, NewFilterNameIsCutToFortyCharactersAndTheSameNameIsOverwritten) {
    create(filters::SadaFaktury);
    show();
    add("Dobropis");
    // The phrase is 39 characters, so two copies cut to 50 give a name over the 40 that are
    // stored.
    const QString name = QString("Faktury s dlouhým názvem filtru, který ").repeated(2).left(50);
    answerText("NewFilterDlg", name);
    dialog->findChild<QPushButton*>("ButtonUlozNovy")->click();
    EXPECT_EQ(Scalar(*database, "select NAME from F_SAVES").toString(), name.left(40));

    // Saved under the already stored 40-character name, the filter overwrites it. The valueless
    // price row is dropped, so one filter with one condition is stored and one row is left in the
    // grid.
    add("Cena s DPH"); // no value: not stored
    answerText("NewFilterDlg", name.left(40));
    dialog->findChild<QPushButton*>("ButtonUlozNovy")->click();
    EXPECT_EQ(Scalar(*database, "select count(*) from F_SAVES").toInt(), 1);
    EXPECT_EQ(Scalar(*database, "select count(*) from F_SAVE").toInt(), 1);
    EXPECT_EQ(dialog->Grid()->rowCount(), 1);
}

TEST_F(FiltrDlgTest, ReadableTextGoesToTheClipboard) {
    create(filters::SadaFaktury);
    add("Doklad");
    answerText("StringDlg", "FA");
    dialog->ValueButton(0)->click();
    choose(dialog->AndOrBox(0), "OR");
    add("Dobropis");
    dialog->findChild<QPushButton*>("ButtonSchranka")->click();
    // Rows are written as field, operator and value, with the joining operator on its own indented
    // line; none follows the last row. The flag row ends in a space because it has no value.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Doklad = FA\n  OR\nDobropis ANO ");
}

TEST_F(FiltrDlgTest, LookupValueIsTakenHoweverTheListCloses) {
    Exec(*database, "insert into VYROBCE (KOD_VYR, NAZEV, AKTIVA) values (7, 'Alfa', 1)");
    Exec(*database, "insert into VYROBCE (KOD_VYR, NAZEV, AKTIVA) values (9, 'Beta', 1)");
    for (const auto& [kod, vyr] : {std::pair{1, 7}, std::pair{2, 9}, std::pair{3, 7}})
        Exec(*database,
             "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_CEN, KOD_CSK, KOD_DPH_ACTUAL) "
             "values (:kod, 'x', :vyr, 'A', 'B', 21)",
             {{"kod", kod}, {"vyr", vyr}});
    create(filters::SadaKatalog);
    show();
    add("Výrobce");

    // The lookup dialog has no object name, so the empty name is awaited; its title comes from the
    // definition.
    whenModal("", [](QDialog* dialog) {
        auto* lookup = qobject_cast<filters::TLookUpDlg*>(dialog);
        ASSERT_NE(lookup, nullptr);
        EXPECT_EQ(lookup->windowTitle(), "Výrobce");
        lookup->Preselect(9);
        // Closing with the window's close button still takes the preselected maker 9 "Beta", which
        // only goods 2 has.
        lookup->close(); // the window's close button
    });
    dialog->ValueButton(0)->click();
    EXPECT_EQ(row(0), QStringList({"Výrobce", "=", "Beta", "AND"}));
    EXPECT_EQ(filtered({"select z.KOD_ZBO from ZBOZI z where 1=1", "/*filtr_start*/",
                        "/*filtr_end*/", "order by 1"},
                       dialog->SqlLines()),
              QList<int>({2}));

    // Opened again, the list starts on the condition's value.
    whenModal("", [](QDialog* dialog) {
        auto* lookup = static_cast<filters::TLookUpDlg*>(dialog);
        // Reopened, the list's cursor is already on maker 9. Picking 7 with OK matches goods 1 and
        // 3.
        EXPECT_EQ(lookup->Grid()->dataSource()->query()->value("KOD").toInt(), 9);
        lookup->Preselect(7);
        lookup->OkButton()->click();
    });
    dialog->ValueButton(0)->click();
    EXPECT_EQ(row(0)[2], "Alfa");
    EXPECT_EQ(filtered({"select z.KOD_ZBO from ZBOZI z where 1=1", "/*filtr_start*/",
                        "/*filtr_end*/", "order by 1"},
                       dialog->SqlLines()),
              QList<int>({1, 3}));
}

TEST_F(FiltrDlgTest, ParameterisedDefinitionAsksForItsParameterThenTakesANumber) {
    const int other = testsupport::AddAccount(*database, "Lékárna U Lva");
    Exec(*database, "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_CEN, KOD_CSK, KOD_DPH_ACTUAL) "
                    "select 1, 'a', 1, 'A', 'B', 21 from RDB$DATABASE union all "
                    "select 2, 'b', 1, 'A', 'B', 21 from RDB$DATABASE");
    for (const auto& [kod, account, cena] :
         {std::tuple{1, 1, 50.0}, std::tuple{2, 1, 5.0}, std::tuple{1, other, 5.0}})
        Exec(*database, "insert into CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) values (:k, :u, :c)",
             {{"k", kod}, {"u", account}, {"c", cena}});
    create(filters::SadaKatalog);
    show();

    // Registered before add: adding this definition first asks for an account through the lookup.
    whenModal("", [other](QDialog* dialog) {
        auto* lookup = qobject_cast<filters::TLookUpDlg*>(dialog);
        ASSERT_NE(lookup, nullptr);
        EXPECT_EQ(lookup->windowTitle(), "Nákupní cena");
        lookup->Preselect(other);
        lookup->OkButton()->click();
    });
    add("Nákupní cena");
    ASSERT_EQ(dialog->Grid()->rowCount(), 1);
    // The chosen account's name is added to the field label, and its id goes into the price
    // subquery.
    EXPECT_EQ(row(0)[0], "Nákupní cena (Lékárna U Lva)");
    EXPECT_EQ(
        dialog->Conditions().At(0).Field,
        QString("(select c.CENA from CENIK c where c.KOD_ZBO=z.KOD_ZBO and c.USER_REMOTE_ID=%1)")
            .arg(other));

    choose(dialog->OperatorBox(0), "<=");
    // A numeric value is asked for through the calculator input.
    whenModal("CalculatorDlg", [](QDialog* dialog) {
        static_cast<QInputDialog*>(dialog)->setDoubleValue(10.5);
        dialog->accept();
    });
    dialog->ValueButton(0)->click();
    EXPECT_EQ(row(0)[2], "10.5");
    // For this account only goods 1 has a price, 5.0, which is at most 10.5. Goods 2 has no price
    // for it, and account 1's prices of 50 and 5 do not count, which leaves {1}.
    EXPECT_EQ(filtered({"select z.KOD_ZBO from ZBOZI z where 1=1", "/*filtr_start*/",
                        "/*filtr_end*/", "order by 1"},
                       dialog->SqlLines()),
              QList<int>({1}));
}

} // namespace
