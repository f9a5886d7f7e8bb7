/*
 * The orders overview window builds a tool bar of four commands and a splitter holding the orders
 * grid, its colour legend and a marks line on the left, and the selected order's items on the
 * right, all reading from an OrderOverview it owns. Every change of the orders source runs
 * UpdateActions, which takes each command's enabled state and the marks text from the selected
 * order. RefreshObj rereads the lists on activation and on change notifications until closeEvent
 * sets m_closing, saves the settings and closes the data. Settings are restored in the constructor
 * before the lists are opened.
 */
#include "ordering/ui/FObjPrehled.h"

#include "accounts/Session.h"
#include "db/DbError.h"
#include "ordering/OrderEntryWindow.h"
#include "ordering/ui/OrderViews.h"
#include "util/ChangeNotifications.h"
#include "util/ErrorBoundary.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/ImageList.h"
#include "widgets/Legend.h"
#include "widgets/MdiChild.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace ordering {

namespace {

const QString SettingsClass = QStringLiteral("TFObjPrehled");
const QString LeftWidthKey = QStringLiteral("PanelLeft.Width");
const QString OrderPriceFormat = QStringLiteral("### ### ### ##0.00");
const QString ItemPriceFormat = QStringLiteral("### ### ##0.00");
// The four row colours serve both the row look and the legend squares, so changing one here
// changes both.
const QColor UnsentColour(255, 255, 0);
const QColor WithSupplierColour(0, 255, 0);
const QColor AnswerLostColour(255, 190, 110);
const QColor RefusedColour(255, 170, 170);
const QColor SelectedText(0, 0, 255);

// The field is looked up by name on every call; fieldIndexOrThrow throws when the query lacks it,
// so the row look needs DOKONCENO in the orders query although no column shows it.
QVariant valueAt(const db::Query& query, int row, const char* field) {
    return query.valueAt(row, query.fieldIndexOrThrow(QString::fromLatin1(field)));
}

// Every grid built here shows whole rows and cannot be edited.
widgets::DBGrid* listGrid(QWidget* parent, const char* name, db::DataSource* source,
                          const QList<widgets::GridColumn>& columns) {
    auto* grid = new widgets::DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setColumns(columns);
    grid->setRowSelect(true);
    grid->setReadOnly(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setDataSource(source);
    return grid;
}

} // namespace

TFObjPrehled::TFObjPrehled(const widgets::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    // Checked before anything is built, because the rest of the class uses the database and the
    // user without checking; the thrown error leaves no half-built window.
    if (!context.database || !context.user)
        throw db::DbError(QStringLiteral("Přehled objednávek nelze otevřít bez databáze a přihlášeného uživatele."));
    setObjectName(QStringLiteral("FObjPrehled"));
    setWindowTitle(QStringLiteral("Přehled objednávek"));
    setProperty("helpContext", HelpContext);
    m_data = std::make_unique<OrderOverview>(*context.database);
    // The default prints through the window's own context; a caller may replace or clear it, and
    // ActionTisk then does nothing.
    printOrder = [this](int orderId) { PrintOrder(m_context, orderId); };

    buildToolBar();
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_left = buildOrdersPart();
    m_splitter->addWidget(m_left);
    m_splitter->addWidget(buildItemsPart());
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The orders' list as wide as its columns, which grow with the program's font.
    m_splitter->setSizes({qRound(400 * widgets::GridWidthScale()), 600});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);

    db::DataSource* orders = &m_data->DS_obj();
    // Each of the three signals reruns UpdateActions, so the command states and the marks line
    // follow a new selection, a reopen and changed data.
    connect(orders, &db::DataSource::stateChanged, this, [this] { UpdateActions(); });
    connect(orders, &db::DataSource::currentChanged, this, [this] { UpdateActions(); });
    connect(orders, &db::DataSource::dataChanged, this, [this] { UpdateActions(); });

    // Without a notifier the lists are reread only on activation and by the refresh command.
    if (m_context.changes) {
        // The supplier answered or dropped an order: its number and items changed.
        connect(m_context.changes, &util::ChangeNotifications::orderAnswered, this,
                [this] { RefreshObj(); });
        connect(m_context.changes, &util::ChangeNotifications::orderDeleted, this,
                [this] { RefreshObj(); });
        connect(m_context.changes, &util::ChangeNotifications::orderMarked, this,
                [this] { RefreshObj(); });
    }

