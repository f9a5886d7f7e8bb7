// The discount and ordered-items updates in real queue runs against the
// distributor's simulator: each replaces its whole data set.

#include "sync/DiscountsUpdate.h"

#include "protocol/Obchod.h"
#include "protocol/Objednavka.h"
#include "protocol/RequestKinds.h"
#include "sync/UpdateFixture.h"
#include "sync/UpdateSupport.h"

using namespace synchro;

namespace {

const QString DiscountsCaption = QStringLiteral("Akt. rabatů");
const QString ItemsCaption = QStringLiteral("Akt. obj. položek");

class DiscountsUpdateTest : public synctest::UpdateTest {
protected:
    // Each update is expected to announce its change once on success and never on failure, so the
    // constructor counts the pricesChanged and orderedItemsChanged signals; both counters are
    // in-class initialised to zero before this body connects them, whatever their declaration
    // order.
    DiscountsUpdateTest() {
        QObject::connect(&notifications, &util::ChangeNotifications::pricesChanged,
                         [this] { ++pricesAnnounced; });
        QObject::connect(&notifications, &util::ChangeNotifications::orderedItemsChanged,
                         [this] { ++itemsAnnounced; });
    }
    int itemsAnnounced = 0;

    // Runs the discounts request through runRequest, queued under DiscountsCaption and handled by
    // DiscountsUpdate; the result is false when the update fails.
    bool runDiscounts() {
        return runRequest(protocol::Request::Discounts, DiscountsCaption, &DiscountsUpdate);
    }
    bool runItems() {
        return runRequest(protocol::Request::RegisteredItems, ItemsCaption, &OrderedItemsUpdate);
    }

    // Action 10 (buy two of 500 and 501, get one 900) and action 11 without goods.
    static protocol::TXMLRabatsTyp discounts() {
        // Both actions get the same dates and ZA_POCET 2, and DATUM_DO carries a time of day,
        // which the first test reads back; KOEF is text with a decimal point, which a failure case
        // swaps for a comma.
        protocol::TXMLRabatsTyp doc = protocol::NewRabats();
        // Action 11 gets no R_ZA or R_CO line, so a stored set has 2 actions but lines only for
        // action 10.
        for (int id : {10, 11}) {
            protocol::TXMLRABAT r = doc.RABAT().Add();
            r.Set_ID(id);
            r.Set_POPIS(QStringLiteral("Akce č. %1").arg(id));
            r.Set_DATUM_OD(QStringLiteral("01.03.2025"));
            r.Set_DATUM_DO(QStringLiteral("31.03.2025 23:59:59"));
            r.Set_ZA_POCET(2);
        }
        // Each R_ZA line takes its goods code as its ID, so the line for goods 501 has ID 501,
        // which the first test queries.
        for (int kod : {500, 501}) {
            protocol::TXMLR_ZA z = doc.R_ZA().Add();
            z.Set_ID(kod);
            z.Set_ID_RAB(10);
            z.Set_KOD_ZBO(kod);
            z.Set_KOEF(QStringLiteral("0.5"));
        }
        // The single R_CO line has ID 1, which is the row the first test reads INFO from.
        protocol::TXMLR_CO c = doc.R_CO().Add();
        c.Set_ID(1);
        c.Set_ID_RAB(10);
        c.Set_KOD_ZBO(900);
        c.Set_POCET(1);
        c.Set_INFO(QStringLiteral("Zdarma"));
        return doc;
    }

    void storeOldDiscount() {
        execute(QStringLiteral("insert into R_RABAT (ID, POPIS, DATUM_OD, DATUM_DO) values "
                               "(1, 'stará', '1.1.2024', '31.1.2024')"));
        execute(QStringLiteral("insert into R_ZA (ID, ID_RABAT, KOD_ZBO, KOEF) values (77, 1, 5, 1)"));
    }

