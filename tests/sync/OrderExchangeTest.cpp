// The order send and completion in real queue runs against the distributor's
// simulator, which answers orders from the stock and discount actions of its
// data folder.

#include "sync/OrderExchange.h"

#include "db/Query.h"
#include "protocol/Aktualizace.h"
#include "protocol/Obchod.h"
#include "protocol/RequestKinds.h"
#include "sync/OrderEntryLink.h"
#include "sync/UpdateFixture.h"

#include <algorithm>
#include <iterator>

using namespace synchro;

namespace {

// The next order the simulator numbers gets FirstElN + 1, seen as the debt number 200002 and as
// order 8's number in later tests.
constexpr int FirstElN = 200001; // the simulator's first order number

// The expiry of the simulator's n-th lot of a goods (0-based), as stored.
QString lotExpiry(int lot) {
    // Counted in months from today, so expected rows follow the day the test runs: lot 0 expires
    // in 12 months, lot 2 in 14. Formatted the way answerRows formats stored expiries.
    return QDate::currentDate().addMonths(12 + lot).toString(QStringLiteral("dd.MM.yyyy"));
}
// One stored answer row of a delivered lot.
QString lotRow(int kod, int pieces, const QString& sarze, int lot, int rabat = 0) {
    // A delivered lot always has DLUH 0, and rabat 1 marks a gift row. lotRow(900, 2, "S900", 0,
    // 1) gives "900 2 S900 <date 12 months on> 0 1". Registered rest rows are written by hand
    // instead, e.g. "102 3  - 1 0": no lot (hence two spaces), no expiry, DLUH 1.
    return QStringLiteral("%1 %2 %3 %4 0 %5")
        .arg(kod)
        .arg(pieces)
        .arg(sarze, lotExpiry(lot))
        .arg(rabat);
}

// The order entry window as the handlers see it: records what they asked of it.
class FakeOrderWindow : public OrderEntryLink {
public:
    // SendStarted and CurrentOrderId answer from the fields below. The three actions only append
    // their names to calls, in call order.
    bool SendStarted() const override { return sendStarted; }
    void CloseOpenObj() override { calls << QStringLiteral("CloseOpenObj"); }
    void BringToFront() override { calls << QStringLiteral("BringToFront"); }
    std::optional<int> CurrentOrderId() const override { return currentOrder; }
    void ActionSaveObj() override { calls << QStringLiteral("ActionSaveObj"); }

    bool sendStarted = false;
    std::optional<int> currentOrder;
    QStringList calls;
};

class OrderExchangeTest : public synctest::UpdateTest {
protected:
    // Every orderAnswered and orderDeleted id is kept in order, so a test can see repeats such as
    // {7, 7} after a send and a completion.
    OrderExchangeTest() {
        QObject::connect(&notifications, &util::ChangeNotifications::orderAnswered,
                         [this](int id) { answered << id; });
        QObject::connect(&notifications, &util::ChangeNotifications::orderDeleted,
                         [this](int id) { deleted << id; });
    }

    // Stock: 10 pieces of 101, 5 of 102, 50 of 900, none of 103. Buying two of
    // 101 gives one 900.
    void startOrderServer(int batches = 1, const QString& faults = QString()) {
        // Writes the stock and discount documents into the simulator's data folder before the
        // server starts.
        protocol::TXMLAktualizace catalog = protocol::NewAktualizace();
        catalog.Set_Datum(QStringLiteral("15.12.2026 10:20:30"));
        // 103 gets no stock row, so none of it can be delivered.
        for (auto [kod, free] : {std::pair{101, 10}, {102, 5}, {900, 50}}) {
            protocol::TXMLStavZbozi stav = catalog.Zbozi().Stavy().Add();
            stav.Set_KOD_ZBO(kod);
            stav.Set_VOLNO(free);
        }
        writeDocument(QStringLiteral("Aktualizace"), catalog.ownerDocument());

        // One action: every 2 pieces of 101 (coefficient 1) bring 1 piece of 900. So 4 of 101 give
        // 2 of 900, and 7 delivered give 3.
        protocol::TXMLRabatsTyp rabats = protocol::NewRabats();
        protocol::TXMLRABAT action = rabats.RABAT().Add();
        action.Set_ID(1);
        action.Set_POPIS(QStringLiteral("Dva za jeden"));
        action.Set_DATUM_OD(QStringLiteral("01.01.2020"));
        action.Set_DATUM_DO(QStringLiteral("31.12.2099"));
        action.Set_ZA_POCET(2);
        protocol::TXMLR_ZA buy = rabats.R_ZA().Add();
        buy.Set_ID(1);
        buy.Set_ID_RAB(1);
        buy.Set_KOD_ZBO(101);
        buy.Set_KOEF(QStringLiteral("1"));
        protocol::TXMLR_CO gift = rabats.R_CO().Add();
        gift.Set_ID(1);
        gift.Set_ID_RAB(1);
        gift.Set_KOD_ZBO(900);
        gift.Set_POCET(1);
        gift.Set_INFO(QStringLiteral("zdarma"));
        writeDocument(QStringLiteral("Rabats"), rabats.ownerDocument());

        distributor::Options options = synctest::SimulatorOptions();
        options.demoGoods = 0;
        options.dataDir = dataDir();
        // With 3 batches, 10 pieces of 101 become lots of 3, 3 and 4, named S101-1 to S101-3. With
        // 1 batch there is a single lot, S101.
        options.stockBatches = batches;
        // A fault text that does not parse fails the test, but the server still starts.
        if (!faults.isEmpty()) {
            QString error;
            EXPECT_TRUE(distributor::ParseFaults(faults, &options.faults, &error))
                << error.toStdString();
        }
        startServer(options);
    }

