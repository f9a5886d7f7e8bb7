// The price list ("Tisk ceníku") of a catalog of 100 000 goods, made page by
// page into its spool and written to a PDF, against its floor: the same rows
// read through a forward cursor and drawn as text lines (maker headings and
// the row's seven cells) on A4 pages with QPdfWriter/QPainter, with the same
// header and footer lines, a new page when the body is full.
//
// Printed: the rounds and "price list ratio R" (goal: at most 2); "first page
// S s" (from the start of the run to the first page in the spool, the moment
// the preview can show it; goal: at most 1 s); "peak memory M MB" for 20 000
// and for all goods (the growth of the peak resident memory of a process of
// its own that makes the price list; goal: flat, within 20 %; beside it the
// same for the floor, whose reading includes the database engine's in-process
// sort of the whole list); "longest event
// gap G ms" (the longest time the starting thread's event loop went without
// turning while the run and the PDF went on their thread; goal: at most 200 ms).
//
// Arguments: [--rounds N] [--quick] [goods]; internal: --memory DATABASE GOODS;
// --make DATABASE GOODS makes the catalog database alone (for profiling).

#include "BenchDatabase.h"
#include "Rounds.h"
#include "catalog/CatalogQuery.h"
#include "db/Cursor.h"
#include "db/Database.h"
#include "db/SchemaUpgrade.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "reports/PriceList.h"
#include "reports/ReportJob.h"
#include "reports/ReportStream.h"
#include "reports/ReportValues.h"
#include "util/SqlText.h"
#include "util/UserMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int RuId = 101;
const QStringList Makers = {
    QStringLiteral("Alfa Dental"),   QStringLiteral("Beta Med"),     QStringLiteral("Cerkamed"),
    QStringLiteral("Dentsply"),      QStringLiteral("Edenta"),       QStringLiteral("Fotona"),
    QStringLiteral("GC Europe"),     QStringLiteral("Hu-Friedy"),    QStringLiteral("Ivoclar"),
    QStringLiteral("Jota"),          QStringLiteral("Kerr"),         QStringLiteral("Lege Artis"),
    QStringLiteral("Meisinger"),     QStringLiteral("NSK"),          QStringLiteral("Omnident"),
    QStringLiteral("Pierre Rolland"), QStringLiteral("Septodont"),   QStringLiteral("Voco"),
    QStringLiteral("W&H"),           QStringLiteral("Žluťoučký kůň")};

// A schema database with the goods of `goods` codes, made by the server.
void makeCatalog(const QString& path, int goods) {
    db::Database database;
    CreateSchemaDatabase(database, path, true);
    db::Transaction tr(database);
    auto run = [&](const QString& sql) {
        db::Statement statement(database, tr);
        statement.setParamCheck(false); // ":I" of the block is no parameter
        statement.setSql(sql);
        statement.execute();
    };
    run(QStringLiteral("insert into USER_REMOTE (ID, LOGIN, NAZEV, FIRST_AKT, OP, VYCHOZI) "
                       "values (%1, 'bench', 'Zubní ordinace U Lípy', 1, 1, 0)")
            .arg(RuId));
    run(QStringLiteral("insert into CIS_DRUH (ID) values (1)"));
    for (int i = 0; i < Makers.size(); ++i)
        run(QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (%1, %2)")
                .arg(i + 1)
                .arg(util::SqlQuoted(Makers[i])));
    run(QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= %1) DO
  BEGIN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, DRUH_ID, KOD_CEN, KOD_CSK, BALENI1, AKTIVA, VOLNE,
                       VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO, KOD_PRI)
    VALUES (:I, 'Kompozit ' || MOD(:I * 7, 997) || ' odstín A' || MOD(:I, 4) || ' ' || (MOD(:I, 9) + 1) || ' g',
            MOD(:I * 13, 20) + 1, 1, 'A', 'X', 1 + MOD(:I, 6), 1, 1, 5,
            10 + MOD(:I * 37, 5000) / 4.0, IIF(MOD(:I, 3) = 0, 12, 21),
            IIF(MOD(:I, 3) = 0, 12, 21), 0, 'P' || :I);
    I = I + 1;
  END
END)")
            .arg(goods));
    tr.commit();
}

// The price list of the goods with codes up to `goods`.
reports::Report priceList(int goods) {
    QStringList sql = catalog::InitialCatalogSql();
    util::SqlSectionInsert(sql, catalog::PurchasePriceSubSelect(RuId), catalog::section::cena);
    util::SqlSectionInsert(sql, QStringLiteral("AND z.KOD_ZBO <= %1").arg(goods),
                           QStringLiteral("qsearch"));
    reports::PriceListParams p;
    p.podm = reports::PriceListCondition(sql.join(QLatin1Char('\n')));
    p.volne = 1;
    p.prir = 1.25;
    p.datumAkt = QDateTime(QDate(2026, 12, 1), QTime(0, 0));
    p.ruId = RuId;
    return reports::PriceListReport(p);
}

