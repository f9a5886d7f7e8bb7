// The catalog update over documents exactly as a server may write them: a plain
// loopback server sends the text given, byte for byte, in place of the catalog.

#include "sync/CatalogUpdate.h"

#include "protocol/Message.h"
#include "protocol/RequestKinds.h"
#include "protocol/TcpConnection.h"
#include "protocol/ZipBlock.h"
#include "sync/UpdateFixture.h"

#include <QStringEncoder>
#include <QtEndian>
#include <thread>

using namespace synchro;

namespace {

// One session: the greeting, the login accepted, the catalog request answered
// with the text as the data document, then whatever the client sends until it
// closes.
class PlainServer {
public:
    explicit PlainServer(QByteArray text) : m_text(std::move(text)) {
        m_listener.listen(QStringLiteral("127.0.0.1"), 0);
        m_thread = std::thread([this] { serve(); });
    }
    ~PlainServer() { m_thread.join(); }
    int port() const { return m_listener.port(); }

private:
    static void sendBlock(protocol::TcpConnection& connection, const char* entry,
                          const std::string& text) {
        const QByteArray archive = protocol::PackZipEntry(QLatin1String(entry), text);
        QByteArray prefix(4, Qt::Uninitialized);
        qToBigEndian(qint32(archive.size()), prefix.data());
        connection.write(prefix + archive);
    }
    static void reply(protocol::TcpConnection& connection, const char* text) {
        sendBlock(connection, protocol::MessageEntryName,
                  std::string("<Message><ID>0</ID><TEXT>") + text + "</TEXT></Message>");
    }

    void serve() {
        std::unique_ptr<protocol::TcpConnection> connection = m_listener.accept(30000);
        if (!connection)
            return;
        connection->setReadTimeout(30000);
        try {
            connection->write(QByteArray("Server\r\n"));
            connection->readBytes(synctest::ClientId.size());
            reply(*connection, "Welcome");
            protocol::TIMessage login;
            login.Receive(*connection);
            reply(*connection, "OK");
            protocol::TIMessage request;
            request.Receive(*connection);
            reply(*connection, "Data");
            sendBlock(*connection, protocol::DefaultEntryName, m_text.toStdString());
            for (;;) {
                protocol::TIMessage next;
                next.Receive(*connection);
            }
        } catch (const std::exception&) {
            // The client has logged out and closed the connection.
        }
    }

    QByteArray m_text;
    protocol::TcpListener m_listener;
    std::thread m_thread;
};

const QString Names[] = {QStringLiteral("Příliš žluťoučký kůň"),
                         QStringLiteral("úpěl ďábelské ódy"),
                         QStringLiteral("Šťastná ŘEŘICHA & spol.")};

// Goods 1 to 3 named with Names, the manufacturer with the first of them.
QString catalogBody() {
    QString body =
        QStringLiteral(
            "<Aktualizace Datum=\"15.12.2026 10:20:30\"><Vyrobci><IVyrobce KOD_VYR=\"40\">"
            "<NAZEV>%1</NAZEV><AKTIVA>1</AKTIVA></IVyrobce></Vyrobci><Zbozi><Karty>")
            .arg(Names[0]);
    for (int kod = 1; kod <= 3; ++kod) {
        QString name = Names[kod - 1];
        name.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
        body +=
            QStringLiteral(
                "<IKarta KOD_ZBO=\"%1\"><NAZEV>%2</NAZEV><VOLNO>1</VOLNO><CENA>1.5</CENA>"
                "<AKTIV>1</AKTIV><KOD_VYR>40</KOD_VYR><KOD_CEN>A01</KOD_CEN><KOD_DRU>1</KOD_DRU>"
                "<KOD_CSK>CS</KOD_CSK><DPH>21</DPH><VOLNE>1</VOLNE><BALENI1>1</BALENI1>"
                "<KOD_OBJTYP>01</KOD_OBJTYP><KOD_PRI>P</KOD_PRI><NAZEV_DOPL/><IS_FOTO>0</IS_FOTO>"
                "</IKarta>")
                .arg(kod)
                .arg(name);
    }
    body += QStringLiteral(
        "</Karty><Stavy><StavZbozi KOD_ZBO=\"2\"><VOLNO>6</VOLNO></StavZbozi></Stavy>"
        "</Zbozi></Aktualizace>");
    return body;
}

class CatalogTextTest : public synctest::UpdateTest {
protected:
    void run(const QByteArray& text) {
        PlainServer server(text);
        setAccount(server.port(), synctest::Login, synctest::Password);
        EXPECT_TRUE(runRequest(protocol::Request::Catalog, QStringLiteral("Akt. sortimentu"),
                               &CatalogUpdate));
        session.reset();
    }

    int count(const QString& sql) { return scalar(sql).toInt(); }
};

// A document in Windows-1250, as its declaration says, stores the same names as
// one in UTF-8.
TEST_F(CatalogTextTest, ADocumentInWindows1250StoresItsCzechNames) {
    QStringEncoder windows1250("windows-1250");
    const QByteArray text = QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n") +
                            QByteArray(windows1250.encode(catalogBody()));
    ASSERT_FALSE(windows1250.hasError());
    run(text);

    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join('\n').toStdString();
    for (int kod = 1; kod <= 3; ++kod)
        EXPECT_EQ(scalar(QStringLiteral("select NAZEV from ZBOZI where KOD_ZBO = %1").arg(kod))
                      .toString(),
                  Names[kod - 1]);
    EXPECT_EQ(scalar(QStringLiteral("select NAZEV from VYROBCE where KOD_VYR = 40")).toString(),
              Names[0]);
    EXPECT_EQ(scalar(QStringLiteral("select VOLNO from ZBOZI where KOD_ZBO = 2")).toInt(), 6);
    EXPECT_EQ(context.StepsText(), QStringLiteral("5/5"));
    EXPECT_FALSE(storedDate(protocol::UpdateKind::Catalog).isNull());
}

// A document that is not well-formed fails before anything is stored, also when
// the fault lies after all the entries the update reads; the failure names no
// procedure, as none has run.
TEST_F(CatalogTextTest, AnIllFormedDocumentFailsBeforeAnythingIsStored) {
    const QByteArray whole = catalogBody().toUtf8();
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"cut short", whole.left(whole.indexOf("</Stavy>"))},
        {"a wrong end tag", QByteArray(whole).replace("</IKarta>", "</IKartx>")},
        {"a bad tag after the lists", QByteArray(whole).replace("</Zbozi>", "</Zbozi><Ciselniky>")},
    };
    const int makers = count(QStringLiteral("select count(*) from VYROBCE"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        run(c.text);
        ASSERT_EQ(messages.shown().size(), 1u);
        const QString shown = messages.shown()[0].text;
        EXPECT_TRUE(
            shown.startsWith(QStringLiteral("Přijatý dokument XML je poškozený")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("(ID:"))) << shown.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from ZBOZI")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from VYROBCE")), makers);
        EXPECT_TRUE(storedDate(protocol::UpdateKind::Catalog).isNull());
    }
}

} // namespace