    {
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        // Runs after the splitter and both grids exist, since RestoreSettings sizes and lays them
        // out.
        RestoreSettings(settings);
    }
    // A failed open is shown to the user; the UpdateActions that follows then sees no selected
    // order.
    util::RunGuarded([&] { m_data->open(m_context.user->RuId); });
    UpdateActions();
    // Every activation of the window rereads the lists through RefreshObj.
    widgets::CallOnActivation(*this, [this] { activated(); });
}

TFObjPrehled::~TFObjPrehled() {
    // The refresher stops and the grids go before the lists they show.
    m_data->close();
    // Deleting the splitter deletes both grids, its children; the pointers are cleared because
    // m_data, with the lists the grids showed, is destroyed only after this body.
    delete m_splitter;
    m_splitter = nullptr;
    m_gridObj = nullptr;
    m_gridItems = nullptr;
}

void TFObjPrehled::buildToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Přehled objednávek"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarObj"));
    m_toolBar->setIconSize(QSize(16, 16));
    // One table row per command: its object name, caption, tool tip, picture and the member
    // function the action triggers.
    struct Command {
        const char* name;
        const char* caption;
        const char* hint;
        const char* picture;
        void (TFObjPrehled::*run)();
    };
    const Command commands[] = {
        {"RefreshObj", "Refreš", "Refreš", "Refresh", &TFObjPrehled::RefreshObj},
        {"EditObj", "Editace objednávky", "Editace objednávky", "Edit", &TFObjPrehled::EditObj},
        {"ZrusObj", "Zruš objednávku", "Zrušení objednávky z lokální evidence", "CancelOrder",
         &TFObjPrehled::ZrusObj},
        {"ActionTisk", "Tisk objednávky", "Tisk objednávky", "Print", &TFObjPrehled::ActionTisk},
    };
    for (const Command& c : commands) {
        const QString name = QString::fromLatin1(c.name);
        auto* action = new QAction(widgets::CommandIcon(QString::fromLatin1(c.picture)),
                                   QString::fromUtf8(c.caption), this);
        action->setObjectName(name);
        action->setToolTip(QString::fromUtf8(c.hint));
        connect(action, &QAction::triggered, this, c.run);
        addAction(action);
        m_toolBar->addAction(action);
        // UpdateActions and action() find the commands by these names, so a renamed command there
        // yields a null action.
        m_actions.insert(name, action);
    }
}

