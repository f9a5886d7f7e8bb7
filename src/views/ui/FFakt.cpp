/*
 * Builds the invoices list window: a toolbar of commands, a grid over the Invoices query coloured
 * row by row, and a status line of totals under it. The constructor wires the commands, restores
 * the grid layout and opens the list with the filter off. Every command that changes the list then
 * refreshes the status line and the enabled state of the commands, in that order. The filter flag
 * m_filtrOn is the one state the filter commands share, and m_closing stops reloads once
 * closeEvent has closed the data. Database errors inside commands go through util::RunGuarded
 * rather than escaping.
 */
#include "views/ui/FFakt.h"

#include "accounts/Session.h"
#include "db/DbError.h"
#include "filters/Conditions.h"
#include "filters/ui/FiltrDlg.h"
#include "reports/ui/ReportPreview.h"
#include "util/ChangeNotifications.h"
#include "util/ErrorBoundary.h"
#include "views/ui/ViewParts.h"
#include "widgets/DBGrid.h"
#include "widgets/DisplayFormat.h"
#include "widgets/GridColumnSetup.h"
#include "widgets/ImageList.h"
#include "widgets/Legend.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace views {

namespace {

// Group name under which the grid's column layout is saved and restored, so SaveSettings and
// RestoreSettings must use the same value.
const QString SettingsClass = QStringLiteral("TFFakt");
const QString FiltrActive = QStringLiteral("Filtr aktivní");
// Yellow serves both as a row background and as a text colour, and the legend square in the bottom
// line uses the same value.
const QColor CreditNoteColour(255, 255, 0);
const QColor OverdueColour(255, 0, 0);
// The two file-type entries of the export dialog. The entry the user picks, compared by its text,
// decides the encoding, so the two must stay distinct.
const QString Win1250Filter = QStringLiteral("CSV ve Windows-1250 (*.csv)");
const QString Utf8Filter = QStringLiteral("CSV v UTF-8 (*.csv)");

// Reads a field of a given row by its name. fieldIndexOrThrow throws when the query lacks the
// field, so the row look depends on DOBROPIS, PSPL and SUMA_DLUH being selected.
QVariant valueAt(const db::Query& query, int row, const char* field) {
    return query.valueAt(row, query.fieldIndexOrThrow(QString::fromLatin1(field)));
}

QString money(double value) {
    return widgets::formatNumberMask(value, MoneyFormat);
}

} // namespace

