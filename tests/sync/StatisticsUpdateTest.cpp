// The statistics update in real queue runs against the distributor's simulator.

#include "sync/StatisticsUpdate.h"

#include "protocol/Obchod.h"
#include "protocol/RequestKinds.h"
#include "sync/UpdateFixture.h"

using namespace synchro;

namespace {

// Request caption; the failure tests compare queue.Texts() against it to show the Statistics
// request is still queued after a failed run.
const QString Caption = QStringLiteral("Akt. statistik");

// Counts statisticsChanged signals on top of the fixture's updateDatesAnnounced counter, so each
// test can check how many times each change was announced.
class StatisticsUpdateTest : public synctest::UpdateTest {
protected:
    // The connection is made in the constructor, before any test body runs, so every
    // statisticsChanged emission during runUpdate is counted.
    StatisticsUpdateTest() {
        QObject::connect(&notifications, &util::ChangeNotifications::statisticsChanged,
                         [this] { ++statisticsAnnounced; });
    }
    // The successful run expects exactly one announcement; every failure case expects none.
    int statisticsAnnounced = 0;
    // Queues one Statistics request, whose datum starts as "null", runs the queue with
    // StatisticsUpdate as its handler and returns the runner's result; sentDates gets the datum
    // left on the request afterwards.
    bool runUpdate() {
        return runRequest(protocol::Request::Statistics, Caption, &StatisticsUpdate);
    }

    // A document with one entry in each list, all for 3/2025, and a second
    // turnover month.
    protocol::TXMLStatistikyTyp sampleDocument(const QString& datum = QStringLiteral("14.03.2025 08:30:00")) {
        protocol::TXMLStatistikyTyp doc = protocol::NewStatistiky();
        doc.Set_DATUM(datum);
        doc.Set_KOD_ICZ(77);
        // Two turnover rows with equal amounts. POC_FAKT is 2 + month, so month 3 gets 5 and month
        // 4 gets 6, which lets the assertions tell the rows apart.
        for (int month : {3, 4}) {
            protocol::TXMLObrat o = doc.Obraty().Add();
            o.Set_ROK(2025);
            o.Set_MESIC(month);
            o.Set_SUMA(QStringLiteral("1000.50"));
            o.Set_SUMA_DPH(QStringLiteral("1210.61"));
            // The negative amount checks that the sign survives conversion; the first test expects
            // -5.25 for month 4.
            o.Set_SUMA_DPH_EL(QStringLiteral("-5.25"));
            o.Set_SUMA_ZAKL(QStringLiteral("800"));
            o.Set_POC_DODAVEK(3);
            o.Set_POC_FAKT(2 + month);
        }
        // Each of the four sortiment lists gets one entry for month 3. With the two turnovers that
        // makes six entries, the "6/6" the first test expects from StepsText.
        protocol::TXMLSortiment s = doc.Sortimenty().Add();
        s.Set_ROK(2025);
        s.Set_MESIC(3);
        s.Set_CELK_POL(41);
        s.Set_CELK_ZBO(17);
        protocol::TXMLSortiment_zbo z = doc.Sortimenty_zbo().Add();
        z.Set_ROK(2025);
        z.Set_MESIC(3);
        z.Set_KOD_ZBO(123456);
        z.Set_POC_KS(12);
        // Amounts are written as text with a decimal point; the failure cases spoil exactly such
        // values.
        z.Set_POCET_AJ(QStringLiteral("2.5"));
        z.Set_CENA_DPH(QStringLiteral("99.90"));
        protocol::TXMLSortiment_vyr v = doc.Sortimenty_vyr().Add();
        v.Set_ROK(2025);
        v.Set_MESIC(3);
        v.Set_KOD_VYR(88);
        v.Set_SUMA_DPH(QStringLiteral("450.00"));
        protocol::TXMLSortiment_cen c = doc.Sortimenty_cen().Add();
        c.Set_ROK(2025);
        c.Set_MESIC(3);
        // The only code written as text; the test finds the row with KOD_CEN = 'A1'.
        c.Set_KOD_CEN(QStringLiteral("A1"));
        c.Set_SUMA_DPH(QStringLiteral("321.00"));
        return doc;
    }

