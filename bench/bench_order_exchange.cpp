// The order's two heavy paths against their floors, one measure after the other.
//
// Order exchange: an order of 500 items sent to the distributor's simulator (its
// own process, answering from a stock of three lots per goods, so that every
// item is answered in three batches) and its answer stored through the real send
// handler, against the floor: the same order read from the database, the same
// documents exchanged over the same session, and the same OBJEDNAVKA_U,
// OBJ_ZBO_POST_DELETE and OBJ_ZBO_REPLY_I calls from a bare loop over the
// Firebird client's prepared statements with values read straight from the
// parsed answer.
//
// The order is known to the simulator before the rounds begin (a first send
// gives it its number), so every round's send is a resend that gives the stock
// of the previous answer back first and is answered the same way. Both sides
// log in, run and log out on fresh copies of one schema database holding the
// order, in turns (see Rounds.h).
//
// Adding goods to a large order in the order entry window, offscreen: an order
// of 500 items stands current, one more goods (not yet in the order) is added
// through the window's add, and the window follows and is painted once, as the
// event loop paints it, so that the items grid and the catalog show the result. Its floor: the bare
// add procedure (OBJ_ZBO_IU, committed) and the items query of the order executed and all its rows
// fetched through the Firebird client alone, on the same attachment. Each round adds other goods,
// window and floor taking turns; the goods either side added are removed again untimed (the window
// then reloads its order), so both sides always work on an order of the same size.
//
// Printed per measure: the rounds, both medians, "exchange ratio R" (goal at
// most 1.3) and "add ratio R" (goal at most 2), reported, not enforced; for the
// add also the paint of the unchanged window and the window's time split into
// the add and the window following it and painting.
//
// Arguments: [--rounds N] [--quick] [items] (items of both orders; 500, quick 100).

#include "BareCall.h"
#include "BenchDatabase.h"
#include "Rounds.h"
#include "WindowPaint.h"
#include "accounts/RemoteAccount.h"
#include "accounts/Session.h"
#include "db/Database.h"
#include "db/FbApi.h"
#include "db/SchemaUpgrade.h"
#include "db/SqlParams.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "ordering/OrderEntry.h"
#include "ordering/ui/FObjZbozi.h"
#include "platform/DialUp.h"
#include "platform/Secrets.h"
#include "protocol/Aktualizace.h"
#include "protocol/Objednavka.h"
#include "protocol/RequestKinds.h"
#include "sync/Akce.h"
#include "sync/HandlerContext.h"
#include "sync/OrderExchange.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "util/ChangeNotifications.h"
#include "util/UserMessages.h"
#include "widgets/WindowContext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double RatioGoal = 1.3;
constexpr int OrderId = 1;
constexpr int FirstGoods = 10001;
constexpr int LotsPerGoods = 3;
constexpr int LotSize = 4;
// Every item takes all three lots of its goods.
constexpr int PiecesPerItem = LotsPerGoods * LotSize;

const QByteArray ClientId = "VITRANT-DESK-09";
const QString Login = QStringLiteral("bench");
const QString Password = QStringLiteral("heslo");

[[noreturn]] void fail(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::exit(1);
}

using NoDialUp = platform::UnavailableDialUp;

class QuietContext : public synchro::RecordingHandlerContext {
public:
    using RecordingHandlerContext::RecordingHandlerContext;
    void LogLine(const QString&, synchro::LogKind, synchro::LogStyle) override {}
};

void execute(db::Database& database, db::Transaction& transaction, const QString& sql) {
    db::Statement statement(database, transaction);
    statement.setSql(sql);
    statement.execute();
}

// The schema database with the order of `items` goods, not yet at the supplier.
QString makeTemplate(const QString& file, int items) {
    db::Database database;
    CreateSchemaDatabase(database, file);
    {
        db::Transaction transaction(database);
        db::TransactionScope scope(transaction);
        execute(database, transaction,
                QStringLiteral(
                    "insert into OBJEDNAVKA (ID, USER_REMOTE_ID, POZN) values (%1, 1, 'Bench')")
                    .arg(OrderId));
        for (int i = 0; i < items; ++i)
            execute(database, transaction,
                    QStringLiteral("insert into OBJ_ZBO (OBJ_ID, KOD_ZBO, POCET, EVIDOVAT, CENA) "
                                   "values (%1, %2, %3, 1, 10)")
                        .arg(OrderId)
                        .arg(FirstGoods + i)
                        .arg(PiecesPerItem));
    }
    database.forceClose();
    return file;
}

