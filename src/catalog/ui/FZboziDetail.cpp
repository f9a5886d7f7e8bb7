/*
 * The goods detail dialog shows one goods record loaded by GoodsDetail: read-only fields, its
 * picture and its rabat and action lists in grids, plus two values the user may edit (own VAT rate
 * and own selling price with VAT). The constructor builds three tab pages and connects the goods
 * data source's signals, so any change repaints the fields through showGoods; the loaded signal
 * also repaints the picture and the title. Prepare or ShowFor load a KOD_ZBO and pick the page,
 * Previous and Next move along the browsed data source, and Save stores. Every way of closing ends
 * in done, which rolls back what was not saved. m_typing marks the own-value edit being typed in,
 * so that refreshes leave it alone.
 */
#include "FZboziDetail.h"

#include "catalog/CatalogQuery.h"
#include "util/ErrorBoundary.h"
#include "widgets/DBGrid.h"
#include "widgets/DisplayFormat.h"
#include "widgets/PictureView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace catalog {

namespace {

// The title until a goods record loads; the loaded handler then replaces it with the goods' NAZEV.
const QString DefaultCaption = QStringLiteral("Detail položky");
const QString NoPicture = QStringLiteral("Obrázek není k dispozici");
// The mask for every price text; PriceText trims what formatNumberMask returns.
const QString PriceFormat = QStringLiteral("### ### ##0.00");

// Draws chosen cells of a list differently from the row: a font, a background,
// a tick worked out for the row.
class CellLookDelegate : public QStyledItemDelegate {
public:
    using Adjust = std::function<void(int row, QStyleOptionViewItem& option)>;
    // The delegate is parented to the grid, so it goes away with it; adjust runs for each painted
    // cell with the query row, not the view row.
    CellLookDelegate(widgets::DBGrid* grid, Adjust adjust)
        : QStyledItemDelegate(grid), m_grid(grid), m_adjust(std::move(adjust)) {}

    // Gives the look a cell is drawn with, adjust included, outside of painting; CellStyle uses
    // it.
    QStyleOptionViewItem styleFor(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        option.initFrom(m_grid);
        initStyleOption(&option, index);
        return option;
    }

    // Works on a copy of the option so the adjust's font, brush or tick apply only to this cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Without this, the selection highlight would cover a background set by an adjust, such as
        // the hint colour in GridCo's INFO column.
        if ((opt.state & QStyle::State_Selected) && opt.backgroundBrush.style() != Qt::NoBrush) {
            // A cell with a colour of its own keeps it on the selected row.
            opt.state &= ~QStyle::State_Selected;
        }
        const QWidget* widget = option.widget;
        // The application style is the fallback when the option names no widget.
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Clears any tick the model's check role would add, so only an adjust that sets the
        // feature (AKTUAL in GridRabats) draws one.
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
        // Turns the view row into the query's row; a negative result has no query row, and the
        // cell keeps the default look.
        const int row = m_grid->queryModel()->queryRowOf(index.row());
        if (row < 0)
            return;
        // Adjusts read query fields by name and may throw during painting; the exception stops
        // here.
        try {
            m_adjust(row, *option);
        } catch (...) {
            // A look that cannot be worked out leaves the cell plain.
        }
    }

private:
    widgets::DBGrid* m_grid;
    Adjust m_adjust;
};

// Every detail column is read-only; an empty format leaves the grid's default display.
widgets::GridColumn Column(const QString& field, const QString& title, int width,
                           const QString& format = QString()) {
    widgets::GridColumn column;
    column.fieldName = field;
    column.title = title;
    column.width = width;
    column.displayFormat = format;
    column.readOnly = true;
    return column;
}

// Each detail grid is read-only, selects whole rows and has no row header; bound to the source,
// its rows follow that source.
widgets::DBGrid* MakeGrid(const QString& name, db::DataSource& source,
                          const QList<widgets::GridColumn>& columns, QWidget* parent) {
    auto* grid = new widgets::DBGrid(parent);
    grid->setObjectName(name);
    grid->setReadOnly(true);
    grid->setRowSelect(true);
    grid->setColumns(columns);
    grid->setDataSource(&source);
    grid->verticalHeader()->hide();
    return grid;
}

// An unset price gives an empty cell rather than a formatted zero.
QString PriceText(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QString();
    return widgets::formatNumberMask(value.toDouble(), PriceFormat).trimmed();
}

