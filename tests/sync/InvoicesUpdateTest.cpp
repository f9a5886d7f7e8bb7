// The invoices update in real queue runs against the distributor's simulator.

#include "sync/InvoicesUpdate.h"

#include "protocol/Obchod.h"
#include "protocol/RequestKinds.h"
#include "sync/UpdateFixture.h"

using namespace synchro;

namespace {

const QString Caption = QStringLiteral("Akt. faktur");

class InvoicesUpdateTest : public synctest::UpdateTest {
protected:
    // invoicesChanged is counted so tests can require one announcement on success and none on
    // failure.
    InvoicesUpdateTest() {
        QObject::connect(&notifications, &util::ChangeNotifications::invoicesChanged,
                         [this] { ++invoicesAnnounced; });
    }
    int invoicesAnnounced = 0;
    bool runUpdate() { return runRequest(protocol::Request::Invoices, Caption, &InvoicesUpdate); }

    // DATUM_SPL uses a day, month and hour without leading zeros, and the test expects 15 March
    // 09:05; DATUM_ZAPL is left empty for an unpaid invoice.
    static protocol::TXMLIFaktura addInvoice(protocol::TXMLFakturyTyp& doc, qint32 id,
                                             const QString& paid) {
        protocol::TXMLIFaktura f = doc.IFaktura().Add();
        f.Set_ID_FAKTURA(id);
        f.Set_DOKLAD(QStringLiteral("FV-%1").arg(id));
        f.Set_DATUM_F(QStringLiteral("01.03.2025"));
        f.Set_DATUM_SPL(QStringLiteral("15.3.2025 9:05:00"));
        f.Set_DATUM_ZAPL(paid);
        f.Set_SUMA_DPH(QStringLiteral("1210.50"));
        f.Set_SUMA_UHR(QStringLiteral("0.00"));
        f.Set_DOBROPIS(0);
        return f;
    }

    // Invoices 1 (unpaid), 2 (paid, a credit note), 3 (listed in both lists) and
    // the deletion of invoice 9, stored before.
    protocol::TXMLFakturyTyp sampleDocument() {
        // The document's DATUM is what the update stores as its date.
        protocol::TXMLFakturyTyp doc = protocol::NewFaktury();
        doc.Set_DATUM(QStringLiteral("20.03.2025 17:45:10"));
        addInvoice(doc, 1, QString());
        protocol::TXMLIFaktura paid = addInvoice(doc, 2, QStringLiteral("18.03.2025 10:00:00"));
        paid.Set_DOBROPIS(1);
        paid.Set_SUMA_DPH(QStringLiteral("-300.25"));
        paid.Set_SUMA_UHR(QStringLiteral("-300.25"));
        addInvoice(doc, 3, QString());
        // Invoice 3 appears both as an entry and as a deletion.
        doc.DFaktura().Add().Set_ID_FAKTURA(3);
        doc.DFaktura().Add().Set_ID_FAKTURA(9);
        return doc;
    }

    // Each stored invoice belongs to account 1 and has the document number OLD.
    void storeInvoice(int id) {
        execute(QStringLiteral("insert into FAKTURA (ID_FAKTURA, DOKLAD, DATUM_F, DATUM_SPL, SUMA_DPH, "
                               "SUMA_UHR, USER_REMOTE_ID) values (%1, 'OLD', '1.1.2024', '1.2.2024', "
                               "10, 0, 1)").arg(id));
    }

