/*
 * Builds the statistics window: a toolbar with record navigation, clipboard copy, chart save and
 * print, and a period selector, above two levels of tabs. The tabs hold the turnover grid and
 * chart, the assortment grids and the manufacturer chart. Each grid is created through addGrid,
 * which files it in m_grids by its StatQuery so that navigation, copying and sorting can find the
 * grid holding the focus. Changing the period box, a month or a year calls ApplyPeriod, which
 * hands the new condition to Statistics; showPeriod then refreshes the totals, marks both charts
 * stale, refills the manufacturer list and updates the commands. Charts are drawn only when
 * visible, and m_building and m_closing keep signals from acting before setup ends or after
 * closing starts.
 */
#include "views/ui/FStats.h"

#include "accounts/Session.h"
#include "db/DbError.h"
#include "reports/PictureReport.h"
#include "reports/ui/ReportPreview.h"
#include "util/ErrorBoundary.h"
#include "util/UserMessages.h"
#include "views/ui/StatsCharts.h"
#include "views/ui/ViewParts.h"
#include "util/ChangeNotifications.h"
#include "widgets/DBFinderEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DataSetText.h"
#include "widgets/DisplayFormat.h"
#include "widgets/ImageList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QFileDialog>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace views {

namespace {

// The first entry of the manufacturer list carries no item data, which ManufacturerChosen reads as
// no manufacturer chosen.
const QString AllManufacturers = QStringLiteral("<<Vše>>");
const QString FinderPrompt = QStringLiteral(" --- Rychlé hledání názvu ---");
const QString Copied = QStringLiteral("Data byla zkopírována do schránky sytému.");
const QString ChooseTable = QStringLiteral(
    "Vyberte požadovanou tabulku umístěním kurzoru na něj a poté akci zopakujte.");

// The month name in place of MESIC.
widgets::GridColumn monthColumn(int width) {
    // The column is calculated: its text is MonthName of the row's MESIC value. fieldIndexOrThrow
    // throws if the column is used on a query without MESIC.
    widgets::GridColumn c = widgets::ReadOnlyColumn("MES_T", "Měsíc", width);
    c.calculatedKind = db::FieldType::Text;
    c.calculate = [](const db::Query& query, int row) -> QVariant {
        return MonthName(query.valueAt(row, query.fieldIndexOrThrow(QStringLiteral("MESIC"))).toInt());
    };
    return c;
}

// A null total, for example a sum over a period with no rows, shows as an empty cell rather than
// zero.
QString moneyText(const QVariant& value) {
    return value.isNull() ? QString()
                          : widgets::formatNumberMask(value.toDouble(), MoneyFormat) +
                                QStringLiteral(" Kč");
}

QString countText(const QVariant& value) {
    return value.isNull() ? QString() : QString::number(value.toLongLong());
}

// The window's pages are kept in an INI file named like the program.
QSettings pageSettings() {
    // completeBaseName drops the folder and the last suffix, so a program file stats.bin gives
    // "stats". An empty result falls back to a fixed name, and the INI file lives in the user
    // scope under the VITRANT organisation.
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("vitrant");
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("VITRANT"), name);
}

} // namespace

