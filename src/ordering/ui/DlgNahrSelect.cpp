/*
 * Shows the substitutes of one order item in a small frameless tool dialog and hands the chosen
 * one to the order entry. The constructor opens its own read-only read-committed transaction, a
 * query over SubstituteSql bound to the item's id, and a source keyed by KOD_ZBO_NAHR under a
 * one-column grid. A double click runs TakeCurrent, which passes the substitute's code to
 * OrderEntry::UseNahr and accepts. Execute builds the dialog on the stack and runs it modally.
 */
#include "ordering/ui/DlgNahrSelect.h"

#include "ordering/OrderEntry.h"
#include "util/ErrorBoundary.h"
#include "widgets/DBGrid.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace ordering {

// The members are initialised in their declared order: the transaction before the query that reads
// through it, and the query before the source that shows it.
TDlgNahrSelect::TDlgNahrSelect(OrderEntry& order, int idObjZbo, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint),
      m_order(order),
      m_idObjZbo(idObjZbo),
      m_transaction(order.database(), db::TransactionKind::ReadOnlyCommitted),
      m_query(order.database(), m_transaction),
      m_source(&m_query) {
    setObjectName(QStringLiteral("DlgNahrSelect"));
    setWindowTitle(QStringLiteral("Náhrady"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new widgets::DBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridNahr"));
    widgets::GridColumn nazev;
    nazev.fieldName = QStringLiteral("NAZEV");
    nazev.title = QStringLiteral("Náhrada");
    nazev.width = 300;
    m_grid->setColumns({nazev});
    m_grid->setRowSelect(true);
    m_grid->setReadOnly(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid);
    resize(320, 160);

    m_source.setKeyField(QStringLiteral("KOD_ZBO_NAHR"));
    m_query.setSql(SubstituteSql());
    m_query.setParam(QStringLiteral("id_obj_zbo"), idObjZbo);
    m_grid->setDataSource(&m_source);
    // A failing open is shown to the user and leaves the list empty; the dialog still comes up.
    util::RunGuarded([this] { m_source.open(); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { TakeCurrent(); });
}

TDlgNahrSelect::~TDlgNahrSelect() {
    delete m_grid; // the grid goes before the list it shows
    m_source.setQuery(nullptr);
}

void TDlgNahrSelect::TakeCurrent() {
    // With no current row, nothing is passed on, yet accept() still runs, so Execute returns true
    // in that case as well.
    if (m_query.isOpen() && m_query.currentRow() >= 0) {
        const int kod = m_query.value(QStringLiteral("KOD_ZBO_NAHR")).toInt();
        util::RunGuarded([&] { m_order.UseNahr(m_idObjZbo, kod); });
    }
    accept();
}

bool TDlgNahrSelect::Execute(OrderEntry& order, int idObjZbo, const QPoint& at, QWidget* parent) {
    TDlgNahrSelect dialog(order, idObjZbo, parent);
    // For example, a point at (500, 300) puts the dialog's top left corner at (480, 220).
    dialog.move(at - QPoint(20, 80));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace ordering
