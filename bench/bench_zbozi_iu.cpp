// 100 000 ZBOZI_IU calls in one transaction through the program's stored-procedure
// object, against the same calls through a bare loop over the Firebird client's
// prepared statement (the floor). Prints both times and their ratio.

#include "db/Database.h"
#include "db/FbApi.h"
#include "db/SchemaUpgrade.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "util/UserMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Calls = 100000;

QString name(int i) { return QStringLiteral("Zboží číslo %1 – sterilní").arg(i); }

std::unique_ptr<db::Database> freshDatabase(const QString& file) {
    auto database = std::make_unique<db::Database>();
    db::ConnectParams params;
    params.databaseName = file;
    database->create(params);
    util::RecordingUserMessages messages;
    db::UpgradeSchema(*database, db::BuiltInUpgradeScript(), db::SchemaTargetVersion(), messages);
    if (!database->isOpen()) {
        std::fprintf(stderr, "schema failed: %s\n", qPrintable(messages.texts().join('\n')));
        std::exit(1);
    }
    return database;
}

double throughStoredProc(db::Database& database) {
    db::Transaction tr(database);
    tr.start();
    db::StoredProc sp(database, tr);
    sp.setProcedureName(QStringLiteral("ZBOZI_IU"));
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= Calls; ++i) {
        sp.setParam(QStringLiteral("KOD_ZBO"), i);
        sp.setParam(QStringLiteral("NAZEV"), name(i));
        sp.setParam(QStringLiteral("NAZEV_DOPL"), QStringLiteral("bal. 10 ks"));
        sp.setParam(QStringLiteral("KOD_VYR"), i % 50);
        sp.setParam(QStringLiteral("KOD_OBJTYP"), QStringLiteral("01"));
        sp.setParam(QStringLiteral("KOD_DRU"), i % 30);
        sp.setParam(QStringLiteral("KOD_CEN"), QStringLiteral("A01"));
        sp.setParam(QStringLiteral("KOD_CSK"), QStringLiteral("CS"));
        sp.setParam(QStringLiteral("BALENI1"), 10);
        sp.setParam(QStringLiteral("AKTIVA"), 1);
        sp.setParam(QStringLiteral("VOLNE"), 1);
        sp.setParam(QStringLiteral("VOLNO"), i % 7);
        sp.setParam(QStringLiteral("CENA"), 10.5 + i);
        sp.setParam(QStringLiteral("KOD_DPH"), 21);
        sp.setParam(QStringLiteral("IS_FOTO"), 0);
        sp.setParam(QStringLiteral("KOD_PRI"), QStringLiteral("P%1").arg(i));
        sp.setParam(QStringLiteral("FOTO"), QVariant());
        sp.execProc();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    tr.commit();
    return seconds;
}

// The floor: the client library's prepared statement with a message buffer the
// loop fills itself (texts converted to Windows-1250 as the program must).
double throughBareApi(db::Database& database) {
    using namespace Firebird;
    db::Transaction tr(database);
    ITransaction* tra = tr.handle();
    IAttachment* att = database.attachment();
    ThrowStatusWrapper st(db::fb::master()->getStatus());
    const char* sql = "execute procedure ZBOZI_IU(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    IStatement* stmt = att->prepare(&st, tra, 0, sql, 1, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* in = stmt->getInputMetadata(&st);
    IMetadataBuilder* b = in->getBuilder(&st);
    // Same coercion the program applies: texts as VARYING, numbers as themselves.
    for (unsigned i = 0; i < in->getCount(&st); ++i) {
        const unsigned t = in->getType(&st, i) & ~1u;
        if (t == SQL_TEXT || t == SQL_VARYING)
            b->setType(&st, i, SQL_VARYING + 1);
        else if (t == SQL_FLOAT || t == SQL_D_FLOAT)
            b->setType(&st, i, SQL_DOUBLE + 1);
        else
            b->setType(&st, i, t + 1);
    }
    IMessageMetadata* meta = b->getMetadata(&st);
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    const unsigned n = meta->getCount(&st);
    std::vector<unsigned> off(n), nul(n), typ(n);
    for (unsigned i = 0; i < n; ++i) {
        off[i] = meta->getOffset(&st, i);
        nul[i] = meta->getNullOffset(&st, i);
        typ[i] = meta->getType(&st, i) & ~1u;
    }
    auto setInt = [&](unsigned i, int v) {
        *reinterpret_cast<short*>(&buf[nul[i]]) = 0;
        if (typ[i] == SQL_SHORT) { short s = short(v); std::memcpy(&buf[off[i]], &s, 2); }
        else std::memcpy(&buf[off[i]], &v, 4);
    };
    auto setText = [&](unsigned i, const QString& text) {
        const QByteArray w = db::fb::toWire(text);
        *reinterpret_cast<short*>(&buf[nul[i]]) = 0;
        unsigned short len = static_cast<unsigned short>(w.size());
        std::memcpy(&buf[off[i]], &len, 2);
        std::memcpy(&buf[off[i] + 2], w.constData(), len);
    };
    auto setDouble = [&](unsigned i, double v) {
        *reinterpret_cast<short*>(&buf[nul[i]]) = 0;
        std::memcpy(&buf[off[i]], &v, 8);
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= Calls; ++i) {
        setInt(0, i);
        setText(1, name(i));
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
        *reinterpret_cast<short*>(&buf[nul[16]]) = -1;
        stmt->execute(&st, tra, meta, buf.data(), nullptr, nullptr);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    meta->release();
    b->release();
    in->release();
    stmt->free(&st);
    st.dispose();
    tr.commit();
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Separate fresh databases, so each loop inserts 100 000 new goods.
    auto a = freshDatabase(dir.filePath(QStringLiteral("floor.fdb")));
    const double floor = throughBareApi(*a);
    a->forceClose();
    auto b = freshDatabase(dir.filePath(QStringLiteral("proc.fdb")));
    const double ours = throughStoredProc(*b);
    b->forceClose();
    std::printf("ZBOZI_IU x %d in one transaction\n", Calls);
    std::printf("  bare prepared statement (floor): %.3f s (%.1f us/call)\n", floor, floor * 1e6 / Calls);
    std::printf("  StoredProc object:               %.3f s (%.1f us/call)\n", ours, ours * 1e6 / Calls);
    std::printf("  ratio: %.3f (goal <= 1.10)\n", ours / floor);
    return 0;
}