TFStats::TFStats(const widgets::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    // Every query and the period need the database and the user's RuId, so a context without them
    // is refused before any widget is built.
    if (!context.database || !context.user)
        throw db::DbError(QStringLiteral("The statistics window needs the database and the user."));
    setObjectName(QStringLiteral("FStats"));
    setWindowTitle(QStringLiteral("Statistiky"));
    m_data = std::make_unique<Statistics>(*context.database);

    // The toolbar comes first: it creates the period controls, and the ActionClipboard action that
    // addGrid puts into each grid's context menu.
    buildToolBar();
    m_outer = new QTabWidget(this);
    m_outer->setObjectName(QStringLiteral("PageControl"));
    m_outer->addTab(buildTurnoverPage(), QStringLiteral("Přehled obratu"));
    m_inner = new QTabWidget(m_outer);
    m_inner->setObjectName(QStringLiteral("PageControlSort"));
    m_inner->addTab(buildGeneralPage(), QStringLiteral("Obecně"));
    m_inner->addTab(buildGoodsPage(), QStringLiteral("Zboží"));
    // The manufacturers grid and its chart share a splitter. Stretch factor 1 gives any extra
    // width to the chart, and 470 and 400 are the opening widths.
    auto* manufacturers = new QSplitter(Qt::Horizontal, m_inner);
    manufacturers->setObjectName(QStringLiteral("SplitterVyrobci"));
    manufacturers->addWidget(
        buildListPage(StatQuery::SortVyr, "RxDBGridVyr",
                      {widgets::ReadOnlyColumn("NAZEV", "Výrobce", 314),
                       widgets::ReadOnlyColumn("SUMA_DPH", "Součet s DPH", 91, MoneyFormat)},
                      true));
    m_manufacturerChart = new ManufacturerChart(manufacturers);
    manufacturers->addWidget(m_manufacturerChart);
    manufacturers->setStretchFactor(1, 1);
    manufacturers->setSizes({470, 400});
    m_inner->addTab(manufacturers, QStringLiteral("Výrobci"));
    m_inner->addTab(
        buildListPage(StatQuery::SortCen, "RxDBGridCen",
                      {widgets::ReadOnlyColumn("POPIS", "Ceník", 64),
                       widgets::ReadOnlyColumn("SUMA_DPH", "Součet s DPH", 92, MoneyFormat)},
                      false),
        QStringLiteral("Ceník"));
    m_outer->addTab(m_inner, QStringLiteral("Přehled sorimentu"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_outer, 1);
    // sizeHint reads the turnover grid, which exists by now, so the window opens wide enough for
    // that grid's columns and at least 900 pixels wide.
    resize(sizeHint());

    // Focus moving anywhere in the application re-evaluates the commands, because navigation and
    // copying act on whichever grid has the focus at that moment.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateActions(); });
    // A page change may reveal a chart that was marked stale while hidden; showVisibleCharts draws
    // it then.
    for (QTabWidget* pages : {m_outer, m_inner})
        connect(pages, &QTabWidget::currentChanged, this, [this] { showVisibleCharts(); });
    // When a notifier is present, a report of changed statistics reruns the queries with the
    // current period.
    if (m_context.changes)
        connect(m_context.changes, &util::ChangeNotifications::statisticsChanged, this,
                &TFStats::ApplyPeriod);
    askChartFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Uložit graf"),
                                            QStringLiteral("graf.png"),
                                            QStringLiteral("Obrázek PNG (*.png)"));
    };
    showReport = [this](reports::RenderedReport rendered) {
        reports::ShowReportPreviewFor(this, std::move(rendered));
    };
    // The saved tab indices are restored before the queries open, so the first chart drawing
    // targets the page that is actually shown.
    restorePages();

    // Opening: the whole year, the account, the initial sorts, then the period.
    m_monthFrom->setCurrentIndex(0);
    // Indices 0 and 11 stand for January and December, since periodCondition adds one to each
    // index.
    m_monthTo->setCurrentIndex(11);
    m_yearFrom->setValue(QDate::currentDate().year());
    m_yearTo->setValue(QDate::currentDate().year());
    // ApplyPeriod returns at once while m_building is true; from here on it reacts to the period
    // controls.
    m_building = false;
    // Every query opened once, already on the period.
    const QSignalBlocker quiet(m_obdobi);
    m_obdobi->setChecked(true);
    // On success the totals, charts and manufacturer list are shown. On failure the box is
    // unchecked, still without a signal.
    if (util::RunGuarded([&] { m_data->open(m_context.user->RuId, periodCondition()); }))
        showPeriod();
    else
        m_obdobi->setChecked(false);
    UpdateActions();
}

TFStats::~TFStats() {
    m_closing = true; // nothing reacts to the focus moving while the window goes
    // The grids go before the lists they show.
    delete m_outer;
    m_outer = nullptr;
    m_grids.clear();
    m_data->close();
}

QSize TFStats::sizeHint() const {
    // The width comes from the turnover grid: the widths of its shown columns plus frames, a
    // scroll bar and margins. With all eight columns at their given widths of 102, 64, 70, 64,
    // 100, 96, 100 and 113 pixels, the columns sum to 709, and the extras of a few dozen pixels
    // keep the result under 900, so the 900 minimum wins. The height is always 520. The turnover
    // grid must exist before this is called.
    const widgets::DBGrid* grid = m_grids.value(int(StatQuery::Obrat));
    int columns = 0;
    for (int i = 0; i < grid->horizontalHeader()->count(); ++i)
        if (!grid->isColumnHidden(i))
            columns += grid->columnWidth(i);
    // The grid's frame, the room of its vertical scroll bar, the page's
    // margins and the frame of the pages around it.
    const QStyle* style = grid->style();
    const int width = columns + 2 * grid->frameWidth() +
                      style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) + 2 * 2 +
                      2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_outer) + 4;
    return QSize(std::max(900, width), 520);
}

