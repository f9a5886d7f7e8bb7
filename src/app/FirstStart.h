#pragma once

// The first start of an installation: the per-user default database does not
// exist yet and the program makes it, with the first local user the person at
// the screen names. Only a database the program opens in-process ("LocalFB" =
// 1) is made so: a database server could not reach the user's own folder.

#include <QString>

namespace util {
class UserMessages;
}

namespace app {

struct FirstUser {
    QString login;
    QString password;
};

// Creates the database file as "vitrant --create-database" does: the schema,
// the default account (its server from "RemoteServer"/"RemotePort" of the
// settings) and the local user 1. Throws DbError (a half-made file is removed).
void CreateFirstStartDatabase(const QString& file, const QString& iniPath, const FirstUser& user,
                              util::UserMessages& messages);

} // namespace app
