// 100 000 ZBOZI_IU calls in one transaction through the program's stored-procedure
// object, against the same calls through a bare loop over the Firebird client's
// prepared statement (the floor).
//
// The engine's own work dominates and drifts as the database grows, so within a
// round both loops run side by side on two fresh databases, in alternating
// batches, and each loop's batches are summed. Several such rounds (see
// Rounds.h), each on new databases and with the other loop beginning, give one
// ratio each; the summary prints the median ratio and its spread.
//
// Arguments: [--rounds N] [--quick] [calls per round].

#include "BenchDatabase.h"
#include "Rounds.h"
#include "db/Database.h"
#include "db/FbApi.h"
#include "db/SchemaUpgrade.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "util/UserMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Batch = 1000;
constexpr double RatioGoal = 1.10;

QString goodsName(int i) {
    return QStringLiteral("Zboží číslo %1 – sterilní").arg(i);
}

// A database file with the program's schema and no goods yet, made once; every
// round works on copies of it (the schema takes far longer to build than to copy).
QString makeTemplate(const QString& file) {
    db::Database database;
    CreateSchemaDatabase(database, file);
    database.forceClose();
    return file;
}

std::unique_ptr<db::Database> freshDatabase(const QString& templateFile, const QString& file) {
    QFile::remove(file);
    if (!QFile::copy(templateFile, file)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(templateFile));
        std::exit(1);
    }
    auto database = std::make_unique<db::Database>();
    db::ConnectParams params;
    params.databaseName = file;
    database->open(params);
    return database;
}

// The program's way: parameters set by name on the stored-procedure object.
class ThroughStoredProc {
public:
    explicit ThroughStoredProc(db::Database& database) : m_tr(database), m_sp(database, m_tr) {
        m_tr.start();
        m_sp.setProcedureName(QStringLiteral("ZBOZI_IU"));
    }
    ~ThroughStoredProc() { m_tr.commit(); }

    void call(int i) {
        m_sp.setParam(QStringLiteral("KOD_ZBO"), i);
        m_sp.setParam(QStringLiteral("NAZEV"), goodsName(i));
        m_sp.setParam(QStringLiteral("NAZEV_DOPL"), QStringLiteral("bal. 10 ks"));
        m_sp.setParam(QStringLiteral("KOD_VYR"), i % 50);
        m_sp.setParam(QStringLiteral("KOD_OBJTYP"), QStringLiteral("01"));
        m_sp.setParam(QStringLiteral("KOD_DRU"), i % 30);
        m_sp.setParam(QStringLiteral("KOD_CEN"), QStringLiteral("A01"));
        m_sp.setParam(QStringLiteral("KOD_CSK"), QStringLiteral("CS"));
        m_sp.setParam(QStringLiteral("BALENI1"), 10);
        m_sp.setParam(QStringLiteral("AKTIVA"), 1);
        m_sp.setParam(QStringLiteral("VOLNE"), 1);
        m_sp.setParam(QStringLiteral("VOLNO"), i % 7);
        m_sp.setParam(QStringLiteral("CENA"), 10.5 + i);
        m_sp.setParam(QStringLiteral("KOD_DPH"), 21);
        m_sp.setParam(QStringLiteral("IS_FOTO"), 0);
        m_sp.setParam(QStringLiteral("KOD_PRI"), QStringLiteral("P%1").arg(i));
        m_sp.setParam(QStringLiteral("FOTO"), QVariant());
        m_sp.execProc();
    }

private:
    db::Transaction m_tr;
    db::StoredProc m_sp;
};

// The floor: the client library's prepared statement with a message buffer the
// loop fills itself (texts converted to Windows-1250 as the program must).
class ThroughBareApi {
public:
    explicit ThroughBareApi(db::Database& database)
        : m_tr(database), m_st(db::fb::master()->getStatus()) {
        using namespace Firebird;
        m_tra = m_tr.handle();
        const char* sql = "execute procedure ZBOZI_IU(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        m_stmt = database.attachment()->prepare(&m_st, m_tra, 0, sql, 1,
                                                IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = m_stmt->getInputMetadata(&m_st);
        IMetadataBuilder* b = in->getBuilder(&m_st);
        for (unsigned i = 0; i < in->getCount(&m_st); ++i) {
            const unsigned t = in->getType(&m_st, i) & ~1u;
            if (t == SQL_TEXT || t == SQL_VARYING)
                b->setType(&m_st, i, SQL_VARYING + 1);
            else
                b->setType(&m_st, i, t + 1);
        }
        m_meta = b->getMetadata(&m_st);
        b->release();
        in->release();
        m_buf.assign(m_meta->getMessageLength(&m_st), 0);
        const unsigned n = m_meta->getCount(&m_st);
        for (unsigned i = 0; i < n; ++i) {
            m_off.push_back(m_meta->getOffset(&m_st, i));
            m_nul.push_back(m_meta->getNullOffset(&m_st, i));
            m_typ.push_back(m_meta->getType(&m_st, i) & ~1u);
        }
    }
    ~ThroughBareApi() {
        m_meta->release();
        m_stmt->free(&m_st);
        m_st.dispose();
        m_tr.commit();
    }

