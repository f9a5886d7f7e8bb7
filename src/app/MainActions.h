#pragma once

#include "accounts/Session.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "protocol/RequestKinds.h"

#include <QString>
#include <QVariantMap>

namespace db {
class Database;
}
namespace synchro {
class TAkce;
}

namespace app {

// a*1000000 + b*10000 + c*100 + d of a file version ("9.0.0.0" -> 9000000).
int ProgramVersionNumber(const QString& fileVersionText);
int ProgramVersionNumber(); // of this build

// What the main window's commands do with the database and the request queue,
// without a window. Database errors leave as db::DbError; requests queued before
// the error stay queued.
class MainActions {
public:
    MainActions(db::Database& database, synchro::TAkce& queue, const accounts::TLoginUserInfo& user);

    // The server's date of the account's last update of a kind: "null" when there
    // is none, else "dd.mm.yyyy hh:nn:ss" (the time left out at midnight), quoted
    // when asked.
    QString LastUpdateDate(int kind, bool quoted);
    // Runs a procedure on the main procedure object and returns its outputs.
    QVariantMap ExecStoredProc(const QString& procedureName);

    // An order of the session's account is at the supplier and not completed.
    bool HasOrderAtSupplier();
    // Orders of the session's account not completed yet.
    int UnfinishedOrderCount();

    // The requests of each update command, in order.
    void ActionA();
    void ActionBase();
    void ActionCenikAkt();
    void ActionAktStats();
    void ActionFaktury();
    void ActionRabaty();
    void ActionEvidPol();
    void ActionAUI();
    void ActionAktPrg();
    void ActionAktAll();
    // Send and completion of every unfinished order of the session's account;
    // returns how many orders there were.
    int QueueAllUnfinishedOrders();


private:
    void queue(int id, const QString& text, const QStringList& params = {});
    void queueCatalog();
    int countOf(const QString& sql);
    template <class Work>
    auto committed(Work work);

    db::Database& m_database;
    synchro::TAkce& m_queue;
    const accounts::TLoginUserInfo& m_user;
    db::Transaction m_transaction;
    db::StoredProc m_storedProc;
};

} // namespace app
