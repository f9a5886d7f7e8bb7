#pragma once

#include <QDateTime>
#include <QString>

namespace db {
class StoredProc;
}

namespace synchro {

// The server's date of an account's last update of a kind (GET_AKTUALIZACE_ID),
// as it goes back to the server with the next request: "null" when there is
// none, else "dd.mm.yyyy hh:nn:ss" with the time left out at midnight, quoted
// when asked. Runs on the given procedure object in its transaction.
QString LastUpdateDate(db::StoredProc& procedure, int accountId, int kind, bool quoted);

// The same date as a value; invalid when there is none.
QDateTime LastUpdateDateTime(db::StoredProc& procedure, int accountId, int kind);

} // namespace synchro
