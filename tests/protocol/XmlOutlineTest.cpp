// The outline of a received document's text and its lists read a piece at a
// time, against the same text parsed whole.

#include "protocol/XmlOutline.h"
#include "protocol/Aktualizace.h"
#include "protocol/Message.h"
#include "protocol/ProtocolError.h"
#include "protocol/TcpConnection.h"
#include "protocol/ZipBlock.h"

#include <QStringEncoder>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace protocol;

namespace {

// Copies the bytes into a malloc'd buffer one byte longer than the text and hands it to
// TakeXmlText with the text's length only. The extra byte is allocated but never written.
XmlTextPtr textOf(const QByteArray& bytes) {
    void* buffer = std::malloc(size_t(bytes.size()) + 1);
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    return TakeXmlText(buffer, size_t(bytes.size()));
}

// The lists the outline indexes, each given as a section path and an element name. Two kinds can
// share a section, as IKarta and DKarta share Zbozi/Karty. Zbozi/Nahrady is listed though the
// document has no such section.
const std::vector<XmlListPath> Lists = {
    {"Zbozi/Karty", "IKarta"},     {"Zbozi/Karty", "DKarta"},
    {"Zbozi/Nahrady", "INahrada"}, {"Zbozi/Kategorie", "IKategorie"},
    {"Zbozi/Stavy", "StavZbozi"},  {"Vyrobci", "IVyrobce"},
    {"Vyrobci", "DVyrobce"}};

// Goods cards with escaped text, CDATA and a picture in lines of Base64, deletions
// as empty elements between them, placements with a comment among them, a second
// Karty section (not read: the first section of a name is the one), an empty list
// of manufacturers' deletions and no substitutes at all.
const char Document[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Aktualizace Datum="15.12.2026 10:20:30">
  <Vyrobci>
    <IVyrobce KOD_VYR="1"><NAZEV>Výrobce &amp; syn</NAZEV><AKTIVA>1</AKTIVA></IVyrobce>
  </Vyrobci>
  <Zbozi>
    <Karty>
      <IKarta KOD_ZBO="1"><NAZEV>Šroub &lt;M6&gt; "pozink"</NAZEV><CENA>1.50</CENA></IKarta>
      <DKarta KOD_ZBO="90"/>
      <IKarta KOD_ZBO="2"><NAZEV><![CDATA[Matice <M6> & podložka]]></NAZEV><CENA>2</CENA></IKarta>
      <IKarta KOD_ZBO="3"><NAZEV>Obraz</NAZEV><IS_FOTO>1</IS_FOTO><FOTO>iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB
CAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==</FOTO></IKarta>
      <DKarta KOD_ZBO="91"></DKarta>
      <IKarta KOD_ZBO="4"><NAZEV/></IKarta>
      <IKarta KOD_ZBO="5"><NAZEV>Poslední &#x17E;luťoučký</NAZEV></IKarta>
    </Karty>
    <Karty><IKarta KOD_ZBO="999"><NAZEV>druhý oddíl</NAZEV></IKarta></Karty>
    <Kategorie>
      <IKategorie ID="012"><KOD_ZBO>1</KOD_ZBO><ID_KAT_STROM>7</ID_KAT_STROM></IKategorie>
      <!-- <IKategorie ID="x"/> -->
      <IKategorie ID="12"><KOD_ZBO>2</KOD_ZBO><ID_KAT_STROM>7</ID_KAT_STROM></IKategorie>
    </Kategorie>
    <Stavy>
      <StavZbozi KOD_ZBO="1"><VOLNO>5</VOLNO></StavZbozi>
      <StavZbozi KOD_ZBO="2"><VOLNO>0</VOLNO></StavZbozi>
      <StavZbozi KOD_ZBO="3"><VOLNO>7</VOLNO></StavZbozi>
    </Stavy>
  </Zbozi>
</Aktualizace>
)";

// What the typed views of the list read, entry by entry, in one line each.
template <class Item, class Show> QStringList readWhole(const TXMLItemList<Item>& list, Show show) {
    // The parse of the whole document is the reference that each outlined reading is compared
    // with.
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << show(list[i]);
    return lines;
}

template <class Item, class Show>
QStringList readOutlined(const XmlOutline& outline, const std::string& path, Show show) {
    QStringList lines;
    // ForEachOutlinedItem calls back once per entry of that element type in the named section.
    ForEachOutlinedItem<Item>(outline, path, [&](const Item& item) { lines << show(item); });
    return lines;
}

// Code, name and picture are joined so one comparison covers number parsing, entity and CDATA
// decoding, and text spanning lines. A card without FOTO ends in a bare bar.
QString showCard(const TXMLIKarta& e) {
    return QString::number(e.KOD_ZBO()) + QLatin1Char('|') + e.NAZEV() + QLatin1Char('|') +
           e.FOTO();
}
QString showDeletion(const TXMLDKarta& e) {
    return QString::number(e.KOD_ZBO());
}
// ID stays text, so "012" and "12" remain distinct.
QString showPlacement(const TXMLIKategorie& e) {
    return e.ID() + QLatin1Char('|') + QString::number(e.KOD_ZBO());
}
QString showStock(const TXMLStavZbozi& e) {
    return QString::number(e.KOD_ZBO()) + QLatin1Char('|') + QString::number(e.VOLNO());
}
QString showMaker(const TXMLIVyrobce& e) {
    return QString::number(e.KOD_VYR()) + QLatin1Char('|') + e.NAZEV();
}

TEST(XmlOutlineTest, ListsReadPieceByPieceAsTheWholeDocumentReadsThem) {
    const TXMLAktualizace whole = BindAktualizace(ParseXmlDocument(Document));
    const TXMLZboziTyp goods = whole.Zbozi();
    // Pieces of one entry, entries straddling piece boundaries, and one piece.
    for (int perPiece : {1, 2, 3, 256}) {
        SCOPED_TRACE(perPiece);
        // perPiece caps the entries per piece. With 5 cards, 1 makes five pieces, 2 needs at least
        // three, and 256 holds them all in one.
        const XmlOutline outline(textOf(QByteArray(Document)), Lists, perPiece);
        // The root's Datum attribute must read through rootDocument as it does in a whole parse.
        EXPECT_EQ(BindAktualizace(outline.rootDocument()).Datum(),
                  QStringLiteral("15.12.2026 10:20:30"));

        // Five cards, not six: card 999 in the second Karty section is not read, and the DKarta
        // entries between cards are skipped.
        const QStringList cards = readOutlined<TXMLIKarta>(outline, "Zbozi/Karty", showCard);
        EXPECT_EQ(cards, readWhole(goods.Karty().IKarta(), showCard));
        ASSERT_EQ(cards.size(), 5);
        EXPECT_EQ(cards[0], QStringLiteral("1|Šroub <M6> \"pozink\"|"));
        EXPECT_EQ(cards[1], QStringLiteral("2|Matice <M6> & podložka|"));
        EXPECT_EQ(cards[4], QStringLiteral("5|Poslední žluťoučký|"));
        EXPECT_TRUE(cards[2].endsWith(QStringLiteral(
            "AAAB\nCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")))
            << cards[2].toStdString();

        // <DKarta/> and an empty start-end pair both count as deletions.
        EXPECT_EQ(readOutlined<TXMLDKarta>(outline, "Zbozi/Karty", showDeletion),
                  QStringList({QStringLiteral("90"), QStringLiteral("91")}));
        EXPECT_EQ(readOutlined<TXMLIKategorie>(outline, "Zbozi/Kategorie", showPlacement),
                  readWhole(goods.Kategorie().IKategorie(), showPlacement));
        EXPECT_EQ(readOutlined<TXMLStavZbozi>(outline, "Zbozi/Stavy", showStock),
                  readWhole<TXMLStavZbozi>(goods.Stavy(), showStock));
        EXPECT_EQ(readOutlined<TXMLIVyrobce>(outline, "Vyrobci", showMaker),
                  QStringList({QStringLiteral("1|Výrobce & syn")}));

        EXPECT_EQ(outline.count("Zbozi/Karty", "IKarta"), 5);
        EXPECT_EQ(outline.count("Zbozi/Karty", "DKarta"), 2);
        // The commented-out IKategorie is not an entry, so two placements remain.
        EXPECT_EQ(outline.count("Zbozi/Kategorie", "IKategorie"), 2);
        EXPECT_EQ(outline.count("Zbozi/Stavy", "StavZbozi"), 3);
        EXPECT_EQ(outline.count("Vyrobci", "IVyrobce"), 1);
        EXPECT_EQ(outline.count("Vyrobci", "DVyrobce"), 0);
        EXPECT_EQ(outline.count("Zbozi/Nahrady", "INahrada"), 0);
        // A listed section that is absent from the text yields no pieces and a count of 0.
        EXPECT_TRUE(outline.pieces("Zbozi/Nahrady", "INahrada").empty());
        // A list nobody asked for has no entries.
        EXPECT_EQ(outline.count("Zbozi/Karty", "Jine"), 0);
        // The pieces hold at most the asked number of entries.
        qint64 inPieces = 0;
        // The piece counts must add up to all 5 cards, with none dropped or repeated at piece
        // boundaries.
        for (const XmlPiece& piece : outline.pieces("Zbozi/Karty", "IKarta")) {
            EXPECT_LE(piece.count, perPiece);
            inPieces += piece.count;
        }
        EXPECT_EQ(inPieces, 5);
    }
}

TEST(XmlOutlineTest, AnIllFormedTextFailsAsAWhole) {
    const std::string whole = Document;
    const struct {
        const char* what;
        std::string text;
        const char* expected;
    } cases[] = {
        {"cut short in the last list", whole.substr(0, whole.find("<StavZbozi KOD_ZBO=\"3\"")),
         "je poškozený"},
        {"cut short after the last entry", whole.substr(0, whole.find("</Stavy>")),
         "je poškozený"},
        {"a wrong end tag",
         "<Aktualizace><Zbozi><Karty><IKarta KOD_ZBO=\"1\"></IKartx></Karty></Zbozi></Aktualizace>",
         "je poškozený"},
        {"a bad tag at the end", whole + "<Aktualizace>", "je poškozený"},
        {"an unknown entity",
         "<Aktualizace><Vyrobci><IVyrobce KOD_VYR=\"1\"><NAZEV>&nbsp;</NAZEV></IVyrobce>"
         "</Vyrobci></Aktualizace>",
         "je poškozený"},
        {"no root", "<?xml version=\"1.0\"?>", "je poškozený"},
        {"nothing", "", "je poškozený"},
        {"entities of its own",
         "<!DOCTYPE Aktualizace [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;\">]><Aktualizace>&b;</Aktualizace>",
         "vlastní entity"},
    };
    // Each case must throw BlockError while the outline is built. Damaged text carries the damage
    // message, and a DOCTYPE that defines its own entities carries a message of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Pieces of 2 entries mean damage past the first piece must still fail construction as
            // a whole.
            XmlOutline outline(textOf(QByteArray::fromStdString(c.text)), Lists, 2);
            ADD_FAILURE() << "read without failure";
        } catch (const BlockError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.expected)))
                << error.message().toStdString();
        }
    }
}

