/*
 * Implements the scope guard: construction starts the transaction when needed and records how many
 * exceptions are in flight, and destruction commits or rolls back in the form that End chooses.
 */
#include "db/TransactionScope.h"

#include "db/DbError.h"

namespace db {

TransactionScope::TransactionScope(Transaction& transaction, End end)
    : m_transaction(transaction), m_end(end), m_exceptionsAtStart(std::uncaught_exceptions()) {
    m_transaction.ensureActive();
}

TransactionScope::~TransactionScope() noexcept(false) {
    // Comparing with the count taken at construction tells whether this scope is being left by an
    // exception, even when the scope itself lives inside a catch handler.
    const bool unwinding = std::uncaught_exceptions() > m_exceptionsAtStart;
    if (unwinding || !m_transaction.isActive()) {
        rollbackQuietly();
        return;
    }
    try {
        if (m_end == End::CommitRetaining)
            m_transaction.commitRetaining();
        else
            m_transaction.commit();
    } catch (...) {
        rollbackQuietly();
        // Only reached when not unwinding, so the destructor's noexcept(false) lets the commit
        // error escape.
        throw;
    }
}

void TransactionScope::rollbackQuietly() noexcept {
    try {
        if (!m_transaction.isActive())
            return;
        if (m_end == End::CommitRetaining)
            m_transaction.rollbackRetaining();
        else
            m_transaction.rollback();
    } catch (...) {
        // The connection may be gone; the error that ended the work counts.
    }
}

} // namespace db