// A copy of the template whose account logs in at the simulator and whose order
// carries the supplier's number.
std::unique_ptr<db::Database> freshDatabase(const QString& templateFile, const QString& file,
                                            int port, const platform::SecretVault& vault, int elN) {
    QFile::remove(file);
    if (!QFile::copy(templateFile, file))
        fail(QStringLiteral("cannot copy ") + templateFile);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    auto database = std::make_unique<db::Database>();
    db::ConnectParams params;
    params.databaseName = file;
    database->open(params);
    db::Transaction transaction(*database);
    db::TransactionScope scope(transaction);
    db::Statement update(*database, transaction);
    update.setSql(
        QStringLiteral("update USER_REMOTE set LOGIN = :login, REMOTE_SERVER = '127.0.0.1', "
                       "REMOTE_PORT = :port where ID = 1"));
    update.setParam(QStringLiteral("login"), Login);
    update.setParam(QStringLiteral("port"), port);
    update.execute();
    accounts::StoreRemotePassword(transaction, 1, Password, vault);
    if (elN > 0)
        execute(
            *database, transaction,
            QStringLiteral("update OBJEDNAVKA set EL_N = %1 where ID = %2").arg(elN).arg(OrderId));
    return database;
}

struct Side {
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    util::RecordingUserMessages messages;
    util::ChangeNotifications notifications;
    std::unique_ptr<QuietContext> context;
    NoDialUp dialUp;
    std::unique_ptr<synchro::ServerSession> session;

    Side(std::unique_ptr<db::Database> db, const platform::SecretVault& vault)
        : database(std::move(db)) {
        user.Logged = true;
        user.RuId = 1;
        context = std::make_unique<QuietContext>(*database, user, messages, notifications);
        synchro::SessionSettings settings;
        settings.clientId = ClientId;
        settings.fileVersion = QStringLiteral("9.0.0.0");
        settings.vault = vault;
        session = std::make_unique<synchro::ServerSession>(*context, dialUp, settings);
    }

    int answerRows() {
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement count(*database, transaction);
        count.setSql(QStringLiteral("select count(*) from OBJ_ZBO_REPLY"));
        count.execute();
        return count.value(0).toInt();
    }
};

std::unique_ptr<protocol::TIMessage> sendRequest() {
    return std::make_unique<protocol::TIMessage>(
        protocol::Request::OrderSend, QStringList{QStringLiteral("obj_id=%1").arg(OrderId)},
        QStringLiteral("Odeslání objednávky č.%1").arg(OrderId));
}

// The program: the send queued and run by the queue runner.
double runProgram(Side& side, int expectedRows) {
    synchro::TAkce queue;
    queue.Add(sendRequest());
    synchro::QueueRunner runner(*side.context, *side.session, queue);
    synchro::RegisterOrderExchange(runner);
    QElapsedTimer timer;
    timer.start();
    const bool ok = runner.Run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!ok || !side.messages.shown().empty())
        fail(QStringLiteral("the send failed: ") + side.messages.texts().join('\n'));
    if (side.answerRows() != expectedRows)
        fail(QStringLiteral("the handler stored %1 answer rows, not %2")
                 .arg(side.answerRows())
                 .arg(expectedRows));
    return seconds;
}