// The form for computed prices: no value gives empty text.
QString PriceText(const std::optional<double>& value) {
    return value ? PriceText(QVariant(*value)) : QString();
}

// A VAT code shown as a whole percent, e.g. 21 gives "21 %"; null gives empty text.
QString RateText(const QVariant& value) {
    return value.isNull() || !value.isValid() ? QString()
                                              : QStringLiteral("%1 %").arg(value.toInt());
}

// A number as the user typed it: in the program's locale, or with a dot.
std::optional<double> ParseNumber(const QString& text) {
    // The locale is tried first; where its decimal sign is a comma, "12.5" fails there and the
    // second pass, with commas turned into dots, gives 12.5. Empty text fails both passes and
    // gives nothing.
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(QString(text.trimmed()).replace(QLatin1Char(','),
                                                                       QLatin1Char('.')),
                                      &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QLabel* Caption(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

} // namespace

// browsed is the data source Previous and Next move along; the dialog does not own it.
TFZboziDetail::TFZboziDetail(db::Database& database, const accounts::TLoginUserInfo& user,
                             db::DataSource* browsed, QWidget* parent)
    : QDialog(parent), m_detail(std::make_unique<GoodsDetail>(database, user)), m_browsed(browsed) {
    setObjectName(QStringLiteral("FZboziDetail"));
    setWindowTitle(DefaultCaption);
    // A tool window that is modal while shown.
    setWindowFlag(Qt::Tool, true);
    setModal(true);
    setProperty("helpContext", HelpContext);

    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    // The tab order fixes the indices Prepare takes: 0 information, 1 picture, 2 rabats and
    // actions, as DetailPage numbers them.
    m_pages->addTab(buildInfoPage(), QStringLiteral("Informace"));
    m_pages->addTab(buildPicturePage(), QStringLiteral("Foto"));
    m_pages->addTab(buildActionsPage(), QStringLiteral("Rabaty,akce detail"));
    layout->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    m_previous = new QPushButton(QStringLiteral("  Předchozí"), this);
    m_previous->setToolTip(QStringLiteral("Předchozí položka (PgUp)"));
    m_next = new QPushButton(QStringLiteral("Další   "), this);
    m_next->setToolTip(QStringLiteral("Další položka (PgDown)"));
    m_save = new QPushButton(QStringLiteral("Ulož"), this);
    m_back = new QPushButton(QStringLiteral("  Zpět"), this);
    m_back->setToolTip(QStringLiteral("Zavřít detail položky"));
    // Enter closes through Back; the other buttons are not auto-default, so Enter in a field never
    // presses them.
    m_back->setDefault(true);
    for (QPushButton* b : {m_previous, m_next, m_save})
        b->setAutoDefault(false);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_back);
    layout->addLayout(buttons);

    connect(m_previous, &QPushButton::clicked, this, &TFZboziDetail::Previous);
    connect(m_next, &QPushButton::clicked, this, &TFZboziDetail::Next);
    connect(m_save, &QPushButton::clicked, this, &TFZboziDetail::Save);
    // Back accepts, and done then rolls back, so only Save keeps the own values.
    connect(m_back, &QPushButton::clicked, this, &QDialog::accept);

    // Any change of the goods record (state, data, current row, edit state, one field) repaints
    // the fields; the picture and the title follow only loaded.
    db::DataSource& goods = m_detail->DS_zboziD();
    auto refresh = [this] { showGoods(); };
    connect(&goods, &db::DataSource::stateChanged, this, refresh);
    connect(&goods, &db::DataSource::dataChanged, this, refresh);
    connect(&goods, &db::DataSource::currentChanged, this, refresh);
    connect(&goods, &db::DataSource::editStateChanged, this, refresh);
    connect(&goods, &db::DataSource::fieldChanged, this, refresh);
    connect(m_detail.get(), &GoodsDetail::loaded, this, [this] {
        showGoods();
        showPicture();
        if (m_detail->hasGoods())
            setWindowTitle(m_detail->value(QStringLiteral("NAZEV")).toString());
    });
    // The first paint shows the empty state, with the own edits disabled, before anything is
    // loaded.
    resize(640, 520);
    showGoods();
    showPicture();
}

TFZboziDetail::TFZboziDetail(CatalogQuery& catalog, QWidget* parent)
    : TFZboziDetail(catalog.database(), catalog.user(), &catalog.DS_zbozi(), parent) {}

TFZboziDetail::~TFZboziDetail() {
    // The application-wide filter is still installed if the dialog is destroyed while shown.
    if (m_watchingKeys)
        qApp->removeEventFilter(this);
    // The grids and the fields let go of the detail's data before it goes away.
    for (widgets::DBGrid* grid : {m_gridRab, m_gridNahr, m_gridRabats, m_gridZa, m_gridCo})
        grid->setDataSource(nullptr);
    // Signals the detail sends while being torn down no longer reach showGoods.
    QObject::disconnect(&m_detail->DS_zboziD(), nullptr, this, nullptr);
    QObject::disconnect(m_detail.get(), nullptr, this, nullptr);
    // Reset only after the disconnects, so the teardown sends nothing into this window.
    m_detail.reset();
}

// Registers the edit in m_values under its field name, which is how showGoods finds it; a repeated
// name replaces the earlier entry. Click focus lets the user select and copy text while Tab skips
// the edit.
QLineEdit* TFZboziDetail::addValue(const QString& fieldName) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(fieldName);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    m_values.insert(fieldName, edit);
    return edit;
}

