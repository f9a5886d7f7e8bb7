/*
 * Runs the filter editor dialog: field definitions in a list on the left, the composed conditions
 * in a grid on the right, and the user's saved filters with buttons below. The definition menu
 * builds new TCondition values and adds them to a TConditions object, whose change callback
 * redraws the grid from the conditions. Each grid row carries combo boxes and a value button that
 * write the operator, the connective and the value back into the condition at that row. Saving,
 * loading and deleting go through TConditions under the dialog's user. OK stores the conditions as
 * the DEFAULT filter and accepts the dialog.
 */
#include "filters/ui/FiltrDlg.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "filters/ui/LookUpDlg.h"
#include "util/ErrorBoundary.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"

#include <QAction>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace filters {

namespace {

// A date picked from a month calendar: weeks from Monday, weekends in red,
// a year and a month back and forth.
class TDateDlg : public QDialog {
public:
    // The calendar's own navigation bar is hidden and replaced by four tool buttons around a month
    // title. An invalid date opens the calendar on today.
    TDateDlg(const QDate& date, QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("DateDlg"));
        setWindowTitle(QStringLiteral("Vyberte datum"));
        m_calendar = new QCalendarWidget(this);
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setNavigationBarVisible(false);
        m_calendar->setGridVisible(true);
        QTextCharFormat weekend;
        weekend.setForeground(Qt::red);
        m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
        m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
        m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());

        m_title = new QLabel(this);
        m_title->setAlignment(Qt::AlignCenter);
        const auto navigation = [this](const QString& name, const QString& text,
                                       const QString& hint, int years, int months) {
            auto* button = new QToolButton(this);
            button->setObjectName(name);
            button->setText(text);
            button->setToolTip(hint);
            // Each button moves the selected date, not only the shown page. QDate clamps the day,
            // so a 31st moved back one month into a 30-day month lands on the 30th.
            connect(button, &QToolButton::clicked, this, [this, years, months] {
                m_calendar->setSelectedDate(
                    m_calendar->selectedDate().addYears(years).addMonths(months));
            });
            return button;
        };
        auto* bar = new QHBoxLayout;
        bar->addWidget(navigation(QStringLiteral("PrevYear"), QStringLiteral("<<"),
                                  QStringLiteral("Previous year"), -1, 0));
        bar->addWidget(navigation(QStringLiteral("PrevMonth"), QStringLiteral("<"),
                                  QStringLiteral("Previous month"), 0, -1));
        bar->addWidget(m_title, 1);
        bar->addWidget(navigation(QStringLiteral("NextMonth"), QStringLiteral(">"),
                                  QStringLiteral("Next month"), 0, 1));
        bar->addWidget(navigation(QStringLiteral("NextYear"), QStringLiteral(">>"),
                                  QStringLiteral("Next year"), 1, 0));
        // The buttons change only the selection, and showMonth turns that into the visible page
        // and its title.
        connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { showMonth(); });
        // Double-clicking a day, or pressing Enter on it, picks it the way OK does.
        connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
        showMonth();

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(bar);
        layout->addWidget(m_calendar, 1);
        layout->addWidget(buttons);
    }

    QDate date() const { return m_calendar->selectedDate(); }

private:
    // Shows the page of the selected date's month and names it, with the year, in the current
    // locale.
    void showMonth() {
        const QDate date = m_calendar->selectedDate();
        m_calendar->setCurrentPage(date.year(), date.month());
        m_title->setText(QLocale().standaloneMonthName(date.month()) + QLatin1Char(' ') +
                         QString::number(date.year()));
    }

    QCalendarWidget* m_calendar;
    QLabel* m_title;
};

// Turns a stored condition value into a date for the picker. A QDate is used as it is, a QDateTime
// gives its date part, and any other value has its text parsed with the application's format
// settings.
QDate dateOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return util::AppFormatSettings().parseDateTime(value.toString()).date();
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* result = new QPushButton(text, parent);
    result->setObjectName(name);
    result->setAutoDefault(false); // Enter does not end the dialog: only "OK" does
    return result;
}

} // namespace

