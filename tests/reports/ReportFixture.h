#pragma once

// A schema database with a small catalog, and the report tests' own data
// folder, shared by the report and preview tests.

#include "catalog/CatalogQuery.h"
#include "reports/PriceList.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"

#include "util/SqlText.h"

#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace reporttest {

// The catalog list's query text as the catalog window builds it for an account,
// with its sort line.
inline QString CatalogSql(int ruId) {
    QStringList sql = catalog::InitialCatalogSql();
    util::SqlSectionInsert(sql, catalog::PurchasePriceSubSelect(ruId), catalog::section::cena);
    return sql.join(QLatin1Char('\n'));
}

class CatalogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Templates of the user's own data folder must come from the test alone.
        m_oldAppData = qgetenv("APPDATA");
        qputenv("APPDATA", m_folder.path(QStringLiteral("appdata")).toUtf8());
        m_db = testsupport::openSchemaDatabase(m_folder.path(QStringLiteral("reports.fdb")));
        db::Database& d = *m_db;
        using testsupport::Exec;
        Exec(d, QStringLiteral("insert into CIS_DRUH (ID) values (1)"));
        Exec(d, QStringLiteral(
                    "insert into VYROBCE (KOD_VYR, NAZEV) values (10, 'Žluťoučký kůň a.s.')"));
        Exec(d, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (20, 'Alfa Pharma')"));
        m_ruId = testsupport::AddAccount(d, QStringLiteral("Lékárna U Zlatého hada"));
    }

    void TearDown() override {
        m_db.reset();
        if (m_oldAppData.isNull())
            qunsetenv("APPDATA");
        else
            qputenv("APPDATA", m_oldAppData);
    }

    void addGoods(int kod, const QString& nazev, int vyr, double cena, int dph, int volne = 1,
                  const QString& kodPri = QString(), int baleni = 1) {
        testsupport::Exec(*m_db,
                          QStringLiteral("insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, DRUH_ID, "
                                         "KOD_CEN, KOD_CSK, BALENI1, AKTIVA, VOLNE, VOLNO, CENA, "
                                         "KOD_DPH, KOD_DPH_ACTUAL, ZMENENO, KOD_PRI) values (:kod, "
                                         ":nazev, :vyr, 1, 'A', 'X', :baleni, 1, :volne, 5, :cena, "
                                         ":dph, :dph, 0, :pri)"),
                          {{"kod", kod},
                           {"nazev", nazev},
                           {"vyr", vyr},
                           {"baleni", baleni},
                           {"volne", volne},
                           {"cena", cena},
                           {"dph", dph},
                           {"pri", kodPri.isNull() ? QVariant() : QVariant(kodPri)}});
    }

    QString folder(const QString& name) const { return m_folder.path(name); }

    // The price list of the whole catalog for the fixture's account: margin
    // factor 1.2, catalog of 30.11.2026.
    reports::PriceListParams priceListParams() const {
        reports::PriceListParams p;
        p.podm = reports::PriceListCondition(CatalogSql(m_ruId));
        p.volne = 1;
        p.prir = 1.2;
        p.datumAkt = QDateTime(QDate(2026, 11, 30), QTime(0, 0));
        p.ruId = m_ruId;
        return p;
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<db::Database> m_db;
    int m_ruId = 0;
    QByteArray m_oldAppData;
};

// Runs a program of the poppler tools and returns its standard output.
inline QByteArray RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

} // namespace reporttest
