// The distributor's server simulator, driven over 127.0.0.1 through the client's own
// protocol classes.

#include "distributor/DemoData.h"
#include "distributor/Options.h"
#include "distributor/Server.h"
#include "protocol/Aktualizace.h"
#include "protocol/Cenik.h"
#include "protocol/Message.h"
#include "protocol/Obchod.h"
#include "protocol/Objednavka.h"
#include "protocol/ProtocolError.h"
#include "protocol/RemoteSql.h"
#include "protocol/TcpConnection.h"
#include "protocol/md5.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace distributor;
using namespace protocol;

namespace {

// Runs the distributor simulator end to end over loopback. Each DistributorTest case builds
// Options (demo data, accounts, fault rules, folders), starts its own Server and talks to it
// through a Client that must do greeting, client-id handshake and welcome before anything else. A
// request is a TIMessage with id, text and parameters, optionally followed by an uploaded XML
// document; a reply with ID 0 is followed by a data block that the Bind* helpers read as typed
// views. Order cases chain calls: freeStock reads the catalog, sendOrder (50) returns a number
// that resends and confirmation (51) depend on. Option parsing, demo data generation and the
// standalone executable are tested without the fixture.
const QByteArray ClientId = "VITRANT-DESK-09";
const QString Login = QStringLiteral("novak");
const QString Password = QStringLiteral("Žluťoučký kůň");
const QString DisplayName = QStringLiteral("Zubní ordinace MUDr. Novák");
// Size of the demo catalog; the card, price and picture-share expectations below are all computed
// from it, so changing it moves those bounds with it.
constexpr int DemoGoods = 300;

// A client session as the ordering client runs one: greeting, handshake, welcome.
class Client {
public:
    // The order of reads and writes follows the server's session: it sends a greeting line first,
    // then expects the bare client id with no message framing, then answers with one message.
    // Reading the welcome here leaves the stream at a message boundary for login or request. With
    // a foreign id the welcome still arrives, but with a nonzero ID, and the connection closes
    // after it.
    explicit Client(int port, const QByteArray& clientId = ClientId)
        : m_connection(std::make_unique<TcpConnection>()) {
        m_connection->setHost(QStringLiteral("127.0.0.1"));
        m_connection->setPort(port);
        m_connection->setReadTimeout(60000); // a broken server fails the test, not hangs it
        m_connection->connect();
        greeting = m_connection->readLn();
        m_connection->write(clientId);
        welcome = receiveMessage();
    }

    // Reads one framed message and binds it; failures surface as the exceptions the fault cases
    // expect, such as ConnectionClosedError after a cut and BlockError for a damaged block.
    TXMLMessage receiveMessage() {
        TIMessage message;
        return BindMessage(message.Receive(*m_connection));
    }

    // Login is request 100 with three name=value parameters. The password leaves only as
    // PasswordDigest, never as its text. The default version "900" is accepted; the refused cases
    // show that "9.0" and "0" are not.
    TXMLMessage login(const QString& login, const QString& password,
                      const QString& version = QStringLiteral("900")) {
        TIMessage request(100,
                          QStringList{QStringLiteral("login=") + login,
                                      QStringLiteral("password=") + PasswordDigest(password),
                                      QStringLiteral("version=") + version},
                          QStringLiteral("Login"));
        request.Send(*m_connection);
        return receiveMessage();
    }

    // What one request brings back: the status message always, the data document only when that
    // message has ID 0.
    struct Reply {
        TXMLMessage message;
        XmlDocumentPtr document; // read after a reply 0
        // True when the data block is itself a message, as the message-for fault sends in place of
        // data; BindMessage then reads it.
        bool documentIsMessage = false;
    };

    // The upload is written right after the header, before any read, so the server gets header and
    // document together. A data block is read only after a reply with ID 0; after a refusal
    // nothing follows, so the next request starts on a clean message boundary.
    Reply request(qint32 id, const QString& text, const QStringList& params = {},
                  const XmlDocumentPtr& upload = nullptr) {
        TIMessage(id, params, text).Send(*m_connection);
        if (upload)
            TISendXML(upload).Send(*m_connection);
        Reply reply;
        reply.message = receiveMessage();
        if (reply.message.ID() == 0) {
            TIXML data;
            reply.document = data.Receive(*m_connection);
            reply.documentIsMessage = data.IsMessage();
        }
        return reply;
    }

    // Request id -1 with text Exit ends the session; nothing is read back.
    void exit() { TIMessage(-1, QStringLiteral("Exit")).Send(*m_connection); }

    // Lets a test hook the connection's events, as the delay case does with its idle callback.
    TcpConnection& connection() { return *m_connection; }

    QByteArray greeting;
    TXMLMessage welcome;

private:
    std::unique_ptr<TcpConnection> m_connection;
};

// Wraps a date in single quotes, the form date parameters take: dd.MM.yyyy becomes 'dd.MM.yyyy'.
// The literal null is sent without quotes.
QString quoted(const QString& date) {
    return QLatin1Char('\'') + date + QLatin1Char('\'');
}

// A catalog request carries two date parameters; both get the same value here, null for a full
// catalog or a quoted date for changes since then.
QStringList catalogDates(const QString& datum) {
    return {QStringLiteral("datum=") + datum, QStringLiteral("datum_kat=") + datum};
}

// Two accounts so that ownership of order numbers can be tested across them; the fixed seed 7
// drives demo data generation.
Options demoOptions() {
    Options options;
    options.clientId = ClientId;
    options.accounts = {Account{Login, Password, DisplayName},
                        Account{QStringLiteral("dvorak"), QStringLiteral("heslo"),
                                QStringLiteral("Laboratoř Dvořák")}};
    options.demoGoods = DemoGoods;
    options.seed = 7;
    return options;
}

class DistributorTest : public ::testing::Test {
protected:
    // Each case starts a fresh server, so counters such as those of once faults begin anew.
    // HoldFaultsWaitForTheirFile calls it once per loop pass; the assignment replaces and destroys
    // the previous server.
    void start(const Options& options = demoOptions()) {
        m_server = std::make_unique<Server>(options, nullptr);
        m_server->start();
    }
    // Destroys the server after each case so none outlives its test.
    void TearDown() override { m_server.reset(); }

    // A session logged in as the first demo account. The login check is an EXPECT, so a failed
    // login is reported and the test goes on with a refused session. Client owns its connection
    // through a unique_ptr, so it is moved out, not copied.
    Client loggedIn() {
        Client client(m_server->port());
        EXPECT_EQ(client.login(Login, Password).ID(), 0);
        return client;
    }

