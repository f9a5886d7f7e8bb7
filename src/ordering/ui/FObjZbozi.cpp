/*
 * The order entry window extends the goods catalog with a quantity box beside the search line and
 * an order part under a vertical splitter: the order's items, the answer batches of the current
 * item, a header with the note, the "Neevidovat" box and three counters, and a sums grid. The
 * order's data and rules live in an OrderEntry it owns; each command calls it through RunGuarded
 * and then UpdateOrderActions, which enables commands by OrderEntry's Can* queries. A
 * ThreadRefreshQuery rereads the answer after the current item changes. closeEvent stops the
 * refresher and closes the order once the base window accepts closing.
 */
#include "ordering/ui/FObjZbozi.h"

#include "db/Database.h"
#include "db/ThreadRefreshQuery.h"
#include "ordering/OrderEntry.h"
#include "ordering/OrderImport.h"
#include "ordering/ui/DlgNahrSelect.h"
#include "ordering/ui/OrderViews.h"
#include "sync/OrderExchange.h"
#include "sync/ui/FAkt.h"
#include "util/ChangeNotifications.h"
#include "util/ErrorBoundary.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/ImageList.h"
#include "widgets/Legend.h"
#include "widgets/QueryModel.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QHash>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ordering {

// Evidovano is both the background of answer rows with DLUH set and the first legend square.
const QColor TFObjZbozi::Evidovano(255, 255, 176);
const QColor TFObjZbozi::Rabat(223, 240, 191);
// The rebate background of the current answer row.
const QColor TFObjZbozi::RabatSelected(54, 103, 24);
const QColor TFObjZbozi::DluhItem(255, 255, 0);
const QColor TFObjZbozi::StateBusy(208, 224, 251);
const QColor TFObjZbozi::StateAnswerLost(255, 190, 110);
const QColor TFObjZbozi::StateRefused(255, 170, 170);

