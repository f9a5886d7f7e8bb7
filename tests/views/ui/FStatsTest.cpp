// "Statistiky" over a schema database: opening on the current year, the
// period controls, the totals bars, the manufacturer choice, the title sort
// markers, copying with its messages and the remembered pages.

#include "views/ui/FStats.h"

#include "reports/PictureReport.h"
#include "reports/ReportError.h"
#include "views/ui/FEvidPol.h"
#include "views/ui/StatsCharts.h"
#include "views/ui/ViewsFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QImage>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

namespace {

using testsupport::Exec;
using views::StatQuery;
using views::TFStats;

// The fixture stocks one goods kind, manufacturers 1 "Alfa Dent" and 2 "Beta Med", goods 11
// (manufacturer 1) and 12 (manufacturer 2), and statistics for last December, this January and
// this February, so a period of the current year lists two months and a period from last December
// lists three.
class FStatsTest : public viewstest::ViewsFixture {
protected:
    void SetUp() override {
        // The base SetUp must run first: it opens the database and sets ruId, which every insert
        // below uses.
        ViewsFixture::SetUp();
        db::Database& d = *database;
        // The goods below all refer to DRUH_ID 1, so this row has to exist before them.
        Exec(d, QStringLiteral("insert into CIS_DRUH (ID) values (1)"));
        Exec(d, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (1, 'Alfa Dent')"));
        Exec(d, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (2, 'Beta Med')"));
        // Alginát belongs to Alfa Dent and Bonding to Beta Med; the manufacturer tests rely on
        // this split.
        for (auto [kod, vyr, nazev] : {std::tuple{11, 1, "Alginát"}, std::tuple{12, 2, "Bonding"}})
            Exec(d,
                 QStringLiteral(
                     "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, DRUH_ID, KOD_CEN, KOD_CSK, "
                     "BALENI1, AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO) "
                     "values (:kod, :nazev, :vyr, 1, 'A', 'X', 1, 1, 1, 5, 10, 21, 21, 0)"),
                 {{"kod", kod}, {"nazev", QString::fromUtf8(nazev)}, {"vyr", vyr}});
        // This year's January and February, last year's December.
        const int year = QDate::currentDate().year();
        // m numbers the months 1, 2, 3 in time order, so the counts are 1, 2, 3 and the sums m *
        // 1000.5 are 1000.5, 2001.0 and 3001.5.
        int m = 0;
        for (auto [rok, mesic] : {std::pair{year - 1, 12}, std::pair{year, 1}, std::pair{year, 2}}) {
            ++m;
            Exec(d,
                 QStringLiteral("insert into STAT_OBRAT (USER_REMOTE_ID, ROK, MESIC, POC_DODAVEK, "
                                "POC_FAK, SUMA, SUMA_DPH, SUMA_DPH_EL, SUMA_ZAKL) values (:ur, "
                                ":rok, :mesic, :m, :m, :suma, :suma, :suma, :suma)"),
                 {{"ur", ruId}, {"rok", rok}, {"mesic", mesic}, {"m", m}, {"suma", m * 1000.5}});
            Exec(d,
                 QStringLiteral("insert into STAT_SORTIMENT (USER_REMOTE_ID, ROK, MESIC, CELK_POL, "
                                "CELK_ZBO) values (:ur, :rok, :mesic, :m, :m)"),
                 {{"ur", ruId}, {"rok", rok}, {"mesic", mesic}, {"m", m}});
            // Only this January (m == 2) sells goods 12; last December and this February sell
            // goods 11.
            Exec(d,
                 QStringLiteral("insert into STAT_SORT_ZBO (USER_REMOTE_ID, ROK, MESIC, KOD_ZBO, "
                                "POC_KS, POCET_AJ, CENA_DPH) values (:ur, :rok, :mesic, :kod, 1, "
                                "1, 100)"),
                 {{"ur", ruId}, {"rok", rok}, {"mesic", mesic}, {"kod", m == 2 ? 12 : 11}});
        }
    }

    // The texts of the total labels in their order, for comparing a whole totals bar in one
    // string.
    QStringList totals(const QList<QLabel*>& cells) {
        QStringList texts;
        for (QLabel* cell : cells)
            texts << cell->text();
        return texts;
    }
    // All rows are fetched before counting, so the result is the full number of rows in the
    // window's list for the current filter.
    int rows(TFStats& w, StatQuery list) {
        db::Query& q = w.data().query(list);
        q.fetchAll();
        return q.fetchedCount();
    }
};

TEST_F(FStatsTest, OpensOnTheCurrentYearAndFollowsThePeriodControls) {
    TFStats* w = openWindow<TFStats>("OpenStats");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Statistiky"));
    EXPECT_TRUE(w->Obdobi()->isChecked());
    EXPECT_EQ(w->MonthFrom()->currentText(), QStringLiteral("Leden"));
    EXPECT_EQ(w->MonthTo()->currentText(), QStringLiteral("Prosinec"));
    EXPECT_EQ(w->YearFrom()->value(), QDate::currentDate().year());
    EXPECT_EQ(w->YearFrom()->minimum(), 2000);
    EXPECT_EQ(w->YearTo()->maximum(), 2999);
    // The window opens on January to December of this year, which holds only this January and
    // February.
    EXPECT_EQ(rows(*w, StatQuery::Obrat), 2);
    // Deliveries and invoices are 2 + 3 = 5, and each sum is 2001.0 + 3001.5 = 5002.5, shown with
    // a space between thousands and the currency.
    EXPECT_EQ(totals(w->ObratTotals()).join(QLatin1Char('|')).toStdString(),
              "Suma celkem:|5|5|5 002.50 Kč|5 002.50 Kč|5 002.50 Kč|5 002.50 Kč");
    EXPECT_EQ(totals(w->SortTotals()).join(QLatin1Char('|')).toStdString(), "Celkem:|5|5");
    // The row with month number 2 shows the month's Czech name in its MES_T column.
    EXPECT_EQ(cellOf(*w->grid(StatQuery::Obrat), QStringLiteral("MESIC"), 2,
                     QStringLiteral("MES_T"), Qt::DisplayRole)
                  .toString(),
              QStringLiteral("Únor"));

    // Back to last December: across the new year.
    w->YearFrom()->setValue(QDate::currentDate().year() - 1);
    // Index 11 is the twelfth month, so the period now runs from last December to this December.
    w->MonthFrom()->setCurrentIndex(11);
    EXPECT_EQ(rows(*w, StatQuery::Obrat), 3);
    // With last December included the sortiment totals are 1 + 2 + 3 = 6.
    EXPECT_EQ(totals(w->SortTotals()).join(QLatin1Char('|')).toStdString(), "Celkem:|6|6");

    // A start after the end: nothing.
    w->YearFrom()->setValue(QDate::currentDate().year() + 1);
    // With the start a year after the end no row qualifies, and the totals are left empty rather
    // than showing zero.
    EXPECT_EQ(rows(*w, StatQuery::Obrat), 0);
    EXPECT_EQ(totals(w->SortTotals()).join(QLatin1Char('|')).toStdString(), "Celkem:||");

    // No period: everything, and the controls are off.
    w->Obdobi()->setChecked(false);
    EXPECT_FALSE(w->MonthFrom()->isEnabled());
    EXPECT_FALSE(w->YearTo()->isEnabled());
    // Without a period every month of the account is listed, here all three.
    EXPECT_EQ(rows(*w, StatQuery::Obrat), 3);
}

TEST_F(FStatsTest, TheManufacturerChoiceNarrowsTheGoodsAndSurvivesThePeriod) {
    TFStats* w = openWindow<TFStats>("OpenStats");
    ASSERT_NE(w, nullptr);
    // With the period off, every month counts, so the goods list depends only on the manufacturer.
    w->Obdobi()->setChecked(false);
    QComboBox* vyrobce = w->Vyrobce();
    // One entry for all manufacturers plus the two from SetUp.
    ASSERT_EQ(vyrobce->count(), 3);
    EXPECT_EQ(vyrobce->itemText(0), QStringLiteral("<<Vše>>"));
    EXPECT_EQ(vyrobce->itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    vyrobce->setCurrentIndex(vyrobce->findText(QStringLiteral("Beta Med")));
    // The handler is called directly after setting the index, as the window would react to the
    // user's choice.
    w->ManufacturerChosen();
    // Beta Med has only goods 12, so one goods row remains.
    EXPECT_EQ(rows(*w, StatQuery::SortZbo), 1);
    w->Obdobi()->setChecked(true);
    EXPECT_EQ(vyrobce->currentText(), QStringLiteral("Beta Med"));
    // Turning the period on keeps the choice, and this January still holds goods 12.
    EXPECT_EQ(rows(*w, StatQuery::SortZbo), 1);
    vyrobce->setCurrentIndex(0);
    w->ManufacturerChosen();
    // Back to all manufacturers: this January and February sell goods 12 and 11, two rows, one per
    // goods rather than one per month.
    EXPECT_EQ(rows(*w, StatQuery::SortZbo), 2);
}

TEST_F(FStatsTest, TitleClicksMoveTheSortMarker) {
    TFStats* w = openWindow<TFStats>("OpenStats");
    ASSERT_NE(w, nullptr);
    widgets::DBGrid* grid = w->grid(StatQuery::Obrat);
    emit grid->horizontalHeader()->sectionClicked(0);
    // The first section sorts by the month name column, ascending on the first click.
    EXPECT_EQ(grid->sortField(), QStringLiteral("MES_T"));
    EXPECT_FALSE(grid->sortDescending());
    // After sorting, the current row is the one for month 1.
    EXPECT_EQ(w->data().query(StatQuery::Obrat).value(QStringLiteral("MESIC")).toInt(), 1);
    emit grid->horizontalHeader()->sectionClicked(0);
    EXPECT_TRUE(grid->sortDescending());
    // The second click turns the order round; the ordering appears once in the SQL, so it is
    // replaced, not added.
    EXPECT_EQ(w->data().query(StatQuery::Obrat).sqlText().count(QStringLiteral("1 DESC")), 1);
}

TEST_F(FStatsTest, CopyNeedsAFocusedListAndSaysWhatItDid) {
    TFStats* w = openWindow<TFStats>("OpenStats");
    ASSERT_NE(w, nullptr);
    QAction* copy = w->action(QStringLiteral("ActionClipboard"));
    w->YearFrom()->setFocus();
    QApplication::processEvents();
    // A spin box has the focus, so copying has no list to take and the action is off.
    EXPECT_FALSE(copy->isEnabled());
    // Called directly anyway, the copy only shows a message asking for a table.
    w->CopyToClipboard();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
                                    "Vyberte požadovanou tabulku umístěním kurzoru na něj a poté "
                                    "akci zopakujte.")});
    // Messages and clipboard are cleared so the checks below see only what the real copy does.
    messages.clear();
    QApplication::clipboard()->clear();
    w->grid(StatQuery::Obrat)->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Data byla zkopírována do schránky sytému.")});
    const QString copied = QApplication::clipboard()->text();
    // The copy starts with the column titles, tab separated.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Rok\tPoč.dodávek"))) << copied.toStdString();
    // This January's sum 2001.0 appears formatted with a space between thousands.
    EXPECT_TRUE(copied.contains(QStringLiteral("2 001.00"))) << copied.toStdString();
}

TEST_F(FStatsTest, ThePagesShownLastAreShownAgain) {
    TFStats* w = openWindow<TFStats>("OpenStats");
    ASSERT_NE(w, nullptr);
    w->PageControl()->setCurrentIndex(1);
    w->SortimentPages()->setCurrentIndex(2);
    // Closing saves the shown pages, and the next window of the same command opens on them.
    closeWindows();
    TFStats* again = openWindow<TFStats>("OpenStats");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->PageControl()->currentIndex(), 1);
    EXPECT_EQ(again->SortimentPages()->currentIndex(), 2);
}

