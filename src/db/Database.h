#pragma once

#include "DbError.h"

#include <QString>
#include <memory>
#include <set>

namespace Firebird {
class IAttachment;
}

namespace db {

class Transaction;
class SqlObject;

// Credentials and options of a connection. The database name is used exactly as
// given: a plain path opens the file in-process (embedded), "host:path" goes
// through a server.
struct ConnectParams {
    QString databaseName;
    QString user = QStringLiteral("sysdba");
    QString password; // no built-in value: comes from settings
    QString charset = QStringLiteral("WIN1250");
    int dialect = 1;
    // Switches the file's forced (synchronous) writes off when attaching. Only for
    // scratch databases: tests and benchmarks.
    bool asyncWrites = false;
    // Pages of the engine's cache for the database, when this process is the
    // one that opens it (embedded) and the database itself names no number of
    // its own. The catalog update writes every page of 100 000 goods, their
    // pictures, placements and indexes in one transaction and then rewrites
    // the goods rows with the stock snapshot: with the engine's default of
    // 2 048 pages they leave the cache before the commit and each is written
    // (synchronously) twice. 16 384 pages of 8 KiB hold that whole run; the
    // memory is taken only as pages are used. 0 leaves the engine's default.
    static constexpr int DefaultCachePages = 16384;
    int cachePages = DefaultCachePages;
};

// A name that a Firebird server opens ("host:path", "host/port:path",
// "inet://host/path"), as against a file this process opens in-process.
bool IsServerName(const QString& databaseName);

// One attachment to a Firebird database. Owns a default transaction (read
// committed, rec_version, nowait) and keeps track of the transactions and SQL
// objects bound to it, so that a forced close can drop them all. It must outlive
// the transactions and SQL objects made on it.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void open(const ConnectParams& params);
    // Creates a new database file (dialect 1, default character set WIN1250) and
    // leaves this connection attached to it.
    void create(const ConnectParams& params, int pageSize = 8192);
    // Deletes the attached database (a server's or a file) and detaches.
    void drop();
    // Rolls back every active transaction, frees every prepared statement and
    // detaches. Never throws.
    void forceClose();
    bool isOpen() const { return m_attachment != nullptr; }

    const ConnectParams& params() const { return m_params; }
    int dialect() const { return m_params.dialect; }
    Transaction& defaultTransaction() { return *m_defaultTransaction; }

    Firebird::IAttachment* attachment() const; // throws when closed

private:
    friend class Transaction;
    friend class SqlObject;
    void attach(const ConnectParams& params, bool createNew, int pageSize);

    ConnectParams m_params;
    Firebird::IAttachment* m_attachment = nullptr;
    std::set<Transaction*> m_transactions;
    std::set<SqlObject*> m_sqlObjects;
    std::unique_ptr<Transaction> m_defaultTransaction;
};

} // namespace db