    // elN is spliced into the SQL, so the default "null" leaves EL_N empty. POZN becomes "Poznámka
    // <id>", which the document test checks.
    void createOrder(int id, int neevidovat = 0, const QString& elN = QStringLiteral("null")) {
        execute(
            QStringLiteral("insert into OBJEDNAVKA (ID, USER_REMOTE_ID, POZN, NEEVIDOVAT, EL_N) "
                           "values (%1, 1, 'Poznámka %1', %2, %3)")
                .arg(id)
                .arg(neevidovat)
                .arg(elN));
    }
    // OBJ_ZBO_IU takes only order, goods and count, so EVIDOVAT is set by a second statement.
    void addItem(int orderId, int kod, int pocet, int evidovat = 1) {
        execute(QStringLiteral("execute procedure OBJ_ZBO_IU(%1, %2, %3)")
                    .arg(orderId)
                    .arg(kod)
                    .arg(pocet));
        execute(
            QStringLiteral("update OBJ_ZBO set EVIDOVAT = %3 where OBJ_ID = %1 and KOD_ZBO = %2")
                .arg(orderId)
                .arg(kod)
                .arg(evidovat));
    }
    // An answer row stored by an earlier send.
    void addAnswerRow(int orderId, int kod, int idVydej, int zrusit = 0) {
        // The row takes its OBJ_ZBO_ID from the order's item of that goods, so the item must be
        // added first; without one, nothing is inserted. idVydej becomes the row's ID, which the
        // order document sends back as ID_VYDEJ.
        execute(QStringLiteral(
                    "insert into OBJ_ZBO_REPLY (ID, OBJ_ZBO_ID, POCET, SARZE, ZRUSIT) "
                    "select %3, ID, 1, 'OLD', %4 from OBJ_ZBO where OBJ_ID = %1 and KOD_ZBO = %2")
                    .arg(orderId)
                    .arg(kod)
                    .arg(idVydej)
                    .arg(zrusit));
    }

    // The caption matters: it is what the refusal message and the log list when requests are
    // dropped.
    void queueOrder(qint32 kind, int orderId) {
        const QString text = kind == protocol::Request::OrderSend
                                 ? QStringLiteral("Odeslání objednávky č.%1").arg(orderId)
                                 : QStringLiteral("Potvrzení objednávky č.%1").arg(orderId);
        queue.Add(std::make_unique<protocol::TIMessage>(
            kind, QStringList{QStringLiteral("obj_id=%1").arg(orderId)}, text));
    }

    // Each call uses a new runner and session with the order handlers registered. The session's
    // hang-up choice is read after the run: a send alone leaves it false, and a send with a
    // completion leaves it true.
    bool runQueue() {
        synchro::QueueRunner runner(context, makeSession(), queue);
        RegisterOrderExchange(runner);
        const bool ok = runner.Run();
        hangUpAfterRun = session->HangUpOnLogout();
        return ok;
    }

    // The stored answer of an order: "goods pieces lot expiry dluh rabat" per row,
    // "-" for no expiry.
    QStringList answerRows(int orderId) {
        // Rows come in ID order, the order they were stored. SARZE is trimmed and DLUH and RABAT
        // are printed raw, so an answer row with no lot leaves two spaces.
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement rows(*database, transaction);
        rows.setSql(
            QStringLiteral("select oz.KOD_ZBO, r.POCET, trim(r.SARZE), r.EXPIRACE, r.DLUH, r.RABAT "
                           "from OBJ_ZBO_REPLY r join OBJ_ZBO oz on oz.ID = r.OBJ_ZBO_ID "
                           "where oz.OBJ_ID = %1 order by r.ID")
                .arg(orderId));
        QStringList result;
        for (rows.execute(); !rows.eof(); rows.next())
            result << QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg(rows.value(0).toString(), rows.value(1).toString(),
                               rows.value(2).toString(),
                               rows.value(3).isNull() ? QStringLiteral("-")
                                                      : rows.value(3).toDateTime().toString(
                                                            QStringLiteral("dd.MM.yyyy")),
                               rows.value(4).toString(), rows.value(5).toString());
        return result;
    }
    // Three values separated by spaces, nulls shown as -1: "200001 -1 0" is a numbered,
    // uncompleted order with no debt number.
    QString header(int orderId) {
        return scalar(QStringLiteral(
                          "select coalesce(EL_N, -1) || ' ' || coalesce(EL_N_DLUH, -1) || ' ' "
                          "|| DOKONCENO from OBJEDNAVKA where ID = %1")
                          .arg(orderId))
            .toString();
    }