// The values of a bar set, one per category.
std::vector<double> valuesOf(QBarSet* set) {
    // A null set gives an empty vector, so a missing bar set fails the comparison instead of
    // crashing.
    std::vector<double> values;
    for (int i = 0; set && i < set->count(); ++i)
        values.push_back(set->at(i));
    return values;
}

TEST_F(FStatsTest, TheTurnoverChartHoldsTheListedMonthsAndTheYearBefore) {
    // Last January too, so that this January has a month a year before.
    const int year = QDate::currentDate().year();
    // Only SUMA_DPH is given; the chart's bars come from that column.
    Exec(*database,
         QStringLiteral("insert into STAT_OBRAT (USER_REMOTE_ID, ROK, MESIC, SUMA_DPH) "
                        "values (:ur, :rok, 1, 777)"),
         {{"ur", ruId}, {"rok", year - 1}});
    TFStats* w = openWindow<TFStats>("OpenStats");
    ASSERT_NE(w, nullptr);
    QBarSeries* series = w->ChartObrat()->Series();
    ASSERT_NE(series, nullptr);
    // One bar set for the listed months and one for the same months a year earlier.
    ASSERT_EQ(series->count(), 2);
    // The categories are month/two-digit-year, only for the listed months.
    EXPECT_EQ(w->ChartObrat()->Categories(),
              (QStringList{QStringLiteral("01/%1").arg(year % 100, 2, 10, QLatin1Char('0')),
                           QStringLiteral("02/%1").arg(year % 100, 2, 10, QLatin1Char('0'))}));
    EXPECT_EQ(valuesOf(series->barSets()[0]), (std::vector<double>{2001.0, 3001.5}));
    // Last January has 777; last February has no row and shows 0.
    EXPECT_EQ(valuesOf(series->barSets()[1]), (std::vector<double>{777.0, 0.0}));

    // The chart follows the period, and the statistics update.
    w->Obdobi()->setChecked(false);
    // Without a period the first set holds every month in time order: last January 777, last
    // December 1000.5, then 2001.0 and 3001.5.
    EXPECT_EQ(valuesOf(w->ChartObrat()->Series()->barSets()[0]),
              (std::vector<double>{777.0, 1000.5, 2001.0, 3001.5}));
    Exec(*database, QStringLiteral("update STAT_OBRAT set SUMA_DPH = 5000 where ROK = :rok and MESIC = 2"),
         {{"rok", year}});
    // The notification makes the window read the statistics again, so February's bar becomes 5000.
    emit changes.statisticsChanged();
    EXPECT_EQ(valuesOf(w->ChartObrat()->Series()->barSets()[0]).back(), 5000.0);

    const QString path = folder.path(QStringLiteral("obrat.png"));
    // The file question is replaced so saving needs no dialog.
    w->askChartFile = [&] { return path; };
    // The turnover page is shown so that the action saves the turnover chart.
    w->PageControl()->setCurrentIndex(0);
    w->action(QStringLiteral("ActionSaveChart"))->trigger();
    // The saved file must load as an image.
    EXPECT_FALSE(QImage(path).isNull());
}