    // KOD_ZBO (1000 + id) and the batch text ("B" plus id) both come from the id; the handle is
    // returned so a caller can clear or spoil single fields afterwards.
    static protocol::TXMLEvidPolozka addItem(protocol::TXMLEvidPolTyp& doc, qint32 id) {
        protocol::TXMLEvidPolozka e = doc.Add();
        e.Set_ID_VYDEJ(id);
        e.Set_EL_N(3);
        e.Set_KOD_ZBO(1000 + id);
        e.Set_POCET(4);
        e.Set_SARZE(QStringLiteral("B%1").arg(id));
        e.Set_EXPIRACE(QStringLiteral("30.06.2027"));
        e.Set_RABAT(1);
        e.Set_DATUM(QStringLiteral("02.03.2025 10:15:00"));
        e.Set_DLUH(0);
        return e;
    }

    // The first .arg fills %1 with the row ID and the second fills %2 with the account, so
    // storeItem(2, 60) stores row 60 under account 2.
    void storeItem(int account, int id) {
        execute(QStringLiteral("insert into EVID_POL (ID, USER_REMOTE_ID, KOD_ZBO, POCET) values (%1, %2, 1, 1)")
                    .arg(id)
                    .arg(account));
    }

    // With no condition the default "1 = 1" counts every row; table and condition are pasted into
    // the SQL text as they are.
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1")) {
        return scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    }

    int pricesAnnounced = 0;
};

TEST_F(DiscountsUpdateTest, ReplacesTheWholeDiscountSetAndMovesEveryAccountsDate) {
    writeDocument(QStringLiteral("Rabats"), discounts().ownerDocument());
    startFolderServer();
    storeOldDiscount();
    // A second account makes the date check below cover more than the logged-in account.
    execute(QStringLiteral("insert into USER_REMOTE (ID, LOGIN) values (2, 'druhy')"));

    ASSERT_TRUE(runDiscounts());
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Aktualizace nových rabatů...")));
    // 5 steps are 2 RABAT, 2 R_ZA and 1 R_CO rows.
    EXPECT_EQ(context.StepsText(), QStringLiteral("5/5"));
    EXPECT_EQ(count(QStringLiteral("R_RABAT")), 2);
    EXPECT_EQ(count(QStringLiteral("R_ZA")), 2);
    EXPECT_EQ(count(QStringLiteral("R_CO")), 1);
    // Old action 1 is gone because the whole set is replaced rather than merged.
    EXPECT_EQ(count(QStringLiteral("R_RABAT"), QStringLiteral("ID = 1")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select DATUM_DO from R_RABAT where ID = 10")).toDateTime(),
              QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59)));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select KOEF from R_ZA where ID = 501")).toDouble(), 0.5);
    EXPECT_EQ(scalar(QStringLiteral("select INFO from R_CO where ID = 1")).toString(), QStringLiteral("Zdarma"));
    // No ID_CIS_AKT 5 row may remain without DATUM_LOCAL, for any account.
    EXPECT_EQ(count(QStringLiteral("AKTUALIZACE"), QStringLiteral("ID_CIS_AKT = 5 and DATUM_LOCAL is null")), 0);
    EXPECT_EQ(pricesAnnounced, 1);
    // There are two accounts, yet the date change is announced once.
    EXPECT_EQ(updateDatesAnnounced, 1);
}