QWidget* TFZboziDetail::buildInfoPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);

    m_kod = new QLabel(page);
    m_kod->setObjectName(QStringLiteral("KOD_ZBO"));
    m_kod->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_kod->font();
    bold.setBold(true);
    m_kod->setFont(bold);
    layout->addWidget(m_kod);

    auto* grid = new QGridLayout;
    int row = 0;
    // Captures row by reference: each call takes the next row and spans columns 1 to 3.
    auto line = [&](const QString& caption, const QString& field) {
        grid->addWidget(Caption(caption, page), row, 0);
        grid->addWidget(addValue(field), row, 1, 1, 3);
        ++row;
    };
    line(QStringLiteral("Název:"), QStringLiteral("NAZEV"));
    line(QStringLiteral("Doplňující název:"), QStringLiteral("NAZEV_DOPL"));
    line(QStringLiteral("Výrobce:"), QStringLiteral("NAZEV_VYR"));
    line(QStringLiteral("Druh:"), QStringLiteral("Z_DRUH"));
    line(QStringLiteral("Zařazení v ceníku:"), QStringLiteral("Z_CENIK"));
    // setMaxLength also cuts text set by showGoods, so longer names show only their first 54 and
    // 30 characters.
    m_values.value(QStringLiteral("NAZEV"))->setMaxLength(54);
    m_values.value(QStringLiteral("NAZEV_DOPL"))->setMaxLength(30);

    grid->addWidget(Caption(QStringLiteral("DPH:"), page), row, 0);
    grid->addWidget(addValue(QStringLiteral("KOD_DPH")), row, 1);
    grid->addWidget(Caption(QStringLiteral("Balení:"), page), row, 2);
    grid->addWidget(addValue(QStringLiteral("BALENI1")), row, 3);
    ++row;
    m_naObjednavku = new QCheckBox(QStringLiteral("Na objednávku"), page);
    m_skladem = new QCheckBox(QStringLiteral("Skladem"), page);
    for (QCheckBox* box : {m_naObjednavku, m_skladem}) {
        // Shown, never switched here.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
    }
    m_naObjednavku->setObjectName(QStringLiteral("NA_OBJEDNAVKU"));
    m_skladem->setObjectName(QStringLiteral("SKLADEM"));
    grid->addWidget(m_naObjednavku, row, 1);
    grid->addWidget(m_skladem, row, 3);
    ++row;
    // One row of a price and its VAT-inclusive price, both right-aligned.
    auto prices = [&](const QString& caption, const QString& field, const QString& withVat) {
        grid->addWidget(Caption(caption, page), row, 0);
        grid->addWidget(addValue(field), row, 1);
        grid->addWidget(Caption(QStringLiteral("s DPH:"), page), row, 2);
        grid->addWidget(addValue(withVat), row, 3);
        m_values.value(field)->setAlignment(Qt::AlignRight);
        m_values.value(withVat)->setAlignment(Qt::AlignRight);
        ++row;
    };
    prices(QStringLiteral("Cena katalog:"), QStringLiteral("CENA"), QStringLiteral("CENA_DPH"));
    // The lower-case fields are not read from the record: showGoods fills them from
    // CalculatedPrices.
    prices(QStringLiteral("Cena nakupní:"), QStringLiteral("CENA_NAKUP"),
           QStringLiteral("cena_nakup_dph"));
    prices(QStringLiteral("Cena prodejní:"), QStringLiteral("cena_prodej"),
           QStringLiteral("cena_prodej_dph"));
    layout->addLayout(grid);

    auto* own = new QGroupBox(QStringLiteral("Editovatelné údaje"), page);
    own->setObjectName(QStringLiteral("GroupBoxOwn"));
    auto* ownLayout = new QGridLayout(own);
    const QString vatHint = QStringLiteral("Vlastní sazba DPH použita při výpočtu prodejní ceny");
    auto* vatCaption = Caption(QStringLiteral("Vlastní sazba DPH:"), own);
    vatCaption->setToolTip(vatHint);
    m_ownVat = new QLineEdit(own);
    m_ownVat->setObjectName(QStringLiteral("KOD_DPH_ACTUAL"));
    m_ownVat->setToolTip(vatHint);
    // Whole rates from 0 to 99, at most two characters.
    m_ownVat->setValidator(new QIntValidator(0, 99, m_ownVat));
    m_ownVat->setMaxLength(2);
    m_ownVat->setAlignment(Qt::AlignRight);
    vatCaption->setBuddy(m_ownVat);
    auto* priceCaption = Caption(QStringLiteral("Vlastní prodejní cena s DPH:"), own);
    m_ownPrice = new QLineEdit(own);
    m_ownPrice->setObjectName(QStringLiteral("CENA_DPH_OWN"));
    // From 0 to 1e12 with up to four decimals, with no exponent notation.
    auto* priceValidator = new QDoubleValidator(0, 1e12, 4, m_ownPrice);
    priceValidator->setNotation(QDoubleValidator::StandardNotation);
    m_ownPrice->setValidator(priceValidator);
    m_ownPrice->setAlignment(Qt::AlignRight);
    priceCaption->setBuddy(m_ownPrice);
    m_copy = new QPushButton(QStringLiteral("<-"), own);
    m_copy->setObjectName(QStringLiteral("ButtonCopyPrice"));
    m_copy->setToolTip(QStringLiteral("Kopírovat prodejní cenu s DPH"));
    m_copy->setAutoDefault(false);
    ownLayout->addWidget(vatCaption, 0, 0);
    ownLayout->addWidget(m_ownVat, 0, 1);
    ownLayout->addWidget(priceCaption, 1, 0);
    ownLayout->addWidget(m_ownPrice, 1, 1);
    ownLayout->addWidget(m_copy, 1, 2);
    ownLayout->setColumnStretch(3, 1);
    layout->addWidget(own);
    connect(m_copy, &QPushButton::clicked, this, &TFZboziDetail::CopySellingPrice);
    // textEdited comes only from the user's typing, not from setText in showGoods, so refreshes
    // never feed back into the setters.
    connect(m_ownVat, &QLineEdit::textEdited, this, &TFZboziDetail::ownVatEdited);
    connect(m_ownPrice, &QLineEdit::textEdited, this, &TFZboziDetail::ownPriceEdited);
    for (QLineEdit* edit : {m_ownVat, m_ownPrice})
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            m_typing = nullptr;
            showGoods();
        });

    auto* lists = new QSplitter(Qt::Vertical, page);
    // The brief rabat notes above the substitute goods, resizable against each other.
    m_gridRab = MakeGrid(
        QStringLiteral("GridRabatyBrief"), m_detail->DS_Rab(),
        {Column(QStringLiteral("POZNAMKA"),
                QStringLiteral(" Aktuální platné rabaty - jednoduchý přehled"), 560)},
        lists);
    m_gridNahr = MakeGrid(QStringLiteral("GridNahrady"), m_detail->DS_zbozi_nahr(),
                          {Column(QStringLiteral("NAZEV"), QStringLiteral(" Náhrady"), 330),
                           Column(QStringLiteral("POZNAMKA"), QStringLiteral("Pozn."), 230)},
                          lists);
    lists->addWidget(m_gridRab);
    lists->addWidget(m_gridNahr);
    layout->addWidget(lists, 1);
    return page;
}

