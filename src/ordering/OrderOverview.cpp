/*
 * Supplies the SQL and the rules for the orders overview. The order list covers one remote user
 * and includes each order's total price; the item list covers the selected order with confirmed,
 * registered and discount counts and days to expiry. Predicates turn an order's DOKONCENO, EL_N
 * and answer marks into permission to edit, delete or print, and into how the order looks.
 * OrderOverview keeps a read-only transaction for both queries and a separate write transaction
 * for deletions, while a ThreadRefreshQuery keyed on ID reloads the items whenever the selection
 * or its data changes. Once closed, open, refresh and close do nothing, and the destructor closes.
 */
#include "ordering/OrderOverview.h"

#include "db/StoredProc.h"
#include "db/ThreadRefreshQuery.h"

namespace ordering {

namespace {

// Confirmed (all answer rows), registered (DLUH), discount (RABAT) pieces of
// an item and the days to the nearest expiry of what is delivered now
// (999999: none).
const char* const ItemCountLines[] = {
    " invl (cast((select SUM(ozr.pocet) from obj_zbo_reply ozr where ozr.obj_zbo_id=oz.id) as "
    "integer),0) pocet_obj ,",
    "  invl (cast((select SUM(ozr1.pocet) from obj_zbo_reply ozr1 where ozr1.obj_zbo_id=oz.id "
    "and ozr1.dluh=1) as integer),0) pocet_dluh ,",
    "  invl (cast((select SUM(ozr2.pocet) from obj_zbo_reply ozr2 where ozr2.obj_zbo_id=oz.id "
    "and ozr2.rabat=1) as integer),0) pocet_rabat,",
    "  invl (cast((select MIN(ozr3.expirace) from obj_zbo_reply ozr3 where ozr3.obj_zbo_id=oz.id "
    "and ozr3.dluh=0) - 'now' as integer),999999) min_expr",
};

// Every line but the last ends with a comma, so callers end their select list with a comma and
// follow it directly with the FROM line.
void appendItemCounts(QStringList& sql) {
    for (const char* line : ItemCountLines)
        sql << QString::fromLatin1(line);
}

} // namespace

// Selects the orders of the user in :urid, newest id first. cena is null for an order without
// items, since SUM over no rows is null.
QStringList OrdersSql() {
    return {QStringLiteral("select o.*,"),
            QStringLiteral(" (select sum(oz.cena_ks) from obj_zbo oz where oz.obj_id=o.id) cena"),
            QStringLiteral(" from OBJEDNAVKA o"), QStringLiteral("WHERE USER_REMOTE_ID=:urid"),
            QStringLiteral("order by id desc")};
}

QStringList OverviewItemsSql() {
    QStringList sql{QStringLiteral("select Z.kod_zbo,Z.nazev, OZ.EVIDOVAT,OZ.POCET, OZ.OBJ_ID, "
                                   "OZ.ID,OZ.CENA,OZ.CENA_KS,")};
    appendItemCounts(sql);
    sql << QStringLiteral("from OBJ_ZBO OZ JOIN ZBOZI Z on z.kod_zbo=oz.kod_zbo")
        << QStringLiteral("where obj_id=:id_obj") << QStringLiteral("order by z.nazev");
    return sql;
}

// Unlike OverviewItemsSql, obj_id is filtered in the join condition and two marker comment lines
// sit between the join and ORDER BY. OZ.ID is selected twice.
QStringList OrderItemsViewSql() {
    QStringList sql{QStringLiteral("select Z.kod_zbo,Z.nazev, OZ.EVIDOVAT,OZ.POCET, OZ.OBJ_ID, "
                                   "OZ.ID,OZ.ID,OZ.CENA,OZ.CENA_KS,")};
    appendItemCounts(sql);
    sql << QStringLiteral("from OBJ_ZBO OZ JOIN ZBOZI Z on z.kod_zbo=oz.kod_zbo and obj_id=:obj_id")
        << QStringLiteral("/*filtr_start*/") << QStringLiteral("/*filtr_end*/")
        << QStringLiteral("order by Z.nazev");
    return sql;
}

// An order counts as taken only when EL_N holds a number above 0; null, invalid or 0 does not.
bool TakenBySupplier(const OrderState& order) {
    return !order.elN.isNull() && order.elN.isValid() && order.elN.toLongLong() > 0;
}

bool CanEditOrder(const OrderState& order) {
    return order.present && order.dokonceno == 0;
}

bool CanDeleteOrder(const OrderState& order) {
    // A number of 0 or null: the supplier never took the order.
    const bool neverTaken =
        order.elN.isNull() || !order.elN.isValid() || order.elN.toLongLong() == 0;
    // A negative EL_N is neither taken nor never taken, so such an order cannot be deleted.
    return order.present && order.dokonceno == 0 && neverTaken;
}

bool CanPrintOrder(const OrderState& order) {
    return order.present;
}

// The order of checks matters: a lost answer outranks a refusal, and absent or finished orders
// look plain whatever their marks.
OrderLook LookOf(const OrderState& order) {
    if (!order.present || order.dokonceno != 0)
        return OrderLook::Plain;
    if (order.marks.AnswerLost())
        return OrderLook::AnswerLost;
    if (order.marks.Refused())
        return OrderLook::Refused;
    return TakenBySupplier(order) ? OrderLook::WithSupplier : OrderLook::Unsent;
}

// fieldIndexOrThrow makes a missing column throw; null timestamps become invalid QDateTime values.
synchro::OrderMarks MarksAt(const db::Query& query, int row) {
    const auto value = [&](const char* field) {
        return query.valueAt(row, query.fieldIndexOrThrow(QString::fromLatin1(field)));
    };
    const auto time = [&](const char* field) {
        const QVariant v = value(field);
        return v.isNull() ? QDateTime() : v.toDateTime();
    };
    synchro::OrderMarks marks;
    marks.acceptedAt = time("PRIJATO_BEZ_ODPOVEDI");
    marks.acceptedText = value("PRIJATO_TEXT").toString();
    marks.refusedAt = time("ODMITNUTO");
    marks.refusedText = value("ODMITNUTO_TEXT").toString();
    return marks;
}

// True only while the answer is lost and EL_N shows no supplier number, so sending again could
// create a second order.
bool MayBeDoubled(const OrderState& order) {
    return order.present && order.dokonceno == 0 && order.marks.AnswerLost() &&
           !TakenBySupplier(order);
}

// Returns empty text for absent or finished orders and for orders without marks. A lost answer
// carries the warning only when MayBeDoubled holds.
QString MarksText(int orderId, const OrderState& order) {
    if (!order.present || order.dokonceno != 0)
        return QString();
    if (order.marks.AnswerLost())
        return synchro::LostAnswerText(orderId, order.marks) +
               (MayBeDoubled(order) ? QStringLiteral(" Ověřte u distributora, zda objednávku má: "
                                                     "další odeslání může vytvořit druhou "
                                                     "objednávku.")
                                    : QString());
    if (order.marks.Refused())
        return synchro::RefusedText(orderId, order.marks) +
               QStringLiteral(" Po nápravě objednávku odešlete znovu z okna objednávky.");
    return QString();
}

OrderOverview::OrderOverview(db::Database& database, QObject* parent)
    : QObject(parent), m_database(database),
      m_read(std::make_unique<db::Transaction>(database, db::TransactionKind::ReadOnlyCommitted)),
      m_write(std::make_unique<db::Transaction>(database, db::TransactionKind::ReadCommitted)),
      m_orders(std::make_unique<db::Query>(database, *m_read)),
      m_items(std::make_unique<db::Query>(database, *m_read)),
      m_ordersSource(std::make_unique<db::DataSource>(m_orders.get())),
      m_itemsSource(std::make_unique<db::DataSource>(m_items.get())) {
    // Both queries are bound to *m_read, so m_read must exist before they are built; deletions go
    // through m_write.
    m_orders->setSql(OrdersSql());
    m_items->setSql(OverviewItemsSql());
    m_ordersSource->setKeyField(QStringLiteral("ID"));
    m_itemsSource->setKeyField(QStringLiteral("ID"));
    // The refresher follows the orders source's ID and reloads the items source through its ID_OBJ
    // parameter.
    m_refresher = std::make_unique<db::ThreadRefreshQuery>(
        m_ordersSource.get(), QStringLiteral("ID"), QList<db::DataSource*>{m_itemsSource.get()},
        QStringLiteral("ID_OBJ"));
    // Every change of the selected order (a move, a reread) lets the items follow.
    connect(m_ordersSource.get(), &db::DataSource::currentChanged, this,
            [this] { m_refresher->Wake(); });
    connect(m_ordersSource.get(), &db::DataSource::dataChanged, this,
            [this] { m_refresher->Wake(); });
}

OrderOverview::~OrderOverview() {
    close();
}

void OrderOverview::open(int ruId) {
    if (m_closed)
        return;
    // The user id is set before opening; RefreshAll then loads the items for the current order.
    m_orders->setParam(QStringLiteral("urid"), ruId);
    m_ordersSource->open();
    m_refresher->RefreshAll();
}

void OrderOverview::refresh() {
    if (m_closed)
        return;
    m_ordersSource->reopen();
    m_refresher->RefreshAll();
}

void OrderOverview::close() {
    if (m_closed)
        return;
    m_closed = true;
    // The refresher stops before the sources close, so it cannot reload items from a closing
    // source.
    m_refresher->Stop();
    m_itemsSource->close();
    m_ordersSource->close();
}

OrderState OrderOverview::selected() const {
    OrderState state;
    // With no open query or no current row, present stays false, so every Can predicate refuses
    // and LookOf gives Plain.
    if (!m_orders->isOpen() || m_orders->currentRow() < 0)
        return state;
    state.present = true;
    state.dokonceno = m_orders->value(QStringLiteral("DOKONCENO")).toInt();
    state.elN = m_orders->value(QStringLiteral("EL_N"));
    state.marks = MarksAt(*m_orders, m_orders->currentRow());
    return state;
}

int OrderOverview::selectedId() const {
    if (!m_orders->isOpen() || m_orders->currentRow() < 0)
        return 0;
    // Returns 0 when nothing is selected.
    return m_orders->value(QStringLiteral("ID")).toInt();
}

void OrderOverview::deleteOrder(int orderId) {
    try {
        db::StoredProc procedure(m_database, *m_write);
        procedure.setProcedureName(QStringLiteral("OBJEDNAVKA_D"));
        procedure.setParam(QStringLiteral("ID"), orderId);
        procedure.execProc();
        // commitRetaining keeps the write transaction usable for the next deletion.
        m_write->commitRetaining();
    } catch (...) {
        // On failure the transaction is rolled back while still active, and the original exception
        // is rethrown; any error from the rollback itself is swallowed.
        try {
            if (m_write->isActive())
                m_write->rollbackRetaining();
        } catch (...) {
            // The error of the deletion is the one the user must see.
        }
        throw;
    }
}

} // namespace ordering