    FakeOrderWindow window;
    QList<int> answered;
    QList<int> deleted;
    bool hangUpAfterRun = true;
};

// ---- the Order document ----

struct DocumentCase {
    const char* name;
    int neevidovat;
    QStringList items; // "kod pocet evidovat" as sent
};

class OrderDocumentTest : public OrderExchangeTest,
                          public ::testing::WithParamInterface<DocumentCase> {};

// Order 5 already has a supplier number, and 102 is not registered. Answer rows 31 and 33 are
// cancelled; 32 is not.
TEST_P(OrderDocumentTest, CarriesItemsAndCancelledAnswerRows) {
    const DocumentCase& c = GetParam();
    createOrder(5, c.neevidovat, QStringLiteral("4711"));
    addItem(5, 101, 4, 1);
    addItem(5, 102, 8, 0);
    addAnswerRow(5, 101, 31, 1);
    addAnswerRow(5, 101, 32, 0);
    addAnswerRow(5, 102, 33, 1);

    db::Transaction transaction(*database);
    db::TransactionScope scope(transaction);
    db::Query query(*database, transaction);
    const std::optional<OrderHeader> header = ReadOrderHeader(query, 5);
    ASSERT_TRUE(header);
    const protocol::TXMLOrderTyp order = BuildOrderDocument(context, query, 5, *header);

    // EL_N comes from the header as stored.
    EXPECT_EQ(order.EL_N(), 4711);
    EXPECT_EQ(order.POZN(), QStringLiteral("Poznámka 5"));
    EXPECT_EQ(order.ownerDocument()->fileName(), QStringLiteral("obj.xml"));
    QStringList items;
    for (int i = 0; i < order.IPolozka().Count(); ++i) {
        const protocol::TXMLIPolozka item = order.IPolozka()[i];
        items << QStringLiteral("%1 %2 %3")
                     .arg(item.KOD_ZBO())
                     .arg(item.POCET())
                     .arg(item.EVIDOVAT());
    }
    EXPECT_EQ(items, c.items);
    // Only cancelled answer rows travel, by their IDs. Sorting removes any dependence on their
    // order in the document.
    QList<int> cancelled;
    for (int i = 0; i < order.DPolozka().Count(); ++i)
        cancelled << order.DPolozka()[i].ID_VYDEJ();
    std::sort(cancelled.begin(), cancelled.end());
    EXPECT_EQ(cancelled, (QList<int>{31, 33}));
}

// For a not registered order, every item goes with EVIDOVAT 0, even 101, which is registered
// locally.
INSTANTIATE_TEST_SUITE_P(Orders, OrderDocumentTest,
                         ::testing::Values(DocumentCase{"registered", 0, {"101 4 1", "102 8 0"}},
                                           DocumentCase{
                                               "notRegistered", 1, {"101 4 0", "102 8 0"}}),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(OrderExchangeTest, OrderWithoutItemsIsOnlyTheRoot) {
    // With no EL_N and no POZN, the header reads them as 0 and empty text.
    execute(QStringLiteral("insert into OBJEDNAVKA (ID, USER_REMOTE_ID) values (6, 1)"));
    db::Transaction transaction(*database);
    db::TransactionScope scope(transaction);
    db::Query query(*database, transaction);
    const std::optional<OrderHeader> header = ReadOrderHeader(query, 6);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->elN, 0);
    EXPECT_EQ(header->pozn, QString());
    const protocol::TXMLOrderTyp order = BuildOrderDocument(context, query, 6, *header);
    EXPECT_EQ(order.IPolozka().Count(), 0);
    EXPECT_EQ(order.DPolozka().Count(), 0);
    const pugi::xml_node root = order.ownerDocument()->root();
    EXPECT_STREQ(root.name(), "Order");
    // The root has no item elements at all and exactly two attributes.
    EXPECT_TRUE(root.first_child().empty());
    EXPECT_EQ(std::distance(root.attributes_begin(), root.attributes_end()), 2);
}

// ---- the send ----

TEST_F(OrderExchangeTest, SendStoresTheAnswer) {
    startOrderServer();
    createOrder(7);
    addItem(7, 101, 4);    // delivered from one lot; buys two gifts
    addItem(7, 102, 8);    // 5 delivered, 3 registered without expiry
    addItem(7, 103, 2, 0); // nothing in stock, not registered
    // The answer row with ID 12 from an earlier send must be replaced, not kept alongside the new
    // ones.
    addAnswerRow(7, 101, 12);
    queueOrder(protocol::Request::OrderSend, 7);

    ASSERT_TRUE(runQueue()) << messages.texts().join(QLatin1Char('\n')).toStdString();

    // The supplier's number is stored, with no debt number and not completed, since only a send
    // ran.
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 0").arg(FirstElN));
    // The earlier answer row went, the gift goods got an item of their own.
    EXPECT_EQ(answerRows(7), (QStringList{lotRow(101, 4, QStringLiteral("S101"), 0),
                                          lotRow(102, 5, QStringLiteral("S102"), 0), "102 3  - 1 0",
                                          lotRow(900, 2, QStringLiteral("S900"), 0, 1)}));
    EXPECT_EQ(scalar(QStringLiteral("select ZMENENO from OBJEDNAVKA where ID = 7")).toInt(), 0);
    EXPECT_EQ(answered, QList<int>{7});
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Odeslání objednávky...")));
    EXPECT_EQ(context.Steps().maximum, 4);
    // A send alone does not ask the session to hang up on logout; the completion test expects the
    // opposite.
    EXPECT_FALSE(hangUpAfterRun);
    EXPECT_TRUE(messages.texts().isEmpty());
    // The simulator's log sums up the send: 3 items, 4 answer rows, none cancelled.
    EXPECT_TRUE(stopServerAndReadLog().contains(
        QStringLiteral("EL_N %1, 3 položek, 4 řádků odpovědi, 0 zrušeno").arg(FirstElN)));
}

TEST_F(OrderExchangeTest, NotRegisteredOrderSendsEveryItemUnregistered) {
    startOrderServer();
    createOrder(7, 1);
    addItem(7, 102, 8);
    // Locally every item is marked registered, yet the order's not-registered flag wins and the
    // undelivered 3 leave no row.
    execute(QStringLiteral("update OBJ_ZBO set EVIDOVAT = 1 where OBJ_ID = 7"));
    queueOrder(protocol::Request::OrderSend, 7);

    ASSERT_TRUE(runQueue());
    // The supplier registers nothing of what it cannot deliver.
    EXPECT_EQ(answerRows(7), QStringList{lotRow(102, 5, QStringLiteral("S102"), 0)});
}

// First send: 8 of 101 from lots of 3, 3 and 4 give 3, 3 and 2, plus 4 gifts. Once S101-1 is
// cancelled, the resend gets 3 from S101-2 and all 4 of S101-3, 7 pieces, so 1 is registered and
// the gifts drop to 3.
TEST_F(OrderExchangeTest, ResendCancelsAnsweredLotsAndStoresThreeLotsPerItem) {
    startOrderServer(3); // 101: lots of 3, 3 and 4 pieces
    createOrder(7);
    addItem(7, 101, 8);
    queueOrder(protocol::Request::OrderSend, 7);
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(answerRows(7), (QStringList{lotRow(101, 3, QStringLiteral("S101-1"), 0),
                                          lotRow(101, 3, QStringLiteral("S101-2"), 1),
                                          lotRow(101, 2, QStringLiteral("S101-3"), 2),
                                          lotRow(900, 4, QStringLiteral("S900-1"), 0, 1)}));

    // The customer cancels the first lot; the supplier hands out the others.
    execute(QStringLiteral("update OBJ_ZBO_REPLY set ZRUSIT = 1 where trim(SARZE) = 'S101-1'"));
    queueOrder(protocol::Request::OrderSend, 7);
    ASSERT_TRUE(runQueue());
    // The resend keeps the order's first number.
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 0").arg(FirstElN));
    // Seven pieces are left in the other lots, the eighth is registered.
    EXPECT_EQ(answerRows(7),
              (QStringList{lotRow(101, 3, QStringLiteral("S101-2"), 1),
                           lotRow(101, 4, QStringLiteral("S101-3"), 2), "101 1  - 1 0",
                           lotRow(900, 3, QStringLiteral("S900-1"), 0, 1)}));
    // One answered notification per stored answer.
    EXPECT_EQ(answered, (QList<int>{7, 7}));
    EXPECT_TRUE(stopServerAndReadLog().contains(
        QStringLiteral("EL_N %1, 1 položek, 4 řádků odpovědi, 1 zrušeno").arg(FirstElN)));
}

TEST_F(OrderExchangeTest, AnswerWithoutItemsStillStoresTheNumberAndDropsTheOldAnswer) {
    startOrderServer();
    createOrder(7);
    // An item that only carried an earlier answer is not sent.
    execute(
        QStringLiteral("insert into OBJ_ZBO (OBJ_ID, KOD_ZBO, POCET, EVIDOVAT, CENA, JEN_ODPOVED) "
                       "values (7, 900, 0, 0, 0, 1)"));
    // Answer row 40 belongs to that item; both it and the item are gone once the answer is stored.
    addAnswerRow(7, 900, 40);
    queueOrder(protocol::Request::OrderSend, 7);

    ASSERT_TRUE(runQueue());
    // The number is stored even though no item was sent.
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 0").arg(FirstElN));
    EXPECT_TRUE(answerRows(7).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OBJ_ZBO where OBJ_ID = 7")).toInt(), 0);
    EXPECT_EQ(answered, QList<int>{7});
}

TEST_F(OrderExchangeTest, FailureWhileStoringKeepsTheHeaderAndUndoesTheRest) {
    startOrderServer();
    // This database refuses discount rows.
    execute(QStringLiteral("alter table OBJ_ZBO_REPLY add constraint CK_TEST_NO_GIFTS "
                           "check (coalesce(RABAT, 0) = 0)"));
    createOrder(7);
    addItem(7, 101, 4);
    addAnswerRow(7, 101, 12);
    queueOrder(protocol::Request::OrderSend, 7);

    // Gift rows carry RABAT 1, so storing them breaks the constraint and the run fails.
    EXPECT_FALSE(runQueue());
    // The number, committed before the answer rows, survives; the rest is undone.
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 0").arg(FirstElN));
    // The old answer row and the single item are as they were before the send.
    EXPECT_EQ(answerRows(7), QStringList{"101 1 OLD - 0 0"});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OBJ_ZBO where OBJ_ID = 7")).toInt(), 1);
    EXPECT_TRUE(answered.isEmpty());
    // The failed request stays queued for a later run.
    EXPECT_EQ(queue.Count(), 1);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].text.contains(QStringLiteral("CK_TEST_NO_GIFTS")))
        << messages.shown()[0].text.toStdString();
}

