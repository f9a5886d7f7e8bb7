/*
 * Builds, in a temporary folder, a database holding table T_GRID filled from GoodsRows, and a
 * query over it with a data source, both left closed for each test to open. The query's SQL is
 * kept as three lines so a test can replace the last one, "order by ID". Beside it are helpers for
 * a query of many rows, a Czech default locale held for a scope, and an event pump.
 */
#pragma once

// A schema database with a small goods-like table T_GRID and a data source over
// it, for the grid family's tests.

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <memory>

namespace gridtest {

// One table row; an invalid changed time is stored as NULL, and the two ints become the smallint
// flags SKLADEM and ZMENENO.
struct Goods {
    int id;
    const char* name; // UTF-8
    double price;
    QDateTime changed;
    int inStock;
    int changedByUpdate;
};

// Ordered by ID: 1..5. Rows 1 and 3 are in stock, row 2 was changed by an update.
inline const Goods GoodsRows[] = {
    {1, "Čestný kartáček", 1234.5, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), 1, 0},
    {2, "Abrazivní pasta", 19.9, QDateTime(QDate(2024, 1, 31), QTime(0, 0)), 0, 1},
    {3, "Zubní nit", -1234567.891, QDateTime(QDate(2023, 12, 24), QTime(8, 30)), 1, 0},
    {4, "Bělicí gel", 0, QDateTime(), 0, 0},
    {5, "Matrice", 7, QDateTime(QDate(2025, 6, 1), QTime(23, 59, 59)), 0, 0},
};

class GridData {
public:
    GridData()
        : database(testsupport::openSchemaDatabase(folder.path(QStringLiteral("grid.fdb")))) {
        // POZN is never filled by the insert below, so it is NULL in every row.
        run(QStringLiteral(
            "create table T_GRID (ID integer not null primary key, NAZEV varchar(54) collate "
            "PXW_CSY, CENA double precision, ZMENA date, SKLADEM smallint, ZMENENO smallint, "
            "POZN blob sub_type 1)"));
        // Commits while keeping the transaction open, so the insert below can use the new table in
        // the same transaction.
        database->defaultTransaction().commitRetaining();
        db::Statement insert(*database, database->defaultTransaction());
        insert.setSql(QStringLiteral("insert into T_GRID (ID, NAZEV, CENA, ZMENA, SKLADEM, "
                                     "ZMENENO) values (:id, :nazev, :cena, :zmena, :sk, :zm)"));
        for (const Goods& g : GoodsRows) {
            insert.setParam(QStringLiteral("id"), g.id);
            insert.setParam(QStringLiteral("nazev"), QString::fromUtf8(g.name));
            insert.setParam(QStringLiteral("cena"), g.price);
            insert.setParam(QStringLiteral("zmena"),
                            g.changed.isValid() ? QVariant(g.changed) : QVariant());
            insert.setParam(QStringLiteral("sk"), g.inStock);
            insert.setParam(QStringLiteral("zm"), g.changedByUpdate);
            insert.execute();
        }
        database->defaultTransaction().commitRetaining();
        // The query shares the default transaction, so rows added later with run() show up on its
        // next reopen.
        query = std::make_unique<db::Query>(*database, database->defaultTransaction());
        query->setSql(QStringList{QStringLiteral("select ID, NAZEV, CENA, ZMENA, SKLADEM, "
                                                 "ZMENENO, POZN"),
                                  QStringLiteral("from T_GRID"), QStringLiteral("order by ID")});
        source = std::make_unique<db::DataSource>(query.get());
    }

    void run(const QString& sql) {
        db::Statement statement(*database, database->defaultTransaction());
        statement.setSql(sql);
        statement.execute();
    }

    // Declared first because the database initializer reads folder.path(); members are destroyed
    // in reverse, so source and query go before the database.
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<db::DataSource> source;
};

// A query of exactly `rows` rows made by cross-joining a system table.
inline QString manyRowsSql(int rows) {
    // "first %1" cuts the cross product of three copies of RDB$TYPES to the given count.
    return QStringLiteral("select first %1 a.RDB$TYPE * 1000 + b.RDB$TYPE as N, a.RDB$TYPE_NAME "
                          "as NAME from RDB$TYPES a, RDB$TYPES b, RDB$TYPES c")
        .arg(rows);
}

// Czech number formats for the duration of a test.
class CzechLocale {
public:
    // Sets Czech, with its decimal comma, as the default locale until the destructor restores the
    // saved one.
    CzechLocale() : m_saved(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    }
    ~CzechLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

inline void processEvents() {
    // Several rounds, since handling one event can post another.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace gridtest