void TFStats::buildToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Statistiky"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarStats"));
    m_toolBar->setIconSize(QSize(16, 16));
    // Navigation acts on the list that has (or last had) the focus.
    struct Navigation {
        const char* name;
        const char* picture;
        const char* caption;
        // Each entry binds a command name to a DataSource member function, which is called through
        // the pointer on whatever source the focused grid shows.
        bool (db::DataSource::*move)();
    };
    const Navigation navigation[] = {
        {"DataSetFirst", "First", "První záznam", &db::DataSource::first},
        {"DataSetPrior", "Prior", "Předchozí záznam", &db::DataSource::prior},
        {"DataSetNext", "Next", "Další záznam", &db::DataSource::next},
        {"DataSetLast", "Last", "Poslední záznam", &db::DataSource::last},
    };
    for (const Navigation& n : navigation) {
        auto* a = new QAction(widgets::CommandIcon(QString::fromLatin1(n.picture)),
                              QString::fromUtf8(n.caption), this);
        a->setObjectName(QString::fromLatin1(n.name));
        // The grid is looked up when the command fires. With no grid holding the focus, or one
        // without a data source, nothing moves; a failed move is reported by RunGuarded.
        connect(a, &QAction::triggered, this, [this, move = n.move] {
            if (widgets::DBGrid* g = focusedGrid(); g && g->dataSource())
                util::RunGuarded([&] { (g->dataSource()->*move)(); });
        });
        m_toolBar->addAction(a);
        m_actions.insert(a->objectName(), a);
    }
    m_toolBar->addSeparator();
    auto* copy = new QAction(widgets::CommandIcon(QStringLiteral("ActionClipboard")),
                             QStringLiteral("Kopie dat do schránky"), this);
    copy->setObjectName(QStringLiteral("ActionClipboard"));
    connect(copy, &QAction::triggered, this, &TFStats::CopyToClipboard);
    m_toolBar->addAction(copy);
    m_actions.insert(copy->objectName(), copy);
    // These three buttons show their caption instead of an icon and never take focus, so clicking
    // them leaves the focus on the grid that focusedGrid must find.
    if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(copy))) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    auto* save = new QAction(widgets::CommandIcon(QStringLiteral("ActionSaveChart")),
                             QStringLiteral("Uložit graf"), this);
    save->setObjectName(QStringLiteral("ActionSaveChart"));
    save->setToolTip(QStringLiteral("Uložení grafu zobrazené stránky jako obrázku PNG"));
    connect(save, &QAction::triggered, this, &TFStats::SaveChart);
    m_toolBar->addAction(save);
    m_actions.insert(save->objectName(), save);
    if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(save))) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    auto* print = new QAction(widgets::CommandIcon(QStringLiteral("ActionPrintChart")),
                              QStringLiteral("Tisk grafu"), this);
    print->setObjectName(QStringLiteral("ActionPrintChart"));
    print->setToolTip(QStringLiteral("Tisk a export grafu zobrazené stránky"));
    connect(print, &QAction::triggered, this, &TFStats::TiskGrafu);
    m_toolBar->addAction(print);
    m_actions.insert(print->objectName(), print);
    if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(print))) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    m_toolBar->addSeparator();

    m_obdobi = new QCheckBox(QStringLiteral("Období"), m_toolBar);
    m_obdobi->setObjectName(QStringLiteral("CheckBoxObdobi"));
    QFont bold = m_obdobi->font();
    bold.setBold(true);
    m_obdobi->setFont(bold);
    auto month = [this](const char* name) {
        auto* box = new QComboBox(m_toolBar);
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(MonthNames());
        return box;
    };
    auto year = [this](const char* name) {
        auto* spin = new QSpinBox(m_toolBar);
        spin->setObjectName(QString::fromLatin1(name));
        // Years run from 2000 to 2999. With the line edit read-only, the value changes only by
        // stepping, and each change reruns the queries.
        spin->setRange(2000, 2999);
        // Spin buttons only: nothing can be typed.
        if (auto* edit = spin->findChild<QLineEdit*>())
            edit->setReadOnly(true);
        return spin;
    };
    m_monthFrom = month("ComboMesicOd");
    m_yearFrom = year("SpinRokOd");
    m_monthTo = month("ComboMesicDo");
    m_yearTo = year("SpinRokDo");
    m_toolBar->addWidget(m_obdobi);
    m_toolBar->addWidget(m_monthFrom);
    m_toolBar->addWidget(m_yearFrom);
    m_toolBar->addWidget(new QLabel(QStringLiteral(" -> "), m_toolBar));
    m_toolBar->addWidget(m_monthTo);
    m_toolBar->addWidget(m_yearTo);
    // Every change to the check box, either month or either year reruns the queries at once, so
    // moving both ends of a period reruns them once per control changed.
    connect(m_obdobi, &QCheckBox::toggled, this, [this] { ApplyPeriod(); });
    for (QComboBox* box : {m_monthFrom, m_monthTo})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ApplyPeriod(); });
    for (QSpinBox* spin : {m_yearFrom, m_yearTo})
        connect(spin, &QSpinBox::valueChanged, this, [this] { ApplyPeriod(); });
}