struct SendStartedCase {
    const char* name;
    bool sendStarted;
    QStringList calls;
};

class SendWindowTest : public OrderExchangeTest,
                       public ::testing::WithParamInterface<SendStartedCase> {};

TEST_P(SendWindowTest, WindowShowsTheAnswerOnlyOfItsOwnSend) {
    startOrderServer();
    createOrder(7);
    addItem(7, 101, 1);
    // With sendStarted, the window gets CloseOpenObj then BringToFront; a send it did not start
    // leaves it alone.
    window.sendStarted = GetParam().sendStarted;
    context.orderWindow = &window;
    queueOrder(protocol::Request::OrderSend, 7);

    ASSERT_TRUE(runQueue());
    EXPECT_EQ(window.calls, GetParam().calls);
    EXPECT_EQ(answerRows(7), QStringList{lotRow(101, 1, QStringLiteral("S101"), 0)});
}

INSTANTIATE_TEST_SUITE_P(
    Sends, SendWindowTest,
    ::testing::Values(SendStartedCase{"ownSend", true, {"CloseOpenObj", "BringToFront"}},
                      SendStartedCase{"queuedForAll", false, {}}),
    [](const ::testing::TestParamInfo<SendStartedCase>& info) {
        return std::string(info.param.name);
    });

// ---- the completion ----