    // Figures stored before the run: March (to be replaced) and January (to stay).
    void storeEarlierMonths() {
        // Both rows belong to USER_REMOTE_ID 1. Month 3 overlaps the document and month 1 does
        // not, so after the update the account holds three months: 1, 3 and 4.
        execute(QStringLiteral("insert into STAT_OBRAT (USER_REMOTE_ID, ROK, MESIC, SUMA, POC_FAK) "
                               "values (1, 2025, 3, 1, 1)"));
        execute(QStringLiteral("insert into STAT_OBRAT (USER_REMOTE_ID, ROK, MESIC, SUMA, POC_FAK) "
                               "values (1, 2025, 1, 7, 9)"));
    }
};

TEST_F(StatisticsUpdateTest, StoresEveryListForTheAccountAndTheServerDate) {
    // The document file is written before the folder server starts, and earlier figures are stored
    // before the run.
    writeDocument(QStringLiteral("Statistiky"), sampleDocument().ownerDocument());
    startFolderServer();
    storeEarlierMonths();

    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Aktualizace statistik...")));
    EXPECT_EQ(context.StepsText(), QStringLiteral("6/6"));
    // sentDates is filled after the handler returns. "null" shows the request went out with the
    // queued value, since no date was stored yet.
    EXPECT_EQ(sentDates, QStringList{QStringLiteral("null")});

    // The turnover's POC_FAKT lands in POC_FAK; March is replaced, January stays.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from STAT_OBRAT where USER_REMOTE_ID = 1")).toInt(), 3);
    // 5 is the document's POC_FAKT for month 3, not the 1 stored beforehand, so the earlier March
    // row was replaced.
    EXPECT_EQ(scalar(QStringLiteral("select POC_FAK from STAT_OBRAT where ROK = 2025 and MESIC = 3")).toInt(), 5);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select SUMA from STAT_OBRAT where MESIC = 3")).toDouble(), 1000.5);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select SUMA_DPH_EL from STAT_OBRAT where MESIC = 4")).toDouble(), -5.25);
    EXPECT_EQ(scalar(QStringLiteral("select POC_FAK from STAT_OBRAT where MESIC = 4")).toInt(), 6);
    // January keeps the SUMA of 7 from storeEarlierMonths; the update did not touch it.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select SUMA from STAT_OBRAT where MESIC = 1")).toDouble(), 7.0);

    EXPECT_EQ(scalar(QStringLiteral("select CELK_POL from STAT_SORTIMENT where USER_REMOTE_ID = 1 "
                                    "and ROK = 2025 and MESIC = 3")).toInt(), 41);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select POCET_AJ from STAT_SORT_ZBO where USER_REMOTE_ID = 1 "
                                           "and KOD_ZBO = 123456")).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select SUMA_DPH from STAT_SORT_VYR where USER_REMOTE_ID = 1 "
                                           "and KOD_VYR = 88")).toDouble(), 450.0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select SUMA_DPH from STAT_SORT_CEN where USER_REMOTE_ID = 1 "
                                           "and KOD_CEN = 'A1'")).toDouble(), 321.0);

    // DATUM_REMOTE holds the document's DATUM parsed as a date with time.
    EXPECT_EQ(storedDate(protocol::UpdateKind::Statistics).toDateTime(),
              QDateTime(QDate(2025, 3, 14), QTime(8, 30)));
    // The same AKTUALIZACE row also gets a local timestamp, queried here by its numeric kind.
    EXPECT_FALSE(scalar(QStringLiteral("select DATUM_LOCAL from AKTUALIZACE where ID_UR = 1 and "
                                       "ID_CIS_AKT = 3")).isNull());
    EXPECT_EQ(updateDatesAnnounced, 1);
    EXPECT_EQ(statisticsAnnounced, 1);
}

