// Adding goods to a large order in the order entry window, offscreen: an order
// of 500 items stands current, one more goods (not yet in the order) is added
// through the window's add, and the window is painted (grab) so that the items
// grid and the catalog show the result. Its floor: the bare add procedure
// (OBJ_ZBO_IU, committed) and the items query of the order executed and all its
// rows fetched through the Firebird client alone, on the same attachment.
//
// Each round adds other goods, window and floor taking turns (see Rounds.h);
// the goods either side added are removed again untimed (the window then
// reloads its order), so both sides always work on an order of 500 items.
// Printed: the paint of the unchanged window, the rounds, the medians, "add
// ratio R" with the goal (at most 2), which is reported, not enforced, and the
// window's time split into the add, the answer following and the paint.
//
// Arguments: [--rounds N] [--quick].

#include "Rounds.h"
#include "accounts/Session.h"
#include "db/Database.h"
#include "db/FbApi.h"
#include "db/SchemaUpgrade.h"
#include "db/SqlParams.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "ordering/OrderEntry.h"
#include "ordering/ui/FObjZbozi.h"
#include "util/UserMessages.h"
#include "widgets/WindowContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double RatioGoal = 2.0;
constexpr int RuId = 101;
constexpr int LuId = 101;
constexpr int OrderItems = 500;
constexpr int Goods = 3000;

class OrderDatabase {
public:
    OrderDatabase() {
        db::ConnectParams params;
        params.databaseName = m_dir.filePath(QStringLiteral("orders.fdb"));
        params.asyncWrites = true;
        m_database.create(params);
        util::RecordingUserMessages messages;
        db::UpgradeSchema(m_database, db::BuiltInUpgradeScript(), db::SchemaTargetVersion(),
                          messages);
        if (!m_database.isOpen()) {
            std::fprintf(stderr, "schema failed: %s\n", qPrintable(messages.texts().join('\n')));
            std::exit(1);
        }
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
        run(tr, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV, AKTIVA) values (1, 'Alfa', 1)"));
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
        : m_database(database), m_orderId(orderId), m_tr(database, db::TransactionKind::ReadCommitted),
          m_st(db::fb::master()->getStatus()) {}
    ~BareAdd() { m_st.dispose(); }

    int run(int kodZbo) {
        using namespace Firebird;
        {
            ITransaction* tra = m_tr.handle();
            const QByteArray add = db::fb::toWire(
                QStringLiteral("execute procedure OBJ_ZBO_IU(%1, %2, 1)").arg(m_orderId).arg(kodZbo));
            m_database.attachment()->execute(&m_st, tra, 0, add.constData(), m_database.dialect(),
                                             nullptr, nullptr, nullptr, nullptr);
            m_tr.commit();
        }
        ITransaction* tra = m_tr.handle();
        const QString items = ordering::OrderItemsSql().join(QLatin1Char('\n'));
        const db::PositionalSql positional = db::toPositionalSql(items);
        const QByteArray wire = db::fb::toWire(positional.sql);
        IStatement* stmt =
            m_database.attachment()->prepare(&m_st, tra, 0, wire.constData(), m_database.dialect(),
                                             IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = stmt->getInputMetadata(&m_st);
        IMetadataBuilder* builder = in->getBuilder(&m_st);
        builder->setType(&m_st, 0, SQL_LONG + 1);
        IMessageMetadata* inMeta = builder->getMetadata(&m_st);
        builder->release();
        in->release();
        std::vector<unsigned char> inBuffer(inMeta->getMessageLength(&m_st), 0);
        const int32_t id = m_orderId;
        std::memcpy(inBuffer.data() + inMeta->getOffset(&m_st, 0), &id, sizeof id);
        IMessageMetadata* outMeta = stmt->getOutputMetadata(&m_st);
        std::vector<unsigned char> row(outMeta->getMessageLength(&m_st));
        IResultSet* cursor = stmt->openCursor(&m_st, tra, inMeta, inBuffer.data(), outMeta, 0);
        int fetched = 0;
        while (cursor->fetchNext(&m_st, row.data()) == IStatus::RESULT_OK)
            ++fetched;
        cursor->close(&m_st);
        outMeta->release();
        inMeta->release();
        stmt->free(&m_st);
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::RoundOptions options = bench::takeRoundOptions(argc, argv);
    QApplication app(argc, argv);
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
    for (int kod = 1; kod <= OrderItems; ++kod)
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
        std::printf("paint of the unchanged window (median ms): %.3f\n", bench::quantile(idle, 0.5));
    }
    BareAdd floor(database, orderId);
    bench::RoundTable table("window", "floor", "ms", 1000.0);
    int next = OrderItems + 1;
    std::vector<double> addPhase, answerPhase, paintPhase; // ms
    for (int round = 0; round < options.rounds; ++round) {
        double windowSeconds = 0;
        double floorSeconds = 0;
        auto windowSide = [&] {
            const int kod = next++;
            QElapsedTimer timer;
            timer.start();
            window->AddGoods(kod, 1);
            const qint64 added = timer.nsecsElapsed();
            QCoreApplication::processEvents();
            const qint64 followed = timer.nsecsElapsed();
            window->grab();
            windowSeconds = timer.nsecsElapsed() / 1e9;
            addPhase.push_back(added / 1e6);
            answerPhase.push_back((followed - added) / 1e6);
            paintPhase.push_back(windowSeconds * 1e3 - followed / 1e6);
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
    table.printSummary(RatioGoal);
    // Where the window's time goes: the add with the order's datasets read
    // again, the answer following the new item, the painting.
    std::printf("window phases (median ms): add %.3f, answer %.3f, paint %.3f\n",
                bench::quantile(addPhase, 0.5), bench::quantile(answerPhase, 0.5),
                bench::quantile(paintPhase, 0.5));
    std::printf("add ratio %.3f\n", table.medianRatio());
    window.reset();
    util::setUserMessages(nullptr);
    return 0;
}