struct CompletionCase {
    const char* name;
    int registeredPieces; // of 102, beyond the stock of 5
    QString header;       // EL_N EL_N_DLUH DOKONCENO, -1 for null
};

class CompletionTest : public OrderExchangeTest,
                       public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, StoresTheNumbersAndMovesTheRegisteredRest) {
    const CompletionCase& c = GetParam();
    startOrderServer();
    createOrder(7);
    // With 3 extra pieces, 5 are delivered and 3 registered, and the completion gives them debt
    // number 200002. With none extra, there is no debt number.
    addItem(7, 102, 5 + c.registeredPieces);
    context.orderWindow = &window;
    window.currentOrder = 7;
    queueOrder(protocol::Request::OrderSend, 7);
    queueOrder(protocol::Request::OrderComplete, 7);

    ASSERT_TRUE(runQueue()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(header(7), c.header);
    // The window showing order 7 is only asked to save; sendStarted is false, so there is no
    // CloseOpenObj.
    EXPECT_EQ(window.calls, QStringList{"ActionSaveObj"});
    EXPECT_EQ(answered, (QList<int>{7, 7}));
    EXPECT_TRUE(hangUpAfterRun);
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Potvrzení objednávky...")));
    EXPECT_EQ(context.Steps().progress, 1);
    // The stages of storing both answers, the send's number committed first.
    QStringList stages;
    // These stages run in this order: the send's number and answer rows commit before the
    // completion's stage begins.
    for (const char* stage : {order_stage::Number, order_stage::AnswerRows, CommitStage,
                              order_stage::Completion, CommitStage})
        stages << QString::fromUtf8(stage);
    EXPECT_EQ(context.stages, stages);
    EXPECT_EQ(queue.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Completions, CompletionTest,
                         ::testing::Values(CompletionCase{"withRegisteredRest", 3,
                                                          "200001 200002 1"},
                                           CompletionCase{"allDelivered", 0, "200001 -1 1"}),
                         [](const ::testing::TestParamInfo<CompletionCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- requests that end early ----

class MissingOrderTest : public OrderExchangeTest, public ::testing::WithParamInterface<qint32> {};

TEST_P(MissingOrderTest, TellsTheUserAndGoesOn) {
    startOrderServer();
    createOrder(7);
    addItem(7, 101, 1);
    // The request for the missing order 999 comes first, so the test shows the queue carries on to
    // order 7.
    queueOrder(GetParam(), 999);
    queueOrder(protocol::Request::OrderSend, 7);

    ASSERT_TRUE(runQueue());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Objednávka č.999 neexistuje!"));
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Error);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 0").arg(FirstElN));
    EXPECT_EQ(answered, QList<int>{7});
}

INSTANTIATE_TEST_SUITE_P(Kinds, MissingOrderTest,
                         ::testing::Values(protocol::Request::OrderSend,
                                           protocol::Request::OrderComplete));

struct RefusalCase {
    const char* name;
    qint32 kind;
    QString faults;    // empty: the simulator does not know the order's number
    bool orderDeleted; // UPDATE_DELETED_OBJ ran, the queue was emptied
    // The server's text, expected right after the fixed error prefix of the message.
    QString serverText;
};

class RefusalTest : public OrderExchangeTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, EndsTheSessionWithTheServersText) {
    const RefusalCase& c = GetParam();
    startOrderServer(1, c.faults);
    // Order 7 holds a number the simulator never gave, plus an earlier answer row, so a deletion
    // shows in both.
    createOrder(7, 0, QStringLiteral("123456")); // a number the simulator never gave
    addItem(7, 101, 2);
    addAnswerRow(7, 101, 12);
    createOrder(8);
    addItem(8, 101, 1);
    context.orderWindow = &window;
    // The refused request is queued before order 8's send, which never runs in either case.
    queueOrder(c.kind, 7);
    queueOrder(protocol::Request::OrderSend, 8);

    EXPECT_FALSE(runQueue());
    ASSERT_EQ(messages.shown().size(), 1u);
    // The requests the refusal dropped are named in the log and in the message.
    const QStringList queued = {QStringLiteral("%1 objednávky č.7")
                                    .arg(c.kind == protocol::Request::OrderSend
                                             ? QStringLiteral("Odeslání")
                                             : QStringLiteral("Potvrzení")),
                                QStringLiteral("Odeslání objednávky č.8")};
    // The message is the error prefix and the server text. When the order was deleted, a blank
    // line and the dropped requests follow, all separated by carriage returns.
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Došlo k chybě!\r") + c.serverText +
                  (c.orderDeleted ? QStringLiteral("\r\rZ fronty byly odebrány tyto požadavky, "
                                                   "neproběhly:\r") +
                                        queued.join(QLatin1Char('\r'))
                                  : QString()));
    for (const QString& caption : queued) {
        // Each dropped request gets its own log line, and only when the order was deleted.
        const auto* line = context.find(QStringLiteral("Odebráno z fronty: ") + caption);
        EXPECT_EQ(line != nullptr, c.orderDeleted) << caption.toStdString();
    }
    EXPECT_TRUE(answered.isEmpty());
    EXPECT_EQ(header(8), QStringLiteral("-1 -1 0"));
    if (c.orderDeleted) {
        EXPECT_EQ(queue.Count(), 0);
        // Deleted case: the order lost its number and answer rows, orderDeleted fired once for 7,
        // and the window was told to close its open order.
        EXPECT_EQ(header(7), QStringLiteral("-1 -1 0"));
        EXPECT_TRUE(answerRows(7).isEmpty());
        EXPECT_EQ(deleted, QList<int>{7});
        EXPECT_EQ(window.calls, QStringList{"CloseOpenObj"});
    } else {
        // Message in place of data: nothing is deleted and both requests stay queued.
        EXPECT_EQ(queue.Count(), 2);
        EXPECT_EQ(header(7), QStringLiteral("123456 -1 0"));
        EXPECT_EQ(answerRows(7), QStringList{"101 1 OLD - 0 0"});
        EXPECT_TRUE(deleted.isEmpty());
        EXPECT_TRUE(window.calls.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RefusalTest,
    ::testing::Values(
        RefusalCase{
            "sendFirstReply", protocol::Request::OrderSend, QString(), true,
            QStringLiteral("Objednávka č. 123456 u dodavatele neexistuje nebo byla smazána.")},
        RefusalCase{
            "completeFirstReply", protocol::Request::OrderComplete, QString(), true,
            QStringLiteral("Objednávka č. 123456 u dodavatele neexistuje nebo byla smazána.")},
        RefusalCase{"sendInPlaceOfData", protocol::Request::OrderSend,
                    QStringLiteral("message-for:50:350:Objednávka smazána."), false,
                    QStringLiteral("Objednávka smazána.")},
        RefusalCase{"completeInPlaceOfData", protocol::Request::OrderComplete,
                    QStringLiteral("message-for:51:351:Objednávka smazána."), false,
                    QStringLiteral("Objednávka smazána.")}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(OrderExchangeTest, OrderNumberThatIsNotAnIntegerFails) {
    startOrderServer();
    queue.Add(std::make_unique<protocol::TIMessage>(protocol::Request::OrderSend,
                                                    QStringList{QStringLiteral("obj_id=sedm")},
                                                    QStringLiteral("Odeslání objednávky č.sedm")));
    // The order parameter is not a number, so the run fails, the request stays, and one message is
    // shown.
    EXPECT_FALSE(runQueue());
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(messages.shown().size(), 1u);
}

} // namespace

// ---- orders neither lost nor doubled ----

class OrderSafetyTest : public OrderExchangeTest {
protected:
    // Each orderBusy signal becomes "id busy" or "id free", kept in order.
    OrderSafetyTest() {
        QObject::connect(
            &notifications, &util::ChangeNotifications::orderBusy, [this](int id, bool busy) {
                busyEvents << QStringLiteral("%1 %2").arg(id).arg(busy ? "busy" : "free");
            });
    }

    // The simulator holds every send's answer until the file exists; while it
    // waits, meanwhile (when set) runs once, then the answer is released.
    QString holdFault() {
        releaseFile = folder.path(QStringLiteral("release"));
        // Runs on every wait of the run but acts once, and only while the send caption is shown.
        // It does the test's edits while the answer is held, then opening the release file for
        // writing creates it, which lets the answer through.
        context.whileWaiting = [this] {
            if (released || context.ActionCaption() != QStringLiteral("Odeslání objednávky..."))
                return;
            released = true;
            if (meanwhile)
                meanwhile();
            QFile release(releaseFile);
            // A failing ASSERT inside the lambda only leaves the lambda.
            ASSERT_TRUE(release.open(QIODevice::WriteOnly));
        };
        // The fault text names the release file and goes to the simulator as it is.
        return QStringLiteral("hold:50:") + releaseFile;
    }
    bool runHeld(const std::function<void()>& edits = {}) {
        // Reset so that each held run releases its answer once.
        released = false;
        meanwhile = edits;
        return runQueue();
    }

    // The order's column value, or "-" when it is null.
    QString mark(int orderId, const char* column) {
        return scalar(QStringLiteral("select coalesce(%1, '-') from OBJEDNAVKA where ID = %2")
                          .arg(QLatin1String(column))
                          .arg(orderId))
            .toString();
    }
    // The tests read 0 after an answer that covered everything, and 1 when changes are still
    // waiting.
    int toSend(int orderId) {
        return scalar(QStringLiteral("execute procedure TEST_OBJEDNAVAT(%1)").arg(orderId)).toInt();
    }
    // How many orders the simulator answered (each send answered is one log line).
    static int sendsAnswered(const QString& log) {
        return int(log.count(QStringLiteral(" položek, ")));
    }

    QString releaseFile;
    bool released = false;
    std::function<void()> meanwhile;
    QStringList busyEvents;
};

TEST_F(OrderSafetyTest, WhatChangesWhileTheAnswerIsOnItsWayIsSentNext) {
    // Lots of 101 are 3, 3 and 4.
    startOrderServer(3, holdFault()); // 101 in lots of 3, 3 and 4 pieces
    createOrder(7);
    addItem(7, 101, 8);
    queueOrder(protocol::Request::OrderSend, 7);
    ASSERT_TRUE(runHeld());
    // The first answer covered the whole order.
    ASSERT_EQ(toSend(7), 0);

    // The order goes again; while its answer is held the customer cancels a
    // lot and adds goods.
    execute(QStringLiteral("update OBJ_ZBO set POCET = 9 where OBJ_ID = 7 and KOD_ZBO = 101"));
    queueOrder(protocol::Request::OrderSend, 7);
    // These edits run while the second send's answer is held, after the order had gone out.
    ASSERT_TRUE(runHeld([this] {
        execute(QStringLiteral("update OBJ_ZBO_REPLY set ZRUSIT = 1 where trim(SARZE) = 'S101-1'"));
        addItem(7, 102, 2);
    })) << messages.texts().join(QLatin1Char('\n')).toStdString();

    // The answer did not know of either: both are still to be sent.
    EXPECT_EQ(toSend(7), 1);
    // The cancel flag set during the hold is not reset by the answer stored afterwards.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OBJ_ZBO_REPLY r join OBJ_ZBO oz on "
                                    "oz.ID = r.OBJ_ZBO_ID where oz.OBJ_ID = 7 and r.ZRUSIT = 1 "
                                    "and trim(r.SARZE) = 'S101-1'"))
                  .toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select POCET from OBJ_ZBO where OBJ_ID = 7 and KOD_ZBO = 102"))
                  .toInt(),
              2);

    // The next send carries them: the supplier refuses the lot and delivers 102.
    queueOrder(protocol::Request::OrderSend, 7);
    // 9 of 101 with S101-1 refused: 3 + 4 delivered, 2 registered, 3 gifts. The 2 of 102 come as
    // one piece from each of two lots.
    ASSERT_TRUE(runHeld());
    EXPECT_EQ(toSend(7), 0);
    EXPECT_EQ(answerRows(7),
              (QStringList{lotRow(101, 3, QStringLiteral("S101-2"), 1),
                           lotRow(101, 4, QStringLiteral("S101-3"), 2), "101 2  - 1 0",
                           lotRow(102, 1, QStringLiteral("S102-1"), 0),
                           lotRow(102, 1, QStringLiteral("S102-2"), 1),
                           lotRow(900, 3, QStringLiteral("S900-1"), 0, 1)}));
    // The third send: 2 items, 6 answer rows, 1 cancelled lot.
    EXPECT_TRUE(stopServerAndReadLog().contains(
        QStringLiteral("EL_N %1, 2 položek, 6 řádků odpovědi, 1 zrušeno").arg(FirstElN)));
    // Whoever shows the order knew it was on its way each time.
    EXPECT_EQ(busyEvents,
              (QStringList{"7 busy", "7 free", "7 busy", "7 free", "7 busy", "7 free"}));
}

TEST_F(OrderSafetyTest, AcceptedSendWhoseAnswerIsLostIsNotSentAgain) {
    // The fault cuts off the first send's answer after the supplier took the order.
    startOrderServer(1, QStringLiteral("once-cut:50:20"));
    createOrder(7);
    addItem(7, 101, 2);
    queueOrder(protocol::Request::OrderSend, 7);
    queueOrder(protocol::Request::OrderComplete, 7);

    // The supplier takes the order, and its answer breaks off.
    EXPECT_FALSE(runQueue());
    // The order is marked as accepted without an answer, and the acceptance text holds the number,
    // yet no number reaches the header.
    EXPECT_NE(mark(7, "PRIJATO_BEZ_ODPOVEDI"), QStringLiteral("-"));
    EXPECT_EQ(mark(7, "PRIJATO_TEXT"),
              QStringLiteral("Objednávka přijata pod číslem %1.").arg(FirstElN));
    EXPECT_EQ(header(7), QStringLiteral("-1 -1 0"));
    // Both requests stay queued.
    ASSERT_EQ(queue.Count(), 2);

    // The next run sends neither the order nor its completion; the user is told.
    messages.clear();
    // This run succeeds although neither request goes out. Both are skipped and counted as handled
    // failures, with one message for the user.
    EXPECT_TRUE(runQueue());
    EXPECT_EQ(queue.Count(), 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(
        QStringLiteral("Objednávka č.7 nebyla odeslána. Distributor objednávku č.7 "
                       "pravděpodobně již přijal")))
        << messages.shown()[0].text.toStdString();
    EXPECT_EQ(context.HandledFailures(), 2);
    EXPECT_TRUE(std::any_of(context.lines.begin(), context.lines.end(), [](const auto& line) {
        return line.text.startsWith(QStringLiteral("Objednávka č.7 se nedokončuje: ")) &&
               line.kind == LogKind::Refused;
    }));
    // The supplier holds the order once.
    EXPECT_EQ(sendsAnswered(stopServerAndReadLog()), 1);
}

TEST_F(OrderSafetyTest, StoredAnswerClearsTheMark) {
    // The fault answers the first send with a message instead of data, leaving the order marked
    // with that text.
    startOrderServer(1, QStringLiteral("once-message-for:50:7:Data nejsou k dispozici."));
    createOrder(7);
    addItem(7, 101, 2);
    queueOrder(protocol::Request::OrderSend, 7);
    EXPECT_FALSE(runQueue());
    EXPECT_EQ(mark(7, "PRIJATO_TEXT"), QStringLiteral("Požadavek přijat."));

    // Once the user has sent it again on purpose, the answer is stored and the
    // mark goes.
    execute(QStringLiteral("update OBJEDNAVKA set PRIJATO_BEZ_ODPOVEDI = null where ID = 7"));
    // The queue is cleared so only the deliberate resend runs.
    queue.Clear();
    queueOrder(protocol::Request::OrderSend, 7);
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(mark(7, "PRIJATO_TEXT"), QStringLiteral("-"));
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 0").arg(FirstElN));
}

TEST_F(OrderSafetyTest, CompletionMovesTheUndeliveredRestWithoutAWindow) {
    startOrderServer();
    createOrder(7, 1);  // not registered at the supplier
    addItem(7, 102, 8); // 5 in stock: 3 undelivered
    queueOrder(protocol::Request::OrderSend, 7);
    queueOrder(protocol::Request::OrderComplete, 7);

    // The leftover 3 of 102 go into another uncompleted order of account 1, made without an order
    // window. Order 7 is completed with no debt number.
    ASSERT_TRUE(runQueue()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 1").arg(FirstElN));
    EXPECT_EQ(
        scalar(QStringLiteral("select o.USER_REMOTE_ID || ' ' || oz.KOD_ZBO || ' ' || "
                              "oz.POCET from OBJEDNAVKA o join OBJ_ZBO oz on oz.OBJ_ID = o.ID "
                              "where o.ID <> 7 and o.DOKONCENO = 0"))
            .toString(),
        QStringLiteral("1 102 3"));
}

TEST_F(OrderSafetyTest, OrderOfAnotherAccountIsNotSent) {
    startOrderServer();
    // Account 2 is not the account logged in for the run.
    execute(
        QStringLiteral("insert into USER_REMOTE (ID, NAZEV, LOGIN) values (2, 'Jiný', 'jiny')"));
    execute(QStringLiteral("insert into OBJEDNAVKA (ID, USER_REMOTE_ID) values (6, 2)"));
    addItem(6, 101, 1);
    execute(QStringLiteral("update OBJEDNAVKA set EL_N = 4711 where ID = 6"));
    createOrder(7);
    addItem(7, 101, 1);
    queueOrder(protocol::Request::OrderSend, 6);
    queueOrder(protocol::Request::OrderComplete, 6);
    queueOrder(protocol::Request::OrderSend, 7);

    EXPECT_TRUE(runQueue());
    EXPECT_EQ(queue.Count(), 0);
    // The send and the completion of order 6 each give the same message; only order 7 reaches the
    // simulator.
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Objednávka č.6 patří jinému účtu než přihlášenému, "
                                          "proto se neodesílá."),
                           QStringLiteral("Objednávka č.6 patří jinému účtu než přihlášenému, "
                                          "proto se neodesílá.")}));
    EXPECT_EQ(header(6), QStringLiteral("4711 -1 0"));
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 0").arg(FirstElN));
    EXPECT_EQ(sendsAnswered(stopServerAndReadLog()), 1);
}