// A line naming an action the document lacks is left out and counted in one
// log line; everything else of the document is stored, and the requests queued
// behind the update still run.
TEST_F(DiscountsUpdateTest, OrphanLinesAreSkippedAndTheRestIsStored) {
    protocol::TXMLRabatsTyp doc = discounts();
    protocol::TXMLR_ZA z = doc.R_ZA().Add();
    z.Set_ID(600);
    z.Set_ID_RAB(99);
    z.Set_KOD_ZBO(600);
    z.Set_KOEF(QStringLiteral("1"));
    protocol::TXMLR_CO c = doc.R_CO().Add();
    c.Set_ID(2);
    c.Set_ID_RAB(98);
    c.Set_KOD_ZBO(901);
    c.Set_POCET(1);
    c.Set_INFO(QStringLiteral("Bez akce"));
    writeDocument(QStringLiteral("Rabats"), doc.ownerDocument());
    // An empty EvidPol document lets the RegisteredItems request queued behind the discounts run
    // too.
    writeDocument(QStringLiteral("EvidPol"), protocol::NewEvidPol().ownerDocument());
    startFolderServer();
    storeOldDiscount();

    queue.Add(std::make_unique<protocol::TIMessage>(protocol::Request::Discounts, DiscountsCaption));
    queue.Add(std::make_unique<protocol::TIMessage>(protocol::Request::RegisteredItems, ItemsCaption));
    QueueRunner runner(context, makeSession(), queue);
    RegisterDiscountsUpdates(runner);
    // On failure the user messages are printed to explain why the run stopped.
    ASSERT_TRUE(runner.Run()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(queue.Count(), 0);
    // The counts equal those of the clean document, so only the two orphans were dropped.
    EXPECT_EQ(count(QStringLiteral("R_RABAT")), 2);
    EXPECT_EQ(count(QStringLiteral("R_ZA")), 2);
    EXPECT_EQ(count(QStringLiteral("R_CO")), 1);
    EXPECT_EQ(count(QStringLiteral("R_ZA"), QStringLiteral("ID = 600")), 0);
    EXPECT_EQ(count(QStringLiteral("R_CO"), QStringLiteral("ID = 2")), 0);
    // Only log lines carrying the skip phrase are kept; exactly one is expected, with the total 2
    // and its split per table.
    QStringList skipped;
    for (const QString& text : context.texts())
        if (text.contains(QStringLiteral("bez své akce")))
            skipped << text;
    EXPECT_EQ(skipped, QStringList{QStringLiteral("Rabaty: vynecháno 2 řádků bez své akce (R_ZA: 1, R_CO: 1).")});
    EXPECT_EQ(count(QStringLiteral("AKTUALIZACE"), QStringLiteral("ID_CIS_AKT = 5 and DATUM_LOCAL is null")), 0);
}

TEST_F(DiscountsUpdateTest, AnEmptyDiscountDocumentLeavesNoDiscounts) {
    writeDocument(QStringLiteral("Rabats"), protocol::NewRabats().ownerDocument());
    startFolderServer();
    storeOldDiscount();
    ASSERT_TRUE(runDiscounts());
    EXPECT_EQ(count(QStringLiteral("R_RABAT")), 0);
    EXPECT_EQ(count(QStringLiteral("R_ZA")), 0);
}

// A value that does not convert, after the deletion and some insertions, leaves
// the previous set complete.
TEST_F(DiscountsUpdateTest, AFailureKeepsThePreviousDiscountSet) {
    struct Case {
        const char* name;
        std::function<void(protocol::TXMLRabatsTyp&)> spoil;
    };
    const std::vector<Case> cases = {
        {"an action without its end", [](protocol::TXMLRabatsTyp& d) { d.RABAT()[1].Set_DATUM_DO(QString()); }},
        {"a coefficient with a decimal comma", [](protocol::TXMLRabatsTyp& d) { d.R_ZA()[1].Set_KOEF(QStringLiteral("0,5")); }},
    };
    // The old set is stored once, before the loop; each pass must leave it, so every pass starts
    // from the same data.
    storeOldDiscount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        protocol::TXMLRabatsTyp doc = discounts();
        c.spoil(doc);
        writeDocument(QStringLiteral("Rabats"), doc.ownerDocument());
        // The document is rewritten on each pass, while the server is started only once.
        if (!server)
            startFolderServer();
        // Clearing the messages makes the single shown message belong to this pass.
        messages.clear();

        EXPECT_FALSE(runDiscounts());
        // The failed request stays queued under its caption.
        EXPECT_EQ(queue.Texts(), QStringList{DiscountsCaption});
        ASSERT_EQ(messages.shown().size(), 1u);
        // One action remains, the old action 1.
        EXPECT_EQ(count(QStringLiteral("R_RABAT")), 1);
        EXPECT_EQ(count(QStringLiteral("R_ZA"), QStringLiteral("ID = 77")), 1);
        EXPECT_EQ(count(QStringLiteral("AKTUALIZACE"), QStringLiteral("ID_CIS_AKT = 5 and DATUM_LOCAL is not null")), 0);
        EXPECT_EQ(pricesAnnounced, 0);
        // Emptying the queue lets the next pass start with a single request.
        queue.Clear();
    }
}