namespace {

const QString PriceFormat = QStringLiteral("### ### ### ##0.00");
const QString OrderHeightKey = QStringLiteral("PanelObj.Height");
const QString AnswerWidthKey = QStringLiteral("PanelOzr.Width");
const QColor Cancelled(Qt::red);
const QColor Fuchsia(255, 0, 255);
const QColor Blue(0, 0, 255);
const QColor Green(0, 128, 0);

// A null field gives 0 through toInt.
int intAt(const db::Query& query, int row, const char* field) {
    return query.valueAt(row, query.fieldIndexOrThrow(QString::fromLatin1(field))).toInt();
}

// Each grid built here shows whole rows, cannot be edited, and offers its actions as a right-click
// menu.
widgets::DBGrid* makeGrid(QWidget* parent, const char* name) {
    auto* grid = new widgets::DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setRowSelect(true);
    grid->setReadOnly(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

// A bold action marks the one a double click or Enter performs.
void makeDefault(QAction* action) {
    QFont font = action->font();
    font.setBold(true);
    action->setFont(font);
}

} // namespace

TFObjZbozi::TFObjZbozi(const widgets::WindowContext& context, QWidget* parent)
    : catalog::TFZbozi(context, parent) {
    setObjectName(QStringLiteral("FObjZbozi"));
    setWindowTitle(QStringLiteral("Objednávání"));
    setProperty("helpContext", HelpContext);
    // Created before anything below uses m_order; the order takes the context's action queue.
    m_order = std::make_unique<OrderEntry>(*context.database, *context.user, context.actionQueue);
    // A caller may replace this; the default shows the substitutes dialog near the mouse pointer.
    selectSubstitute = [this](OrderEntry& order, int idObjZbo) {
        return TDlgNahrSelect::Execute(order, idObjZbo, QCursor::pos(), this);
    };

    // The quantity box beside the search line.
    if (QWidget* panel = CatalogPart()->findChild<QWidget*>(QStringLiteral("PanelHledej"))) {
        if (auto* row = qobject_cast<QHBoxLayout*>(panel->layout())) {
            auto* label = new QLabel(QStringLiteral("Počet:"), panel);
            m_pocet = new QSpinBox(panel);
            m_pocet->setObjectName(QStringLiteral("EditPocet"));
            // The range keeps zero and negative counts from ever reaching AddGoods.
            m_pocet->setRange(1, 9999999);
            m_pocet->setValue(1);
            m_pocet->setMinimumWidth(80);
            label->setBuddy(m_pocet);
            row->insertWidget(2, label);
            row->insertWidget(3, m_pocet);
        }
    }
    if (!m_pocet) { // a catalog without the search panel: the box stands alone
        m_pocet = new QSpinBox(CatalogPart());
        m_pocet->setRange(1, 9999999);
    }
    // eventFilter resets the box to 1 when it gains focus and adds the current goods when Enter is
    // pressed in it.
    m_pocet->installEventFilter(this);

    buildOrderPart();

    // The catalog above, the order below a movable splitter.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    outer->removeWidget(CatalogPart());
    m_splitterObj = new QSplitter(Qt::Vertical, this);
    m_splitterObj->setObjectName(QStringLiteral("SplitterObj"));
    m_splitterObj->setChildrenCollapsible(false);
    m_splitterObj->addWidget(CatalogPart());
    m_splitterObj->addWidget(m_orderPart);
    // The catalog takes any extra height; the order part keeps its own.
    m_splitterObj->setStretchFactor(0, 1);
    m_splitterObj->setStretchFactor(1, 0);
    m_splitterObj->setSizes({400, 300});
    outer->addWidget(m_splitterObj, 1);

    // The catalog's extra default command.
    widgets::DBGrid* goods = RxDBGridZbozi();
    // The add command goes first in the catalog grid's menu and is made bold as that grid's
    // default.
    QAction* add = m_orderActions.value(QStringLiteral("ActionAddZbozi"));
    const QList<QAction*> existing = goods->actions();
    goods->insertAction(existing.isEmpty() ? nullptr : existing.first(), add);
    makeDefault(add);

    db::DataSource* catalog = &data().DS_zbozi();
    // A new catalog row selects the same goods among the order's items, then the commands follow.
    connect(catalog, &db::DataSource::currentChanged, this, [this] {
        followCatalog();
        UpdateOrderActions();
    });
    connect(catalog, &db::DataSource::dataChanged, this, [this] { UpdateOrderActions(); });
    connect(catalog, &db::DataSource::stateChanged, this, [this] { UpdateOrderActions(); });

    // The answer follows the current item once the user pauses.
    m_refresh = std::make_unique<db::ThreadRefreshQuery>(
        &m_order->DS_ObjZbo(), QStringLiteral("ID"), QList<db::DataSource*>{&m_order->DS_ozr()},
        QStringLiteral("id"));
    db::DataSource* items = &m_order->DS_ObjZbo();
    connect(items, &db::DataSource::currentChanged, this, [this] {
        m_refresh->Wake();
        UpdateOrderActions();
    });
    connect(items, &db::DataSource::dataChanged, this, [this] {
        m_refresh->Wake();
        UpdateOrderActions();
    });
    connect(items, &db::DataSource::stateChanged, this, [this] {
        m_refresh->Wake();
        UpdateOrderActions();
    });
    db::DataSource* answer = &m_order->DS_ozr();
    // The answer source's data and state changes only update the commands.
    for (auto signal : {&db::DataSource::dataChanged, &db::DataSource::stateChanged})
        connect(answer, signal, this, [this] { UpdateOrderActions(); });
    connect(answer, &db::DataSource::currentChanged, this, [this] { UpdateOrderActions(); });
    db::DataSource* header = &m_order->DS_Obj();
    // A reread or changed header refills the header controls, which also refreshes the state line
    // and the commands.
    connect(header, &db::DataSource::dataChanged, this, [this] { showHeader(); });
    connect(header, &db::DataSource::stateChanged, this, [this] { showHeader(); });
    db::DataSource* summary = &m_order->DS_obj_souhrn();
    connect(summary, &db::DataSource::dataChanged, this, [this] { showSummary(); });
    connect(summary, &db::DataSource::stateChanged, this, [this] { showSummary(); });

    // An order on its way to the supplier is shown read-only until its answer
    // is stored; its marks show as soon as they are set.
    if (util::ChangeNotifications* changes = context.changes) {
        // Every order's busy state goes to the order entry; only a notice about the shown order
        // redraws the state line and the commands.
        connect(changes, &util::ChangeNotifications::orderBusy, this, [this](int id, bool busy) {
            m_order->SetOrderBusy(id, busy);
            if (m_order->OrderId() == id) {
                showState();
                UpdateOrderActions();
            }
        });
        connect(changes, &util::ChangeNotifications::orderMarked, this, [this](int id) {
            // Reopening the header source triggers showHeader through its signals.
            if (m_order->OrderId() == id)
                util::RunGuarded([&] { m_order->DS_Obj().reopen(); });
        });
    }

    {
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        // The splitters now exist, so this call also applies their stored sizes; the catalog
        // base's own earlier call returned before them.
        RestoreSettings(settings);
    }
    // The initial fill, since no source signal has arrived yet.
    showHeader();
    showSummary();
    UpdateOrderActions();
}

TFObjZbozi::~TFObjZbozi() {
    // The refresher is stopped first so that no reread starts on sources being torn down.
    m_refresh->Stop();
    // Nothing of this window may run while the catalog part goes after it.
    for (db::DataSource* source :
         {&m_order->DS_Obj(), &m_order->DS_ObjZbo(), &m_order->DS_ozr(), &m_order->DS_obj_sum(),
          &m_order->DS_obj_souhrn(), &data().DS_zbozi()})
        disconnect(source, nullptr, this, nullptr);
    // The filters on the quantity box and the catalog grid are removed before those widgets go.
    m_pocet->removeEventFilter(this);
    RxDBGridZbozi()->removeEventFilter(this);
    // The controls go before the data they show.
    delete m_orderPart;
    m_orderPart = nullptr;
    // A program ended by the system closes its database even when this window
    // refused to close (an order at the supplier): the order is stored, so
    // there is nothing left to release, and a destructor must not throw.
    if (context().database->isOpen())
        m_order->CloseOrder();
}

// The order's own commands are looked up first, then the catalog's by the same name.
QAction* TFObjZbozi::orderAction(const QString& name) const {
    if (QAction* a = m_orderActions.value(name))
        return a;
    return action(name);
}

// ---- building ----

namespace {

// The picture each command of the order part shows.
QString PictureOf(const QString& command) {
    static const QHash<QString, QString> pictures{
        {QStringLiteral("CloseOpenObj"), QStringLiteral("Refresh")},
        {QStringLiteral("ActionSaveObj"), QStringLiteral("Commit")},
        {QStringLiteral("ActionZrusCelouObj"), QStringLiteral("CancelOrder")},
        {QStringLiteral("ActionImportObj"), QStringLiteral("Import")},
        {QStringLiteral("ActionPrehledObj"), QStringLiteral("OpenEvidPol")},
        {QStringLiteral("ActionTiskObj"), QStringLiteral("Print")},
        {QStringLiteral("ActionObjednej"), QStringLiteral("SendOrder")},
        {QStringLiteral("ActionPotvrdObj"), QStringLiteral("CompleteOrder")},
        {QStringLiteral("ActionAddZbozi"), QStringLiteral("Insert")},
        {QStringLiteral("ActionSetEvidovat"), QStringLiteral("Edit")},
        {QStringLiteral("ActionZrusPol"), QStringLiteral("Delete")},
        {QStringLiteral("ActionNajdiPolozku"), QStringLiteral("Search")},
        {QStringLiteral("ActionNahrSelect"), QStringLiteral("Next")},
        {QStringLiteral("ActionZrusSarzi"), QStringLiteral("Delete")},
    };
    // A command missing from the table shows the picture of its own name; ActionMoveEvidovane is
    // such a command.
    return pictures.value(command, command);
}

} // namespace

QAction* TFObjZbozi::addOrderCommand(const QString& name, const QString& caption,
                                     void (TFObjZbozi::*run)(), const QString& hint) {
    // Without a hint, the caption serves as both tool tip and status tip.
    auto* a = new QAction(widgets::CommandIcon(PictureOf(name)), caption, this);
    a->setObjectName(name);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint.isEmpty() ? caption : hint);
    // The lambda calls the member function pointer on this window.
    connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    m_orderActions.insert(name, a);
    return a;
}

void TFObjZbozi::buildOrderPart() {
    // The object names given here are the keys that UpdateOrderActions, orderAction and the tool
    // bar use.
    addOrderCommand(QStringLiteral("CloseOpenObj"), QStringLiteral("Znvunačtení"),
                    &TFObjZbozi::CloseOpenObj);
    addOrderCommand(QStringLiteral("ActionSaveObj"), QStringLiteral("Ulož objednávku"),
                    &TFObjZbozi::ActionSaveObj);
    addOrderCommand(QStringLiteral("ActionZrusCelouObj"), QStringLiteral("Zruš objednávku"),
                    &TFObjZbozi::ZrusCelouObj);
    addOrderCommand(QStringLiteral("ActionImportObj"), QStringLiteral("Import objednávky"),
                    &TFObjZbozi::ImportObj,
                    QStringLiteral("Import objednávky z jiného systému (%1)")
                        .arg(importSystemName()));
    addOrderCommand(QStringLiteral("ActionPrehledObj"), QStringLiteral("Přehled objednaného zboží"),
                    &TFObjZbozi::PrehledObj);
    addOrderCommand(QStringLiteral("ActionTiskObj"), QStringLiteral("Tisk objednávky"),
                    &TFObjZbozi::TiskObj);
    addOrderCommand(QStringLiteral("ActionObjednej"), QStringLiteral("Odeslání objednávky"),
                    &TFObjZbozi::Objednej);
    addOrderCommand(QStringLiteral("ActionPotvrdObj"), QStringLiteral("Dokončení objednávky"),
                    &TFObjZbozi::PotvrdObj, QStringLiteral("Odeslání + Dokončení objednávky"));
    addOrderCommand(QStringLiteral("ActionAddZbozi"), QStringLiteral("Přidej položku do objednávky"),
                    &TFObjZbozi::AddZbozi);
    addOrderCommand(QStringLiteral("ActionSetEvidovat"), QStringLiteral("Evidovat ANO/NE"),
                    &TFObjZbozi::SetEvidovat);
    addOrderCommand(QStringLiteral("ActionZrusPol"), QStringLiteral("Zrušit"),
                    &TFObjZbozi::ZrusPol, QStringLiteral("Zruší vybranou položku z objednávky"));
    addOrderCommand(QStringLiteral("ActionNajdiPolozku"), QStringLiteral("Najdi položku"),
                    &TFObjZbozi::NajdiPolozku);
    addOrderCommand(QStringLiteral("ActionNahrSelect"), QStringLiteral("Použij náhradu"),
                    &TFObjZbozi::NahrSelect);
    addOrderCommand(QStringLiteral("ActionZrusSarzi"), QStringLiteral("Zrušit"),
                    &TFObjZbozi::ZrusSarzi, QStringLiteral("Smaže vybranou šarži z objednávky"));
    // It has no caption and is put on neither the bar nor a grid menu here.
    addOrderCommand(QStringLiteral("ActionMoveEvidovane"), QString(),
                    &TFObjZbozi::ActionMoveEvidovane);

    m_orderPart = new QWidget(this);
    m_orderPart->setObjectName(QStringLiteral("PanelObj"));
    auto* layout = new QVBoxLayout(m_orderPart);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_toolBarObj = new QToolBar(QStringLiteral("Objednávka"), m_orderPart);
    m_toolBarObj->setObjectName(QStringLiteral("ToolBarObj"));
    m_toolBarObj->setIconSize(QSize(16, 16));
    m_toolBarObj->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // On the bar the commands go by short names, so that all of them fit beside
    // their pictures also on a small screen; menus and tool tips keep the captions.
    const struct {
        const char* name;
        const char* shortName;
    } onBar[] = {{"CloseOpenObj", "Znovunačtení"}, {"ActionSaveObj", "Uložit"},
                 {"ActionZrusCelouObj", "Zrušit"},   {"ActionImportObj", "Import"},
                 {"ActionPrehledObj", "Objednané zboží"}, {"ActionTiskObj", "Tisk"},
                 {"ActionObjednej", "Odeslat"},     {"ActionPotvrdObj", "Dokončit"}};
    for (const auto& command : onBar) {
        // Every name in this table must be one registered above, because the action is used
        // without a null check.
        QAction* a = m_orderActions.value(QString::fromLatin1(command.name));
        a->setIconText(QString::fromUtf8(command.shortName));
        m_toolBarObj->addAction(a);
    }
    // The buttons take no focus, so a click leaves the focus in the grid or box where the user
    // works.
    for (QAction* a : m_toolBarObj->actions())
        if (QWidget* button = m_toolBarObj->widgetForAction(a))
            button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_toolBarObj);