    int invoiceCount() { return scalar(QStringLiteral("select count(*) from FAKTURA")).toInt(); }
};

TEST_F(InvoicesUpdateTest, StoresInvoicesAppliesDeletionsAndStoresTheDate) {
    writeDocument(QStringLiteral("Faktury"), sampleDocument().ownerDocument());
    startFolderServer();
    // Invoice 9 is stored so that its deletion can be seen.
    storeInvoice(9);

    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Aktualizace faktur...")));
    // 5 steps are 3 invoices plus 2 deletions.
    EXPECT_EQ(context.StepsText(), QStringLiteral("5/5"));
    // The first request sends "null" because no date is stored yet.
    EXPECT_EQ(sentDates, QStringList{QStringLiteral("null")});

    // Deletions run after the insertions: invoice 3 ends deleted, as does 9.
    EXPECT_EQ(invoiceCount(), 2);
    // An empty DATUM_ZAPL is stored as null.
    EXPECT_TRUE(scalar(QStringLiteral("select DATUM_ZAPL from FAKTURA where ID_FAKTURA = 1")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("select DATUM_ZAPL from FAKTURA where ID_FAKTURA = 2")).toDateTime(),
              QDateTime(QDate(2025, 3, 18), QTime(10, 0)));
    EXPECT_EQ(scalar(QStringLiteral("select DATUM_SPL from FAKTURA where ID_FAKTURA = 1")).toDateTime(),
              QDateTime(QDate(2025, 3, 15), QTime(9, 5)));
    // A date without a time is stored as midnight.
    EXPECT_EQ(scalar(QStringLiteral("select DATUM_F from FAKTURA where ID_FAKTURA = 1")).toDateTime(),
              QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    EXPECT_EQ(scalar(QStringLiteral("select DOBROPIS from FAKTURA where ID_FAKTURA = 2")).toInt(), 1);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select SUMA_DPH from FAKTURA where ID_FAKTURA = 2")).toDouble(),
                     -300.25);
    EXPECT_EQ(scalar(QStringLiteral("select DOKLAD from FAKTURA where ID_FAKTURA = 1")).toString().trimmed(),
              QStringLiteral("FV-1"));
    // Invoice 2 is stored under account 1.
    EXPECT_EQ(scalar(QStringLiteral("select USER_REMOTE_ID from FAKTURA where ID_FAKTURA = 2")).toInt(), 1);

    EXPECT_EQ(storedDate(protocol::UpdateKind::Invoices).toDateTime(),
              QDateTime(QDate(2025, 3, 20), QTime(17, 45, 10)));
    EXPECT_EQ(updateDatesAnnounced, 1);
    EXPECT_EQ(invoicesAnnounced, 1);
}

TEST_F(InvoicesUpdateTest, ADocumentWithoutEntriesStillStoresItsDate) {
    protocol::TXMLFakturyTyp doc = protocol::NewFaktury();
    doc.Set_DATUM(QStringLiteral("05.02.2026 06:00:00"));
    writeDocument(QStringLiteral("Faktury"), doc.ownerDocument());
    startFolderServer();
    storeInvoice(4);

    ASSERT_TRUE(runUpdate());
    // With no deletions the stored invoice 4 stays, and the date is still stored.
    EXPECT_EQ(invoiceCount(), 1);
    EXPECT_EQ(storedDate(protocol::UpdateKind::Invoices).toDateTime(),
              QDateTime(QDate(2026, 2, 5), QTime(6, 0)));
}

TEST_F(InvoicesUpdateTest, ADocumentNumberOutsideTheCharacterSetIsFittedAndLogged) {
    protocol::TXMLFakturyTyp doc = protocol::NewFaktury();
    doc.Set_DATUM(QStringLiteral("05.02.2026"));
    addInvoice(doc, 7, QString()).Set_DOKLAD(QStringLiteral("FV-Ø7"));
    writeDocument(QStringLiteral("Faktury"), doc.ownerDocument());
    startFolderServer();

    ASSERT_TRUE(runUpdate());
    // FV-Ø7 is stored as FV-O7, and a log line must name both the field DOKLAD and the original
    // value.
    EXPECT_EQ(scalar(QStringLiteral("select DOKLAD from FAKTURA where ID_FAKTURA = 7")).toString().trimmed(),
              QStringLiteral("FV-O7"));
    bool logged = false;
    for (const QString& line : context.texts())
        logged = logged || (line.contains(QStringLiteral("DOKLAD")) && line.contains(QStringLiteral("FV-Ø7")));
    EXPECT_TRUE(logged) << context.texts().join(QLatin1Char('\n')).toStdString();
}

// A value that does not convert, late in the document, fails the run: none of
// the invoices before it nor any deletion nor the date remain, and the request
// stays queued.
TEST_F(InvoicesUpdateTest, AFailureRollsBackTheWholeUpdate) {
    struct Case {
        const char* name;
        std::function<void(protocol::TXMLIFaktura&)> spoil;
    };
    const std::vector<Case> cases = {
        {"decimal comma", [](protocol::TXMLIFaktura& f) { f.Set_SUMA_UHR(QStringLiteral("12,50")); }},
        {"no date of issue", [](protocol::TXMLIFaktura& f) { f.Set_DATUM_F(QString()); }},
        {"a paid date that is no date", [](protocol::TXMLIFaktura& f) { f.Set_DATUM_ZAPL(QStringLiteral("včera")); }},
    };
    storeInvoice(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        protocol::TXMLFakturyTyp doc = sampleDocument();
        // IFaktura()[2] is invoice 3, the last entry, so invoices 1 and 2 come before the spoiled
        // value.
        protocol::TXMLIFaktura last = doc.IFaktura()[2];
        c.spoil(last);
        writeDocument(QStringLiteral("Faktury"), doc.ownerDocument());
        // The server is started once, and each pass rewrites the document.
        if (!server)
            startFolderServer();
        messages.clear();

        EXPECT_FALSE(runUpdate());
        EXPECT_EQ(queue.Texts(), QStringList{Caption});
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(invoiceCount(), 1); // only invoice 9, stored before
        // No date is stored, so the next request would still ask from the beginning.
        EXPECT_TRUE(storedDate(protocol::UpdateKind::Invoices).isNull());
        EXPECT_EQ(updateDatesAnnounced, 0);
        EXPECT_EQ(invoicesAnnounced, 0);
        queue.Clear();
    }
}

TEST_F(InvoicesUpdateTest, ARefusalEndsTheRunWithTheServersText) {
    // A refusal fault is started instead of a document.
    startFolderServer(QStringLiteral("refuse:30:403:Faktury nejsou k dispozici."));
    EXPECT_FALSE(runUpdate());
    EXPECT_EQ(queue.Texts(), QStringList{Caption});
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Došlo k chybě!\rFaktury nejsou k dispozici."));
    // The log line holding the server's text must be of the Refused kind.
    const auto* refused = context.find(QStringLiteral("Faktury nejsou k dispozici."));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->kind, LogKind::Refused);
}

// With the simulator's own data: all live invoices first, then the second update
// asks from the stored date, quoted.
TEST_F(InvoicesUpdateTest, TheNextUpdateAsksFromTheStoredDate) {
    startServer();
    ASSERT_TRUE(runUpdate());
    EXPECT_GT(invoiceCount(), 0);
    // The stored date must be valid before it can be compared with what the second request sends.
    const QDateTime stored = storedDate(protocol::UpdateKind::Invoices).toDateTime();
    ASSERT_TRUE(stored.isValid());

    ASSERT_TRUE(runUpdate());
    ASSERT_EQ(sentDates.size(), 2);
    EXPECT_EQ(sentDates[0], QStringLiteral("null"));
    // The second request sends the stored date in the form quotedDate gives it.
    EXPECT_EQ(sentDates[1], quotedDate(stored));
}

} // namespace