// The slices of a pie: label and value, in order.
std::vector<std::pair<QString, double>> slicesOf(QPieSeries* series) {
    std::vector<std::pair<QString, double>> slices;
    // A null series gives an empty list of slices.
    for (QPieSlice* slice : series ? series->slices() : QList<QPieSlice*>())
        slices.emplace_back(slice->label(), slice->value());
    return slices;
}

// A chart on a hidden page waits until its page is shown, then shows the
// lists as they are by then: after a period change, after the statistics
// update, whichever page the change was made on.
TEST_F(FStatsTest, AChartOnAHiddenPageIsUpToDateWhenItsPageIsShown) {
    const int year = QDate::currentDate().year();
    // Last year Alfa Dent sold 300 in January, this year Beta Med sold 500, so the current-year
    // period shows only Beta Med.
    for (auto [rok, vyr, suma] : {std::tuple{year - 1, 1, 300}, std::tuple{year, 2, 500}})
        Exec(*database,
             QStringLiteral("insert into STAT_SORT_VYR (USER_REMOTE_ID, ROK, MESIC, KOD_VYR, "
                            "SUMA_DPH) values (:ur, :rok, 1, :vyr, :suma)"),
             {{"ur", ruId}, {"rok", rok}, {"vyr", vyr}, {"suma", suma}});
    TFStats* w = openWindow<TFStats>("OpenStats");
    ASSERT_NE(w, nullptr);
    const auto showTurnover = [&] { w->PageControl()->setCurrentIndex(0); };
    const auto showManufacturers = [&] {
        w->PageControl()->setCurrentIndex(1);
        w->SortimentPages()->setCurrentIndex(2);
    };
    // Showing the turnover page first fills its chart, so it holds the two current-year months.
    showTurnover();
    ASSERT_NE(w->ChartObrat()->Series(), nullptr);
    showManufacturers();
    EXPECT_EQ(slicesOf(w->ChartVyrobci()->Series()),
              (std::vector<std::pair<QString, double>>{{QStringLiteral("Beta Med"), 500}}));

    // The period off while the manufacturers are shown: the turnover chart
    // gets every month when its page comes back.
    w->Obdobi()->setChecked(false);
    // While its page is hidden, the turnover chart keeps the two months of the old period.
    EXPECT_EQ(w->ChartObrat()->Series()->barSets()[0]->count(), 2); // not filled while hidden
    showTurnover();
    // Shown again, it has every month; this test added no last-January row, so three values.
    EXPECT_EQ(valuesOf(w->ChartObrat()->Series()->barSets()[0]),
              (std::vector<double>{1000.5, 2001.0, 3001.5}));
    // ... and the manufacturers chart, changed behind the turnover page.
    w->Obdobi()->setChecked(true);
    w->Obdobi()->setChecked(false);
    showManufacturers();
    // Without a period both manufacturers are in the pie, Beta Med first.
    EXPECT_EQ(slicesOf(w->ChartVyrobci()->Series()),
              (std::vector<std::pair<QString, double>>{{QStringLiteral("Beta Med"), 500},
                                                       {QStringLiteral("Alfa Dent"), 300}}));

    // The statistics update while the turnover page is hidden.
    Exec(*database,
         QStringLiteral("update STAT_OBRAT set SUMA_DPH = 5000 where ROK = :rok and MESIC = 2"),
         {{"rok", year}});
    // The update arrives while the turnover page is hidden; the new value must appear once the
    // page is shown.
    emit changes.statisticsChanged();
    showTurnover();
    EXPECT_EQ(valuesOf(w->ChartObrat()->Series()->barSets()[0]),
              (std::vector<double>{1000.5, 2001.0, 5000.0}));
    // An update that changed nothing keeps the bars (no new layout).
    QBarSeries* shown = w->ChartObrat()->Series();
    emit changes.statisticsChanged();
    // The same series object means the chart was not rebuilt.
    EXPECT_EQ(w->ChartObrat()->Series(), shown);
}