    void call(int i) {
        setInt(0, i);
        setText(1, goodsName(i));
        setText(2, QStringLiteral("bal. 10 ks"));
        setInt(3, i % 50);
        setText(4, QStringLiteral("01"));
        setInt(5, i % 30);
        setText(6, QStringLiteral("A01"));
        setText(7, QStringLiteral("CS"));
        setInt(8, 10);
        setInt(9, 1);
        setInt(10, 1);
        setInt(11, i % 7);
        setDouble(12, 10.5 + i);
        setInt(13, 21);
        setInt(14, 0);
        setText(15, QStringLiteral("P%1").arg(i));
        setNull(16);
        m_stmt->execute(&m_st, m_tra, m_meta, m_buf.data(), nullptr, nullptr);
    }

private:
    void notNull(unsigned i) { std::memset(&m_buf[m_nul[i]], 0, 2); }
    void setNull(unsigned i) {
        short minus = -1;
        std::memcpy(&m_buf[m_nul[i]], &minus, 2);
    }
    void setInt(unsigned i, int v) {
        notNull(i);
        if (m_typ[i] == SQL_SHORT) {
            const short s = short(v);
            std::memcpy(&m_buf[m_off[i]], &s, 2);
        } else {
            std::memcpy(&m_buf[m_off[i]], &v, 4);
        }
    }
    void setDouble(unsigned i, double v) {
        notNull(i);
        std::memcpy(&m_buf[m_off[i]], &v, 8);
    }
    void setText(unsigned i, const QString& text) {
        const QByteArray w = db::fb::toWire(text);
        notNull(i);
        const auto len = static_cast<unsigned short>(w.size());
        std::memcpy(&m_buf[m_off[i]], &len, 2);
        std::memcpy(&m_buf[m_off[i] + 2], w.constData(), len);
    }

    db::Transaction m_tr;
    Firebird::ThrowStatusWrapper m_st;
    Firebird::ITransaction* m_tra = nullptr;
    Firebird::IStatement* m_stmt = nullptr;
    Firebird::IMessageMetadata* m_meta = nullptr;
    std::vector<unsigned char> m_buf;
    std::vector<unsigned> m_off, m_nul, m_typ;
};

// One round: both loops over the same calls on fresh databases, in alternating
// batches; the loop named by programBegins takes the first batch.
void runRound(const QTemporaryDir& dir, const QString& templateFile, int calls, bool programBegins,
              double& ours, double& floor) {
    auto programDb = freshDatabase(templateFile, dir.filePath(QStringLiteral("program.fdb")));
    auto floorDb = freshDatabase(templateFile, dir.filePath(QStringLiteral("floor.fdb")));
    ours = floor = 0;
    ThroughStoredProc program(*programDb);
    ThroughBareApi bare(*floorDb);
    QElapsedTimer timer;
    for (int start = 1, batch = 0; start <= calls; start += Batch, ++batch) {
        const int end = std::min(calls, start + Batch - 1);
        for (int turn = 0; turn < 2; ++turn) {
            const bool programTurn = (turn == 0) == ((batch % 2 == 0) == programBegins);
            timer.start();
            for (int i = start; i <= end; ++i)
                programTurn ? program.call(i) : bare.call(i);
            (programTurn ? ours : floor) += timer.nsecsElapsed() / 1e9;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const bench::RoundOptions options = bench::takeRoundOptions(argc, argv);
    QCoreApplication app(argc, argv);
    int calls = options.quick ? 5000 : 100000;
    if (argc > 1)
        calls = std::max(Batch, atoi(argv[1])); // a shorter run for profiling
    std::printf("ZBOZI_IU x %d in one transaction (new goods) per round, batches of %d "
                "alternating, %d rounds on fresh databases\n",
                calls, Batch, options.rounds);
    std::fflush(stdout);
    bench::RoundTable table("StoredProc object", "bare prepared statement (floor)");
    try {
        QTemporaryDir dir;
        const QString templateFile = makeTemplate(dir.filePath(QStringLiteral("empty.fdb")));
        for (int round = 0; round < options.rounds; ++round) {
            double ours = 0, floor = 0;
            runRound(dir, templateFile, calls, bench::programFirst(round), ours, floor);
            table.add(ours, floor);
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const Firebird::FbException& e) {
        std::fprintf(stderr, "%s\n", qPrintable(db::fb::toDbError(e.getStatus()).message()));
        return 1;
    }
    table.printSummary(RatioGoal);
    return 0;
}