widgets::DBGrid* TFStats::addGrid(QWidget* parent, StatQuery list, const char* name,
                                  const QList<widgets::GridColumn>& columns) {
    // ListGrid builds the grid over the query's data source. m_grids is keyed by the StatQuery
    // value, so a second grid for the same list would replace the first in the map.
    widgets::DBGrid* grid = ListGrid(parent, name, &m_data->source(list), columns);
    m_grids.insert(int(list), grid);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->addAction(m_actions.value(QStringLiteral("ActionClipboard")));
    // A click on a column title sorts that list by the column through titleClicked.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, list](int column) { titleClicked(list, column); });
    return grid;
}

QWidget* TFStats::totalsBar(QWidget* parent, widgets::DBGrid* grid, QList<QLabel*>& cells) {
    // One cell under the month and the year, then one under each other column.
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    // The left margin equals the grid's frame, so the first cell starts where the first column
    // does.
    row->setContentsMargins(grid->frameWidth(), 2, 0, 2);
    row->setSpacing(0);
    // There is one cell fewer than there are columns, because the first cell spans month and year:
    // the turnover grid's eight columns give seven cells, and the general grid's four give three.
    // This relies on the grid's first two columns being month and year.
    const int count = int(grid->columns().size()) - 1;
    for (int i = 0; i < count; ++i) {
        auto* cell = new QLabel(bar);
        cell->setFrameShape(QFrame::Panel);
        cell->setFrameShadow(QFrame::Sunken);
        cell->setAlignment((i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        cell->setContentsMargins(3, 1, 3, 1);
        row->addWidget(cell);
        cells << cell;
    }
    row->addStretch(1);
    // The cells follow the columns' widths.
    auto align = [grid, &cells] {
        // Cell 0 takes the widths of columns 0 and 1 together, and cell i the width of column i +
        // 1; with the turnover widths, cell 0 is 102 + 64 = 166 and cell 1 is 70. The lambda holds
        // a reference to cells, a member list that lives as long as the window.
        for (int i = 0; i < cells.size(); ++i)
            cells[i]->setFixedWidth(i == 0 ? grid->columnWidth(0) + grid->columnWidth(1)
                                           : grid->columnWidth(i + 1));
    };
    align();
    // Resizing any column re-aligns all cells. The connection belongs to the bar, so it ends when
    // the bar is deleted.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, bar, align);
    return bar;
}

QWidget* TFStats::buildTurnoverPage() {
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("SplitterObrat"));
    auto* page = new QWidget(splitter);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    widgets::DBGrid* grid =
        addGrid(page, StatQuery::Obrat, "RxDBGridObrat",
                {monthColumn(102), widgets::ReadOnlyColumn("ROK", "Rok", 64),
                 widgets::ReadOnlyColumn("POC_DODAVEK", "Poč.dodávek", 70),
                 widgets::ReadOnlyColumn("POC_FAK", "Poč.faktur", 64),
                 widgets::ReadOnlyColumn("SUMA", "Celkem", 100, MoneyFormat),
                 widgets::ReadOnlyColumn("SUMA_DPH", "Celkem s DPH", 96, MoneyFormat),
                 widgets::ReadOnlyColumn("SUMA_DPH_EL", "Celkem elektronicky", 100, MoneyFormat),
                 widgets::ReadOnlyColumn("SUMA_ZAKL", "Celkem v zákl. cenách", 113, MoneyFormat)});
    layout->addWidget(grid, 1);
    layout->addWidget(totalsBar(page, grid, m_obratTotals));
    // Cell 0 holds only the caption; showTotals fills cells 1 to 6 in the order of the remaining
    // columns.
    m_obratTotals[0]->setText(QStringLiteral("Suma celkem:"));
    splitter->addWidget(page);
    m_turnoverChart = new TurnoverChart(splitter);
    splitter->addWidget(m_turnoverChart);
    splitter->setSizes({300, 220});
    return splitter;
}

QWidget* TFStats::buildGeneralPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    widgets::DBGrid* grid = addGrid(page, StatQuery::Sort, "RxDBGridSort",
                                    {monthColumn(68), widgets::ReadOnlyColumn("ROK", "Rok", 64),
                                     widgets::ReadOnlyColumn("CELK_POL", "Celkem položek", 108),
                                     widgets::ReadOnlyColumn("CELK_ZBO", "Celkem zboží", 108)});
    layout->addWidget(grid, 1);
    layout->addWidget(totalsBar(page, grid, m_sortTotals));
    // Cells 1 and 2 receive the item and goods counts from showTotals.
    m_sortTotals[0]->setText(QStringLiteral("Celkem:"));
    return page;
}

