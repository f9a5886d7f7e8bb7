// Time to the first screen of a data grid over a catalog-like query of 100 000
// rows: the query opened, the grid shown and painted once. Beside it, the floor:
// the same query opened and the grid's first block of rows fetched without a
// grid. The grid must not read the rest of the rows; the counter "fetched"
// tells how many it read.

#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Rows = 100000;

const QStringList CatalogSql{
    QStringLiteral("select z.KOD_ZBO, z.NAZEV, z.KOD_PRI, z.CENA, z.CENA_DPH, z.VOLNO,"),
    QStringLiteral("  z.SKLADEM, z.ZMENENO"), QStringLiteral("from GOODS z"),
    QStringLiteral(" ORDER BY NAZEV")};

// A scratch database with the catalog-like table, filled once per run.
class Catalog {
public:
    Catalog() {
        db::ConnectParams params;
        params.databaseName = m_dir.filePath(QStringLiteral("catalog.fdb"));
        params.asyncWrites = true;
        m_database.create(params);
        run(QStringLiteral("create table GOODS (KOD_ZBO integer not null primary key, NAZEV "
                           "varchar(54) collate PXW_CSY, KOD_PRI varchar(40), CENA double "
                           "precision, CENA_DPH double precision, VOLNO integer, SKLADEM "
                           "smallint, ZMENENO smallint)"));
        run(QStringLiteral("create index IX_GOODS_NAZEV on GOODS (NAZEV)"));
        m_database.defaultTransaction().commit();
        db::Statement insert(m_database, m_database.defaultTransaction());
        insert.setSql(QStringLiteral("insert into GOODS values (:kod, :nazev, :pri, :cena, "
                                     ":dph, :volno, :skladem, :zmeneno)"));
        for (int i = 1; i <= Rows; ++i) {
            insert.setParam(QStringLiteral("kod"), i);
            insert.setParam(QStringLiteral("nazev"),
                            QStringLiteral("Zboží %1 – sterilní balení").arg((i * 7919) % Rows));
            insert.setParam(QStringLiteral("pri"), QStringLiteral("P-%1").arg(i));
            insert.setParam(QStringLiteral("cena"), 10.5 + i % 1000);
            insert.setParam(QStringLiteral("dph"), (10.5 + i % 1000) * 1.21);
            insert.setParam(QStringLiteral("volno"), i % 7);
            insert.setParam(QStringLiteral("skladem"), i % 7 > 0 ? 1 : 0);
            insert.setParam(QStringLiteral("zmeneno"), i % 11 == 0 ? 1 : 0);
            insert.execute();
        }
        m_database.defaultTransaction().commit();
    }

    db::Database& database() { return m_database; }

private:
    void run(const QString& sql) {
        db::Statement statement(m_database, m_database.defaultTransaction());
        statement.setSql(sql);
        statement.execute();
    }

    QTemporaryDir m_dir;
    db::Database m_database;
};

Catalog& catalog() {
    static Catalog instance;
    return instance;
}

QList<widgets::GridColumn> catalogColumns() {
    const auto column = [](const char* field, const char* title, int width,
                           const char* format = "") {
        widgets::GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        c.displayFormat = QString::fromLatin1(format);
        return c;
    };
    QList<widgets::GridColumn> columns{column("KOD_ZBO", "Kód", 60),
                                       column("NAZEV", "Název", 300),
                                       column("KOD_PRI", "Kód přípravku", 100),
                                       column("CENA", "Cena", 90, "### ### ### ##0.00"),
                                       column("CENA_DPH", "Cena s DPH", 90, "### ### ### ##0.00"),
                                       column("VOLNO", "Volno", 50),
                                       column("SKLADEM", "Sklad", 40)};
    columns.last().tick = true;
    return columns;
}

void catalogRowLook(const db::Query& query, int row, widgets::RowLook& look) {
    if (query.valueAt(row, query.fieldIndex(QStringLiteral("SKLADEM"))).toInt() == 1)
        look.background = row == query.currentRow() ? QColor(5, 160, 13) : QColor(222, 254, 224);
    look.bold = query.valueAt(row, query.fieldIndex(QStringLiteral("ZMENENO"))).toInt() == 1;
}

void BM_GridFirstScreen(benchmark::State& state) {
    db::Database& database = catalog().database();
    db::Transaction transaction(database);
    db::Query query(database, transaction);
    query.setSql(CatalogSql);
    int fetched = 0;
    for (auto _ : state) {
        db::DataSource source(&query);
        widgets::DBGrid grid;
        grid.setColumns(catalogColumns());
        grid.setRowSelect(true);
        grid.setRowLook(catalogRowLook);
        grid.setDataSource(&source);
        grid.resize(1000, 700);
        source.open();
        grid.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(grid.viewport()->grab());
        fetched = query.fetchedCount();
        source.close();
    }
    state.counters["fetched"] = fetched;
}
BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond);

// The floor: the same query opened and the grid's first block fetched.
void BM_QueryFirstBlock(benchmark::State& state) {
    db::Database& database = catalog().database();
    db::Transaction transaction(database);
    db::Query query(database, transaction);
    query.setSql(CatalogSql);
    for (auto _ : state) {
        query.open();
        query.fetchMore(255);
        benchmark::DoNotOptimize(query.valueAt(query.fetchedCount() - 1, 1));
        query.close();
    }
}
BENCHMARK(BM_QueryFirstBlock)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    catalog(); // the rows are made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
