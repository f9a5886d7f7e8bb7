#pragma once

#include "db/Database.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace testsupport {

// Runs one statement in its own committed transaction.
void Exec(db::Database& database, const QString& sql,
          std::initializer_list<std::pair<const char*, QVariant>> params = {});
// The first column of the first row (null when there is none).
QVariant Scalar(db::Database& database, const QString& sql,
                std::initializer_list<std::pair<const char*, QVariant>> params = {});

// A remote account with the customer's name; returns its ID.
int AddAccount(db::Database& database, const QString& name, int firstAkt = 1);
// A local user of an account with a hashed password; returns its ID.
int AddLocalUser(db::Database& database, int accountId, const QString& login,
                 const QString& password, const QString& jmeno);
// Marks an account's data as downloaded (FIRST_AKT 1) or not (0).
void SetFirstAkt(db::Database& database, int accountId, int firstAkt);
// Stores the server's date of an update kind of an account (null clears it).
void SetUpdateDate(db::Database& database, int accountId, int kind, const QVariant& datumRemote,
                   const QVariant& datumLocal = QVariant());
// An order of an account; returns its ID.
int AddOrder(db::Database& database, int accountId, int elN = 0, int dokonceno = 0);

} // namespace testsupport
