/*
 * Shows one order's items read-only in a modal dialog. A read-only committed transaction carries a
 * query of the order-items view, and a data source keyed by ID feeds it to a grid of fixed columns
 * whose right-click menu offers copying to the clipboard. The constructor builds all of this first
 * and only then binds the order id and opens the list. The destructor takes the grid down before
 * it closes the list.
 */
#include "ordering/ui/Fobjednavka.h"

#include "db/DataSource.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "ordering/OrderOverview.h"
#include "util/ErrorBoundary.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/DataSetText.h"

#include <QAction>
#include <QVBoxLayout>

namespace ordering {

namespace {

const QString PriceFormat = QStringLiteral("### ### ### ##0.00");

} // namespace

Tfobjednavka::Tfobjednavka(const widgets::WindowContext& context, int orderId, QWidget* parent)
    : QDialog(parent), m_context(context), m_orderId(orderId) {
    // Thrown before anything is built, so a window without a database never gets a transaction or
    // a query; ShowOrderItems constructs this dialog inside util::RunGuarded.
    if (!context.database)
        throw db::DbError(QStringLiteral("Položky objednávky nelze zobrazit bez databáze."));
    setObjectName(QStringLiteral("fobjednavka"));
    setWindowTitle(QStringLiteral("Přehled položek objednávky č.%1").arg(orderId));
    setModal(true);
    resize(760, 420);

    m_transaction = std::make_unique<db::Transaction>(*context.database,
                                                      db::TransactionKind::ReadOnlyCommitted);
    m_items = std::make_unique<db::Query>(*context.database, *m_transaction);
    m_items->setSql(OrderItemsViewSql());
    m_source = std::make_unique<db::DataSource>(m_items.get());
    m_source->setKeyField(QStringLiteral("ID"));

    m_grid = new widgets::DBGrid(this);
    m_grid->setObjectName(QStringLiteral("RxDBGrid1"));
    // The registration flag is shown as a tick only, in a column of its own.
    widgets::GridColumn evidovat = widgets::ReadOnlyColumn("d", "Evidovat", 45);
    evidovat.tick = true;
    evidovat.calculatedKind = db::FieldType::Integer;
    // EVIDOVAT equal to 1 gives a ticked 1; any other number, such as 2 or 0, gives 0.
    evidovat.calculate = [](const db::Query& query, int row) -> QVariant {
        return query.valueAt(row, query.fieldIndexOrThrow(QStringLiteral("EVIDOVAT"))).toInt() == 1
                   ? 1
                   : 0;
    };
    m_grid->setColumns({widgets::ReadOnlyColumn("NAZEV", "Položka", 360),
                        widgets::ReadOnlyColumn("POCET", "Počet"),
                        widgets::ReadOnlyColumn("POCET_OBJ", "Potvrzeno"),
                        widgets::ReadOnlyColumn("POCET_DLUH", "V evidenci"), evidovat,
                        widgets::ReadOnlyColumn("CENA", "Cena/ks", 64, PriceFormat),
                        widgets::ReadOnlyColumn("CENA_KS", "Cena", 80, PriceFormat)});
    m_grid->setRowSelect(true);
    m_grid->setReadOnly(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setDataSource(m_source.get());

    m_copy = new QAction(QStringLiteral("Kopírovat do schránky"), this);
    m_copy->setObjectName(QStringLiteral("ActionClipboard"));
    connect(m_copy, &QAction::triggered, this, &Tfobjednavka::CopyToClipboard);
    // With this policy the grid's own actions form its right-click menu, so adding m_copy below is
    // what puts the command there.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(m_copy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    // The order id is bound before the open, because the query takes it as the obj_id parameter.
    util::RunGuarded([&] {
        m_items->setParam(QStringLiteral("obj_id"), orderId);
        m_source->open();
    });
}

Tfobjednavka::~Tfobjednavka() {
    // The grid goes before the list it shows.
    delete m_grid;
    // Nulled so RxDBGrid() returns no freed pointer; after this body the members m_source, m_items
    // and m_transaction are destroyed in that order, the reverse of their declaration.
    m_grid = nullptr;
    m_source->close();
}

void Tfobjednavka::CopyToClipboard() {
    if (util::RunGuarded([&] { widgets::CopyGridToClipboard(*m_grid); }))
        util::userMessages().information(
            QStringLiteral("Data byla zkopírována do schránky sytému."));
}

} // namespace ordering