// "Tisk grafu" hands the preview a one-page report of the shown chart, drawn
// for the page at print resolution; on a page without a chart it only says where charts are.
TEST_F(FStatsTest, TiskGrafuReportsTheShownChartAtPrintResolution) {
    TFStats* w = openWindow<TFStats>("OpenStats");
    ASSERT_NE(w, nullptr);
    std::vector<reports::RenderedReport> shown;
    // The preview is replaced so the rendered report can be examined.
    w->showReport = [&](reports::RenderedReport r) { shown.push_back(std::move(r)); };
    w->PageControl()->setCurrentIndex(0);
    w->action(QStringLiteral("ActionPrintChart"))->trigger();
    ASSERT_EQ(shown.size(), 1u);
    const reports::RenderedReport& report = shown.front();
    EXPECT_EQ(report.title(), w->ChartObrat()->chart()->title());
    // Asking for a page the report does not have throws a ReportError.
    EXPECT_THROW(report.pageImage(2, 30), reports::ReportError);

    // The picture inside: the chart drawn at print resolution for the page.
    const QString html = report.html();
    // The picture is embedded in the HTML as base64 PNG data.
    const int at = html.indexOf(QStringLiteral("base64,"));
    ASSERT_GE(at, 0);
    // The data runs from after the seven characters of "base64," up to the next double quote.
    const QString data = html.mid(at + 7, html.indexOf(QLatin1Char('"'), at) - at - 7);
    const QImage picture =
        QImage::fromData(QByteArray::fromBase64(data.toLatin1()), "PNG");
    // The picture has the pixel size that the report code computes for a 16 by 9 picture.
    EXPECT_EQ(picture.size(), reports::PicturePixels(QSizeF(16, 9)));
    EXPECT_GT(picture.width(), 2000); // 300 dpi across most of a landscape page
    // Every fourth pixel in each direction is sampled, and pixels darker than mid grey are
    // counted.
    int dark = 0;
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); y += 4)
        for (int x = 0; x < grey.width(); x += 4)
            dark += grey.constScanLine(y)[x] < 128;
    EXPECT_GT(dark, 100); // the bars, axes and texts

    // The general page has no chart.
    const qsizetype told = messages.texts().size();
    w->PageControl()->setCurrentIndex(1);
    // The general page of the sortiment pages has no chart.
    w->SortimentPages()->setCurrentIndex(0);
    w->action(QStringLiteral("ActionPrintChart"))->trigger();
    // No further report is shown, only one message.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(messages.texts().size(), told + 1);
}