    int port() const { return m_server->port(); }

private:
    std::unique_ptr<Server> m_server;
};

// The greeting is a fixed raw line read before the handshake; the welcome must be a success with
// some text.
TEST_F(DistributorTest, GreetsAcceptsTheHandshakeAndWelcomes) {
    start();
    Client client(port());
    EXPECT_EQ(client.greeting, QByteArray("VITRANT distributor server ready"));
    EXPECT_EQ(client.welcome.ID(), 0);
    EXPECT_FALSE(client.welcome.TEXT().isEmpty());
}

// Reply parameters are gathered by name; a missing name maps to an empty string, so the isEmpty
// checks also catch absent parameters.
TEST_F(DistributorTest, LoginGivesTheUserAndLinesForTheUser) {
    start();
    Client client(port());
    const TXMLMessage reply = client.login(Login, Password);
    ASSERT_EQ(reply.ID(), 0);
    std::map<QString, QString> params;
    for (int i = 0; i < reply.Param().Count(); ++i)
        params[reply.Param()[i].NAME()] = reply.Param()[i].VALUE();
    EXPECT_EQ(params[QStringLiteral("user")], DisplayName);
    EXPECT_FALSE(params[QStringLiteral("info")].isEmpty());
    EXPECT_FALSE(params[QStringLiteral("informace")].isEmpty());
}

// One refused-login case; name becomes both the test name suffix and its printout.
struct BadLogin {
    const char* name;
    QString login;
    QString password;
    QString version;
};

// Lets gtest print a case by its name instead of a byte dump of the struct.
void PrintTo(const BadLogin& c, std::ostream* os) { *os << c.name; }

class RefusedLoginTest : public DistributorTest, public ::testing::WithParamInterface<BadLogin> {};

// After a refusal the same connection stays usable, and a data request is still refused because no
// login succeeded.
TEST_P(RefusedLoginTest, IsRefusedWithACzechText) {
    start();
    Client client(port());
    const TXMLMessage reply =
        client.login(GetParam().login, GetParam().password, GetParam().version);
    EXPECT_NE(reply.ID(), 0);
    EXPECT_FALSE(reply.TEXT().isEmpty());
    // Still not logged in: data requests are refused.
    EXPECT_NE(client.request(24, QStringLiteral("Akt. uživatele")).message.ID(), 0);
}

// Four ways to fail login: wrong password, unknown login, a version that is not a number, and
// version zero. The lambda turns each case's name into its test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLoginTest,
    ::testing::Values(BadLogin{"WrongPassword", Login, QStringLiteral("zluty kun"), "900"},
                      BadLogin{"UnknownLogin", QStringLiteral("nikdo"), Password, "900"},
                      BadLogin{"VersionNotANumber", Login, Password, "9.0"},
                      BadLogin{"VersionZero", Login, Password, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A foreign client id gets an error welcome, and the next read finds the connection closed by the
// server.
TEST_F(DistributorTest, WrongClientIdGetsAMessageAndTheConnectionCloses) {
    start();
    Client client(port(), QByteArray("SOMEONE-ELSE-15"));
    EXPECT_NE(client.welcome.ID(), 0);
    EXPECT_FALSE(client.welcome.TEXT().isEmpty());
    EXPECT_THROW(client.receiveMessage(), ConnectionClosedError);
}

// A refused request does not end the session: login afterwards succeeds and the same request then
// gets ID 0.
TEST_F(DistributorTest, RequestBeforeLoginIsRefusedAndTheSessionGoesOn) {
    start();
    Client client(port());
    const Client::Reply refused = client.request(7, QStringLiteral("Akt. ceníku"));
    EXPECT_NE(refused.message.ID(), 0);
    EXPECT_FALSE(refused.message.TEXT().isEmpty());
    EXPECT_EQ(client.login(Login, Password).ID(), 0);
    EXPECT_EQ(client.request(7, QStringLiteral("Akt. ceníku")).message.ID(), 0);
}

// A full catalog, both dates null, must hold every code list, manufacturers and all demo cards
// with no deletions.
TEST_F(DistributorTest, FullCatalogHoldsEverySection) {
    start();
    Client client = loggedIn();
    const Client::Reply reply =
        client.request(10, QStringLiteral("Akt. sortimentu"), catalogDates(QStringLiteral("null")));
    ASSERT_EQ(reply.message.ID(), 0);
    const TXMLAktualizace catalog = BindAktualizace(reply.document);
    EXPECT_TRUE(ToDateTime(catalog.Datum(), QStringLiteral("Datum")).isValid());
    const TXMLCiselnikyTyp lists = catalog.Ciselniky();
    EXPECT_GT(lists.Cis_cenik().ICis_cenik().Count(), 0);
    EXPECT_GT(lists.Cis_dz().ICis_dz().Count(), 0);
    EXPECT_GT(lists.Cis_druh().ICis_druh().Count(), 0);
    EXPECT_GT(lists.Cis_objtyp().ICis_objtyp().Count(), 0);
    EXPECT_GT(lists.E_KATEGORIE().IE_KATEGORIE().Count(), 0);
    EXPECT_GT(catalog.Vyrobci().IVyrobce().Count(), 0);

    // The tree has several levels: some node hangs under a node that is not a root.
    const TXMLIE_KAT_STROMList nodes = lists.E_KAT_STROM().IE_KAT_STROM();
    // Maps each tree node to its parent. For a node, parentOf[node.second] is the grandparent; a
    // nonzero one proves at least three levels. operator[] on a root's parent 0 adds a 0 entry,
    // which std::map allows while iterating.
    std::map<qint32, qint32> parentOf;
    for (int i = 0; i < nodes.Count(); ++i)
        parentOf[nodes[i].ID()] = nodes[i].ID_PARENT();
    EXPECT_TRUE(std::any_of(parentOf.begin(), parentOf.end(),
                            [&](const auto& node) { return parentOf[node.second] != 0; }));

    const TXMLZboziTyp goods = catalog.Zbozi();
    const TXMLIKartaList cards = goods.Karty().IKarta();
    ASSERT_EQ(cards.Count(), DemoGoods);
    EXPECT_EQ(goods.Karty().DKarta().Count(), 0);
    // Counts cards with a picture; each picture is base64 JPEG and must decode into a non-null
    // image.
    int pictures = 0;
    for (int i = 0; i < cards.Count(); ++i) {
        EXPECT_FALSE(cards[i].NAZEV().isEmpty());
        // The result is unused; the call is made only for ToDecimal's own handling of the CENA
        // text.
        ToDecimal(cards[i].CENA(), QStringLiteral("CENA"));
        if (cards[i].IS_FOTO() == 1) {
            ++pictures;
            const QImage image =
                QImage::fromData(QByteArray::fromBase64(cards[i].FOTO().toLatin1()), "JPEG");
            EXPECT_FALSE(image.isNull());
        }
    }
    // With 300 goods the picture share must be strictly between 15 and 60.
    EXPECT_GT(pictures, DemoGoods / 20);
    EXPECT_LT(pictures, DemoGoods / 5);
    EXPECT_GT(goods.Nahrady().INahrada().Count(), 0);
    // At least one category link per goods, and stock rows for more than half of them, over 150 of
    // 300.
    EXPECT_GE(goods.Kategorie().IKategorie().Count(), DemoGoods);
    EXPECT_GT(goods.Stavy().Count(), DemoGoods / 2);
}

TEST_F(DistributorTest, IncrementalCatalogAfterAFullOneCarriesTheChangesAndAFullStock) {
    Options options = demoOptions();
    // With three catalog changes configured, the increment is expected to carry exactly three
    // changed cards and one deletion, and no code lists or manufacturers.
    options.catalogChanges = 3;
    start(options);
    Client client = loggedIn();
    const TXMLAktualizace full = BindAktualizace(
        client.request(10, QStringLiteral("Akt. sortimentu"), catalogDates(QStringLiteral("null")))
            .document);
    // The full catalog's own Datum, quoted, is the since-date of the second request; the
    // increment's Datum must be later.
    const Client::Reply reply =
        client.request(10, QStringLiteral("Akt. sortimentu"), catalogDates(quoted(full.Datum())));
    ASSERT_EQ(reply.message.ID(), 0);
    const TXMLAktualizace changes = BindAktualizace(reply.document);
    EXPECT_GT(ToDateTime(changes.Datum(), QString()), ToDateTime(full.Datum(), QString()));
    EXPECT_EQ(changes.Zbozi().Karty().IKarta().Count(), 3);
    ASSERT_EQ(changes.Zbozi().Karty().DKarta().Count(), 1);
    EXPECT_EQ(changes.Ciselniky().Cis_cenik().ICis_cenik().Count(), 0);
    EXPECT_EQ(changes.Vyrobci().IVyrobce().Count(), 0);
    // The stock snapshot stays complete; only the deleted goods may have left it.
    EXPECT_GE(changes.Zbozi().Stavy().Count(), full.Zbozi().Stavy().Count() - 1);
    // The deleted card's goods code must not appear in the increment's stock list.
    const qint32 deleted = changes.Zbozi().Karty().DKarta()[0].KOD_ZBO();
    const TXMLStavyTyp stock = changes.Zbozi().Stavy();
    for (int i = 0; i < stock.Count(); ++i)
        EXPECT_NE(stock[i].KOD_ZBO(), deleted);
}

TEST_F(DistributorTest, CatalogSinceAPastDateIsASubsetWithDeletions) {
    start();
    Client client = loggedIn();
    // The date form the client sends for midnight: the date alone.
    const QString since =
        quoted(QDate::currentDate().addDays(-61).toString(QStringLiteral("dd.MM.yyyy")));
    const Client::Reply reply =
        client.request(10, QStringLiteral("Akt. sortimentu"), catalogDates(since));
    ASSERT_EQ(reply.message.ID(), 0);
    const TXMLZboziTyp goods = BindAktualizace(reply.document).Zbozi();
    EXPECT_GT(goods.Karty().IKarta().Count(), 0);
    EXPECT_LT(goods.Karty().IKarta().Count(), DemoGoods);
    EXPECT_GT(goods.Karty().DKarta().Count(), 0);
    EXPECT_GT(goods.Stavy().Count(), DemoGoods / 2);
}

TEST_F(DistributorTest, AMalformedDateIsRefused) {
    start();
    Client client = loggedIn();
    // Month 31 cannot parse, so the invoice request is refused instead of answered.
    EXPECT_NE(
        client.request(30, QStringLiteral("Akt. faktur"), {QStringLiteral("datum='31.31.2024'")})
            .message.ID(),
        0);
}

TEST_F(DistributorTest, AccountDocumentsHavePlausibleContent) {
    start();
    Client client = loggedIn();

    const TXMLCenikTyp prices =
        BindCenik(client.request(7, QStringLiteral("Akt. ceníku")).document);
    // One price per demo goods; the first must be positive.
    ASSERT_EQ(prices.Count(), DemoGoods);
    EXPECT_GT(ToDecimal(prices[0].CENA(), QStringLiteral("CENA")), 0);

    const TXMLUserInfoTyp user =
        BindUserInfo(client.request(24, QStringLiteral("Akt. uživatele")).document);
    EXPECT_EQ(user.NAZEV(), DisplayName);
    EXPECT_FALSE(user.MESTO().isEmpty());

    const TXMLRabatsTyp discounts =
        BindRabats(client.request(16, QStringLiteral("Akt. rabatů")).document);
    // RABAT is asserted nonempty because index 0 is read below; actions, their buy goods (R_ZA)
    // and gift goods (R_CO) must all be present.
    ASSERT_GT(discounts.RABAT().Count(), 0);
    EXPECT_GT(discounts.R_ZA().Count(), 0);
    EXPECT_GT(discounts.R_CO().Count(), 0);
    EXPECT_TRUE(ToDateTime(discounts.RABAT()[0].DATUM_DO(), QString()).isValid());

    const TXMLEvidPolTyp registered =
        BindEvidPol(client.request(17, QStringLiteral("Akt. obj. položek")).document);
    EXPECT_GT(registered.Count(), 0);

    const TXMLStatistikyTyp stats = BindStatistiky(
        client.request(20, QStringLiteral("Akt. statistik"), {QStringLiteral("datum=null")})
            .document);
    // Statistics with datum=null carry 24 monthly turnover and assortment rows, the two years
    // DemoDataTest checks per account.
    EXPECT_EQ(stats.Obraty().Count(), 24);
    EXPECT_EQ(stats.Sortimenty().Count(), 24);
    EXPECT_GT(stats.Sortimenty_zbo().Count(), 0);
    EXPECT_GT(stats.Sortimenty_vyr().Count(), 0);
    EXPECT_GT(stats.Sortimenty_cen().Count(), 0);
    EXPECT_TRUE(ToDateTime(stats.DATUM(), QString()).isValid());

    const TXMLRemoteSql scripts =
        BindRemoteSql(client.request(101, QStringLiteral("RemoteSQL")).document);
    // Without a scripts folder the RemoteSQL list is empty.
    EXPECT_EQ(scripts.Count(), 0);
}

TEST_F(DistributorTest, InvoicesSinceADateAreFewerAndCarryTheDeletedOne) {
    start();
    Client client = loggedIn();
    // All invoices: at least 40 and no deletions.
    const TXMLFakturyTyp all = BindFaktury(
        client.request(30, QStringLiteral("Akt. faktur"), {QStringLiteral("datum=null")}).document);
    EXPECT_GE(all.IFaktura().Count(), 40);
    EXPECT_EQ(all.DFaktura().Count(), 0);
    // A date with time of day, unlike the date-only form of the catalog case; since then there
    // must be fewer invoices and exactly one deletion.
    const QString monthAgo =
        QDateTime::currentDateTime().addDays(-30).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    const TXMLFakturyTyp recent =
        BindFaktury(client
                        .request(30, QStringLiteral("Akt. faktur"),
                                 {QStringLiteral("datum=") + quoted(monthAgo)})
                        .document);
    EXPECT_LT(recent.IFaktura().Count(), all.IFaktura().Count());
    EXPECT_EQ(recent.DFaktura().Count(), 1);
}

TEST_F(DistributorTest, ScriptsComeFromTheFolderInNameOrder) {
    QTemporaryDir folder;
    // ASSERT_TRUE inside the lambda returns only from the lambda, so a failed write does not stop
    // the test there.
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // As the expectations read the folder: only .sql files count, the number before the first
    // underscore becomes ID, the rest of the name with underscores as spaces becomes INFO, and the
    // contents become SQL. Sorted by number, 0007 comes before 0012 though written second;
    // poznamky.txt is skipped.
    write(QStringLiteral("0012_Oprava_cen.sql"), "update cenik set cena=1 where 1=0;");
    write(QStringLiteral("0007_Nový_index.sql"), "create index x on zbozi(nazev);");
    write(QStringLiteral("poznamky.txt"), "no script");
    Options options = demoOptions();
    options.scriptsDir = folder.path();
    start(options);
    Client client = loggedIn();
    const TXMLRemoteSql scripts =
        BindRemoteSql(client.request(101, QStringLiteral("RemoteSQL")).document);
    ASSERT_EQ(scripts.Count(), 2);
    EXPECT_EQ(scripts[0].ID(), 7);
    EXPECT_EQ(scripts[0].INFO(), QStringLiteral("Nový index"));
    EXPECT_EQ(scripts[1].ID(), 12);
    EXPECT_EQ(scripts[1].SQL(), QStringLiteral("update cenik set cena=1 where 1=0;"));
}

TEST_F(DistributorTest, NewerProgramIsSentOnlyToOlderVersions) {
    QTemporaryDir folder;
    QByteArray installer;
    // 3000 bytes of a repeating non-text pattern; char(i * 7) wraps, so the base64 round trip is
    // checked on arbitrary byte values, not just text.
    for (int i = 0; i < 3000; ++i)
        installer.append(char(i * 7));
    QFile file(folder.filePath(QStringLiteral("VitrantSetup.exe")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(installer);
    // Closed before the server starts so the whole installer is on disk when it is read.
    file.close();
    Options options = demoOptions();
    options.programVersion = QStringLiteral("9.1.0.0");
    options.programFile = file.fileName();
    start(options);
    Client client = loggedIn();

    const Client::Reply newer = client.request(12, QStringLiteral("Akt. verze programu"),
                                               {QStringLiteral("version=9000000")});
    ASSERT_EQ(newer.message.ID(), 0);
    const TXMLClientPrgTyp program = BindClientPrg(newer.document);
    EXPECT_EQ(program.VERZE(), QStringLiteral("9.1.0.0"));
    EXPECT_EQ(program.FILE_NAME(), QStringLiteral("VitrantSetup.exe"));
    EXPECT_EQ(QByteArray::fromBase64(program.PROGRAM().toLatin1()), installer);

    const Client::Reply same = client.request(12, QStringLiteral("Akt. verze programu"),
                                              {QStringLiteral("version=9010000")});
    EXPECT_EQ(same.message.ID(), 1);
    EXPECT_FALSE(same.message.TEXT().isEmpty());
}

// Without a program file even version 1 gets ID 1, no newer program.
TEST_F(DistributorTest, WithoutAProgramFileThereIsNeverANewerVersion) {
    start();
    Client client = loggedIn();
    EXPECT_EQ(
        client.request(12, QStringLiteral("Akt. verze programu"), {QStringLiteral("version=1")})
            .message.ID(),
        1);
}

// The free stock of every goods, as the catalog's snapshot tells.
std::map<qint32, qint32> freeStock(Client& client) {
    // Requests a full catalog and keeps only its stock rows as goods code to free amount. Goods
    // without a stock row are absent from the map, which the order case uses to pick a code the
    // server holds no stock for.
    const TXMLStavyTyp stock = BindAktualizace(client
                                                   .request(10, QStringLiteral("Akt. sortimentu"),
                                                            catalogDates(QStringLiteral("null")))
                                                   .document)
                                   .Zbozi()
                                   .Stavy();
    std::map<qint32, qint32> free;
    for (int i = 0; i < stock.Count(); ++i)
        free[stock[i].KOD_ZBO()] = stock[i].VOLNO();
    return free;
}

// One order line; as the order cases expect, evidovat 1 has the unmet rest registered as owed
// (DLUH), while a line with 0 and no stock is dropped.
struct Line {
    qint32 kodZbo;
    qint32 pocet;
    qint16 evidovat;
};

// Builds an order upload: elN 0 for a new order, an earlier number to send it again; cancelled
// holds ID_VYDEJ values of lines to drop. Returns the document that owns the order element, since
// that is what gets uploaded.
XmlDocumentPtr orderDocument(qint32 elN, const std::vector<Line>& lines,
                             const std::vector<qint32>& cancelled = {}) {
    TXMLOrderTyp order = NewOrder();
    order.Set_EL_N(elN);
    order.Set_POZN(QStringLiteral("Dodat do 10:00"));
    for (const Line& line : lines) {
        TXMLIPolozka item = order.IPolozka().Add();
        item.Set_KOD_ZBO(line.kodZbo);
        item.Set_POCET(line.pocet);
        item.Set_EVIDOVAT(line.evidovat);
    }
    for (qint32 id : cancelled)
        order.DPolozka().Add().Set_ID_VYDEJ(id);
    return order.ownerDocument();
}

// The confirmation upload carries only the order number and the note.
XmlDocumentPtr orderInfoDocument(qint32 elN) {
    TXMLOrderInfo info = NewOrderInfo();
    info.Set_EL_N(elN);
    info.Set_POZN(QStringLiteral("Dodat do 10:00"));
    return info.ownerDocument();
}

// Request 50 with obj_id=1; the order document is sent right after the header.
Client::Reply sendOrder(Client& client, const XmlDocumentPtr& order) {
    return client.request(50, QStringLiteral("Odeslání objednávky č.1"),
                          {QStringLiteral("obj_id=1")}, order);
}

TEST_F(DistributorTest, OrderIsAnsweredResentWithACancellationAndCompleted) {
    start();
    Client client = loggedIn();
    const std::map<qint32, qint32> stock = freeStock(client);
    ASSERT_GE(stock.size(), 2u);
    const qint32 registered = stock.begin()->first; // more than in stock, registered
    const qint32 available = std::next(stock.begin())->first;
    // Starts at 10001 and steps past every code with a stock row, so this line names goods the
    // stock snapshot lacks.
    qint32 unavailable = 10001;
    while (stock.count(unavailable))
        ++unavailable;
    // Five more than is free, so five must end up owed; for example 12 free gives 17 wanted, 12
    // delivered and 5 owed.
    const qint32 wanted = stock.at(registered) + 5;

    const std::vector<Line> lines = {
        {registered, wanted, 1}, {available, 1, 1}, {unavailable, 4, 0}};
    const Client::Reply first = sendOrder(client, orderDocument(0, lines));
    ASSERT_EQ(first.message.ID(), 0);
    const TXMLOrderReplyTyp answer = BindOrderReply(first.document);
    const qint32 elN = answer.EL_N();
    EXPECT_GT(elN, 0);
    qint32 delivered = 0, owed = 0;
    std::set<qint32> ids;
    qint32 cancel = 0;
    // Every ID_VYDEJ must be unique. Discount lines and other goods are skipped; the registered
    // goods splits into delivered batches, with SARZE of at most 10 characters and a future
    // EXPIRACE, and owed lines without EXPIRACE. cancel ends as the id of the last delivered
    // batch.
    for (int i = 0; i < answer.Count(); ++i) {
        const TXMLPolozka line = answer[i];
        EXPECT_TRUE(ids.insert(line.ID_VYDEJ()).second);
        EXPECT_NE(line.KOD_ZBO(), unavailable); // not registered: dropped
        if (line.KOD_ZBO() != registered || line.RABAT())
            continue;
        if (line.DLUH()) {
            owed += line.POCET();
            EXPECT_TRUE(line.EXPIRACE().isEmpty());
        } else {
            delivered += line.POCET();
            EXPECT_FALSE(line.SARZE().isEmpty());
            EXPECT_LE(line.SARZE().size(), 10);
            EXPECT_GT(ToDateTime(line.EXPIRACE(), QString()).date(), QDate::currentDate());
            cancel = line.ID_VYDEJ();
        }
    }
    EXPECT_EQ(delivered, stock.at(registered));
    EXPECT_EQ(owed, 5);

    // The same order again with one delivered batch cancelled: the number stays, the
    // batch is not handed out again, and what it held is registered instead.
    const Client::Reply second = sendOrder(client, orderDocument(elN, lines, {cancel}));
    ASSERT_EQ(second.message.ID(), 0);
    const TXMLOrderReplyTyp again = BindOrderReply(second.document);
    EXPECT_EQ(again.EL_N(), elN);
    qint32 owedAgain = 0, dluhId = 0;
    for (int i = 0; i < again.Count(); ++i) {
        // No id of the first answer may return, so the resend issues fresh ids for every line.
        EXPECT_EQ(ids.count(again[i].ID_VYDEJ()), 0u);
        if (again[i].KOD_ZBO() == registered && again[i].DLUH()) {
            owedAgain += again[i].POCET();
            dluhId = again[i].ID_VYDEJ();
        }
    }
    // The cancelled batch's amount is owed on top of the earlier five, so the owed total rises;
    // dluhId keeps the last owed line's id.
    EXPECT_GT(owedAgain, owed);

    const TXMLEvidPolTyp onRecord =
        BindEvidPol(client.request(17, QStringLiteral("Akt. obj. položek")).document);
    // Finds the owed line by dluhId in a registered-items list; nullopt when it is absent.
    auto recordOf = [&](const TXMLEvidPolTyp& list) -> std::optional<TXMLEvidPolozka> {
        for (int i = 0; i < list.Count(); ++i) {
            if (list[i].ID_VYDEJ() == dluhId)
                return list[i];
        }
        return std::nullopt;
    };
    ASSERT_TRUE(recordOf(onRecord));
    EXPECT_EQ(recordOf(onRecord)->DLUH(), 1);

    // Confirmation keeps the order number and moves owed items to a new number EL_N_DLUH, nonzero
    // and different, which the registered-items list must then show on the owed line.
    const Client::Reply completed =
        client.request(51, QStringLiteral("Potvrzení objednávky č.1"), {QStringLiteral("obj_id=1")},
                       orderInfoDocument(elN));
    ASSERT_EQ(completed.message.ID(), 0);
    const TXMLOrderInfo info = BindOrderInfo(completed.document);
    EXPECT_EQ(info.EL_N(), elN);
    EXPECT_GT(info.EL_N_DLUH(), 0);
    EXPECT_NE(info.EL_N_DLUH(), elN);
    const TXMLEvidPolTyp afterCompletion =
        BindEvidPol(client.request(17, QStringLiteral("Akt. obj. položek")).document);
    ASSERT_TRUE(recordOf(afterCompletion));
    EXPECT_EQ(recordOf(afterCompletion)->EL_N(), info.EL_N_DLUH());
}

TEST_F(DistributorTest, CompletedOrderWithoutRegisteredLinesHasNoSecondNumber) {
    start();
    Client client = loggedIn();
    const std::map<qint32, qint32> stock = freeStock(client);
    // A one-piece order of the first stocked goods; with nothing owed, completion must return
    // EL_N_DLUH 0.
    const Client::Reply sent = sendOrder(client, orderDocument(0, {{stock.begin()->first, 1, 1}}));
    const qint32 elN = BindOrderReply(sent.document).EL_N();
    const Client::Reply completed =
        client.request(51, QStringLiteral("Potvrzení objednávky č.1"), {QStringLiteral("obj_id=1")},
                       orderInfoDocument(elN));
    ASSERT_EQ(completed.message.ID(), 0);
    EXPECT_EQ(BindOrderInfo(completed.document).EL_N_DLUH(), 0);
}

TEST_F(DistributorTest, BuyingEnoughForADiscountActionGivesItsGoods) {
    start();
    Client client = loggedIn();
    const std::map<qint32, qint32> stock = freeStock(client);
    const TXMLRabatsTyp discounts =
        BindRabats(client.request(16, QStringLiteral("Akt. rabatů")).document);
    // An action whose first R_ZA goods is in stock for at least one round.
    for (int a = 0; a < discounts.RABAT().Count(); ++a) {
        const TXMLRABAT action = discounts.RABAT()[a];
        qint32 buy = 0, gift = 0;
        double koef = 0;
        // Takes the first R_ZA row of this action: the goods to buy and its coefficient.
        for (int i = 0; i < discounts.R_ZA().Count() && !buy; ++i) {
            if (discounts.R_ZA()[i].ID_RAB() == action.ID()) {
                buy = discounts.R_ZA()[i].KOD_ZBO();
                koef = ToDecimal(discounts.R_ZA()[i].KOEF(), QString());
            }
        }
        // Every R_CO row of the action is visited, so the last one is taken as the gift.
        for (int i = 0; i < discounts.R_CO().Count(); ++i) {
            if (discounts.R_CO()[i].ID_RAB() == action.ID())
                gift = discounts.R_CO()[i].KOD_ZBO();
        }
        // Pieces needed are ZA_POCET divided by KOEF, rounded up: ZA_POCET 10 with KOEF 3 gives
        // ceil(3.33) = 4.
        const qint32 pieces = qint32(std::ceil(action.ZA_POCET() / koef));
        // Skips actions without buy goods, whose gift is the buy goods itself, whose buy goods
        // lacks enough free stock, or whose gift has no stock row.
        if (!buy || buy == gift || !stock.count(buy) || stock.at(buy) < pieces ||
            !stock.count(gift))
            continue;
        // evidovat 0, so nothing is registered; the answer must contain a RABAT line for the gift
        // goods.
        const TXMLOrderReplyTyp answer =
            BindOrderReply(sendOrder(client, orderDocument(0, {{buy, pieces, 0}})).document);
        bool given = false;
        for (int i = 0; i < answer.Count(); ++i)
            given = given || (answer[i].RABAT() == 1 && answer[i].KOD_ZBO() == gift);
        EXPECT_TRUE(given);
        // One action that can be bought is enough; the loop ends with a failure only when none
        // qualifies.
        return;
    }
    FAIL() << "no discount action of the demo data can be bought from stock";
}

TEST_F(DistributorTest, UnknownOrderNumberIsRefusedWith350And351) {
    start();
    Client client = loggedIn();
    // An unknown number is refused with 350 on sending and 351 on confirmation.
    EXPECT_EQ(sendOrder(client, orderDocument(987654, {{10001, 1, 1}})).message.ID(), 350);
    EXPECT_EQ(client
                  .request(51, QStringLiteral("Potvrzení objednávky č.1"),
                           {QStringLiteral("obj_id=1")}, orderInfoDocument(987654))
                  .message.ID(),
              351);
}

TEST_F(DistributorTest, AnotherAccountsOrderNumberIsUnknown) {
    start();
    qint32 elN = 0;
    {
        // The first session ends with this block, so the number is resent from a separate
        // connection of the second account, which must get 350.
        Client novak = loggedIn();
        elN = BindOrderReply(sendOrder(novak, orderDocument(0, {{10001, 1, 1}})).document).EL_N();
    }
    Client dvorak(port());
    ASSERT_EQ(dvorak.login(QStringLiteral("dvorak"), QStringLiteral("heslo")).ID(), 0);
    EXPECT_EQ(sendOrder(dvorak, orderDocument(elN, {{10001, 1, 1}})).message.ID(), 350);
}

// Parses one fault rule into demo options; a parse error is reported with its message, yet the
// options still come back for the case to run.
Options withFault(const QString& fault) {
    Options options = demoOptions();
    QString error;
    EXPECT_TRUE(ParseFaults(fault, &options.faults, &error)) << error.toStdString();
    return options;
}

TEST_F(DistributorTest, RefuseFaultAnswersWithItsCodeAndText) {
    // As this case reads the rule, refuse takes request id, reply ID and text; other requests,
    // such as 24 below, stay normal.
    start(withFault(QStringLiteral("refuse:20:5:Statistiky nejsou k dispozici.")));
    Client client = loggedIn();
    const Client::Reply reply =
        client.request(20, QStringLiteral("Akt. statistik"), {QStringLiteral("datum=null")});
    EXPECT_EQ(reply.message.ID(), 5);
    EXPECT_EQ(reply.message.TEXT(), QStringLiteral("Statistiky nejsou k dispozici."));
    EXPECT_EQ(client.request(24, QStringLiteral("Akt. uživatele")).message.ID(), 0);
}

TEST_F(DistributorTest, MessageForFaultSendsAMessageInPlaceOfTheData) {
    // message-for keeps the reply at ID 0 but sends a message with the given ID and text as the
    // data block.
    start(withFault(QStringLiteral("message-for:7:350:Ceník se právě přepočítává.")));
    Client client = loggedIn();
    const Client::Reply reply = client.request(7, QStringLiteral("Akt. ceníku"));
    ASSERT_EQ(reply.message.ID(), 0);
    EXPECT_TRUE(reply.documentIsMessage);
    EXPECT_EQ(BindMessage(reply.document).ID(), 350);
    EXPECT_EQ(BindMessage(reply.document).TEXT(), QStringLiteral("Ceník se právě přepočítává."));
}

TEST_F(DistributorTest, DelayFaultHoldsTheAnswerBackAndStillAnswers) {
    start(withFault(QStringLiteral("delay:24:500")));
    Client client = loggedIn();
    // The connection says when a wait of the client's went by without a byte.
    int silentSlices = 0;
    // The idle hook counts waits that passed without a byte; it is cleared before the captured
    // counter leaves scope, so no later read calls into a dead variable.
    client.connection().events().idle = [&silentSlices] { ++silentSlices; };
    const Client::Reply reply = client.request(24, QStringLiteral("Akt. uživatele"));
    client.connection().events().idle = nullptr;
    EXPECT_GT(silentSlices, 0) << "the answer came without the server holding it back";
    ASSERT_EQ(reply.message.ID(), 0);
    EXPECT_EQ(BindUserInfo(reply.document).NAZEV(), DisplayName);
}

TEST_F(DistributorTest, CutFaultClosesTheConnectionInsideTheBlock) {
    // The cut rule drops the connection while the catalog block is being sent, so the request
    // throws ConnectionClosedError.
    start(withFault(QStringLiteral("cut:10:5000")));
    Client client = loggedIn();
    EXPECT_THROW(
        client.request(10, QStringLiteral("Akt. sortimentu"), catalogDates(QStringLiteral("null"))),
        ConnectionClosedError);
}

TEST_F(DistributorTest, DamageFaultSendsABlockThatCannotBeRead) {
    start(withFault(QStringLiteral("damage:24")));
    Client client = loggedIn();
    EXPECT_THROW(client.request(24, QStringLiteral("Akt. uživatele")), BlockError);
    // The block had its full length, so the session goes on.
    EXPECT_EQ(client.request(7, QStringLiteral("Akt. ceníku")).message.ID(), 0);
}

TEST_F(DistributorTest, OnceFaultMisbehavesOnlyAtTheFirstRequest) {
    // once-refuse refuses only the first request 24; the second one in the same session already
    // gets ID 0.
    start(withFault(QStringLiteral("once-refuse:24:5:Jednou ne.")));
    Client first = loggedIn();
    EXPECT_EQ(first.request(24, QStringLiteral("Akt. uživatele")).message.ID(), 5);
    EXPECT_EQ(first.request(24, QStringLiteral("Akt. uživatele")).message.ID(), 0);
    Client second = loggedIn(); // counted over every session
    EXPECT_EQ(second.request(24, QStringLiteral("Akt. uživatele")).message.ID(), 0);
}

TEST_F(DistributorTest, HoldFaultsWaitForTheirFile) {
    QTemporaryDir folder;
    const QString release = folder.filePath(QStringLiteral("release"));
    // Each hold variant runs against a fresh server; the release file is created after login,
    // before the request, and the server must delete it when it lets the answer go.
    for (const QString& fault : {QStringLiteral("hold:24:"), QStringLiteral("hold-request:24:"),
                                 QStringLiteral("hold-data:24:")}) {
        SCOPED_TRACE(fault.toStdString());
        // start replaces the server of the previous loop pass.
        start(withFault(fault + release));
        Client client = loggedIn();
        // The file is there from the start: the answer comes, and the file goes.
        {
            QFile file(release);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(
            BindUserInfo(client.request(24, QStringLiteral("Akt. uživatele")).document).NAZEV(),
            DisplayName);
        EXPECT_FALSE(QFile::exists(release));
    }
}

TEST_F(DistributorTest, DataFolderServesItsFilesAccountFilesFirst) {
    QTemporaryDir folder;
    auto write = [&](const QString& name, const QByteArray& text) {
        // Creates the account subfolder for novak/UserInfo.xml; for top-level names the path is
        // "." and mkpath has nothing to do.
        QDir(folder.path()).mkpath(QFileInfo(name).path());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("Cenik.xml"),
          R"(<?xml version="1.0"?><Cenik><Ceny KOD_ZBO="5"><CENA>12.50</CENA></Ceny></Cenik>)");
    write(QStringLiteral("UserInfo.xml"),
          R"(<?xml version="1.0"?><UserInfo><NAZEV>Všichni</NAZEV></UserInfo>)");
    write(QStringLiteral("novak/UserInfo.xml"),
          R"(<?xml version="1.0"?><UserInfo><NAZEV>Jen Novák</NAZEV></UserInfo>)");
    Options options = demoOptions();
    // demoGoods 0 with a dataDir: data comes only from the folder, the account's own UserInfo.xml
    // wins over the shared one, and statistics, with no file, are refused.
    options.demoGoods = 0;
    options.dataDir = folder.path();
    start(options);
    Client client = loggedIn();
    const TXMLCenikTyp prices =
        BindCenik(client.request(7, QStringLiteral("Akt. ceníku")).document);
    ASSERT_EQ(prices.Count(), 1);
    EXPECT_EQ(prices[0].CENA(), QStringLiteral("12.50"));
    EXPECT_EQ(BindUserInfo(client.request(24, QStringLiteral("Akt. uživatele")).document).NAZEV(),
              QStringLiteral("Jen Novák"));
    EXPECT_NE(client.request(20, QStringLiteral("Akt. statistik"), {QStringLiteral("datum=null")})
                  .message.ID(),
              0);
}

TEST(DistributorOptionsTest, ParsesAFullCommandLine) {
    // --faults may repeat and each value may hold several rules separated by commas; as the
    // expectations show, a comma or colon inside a refuse text stays in the text and a colon
    // inside a hold path stays in the path, giving five faults in order.
    const ParsedOptions parsed = ParseOptions(
        {QStringLiteral("--port=0"), QStringLiteral("--client-id"), QString::fromLatin1(ClientId),
         QStringLiteral("--account"), QStringLiteral("novak:tajne:Ordinace Novák"),
         QStringLiteral("--demo-goods"), QStringLiteral("50"), QStringLiteral("--seed"),
         QStringLiteral("3"), QStringLiteral("--faults"),
         QStringLiteral("refuse:20:5:Statistiky: nejsou, zatím.,delay:10:2000"),
         QStringLiteral("--faults"), QStringLiteral("damage:24"), QStringLiteral("--faults"),
         QStringLiteral("once-hold-data:50:/tmp/a:b,once-cut:50:20")});
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    // The third field of --account becomes the display name.
    EXPECT_EQ(parsed.options.accounts.front().displayName, QStringLiteral("Ordinace Novák"));
    ASSERT_EQ(parsed.options.faults.size(), 5);
    EXPECT_EQ(parsed.options.faults[0].text, QStringLiteral("Statistiky: nejsou, zatím."));
    EXPECT_EQ(parsed.options.faults[1].type, FaultType::Delay);
    EXPECT_EQ(parsed.options.faults[1].amount, 2000);
    EXPECT_FALSE(parsed.options.faults[1].once);
    EXPECT_EQ(parsed.options.faults[2].type, FaultType::Damage);
    EXPECT_EQ(parsed.options.faults[3].type, FaultType::HoldData);
    EXPECT_EQ(parsed.options.faults[3].path, QStringLiteral("/tmp/a:b"));
    EXPECT_TRUE(parsed.options.faults[3].once);
    EXPECT_EQ(parsed.options.faults[4].type, FaultType::Cut);
    EXPECT_TRUE(parsed.options.faults[4].once);
}

// Every account of the demo data, whatever the seed, has each kind of invoice
// and statistics of two whole years, so that every window has something to show.
TEST(DemoDataTest, EveryAccountHasEachKindOfInvoiceAndTwoYearsOfStatistics) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const QList<Account> accounts = {Account{Login, Password, DisplayName},
                                     Account{QStringLiteral("dvorak"), QStringLiteral("heslo"),
                                             QStringLiteral("Laboratoř Dvořák")}};
    // Thirty seeds, each with 40 goods and both accounts, all measured against the same now.
    for (quint64 seed = 1; seed <= 30; ++seed) {
        const DemoData data = GenerateDemoData(40, seed, accounts, now);
        for (const AccountData& account : data.accounts) {
            int paid = 0, dueLater = 0, overdue = 0, creditNotes = 0;
            for (const Invoice& invoice : account.invoices) {
                // Deleted invoices count for nothing; credit notes, with dobropis nonzero, are
                // counted and then kept out of the payment buckets.
                if (invoice.deleted)
                    continue;
                creditNotes += invoice.dobropis != 0;
                if (invoice.dobropis)
                    continue;
                // The remaining invoices split three ways: paid when datumZapl is set, overdue
                // when due before today, otherwise due later.
                if (invoice.datumZapl)
                    ++paid;
                else if (invoice.datumSpl < today)
                    ++overdue;
                else
                    ++dueLater;
            }
            const std::string where =
                account.login.toStdString() + " seed " + std::to_string(seed);
            EXPECT_GT(paid, 0) << where;
            EXPECT_GT(dueLater, 0) << where;
            EXPECT_GT(overdue, 0) << where;
            EXPECT_GT(creditNotes, 0) << where;
            // The distinct (year, month) pairs of turnover must number 24, the latest being the
            // current month.
            std::set<std::pair<int, int>> months;
            for (const Turnover& turnover : account.statistics.turnover)
                months.insert({turnover.rok, turnover.mesic});
            EXPECT_EQ(months.size(), 24u) << where;
            EXPECT_EQ(*months.rbegin(), std::make_pair(today.year(), today.month())) << where;
        }
    }
}

TEST(DistributorOptionsTest, ReadsAccountsFromAFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("accounts"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One account per line; the blank line is skipped and a line without display name is accepted,
    // giving two accounts. A missing file must be an error.
    file.write(QStringLiteral("novak:tajne:Zubní ordinace Novák\n\ndvorak:heslo\n").toUtf8());
    file.close();
    const QStringList base = {QStringLiteral("--client-id"), QString::fromLatin1(ClientId),
                              QStringLiteral("--demo-goods"), QStringLiteral("10")};
    const ParsedOptions parsed =
        ParseOptions(base + QStringList{QStringLiteral("--account-file"), path});
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    ASSERT_EQ(parsed.options.accounts.size(), 2);
    EXPECT_EQ(parsed.options.accounts[0].password, QStringLiteral("tajne"));
    EXPECT_EQ(parsed.options.accounts[0].displayName, QStringLiteral("Zubní ordinace Novák"));
    EXPECT_EQ(parsed.options.accounts[1].login, QStringLiteral("dvorak"));
    EXPECT_FALSE(ParseOptions(base + QStringList{QStringLiteral("--account-file"),
                                                 folder.filePath(QStringLiteral("none"))})
                     .error.isEmpty());
}

TEST(DistributorOptionsTest, RejectsInvalidCommandLines) {
    const QStringList base = {QStringLiteral("--client-id"), QString::fromLatin1(ClientId),
                              QStringLiteral("--account"), QStringLiteral("a:b")};
    const QList<QStringList> invalid = {
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--client-id"),
         QStringLiteral("short")},
        {}, // no data source
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--data"),
         QStringLiteral("/")}, // two sources
        {QStringLiteral("--demo-goods"), QStringLiteral("ten")},
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--faults"),
         QStringLiteral("refuse:20:0:zero is success")},
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--faults"),
         QStringLiteral("explode:20")},
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--faults"),
         QStringLiteral("message-for:100:5:login has no data")},
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--program-version"),
         QStringLiteral("9.100.0.0")},
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--port")},
        // A certificate needs its key, and both must be files.
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--tls-cert"),
         QStringLiteral(__FILE__)},
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--tls-key"),
         QStringLiteral(__FILE__)},
        {QStringLiteral("--demo-goods"), QStringLiteral("10"), QStringLiteral("--tls-cert"),
         QStringLiteral("/nonexistent.crt"), QStringLiteral("--tls-key"),
         QStringLiteral(__FILE__)},
    };
    for (const QStringList& extra : invalid)
        EXPECT_FALSE(ParseOptions(base + extra).error.isEmpty()) << extra.join(' ').toStdString();
}

