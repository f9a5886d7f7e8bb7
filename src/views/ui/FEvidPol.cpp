/*
 * Shows the ordered items that are not yet issued: a toolbar with navigation and a refresh action,
 * a read-only grid over OrderedItems' DS_evid, and a colour legend. Rows marked as held get a
 * yellow background with blue text, and rows marked with a discount get teal text. The data is
 * opened once for the user's RuId when the window is built. After that it is refreshed by the
 * toolbar action, by change notifications and by the window's activations. Closing saves the
 * grid's layout and closes the data once. The destructor deletes the grid before it closes the
 * data.
 */
#include "views/ui/FEvidPol.h"

#include "accounts/Session.h"
#include "db/DbError.h"
#include "util/ChangeNotifications.h"
#include "util/ErrorBoundary.h"
#include "views/ui/ViewParts.h"
#include "widgets/DBGrid.h"
#include "widgets/ImageList.h"
#include "widgets/Legend.h"
#include "widgets/MdiChild.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace views {

namespace {

const QString SettingsClass = QStringLiteral("TFEvidPol");
const QColor HeldBackground(255, 255, 0);
const QColor HeldText(0, 0, 255); // the complement of the yellow background
const QColor DiscountText(0, 128, 128);

} // namespace

TFEvidPol::TFEvidPol(const widgets::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    // The window throws before it builds anything when the database or the user is missing.
    if (!context.database || !context.user)
        throw db::DbError(QStringLiteral("The ordered items window needs the database and the user."));
    setObjectName(QStringLiteral("FEvidPol"));
    setWindowTitle(QStringLiteral("Nevydané položky"));
    // m_data must exist before the toolbar and the grid are built, because both take its DS_evid.
    m_data = std::make_unique<OrderedItems>(*context.database);

    buildToolBar();
    m_grid = ListGrid(
        this, "RxDBGrid1", &m_data->DS_evid(),
        {widgets::ReadOnlyColumn("NAZEV", "Položka", 294),
         widgets::ReadOnlyColumn("POCET", "Počet", 39), widgets::ReadOnlyColumn("EL_N", "č.EL", 53),
         widgets::ReadOnlyColumn("SARZE", "Šarže", 65),
         widgets::ReadOnlyColumn("EXPIRACE", "Exspirace", 67, QStringLiteral("dd.mm.yyyy")),
         widgets::ReadOnlyColumn("DATUM_OBJ", "Datum obj.", 94,
                                 QStringLiteral("dd.mm.yyyy hh:nn"))});
    // The marks are checked in this order, so a row that is both held and discounted shows a
    // yellow background with teal text; fieldIndexOrThrow throws if DLUH or RABAT is missing.
    m_grid->setRowLook([](const db::Query& query, int row, widgets::RowLook& look) {
        const ItemMarks marks =
            MarksOf(query.valueAt(row, query.fieldIndexOrThrow(QStringLiteral("DLUH"))).toInt(),
                    query.valueAt(row, query.fieldIndexOrThrow(QStringLiteral("RABAT"))).toInt());
        if (marks.held) {
            look.background = HeldBackground;
            look.foreground = HeldText;
        }
        if (marks.discount)
            look.foreground = DiscountText;
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buildLegend());
    // The window is sized after the grid is in the layout, because sizeHint adds up the grid's
    // column widths.
    resize(sizeHint());

    db::DataSource* source = &m_data->DS_evid();
    // These three signals keep the navigation actions in step with the list's state, current row
    // and data.
    connect(source, &db::DataSource::stateChanged, this, [this] { UpdateActions(); });
    connect(source, &db::DataSource::currentChanged, this, [this] { UpdateActions(); });
    connect(source, &db::DataSource::dataChanged, this, [this] { UpdateActions(); });
    // Change notifications are optional; without them the list is refreshed only by the user or by
    // activation.
    if (m_context.changes)
        connect(m_context.changes, &util::ChangeNotifications::orderedItemsChanged, this,
                [this] { Refresh(); });

    {
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        RestoreSettings(settings);
    }
    // The flag is true only when the opening succeeded.
    m_openedUnseen = util::RunGuarded([&] { m_data->open(m_context.user->RuId); });
    UpdateActions();
    // The activation that follows the opening finds the items just read (a
    // failed opening is tried again by it).
    widgets::CallOnActivation(*this, [this] {
        // std::exchange clears the flag, so only the first activation after a successful opening
        // skips the refresh; every later activation, and the first one after a failed opening,
        // refreshes.
        if (!std::exchange(m_openedUnseen, false))
            Refresh();
    });
}

TFEvidPol::~TFEvidPol() {
    // The grid goes before the list it shows.
    delete m_grid;
    m_grid = nullptr;
    m_data->close();
}

QSize TFEvidPol::sizeHint() const {
    int columns = 0;
    for (int i = 0; i < m_grid->horizontalHeader()->count(); ++i)
        if (!m_grid->isColumnHidden(i))
            columns += m_grid->columnWidth(i);
    // The grid's frame and the room of its vertical scroll bar.
    const int width = columns + 2 * m_grid->frameWidth() +
                      m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    // The visible columns add up to 612 px; with a frame of 1 and a 16 px scroll bar that is 630,
    // so the minimum of 720 wins.
    return QSize(std::max(720, width), 400);
}

void TFEvidPol::buildToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Objednané položky"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarEvidPol"));
    m_toolBar->setIconSize(QSize(16, 16));
    // AddNavigation puts its actions on the toolbar and into m_actions, the map that
    // UpdateNavigation later updates.
    AddNavigation(this, m_toolBar, &m_data->DS_evid(), m_actions);
    auto* refresh = new QAction(widgets::CommandIcon(QStringLiteral("Refresh")),
                                QStringLiteral("Refreš"), this);
    refresh->setObjectName(QStringLiteral("Refresh"));
    refresh->setToolTip(QStringLiteral("Refreš"));
    connect(refresh, &QAction::triggered, this, &TFEvidPol::Refresh);
    addAction(refresh);
    m_toolBar->addAction(refresh);
    // The refresh action is registered under its object name "Refresh" next to the navigation
    // actions.
    m_actions.insert(refresh->objectName(), refresh);
}

