/*
 * Catalog window with a category tree, a goods grid over a CatalogQuery, a search line, and a tool
 * bar whose commands also form the grid's context menu. Data calls run through util::RunGuarded,
 * and its boolean result is used as the success of the step. UpdateActions recomputes the enabled
 * commands after every state, row or data change of the goods source and every current-cell change
 * in the grid. showChecks copies the data's toggle states onto the checkable commands. The detail,
 * filter editor, price list and search prompt are reached through replaceable function members set
 * in the constructor. Settings are restored before the data opens and saved on the first accepted
 * close.
 */
#include "catalog/ui/FZbozi.h"

#include "catalog/ui/FZboziDetail.h"
#include "db/Database.h"
#include "db/StoredProc.h"
#include "db/TransactionScope.h"
#include "protocol/RequestKinds.h"
#include "reports/PriceList.h"
#include "reports/ui/ReportPreview.h"
#include "reports/ui/SpoolPreview.h"
#include "sync/LastUpdateDate.h"

#include "db/DbError.h"
#include "db/Transaction.h"
#include "filters/Conditions.h"
#include "filters/ui/FiltrDlg.h"
#include "util/ChangeNotifications.h"
#include "util/ErrorBoundary.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "widgets/DBFinderEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBTreeView.h"
#include "widgets/DataSetText.h"
#include "widgets/GridColumnSetup.h"
#include "widgets/ImageList.h"
#include "widgets/QueryModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QHash>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <type_traits>