    m_splitterOzr = new QSplitter(Qt::Horizontal, m_orderPart);
    m_splitterOzr->setObjectName(QStringLiteral("SplitterOzr"));
    m_splitterOzr->setChildrenCollapsible(false);

    // The items, under the line that tells why the order cannot change now or
    // what went wrong with its last send.
    auto* itemsPanel = new QWidget(m_splitterOzr);
    itemsPanel->setObjectName(QStringLiteral("PanelObjZbo"));
    auto* itemsLayout = new QVBoxLayout(itemsPanel);
    itemsLayout->setContentsMargins(0, 0, 0, 0);
    itemsLayout->setSpacing(2);
    m_stateLine = new QLabel(itemsPanel);
    m_stateLine->setObjectName(QStringLiteral("LabelStavObj"));
    m_stateLine->setWordWrap(true);
    m_stateLine->setAutoFillBackground(true);
    m_stateLine->setMargin(4);
    m_stateLine->setFrameShape(QFrame::Box);
    m_stateLine->hide();
    itemsLayout->addWidget(m_stateLine);
    m_items = makeGrid(itemsPanel, "DBGridObjZbo");
    // A ticked column computed per row: EVIDOVAT equal to 1 shows ticked, while any other value,
    // null included, shows unticked.
    widgets::GridColumn d = widgets::ReadOnlyColumn("d", "Evidovat", 45);
    d.tick = true;
    d.calculatedKind = db::FieldType::Integer;
    d.calculate = [](const db::Query& query, int row) -> QVariant {
        return intAt(query, row, "EVIDOVAT") == 1 ? 1 : 0;
    };
    m_items->setColumns({widgets::ReadOnlyColumn("NAZEV", "Položka", 289),
                         widgets::ReadOnlyColumn("POCET", "Počet", 39),
                         widgets::ReadOnlyColumn("POCET_OBJ", "Potvrzeno", 60),
                         widgets::ReadOnlyColumn("POCET_DLUH", "V evidenci"), d,
                         widgets::ReadOnlyColumn("CENA", "Cena/ks", 64, PriceFormat),
                         widgets::ReadOnlyColumn("CENA_KS", "Cena", 64, PriceFormat)});
    // Captured by value when the window is built, so a later change of the user's MinExpir only
    // applies in a new window.
    const int minExpir = m_order->user().MinExpir;
    // Later rules override earlier ones. For example, POCET 10 with POCET_OBJ 4 makes the name
    // bold and blue; a MIN_EXPR below MinExpir then turns it fuchsia, still bold. A row with POCET
    // and POCET_RABAT both 0 is red, but its POCET_DLUH cell turns yellow when POCET_DLUH is above
    // 0.
    m_items->setCellLook([minExpir](const db::Query& query, int row, const QString& field,
                                    widgets::RowLook& look) {
        const bool selected = row == query.currentRow();
        const int pocet = intAt(query, row, "POCET");
        const int pocetObj = intAt(query, row, "POCET_OBJ");
        const int pocetDluh = intAt(query, row, "POCET_DLUH");
        const int pocetRabat = intAt(query, row, "POCET_RABAT");
        // Confirmed at all: the name in bold, in blue while partly covered.
        if (pocetObj != 0 && field == QLatin1String("NAZEV")) {
            look.bold = true;
            if (pocetObj < pocet)
                look.foreground = Blue;
        }
        // Cancelled.
        if (pocet == 0 && pocetRabat == 0)
            look.background = Cancelled;
        if (field == QLatin1String("POCET_OBJ")) {
            if (pocetRabat > 0)
                look.background = Rabat;
            if (selected)
                look.foreground = Green;
        }
        if (field == QLatin1String("POCET_DLUH")) {
            if (pocetDluh > 0)
                look.background = DluhItem;
            if (selected)
                look.foreground = Blue;
        }
        // The nearest expiry is too close.
        if (intAt(query, row, "MIN_EXPR") < minExpir)
            look.foreground = Fuchsia;
    });
    // Every added goods reads the items again: a block of rows covers the
    // screen, the rest arrives as the user scrolls down.
    m_items->queryModel()->setFetchBlock(64);
    // The items are reread in place so the current row and scroll position survive an added goods.
    m_items->queryModel()->setReloadInPlace(true);
    m_items->setDataSource(&m_order->DS_ObjZbo());
    // The right-click menu of the items holds the item commands.
    for (const char* name :
         {"ActionSetEvidovat", "ActionZrusPol", "ActionNajdiPolozku", "ActionNahrSelect"})
        m_items->addAction(m_orderActions.value(QString::fromLatin1(name)));
    // Finding the item in the catalog is what a double click on an item does.
    makeDefault(m_orderActions.value(QStringLiteral("ActionNajdiPolozku")));
    connect(m_items, &QAbstractItemView::doubleClicked, this, [this] { NajdiPolozku(); });
    itemsLayout->addWidget(m_items, 1);
    m_splitterOzr->addWidget(itemsPanel);

