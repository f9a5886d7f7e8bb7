/*
 * Holds the data behind the accounts window: one query of the remote accounts and one of the local
 * users, filtered by account ID, both on a single read-committed transaction owned by this object.
 * Each query feeds a data source whose row writer is writeRemote or writeLocal; these check the
 * edit, protect the password and write it with fixed SQL. Each source also has a new-row filler
 * that takes IDs from database generators. The remote source's signals drive follow(), which
 * reopens the local users whenever the current account changes or the accounts are reread. open()
 * must run before either list shows data.
 */
#include "accounts/UsersData.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/RowWriter.h"
#include "db/Statement.h"
#include "util/UserMessages.h"

#include <stdexcept>

namespace accounts {

const QString DefaultUserDeleteRefused = QStringLiteral("Nelze smazat výchozího uživatele!");
const QString EmptyPasswordRefused = QStringLiteral("Heslo nesmí být prázdné.");
const QString DuplicateLocalLoginRefused =
    QStringLiteral("Lokální uživatel s loginem „%1“ už existuje. Zvolte jiný login.");

namespace {

// Field and parameter names shared by the queries, the row values and the password handling.
const QString IdField = QStringLiteral("ID");
const QString HesloField = QStringLiteral("HESLO");
const QString LoginField = QStringLiteral("LOGIN");
const QString IdRemoteParam = QStringLiteral("ID_REMOTE");

// What an account edit writes: its login data, never the fields the user
// update fills. A new account adds its initial flags.
const db::UpdateSql RemoteSql{
    QStringLiteral("update USER_REMOTE set ID = :ID, LOGIN = :LOGIN, HESLO = :HESLO, "
                   "ONLINE_URL = :ONLINE_URL, REMOTE_PORT = :REMOTE_PORT, "
                   "REMOTE_SERVER = :REMOTE_SERVER, SIFROVANI = :SIFROVANI where ID = :OLD_ID"),
    QStringLiteral("insert into USER_REMOTE (ID, LOGIN, HESLO, ONLINE_URL, REMOTE_PORT, "
                   "REMOTE_SERVER, SIFROVANI, OP, FIRST_AKT, VYCHOZI) values (:ID, :LOGIN, "
                   ":HESLO, :ONLINE_URL, :REMOTE_PORT, :REMOTE_SERVER, :SIFROVANI, :OP, "
                   ":FIRST_AKT, :VYCHOZI)"),
    QStringLiteral("delete from USER_REMOTE where ID = :OLD_ID"),
};

// The local user's counterpart of RemoteSql: every field a user edit can change, keyed by its old
// ID so the ID itself can be changed.
const db::UpdateSql LocalSql{
    QStringLiteral("update USER_LOCAL set ID = :ID, LOGIN = :LOGIN, HESLO = :HESLO, "
                   "REMOTE_USER_ID = :REMOTE_USER_ID, JMENO = :JMENO, PROCENTO = :PROCENTO, "
                   "MIN_EXPIR = :MIN_EXPIR, NEEVIDOVAT = :NEEVIDOVAT where ID = :OLD_ID"),
    QStringLiteral("insert into USER_LOCAL (ID, LOGIN, HESLO, REMOTE_USER_ID, JMENO, PROCENTO, "
                   "MIN_EXPIR, NEEVIDOVAT) values (:ID, :LOGIN, :HESLO, :REMOTE_USER_ID, "
                   ":JMENO, :PROCENTO, :MIN_EXPIR, :NEEVIDOVAT)"),
    QStringLiteral("delete from USER_LOCAL where ID = :OLD_ID"),
};

// Null equals only null; otherwise values compare as text, so 1 and "1" count as the same.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}

// The password as it goes to the table: the stored value when the field was
// left as read, else the typed one made safe by `protect`. An empty typed
// password is refused: it would lock the user out (local) or cannot log in to
// the server (account).
template <class Protect>
db::RowValues withStoredPassword(db::RowAction action, const db::RowValues& oldValues,
                                 const db::RowValues& newValues, Protect protect) {
    // Starts from a copy of the new values, so only HESLO is ever replaced.
    db::RowValues values = newValues;
    const QVariant typed = newValues.value(HesloField);
    // On a modify, an unchanged HESLO still holds the stored hash or cipher and is written back as
    // it was; protecting it again would replace the password with a hash of its hash.
    if (action == db::RowAction::Modify && sameValue(typed, oldValues.value(HesloField)))
        return values;
    // Reached on every insert and on a modify with a changed field; an empty or null value is
    // refused before anything is written.
    if (typed.isNull() || typed.toString().isEmpty())
        throw db::DbError(EmptyPasswordRefused);
    values.setValue(HesloField, protect(typed.toString()));
    return values;
}

// The deletion guard of the database speaks through its exception; the user
// reads only its text.
[[noreturn]] void rethrowDeleteError(const db::DbError& error) {
    // The message is matched on the exception name; the replacement keeps the SQL and GDS codes,
    // and any other error is rethrown unchanged.
    if (error.message().contains(QStringLiteral("E_VYCHOZI_UZIVATEL")))
        throw db::DbError(DefaultUserDeleteRefused, error.sqlCode(), error.gdsCode());
    throw error;
}

} // namespace

// Both queries share m_transaction, so their reads and the row writers' statements see each
// other's uncommitted work.
UsersData::UsersData(db::Database& database, platform::SecretVault vault, QObject* parent)
    : QObject(parent), m_database(database), m_vault(std::move(vault)),
      m_transaction(database, db::TransactionKind::ReadCommitted),
      m_remoteQuery(std::make_unique<db::Query>(database, m_transaction)),
      m_localQuery(std::make_unique<db::Query>(database, m_transaction)) {
    m_remoteQuery->setSql(
        QStringList{QStringLiteral("select * from USER_REMOTE"), QStringLiteral("order by login")});
    // The local query takes its account through ID_REMOTE, which follow() sets before each reopen.
    m_localQuery->setSql(QStringList{QStringLiteral("select * from USER_LOCAL"),
                                     QStringLiteral("where REMOTE_USER_ID = :ID_REMOTE"),
                                     QStringLiteral("order by login")});

    // Both data sources are children of this object and hold raw pointers to the queries owned
    // through unique_ptr.
    m_remoteSource = new db::DataSource(m_remoteQuery.get(), this);
    m_remoteSource->setObjectName(QStringLiteral("DSUserRemote"));
    m_remoteSource->setKeyField(IdField);
    // Commit retaining after each post or delete makes every edit durable at once while the
    // transaction stays open for the next reads.
    m_remoteSource->setPostCommit(db::PostCommit::CommitRetaining);
    // The row writers and new-row fillers route each post, delete and insert through this class,
    // so every write passes the password, login and deletion checks below.
    m_remoteSource->setRowWriter(
        [this](db::RowAction action, const db::RowValues& oldValues,
               const db::RowValues& newValues) { writeRemote(action, oldValues, newValues); });
    m_remoteSource->setNewRowDefaults([this](db::RowValues& values) { newRemoteDefaults(values); });

    m_localSource = new db::DataSource(m_localQuery.get(), this);
    m_localSource->setObjectName(QStringLiteral("DSUserLocal"));
    m_localSource->setKeyField(IdField);
    m_localSource->setPostCommit(db::PostCommit::CommitRetaining);
    m_localSource->setRowWriter(
        [this](db::RowAction action, const db::RowValues& oldValues,
               const db::RowValues& newValues) { writeLocal(action, oldValues, newValues); });
    m_localSource->setNewRowDefaults([this](db::RowValues& values) { newLocalDefaults(values); });

    // A row move, a reread or a post of the accounts changes whose local users
    // are listed.
    connect(m_remoteSource, &db::DataSource::currentChanged, this, [this] { follow(false); });
    // Moves and state changes call follow(false), which reopens the local users only when the
    // account changed; dataChanged calls follow(true) so a reread of the accounts rereads their
    // users too.
    connect(m_remoteSource, &db::DataSource::stateChanged, this, [this] { follow(false); });
    connect(m_remoteSource, &db::DataSource::editStateChanged, this, [this] { follow(false); });
    connect(m_remoteSource, &db::DataSource::dataChanged, this, [this] { follow(true); });
}

// Members are destroyed before the QObject base deletes its children, so without these deletes the
// queries would go first and the sources would outlive them.
UsersData::~UsersData() {
    // The data sources go before their queries.
    delete m_localSource;
    delete m_remoteSource;
    m_localQuery.reset();
    m_remoteQuery.reset();
    if (m_transaction.isActive()) {
        try {
            // Whatever is still open is committed; a failure is swallowed because the destructor
            // must not throw.
            m_transaction.commit();
        } catch (const db::DbError&) {
            // Every edit was committed when it was posted; nothing is lost.
        }
    }
}

void UsersData::open() {
    // The transaction must be active before the first query opens.
    m_transaction.ensureActive();
    m_remoteSource->open();
    // A full reread opens the local users for the first current account.
    follow(true);
}

void UsersData::close() {
    m_localSource->close();
    m_remoteSource->close();
    // Clearing the followed ID makes the next follow() reopen the local users even for the same
    // account.
    m_followedId = QVariant();
}

QVariant UsersData::currentRemoteId() const {
    // No open query or no current row gives null, and so do the closed local users in follow().
    if (!m_remoteQuery->isOpen() || m_remoteQuery->currentRow() < 0)
        return QVariant();
    // While a new account is being filled it is not stored yet: its users
    // cannot be listed nor added.
    if (m_remoteSource->isInserting())
        return QVariant();
    return m_remoteQuery->value(IdField);
}

void UsersData::followRemoteAccount() {
    follow(true);
}

void UsersData::follow(bool reread) {
    // Calls made while a follow is already running return at once, so the steps below cannot start
    // a second one.
    if (m_following)
        return;
    const QVariant id = currentRemoteId();
    // The same account counts only when the local users' open state also fits it: open for an ID,
    // closed for null.
    const bool sameAccount = id == m_followedId && m_localSource->isOpen() == !id.isNull();
    // A local user being edited stays in its edit while its account stays current.
    if (sameAccount && (!reread || m_localSource->isEditing()))
        return;
    m_following = true;
    // Reset clears the guard on every exit from here on, an exception included.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_following};

    if (m_localSource->isEditing()) {
        // Another account became current: what was typed for a user of the
        // previous one is saved; when it cannot be, the user is told why and
        // the edit is dropped, as its account is no longer shown.
        try {
            // checkBrowseMode posts a pending edit while the old account is still the filter.
            m_localSource->checkBrowseMode();
        } catch (const db::DbError& error) {
            m_localSource->cancel();
            util::userMessages().error(error.message());
        }
    }
    if (id.isNull()) {
        m_localSource->close();
        m_followedId = QVariant();
        return;
    }
    // The current user's ID is captured before closing, so reopenAt can place the cursor back on
    // it; with no current row it is null.
    const QVariant keep = m_localQuery->isOpen() && m_localQuery->currentRow() >= 0
                              ? m_localQuery->value(IdField)
                              : QVariant();
    m_localSource->close();
    m_localQuery->setParam(IdRemoteParam, id);
    // Reopening with the new parameter lists only that account's users.
    m_localQuery->reopenAt(IdField, keep);
    m_followedId = id;
}

// gen_id with step 1 advances the named generator and returns its new value through the window's
// transaction. The name is put into the SQL text, so it takes only the fixed generator names
// passed by this class.
int UsersData::nextId(const char* generator) {
    db::Statement statement(m_database, m_transaction);
    statement.setSql(QStringLiteral("select gen_id(%1, 1) from RDB$DATABASE")
                         .arg(QString::fromLatin1(generator)));
    statement.execute();
    return statement.value(0).toInt();
}

void UsersData::newRemoteDefaults(db::RowValues& values) {
    // The new account talks to the same server as the one it was added from,
    // encrypted when that one is.
    values.setValue(QStringLiteral("SIFROVANI"), 0);
    if (m_remoteQuery->currentRow() >= 0) {
        // Server, port, URL and encryption flag are copied from the query's current row.
        for (const char* field : {"REMOTE_SERVER", "REMOTE_PORT", "ONLINE_URL", "SIFROVANI"}) {
            const QString name = QString::fromLatin1(field);
            values.setValue(name, m_remoteQuery->value(name));
        }
    }
    // The new account gets a generator ID, OP 1, and is marked as neither updated yet nor the
    // default account.
    values.setValue(IdField, nextId("GEN_USER_REMOTE_ID"));
    values.setValue(QStringLiteral("OP"), 1);
    values.setValue(QStringLiteral("FIRST_AKT"), 0);
    values.setValue(QStringLiteral("VYCHOZI"), 0);
}

void UsersData::newLocalDefaults(db::RowValues& values) {
    const QVariant remoteId = currentRemoteId();
    // Without a current account (none selected, or one still being inserted) no user can be added,
    // since REMOTE_USER_ID would have nothing to point at.
    if (remoteId.isNull())
        throw db::DbError(QStringLiteral("Není vybrán vzdálený účet."));
    // New users start with no mark-up, MIN_EXPIR 90 and NEEVIDOVAT off.
    values.setValue(IdField, nextId("GEN_USER_LOCAL_ID"));
    values.setValue(QStringLiteral("REMOTE_USER_ID"), remoteId);
    values.setValue(QStringLiteral("PROCENTO"), 0.0);
    values.setValue(QStringLiteral("MIN_EXPIR"), 90);
    values.setValue(QStringLiteral("NEEVIDOVAT"), 0);
}

void UsersData::writeRemote(db::RowAction action, const db::RowValues& oldValues,
                            const db::RowValues& newValues) {
    if (action == db::RowAction::Delete) {
        // The default account is refused here before the database is asked; the database's own
        // guard is translated by rethrowDeleteError.
        if (oldValues.value(QStringLiteral("VYCHOZI")).toInt() == 1)
            throw db::DbError(DefaultUserDeleteRefused);
        try {
            db::writeRowWithSql(m_transaction, RemoteSql, action, oldValues, newValues);
        } catch (const db::DbError& error) {
            rethrowDeleteError(error);
        }
        return;
    }
    const db::RowValues values =
        withStoredPassword(action, oldValues, newValues, [this](const QString& password) {
            try {
                return m_vault.encrypt(password);
            } catch (const std::runtime_error& e) {
                throw db::DbError(QString::fromUtf8(e.what()));
            }
        });
    db::writeRowWithSql(m_transaction, RemoteSql, action, oldValues, values);
}

void UsersData::writeLocal(db::RowAction action, const db::RowValues& oldValues,
                           const db::RowValues& newValues) {
    if (action == db::RowAction::Delete) {
        // The local user with ID 1 is refused before the database is asked.
        if (oldValues.value(IdField).toInt() == 1)
            throw db::DbError(DefaultUserDeleteRefused);
        try {
            db::writeRowWithSql(m_transaction, LocalSql, action, oldValues, newValues);
        } catch (const db::DbError& error) {
            rethrowDeleteError(error);
        }
        return;
    }
    const QVariant login = newValues.value(LoginField);
    // A null login skips the check and is left to the database.
    if (!login.isNull()) {
        db::Statement others(m_database, m_transaction);
        others.setSql(
            QStringLiteral("select count(*) from USER_LOCAL where LOGIN = :login and ID <> :id"));
        others.setParam(QStringLiteral("login"), login);
        // A modify uses the row's old ID, since the edit may have changed it; an insert uses its
        // new ID. Example: renaming user 5 to a login user 7 already has counts 1 and is refused.
        others.setParam(QStringLiteral("id"), action == db::RowAction::Modify
                                                  ? oldValues.value(IdField)
                                                  : newValues.value(IdField));
        others.execute();
        if (others.value(0).toInt() > 0)
            throw db::DbError(DuplicateLocalLoginRefused.arg(login.toString()));
    }
    const db::RowValues values =
        withStoredPassword(action, oldValues, newValues, [](const QString& password) {
            // Local passwords are stored as their hash, never encrypted.
            return platform::hashLocalPassword(password);
        });
    db::writeRowWithSql(m_transaction, LocalSql, action, oldValues, values);
}

} // namespace accounts