namespace catalog {

namespace {

// Display format for price columns: digits grouped in threes with two decimals.
const QString PriceFormat = QStringLiteral("### ### ### ##0.00");
// Row background for goods in stock; the darker colour marks the current row. The legend square
// uses the same colour.
const QColor InStock(222, 254, 224);
const QColor InStockSelected(5, 160, 13);
const QString FiltrActive = QStringLiteral("Filtr aktivní");
const QString TreeWidthKey = QStringLiteral("DBTreeViewKat.Width");

// The comparison ignores case because the catalog column list mixes upper- and lower-case field
// names.
bool isPrice(const QString& field) {
    static const QStringList prices = {
        QStringLiteral("CENA"),           QStringLiteral("CENA_DPH"),
        QStringLiteral("CENA_NAKUP"),     QStringLiteral("cena_nakup_dph"),
        QStringLiteral("cena_prodej"),    QStringLiteral("cena_prodej_dph"),
        QStringLiteral("cena_own"),       QStringLiteral("CENA_DPH_OWN")};
    return prices.contains(field, Qt::CaseInsensitive);
}

// Both helpers throw through fieldIndexOrThrow when the row lacks the field.
double numberAt(const db::Query& query, int row, const char* field) {
    return query.valueAt(row, query.fieldIndexOrThrow(QString::fromLatin1(field))).toDouble();
}

QVariant valueAt(const db::Query& query, int row, const char* field) {
    return query.valueAt(row, query.fieldIndexOrThrow(QString::fromLatin1(field)));
}

// The same inputs as GoodsDetail::prices, read from one fetched row instead of the current one.
CalculatedPrices pricesAt(const db::Query& query, int row, double procento) {
    return CalculatePrices(valueAt(query, row, "CENA_NAKUP"), numberAt(query, row, "CENA"),
                           numberAt(query, row, "KOD_DPH"), numberAt(query, row, "KOD_DPH_ACTUAL"),
                           valueAt(query, row, "CENA_DPH_OWN"), procento);
}

// An absent value becomes a null QVariant, so the cell shows nothing instead of 0.
QVariant optional(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

// Every column is read-only. A width is set only when the catalog gives a positive one, and only
// NAZEV is limited to 54 characters. The margin is captured by value when the columns are built,
// so calculated prices follow the user's Procento as it was at that moment.
QList<widgets::GridColumn> TFZbozi::CatalogGridColumns(const accounts::TLoginUserInfo& user) {
    const double procento = user.Procento;
    QList<widgets::GridColumn> columns;
    for (const CatalogColumn& c : CatalogColumns()) {
        widgets::GridColumn column;
        column.fieldName = c.field;
        column.title = c.title;
        if (c.width > 0)
            column.width = c.width;
        column.readOnly = true;
        if (isPrice(c.field))
            column.displayFormat = PriceFormat;
        if (c.field == QLatin1String("NAZEV"))
            column.maxLength = 54;
        if (c.kind == ColumnKind::Calculated) {
            const QString field = c.field;
            if (field == QLatin1String("s") || field == QLatin1String("rbt")) {
                // Never assigned: the column only shows the flag as a tick.
                const char* flag = field == QLatin1String("s") ? "NA_OBJEDNAVKU" : "MA_RABAT";
                column.tick = true;
                column.calculatedKind = db::FieldType::Integer;
                column.calculate = [flag](const db::Query& query, int row) {
                    return valueAt(query, row, flag);
                };
            } else {
                // The lambda picks the result by field name on each call. For example,
                // "cena_prodej" returns prices.cena_prodej, and any calculated name not tested
                // here falls through to the own price.
                column.calculate = [field, procento](const db::Query& query, int row) -> QVariant {
                    const CalculatedPrices prices = pricesAt(query, row, procento);
                    if (field == QLatin1String("cena_nakup_dph"))
                        return optional(prices.cena_nakup_dph);
                    if (field == QLatin1String("cena_prodej"))
                        return prices.cena_prodej;
                    if (field == QLatin1String("cena_prodej_dph"))
                        return prices.cena_prodej_dph;
                    return optional(prices.cena_own);
                };
            }
        }
        columns << column;
    }
    return columns;
}

TFZbozi::TFZbozi(const widgets::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    // The check runs before any widget or data is made, so a missing database or user leaves
    // nothing half built.
    if (!context.database || !context.user)
        throw db::DbError(QStringLiteral("Sortiment nelze otevřít bez databáze a přihlášeného uživatele."));
    setObjectName(QStringLiteral("FZbozi"));
    setWindowTitle(QStringLiteral("Přehled sortimentu"));
    setProperty("helpContext", HelpContext);
    // The data must exist before the widgets are built, because the tree, grid and search line
    // bind to its data sources.
    m_data = std::make_unique<CatalogQuery>(*context.database);
    // Names are found without regard to case and diacritics ("zubni" finds
    // "Zubní") unless the installation switches it off in its INI file.
    m_data->setAccentInsensitiveSearch(
        QSettings(util::IniFilePath(), QSettings::IniFormat)
            .value(QStringLiteral("SETUP/SearchIgnoresDiacritics"), true)
            .toBool());

    // Default hooks. Each can be replaced after construction, and every caller tests it for
    // emptiness before use.
    editFilter = [this] {
        return filters::TFiltrDlg::Edit(*m_context.database, filters::SadaKatalog,
                                        m_context.user->LuId, this);
    };
    showDetail = [this](int kodZbo, DetailPage page) {
        if (m_detail)
            m_detail->ShowFor(kodZbo, static_cast<int>(page));
    };
    printPriceList = [this](const PriceListVariables& variables) { showPriceList(variables); };
    // A cancelled dialog gives nullopt; an accepted empty text is returned as it is and refused by
    // SetQSearch.
    askSearchText = [this](const QString& last) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, QStringLiteral("Rychlé hledání"),
            QStringLiteral("Zadejte hledaný řetězec (i kontextově):\n\r [+]-a zároveň [ ]-nebo\n\r "
                           "/např.:calibra purina+15kg 3kg/"),
            QLineEdit::Normal, last, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };

    buildToolBar();
    buildCatalogPart();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_catalogPart, 1);

