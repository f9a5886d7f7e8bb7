// The order entry's data over the catalog fixture: orders created and filled
// through the database's own procedures, the supplier's answer written as the
// synchronisation stores it, the requests put into the real queue.

#include "ordering/OrderEntry.h"

#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "protocol/Message.h"
#include "support/CatalogFixture.h"
#include "support/TestDatabase.h"
#include "sync/Akce.h"
#include "util/UserMessages.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ordering::OrderEntry;
using testsupport::CatalogData;

class OrderEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        util::setUserMessages(&messages);
        database = testsupport::openCatalogDatabase(folder.path(QStringLiteral("orders.fdb")));
        user.Logged = true;
        user.RuId = CatalogData().ruId;
        user.LuId = CatalogData().luId;
        user.Op = uint8_t(CatalogData().op);
        user.Procento = CatalogData().procento;
        user.MinExpir = 30;
    }
    void TearDown() override {
        entry.reset();
        database.reset();
        util::setUserMessages(nullptr);
    }

    OrderEntry& make() {
        entry = std::make_unique<OrderEntry>(*database, user, &queue);
        return *entry;
    }

    // Runs a statement in a committed transaction of its own.
    void exec(const QString& sql, const QVariantList& params = {}) {
        db::Transaction tr(*database);
        db::TransactionScope scope(tr);
        db::Statement st(*database, tr);
        st.setSql(sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParamByIndex(i, params[i]);
        st.execute();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        db::Transaction tr(*database);
        db::TransactionScope scope(tr);
        db::Statement st(*database, tr);
        st.setSql(sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParamByIndex(i, params[i]);
        st.execute();
        return st.eof() ? QVariant() : st.value(0);
    }
    int itemId(int orderId, int kod) {
        return scalar(QStringLiteral("select id from obj_zbo where obj_id=? and kod_zbo=?"),
                      {orderId, kod})
            .toInt();
    }
    // An answer row as the synchronisation stores it.
    void answer(int itemId, int rowId, int pocet, const QString& sarze, int days, int dluh,
                int rabat) {
        exec(QStringLiteral("insert into OBJ_ZBO_REPLY (ID, OBJ_ZBO_ID, POCET, SARZE, EXPIRACE, "
                            "DLUH, RABAT, ZRUSIT) values (?, ?, ?, ?, ?, ?, ?, 0)"),
             {rowId, itemId, pocet, sarze, QDateTime::currentDateTime().addDays(days), dluh,
              rabat});
    }
    // The supplier took the order and its answer was stored: nothing changed since.
    void takenBySupplier(int orderId, int elN) {
        exec(QStringLiteral("update OBJEDNAVKA set EL_N=? where ID=?"), {elN, orderId});
        exec(QStringLiteral("update OBJEDNAVKA set ZMENENO=0 where ID=?"), {orderId});
    }
    int count(const QString& sql, const QVariantList& params = {}) {
        return scalar(sql, params).toInt();
    }
    QVariant item(const char* field) {
        return entry->IBQObjZbo().value(QString::fromLatin1(field));
    }
    int itemRows() {
        db::Query& q = entry->IBQObjZbo();
        q.fetchAll();
        return q.fetchedCount();
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    synchro::TAkce queue;
    util::RecordingUserMessages messages;
    std::unique_ptr<OrderEntry> entry;
};

TEST_F(OrderEntryTest, AddingWithoutAnOrderCreatesOneWithTheUsersRegistrationDefault) {
    for (const bool neevidovat : {false, true}) {
        SCOPED_TRACE(neevidovat);
        user.Neevidovat = neevidovat;
        OrderEntry& e = make();
        EXPECT_FALSE(e.HasOrder());
        e.AddGoods(7, 3);
        ASSERT_TRUE(e.HasOrder());
        const int id = *e.OrderId();

        // The header shows the new order of the account, in preparation.
        ASSERT_TRUE(e.IBQR_Obj().isOpen());
        EXPECT_EQ(e.IBQR_Obj().value(QStringLiteral("ID")).toInt(), id);
        EXPECT_EQ(e.IBQR_Obj().value(QStringLiteral("NEEVIDOVAT")).toInt(), neevidovat ? 1 : 0);
        EXPECT_EQ(e.IBQR_Obj().value(QStringLiteral("USER_REMOTE_ID")).toInt(), user.RuId);
        EXPECT_EQ(e.IBQR_Obj().value(QStringLiteral("DOKONCENO")).toInt(), 0);
        EXPECT_TRUE(e.IBQR_Obj().value(QStringLiteral("POZN")).isNull());

        // The new item is current, registered unless the order is not.
        EXPECT_EQ(item("KOD_ZBO").toInt(), 7);
        EXPECT_EQ(item("NAZEV").toString(), CatalogData().byCode(7).nazev);
        EXPECT_EQ(item("POCET").toInt(), 3);
        EXPECT_EQ(item("EVIDOVAT").toInt(), neevidovat ? 0 : 1);
        EXPECT_EQ(item("POCET_OBJ").toInt(), 0);
        EXPECT_EQ(item("MIN_EXPR").toInt(), 999999);
        EXPECT_EQ(item("OBJ_ID").toInt(), id);

        // Sums and summary belong to the order.
        ASSERT_TRUE(e.IBQR_obj_sum().isOpen());
        e.IBQR_obj_sum().last();
        EXPECT_EQ(e.IBQR_obj_sum().value(QStringLiteral("TEXT")).toString().trimmed(),
                  QStringLiteral("Celkem"));
        EXPECT_NEAR(e.IBQR_obj_sum().value(QStringLiteral("S_NAKUP")).toDouble(),
                    3 * *CatalogData().byCode(7).cenaNakup, 1e-6);
        ASSERT_TRUE(e.IBQR_obj_souhrn().isOpen());
        EXPECT_EQ(e.IBQR_obj_souhrn().value(QStringLiteral("P_DLUH")).toInt(), 0);

        // The next goods go into the same order.
        e.AddGoods(12, 1);
        EXPECT_EQ(*e.OrderId(), id);
        EXPECT_EQ(item("KOD_ZBO").toInt(), 12);
        EXPECT_EQ(count(QStringLiteral("select count(*) from objednavka where id=?"), {id}), 1);
        entry.reset();
    }
}

TEST_F(OrderEntryTest, TheSameGoodsTwiceMakeOneItemThatBecomesCurrent) {
    OrderEntry& e = make();
    e.AddGoods(7, 5);
    e.AddGoods(12, 3);
    e.AddGoods(4, 1);
    EXPECT_EQ(item("KOD_ZBO").toInt(), 4);
    e.AddGoods(7, 2);
    EXPECT_EQ(itemRows(), 3);
    EXPECT_EQ(item("KOD_ZBO").toInt(), 7);
    EXPECT_EQ(item("POCET").toInt(), 7);
    // Newest first among the items not yet confirmed.
    db::Query& q = e.IBQObjZbo();
    const int kod = q.fieldIndexOrThrow(QStringLiteral("KOD_ZBO"));
    EXPECT_EQ(q.valueAt(0, kod).toInt(), 4);
    EXPECT_EQ(q.valueAt(1, kod).toInt(), 12);
    EXPECT_EQ(q.valueAt(2, kod).toInt(), 7);
}

TEST_F(OrderEntryTest, CancellingAnItemDeletesItUnlessPiecesWereConfirmed) {
    OrderEntry& e = make();
    e.AddGoods(7, 5);
    e.AddGoods(12, 4);
    const int order = *e.OrderId();
    answer(itemId(order, 12), 1, 2, QStringLiteral("S1"), 100, 0, 0);
    e.CloseOpenObj();

    // Nothing confirmed: the item goes.
    ASSERT_TRUE(e.LocateItem(7));
    EXPECT_TRUE(e.CanZrusPol());
    e.ZrusPol();
    EXPECT_EQ(count(QStringLiteral("select count(*) from obj_zbo where obj_id=?"), {order}), 1);
    EXPECT_FALSE(e.LocateItem(7));

    // Two pieces confirmed: the item stays with 0 pieces and cannot be cancelled again.
    ASSERT_TRUE(e.LocateItem(12));
    EXPECT_EQ(item("POCET_OBJ").toInt(), 2);
    e.ZrusPol();
    ASSERT_TRUE(e.LocateItem(12));
    EXPECT_EQ(item("POCET").toInt(), 0);
    EXPECT_EQ(item("POCET_RABAT").toInt(), 0);
    EXPECT_FALSE(e.CanZrusPol());
    EXPECT_EQ(scalar(QStringLiteral("select pocet from obj_zbo where id=?"),
                     {itemId(order, 12)})
                  .toInt(),
              0);
    // The sums follow.
    e.IBQR_obj_sum().last();
    EXPECT_NEAR(e.IBQR_obj_sum().value(QStringLiteral("S_NAKUP")).toDouble(), 0, 1e-9);
}

TEST_F(OrderEntryTest, SendingAnOrderWithoutChangesOnlyWarns) {
    OrderEntry& e = make();
    e.AddGoods(7, 1);
    takenBySupplier(*e.OrderId(), 501);
    e.CloseOpenObj();
    EXPECT_FALSE(e.Send());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_FALSE(e.SendStarted());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Warning);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("V aktuální objednávce nebyly provedeny žádné změny."));

    // An order in preparation without items has nothing to send either.
    e.SaveObj();
    e.AddGoods(12, 1);
    ASSERT_TRUE(e.LocateItem(12));
    e.ZrusPol();
    EXPECT_TRUE(e.ItemsEmpty());
    EXPECT_FALSE(e.Send());
    EXPECT_EQ(queue.Count(), 0);
}

