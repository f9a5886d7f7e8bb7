#pragma once

#include "app/Session.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"

#include <QString>
#include <QVariantMap>

namespace db {
class Database;
}
namespace synchro {
class TAkce;
}

namespace app {

// Message identifiers of the requests the main window queues.
namespace RequestId {
constexpr int Cenik = 7;
constexpr int Sortiment = 10;
constexpr int ProgramVersion = 12;
constexpr int Rabaty = 16;
constexpr int EvidPol = 17;
constexpr int Statistiky = 20;
constexpr int Uzivatel = 24;
constexpr int Faktury = 30;
constexpr int OrderSend = 50;
constexpr int OrderComplete = 51;
} // namespace RequestId

// Update kinds of GET_AKTUALIZACE_ID.
namespace UpdateKind {
constexpr int Catalog = 1;
constexpr int Statistics = 3;
constexpr int Invoices = 4;
constexpr int Categories = 7;
} // namespace UpdateKind

// a*1000000 + b*10000 + c*100 + d of a file version ("9.0.0.0" -> 9000000).
int ProgramVersionNumber(const QString& fileVersionText);
int ProgramVersionNumber(); // of this build

// What the main window's commands do with the database and the request queue,
// without a window. Database errors leave as db::DbError; requests queued before
// the error stay queued.
class MainActions {
public:
    MainActions(db::Database& database, synchro::TAkce& queue, const TLoginUserInfo& user);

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
    // Send and completion of every unfinished order of every account; returns how
    // many orders there were.
    int QueueAllUnfinishedOrders();

    static QString OrderSendText(int orderId);
    static QString OrderCompleteText(int orderId);

private:
    void queue(int id, const QString& text, const QStringList& params = {});
    void queueCatalog();
    int countOf(const QString& sql);
    template <class Work>
    auto committed(Work work);

    db::Database& m_database;
    synchro::TAkce& m_queue;
    const TLoginUserInfo& m_user;
    db::Transaction m_transaction;
    db::StoredProc m_storedProc;
};

} // namespace app