    // Each of these four signals leads to UpdateActions, so the command states follow any change
    // of the goods list or of the grid's current cell.
    db::DataSource* goods = &m_data->DS_zbozi();
    connect(goods, &db::DataSource::stateChanged, this, [this] { UpdateActions(); });
    connect(goods, &db::DataSource::currentChanged, this, [this] { UpdateActions(); });
    connect(goods, &db::DataSource::dataChanged, this, [this] { UpdateActions(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateActions(); });

    if (m_context.changes) {
        // The synchronisation stored new goods or prices: the list shows them.
        connect(m_context.changes, &util::ChangeNotifications::catalogChanged, this, [this] {
            // The category reload has its own guard, so CloseOpen still runs when the reload
            // fails.
            util::RunGuarded([this] { m_data->reloadCategories(); });
            CloseOpen();
        });
        connect(m_context.changes, &util::ChangeNotifications::pricesChanged, this,
                [this] { CloseOpen(); });
    }

    {
        // The settings object goes out of scope before the data opens.
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        RestoreSettings(settings);
    }
    util::RunGuarded([&] { m_data->open(*m_context.user); });
    // One detail window for the catalog's life, made with it and hidden
    // between uses, so that the first double click shows it at once.
    m_detail = new TFZboziDetail(*m_data, this);
    // NAZEV is marked as the sorted column before followSort points the search line at the sort
    // field.
    m_grid->setSortMarker(QStringLiteral("NAZEV"), false);
    followSort();
    showChecks();
    UpdateActions();
}

// Deleting the catalog part removes the grid, tree and search line while m_data still exists,
// because members are destroyed after this body. The pointers are cleared so that later calls see
// null; UpdateActions, for one, returns on a null grid.
TFZbozi::~TFZbozi() {
    // The controls go before the data they show.
    delete m_catalogPart;
    m_catalogPart = nullptr;
    m_grid = nullptr;
    m_tree = nullptr;
    m_finder = nullptr;
}

namespace {

// The picture each command of the tool bar shows.
QString PictureOf(const QString& command) {
    // A command not in the table uses its own name as the picture name.
    static const QHash<QString, QString> pictures{
        {QStringLiteral("DataSetFirst"), QStringLiteral("First")},
        {QStringLiteral("DataSetPrior"), QStringLiteral("Prior")},
        {QStringLiteral("DataSetNext"), QStringLiteral("Next")},
        {QStringLiteral("DataSetLast"), QStringLiteral("Last")},
        {QStringLiteral("CloseOpen"), QStringLiteral("Refresh")},
        {QStringLiteral("DefiniceFiltru"), QStringLiteral("FilterDefinition")},
        {QStringLiteral("Filtr"), QStringLiteral("Filter")},
        {QStringLiteral("RychlyFiltr"), QStringLiteral("QuickFilter")},
        {QStringLiteral("QSearch"), QStringLiteral("Search")},
        {QStringLiteral("ActionFavorites"), QStringLiteral("Favorites")},
        {QStringLiteral("Detailzbozi"), QStringLiteral("Detail")},
        {QStringLiteral("Foto"), QStringLiteral("Photo")},
        {QStringLiteral("Rabat"), QStringLiteral("Discount")},
        {QStringLiteral("ActionAddFavor"), QStringLiteral("AddFavorite")},
        {QStringLiteral("ActionDelFavor"), QStringLiteral("RemoveFavorite")},
        {QStringLiteral("ActionTiskCenik"), QStringLiteral("Print")},
        {QStringLiteral("ActionClipboard"), QStringLiteral("Clipboard")},
        {QStringLiteral("ColumnsSet"), QStringLiteral("Columns")},
        {QStringLiteral("ActionSetCenaVlastni"), QStringLiteral("OwnPrices")},
    };
    return pictures.value(command, command);
}

} // namespace

// The shortcut context limits the shortcut to this window and its children, so several catalog
// windows do not fight over the same keys. Every name that UpdateActions, showChecks or the
// context menu looks up must be registered here first, because QHash::value returns null for a
// missing name.
QAction* TFZbozi::addCommand(const QString& name, const QString& caption, bool checkable,
                             const QKeySequence& shortcut) {
    auto* action = new QAction(widgets::CommandIcon(PictureOf(name)), caption, this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(action);
    m_actions.insert(name, action);
    return action;
}

void TFZbozi::buildToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Sortiment"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarZbozi"));
    m_toolBar->setIconSize(QSize(16, 16));

