/*
 * Seeds test databases with accounts, local users, update dates and orders. Each helper runs one
 * SQL statement with named parameters in its own transaction and commits it. It returns the first
 * column of the first row, which the inserts use with "returning ID" to hand back the new key.
 */
#include "AppFixtures.h"

#include "db/Statement.h"
#include "db/Transaction.h"
#include "platform/Secrets.h"

namespace testsupport {

namespace {

// Yields a null QVariant when the statement has no result columns (as with update) or no rows. The
// value is read before the commit.
QVariant run(db::Database& database, const QString& sql,
             std::initializer_list<std::pair<const char*, QVariant>> params) {
    db::Transaction transaction(database);
    db::Statement st(database, transaction);
    st.setSql(sql);
    for (const auto& [name, value] : params)
        st.setParam(QString::fromLatin1(name), value);
    st.execute();
    QVariant first;
    if (st.fieldCount() > 0 && !st.eof())
        first = st.value(0);
    transaction.commit();
    return first;
}

} // namespace

void Exec(db::Database& database, const QString& sql,
          std::initializer_list<std::pair<const char*, QVariant>> params) {
    run(database, sql, params);
}

QVariant Scalar(db::Database& database, const QString& sql,
                std::initializer_list<std::pair<const char*, QVariant>> params) {
    return run(database, sql, params);
}

// The login is the name in lower case, for example "Abc" becomes "abc". OP 1 and VYCHOZI 0 are
// fixed.
int AddAccount(db::Database& database, const QString& name, int firstAkt) {
    return run(database,
               QStringLiteral("insert into USER_REMOTE (LOGIN, NAZEV, FIRST_AKT, OP, VYCHOZI) "
                              "values (:login, :nazev, :first, 1, 0) returning ID"),
               {{"login", name.toLower()}, {"nazev", name}, {"first", firstAkt}})
        .toInt();
}

int AddLocalUser(db::Database& database, int accountId, const QString& login,
                 const QString& password, const QString& jmeno) {
    // Only the output of platform::hashLocalPassword is stored, never the password as given.
    // PROCENTO 10, MIN_EXPIR 90 and NEEVIDOVAT 0 are fixed.
    return run(database,
               QStringLiteral("insert into USER_LOCAL (LOGIN, HESLO, REMOTE_USER_ID, JMENO, "
                              "PROCENTO, MIN_EXPIR, NEEVIDOVAT) values (:login, :heslo, :ru, "
                              ":jmeno, 10, 90, 0) returning ID"),
               {{"login", login},
                {"heslo", platform::hashLocalPassword(password)},
                {"ru", accountId},
                {"jmeno", jmeno}})
        .toInt();
}

void SetFirstAkt(db::Database& database, int accountId, int firstAkt) {
    // If no account has that ID, nothing changes and no error is raised here.
    run(database, QStringLiteral("update USER_REMOTE set FIRST_AKT = :f where ID = :id"),
        {{"f", firstAkt}, {"id", accountId}});
}

void SetUpdateDate(db::Database& database, int accountId, int kind, const QVariant& datumRemote,
                   const QVariant& datumLocal) {
    // Null QVariants write NULL, which is how a date is cleared. Only the row matching both the
    // account and the kind is touched.
    run(database,
        QStringLiteral("update AKTUALIZACE set DATUM_REMOTE = :r, DATUM_LOCAL = :l "
                       "where ID_UR = :ur and ID_CIS_AKT = :kind"),
        {{"r", datumRemote}, {"l", datumLocal}, {"ur", accountId}, {"kind", kind}});
}

int AddOrder(db::Database& database, int accountId, int elN, int dokonceno) {
    // Both flags default to 0 in the header, so a plain call makes an unfinished order.
    return run(database,
               QStringLiteral("insert into OBJEDNAVKA (USER_REMOTE_ID, DOKONCENO, EL_N) "
                              "values (:ur, "
                              ":d, :el) returning ID"),
               {{"ur", accountId}, {"d", dokonceno}, {"el", elN}})
        .toInt();
}

} // namespace testsupport