// A Message in place of the data is no empty set: storing nothing would wipe
// the discounts or the ordered items, so the update fails and keeps them.
TEST_F(DiscountsUpdateTest, AMessageInPlaceOfTheDataFailsAndKeepsWhatIsStored) {
    storeOldDiscount();
    // Item 50 of account 1 and the old discount are both checked after each kind fails.
    storeItem(1, 50);
    for (const qint32 kind : {protocol::Request::Discounts, protocol::Request::RegisteredItems}) {
        SCOPED_TRACE(kind);
        distributor::Options options = synctest::SimulatorOptions();
        QString error;
        // The fault text is built per kind, and the test requires ParseFaults to accept it into
        // options.faults.
        ASSERT_TRUE(distributor::ParseFaults(QStringLiteral("message-for:%1:1:Nic nového.").arg(kind),
                                             &options.faults, &error));
        startServer(options);
        messages.clear();
        EXPECT_FALSE(kind == protocol::Request::Discounts ? runDiscounts() : runItems());
        EXPECT_EQ(queue.Count(), 1);
        ASSERT_EQ(messages.shown().size(), 1u);
        // The expected text joins the error header and the server's text with "\r".
        EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Došlo k chybě!\rNic nového."));
        EXPECT_EQ(count(QStringLiteral("R_ZA"), QStringLiteral("ID = 77")), 1);
        EXPECT_EQ(count(QStringLiteral("EVID_POL"), QStringLiteral("ID = 50")), 1);
        queue.Clear();
        // The server is stopped at the end of each pass, so the next pass starts one with its own
        // faults.
        server->stop();
    }
}

TEST_F(DiscountsUpdateTest, ReplacesOnlyTheCurrentAccountsOrderedItems) {
    protocol::TXMLEvidPolTyp doc = protocol::NewEvidPol();
    addItem(doc, 1);
    protocol::TXMLEvidPolozka open = addItem(doc, 2);
    // Item 2 has empty EXPIRACE and DATUM, which the test expects to be stored as nulls.
    open.Set_EXPIRACE(QString());
    open.Set_DATUM(QString());
    writeDocument(QStringLiteral("EvidPol"), doc.ownerDocument());
    startFolderServer();
    execute(QStringLiteral("insert into USER_REMOTE (ID, LOGIN) values (2, 'druhy')"));
    storeItem(1, 50);
    // Item 60 of account 2 must survive, since only account 1's items are replaced.
    storeItem(2, 60);

    ASSERT_TRUE(runItems());
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Aktualizace objednaných položek...")));
    // 2 steps, one per item in the document.
    EXPECT_EQ(context.StepsText(), QStringLiteral("2/2"));
    // Account 1 ends with items 1 and 2, and its earlier item 50 is removed.
    EXPECT_EQ(count(QStringLiteral("EVID_POL"), QStringLiteral("USER_REMOTE_ID = 1")), 2);
    EXPECT_EQ(count(QStringLiteral("EVID_POL"), QStringLiteral("USER_REMOTE_ID = 1 and ID = 50")), 0);
    EXPECT_EQ(count(QStringLiteral("EVID_POL"), QStringLiteral("USER_REMOTE_ID = 2 and ID = 60")), 1);
    // A date without a time is stored as midnight.
    EXPECT_EQ(scalar(QStringLiteral("select EXPIRACE from EVID_POL where ID = 1")).toDateTime(),
              QDateTime(QDate(2027, 6, 30), QTime(0, 0)));
    // The document's DATUM field lands in the DATUM_OBJ column.
    EXPECT_EQ(scalar(QStringLiteral("select DATUM_OBJ from EVID_POL where ID = 1")).toDateTime(),
              QDateTime(QDate(2025, 3, 2), QTime(10, 15)));
    EXPECT_TRUE(scalar(QStringLiteral("select EXPIRACE from EVID_POL where ID = 2")).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("select DATUM_OBJ from EVID_POL where ID = 2")).isNull());
    // The value is trimmed before comparing, so padding does not count.
    EXPECT_EQ(scalar(QStringLiteral("select SARZE from EVID_POL where ID = 1")).toString().trimmed(),
              QStringLiteral("B1"));
    EXPECT_EQ(scalar(QStringLiteral("select EL_N from EVID_POL where ID = 1")).toInt(), 3);
    // Only account 1 gets a dated ID_CIS_AKT 6 row; account 2 gets none.
    EXPECT_EQ(count(QStringLiteral("AKTUALIZACE"), QStringLiteral("ID_CIS_AKT = 6 and ID_UR = 1 and DATUM_LOCAL is not null")), 1);
    EXPECT_EQ(count(QStringLiteral("AKTUALIZACE"), QStringLiteral("ID_CIS_AKT = 6 and ID_UR = 2 and DATUM_LOCAL is not null")), 0);
    EXPECT_EQ(updateDatesAnnounced, 1);
    EXPECT_EQ(itemsAnnounced, 1);
}

