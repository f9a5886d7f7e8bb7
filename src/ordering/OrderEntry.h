#pragma once

// The order entry window's data: the current order with its header, items,
// the supplier's answer to the current item, the sums and the summary; what
// the order commands do to the database and to the queue of requests; and
// when each command is available. Nothing here knows a window.

#include "accounts/Session.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "sync/OrderExchange.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace db {
class Database;
class StoredProc;
}
namespace synchro {
class TAkce;
}

namespace ordering {

// The SQL texts of the order's datasets.
QStringList OrderHeaderSql();   // IBQR_Obj, parameter id
QStringList OrderItemsSql();    // IBQObjZbo, parameter obj_id
QStringList OrderAnswerSql();   // IBQ_ozr, parameter id (the item)
QString OrderSumsSql();         // IBQR_obj_sum, parameters id, ru_id
QString OrderSummarySql();      // IBQR_obj_souhrn, parameters id, expr_dny
// The substitutes in stock of an item's goods, parameter id_obj_zbo.
QStringList SubstituteSql();

// The warning of a send that finds nothing new to send.
QString NothingToSendText();

// Makes a new order in preparation of the user's account, with the user's
// registration default, through the procedure (on the caller's transaction).
// Returns its number.
int InsertOrder(db::StoredProc& procedure, const accounts::TLoginUserInfo& user);

class OrderEntry {
public:
    // The queue may be null: then sending and completing only test the order.
    OrderEntry(db::Database& database, const accounts::TLoginUserInfo& user,
               synchro::TAkce* queue);
    ~OrderEntry();
    OrderEntry(const OrderEntry&) = delete;
    OrderEntry& operator=(const OrderEntry&) = delete;

    db::Database& database() const { return m_database; }
    const accounts::TLoginUserInfo& user() const { return m_user; }
    db::Transaction& transaction() { return m_transaction; }

    db::Query& IBQR_Obj() { return m_obj; }
    db::DataSource& DS_Obj() { return m_objSource; }
    db::Query& IBQObjZbo() { return m_objZbo; }
    db::DataSource& DS_ObjZbo() { return m_objZboSource; }
    db::Query& IBQ_ozr() { return m_ozr; }
    db::DataSource& DS_ozr() { return m_ozrSource; }
    db::Query& IBQR_obj_sum() { return m_sum; }
    db::DataSource& DS_obj_sum() { return m_sumSource; }
    db::Query& IBQR_obj_souhrn() { return m_souhrn; }
    db::DataSource& DS_obj_souhrn() { return m_souhrnSource; }

    // ---- the current order ----

    bool HasOrder() const { return m_orderId.has_value(); }
    std::optional<int> OrderId() const { return m_orderId; }

    // Makes the order current and reads everything of it. An order of another
    // account than the user's is refused (an error).
    void OpenOrder(int orderId);
    // Reads the current order again (items, header, sums, summary, the answer
    // of the current item), keeping the current rows; nothing without an order.
    void CloseOpenObj();
    // Closes the order's datasets and forgets the current order.
    void CloseOrder();

    // Adds goods to the current order, creating an order first when there is
    // none (with the user's registration default). The item of the goods
    // becomes current. Each database step is committed on its own and rolled
    // back when it fails.
    void AddGoods(int kodZbo, int count);

    // Gives the answer dataset the current item and reads it again.
    void RefreshAnswer();

    // ---- header edits, committed at once ----
    void SetPozn(const QString& text);
    void SetNeevidovat(bool on);
    // Posts an edit of the header that is still pending.
    void PostHeader();

    // ---- item commands (on the current item) ----
    void SetEvidovat();
    // Cancels the item: one with confirmed pieces stays with 0 pieces, any
    // other is deleted.
    void ZrusPol();
    // Cancels the current batch of the answer.
    void ZrusSarzi();
    // Takes a substitute for the undelivered pieces of an item.
    void UseNahr(int idObjZbo, int kodZboNahr);