    // The answer to the current item, with the legend under it.
    auto* answerPanel = new QWidget(m_splitterOzr);
    answerPanel->setObjectName(QStringLiteral("PanelOzr"));
    auto* answerLayout = new QVBoxLayout(answerPanel);
    answerLayout->setContentsMargins(0, 0, 0, 0);
    answerLayout->setSpacing(2);
    m_answer = makeGrid(answerPanel, "DBGridOzr");
    widgets::GridColumn expirace =
        widgets::ReadOnlyColumn("EXPIRACE", "Exspirace", 50, QStringLiteral("dd.mm.yy"));
    m_answer->setColumns({widgets::ReadOnlyColumn("SARZE", "Šarže", 97), expirace,
                          widgets::ReadOnlyColumn("POCET", "Počet", 39)});
    // Order matters: DLUH sets the background, RABAT overrides it, ZRUSIT overrides both, and a
    // too-near expiry overrides the text colour last.
    m_answer->setRowLook([minExpir](const db::Query& query, int row, widgets::RowLook& look) {
        const bool selected = row == query.currentRow();
        if (intAt(query, row, "DLUH") == 1) {
            look.background = selected ? DluhItem : Evidovano;
            if (selected)
                look.foreground = Blue;
        }
        if (intAt(query, row, "RABAT") == 1)
            look.background = selected ? RabatSelected : Rabat;
        if (intAt(query, row, "ZRUSIT") == 1)
            look.background = Cancelled;
        if (intAt(query, row, "MIN_EXPR") < minExpir)
            look.foreground = Fuchsia;
    });
    m_answer->queryModel()->setReloadInPlace(true);
    m_answer->setDataSource(&m_order->DS_ozr());
    m_answer->addAction(m_orderActions.value(QStringLiteral("ActionZrusSarzi")));
    answerLayout->addWidget(m_answer, 1);

