/*
 * Tests GoodsDetail against a temporary catalog database, plus the two free functions it relies
 * on: PictureFormatOf and IsCurrentAction. The fixture opens the database, fills a logged-in user
 * from CatalogData and builds a GoodsDetail on both. Each test loads goods by code, then checks
 * field values, computed prices and the linked lists (substitutes, actions and the R_ZA and R_CO
 * lists). The editing tests copy or set own values, then save or roll back, and compare the result
 * with what is committed, read in a separate transaction. A derived fixture adds a CatalogQuery
 * browse dataset so moveBrowsed can be checked against its current row.
 */
#include "catalog/GoodsDetail.h"

#include "support/CatalogFixture.h"
#include "support/TestDatabase.h"

#include "db/DbError.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <gtest/gtest.h>

#include <cmath>

using catalog::GoodsDetail;
using catalog::PictureFormat;
using testsupport::CatalogData;

namespace {

// Actions for goods 1: one ending today (giving goods 2 with a note and goods 3
// without), one starting tomorrow.
void AddTodayAndTomorrowActions(db::Database& database) {
    // All rows are inserted in one transaction and committed together at the end, so reads made
    // later in other transactions see them.
    db::Transaction tr(database);
    // Each statement gets a fresh db::Statement bound to the same transaction.
    auto exec = [&](const QString& sql) {
        db::Statement st(database, tr);
        st.setSql(sql);
        st.execute();
    };
    // Action 3 ends exactly at today's midnight; because IsCurrentAction counts from midnight, it
    // still counts as current today.
    exec(QStringLiteral("insert into R_RABAT (ID, POPIS, DATUM_OD, DATUM_DO, ZA_POCET) values "
                        "(3, 'Končí dnes', cast('today' as timestamp) - 5, "
                        "cast('today' as timestamp), 4)"));
    exec(QStringLiteral("insert into R_RABAT (ID, POPIS, DATUM_OD, DATUM_DO, ZA_POCET) values "
                        "(4, 'Začíná zítra', cast('today' as timestamp) + 1, "
                        "cast('today' as timestamp) + 20, 6)"));
    // Action 3 applies to goods 1 and 4, and action 4 applies to goods 1 only;
    // ActionListsFollowTheCurrentAction checks these lists.
    exec(QStringLiteral("insert into R_ZA (ID, ID_RABAT, KOD_ZBO, KOEF) values (9001, 3, 1, 1)"));
    exec(QStringLiteral("insert into R_ZA (ID, ID_RABAT, KOD_ZBO, KOEF) values (9002, 3, 4, 0.5)"));
    exec(QStringLiteral("insert into R_ZA (ID, ID_RABAT, KOD_ZBO, KOEF) values (9003, 4, 1, 1)"));
    // Action 3 yields goods 2 with an info text and goods 3 with a null info.
    exec(QStringLiteral("insert into R_CO (ID, ID_RABAT, KOD_ZBO, POCET, INFO) values "
                        "(9101, 3, 2, 1, 'Jen do vyprodání')"));
    exec(QStringLiteral("insert into R_CO (ID, ID_RABAT, KOD_ZBO, POCET, INFO) values "
                        "(9102, 3, 3, 2, null)"));
    tr.commit();
}

class GoodsDetailTest : public ::testing::Test {
protected:
    // The user's fields are copied from CatalogData, so prices come out with that account's
    // values; the user is filled before GoodsDetail is built from it.
    void SetUp() override {
        database = testsupport::openCatalogDatabase(folder.path(QStringLiteral("catalog.fdb")));
        user.Logged = true;
        user.RuId = CatalogData().ruId;
        user.LuId = CatalogData().luId;
        user.Procento = CatalogData().procento;
        user.Op = uint8_t(CatalogData().op);
        detail = std::make_unique<GoodsDetail>(*database, user);
    }
    void TearDown() override {
        // detail is reset before database because it was constructed on *database and must not
        // outlive it.
        detail.reset();
        database.reset();
    }