QWidget* TFStats::buildGoodsPage() {
    auto* page =
        buildListPage(StatQuery::SortZbo, "RxDBGridZbo",
                      {widgets::ReadOnlyColumn("NAZEV", "Zboží", 299),
                       widgets::ReadOnlyColumn("POC_KS", "Poč. kusů", 60),
                       widgets::ReadOnlyColumn("POCET_AJ", "Přepoč. na AJ", 71),
                       widgets::ReadOnlyColumn("CENA_DPH", "Součet s DPH", 95, MoneyFormat)},
                      true);
    auto* top = new QWidget(page);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("   Výrobce:"), top));
    m_vyrobce = new QComboBox(top);
    m_vyrobce->setObjectName(QStringLiteral("ComboVyrobce"));
    m_vyrobce->setMinimumWidth(260);
    row->addWidget(m_vyrobce);
    row->addStretch(1);
    // buildListPage gives the page a vertical layout, so the cast holds. Inserting at 0 puts the
    // manufacturer choice above the finder line and the grid.
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, top);
    // activated fires only on a choice by the user, so the clear and addItem calls in
    // fillManufacturers do not change the chosen manufacturer.
    connect(m_vyrobce, &QComboBox::activated, this, &TFStats::ManufacturerChosen);
    return page;
}

QWidget* TFStats::buildListPage(StatQuery list, const char* gridName,
                                const QList<widgets::GridColumn>& columns, bool finder) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    widgets::DBGrid* grid = addGrid(page, list, gridName, columns);
    if (finder) {
        auto* line = new QWidget(page);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral(" Hledej:"), line));
        // The finder searches the NAZEV field of the grid's own data source, so it suits only
        // lists that carry that field, as the goods and manufacturer lists do.
        auto* edit = new widgets::TDBFinderEdit(line);
        edit->setObjectName(QStringLiteral("DBFinderEdit") + QString::fromLatin1(gridName));
        edit->SetDataSource(&m_data->source(list));
        edit->SetDataField(QStringLiteral("NAZEV"));
        edit->setPlaceholderText(FinderPrompt);
        edit->setMinimumWidth(260);
        row->addWidget(edit);
        row->addStretch(1);
        layout->addWidget(line);
    }
    layout->addWidget(grid, 1);
    return page;
}

// ---- period, manufacturer, sorting ----

void TFStats::ApplyPeriod() {
    // Skipped during setup and after closing starts. Otherwise the condition is built from the
    // controls and handed to setPeriod, and the display is refreshed even if setPeriod failed.
    if (m_building || m_closing)
        return;
    const QString condition = periodCondition();
    util::RunGuarded([&] { m_data->setPeriod(condition); });
    showPeriod();
}

QString TFStats::periodCondition() const {
    // Combo indices start at zero, so March to June 2024 goes in as (checked, 3, 2024, 6, 2024).
    return PeriodCondition(m_obdobi->isChecked(), m_monthFrom->currentIndex() + 1,
                           m_yearFrom->value(), m_monthTo->currentIndex() + 1, m_yearTo->value());
}