QWidget* TFObjPrehled::buildOrdersPart() {
    auto* part = new QWidget(this);
    part->setObjectName(QStringLiteral("PanelLeft"));
    auto* layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_gridObj = listGrid(part, "RxDBGridObj", &m_data->DS_obj(),
                         {widgets::ReadOnlyColumn("ID", "ID", 45),
                          widgets::ReadOnlyColumn("DTM", "Datum", 76, "dd.mm.yy hh:nn"),
                          widgets::ReadOnlyColumn("EL_N", "č. EL", 57),
                          widgets::ReadOnlyColumn("EL_N_DLUH", "č. EL dluh", 54),
                          widgets::ReadOnlyColumn("CENA", "Celkem cena", 64, OrderPriceFormat),
                          widgets::ReadOnlyColumn("POZN", "Pozn.", 64)});
    // Runs for each painted row and builds an OrderState from that row, not from the selected
    // order; LookOf picks the colour. Plain rows return at once, so the selected row's blue text
    // appears only on coloured rows.
    m_gridObj->setRowLook([](const db::Query& query, int row, widgets::RowLook& look) {
        OrderState order;
        order.present = true;
        order.dokonceno = valueAt(query, row, "DOKONCENO").toInt();
        order.elN = valueAt(query, row, "EL_N");
        order.marks = MarksAt(query, row);
        switch (LookOf(order)) {
        case OrderLook::Plain:
            return;
        case OrderLook::Unsent:
            look.background = UnsentColour;
            break;
        case OrderLook::WithSupplier:
            look.background = WithSupplierColour;
            break;
        case OrderLook::AnswerLost:
            look.background = AnswerLostColour;
            break;
        case OrderLook::Refused:
            look.background = RefusedColour;
            break;
        }
        if (row == query.currentRow())
            look.foreground = SelectedText;
    });
    // The right-click menu holds only editing and deleting.
    m_gridObj->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_gridObj->addAction(m_actions.value(QStringLiteral("EditObj")));
    m_gridObj->addAction(m_actions.value(QStringLiteral("ZrusObj")));
    // The double click goes through the action's enabled state, so a completed order is not opened
    // this way.
    connect(m_gridObj, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_actions.value(QStringLiteral("EditObj"))->isEnabled())
            EditObj();
    });
    layout->addWidget(m_gridObj, 1);

    auto* legend = new QWidget(part);
    legend->setObjectName(QStringLiteral("PanelLegenda"));
    auto* legendLayout = new QGridLayout(legend);
    legendLayout->setContentsMargins(2, 2, 2, 2);
    legendLayout->setHorizontalSpacing(4);
    // The legend uses columns 0-1 and 3-4; column 2 is a 10-pixel gap and column 5 stretches to
    // keep both pairs at the left.
    legendLayout->addWidget(widgets::LegendSquare(legend, "LegendNedokonceno", UnsentColour), 0, 0);
    legendLayout->addWidget(new QLabel(QStringLiteral("- Nedokončeno"), legend), 0, 1);
    legendLayout->addWidget(widgets::LegendSquare(legend, "LegendRozpracovana", WithSupplierColour),
                            0, 3);
    legendLayout->addWidget(new QLabel(QStringLiteral("- Rozpracovaná"), legend), 0, 4);
    legendLayout->addWidget(widgets::LegendSquare(legend, "LegendBezOdpovedi", AnswerLostColour), 1,
                            0);
    legendLayout->addWidget(new QLabel(QStringLiteral("- Přijato bez odpovědi"), legend), 1, 1);
    legendLayout->addWidget(widgets::LegendSquare(legend, "LegendOdmitnuto", RefusedColour), 1, 3);
    legendLayout->addWidget(new QLabel(QStringLiteral("- Odmítnuto"), legend), 1, 4);
    legendLayout->setColumnMinimumWidth(2, 10);
    legendLayout->setColumnStretch(5, 1);
    layout->addWidget(legend);

    // The text of the selected order's mark.
    m_stateLine = new QLabel(part);
    m_stateLine->setObjectName(QStringLiteral("LabelStavObj"));
    m_stateLine->setWordWrap(true);
    m_stateLine->setMargin(4);
    m_stateLine->setFrameShape(QFrame::Box);
    // Stays hidden until UpdateActions finds text for the selected order.
    m_stateLine->hide();
    layout->addWidget(m_stateLine);
    return part;
}

QWidget* TFObjPrehled::buildItemsPart() {
    m_gridItems = listGrid(this, "RxDBGridObjZbo", &m_data->DS_obj_zbo(),
                           {widgets::ReadOnlyColumn("NAZEV", "Položka", 204),
                            widgets::ReadOnlyColumn("POCET", "Poč. obj.", 52),
                            widgets::ReadOnlyColumn("POCET_OBJ", "Potvrzeno", 51),
                            widgets::ReadOnlyColumn("POCET_DLUH", "Poč. dluh.", 52),
                            widgets::ReadOnlyColumn("POCET_RABAT", "Poč. rab.", 49),
                            widgets::ReadOnlyColumn("CENA", "Cena/ks", 64, ItemPriceFormat),
                            widgets::ReadOnlyColumn("CENA_KS", "Cena", 64, ItemPriceFormat)});
    return m_gridItems;
}

// ---- commands ----

void TFObjPrehled::UpdateActions() {
    // Returns while no command exists yet.
    if (m_actions.isEmpty())
        return;
    // The selected order is read once, and every enabled state and the marks line below come from
    // that one snapshot.
    const OrderState order = m_data->selected();
    m_actions.value(QStringLiteral("RefreshObj"))->setEnabled(true);
    m_actions.value(QStringLiteral("EditObj"))->setEnabled(CanEditOrder(order));
    m_actions.value(QStringLiteral("ZrusObj"))->setEnabled(CanDeleteOrder(order));
    m_actions.value(QStringLiteral("ActionTisk"))->setEnabled(CanPrintOrder(order));
    const QString marks = MarksText(m_data->selectedId(), order);
    m_stateLine->setText(marks);
    // An order without marks gives empty text, which hides the line.
    m_stateLine->setVisible(!marks.isEmpty());
}

