// "Faktury" over a schema database: the columns, the row colours, reading
// again on the same invoice, the saved filter on and off, the column setup
// kept over a reopening, the totals line and the CSV export.

#include "views/ui/FFakt.h"

#include "filters/Conditions.h"
#include "reports/RenderedReport.h"
#include "views/InvoiceRows.h"
#include "views/ui/ViewsFixture.h"
#include "widgets/GridColumnSetup.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>

namespace {

using testsupport::Exec;
using views::TFFakt;
using namespace viewstest;

const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);

// Each test starts with a local user for account ruId, whose LuId the saved filter is stored
// under. It also gets the standard invoices of that account, plus invoice 77 of the other account,
// which must never be listed.
class FFaktTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        user.LuId = testsupport::AddLocalUser(*database, ruId, QStringLiteral("novak"),
                                              QStringLiteral("heslo"), QStringLiteral("Novák"));
        AddStandardInvoices(*database, ruId);
        AddInvoice(*database, otherRuId, {77, "FV-9999", 5, -100, 9000.0, 0.0, 0});
    }

    // Keeps the window for the cell, listed and currentId helpers. EXPECT_NE is used because
    // gtest's ASSERT macros can only return from functions that return void.
    TFFakt& open() {
        window = openWindow<TFFakt>("OpenFaktury");
        EXPECT_NE(window, nullptr);
        return *window;
    }

    QVariant cell(int id, const char* field, int role) {
        return cellOf(*window->RxDBGrid1(), QStringLiteral("ID_FAKTURA"), id,
                      QString::fromLatin1(field), role);
    }

    // IDs in the query's order, after fetching every row so the list is not cut at the first
    // fetched batch.
    std::vector<int> listed() {
        db::Query& q = window->data().IBQ_fakt();
        std::vector<int> ids;
        q.fetchAll();
        for (int row = 0; row < q.fetchedCount(); ++row)
            ids.push_back(q.valueAt(row, q.fieldIndexOrThrow(QStringLiteral("ID_FAKTURA"))).toInt());
        return ids;
    }
    int currentId() {
        return window->data().IBQ_fakt().value(QStringLiteral("ID_FAKTURA")).toInt();
    }

    // The user's "DEFAULT" filter of the invoices: credit notes only.
    void saveCreditNoteFilter() {
        // Loads the definitions of the invoice set and adds one condition from the "Dobropis"
        // definition. It then saves the filter under the user's LuId with the default filter name,
        // which is what the Filtr action applies.
        filters::TConditions conditions(*database, filters::SadaFaktury);
        conditions.LoadDefinitions();
        for (const filters::TCondSet& d : conditions.Definitions())
            if (d.name == QLatin1String("Dobropis"))
                conditions.Add(filters::NewCondition(d)); // "ANO"
        ASSERT_EQ(conditions.Count(), 1);
        conditions.Save(-1, user.LuId, filters::DefaultFilterName);
    }

    // Null until open() runs; the helpers use the window opened last.
    TFFakt* window = nullptr;
};