TEST_F(DiscountsUpdateTest, AFailedOrderedItemsUpdateKeepsTheStoredItems) {
    protocol::TXMLEvidPolTyp doc = protocol::NewEvidPol();
    addItem(doc, 1);
    // Item 2's EXPIRACE is no date, and item 1 comes before it in the document.
    addItem(doc, 2).Set_EXPIRACE(QStringLiteral("zítra"));
    writeDocument(QStringLiteral("EvidPol"), doc.ownerDocument());
    startFolderServer();
    storeItem(1, 50);

    EXPECT_FALSE(runItems());
    EXPECT_EQ(queue.Texts(), QStringList{ItemsCaption});
    // Item 1 was not kept either: the table holds only item 50.
    EXPECT_EQ(count(QStringLiteral("EVID_POL")), 1);
    EXPECT_EQ(count(QStringLiteral("EVID_POL"), QStringLiteral("ID = 50")), 1);
    EXPECT_EQ(updateDatesAnnounced, 0);
    EXPECT_EQ(itemsAnnounced, 0);
}

// With the simulator's own data: the order desk's items and demo discount actions.
TEST_F(DiscountsUpdateTest, TakesTheSimulatorsDiscountsTwiceWithoutDuplicates) {
    // Without options the simulator serves its own demo data.
    startServer();
    ASSERT_TRUE(runDiscounts());
    const int actions = count(QStringLiteral("R_RABAT"));
    EXPECT_GT(actions, 0);
    ASSERT_TRUE(runDiscounts());
    // The second run replaces the set, so the action count stays the same.
    EXPECT_EQ(count(QStringLiteral("R_RABAT")), actions);
}

// The four data updates queued together run in one session against the
// simulator's demo data and leave the queue empty.
TEST_F(DiscountsUpdateTest, AllDataUpdatesRunInOneSession) {
    startServer();
    for (const auto& [kind, caption] :
         std::vector<std::pair<qint32, QString>>{{protocol::Request::Statistics, QStringLiteral("Akt. statistik")},
                                                 {protocol::Request::Invoices, QStringLiteral("Akt. faktur")},
                                                 {protocol::Request::Discounts, DiscountsCaption},
                                                 {protocol::Request::RegisteredItems, ItemsCaption}}) {
        auto message = std::make_unique<protocol::TIMessage>(kind, caption);
        // Each message carries the parameter datum with the value "null".
        protocol::SetParam(message->Message(), QStringLiteral("datum"), QStringLiteral("null"));
        queue.Add(std::move(message));
    }
    QueueRunner runner(context, makeSession(), queue);
    RegisterDataUpdates(runner);
    ASSERT_TRUE(runner.Run());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_GT(count(QStringLiteral("STAT_OBRAT")), 0);
    EXPECT_GT(count(QStringLiteral("FAKTURA")), 0);
    EXPECT_GT(count(QStringLiteral("R_RABAT")), 0);
    // There is one date announcement per update, but only the discounts update announces prices.
    EXPECT_EQ(updateDatesAnnounced, 4);
    EXPECT_EQ(pricesAnnounced, 1);
}

} // namespace
