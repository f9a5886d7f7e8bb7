// A full catalog of 100 000 goods (a tenth of them with pictures) from the
// distributor's simulator (its own process, demo data) over loopback into an
// embedded database through the real catalog update handler, against the floor:
// the same document requested, received and parsed the same way, and the same
// ZBOZI_IU calls from a bare loop over the Firebird client's prepared statement
// with values read straight from the parsed document.
//
// Both sides log in, run and log out on fresh copies of one schema database, in
// turns (see Rounds.h). Printed: both times, "ratio R", "peak memory M x XML"
// (the growth of the peak resident memory over the handler's run, over the size
// of the XML text), the pages each side wrote to its database file, and
// "longest event gap N ms" (the longest time the handler went without letting
// the window process its events), and where the time of each side went, with
// the pages written meanwhile: the handler's until its first stage of storing
// (login, request, receipt, outline) and in each stage, the floor's until the
// document was parsed, in its loop and in its commit. The simulator runs as a
// separate program, so that its memory and its work of building and packing the
// document are not counted as the client's.
//
// Arguments: [--rounds N] [--quick] [goods]. The environment variable
// BENCH_CACHE_PAGES sets the database cache of both sides (see ConnectParams).

#include "BareCall.h"
#include "BenchDatabase.h"
#include "Rounds.h"
#include "accounts/RemoteAccount.h"
#include "db/Database.h"
#include "db/FbApi.h"
#include "db/SchemaUpgrade.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "platform/DialUp.h"
#include "platform/Secrets.h"
#include "protocol/Aktualizace.h"
#include "protocol/RequestKinds.h"
#include "sync/Akce.h"
#include "sync/CatalogUpdate.h"
#include "sync/HandlerContext.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "util/ChangeNotifications.h"
#include "util/UserMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double RatioGoal = 1.3;
constexpr double MemoryGoal = 3.0;
constexpr double GapGoalMs = 200;

const QByteArray ClientId = "VITRANT-DESK-09";
const QString Login = QStringLiteral("bench");
const QString Password = QStringLiteral("heslo");

// VmRSS or VmHWM of this process in bytes.
qint64 memoryFigure(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0)
            return std::atoll(line.c_str() + keyLength + 1) * 1024;
    return 0;
}

// Starts a new peak: the kernel sets VmHWM back to the current VmRSS.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// A figure of the engine's database information (isc_info_writes: pages
// written to the file since the database was opened, here by its one side
// only; isc_info_num_buffers: pages of its cache).
long long databaseFigure(db::Database& database, unsigned char item) {
    const unsigned char items[] = {item, isc_info_end};
    unsigned char buffer[32] = {};
    // The numbers of an info buffer are little-endian.
    const auto number = [](const unsigned char* p, int length) {
        long long value = 0;
        for (int i = length - 1; i >= 0; --i)
            value = (value << 8) | p[i];
        return value;
    };
    db::fb::call([&](db::fb::Status* st) {
        database.attachment()->getInfo(st, sizeof items, items, sizeof buffer, buffer);
    });
    if (buffer[0] != item)
        return -1;
    const int length = int(number(buffer + 1, 2));
    return length <= int(sizeof buffer) - 3 ? number(buffer + 3, length) : -1;
}

using NoDialUp = platform::UnavailableDialUp;

// A window's context as the handler sees it: events are processed at every
// progress step and transfer step; the longest time between two such moments is
// kept, overall and for the part of the run that follows the first progress
// step (the handler's own work on the received document, up to its commit).
// The resident memory is sampled along the handler's steps.
class BenchContext : public synchro::RecordingHandlerContext {
public:
    using RecordingHandlerContext::RecordingHandlerContext;
    void LogLine(const QString&, synchro::LogKind, synchro::LogStyle) override {}

