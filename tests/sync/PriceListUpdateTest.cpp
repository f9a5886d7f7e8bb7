// The purchase-price update in real queue runs against the distributor's simulator.

#include "sync/PriceListUpdate.h"

#include "protocol/Cenik.h"
#include "protocol/RequestKinds.h"
#include "sync/UpdateFixture.h"

using namespace synchro;

namespace {

// Caption of the queued price-list request; after a failed run, expectNothingStored expects it to
// be the only text left in the queue.
const QString Caption = QStringLiteral("Akt. ceníku");

// Fixture that writes a Cenik answer for the folder server, runs the PriceList request through the
// queue, and reads CENIK and AKTUALIZACE back with single-value queries.
class PriceListUpdateTest : public synctest::UpdateTest {
protected:
    PriceListUpdateTest() {
        // Counts pricesChanged signals, so tests can require exactly one announcement on success
        // and none on failure.
        QObject::connect(&notifications, &util::ChangeNotifications::pricesChanged,
                         [this] { ++pricesAnnounced; });
    }

    // Runs the queued PriceList request with PriceListUpdate as its handler; tests expect true
    // when prices were taken and false on refusal or bad data.
    bool runUpdate() { return runRequest(protocol::Request::PriceList, Caption, &PriceListUpdate); }

    // Adds one TXMLCeny entry per (KOD_ZBO, CENA) pair. CENA is kept as text, so a test can send a
    // value such as "12,50" that does not parse as a number.
    void writePrices(const std::vector<std::pair<qint32, QString>>& prices) {
        protocol::TXMLCenikTyp cenik = protocol::NewCenik();
        for (const auto& [kodZbo, cena] : prices) {
            protocol::TXMLCeny entry = cenik.Add();
            entry.Set_KOD_ZBO(kodZbo);
            entry.Set_CENA(cena);
        }
        writeDocument(QStringLiteral("Cenik"), cenik.ownerDocument());
    }

    // Reads only account 1's row for the code, the same account the date query uses.
    QVariant price(qint32 kodZbo) {
        return scalar(QStringLiteral("select CENA from CENIK where USER_REMOTE_ID = 1 and KOD_ZBO = %1")
                          .arg(kodZbo));
    }
    int priceCount() { return scalar(QStringLiteral("select count(*) from CENIK")).toInt(); }
    // Date of the last purchase-price update for account 1; a null value means the run did not
    // date it.
    QVariant localDate() {
        return scalar(QStringLiteral("select DATUM_LOCAL from AKTUALIZACE where ID_UR = 1 and "
                                     "ID_CIS_AKT = %1").arg(protocol::UpdateKind::PurchasePrices));
    }

    // Nothing of a failed run: no price, no date, no announcement, the request
    // still first in the queue.
    void expectNothingStored() {
        EXPECT_EQ(queue.Texts(), QStringList{Caption});
        EXPECT_EQ(priceCount(), 0);
        EXPECT_TRUE(localDate().isNull());
        EXPECT_EQ(updateDatesAnnounced, 0);
        EXPECT_EQ(pricesAnnounced, 0);
    }

    // Incremented by the pricesChanged connection made in the constructor.
    int pricesAnnounced = 0;
};

TEST_F(PriceListUpdateTest, StoresThePricesOfTheAccountAndDatesTheUpdate) {
    writePrices({{1001, QStringLiteral("12.5")}, {1002, QStringLiteral("0.75")},
                 {2000000000, QStringLiteral("1234")}});
    startFolderServer();
    // A price the answer replaces and one it leaves out, which stays.
    execute(QStringLiteral("insert into CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) values (1001, 1, 99)"));
    execute(QStringLiteral("insert into CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) values (7, 1, 3.5)"));

    // Success empties the queue, and the step counter reads 3/3, one step per answered entry.
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Aktualizace ceníku...")));
    EXPECT_EQ(context.StepsText(), QStringLiteral("3/3"));
    const auto* reply = context.find(QStringLiteral("Data ze souboru."));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->kind, LogKind::Normal);

