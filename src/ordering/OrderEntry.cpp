/*
 * Keeps one current order and five datasets over it: header, items, the answer rows of the current
 * item, sums and summary. All five read on m_transaction, while every stored-procedure call runs
 * in m_write inside a TransactionScope. setOrderParams gives the order id, or null, to four of the
 * queries. The answer query instead takes the current item's ID in RefreshAnswer, so that must run
 * after the item row moves. Header and item edits go back through the data sources' update SQL.
 * Commands first check ReadOnly, which holds while the current order's id is in the set filled by
 * SetOrderBusy. Send and Complete hand messages to the optional queue.
 */
#include "ordering/OrderEntry.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/TransactionScope.h"
#include "protocol/Message.h"
#include "protocol/RequestKinds.h"
#include "sync/Akce.h"
#include "sync/OrderExchange.h"
#include "util/UserMessages.h"

#include <memory>
#include <stdexcept>

namespace ordering {

namespace {

// Id is a column name; the next two are parameter names, written in the letter case of the SQL
// texts.
const QString Id = QStringLiteral("ID");
const QString ObjId = QStringLiteral("obj_id");
const QString IdParam = QStringLiteral("id");

// A null value counts as zero, so an unset procedure output or flag reads as false or off.
bool isZero(const QVariant& value) {
    return value.isNull() || value.toLongLong() == 0;
}

} // namespace

QStringList OrderHeaderSql() {
    return {QStringLiteral("select * from OBJEDNAVKA"), QStringLiteral("where id=:id")};
}

// all_obj is 0 while the item's POCET exceeds the pieces in its reply rows, otherwise 1. For
// example, POCET 10 with replies of 6 gives 4 > 0, so all_obj is 0. "order by 1" puts such open
// items first, each group newest id first. The marker pair bounds an empty place for filter lines.
QStringList OrderItemsSql() {
    return {
        QStringLiteral("select "),
        QStringLiteral("  case when"),
        QStringLiteral("   (OZ.POCET - invl (cast((select SUM(ozr.pocet) from obj_zbo_reply ozr "
                       "where ozr.obj_zbo_id=oz.id) as integer),0)) > 0"),
        QStringLiteral("    then 0 else 1 end all_obj ,"),
        QStringLiteral("Z.kod_zbo,Z.nazev, OZ.EVIDOVAT,OZ.POCET, OZ.OBJ_ID, OZ.ID,OZ.ID,OZ.CENA,"
                       "OZ.CENA_KS,"),
        QStringLiteral(" invl (cast((select SUM(ozr.pocet) from obj_zbo_reply ozr where "
                       "ozr.obj_zbo_id=oz.id) as integer),0) pocet_obj ,"),
        QStringLiteral("  invl (cast((select SUM(ozr1.pocet) from obj_zbo_reply ozr1 where "
                       "ozr1.obj_zbo_id=oz.id and ozr1.dluh=1) as integer),0) pocet_dluh ,"),
        QStringLiteral("  invl (cast((select SUM(ozr2.pocet) from obj_zbo_reply ozr2 where "
                       "ozr2.obj_zbo_id=oz.id and ozr2.rabat=1) as integer),0) pocet_rabat,"),
        QStringLiteral("  invl (cast((select MIN(ozr3.expirace) from obj_zbo_reply ozr3 where "
                       "ozr3.obj_zbo_id=oz.id and ozr3.dluh=0) - 'now' as integer),999999) "
                       "min_expr"),
        QStringLiteral("from OBJ_ZBO OZ JOIN ZBOZI Z on z.kod_zbo=oz.kod_zbo and obj_id=:obj_id"),
        QStringLiteral("/*filtr_start*/"),
        QStringLiteral("/*filtr_end*/"),
        QStringLiteral("order by 1,oz.id desc"),
    };
}

// One row per distinct batch, expiry and flag combination, with its pieces summed.
QStringList OrderAnswerSql() {
    return {
        QStringLiteral("select SARZE, EXPIRACE, OBJ_ZBO_ID, ZRUSIT, DLUH, RABAT,SUM(POCET) "
                       "POCET,min(invl(CAST(EXPIRACE - 'now'  as INTEGER),999999)) MIN_EXPR"),
        QStringLiteral("from OBJ_ZBO_REPLY"),
        QStringLiteral("where obj_zbo_id=:id"),
        QStringLiteral("group by SARZE, EXPIRACE, OBJ_ZBO_ID, ZRUSIT, DLUH, RABAT"),
        QStringLiteral("/*filtr_start*/"),
        QStringLiteral("/*filtr_end*/"),
    };
}

QString OrderSumsSql() {
    return QStringLiteral("select * from objednavka_sumar(:id,:ru_id)");
}

QString OrderSummarySql() {
    return QStringLiteral("select * from objednavka_souhrn(:id,:expr_dny)");
}

QStringList SubstituteSql() {
    return {
        QStringLiteral("select zn.kod_zbo_nahr,z.nazev"),
        QStringLiteral("from zbozi_nahr zn join zbozi z on z.kod_zbo=zn.kod_zbo_nahr"),
        QStringLiteral("join obj_zbo oz on zn.kod_zbo=oz.kod_zbo"),
        QStringLiteral("where oz.id=:id_obj_zbo and z.SKLADEM=1"),
        QStringLiteral("order by z.nazev"),
    };
}

QString NothingToSendText() {
    return QStringLiteral("V aktuální objednávce nebyly provedeny žádné změny.");
}

// The new id is read from the output parameter after execution. Committing is left to the caller's
// transaction scope, as in AddGoods.
int InsertOrder(db::StoredProc& procedure, const accounts::TLoginUserInfo& user) {
    procedure.setProcedureName(QStringLiteral("OBJEDNAVKA_I"));
    procedure.setParam(QStringLiteral("POZN"), QVariant());
    procedure.setParam(QStringLiteral("USER_REMOTE_ID"), user.RuId);
    procedure.setParam(QStringLiteral("NEEVIDOVAT"), user.Neevidovat ? 1 : 0);
    procedure.execProc();
    return procedure.param(QStringLiteral("ID")).toInt();
}

// ---------------------------------------------------------------------------

OrderEntry::OrderEntry(db::Database& database, const accounts::TLoginUserInfo& user,
                       synchro::TAkce* queue)
    : m_database(database),
      m_user(user),
      m_queue(queue),
      m_transaction(database, db::TransactionKind::ReadCommitted),
      m_write(database, db::TransactionKind::ReadCommitted),
      m_obj(database, m_transaction),
      m_objZbo(database, m_transaction),
      m_ozr(database, m_transaction),
      m_sum(database, m_transaction),
      m_souhrn(database, m_transaction),
      m_objSource(&m_obj),
      m_objZboSource(&m_objZbo),
      m_ozrSource(&m_ozr),
      m_sumSource(&m_sum),
      m_souhrnSource(&m_souhrn) {
    // Only the SQL is set here; nothing is opened until an order becomes current.
    m_obj.setSql(OrderHeaderSql());
    m_objZbo.setSql(OrderItemsSql());
    m_ozr.setSql(OrderAnswerSql());
    m_sum.setSql(OrderSumsSql());
    m_souhrn.setSql(OrderSummarySql());

    m_objSource.setKeyField(Id);
    // Only POZN and NEEVIDOVAT are written back through the header source, matched by the old ID.
    m_objSource.setUpdateSql({QStringLiteral("update OBJEDNAVKA set POZN=:POZN, "
                                             "NEEVIDOVAT=:NEEVIDOVAT where ID=:OLD_ID"),
                              QString(), QString()});
    // Each post is committed with commit-retaining, so the reading datasets keep their rows.
    m_objSource.setPostCommit(db::PostCommit::CommitRetaining);

    m_objZboSource.setKeyField(Id);
    // Several workstations may have the same order open: an item is written
    // only as it was read, so that one station's change is never overwritten
    // unseen by another's (which is refused and stays in its window).
    m_objZboSource.setUpdateSql(
        {QStringLiteral("update OBJ_ZBO set EVIDOVAT=:EVIDOVAT, POCET=:POCET where ID=:OLD_ID "
                        "and EVIDOVAT is not distinct from :OLD_EVIDOVAT "
                        "and POCET is not distinct from :OLD_POCET"),
         QString(), QStringLiteral("delete from OBJ_ZBO where ID=:OLD_ID"),
         QStringLiteral("select EVIDOVAT, POCET from OBJ_ZBO where ID=:OLD_ID")});
    m_objZboSource.setPostCommit(db::PostCommit::CommitRetaining);

    // The key fields by which these two sources identify their rows.
    m_ozrSource.setKeyField(QStringLiteral("SARZE"));
    m_sumSource.setKeyField(QStringLiteral("TEXT"));
}

OrderEntry::~OrderEntry() {
    // Procedures are released and the sources detached in the body, before any member is
    // destroyed.
    m_procedures.clear();
    for (db::DataSource* source :
         {&m_objSource, &m_objZboSource, &m_ozrSource, &m_sumSource, &m_souhrnSource})
        source->setQuery(nullptr);
}

db::StoredProc& OrderEntry::procedure(const QString& name) {
    // operator[] inserts an empty pointer on the first use of a name. Each procedure is therefore
    // created once on m_write and reused, with its name set again on each call.
    std::shared_ptr<db::StoredProc>& proc = m_procedures[name];
    if (!proc)
        proc = std::make_shared<db::StoredProc>(m_database, m_write);
    proc->setProcedureName(name);
    return *proc;
}

void OrderEntry::setOrderParams(const std::optional<int>& id) {
    // Without an order, every order parameter is null. ru_id and expr_dny are refreshed from the
    // user on each call.
    const QVariant value = id ? QVariant(*id) : QVariant();
    m_obj.setParam(IdParam, value);
    m_objZbo.setParam(ObjId, value);
    m_sum.setParam(IdParam, value);
    m_sum.setParam(QStringLiteral("ru_id"), m_user.RuId);
    m_souhrn.setParam(IdParam, value);
    m_souhrn.setParam(QStringLiteral("expr_dny"), m_user.MinExpir);
}

void OrderEntry::OpenOrder(int orderId) {
    {
        // Only the user's own account's orders are shown and changed here.
        db::TransactionScope scope(m_write);
        db::Statement owner(m_database, m_write);
        owner.setSql(
            QStringLiteral("select USER_REMOTE_ID from OBJEDNAVKA where ID = %1").arg(orderId));
        owner.execute();
        // An id with no OBJEDNAVKA row passes the check and only opens an empty header. The scope
        // ends the read before any dataset changes.
        if (!owner.eof() && owner.value(0).toInt() != m_user.RuId)
            throw std::runtime_error(
                QStringLiteral("Objednávka č.%1 patří jinému účtu než přihlášenému.")
                    .arg(orderId)
                    .toStdString());
    }
    // The header source is brought back to browse mode before it is closed and given the new id.
    m_objSource.checkBrowseMode();
    m_objSource.close();
    m_orderId = orderId;
    setOrderParams(m_orderId);
    m_objSource.open();
    // m_orderId is already set, so CloseOpenObj does not return early and loads the rest.
    CloseOpenObj();
}

void OrderEntry::CloseOpenObj() {
    if (!HasOrder())
        return;
    // The items are reopened before the others so that RefreshAnswer at the end sees the current
    // item.
    m_objZboSource.reopen();
    m_objSource.reopen();
    m_sumSource.reopen();
    m_souhrnSource.reopen();
    RefreshAnswer();
}

void OrderEntry::CloseOrder() {
    // The answer is closed first and the header last. ozr's own parameter is cleared separately,
    // since setOrderParams does not touch it.
    for (db::DataSource* source :
         {&m_ozrSource, &m_souhrnSource, &m_sumSource, &m_objZboSource, &m_objSource})
        source->close();
    m_orderId.reset();
    setOrderParams(std::nullopt);
    m_ozr.setParam(IdParam, QVariant());
}

void OrderEntry::RefreshAnswer() {
    QVariant item;
    // Without an open items dataset or a current row, the answer parameter is null.
    if (m_objZbo.isOpen() && m_objZbo.currentRow() >= 0)
        item = m_objZbo.value(Id);
    m_ozr.setParam(IdParam, item);
    m_ozrSource.reopen();
}

void OrderEntry::AddGoods(int kodZbo, int count) {
    // A busy order is refused with an error, unlike the item commands, which just return.
    if (ReadOnly())
        throw std::runtime_error(synchro::OrderBusyText().toStdString());
    if (!HasOrder()) {
        // The new order is committed in its own scope before the item is added, so a failing item
        // call leaves an empty order behind.
        int id = 0;
        {
            db::TransactionScope scope(m_write);
            id = InsertOrder(procedure(QStringLiteral("OBJEDNAVKA_I")), m_user);
        }
        m_orderId = id;
        setOrderParams(m_orderId);
        // Only the header is opened here; reopenAt below loads the items.
        m_objSource.open();
    }
    {
        db::TransactionScope scope(m_write);
        db::StoredProc& proc = procedure(QStringLiteral("OBJ_ZBO_IU"));
        proc.setParam(QStringLiteral("KOD_ZBO"), kodZbo);
        proc.setParam(QStringLiteral("POCET"), count);
        proc.setParam(QStringLiteral("OBJ_ID"), *m_orderId);
        proc.execProc();
    }
    // Read again straight onto the item of the goods: one reload for the grid.
    m_objZboSource.checkBrowseMode();
    m_objZbo.reopenAt(QStringLiteral("KOD_ZBO"), kodZbo);
    // The totals changed, so sums and summary are read again. The answer is not refreshed here.
    m_sumSource.reopen();
    m_souhrnSource.reopen();
}

bool OrderEntry::LocateItem(int kodZbo) {
    if (!m_objZbo.isOpen())
        return false;
    // Locating goes through the source, so attached views follow the move.
    return m_objZboSource.locate(QStringLiteral("KOD_ZBO"), kodZbo);
}

// ---- header ----

void OrderEntry::SetPozn(const QString& text) {
    if (ReadOnly() || !m_obj.isOpen() || m_obj.currentRow() < 0)
        return;
    // An unchanged text with no edit pending writes nothing. An empty text is stored as null, and
    // a null POZN reads as "", so clearing an empty note is also skipped.
    if (m_objSource.fieldValue(QStringLiteral("POZN")).toString() == text &&
        !m_objSource.isEditing())
        return;
    m_objSource.editRow();
    m_objSource.setFieldValue(QStringLiteral("POZN"), text.isEmpty() ? QVariant() : text);
    m_objSource.post();
}

void OrderEntry::SetNeevidovat(bool on) {
    if (ReadOnly() || !m_obj.isOpen() || m_obj.currentRow() < 0)
        return;
    // Unlike SetPozn, this always writes, even when the value is unchanged.
    m_objSource.editRow();
    m_objSource.setFieldValue(QStringLiteral("NEEVIDOVAT"), on ? 1 : 0);
    m_objSource.post();
}

void OrderEntry::PostHeader() {
    if (m_objSource.isEditing())
        m_objSource.post();
}

// ---- items ----

int OrderEntry::itemInt(const char* field) const {
    // Without an item this returns 0, which cannot be told from a stored 0.
    if (!m_objZbo.isOpen() || m_objZbo.currentRow() < 0)
        return 0;
    return m_objZbo.value(QString::fromLatin1(field)).toInt();
}

int OrderEntry::CurrentItemId() const {
    return itemInt("ID");
}

int OrderEntry::CurrentItemKodZbo() const {
    return itemInt("KOD_ZBO");
}

int OrderEntry::ElN() const {
    if (!m_obj.isOpen() || m_obj.currentRow() < 0)
        return 0;
    return m_obj.value(QStringLiteral("EL_N")).toInt();
}

bool OrderEntry::ItemsEmpty() const {
    return !m_objZbo.isOpen() || m_objZbo.currentRow() < 0;
}

void OrderEntry::SetEvidovat() {
    if (!CanSetEvidovat())
        return;
    // This toggles the flag: 1 becomes 0, and any other value, null included, becomes 1.
    const int evidovat = itemInt("EVIDOVAT");
    m_objZboSource.editRow();
    m_objZboSource.setFieldValue(QStringLiteral("EVIDOVAT"), evidovat != 1 ? 1 : 0);
    m_objZboSource.post();
}

void OrderEntry::ZrusPol() {
    if (!CanZrusPol())
        return;
    // POCET_OBJ is the sum of reply pieces. A nonzero sum keeps the row with POCET 0; otherwise
    // the row is deleted. The delete is then committed with commitRetaining on the reading
    // transaction.
    if (itemInt("POCET_OBJ") != 0) {
        m_objZboSource.editRow();
        m_objZboSource.setFieldValue(QStringLiteral("POCET"), 0);
        m_objZboSource.post();
    } else {
        m_objZboSource.deleteRow();
        m_transaction.commitRetaining();
    }
    m_sumSource.reopen();
    m_souhrnSource.reopen();
}

void OrderEntry::ZrusSarzi() {
    if (!CanZrusSarzi())
        return;
    {
        // The batch is identified by the current answer row's SARZE, EXPIRACE, DLUH and
        // OBJ_ZBO_ID. Afterwards the answer, items and summary are reread, but not the sums.
        db::TransactionScope scope(m_write);
        db::StoredProc& proc = procedure(QStringLiteral("OBJ_ZBO_REPLY_ZRUS"));
        proc.setParam(QStringLiteral("SARZE"), m_ozr.value(QStringLiteral("SARZE")));
        proc.setParam(QStringLiteral("EXPIRACE"), m_ozr.value(QStringLiteral("EXPIRACE")));
        proc.setParam(QStringLiteral("DLUH"), m_ozr.value(QStringLiteral("DLUH")));
        proc.setParam(QStringLiteral("OBJ_ZBO_ID"), m_ozr.value(QStringLiteral("OBJ_ZBO_ID")));
        proc.execProc();
    }
    m_ozrSource.reopen();
    m_objZboSource.reopen();
    m_souhrnSource.reopen();
}

void OrderEntry::UseNahr(int idObjZbo, int kodZboNahr) {
    if (ReadOnly())
        throw std::runtime_error(synchro::OrderBusyText().toStdString());
    // Nothing is reread here; the caller reloads the order after the call.
    db::TransactionScope scope(m_write);
    db::StoredProc& proc = procedure(QStringLiteral("USE_NAHR"));
    proc.setParam(QStringLiteral("ID_OBJ_ZBO"), idObjZbo);
    proc.setParam(QStringLiteral("KOD_ZBO_NAHR"), kodZboNahr);
    proc.execProc();
}

// ---- the order ----

void OrderEntry::SaveObj() {
    // Any pending header edit is posted, then every dataset is closed; nothing else is written.
    PostHeader();
    CloseOrder();
}

bool OrderEntry::ZrusCelouObj() {
    if (!HasOrder() || ReadOnly())
        return false;
    bool deleted = false;
    {
        db::TransactionScope scope(m_write);
        db::StoredProc& proc = procedure(QStringLiteral("ZRUS_CELOU_OBJEDNAVKU"));
        proc.setParam(QStringLiteral("ID_OBJ"), *m_orderId);
        proc.execProc();
        // When DELETED is 1 the order is gone and is closed. Any other value keeps it, and it is
        // read again.
        deleted = proc.param(QStringLiteral("DELETED")).toInt() == 1;
    }
    if (deleted)
        CloseOrder();
    else
        CloseOpenObj();
    return deleted;
}

bool OrderEntry::hasSomethingToSend() {
    // This dereferences m_orderId; it is called only from Send and Complete, after their HasOrder
    // check.
    db::TransactionScope scope(m_write);
    db::StoredProc& proc = procedure(QStringLiteral("TEST_OBJEDNAVAT"));
    proc.setParam(QStringLiteral("ID_OBJ"), *m_orderId);
    proc.execProc();
    return !isZero(proc.param(QStringLiteral("JE_CO")));
}

bool OrderEntry::queueMessage(int id, const QString& caption) {
    // Without a queue this returns false. Send and Complete ignore the result, so they still clear
    // the marks.
    if (!m_queue)
        return false;
    return m_queue->Add(std::make_unique<protocol::TIMessage>(
        id, QStringList{synchro::OrderParam(*m_orderId)}, caption));
}

void OrderEntry::clearMarks() {
    {
        db::TransactionScope scope(m_write);
        // The marks are cleared and committed in m_write. The header is then reopened so that
        // Marks() reads the cleared fields.
        synchro::ClearOrderMarks(m_write, *m_orderId);
    }
    m_objSource.reopen();
}

bool OrderEntry::mayGoAgain() {
    // The question appears only when MayBeDoubled holds; declining it, the default answer, stops
    // the command.
    if (MayBeDoubled() &&
        !util::userMessages().askDefaultNo(util::UserMessages::Icon::Warning,
                                           synchro::ResendQuestionText(*m_orderId, Marks())))
        return false;
    return true;
}

bool OrderEntry::Send() {
    if (!HasOrder() || ReadOnly())
        return false;
    PostHeader();
    // This is reset before the checks, so any refused send leaves it false.
    m_sendStarted = false;
    if (!mayGoAgain())
        return false;
    // A send whose answer was lost left its changes unanswered: it goes again.
    if (!Marks().AnswerLost() && !hasSomethingToSend()) {
        util::userMessages().warning(NothingToSendText());
        return false;
    }
    // The marks are cleared before the send is queued, so a later answer is not mixed with the old
    // marks.
    clearMarks();
    queueMessage(protocol::Request::OrderSend, synchro::OrderSendCaption(*m_orderId));
    m_sendStarted = true;
    return true;
}

bool OrderEntry::Complete() {
    if (!HasOrder() || ReadOnly())
        return false;
    PostHeader();
    if (!mayGoAgain())
        return false;
    // This is read before clearMarks, which would otherwise reset the answer-lost state.
    const bool again = Marks().AnswerLost();
    // Any send is queued before the completion, so the completion follows the last changes. The
    // completion is queued even when there is nothing to send.
    if (again || hasSomethingToSend())
        queueMessage(protocol::Request::OrderSend, synchro::OrderSendCaption(*m_orderId));
    clearMarks();
    queueMessage(protocol::Request::OrderComplete, synchro::OrderCompleteCaption(*m_orderId));
    return true;
}

void OrderEntry::MoveEvidovane() {
    // Unlike the other order commands, this does not check ReadOnly.
    if (!HasOrder())
        return;
    db::TransactionScope scope(m_write);
    db::StoredProc& proc = procedure(QStringLiteral("MOVE_DLUHY_TO_NEW_OBJ"));
    proc.setParam(QStringLiteral("ID_OBJ"), *m_orderId);
    proc.execProc();
}

// ---- orders on their way ----

void OrderEntry::SetOrderBusy(int orderId, bool busy) {
    // This is a set: marking an order busy twice, or clearing one that is not busy, changes
    // nothing.
    if (busy)
        m_busyOrders.insert(orderId);
    else
        m_busyOrders.remove(orderId);
}

bool OrderEntry::ReadOnly() const {
    // Only the current order's entry matters; the others stay recorded until that order becomes
    // current.
    return HasOrder() && m_busyOrders.contains(*m_orderId);
}

synchro::OrderMarks OrderEntry::Marks() const {
    synchro::OrderMarks marks;
    if (!HasOrder() || !m_obj.isOpen() || m_obj.currentRow() < 0)
        return marks;
    // A null field gives an invalid QDateTime rather than a converted value.
    const auto time = [this](const char* field) {
        const QVariant value = m_obj.value(QLatin1String(field));
        return value.isNull() ? QDateTime() : value.toDateTime();
    };
    marks.acceptedAt = time("PRIJATO_BEZ_ODPOVEDI");
    marks.acceptedText = m_obj.value(QStringLiteral("PRIJATO_TEXT")).toString();
    marks.refusedAt = time("ODMITNUTO");
    marks.refusedText = m_obj.value(QStringLiteral("ODMITNUTO_TEXT")).toString();
    return marks;
}

bool OrderEntry::MayBeDoubled() const {
    // With the answer lost and EL_N 0 the user is asked first; with EL_N 5 no question is asked.
    return Marks().AnswerLost() && ElN() <= 0;
}

// ---- enabling ----

bool OrderEntry::CanZrusCelouObj() const {
    // The whole order may be cancelled only when it has no items or EL_N is 0.
    return HasOrder() && !ReadOnly() && (ItemsEmpty() || ElN() == 0);
}

bool OrderEntry::CanZrusPol() const {
    // POCET must be above 0, so an item already reduced to 0 pieces cannot be cancelled again.
    return !ItemsEmpty() && !ReadOnly() && itemInt("POCET") > 0;
}

bool OrderEntry::CanNahrSelect() const {
    // For example, POCET 10, POCET_OBJ 6 and POCET_DLUH 2 give 4 < 10, so the command is allowed.
    // POCET_OBJ 10 with no debt gives 10 < 10, so it is not.
    return !ItemsEmpty() && !ReadOnly() &&
           itemInt("POCET_OBJ") - itemInt("POCET_DLUH") < itemInt("POCET");
}

bool OrderEntry::CanZrusSarzi() const {
    if (ReadOnly() || !m_ozr.isOpen() || m_ozr.currentRow() < 0)
        return false;
    // A batch can be cancelled only when RABAT and ZRUSIT are both zero or null.
    return isZero(m_ozr.value(QStringLiteral("RABAT"))) &&
           isZero(m_ozr.value(QStringLiteral("ZRUSIT")));
}

} // namespace ordering
