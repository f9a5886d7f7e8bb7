// The catalog update in real queue runs against the distributor's simulator: its
// demo catalog in full, then changes from documents written into a folder.

#include "sync/CatalogUpdate.h"

#include "protocol/Aktualizace.h"
#include "protocol/RequestKinds.h"
#include "sync/StatisticsUpdate.h"
#include "sync/UpdateFixture.h"
#include "util/ProgramValues.h"

using namespace synchro;

namespace {

const QString Caption = QStringLiteral("Akt. sortimentu");

class CatalogUpdateTest : public synctest::UpdateTest {
protected:
    CatalogUpdateTest() {
        QObject::connect(&notifications, &util::ChangeNotifications::catalogChanged,
                         [this] { ++catalogAnnounced; });
    }

    // Runs the catalog request; sent gets its "datum" and "datum_kat" as sent.
    bool runUpdate() {
        return runRequest(protocol::Request::Catalog, Caption,
                          [this](HandlerContext& c, ServerSession& s, protocol::TIMessage& request) {
                              CatalogUpdate(c, s, request);
                              sent.push_back({param(request, "datum"), param(request, "datum_kat")});
                          });
    }

    static QString param(protocol::TIMessage& request, const char* name) {
        const protocol::TXMLParamList params = request.Message().Param();
        for (int i = 0; i < params.Count(); ++i)
            if (params[i].NAME() == QLatin1String(name))
                return params[i].VALUE();
        return QStringLiteral("(none)");
    }

    int count(const QString& sql) { return scalar(sql).toInt(); }

    // A goods card with every element the procedure needs.
    static protocol::TXMLIKarta addCard(protocol::TXMLAktualizace& doc, qint32 kod, const QString& cena) {
        protocol::TXMLIKarta card = doc.Zbozi().Karty().IKarta().Add();
        card.Set_KOD_ZBO(kod);
        card.Set_NAZEV(QStringLiteral("Zboží %1").arg(kod));
        card.Set_VOLNO(9);
        card.Set_CENA(cena);
        card.Set_AKTIV(1);
        card.Set_KOD_VYR(1);
        card.Set_KOD_CEN(QStringLiteral("A01"));
        card.Set_KOD_DRU(1);
        card.Set_KOD_CSK(QStringLiteral("CS"));
        card.Set_DPH(21);
        card.Set_VOLNE(1);
        card.Set_BALENI1(10);
        card.Set_KOD_OBJTYP(QStringLiteral("01"));
        card.Set_KOD_PRI(QStringLiteral("P%1").arg(kod));
        card.Set_NAZEV_DOPL(QStringLiteral("bal. 10 ks"));
        card.Set_KOD_ZBO_POKR(0);
        card.Set_IS_FOTO(0);
        return card;
    }

    struct Sent {
        QString datum, datumKat;
    };
    std::vector<Sent> sent;
    int catalogAnnounced = 0;
};

// The demo catalog in full on the first run; the next run asks from the date the
// first one stored, for both kinds, and writes nothing, so no goods stay marked.
TEST_F(CatalogUpdateTest, AFullCatalogThenTheNextRunAsksFromTheStoredDates) {
    startServer();
    execute(QStringLiteral("insert into USER_REMOTE (ID, LOGIN) values (2, 'druhy')"));

    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Aktualizace sortimentu...")));
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join('\n').toStdString();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].datum, QStringLiteral("null"));
    EXPECT_EQ(sent[0].datumKat, QStringLiteral("null"));

    const int goods = count(QStringLiteral("select count(*) from ZBOZI"));
    EXPECT_GT(goods, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI where ZMENENO = 1")), goods);
    EXPECT_GT(count(QStringLiteral("select count(*) from VYROBCE")), 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from E_ZBOZI_KATEGORIE")), 0);
    // Every goods row with stock was listed in the snapshot.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI where VOLNO > 0 and ZMENENO_VOLNO <> 1")), 0);
    EXPECT_EQ(context.Steps().progress, context.Steps().maximum);
    EXPECT_GT(context.Steps().maximum, goods);

    // Both kinds of both accounts carry the server's date.
    const QDateTime stored = storedDate(protocol::UpdateKind::Catalog).toDateTime();
    ASSERT_TRUE(stored.isValid());
    EXPECT_EQ(count(QStringLiteral("select count(*) from AKTUALIZACE where ID_CIS_AKT in (1, 7) "
                                   "and DATUM_REMOTE = (select DATUM_REMOTE from AKTUALIZACE "
                                   "where ID_UR = 1 and ID_CIS_AKT = 1) and DATUM_LOCAL is not null")),
              4);
    EXPECT_EQ(catalogAnnounced, 1);
    EXPECT_EQ(updateDatesAnnounced, 1);

    ASSERT_TRUE(runUpdate());
    ASSERT_EQ(sent.size(), 2u);
    const QString quoted = QLatin1Char('\'') + util::AppFormatSettings().formatDateTime(stored) + QLatin1Char('\'');
    EXPECT_EQ(sent[1].datum, quoted);
    EXPECT_EQ(sent[1].datumKat, quoted);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI")), goods);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI where ZMENENO = 1")), 0);
    EXPECT_EQ(catalogAnnounced, 2);
}