TFFakt::TFFakt(const widgets::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    // Every later method dereferences the database and the user, so a context without either is
    // refused before any widget exists.
    if (!context.database || !context.user)
        throw db::DbError(QStringLiteral("The invoices window needs the database and the user."));
    setObjectName(QStringLiteral("FFakt"));
    setWindowTitle(QStringLiteral("Faktury"));
    m_data = std::make_unique<Invoices>(*context.database);
    // Default filter editor. It can be replaced, and DefiniceFiltru skips it when it is empty.
    editFilter = [this] {
        return filters::TFiltrDlg::Edit(*m_context.database, filters::SadaFaktury,
                                        m_context.user->LuId, this);
    };
    // Returns nothing when the dialog is cancelled (an empty path). Otherwise the UTF-8 entry
    // gives UTF-8 with a byte-order mark, and any other choice gives Windows-1250.
    askExportFile = [this]() -> std::optional<std::pair<QString, CsvEncoding>> {
        QString chosen = Win1250Filter;
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export faktur"), QStringLiteral("faktury.csv"),
            Win1250Filter + QStringLiteral(";;") + Utf8Filter, &chosen);
        if (path.isEmpty())
            return std::nullopt;
        return std::make_pair(path, chosen == Utf8Filter ? CsvEncoding::Utf8WithBom
                                                         : CsvEncoding::Windows1250);
    };

    showReport = [this](reports::RenderedReport rendered) {
        reports::ShowReportPreviewFor(this, std::move(rendered));
    };

    // The toolbar must exist first: it creates the actions that the grid's context menu takes from
    // m_actions below, and m_actions.value gives null for a name not yet added.
    buildToolBar();
    m_grid = ListGrid(
        this, "RxDBGrid1", &m_data->DS_fakt(),
        {widgets::ReadOnlyColumn("DOKLAD", "Doklad", 80),
         widgets::ReadOnlyColumn("DATUM_F", "Datum", 90, QStringLiteral("dd.mm.yyyy")),
         widgets::ReadOnlyColumn("DATUM_SPL", "Datum splatnosti", 90, QStringLiteral("dd.mm.yyyy")),
         widgets::ReadOnlyColumn("SUMA_DPH", "Cena s DPH", 100, MoneyFormat),
         widgets::ReadOnlyColumn("DATUM_ZAPL", "Datum úhrady", 90, QStringLiteral("dd.mm.yyyy")),
         widgets::ReadOnlyColumn("SUMA_UHR", "Uhrazeno", 100, MoneyFormat),
         widgets::ReadOnlyColumn("SUMA_DLUH", "Neuhrazeno", 100, MoneyFormat),
         widgets::ReadOnlyColumn("PSPL", "Po splatnosti", 64)});
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Document numbers run to a dozen characters ("FV2026/00123").
    {
        QFont bold = m_grid->font();
        bold.setBold(true);
        // The width fits a sample number in bold, since rows with something unpaid are drawn bold,
        // plus 14 pixels of padding. For an advance of 90 pixels the target is 104, which replaces
        // the set 80; a column already wider is left as it is.
        const int doklad = QFontMetrics(bold).horizontalAdvance(QStringLiteral("FV0000/00000")) + 14;
        if (m_grid->columnWidth(0) < doklad) {
            QList<widgets::GridColumn> columns = m_grid->columns();
            columns[0].width = doklad;
            m_grid->setColumns(columns);
        }
    }
    // Runs for each painted row. LookOfInvoice turns the credit-note flag, the overdue flag, the
    // unpaid sum and whether the row is current into a background, a text colour and boldness, and
    // these are copied into the grid's look.
    m_grid->setRowLook([](const db::Query& query, int row, widgets::RowLook& look) {
        const InvoiceLook invoice = LookOfInvoice(
            valueAt(query, row, "DOBROPIS").toInt(), valueAt(query, row, "PSPL").toInt(),
            valueAt(query, row, "SUMA_DLUH").toDouble(), row == query.currentRow());
        if (invoice.yellowBackground)
            look.background = CreditNoteColour;
        if (invoice.text == InvoiceLook::Text::Yellow)
            look.foreground = CreditNoteColour;
        else if (invoice.text == InvoiceLook::Text::Red)
            look.foreground = OverdueColour;
        look.bold = invoice.bold;
    });
    // With ActionsContextMenu, the grid's right-click menu lists exactly the actions added to it,
    // in order, and the separator action is drawn as a divider.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(m_actions.value(QStringLiteral("DefiniceFiltru")));
    m_grid->addAction(m_actions.value(QStringLiteral("Filtr")));
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    m_grid->addAction(separator);
    m_grid->addAction(m_actions.value(QStringLiteral("ColumnsSet")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buildBottomLine());
    // Uses the fixed 860 by 460 hint, so the window gets that size even when no frame asks for
    // sizeHint.
    resize(sizeHint());

    db::DataSource* source = &m_data->DS_fakt();
    // Any change of state, current row or data re-evaluates which commands are enabled.
    connect(source, &db::DataSource::stateChanged, this, [this] { UpdateActions(); });
    connect(source, &db::DataSource::currentChanged, this, [this] { UpdateActions(); });
    connect(source, &db::DataSource::dataChanged, this, [this] { UpdateActions(); });
    // The notifier is optional. When present, an invoices change reported elsewhere reloads this
    // list through CloseOpen.
    if (m_context.changes)
        connect(m_context.changes, &util::ChangeNotifications::invoicesChanged, this,
                &TFFakt::CloseOpen);

    {
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        // The saved column layout is applied before the first open, so the list never appears in
        // the default layout first.
        RestoreSettings(settings);
    }
    // The window opens with the filter off.
    util::RunGuarded([&] { m_data->open(m_context.user->RuId); });
    // Runs even after a failed open; UpdateActions then disables export and print because isOpen
    // is false.
    UpdateStatusLine();
    UpdateActions();
}

TFFakt::~TFFakt() {
    // The grid goes before the list it shows.
    delete m_grid;
    m_grid = nullptr;
    m_data->close();
}