    auto* legend = new QWidget(answerPanel);
    legend->setObjectName(QStringLiteral("PanelLegenda"));
    auto* legendLayout = new QGridLayout(legend);
    legendLayout->setContentsMargins(2, 2, 2, 2);
    legendLayout->addWidget(widgets::LegendSquare(legend, "", Evidovano), 0, 0);
    legendLayout->addWidget(new QLabel(QStringLiteral("- Evidováno"), legend), 0, 1);
    legendLayout->addWidget(widgets::LegendSquare(legend, "", Rabat), 1, 0);
    legendLayout->addWidget(new QLabel(QStringLiteral("- Rabat"), legend), 1, 1);
    legendLayout->addWidget(widgets::LegendSquare(legend, "", Cancelled), 2, 0);
    legendLayout->addWidget(new QLabel(QStringLiteral("- Zrušeno"), legend), 2, 1);
    // Sample text in the text colours that the cell looks use for a bad expiry and for partial
    // cover.
    auto* expiry = new QLabel(QStringLiteral("abc"), legend);
    expiry->setObjectName(QStringLiteral("LegendExpirace"));
    expiry->setStyleSheet(QStringLiteral("color: rgb(255,0,255);"));
    legendLayout->addWidget(expiry, 3, 0);
    legendLayout->addWidget(new QLabel(QStringLiteral("- Špatná exspirace"), legend), 3, 1);
    auto* partly = new QLabel(QStringLiteral("abc"), legend);
    partly->setObjectName(QStringLiteral("LegendCastecne"));
    partly->setStyleSheet(QStringLiteral("color: rgb(0,0,255); font-weight: bold;"));
    legendLayout->addWidget(partly, 4, 0);
    legendLayout->addWidget(new QLabel(QStringLiteral("- Částečně vykryto"), legend), 4, 1);
    legendLayout->setColumnStretch(1, 1);
    answerLayout->addWidget(legend);
    m_splitterOzr->addWidget(answerPanel);
    m_splitterOzr->setStretchFactor(0, 1);
    m_splitterOzr->setStretchFactor(1, 0);
    // The answer panel's width grows with the grid font, like its columns.
    m_splitterOzr->setSizes({700, qRound(200 * widgets::GridWidthScale())});
    layout->addWidget(m_splitterOzr, 1);

    layout->addWidget(buildHeader(m_orderPart));
}

QWidget* TFObjZbozi::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("PanelHlavicka"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(2, 2, 2, 2);

    auto* left = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    m_objId = new QLabel(header);
    m_objId->setObjectName(QStringLiteral("LabelObjId"));
    QFont bold = m_objId->font();
    bold.setBold(true);
    m_objId->setFont(bold);
    m_objId->setMinimumWidth(60);
    first->addWidget(m_objId);
    auto* poznLabel = new QLabel(QStringLiteral("Poznámka:"), header);
    first->addWidget(poznLabel);
    m_pozn = new QLineEdit(header);
    m_pozn->setObjectName(QStringLiteral("DBEditPozn"));
    // The note is cut at 100 characters in the line.
    m_pozn->setMaxLength(100);
    poznLabel->setBuddy(m_pozn);
    first->addWidget(m_pozn, 1);
    left->addLayout(first);

    auto* second = new QHBoxLayout;
    m_neevidovat = new QCheckBox(QStringLiteral("Neevidovat u dodavatele"), header);
    m_neevidovat->setObjectName(QStringLiteral("DBCheckBoxNeevidovat"));
    m_neevidovat->setToolTip(QStringLiteral(
        "Evidované položky budou po dokončení objednávky přesunuty do rozpracované objednávky"));
    second->addWidget(m_neevidovat);
    second->addSpacing(20);
    auto* souhrn = new QLabel(QStringLiteral("Souhrn"), header);
    souhrn->setFont(bold);
    second->addWidget(souhrn);
    // The counters' order must match the fields in showSummary: the items kept with the supplier,
    // the rebate items, and the items with a bad expiry.
    const char* hints[3] = {"Počet položek v evidenci", "Počet rabatových položek",
                            "Počet položek se špatnou exspirací"};
    const char* colours[3] = {"rgb(255,255,13)", "rgb(0,255,0)", "rgb(255,0,255)"};
    for (int i = 0; i < 3; ++i) {
        m_counters[i] = new QLabel(header);
        m_counters[i]->setObjectName(QStringLiteral("LabelSouhrn%1").arg(i + 1));
        m_counters[i]->setToolTip(QString::fromUtf8(hints[i]));
        m_counters[i]->setAlignment(Qt::AlignCenter);
        m_counters[i]->setMinimumWidth(40);
        m_counters[i]->setFont(bold);
        m_counters[i]->setAutoFillBackground(true);
        m_counters[i]->setStyleSheet(
            QStringLiteral("background-color: rgb(155,155,155); color: %1; font-weight: bold;")
                .arg(QString::fromLatin1(colours[i])));
        second->addWidget(m_counters[i]);
    }
    second->addStretch(1);
    left->addLayout(second);
    row->addLayout(left, 1);

    m_sums = makeGrid(header, "DBGridSum");
    widgets::GridColumn text = widgets::ReadOnlyColumn("TEXT", " ", 140);
    m_sums->setColumns(
        {text, widgets::ReadOnlyColumn("S_KATALOG", "Suma katalog", 100, PriceFormat),
         widgets::ReadOnlyColumn("S_NAKUP", "Suma nákup", 100, PriceFormat),
         widgets::ReadOnlyColumn("S_KATALOG_DPH", "Suma katalog DPH", 110, PriceFormat),
         widgets::ReadOnlyColumn("S_NAKUP_DPH", "Suma nákup DPH", 110, PriceFormat)});
    m_sums->setCellLook(
        [](const db::Query&, int, const QString& field, widgets::RowLook& look) {
            if (field == QLatin1String("TEXT"))
                look.bold = true;
        });
    m_sums->horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_sums->setFixedHeight(110);
    m_sums->queryModel()->setReloadInPlace(true);
    m_sums->setDataSource(&m_order->DS_obj_sum());
    row->addWidget(m_sums, 2);

    // Ignored while showHeader fills the controls and when there is no order; a failed save is
    // shown to the user.
    connect(m_pozn, &QLineEdit::editingFinished, this, [this] {
        if (m_showingHeader || !m_order->HasOrder())
            return;
        const QString text = m_pozn->text();
        util::RunGuarded([&] { m_order->SetPozn(text); });
    });
    connect(m_neevidovat, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_showingHeader || !m_order->HasOrder())
            return;
        util::RunGuarded([&] { m_order->SetNeevidovat(checked); });
    });
    return header;
}