// The floor's Order document: the header and the items read with plain
// statements, the elements written straight into the document.
protocol::XmlDocumentPtr bareOrder(db::Database& database, db::Transaction& transaction) {
    protocol::XmlDocumentPtr document = protocol::NewXmlDocument("Order");
    pugi::xml_node root = document->root();
    {
        db::Statement header(database, transaction);
        header.setSql(QStringLiteral("select EL_N, POZN, NEEVIDOVAT from OBJEDNAVKA where ID = %1")
                          .arg(OrderId));
        header.execute();
        root.append_attribute("EL_N") = header.value(0).toInt();
        root.append_attribute("POZN") = header.value(1).toString().toUtf8().constData();
    }
    db::Statement items(database, transaction);
    items.setSql(
        QStringLiteral("select KOD_ZBO, POCET, EVIDOVAT from OBJ_ZBO_S_1(%1)").arg(OrderId));
    for (items.execute(); !items.eof(); items.next()) {
        pugi::xml_node item = root.append_child("IPolozka");
        item.append_attribute("KOD_ZBO") = items.value(0).toInt();
        item.append_child("POCET").text() = items.value(1).toInt();
        item.append_child("EVIDOVAT").text() = items.value(2).toInt();
    }
    db::Statement cancelled(database, transaction);
    cancelled.setSql(QStringLiteral("select ozr.ID from OBJ_ZBO_REPLY ozr join OBJ_ZBO oz on "
                                    "oz.ID = ozr.OBJ_ZBO_ID and oz.OBJ_ID = %1 and ozr.ZRUSIT = 1")
                         .arg(OrderId));
    for (cancelled.execute(); !cancelled.eof(); cancelled.next())
        root.append_child("DPolozka").append_attribute("ID_VYDEJ") = cancelled.value(0).toInt();
    document->setFileName(QLatin1String(protocol::OrderEntryName));
    return document;
}

// The floor: the same exchange over the same session, then the answer stored
// by the bare calls in one transaction, the header committed first.
double runFloor(Side& side, int expectedRows) {
    QElapsedTimer timer;
    timer.start();
    if (!side.session->ServerLogin())
        fail(QStringLiteral("the floor's login failed"));
    db::Database& database = *side.database;
    db::Transaction transaction(database);
    transaction.start();
    protocol::XmlDocumentPtr order = bareOrder(database, transaction);
    transaction.commit();
    std::unique_ptr<protocol::TIMessage> request = sendRequest();
    const synchro::TRetStdXMLRec result = side.session->ExchangeData(*request, order);
    if (!result.Doc || result.Msg.ID() != 0 || result.MsgCount != 1)
        fail(QStringLiteral("the floor received no answer"));

    transaction.start();
    {
        const pugi::xml_node reply = result.Doc->root();
        BareCall header(database, transaction, "execute procedure OBJEDNAVKA_U(?,?,?,?)");
        header.setInt(0, OrderId);
        header.setInt(1, reply.attribute("EL_N").as_int());
        header.setNull(2);
        header.setInt(3, 0);
        header.execute();
        transaction.commitRetaining();

        BareCall postDelete(database, transaction, "execute procedure OBJ_ZBO_POST_DELETE(?)");
        postDelete.setInt(0, OrderId);
        postDelete.execute();

        // OBJ_ID, ID, KOD_ZBO, POCET, SARZE, EXPIRACE, DLUH, RABAT
        BareCall row(database, transaction, "execute procedure OBJ_ZBO_REPLY_I(?,?,?,?,?,?,?,?)");
        row.setInt(0, OrderId);
        for (pugi::xml_node line = reply.child("Polozka"); line;
             line = line.next_sibling("Polozka")) {
            row.setInt(1, line.attribute("ID_VYDEJ").as_int());
            row.setInt(2, line.child("KOD_ZBO").text().as_int());
            row.setInt(3, line.child("POCET").text().as_int());
            row.setText(4, line.child("SARZE").child_value());
            row.setDate(5, line.child("EXPIRACE").child_value());
            row.setInt(6, line.child("DLUH").text().as_int());
            row.setInt(7, line.child("RABAT").text().as_int());
            row.execute();
        }
    }
    transaction.commit();
    side.session->ServerLogout();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (side.answerRows() != expectedRows)
        fail(QStringLiteral("the floor stored %1 answer rows, not %2")
                 .arg(side.answerRows())
                 .arg(expectedRows));
    return seconds;
}