QWidget* TFZboziDetail::buildPicturePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // showPicture shows either this label or the picture, never both.
    m_noImage = new QLabel(page);
    m_noImage->setObjectName(QStringLiteral("LabelNoFoto"));
    m_noImage->setAlignment(Qt::AlignCenter);
    m_image = new widgets::PictureView(page);
    m_image->setObjectName(QStringLiteral("ImageFoto"));
    layout->addWidget(m_noImage, 1);
    layout->addWidget(m_image, 1);
    return page;
}

QWidget* TFZboziDetail::buildActionsPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* split = new QSplitter(Qt::Vertical, page);

    const QString dateFormat = QStringLiteral("dd.mm.yyyy");
    widgets::GridColumn aktual = Column(QStringLiteral("AKTUAL"), QStringLiteral("Aktualní"), 62);
    // The AKTUAL column's delegate draws a tick in place of the value.
    aktual.alignment = Qt::AlignHCenter;
    m_gridRabats = MakeGrid(QStringLiteral("GridRabats"), m_detail->DS_Rabats(),
                            {Column(QStringLiteral("DATUM_OD"), QStringLiteral("Od"), 88, dateFormat),
                             Column(QStringLiteral("DATUM_DO"), QStringLiteral("Do"), 88, dateFormat),
                             Column(QStringLiteral("POPIS"), QStringLiteral("Popis akce"), 230),
                             aktual,
                             Column(QStringLiteral("ZA_POCET"), QStringLiteral("Suma pro rabat"), 105)},
                            split);
    m_gridRabats->setWordWrap(true);
    // Rows grow to hold the wrapped action descriptions.
    m_gridRabats->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Current actions have their dates in bold; the sum always is.
    auto currentDates = [this](int row, QStyleOptionViewItem& option) {
        if (m_detail->actionCurrent(row))
            option.font.setBold(true);
    };
    // Columns 0 and 1 are DATUM_OD and DATUM_DO.
    for (int column : {0, 1})
        m_gridRabats->setItemDelegateForColumn(
            column, new CellLookDelegate(m_gridRabats, currentDates));
    // The tick comes from actionCurrent for the row, centred in the cell.
    m_gridRabats->setItemDelegateForColumn(
        3, new CellLookDelegate(m_gridRabats, [this](int row, QStyleOptionViewItem& option) {
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            option.checkState = m_detail->actionCurrent(row) ? Qt::Checked : Qt::Unchecked;
            option.displayAlignment = Qt::AlignCenter;
        }));
    // Column 4 (ZA_POCET) is always bold.
    m_gridRabats->setItemDelegateForColumn(
        4, new CellLookDelegate(m_gridRabats,
                                [](int, QStyleOptionViewItem& option) { option.font.setBold(true); }));

    m_gridZa = MakeGrid(QStringLiteral("GridZa"), m_detail->DS_R_ZA(),
                        {Column(QStringLiteral("NAZEV"), QStringLiteral("Za zboží"), 380),
                         Column(QStringLiteral("KOEF"), QStringLiteral("Koeficient"), 80)},
                        split);
    m_gridCo = MakeGrid(QStringLiteral("GridCo"), m_detail->DS_R_CO(),
                        {Column(QStringLiteral("NAZEV"), QStringLiteral("Rabatové zboží"), 300),
                         Column(QStringLiteral("POCET"), QStringLiteral("Počet"), 60),
                         Column(QStringLiteral("INFO"), QStringLiteral("Info"), 200)},
                        split);
    // Goods given with a note stand out in the colour of hints.
    m_gridCo->setItemDelegateForColumn(
        2, new CellLookDelegate(m_gridCo, [this](int row, QStyleOptionViewItem& option) {
            // Reads INFO of the same query row; a missing field throws, and the delegate then
            // leaves the cell plain.
            db::Query& co = m_detail->IBQR_CO();
            const QVariant info = co.valueAt(row, co.fieldIndexOrThrow(QStringLiteral("INFO")));
            if (!info.isNull() && !info.toString().isEmpty())
                option.backgroundBrush = QApplication::palette().brush(QPalette::ToolTipBase);
        }));
    split->addWidget(m_gridRabats);
    split->addWidget(m_gridZa);
    split->addWidget(m_gridCo);
    layout->addWidget(split);
    return page;
}