// ---- showing the order ----

void TFObjZbozi::showHeader() {
    // The flag keeps the fills below from being taken as the user's edits.
    m_showingHeader = true;
    db::Query& obj = m_order->IBQR_Obj();
    // A header with no current row counts as no order, and the controls are emptied.
    const bool open = m_order->HasOrder() && obj.isOpen() && obj.currentRow() >= 0;
    m_objId->setText(open ? obj.value(QStringLiteral("ID")).toString() : QString());
    m_pozn->setText(open ? obj.value(QStringLiteral("POZN")).toString() : QString());
    m_neevidovat->setChecked(open && obj.value(QStringLiteral("NEEVIDOVAT")).toInt() == 1);
    m_showingHeader = false;
    showState();
    UpdateOrderActions();
}

void TFObjZbozi::showState() {
    const bool open = m_order->HasOrder() && m_order->IBQR_Obj().isOpen() &&
                      m_order->IBQR_Obj().currentRow() >= 0;
    // An order on its way to the supplier locks the note and the box.
    const bool readOnly = m_order->ReadOnly();
    m_pozn->setEnabled(open && !readOnly);
    m_neevidovat->setEnabled(open && !readOnly);

    QString text;
    QColor colour;
    const synchro::OrderMarks marks = open ? m_order->Marks() : synchro::OrderMarks();
    // Priority: busy first, then a lost answer, then a refusal; with none the text stays empty and
    // the line is hidden. Without an open header the marks are default, so neither mark branch
    // runs.
    if (readOnly) {
        text = synchro::OrderBusyText();
        colour = StateBusy;
    } else if (marks.AnswerLost()) {
        text = synchro::LostAnswerText(*m_order->OrderId(), marks);
        if (m_order->MayBeDoubled())
            text += QStringLiteral(" Ověřte u distributora, zda objednávku má: další odeslání "
                                   "může vytvořit druhou objednávku.");
        colour = StateAnswerLost;
    } else if (marks.Refused()) {
        text = synchro::RefusedText(*m_order->OrderId(), marks) +
               QStringLiteral(" Po nápravě objednávku odešlete znovu.");
        colour = StateRefused;
    }
    m_stateLine->setText(text);
    QPalette palette = m_stateLine->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_stateLine->setPalette(palette);
    m_stateLine->setVisible(!text.isEmpty());
}

void TFObjZbozi::postHeaderEdit() {
    // The note line holds what the user typed until it is left.
    if (!m_order->HasOrder() || !m_pozn->isEnabled())
        return;
    const QString text = m_pozn->text();
    m_order->SetPozn(text);
    m_order->PostHeader();
}

void TFObjZbozi::showSummary() {
    db::Query& souhrn = m_order->IBQR_obj_souhrn();
    const bool open = souhrn.isOpen() && souhrn.currentRow() >= 0;
    const char* fields[3] = {"P_DLUH", "P_RABAT", "P_EXPIR"};
    for (int i = 0; i < 3; ++i)
        m_counters[i]->setText(
            open ? QString::number(souhrn.value(QString::fromLatin1(fields[i])).toInt())
                 : QString());
}

void TFObjZbozi::UpdateOrderActions() {
    if (m_orderActions.isEmpty())
        return;
    auto set = [this](const char* name, bool on) {
        m_orderActions.value(QString::fromLatin1(name))->setEnabled(on);
    };
    const OrderEntry& o = *m_order;
    set("CloseOpenObj", true);
    set("ActionSaveObj", o.CanSaveObj());
    set("ActionZrusCelouObj", o.CanZrusCelouObj());
    set("ActionImportObj", !o.ReadOnly() && QFile::exists(util::OrderImportFile()));
    set("ActionPrehledObj", o.CanPrehledObj());
    set("ActionTiskObj", o.CanTiskObj());
    set("ActionObjednej", o.CanObjednej());
    set("ActionPotvrdObj", o.CanPotvrdObj());
    set("ActionAddZbozi", !ListEmpty() && o.CanAddGoods());
    set("ActionSetEvidovat", o.CanSetEvidovat());
    set("ActionZrusPol", o.CanZrusPol());
    set("ActionNajdiPolozku", o.CanNajdiPolozku());
    set("ActionNahrSelect", o.CanNahrSelect());
    set("ActionZrusSarzi", o.CanZrusSarzi());
    set("ActionMoveEvidovane", true);
}