// The simulator's data folder: free stock of every ordered goods.
void writeStock(const QString& folder, int items) {
    protocol::TXMLAktualizace catalog = protocol::NewAktualizace();
    catalog.Set_Datum(QStringLiteral("15.12.2026 10:20:30"));
    for (int i = 0; i < items; ++i) {
        protocol::TXMLStavZbozi stav = catalog.Zbozi().Stavy().Add();
        stav.Set_KOD_ZBO(FirstGoods + i);
        stav.Set_VOLNO(LotsPerGoods * LotSize);
    }
    QFile file(QDir(folder).filePath(QStringLiteral("Aktualizace.xml")));
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write ") + file.fileName());
    const std::string text = catalog.ownerDocument()->toText();
    file.write(text.data(), qint64(text.size()));
}

// The simulator program on a free port of the loopback, its log discarded.
class Simulator {
public:
    explicit Simulator(const QString& dataDir) {
        m_process.setProgram(QStringLiteral(VITRANT_DISTRIBUTOR_PROGRAM));
        m_process.setArguments({QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("--port"), QStringLiteral("0"),
                                QStringLiteral("--client-id"), QString::fromLatin1(ClientId),
                                QStringLiteral("--account"),
                                Login + QLatin1Char(':') + Password + QStringLiteral(":Bench"),
                                QStringLiteral("--data"), dataDir,
                                QStringLiteral("--stock-batches"), QString::number(LotsPerGoods)});
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(30000))
            fail(QStringLiteral("cannot start ") + QStringLiteral(VITRANT_DISTRIBUTOR_PROGRAM));
        // It prints "listening ADDRESS:PORT" once it accepts connections.
        QByteArray output;
        while (!output.contains('\n')) {
            if (!m_process.waitForReadyRead(60000))
                fail(QStringLiteral("the simulator did not start listening"));
            output += m_process.readAllStandardOutput();
        }
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("listening .*:(\\d+)"))
                .match(QString::fromUtf8(output));
        m_port = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (m_port <= 0)
            fail(QStringLiteral("unexpected simulator output: ") + QString::fromUtf8(output));
    }
    ~Simulator() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// Sending an order of `items` goods with three lots each, and storing the answer.
void measureOrderExchange(const bench::RoundOptions& options, int items) {
    std::printf("order of %d items sent, its answer of %d batches per item stored, %d round%s\n",
                items, LotsPerGoods, options.rounds, options.rounds == 1 ? "" : "s");
    std::fflush(stdout);
    const int expectedRows = items * LotsPerGoods;
    bench::RoundTable table("handler", "same exchange + bare procedure calls (floor)", "ms",
                            1000.0);

    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(dataDir);
    writeStock(dataDir, items);
    Simulator server(dataDir);
    const platform::SecretVault vault(dir.filePath(QStringLiteral("secret.key")));
    const QString templateFile = makeTemplate(dir.filePath(QStringLiteral("empty.fdb")), items);

    // The first send gives the order its number at the supplier.
    int elN = 0;
    {
        Side first(freshDatabase(templateFile, dir.filePath(QStringLiteral("first.fdb")),
                                 server.port(), vault, 0),
                   vault);
        runProgram(first, expectedRows);
        db::Transaction transaction(*first.database);
        db::TransactionScope scope(transaction);
        db::Statement number(*first.database, transaction);
        number.setSql(QStringLiteral("select EL_N from OBJEDNAVKA where ID = %1").arg(OrderId));
        number.execute();
        elN = number.value(0).toInt();
    }

    for (int round = 0; round < options.rounds; ++round) {
        Side program(freshDatabase(templateFile, dir.filePath(QStringLiteral("program.fdb")),
                                   server.port(), vault, elN),
                     vault);
        Side floorSide(freshDatabase(templateFile, dir.filePath(QStringLiteral("floor.fdb")),
                                     server.port(), vault, elN),
                       vault);
        double ours = 0, floor = 0;
        if (bench::programFirst(round)) {
            ours = runProgram(program, expectedRows);
            floor = runFloor(floorSide, expectedRows);
        } else {
            floor = runFloor(floorSide, expectedRows);
            ours = runProgram(program, expectedRows);
        }
        table.add(ours, floor);
        std::printf("exchange ratio %.3f\n", ours / floor);
        std::fflush(stdout);
    }
    table.printSummary(RatioGoal);
    std::printf("exchange ratio %.3f\n", table.medianRatio());
    std::fflush(stdout);
}