TEST_F(OrderSafetyTest, RefusedOrderIsMarkedAndTheOthersGoThrough) {
    // The fault refuses one completion, once, with the given text.
    startOrderServer(1, QStringLiteral("once-refuse:51:352:Objednávka je již dokončena."));
    createOrder(7);
    addItem(7, 101, 1);
    createOrder(8);
    addItem(8, 102, 1);
    // Send then complete for each order, so order 7's completion comes before order 8's requests.
    for (int id : {7, 8}) {
        queueOrder(protocol::Request::OrderSend, id);
        queueOrder(protocol::Request::OrderComplete, id);
    }

    EXPECT_TRUE(runQueue());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Došlo k chybě!\rObjednávka je již dokončena.")});
    EXPECT_EQ(context.HandledFailures(), 1);
    // Order 7 keeps its number, stays uncompleted and carries the refusal mark and text. Order 8
    // gets the next number and is completed.
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 0").arg(FirstElN));
    EXPECT_EQ(mark(7, "ODMITNUTO_TEXT"), QStringLiteral("Objednávka je již dokončena."));
    EXPECT_NE(mark(7, "ODMITNUTO"), QStringLiteral("-"));
    EXPECT_EQ(header(8), QStringLiteral("%1 -1 1").arg(FirstElN + 1));

    // Sending all again skips the marked order with a line in the log.
    messages.clear();
    queueOrder(protocol::Request::OrderSend, 7);
    queueOrder(protocol::Request::OrderComplete, 7);
    // The marked order is skipped with no message to the user.
    EXPECT_TRUE(runQueue());
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(header(7), QStringLiteral("%1 -1 0").arg(FirstElN));
    EXPECT_TRUE(std::any_of(context.lines.begin(), context.lines.end(), [](const auto& line) {
        return line.text.startsWith(QStringLiteral("Objednávka č.7 se nedokončuje: Distributor "
                                                   "objednávku č.7 odmítl")) &&
               line.kind == LogKind::Refused;
    }));
    // Counted on the same context as the first run: its 1 plus the two skipped requests.
    EXPECT_EQ(context.HandledFailures(), 3);
}