// The overviews open in the MDI area at their own size, not squeezed to
// what their layouts would need (a grid of two rows); "Nevydané položky"
// and the turnover list of "Statistiky" show every column whole, also with
// the wider columns of a larger font.
TEST_F(FStatsTest, TheOverviewsOpenAtTheirOwnSize) {
    // The area is wider than the fixture's default so that every window fits at its own size.
    area->resize(1400, 800);
    // A zero width means only the height is checked, since the width with a larger font is not
    // fixed.
    const struct {
        const char* command;
        QSize size;
        double fontScale;
    } windows[] = {{"OpenStats", QSize(900, 520), 1.0},
                   {"OpenFaktury", QSize(860, 460), 1.0},
                   {"OpenEvidPol", QSize(720, 400), 1.0},
                   {"OpenEvidPol", QSize(0, 400), 1.5},
                   {"OpenStats", QSize(0, 520), 1.5}};
    for (const auto& window : windows) {
        SCOPED_TRACE(std::string(window.command) + " at " + std::to_string(window.fontScale));
        closeWindows();
        QSettings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP")).clear(); // no kept widths
        // The scale applies to the window opened next, so it is set just before opening.
        widgets::SetGridWidthScale(window.fontScale);
        QWidget* w = openWindow<QWidget>(window.command);
        // It is put back before the assertion, so a failed open cannot leave the larger scale for
        // the next window.
        widgets::SetGridWidthScale(1.0);
        ASSERT_NE(w, nullptr);
        if (window.size.width() > 0)
            EXPECT_EQ(w->size(), window.size);
        else
            EXPECT_EQ(w->height(), window.size.height());
        // Only the evidence and statistics windows have a grid checked here; the invoices window
        // is checked for its size only.
        widgets::DBGrid* grid = nullptr;
        if (auto* evid = qobject_cast<views::TFEvidPol*>(w))
            grid = evid->RxDBGrid1();
        if (auto* stats = qobject_cast<views::TFStats*>(w))
            grid = stats->grid(StatQuery::Obrat);
        if (grid) {
            ASSERT_TRUE(grid->isVisible());
            // The columns fit when their widths together are no wider than the grid's viewport,
            // and then no horizontal scroll bar is shown.
            int columns = 0;
            for (int i = 0; i < grid->horizontalHeader()->count(); ++i)
                columns += grid->columnWidth(i);
            EXPECT_GE(grid->viewport()->width(), columns);
            EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        }
    }
}

} // namespace