// Takes a query row, turned into the model row by modelRowOf. Columns with a CellLookDelegate give
// the look their adjust works out; other cells get the grid's font, replaced by the model's font
// and background roles where those are set.
QStyleOptionViewItem TFZboziDetail::CellStyle(widgets::DBGrid* grid, int row, int column) {
    const QModelIndex index = grid->model()->index(grid->queryModel()->modelRowOf(row), column);
    if (auto* look = dynamic_cast<CellLookDelegate*>(grid->itemDelegateForColumn(column)))
        return look->styleFor(index);
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.font = grid->font();
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid())
        option.font = font.value<QFont>();
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid())
        option.backgroundBrush = background.value<QBrush>();
    return option;
}

void TFZboziDetail::showGoods() {
    GoodsDetail& d = *m_detail;
    // The fields show values while a record is loaded or being edited; otherwise everything is
    // blank and the own edits are disabled.
    const bool has = d.hasGoods() || d.isEditing();
    auto text = [&](const QString& field) {
        return has ? d.value(field).toString().trimmed() : QString();
    };
    for (const QString& field : {QStringLiteral("NAZEV"), QStringLiteral("NAZEV_DOPL"),
                                 QStringLiteral("NAZEV_VYR"), QStringLiteral("Z_DRUH"),
                                 QStringLiteral("Z_CENIK")})
        m_values.value(field)->setText(text(field));
    m_kod->setText(text(QStringLiteral("KOD_ZBO")));
    m_values.value(QStringLiteral("KOD_DPH"))
        ->setText(has ? RateText(d.value(QStringLiteral("KOD_DPH"))) : QString());
    // Packing shown as a locale number; null gives an empty field.
    const QVariant baleni = has ? d.value(QStringLiteral("BALENI1")) : QVariant();
    m_values.value(QStringLiteral("BALENI1"))
        ->setText(baleni.isNull() ? QString() : QLocale().toString(baleni.toDouble()));
    // Only the value 1 ticks a box; any other value leaves it unticked.
    m_skladem->setChecked(has && d.value(QStringLiteral("SKLADEM")).toInt() == 1);
    m_naObjednavku->setChecked(has && d.value(QStringLiteral("NA_OBJEDNAVKU")).toInt() == 1);

    // Prices are worked out once per refresh; without a record, a default-constructed set is used.
    const CalculatedPrices p = has ? d.prices() : CalculatedPrices{};
    auto price = [&](const QString& field) {
        return has ? PriceText(d.value(field)) : QString();
    };
    m_values.value(QStringLiteral("CENA"))->setText(price(QStringLiteral("CENA")));
    m_values.value(QStringLiteral("CENA_DPH"))->setText(price(QStringLiteral("CENA_DPH")));
    m_values.value(QStringLiteral("CENA_NAKUP"))->setText(price(QStringLiteral("CENA_NAKUP")));
    m_values.value(QStringLiteral("cena_nakup_dph"))->setText(PriceText(p.cena_nakup_dph));
    // Guarded by has, since the default value would otherwise show as a price.
    m_values.value(QStringLiteral("cena_prodej"))
        ->setText(has ? PriceText(QVariant(p.cena_prodej)) : QString());
    m_values.value(QStringLiteral("cena_prodej_dph"))
        ->setText(has ? PriceText(QVariant(p.cena_prodej_dph)) : QString());

    // What the user is typing stays as typed.
    if (m_typing != m_ownVat) {
        const QVariant vat = has ? d.value(QStringLiteral("KOD_DPH_ACTUAL")) : QVariant();
        // The own rate shows as a whole number; null gives an empty field.
        m_ownVat->setText(vat.isNull() ? QString() : QString::number(vat.toInt()));
    }
    if (m_typing != m_ownPrice) {
        const QVariant own = has ? d.value(QStringLiteral("CENA_DPH_OWN")) : QVariant();
        // The own price shows with two decimals in the locale's format.
        m_ownPrice->setText(own.isNull() ? QString()
                                         : QLocale().toString(own.toDouble(), 'f', 2));
    }
    for (QWidget* w : {static_cast<QWidget*>(m_ownVat), static_cast<QWidget*>(m_ownPrice),
                       static_cast<QWidget*>(m_copy)})
        w->setEnabled(has);
}

