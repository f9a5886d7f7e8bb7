#pragma once

#include <set>

namespace Firebird {
class ITransaction;
}

namespace db {

class Database;
class SqlObject;

enum class TransactionKind {
    ReadCommitted,       // read_committed + rec_version + nowait, read-write
    ReadOnlyCommitted,   // read_committed + rec_version + nowait, read-only: lists that stay
                         // open all day, so they do not hold back garbage collection
    ReadOnlyConsistency, // a stable read-only snapshot (reading a source database)
};

// A transaction handle that can be started and ended many times. Committing or
// rolling back for good closes the cursors opened in it; the retaining forms keep
// them usable.
class Transaction {
public:
    explicit Transaction(Database& database, TransactionKind kind = TransactionKind::ReadCommitted);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    bool isActive() const { return m_handle != nullptr; }
    // Starts the transaction when it is not active.
    void ensureActive();

    Database& database() const { return *m_database; }
    Firebird::ITransaction* handle(); // starts the transaction when needed

private:
    friend class Database;
    friend class SqlObject;
    void closeCursors();
    void drop() noexcept; // rollback ignoring errors (forced close)

    Database* m_database;
    TransactionKind m_kind;
    Firebird::ITransaction* m_handle = nullptr;
    std::set<SqlObject*> m_sqlObjects;
};

} // namespace db