struct ProgramRun {
    double seconds = 0;
    double firstPage = 0;
    int pages = 0;
    qint64 rows = 0;
    qint64 fastRows = 0; // drawn from a measured row, without a text layout
};

// The program's side: the run into a spool, then the PDF from it.
ProgramRun program(db::Database& database, const reports::Report& report, const QString& pdf) {
    ProgramRun result;
    QElapsedTimer timer;
    timer.start();
    auto spool = std::make_shared<reports::PageSpool>(report.title(), false);
    reports::ReportStream stream(report, spool);
    stream.setProgress([&](int pages, qint64) {
        if (pages > 0 && result.firstPage == 0)
            result.firstPage = timer.nsecsElapsed() / 1e9;
    });
    const std::atomic<bool> cancel{false};
    stream.run(database, cancel);
    reports::WritePdf(*spool, pdf, cancel);
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.pages = spool->pageCount();
    result.rows = spool->rows();
    result.fastRows = stream.fastRowCount();
    return result;
}

// The floor: the same rows through a forward cursor, drawn as plain lines.
double floorRun(db::Database& database, const reports::Report& report, const QString& pdf,
                int* pagesOut) {
    QElapsedTimer timer;
    timer.start();
    const reports::TemplateQuery& query = report.reportTemplate().queries.front();
    db::Transaction transaction(database, db::TransactionKind::ReadOnlyConsistency);
    db::Cursor cursor(database, transaction);
    cursor.setSql(report.queryText(query));
    report.bind(cursor, query);
    cursor.open();
    const QStringList fields = cursor.fieldNames();
    const int maker = int(fields.indexOf(QStringLiteral("VYROBCE")));
    const qsizetype cells[] = {fields.indexOf(QStringLiteral("NAZEV")),
                         fields.indexOf(QStringLiteral("KOD_PRI")),
                         fields.indexOf(QStringLiteral("BALENI1")),
                         fields.indexOf(QStringLiteral("CENA")),
                         fields.indexOf(QStringLiteral("CENA_DPH")),
                         fields.indexOf(QStringLiteral("CENA_PRODEJ")),
                         fields.indexOf(QStringLiteral("CENA_PRODEJ_DPH"))};
    const qreal columns[] = {0, 0.38, 0.5, 0.58, 0.7, 0.8, 0.9};
    {
        QFile file(pdf);
        file.open(QIODevice::WriteOnly);
        QPdfWriter writer(&file);
        writer.setPageLayout(reports::ReportPageLayout(false));
        writer.setResolution(reports::LayoutDpi);
        QPainter painter(&writer);
        QFont body = reports::ReportBodyFont();
        body.setPointSizeF(8);
        QFont heading = body;
        heading.setPointSizeF(11);
        heading.setBold(true);
        const qreal width = writer.width();
        const qreal height = writer.height();
        const qreal line = QFontMetricsF(body, &writer).height() * 1.3;
        const qreal edge = QFontMetricsF(reports::ReportEdgeFont(), &writer).height() * 2;
        int page = 1;
        qreal y = edge;
        auto edges = [&] {
            painter.setFont(reports::ReportEdgeFont());
            painter.drawText(QRectF(0, 0, width, edge), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("Zubní ordinace U Lípy – Ceník"));
            painter.drawText(QRectF(0, height - edge, width, edge),
                             Qt::AlignHCenter | Qt::AlignBottom,
                             QStringLiteral("Strana %1").arg(page));
            painter.setFont(body);
        };
        auto next = [&](qreal step) {
            if (y + step > height - edge) {
                writer.newPage();
                ++page;
                y = edge;
                edges();
            }
        };
        edges();
        QVariant lastMaker;
        while (cursor.next()) {
            const QVariant m = cursor.value(maker);
            if (m != lastMaker) {
                next(line * 2);
                painter.setFont(heading);
                painter.drawText(QPointF(0, y + line * 1.5), reports::DisplayText(m));
                painter.setFont(body);
                y += line * 2;
                lastMaker = m;
            }
            next(line);
            for (int c = 0; c < 7; ++c) {
                const QString text = reports::DisplayText(cursor.value(cells[c]));
                painter.drawText(QPointF(width * columns[c], y + line),
                                 c >= 3 ? reports::MoneyText(text) : text);
            }
            y += line;
        }
        *pagesOut = page;
    }
    return timer.nsecsElapsed() / 1e9;
}

QString statusValue(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return QString::fromLatin1(line.mid(int(strlen(name)))).trimmed();
    return QString();
}

double kilobytes(const char* name) {
    return statusValue(name).section(QLatin1Char(' '), 0, 0).toDouble();
}