    // ---- order commands ----

    // Leaves the order as it is and the window without a current order.
    void SaveObj();
    // Cancels the whole order; true when it is gone (the window has no
    // current order then), false when it stays cancelled at the supplier.
    bool ZrusCelouObj();
    // Queues the order's send when something changed since the last one:
    // true when queued (or already in the queue), false when there was
    // nothing to send or the user did not want an order the supplier
    // probably holds sent again. Sending clears the order's marks.
    bool Send();
    // Queues the last changes (when there are any) and the completion; false
    // when the user did not want an order the supplier probably holds sent
    // again. Clears the order's marks.
    bool Complete();
    // Moves the undelivered rest of a completed order into a new order.
    void MoveEvidovane();

    // The send of the current order was started by the order window.
    bool SendStarted() const { return m_sendStarted; }
    void SetSendStarted(bool on) { m_sendStarted = on; }

    // ---- orders whose send or completion runs ----

    // The session tells which orders are on their way to the supplier; such an
    // order is shown read-only, since its answer would not know the changes.
    void SetOrderBusy(int orderId, bool busy);
    // The current order is on its way: nothing of it may change now.
    bool ReadOnly() const;
    // The marks of the current order (none without one).
    synchro::OrderMarks Marks() const;
    // The current order was accepted by the supplier without a stored answer
    // and has no supplier number: sending or cancelling it asks first.
    bool MayBeDoubled() const;

    // ---- when the commands are available ----
    bool ItemsEmpty() const;
    bool CanSaveObj() const { return HasOrder() && !ReadOnly(); }
    bool CanZrusCelouObj() const;
    bool CanPrehledObj() const { return HasOrder() && !ItemsEmpty(); }
    bool CanTiskObj() const { return CanPrehledObj(); }
    bool CanObjednej() const { return HasOrder() && !ReadOnly(); }
    bool CanPotvrdObj() const { return HasOrder() && !ReadOnly(); }
    bool CanAddGoods() const { return !ReadOnly(); }
    bool CanSetEvidovat() const { return !ItemsEmpty() && !ReadOnly(); }
    bool CanNajdiPolozku() const { return !ItemsEmpty(); }
    bool CanZrusPol() const;
    bool CanNahrSelect() const;
    bool CanZrusSarzi() const;

    // Values of the current item and the header (0 / null without them).
    int CurrentItemId() const;
    int CurrentItemKodZbo() const;
    int ElN() const;

    // Makes the item of the goods current; false when the order has none.
    bool LocateItem(int kodZbo);

private:
    void setOrderParams(const std::optional<int>& id);
    // TEST_OBJEDNAVAT of the current order, committed.
    bool hasSomethingToSend();
    // Asks before an order the supplier probably holds goes again; true when
    // it may go. Clears the marks when it goes.
    bool mayGoAgain();
    void clearMarks();
    bool queueMessage(int id, const QString& caption);
    int itemInt(const char* field) const;
    // The procedure, prepared once and called in the write transaction, with
    // its inputs null.
    db::StoredProc& procedure(const QString& name);

    db::Database& m_database;
    accounts::TLoginUserInfo m_user;
    synchro::TAkce* m_queue;
    db::Transaction m_transaction;
    // Every procedure call runs in it, committed or rolled back on its own.
    db::Transaction m_write;
    QHash<QString, std::shared_ptr<db::StoredProc>> m_procedures;
    db::Query m_obj;
    db::Query m_objZbo;
    db::Query m_ozr;
    db::Query m_sum;
    db::Query m_souhrn;
    db::DataSource m_objSource;
    db::DataSource m_objZboSource;
    db::DataSource m_ozrSource;
    db::DataSource m_sumSource;
    db::DataSource m_souhrnSource;
    std::optional<int> m_orderId;
    bool m_sendStarted = false;
    QSet<int> m_busyOrders;
};

} // namespace ordering