// Creates a command owned by the window and adds it to the window itself, so its shortcut can fire
// while focus is inside the window. It is filed under its name for action() and UpdateActions; a
// repeated name replaces the earlier entry in m_actions.
QAction* TFFakt::addCommand(const char* name, const char* picture, const char* caption,
                            const char* hint) {
    const QString id = QString::fromLatin1(name);
    auto* action = new QAction(widgets::CommandIcon(QString::fromLatin1(picture)),
                               QString::fromUtf8(caption), this);
    action->setObjectName(id);
    action->setToolTip(QString::fromUtf8(hint));
    addAction(action);
    m_actions.insert(id, action);
    return action;
}

void TFFakt::buildToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Faktury"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarFakt"));
    m_toolBar->setIconSize(QSize(16, 16));
    // AddNavigation adds the record-moving commands bound to the invoice data source and registers
    // them in m_actions, so m_data must already exist.
    AddNavigation(this, m_toolBar, &m_data->DS_fakt(), m_actions);

    QAction* reload = addCommand("CloseOpen", "Refresh", "Znovunačtení", "Znovunačtení dat");
    connect(reload, &QAction::triggered, this, &TFFakt::CloseOpen);
    m_toolBar->addAction(reload);
    m_toolBar->addSeparator();

    QAction* define = addCommand("DefiniceFiltru", "DefiniceFiltru", "Definice &filtru", "Filtr");
    define->setStatusTip(QStringLiteral("Definice Filtru"));
    connect(define, &QAction::triggered, this, &TFFakt::DefiniceFiltru);
    QAction* filter = addCommand("Filtr", "Filtr", "Filtr", "Filtr");
    filter->setCheckable(true);
    // Ctrl+P toggles the filter only while focus is in this window or its children, so several
    // open list windows do not compete for the key.
    filter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    filter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(filter, &QAction::triggered, this, &TFFakt::SetFiltr);
    QAction* columns =
        addCommand("ColumnsSet", "ColumnsSet", "Nastavení sloupců", "Nastavení sloupců gridu");
    connect(columns, &QAction::triggered, this, &TFFakt::ColumnsSet);
    QAction* exportCsv = addCommand("ExportCsv", "ExportCsv", "Export do CSV",
                                    "Uložení zobrazených faktur do souboru CSV");
    connect(exportCsv, &QAction::triggered, this, &TFFakt::ExportCsv);
    QAction* print = addCommand("ActionTisk", "ActionTisk", "Tisk faktur",
                                "Tisk a export zobrazených faktur (PDF)");
    connect(print, &QAction::triggered, this, &TFFakt::TiskFaktur);

    m_toolBar->addAction(define);
    m_toolBar->addAction(filter);
    m_toolBar->addSeparator();
    m_toolBar->addAction(exportCsv);
    m_toolBar->addAction(print);
    // The commands beyond the navigation read better with their names.
    for (QAction* a : {define, filter, exportCsv, print})
        if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // No toolbar button takes focus, so clicking one leaves the keyboard focus, and with it the
    // shortcut context, where it was.
    for (QAction* a : m_toolBar->actions())
        if (QWidget* button = m_toolBar->widgetForAction(a))
            button->setFocusPolicy(Qt::NoFocus);
}

QWidget* TFFakt::buildBottomLine() {
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("PanelStatus"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(4, 2, 4, 2);
    m_status = new QLabel(line);
    m_status->setObjectName(QStringLiteral("LabelSoucty"));
    // The totals text can be selected with the mouse so it can be copied.
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_status);
    row->addStretch(1);
    row->addWidget(widgets::LegendSample(line, "LegendPoSplatnosti", OverdueColour, true));
    row->addWidget(new QLabel(QStringLiteral("- Po splatnosti"), line));
    row->addSpacing(12);
    row->addWidget(widgets::LegendSquare(line, "LegendDobropis", CreditNoteColour));
    row->addWidget(new QLabel(QStringLiteral("- Dobropis"), line));
    return line;
}

// ---- commands ----

void TFFakt::UpdateActions() {
    UpdateNavigation(m_data->DS_fakt(), m_actions);
    // Export and print need at least one row: a closed list, or one with no current row
    // (currentRow below 0), disables both.
    const bool rows = m_data->isOpen() && m_data->IBQ_fakt().currentRow() >= 0;
    m_actions.value(QStringLiteral("ExportCsv"))->setEnabled(rows);
    m_actions.value(QStringLiteral("ActionTisk"))->setEnabled(rows);
}