TEST_F(OrderEntryTest, SendAndCompleteQueueTheirRequestsOnce) {
    OrderEntry& e = make();
    e.AddGoods(7, 1);
    const int order = *e.OrderId();
    EXPECT_TRUE(e.Send());
    EXPECT_TRUE(e.SendStarted());
    EXPECT_TRUE(e.Send()); // already queued: not added again
    ASSERT_EQ(queue.Count(), 1);
    protocol::TIMessage& send = queue.Item(0);
    EXPECT_EQ(send.Message().ID(), 50);
    EXPECT_EQ(send.Message().TEXT(), QStringLiteral("Odeslání objednávky č.%1").arg(order));
    ASSERT_EQ(send.Message().Param().Count(), 1);
    EXPECT_EQ(send.Message().Param()[0].NAME(), QStringLiteral("obj_id"));
    EXPECT_EQ(send.Message().Param()[0].VALUE(), QString::number(order));

    e.Complete();
    e.Complete();
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.Item(1).Message().ID(), 51);
    EXPECT_EQ(queue.Item(1).Message().TEXT(),
              QStringLiteral("Potvrzení objednávky č.%1").arg(order));
    EXPECT_EQ(queue.Item(1).Message().Param()[0].VALUE(), QString::number(order));

    // A sent order without changes: completing queues only the completion.
    queue.Clear();
    takenBySupplier(order, 77);
    e.Complete();
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.Item(0).Message().ID(), 51);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(OrderEntryTest, CancellingTheWholeOrder) {
    OrderEntry& e = make();
    e.AddGoods(7, 2);
    const int fresh = *e.OrderId();
    EXPECT_TRUE(e.CanZrusCelouObj());
    EXPECT_TRUE(e.ZrusCelouObj());
    EXPECT_FALSE(e.HasOrder());
    EXPECT_FALSE(e.IBQR_Obj().isOpen());
    EXPECT_EQ(count(QStringLiteral("select count(*) from objednavka where id=?"), {fresh}), 0);

    // Taken by the supplier: it stays, its items at 0 pieces, to be sent.
    e.AddGoods(7, 2);
    e.AddGoods(12, 1);
    const int taken = *e.OrderId();
    EXPECT_NE(taken, fresh);
    takenBySupplier(taken, 900);
    e.CloseOpenObj();
    EXPECT_FALSE(e.CanZrusCelouObj()); // has items and a supplier number
    EXPECT_FALSE(e.ZrusCelouObj());
    EXPECT_TRUE(e.HasOrder());
    EXPECT_EQ(count(QStringLiteral("select sum(pocet) from obj_zbo where obj_id=?"), {taken}), 0);
    ASSERT_TRUE(e.LocateItem(7));
    EXPECT_EQ(item("POCET").toInt(), 0);
}