TEST(DistributorProgramTest, ServesEveryRequestKindOfASession) {
    QProcess program;
    // Starts the executable on port 0 with one account and 1000 demo goods; the macro must expand
    // to a string literal naming the program.
    program.start(QStringLiteral(VITRANT_DISTRIBUTOR_EXE),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--client-id"),
                   QString::fromLatin1(ClientId), QStringLiteral("--account"),
                   Login + QLatin1Char(':') + Password, QStringLiteral("--demo-goods"),
                   QStringLiteral("1000")});
    ASSERT_TRUE(program.waitForStarted());
    // The program's first output line names where it listens; reading waits in 30 s slices until a
    // whole line has arrived.
    while (!program.canReadLine())
        ASSERT_TRUE(program.waitForReadyRead(30000)) << "no listening line";
    const QString line = QString::fromUtf8(program.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith(QStringLiteral("listening 127.0.0.1:"))) << line.toStdString();
    {
        // The port is the text after the last colon of that line.
        Client client(line.section(QLatin1Char(':'), -1).toInt());
        EXPECT_EQ(client.login(Login, Password).ID(), 0);
        // Each request kind with its parameters and the root element name its data document must
        // carry.
        const struct {
            qint32 id;
            const char* text;
            QStringList params;
            const char* root;
        } requests[] = {
            {101, "RemoteSQL", {}, "RemoteSql"},
            {10, "Akt. sortimentu", catalogDates(QStringLiteral("null")), "Aktualizace"},
            {7, "Akt. ceníku", {}, "Cenik"},
            {16, "Akt. rabatů", {}, "Rabats"},
            {17, "Akt. obj. položek", {}, "EvidPol"},
            {20, "Akt. statistik", {QStringLiteral("datum=null")}, "Statistiky"},
            {24, "Akt. uživatele", {}, "UserInfo"},
            {30, "Akt. faktur", {QStringLiteral("datum=null")}, "Faktury"},
        };
        for (const auto& r : requests) {
            const Client::Reply reply = client.request(r.id, QString::fromUtf8(r.text), r.params);
            ASSERT_EQ(reply.message.ID(), 0) << r.text;
            ASSERT_TRUE(reply.document) << r.text;
            EXPECT_STREQ(reply.document->root().name(), r.root);
        }
        // Nothing newer than this program without a program file.
        EXPECT_EQ(client
                      .request(12, QStringLiteral("Akt. verze programu"),
                               {QStringLiteral("version=9000000")})
                      .message.ID(),
                  1);

        // A fresh full catalog supplies a goods code for a two-piece registered order, whose
        // number confirmation must then echo.
        XmlDocumentPtr catalog = client
                                     .request(10, QStringLiteral("Akt. sortimentu"),
                                              catalogDates(QStringLiteral("null")))
                                     .document;
        TXMLOrderTyp order = NewOrder();
        TXMLIPolozka line = order.IPolozka().Add();
        line.Set_KOD_ZBO(BindAktualizace(catalog).Zbozi().Karty().IKarta()[0].KOD_ZBO());
        line.Set_POCET(2);
        line.Set_EVIDOVAT(1);
        const Client::Reply sent =
            client.request(50, QStringLiteral("Odeslání objednávky č.1"),
                           {QStringLiteral("obj_id=1")}, order.ownerDocument());
        ASSERT_EQ(sent.message.ID(), 0);
        const qint32 elN = BindOrderReply(sent.document).EL_N();
        EXPECT_GT(elN, 0);

        TXMLOrderInfo info = NewOrderInfo();
        info.Set_EL_N(elN);
        const Client::Reply completed =
            client.request(51, QStringLiteral("Potvrzení objednávky č.1"),
                           {QStringLiteral("obj_id=1")}, info.ownerDocument());
        ASSERT_EQ(completed.message.ID(), 0);
        EXPECT_EQ(BindOrderInfo(completed.document).EL_N(), elN);
        // Exit ends the session before the block destroys the client; afterwards the program is
        // killed and reaped so it does not outlive the test.
        client.exit();
    }
    program.kill();
    program.waitForFinished();
}

} // namespace
