#pragma once

// Pieces every data-update handler of the session shares: its request's date
// parameter, the lenient fitting of server texts into the database's character
// set, the refusal check of a data answer and storing the date of an update.

#include "protocol/Message.h"

#include <QString>
#include <functional>
#include <future>

namespace db {
class Transaction;
}

namespace synchro {

class HandlerContext;
class QueueRunner;
class ServerSession;
struct TRetStdXMLRec;

// Sets the request's "datum" to the server's date of the account's last update
// of that kind, quoted, or null before the first one. Reads it in the session's
// transaction, which ends committed.
void SetUpdateDateParam(ServerSession& session, protocol::TIMessage& request, int accountId,
                        int updateKind);

// Throws "Došlo k chybě!" with the server's text when the answer was refused or a
// Message came in place of the data, and when no data document arrived.
void RequireData(const TRetStdXMLRec& result);

// A text value of a server document as the database can hold it. When characters
// had to be replaced, the log says which field and value.
QString FittedText(HandlerContext& context, const QString& field, const QString& value);

// Stores the server's date of the data (as the document wrote it) and now as the
// local date of the account's update of that kind, in the given transaction.
void StoreUpdateDate(db::Transaction& transaction, const QString& serverDate, int updateKind,
                     int accountId);

// Runs one statement of the program's own text in the transaction.
void ExecuteSql(db::Transaction& transaction, const QString& sql);

// Runs work on a worker thread while this thread lets the window process its
// events in short slices; a failure of the work is thrown here. Meant for single
// long engine calls (a statement over the whole table, the commit of a large
// transaction): the work only uses database objects made on this thread before,
// and this thread uses none of them until the work has ended.
void RunKeepingResponsive(HandlerContext& context, const std::function<void()>& work);

// Waits for work already running on another thread the same way; returns only
// once it has ended, also when processing the events throws. Its own failure is
// left in the future.
void WaitKeepingResponsive(HandlerContext& context, std::future<void>& done);

// ExecuteSql of a statement that may run long: prepared here, executed through
// RunKeepingResponsive.
void ExecuteSqlKeepingResponsive(HandlerContext& context, db::Transaction& transaction,
                                 const QString& sql);

// Stores now as the local date of the account's update of that kind (kinds
// whose server date is not sent back).
void StoreLocalUpdateDate(db::Transaction& transaction, int updateKind, int accountId);

// Registers the handlers of the statistics, invoices, discounts and
// ordered-items requests.
void RegisterDataUpdates(QueueRunner& runner);

} // namespace synchro