    // Each navigation command holds a pointer to the DataSource member that moves the goods list.
    struct Navigation {
        const char* name;
        const char* caption;
        bool (db::DataSource::*move)();
    };
    const Navigation navigation[] = {
        {"DataSetFirst", "První", &db::DataSource::first},
        {"DataSetPrior", "Předchozí", &db::DataSource::prior},
        {"DataSetNext", "Další", &db::DataSource::next},
        {"DataSetLast", "Poslední", &db::DataSource::last},
    };
    for (const Navigation& n : navigation) {
        QAction* a = addCommand(QString::fromLatin1(n.name), QString::fromUtf8(n.caption));
        // The member pointer is captured by value, so each action keeps its own move after the
        // loop ends.
        connect(a, &QAction::triggered, this, [this, move = n.move] {
            util::RunGuarded([&] { (m_data->DS_zbozi().*move)(); });
        });
        m_toolBar->addAction(a);
    }
    m_toolBar->addSeparator();

    // handler is a member-function pointer. if constexpr connects a handler that takes bool, such
    // as SetFiltr, to the checked state of triggered, and connects any other handler, such as
    // CloseOpen, without an argument.
    auto command = [this](const char* name, const char* caption, auto handler,
                          bool checkable = false, const QKeySequence& shortcut = {}) {
        QAction* a = addCommand(QString::fromLatin1(name), QString::fromUtf8(caption), checkable,
                                shortcut);
        if constexpr (std::is_invocable_v<decltype(handler), TFZbozi*, bool>)
            connect(a, &QAction::triggered, this, [this, handler](bool on) { (this->*handler)(on); });
        else
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        m_toolBar->addAction(a);
        return a;
    };
    command("CloseOpen", "Znovunačtení", &TFZbozi::CloseOpen);
    m_toolBar->addSeparator();
    command("DefiniceFiltru", "Definice &filtru", &TFZbozi::DefiniceFiltru);
    command("Filtr", "Filtr", &TFZbozi::SetFiltr, true, QKeySequence(Qt::CTRL | Qt::Key_P));
    command("RychlyFiltr", "Rychlý filtr", &TFZbozi::SetRychlyFiltr, true);
    command("QSearch", "Rychlé hledání", &TFZbozi::SetQSearch, true,
            QKeySequence(Qt::CTRL | Qt::Key_F));
    command("ActionFavorites", "Oblíbené položky", &TFZbozi::SetFavorites, true,
            QKeySequence(Qt::CTRL | Qt::Key_O));
    m_toolBar->addSeparator();
    command("Detailzbozi", "Detail zboží", &TFZbozi::Detailzbozi);
    command("Foto", "Fotka", &TFZbozi::Foto);
    command("Rabat", "Rabat", &TFZbozi::Rabat);
    m_toolBar->addSeparator();
    command("ActionAddFavor", "Přidat položku do oblíbených", &TFZbozi::AddFavor);
    command("ActionDelFavor", "Zrušit položku z oblíbených", &TFZbozi::DelFavor);
    m_toolBar->addSeparator();
    command("ActionTiskCenik", "Tisk ceníku", &TFZbozi::TiskCenik);
    command("ActionClipboard", "Kopírovat do schránky", &TFZbozi::CopyToClipboard);
    command("ColumnsSet", "Nastavení sloupců", &TFZbozi::ColumnsSet);
    command("ActionSetCenaVlastni", "Nastavení vlastních cen", &TFZbozi::SetCenaVlastni);
    // The tool buttons take no focus, so a click leaves keyboard focus in the grid or the search
    // line.
    for (QAction* a : m_toolBar->actions())
        if (QWidget* button = m_toolBar->widgetForAction(a))
            button->setFocusPolicy(Qt::NoFocus);
}