TEST_F(OrderEntryTest, MovingTheRegisteredRestOfACompletedUnregisteredOrder) {
    user.Neevidovat = true;
    OrderEntry& e = make();
    e.AddGoods(7, 5);
    e.AddGoods(12, 2);
    const int order = *e.OrderId();
    answer(itemId(order, 7), 1, 3, QStringLiteral("A"), 200, 0, 0);
    answer(itemId(order, 12), 1, 2, QStringLiteral("B"), 200, 0, 0);
    exec(QStringLiteral("update OBJEDNAVKA set EL_N=55, DOKONCENO=1 where ID=?"), {order});
    e.CloseOpenObj();
    e.MoveEvidovane();
    const int target =
        count(QStringLiteral("select max(id) from objednavka where id<>? and dokonceno=0"),
              {order});
    ASSERT_GT(target, order);
    EXPECT_EQ(count(QStringLiteral("select pocet from obj_zbo where obj_id=? and kod_zbo=7"),
                    {target}),
              2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from obj_zbo where obj_id=?"), {target}), 1);
    EXPECT_EQ(count(QStringLiteral("select neevidovat from objednavka where id=?"), {target}), 1);
    // Run again (the supplier's confirmation may come twice): nothing more moves.
    e.MoveEvidovane();
    EXPECT_EQ(count(QStringLiteral("select pocet from obj_zbo where obj_id=? and kod_zbo=7"),
                    {target}),
              2);

    e.SaveObj();
    EXPECT_FALSE(e.HasOrder());
    e.MoveEvidovane(); // without an order: nothing
}

TEST_F(OrderEntryTest, CommandsAreAvailableByTheOrdersState) {
    OrderEntry& e = make();
    struct Available {
        bool save, zrusCelou, prehled, objednej, evidovat, zrusPol, nahr, sarze;
    };
    auto check = [&](const Available& a, const char* state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(e.CanSaveObj(), a.save);
        EXPECT_EQ(e.CanZrusCelouObj(), a.zrusCelou);
        EXPECT_EQ(e.CanPrehledObj(), a.prehled);
        EXPECT_EQ(e.CanTiskObj(), a.prehled);
        EXPECT_EQ(e.CanObjednej(), a.objednej);
        EXPECT_EQ(e.CanPotvrdObj(), a.objednej);
        EXPECT_EQ(e.CanSetEvidovat(), a.evidovat);
        EXPECT_EQ(e.CanNajdiPolozku(), a.evidovat);
        EXPECT_EQ(e.CanZrusPol(), a.zrusPol);
        EXPECT_EQ(e.CanNahrSelect(), a.nahr);
        EXPECT_EQ(e.CanZrusSarzi(), a.sarze);
    };
    check({false, false, false, false, false, false, false, false}, "no order");

    e.AddGoods(7, 4);
    check({true, true, true, true, true, true, true, false}, "in preparation");

    const int order = *e.OrderId();
    const int oz = itemId(order, 7);
    answer(oz, 1, 3, QStringLiteral("A"), 200, 0, 0);
    answer(oz, 2, 1, QStringLiteral("D"), 0, 1, 0);
    takenBySupplier(order, 12);
    e.CloseOpenObj();
    // Confirmed 4 of 4, one of them registered: a substitute still possible.
    check({true, false, true, true, true, true, true, true}, "answered");

    answer(oz, 3, 1, QStringLiteral("R"), 200, 0, 1);
    exec(QStringLiteral("delete from obj_zbo_reply where obj_zbo_id=? and id=2"), {oz});
    e.CloseOpenObj();
    // Delivered 3 + discount 1 counts as 4 confirmed, nothing registered.
    check({true, false, true, true, true, true, false, true}, "delivered");

    // The answer grid's rows: a discount batch cannot be cancelled.
    ASSERT_TRUE(e.DS_ozr().locate(QStringLiteral("SARZE"), QStringLiteral("R")));
    EXPECT_FALSE(e.CanZrusSarzi());

    e.ZrusPol();
    check({true, false, true, true, true, false, false, false}, "cancelled item");

    e.SaveObj();
    check({false, false, false, false, false, false, false, false}, "saved");
}

TEST_F(OrderEntryTest, CancellingABatchMarksItsRowsAndRereadsTheItem) {
    OrderEntry& e = make();
    e.AddGoods(7, 5);
    const int order = *e.OrderId();
    const int oz = itemId(order, 7);
    answer(oz, 1, 2, QStringLiteral("A"), 200, 0, 0);
    answer(oz, 2, 3, QStringLiteral("B"), 5, 0, 0);
    e.CloseOpenObj();
    EXPECT_EQ(item("MIN_EXPR").toInt(), 5);
    ASSERT_TRUE(e.IBQ_ozr().isOpen());
    e.IBQ_ozr().fetchAll();
    EXPECT_EQ(e.IBQ_ozr().fetchedCount(), 2);
    ASSERT_TRUE(e.DS_ozr().locate(QStringLiteral("SARZE"), QStringLiteral("B")));
    EXPECT_EQ(e.IBQ_ozr().value(QStringLiteral("POCET")).toInt(), 3);
    ASSERT_TRUE(e.CanZrusSarzi());
    e.ZrusSarzi();
    EXPECT_EQ(count(QStringLiteral("select zrusit from obj_zbo_reply where obj_zbo_id=? and id=2"),
                    {oz}),
              1);
    EXPECT_EQ(count(QStringLiteral("select zrusit from obj_zbo_reply where obj_zbo_id=? and id=1"),
                    {oz}),
              0);
    ASSERT_TRUE(e.DS_ozr().locate(QStringLiteral("SARZE"), QStringLiteral("B")));
    EXPECT_EQ(e.IBQ_ozr().value(QStringLiteral("ZRUSIT")).toInt(), 1);
    EXPECT_FALSE(e.CanZrusSarzi());
    // The order now has a change to send.
    takenBySupplier(order, 3);
    e.DS_ozr().locate(QStringLiteral("SARZE"), QStringLiteral("A"));
    e.ZrusSarzi();
    EXPECT_TRUE(e.Send());
}

TEST_F(OrderEntryTest, ASubstituteInStockTakesTheUndeliveredPieces) {
    // Goods 29 have the substitute 30, which is in stock.
    OrderEntry& e = make();
    e.AddGoods(29, 6);
    const int order = *e.OrderId();
    const int oz = itemId(order, 29);
    answer(oz, 1, 2, QStringLiteral("A"), 200, 0, 0);
    e.CloseOpenObj();

    db::Transaction tr(*database, db::TransactionKind::ReadCommitted);
    db::Query substitutes(*database, tr);
    substitutes.setSql(ordering::SubstituteSql());
    substitutes.setParam(QStringLiteral("id_obj_zbo"), oz);
    substitutes.open();
    ASSERT_FALSE(substitutes.isEmpty());
    EXPECT_EQ(substitutes.value(QStringLiteral("KOD_ZBO_NAHR")).toInt(), 30);
    EXPECT_EQ(substitutes.value(QStringLiteral("NAZEV")).toString(), CatalogData().byCode(30).nazev);
    substitutes.close();

    e.UseNahr(oz, 30);
    e.CloseOpenObj();
    ASSERT_TRUE(e.LocateItem(29));
    EXPECT_EQ(item("POCET").toInt(), 2);
    ASSERT_TRUE(e.LocateItem(30));
    EXPECT_EQ(item("POCET").toInt(), 4);
}

TEST_F(OrderEntryTest, HeaderAndItemEditsAreCommittedAtOnce) {
    OrderEntry& e = make();
    e.AddGoods(7, 1);
    const int order = *e.OrderId();
    e.SetPozn(QStringLiteral("Rychle, prosím"));
    e.SetNeevidovat(true);
    EXPECT_EQ(scalar(QStringLiteral("select pozn from objednavka where id=?"), {order}).toString(),
              QStringLiteral("Rychle, prosím"));
    EXPECT_EQ(count(QStringLiteral("select neevidovat from objednavka where id=?"), {order}), 1);

    EXPECT_EQ(item("EVIDOVAT").toInt(), 1);
    e.SetEvidovat();
    EXPECT_EQ(item("EVIDOVAT").toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("select evidovat from obj_zbo where obj_id=?"), {order}), 0);
    e.SetEvidovat();
    EXPECT_EQ(count(QStringLiteral("select evidovat from obj_zbo where obj_id=?"), {order}), 1);

    // Opening the order again shows what was stored.
    e.SaveObj();
    e.OpenOrder(order);
    EXPECT_EQ(e.IBQR_Obj().value(QStringLiteral("POZN")).toString(),
              QStringLiteral("Rychle, prosím"));
    EXPECT_EQ(item("KOD_ZBO").toInt(), 7);
}