TFiltrDlg::TFiltrDlg(db::Database& database, int sada, int user, QWidget* parent,
                     const QString& leadingAndOr)
    : QDialog(parent), m_database(database), m_user(user),
      m_conditions(std::make_unique<TConditions>(database, sada, leadingAndOr)) {
    setObjectName(QStringLiteral("FiltrDlg"));
    setWindowTitle(QStringLiteral("Definice filtru"));
    resize(760, 420);

    // The definitions and their menu.
    m_definitions = new QListWidget(this);
    m_definitions->setObjectName(QStringLiteral("ListDefinitions"));
    m_definitions->setContextMenuPolicy(Qt::CustomContextMenu);
    m_definitionMenu = new QMenu(this);
    m_pridej = m_definitionMenu->addAction(QStringLiteral("Přidej"));
    m_pridej->setObjectName(QStringLiteral("ActionPridej"));
    m_definitionMenu->setDefaultAction(m_pridej);
    m_mezi = m_definitionMenu->addAction(QStringLiteral("Přidej \"mezi\""));
    m_mezi->setObjectName(QStringLiteral("ActionMezi"));
    m_datumDef = m_definitionMenu->addMenu(QStringLiteral("Datum def."));
    m_datumDef->setObjectName(QStringLiteral("MenuDatumDef"));
    // The entries of the "Datum def." submenu. Each one adds the conditions that DateDefConditions
    // gives for its period.
    const std::pair<const char*, DateDef> periods[] = {
        {"Dnes", DateDef::Dnes},
        {"Včera", DateDef::Vcera},
        {"Poslední týden", DateDef::PosledniTyden},
        {"Tento měsíc", DateDef::TentoMesic},
        {"Minulý měsíc", DateDef::MinulyMesic},
        {"Letos", DateDef::Letos},
        {"Loni", DateDef::Loni},
    };
    for (const auto& [text, which] : periods) {
        QAction* action = m_datumDef->addAction(QString::fromUtf8(text));
        // The init-capture copies the period into each handler, so every action keeps its own
        // period after the loop ends.
        connect(action, &QAction::triggered, this, [this, which = which] { addDateDef(which); });
    }
    connect(m_pridej, &QAction::triggered, this, [this] {
        // "Přidej" adds one condition with the kind's first operator and no value.
        util::RunGuarded([this] { addForDefinition({{QString(), QVariant()}}); });
    });
    connect(m_mezi, &QAction::triggered, this, [this] {
        util::RunGuarded([this] {
            // "Přidej \"mezi\"" adds a range as two conditions, one with ">=" and one with "<=".
            // Both start without values, for the user to fill in.
            addForDefinition(
                {{QStringLiteral(">="), QVariant()}, {QStringLiteral("<="), QVariant()}});
        });
    });
    // Double-clicking a definition works like choosing "Přidej".
    connect(m_definitions, &QListWidget::itemDoubleClicked, m_pridej, &QAction::trigger);
    connect(m_definitions, &QListWidget::currentRowChanged, this, [this] { definitionChanged(); });
    connect(m_definitions, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) {
                // The row under the cursor becomes current first, so the menu's actions and their
                // enabled states follow the row that was clicked. A click on empty space keeps the
                // current row.
                if (QListWidgetItem* item = m_definitions->itemAt(position))
                    m_definitions->setCurrentItem(item);
                // The position arrives in viewport coordinates, so it is mapped through the
                // viewport to place the popup.
                m_definitionMenu->popup(m_definitions->viewport()->mapToGlobal(position));
            });

    // The conditions.
    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("GridConditions"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Pole"), QStringLiteral("Operátor"),
                                       QStringLiteral("Hodnota"), QStringLiteral("->")});
    QFont bold = m_grid->horizontalHeader()->font();
    bold.setBold(true);
    m_grid->horizontalHeader()->setFont(bold);
    m_grid->horizontalHeader()->setSectionResizeMode(ColPole, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(ColHodnota, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place. The operator and the connective use combo boxes, and the
    // value uses its own button and dialog.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_gridMenu = new QMenu(this);
    m_delete = m_gridMenu->addAction(QStringLiteral("Delete"));
    m_delete->setObjectName(QStringLiteral("ActionDelete"));
    m_duplicate = m_gridMenu->addAction(QStringLiteral("Duplicate"));
    m_duplicate->setObjectName(QStringLiteral("ActionDuplicate"));
    // Delete and Duplicate act on the current row, which gridMenu sets to the clicked cell before
    // the menu opens.
    connect(m_delete, &QAction::triggered, this,
            [this] { m_conditions->Delete(m_grid->currentRow()); });
    connect(m_duplicate, &QAction::triggered, this,
            [this] { m_conditions->Duplicate(m_grid->currentRow()); });
    connect(m_grid, &QWidget::customContextMenuRequested, this, &TFiltrDlg::gridMenu);

    // The saved filters and the buttons.
    auto* savedLabel = new QLabel(QStringLiteral("Uložené filtry"), this);
    m_saved = new QComboBox(this);
    m_saved->setObjectName(QStringLiteral("ComboSaved"));
    m_saved->setMinimumContentsLength(20);
    m_saved->setContextMenuPolicy(Qt::CustomContextMenu);
    savedLabel->setBuddy(m_saved);
    auto* savedMenu = new QMenu(this);
    m_zrus = savedMenu->addAction(QStringLiteral("Zruš"));
    m_zrus->setObjectName(QStringLiteral("ActionZrus"));
    connect(m_zrus, &QAction::triggered, this,
            [this] { util::RunGuarded([this] { removeSaved(); }); });
    connect(m_saved, &QWidget::customContextMenuRequested, this,
            [this, savedMenu](const QPoint& position) {
                savedMenu->popup(m_saved->mapToGlobal(position));
            });

    QPushButton* nacti = button(QStringLiteral("ButtonNacti"), QStringLiteral("Načti"), this);
    QPushButton* uloz = button(QStringLiteral("ButtonUloz"), QStringLiteral("Ulož"), this);
    QPushButton* ulozNovy =
        button(QStringLiteral("ButtonUlozNovy"), QStringLiteral("Ulož nový"), this);
    QPushButton* vymaz =
        button(QStringLiteral("ButtonVymazVse"), QStringLiteral("Vymaž vše"), this);
    QPushButton* schranka =
        button(QStringLiteral("ButtonSchranka"), QStringLiteral("Text do schránky"), this);
    QPushButton* ok = button(QStringLiteral("ButtonOK"), QStringLiteral("OK"), this);
    connect(nacti, &QPushButton::clicked, this, [this] { util::RunGuarded([this] { load(); }); });
    connect(uloz, &QPushButton::clicked, this, [this] { util::RunGuarded([this] { save(); }); });
    connect(ulozNovy, &QPushButton::clicked, this,
            [this] { util::RunGuarded([this] { saveNew(); }); });
    // "Vymaž vše" empties the conditions. The change callback then leaves the grid with a single
    // blank row.
    connect(vymaz, &QPushButton::clicked, this, [this] { m_conditions->Clear(); });
    connect(schranka, &QPushButton::clicked, this, [this] { copyText(); });
    connect(ok, &QPushButton::clicked, this, [this] { util::RunGuarded([this] { confirm(); }); });

    auto* top = new QHBoxLayout;
    top->addWidget(m_definitions, 1);
    top->addWidget(m_grid, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(savedLabel);
    bottom->addWidget(m_saved, 1);
    for (QPushButton* b : {nacti, uloz, ulozNovy, vymaz, schranka, ok})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // The callback is set before anything changes the conditions, so every later change redraws
    // the grid.
    m_conditions->SetChanged([this] { refreshGrid(); });
    m_conditions->LoadDefinitions();
    m_definitions->addItems(m_conditions->DefinitionNames());
    // Selecting row 0 calls definitionChanged through the signal. The explicit call below covers
    // an empty list, where no signal fires and every action must end up disabled.
    if (m_definitions->count() > 0)
        m_definitions->setCurrentRow(0);
    definitionChanged();
}

TFiltrDlg::~TFiltrDlg() {
    // The conditions are a member and outlive this body. Clearing the callback keeps any change
    // during their destruction from redrawing a grid that is being torn down.
    m_conditions->SetChanged(nullptr);
}

// Opens the dialog on the user's DEFAULT filter. It returns true only when the dialog was
// accepted, which happens in confirm after the conditions were stored as DEFAULT.
bool TFiltrDlg::Edit(db::Database& database, int sada, int user, QWidget* parent) {
    TFiltrDlg dialog(database, sada, user, parent);
    dialog.LoadSaved(DefaultFilterName);
    return dialog.exec() == QDialog::Accepted;
}

void TFiltrDlg::LoadSaved(const QString& name) {
    // Clearing first means that a name the user has no filter under leaves the dialog with no
    // conditions.
    m_conditions->Clear();
    const int id = m_conditions->FindSaved(m_user, name);
    if (id >= 0)
        m_conditions->LoadSaved(id);
}

// Gives null when the row has no cell widget yet or the widget is not a combo box. refreshRow
// relies on this to create each control only once per row.
QComboBox* TFiltrDlg::OperatorBox(int row) const {
    return qobject_cast<QComboBox*>(m_grid->cellWidget(row, ColOperator));
}

QComboBox* TFiltrDlg::AndOrBox(int row) const {
    return qobject_cast<QComboBox*>(m_grid->cellWidget(row, ColAndOr));
}

// The value cell is a container widget, so the button is found among its children.
QToolButton* TFiltrDlg::ValueButton(int row) const {
    QWidget* cell = m_grid->cellWidget(row, ColHodnota);
    return cell ? cell->findChild<QToolButton*>() : nullptr;
}

void TFiltrDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The saved-filter list is reread on every show. DEFAULT is selected if the user has a filter
    // by that name.
    util::RunGuarded([this] { reopenSaved(DefaultFilterName); });
}

// ---------------------------------------------------------------------------
// Composing

const TCondSet* TFiltrDlg::currentDefinition() const {
    // The list row indexes Definitions() directly, because the list was filled from
    // DefinitionNames(). No current row (-1), or a row past the end, gives null.
    const int row = m_definitions->currentRow();
    const auto& definitions = m_conditions->Definitions();
    return row >= 0 && row < int(definitions.size()) ? &definitions.at(size_t(row)) : nullptr;
}

void TFiltrDlg::definitionChanged() {
    const TCondSet* definition = currentDefinition();
    const QString code = definition ? definition->typeCode : QString();
    m_pridej->setEnabled(definition != nullptr);
    // "Mezi" is offered for any type code that does not start with L, S or B, such as N, N1 and D.
    // Date periods are offered only for codes starting with D.
    m_mezi->setEnabled(definition && !code.startsWith(QLatin1Char('L')) &&
                       !code.startsWith(QLatin1Char('S')) && !code.startsWith(QLatin1Char('B')));
    m_datumDef->setEnabled(code.startsWith(QLatin1Char('D')));
    // The submenu's own action is disabled as well, so its entry in the definition menu greys out.
    m_datumDef->menuAction()->setEnabled(m_datumDef->isEnabled());
}

void TFiltrDlg::addForDefinition(const std::vector<std::pair<QString, QVariant>>& conditions) {
    const TCondSet* selected = currentDefinition();
    if (!selected)
        return;
    // This is a copy, so completing an N1 definition below leaves the stored definition untouched
    // for later uses.
    TCondSet definition = *selected;
    if (definition.typeCode == QStringLiteral("N1")) {
        // The definition's parameter (for instance whose prices) is picked first.
        TLookUpDlg lookup(m_database, this);
        lookup.SetQuery(definition.lookSql, definition.name);
        lookup.exec();
        // A null chosen key means nothing was picked, and then no condition is added.
        if (lookup.ChosenKey().isNull())
            return;
        definition = CompleteParameterised(definition, lookup.ChosenKey(), lookup.ChosenText());
    }
    for (const auto& [op, value] : conditions) {
        TCondition condition = NewCondition(definition); // the kind's first operator
        // An empty operator text keeps the kind's first operator. A text that is not one of the
        // kind's operators makes SetOperator throw FilterError.
        if (!op.isEmpty())
            condition.SetOperator(op);
        if (!value.isNull()) {
            condition.ValueVar = value;
            // The display text is derived from the value, so a date value shows as dd.mm.yyyy.
            condition.ValueName = condition.ValueStr();
        }
        // Add notifies the change, which redraws the grid before the next condition is built.
        m_conditions->Add(condition);
    }
    // The last added condition becomes the current cell, placed on its operator.
    m_grid->setCurrentCell(m_conditions->Count() - 1, ColOperator);
}

void TFiltrDlg::addDateDef(DateDef which) {
    std::vector<std::pair<QString, QVariant>> conditions;
    // DateDefConditions gives (operator, date) pairs relative to today. Each date is wrapped in a
    // QVariant, so the new conditions start with their values already set.
    for (const auto& [op, date] : DateDefConditions(which, QDate::currentDate()))
        conditions.emplace_back(op, QVariant(date));
    // The period actions call this function without a guard, so the guard is placed here.
    util::RunGuarded([&] { addForDefinition(conditions); });
}

void TFiltrDlg::refreshGrid() {
    const int count = m_conditions->Count();
    if (count == 0) {
        // No conditions: one empty row under the titles, without controls.
        m_grid->setRowCount(0);
        m_grid->setRowCount(1);
        return;
    }
    // Existing rows keep their widgets, rows past the count are removed together with theirs, and
    // new rows get widgets in refreshRow.
    m_grid->setRowCount(count);
    for (int row = 0; row < count; ++row)
        refreshRow(row);
}

void TFiltrDlg::forwardContextMenu(QWidget* cellControl) {
    // Only children that already exist get the filter, so callers pass a control after its
    // children are built.
    cellControl->installEventFilter(this);
    for (QWidget* child : cellControl->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TFiltrDlg::eventFilter(QObject* watched, QEvent* event) {
    // The controls of a cell take a right click for the grid: the row's menu.
    if (event->type() == QEvent::ContextMenu) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // setCellWidget places cell controls inside the grid's viewport. That is how a control of
        // a cell is told apart from any other widget.
        if (widget && m_grid->viewport()->isAncestorOf(widget)) {
            const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            // The event position is relative to the control. Mapped into viewport coordinates, it
            // lets gridMenu find the cell. Returning true keeps the control from showing its own
            // menu.
            gridMenu(widget->mapTo(m_grid->viewport(), menuEvent->pos()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFiltrDlg::refreshRow(int row) {
    // Creates a row's item and controls the first time the row is drawn, and only updates them on
    // later draws. A row reused by another condition after a delete therefore shows that
    // condition's texts.
    const TCondition& condition = m_conditions->At(row);

    QTableWidgetItem* name = m_grid->item(row, ColPole);
    if (!name) {
        name = new QTableWidgetItem;
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(row, ColPole, name);
    }
    name->setText(condition.Name);

    auto* op = OperatorBox(row);
    if (!op) {
        op = new QComboBox;
        op->setObjectName(QStringLiteral("ComboOperator"));
        // The handler holds the row number, not the condition. It writes into whatever condition
        // sits at that row when the user picks, and activated fires only on a user's choice.
        connect(op, &QComboBox::activated, this, [this, row](int index) {
            util::RunGuarded([&] { m_conditions->At(row).SetOperatorIndex(index); });
        });
        m_grid->setCellWidget(row, ColOperator, op);
        forwardContextMenu(op);
    }
    {
        // The operator list is refilled on every draw, because the condition now at this row may
        // be of another kind. The blocker keeps the refill from emitting the combo's change
        // signals.
        const QSignalBlocker blocker(op);
        op->clear();
        op->addItems(OperatorTexts(condition.OpTyp));
        op->setCurrentIndex(condition.OperatorIndex());
    }

    QWidget* valueCell = m_grid->cellWidget(row, ColHodnota);
    if (!valueCell) {
        valueCell = new QWidget;
        // The value cell is a label showing the value's text, next to a "..." button that opens
        // the editor for the condition's kind.
        auto* label = new QLabel(valueCell);
        label->setObjectName(QStringLiteral("LabelValue"));
        auto* edit = new QToolButton(valueCell);
        edit->setObjectName(QStringLiteral("ButtonValue"));
        edit->setText(QStringLiteral("..."));
        auto* cellLayout = new QHBoxLayout(valueCell);
        cellLayout->setContentsMargins(2, 0, 0, 0);
        cellLayout->addWidget(label, 1);
        cellLayout->addWidget(edit);
        connect(edit, &QToolButton::clicked, this, [this, row] {
            // The clicked row becomes current before its editor opens.
            m_grid->setCurrentCell(row, ColHodnota);
            util::RunGuarded([&] { editValue(row); });
        });
        m_grid->setCellWidget(row, ColHodnota, valueCell);
        forwardContextMenu(valueCell);
    }
    // The label shows ValueName, the user's form of the value, not ValueVar.
    valueCell->findChild<QLabel*>()->setText(condition.ValueName);

    auto* andOr = AndOrBox(row);
    if (!andOr) {
        andOr = new QComboBox;
        andOr->setObjectName(QStringLiteral("ComboAndOr"));
        // The connective items are the same for every kind, so they are added only once, when the
        // combo is made.
        andOr->addItems(AndOrTexts());
        connect(andOr, &QComboBox::activated, this, [this, row](int index) {
            util::RunGuarded([&] { m_conditions->At(row).SetAndOrIndex(index); });
        });
        m_grid->setCellWidget(row, ColAndOr, andOr);
        forwardContextMenu(andOr);
    }
    {
        const QSignalBlocker blocker(andOr);
        andOr->setCurrentIndex(condition.AndOrIndex());
    }
}

void TFiltrDlg::editValue(int row) {
    // The row is held by a button's handler and may outlast the condition it was made for, so it
    // is checked against the current count.
    if (row < 0 || row >= m_conditions->Count())
        return;
    TCondition& condition = m_conditions->At(row);
    // The editor is chosen by the type code's first letter. An empty code, or a kind such as B,
    // has no value editor, and nothing changes.
    const QChar kind = condition.TypeCode.isEmpty() ? QChar() : condition.TypeCode.at(0);
    if (kind == u'N') {
        QInputDialog calculator(this);
        calculator.setObjectName(QStringLiteral("CalculatorDlg"));
        calculator.setWindowTitle(condition.Name);
        calculator.setLabelText(condition.Name + QLatin1Char(':'));
        calculator.setInputMode(QInputDialog::DoubleInput);
        // The range and the six decimals bound what the number dialog accepts. The current value
        // starts at 0 and stays at 0 when the condition has none.
        calculator.setDoubleRange(-1e12, 1e12);
        calculator.setDoubleDecimals(6);
        double current = 0;
        if (condition.HasValue())
            util::AppFormatSettings().parseFloat(condition.ValueStr(), &current);
        calculator.setDoubleValue(current);
        if (calculator.exec() != QDialog::Accepted)
            return;
        // The number is stored as a double. ValueStr then writes it with "." as the decimal
        // separator.
        condition.ValueVar = calculator.doubleValue();
        condition.ValueName = condition.ValueStr();
    } else if (kind == u'D') {
        // The picker opens on the condition's date, or on today when the condition has no value.
        TDateDlg picker(condition.HasValue() ? dateOf(condition.ValueVar) : QDate::currentDate(),
                        this);
        if (picker.exec() != QDialog::Accepted)
            return;
        condition.ValueVar = picker.date();
        condition.ValueName = condition.ValueStr();
    } else if (kind == u'S') {
        QInputDialog input(this);
        input.setObjectName(QStringLiteral("StringDlg"));
        input.setWindowTitle(QStringLiteral("Řetězec"));
        input.setLabelText(QStringLiteral("Řetězec:"));
        input.setInputMode(QInputDialog::TextInput);
        input.setTextValue(condition.ValueStr());
        if (input.exec() != QDialog::Accepted)
            return;
        // The text is stored as entered and shown unchanged.
        condition.ValueVar = input.textValue();
        condition.ValueName = input.textValue();
    } else if (kind == u'L') {
        TLookUpDlg lookup(m_database, this);
        lookup.SetQuery(condition.LookSql, condition.Name);
        if (condition.HasValue()) {
            bool isNumber = false;
            // A value whose text is a whole number, such as "12", is first preselected as key 12.
            // If the text is not a number, or no row has that key, the text itself is tried.
            const qlonglong key = condition.ValueStr().toLongLong(&isNumber);
            if (!(isNumber && lookup.Preselect(key)))
                lookup.Preselect(condition.ValueStr());
        }
        lookup.exec(); // however it closes, its current row is the value
        // A null chosen key leaves the condition without a value.
        condition.ValueVar = lookup.ChosenKey();
        condition.ValueName = lookup.ChosenText();
    } else {
        return;
    }
    // Changing a condition in place does not go through the TConditions notification, so only this
    // row is redrawn, here.
    refreshRow(row);
}

void TFiltrDlg::gridMenu(const QPoint& position) {
    const QModelIndex index = m_grid->indexAt(position);
    // A click outside any cell, for example below the last row, opens no menu.
    if (!index.isValid())
        return;
    m_grid->setCurrentCell(index.row(), index.column());
    m_gridMenu->popup(m_grid->viewport()->mapToGlobal(position));
}

// ---------------------------------------------------------------------------
// Saved filters

void TFiltrDlg::reopenSaved(const QString& select) {
    m_saved->clear();
    // The list of saved filters is only read, inside a read-only transaction.
    db::Transaction transaction(m_database, db::TransactionKind::ReadOnlyCommitted);
    db::TransactionScope scope(transaction);
    db::Query query(m_database, transaction);
    query.setSql(QStringList{QStringLiteral("SELECT * "), QStringLiteral("FROM F_SAVES"),
                             QStringLiteral("where sada=:sada and kod_uziv=:kod_uziv"),
                             QStringLiteral("order by NAME")});
    query.setParam(QStringLiteral("sada"), m_conditions->Sada());
    query.setParam(QStringLiteral("kod_uziv"), m_user);
    query.open();
    // Each saved filter becomes one combo item, with NAME as its text and ID as its data, so
    // selectedSavedId reads the id back.
    for (bool row = query.first(); row && !query.eof(); row = query.next())
        m_saved->addItem(query.value(QStringLiteral("NAME")).toString(),
                         query.value(QStringLiteral("ID")));
    query.close();
    // findText gives -1 for a name that is not in the list. That leaves nothing selected, and
    // selectedSavedId then reports -1.
    m_saved->setCurrentIndex(m_saved->findText(select, Qt::MatchExactly));
}

int TFiltrDlg::selectedSavedId() const {
    return m_saved->currentIndex() < 0 ? -1 : m_saved->currentData().toInt();
}

QString TFiltrDlg::selectedSavedName() const {
    return m_saved->currentIndex() < 0 ? QString() : m_saved->currentText();
}

void TFiltrDlg::saveQuietly(int id, const QString& name) {
    // Conditions without a value are dropped from the dialog as well as from what is stored, so
    // the grid shows what was saved.
    m_conditions->RemoveWithoutValue();
    try {
        m_conditions->Save(id, m_user, name);
    } catch (const db::DbError&) {
        // Rolled back: what was stored stays, and the dialog keeps what it shows.
    }
}

void TFiltrDlg::load() {
    m_conditions->Clear();
    if (const int id = selectedSavedId(); id >= 0)
        m_conditions->LoadSaved(id);
}

void TFiltrDlg::save() {
    // Only an existing, selected filter is overwritten. With nothing selected, "Ulož" does
    // nothing.
    if (const int id = selectedSavedId(); id >= 0)
        saveQuietly(id, selectedSavedName());
}

void TFiltrDlg::saveNew() {
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("NewFilterDlg"));
    input.setWindowTitle(QStringLiteral("Uložení nového filtru"));
    input.setLabelText(QStringLiteral("Zadejte název:"));
    input.setInputMode(QInputDialog::TextInput);
    // A cancelled dialog or an empty name saves nothing.
    if (input.exec() != QDialog::Accepted || input.textValue().isEmpty())
        return;
    // A name longer than SavedNameLength is cut, so a 45-character name keeps its first 40
    // characters.
    const QString name = input.textValue().left(SavedNameLength);
    m_conditions->RemoveWithoutValue();
    // FindSaved gives the id of a filter already stored under this name, which is then
    // overwritten, or -1, which makes a new filter.
    saveQuietly(m_conditions->FindSaved(m_user, name), name);
    // The list is reread and the name just saved is selected.
    reopenSaved(name);
}

void TFiltrDlg::removeSaved() {
    const int id = selectedSavedId();
    if (id < 0)
        return;
    // DEFAULT is the filter the lists apply, so it is refused here with a message.
    if (selectedSavedName() == DefaultFilterName) {
        util::userMessages().information(QStringLiteral("Nelze zrušit výchozí uložení!"));
        return;
    }
    try {
        m_conditions->DeleteSaved(id);
    } catch (const db::DbError&) {
        // Rolled back: the filter stays.
    }
    // After a delete, whether it succeeded or was rolled back, the list is reread with DEFAULT
    // selected.
    reopenSaved(DefaultFilterName);
}

void TFiltrDlg::copyText() {
    // The readable text goes to the clipboard one line per condition and one per connective
    // between them.
    QGuiApplication::clipboard()->setText(m_conditions->ReadableText().join(QLatin1Char('\n')));
}

void TFiltrDlg::confirm() {
    m_conditions->RemoveWithoutValue();
    // OK stores the conditions as the DEFAULT filter, making a new one when the user has none. The
    // dialog is accepted even when that store is rolled back.
    saveQuietly(m_conditions->FindSaved(m_user, DefaultFilterName), DefaultFilterName);
    accept();
}

} // namespace filters