// In a process of its own: the growth of the peak resident memory while the
// price list of `goods` goods is made and written (or, for `floor`, while the
// floor reads and draws the same rows: what the reading itself takes, the
// database engine's sort of the list included).
int memoryChild(const QString& path, int goods, bool floorSide) {
    db::Database database;
    db::ConnectParams params;
    params.databaseName = path;
    database.open(params);
    const reports::Report report = priceList(goods);
    QTemporaryDir dir;
    // Everything loaded once (fonts, the engine's first pages), then measured.
    program(database, priceList(200), dir.filePath(QStringLiteral("warm.pdf")));
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const double before = kilobytes("VmRSS:");
    int pages = 0;
    if (floorSide)
        floorRun(database, report, dir.filePath(QStringLiteral("f.pdf")), &pages);
    else
        program(database, report, dir.filePath(QStringLiteral("p.pdf")));
    std::printf("%.1f\n", (kilobytes("VmHWM:") - before) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::RoundOptions options = bench::takeRoundOptions(argc, argv, 5);
    QGuiApplication app(argc, argv);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--memory") == 0)
        return memoryChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), argc == 5);
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
        makeCatalog(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
        return 0;
    }
    const int goods = argc > 1 ? std::atoi(argv[1]) : options.quick ? 10000 : 100000;
    if (goods < 1000 || goods > 10000000) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--quick] [goods, at least 1000]\n", argv[0]);
        return 2;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalog.fdb"));
    QElapsedTimer timer;
    timer.start();
    makeCatalog(path, goods);
    std::printf("catalog of %d goods made in %.1f s\n", goods, timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);

    // Peak memory, each size in a process of its own (the database file is
    // held by one process at a time).
    const int smaller = std::min(goods, options.quick ? 2000 : 20000);
    double peaks[2] = {0, 0};
    const int sizes[2] = {smaller, goods};
    auto peakOf = [&](int size, bool floorSide) {
        QProcess child;
        QStringList arguments = {QStringLiteral("--memory"), path, QString::number(size)};
        if (floorSide)
            arguments << QStringLiteral("floor");
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.waitForFinished(-1);
        return child.readAllStandardOutput().trimmed().toDouble();
    };
    for (int i = 0; i < 2; ++i) {
        peaks[i] = peakOf(sizes[i], false);
        const double floorPeak = peakOf(sizes[i], true);
        std::printf("peak memory %.1f MB (%d goods; the floor's reading alone %.1f MB)\n",
                    peaks[i], sizes[i], floorPeak);
        std::fflush(stdout);
    }
    const double spread = peaks[0] > 0 ? peaks[1] / peaks[0] : 0;
    std::printf("peak memory %.1f MB, %d goods against %d: %.2f (goal flat, within 20 %%: %s)\n",
                peaks[1], goods, smaller, spread,
                spread > 0 && spread <= 1.2 ? "met" : "NOT met");

    db::Database database;
    db::ConnectParams params;
    params.databaseName = path;
    database.open(params);
    const reports::Report report = priceList(goods);

    bench::RoundTable table("price list", "floor");
    std::vector<double> firstPages;
    for (int round = 0; round < options.rounds; ++round) {
        ProgramRun run;
        double floorSeconds = 0;
        int floorPages = 0;
        auto side = [&](bool programSide) {
            if (programSide)
                run = program(database, report, dir.filePath(QStringLiteral("program.pdf")));
            else
                floorSeconds = floorRun(database, report, dir.filePath(QStringLiteral("floor.pdf")),
                                        &floorPages);
        };
        side(bench::programFirst(round));
        side(!bench::programFirst(round));
        if (round == 0)
            std::printf("pages: price list %d, floor %d; rows drawn without a text layout: %lld of %lld\n",
                        run.pages, floorPages, run.fastRows, run.rows);
        firstPages.push_back(run.firstPage);
        table.add(run.seconds, floorSeconds);
    }
    table.printSummary(2.0);
    std::printf("price list ratio %.3f\n", table.medianRatio());
    const double firstPage = bench::quantile(firstPages, 0.5);
    std::printf("first page %.3f s (goal <= 1 s: %s)\n", firstPage,
                firstPage <= 1.0 ? "met" : "NOT met");

    // The run and the PDF on their thread, as the window starts them; the
    // event loop here turns every 10 ms.
    database.forceClose();
    QElapsedTimer gapTimer;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = gapTimer.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    auto spool = std::make_shared<reports::PageSpool>(report.title(), false);
    QEventLoop loop;
    gapTimer.start();
    tick.start();
    reports::ReportJob* job = reports::StartReportRun(report, params, spool, &app);
    QObject::connect(job, &reports::ReportJob::finished, &loop, &QEventLoop::quit);
    QObject::connect(job, &reports::ReportJob::failed, &loop, [&](const QString& message) {
        std::fprintf(stderr, "the run failed: %s\n", qPrintable(message));
        loop.quit();
    });
    loop.exec();
    reports::ReportJob* pdf = reports::StartPdfExport(
        spool, dir.filePath(QStringLiteral("thread.pdf")), &app);
    QObject::connect(pdf, &reports::ReportJob::finished, &loop, &QEventLoop::quit);
    QObject::connect(pdf, &reports::ReportJob::failed, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("longest event gap %lld ms (goal <= 200 ms: %s)\n", longest,
                longest <= 200 ? "met" : "NOT met");
    delete job;
    delete pdf;
    return 0;
}