TEST_F(OrderEntryTest, AFailedAddIsRolledBack) {
    OrderEntry& e = make();
    e.AddGoods(7, 1);
    const int order = *e.OrderId();
    // An order that no longer exists cannot take items (its foreign key).
    exec(QStringLiteral("delete from objednavka where id=?"), {order});
    EXPECT_ANY_THROW(e.AddGoods(12, 1));
    EXPECT_EQ(count(QStringLiteral("select count(*) from obj_zbo where kod_zbo=12")), 0);
}

} // namespace

// ---- orders on their way, accepted without an answer, refused ----

namespace {

TEST_F(OrderEntryTest, OrderOnItsWayCannotBeChanged) {
    OrderEntry& e = make();
    e.AddGoods(7, 2);
    const int order = *e.OrderId();
    e.SetOrderBusy(order + 1, true); // another order's send changes nothing here
    EXPECT_FALSE(e.ReadOnly());

    e.SetOrderBusy(order, true);
    EXPECT_TRUE(e.ReadOnly());
    EXPECT_FALSE(e.CanAddGoods());
    EXPECT_FALSE(e.CanObjednej());
    EXPECT_FALSE(e.CanPotvrdObj());
    EXPECT_FALSE(e.CanZrusCelouObj());
    EXPECT_FALSE(e.CanZrusPol());
    EXPECT_FALSE(e.CanSetEvidovat());
    EXPECT_FALSE(e.CanSaveObj());
    EXPECT_TRUE(e.CanPrehledObj()); // looking stays possible
    EXPECT_THROW(e.AddGoods(7, 1), std::exception);
    e.SetPozn(QStringLiteral("změna"));
    e.SetEvidovat();
    EXPECT_FALSE(e.Send());
    EXPECT_FALSE(e.Complete());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(
        scalar(QStringLiteral("select POCET || ' ' || EVIDOVAT from OBJ_ZBO where OBJ_ID = ?"),
               {order})
            .toString(),
        QStringLiteral("2 1"));
    EXPECT_TRUE(
        scalar(QStringLiteral("select POZN from OBJEDNAVKA where ID = ?"), {order}).isNull());

    e.SetOrderBusy(order, false);
    EXPECT_TRUE(e.CanObjednej());
    e.AddGoods(7, 1);
    EXPECT_EQ(scalar(QStringLiteral("select POCET from OBJ_ZBO where OBJ_ID = ?"), {order}).toInt(),
              3);
}

TEST_F(OrderEntryTest, OrderAcceptedWithoutAnswerGoesAgainOnlyWhenTheUserSaysSo) {
    OrderEntry& e = make();
    e.AddGoods(7, 2);
    const int order = *e.OrderId();
    exec(QStringLiteral("update OBJEDNAVKA set PRIJATO_BEZ_ODPOVEDI = 'now', PRIJATO_TEXT = "
                        "'Objednávka přijata pod číslem 200001.' where ID = ?"),
         {order});
    e.CloseOpenObj();
    ASSERT_TRUE(e.MayBeDoubled());

    // No is the default and leaves everything as it was, for both commands.
    EXPECT_FALSE(e.Send());
    EXPECT_FALSE(e.Complete());
    EXPECT_EQ(queue.Count(), 0);
    ASSERT_EQ(messages.shown().size(), 2u);
    for (const auto& shown : messages.shown()) {
        EXPECT_EQ(shown.buttons, util::UserMessages::Buttons::YesNoDefaultNo);
        EXPECT_TRUE(shown.text.contains(
            QStringLiteral("Další odeslání může u distributora vytvořit druhou objednávku.")))
            << shown.text.toStdString();
        EXPECT_TRUE(shown.text.startsWith(
            QStringLiteral("Distributor objednávku č.%1 pravděpodobně již přijal").arg(order)));
    }
    EXPECT_FALSE(
        scalar(QStringLiteral("select PRIJATO_BEZ_ODPOVEDI from OBJEDNAVKA where ID = ?"), {order})
            .isNull());

    // Yes: the order goes again, with its completion, and loses the mark.
    messages.queueAnswers({util::UserMessages::Answer::Yes});
    EXPECT_TRUE(e.Complete());
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.Item(0).Message().ID(), 50);
    EXPECT_EQ(queue.Item(1).Message().ID(), 51);
    EXPECT_TRUE(
        scalar(QStringLiteral("select PRIJATO_BEZ_ODPOVEDI from OBJEDNAVKA where ID = ?"), {order})
            .isNull());
    EXPECT_FALSE(e.MayBeDoubled());
}

TEST_F(OrderEntryTest, RefusedOrderSentAgainLosesItsMark) {
    OrderEntry& e = make();
    e.AddGoods(7, 2);
    const int order = *e.OrderId();
    exec(QStringLiteral(
             "update OBJEDNAVKA set ODMITNUTO = 'now', ODMITNUTO_TEXT = 'Ne.' where ID = ?"),
         {order});
    e.CloseOpenObj();
    EXPECT_TRUE(e.Marks().Refused());
    EXPECT_TRUE(e.Send());
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(e.Marks().Refused());
    EXPECT_TRUE(
        scalar(QStringLiteral("select ODMITNUTO from OBJEDNAVKA where ID = ?"), {order}).isNull());
}

TEST_F(OrderEntryTest, OrderOfAnotherAccountIsNotOpened) {
    exec(QStringLiteral("insert into USER_REMOTE (ID, NAZEV, LOGIN) values (77, 'Jiný', 'jiny')"));
    exec(QStringLiteral("insert into OBJEDNAVKA (ID, USER_REMOTE_ID) values (500, 77)"));
    OrderEntry& e = make();
    EXPECT_THROW(e.OpenOrder(500), std::exception);
    EXPECT_FALSE(e.HasOrder());
}

} // namespace