// Changes on top of a catalog: inserts, changes and deletions of every kind, in
// the order that decides what a document both inserts and deletes.
TEST_F(CatalogUpdateTest, AnIncrementalDocumentAppliesChangesDeletionsAndTheStockSnapshot) {
    // What an earlier update left: goods 1 to 3 with stock, marked as changed then.
    for (int kod : {1, 2, 3})
        execute(QStringLiteral("insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_CEN, KOD_CSK, VOLNO, "
                               "ZMENENO, ZMENENO_VOLNO, KOD_DPH_ACTUAL) values (%1, 'staré', 1, 'A01', 'CS', 4, 1, 1, 21)")
                    .arg(kod));
    execute(QStringLiteral("insert into E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM) values ('7', 1, 5)"));
    execute(QStringLiteral("insert into E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM) values ('8', 2, 5)"));

    protocol::TXMLAktualizace doc = protocol::NewAktualizace();
    doc.Set_Datum(QStringLiteral("15.12.2026 10:20:30"));
    static const char raw[] = "\x89PNG\r\n\x1a\n\0\x01\x02 obrázek";
    const QByteArray picture(raw, sizeof raw - 1);
    addCard(doc, 1, QStringLiteral("12.50")).Set_NAZEV(QStringLiteral("Nové jméno"));
    protocol::TXMLIKarta withPicture = addCard(doc, 10, QStringLiteral("3"));
    withPicture.Set_IS_FOTO(1);
    // MIME Base64: broken into lines.
    QByteArray base64 = picture.toBase64();
    base64.insert(8, "\r\n");
    withPicture.Set_FOTO(QString::fromLatin1(base64));
    addCard(doc, 11, QStringLiteral("-1.25")).Set_FOTO(QString::fromLatin1(picture.toBase64()));
    addCard(doc, 12, QStringLiteral("1"));
    doc.Zbozi().Karty().DKarta().Add().Set_KOD_ZBO(12); // inserted and deleted: gone
    doc.Zbozi().Karty().DKarta().Add().Set_KOD_ZBO(3);
    protocol::TXMLIVyrobce maker = doc.Vyrobci().IVyrobce().Add();
    maker.Set_KOD_VYR(40);
    maker.Set_NAZEV(QStringLiteral("Výrobce"));
    maker.Set_AKTIVA(1);
    doc.Vyrobci().DVyrobce().Add().Set_KOD_VYR(40);
    protocol::TXMLICis_objtyp type = doc.Ciselniky().Cis_objtyp().ICis_objtyp().Add();
    type.Set_KOD_OBJTYP(QStringLiteral("01"));
    type.Set_TYP_OBJ(QStringLiteral("Na objednávku"));
    protocol::TXMLIE_KAT_STROM node = doc.Ciselniky().E_KAT_STROM().IE_KAT_STROM().Add();
    node.Set_ID(5);
    node.Set_ID_PARENT(0);
    node.Set_ID_KATEGORIE(2);
    protocol::TXMLINahrada substitute = doc.Zbozi().Nahrady().INahrada().Add();
    substitute.Set_ID(70);
    substitute.Set_KOD_ZBO(1);
    substitute.Set_KOD_ZBO_NAHR(10);
    substitute.Set_POZN_NAHR(QStringLiteral("levnější"));
    // Placement 7 is deleted and inserted again: it stays, on its new node.
    protocol::TXMLIKategorie placed = doc.Zbozi().Kategorie().IKategorie().Add();
    placed.Set_ID(QStringLiteral("7"));
    placed.Set_KOD_ZBO(10);
    placed.Set_ID_KAT_STROM(5);
    doc.Zbozi().Kategorie().DKategorie().Add().Set_ID(QStringLiteral("7"));
    doc.Zbozi().Kategorie().DKategorie().Add().Set_ID(QStringLiteral("8"));
    // Goods 2 has no card here; goods 10 is listed twice, the last entry counts.
    for (auto [kod, volno] : {std::pair{1, 5}, std::pair{10, 6}, std::pair{2, 7}, std::pair{10, 3},
                              std::pair{999, 8}}) {
        protocol::TXMLStavZbozi entry = doc.Zbozi().Stavy().Add();
        entry.Set_KOD_ZBO(kod);
        entry.Set_VOLNO(volno);
    }
    writeDocument(QStringLiteral("Aktualizace"), doc.ownerDocument());
    startFolderServer();

    ASSERT_TRUE(runUpdate());
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join('\n').toStdString();
    // 4 cards, 2 deleted cards, 2 makers, 1 type, 1 node, 1 substitute, 3 placements, 5 stock
    EXPECT_EQ(context.StepsText(), QStringLiteral("19/19"));

    struct Row {
        const char* what;
        QString sql;
        QVariant expected;
    };
    const std::vector<Row> rows = {
        {"goods left", QStringLiteral("select cast(list(KOD_ZBO) as varchar(200)) from (select KOD_ZBO from ZBOZI order by 1)"),
         QStringLiteral("1,2,10,11")},
        {"changed card", QStringLiteral("select NAZEV from ZBOZI where KOD_ZBO = 1"), QStringLiteral("Nové jméno")},
        {"price", QStringLiteral("select CENA from ZBOZI where KOD_ZBO = 11"), -1.25},
        {"written rows marked",
         QStringLiteral("select cast(list(KOD_ZBO) as varchar(200)) from (select KOD_ZBO from ZBOZI where ZMENENO = 1 order by 1)"),
         QStringLiteral("1,10,11")},
        {"stock listed", QStringLiteral("select cast(list(KOD_ZBO || ':' || VOLNO) as varchar(200)) from (select KOD_ZBO, VOLNO from ZBOZI "
                                        "where ZMENENO_VOLNO = 1 order by 1)"),
         QStringLiteral("1:5,2:7,10:3")},
        {"stock not listed", QStringLiteral("select VOLNO from ZBOZI where KOD_ZBO = 11"), 0},
        {"picture only with IS_FOTO 1",
         QStringLiteral("select cast(list(KOD_ZBO) as varchar(200)) from (select KOD_ZBO from ZBOZI where FOTO is not null order by 1)"),
         QStringLiteral("10")},
        {"maker inserted and deleted", QStringLiteral("select count(*) from VYROBCE where KOD_VYR = 40"), 0},
        {"order type", QStringLiteral("select TYPOBJ from CIS_OBJTYP where KOD_OBJTYP = '01'"),
         QStringLiteral("Na objednávku")},
        {"tree node", QStringLiteral("select ID_KATEGORIE from E_KAT_STROM where ID = 5"), 2},
        {"substitute", QStringLiteral("select POZNAMKA from ZBOZI_NAHR where ID = 70"), QStringLiteral("levnější")},
        {"placements", QStringLiteral("select cast(list(ID || ':' || ID_ZBOZI) as varchar(200)) from E_ZBOZI_KATEGORIE"),
         QStringLiteral("7:10")},
        {"dates of both kinds",
         QStringLiteral("select count(*) from AKTUALIZACE where ID_CIS_AKT in (1, 7) and "
                        "DATUM_REMOTE = '15.12.2026 10:20:30'"),
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QVariant value = scalar(row.sql);
        if (row.expected.typeId() == QMetaType::QString)
            EXPECT_EQ(value.toString(), row.expected.toString());
        else
            EXPECT_DOUBLE_EQ(value.toDouble(), row.expected.toDouble());
    }
    EXPECT_EQ(scalar(QStringLiteral("select FOTO from ZBOZI where KOD_ZBO = 10")).toByteArray(), picture);
    EXPECT_EQ(catalogAnnounced, 1);
}

// A price with a decimal comma fails the update: nothing of it stays, the dialog
// names the procedure and the card, and the run goes on with the next request,
// while the failed one leaves the queue.
TEST_F(CatalogUpdateTest, AFailingCardRollsBackTheDocumentAndTheRunGoesOn) {
    execute(QStringLiteral("insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_CEN, KOD_CSK, VOLNO, "
                           "ZMENENO, ZMENENO_VOLNO, KOD_DPH_ACTUAL) values (1, 'staré', 1, 'A01', 'CS', 4, 1, 1, 21)"));
    protocol::TXMLAktualizace doc = protocol::NewAktualizace();
    doc.Set_Datum(QStringLiteral("15.12.2026 10:20:30"));
    addCard(doc, 1, QStringLiteral("2.00")).Set_NAZEV(QStringLiteral("nové"));
    addCard(doc, 4711, QStringLiteral("12,50"));
    writeDocument(QStringLiteral("Aktualizace"), doc.ownerDocument());
    protocol::TXMLStatistikyTyp statistics = protocol::NewStatistiky();
    statistics.Set_DATUM(QStringLiteral("14.03.2025"));
    protocol::TXMLSortiment month = statistics.Sortimenty().Add();
    month.Set_ROK(2025);
    month.Set_MESIC(3);
    month.Set_CELK_POL(1);
    month.Set_CELK_ZBO(1);
    writeDocument(QStringLiteral("Statistiky"), statistics.ownerDocument());
    startFolderServer();

    auto catalog = std::make_unique<protocol::TIMessage>(protocol::Request::Catalog, Caption);
    queue.Add(std::move(catalog));
    queue.Add(std::make_unique<protocol::TIMessage>(protocol::Request::Statistics, QStringLiteral("Akt. statistik")));
    QueueRunner runner(context, makeSession(), queue);
    runner.SetHandler(protocol::Request::Catalog, &CatalogUpdate);
    runner.SetHandler(protocol::Request::Statistics, &StatisticsUpdate);

    EXPECT_TRUE(runner.Run());
    EXPECT_EQ(queue.Count(), 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Error);
    const QString text = messages.shown()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("12,50"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\rZBOZI_IU(ID:4711)"))) << text.toStdString();

    EXPECT_EQ(scalar(QStringLiteral("select NAZEV from ZBOZI where KOD_ZBO = 1")).toString(), QStringLiteral("staré"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI")), 1);
    EXPECT_TRUE(storedDate(protocol::UpdateKind::Catalog).isNull());
    EXPECT_TRUE(storedDate(protocol::UpdateKind::Categories).isNull());
    EXPECT_EQ(catalogAnnounced, 0);
    // The next request ran and stored its data.
    EXPECT_EQ(count(QStringLiteral("select count(*) from STAT_SORTIMENT where USER_REMOTE_ID = 1")), 1);
}

// A server date the database cannot take fails the last step: the dialog
// names that step and the date, not the procedure of the last entry written.
TEST_F(CatalogUpdateTest, ABadDateIsBlamedOnItsOwnStep) {
    protocol::TXMLAktualizace doc = protocol::NewAktualizace();
    doc.Set_Datum(QStringLiteral("32.13.2026 10:20:30"));
    addCard(doc, 5, QStringLiteral("2.00"));
    protocol::TXMLIKategorie placement = doc.Zbozi().Kategorie().IKategorie().Add();
    placement.Set_ID(QStringLiteral("P5"));
    placement.Set_KOD_ZBO(5);
    placement.Set_ID_KAT_STROM(1);
    writeDocument(QStringLiteral("Aktualizace"), doc.ownerDocument());
    startFolderServer();

    EXPECT_TRUE(runUpdate());
    ASSERT_EQ(messages.shown().size(), 1u);
    const QString text = messages.shown()[0].text;
    EXPECT_TRUE(text.endsWith(QStringLiteral("\rUložení data aktualizace (Datum: \"32.13.2026 10:20:30\")")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("E_ZBOZI_KATEGORIE_IU"))) << text.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI")), 0);
    EXPECT_TRUE(storedDate(protocol::UpdateKind::Catalog).isNull());
}

// Long lists of placements and stock, whose writes go in blocks of rows: every
// entry is stored; an entry that fails in the middle of a block fails the whole
// document, and the dialog still names that entry.
constexpr int LongListGoods = 250;
const QString TooLongKey(41, QLatin1Char('x')); // a placement key holds 40 characters

// Goods 1 to 250, each placed once ("P<kod>"), every fifth without stock; the
// placement of failingGoods (if any) gets a key that does not fit.
class CatalogLongListsTest : public CatalogUpdateTest {
protected:
    void writeLongLists(int failingGoods) {
        protocol::TXMLAktualizace doc = protocol::NewAktualizace();
        doc.Set_Datum(QStringLiteral("15.12.2026 10:20:30"));
        for (int kod = 1; kod <= LongListGoods; ++kod) {
            addCard(doc, kod, QStringLiteral("1.5"));
            protocol::TXMLIKategorie placement = doc.Zbozi().Kategorie().IKategorie().Add();
            placement.Set_ID(kod == failingGoods ? TooLongKey : QStringLiteral("P%1").arg(kod));
            placement.Set_KOD_ZBO(kod);
            placement.Set_ID_KAT_STROM(kod % 7);
            if (kod % 5 != 0) {
                protocol::TXMLStavZbozi stock = doc.Zbozi().Stavy().Add();
                stock.Set_KOD_ZBO(kod);
                stock.Set_VOLNO(1000 + kod);
            }
        }
        writeDocument(QStringLiteral("Aktualizace"), doc.ownerDocument());
        startFolderServer();
    }
};

TEST_F(CatalogLongListsTest, EveryEntryOfLongListsIsStored) {
    writeLongLists(-1);
    EXPECT_TRUE(runUpdate());
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from E_ZBOZI_KATEGORIE")), LongListGoods);
    EXPECT_EQ(count(QStringLiteral("select count(*) from E_ZBOZI_KATEGORIE "
                                   "where ID = 'P' || ID_ZBOZI and ID_KAT_STROM = mod(ID_ZBOZI, 7)")),
              LongListGoods);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI where ZMENENO_VOLNO = 1 "
                                   "and VOLNO = 1000 + KOD_ZBO and mod(KOD_ZBO, 5) <> 0")),
              LongListGoods - LongListGoods / 5);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI where ZMENENO_VOLNO = 0 and VOLNO = 0")),
              LongListGoods / 5);
}