    // CENA_DPH_OWN as committed, read in a transaction of its own.
    QVariant committedOwnPrice(int kod) {
        // A separate transaction sees only committed data, not an edit still pending in detail.
        db::Transaction tr(*database);
        db::Query q(*database, tr);
        q.setSql(QStringLiteral("select CENA_DPH_OWN from ZBOZI where KOD_ZBO = :k"));
        q.setParam(QStringLiteral("k"), kod);
        q.open();
        const QVariant value = q.value(QStringLiteral("CENA_DPH_OWN"));
        q.close();
        tr.commit();
        return value;
    }

    std::vector<QVariant> column(db::Query& q, const QString& field) {
        // fetchAll comes first so that fetchedCount covers every row; fieldIndexOrThrow makes an
        // unknown field fail the test. Values are returned in row order.
        q.fetchAll();
        std::vector<QVariant> values;
        const int index = q.fieldIndexOrThrow(field);
        for (int row = 0; row < q.fetchedCount(); ++row)
            values.push_back(q.valueAt(row, index));
        return values;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    std::unique_ptr<GoodsDetail> detail;
};

// An empty array gives None. A JFIF marker placed after the tenth byte, or a GIF signature that
// does not start at byte zero, falls back to Bitmap. Each failing case prints its bytes in hex.
TEST(PictureFormatTest, ReadsTheKindFromTheFirstBytes) {
    struct Case {
        QByteArray data;
        PictureFormat expected;
    };
    const Case cases[] = {
        {QByteArray(), PictureFormat::None},
        {QByteArray::fromHex("ffd8ffe000104a46494600010100"), PictureFormat::Jpeg},
        // "JFIF" must lie within the first ten bytes.
        {QByteArray::fromHex("ffd8ffe10010457869660000") + "JFIF", PictureFormat::Bitmap},
        {QByteArray("GIF89a\x01\x00\x01\x00", 10), PictureFormat::Gif},
        {QByteArray("xGIF89a"), PictureFormat::Bitmap},
        {QByteArray("BM\x3a\x00\x00\x00", 6), PictureFormat::Bitmap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalog::PictureFormatOf(c.data), c.expected) << c.data.toHex().constData();
}

// With today at midnight as the reference, an action is current when it starts no later than
// midnight and ends no earlier than midnight. A start at 08:00 today, an end at 23:59 yesterday
// and a null start are all not current.
TEST(CurrentActionTest, CountsFromMidnightOfToday) {
    const QDate today(2026, 12, 15);
    const QTime midnight(0, 0);
    struct Case {
        QDateTime od;
        QDateTime dd;
        bool current;
    };
    const Case cases[] = {
        {QDateTime(today.addDays(-5), midnight), QDateTime(today, midnight), true},
        {QDateTime(today, midnight), QDateTime(today.addDays(3), midnight), true},
        {QDateTime(today.addDays(1), midnight), QDateTime(today.addDays(9), midnight), false},
        {QDateTime(today, QTime(8, 0)), QDateTime(today.addDays(9), midnight), false},
        {QDateTime(today.addDays(-9), midnight), QDateTime(today.addDays(-1), QTime(23, 59)),
         false},
        {QDateTime(), QDateTime(today, midnight), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalog::IsCurrentAction(c.od, c.dd, today), c.current)
            << c.od.toString(Qt::ISODate).toStdString() << " - "
            << c.dd.toString(Qt::ISODate).toStdString();
}

// Beyond the goods row, load fills the manufacturer name (NAZEV_VYR), the price list name
// (Z_CENIK) and the account's purchase price. The purchase price with VAT uses kodDph, so a rate
// of 21 gives cenaNakup × 1.21; the selling price with VAT uses kodDphActual instead.
TEST_F(GoodsDetailTest, LoadsTheGoodsWithTheAccountsPurchasePrice) {
    const auto& g = CatalogData().byCode(1);
    ASSERT_TRUE(g.cenaNakup.has_value());
    detail->load(1);
    ASSERT_TRUE(detail->hasGoods());
    EXPECT_EQ(detail->value(QStringLiteral("NAZEV")).toString(), g.nazev);
    EXPECT_EQ(detail->value(QStringLiteral("NAZEV_VYR")).toString().trimmed(),
              QStringLiteral("Beta"));
    EXPECT_EQ(detail->value(QStringLiteral("Z_CENIK")).toString(), QStringLiteral("Základní"));
    EXPECT_NEAR(detail->value(QStringLiteral("CENA_NAKUP")).toDouble(), *g.cenaNakup, 1e-9);
    const catalog::CalculatedPrices p = detail->prices();
    ASSERT_TRUE(p.cena_nakup_dph.has_value());
    EXPECT_NEAR(*p.cena_nakup_dph, *g.cenaNakup * (1 + g.kodDph / 100.0), 1e-9);
    EXPECT_NEAR(p.cena_prodej_dph, g.cena * 1.1 * (1 + g.kodDphActual / 100.0), 1e-9);
}

// A null purchase price leaves cena_nakup_dph empty, but the selling price is still computed from
// CENA.
TEST_F(GoodsDetailTest, GoodsWithoutPurchasePriceHaveNone) {
    const auto& g = CatalogData().byCode(10);
    ASSERT_FALSE(g.cenaNakup.has_value());
    detail->load(10);
    ASSERT_TRUE(detail->hasGoods());
    EXPECT_TRUE(detail->value(QStringLiteral("CENA_NAKUP")).isNull());
    EXPECT_FALSE(detail->prices().cena_nakup_dph.has_value());
    EXPECT_NEAR(detail->prices().cena_prodej, g.cena * 1.1, 1e-9);
}

TEST_F(GoodsDetailTest, ListsSubstitutes) {
    // Goods 29 has exactly one substitute, goods 30; loading goods 28 replaces that list with an
    // empty one.
    detail->load(29);
    const auto names = column(detail->IBQ_zbozi_nahr(), QStringLiteral("NAZEV"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].toString(), CatalogData().byCode(30).nazev);
    detail->load(28);
    EXPECT_TRUE(detail->IBQ_zbozi_nahr().isEmpty());
}

TEST_F(GoodsDetailTest, ActionEndingTodayIsCurrentOneStartingTomorrowIsNot) {
    AddTodayAndTomorrowActions(*database);
    detail->load(1);
    db::Query& rabats = detail->IBQRabats();
    // Actions come in ID order, and actionCurrent takes an index into these rows.
    const auto ids = column(rabats, QStringLiteral("ID"));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].toInt(), 3);
    EXPECT_EQ(ids[1].toInt(), 4);
    EXPECT_TRUE(detail->actionCurrent(0));
    EXPECT_FALSE(detail->actionCurrent(1));

    // Only the current one is among the valid discounts in brief.
    const auto brief = column(detail->IBQRab(), QStringLiteral("POZNAMKA"));
    ASSERT_FALSE(brief.empty());
    EXPECT_TRUE(brief[0].toString().startsWith(QStringLiteral("Končí dnes")));
    for (const QVariant& line : brief)
        EXPECT_FALSE(line.toString().contains(QStringLiteral("Začíná zítra")));
}

TEST_F(GoodsDetailTest, ActionListsFollowTheCurrentAction) {
    AddTodayAndTomorrowActions(*database);
    detail->load(1);
    auto codes = [&](db::Query& q) {
        std::vector<int> result;
        for (const QVariant& v : column(q, QStringLiteral("KOD_ZBO")))
            result.push_back(v.toInt());
        return result;
    };
    // With DS_Rabats on row 0 (action 3), R_ZA lists goods 1 and 4 and R_CO lists goods 2 and 3.
    EXPECT_EQ(codes(detail->IBQR_ZA()), (std::vector<int>{1, 4}));
    EXPECT_EQ(codes(detail->IBQR_CO()), (std::vector<int>{2, 3}));
    // After column has fetched every row, value still reads the first R_CO row, which is goods 2.
    EXPECT_EQ(detail->IBQR_CO().value(QStringLiteral("NAZEV")).toString(),
              CatalogData().byCode(2).nazev);

    // Moving to action 4 re-reads both lists: goods 1 in R_ZA and nothing in R_CO.
    ASSERT_TRUE(detail->DS_Rabats().next());
    EXPECT_EQ(codes(detail->IBQR_ZA()), (std::vector<int>{1}));
    EXPECT_TRUE(detail->IBQR_CO().isEmpty());
}

TEST_F(GoodsDetailTest, CopiedOwnPriceIsDroppedByRollback) {
    const int kod = 1; // no own price yet
    ASSERT_TRUE(committedOwnPrice(kod).isNull());
    detail->load(kod);
    // copySellingPrice writes cena_prodej_dph into CENA_DPH_OWN and puts detail into editing.
    detail->copySellingPrice();
    EXPECT_TRUE(detail->isEditing());
    EXPECT_NEAR(detail->value(QStringLiteral("CENA_DPH_OWN")).toDouble(),
                detail->prices().cena_prodej_dph, 1e-9);
    // rollback discards the copy: the committed value stays null, and a reload shows null.
    detail->rollback();
    EXPECT_TRUE(committedOwnPrice(kod).isNull());
    detail->load(kod);
    EXPECT_TRUE(detail->value(QStringLiteral("CENA_DPH_OWN")).isNull());
}

TEST_F(GoodsDetailTest, SavedOwnValuesAreCommittedAndReloaded) {
    const int kod = 1;
    const auto& g = CatalogData().byCode(kod);
    detail->load(kod);
    // The VAT rate is set first so that the copied price uses 15 %: cena × 1.1 × 1.15.
    detail->setOwnVat(15);
    detail->copySellingPrice(); // with the VAT rate as edited
    const double expected = g.cena * 1.1 * 1.15;
    // save commits, leaves editing and refreshes the shown values, while the lists stay open.
    detail->save();
    EXPECT_FALSE(detail->isEditing());
    EXPECT_NEAR(committedOwnPrice(kod).toDouble(), expected, 1e-9);
    EXPECT_EQ(detail->value(QStringLiteral("KOD_DPH_ACTUAL")).toInt(), 15);
    EXPECT_NEAR(detail->value(QStringLiteral("CENA_DPH_OWN")).toDouble(), expected, 1e-9);
    // The transaction stays open: the lists are still there.
    EXPECT_TRUE(detail->IBQRabats().isOpen());
    // Other goods are untouched.
    EXPECT_NEAR(committedOwnPrice(6).toDouble(), *CatalogData().byCode(6).cenaDphOwn, 1e-9);
}

TEST_F(GoodsDetailTest, ASaveThatFailsKeepsTheEditPending) {
    const int kod = 1;
    detail->load(kod);
    detail->setOwnPrice(77.5);
    {
        // Another writer holds the row: the save cannot wait for it.
        db::Transaction other(*database);
        db::Statement lock(*database, other);
        lock.setSql(QStringLiteral("update ZBOZI set CENA_DPH_OWN = 1 where KOD_ZBO = 1"));
        lock.execute();
        EXPECT_THROW(detail->save(), db::DbError);
        // After the failed save the edit is still pending with 77.5, so once the lock is gone the
        // same save succeeds.
        EXPECT_TRUE(detail->isEditing());
        EXPECT_NEAR(detail->value(QStringLiteral("CENA_DPH_OWN")).toDouble(), 77.5, 1e-9);
        other.rollback();
    }
    detail->save();
    EXPECT_FALSE(detail->isEditing());
    EXPECT_NEAR(committedOwnPrice(kod).toDouble(), 77.5, 1e-9);
}

TEST_F(GoodsDetailTest, RefusesAVatRateThatIsNoWholeNumber) {
    detail->load(1);
    // A non-numeric string, 100, -1 and null are each rejected with DbError.
    for (const QVariant& bad : {QVariant(QStringLiteral("x")), QVariant(100), QVariant(-1),
                                QVariant()})
        EXPECT_THROW(detail->setOwnVat(bad), db::DbError);
}

TEST_F(GoodsDetailTest, MissingGoodsLoadNothing) {
    // For an unknown code nothing is loaded: values are null, the picture format is None, and
    // copySellingPrice throws because there is no price to copy.
    detail->load(99999);
    EXPECT_FALSE(detail->hasGoods());
    EXPECT_TRUE(detail->value(QStringLiteral("NAZEV")).isNull());
    EXPECT_EQ(detail->pictureFormat(), PictureFormat::None);
    EXPECT_THROW(detail->copySellingPrice(), db::DbError);
}

} // namespace

namespace {

// Adds a CatalogQuery opened for the same user, whose DS_zbozi is the dataset being browsed; it is
// reset before the base TearDown releases the database.
class GoodsDetailBrowsingTest : public GoodsDetailTest {
protected:
    void SetUp() override {
        GoodsDetailTest::SetUp();
        catalogQuery = std::make_unique<catalog::CatalogQuery>(*database);
        catalogQuery->open(user);
    }
    void TearDown() override {
        catalogQuery.reset();
        GoodsDetailTest::TearDown();
    }
    int browsedCode() {
        // Reads the goods code at the browsed dataset's current row.
        return catalogQuery->DS_zbozi().fieldValue(QStringLiteral("KOD_ZBO")).toInt();
    }
    std::unique_ptr<catalog::CatalogQuery> catalogQuery;
};

TEST_F(GoodsDetailBrowsingTest, NextAndPreviousMoveTheBrowsedRow) {
    db::DataSource& browsed = catalogQuery->DS_zbozi();
    ASSERT_TRUE(browsed.moveTo(5));
    const int start = browsedCode();
    detail->load(start);

    // A forward move goes from row 5 to row 6 and reloads detail with that row's goods; two
    // backward moves then reach row 4.
    ASSERT_TRUE(detail->moveBrowsed(&browsed, true));
    EXPECT_EQ(browsed.currentRow(), 6);
    EXPECT_EQ(detail->kodZbo(), browsedCode());
    EXPECT_NE(detail->kodZbo(), start);
    EXPECT_EQ(detail->value(QStringLiteral("KOD_ZBO")).toInt(), browsedCode());

    ASSERT_TRUE(detail->moveBrowsed(&browsed, false));
    ASSERT_TRUE(detail->moveBrowsed(&browsed, false));
    EXPECT_EQ(browsed.currentRow(), 4);
    EXPECT_EQ(detail->kodZbo(), browsedCode());
}

TEST_F(GoodsDetailBrowsingTest, NextOnTheLastRowKeepsTheLastGoods) {
    db::DataSource& browsed = catalogQuery->DS_zbozi();
    ASSERT_TRUE(browsed.last());
    const int lastRow = browsed.currentRow();
    const int last = browsedCode();
    detail->load(last);
    // On the last row a forward move leaves both the row and the loaded goods as they are.
    detail->moveBrowsed(&browsed, true);
    EXPECT_EQ(browsed.currentRow(), lastRow);
    EXPECT_EQ(detail->kodZbo(), last);
    EXPECT_TRUE(detail->hasGoods());

    ASSERT_TRUE(browsed.first());
    // On the first row a backward move stays on row 0.
    detail->moveBrowsed(&browsed, false);
    EXPECT_EQ(browsed.currentRow(), 0);
    EXPECT_EQ(detail->kodZbo(), browsedCode());
}

TEST_F(GoodsDetailBrowsingTest, WithoutABrowsedDatasetNothingMoves) {
    detail->load(1);
    // Without a dataset, moveBrowsed returns false and detail keeps goods 1.
    EXPECT_FALSE(detail->moveBrowsed(nullptr, true));
    EXPECT_EQ(detail->kodZbo(), 1);
}

} // namespace