// A text in another encoding reads as its characters: declared Windows-1250, or
// UTF-16 told by its byte-order mark.
TEST(XmlOutlineTest, TextsInOtherEncodingsReadAsTheirCharacters) {
    // The names use letters outside ASCII, so any wrong decoding changes them.
    const QString names = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
    const QString body =
        QStringLiteral(
            "<Aktualizace Datum=\"1.2.2026\"><Zbozi><Karty><IKarta KOD_ZBO=\"7\"><NAZEV>") +
        names + QStringLiteral("</NAZEV></IKarta></Karty></Zbozi></Aktualizace>");
    QStringEncoder windows1250("windows-1250");
    const QByteArray declared = QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"?>") +
                                QByteArray(windows1250.encode(body));
    // hasError would mean some character of body has no Windows-1250 form, which would spoil the
    // declared case.
    ASSERT_FALSE(windows1250.hasError());
    // WriteBom puts the byte-order mark first, and that mark tells the reader the text is UTF-16.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray wide =
        utf16.encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + body);

    for (const QByteArray& bytes : {declared, wide}) {
        // One entry per piece, so the single card fills its own piece.
        const XmlOutline outline(textOf(bytes), Lists, 1);
        const QStringList cards = readOutlined<TXMLIKarta>(outline, "Zbozi/Karty", showCard);
        EXPECT_EQ(cards, QStringList({QStringLiteral("7|") + names + QLatin1Char('|')}));
        EXPECT_EQ(BindAktualizace(outline.rootDocument()).Datum(), QStringLiteral("1.2.2026"));
    }
}