void TFStats::showPeriod() {
    const bool on = m_obdobi->isChecked();
    // The month and year controls can be changed only while the period box is checked.
    for (QWidget* control : std::initializer_list<QWidget*>{m_monthFrom, m_yearFrom, m_monthTo, m_yearTo})
        control->setEnabled(on);
    showTotals();
    showCharts();
    fillManufacturers();
    UpdateActions();
}

void TFStats::showCharts() {
    // Both charts are marked stale. Only those visible now are drawn at once; the others are drawn
    // when their page is shown.
    m_turnoverChartBehind = true;
    m_manufacturerChartBehind = true;
    showVisibleCharts();
}

void TFStats::showVisibleCharts() {
    if (m_closing)
        return;
    // Visible within the window: the window itself need not be shown yet.
    if (m_turnoverChartBehind && m_turnoverChart->isVisibleTo(this)) {
        // The flag is cleared before drawing, so a chart whose data fails to load is not retried
        // on each page change, only after the next period change.
        m_turnoverChartBehind = false;
        util::RunGuarded([&] { m_turnoverChart->Show(m_data->turnoverChart()); });
    }
    if (m_manufacturerChartBehind && m_manufacturerChart->isVisibleTo(this)) {
        m_manufacturerChartBehind = false;
        util::RunGuarded([&] { m_manufacturerChart->Show(m_data->manufacturerShares(8)); });
    }
}

QChartView* TFStats::shownChart() const {
    QChartView* chart = nullptr;
    // Page 0 of the outer tabs holds the turnover chart. On the other page the manufacturer chart
    // counts only when the current inner page contains it; any other page gives a message and
    // null, which callers treat as nothing to do.
    if (m_outer->currentIndex() == 0)
        chart = m_turnoverChart;
    else if (m_inner->currentWidget() && m_inner->currentWidget()->isAncestorOf(m_manufacturerChart))
        chart = m_manufacturerChart;
    if (!chart)
        util::userMessages().information(
            QStringLiteral("Graf je na stránkách \"Přehled obratu\" a \"Výrobci\"."));
    return chart;
}

void TFStats::TiskGrafu() {
    QChartView* chart = shownChart();
    if (!chart || !showReport)
        return;
    // A chart without a title is printed under the window's title.
    QString title = chart->chart()->title();
    if (title.isEmpty())
        title = windowTitle();
    util::RunGuarded(
        [&] { showReport(reports::PictureReport(title, ChartPrintPicture(*chart))); });
}

void TFStats::SaveChart() {
    QChartView* chart = shownChart();
    if (!chart)
        return;
    // No dialog, or a cancelled one, gives an empty path, and nothing is saved.
    const QString path = askChartFile ? askChartFile() : QString();
    if (path.isEmpty())
        return;
    util::RunGuarded([&] { SaveChartPicture(*chart, path); });
}

void TFStats::showTotals() {
    const TurnoverTotals t = m_data->turnoverTotals();
    // The six values follow the grid's columns after month and year; the first two are counts and
    // the rest money, which the i < 2 test reflects.
    const QVariant obrat[] = {t.pocDodavek, t.pocFak, t.suma, t.sumaDph, t.sumaDphEl, t.sumaZakl};
    for (int i = 0; i < 6; ++i)
        m_obratTotals[i + 1]->setText(i < 2 ? countText(obrat[i]) : moneyText(obrat[i]));
    const AssortmentTotals s = m_data->assortmentTotals();
    m_sortTotals[1]->setText(countText(s.celkPol));
    m_sortTotals[2]->setText(countText(s.celkZbo));
}

void TFStats::fillManufacturers() {
    // The chosen manufacturer is read before the list is cleared so that it can be selected again
    // after refilling.
    const std::optional<int> chosen = m_data->manufacturer();
    m_vyrobce->clear();
    m_vyrobce->addItem(AllManufacturers);
    // The all-manufacturers entry stays first and red even when the query is closed, in which case
    // it is the only entry.
    m_vyrobce->setItemData(0, QColor(Qt::red), Qt::ForegroundRole);
    db::Query& q = m_data->query(StatQuery::Vyr);
    if (!q.isOpen())
        return;
    util::RunGuarded([&] {
        // All rows are fetched so that the combo lists every manufacturer, and each entry stores
        // KOD_VYR as its data. If the previously chosen code is among them, its entry becomes
        // current; otherwise the all entry, current since it was added first after the clear,
        // stays selected.
        q.fetchAll();
        const int name = q.fieldIndexOrThrow(QStringLiteral("NAZEV"));
        const int key = q.fieldIndexOrThrow(QStringLiteral("KOD_VYR"));
        for (int row = 0; row < q.fetchedCount(); ++row) {
            m_vyrobce->addItem(q.valueAt(row, name).toString().trimmed(), q.valueAt(row, key));
            if (chosen && q.valueAt(row, key).toInt() == *chosen)
                m_vyrobce->setCurrentIndex(m_vyrobce->count() - 1);
        }
    });
}