void TFZbozi::buildCatalogPart() {
    m_catalogPart = new QWidget(this);
    m_catalogPart->setObjectName(QStringLiteral("PanelZbozi"));
    auto* partLayout = new QVBoxLayout(m_catalogPart);
    partLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, m_catalogPart);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setChildrenCollapsible(false);
    partLayout->addWidget(m_splitter);

    // The category tree, built by depth from its own query.
    m_tree = new widgets::TDBTreeView(m_splitter);
    m_tree->setObjectName(QStringLiteral("DBTreeViewKat"));
    m_tree->setHeaderHidden(true);
    m_tree->SetReadOnly(true);
    m_tree->SetBuildMethod(widgets::TreeBuildMethod::bmDepth);
    m_tree->SetDepthField(QStringLiteral("DEPTH"));
    m_tree->SetDisplayField(QStringLiteral("NAZEV"));
    m_tree->SetStoredFieldsList({QStringLiteral("ID")});
    m_tree->SetRootID(0);
    m_tree->SetDataSource(&m_data->DS_kat());
    m_tree->SetIDField(QStringLiteral("ID"));
    m_tree->SetParentIDField(QStringLiteral("IDKEY"));
    m_tree->resize(200, m_tree->height());
    // A null node, for example while the tree is rebuilt, changes nothing.
    connect(m_tree, &widgets::TDBTreeView::OnChange, this, [this](QTreeWidgetItem* node) {
        if (!node)
            return;
        const QString id = m_tree->StoredValue(node, QStringLiteral("ID"));
        util::RunGuarded([&] { m_data->setCategory(id); });
    });
    m_splitter->addWidget(m_tree);

    auto* right = new QWidget(m_splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);

    m_grid = new widgets::DBGrid(right);
    m_grid->setObjectName(QStringLiteral("RxDBGridZbozi"));
    m_grid->setColumns(CatalogGridColumns(*m_context.user));
    m_grid->setRowSelect(true);
    m_grid->setReadOnly(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // SKLADEM equal to 1 colours the row, with the darker colour on the current row; ZMENENO equal
    // to 1 makes the row bold.
    m_grid->setRowLook([](const db::Query& query, int row, widgets::RowLook& look) {
        if (valueAt(query, row, "SKLADEM").toInt() == 1)
            look.background = row == query.currentRow() ? InStockSelected : InStock;
        if (valueAt(query, row, "ZMENENO").toInt() == 1)
            look.bold = true;
    });
    m_grid->setTitleSorting(true);
    // Only columns for which SortSqlName gives a name can be sorted by clicking the title.
    m_grid->setSortableRule(
        [](const widgets::GridColumn& column) { return !SortSqlName(column.fieldName).isEmpty(); });
    // After a sort, followSort points the search line at the new sort field and its options.
    m_grid->setSorter([this](widgets::DBGrid&, const widgets::GridColumn& column, bool) {
        if (!m_data->sortByColumn(column.fieldName))
            throw db::DbError(QStringLiteral("Podle tohoto sloupce nelze třídit."));
        followSort();
    });
    m_grid->setDataSource(&m_data->DS_zbozi());
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // These names must match the ones registered in buildToolBar.
    for (const char* name : {"CloseOpen", "DefiniceFiltru", "Filtr", "RychlyFiltr", "QSearch",
                             "ActionFavorites", "Detailzbozi", "Foto", "Rabat", "ActionAddFavor",
                             "ActionDelFavor", "ActionTiskCenik", "ActionClipboard", "ColumnsSet",
                             "ActionSetCenaVlastni"})
        m_grid->addAction(m_actions.value(QString::fromLatin1(name)));
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { GridDoubleClicked(); });
    // The filter passes grid key presses to GridKeyPressed first.
    m_grid->installEventFilter(this);
    rightLayout->addWidget(m_grid, 1);

    // The search line and the legend.
    auto* bottom = new QWidget(right);
    bottom->setObjectName(QStringLiteral("PanelHledej"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(QStringLiteral(" Hledej:"), bottom);
    bottomLayout->addWidget(label);
    m_finder = new widgets::TDBFinderEdit(bottom);
    m_finder->setObjectName(QStringLiteral("DBFinderEdit"));
    m_finder->setMaxLength(51);
    m_finder->SetEnterAsTab(true);
    m_finder->SetDataSource(&m_data->DS_zbozi());
    // The goods are found by the database, not by reading the list to them.
    m_finder->SetLocator([this](const QString& field, const QString& text, int options) {
        return m_data->findFromSearchLine(field, text, options);
    });
    label->setBuddy(m_finder);
    connect(m_finder, &widgets::TDBFinderEdit::OnFound, this, [this] { centreFoundRow(); });
    bottomLayout->addWidget(m_finder, 1);
    new widgets::FinderListKeys(m_finder, m_grid, 33);

    auto* square = new QLabel(bottom);
    square->setObjectName(QStringLiteral("LegendSkladem"));
    square->setFixedSize(12, 12);
    square->setAutoFillBackground(true);
    QPalette palette = square->palette();
    palette.setColor(QPalette::Window, InStock);
    square->setPalette(palette);
    square->setFrameShape(QFrame::Box);
    bottomLayout->addSpacing(10);
    bottomLayout->addWidget(square);
    bottomLayout->addWidget(new QLabel(QStringLiteral("- Zboží skladem"), bottom));
    auto* bold = new QLabel(QStringLiteral("abc"), bottom);
    bold->setObjectName(QStringLiteral("LegendZmeneno"));
    QFont font = bold->font();
    font.setBold(true);
    bold->setFont(font);
    bottomLayout->addSpacing(10);
    bottomLayout->addWidget(bold);
    bottomLayout->addWidget(new QLabel(QStringLiteral("- Aktualizovaná položka"), bottom));
    rightLayout->addWidget(bottom);

    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({200, 800});
}

// ---- state shown by the commands ----

bool TFZbozi::ListEmpty() const {
    // The list counts as empty when it is closed or has no current row.
    const db::DataSource& goods = m_data->DS_zbozi();
    return !goods.isOpen() || goods.currentRow() < 0;
}

// Returns 0 for an empty list; otherwise the KOD_ZBO of the current row.
int TFZbozi::CurrentKodZbo() const {
    if (ListEmpty())
        return 0;
    return m_data->IBQ_zbozi().value(QStringLiteral("KOD_ZBO")).toInt();
}

// Without a current cell, the column at the left edge of the header is used. An index outside the
// grid's column list gives an empty name.
QString TFZbozi::SelectedField() const {
    if (!m_grid)
        return QString();
    int column = m_grid->currentIndex().column();
    if (column < 0)
        column = m_grid->horizontalHeader()->logicalIndexAt(0);
    if (column < 0 || column >= m_grid->columns().size())
        return QString();
    return m_grid->columns()[column].fieldName;
}

// Returns early until both the commands and the grid exist. Last counts only once every row is
// fetched. For example, at row 49 of 50 fetched rows with more still to come, Next and Last stay
// enabled. A failure to read MA_RABAT leaves Rabat disabled, and adding a favourite is refused
// while the favourites view is on.
void TFZbozi::UpdateActions() {
    if (m_actions.isEmpty() || !m_grid)
        return;
    const bool empty = ListEmpty();
    auto set = [this](const char* name, bool on) {
        m_actions.value(QString::fromLatin1(name))->setEnabled(on);
    };
    const db::Query& query = m_data->IBQ_zbozi();
    const bool atFirst = empty || query.currentRow() == 0;
    const bool atLast =
        empty || (query.allFetched() && query.currentRow() == query.fetchedCount() - 1);
    set("DataSetFirst", !atFirst);
    set("DataSetPrior", !atFirst);
    set("DataSetNext", !atLast);
    set("DataSetLast", !atLast);
    set("Detailzbozi", !empty);
    set("Foto", !empty);
    bool discount = false;
    if (!empty)
        util::RunGuarded([&] { discount = query.value(QStringLiteral("MA_RABAT")).toInt() == 1; });
    set("Rabat", !empty && discount);
    set("ActionAddFavor", !empty && !m_data->favoritesOn());
    set("ActionDelFavor", !empty);
    set("ActionTiskCenik", !empty);
    set("ActionClipboard", !empty);
    // The quick filter is refused for columns it cannot compare; once on, it
    // can always be switched off.
    QAction* quick = m_actions.value(QStringLiteral("RychlyFiltr"));
    quick->setEnabled(quick->isChecked() || QuickFilterAllowed(SelectedField()));
}

void TFZbozi::showChecks() {
    m_actions.value(QStringLiteral("QSearch"))->setChecked(m_data->quickSearchOn());
    m_actions.value(QStringLiteral("RychlyFiltr"))->setChecked(m_data->quickFilterOn());
    m_actions.value(QStringLiteral("ActionFavorites"))->setChecked(m_data->favoritesOn());
    m_actions.value(QStringLiteral("Filtr"))->setChecked(m_filtrOn);
    UpdateActions();
}

// ---- the commands ----

void TFZbozi::showPriceList(const PriceListVariables& variables) {
    // The date of the last catalog update is read in a short transaction of its own, which the
    // scope ends before the report starts.
    reports::PriceListParams params;
    params.podm = variables.podm;
    params.volne = variables.volne;
    params.prir = variables.prir;
    params.ruId = m_context.user->RuId;
    {
        db::Transaction transaction(*m_context.database, db::TransactionKind::ReadCommitted);
        db::TransactionScope scope(transaction);
        db::StoredProc procedure(*m_context.database, transaction);
        params.datumAkt = synchro::LastUpdateDateTime(procedure, m_context.user->RuId,
                                                      protocol::UpdateKind::Catalog);
    }
    // The list is made page by page on a connection of its own: the window
    // keeps answering, the preview shows the first page at once and the
    // progress dialog can stop the rest. A catalog shown on its own (not
    // inside the main window) gets a preview window of its own.
    reports::StartReportPreview(reports::EnclosingMdiArea(this), this, reports::PriceListReport(params),
                                m_context.database->params());
}

// Once closing has begun, the data has been closed and must not open again.
void TFZbozi::CloseOpen() {
    if (m_closing)
        return; // the lists stay closed while the window goes
    util::RunGuarded([&] { m_data->closeOpen(); });
    UpdateActions();
}

// With the filter off, an empty list of lines is passed, which removes the saved filter from the
// data.
void TFZbozi::applySavedFilter() {
    QStringList lines;
    if (m_filtrOn)
        lines = filters::SavedFilterLines(*m_context.database, filters::SadaKatalog,
                                          m_context.user->LuId);
    m_data->setSavedFilter(lines);
}

void TFZbozi::showFilterIndicator() {
    if (m_context.setFilterIndicator)
        m_context.setFilterIndicator(m_filtrOn ? FiltrActive : QString());
}

void TFZbozi::DefiniceFiltru() {
    util::RunGuarded([&] {
        // The edited filter is applied again only when the dialog reports success and the filter
        // is switched on.
        if (editFilter && editFilter() && m_filtrOn)
            applySavedFilter();
    });
    showFilterIndicator();
    showChecks();
}

// On failure the flag follows what the data still applies. For example, switching on from off that
// fails stays off. Switching off from on that fails stays on only while the data still reports the
// saved filter as on.
void TFZbozi::SetFiltr(bool on) {
    const bool was = m_filtrOn;
    m_filtrOn = on;
    if (!util::RunGuarded([&] { applySavedFilter(); }))
        m_filtrOn = was && m_data->savedFilterOn();
    showFilterIndicator();
    showChecks();
}

// When the selected column cannot take a quick filter, nothing is set, and showChecks then
// unchecks the command.
void TFZbozi::SetRychlyFiltr(bool on) {
    util::RunGuarded([&] {
        if (!on)
            m_data->clearQuickFilter();
        else if (QuickFilterAllowed(SelectedField()))
            m_data->setQuickFilter(SelectedField());
    });
    showChecks();
}

void TFZbozi::SetQSearch(bool on) {
    util::RunGuarded([&] {
        if (!on) {
            m_data->clearQuickSearch();
            return;
        }
        // A cancelled or blank search leaves the search off, and showChecks unchecks the command
        // again.
        const std::optional<QString> text =
            askSearchText ? askSearchText(m_data->lastSearch()) : std::nullopt;
        if (!text || text->trimmed().isEmpty())
            return;
        m_data->setQuickSearch(*text);
    });
    showChecks();
}

void TFZbozi::SetFavorites(bool on) {
    util::RunGuarded([&] { m_data->setFavorites(on); });
    showChecks();
}

void TFZbozi::openDetail(DetailPage page) {
    const int kod = CurrentKodZbo();
    // CurrentKodZbo is 0 whenever the list is empty, so this returns exactly for an empty list.
    if (kod == 0 && ListEmpty())
        return;
    if (showDetail)
        util::RunGuarded([&] { showDetail(kod, page); });
}

void TFZbozi::Detailzbozi() {
    openDetail(DetailPage::First);
}

void TFZbozi::Foto() {
    openDetail(DetailPage::Picture);
}

void TFZbozi::Rabat() {
    openDetail(DetailPage::Discount);
}

void TFZbozi::AddFavor() {
    if (ListEmpty())
        return;
    const int kod = CurrentKodZbo();
    util::RunGuarded([&] { m_data->addFavorite(kod); });
    UpdateActions();
}

void TFZbozi::DelFavor() {
    if (ListEmpty())
        return;
    const int kod = CurrentKodZbo();
    util::RunGuarded([&] { m_data->deleteFavorite(kod); });
    UpdateActions();
}

void TFZbozi::TiskCenik() {
    if (ListEmpty() || !printPriceList)
        return;
    util::RunGuarded([&] { printPriceList(m_data->priceListVariables()); });
}

void TFZbozi::CopyToClipboard() {
    if (ListEmpty())
        return;
    // The confirmation appears only when the guarded copy succeeds.
    if (util::RunGuarded([&] { widgets::CopyGridToClipboard(*m_grid); }))
        util::userMessages().information(
            QStringLiteral("Data byla zkopírována do schránky sytému."));
}

void TFZbozi::ColumnsSet() {
    widgets::Tgridcolumn_setup::Execute(*m_grid, this);
}

void TFZbozi::SetCenaVlastni() {
    // The wait cursor is restored by a destructor inside the guarded lambda, so an exception while
    // setting the prices still restores it. The prices are written in a transaction made only for
    // this call.
    if (!util::userMessages().confirm(
            QStringLiteral("Opravdu chcete zkopírovat prodejní ceny do cen vlastních na "
                           "zobrazený seznam položek?")))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    util::RunGuarded([&] {
        struct CursorBack {
            ~CursorBack() { QApplication::restoreOverrideCursor(); }
        } back;
        db::Transaction write(*m_context.database);
        m_data->setOwnPrices(write);
    });
    UpdateActions();
}

// ---- search line, sorting and the grid's keys ----

void TFZbozi::followSort() {
    m_finder->SetDataField(m_data->searchField());
    m_finder->SetLocateOptions(m_data->searchLineLocateOptions());
}

void TFZbozi::centreFoundRow() {
    widgets::QueryModel* model = m_grid->queryModel();
    // The model first catches up with the rows the search fetched; a found row the model does not
    // hold gives -1 and nothing scrolls.
    model->syncFetchedRows();
    const int row = model->modelRowOf(m_data->DS_zbozi().currentRow());
    if (row < 0)
        return;
    int column = m_grid->currentIndex().column();
    if (column < 0)
        column = 0;
    m_grid->scrollTo(model->index(row, column), QAbstractItemView::PositionAtCenter);
}

void TFZbozi::GridDoubleClicked() {
    Detailzbozi();
}

bool TFZbozi::GridKeyPressed(QKeyEvent*) {
    // No key is handled here, so every key press goes on to the grid.
    return false;
}

bool TFZbozi::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        GridKeyPressed(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// ---- settings and closing ----

void TFZbozi::SaveSettings(QSettings& settings) const {
    // The tree width is saved under the window's own group, beside the grid layout.
    settings.beginGroup(SettingsClass());
    settings.setValue(TreeWidthKey, m_tree->width());
    settings.endGroup();
    m_grid->saveLayout(settings, SettingsClass());
}

void TFZbozi::RestoreSettings(QSettings& settings) {
    settings.beginGroup(SettingsClass());
    const int width = settings.value(TreeWidthKey, 0).toInt();
    settings.endGroup();
    // A stored width of 0 or less keeps the default sizes. The total is at least width plus 100,
    // so the grid keeps 100 pixels. For example, reported sizes of 200 and 800 with a stored width
    // of 300 give 300 and 700, and a stored width of 950 gives 950 and 100.
    if (width > 0) {
        QList<int> sizes = m_splitter->sizes();
        const int total = std::max(sizes.value(0) + sizes.value(1), width + 100);
        m_splitter->setSizes({width, total - width});
        m_tree->resize(width, m_tree->height());
    }
    m_grid->restoreLayout(settings, SettingsClass());
}

void TFZbozi::closeEvent(QCloseEvent* event) {
    // CloseQuery can refuse the close. The flag saves the settings and closes the data only once,
    // and CloseOpen does nothing from then on.
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    if (!m_closing) {
        m_closing = true;
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        SaveSettings(settings);
        m_data->close();
    }
    event->accept();
}

} // namespace catalog
