/*
 * Builds the SQL text of the account's recorded, undelivered items and owns their read-only
 * transaction, query and data source. open sets :idur on a closed query before opening, and
 * marksAt reads DLUH and RABAT from rows the query has already fetched.
 */
#include "views/OrderedItems.h"

namespace views {

QStringList OrderedItemsSql() {
    return {QStringLiteral("select Z.nazev, E.*"),
            QStringLiteral("from   EVID_POL E JOIN ZBOZI Z on z.kod_zbo=e.kod_zbo and "
                           "user_remote_id=:idur"),
            QStringLiteral("/*filtr_start*/"), QStringLiteral("/*filtr_end*/"),
            QStringLiteral("order by  Z.nazev")};
}

// Only the value 1 sets a mark. A 0, a 2 or a null field read through toInt (which gives 0) leaves
// it off.
ItemMarks MarksOf(int dluh, int rabat) {
    ItemMarks marks;
    marks.held = dluh == 1;
    marks.discount = rabat == 1;
    return marks;
}

OrderedItems::OrderedItems(db::Database& database)
    : m_transaction(
          std::make_unique<db::Transaction>(database, db::TransactionKind::ReadOnlyCommitted)),
      m_query(std::make_unique<db::Query>(database, *m_transaction)),
      m_source(std::make_unique<db::DataSource>(m_query.get())) {
    m_query->setSql(OrderedItemsSql());
    m_source->setKeyField(QStringLiteral("ID"));
}

OrderedItems::~OrderedItems() {
    close();
}

void OrderedItems::open(int ruId) {
    m_source->close();
    m_query->setParam(QStringLiteral("idur"), ruId);
    m_source->open();
}

void OrderedItems::refresh() {
    if (m_source->isOpen())
        m_source->reopen();
    else
        m_source->open();
}

void OrderedItems::close() {
    m_source->close();
}

// The field indexes are looked up on each call, so a query whose text lacks DLUH or RABAT throws
// here.
ItemMarks OrderedItems::marksAt(int row) const {
    const int dluh = m_query->fieldIndexOrThrow(QStringLiteral("DLUH"));
    const int rabat = m_query->fieldIndexOrThrow(QStringLiteral("RABAT"));
    return MarksOf(m_query->valueAt(row, dluh).toInt(), m_query->valueAt(row, rabat).toInt());
}

} // namespace views
