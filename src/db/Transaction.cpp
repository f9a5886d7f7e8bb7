/*
 * Wraps a Firebird transaction handle that is started on demand and can be started and ended many
 * times over one object's life. The owning Database keeps every live Transaction in its set, and
 * each SqlObject in m_sqlObjects is told when the transaction ends (transactionEnding) or is
 * destroyed (detachTransaction). start builds a TPB from the kind. commit and rollback close
 * cursors first and then clear the handle, while the retaining forms keep both. drop is the
 * noexcept forced end that the destructor uses.
 */
#include "Transaction.h"

#include "Database.h"
#include "FbApi.h"
#include "SqlObject.h"

#include <vector>

namespace db {

Transaction::Transaction(Database& database, TransactionKind kind)
    : m_database(&database), m_kind(kind) {
    // Registered so the database can reach each live transaction; the destructor erases it only
    // after detaching objects and dropping the handle.
    m_database->m_transactions.insert(this);
}

Transaction::~Transaction() {
    // Iterating over a copy keeps the loop valid if a callback changes m_sqlObjects while it runs.
    for (SqlObject* object : std::vector<SqlObject*>(m_sqlObjects.begin(), m_sqlObjects.end()))
        object->detachTransaction();
    drop();
    m_database->m_transactions.erase(this);
}

void Transaction::start() {
    if (m_handle)
        throw DbError(QStringLiteral("Transaction is already active."));
    Firebird::IAttachment* attachment = m_database->attachment();
    fb::call([&](fb::Status* st) {
        // The builder is disposed on both the normal and the exception path, and only after
        // startTransaction has read its buffer.
        Firebird::IXpbBuilder* tpb =
            fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::TPB, nullptr, 0);
        try {
            // Both committed kinds use read committed with record versions and no wait, and differ
            // only in write or read access; the consistency kind is a read-only snapshot that
            // waits on locks.
            if (m_kind == TransactionKind::ReadCommitted ||
                m_kind == TransactionKind::ReadOnlyCommitted) {
                tpb->insertTag(st, m_kind == TransactionKind::ReadCommitted ? isc_tpb_write
                                                                           : isc_tpb_read);
                tpb->insertTag(st, isc_tpb_read_committed);
                tpb->insertTag(st, isc_tpb_rec_version);
                tpb->insertTag(st, isc_tpb_nowait);
            } else {
                tpb->insertTag(st, isc_tpb_read);
                tpb->insertTag(st, isc_tpb_consistency);
                tpb->insertTag(st, isc_tpb_wait);
            }
            m_handle =
                attachment->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
    });
}

void Transaction::ensureActive() {
    if (!m_handle)
        start();
}

Firebird::ITransaction* Transaction::handle() {
    ensureActive();
    return m_handle;
}

void Transaction::closeCursors() {
    for (SqlObject* object : std::vector<SqlObject*>(m_sqlObjects.begin(), m_sqlObjects.end()))
        object->transactionEnding();
}

void Transaction::commit() {
    if (!m_handle)
        throw DbError(QStringLiteral("Transaction is not active."));
    closeCursors();
    fb::call([&](fb::Status* st) { m_handle->commit(st); });
    m_handle = nullptr; // a successful commit releases the interface
}

void Transaction::commitRetaining() {
    if (!m_handle)
        throw DbError(QStringLiteral("Transaction is not active."));
    // Retaining keeps m_handle and skips closeCursors, so cursors opened in this transaction stay
    // usable.
    fb::call([&](fb::Status* st) { m_handle->commitRetaining(st); });
}

void Transaction::rollback() {
    if (!m_handle)
        throw DbError(QStringLiteral("Transaction is not active."));
    closeCursors();
    fb::call([&](fb::Status* st) { m_handle->rollback(st); });
    m_handle = nullptr;
}

void Transaction::rollbackRetaining() {
    if (!m_handle)
        throw DbError(QStringLiteral("Transaction is not active."));
    fb::call([&](fb::Status* st) { m_handle->rollbackRetaining(st); });
}

void Transaction::drop() noexcept {
    if (!m_handle)
        return;
    closeCursors();
    fb::Status* st = fb::status();
    try {
        // When rollback throws, the handle is released instead, so m_handle is still given up
        // before it is cleared below.
        m_handle->rollback(st);
    } catch (const Firebird::FbException&) {
        m_handle->release();
    }
    m_handle = nullptr;
}

} // namespace db