void TFZboziDetail::showPicture() {
    // The format is taken from the data's bytes; an unknown format or bytes that fail to decode
    // show the no-picture text.
    const QByteArray data = m_detail->picture();
    const PictureFormat format = PictureFormatOf(data);
    QImage picture;
    if (format != PictureFormat::None)
        picture.loadFromData(data, PictureFormatName(format));
    const bool none = picture.isNull();
    m_image->setPicture(picture);
    m_image->setVisible(!none);
    m_noImage->setText(none ? NoPicture : QString());
    m_noImage->setVisible(none);
}

void TFZboziDetail::ownVatEdited(const QString& text) {
    if (text.trimmed().isEmpty())
        return; // the rate cannot be empty: the last one stays
    // Set before the setter runs, so the refresh it starts keeps the text as typed.
    m_typing = m_ownVat;
    util::RunGuarded([&] { m_detail->setOwnVat(text.trimmed().toInt()); });
}

// Empty text clears the own price (a null value); text that parses in neither form is ignored
// until it does.
void TFZboziDetail::ownPriceEdited(const QString& text) {
    const std::optional<double> value = ParseNumber(text);
    if (!text.trimmed().isEmpty() && !value)
        return; // not a number yet
    m_typing = m_ownPrice;
    util::RunGuarded([&] {
        m_detail->setOwnPrice(value ? QVariant(*value) : QVariant());
    });
}

