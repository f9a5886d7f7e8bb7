// Time to the first screen of a data grid over a catalog-like query of 100 000
// rows: the query opened, the grid shown and painted once. Beside it, the floor:
// the same query opened, the rows the grid fetched for its first screen fetched
// (as many as the grid read, found by a first untimed pass), the rows the grid
// shows read field by field, turned into texts and drawn with Qt's painter into
// an image of the grid's viewport size, in the grid's row height and colours.
// The grid must not read the rest of the rows: "fetched" tells how many it read.
//
// Grid and floor take turns over several rounds (see Rounds.h), each round a
// number of first screens of either side, interleaved one by one; each round
// prints both mean times per first screen and their ratio, the summary the
// median ratio and its spread.
//
// Arguments: [--rounds N] [--quick] [screens per round] [rows].

#include "Rounds.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr QSize GridSize(1000, 700);

const QStringList CatalogSql{
    QStringLiteral("select z.KOD_ZBO, z.NAZEV, z.KOD_PRI, z.CENA, z.CENA_DPH, z.VOLNO,"),
    QStringLiteral("  z.SKLADEM, z.ZMENENO"), QStringLiteral("from GOODS z"),
    QStringLiteral(" ORDER BY NAZEV")};

// A scratch database with the catalog-like table, filled once per run.
class Catalog {
public:
    explicit Catalog(int rows) {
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
        for (int i = 1; i <= rows; ++i) {
            insert.setParam(QStringLiteral("kod"), i);
            insert.setParam(QStringLiteral("nazev"),
                            QStringLiteral("Zboží %1 – sterilní balení").arg((i * 7919) % rows));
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

// What the grid's first screen held, for the floor to do the same.
struct FirstScreen {
    int fetched = 0;   // rows the grid read from the query
    int shownRows = 0; // rows at least partly in the viewport
    int rowHeight = 0;
    QSize viewport;
};

// The program's side: the query opened through a data source, a grid shown on it
// and its viewport painted once.
FirstScreen gridFirstScreen(db::Query& query) {
    FirstScreen screen;
    db::DataSource source(&query);
    widgets::DBGrid grid;
    grid.setColumns(catalogColumns());
    grid.setRowSelect(true);
    grid.setRowLook(catalogRowLook);
    grid.setDataSource(&source);
    grid.resize(GridSize);
    source.open();
    grid.show();
    QCoreApplication::processEvents();
    const QPixmap painted = grid.viewport()->grab();
    if (painted.isNull())
        std::abort();
    screen.fetched = query.fetchedCount();
    screen.viewport = grid.viewport()->size();
    screen.rowHeight = grid.verticalHeader()->defaultSectionSize();
    const int lastShown = grid.rowAt(screen.viewport.height() - 1);
    screen.shownRows = lastShown >= 0 ? lastShown + 1 : grid.model()->rowCount();
    source.close();
    return screen;
}

// The floor: the same rows fetched, the shown ones read and drawn as plain text.
void floorFirstScreen(db::Query& query, const FirstScreen& screen,
                      const QList<widgets::GridColumn>& columns) {
    query.open();
    if (query.fetchedCount() < screen.fetched)
        query.fetchMore(screen.fetched - query.fetchedCount());
    if (query.fetchedCount() != screen.fetched) {
        std::fprintf(stderr, "floor fetched %d rows, the grid %d\n", query.fetchedCount(),
                     screen.fetched);
        std::exit(1);
    }
    std::vector<int> fields;
    for (const widgets::GridColumn& column : columns)
        fields.push_back(query.fieldIndex(column.fieldName));
    const int skladem = query.fieldIndex(QStringLiteral("SKLADEM"));
    const int zmeneno = query.fieldIndex(QStringLiteral("ZMENENO"));
    const QLocale locale;
    QImage image(screen.viewport, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont plain = painter.font();
    QFont bold = plain;
    bold.setBold(true);
    for (int row = 0; row < screen.shownRows && row < query.fetchedCount(); ++row) {
        const int top = row * screen.rowHeight;
        if (query.valueAt(row, skladem).toInt() == 1)
            painter.fillRect(0, top, screen.viewport.width(), screen.rowHeight,
                             row == 0 ? QColor(5, 160, 13) : QColor(222, 254, 224));
        painter.setFont(query.valueAt(row, zmeneno).toInt() == 1 ? bold : plain);
        int left = 0;
        for (size_t c = 0; c < fields.size(); ++c) {
            const QVariant value = query.valueAt(row, fields[c]);
            const QString text = value.typeId() == QMetaType::Double
                                     ? locale.toString(value.toDouble(), 'f', 2)
                                     : value.toString();
            painter.drawText(QRect(left + 2, top, columns[int(c)].width - 4, screen.rowHeight),
                             Qt::AlignVCenter | Qt::AlignLeft, text);
            painter.drawLine(left + columns[int(c)].width - 1, top,
                             left + columns[int(c)].width - 1, top + screen.rowHeight);
            left += columns[int(c)].width;
        }
        painter.drawLine(0, top + screen.rowHeight - 1, left, top + screen.rowHeight - 1);
    }
    painter.end();
    query.close();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::RoundOptions options = bench::takeRoundOptions(argc, argv, 7);
    QApplication app(argc, argv);
    const int screens = argc > 1 ? std::atoi(argv[1]) : options.quick ? 5 : 50;
    const int rows = argc > 2 ? std::atoi(argv[2]) : options.quick ? 20000 : 100000;
    // Fewer rows than a few screens' worth would let the grid read them all rightly.
    if (screens < 1 || rows < 1000) {
        std::fprintf(stderr,
                     "usage: %s [--rounds N] [--quick] [screens per round] [rows, at least 1000]\n",
                     argv[0]);
        return 2;
    }

    Catalog catalog(rows); // the rows are made before any timing
    db::Database& database = catalog.database();
    db::Transaction transaction(database);
    db::Query query(database, transaction);
    query.setSql(CatalogSql);
    const QList<widgets::GridColumn> columns = catalogColumns();

    // An untimed pass of each side: what the grid fetches and shows, and warm caches.
    const FirstScreen screen = gridFirstScreen(query);
    floorFirstScreen(query, screen, columns);
    std::printf("rows %d; the grid fetched %d rows and showed %d (%s); %d first screens of "
                "each side per round, %d rounds\n",
                rows, screen.fetched, screen.shownRows,
                screen.fetched < rows ? "not all rows read, as it must" : "ALL ROWS READ", screens,
                options.rounds);
    std::fflush(stdout);

    bench::RoundTable table("grid first screen", "query+paint (floor)", "ms", 1000.0);
    QElapsedTimer timer;
    for (int round = 0; round < options.rounds; ++round) {
        double grid = 0, floor = 0;
        for (int i = 0; i < screens; ++i) {
            const bool gridFirst = bench::programFirst(round) == (i % 2 == 0);
            for (int turn = 0; turn < 2; ++turn) {
                timer.start();
                if ((turn == 0) == gridFirst) {
                    const FirstScreen again = gridFirstScreen(query);
                    grid += timer.nsecsElapsed() / 1e9;
                    if (again.fetched != screen.fetched) {
                        std::fprintf(stderr, "the grid fetched %d rows, first %d\n", again.fetched,
                                     screen.fetched);
                        return 1;
                    }
                } else {
                    floorFirstScreen(query, screen, columns);
                    floor += timer.nsecsElapsed() / 1e9;
                }
            }
        }
        table.add(grid / screens, floor / screens);
    }
    table.printSummary();
    return screen.fetched < rows ? 0 : 1;
}