void TFObjPrehled::RefreshObj() {
    // After closeEvent the data is closed; a late notification or activation must not open it
    // again.
    if (m_closing)
        return;
    // A failed reread is shown to the user, and UpdateActions still runs so the commands match
    // what the lists now hold.
    util::RunGuarded([&] { m_data->refresh(); });
    UpdateActions();
}

void TFObjPrehled::EditObj() {
    // Checked again because the double click and the action both arrive here.
    if (!CanEditOrder(m_data->selected()))
        return;
    const int orderId = m_data->selectedId();
    util::RunGuarded([&] {
        // The entry window is asked for by the command name "OpenObjZbo" and must be an
        // OrderEntryWindow; an empty opener or any other result becomes an error shown to the
        // user.
        if (!m_context.openWindow)
            throw db::DbError(QStringLiteral("Okno objednávání zde nelze otevřít."));
        auto* entry =
            dynamic_cast<OrderEntryWindow*>(m_context.openWindow(QStringLiteral("OpenObjZbo")));
        if (!entry)
            throw db::DbError(QStringLiteral("Okno objednávání se neotevřelo."));
        entry->OpenOrder(orderId);
    });
}

// Deleting requires an order that is neither completed nor taken by the supplier.
void TFObjPrehled::ZrusObj() {
    if (!CanDeleteOrder(m_data->selected()))
        return;
    const int orderId = m_data->selectedId();
    // An order the supplier probably holds stays there whatever happens here.
    const OrderState order = m_data->selected();
    // An order accepted without a stored answer gets a warning question whose default is No; any
    // other order gets a plain confirmation.
    if (MayBeDoubled(order)) {
        if (!util::userMessages().askDefaultNo(util::UserMessages::Icon::Warning,
                                               synchro::CancelQuestionText(orderId, order.marks)))
            return;
    } else if (!util::userMessages().confirm(
                   QStringLiteral("Opravdu chcete smazat objednávku č. %1").arg(orderId))) {
        return;
    }
    // A failed deletion leaves the list as it was.
    if (util::RunGuarded([&] { m_data->deleteOrder(orderId); }))
        RefreshObj();
    UpdateActions();
}

void TFObjPrehled::ActionTisk() {
    // Both the order's state and a present print function are required.
    if (!CanPrintOrder(m_data->selected()) || !printOrder)
        return;
    const int orderId = m_data->selectedId();
    util::RunGuarded([&] { printOrder(orderId); });
}

// ---- activation, settings, closing ----

void TFObjPrehled::activated() {
    RefreshObj();
}

void TFObjPrehled::SaveSettings(QSettings& settings) const {
    settings.beginGroup(SettingsClass);
    // Only the left part's width is stored under the window's class; each grid stores its own
    // layout under the same class.
    settings.setValue(LeftWidthKey, m_left->width());
    settings.endGroup();
    m_gridObj->saveLayout(settings, SettingsClass);
    m_gridItems->saveLayout(settings, SettingsClass);
}

void TFObjPrehled::RestoreSettings(QSettings& settings) {
    settings.beginGroup(SettingsClass);
    // Without a stored width the default 0 leaves the splitter as the constructor set it.
    const int width = settings.value(LeftWidthKey, 0).toInt();
    settings.endGroup();
    if (width > 0) {
        const QList<int> sizes = m_splitter->sizes();
        // For example, a stored width of 350 with current sizes 500 and 600 gives sizes 350 and
        // 750; with both sizes still 0 the total becomes 450, giving 350 and 100.
        const int total = std::max(sizes.value(0) + sizes.value(1), width + 100);
        m_splitter->setSizes({width, total - width});
        m_left->resize(width, m_left->height());
    }
    m_gridObj->restoreLayout(settings, SettingsClass);
    m_gridItems->restoreLayout(settings, SettingsClass);
}

void TFObjPrehled::closeEvent(QCloseEvent* event) {
    // A second close event skips saving and closing; the event is accepted either way.
    if (!m_closing) {
        m_closing = true;
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        SaveSettings(settings);
        m_data->close();
    }
    event->accept();
}

} // namespace ordering