    double longestGapMs = 0;
    double longestWorkGapMs = 0; // gaps that began at or after the first step
    qint64 residentAtFirstStep = 0;
    qint64 residentPeakInSteps = 0;
    // Seconds from the start of the run, and pages written to the database
    // until then, at the beginning of each stage.
    struct StageStart {
        QString stage;
        double seconds;
        long long pages;
    };
    QElapsedTimer run;
    std::vector<StageStart> stageStarts;

    // The waits for the server and for engine calls of the handler let a
    // window process its events too.
    void KeepResponsive() override { ProcessPendingEvents(); }

protected:
    void StageBegan() override {
        RecordingHandlerContext::StageBegan();
        stageStarts.push_back({Stage(), run.nsecsElapsed() / 1e9, databaseFigure(Database(), isc_info_writes)});
    }

    void ProcessPendingEvents() override {
        if (m_clock.isValid()) {
            const double gap = m_clock.nsecsElapsed() / 1e6;
            longestGapMs = std::max(longestGapMs, gap);
            if (m_stepsBegun)
                longestWorkGapMs = std::max(longestWorkGapMs, gap);
            if (std::getenv("BENCH_GAPS") && gap > 50)
                std::printf("  gap %.0f ms before step %lld/%lld, transfer %lld/%lld\n", gap,
                            Steps().progress, Steps().maximum, Transfer().progress, Transfer().maximum);
        }
        if (Steps().progress > 0) {
            if (!m_stepsBegun)
                residentAtFirstStep = memoryFigure("VmRSS:");
            m_stepsBegun = true;
            if (Steps().progress % 1000 == 0 || Steps().progress == Steps().maximum)
                residentPeakInSteps = std::max(residentPeakInSteps, memoryFigure("VmRSS:"));
        }
        QCoreApplication::processEvents();
        m_clock.start();
    }

private:
    QElapsedTimer m_clock;
    bool m_stepsBegun = false;
};

QString makeTemplate(const QString& file) {
    db::Database database;
    CreateSchemaDatabase(database, file);
    database.forceClose();
    return file;
}

// A copy of the template whose account logs in at the simulator.
std::unique_ptr<db::Database> freshDatabase(const QString& templateFile, const QString& file, int port,
                                            const platform::SecretVault& vault) {
    QFile::remove(file);
    if (!QFile::copy(templateFile, file)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(templateFile));
        std::exit(1);
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    auto database = std::make_unique<db::Database>();
    db::ConnectParams params;
    params.databaseName = file;
    // Both sides get the same cache: the program's default, or for comparisons
    // the pages BENCH_CACHE_PAGES names (0: the engine's own default).
    if (const char* pages = std::getenv("BENCH_CACHE_PAGES"); pages && *pages)
        params.cachePages = std::max(0, atoi(pages));
    database->open(params);
    db::Transaction transaction(*database);
    db::TransactionScope scope(transaction);
    db::Statement update(*database, transaction);
    update.setSql(QStringLiteral("update USER_REMOTE set LOGIN = :login, REMOTE_SERVER = '127.0.0.1', "
                                 "REMOTE_PORT = :port where ID = 1"));
    update.setParam(QStringLiteral("login"), Login);
    update.setParam(QStringLiteral("port"), port);
    update.execute();
    accounts::StoreRemotePassword(transaction, 1, Password, vault);
    return database;
}

struct Side {
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    util::RecordingUserMessages messages;
    util::ChangeNotifications notifications;
    std::unique_ptr<BenchContext> context;
    NoDialUp dialUp;
    std::unique_ptr<synchro::ServerSession> session;

    Side(std::unique_ptr<db::Database> db, const platform::SecretVault& vault) : database(std::move(db)) {
        user.Logged = true;
        user.RuId = 1;
        context = std::make_unique<BenchContext>(*database, user, messages, notifications);
        synchro::SessionSettings settings;
        settings.clientId = ClientId;
        settings.fileVersion = QStringLiteral("9.0.0.0");
        settings.vault = vault;
        session = std::make_unique<synchro::ServerSession>(*context, dialUp, settings);
    }
};