TEST_F(StatisticsUpdateTest, ADocumentWithoutEntriesStillStoresItsDate) {
    protocol::TXMLStatistikyTyp doc = protocol::NewStatistiky();
    // A DATUM without a time part; it is expected to be stored at midnight.
    doc.Set_DATUM(QStringLiteral("02.01.2026"));
    writeDocument(QStringLiteral("Statistiky"), doc.ownerDocument());
    startFolderServer();

    ASSERT_TRUE(runUpdate());
    // With no entries the step counter stays at 0 of 0, yet the run still succeeds.
    EXPECT_EQ(context.StepsText(), QStringLiteral("0/0"));
    EXPECT_EQ(storedDate(protocol::UpdateKind::Statistics).toDateTime(),
              QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
}

// A value that does not convert fails the run: nothing of it is stored, the date
// stays, the request stays queued and the user reads the error.
TEST_F(StatisticsUpdateTest, AFailureRollsBackTheWholeUpdate) {
    // Each case names one way of spoiling a single value of the sample document.
    struct Case {
        const char* name;
        std::function<void(protocol::TXMLStatistikyTyp&)> spoil;
    };
    const std::vector<Case> cases = {
        {"decimal comma in the last list",
         [](protocol::TXMLStatistikyTyp& d) { d.Sortimenty_cen()[0].Set_SUMA_DPH(QStringLiteral("321,00")); }},
        {"text in place of an amount",
         [](protocol::TXMLStatistikyTyp& d) { d.Sortimenty_zbo()[0].Set_CENA_DPH(QStringLiteral("n/a")); }},
        {"an empty amount",
         [](protocol::TXMLStatistikyTyp& d) { d.Sortimenty_vyr()[0].Set_SUMA_DPH(QStringLiteral("")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        protocol::TXMLStatistikyTyp doc = sampleDocument();
        c.spoil(doc);
        writeDocument(QStringLiteral("Statistiky"), doc.ownerDocument());
        // The server is started in the first pass only. Later passes reuse it with the rewritten
        // data file.
        if (!server)
            startFolderServer();
        // Cleared so that the size check counts only this case's error message.
        messages.clear();

        EXPECT_FALSE(runUpdate());
        EXPECT_EQ(queue.Texts(), QStringList{Caption});
        ASSERT_EQ(messages.shown().size(), 1u);
        // Turnovers come first in the document and convert without error, yet none is stored, so
        // the valid earlier lists are discarded along with the bad one.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from STAT_OBRAT")).toInt(), 0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from STAT_SORTIMENT")).toInt(), 0);
        EXPECT_TRUE(storedDate(protocol::UpdateKind::Statistics).isNull());
        EXPECT_EQ(updateDatesAnnounced, 0);
        EXPECT_EQ(statisticsAnnounced, 0);
        // The failed request stays queued. Without clearing it, the next pass would see two
        // captions in queue.Texts().
        queue.Clear();
    }
}

TEST_F(StatisticsUpdateTest, ARefusalEndsTheRunWithTheServersText) {
    // The fault makes the simulator answer the request with a refusal carrying the given text.
    startFolderServer(QStringLiteral("refuse:20:403:Statistiky nejsou povoleny."));
    EXPECT_FALSE(runUpdate());
    EXPECT_EQ(queue.Texts(), QStringList{Caption});
    ASSERT_EQ(messages.shown().size(), 1u);
    // The shown text is a fixed prefix, a carriage return, then the server's text unchanged.
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Došlo k chybě!\rStatistiky nejsou povoleny."));
    const auto* refused = context.find(QStringLiteral("Statistiky nejsou povoleny."));
    ASSERT_NE(refused, nullptr);
    // A refusal is logged as Refused; a Message in place of data is logged as Error.
    EXPECT_EQ(refused->kind, LogKind::Refused);
}

// With the simulator's own data: the second update sends the date the first one
// stored, quoted, and the server accepts it.
TEST_F(StatisticsUpdateTest, TheNextUpdateAsksFromTheStoredDate) {
    // Demo data from the simulator instead of folder documents.
    startServer();
    ASSERT_TRUE(runUpdate());
    const int months = scalar(QStringLiteral("select count(*) from STAT_OBRAT where USER_REMOTE_ID = 1")).toInt();
    EXPECT_GT(months, 0);
    const QDateTime stored = storedDate(protocol::UpdateKind::Statistics).toDateTime();
    ASSERT_TRUE(stored.isValid());

    ASSERT_TRUE(runUpdate());
    ASSERT_EQ(sentDates.size(), 2);
    EXPECT_EQ(sentDates[0], QStringLiteral("null"));
    // The second request carries the stored date as quotedDate formats it: quoted, with the time
    // dropped at midnight.
    EXPECT_EQ(sentDates[1], quotedDate(stored));
    // The month count does not change, so rows sent again replace the stored ones instead of being
    // added.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from STAT_OBRAT where USER_REMOTE_ID = 1")).toInt(), months);
}

} // namespace

namespace {

// A Message in place of the data leaves nothing to store: the run fails with the
// server's text and the request stays queued.
TEST_F(StatisticsUpdateTest, AMessageInPlaceOfTheDataFailsTheRun) {
    // The fault makes the simulator send a Message where the statistics document should be.
    startFolderServer(QStringLiteral("message-for:20:503:Statistiky se připravují."));
    EXPECT_FALSE(runUpdate());
    EXPECT_EQ(queue.Texts(), QStringList{Caption});
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Došlo k chybě!\rStatistiky se připravují."));
    // Nothing was stored, so the date stays empty as well.
    EXPECT_TRUE(storedDate(protocol::UpdateKind::Statistics).isNull());
    const auto* line = context.find(QStringLiteral("Statistiky se připravují."));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, LogKind::Error);
}

// No server is started, so the session built by makeSession has nothing to connect to.
TEST_F(StatisticsUpdateTest, DoesNothingWithoutAConnection) {
    protocol::TIMessage request(protocol::Request::Statistics, Caption);
    // The handler is called directly, not through runRequest. That leaves no datum parameter on
    // the request, and datumOf returns an empty string.
    StatisticsUpdate(context, makeSession(), request);
    EXPECT_TRUE(context.captions.isEmpty());
    EXPECT_TRUE(context.lines.empty());
    // The empty datum shows the handler set no parameter when it could not connect.
    EXPECT_EQ(datumOf(request), QString());
}

} // namespace