    // Four rows: the three answered prices plus code 7, which the answer leaves out. The earlier
    // 99 for code 1001 now reads 12.5, so the update replaces matching rows without clearing the
    // table.
    EXPECT_EQ(priceCount(), 4);
    EXPECT_DOUBLE_EQ(price(1001).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(price(1002).toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(price(2000000000).toDouble(), 1234.0);
    EXPECT_DOUBLE_EQ(price(7).toDouble(), 3.5);

    EXPECT_FALSE(localDate().isNull());
    // Only the local date is written; storedDate for PurchasePrices stays null.
    EXPECT_TRUE(storedDate(protocol::UpdateKind::PurchasePrices).isNull());
    EXPECT_EQ(updateDatesAnnounced, 1);
    EXPECT_EQ(pricesAnnounced, 1);
}

TEST_F(PriceListUpdateTest, AnAnswerWithoutPricesStillDatesTheUpdate) {
    writePrices({});
    startFolderServer();
    ASSERT_TRUE(runUpdate());
    // With no entries the counter reads 0/0, yet the run still succeeds, dates the update and
    // announces prices.
    EXPECT_EQ(context.StepsText(), QStringLiteral("0/0"));
    EXPECT_EQ(priceCount(), 0);
    EXPECT_FALSE(localDate().isNull());
    EXPECT_EQ(pricesAnnounced, 1);
}

// A price written with a decimal comma fails the run after earlier prices went
// into the transaction: they go back with it.
TEST_F(PriceListUpdateTest, APriceThatIsNotANumberRollsBackTheWholeRun) {
    // Entry 1001 is valid, so the count of 0 checked afterwards shows it was rolled back together
    // with the failing 1002.
    writePrices({{1001, QStringLiteral("12.5")}, {1002, QStringLiteral("12,50")}});
    startFolderServer();
    EXPECT_FALSE(runUpdate());
    expectNothingStored();
    // Exactly one message is shown, and it quotes the value that failed to parse.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].text.contains(QStringLiteral("12,50")))
        << messages.shown()[0].text.toStdString();
}

// The user reads only "Došlo k chybě!"; the server's texts are in the log.
struct RefusalCase {
    // Used as the gtest name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    // Fault specification passed to startFolderServer.
    const char* faults;
    QStringList logged; // the server's texts, in order
};

class PriceListRefusalTest : public PriceListUpdateTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PriceListRefusalTest, ShowsOnlyTheErrorAndStoresNothing) {
    writePrices({{1001, QStringLiteral("12.5")}});
    startFolderServer(QString::fromUtf8(GetParam().faults));
    EXPECT_FALSE(runUpdate());
    expectNothingStored();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Došlo k chybě!"));

    const QStringList texts = context.texts();
    // Each search starts at the previous match, so the server's texts must appear in the log in
    // the listed order.
    qsizetype from = 0;
    for (const QString& text : GetParam().logged) {
        from = texts.indexOf(text, from);
        ASSERT_GE(from, 0) << text.toStdString();
        EXPECT_EQ(context.lines[size_t(from)].kind, LogKind::Normal) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PriceListRefusalTest,
    ::testing::Values(
        RefusalCase{"refused", "refuse:7:403:Ceník není povolen.",
                    {QStringLiteral("Ceník není povolen.")}},
        RefusalCase{"message_in_place_of_the_prices", "message-for:7:503:Ceník se připravuje.",
                    {QStringLiteral("Požadavek přijat."), QStringLiteral("Ceník se připravuje.")}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(PriceListUpdateTest, DoesNothingWithoutAConnection) {
    protocol::TIMessage request(protocol::Request::PriceList, Caption);
    // Called directly, with no server started; the handler must return before setting any caption
    // or writing any log line.
    PriceListUpdate(context, makeSession(), request);
    EXPECT_TRUE(context.captions.isEmpty());
    EXPECT_TRUE(context.lines.empty());
}

} // namespace