TEST_F(CatalogLongListsTest, AnEntryFailingInsideABlockIsNamed) {
    writeLongLists(180);
    EXPECT_TRUE(runUpdate());
    ASSERT_EQ(messages.shown().size(), 1u);
    const QString text = messages.shown()[0].text;
    EXPECT_TRUE(text.endsWith(QStringLiteral("\rE_ZBOZI_KATEGORIE_IU(ID:") + TooLongKey + QLatin1Char(')')))
        << text.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from E_ZBOZI_KATEGORIE")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI")), 0);
    EXPECT_TRUE(storedDate(protocol::UpdateKind::Catalog).isNull());
}

// A card that the engine refuses comes before a later card whose price does not
// convert: the dialog names the first one, whichever of the two is met first.
TEST_F(CatalogLongListsTest, TheFirstFailingCardIsNamed) {
    protocol::TXMLAktualizace doc = protocol::NewAktualizace();
    doc.Set_Datum(QStringLiteral("15.12.2026 10:20:30"));
    for (int kod = 1; kod <= 120; ++kod) {
        protocol::TXMLIKarta card = addCard(doc, kod, kod == 70 ? QStringLiteral("1,5") : QStringLiteral("1.5"));
        if (kod == 30)
            card.Set_NAZEV(QString(60, QLatin1Char('n'))); // the name holds 54 characters
    }
    writeDocument(QStringLiteral("Aktualizace"), doc.ownerDocument());
    startFolderServer();
    EXPECT_TRUE(runUpdate());
    ASSERT_EQ(messages.shown().size(), 1u);
    const QString text = messages.shown()[0].text;
    EXPECT_TRUE(text.endsWith(QStringLiteral("\rZBOZI_IU(ID:30)"))) << text.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI")), 0);
}

// A refusal comes before any procedure of the run: the dialog shows the server's
// answer alone, and the request still leaves the queue.
TEST_F(CatalogUpdateTest, ARefusalIsReportedWithoutAProcedure) {
    startFolderServer(QStringLiteral("refuse:10:403:Sortiment není k dispozici."));
    EXPECT_TRUE(runUpdate());
    EXPECT_EQ(queue.Count(), 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Došlo k chybě!\rSortiment není k dispozici."));
    EXPECT_TRUE(storedDate(protocol::UpdateKind::Catalog).isNull());
}

} // namespace