// ---- the two lists in step ----

void TFObjZbozi::followCatalog() {
    // With either list empty there is nothing to match; otherwise the item with the catalog's
    // goods code is located.
    if (m_order->ItemsEmpty() || ListEmpty())
        return;
    const int kod = CurrentKodZbo();
    util::RunGuarded([&] { m_order->LocateItem(kod); });
}

void TFObjZbozi::NajdiPolozku() {
    if (!m_order->CanNajdiPolozku())
        return;
    const int kod = m_order->CurrentItemKodZbo();
    bool found = false;
    // When the goods are not in the catalog, the focus stays in the items.
    util::RunGuarded(
        [&] { found = data().DS_zbozi().locate(QStringLiteral("KOD_ZBO"), kod); });
    if (!found)
        return;
    centreFoundRow();
    RxDBGridZbozi()->setFocus();
}

// ---- adding goods ----

void TFObjZbozi::AddGoods(int kodZbo, int count) {
    // A failed add is shown to the user; the commands are updated either way.
    util::RunGuarded([&] { m_order->AddGoods(kodZbo, count); });
    UpdateOrderActions();
}

void TFObjZbozi::addCurrentGoods() {
    if (ListEmpty())
        return;
    AddGoods(CurrentKodZbo(), m_pocet->value());
}

void TFObjZbozi::AddZbozi() {
    addCurrentGoods();
}

void TFObjZbozi::GridDoubleClicked() {
    addCurrentGoods();
}

bool TFObjZbozi::GridKeyPressed(QKeyEvent* event) {
    // The catalog handles its own keys first; Enter then moves to the quantity box, reset to 1 and
    // selected, so typing replaces it.
    if (catalog::TFZbozi::GridKeyPressed(event))
        return true;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    m_pocet->setFocus(Qt::OtherFocusReason);
    m_pocet->setValue(1);
    m_pocet->selectAll();
    return true;
}

