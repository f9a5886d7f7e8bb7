#pragma once

#include "Database.h"

#include <QString>

namespace util {
class UserMessages;
}

namespace db {

struct NewDatabaseOptions {
    ConnectParams connection; // databaseName: the file to create
    QString localLogin;       // local user ID 1
    QString localPassword;    // stored as a hash; never empty
    QString remoteServer;     // the distributor's server of the default account
    int remotePort = 0;
};

// Creates an empty local database, brings it to this build's schema through the
// upgrade script and seeds the default remote account (VYCHOZI 1, FIRST_AKT 0,
// OP 1) and the local user ID 1 of that account. Refuses an existing file and
// an empty password.
// Throws DbError; a half-made file is removed again.
void CreateLocalDatabase(const NewDatabaseOptions& options, util::UserMessages& messages);

} // namespace db
