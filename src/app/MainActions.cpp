/*
 * Provides the main window's update and order commands without a window, reading from the database
 * and adding protocol requests to the shared queue. Each database read runs through committed,
 * which opens a TransactionScope on m_transaction for the length of the read. m_storedProc works
 * inside that same transaction. The Action methods build on one another: ActionAktAll runs
 * ActionA, ActionCenikAkt, ActionAktStats and ActionAUI in that order, so the catalogue request is
 * queued once through ActionA and again through ActionCenikAkt.
 */
#include "MainActions.h"

#include "db/Database.h"
#include "db/Statement.h"
#include "db/TransactionScope.h"
#include "sync/Akce.h"
#include "sync/LastUpdateDate.h"
#include "sync/OrderExchange.h"
#include "util/ProgramValues.h"

namespace app {

// Splits the text on dots and weights the first four parts; missing parts add nothing, a
// non-numeric part counts as 0, and parts past the fourth are ignored. For example, "9.1.2" gives
// 9*1000000 + 1*10000 + 2*100 = 9010200. A part above 99 reaches into the next weight: "1.100"
// gives 2000000, the same as "2".
int ProgramVersionNumber(const QString& fileVersionText) {
    const QStringList parts = fileVersionText.split(QLatin1Char('.'));
    const int weights[] = {1000000, 10000, 100, 1};
    int number = 0;
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        number += parts.at(i).toInt() * weights[i];
    return number;
}

int ProgramVersionNumber() {
    return ProgramVersionNumber(util::FileVersionText());
}

// m_transaction is initialised before m_storedProc, which takes it. The order of the members in
// the header decides this, so they must stay declared in that order.
MainActions::MainActions(db::Database& database, synchro::TAkce& queue, const accounts::TLoginUserInfo& user)
    : m_database(database), m_queue(queue), m_user(user), m_transaction(database),
      m_storedProc(database, m_transaction) {}

// Runs work in the actions' transaction: committed after it, rolled back when
// it fails.
template <class Work>
auto MainActions::committed(Work work) {
    db::TransactionScope scope(m_transaction);
    return work();
}

QString MainActions::LastUpdateDate(int kind, bool quoted) {
    // The date is read through the procedure object for the session's account, RuId.
    return committed([&] { return synchro::LastUpdateDate(m_storedProc, m_user.RuId, kind, quoted); });
}

QVariantMap MainActions::ExecStoredProc(const QString& procedureName) {
    return committed([&] {
        m_storedProc.setProcedureName(procedureName);
        // Clearing the parameters stops any parameter of an earlier procedure from carrying over,
        // so the procedure runs with no inputs.
        m_storedProc.clearParams();
        m_storedProc.execProc();
        QVariantMap outputs;
        // Each output name is mapped to the value it holds after execution.
        for (const QString& name : m_storedProc.outputNames())
            outputs.insert(name, m_storedProc.param(name));
        return outputs;
    });
}

int MainActions::countOf(const QString& sql) {
    return committed([&] {
        db::Statement count(m_database, m_transaction);
        count.setSql(sql);
        count.execute();
        // A count query returns one row. The eof check still yields 0 if the result is empty.
        return count.eof() ? 0 : count.value(0).toInt();
    });
}

bool MainActions::HasOrderAtSupplier() {
    return countOf(QStringLiteral("select count(*) pocet from objednavka where dokonceno=0 and "
                                  "el_n>0 and user_remote_id=%1 ")
                       .arg(m_user.RuId)) > 0;
}

int MainActions::UnfinishedOrderCount() {
    return countOf(
        QStringLiteral("select count(*) pocet from objednavka where dokonceno=0 and user_remote_id=%1 ")
            .arg(m_user.RuId));
}

void MainActions::queue(int id, const QString& text, const QStringList& params) {
    // The queue takes ownership of the message. The message constructor takes the parameters
    // before the text, the reverse of this method's order.
    m_queue.Add(std::make_unique<protocol::TIMessage>(id, params, text));
}

void MainActions::queueCatalog() {
    // Both dates are read before anything is queued, each in its own transaction. If a read
    // throws, this call queues nothing.
    const QString catalog = LastUpdateDate(protocol::UpdateKind::Catalog, true);
    const QString categories = LastUpdateDate(protocol::UpdateKind::Categories, true);
    queue(protocol::Request::Catalog, QStringLiteral("Akt. sortimentu"),
          {QStringLiteral("datum=") + catalog, QStringLiteral("datum_kat=") + categories});
}

void MainActions::ActionA() {
    queueCatalog();
    ActionRabaty();
    ActionEvidPol();
    ActionFaktury();
}

void MainActions::ActionBase() {
    queueCatalog();
}

void MainActions::ActionCenikAkt() {
    queueCatalog();
    queue(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
}

void MainActions::ActionAktStats() {
    queue(protocol::Request::Statistics, QStringLiteral("Akt. statistik"),
          {QStringLiteral("datum=") + LastUpdateDate(protocol::UpdateKind::Statistics, true)});
}

void MainActions::ActionFaktury() {
    queue(protocol::Request::Invoices, QStringLiteral("Akt. faktur"),
          {QStringLiteral("datum=") + LastUpdateDate(protocol::UpdateKind::Invoices, true)});
}

void MainActions::ActionRabaty() {
    queue(protocol::Request::Discounts, QStringLiteral("Akt. rabatů"));
}

void MainActions::ActionEvidPol() {
    queue(protocol::Request::RegisteredItems, QStringLiteral("Akt. obj. položek"));
}

void MainActions::ActionAUI() {
    queue(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
}

void MainActions::ActionAktPrg() {
    queue(protocol::Request::ProgramVersion, QStringLiteral("Akt. verze programu"),
          {QStringLiteral("version=%1").arg(ProgramVersionNumber())});
}

void MainActions::ActionAktAll() {
    ActionA();
    ActionCenikAkt();
    ActionAktStats();
    ActionAUI();
}

int MainActions::QueueAllUnfinishedOrders() {
    // The ids are collected and the transaction closed before any request is queued. A database
    // error therefore queues nothing for any order.
    const QList<int> orders = committed([&] {
        QList<int> ids;
        db::Statement list(m_database, m_transaction);
        // Only the session's account's orders: the server would take another
        // account's order as this one's.
        list.setSql(QStringLiteral("select id from objednavka where dokonceno=0 and "
                                   "user_remote_id=%1 order by id")
                        .arg(m_user.RuId));
        for (list.execute(); !list.eof(); list.next())
            ids << list.value(0).toInt();
        return ids;
    });
    // The ids come in ascending order. Each order gets its send request and then its completion
    // request with the same parameter, so the two sit next to each other in the queue. With no
    // unfinished orders nothing is queued and 0 is returned.
    for (int id : orders) {
        const QString param = synchro::OrderParam(id);
        queue(protocol::Request::OrderSend, synchro::OrderSendCaption(id), {param});
        queue(protocol::Request::OrderComplete, synchro::OrderCompleteCaption(id), {param});
    }
    return int(orders.size());
}

} // namespace app
