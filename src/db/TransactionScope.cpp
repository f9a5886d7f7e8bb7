#include "db/TransactionScope.h"

#include "db/DbError.h"

namespace db {

TransactionScope::TransactionScope(Transaction& transaction, End end)
    : m_transaction(transaction), m_end(end), m_exceptionsAtStart(std::uncaught_exceptions()) {
    m_transaction.ensureActive();
}

TransactionScope::~TransactionScope() noexcept(false) {
    const bool unwinding = std::uncaught_exceptions() > m_exceptionsAtStart;
    if (unwinding || !m_transaction.isActive()) {
        try {
            if (m_transaction.isActive())
                m_transaction.rollback();
        } catch (...) {
            // The connection may be gone; the error that ended the work counts.
        }
        return;
    }
    try {
        if (m_end == End::CommitRetaining)
            m_transaction.commitRetaining();
        else
            m_transaction.commit();
    } catch (...) {
        try {
            if (m_transaction.isActive())
                m_transaction.rollback();
        } catch (...) {
        }
        throw;
    }
}

} // namespace db