bool TFObjZbozi::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pocet) {
        if (event->type() == QEvent::FocusIn) {
            // Each entry into the box starts again from 1.
            m_pocet->setValue(1);
            // After the click that focused the box has placed its cursor.
            QTimer::singleShot(0, m_pocet, [box = m_pocet] { box->selectAll(); });
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Commits the typed text before value() is read; otherwise a number not yet
                // committed would be lost.
                m_pocet->interpretText();
                addCurrentGoods();
                // The focus goes back to the catalog, ready for the next goods.
                RxDBGridZbozi()->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    return catalog::TFZbozi::eventFilter(watched, event);
}

// ---- item commands ----

void TFObjZbozi::SetEvidovat() {
    if (!m_order->CanSetEvidovat())
        return;
    util::RunGuarded([&] { m_order->SetEvidovat(); });
    UpdateOrderActions();
}

void TFObjZbozi::ZrusPol() {
    if (!m_order->CanZrusPol())
        return;
    util::RunGuarded([&] { m_order->ZrusPol(); });
    UpdateOrderActions();
}

void TFObjZbozi::NahrSelect() {
    if (!m_order->CanNahrSelect() || !selectSubstitute)
        return;
    // The dialog gets the current item's id; when it returns true, the whole order is reread,
    // since the substitute changed the items.
    if (selectSubstitute(*m_order, m_order->CurrentItemId()))
        util::RunGuarded([&] { m_order->CloseOpenObj(); });
    UpdateOrderActions();
}

void TFObjZbozi::ZrusSarzi() {
    if (!m_order->CanZrusSarzi())
        return;
    util::RunGuarded([&] { m_order->ZrusSarzi(); });
    UpdateOrderActions();
}

// ---- order commands ----

bool TFObjZbozi::SendStarted() const {
    return m_order->SendStarted();
}

void TFObjZbozi::CloseOpenObj() {
    if (!m_order->HasOrder())
        return;
    util::RunGuarded([&] { m_order->CloseOpenObj(); });
    // The answer list is reread right after the order.
    m_refresh->RefreshAll();
    UpdateOrderActions();
}

void TFObjZbozi::OpenOrder(int orderId) {
    util::RunGuarded([&] { m_order->OpenOrder(orderId); });
    m_refresh->RefreshAll();
    UpdateOrderActions();
}

void TFObjZbozi::BringToFront() {
    // A minimised MDI child is restored and activated in its area before it is raised.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    raise();
    activateWindow();
}

std::optional<int> TFObjZbozi::CurrentOrderId() const {
    return m_order->OrderId();
}

void TFObjZbozi::ActionMoveEvidovane() {
    // There is no Can* check here; a failure is shown to the user.
    util::RunGuarded([&] { m_order->MoveEvidovane(); });
}

void TFObjZbozi::ActionSaveObj() {
    util::RunGuarded([&] {
        // The note is posted inside the same guard, so a failed post skips SaveObj.
        postHeaderEdit();
        m_order->SaveObj();
    });
    showHeader();
    showSummary();
    UpdateOrderActions();
}

void TFObjZbozi::ZrusCelouObj() {
    if (!m_order->CanZrusCelouObj())
        return;
    // An order the supplier probably holds stays there whatever happens here.
    if (m_order->MayBeDoubled()) {
        if (!util::userMessages().askDefaultNo(
                util::UserMessages::Icon::Warning,
                synchro::CancelQuestionText(*m_order->OrderId(), m_order->Marks())))
            return;
    } else if (!util::userMessages().confirm(QStringLiteral("Chcete zrušit celou objednávku?"))) {
        return;
    }
    util::RunGuarded([&] { m_order->ZrusCelouObj(); });
    showHeader();
    showSummary();
    UpdateOrderActions();
}

QString TFObjZbozi::importSystemName() const {
    // Read from the SETUP section of the ini file, "export.db" when missing.
    return QSettings(util::IniFilePath(), QSettings::IniFormat)
        .value(QStringLiteral("SETUP/ImportSystemName"), QStringLiteral("export.db"))
        .toString();
}

void TFObjZbozi::ImportObj() {
    const QString path = util::OrderImportFile();
    if (!QFile::exists(path))
        return;
    // An order on its way to the supplier cannot take imported goods now.
    if (m_order->ReadOnly()) {
        util::userMessages().warning(synchro::OrderBusyText() +
                                     QStringLiteral("\rImport objednávky proveďte po jeho konci."));
        return;
    }
    std::optional<int> orderId;
    util::RunGuarded([&] {
        // The current order's id, if any, goes to the import; the id it returns is the order
        // opened afterwards.
        orderId = ImportOrder(*context().database, *context().user, util::userMessages(), path,
                              m_order->OrderId());
    });
    // The goods went in through the import's own transaction: the window reads
    // the order again (a new one when there was none).
    if (orderId)
        OpenOrder(*orderId);
    UpdateOrderActions();
}

void TFObjZbozi::PrehledObj() {
    if (!m_order->CanPrehledObj())
        return;
    ShowOrderItems(context(), *m_order->OrderId(), this);
}

void TFObjZbozi::TiskObj() {
    if (!m_order->CanTiskObj())
        return;
    PrintOrder(context(), *m_order->OrderId());
}

void TFObjZbozi::runTransfer() {
    // The transfer window is found by name and run only when it is a TFAkt.
    if (context().findWindow)
        if (auto* transfer = qobject_cast<synchro::TFAkt*>(
                context().findWindow(QStringLiteral("Transfer"))))
            transfer->Run();
}

void TFObjZbozi::Objednej() {
    if (!m_order->HasOrder())
        return;
    bool queued = false;
    if (!util::RunGuarded([&] {
            postHeaderEdit();
            // Send tells whether the order was queued; a thrown error or a refusal stops here
            // without starting the transfer.
            queued = m_order->Send();
        }) ||
        !queued)
        return;
    // The Transfer command is run first, then the transfer window found by name is run.
    if (context().runCommand)
        context().runCommand(QStringLiteral("Transfer"));
    runTransfer();
}

void TFObjZbozi::PotvrdObj() {
    if (!m_order->HasOrder())
        return;
    bool queued = false;
    if (!util::RunGuarded([&] {
            postHeaderEdit();
            // Complete works like Send; after it the ActionEvidPol command runs, then the
            // transfer.
            queued = m_order->Complete();
        }) ||
        !queued)
        return;
    if (context().runCommand)
        context().runCommand(QStringLiteral("ActionEvidPol"));
    runTransfer();
}

// ---- settings, showing and closing ----

void TFObjZbozi::SaveSettings(QSettings& settings) const {
    catalog::TFZbozi::SaveSettings(settings);
    settings.beginGroup(SettingsClass());
    // value(1) is the second pane: the order part's height and the answer panel's width.
    settings.setValue(OrderHeightKey, m_splitterObj->sizes().value(1));
    settings.setValue(AnswerWidthKey, m_splitterOzr->sizes().value(1));
    settings.endGroup();
}

void TFObjZbozi::RestoreSettings(QSettings& settings) {
    catalog::TFZbozi::RestoreSettings(settings);
    if (!m_splitterObj || !m_splitterOzr)
        return; // the catalog's constructor restores its own part first
    settings.beginGroup(SettingsClass());
    const int height = settings.value(OrderHeightKey, 0).toInt();
    const int width = settings.value(AnswerWidthKey, 0).toInt();
    settings.endGroup();
    // For example, a stored 250 with current sizes 400 and 300 gives 450 and 250; with sizes still
    // 0 the total is 350, giving 100 and 250. A stored 0 or less changes nothing.
    auto apply = [](QSplitter* splitter, int second) {
        if (second <= 0)
            return;
        const QList<int> sizes = splitter->sizes();
        const int total = std::max(sizes.value(0) + sizes.value(1), second + 100);
        splitter->setSizes({total - second, second});
    };
    apply(m_splitterObj, height);
    apply(m_splitterOzr, width);
}

void TFObjZbozi::showEvent(QShowEvent* event) {
    catalog::TFZbozi::showEvent(event);
    // The import question is asked at most once in the window's life.
    if (m_importAsked)
        return;
    m_importAsked = true;
    // Asked once the window stands on the screen.
    QTimer::singleShot(0, this, [this] {
        if (!QFile::exists(util::OrderImportFile()))
            return;
        if (util::userMessages().confirm(
                QStringLiteral("Je připraven soubor s importem objednávky, přejete si provést "
                               "načtení této objednávky?")))
            ImportObj();
    });
}

bool TFObjZbozi::CloseQuery() {
    // Without an order the window closes freely.
    if (!m_order->HasOrder())
        return true;
    // A note that cannot be posted keeps the window open.
    if (!util::RunGuarded([&] { postHeaderEdit(); }))
        return false;
    // An order with a supplier number above 0 must be saved or completed before the window closes.
    if (m_order->ElN() > 0) {
        util::userMessages().warning(
            QStringLiteral("Nelze uzavřít nedokončenou objednávku.\rObjednávku uložte nebo "
                           "dokončete."));
        return false;
    }
    // On Yes, closeEvent stores and closes the order through CloseOrder.
    return util::userMessages().confirm(
        QStringLiteral("Máte rozpracovanou objednávku. Objednávka bude uložena. Pokračovat?"));
}

void TFObjZbozi::closeEvent(QCloseEvent* event) {
    catalog::TFZbozi::closeEvent(event);
    // Only an accepted close stops the refresher and closes the order; a refused one leaves both
    // running.
    if (!event->isAccepted())
        return;
    m_refresh->Stop();
    m_order->CloseOrder();
}

} // namespace ordering