QWidget* TFEvidPol::buildLegend() {
    auto* legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("PanelLegenda"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(4, 2, 4, 2);
    row->addStretch(1);
    row->addWidget(widgets::LegendSquare(legend, "LegendEvidence", HeldBackground));
    row->addWidget(new QLabel(QStringLiteral("- V evidenci"), legend));
    row->addSpacing(12);
    row->addWidget(widgets::LegendSample(legend, "LegendRabat", DiscountText, false));
    row->addWidget(new QLabel(QStringLiteral("- Rabat"), legend));
    return legend;
}

void TFEvidPol::Refresh() {
    // Once closing has started the data is closed, so refreshes from notifications or activation
    // are ignored.
    if (m_closing)
        return;
    util::RunGuarded([&] { m_data->refresh(); });
    // The actions are updated whether or not the refresh succeeded.
    UpdateActions();
}

void TFEvidPol::UpdateActions() {
    UpdateNavigation(m_data->DS_evid(), m_actions);
}

void TFEvidPol::SaveSettings(QSettings& settings) const {
    m_grid->saveLayout(settings, SettingsClass);
}

void TFEvidPol::RestoreSettings(QSettings& settings) {
    m_grid->restoreLayout(settings, SettingsClass);
}

void TFEvidPol::closeEvent(QCloseEvent* event) {
    // The flag makes sure the settings are saved and the data closed only once, even if closeEvent
    // comes again; the event is always accepted.
    if (!m_closing) {
        m_closing = true;
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        SaveSettings(settings);
        m_data->close();
    }
    event->accept();
}

} // namespace views