void TFStats::ManufacturerChosen() {
    // The all entry carries no data, so the invalid QVariant maps to no manufacturer; any other
    // entry passes its KOD_VYR as an int.
    const QVariant key = m_vyrobce->currentData();
    util::RunGuarded([&] {
        m_data->setManufacturer(key.isValid() ? std::optional<int>(key.toInt()) : std::nullopt);
    });
}

void TFStats::titleClicked(StatQuery list, int column) {
    widgets::DBGrid* grid = m_grids.value(int(list));
    if (!util::RunGuarded([&] { m_data->sortByTitle(list, column); }))
        return;
    const int state = m_data->sortState(list);
    // The sort state holds the column as a signed number counted from one, and its sign is passed
    // on as state < 0. State -3 marks column 2 with that flag set, while state 0 gives -1 and sets
    // no marker. A state beyond the grid's columns also leaves the markers as they are.
    const int shown = std::abs(state) - 1;
    if (shown >= 0 && shown < grid->columns().size())
        grid->setSortMarker(grid->columns()[shown].fieldName, state < 0);
}

// ---- copying ----

widgets::DBGrid* TFStats::focusedGrid() const {
    // Only a grid that holds the focus itself counts; focus in a finder edit or in the period
    // controls gives null.
    QWidget* focus = QApplication::focusWidget();
    for (widgets::DBGrid* grid : m_grids)
        if (grid == focus)
            return grid;
    return nullptr;
}

void TFStats::UpdateActions() {
    // Returns before the toolbar has filled m_actions, and after closing starts.
    if (m_actions.isEmpty() || m_closing)
        return;
    widgets::DBGrid* grid = focusedGrid();
    m_actions.value(QStringLiteral("ActionClipboard"))->setEnabled(grid != nullptr);
    // Navigation follows the focused grid's data source; with no such grid, the four navigation
    // commands are disabled.
    if (grid && grid->dataSource())
        UpdateNavigation(*grid->dataSource(), m_actions);
    else
        for (const char* name : {"DataSetFirst", "DataSetPrior", "DataSetNext", "DataSetLast"})
            m_actions.value(QString::fromLatin1(name))->setEnabled(false);
}

void TFStats::CopyToClipboard() {
    widgets::DBGrid* grid = focusedGrid();
    if (!grid) {
        util::userMessages().information(ChooseTable);
        return;
    }
    // The confirmation appears only when copying succeeded.
    if (util::RunGuarded([&] { widgets::CopyGridToClipboard(*grid); }))
        util::userMessages().information(Copied);
}

// ---- pages and closing ----

void TFStats::restorePages() {
    QSettings settings = pageSettings();
    settings.beginGroup(QStringLiteral("TFStats"));
    // Both indices default to the first page when nothing has been saved.
    m_outer->setCurrentIndex(settings.value(QStringLiteral("PageControl"), 0).toInt());
    m_inner->setCurrentIndex(settings.value(QStringLiteral("PageControlSort"), 0).toInt());
    settings.endGroup();
}

void TFStats::savePages() const {
    QSettings settings = pageSettings();
    settings.beginGroup(QStringLiteral("TFStats"));
    // Stored under the TFStats group in the INI file from pageSettings, apart from the native
    // settings that the grid layouts of other windows use.
    settings.setValue(QStringLiteral("PageControl"), m_outer->currentIndex());
    settings.setValue(QStringLiteral("PageControlSort"), m_inner->currentIndex());
    settings.endGroup();
}

void TFStats::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        // The pages are saved while the tabs still exist and before m_closing is set. The data is
        // closed only once, and later focus or period signals are ignored.
        savePages();
        m_closing = true;
        m_data->close();
    }
    event->accept();
}

} // namespace views
