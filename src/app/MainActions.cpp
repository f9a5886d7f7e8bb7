#include "MainActions.h"

#include "db/Database.h"
#include "db/Statement.h"
#include "sync/Akce.h"
#include "util/Proc_Unit.h"

namespace app {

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

MainActions::MainActions(db::Database& database, synchro::TAkce& queue, const TLoginUserInfo& user)
    : m_database(database), m_queue(queue), m_user(user), m_transaction(database),
      m_storedProc(database, m_transaction) {}

// Runs work in the actions' transaction: committed after it, rolled back when
// it fails.
template <class Work>
auto MainActions::committed(Work work) {
    try {
        auto result = work();
        if (m_transaction.isActive())
            m_transaction.commit();
        return result;
    } catch (...) {
        if (m_transaction.isActive())
            m_transaction.rollback();
        throw;
    }
}

QString MainActions::LastUpdateDate(int kind, bool quoted) {
    const QVariant date = committed([&] {
        m_storedProc.setProcedureName(QStringLiteral("GET_AKTUALIZACE_ID"));
        m_storedProc.clearParams();
        m_storedProc.setParam(QStringLiteral("ID_UR"), m_user.RuId);
        m_storedProc.setParam(QStringLiteral("ID_CIS_AKT"), kind);
        m_storedProc.execProc();
        return m_storedProc.param(QStringLiteral("DATUM_REMOTE"));
    });
    if (date.isNull() || !date.isValid())
        return QStringLiteral("null");
    const QString text = util::AppFormatSettings().formatDateTime(date.toDateTime());
    return quoted ? QLatin1Char('\'') + text + QLatin1Char('\'') : text;
}

QVariantMap MainActions::ExecStoredProc(const QString& procedureName) {
    return committed([&] {
        m_storedProc.setProcedureName(procedureName);
        m_storedProc.clearParams();
        m_storedProc.execProc();
        QVariantMap outputs;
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
    m_queue.Add(std::make_unique<protocol::TIMessage>(id, params, text));
}

void MainActions::queueCatalog() {
    const QString catalog = LastUpdateDate(UpdateKind::Catalog, true);
    const QString categories = LastUpdateDate(UpdateKind::Categories, true);
    queue(RequestId::Sortiment, QStringLiteral("Akt. sortimentu"),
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
    queue(RequestId::Cenik, QStringLiteral("Akt. ceníku"));
}

void MainActions::ActionAktStats() {
    queue(RequestId::Statistiky, QStringLiteral("Akt. statistik"),
          {QStringLiteral("datum=") + LastUpdateDate(UpdateKind::Statistics, true)});
}

void MainActions::ActionFaktury() {
    queue(RequestId::Faktury, QStringLiteral("Akt. faktur"),
          {QStringLiteral("datum=") + LastUpdateDate(UpdateKind::Invoices, true)});
}

void MainActions::ActionRabaty() {
    queue(RequestId::Rabaty, QStringLiteral("Akt. rabatů"));
}

void MainActions::ActionEvidPol() {
    queue(RequestId::EvidPol, QStringLiteral("Akt. obj. položek"));
}

void MainActions::ActionAUI() {
    queue(RequestId::Uzivatel, QStringLiteral("Akt. uživatele"));
}

void MainActions::ActionAktPrg() {
    queue(RequestId::ProgramVersion, QStringLiteral("Akt. verze programu"),
          {QStringLiteral("version=%1").arg(ProgramVersionNumber())});
}

void MainActions::ActionAktAll() {
    ActionA();
    ActionCenikAkt();
    ActionAktStats();
    ActionAUI();
}

QString MainActions::OrderSendText(int orderId) {
    return QStringLiteral("Odeslání objednávky č.%1").arg(orderId);
}

QString MainActions::OrderCompleteText(int orderId) {
    return QStringLiteral("Potvrzení objednávky č.%1").arg(orderId);
}

int MainActions::QueueAllUnfinishedOrders() {
    const QList<int> orders = committed([&] {
        QList<int> ids;
        db::Statement list(m_database, m_transaction);
        list.setSql(QStringLiteral("select id from objednavka where dokonceno=0 order by id"));
        for (list.execute(); !list.eof(); list.next())
            ids << list.value(0).toInt();
        return ids;
    });
    for (int id : orders) {
        const QString param = QStringLiteral("obj_id=%1").arg(id);
        queue(RequestId::OrderSend, OrderSendText(id), {param});
        queue(RequestId::OrderComplete, OrderCompleteText(id), {param});
    }
    return int(orders.size());
}

} // namespace app