TEST_F(FFaktTest, ListsTheAccountsInvoicesNewestFirstWithTheirColumns) {
    TFFakt& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Faktury"));
    // Newest first; invoice 77 of the other account is absent.
    EXPECT_EQ(listed(), (std::vector<int>{CreditLate, CreditPaid, EightDaysLate, SevenDaysLate,
                                          OpenNotDue, Paid}));
    ExpectColumns(*w.RxDBGrid1(), {{"DOKLAD", "Doklad", 80},
                                   {"DATUM_F", "Datum", 90},
                                   {"DATUM_SPL", "Datum splatnosti", 90},
                                   {"SUMA_DPH", "Cena s DPH", 100},
                                   {"DATUM_ZAPL", "Datum úhrady", 90},
                                   {"SUMA_UHR", "Uhrazeno", 100},
                                   {"SUMA_DLUH", "Neuhrazeno", 100},
                                   {"PSPL", "Po splatnosti", 64}});
    // The grid shows amounts with two decimals and a dot, while the CSV export writes a comma.
    EXPECT_EQ(cell(EightDaysLate, "SUMA_DPH", Qt::DisplayRole).toString(), QStringLiteral("800.00"));
    EXPECT_EQ(cell(EightDaysLate, "DATUM_SPL", Qt::DisplayRole).toString(),
              DaysFromToday(-8).toString(QStringLiteral("dd.MM.yyyy")));
    QStringList tools;
    for (QAction* a : w.ToolBar()->actions())
        tools << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(tools.join(QLatin1Char(' ')).toStdString(),
              "DataSetFirst DataSetPrior DataSetNext DataSetLast CloseOpen - DefiniceFiltru "
              "Filtr - ExportCsv ActionTisk");
    EXPECT_EQ(w.action(QStringLiteral("Filtr"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QStringList menu;
    for (QAction* a : w.RxDBGrid1()->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    // The grid's context menu repeats the two filter actions and adds the column setup.
    EXPECT_EQ(menu.join(QLatin1Char(' ')).toStdString(), "DefiniceFiltru Filtr - ColumnsSet");
}

TEST_F(FFaktTest, PaintsCreditNotesOverdueAndUnpaidInvoicesByEachRuleAndTheirSum) {
    TFFakt& w = open();
    // The paid invoice is selected, so that every other row shows its own colours.
    ASSERT_TRUE(w.data().DS_fakt().locate(QStringLiteral("ID_FAKTURA"), int(Paid)));
    struct Expected {
        int id;
        QColor background, foreground;
        bool bold;
    };
    // PSPL 7 is not red while the eight-day row is. The bold rows are exactly those with a
    // non-zero Neuhrazeno in the CSV test.
    const Expected rows[] = {
        {Paid, QColor(), QColor(), false},
        {OpenNotDue, QColor(), QColor(), true},
        {SevenDaysLate, QColor(), QColor(), true}, // exactly a week: not red
        {EightDaysLate, QColor(), Red, true},
        {CreditPaid, Yellow, QColor(), false},
        {CreditLate, Yellow, Red, true},
    };
    for (const Expected& e : rows)
        for (const char* field : {"DOKLAD", "PSPL"}) {
            EXPECT_EQ(colourOf(cell(e.id, field, Qt::BackgroundRole)), e.background) << e.id;
            EXPECT_EQ(colourOf(cell(e.id, field, Qt::ForegroundRole)), e.foreground) << e.id;
            EXPECT_EQ(boldOf(cell(e.id, field, Qt::FontRole)), e.bold) << e.id;
        }
    // The overdue column holds the days past due, here exactly 7.
    EXPECT_EQ(cell(SevenDaysLate, "PSPL", Qt::DisplayRole).toInt(), 7);

    // A selected credit note leaves the background to the selection and turns its text yellow.
    ASSERT_TRUE(w.data().DS_fakt().locate(QStringLiteral("ID_FAKTURA"), int(CreditPaid)));
    EXPECT_EQ(colourOf(cell(CreditPaid, "DOKLAD", Qt::BackgroundRole)), QColor());
    EXPECT_EQ(colourOf(cell(CreditPaid, "DOKLAD", Qt::ForegroundRole)), Yellow);
}

TEST_F(FFaktTest, ReadingAgainShowsNewInvoicesAndStaysOnTheSameOne) {
    TFFakt& w = open();
    ASSERT_TRUE(w.data().DS_fakt().locate(QStringLiteral("ID_FAKTURA"), int(SevenDaysLate)));
    // Invoice 30 is newer than all the standard ones, so after the reread it is listed first.
    AddInvoice(*database, ruId, {30, "FV-1030", 0, 14, 100.0, 0.0, 0});
    // CloseOpen reads the query again and then returns to the invoice that was current.
    w.action(QStringLiteral("CloseOpen"))->trigger();
    EXPECT_EQ(listed().front(), 30);
    EXPECT_EQ(currentId(), SevenDaysLate);
    // Seven documents now: the six standard ones and invoice 30.
    EXPECT_TRUE(w.StatusLine()->text().startsWith(QStringLiteral("Dokladů: 7 ")))
        << w.StatusLine()->text().toStdString();
}

TEST_F(FFaktTest, TheFilterAppliesTheSavedDefaultAndShowsTheIndicator) {
    saveCreditNoteFilter();
    TFFakt& w = open();
    QAction* filtr = w.action(QStringLiteral("Filtr"));
    EXPECT_FALSE(filtr->isChecked()) << "the window opens with the filter off";
    ASSERT_TRUE(w.data().DS_fakt().locate(QStringLiteral("ID_FAKTURA"), int(CreditPaid)));

    // Applies the saved default. The current credit note stays current because it is among the
    // filtered rows.
    filtr->trigger();
    EXPECT_TRUE(filtr->isChecked());
    EXPECT_EQ(listed(), (std::vector<int>{CreditLate, CreditPaid}));
    EXPECT_EQ(currentId(), CreditPaid);
    // The indicator text is set while the filter is on and cleared when it goes off, as the end of
    // this test checks.
    EXPECT_EQ(filterIndicator, QStringLiteral("Filtr aktivní"));
    EXPECT_TRUE(w.StatusLine()->text().startsWith(QStringLiteral("Dokladů: 2 ")));

    // "Definice filtru" with "OK" applies the changed filter at once.
    Exec(*database, QStringLiteral("delete from F_SAVES"));
    int dialogs = 0;
    // editFilter returning true counts as OK, after which the window applies the filter at once.
    w.editFilter = [&] {
        ++dialogs;
        return true;
    };
    w.action(QStringLiteral("DefiniceFiltru"))->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(listed().size(), 6u);
    EXPECT_TRUE(filtr->isChecked());

    filtr->trigger();
    EXPECT_FALSE(filtr->isChecked());
    EXPECT_EQ(listed().size(), 6u);
    EXPECT_EQ(filterIndicator, QString());
    // Turning the filter off also removes the condition from the query's SQL instead of only
    // hiding rows.
    EXPECT_FALSE(w.data().IBQ_fakt().sqlText().contains(QStringLiteral("DOBROPIS")));
}

TEST_F(FFaktTest, AColumnHiddenInTheSetupStaysHiddenAfterReopening) {
    TFFakt& w = open();
    bool edited = false;
    // trigger() blocks in the modal dialog's event loop, so this zero-delay timer runs inside that
    // loop and finds the dialog as the active modal widget. An ASSERT failing here only leaves the
    // lambda, and edited then reports the failure.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<widgets::Tgridcolumn_setup*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("Datum úhrady"),
                                                              Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.front()->setCheckState(Qt::Unchecked);
        // apply() stores the choice before accept() closes the dialog.
        dialog->apply();
        dialog->accept();
        edited = true;
    });
    w.action(QStringLiteral("ColumnsSet"))->trigger();
    ASSERT_TRUE(edited);
    const int column = widgets::columnIndexOf(w.RxDBGrid1()->columns(), QStringLiteral("DATUM_ZAPL"));
    EXPECT_TRUE(w.RxDBGrid1()->isColumnHidden(column));

    // Closing the windows writes each column's visibility to the settings, as 1 or 0, under the
    // grid's group.
    closeWindows();
    QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
    EXPECT_EQ(settings.value(QStringLiteral("TFFaktRxDBGrid1Visibility/DATUM_ZAPL")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("TFFaktRxDBGrid1Visibility/DOKLAD")).toInt(), 1);

    TFFakt& again = open();
    // This is a new window, so the hidden column comes from the settings and not from the old
    // grid.
    ASSERT_NE(&again, &w);
    const int reopened =
        widgets::columnIndexOf(again.RxDBGrid1()->columns(), QStringLiteral("DATUM_ZAPL"));
    EXPECT_TRUE(again.RxDBGrid1()->isColumnHidden(reopened));
    EXPECT_FALSE(again.RxDBGrid1()->isColumnHidden(
        widgets::columnIndexOf(again.RxDBGrid1()->columns(), QStringLiteral("DOKLAD"))));
}

TEST_F(FFaktTest, TheStatusLineCountsTheListedDocumentsAndAddsUpUnpaidAndOverdue) {
    TFFakt& w = open();
    // Six documents. Unpaid 1 900.00 is 200 + 500 + 700 + 500, the non-zero Neuhrazeno values of
    // the CSV test, written with a space between thousands and the currency after it.
    EXPECT_EQ(w.StatusLine()->text(),
              QStringLiteral("Dokladů: 6    Neuhrazeno: 1 900.00 Kč    Po splatnosti: 700.00 Kč"));
    // The update announced new invoices: the list and the line follow.
    AddInvoice(*database, ruId, {31, "FV-1031", 0, -9, 50.0, 0.0, 0});
    // Once the announcement rereads the list, invoice 31 adds one to the count and 50.00 to both
    // sums.
    emit changes.invoicesChanged();
    EXPECT_EQ(w.StatusLine()->text(),
              QStringLiteral("Dokladů: 7    Neuhrazeno: 1 950.00 Kč    Po splatnosti: 750.00 Kč"));
}

TEST_F(FFaktTest, ExportsTheShownColumnsOfTheListedInvoicesToCsv) {
    TFFakt& w = open();
    widgets::DBGrid& grid = *w.RxDBGrid1();
    QList<widgets::GridColumn> columns = grid.columns();
    // Only two columns stay visible, and the export is expected to write just those.
    for (widgets::GridColumn& c : columns)
        c.visible = c.fieldName == QLatin1String("DOKLAD") ||
                    c.fieldName == QLatin1String("SUMA_DLUH");
    grid.setColumns(columns);
    const QString path = folder.path(QStringLiteral("export.csv"));
    // Answers the file question with the path and the Windows-1250 encoding instead of showing a
    // dialog.
    w.askExportFile = [&] { return std::make_optional(std::make_pair(path, views::CsvEncoding::Windows1250)); };
    w.action(QStringLiteral("ExportCsv"))->trigger();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read as Latin-1: the expected text is ASCII, which both encodings write alike. Lines end in
    // CRLF.
    const QStringList lines =
        QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // A header of column titles, then one line for each listed invoice in list order, with fields
    // separated by semicolons and decimals written with a comma.
    EXPECT_EQ(lines.join(QLatin1Char('|')).toStdString(),
              "Doklad;Neuhrazeno|DB-2002;200,00|DB-2001;0,00|FV-1004;500,00|FV-1003;700,00|"
              "FV-1002;500,00|FV-1001;0,00");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char(' ')).toStdString();
}

TEST_F(FFaktTest, PrintingShowsTheListedInvoicesInAReport) {
    saveCreditNoteFilter();
    TFFakt& w = open();
    w.action(QStringLiteral("Filtr"))->trigger();
    QString printed;
    // Captures the rendered report instead of showing it.
    w.showReport = [&](reports::RenderedReport report) { printed = report.plainText(); };
    w.action(QStringLiteral("ActionTisk"))->trigger();
    // Only the filtered credit notes are printed, with their label; invoice FV-1004 is not.
    EXPECT_TRUE(printed.contains(QStringLiteral("DB-2002 (dobropis)"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("FV-1004")));
    EXPECT_TRUE(messages.texts().isEmpty());
}

} // namespace