namespace add {

constexpr double AddRatioGoal = 2.0;
constexpr int RuId = 101;
constexpr int LuId = 101;
// Goods in the catalog: the order takes the first ones, the rounds add the next.
constexpr int Goods = 3000;

class OrderDatabase {
public:
    OrderDatabase() {
        CreateSchemaDatabase(m_database, m_dir.filePath(QStringLiteral("orders.fdb")), true);
        fill();
    }

    db::Database& database() { return m_database; }

private:
    void run(db::Transaction& tr, const QString& sql) {
        db::Statement statement(m_database, tr);
        statement.setParamCheck(false);
        statement.setSql(sql);
        statement.execute();
    }

    void fill() {
        db::Transaction tr(m_database);
        run(tr, QStringLiteral("insert into USER_REMOTE (ID, LOGIN, NAZEV, FIRST_AKT, OP, VYCHOZI) "
                               "values (%1, 'bench', 'Lékárna U Lípy', 1, 1, 0)")
                    .arg(RuId));
        run(tr, QStringLiteral("insert into USER_LOCAL (ID, LOGIN, HESLO, REMOTE_USER_ID, JMENO, "
                               "PROCENTO) values (%1, 'jana', 'x', %2, 'Jana', 10)")
                    .arg(LuId)
                    .arg(RuId));
        for (int id = 1; id <= 5; ++id)
            run(tr, QStringLiteral("insert into CIS_DRUH (ID, DZ1_ID) values (%1, %1)").arg(id));
        run(tr,
            QStringLiteral("insert into CIS_CENIK (KOD_CEN, POPIS) values ('A01', 'Základní')"));
        run(tr, QStringLiteral("insert into CIS_OBJTYP (KOD_OBJTYP, TYPOBJ, NA_OBJEDNAVKU) "
                               "values ('SK', 'Skladem', 0)"));
        run(tr,
            QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV, AKTIVA) values (1, 'Alfa', 1)"));
        run(tr, QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= %1) DO
  BEGIN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, BALENI1,
                       AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO, KOD_PRI)
    VALUES (:I, 'Zboží ' || :I || ' ' || MOD(:I * 7, 13) || ' ml', 1, 'SK', 1 + MOD(:I, 5), 'A01',
            'CZ', 1, 1, 1, MOD(:I, 7), 10 + MOD(:I * 37, 5000) / 4.0, 21, 21, 0, 'P' || :I);
    INSERT INTO CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) VALUES (:I, %2, 9 + MOD(:I, 50));
    I = I + 1;
  END
END)")
                    .arg(Goods)
                    .arg(RuId));
        tr.commit();
    }

    QTemporaryDir m_dir;
    db::Database m_database;
};

// The floor: the add procedure committed, then the items query executed and
// every row fetched, through the client library alone.
class BareAdd {
public:
    BareAdd(db::Database& database, int orderId)
        : m_database(database), m_orderId(orderId),
          m_tr(database, db::TransactionKind::ReadCommitted), m_st(db::fb::master()->getStatus()) {}
    ~BareAdd() { m_st.dispose(); }

    int run(int kodZbo) {
        using namespace Firebird;
        {
            ITransaction* tra = m_tr.handle();
            const QByteArray add =
                db::fb::toWire(QStringLiteral("execute procedure OBJ_ZBO_IU(%1, %2, 1)")
                                   .arg(m_orderId)
                                   .arg(kodZbo));
            m_database.attachment()->execute(&m_st, tra, 0, add.constData(), m_database.dialect(),
                                             nullptr, nullptr, nullptr, nullptr);
            m_tr.commit();
        }
        const QString items = ordering::OrderItemsSql().join(QLatin1Char('\n'));
        const int fetched =
            BareSelect(m_database, m_tr, m_st, items, m_orderId, std::numeric_limits<int>::max());
        m_tr.commit();
        return fetched;
    }

private:
    db::Database& m_database;
    int m_orderId;
    db::Transaction m_tr;
    db::fb::Status m_st;
};

void removeItem(db::Database& database, int orderId, int kodZbo) {
    db::Transaction tr(database);
    db::Statement statement(database, tr);
    statement.setSql(QStringLiteral("delete from OBJ_ZBO where OBJ_ID=:o and KOD_ZBO=:k"));
    statement.setParam(QStringLiteral("o"), orderId);
    statement.setParam(QStringLiteral("k"), kodZbo);
    statement.execute();
    tr.commit();
}