// Received with SetKeepsText, a data document stays its text; a Message in its
// place is parsed as ever.
TEST(XmlOutlineTest, AReceivedDataDocumentIsKeptAsItsText) {
    TcpListener listener;
    listener.listen(QStringLiteral("127.0.0.1"), 0);
    TcpConnection client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(listener.port());
    client.connect();
    std::unique_ptr<TcpConnection> server = listener.accept(5000);
    ASSERT_TRUE(server);
    // Frames one entry as a sender does: a 4-byte big-endian length, then the archive.
    auto send = [&](const char* entry, const std::string& text) {
        const QByteArray archive = PackZipEntry(QLatin1String(entry), text);
        QByteArray prefix(4, Qt::Uninitialized);
        qToBigEndian(qint32(archive.size()), prefix.data());
        server->write(prefix + archive);
    };

    send("file.xml", Document);
    TIXML data;
    data.SetKeepsText(true);
    // With SetKeepsText, the data document is not parsed: Receive returns null and Text holds the
    // inflated bytes, equal to the text that was sent.
    EXPECT_FALSE(data.Receive(client));
    ASSERT_TRUE(data.Text());
    EXPECT_EQ(std::string(data.Text()->data(), data.Text()->size()), std::string(Document));

    send("message.xml", "<Message><ID>3</ID><TEXT>Nic nového.</TEXT></Message>");
    // The same receiver then gets a Message. It is parsed as before and Text is cleared, so the
    // earlier text is not left behind.
    const XmlDocumentPtr message = data.Receive(client);
    EXPECT_TRUE(data.IsMessage());
    EXPECT_FALSE(data.Text());
    EXPECT_EQ(BindMessage(message).TEXT(), QStringLiteral("Nic nového."));
}

} // namespace
