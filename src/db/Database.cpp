/*
 * Opens, creates, drops and closes one Firebird attachment. open and create share attach, which
 * builds a connection parameter buffer from ConnectParams inside fb::call and disposes it on every
 * path. drop and forceClose first unprepare each registered SQL object and drop each registered
 * transaction, looping over copies of the sets so the loops stay valid if a call removes its
 * object from its set.
 */
#include "Database.h"

#include "FbApi.h"
#include "SqlObject.h"
#include "Transaction.h"

#include <QRegularExpression>
#include <vector>

namespace db {

bool IsServerName(const QString& databaseName) {
    // A host (with an optional "/port") before the first colon; a path of
    // this machine starts with "/" or has no colon at all.
    static const QRegularExpression server(
        QStringLiteral(R"(^(inet[46]?://|xnet://|wnet://|[^/:\\]+(/[^/:]*)?:))"),
        QRegularExpression::CaseInsensitiveOption);
    // For "db1/3050:/var/x.fdb" the host part takes "db1", the optional "/3050", then the colon;
    // "/var/x.fdb" fails at once because the host part cannot start with a slash.
    return server.match(databaseName).hasMatch();
}

Database::Database() : m_defaultTransaction(std::make_unique<Transaction>(*this)) {}

Database::~Database() {
    forceClose();
    m_defaultTransaction.reset();
}

void Database::open(const ConnectParams& params) {
    attach(params, false, 0);
}

void Database::create(const ConnectParams& params, int pageSize) {
    attach(params, true, pageSize);
}

void Database::attach(const ConnectParams& params, bool createNew, int pageSize) {
    // An open connection is closed first, even when the new name is empty and the call then
    // throws.
    if (isOpen())
        forceClose();
    if (params.databaseName.isEmpty())
        throw DbError(QStringLiteral("No database name given."));

    // The name goes to the client library in the local 8-bit encoding, while user and password go
    // as UTF-8 and the charset as Latin-1.
    const QByteArray name = params.databaseName.toLocal8Bit();
    fb::call([&](fb::Status* st) {
        Firebird::IXpbBuilder* dpb =
            fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        try {
            if (!params.user.isEmpty())
                dpb->insertString(st, isc_dpb_user_name, params.user.toUtf8().constData());
            if (!params.password.isEmpty())
                dpb->insertString(st, isc_dpb_password, params.password.toUtf8().constData());
            dpb->insertString(st, isc_dpb_lc_ctype, params.charset.toLatin1().constData());
            dpb->insertInt(st, isc_dpb_sql_dialect, params.dialect);
            if (params.cachePages > 0) {
                // Read by the engine as its configuration for this database.
                const QByteArray config =
                    "DefaultDbCachePages = " + QByteArray::number(params.cachePages);
                dpb->insertString(st, isc_dpb_config, config.constData());
            }
            if (params.asyncWrites)
                dpb->insertInt(st, isc_dpb_force_write, 0);
            // Charset and page size are sent only when creating; a pageSize of 0 or less leaves
            // the engine's default.
            if (createNew) {
                dpb->insertString(st, isc_dpb_set_db_charset,
                                  params.charset.toLatin1().constData());
                if (pageSize > 0)
                    dpb->insertInt(st, isc_dpb_page_size, pageSize);
            }
            const unsigned length = dpb->getBufferLength(st);
            const unsigned char* buffer = dpb->getBuffer(st);
            m_attachment =
                createNew ? fb::provider()->createDatabase(st, name.constData(), length, buffer)
                          : fb::provider()->attachDatabase(st, name.constData(), length, buffer);
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    });
    // Stored only after a successful attach, so a failed open keeps the previous parameters.
    m_params = params;
}

Firebird::IAttachment* Database::attachment() const {
    // Callers get a DbError instead of a null handle, with a code that isConnectionLost counts as
    // a lost connection.
    if (!m_attachment)
        throw DbError(QStringLiteral("Database is not connected."), 0, 335544324L /* bad_db_handle */);
    return m_attachment;
}

void Database::drop() {
    Firebird::IAttachment* attachment = this->attachment();
    for (SqlObject* object : std::vector<SqlObject*>(m_sqlObjects.begin(), m_sqlObjects.end()))
        object->unprepare();
    for (Transaction* tr : std::vector<Transaction*>(m_transactions.begin(), m_transactions.end()))
        tr->drop();
    fb::call([&](fb::Status* st) { attachment->dropDatabase(st); });
    // Reached only when dropDatabase succeeded; a failure throws with the attachment still held.
    m_attachment = nullptr; // dropDatabase released it
}

void Database::forceClose() {
    if (!m_attachment)
        return;
    // Free statements first: they belong to the attachment and to open cursors.
    for (SqlObject* object : std::vector<SqlObject*>(m_sqlObjects.begin(), m_sqlObjects.end()))
        object->unprepare();
    for (Transaction* tr : std::vector<Transaction*>(m_transactions.begin(), m_transactions.end()))
        tr->drop();
    fb::Status* st = fb::status();
    try {
        m_attachment->detach(st);
        m_attachment = nullptr;
    } catch (const Firebird::FbException&) {
        // Detaching failed (e.g. the server is gone): drop the handle anyway.
        m_attachment->release();
        m_attachment = nullptr;
    }
}

} // namespace db
