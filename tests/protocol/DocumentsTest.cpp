/*
 * Tests the protocol's XML bindings. Each Bind function checks the root name and wraps a parsed
 * document in typed accessors that find child elements and attributes by name. Integers are
 * range-checked when read, while prices, dates and codes stay text for ToDecimal and ToDateTime.
 * Absent sections read as empty lists, bad values throw ConversionError when read, and documents
 * built with the New functions, Add and Set_ read back the same. Parsing honours the declared
 * encoding, and writing always produces UTF-8 without a declaration.
 */
#include "protocol/Aktualizace.h"
#include "protocol/Message.h"
#include "protocol/Objednavka.h"
#include "protocol/ProtocolError.h"
#include "protocol/RemoteSql.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

using namespace protocol;

namespace {

// Shorthand for ParseXmlDocument, so each test can pass its XML inline.
XmlDocumentPtr Xml(const char* text) {
    return ParseXmlDocument(text);
}

TEST(DocumentsTest, AktualizaceReadsEveryCatalogSection) {
    // Children deliberately out of their declared order: fields are found by name.
    const TXMLAktualizace akt = BindAktualizace(Xml(R"(<Aktualizace Datum="01.02.2024 10:00:00">
  <Zbozi>
    <Stavy><StavZbozi KOD_ZBO="1001"><VOLNO>25</VOLNO></StavZbozi></Stavy>
    <Karty>
      <IKarta KOD_ZBO="1001">
        <IS_FOTO>1</IS_FOTO><FOTO>AAEC</FOTO><NAZEV>Zubní výplň</NAZEV><VOLNO>25</VOLNO>
        <CENA>-12.50</CENA><AKTIV>1</AKTIV><KOD_VYR>11</KOD_VYR><KOD_CEN>A1</KOD_CEN>
        <KOD_DRU>5</KOD_DRU><KOD_CSK>CSK</KOD_CSK><DPH>2</DPH><VOLNE>65535</VOLNE>
        <BALENI1>10</BALENI1><KOD_OBJTYP>N</KOD_OBJTYP><KOD_PRI>P</KOD_PRI>
        <NAZEV_DOPL>50 ks</NAZEV_DOPL><LOGICKEH>L</LOGICKEH><INFO>i</INFO>
        <KOD_ZBO_POKR>1003</KOD_ZBO_POKR>
      </IKarta>
      <DKarta KOD_ZBO="1002"/>
    </Karty>
    <Nahrady>
      <INahrada ID="13"><KOD_ZBO>1001</KOD_ZBO><KOD_ZBO_NAHR>1003</KOD_ZBO_NAHR>
        <POZN_NAHR>levnější</POZN_NAHR></INahrada>
      <DNahrada ID="14"/>
    </Nahrady>
    <Kategorie>
      <IKategorie ID="12"><KOD_ZBO>1001</KOD_ZBO><ID_KAT_STROM>9</ID_KAT_STROM></IKategorie>
      <DKategorie ID="015"/>
    </Kategorie>
  </Zbozi>
  <Vyrobci><DVyrobce KOD_VYR="12"/><IVyrobce KOD_VYR="11"><AKTIVA>1</AKTIVA>
    <NAZEV>Dentex</NAZEV></IVyrobce></Vyrobci>
  <Ciselniky>
    <Cis_cenik><ICis_cenik KOD_CEN="A1"><POPIS>Základní</POPIS></ICis_cenik>
      <DCis_cenik KOD_CEN="B2"/></Cis_cenik>
    <Cis_dz><ICis_dz KOD_DZ="3"><PORADI>2</PORADI><POPIS>Výplně</POPIS><SKUPINA>1</SKUPINA>
      </ICis_dz><DCis_dz KOD_DZ="4"/></Cis_dz>
    <Cis_druh><ICis_druh KOD_DRU="5"><DZ1>1</DZ1><DZ2>2</DZ2><DZ3>3</DZ3><DZ4>-4</DZ4>
      </ICis_druh><DCis_druh KOD_DRU="6"/></Cis_druh>
    <Cis_objtyp><ICis_objtyp KOD_OBJTYP="N"><TYP_OBJ>Normální</TYP_OBJ></ICis_objtyp>
      <DCis_objtyp KOD_OBJTYP="X"/></Cis_objtyp>
    <E_KATEGORIE><IE_KATEGORIE ID="7"><POPIS>Endodoncie</POPIS><PORADI>1</PORADI>
      </IE_KATEGORIE><DE_KATEGORIE ID="8"/></E_KATEGORIE>
    <E_KAT_STROM><IE_KAT_STROM ID="9"><ID_PARENT>0</ID_PARENT><ID_KATEGORIE>7</ID_KATEGORIE>
      </IE_KAT_STROM><DE_KAT_STROM ID="10"/></E_KAT_STROM>
  </Ciselniky>
</Aktualizace>)"));
    // Datum stays text; only ToDateTime turns such a value into a date.
    EXPECT_EQ(akt.Datum(), "01.02.2024 10:00:00");

    const TXMLCiselnikyTyp cis = akt.Ciselniky();
    ASSERT_EQ(cis.Cis_cenik().ICis_cenik().Count(), 1);
    EXPECT_EQ(cis.Cis_cenik().ICis_cenik()[0].KOD_CEN(), "A1");
    EXPECT_EQ(cis.Cis_cenik().ICis_cenik()[0].POPIS(), QStringLiteral("Základní"));
    EXPECT_EQ(cis.Cis_cenik().DCis_cenik()[0].KOD_CEN(), "B2");
    const TXMLICis_dz dz = cis.Cis_dz().ICis_dz()[0];
    EXPECT_EQ(dz.KOD_DZ(), 3);
    EXPECT_EQ(dz.POPIS(), QStringLiteral("Výplně"));
    EXPECT_EQ(dz.SKUPINA(), 1);
    EXPECT_EQ(dz.PORADI(), 2);
    EXPECT_EQ(cis.Cis_dz().DCis_dz()[0].KOD_DZ(), 4);
    const TXMLICis_druh druh = cis.Cis_druh().ICis_druh()[0];
    EXPECT_EQ(druh.KOD_DRU(), 5);
    // DZ4 shows that these signed fields accept negative values.
    EXPECT_EQ(std::vector<qint32>({druh.DZ1(), druh.DZ2(), druh.DZ3(), druh.DZ4()}),
              std::vector<qint32>({1, 2, 3, -4}));
    EXPECT_EQ(cis.Cis_druh().DCis_druh()[0].KOD_DRU(), 6);
    EXPECT_EQ(cis.Cis_objtyp().ICis_objtyp()[0].KOD_OBJTYP(), "N");
    EXPECT_EQ(cis.Cis_objtyp().ICis_objtyp()[0].TYP_OBJ(), QStringLiteral("Normální"));
    EXPECT_EQ(cis.Cis_objtyp().DCis_objtyp()[0].KOD_OBJTYP(), "X");
    const TXMLIE_KATEGORIE kat = cis.E_KATEGORIE().IE_KATEGORIE()[0];
    EXPECT_EQ(kat.ID(), 7);
    EXPECT_EQ(kat.POPIS(), "Endodoncie");
    EXPECT_EQ(kat.PORADI(), 1);
    EXPECT_EQ(cis.E_KATEGORIE().DE_KATEGORIE()[0].ID(), 8);
    const TXMLIE_KAT_STROM node = cis.E_KAT_STROM().IE_KAT_STROM()[0];
    EXPECT_EQ(node.ID(), 9);
    EXPECT_EQ(node.ID_PARENT(), 0);
    EXPECT_EQ(node.ID_KATEGORIE(), 7);
    EXPECT_EQ(cis.E_KAT_STROM().DE_KAT_STROM()[0].ID(), 10);

    ASSERT_EQ(akt.Vyrobci().IVyrobce().Count(), 1);
    EXPECT_EQ(akt.Vyrobci().IVyrobce()[0].KOD_VYR(), 11);
    EXPECT_EQ(akt.Vyrobci().IVyrobce()[0].NAZEV(), "Dentex");
    EXPECT_EQ(akt.Vyrobci().IVyrobce()[0].AKTIVA(), 1);
    EXPECT_EQ(akt.Vyrobci().DVyrobce()[0].KOD_VYR(), 12);

    const TXMLZboziTyp zbozi = akt.Zbozi();
    ASSERT_EQ(zbozi.Karty().IKarta().Count(), 1);
    const TXMLIKarta karta = zbozi.Karty().IKarta()[0];
    EXPECT_EQ(karta.KOD_ZBO(), 1001);
    EXPECT_EQ(karta.NAZEV(), QStringLiteral("Zubní výplň"));
    EXPECT_EQ(karta.VOLNO(), 25);
    // CENA keeps the text as sent, "-12.50", and ToDecimal turns it into -12.5 with a dot as
    // separator; a comma is rejected, as the failure cases show.
    EXPECT_EQ(karta.CENA(), "-12.50");
    EXPECT_EQ(ToDecimal(karta.CENA(), "CENA"), -12.5);
    EXPECT_EQ(karta.AKTIV(), 1);
    EXPECT_EQ(karta.KOD_VYR(), 11);
    EXPECT_EQ(karta.KOD_CEN(), "A1");
    EXPECT_EQ(karta.KOD_DRU(), 5);
    EXPECT_EQ(karta.KOD_CSK(), "CSK");
    EXPECT_EQ(karta.DPH(), 2);
    EXPECT_EQ(karta.VOLNE(), 65535);
    EXPECT_EQ(karta.BALENI1(), 10);
    EXPECT_EQ(karta.KOD_OBJTYP(), "N");
    EXPECT_EQ(karta.KOD_PRI(), "P");
    EXPECT_EQ(karta.NAZEV_DOPL(), "50 ks");
    EXPECT_EQ(karta.LOGICKEH(), "L");
    EXPECT_EQ(karta.INFO(), "i");
    EXPECT_EQ(karta.KOD_ZBO_POKR(), 1003);
    // FOTO is returned as the base64 text it was sent as.
    EXPECT_EQ(karta.FOTO(), "AAEC");
    EXPECT_EQ(karta.IS_FOTO(), 1);
    EXPECT_EQ(zbozi.Karty().DKarta()[0].KOD_ZBO(), 1002);

    const TXMLINahrada nahrada = zbozi.Nahrady().INahrada()[0];
    EXPECT_EQ(nahrada.ID(), 13);
    EXPECT_EQ(nahrada.KOD_ZBO(), 1001);
    EXPECT_EQ(nahrada.KOD_ZBO_NAHR(), 1003);
    EXPECT_EQ(nahrada.POZN_NAHR(), QStringLiteral("levnější"));
    EXPECT_EQ(zbozi.Nahrady().DNahrada()[0].ID(), 14);

    const TXMLIKategorie placed = zbozi.Kategorie().IKategorie()[0];
    // The IKategorie ID is text, unlike the integer keys of the other records. The DKategorie key
    // "015" therefore keeps its leading zero.
    EXPECT_EQ(placed.ID(), "12");
    EXPECT_EQ(placed.KOD_ZBO(), 1001);
    EXPECT_EQ(placed.ID_KAT_STROM(), 9);
    EXPECT_EQ(zbozi.Kategorie().DKategorie()[0].ID(), "015");

    ASSERT_EQ(zbozi.Stavy().Count(), 1);
    EXPECT_EQ(zbozi.Stavy()[0].KOD_ZBO(), 1001);
    EXPECT_EQ(zbozi.Stavy()[0].VOLNO(), 25);
}

// A section that is missing or empty gives an empty list, not an error. Here Zbozi is present but
// empty, while Ciselniky and Vyrobci are absent.
TEST(DocumentsTest, AbsentSectionsReadEmpty) {
    const TXMLAktualizace akt = BindAktualizace(Xml(R"(<Aktualizace Datum="01.02.2024"><Zbozi/>
        </Aktualizace>)"));
    EXPECT_EQ(akt.Zbozi().Karty().IKarta().Count(), 0);
    EXPECT_EQ(akt.Zbozi().Stavy().Count(), 0);
    EXPECT_EQ(akt.Ciselniky().E_KAT_STROM().DE_KAT_STROM().Count(), 0);
    EXPECT_EQ(akt.Vyrobci().IVyrobce().Count(), 0);
    // Rabats nests records as R_CO inside an R_CO wrapper, so an empty wrapper has no records.
    EXPECT_EQ(BindRabats(Xml("<Rabats><R_CO/></Rabats>")).R_CO().Count(), 0);
    EXPECT_EQ(BindRemoteSql(Xml("<RemoteSql/>")).Count(), 0);
}

// "12" and "012" stay distinct because the key is never parsed as a number.
TEST(DocumentsTest, IKategorieKeysAreTexts) {
    const TXMLIKategorieList placed = BindAktualizace(Xml(R"(<Aktualizace><Zbozi><Kategorie>
        <IKategorie ID="12"><KOD_ZBO>1</KOD_ZBO></IKategorie>
        <IKategorie ID="012"><KOD_ZBO>2</KOD_ZBO></IKategorie>
        </Kategorie></Zbozi></Aktualizace>)"))
                                          .Zbozi()
                                          .Kategorie()
                                          .IKategorie();
    ASSERT_EQ(placed.Count(), 2);
    EXPECT_EQ(placed[0].ID(), "12");
    EXPECT_EQ(placed[1].ID(), "012");
}

// OP accepts a negative value; PSC and TEL1 stay text with their spaces and plus sign.
TEST(DocumentsTest, UserInfo) {
    const TXMLUserInfoTyp user = BindUserInfo(Xml(R"(<UserInfo ID="77">
        <NAZEV>Ordinace Novák</NAZEV><ULICE>Dlouhá 1</ULICE><MESTO>Brno</MESTO>
        <PSC>602 00</PSC><TEL1>+420 123</TEL1><EMAIL>a@b.cz</EMAIL><OP>-3</OP>
        <VIP_IN>1</VIP_IN><VIP_OUT>2</VIP_OUT><VIP_CHANGE>3</VIP_CHANGE></UserInfo>)"));
    EXPECT_EQ(user.ID(), 77);
    EXPECT_EQ(user.NAZEV(), QStringLiteral("Ordinace Novák"));
    EXPECT_EQ(user.ULICE(), QStringLiteral("Dlouhá 1"));
    EXPECT_EQ(user.MESTO(), "Brno");
    EXPECT_EQ(user.PSC(), "602 00");
    EXPECT_EQ(user.TEL1(), "+420 123");
    EXPECT_EQ(user.EMAIL(), "a@b.cz");
    EXPECT_EQ(user.OP(), -3);
    EXPECT_EQ(user.VIP_IN(), 1);
    EXPECT_EQ(user.VIP_OUT(), 2);
    EXPECT_EQ(user.VIP_CHANGE(), 3);
}

// A Ceny without CENA reads the price as empty text, while its missing integer KOD_ZBO would
// throw.
TEST(DocumentsTest, Cenik) {
    const TXMLCenikTyp cenik = BindCenik(Xml(R"(<Cenik>
        <Ceny KOD_ZBO="1001"><CENA>99.90</CENA></Ceny><Ceny KOD_ZBO="1002"/></Cenik>)"));
    ASSERT_EQ(cenik.Count(), 2);
    EXPECT_EQ(cenik[0].KOD_ZBO(), 1001);
    EXPECT_EQ(cenik[0].CENA(), "99.90");
    EXPECT_EQ(cenik[1].KOD_ZBO(), 1002);
    EXPECT_EQ(cenik[1].CENA(), QString());
}

// The root carries KOD_ICZ and DATUM as attributes, followed by one record in each of five lists.
// Money fields keep their text as written, so "50" and "7" have no decimals.
TEST(DocumentsTest, StatistikyWithAllFiveLists) {
    const TXMLStatistikyTyp stat = BindStatistiky(Xml(R"(<Statistiky KOD_ICZ="5" DATUM="31.01.2024">
  <Obraty><Obrat><ROK>2024</ROK><MESIC>1</MESIC><SUMA>100.5</SUMA><SUMA_DPH>121.6</SUMA_DPH>
    <SUMA_DPH_EL>50</SUMA_DPH_EL><SUMA_ZAKL>80.25</SUMA_ZAKL><POC_DODAVEK>3</POC_DODAVEK>
    <POC_FAKT>2</POC_FAKT></Obrat></Obraty>
  <Sortimenty><Sortiment><ROK>2024</ROK><MESIC>2</MESIC><CELK_POL>40</CELK_POL>
    <CELK_ZBO>12</CELK_ZBO></Sortiment></Sortimenty>
  <Sortimenty_zbo><Sortiment_zbo><ROK>2024</ROK><MESIC>3</MESIC><KOD_ZBO>1001</KOD_ZBO>
    <POC_KS>4</POC_KS><POCET_AJ>1.5</POCET_AJ><CENA_DPH>30.25</CENA_DPH></Sortiment_zbo>
  </Sortimenty_zbo>
  <Sortimenty_vyr><Sortiment_vyr><ROK>2023</ROK><MESIC>12</MESIC><KOD_VYR>11</KOD_VYR>
    <SUMA_DPH>7</SUMA_DPH></Sortiment_vyr></Sortimenty_vyr>
  <Sortimenty_cen><Sortiment_cen><ROK>2023</ROK><MESIC>11</MESIC><KOD_CEN>A1</KOD_CEN>
    <SUMA_DPH>8.5</SUMA_DPH></Sortiment_cen></Sortimenty_cen>
</Statistiky>)"));
    EXPECT_EQ(stat.KOD_ICZ(), 5);
    EXPECT_EQ(stat.DATUM(), "31.01.2024");
    ASSERT_EQ(stat.Obraty().Count(), 1);
    const TXMLObrat obrat = stat.Obraty()[0];
    EXPECT_EQ(obrat.ROK(), 2024);
    EXPECT_EQ(obrat.MESIC(), 1);
    EXPECT_EQ(obrat.SUMA(), "100.5");
    EXPECT_EQ(obrat.SUMA_DPH(), "121.6");
    EXPECT_EQ(obrat.SUMA_DPH_EL(), "50");
    EXPECT_EQ(obrat.SUMA_ZAKL(), "80.25");
    EXPECT_EQ(obrat.POC_DODAVEK(), 3);
    EXPECT_EQ(obrat.POC_FAKT(), 2);
    const TXMLSortiment sort = stat.Sortimenty()[0];
    EXPECT_EQ(sort.ROK(), 2024);
    EXPECT_EQ(sort.MESIC(), 2);
    EXPECT_EQ(sort.CELK_POL(), 40);
    EXPECT_EQ(sort.CELK_ZBO(), 12);
    const TXMLSortiment_zbo zbo = stat.Sortimenty_zbo()[0];
    EXPECT_EQ(zbo.ROK(), 2024);
    EXPECT_EQ(zbo.MESIC(), 3);
    EXPECT_EQ(zbo.KOD_ZBO(), 1001);
    EXPECT_EQ(zbo.POC_KS(), 4);
    EXPECT_EQ(zbo.POCET_AJ(), "1.5");
    EXPECT_EQ(zbo.CENA_DPH(), "30.25");
    const TXMLSortiment_vyr vyr = stat.Sortimenty_vyr()[0];
    EXPECT_EQ(vyr.ROK(), 2023);
    EXPECT_EQ(vyr.MESIC(), 12);
    EXPECT_EQ(vyr.KOD_VYR(), 11);
    EXPECT_EQ(vyr.SUMA_DPH(), "7");
    const TXMLSortiment_cen cen = stat.Sortimenty_cen()[0];
    EXPECT_EQ(cen.ROK(), 2023);
    EXPECT_EQ(cen.MESIC(), 11);
    EXPECT_EQ(cen.KOD_CEN(), "A1");
    EXPECT_EQ(cen.SUMA_DPH(), "8.5");
}

// DFaktura comes before IFaktura in the document, yet each list still finds its own elements by
// name.
TEST(DocumentsTest, FakturyWithInsertAndDelete) {
    const TXMLFakturyTyp faktury = BindFaktury(Xml(R"(<Faktury DATUM="01.03.2024 08:00:00">
  <DFaktura ID_FAKTURA="41"/>
  <IFaktura ID_FAKTURA="40"><DOKLAD>FV-2024/40</DOKLAD><DATUM_F>01.02.2024</DATUM_F>
    <DATUM_SPL>15.02.2024</DATUM_SPL><DATUM_ZAPL></DATUM_ZAPL><SUMA_DPH>1210.00</SUMA_DPH>
    <SUMA_UHR>0</SUMA_UHR><DOBROPIS>1</DOBROPIS></IFaktura>
</Faktury>)"));
    EXPECT_EQ(faktury.DATUM(), "01.03.2024 08:00:00");
    ASSERT_EQ(faktury.IFaktura().Count(), 1);
    const TXMLIFaktura f = faktury.IFaktura()[0];
    EXPECT_EQ(f.ID_FAKTURA(), 40);
    EXPECT_EQ(f.DOKLAD(), "FV-2024/40");
    // A date without a time reads as midnight.
    EXPECT_EQ(ToDateTime(f.DATUM_F(), "DATUM_F"), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    EXPECT_EQ(f.DATUM_SPL(), "15.02.2024");
    // An empty element reads as empty text; ToDateTime would reject it, as the empty DATUM_F
    // failure case shows.
    EXPECT_TRUE(f.DATUM_ZAPL().isEmpty()); // unpaid
    EXPECT_EQ(f.SUMA_DPH(), "1210.00");
    EXPECT_EQ(f.SUMA_UHR(), "0");
    EXPECT_EQ(f.DOBROPIS(), 1);
    ASSERT_EQ(faktury.DFaktura().Count(), 1);
    EXPECT_EQ(faktury.DFaktura()[0].ID_FAKTURA(), 41);
}

TEST(DocumentsTest, Rabats) {
    const TXMLRabatsTyp rabats = BindRabats(Xml(R"(<Rabats>
  <RABAT><RABAT><ID>1</ID><POPIS>Jarní akce</POPIS><DATUM_OD>01.03.2024</DATUM_OD>
    <DATUM_DO>31.03.2024</DATUM_DO><ZA_POCET>10</ZA_POCET></RABAT></RABAT>
  <R_CO><R_CO><ID>2</ID><ID_RAB>1</ID_RAB><KOD_ZBO>1001</KOD_ZBO><POCET>5</POCET>
    <INFO>k nákupu</INFO></R_CO></R_CO>
  <R_ZA><R_ZA><ID>3</ID><ID_RAB>1</ID_RAB><KOD_ZBO>1002</KOD_ZBO><KOEF>0.5</KOEF></R_ZA></R_ZA>
</Rabats>)"));
    ASSERT_EQ(rabats.RABAT().Count(), 1);
    const TXMLRABAT rabat = rabats.RABAT()[0];
    EXPECT_EQ(rabat.ID(), 1);
    EXPECT_EQ(rabat.POPIS(), QStringLiteral("Jarní akce"));
    EXPECT_EQ(rabat.DATUM_OD(), "01.03.2024");
    EXPECT_EQ(rabat.DATUM_DO(), "31.03.2024");
    EXPECT_EQ(rabat.ZA_POCET(), 10);
    ASSERT_EQ(rabats.R_CO().Count(), 1);
    const TXMLR_CO co = rabats.R_CO()[0];
    EXPECT_EQ(co.ID(), 2);
    EXPECT_EQ(co.ID_RAB(), 1);
    EXPECT_EQ(co.KOD_ZBO(), 1001);
    EXPECT_EQ(co.POCET(), 5);
    EXPECT_EQ(co.INFO(), QStringLiteral("k nákupu"));
    ASSERT_EQ(rabats.R_ZA().Count(), 1);
    const TXMLR_ZA za = rabats.R_ZA()[0];
    EXPECT_EQ(za.ID(), 3);
    EXPECT_EQ(za.ID_RAB(), 1);
    EXPECT_EQ(za.KOD_ZBO(), 1002);
    EXPECT_EQ(za.KOEF(), "0.5");
}

TEST(DocumentsTest, ClientPrg) {
    const TXMLClientPrgTyp prg = BindClientPrg(Xml(R"(<ClientPrg VERZE="9.1.0.0">
        <PROGRAM>TVqQAAMAAAAEAAAA</PROGRAM><FILE_NAME>setup.exe</FILE_NAME></ClientPrg>)"));
    EXPECT_EQ(prg.VERZE(), "9.1.0.0");
    EXPECT_EQ(prg.PROGRAM(), "TVqQAAMAAAAEAAAA");
    EXPECT_EQ(prg.FILE_NAME(), "setup.exe");
}

TEST(DocumentsTest, Order) {
    // Order keeps EL_N and POZN as attributes. Its lines are IPolozka elements keyed by KOD_ZBO
    // and DPolozka elements keyed by ID_VYDEJ.
    const TXMLOrderTyp order = BindOrder(Xml(R"(<Order EL_N="501" POZN="Do pátku">
        <IPolozka KOD_ZBO="1001"><POCET>3</POCET><EVIDOVAT>1</EVIDOVAT></IPolozka>
        <IPolozka KOD_ZBO="1002"><POCET>1</POCET><EVIDOVAT>0</EVIDOVAT></IPolozka>
        <DPolozka ID_VYDEJ="9001"/></Order>)"));
    EXPECT_EQ(order.EL_N(), 501);
    EXPECT_EQ(order.POZN(), QStringLiteral("Do pátku"));
    ASSERT_EQ(order.IPolozka().Count(), 2);
    EXPECT_EQ(order.IPolozka()[1].KOD_ZBO(), 1002);
    EXPECT_EQ(order.IPolozka()[0].POCET(), 3);
    EXPECT_EQ(order.IPolozka()[0].EVIDOVAT(), 1);
    ASSERT_EQ(order.DPolozka().Count(), 1);
    EXPECT_EQ(order.DPolozka()[0].ID_VYDEJ(), 9001);
}

TEST(DocumentsTest, OrderReply) {
    // The second line has no SARZE or EXPIRACE, and those fields read as empty text.
    const TXMLOrderReplyTyp reply = BindOrderReply(Xml(R"(<OrderReply EL_N="501">
        <Polozka ID_VYDEJ="9001"><KOD_ZBO>1001</KOD_ZBO><POCET>3</POCET><SARZE>B-17</SARZE>
        <EXPIRACE>30.06.2026</EXPIRACE><DLUH>1</DLUH><RABAT>-2</RABAT></Polozka>
        <Polozka ID_VYDEJ="9002"><KOD_ZBO>1002</KOD_ZBO><POCET>1</POCET>
        <DLUH>0</DLUH><RABAT>0</RABAT></Polozka></OrderReply>)"));
    EXPECT_EQ(reply.EL_N(), 501);
    ASSERT_EQ(reply.Count(), 2);
    const TXMLPolozka line = reply[0];
    EXPECT_EQ(line.ID_VYDEJ(), 9001);
    EXPECT_EQ(line.KOD_ZBO(), 1001);
    EXPECT_EQ(line.POCET(), 3);
    EXPECT_EQ(line.SARZE(), "B-17");
    EXPECT_EQ(line.EXPIRACE(), "30.06.2026");
    EXPECT_EQ(line.DLUH(), 1);
    EXPECT_EQ(line.RABAT(), -2);
    EXPECT_EQ(reply[1].ID_VYDEJ(), 9002);
    EXPECT_TRUE(reply[1].EXPIRACE().isEmpty());
}

TEST(DocumentsTest, OrderInfo) {
    // OrderInfo carries its values as child elements, not as attributes like Order.
    const TXMLOrderInfo info = BindOrderInfo(Xml(R"(<OrderInfo><EL_N>0</EL_N><POZN>x</POZN>
        <EL_N_DLUH>502</EL_N_DLUH><POCET_POL>4</POCET_POL></OrderInfo>)"));
    EXPECT_EQ(info.EL_N(), 0);
    EXPECT_EQ(info.POZN(), "x");
    EXPECT_EQ(info.EL_N_DLUH(), 502);
    EXPECT_EQ(info.POCET_POL(), 4);
}

TEST(DocumentsTest, EvidPol) {
    const TXMLEvidPolTyp evid = BindEvidPol(Xml(R"(<EvidPol EL_N="1">
        <EvidPolozka ID_VYDEJ="9001"><EL_N>501</EL_N><KOD_ZBO>1001</KOD_ZBO><POCET>2</POCET>
        <SARZE>B-17</SARZE><EXPIRACE></EXPIRACE><RABAT>1</RABAT><DATUM>02.02.2024</DATUM>
        <DLUH>0</DLUH></EvidPolozka></EvidPol>)"));
    EXPECT_EQ(evid.EL_N(), 1);
    ASSERT_EQ(evid.Count(), 1);
    const TXMLEvidPolozka item = evid[0];
    EXPECT_EQ(item.ID_VYDEJ(), 9001);
    EXPECT_EQ(item.EL_N(), 501);
    EXPECT_EQ(item.KOD_ZBO(), 1001);
    EXPECT_EQ(item.POCET(), 2);
    EXPECT_EQ(item.SARZE(), "B-17");
    EXPECT_TRUE(item.EXPIRACE().isEmpty());
    EXPECT_EQ(item.RABAT(), 1);
    EXPECT_EQ(item.DATUM(), "02.02.2024");
    EXPECT_EQ(item.DLUH(), 0);
}

// Only lower-case items elements count as scripts, since names are case-sensitive and Items is
// skipped. Missing INFO or SQL read empty, and the scripts keep document order, not ID order.
TEST(DocumentsTest, RemoteSqlItemsKeepDocumentOrder) {
    const TXMLRemoteSql scripts = BindRemoteSql(Xml(R"(<RemoteSql>
        <items><ID>30</ID><INFO>třetí</INFO><SQL>update A set B = 1; delete from C</SQL></items>
        <Items><ID>5</ID><SQL>not an item</SQL></Items>
        <items><ID>10</ID></items>
        <items><ID>20</ID><INFO>b</INFO><SQL>commit</SQL></items></RemoteSql>)"));
    ASSERT_EQ(scripts.Count(), 3);
    EXPECT_EQ(scripts[0].ID(), 30);
    EXPECT_EQ(scripts[0].INFO(), QStringLiteral("třetí"));
    EXPECT_EQ(scripts[0].SQL(), "update A set B = 1; delete from C");
    EXPECT_EQ(scripts[1].ID(), 10);
    EXPECT_TRUE(scripts[1].INFO().isEmpty());
    EXPECT_TRUE(scripts[1].SQL().isEmpty());
    EXPECT_EQ(scripts[2].ID(), 20);
}

// One failing read: a label that also becomes the test name, the XML, and the access that must
// throw.
struct FailureCase {
    const char* what;
    const char* xml;
    std::function<void(const XmlDocumentPtr&)> read;
};

// gtest prints a parameter through this overload, so a failure shows the label.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class ReadFailureTest : public ::testing::TestWithParam<FailureCase> {};

// The XML is parsed outside EXPECT_THROW, so every case must be well formed and only the read may
// throw.
TEST_P(ReadFailureTest, FailsWithConversionError) {
    const XmlDocumentPtr document = Xml(GetParam().xml);
    EXPECT_THROW(GetParam().read(document), ConversionError);
}

// The first card of an update, shared by the cases that read an IKarta field.
TXMLIKarta FirstKarta(const XmlDocumentPtr& d) {
    return BindAktualizace(d).Zbozi().Karty().IKarta()[0];
}

// The integer cases cover a missing value, an empty value, trailing text and out-of-range values:
// 2147483648 is one past 32 bits, 32768 one past signed 16 bits, 65536 one past unsigned 16 bits,
// and -1 is below unsigned. Then follow a comma decimal, an absent price, the impossible date
// 31.02 and an empty date.
INSTANTIATE_TEST_SUITE_P(
    Documents, ReadFailureTest,
    ::testing::Values(
        FailureCase{
            "missing integer element",
            "<Aktualizace><Zbozi><Karty><IKarta KOD_ZBO='1'/></Karty></Zbozi></Aktualizace>",
            [](const XmlDocumentPtr& d) { FirstKarta(d).KOD_VYR(); }},
        FailureCase{"missing integer attribute",
                    "<Order><IPolozka><POCET>1</POCET></IPolozka></Order>",
                    [](const XmlDocumentPtr& d) { BindOrder(d).IPolozka()[0].KOD_ZBO(); }},
        FailureCase{"missing script number", "<RemoteSql><items><SQL>x</SQL></items></RemoteSql>",
                    [](const XmlDocumentPtr& d) { BindRemoteSql(d)[0].ID(); }},
        FailureCase{"empty integer attribute", "<Cenik><Ceny KOD_ZBO=''/></Cenik>",
                    [](const XmlDocumentPtr& d) { BindCenik(d)[0].KOD_ZBO(); }},
        FailureCase{"integer with trailing text", "<OrderInfo><EL_N>12a</EL_N></OrderInfo>",
                    [](const XmlDocumentPtr& d) { BindOrderInfo(d).EL_N(); }},
        FailureCase{"integer beyond 32 bits", "<OrderReply EL_N='2147483648'/>",
                    [](const XmlDocumentPtr& d) { BindOrderReply(d).EL_N(); }},
        FailureCase{"16-bit above range",
                    "<Faktury><IFaktura ID_FAKTURA='1'><DOBROPIS>32768</DOBROPIS></IFaktura>"
                    "</Faktury>",
                    [](const XmlDocumentPtr& d) { BindFaktury(d).IFaktura()[0].DOBROPIS(); }},
        FailureCase{"16-bit unsigned above range",
                    "<Aktualizace><Zbozi><Karty><IKarta><AKTIV>65536</AKTIV></IKarta></Karty>"
                    "</Zbozi></Aktualizace>",
                    [](const XmlDocumentPtr& d) { FirstKarta(d).AKTIV(); }},
        FailureCase{
            "16-bit unsigned negative",
            "<Aktualizace><Vyrobci><IVyrobce><AKTIVA>-1</AKTIVA></IVyrobce></Vyrobci>"
            "</Aktualizace>",
            [](const XmlDocumentPtr& d) { BindAktualizace(d).Vyrobci().IVyrobce()[0].AKTIVA(); }},
        FailureCase{"comma decimal", "<Cenik><Ceny KOD_ZBO='1'><CENA>12,50</CENA></Ceny></Cenik>",
                    [](const XmlDocumentPtr& d) { ToDecimal(BindCenik(d)[0].CENA(), "CENA"); }},
        FailureCase{"absent price",
                    "<Aktualizace><Zbozi><Karty><IKarta/></Karty></Zbozi></Aktualizace>",
                    [](const XmlDocumentPtr& d) { ToDecimal(FirstKarta(d).CENA(), "CENA"); }},
        FailureCase{"bad date",
                    "<OrderReply><Polozka><EXPIRACE>31.02.2024</EXPIRACE></Polozka></OrderReply>",
                    [](const XmlDocumentPtr& d) {
                        ToDateTime(BindOrderReply(d)[0].EXPIRACE(), "EXPIRACE");
                    }},
        FailureCase{"empty DATUM_F", "<Faktury><IFaktura><DATUM_F></DATUM_F></IFaktura></Faktury>",
                    [](const XmlDocumentPtr& d) {
                        ToDateTime(BindFaktury(d).IFaktura()[0].DATUM_F(), "DATUM_F");
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Every Bind accepts an empty document whose root has its own name and throws ConversionError for
// any other root, here Message.
TEST(DocumentsTest, RootOfAnotherNameFailsTheBind) {
    const std::vector<std::pair<const char*, std::function<void(const XmlDocumentPtr&)>>> binds = {
        {"Aktualizace", [](const XmlDocumentPtr& d) { BindAktualizace(d); }},
        {"UserInfo", [](const XmlDocumentPtr& d) { BindUserInfo(d); }},
        {"Cenik", [](const XmlDocumentPtr& d) { BindCenik(d); }},
        {"Statistiky", [](const XmlDocumentPtr& d) { BindStatistiky(d); }},
        {"Faktury", [](const XmlDocumentPtr& d) { BindFaktury(d); }},
        {"Rabats", [](const XmlDocumentPtr& d) { BindRabats(d); }},
        {"ClientPrg", [](const XmlDocumentPtr& d) { BindClientPrg(d); }},
        {"Order", [](const XmlDocumentPtr& d) { BindOrder(d); }},
        {"OrderReply", [](const XmlDocumentPtr& d) { BindOrderReply(d); }},
        {"OrderInfo", [](const XmlDocumentPtr& d) { BindOrderInfo(d); }},
        {"EvidPol", [](const XmlDocumentPtr& d) { BindEvidPol(d); }},
        {"RemoteSql", [](const XmlDocumentPtr& d) { BindRemoteSql(d); }},
    };
    for (const auto& [root, bind] : binds) {
        SCOPED_TRACE(root);
        EXPECT_NO_THROW(bind(Xml(("<" + std::string(root) + "/>").c_str())));
        EXPECT_THROW(bind(Xml("<Message/>")), ConversionError);
    }
    // Names are case-sensitive: the request is "RemoteSQL", the document's root is not.
    EXPECT_THROW(BindRemoteSql(Xml("<RemoteSQL/>")), ConversionError);
}

// Setting EL_N and POZN on a new Order must write only those two attributes, with no child
// elements.
TEST(DocumentsTest, OrderWithoutLinesWritesOnlyTheRoot) {
    TXMLOrderTyp order = NewOrder();
    order.Set_EL_N(0);
    order.Set_POZN(QString());
    // NewOrder and NewOrderInfo both use the file name obj.xml.
    EXPECT_EQ(order.ownerDocument()->fileName(), "obj.xml");
    EXPECT_EQ(NewOrderInfo().ownerDocument()->fileName(), "obj.xml");

    // The written text is parsed again, so the checks see what would be sent: no children, exactly
    // two attributes, and POZN present even though it is empty.
    const XmlDocumentPtr sent = Xml(order.ownerDocument()->toText().c_str());
    const pugi::xml_node root = sent->root();
    EXPECT_STREQ(root.name(), "Order");
    EXPECT_FALSE(root.first_child());
    EXPECT_STREQ(root.attribute("EL_N").value(), "0");
    EXPECT_TRUE(root.attribute("POZN"));
    EXPECT_EQ(std::distance(root.attributes_begin(), root.attributes_end()), 2);
}

TEST(DocumentsTest, DocumentBuiltThroughSettersReadsBack) {
    TXMLAktualizace akt = NewAktualizace();
    akt.Set_Datum("02.03.2024 11:12:13");
    // Two views of the same absent section: writing through both makes one section.
    TXMLZboziTyp zbozi = akt.Zbozi();
    // Add creates the missing Zbozi, Karty and IKarta elements on demand.
    TXMLIKarta karta = akt.Zbozi().Karty().IKarta().Add();
    karta.Set_KOD_ZBO(1001);
    karta.Set_NAZEV(QStringLiteral("Kartáček"));
    karta.Set_CENA("15.5");
    // 65535 is the top of the unsigned 16-bit range and must survive the round trip.
    karta.Set_AKTIV(65535);
    // zbozi was taken before the section existed, yet writing through it must land in the same
    // Zbozi as the card; the select_nodes count of one checks this.
    zbozi.Stavy().Add().Set_VOLNO(-7);
    TXMLICis_dzList dz = akt.Ciselniky().Cis_dz().ICis_dz();
    dz.Add().Set_KOD_DZ(2);
    // Insert(0) places the new element before the one added earlier, so they read back as 1 and
    // then 2.
    dz.Insert(0).Set_KOD_DZ(1);
    // Statistiky and Rabats can also be written as sections of the update.
    akt.Statistiky().Obraty().Add().Set_SUMA("1.25");
    akt.Rabats().R_ZA().Add().Set_KOEF("0.5");

    const TXMLAktualizace back = BindAktualizace(Xml(akt.ownerDocument()->toText().c_str()));
    EXPECT_EQ(back.node().select_nodes("Zbozi").size(), 1u);
    EXPECT_EQ(back.Datum(), "02.03.2024 11:12:13");
    ASSERT_EQ(back.Zbozi().Karty().IKarta().Count(), 1);
    const TXMLIKarta read = back.Zbozi().Karty().IKarta()[0];
    EXPECT_EQ(read.KOD_ZBO(), 1001);
    EXPECT_EQ(read.NAZEV(), QStringLiteral("Kartáček"));
    EXPECT_EQ(read.CENA(), "15.5");
    EXPECT_EQ(read.AKTIV(), 65535);
    ASSERT_EQ(back.Zbozi().Stavy().Count(), 1);
    EXPECT_EQ(back.Zbozi().Stavy()[0].VOLNO(), -7);
    const TXMLICis_dzList readDz = back.Ciselniky().Cis_dz().ICis_dz();
    ASSERT_EQ(readDz.Count(), 2);
    EXPECT_EQ(readDz[0].KOD_DZ(), 1);
    EXPECT_EQ(readDz[1].KOD_DZ(), 2);
    EXPECT_EQ(back.Statistiky().Obraty()[0].SUMA(), "1.25");
    EXPECT_EQ(back.Rabats().R_ZA()[0].KOEF(), "0.5");
}

// Accepted forms: day and month with or without a leading zero, a time with seconds, without
// seconds or absent (midnight), surrounding spaces, and the leap day 29.2.2024.
TEST(DocumentsTest, DatesReadInTheFormsTheLocalDatabaseReads) {
    const struct {
        const char* text;
        QDateTime value;
    } good[] = {
        {"01.02.2024 09:05:00", QDateTime(QDate(2024, 2, 1), QTime(9, 5))},
        {"1.2.2024 9:05:00", QDateTime(QDate(2024, 2, 1), QTime(9, 5))},
        {"1.12.2024 23:59:59", QDateTime(QDate(2024, 12, 1), QTime(23, 59, 59))},
        {"01.02.2024 10:00", QDateTime(QDate(2024, 2, 1), QTime(10, 0))},
        {"1.2.2024 9:05", QDateTime(QDate(2024, 2, 1), QTime(9, 5))},
        {"01.02.2024", QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
        {"1.2.2024", QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
        {" 29.2.2024 ", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
    };
    for (const auto& c : good)
        EXPECT_EQ(ToDateTime(QString::fromLatin1(c.text), "DATUM"), c.value) << c.text;

    // Rejected forms: empty text, impossible dates and months, a two-digit year, hour 24, minute
    // 60, an hour without minutes, commas, trailing text, and a missing day.
    for (const char* bad :
         {"", "garbage", "30.2.2024", "1.13.2024", "1.2.24", "1.2.2024 24:00:00",
          "1.2.2024 9:60:00", "1.2.2024 9", "1,2,2024", "1.2.2024 9:05:00 x", "1..2024"}) {
        EXPECT_THROW(ToDateTime(QString::fromLatin1(bad), "DATUM"), ConversionError) << bad;
    }
}

TEST(DocumentsTest, TextInSeveralPiecesIsReadWhole) {
    // Text split by a comment and by CDATA sections is one value, in document order.
    const XmlDocumentPtr akt = Xml("<Aktualizace Datum='1.2.2024'><Zbozi><Karty><IKarta>"
                                   "<NAZEV>Zubní <!-- a remark -->výplň<![CDATA[ <A&B> ]]>50 ks"
                                   "</NAZEV><CENA><![CDATA[12]]>.<![CDATA[50]]></CENA>"
                                   "<KOD_VYR>1<!-- -->1</KOD_VYR></IKarta></Karty></Zbozi>"
                                   "</Aktualizace>");
    const TXMLIKarta karta = FirstKarta(akt);
    // The pieces are joined in document order, the comment adds nothing, and CDATA content is kept
    // literally, including < and &.
    EXPECT_EQ(karta.NAZEV(), QStringLiteral("Zubní výplň <A&B> 50 ks"));
    EXPECT_EQ(karta.CENA(), "12.50");
    EXPECT_EQ(karta.KOD_VYR(), 11);

    const TXMLMessage message = BindMessage(
        Xml("<Message><ID><![CDATA[3]]>5</ID><TEXT>Ceník <![CDATA[odběratele]]>.</TEXT>"
            "<Param><NAME>in<!-- -->fo</NAME><VALUE>a<![CDATA[]]>b<![CDATA[c]]></VALUE></Param>"
            "</Message>"));
    // The integer is read from the joined text, so "3" and "5" give 35.
    EXPECT_EQ(message.ID(), 35);
    EXPECT_EQ(message.TEXT(), QStringLiteral("Ceník odběratele."));
    EXPECT_EQ(message.Param()[0].NAME(), "info");
    EXPECT_EQ(message.Param()[0].VALUE(), "abc");

    const TXMLRemoteSql scripts = BindRemoteSql(
        Xml("<RemoteSql><items><ID>1</ID><SQL>update A set X = 1;<![CDATA[\nupdate B set Y = "
            "'<';]]></SQL></items></RemoteSql>"));
    EXPECT_EQ(scripts[0].SQL(), "update A set X = 1;\nupdate B set Y = '<';");

    // Text of nested elements is not the element's own text.
    EXPECT_EQ(ElementText(Xml("<A>x<B>y</B>z</A>")->root()), "xz");
    EXPECT_EQ(ElementText(pugi::xml_node()), QString());
}

TEST(DocumentsTest, WritingATextInSeveralPiecesReplacesThemAll) {
    // A processing instruction splits a text just as a comment does.
    const XmlDocumentPtr document =
        Xml("<Message><ID>10</ID><TEXT>a<?pi x?>b<![CDATA[c]]></TEXT><Param><NAME>datum</NAME>"
            "<VALUE>'01.02.2024'<!-- -->'x'</VALUE></Param></Message>");
    TXMLMessage message = BindMessage(document);
    // Set_TEXT must replace every piece (text, processing instruction and CDATA) with the single
    // new value.
    message.Set_TEXT(QStringLiteral("Akt. sortimentu"));
    // SetParam finds the Param whose NAME is datum and replaces its split VALUE. The count stays
    // one, so no second Param is added.
    SetParam(message, QStringLiteral("datum"), QStringLiteral("null"));
    EXPECT_EQ(message.TEXT(), QStringLiteral("Akt. sortimentu"));
    ASSERT_EQ(message.Param().Count(), 1);
    EXPECT_EQ(message.Param()[0].VALUE(), QStringLiteral("null"));
    // Reparsing the written text confirms that the document itself changed.
    const TXMLMessage sent = BindMessage(Xml(document->toText().c_str()));
    EXPECT_EQ(sent.TEXT(), QStringLiteral("Akt. sortimentu"));
    EXPECT_EQ(sent.Param()[0].VALUE(), QStringLiteral("null"));
}

// Windows-1250 and ISO-8859-2 bytes of the same Czech text.
const char NameCp1250[] = "Zubn\xed v\xfdpl\xf2 \x9elu\x9dou\xe8k\xe1";
const char NameIso8859_2[] = "Zubn\xed v\xfdpl\xf2 \xbelu\xbbou\xe8k\xe1";

// Each declaration spelling must pick the right decoder: either quote style, any case, the cp1250
// name, and spaces or a line break around "=". Without a declaration, with UTF-8 or with a byte
// order mark, the bytes are read as UTF-8.
TEST(DocumentsTest, DeclaredEncodingIsHonoured) {
    const QString name = QStringLiteral("Zubní výplň žluťoučká");
    const struct {
        std::string declaration;
        const char* nameBytes;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>", NameCp1250},
        {"<?xml version='1.0' encoding='Windows-1250' standalone='yes'?>", NameCp1250},
        {"<?xml version=\"1.0\"\n  encoding = \"cp1250\" ?>", NameCp1250},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>", NameIso8859_2},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Zubní výplň žluťoučká"},
        {"<?xml version=\"1.0\"?>", "Zubní výplň žluťoučká"},
        {"", "Zubní výplň žluťoučká"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", "Zubní výplň žluťoučká"},
    };
    for (const auto& c : cases) {
        const std::string text = c.declaration + "<Message><ID>0</ID><TEXT>" + c.nameBytes +
                                 "</TEXT><Param><NAME>x</NAME><VALUE a='" + c.nameBytes +
                                 "'/></Param></Message>";
        const XmlDocumentPtr document = ParseXmlDocument(text);
        EXPECT_EQ(BindMessage(document).TEXT(), name) << c.declaration;
        // Attribute values are decoded too, and pugixml then holds them as UTF-8.
        EXPECT_EQ(QString::fromUtf8(
                      document->root().child("Param").child("VALUE").attribute("a").value()),
                  name)
            << c.declaration;
        // What the program writes is always UTF-8 without a declared encoding.
        EXPECT_EQ(document->toText().find("encoding"), std::string::npos);
    }
}

TEST(DocumentsTest, EncodingThatCannotBeReadFailsWithABlockError) {
    // An unknown encoding name, UTF-16 and an empty name make ParseXmlDocument itself throw
    // BlockError, not ConversionError.
    for (const char* declaration :
         {"<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?>",
          "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "<?xml version=\"1.0\" encoding=\"\"?>"}) {
        const std::string text = std::string(declaration) + "<Message><ID>0</ID></Message>";
        EXPECT_THROW(ParseXmlDocument(text), BlockError) << declaration;
    }
}

} // namespace
