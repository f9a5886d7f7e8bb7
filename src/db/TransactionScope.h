#pragma once

#include "db/Transaction.h"

#include <exception>

namespace db {

// Scoped transaction work: starts the transaction when it is not active, commits
// when the scope is left normally and rolls back when an exception leaves it.
// A failed rollback is dropped, as the error that left the scope is the one that
// counts; a failed commit leaves the scope as a DbError (after a rollback).
class TransactionScope {
public:
    enum class End {
        Commit,          // commit or rollback end the transaction: its cursors close
        CommitRetaining, // commit retaining or rollback retaining: the transaction and
                         // its cursors stay open (a transaction that other datasets share)
    };

    explicit TransactionScope(Transaction& transaction, End end = End::Commit);
    ~TransactionScope() noexcept(false);
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

private:
    void rollbackQuietly() noexcept;

    Transaction& m_transaction;
    End m_end;
    int m_exceptionsAtStart;
};

} // namespace db