void TFFakt::UpdateStatusLine() {
    InvoiceTotals totals;
    if (!util::RunGuarded([&] { totals = m_data->totals(); }))
        return; // the line keeps what it showed
    // %1 takes the count, and the two-argument arg fills %2 and %3 with the unpaid and overdue
    // sums, each formatted with MoneyFormat.
    m_status->setText(QStringLiteral("Dokladů: %1    Neuhrazeno: %2 Kč    Po splatnosti: %3 Kč")
                          .arg(totals.count)
                          .arg(money(totals.unpaid), money(totals.overdue)));
}

void TFFakt::CloseOpen() {
    // Once closeEvent has begun, the data is closed, so a late change notification or click must
    // not reload it.
    if (m_closing)
        return;
    // A failed reload is reported, and the totals and commands are still recomputed from whatever
    // the list now holds.
    util::RunGuarded([&] { m_data->refresh(); });
    UpdateStatusLine();
    UpdateActions();
}

void TFFakt::applyFilter() {
    // With the filter off, an empty list of lines is passed. With it on, the user's saved lines
    // (keyed by LuId) are read afresh each time, so edits made in the dialog take effect.
    QStringList lines;
    if (m_filtrOn)
        lines = filters::SavedFilterLines(*m_context.database, filters::SadaFaktury,
                                          m_context.user->LuId);
    m_data->setFilterLines(lines);
}

void TFFakt::showFilterState() {
    // Puts the check mark back in line with m_filtrOn. This matters after a failed apply, because
    // clicking the checkable action has already flipped it. The main window's indicator then shows
    // the filter text or is cleared.
    m_actions.value(QStringLiteral("Filtr"))->setChecked(m_filtrOn);
    if (m_context.setFilterIndicator)
        m_context.setFilterIndicator(m_filtrOn ? FiltrActive : QString());
}

void TFFakt::SetFiltr(bool on) {
    if (m_closing)
        return;
    const bool was = m_filtrOn;
    // m_filtrOn is set before applyFilter because applyFilter reads it to choose between the saved
    // lines and none.
    m_filtrOn = on;
    // A filter that cannot be applied leaves the list as it was.
    if (!util::RunGuarded([&] { applyFilter(); }))
        m_filtrOn = was;
    showFilterState();
    UpdateStatusLine();
    UpdateActions();
}

void TFFakt::DefiniceFiltru() {
    util::RunGuarded([&] {
        // The filter is applied again only when the dialog returns OK and the filter is on. A
        // definition saved while the filter is off waits for the next SetFiltr(true).
        if (editFilter && editFilter() && m_filtrOn)
            applyFilter();
    });
    showFilterState();
    UpdateStatusLine();
    UpdateActions();
}

void TFFakt::ColumnsSet() {
    widgets::Tgridcolumn_setup::Execute(*m_grid, this);
}

void TFFakt::ExportCsv() {
    if (!askExportFile)
        return;
    const auto target = askExportFile();
    if (!target)
        return;
    // The columns as the user sees them: the shown ones, in their order.
    QList<CsvColumn> columns;
    for (const widgets::GridColumn& c : m_grid->columns())
        if (c.visible)
            columns << CsvColumn{c.fieldName, c.title};
    // The path and the encoding come from askExportFile; errors while writing reach the user
    // through RunGuarded.
    util::RunGuarded([&] { m_data->exportCsv(target->first, columns, target->second); });
}

void TFFakt::TiskFaktur() {
    if (!showReport)
        return;
    util::RunGuarded([&] {
        // The report is built from the SQL text the invoice query currently runs and the user's
        // RuId. It is executed on the window's database before being handed to showReport.
        const reports::Report report =
            InvoicesReport(m_data->IBQ_fakt().sql(), m_context.user->RuId);
        showReport(report.run(*m_context.database));
    });
}

// ---- settings and closing ----

void TFFakt::SaveSettings(QSettings& settings) const {
    m_grid->saveLayout(settings, SettingsClass);
}

void TFFakt::RestoreSettings(QSettings& settings) {
    m_grid->restoreLayout(settings, SettingsClass);
}

void TFFakt::closeEvent(QCloseEvent* event) {
    // The flag makes closing happen once even if closeEvent arrives again. It is set first so that
    // CloseOpen and SetFiltr ignore anything that fires while the data closes.
    if (!m_closing) {
        m_closing = true;
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        SaveSettings(settings);
        m_data->close();
        // The main window's indicator belongs to the active list.
        if (m_filtrOn && m_context.setFilterIndicator)
            m_context.setFilterIndicator(QString());
    }
    event->accept();
}

} // namespace views