struct ProgramFigures {
    double seconds = 0;
    QString stages; // "before 3.1 s, karty zboží 7.0 s, ..."
    qint64 peakGrowth = 0;
    double longestGapMs = 0;
    double longestWorkGapMs = 0;
    qint64 stepsGrowth = 0;
    int goods = 0;
};

// The program: the catalog request queued and run by the queue runner.
ProgramFigures runProgram(Side& side) {
    synchro::TAkce queue;
    queue.Add(std::make_unique<protocol::TIMessage>(protocol::Request::Catalog, QStringLiteral("Akt. sortimentu")));
    synchro::QueueRunner runner(*side.context, *side.session, queue);
    runner.SetHandler(protocol::Request::Catalog, &synchro::CatalogUpdate);
    ProgramFigures figures;
    resetPeak();
    const qint64 before = memoryFigure("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    side.context->run.start();
    const bool ok = runner.Run();
    figures.seconds = timer.nsecsElapsed() / 1e9;
    const auto& starts = side.context->stageStarts;
    BenchContext::StageStart from{QStringLiteral("before the stages"), 0, 0};
    const BenchContext::StageStart end{QString(), figures.seconds, databaseFigure(*side.database, isc_info_writes)};
    for (size_t i = 0; i <= starts.size(); ++i) {
        const BenchContext::StageStart& to = i < starts.size() ? starts[i] : end;
        figures.stages += QStringLiteral("%1%2 %3 s %4 pages")
                              .arg(figures.stages.isEmpty() ? "" : ", ", from.stage)
                              .arg(to.seconds - from.seconds, 0, 'f', 2)
                              .arg(to.pages - from.pages);
        from = to;
    }
    figures.peakGrowth = memoryFigure("VmHWM:") - before;
    figures.longestGapMs = side.context->longestGapMs;
    figures.longestWorkGapMs = side.context->longestWorkGapMs;
    figures.stepsGrowth = side.context->residentPeakInSteps - side.context->residentAtFirstStep;
    if (!ok || !side.messages.shown().empty()) {
        std::fprintf(stderr, "the update failed: %s\n", qPrintable(side.messages.texts().join('\n')));
        std::exit(1);
    }
    db::Transaction transaction(*side.database);
    db::TransactionScope scope(transaction);
    db::Statement count(*side.database, transaction);
    count.setSql(QStringLiteral("select count(*) from ZBOZI"));
    count.execute();
    figures.goods = count.value(0).toInt();
    return figures;
}

// The floor's ZBOZI_IU: a message buffer filled straight from the document's
// elements (texts converted to Windows-1250 as the program must).
class BareGoodsWriter {
public:
    BareGoodsWriter(db::Database& database, db::Transaction& transaction)
        : m_call(database, transaction,
                 "execute procedure ZBOZI_IU(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)") {}

    void write(const pugi::xml_node card) {
        m_call.setInt(0, card.attribute("KOD_ZBO").as_int());
        setText(1, card.child("NAZEV"));
        setText(2, card.child("NAZEV_DOPL"));
        m_call.setInt(3, card.child("KOD_VYR").text().as_int());
        setText(4, card.child("KOD_OBJTYP"));
        m_call.setInt(5, card.child("KOD_DRU").text().as_int());
        setText(6, card.child("KOD_CEN"));
        setText(7, card.child("KOD_CSK"));
        m_call.setInt(8, card.child("BALENI1").text().as_int());
        m_call.setInt(9, card.child("AKTIV").text().as_int());
        m_call.setInt(10, card.child("VOLNE").text().as_int());
        m_call.setInt(11, card.child("VOLNO").text().as_int());
        m_call.setDouble(12, card.child("CENA").text().as_double());
        m_call.setInt(13, card.child("DPH").text().as_int());
        const int isFoto = card.child("IS_FOTO").text().as_int();
        m_call.setInt(14, isFoto);
        setText(15, card.child("KOD_PRI"));
        if (isFoto == 1)
            m_call.setBlob(16, QByteArray::fromBase64(QByteArray(card.child("FOTO").child_value())));
        else
            m_call.setNull(16);
        m_call.execute();
    }

private:
    void setText(unsigned i, const pugi::xml_node element) { m_call.setText(i, element.child_value()); }

    BareCall m_call;
};

// The floor: the same request received and parsed by the session, then the
// goods cards through the bare loop in one transaction. xmlBytes gets the size
// of the document's text (measured after the clock stopped), parts its times
// until the document was parsed, of the loop and of the commit.
double runFloor(Side& side, qint64* xmlBytes, QString* parts) {
    QElapsedTimer timer;
    timer.start();
    if (!side.session->ServerLogin()) {
        std::fprintf(stderr, "the floor's login failed\n");
        std::exit(1);
    }
    protocol::TIMessage request(protocol::Request::Catalog, QStringLiteral("Akt. sortimentu"));
    protocol::SetParam(request.Message(), QStringLiteral("datum"), QStringLiteral("null"));
    protocol::SetParam(request.Message(), QStringLiteral("datum_kat"), QStringLiteral("null"));
    synchro::TRetStdXMLRec result = side.session->RequestData(request);
    if (!result.Doc) {
        std::fprintf(stderr, "the floor received no document\n");
        std::exit(1);
    }
    const double parsed = timer.nsecsElapsed() / 1e9;
    const long long pagesParsed = databaseFigure(*side.database, isc_info_writes);
    double looped = 0;
    long long pagesLooped = 0;
    {
        db::Transaction transaction(*side.database);
        transaction.start();
        {
            BareGoodsWriter writer(*side.database, transaction);
            const pugi::xml_node karty =
                protocol::BindAktualizace(result.Doc).Zbozi().Karty().node();
            for (pugi::xml_node card = karty.child("IKarta"); card; card = card.next_sibling("IKarta"))
                writer.write(card);
        }
        looped = timer.nsecsElapsed() / 1e9;
        pagesLooped = databaseFigure(*side.database, isc_info_writes);
        transaction.commit();
    }
    const double committed = timer.nsecsElapsed() / 1e9;
    const long long pagesCommitted = databaseFigure(*side.database, isc_info_writes);
    *parts = QStringLiteral("until parsed %1 s %2 pages, loop %3 s %4 pages, commit %5 s %6 pages")
                 .arg(parsed, 0, 'f', 2)
                 .arg(pagesParsed)
                 .arg(looped - parsed, 0, 'f', 2)
                 .arg(pagesLooped - pagesParsed)
                 .arg(committed - looped, 0, 'f', 2)
                 .arg(pagesCommitted - pagesLooped);
    side.session->ServerLogout();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *xmlBytes = qint64(result.Doc->toText().size());
    return seconds;
}

// The simulator program on a free port of the loopback, its log discarded.
class Simulator {
public:
    explicit Simulator(int goods) {
        m_process.setProgram(QStringLiteral(VITRANT_DISTRIBUTOR_PROGRAM));
        m_process.setArguments({QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                QStringLiteral("0"), QStringLiteral("--client-id"), QString::fromLatin1(ClientId),
                                QStringLiteral("--account"), Login + QLatin1Char(':') + Password + QStringLiteral(":Bench"),
                                QStringLiteral("--demo-goods"), QString::number(goods), QStringLiteral("--seed"),
                                QStringLiteral("3")});
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(30000)) {
            std::fprintf(stderr, "cannot start %s\n", VITRANT_DISTRIBUTOR_PROGRAM);
            std::exit(1);
        }
        // It prints "listening ADDRESS:PORT" once it accepts connections.
        QByteArray output;
        while (!output.contains('\n')) {
            if (!m_process.waitForReadyRead(60000)) {
                std::fprintf(stderr, "the simulator did not start listening\n");
                std::exit(1);
            }
            output += m_process.readAllStandardOutput();
        }
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("listening .*:(\\d+)")).match(QString::fromUtf8(output));
        m_port = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (m_port <= 0) {
            std::fprintf(stderr, "unexpected simulator output: %s\n", output.constData());
            std::exit(1);
        }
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

} // namespace