void TFZboziDetail::Prepare(int kodZbo, int page) {
    // A new record must replace both own values, so typing mode ends.
    m_typing = nullptr;
    util::RunGuarded([&] { m_detail->load(kodZbo); });
    // A page outside PageInformace..PageRabaty opens the information page.
    m_pages->setCurrentIndex(page >= PageInformace && page <= PageRabaty ? page : PageInformace);
}

int TFZboziDetail::ShowFor(int kodZbo, int page) {
    Prepare(kodZbo, page);
    // Runs modally and returns the dialog's result; Back gives accepted.
    return exec();
}

void TFZboziDetail::Previous() {
    // Typing mode ends so the next record's own values replace the fields; moveBrowsed takes false
    // for backwards along m_browsed.
    m_typing = nullptr;
    util::RunGuarded([&] { m_detail->moveBrowsed(m_browsed, false); });
}

void TFZboziDetail::Next() {
    m_typing = nullptr;
    util::RunGuarded([&] { m_detail->moveBrowsed(m_browsed, true); });
}

void TFZboziDetail::Save() {
    m_typing = nullptr;
    util::RunGuarded([&] { m_detail->save(); });
    // Repaints after the save whatever it did, failure included.
    showGoods();
}

void TFZboziDetail::CopySellingPrice() {
    m_typing = nullptr;
    util::RunGuarded([&] { m_detail->copySellingPrice(); });
}

// Back, Esc and closing the window all end here; the rollback discards unsaved own values before
// the dialog closes.
void TFZboziDetail::done(int result) {
    m_typing = nullptr;
    util::RunGuarded([&] { m_detail->rollback(); });
    QDialog::done(result);
}

void TFZboziDetail::showEvent(QShowEvent* event) {
    // The window sees Page Up and Page Down before the control with the focus.
    if (!m_watchingKeys) {
        // Installed on the application so key presses meant for the grids and edits pass here
        // first; the flag stops a second install when the dialog is shown again.
        qApp->installEventFilter(this);
        m_watchingKeys = true;
    }
    QDialog::showEvent(event);
}

void TFZboziDetail::hideEvent(QHideEvent* event) {
    if (m_watchingKeys) {
        // Removed on hide, so keys go unwatched while the dialog waits hidden between uses.
        qApp->removeEventFilter(this);
        m_watchingKeys = false;
    }
    QDialog::hideEvent(event);
}

// Acts only on key presses for this dialog or its children; other events go to QDialog unchanged.
bool TFZboziDetail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys for widgets outside this dialog pass through untouched.
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Page keys with Shift, Ctrl or Alt keep their usual meaning in the focused control.
    if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return QDialog::eventFilter(watched, event);
    if (key->key() == Qt::Key_PageUp) {
        Previous();
        // Consumed so the focused grid does not scroll as well.
        return true;
    }
    if (key->key() == Qt::Key_PageDown) {
        Next();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace catalog