// Adding one goods to an order of `items` goods in the order entry window.
void measureOrderAdd(const bench::RoundOptions& options, int items) {
    std::printf("\ngoods added to an order of %d items in the order entry window, %d round%s\n",
                items, options.rounds, options.rounds == 1 ? "" : "s");
    std::fflush(stdout);
    QTemporaryDir settingsDir;
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, settingsDir.path());
    util::RecordingUserMessages messages;
    util::setUserMessages(&messages);

    OrderDatabase data;
    db::Database& database = data.database();
    accounts::TLoginUserInfo user;
    user.Logged = true;
    user.RuId = RuId;
    user.LuId = LuId;
    user.Op = 1;
    user.Procento = 10;
    user.MinExpir = 30;
    widgets::WindowContext context;
    context.database = &database;
    context.user = &user;

    auto window = std::make_unique<ordering::TFObjZbozi>(context);
    window->resize(1280, 960);
    window->show();
    QCoreApplication::processEvents();
    for (int kod = 1; kod <= items; ++kod)
        window->order().AddGoods(kod, 1 + kod % 5);
    window->CloseOpenObj();
    const int orderId = *window->order().OrderId();
    QCoreApplication::processEvents();
    window->grab();

    {
        // The paint alone, nothing changed: what every repaint of this window costs.
        std::vector<double> idle;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            window->grab();
            idle.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("paint of the unchanged window (median ms): %.3f\n",
                    bench::quantile(idle, 0.5));
    }
    BareAdd floor(database, orderId);
    bench::RoundTable table("window", "floor", "ms", 1000.0);
    int next = items + 1;
    std::vector<double> addPhase, paintPhase; // ms
    for (int round = 0; round < options.rounds; ++round) {
        double windowSeconds = 0;
        double floorSeconds = 0;
        auto windowSide = [&] {
            const int kod = next++;
            QElapsedTimer timer;
            timer.start();
            window->AddGoods(kod, 1);
            const qint64 added = timer.nsecsElapsed();
            // The window follows the change and is painted once, as the event
            // loop paints it.
            bench::PaintOnce(*window);
            windowSeconds = timer.nsecsElapsed() / 1e9;
            addPhase.push_back(added / 1e6);
            paintPhase.push_back(windowSeconds * 1e3 - added / 1e6);
            removeItem(database, orderId, kod);
            window->CloseOpenObj();
            if (!messages.shown().empty()) {
                std::fprintf(stderr, "the window reported: %s\n",
                             qPrintable(messages.texts().join('\n')));
                std::exit(1);
            }
        };
        auto floorSide = [&] {
            const int kod = next++;
            QElapsedTimer timer;
            timer.start();
            floor.run(kod);
            floorSeconds = timer.nsecsElapsed() / 1e9;
            removeItem(database, orderId, kod);
        };
        if (bench::programFirst(round)) {
            windowSide();
            floorSide();
        } else {
            floorSide();
            windowSide();
        }
        table.add(windowSeconds, floorSeconds);
    }
    table.printSummary(AddRatioGoal);
    // Where the window's time goes: the add with the order's datasets read
    // again, the answer following the new item, the painting.
    std::printf("window phases (median ms): add %.3f, following and painting %.3f\n",
                bench::quantile(addPhase, 0.5), bench::quantile(paintPhase, 0.5));
    std::printf("add ratio %.3f\n", table.medianRatio());
    window.reset();
    util::setUserMessages(nullptr);
}

} // namespace add

} // namespace

int main(int argc, char** argv) {
    // The window of the add measure is painted offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::RoundOptions options = bench::takeRoundOptions(argc, argv, 7);
    QApplication app(argc, argv);
    int items = options.quick ? 100 : 500;
    if (argc > 1)
        items = std::max(1, std::min(add::Goods / 2, atoi(argv[1])));

    try {
        measureOrderExchange(options, items);
        add::measureOrderAdd(options, items);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const Firebird::FbException& e) {
        std::fprintf(stderr, "%s\n", qPrintable(db::fb::toDbError(e.getStatus()).message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