int main(int argc, char** argv) {
    const bench::RoundOptions options = bench::takeRoundOptions(argc, argv, 1);
    QCoreApplication app(argc, argv);
    int goods = options.quick ? 5000 : 100000;
    if (argc > 1)
        goods = std::max(100, atoi(argv[1]));


    std::printf("catalog update of %d demo goods (a tenth with pictures) over loopback, %d round%s\n", goods,
                options.rounds, options.rounds == 1 ? "" : "s");
    std::fflush(stdout);
    bench::RoundTable table("handler", "received + parsed + bare ZBOZI_IU loop (floor)");
    double worstGap = 0, worstMemory = 0;
    try {
        QTemporaryDir dir;
        Simulator server(goods);
        const platform::SecretVault vault(dir.filePath(QStringLiteral("secret.key")));
        const QString templateFile = makeTemplate(dir.filePath(QStringLiteral("empty.fdb")));
        for (int round = 0; round < options.rounds; ++round) {
            Side program(freshDatabase(templateFile, dir.filePath(QStringLiteral("program.fdb")), server.port(), vault),
                         vault);
            Side floorSide(freshDatabase(templateFile, dir.filePath(QStringLiteral("floor.fdb")), server.port(), vault),
                           vault);
            ProgramFigures ours;
            double floor = 0;
            qint64 xmlBytes = 0;
            QString floorParts;
            if (bench::programFirst(round)) {
                ours = runProgram(program);
                floor = runFloor(floorSide, &xmlBytes, &floorParts);
            } else {
                floor = runFloor(floorSide, &xmlBytes, &floorParts);
                ours = runProgram(program);
            }
            const double memory = double(ours.peakGrowth) / double(xmlBytes);
            std::printf("handler %.3f s (%d goods stored), floor %.3f s, XML %.1f MB, peak growth %.1f MB\n",
                        ours.seconds, ours.goods, floor, xmlBytes / 1048576.0, ours.peakGrowth / 1048576.0);
            std::printf("handler: %s\nfloor: %s\n", ours.stages.toUtf8().constData(),
                        floorParts.toUtf8().constData());
            table.add(ours.seconds, floor);
            std::printf("ratio %.3f\n", ours.seconds / floor);
            // Every page write is synchronous: they are most of both times.
            std::printf("pages written: handler %lld, floor %lld (cache %lld pages)\n",
                        databaseFigure(*program.database, isc_info_writes),
                        databaseFigure(*floorSide.database, isc_info_writes),
                        databaseFigure(*program.database, isc_info_num_buffers));
            std::printf("peak memory %.2f x XML\n", memory);
            std::printf("longest event gap %.0f ms\n", ours.longestGapMs);
            // What of it is the handler's: memory added while it walked the
            // received document, and gaps from its first step to the run's end.
            std::printf("memory added during the handler's steps %.2f x XML\n",
                        double(ours.stepsGrowth) / double(xmlBytes));
            std::printf("longest event gap from the first step on %.0f ms\n", ours.longestWorkGapMs);
            std::fflush(stdout);
            worstGap = std::max(worstGap, ours.longestGapMs);
            worstMemory = std::max(worstMemory, memory);
        }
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
    table.printSummary(RatioGoal);
    std::printf("peak memory goal <= %.1f x XML: %s; event gap goal <= %.0f ms: %s\n", MemoryGoal,
                worstMemory <= MemoryGoal ? "met" : "NOT met", GapGoalMs, worstGap <= GapGoalMs ? "met" : "NOT met");
    return 0;
}
