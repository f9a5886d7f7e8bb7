#include "catalog/CatalogQuery.h"

#include "support/AppFixtures.h"
#include "support/CatalogFixture.h"
#include "support/TestDatabase.h"

#include "db/Statement.h"
#include "db/Transaction.h"
#include "filters/Conditions.h"
#include "util/SqlText.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <map>
#include <set>

using catalog::CatalogQuery;
using testsupport::CatalogData;
using testsupport::CatalogGoods;

namespace {

class CatalogQueryTest : public ::testing::Test {
protected:
    // Each test starts from a new database file, so goods, favourites and own prices changed by
    // one test never reach another.
    void SetUp() override {
        database = testsupport::openCatalogDatabase(folder.path(QStringLiteral("catalog.fdb")));
        query = std::make_unique<CatalogQuery>(*database);
        query->open(user());
    }
    void TearDown() override {
        // The query is released before the database it was built on.
        query.reset();
        database.reset();
    }

    // The login carries the fixture's account ids and margin. The price tests below see that
    // margin as a factor of 1.1.
    static accounts::TLoginUserInfo user() {
        accounts::TLoginUserInfo info;
        info.Logged = true;
        info.RuId = CatalogData().ruId;
        info.LuId = CatalogData().luId;
        info.Procento = CatalogData().procento;
        info.Op = uint8_t(CatalogData().op);
        return info;
    }

    // Runs an EXECUTE BLOCK that adds goods to the fixture, committed.
    void fill(const QString& executeBlock) {
        db::Transaction tr(*database);
        db::Statement statement(*database, tr);
        statement.setParamCheck(false);
        statement.setSql(executeBlock);
        statement.execute();
        tr.commit();
    }
    // 3 000 goods 100000.. with 50 equal names, 40 equal prices and every
    // other own price null; `more` runs in the same loop for each of them.
    static QString bulkGoods(const QString& more = {}) {
        return QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 3000) DO
  BEGIN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, BALENI1,
                       AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, CENA_DPH_OWN,
                       ZMENENO, KOD_PRI)
    VALUES (100000 + :I, 'Hromadné zboží ' || MOD(:I * 7, 50), 1, 'SK', 1, 'A01', 'CZ', 1, 1, 9,
            1, MOD(:I * 13, 40) + 0.5, 21, 21, IIF(MOD(:I, 2) = 0, NULL, MOD(:I, 9) + 0.25), 0,
            'H' || :I);
)") + more + QStringLiteral(R"(    I = I + 1;
  END
END)");
    }

    // The list against its own text opened plainly: the same goods, the kept
    // goods at `row`, and the sort values in the same sequence.
    void expectPlainSequence(const QString& sortName, int row, int kept,
                             const std::set<int>& listed) {
        // The plain query reads the held text in the query's own transaction with the same volne
        // value, so it sees the very rows the list sees.
        db::Query& list = query->IBQ_zbozi();
        db::Query plain(*database, query->transaction());
        plain.setSql(list.sql());
        plain.setParam(QStringLiteral("volne"), query->volne());
        plain.open();
        plain.fetchAll();
        // codesInOrder fetches the whole list first, so the row-by-row comparison below can read
        // every row of it.
        const std::vector<int> order = codesInOrder();
        ASSERT_EQ(int(order.size()), plain.fetchedCount());
        EXPECT_EQ(std::set<int>(order.begin(), order.end()), listed);
        EXPECT_EQ(order[size_t(row)], kept);
        const int plainField = plain.fieldIndexOrThrow(sortName);
        const int field = list.fieldIndexOrThrow(sortName);
        // Sort values are compared instead of codes because goods with equal sort values may come
        // in either order. The sequence of values must still match row for row.
        int differing = 0;
        for (int i = 0; i < plain.fetchedCount(); ++i)
            if (plain.valueAt(i, plainField) != list.valueAt(i, field))
                ++differing;
        EXPECT_EQ(differing, 0);
    }
    // The goods the held text lists, opened plainly.
    std::set<int> plainCodes() {
        db::Query plain(*database, query->transaction());
        plain.setSql(query->IBQ_zbozi().sql());
        plain.setParam(QStringLiteral("volne"), query->volne());
        plain.open();
        plain.fetchAll();
        std::set<int> result;
        const int field = plain.fieldIndexOrThrow(QStringLiteral("KOD_ZBO"));
        for (int row = 0; row < plain.fetchedCount(); ++row)
            result.insert(plain.valueAt(row, field).toInt());
        return result;
    }
    // The list was opened around its current row: the rows far above it are
    // not read.
    void expectOpenedAround() {
        const db::Query& list = query->IBQ_zbozi();
        // At most 1000 rows past the unread head may have been fetched. For a current row beyond
        // 1000, that means some head rows were skipped.
        EXPECT_LT(list.fetchedCount() - list.unreadHeadRows(), 1000);
        if (list.currentRow() > 1000)
            EXPECT_GT(list.unreadHeadRows(), 0);
    }
    // The goods codes the query lists, in its order.
    std::vector<int> codesInOrder() {
        db::Query& q = query->IBQ_zbozi();
        // All rows are fetched, so rows above an opened-around position are read too and the codes
        // come in list order from the first row.
        q.fetchAll();
        std::vector<int> codes;
        const int field = q.fieldIndexOrThrow(QStringLiteral("KOD_ZBO"));
        for (int row = 0; row < q.fetchedCount(); ++row)
            codes.push_back(q.valueAt(row, field).toInt());
        return codes;
    }
    std::set<int> codes() {
        const std::vector<int> ordered = codesInOrder();
        return {ordered.begin(), ordered.end()};
    }
    // The lines between a section's markers.
    QStringList sectionLines(const QString& name) const {
        const QStringList& sql = query->IBQ_zbozi().sql();
        // Markers are matched as whole lines of the held text. A condition line that only contains
        // marker text therefore never counts as a section boundary.
        const int start = sql.indexOf(QStringLiteral("/*%1_start*/").arg(name));
        const int end = sql.indexOf(QStringLiteral("/*%1_end*/").arg(name));
        // For a section whose markers stand on adjacent lines, the result is empty.
        return sql.mid(start + 1, end - start - 1);
    }
    // locate makes the goods with this code current; the test fails if those goods are not listed.
    void moveTo(int kod) { ASSERT_TRUE(query->DS_zbozi().locate(QStringLiteral("KOD_ZBO"), kod)); }
    int currentCode() const { return query->IBQ_zbozi().value(QStringLiteral("KOD_ZBO")).toInt(); }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<CatalogQuery> query;
};

bool NameHas(const CatalogGoods& g, const QString& part) {
    return g.nazev.contains(part, Qt::CaseInsensitive);
}

// ---- the query as the window starts with it ----

TEST_F(CatalogQueryTest, StartsWithThePurchasePriceOfTheAccountAndEverySectionEmpty) {
    const QStringList& sql = query->IBQ_zbozi().sql();
    // The purchase price sub-select names the account's USER_REMOTE id literally between the cena
    // markers. The text ends with the from_end marker and the default sort by name.
    EXPECT_EQ(sql.at(1), QStringLiteral("/*cena_start*/"));
    EXPECT_EQ(sql.at(2), QStringLiteral("(select c.cena from  CENIK C where C.kod_zbo=z.kod_zbo "
                                        "and c.user_remote_id=%1)")
                             .arg(CatalogData().ruId));
    EXPECT_EQ(sql.at(3), QStringLiteral("/*cena_end*/ CENA_NAKUP, "));
    EXPECT_EQ(sql.last(), QStringLiteral(" order by nazev"));
    EXPECT_EQ(sql.at(sql.size() - 2), QStringLiteral("/*from_end*/"));
    for (const QString& name :
         {catalog::section::fav, catalog::section::qsearch, catalog::section::filtr,
          catalog::section::tree, catalog::section::fast_filtr})
        EXPECT_TRUE(sectionLines(name).isEmpty()) << name.toStdString();
    // The volne parameter is bound from the account when the query is opened.
    EXPECT_EQ(query->IBQ_zbozi().param(QStringLiteral("volne")).toInt(), CatalogData().op);

    EXPECT_EQ(codes(), CatalogData().listedCodes());
    // Inactive goods, goods above the user's level and of unknown kinds stay out.
    EXPECT_LT(CatalogData().listedCodes().size(), CatalogData().goods.size());
}

TEST_F(CatalogQueryTest, ListsTheAccountsPurchasePricesAndTheStoredFlags) {
    db::Query& q = query->IBQ_zbozi();
    q.fetchAll();
    int checked = 0;
    // The loop walks the fetched rows and stops when a move fails or eof is reached.
    for (bool ok = q.first(); ok && !q.eof(); ok = q.next()) {
        const CatalogGoods& g = CatalogData().byCode(q.value(QStringLiteral("KOD_ZBO")).toInt());
        SCOPED_TRACE(g.kod);
        // Goods without a purchase price for this account must give a null CENA_NAKUP, not 0.
        if (g.cenaNakup)
            EXPECT_DOUBLE_EQ(q.value(QStringLiteral("CENA_NAKUP")).toDouble(), *g.cenaNakup);
        else
            EXPECT_TRUE(q.isNull(QStringLiteral("CENA_NAKUP")));
        EXPECT_EQ(q.value(QStringLiteral("MA_RABAT")).toInt(), g.maRabat ? 1 : 0);
        EXPECT_EQ(q.value(QStringLiteral("NA_OBJEDNAVKU")).toInt(), g.naObjednavku ? 1 : 0);
        // SKLADEM is 1 exactly when the fixture's VOLNO is positive.
        EXPECT_EQ(q.value(QStringLiteral("SKLADEM")).toInt(), g.volno > 0 ? 1 : 0);
        ++checked;
    }
    EXPECT_EQ(checked, int(CatalogData().listedCodes().size()));
}

// ---- quick search ----

TEST_F(CatalogQueryTest, QuickSearchTextBecomesGroupsOfAlternativeWords) {
    // Blanks separate alternative words, which are joined with OR, and "+" separates groups, which
    // are joined with AND; each word becomes a LIKE on the name. With the switch false, words are
    // compared through Upper and the pxw_csy collation. With it true, they are compared through
    // the WIN_CZ_CI_AI collation, without Upper.
    EXPECT_EQ(catalog::QuickSearchCondition(QStringLiteral("calibra purina+15kg 3kg"), false),
              QStringLiteral("(Upper(z.nazev) LIKE Upper('%calibra%' collate pxw_csy) OR "
                             "Upper(z.nazev) LIKE Upper('%purina%' collate pxw_csy)) AND \n\r"
                             "(Upper(z.nazev) LIKE Upper('%15kg%' collate pxw_csy) OR "
                             "Upper(z.nazev) LIKE Upper('%3kg%' collate pxw_csy))"));
    // A quote inside a word is doubled in the literal.
    EXPECT_EQ(catalog::QuickSearchCondition(QStringLiteral("o'neil"), true),
              QStringLiteral("(z.nazev collate WIN_CZ_CI_AI LIKE '%o''neil%')"));
    EXPECT_EQ(catalog::QuickSearchCondition(QStringLiteral(" + +  "), true), QString());

    // setQuickSearch returns true when the text has words. The section holds the condition built
    // with the switch true, so the switch starts on.
    ASSERT_TRUE(query->setQuickSearch(QStringLiteral("calibra purina+15kg 3kg")));
    EXPECT_EQ(sectionLines(catalog::section::qsearch),
              QStringList{
                  QStringLiteral("AND ") +
                  catalog::QuickSearchCondition(QStringLiteral("calibra purina+15kg 3kg"), true)});
    EXPECT_TRUE(query->quickSearchOn());
}

// One search case: the typed text, the accent switch, and the predicate over fixture goods that
// says which goods the search must list.
struct SearchCase {
    const char* text;
    bool accentInsensitive;
    std::function<bool(const CatalogGoods&)> finds;
};

TEST_F(CatalogQueryTest, QuickSearchFindsTheNamesOfEveryGroup) {
    const std::vector<SearchCase> cases = {
        {"calibra purina+15kg 3kg", true,
         [](const CatalogGoods& g) {
             return (NameHas(g, "calibra") || NameHas(g, "purina")) &&
                    (NameHas(g, "15kg") || NameHas(g, "3kg"));
         }},
        // A blank, a "+" and one word: one group.
        {" +calibra", true, [](const CatalogGoods& g) { return NameHas(g, "calibra"); }},
        // Two "+" in a row between two words: two groups.
        {"calibra++15kg", true,
         [](const CatalogGoods& g) { return NameHas(g, "calibra") && NameHas(g, "15kg"); }},
        {"o'neil", true, [](const CatalogGoods& g) { return NameHas(g, "O'Neil"); }},
        {"o'neil", false, [](const CatalogGoods& g) { return NameHas(g, "O'Neil"); }},
        // Without diacritics and in another case.
        {"zubni", true, [](const CatalogGoods& g) { return NameHas(g, QStringLiteral("zubní")); }},
        {"ZUBNÍ", true, [](const CatalogGoods& g) { return NameHas(g, QStringLiteral("zubní")); }},
        {"kartacek mekky", true,
         [](const CatalogGoods& g) {
             return NameHas(g, QStringLiteral("kartáček")) || NameHas(g, QStringLiteral("měkký"));
         }},
        {"vitamin+alfa", true,
         [](const CatalogGoods& g) {
             return NameHas(g, QStringLiteral("vitamín")) && NameHas(g, QStringLiteral("alfa"));
         }},
        // With the switch off only the case is ignored.
        {"zubní", false, [](const CatalogGoods& g) { return NameHas(g, QStringLiteral("zubní")); }},
        {"zubni", false, [](const CatalogGoods&) { return false; }},
    };
    // Each case sets the switch before its search, so no case depends on the one before it.
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.text);
        query->setAccentInsensitiveSearch(c.accentInsensitive);
        ASSERT_TRUE(query->setQuickSearch(QString::fromUtf8(c.text)));
        const std::set<int> expected = CatalogData().listedCodes(c.finds);
        EXPECT_EQ(codes(), expected);
        // Both cases typed as "zubni" skip the non-empty check; with the switch off, that text is
        // expected to find nothing.
        if (std::string(c.text) != "zubni") {
            EXPECT_FALSE(expected.empty());
        }
    }
}

TEST_F(CatalogQueryTest, TypedMarkersDoNotBecomeSections) {
    // The same text is searched with the switch on and then off, so both forms of the condition
    // must keep the typed markers inside their literals.
    ASSERT_TRUE(query->setQuickSearch(QStringLiteral("/*tree_start*/ /*fast_filtr_end*/")));
    query->setAccentInsensitiveSearch(false);
    ASSERT_TRUE(query->setQuickSearch(QStringLiteral("/*tree_start*/ /*fast_filtr_end*/")));
    // No fixture name holds these markers, so the list is empty.
    EXPECT_TRUE(codes().empty());
    query->setCategory(QStringLiteral("11"));
    // With a category set, the tree and quick search sections still hold exactly one line each:
    // the typed markers neither opened nor closed a section.
    EXPECT_EQ(sectionLines(catalog::section::tree).size(), 1);
    EXPECT_EQ(sectionLines(catalog::section::qsearch).size(), 1);
    // Clearing the search removes only its own line and leaves the category in force.
    query->clearQuickSearch();
    EXPECT_EQ(codes(), CatalogData().listedCodes([](const CatalogGoods& g) {
        return std::find(g.nodes.begin(), g.nodes.end(), 11) != g.nodes.end();
    }));
    EXPECT_EQ(catalog::QuickFilterCondition(QStringLiteral("NAZEV"), QStringLiteral("a/*b*/c")),
              QStringLiteral("and z.NAZEV=('a/' || '*b*' || '/c')"));
}

// A text of separators only returns false and leaves the held text as it was, but it is still
// remembered as the last search.
TEST_F(CatalogQueryTest, QuickSearchWithoutWordsChangesNothingAndSwitchingOffClears) {
    ASSERT_TRUE(query->setQuickSearch(QStringLiteral("calibra")));
    const QStringList before = query->IBQ_zbozi().sql();
    EXPECT_FALSE(query->setQuickSearch(QStringLiteral(" + ")));
    EXPECT_EQ(query->IBQ_zbozi().sql(), before);
    EXPECT_EQ(query->lastSearch(), QStringLiteral(" + "));

    query->clearQuickSearch();
    EXPECT_TRUE(sectionLines(catalog::section::qsearch).isEmpty());
    EXPECT_FALSE(query->quickSearchOn());
    EXPECT_EQ(codes(), CatalogData().listedCodes());
}

// ---- quick filter ----

struct QuickFilterCase {
    // The column the filter is taken on, by the name the grid uses; s and rbt are such names.
    const char* field;
    int kod; // the current row
    QString condition;
    // sameAs(g, current) says whether goods g must stay listed when the filter is taken at the
    // goods current.
    std::function<bool(const CatalogGoods&, const CatalogGoods&)> sameAs;
};

TEST_F(CatalogQueryTest, QuickFilterKeepsTheRowsEqualToTheCurrentOneInTheColumn) {
    const auto& data = CatalogData();
    // Prices get a window of half a cent on each side of the shown value: CENA 27.50 at goods 14
    // becomes CENA >= 27.495 and CENA < 27.505, so every value shown as 27.50 matches. Names are
    // quoted with their quotes doubled. rbt becomes a MA_RABAT comparison, and s a sub-select over
    // cis_objtyp by na_objednavku.
    const std::vector<QuickFilterCase> cases = {
        {"NAZEV", 7, QStringLiteral("and z.NAZEV='Zubní pasta Mátová'"),
         [](const CatalogGoods& g, const CatalogGoods& c) { return g.nazev == c.nazev; }},
        {"NAZEV", 10, QStringLiteral("and z.NAZEV='O''Neil krém na ruce'"),
         [](const CatalogGoods& g, const CatalogGoods& c) { return g.nazev == c.nazev; }},
        {"KOD_ZBO", 42, QStringLiteral("and z.KOD_ZBO=42"),
         [](const CatalogGoods& g, const CatalogGoods&) { return g.kod == 42; }},
        {"KOD_PRI", 5, QStringLiteral("and z.KOD_PRI='K185'"),
         [](const CatalogGoods& g, const CatalogGoods& c) { return g.kodPri == c.kodPri; }},
        {"CENA_DPH_OWN", 12, QStringLiteral("and z.CENA_DPH_OWN>=37.495 and z.CENA_DPH_OWN<37.505"),
         [](const CatalogGoods& g, const CatalogGoods& c) { return g.cenaDphOwn == c.cenaDphOwn; }},
        {"CENA", 14, QStringLiteral("and z.CENA>=27.495 and z.CENA<27.505"),
         [](const CatalogGoods& g, const CatalogGoods& c) { return g.cena == c.cena; }},
        {"rbt", 26, QStringLiteral("and z.MA_RABAT=1"),
         [](const CatalogGoods& g, const CatalogGoods&) { return g.maRabat; }},
        {"rbt", 27, QStringLiteral("and z.MA_RABAT=0"),
         [](const CatalogGoods& g, const CatalogGoods&) { return !g.maRabat; }},
        {"s", 8,
         QStringLiteral("and z.kod_objtyp in (select cot.kod_objtyp from cis_objtyp cot where "
                        "cot.na_objednavku=1)"),
         [](const CatalogGoods& g, const CatalogGoods&) { return g.naObjednavku; }},
        {"s", 9,
         QStringLiteral("and z.kod_objtyp in (select cot.kod_objtyp from cis_objtyp cot where "
                        "cot.na_objednavku=0)"),
         [](const CatalogGoods& g, const CatalogGoods&) { return !g.naObjednavku; }},
    };
    for (const QuickFilterCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.kod));
        // Each case starts unfiltered, so moveTo can reach goods that the previous filter left
        // out.
        query->clearQuickFilter();
        moveTo(c.kod);
        query->setQuickFilter(QString::fromLatin1(c.field));
        EXPECT_EQ(sectionLines(catalog::section::fast_filtr), QStringList{c.condition});
        const CatalogGoods& current = data.byCode(c.kod);
        EXPECT_EQ(codes(),
                  data.listedCodes([&](const CatalogGoods& g) { return c.sameAs(g, current); }));
        // The goods the filter was taken at stay current after the reopen.
        EXPECT_EQ(currentCode(), c.kod);
        EXPECT_TRUE(query->quickFilterOn());
    }
    query->clearQuickFilter();
    EXPECT_TRUE(sectionLines(catalog::section::fast_filtr).isEmpty());
    EXPECT_EQ(codes(), data.listedCodes());
}

// Goods whose values the quick filter must compare as the grid shows them:
// nulls in every column that can hold one, prices that are not what their
// decimal text says (15.400000000000004, shown 15.40) beside exact ones, and
// a name that reads like a section marker.
TEST_F(CatalogQueryTest, QuickFilterComparesEveryColumnKindAsTheGridShowsIt) {
    // The extra goods cover several kinds of value. 900001 has a null name, KOD_PRI and own price.
    // 900002 holds marker-like text. Two extras have an order type of XX or null, which is neither
    // OB nor SK. Some prices round to the same cent as 15.4 (15.396 and 15.404 both give 1540
    // cents), and 0.1 + 0.2 rounds to the same 30 cents as 0.3.
    struct Extra {
        int kod;
        QVariant nazev, kodPri, objtyp, cena, own;
    };
    const QVariant null;
    const std::vector<Extra> extras = {
        {900001, null, null, QStringLiteral("XX"), 15.4, null},
        {900002, QStringLiteral("Kvádr /*filtr_end*/"), QStringLiteral("Q/*tree_start*/"),
         QStringLiteral("SK"), 15.400000000000004, 15.400000000000004},
        {900003, QStringLiteral("Kvádr"), QStringLiteral("Q3"), QStringLiteral("OB"), 15.4, 15.4},
        {900004, QStringLiteral("Kvádr"), QStringLiteral("Q4"), null, 15.396, 15.404},
        {900005, QStringLiteral("Kvádr 5"), QStringLiteral("Q5"), QStringLiteral("SK"), 15.41,
         0.1 + 0.2},
        {900006, QStringLiteral("Kvádr 6"), QStringLiteral("Q6"), QStringLiteral("SK"), -2.675,
         0.3},
    };
    {
        db::Transaction tr(*database);
        db::Statement insert(*database, tr);
        insert.setSql(QStringLiteral(
            "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, "
            "BALENI1, AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, CENA_DPH_OWN, ZMENENO, "
            "KOD_PRI) values (:kod, :nazev, 1, :objtyp, 1, 'A01', 'CZ', 1, 1, 9, 0, :cena, 21, 21, "
            ":own, 0, :pri)"));
        for (const Extra& e : extras) {
            insert.setParam(QStringLiteral("kod"), e.kod);
            insert.setParam(QStringLiteral("nazev"), e.nazev);
            insert.setParam(QStringLiteral("objtyp"), e.objtyp);
            insert.setParam(QStringLiteral("cena"), e.cena);
            insert.setParam(QStringLiteral("own"), e.own);
            insert.setParam(QStringLiteral("pri"), e.kodPri);
            insert.execute();
        }
        tr.commit();
    }
    // The list is reopened so the new goods are in it before moveTo looks for them.
    query->closeOpen();

    // A column's value as the grid shows it: prices to the cent, null as null.
    const auto cents = [](const QVariant& price) {
        // Rounding to whole cents is what makes 15.400000000000004 and 15.4 equal here.
        return price.isNull() ? QVariant() : QVariant(std::round(price.toDouble() * 100));
    };
    using Shown = std::function<QVariant(const CatalogGoods&)>;
    // Each column maps to a pair: how a fixture goods shows in it, and how an extra does. The
    // extras are taken to show 0 in rbt.
    const std::map<QString, std::pair<Shown, std::function<QVariant(const Extra&)>>> columns = {
        {QStringLiteral("NAZEV"),
         {[](const CatalogGoods& g) { return QVariant(g.nazev); },
          [](const Extra& e) { return e.nazev; }}},
        {QStringLiteral("KOD_PRI"),
         {[](const CatalogGoods& g) { return QVariant(g.kodPri); },
          [](const Extra& e) { return e.kodPri; }}},
        {QStringLiteral("KOD_ZBO"),
         {[](const CatalogGoods& g) { return QVariant(g.kod); },
          [](const Extra& e) { return QVariant(e.kod); }}},
        {QStringLiteral("CENA"),
         {[&](const CatalogGoods& g) { return cents(g.cena); },
          [&](const Extra& e) { return cents(e.cena); }}},
        {QStringLiteral("CENA_DPH_OWN"),
         {[&](const CatalogGoods& g) {
              return cents(g.cenaDphOwn ? QVariant(*g.cenaDphOwn) : QVariant());
          },
          [&](const Extra& e) { return cents(e.own); }}},
        {QStringLiteral("s"),
         {[](const CatalogGoods& g) { return QVariant(g.naObjednavku ? 1 : 0); },
          [](const Extra& e) {
              // OB gives 1 and SK gives 0. XX and a null type both give null, so those two extras
              // match each other and nothing else.
              const QString type = e.objtyp.toString();
              return type == QLatin1String("OB")   ? QVariant(1)
                     : type == QLatin1String("SK") ? QVariant(0)
                                                   : QVariant();
          }}},
        {QStringLiteral("rbt"),
         {[](const CatalogGoods& g) { return QVariant(g.maRabat ? 1 : 0); },
          [](const Extra&) { return QVariant(0); }}},
    };
    // Null matches only null; two values match when they are equal.
    const auto same = [](const QVariant& a, const QVariant& b) {
        return a.isNull() ? b.isNull() : !b.isNull() && a == b;
    };
    // Every allowed column is tried at every extra goods, so each kind of value, null included,
    // becomes the filter's value once.
    for (const auto& [field, shown] : columns) {
        for (const Extra& current : extras) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(field).arg(current.kod).toStdString());
            query->clearQuickFilter();
            moveTo(current.kod);
            // A null value or marker-like text must still give a usable condition.
            ASSERT_NO_THROW(query->setQuickFilter(field));
            const QVariant value = shown.second(current);
            // The expected goods are the fixture goods whose shown value matches, plus the
            // matching extras, which CatalogData does not know.
            std::set<int> expected = CatalogData().listedCodes(
                [&](const CatalogGoods& g) { return same(shown.first(g), value); });
            for (const Extra& e : extras)
                if (same(shown.second(e), value))
                    expected.insert(e.kod);
            EXPECT_EQ(currentCode(), current.kod);
            EXPECT_EQ(codes(), expected);
        }
    }
    query->clearQuickFilter();
    // Clearing the filter brings back every fixture goods and all six extras.
    EXPECT_EQ(codes().size(), CatalogData().listedCodes().size() + extras.size());
}

TEST_F(CatalogQueryTest, QuickFilterRefusesColumnsItCannotCompare) {
    // Computed price columns and an unknown name are refused both by QuickFilterAllowed and by
    // setQuickFilter, which throws without writing a condition.
    for (const char* field : {"CENA_DPH", "CENA_NAKUP", "cena_nakup_dph", "cena_prodej",
                              "cena_prodej_dph", "cena_own", "NO_SUCH"}) {
        SCOPED_TRACE(field);
        EXPECT_FALSE(catalog::QuickFilterAllowed(QString::fromLatin1(field)));
        EXPECT_THROW(query->setQuickFilter(QString::fromLatin1(field)), std::invalid_argument);
    }
    for (const char* field : {"NAZEV", "CENA", "s", "rbt", "KOD_ZBO", "CENA_DPH_OWN", "KOD_PRI"})
        EXPECT_TRUE(catalog::QuickFilterAllowed(QString::fromLatin1(field))) << field;
    EXPECT_TRUE(sectionLines(catalog::section::fast_filtr).isEmpty());
}

// ---- favourites, saved filter, category ----

TEST_F(CatalogQueryTest, FavouritesShowOnlyTheUsersFavouriteGoods) {
    // The join names the local account id literally, so only this user's favourites pass.
    query->setFavorites(true);
    EXPECT_EQ(sectionLines(catalog::section::fav),
              QStringList{QStringLiteral("join zbozi_fav zf on z.kod_zbo=zf.kod_zbo and "
                                         "zf.user_local_id=%1")
                              .arg(CatalogData().luId)});
    EXPECT_EQ(codes(),
              CatalogData().listedCodes([](const CatalogGoods& g) { return g.favourite; }));

    query->setFavorites(false);
    EXPECT_TRUE(sectionLines(catalog::section::fav).isEmpty());
    EXPECT_EQ(codes(), CatalogData().listedCodes());
}

TEST_F(CatalogQueryTest, RemovingAFavouriteInTheFavouritesViewDropsItAtOnce) {
    // Goods 7 is made a favourite first, so its removal in the favourites view can be seen.
    query->addFavorite(7);
    query->setFavorites(true);
    EXPECT_TRUE(codes().count(7));
    // Deleting in the favourites view reopens the list, so 7 is gone without a separate reopen.
    query->deleteFavorite(7);
    EXPECT_FALSE(codes().count(7));
    EXPECT_EQ(codes(),
              CatalogData().listedCodes([](const CatalogGoods& g) { return g.favourite; }));

    // Outside the favourites view the list stays as it is.
    query->setFavorites(false);
    const std::vector<int> before = codesInOrder();
    // Outside the favourites view, the deletion leaves the listed sequence unchanged. It shows
    // only once the view is switched on.
    query->deleteFavorite(3);
    EXPECT_EQ(codesInOrder(), before);
    query->setFavorites(true);
    EXPECT_FALSE(codes().count(3));
    // The other local account still has its favourites of goods 1, 2 and 4 after this account's
    // changes.
    EXPECT_EQ(testsupport::Scalar(*database,
                                  QStringLiteral("select count(*) from ZBOZI_FAV where "
                                                 "USER_LOCAL_ID = :lu and KOD_ZBO in (1, 2, 4)"),
                                  {{"lu", CatalogData().otherLuId}})
                  .toInt(),
              3);
}

// The lines are kept as given, so a parenthesis opened on one line and closed on the next still
// groups the OR.
TEST_F(CatalogQueryTest, SavedFilterLinesGoInInTheirOrder) {
    const QStringList lines = {QStringLiteral("AND (z.KOD_VYR = 2"),
                               QStringLiteral("OR z.KOD_VYR = 3)"),
                               QStringLiteral("AND z.CENA > 100")};
    query->setSavedFilter(lines);
    EXPECT_EQ(sectionLines(catalog::section::filtr), lines);
    EXPECT_TRUE(query->savedFilterOn());
    EXPECT_EQ(codes(), CatalogData().listedCodes([](const CatalogGoods& g) {
        return (g.kodVyr == 2 || g.kodVyr == 3) && g.cena > 100;
    }));
    query->clearSavedFilter();
    EXPECT_FALSE(query->savedFilterOn());
    EXPECT_EQ(codes(), CatalogData().listedCodes());
}

// A saved filter whose values read like section markers goes on and off, with
// the category changing around it, and every section keeps its own lines.
TEST_F(CatalogQueryTest, SavedFilterValuesThatReadLikeMarkersStayInsideTheirSection) {
    {
        // Two goods whose names contain marker text; neither is placed in any category.
        db::Transaction tr(*database);
        db::Statement insert(*database, tr);
        insert.setSql(QStringLiteral(
            "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, "
            "BALENI1, AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO, KOD_PRI) "
            "values (:kod, :nazev, 1, 'SK', 1, 'A01', 'CZ', 1, 1, 9, 0, 10, 21, 21, 0, 'M')"));
        for (const auto& [kod, nazev] : {std::pair{900010, "Kvádr /*filtr_end*/"},
                                         std::pair{900011, "Box /*tree_start*/ malý"}}) {
            insert.setParam(QStringLiteral("kod"), kod);
            insert.setParam(QStringLiteral("nazev"), QString::fromUtf8(nazev));
            insert.execute();
        }
        tr.commit();
    }
    // The conditions set is filled the way a saved filter would be: a definition looked up by id,
    // the operator and OR join set, and the marker text as both value and shown name. It is then
    // saved as this user's default filter and read back as lines.
    filters::TConditions conditions(*database, filters::SadaKatalog);
    conditions.LoadDefinitions();
    // byId returns a copy of the definition with that id, and throws if there is none.
    const auto byId = [&](int id) {
        for (const filters::TCondSet& d : conditions.Definitions())
            if (d.id == id)
                return d;
        throw std::runtime_error("no such definition");
    };
    for (const char* value : {"/*filtr_end*/", "/*tree_start*/"}) {
        filters::TCondition condition = filters::NewCondition(byId(1));
        condition.SetOperator(QStringLiteral("Kdekoliv"));
        condition.SetAndOr(QStringLiteral("OR"));
        condition.ValueVar = QString::fromLatin1(value);
        condition.ValueName = condition.ValueVar.toString();
        conditions.Add(condition);
    }
    conditions.Save(-1, CatalogData().luId, filters::DefaultFilterName);
    const QStringList lines =
        filters::SavedFilterLines(*database, filters::SadaKatalog, CatalogData().luId);
    ASSERT_FALSE(lines.isEmpty());

    const std::set<int> inNode11 = CatalogData().listedCodes([](const CatalogGoods& g) {
        return std::find(g.nodes.begin(), g.nodes.end(), 11) != g.nodes.end();
    });
    // Two rounds show that switching the filter and the category on and off gives the same results
    // again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        query->setSavedFilter(lines);
        EXPECT_EQ(sectionLines(catalog::section::filtr), lines);
        // Only the two goods whose names hold the marker texts pass the filter.
        EXPECT_EQ(codes(), (std::set<int>{900010, 900011}));
        query->setCategory(QStringLiteral("11"));
        EXPECT_EQ(sectionLines(catalog::section::filtr), lines);
        EXPECT_EQ(sectionLines(catalog::section::tree).size(), 1);
        // Neither extra goods is in node 11, so filter and category together list nothing, while
        // the filter's lines are still exactly those given.
        EXPECT_TRUE(codes().empty());
        query->clearSavedFilter();
        EXPECT_TRUE(sectionLines(catalog::section::filtr).isEmpty());
        EXPECT_EQ(codes(), inNode11);
        query->setCategory(QStringLiteral("0"));
        EXPECT_TRUE(sectionLines(catalog::section::tree).isEmpty());
        EXPECT_EQ(codes().size(), CatalogData().listedCodes().size() + 2);
    }

    // A line that holds a marker itself is refused before anything changes.
    const QStringList before = query->IBQ_zbozi().sql();
    EXPECT_THROW(query->setSavedFilter({QStringLiteral("AND (z.KOD_ZBO > 0) /*tree_start*/")}),
                 std::invalid_argument);
    EXPECT_EQ(query->IBQ_zbozi().sql(), before);
}

TEST_F(CatalogQueryTest, CategoryListsTheGoodsOfThatVeryNodeOnly) {
    // Each node's condition names the node literally and is compared with the fixture's goods
    // placed directly in that node.
    for (int node : {11, 30, 3}) {
        SCOPED_TRACE(node);
        query->setCategory(QString::number(node));
        EXPECT_EQ(sectionLines(catalog::section::tree),
                  QStringList{QStringLiteral("and exists (select ez.id_zbozi from "
                                             "e_zbozi_kategorie ez where ez.id_zbozi=z.kod_zbo "
                                             "and ez.id_kat_strom=%1)")
                                  .arg(node)});
        const std::set<int> expected = CatalogData().listedCodes([node](const CatalogGoods& g) {
            return std::find(g.nodes.begin(), g.nodes.end(), node) != g.nodes.end();
        });
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(codes(), expected);
    }
    // Category "0" removes the section.
    query->setCategory(QStringLiteral("0"));
    EXPECT_TRUE(sectionLines(catalog::section::tree).isEmpty());
    EXPECT_EQ(codes(), CatalogData().listedCodes());

    // A text that is not a plain node number is refused with invalid_argument, and the section
    // stays empty.
    EXPECT_THROW(query->setCategory(QStringLiteral("1) or (1=1")), std::invalid_argument);
    EXPECT_TRUE(sectionLines(catalog::section::tree).isEmpty());
}

// ---- sorting ----

TEST_F(CatalogQueryTest, SortingByAColumnReplacesTheLastLineAndKeepsTheCurrentGoods) {
    // Goods 42 is current before each sort and must stay current after it.
    moveTo(42);
    ASSERT_TRUE(query->sortByColumn(QStringLiteral("CENA")));
    EXPECT_EQ(query->IBQ_zbozi().sql().last(), QStringLiteral(" ORDER BY CENA"));
    EXPECT_EQ(currentCode(), 42);
    std::vector<int> order = codesInOrder();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](int a, int b) {
        return CatalogData().byCode(a).cena < CatalogData().byCode(b).cena;
    }));
    // Sorting by price leaves the search line on the name.
    EXPECT_EQ(query->searchField(), QStringLiteral("NAZEV"));

    // The same column again: descending.
    ASSERT_TRUE(query->sortByColumn(QStringLiteral("CENA")));
    EXPECT_EQ(query->IBQ_zbozi().sql().last(), QStringLiteral(" ORDER BY CENA DESC"));
    EXPECT_TRUE(query->sortDescending());
    order = codesInOrder();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](int a, int b) {
        return CatalogData().byCode(a).cena > CatalogData().byCode(b).cena;
    }));

    // Another column: ascending; sorting by the code makes the search line use it.
    ASSERT_TRUE(query->sortByColumn(QStringLiteral("KOD_PRI")));
    EXPECT_EQ(query->IBQ_zbozi().sql().last(), QStringLiteral(" ORDER BY KOD_PRI"));
    EXPECT_EQ(query->searchField(), QStringLiteral("KOD_PRI"));
    order = codesInOrder();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](int a, int b) {
        return CatalogData().byCode(a).kodPri < CatalogData().byCode(b).kodPri;
    }));

    // s and rbt sort by NA_OBJEDNAVKU and MA_RABAT, and the search line goes back to the name.
    ASSERT_TRUE(query->sortByColumn(QStringLiteral("s")));
    EXPECT_EQ(query->IBQ_zbozi().sql().last(), QStringLiteral(" ORDER BY NA_OBJEDNAVKU"));
    EXPECT_EQ(query->searchField(), QStringLiteral("NAZEV"));
    ASSERT_TRUE(query->sortByColumn(QStringLiteral("rbt")));
    EXPECT_EQ(query->IBQ_zbozi().sql().last(), QStringLiteral(" ORDER BY MA_RABAT"));

    const QStringList before = query->IBQ_zbozi().sql();
    // A computed column cannot be sorted: the call returns false, and the text and the current
    // goods stay unchanged.
    EXPECT_FALSE(query->sortByColumn(QStringLiteral("cena_prodej")));
    EXPECT_EQ(query->IBQ_zbozi().sql(), before);
    EXPECT_EQ(currentCode(), 42);
}

// A long list is opened around the goods kept current instead of being read
// down to them; the rows above arrive when they are needed, and the whole list
// is what the plain text lists, in an order the plain text allows.
TEST_F(CatalogQueryTest, SortingALongListOpensItAroundTheKeptGoods) {
    // Many goods with equal names and prices, half without an own price.
    fill(bulkGoods());
    // The list is reopened so the 3 000 added goods join the fixture's goods.
    query->closeOpen();
    const std::set<int> listed = codes();
    ASSERT_GT(listed.size(), 3000u);

    struct Case {
        const char* column;
        int clicks; // 2: descending
    };
    const std::vector<Case> cases = {{"CENA", 1},
                                     {"CENA", 2},
                                     {"NAZEV", 1},
                                     {"NAZEV", 2},
                                     {"KOD_PRI", 1},
                                     {"CENA_DPH_OWN", 1},
                                     {"CENA_DPH_OWN", 2},
                                     {"rbt", 2},
                                     {"KOD_ZBO", 2},
                                     {"s", 1},
                                     {"s", 2}};
    // Three kept goods from different places in the added range, each tried under every case.
    const std::vector<int> keptCodes = {101500, 102999, 100001};
    for (const Case& c : cases) {
        for (int kept : keptCodes) {
            SCOPED_TRACE(QStringLiteral("%1 x%2, goods %3")
                             .arg(c.column)
                             .arg(c.clicks)
                             .arg(kept)
                             .toStdString());
            // From a list in another order, read down to the goods (as a user gets there).
            query->sortByColumn(QStringLiteral("CENA_DPH"));
            if (query->sortDescending())
                query->sortByColumn(QStringLiteral("CENA_DPH"));
            moveTo(kept);
            for (int click = 0; click < c.clicks; ++click)
                ASSERT_TRUE(query->sortByColumn(QString::fromLatin1(c.column)));
            ASSERT_EQ(query->sortDescending(), c.clicks == 2);
            db::Query& list = query->IBQ_zbozi();
            EXPECT_EQ(currentCode(), kept);
            const int row = list.currentRow();
            // Only a kept row past 1000 requires an unread head; nearer the top, the whole head
            // may be read.
            if (row > 1000) {
                EXPECT_GT(list.unreadHeadRows(), 0);
                EXPECT_LT(list.fetchedCount() - list.unreadHeadRows(), 1000);
            }
            // SortSqlName turns the clicked column into the field it sorts by, such as s into
            // NA_OBJEDNAVKU, so the plain text's values are compared in that field.
            const QString sortName = catalog::SortSqlName(QString::fromLatin1(c.column));

            expectPlainSequence(sortName, row, kept, listed);
        }
    }

    // Reopening a long list keeps the goods the same way.
    moveTo(101500);
    const int row = query->IBQ_zbozi().currentRow();
    ASSERT_GT(row, 1000);
    // closeOpen must put 101500 back at the same row, again leave the head unread, and list the
    // same goods.
    query->closeOpen();
    EXPECT_EQ(currentCode(), 101500);
    EXPECT_EQ(query->IBQ_zbozi().currentRow(), row);
    EXPECT_GT(query->IBQ_zbozi().unreadHeadRows(), 0);
    EXPECT_EQ(codes(), listed);
}

// Every section narrows a long list and takes part in the positioned open: a
// join (favourites), the search, the saved filter, the category and the quick
// filter's sub-select. The goods kept current stay current far down the list,
// the rows above them are not read, and the whole list comes in the plain
// text's sequence of sort values.
TEST_F(CatalogQueryTest, SortingALongListUnderEverySectionKeepsThePlainSequence) {
    // Two of three among the favourites, four of five in category 20.
    fill(bulkGoods(QStringLiteral(R"(    IF (MOD(:I, 3) <> 0) THEN
      INSERT INTO ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO) VALUES (%1, 100000 + :I);
    IF (MOD(:I, 5) <> 0) THEN
      INSERT INTO E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM) VALUES ('h' || :I, 100000 + :I, 20);
)")
                       .arg(CatalogData().luId)));
    query->closeOpen();
    // Goods 102999 (I = 2999) is a favourite (2999 mod 3 = 2) and in node 20 (mod 5 = 4). It costs
    // 27.5 (2999*13 mod 40 = 27, plus 0.5) and is named Hromadné, so it survives every section
    // switched on below.
    const int kept = 102999;
    moveTo(kept);
    query->setFavorites(true);
    ASSERT_TRUE(query->setQuickSearch(QStringLiteral("hromadné")));
    query->setSavedFilter({QStringLiteral("AND z.CENA < 35")});
    query->setCategory(QStringLiteral("20"));
    // The quick filter is taken at the kept goods, so it keeps the goods with the same
    // NA_OBJEDNAVKU.
    query->setQuickFilter(QStringLiteral("s"));
    ASSERT_EQ(currentCode(), kept);
    const std::set<int> listed = codes();
    // More than 1100 goods survive, enough for the kept goods to lie past row 200 in each sort.
    ASSERT_GT(listed.size(), 1100u);
    ASSERT_TRUE(listed.count(kept));

    // CENA twice gives ascending, then descending; NAZEV is a new column and sorts ascending
    // again.
    for (const char* column : {"CENA", "CENA", "NAZEV"}) {
        SCOPED_TRACE(column);
        moveTo(kept);
        ASSERT_TRUE(query->sortByColumn(QString::fromLatin1(column)));
        db::Query& list = query->IBQ_zbozi();
        EXPECT_EQ(currentCode(), kept);
        const int row = list.currentRow();
        ASSERT_GT(row, 200);
        EXPECT_GT(list.unreadHeadRows(), 0);

        expectPlainSequence(QString::fromLatin1(column), row, kept, listed);
        // Every row carries all its fields, read by its key.
        const int nazev = list.fieldIndexOrThrow(QStringLiteral("NAZEV"));
        const int naObjednavku = list.fieldIndexOrThrow(QStringLiteral("NA_OBJEDNAVKU"));
        for (int i = 0; i < list.fetchedCount(); ++i) {
            // Each row must carry its own fields: the quick search left only names starting with
            // Hromadné, and the quick filter at the kept goods left only NA_OBJEDNAVKU 0.
            ASSERT_TRUE(list.valueAt(i, nazev).toString().startsWith(QStringLiteral("Hromadné")));
            ASSERT_EQ(list.valueAt(i, naObjednavku).toInt(), 0);
        }
    }
}

// A long list in name order is opened around goods far down it by walking
// the name index from a little above them instead of sorting it whole; what
// comes is exactly the sorted list: equal names in the order of their codes,
// the goods without a name first, the rows above read when needed. Where the
// walk does not fit (goods without a name near the kept ones, the favourites'
// join, the descending order) the sorted list is opened as before.
TEST_F(CatalogQueryTest, ALongListInNameOrderIsWalkedAlongTheNameIndex) {
    // 5 000 goods: 50 names shared by many (with a quote and a comment's
    // start, which the walk's start name must survive as a literal), 20
    // without a name, 9 of 10 in category 20 (every 7th placed there twice),
    // every 3rd a favourite.
    fill(QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 5000) DO
  BEGIN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, BALENI1,
                       AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO, KOD_PRI)
    VALUES (100000 + MOD(:I * 37, 5000),
            IIF(MOD(:I, 250) = 0, NULL, 'Hromadné ''zboží'' /* ' || MOD(:I * 7, 50)), 1, 'SK', 1,
            'A01', 'CZ', 1, 1, 9, 1, MOD(:I * 13, 40) + 0.5, 21, 21, 0, 'H' || :I);
    IF (MOD(:I, 10) <> 0) THEN
      INSERT INTO E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM)
      VALUES ('h' || :I, 100000 + MOD(:I * 37, 5000), 20);
    IF (MOD(:I, 7) = 0) THEN
      INSERT INTO E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM)
      VALUES ('d' || :I, 100000 + MOD(:I * 37, 5000), 20);
    IF (MOD(:I, 3) = 0) THEN
      INSERT INTO ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO) VALUES (%1, 100000 + MOD(:I * 37, 5000));
    I = I + 1;
  END
END)")
             .arg(CatalogData().luId));
    query->closeOpen();
    // The whole list in name order, read from its first row: the order to meet.
    const std::vector<int> whole = codesInOrder();
    ASSERT_GT(whole.size(), 5000u);
    // A walk is told apart by its last statement, which holds a left join to cis_druh.
    const auto walked = [&] {
        const auto& statements = query->lastStatements();
        return !statements.empty() &&
               statements.back().sql.contains(QLatin1String("left join cis_druh"));
    };
    // The list as it is now against its held text sorted by name and code.
    const auto expectSortedList = [&](int kept) {
        db::Query sorted(*database, query->transaction());
        QStringList sql = query->IBQ_zbozi().sql();
        sql.last() = QStringLiteral(" order by z.nazev, z.kod_zbo");
        if (query->sortDescending())
            sql.last() = QStringLiteral(" order by z.nazev desc, z.kod_zbo desc");
        sorted.setSql(sql);
        sorted.setParam(QStringLiteral("volne"), query->volne());
        sorted.open();
        sorted.fetchAll();
        std::vector<int> expected;
        const int field = sorted.fieldIndexOrThrow(QStringLiteral("KOD_ZBO"));
        for (int row = 0; row < sorted.fetchedCount(); ++row)
            expected.push_back(sorted.valueAt(row, field).toInt());
        EXPECT_EQ(currentCode(), kept);
        const int row = query->IBQ_zbozi().currentRow();
        EXPECT_EQ(codesInOrder(), expected);
        ASSERT_LT(size_t(row), expected.size());
        EXPECT_EQ(expected[size_t(row)], kept);
    };

    struct Case {
        const char* name;
        int keptRow; // in the whole list in name order
        std::function<void()> before, change;
        bool walks;
    };
    const auto none = [] {};
    // Each case gives a row in the whole name-ordered list, a step before the change, the change
    // that reopens, and whether that reopen must walk the name index. The nameless rows near the
    // top, favourites and the descending order must leave the open to the sorted text.
    const std::vector<Case> cases = {
        {"reload far down", 4000, none, [&] { query->closeOpen(); }, true},
        {"reload near the end", int(whole.size()) - 2, none, [&] { query->closeOpen(); }, true},
        {"reload near the top", 60, none, [&] { query->closeOpen(); }, true},
        {"reload among the nameless", 5, none, [&] { query->closeOpen(); }, false},
        {"reload with few named above", 140, none, [&] { query->closeOpen(); }, false},
        {"sort by name from prices", 3000, [&] { query->sortByColumn(QStringLiteral("CENA")); },
         [&] { query->sortByColumn(QStringLiteral("NAZEV")); }, true},
        {"quick search off", 3500,
         [&] { ASSERT_TRUE(query->setQuickSearch(QStringLiteral("hromadné"))); },
         [&] { query->clearQuickSearch(); }, true},
        {"category on", 2500, none, [&] { query->setCategory(QStringLiteral("20")); }, true},
        {"saved filter on", 2500, none,
         [&] { query->setSavedFilter({QStringLiteral("AND (z.CENA < 35)")}); }, true},
        {"favourites on", 2500, none, [&] { query->setFavorites(true); }, false},
        {"descending name", 2500, none, [&] { query->sortByColumn(QStringLiteral("NAZEV")); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is reset to ascending name order with no section, clicking NAZEV once or twice
        // as needed, so every case starts from the same state.
        query->setFavorites(false);
        query->clearSavedFilter();
        query->setCategory(QStringLiteral("0"));
        query->clearQuickSearch();
        if (query->sortField() != QLatin1String("NAZEV") || query->sortDescending())
            query->sortByColumn(QStringLiteral("NAZEV"));
        if (query->sortDescending())
            query->sortByColumn(QStringLiteral("NAZEV"));
        // The first goods from that row on that the changed list holds too.
        c.before();
        c.change();
        // The first pass only finds which goods the changed list holds. The kept goods are then
        // the first from keptRow on in the whole list that are among them, so they are still
        // listed after the change.
        const std::set<int> listed = plainCodes();
        query->closeOpen();
        size_t keptRow = size_t(c.keptRow);
        while (!listed.count(whole.at(keptRow)))
            ++keptRow;
        const int kept = whole[keptRow];
        query->setFavorites(false);
        query->clearSavedFilter();
        query->setCategory(QStringLiteral("0"));
        query->clearQuickSearch();
        if (query->sortField() != QLatin1String("NAZEV") || query->sortDescending())
            query->sortByColumn(QStringLiteral("NAZEV"));
        if (query->sortDescending())
            query->sortByColumn(QStringLiteral("NAZEV"));
        // The second pass starts from the reset state. The kept goods are made current before the
        // step and again before the change, since the step may reopen the list elsewhere.
        moveTo(kept);
        c.before();
        moveTo(kept);
        c.change();
        EXPECT_EQ(walked(), c.walks);
        expectOpenedAround();
        expectSortedList(kept);
    }
}

// A searched word that reads like the name of the list's own marker comments
// is only a word: the goods before the kept ones are counted under the search
// (the cheap goods it leaves out would push them out of the window), and the
// list is opened around them.
// Every section switched on and off keeps the current goods as a sort does:
// their place is counted and the list opened around them, also when they
// stand far down a long list. Goods the new list lacks leave it on its first
// row, read from there only.
TEST_F(CatalogQueryTest, EverySectionChangeOpensALongListAroundTheKeptGoods) {
    fill(bulkGoods(QStringLiteral(R"(    IF (MOD(:I, 3) <> 0) THEN
      INSERT INTO ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO) VALUES (%1, 100000 + :I);
    IF (MOD(:I, 5) <> 0) THEN
      INSERT INTO E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM) VALUES ('h' || :I, 100000 + :I, 20);
)")
                       .arg(CatalogData().luId)));
    query->closeOpen();
    struct Change {
        const char* name;
        std::function<void()> on, off;
    };
    const std::vector<Change> changes = {
        {"quick search", [&] { ASSERT_TRUE(query->setQuickSearch(QStringLiteral("hromadné"))); },
         [&] { query->clearQuickSearch(); }},
        {"favourites", [&] { query->setFavorites(true); }, [&] { query->setFavorites(false); }},
        {"saved filter", [&] { query->setSavedFilter({QStringLiteral("AND (z.CENA < 35)")}); },
         [&] { query->clearSavedFilter(); }},
        {"quick filter", [&] { query->setQuickFilter(QStringLiteral("s")); },
         [&] { query->clearQuickFilter(); }},
        {"category", [&] { query->setCategory(QStringLiteral("20")); },
         [&] { query->setCategory(QStringLiteral("0")); }},
    };
    // 102998: a favourite placed in node 20 at a price under 35; 100000 for
    // none of them.
    for (const char* column : {"NAZEV", "CENA"}) {
        query->sortByColumn(QString::fromLatin1(column));
        for (const Change& change : changes) {
            // 102998 (I = 2998) is a favourite (2998 mod 3 = 2), in node 20 (mod 5 = 3), and costs
            // 14.5 (2998*13 mod 40 = 14, plus 0.5). 100000 (I = 0) is neither a favourite nor in
            // node 20.
            for (int kept : {102998, 100000}) {
                SCOPED_TRACE(QStringLiteral("%1 by %2, goods %3")
                                 .arg(change.name, column)
                                 .arg(kept)
                                 .toStdString());
                moveTo(kept);
                change.on();
                db::Query& list = query->IBQ_zbozi();
                const std::set<int> listed = plainCodes();
                // When the change leaves the kept goods out, the list starts at its first row;
                // otherwise they stay current.
                if (listed.count(kept)) {
                    EXPECT_EQ(currentCode(), kept);
                } else {
                    EXPECT_EQ(list.currentRow(), 0);
                }
                expectOpenedAround();
                // The sequence is checked around whatever goods are current, since that may be the
                // first row instead of the kept goods.
                expectPlainSequence(query->sortField(), list.currentRow(), currentCode(), listed);

                // Off again from goods far down the narrowed list.
                const int back = 102998;
                moveTo(back);
                change.off();
                EXPECT_EQ(currentCode(), back);
                ASSERT_GT(list.currentRow(), 100);
                expectOpenedAround();
                expectPlainSequence(query->sortField(), list.currentRow(), back, plainCodes());
            }
        }
    }
    // A reload after the kept goods were deleted: the first row, read from there.
    moveTo(102998);
    // The goods is deleted outside the query, so the reopen cannot find the kept goods.
    testsupport::Exec(*database, QStringLiteral("delete from ZBOZI where KOD_ZBO = 102998"));
    query->closeOpen();
    EXPECT_EQ(query->IBQ_zbozi().currentRow(), 0);
    EXPECT_LT(query->IBQ_zbozi().fetchedCount(), 1000);
}

// The search line's goods are found by the database: the first listed goods in
// the list's order whose name (or code, sorted by it) begins with the text,
// whatever the case and diacritics; the list is opened around them. A miss is
// one statement and moves nothing; a text that only grows the last one goes on
// through the rows read.
TEST_F(CatalogQueryTest, SearchLineFindsTheFirstGoodsInTheListsOrderOnTheServer) {
    fill(bulkGoods());
    query->closeOpen();
    const int options = query->searchLineLocateOptions();
    const auto begins = [&](const QVariant& value, const QString& text) {
        // The reference comparison decomposes to NFD, drops non-spacing marks and case-folds, so
        // 'Hromadné' and 'hromadne' become the same text.
        const auto plain = [](QString t) {
            t = t.normalized(QString::NormalizationForm_D);
            t.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
            return t.toCaseFolded();
        };
        return !value.isNull() && plain(value.toString()).startsWith(plain(text));
    };
    // The goods found are current, and no row above them begins with the text.
    const auto expectFirstFound = [&](const QString& field, const QString& text) {
        db::Query& list = query->IBQ_zbozi();
        const int found = list.currentRow();
        ASSERT_GE(found, 0);
        EXPECT_TRUE(begins(list.value(field), text));
        expectOpenedAround();
        const int kod = currentCode();
        const std::vector<int> order = codesInOrder();
        const int fieldIndex = list.fieldIndexOrThrow(field);
        // No earlier row may begin with the text, which makes the found goods the first match in
        // list order.
        for (int row = 0; row < found; ++row)
            ASSERT_FALSE(begins(list.valueAt(row, fieldIndex), text)) << row;
        EXPECT_EQ(order[size_t(found)], kod);
    };
    struct Case {
        const char* sort; // clicks on it before the search
        int clicks;
        const char* text;
    };
    // The cases cover name order ascending and descending, price order, the code sort in which the
    // search line uses KOD_PRI, and s.
    const std::vector<Case> cases = {
        {"NAZEV", 0, "Hromadné zboží 4"}, {"NAZEV", 0, "hromadne ZBOZI 27"},
        {"NAZEV", 2, "Hromadné zboží 1"}, {"CENA", 1, "hromadné zboží 33"},
        {"CENA", 2, "Hromadné"},          {"KOD_PRI", 1, "h29"},
        {"s", 2, "hromadné zboží 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 x%2: %3").arg(c.sort).arg(c.clicks).arg(c.text).toStdString());
        for (int click = 0; click < c.clicks; ++click)
            query->sortByColumn(QString::fromLatin1(c.sort));
        // Each search starts from a reopened list with its first row current.
        query->closeOpen();
        query->DS_zbozi().first();
        const QString field = query->searchField();
        ASSERT_TRUE(query->findFromSearchLine(field, QString::fromUtf8(c.text), options));
        expectFirstFound(field, QString::fromUtf8(c.text));
        // A descending sort is clicked back to ascending, so the next case's clicks start from
        // ascending order.
        if (query->sortDescending())
            query->sortByColumn(QString::fromLatin1(c.sort));
    }

    // Compared with diacritics, ignoring case only.
    query->closeOpen();
    query->DS_zbozi().first();
    // With explicit options that ignore only case, the accented text finds goods, while the
    // unaccented "HROMADNE" does not.
    ASSERT_TRUE(query->findFromSearchLine(QStringLiteral("NAZEV"),
                                          QStringLiteral("HROMADNÉ ZBOŽÍ 3"),
                                          db::LocateCaseInsensitive | db::LocatePartialKey));
    expectFirstFound(QStringLiteral("NAZEV"), QStringLiteral("HROMADNÉ ZBOŽÍ 3"));
    EXPECT_FALSE(query->findFromSearchLine(QStringLiteral("NAZEV"), QStringLiteral("HROMADNE"),
                                           db::LocateCaseInsensitive | db::LocatePartialKey));

    // From a fresh list sorted by name: found far down, then narrowed.
    query->sortByColumn(QStringLiteral("NAZEV"));
    query->closeOpen();
    query->DS_zbozi().first();
    ASSERT_TRUE(query->findFromSearchLine(QStringLiteral("NAZEV"),
                                          QStringLiteral("Hromadné zboží 4"), options));
    // The first find, far down a fresh list, runs statements on the server. The longer text then
    // matches within rows already read, so it runs none.
    EXPECT_GE(query->lastStatements().size(), 2u);
    ASSERT_TRUE(query->findFromSearchLine(QStringLiteral("NAZEV"),
                                          QStringLiteral("Hromadné zboží 47"), options));
    EXPECT_TRUE(query->lastStatements().empty());
    expectFirstFound(QStringLiteral("NAZEV"), QStringLiteral("Hromadné zboží 47"));

    // Misses: one statement, or none for a character no name can hold.
    const int row = query->IBQ_zbozi().currentRow();
    const int kod = currentCode();
    EXPECT_FALSE(
        query->findFromSearchLine(QStringLiteral("NAZEV"), QStringLiteral("Zzzq"), options));
    // A miss costs exactly one statement and leaves the row and the goods where they were.
    EXPECT_EQ(query->lastStatements().size(), 1u);
    EXPECT_FALSE(
        query->findFromSearchLine(QStringLiteral("NAZEV"), QStringLiteral("Hrom\u2603"), options));
    EXPECT_EQ(query->IBQ_zbozi().currentRow(), row);
    EXPECT_EQ(currentCode(), kod);
    // An empty text finds nothing and moves nothing.
    EXPECT_FALSE(query->findFromSearchLine(QStringLiteral("NAZEV"), QString(), options));
    EXPECT_EQ(currentCode(), kod);
}

TEST_F(CatalogQueryTest, SortingALongListSearchedForAMarkerNameOpensItAroundTheKeptGoods) {
    fill(QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 2500) DO
  BEGIN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, BALENI1,
                       AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO, KOD_PRI)
    VALUES (100000 + :I, 'Vzorek from_end from_start ' || MOD(:I * 7, 50), 1, 'SK', 1, 'A01',
            'CZ', 1, 1, 9, 1, MOD(:I * 13, 40) + 0.5, 21, 21, 0, 'V' || :I);
    IF (I < 500) THEN
      INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, BALENI1,
                         AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO, KOD_PRI)
      VALUES (200000 + :I, 'Levné zboží', 1, 'SK', 1, 'A01', 'CZ', 1, 1, 9, 1, 0.1, 21, 21, 0,
              'L' || :I);
    I = I + 1;
  END
END)"));
    // All 2 500 goods 100000.. hold the words from_end and from_start in their names. The 500
    // goods 200000.., named 'Levné zboží' at price 0.1, are found by neither search.
    query->closeOpen();
    // Among the dearest goods: far down the list sorted by price.
    const int kept = 102403;
    for (const char* text : {"from_end", "from_start"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(query->setQuickSearch(QString::fromLatin1(text)));
        query->sortByColumn(QStringLiteral("NAZEV"));
        if (query->sortDescending())
            query->sortByColumn(QStringLiteral("NAZEV"));
        moveTo(kept);
        // Two clicks on KOD_ZBO sort by code descending, which puts 102403 at row 2499 - 2403
        // among the 2 500 found goods.
        ASSERT_TRUE(query->sortByColumn(QStringLiteral("KOD_ZBO")));
        ASSERT_TRUE(query->sortByColumn(QStringLiteral("KOD_ZBO")));
        db::Query& list = query->IBQ_zbozi();
        EXPECT_EQ(currentCode(), kept);
        EXPECT_EQ(list.currentRow(), 2499 - 2403);
        ASSERT_TRUE(query->sortByColumn(QStringLiteral("CENA")));
        EXPECT_EQ(currentCode(), kept);
        EXPECT_GT(list.currentRow(), 1000);
        EXPECT_GT(list.unreadHeadRows(), 0);
        // Exactly the 2 500 searched goods are listed, so the word was not taken for a marker.
        EXPECT_EQ(int(codes().size()), 2500);
        query->clearQuickSearch();
    }
}

TEST_F(CatalogQueryTest, SearchLineFindsNamesTypedWithoutDiacriticsOrInAnotherCase) {
    struct Case {
        const char* field;
        const char* typed;
        int found; // 0: none
    };
    const std::vector<Case> cases = {
        {"NAZEV", "zubni p", 7},   {"NAZEV", "ZUBNÍ K", 8}, {"NAZEV", "kartacek zub", 9},
        {"NAZEV", "caj herm", 11}, {"NAZEV", "sampon", 12}, {"NAZEV", "zubni x", 0},
        {"KOD_PRI", "k185", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each locate starts at the first row, so the found code is the first match in the list's
        // name order.
        query->DS_zbozi().first();
        const bool found =
            query->DS_zbozi().locate(QString::fromLatin1(c.field), QString::fromUtf8(c.typed),
                                     query->searchLineLocateOptions());
        // A case with found 0 must fail to locate.
        EXPECT_EQ(found, c.found != 0);
        if (c.found) {
            EXPECT_EQ(currentCode(), c.found);
        }
    }
    // Switched off, only the case is ignored.
    query->setAccentInsensitiveSearch(false);
    EXPECT_FALSE(query->DS_zbozi().locate(QStringLiteral("NAZEV"), QStringLiteral("zubni p"),
                                          query->searchLineLocateOptions()));
    EXPECT_TRUE(query->DS_zbozi().locate(QStringLiteral("NAZEV"), QStringLiteral("zubní p"),
                                         query->searchLineLocateOptions()));
    EXPECT_EQ(currentCode(), 7);
}

// With favourites and a search added after a code sort, the ORDER BY line stays last and the list
// stays in code order.
TEST_F(CatalogQueryTest, SectionsStayAboveTheSortLine) {
    ASSERT_TRUE(query->sortByColumn(QStringLiteral("KOD_ZBO")));
    query->setFavorites(true);
    ASSERT_TRUE(query->setQuickSearch(QStringLiteral("a")));
    EXPECT_EQ(query->IBQ_zbozi().sql().last(), QStringLiteral(" ORDER BY KOD_ZBO"));
    const std::vector<int> order = codesInOrder();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// ---- everything together, own prices, the price list ----

class AllSectionsTest : public CatalogQueryTest {
protected:
    // Favourites are switched off while the four goods are added and then switched on, so the view
    // reopens with them. Goods 14 is made current right before the quick filter, because that
    // filter takes its value from the current row.
    void switchEverythingOn() {
        query->setFavorites(false);
        // Gama goods of node 20 (14 and 86 in the stock assortment, 32 on
        // order) and goods the search does not find (133).
        for (int kod : {14, 32, 86, 133})
            query->addFavorite(kod);
        query->setFavorites(true);
        ASSERT_TRUE(query->setQuickSearch(QStringLiteral("alfa gama+ml")));
        query->setSavedFilter({QStringLiteral("AND z.CENA < 200")});
        query->setCategory(QStringLiteral("20"));
        moveTo(14);
        query->setQuickFilter(QStringLiteral("s"));
    }
    // Mirrors the five sections in C++: favourite (from the fixture or added), the search groups,
    // a price under 200, node 20, and the same NA_OBJEDNAVKU as goods 14.
    static bool listedUnderAll(const CatalogGoods& g) {
        const bool favourite =
            g.favourite || g.kod == 14 || g.kod == 32 || g.kod == 86 || g.kod == 133;
        const bool search =
            (NameHas(g, QStringLiteral("alfa")) || NameHas(g, QStringLiteral("gama"))) &&
            NameHas(g, QStringLiteral("ml"));
        const bool node = std::find(g.nodes.begin(), g.nodes.end(), 20) != g.nodes.end();
        return favourite && search && g.cena < 200 && node &&
               g.naObjednavku == CatalogData().byCode(14).naObjednavku;
    }
};

TEST_F(AllSectionsTest, FiveSectionsCombine) {
    switchEverythingOn();
    const QStringList sql = query->IBQ_zbozi().sql();
    // SqlLinesBetween returns the from section with its own markers, so the order of every section
    // inside it is checked.
    const QStringList from =
        util::SqlLinesBetween(sql, QStringLiteral("from_start"), QStringLiteral("from_end"));
    EXPECT_EQ(
        from,
        (QStringList{
            QStringLiteral("/*from_start*/"), QStringLiteral("from ZBOZI Z"),
            QStringLiteral("join cis_druh cd on z.druh_id=cd.id and z.aktiva=1 and "
                           "z.volne>=:volne"),
            QStringLiteral("/*fav_start*/"),
            QStringLiteral("join zbozi_fav zf on z.kod_zbo=zf.kod_zbo and zf.user_local_id=%1")
                .arg(CatalogData().luId),
            QStringLiteral("/*fav_end*/"), QStringLiteral("/*qsearch_start*/"),
            (QStringLiteral("AND ") +
             catalog::QuickSearchCondition(QStringLiteral("alfa gama+ml"), true))
                .trimmed(),
            QStringLiteral("/*qsearch_end*/"), QStringLiteral("/*filtr_start*/"),
            QStringLiteral("AND z.CENA < 200"), QStringLiteral("/*filtr_end*/"),
            QStringLiteral("/*tree_start*/"),
            QStringLiteral("and exists (select ez.id_zbozi from e_zbozi_kategorie ez where "
                           "ez.id_zbozi=z.kod_zbo and ez.id_kat_strom=20)"),
            QStringLiteral("/*tree_end*/"), QStringLiteral("/*fast_filtr_start*/"),
            catalog::QuickFilterCondition(QStringLiteral("s"),
                                          CatalogData().byCode(14).naObjednavku ? 1 : 0),
            QStringLiteral("/*fast_filtr_end*/")}));
    const std::set<int> expected = CatalogData().listedCodes(listedUnderAll);
    EXPECT_EQ(expected, (std::set<int>{14, 86}));
    EXPECT_EQ(codes(), expected);
}

TEST_F(AllSectionsTest, OwnPricesTouchExactlyTheListedGoods) {
    switchEverythingOn();
    const std::set<int> listed = codes();
    ASSERT_FALSE(listed.empty());

    // The statement uses the list's from section as a sub-select of codes, so it updates exactly
    // the listed goods. The own price is CENA times 1.1 for the margin, times one plus the actual
    // VAT.
    const QString statement = query->ownPriceSql();
    EXPECT_TRUE(statement.startsWith(QStringLiteral(
        "UPDATE ZBOZI zb set CENA_DPH_OWN=CENA*(1+(10/100))*(1+(KOD_DPH_ACTUAL/100))\n"
        "where zb.kod_zbo in ( select z.kod_zbo \n/*from_start*/\nfrom ZBOZI Z\n")))
        << statement.toStdString();
    EXPECT_TRUE(statement.endsWith(QStringLiteral("/*fast_filtr_end*/\n)")));

    db::Transaction write(*database);
    query->setOwnPrices(write);
    // setOwnPrices ends the write transaction it is given.
    EXPECT_FALSE(write.isActive());

    db::Transaction read(*database);
    db::Statement st(*database, read);
    st.setSql(QStringLiteral("select KOD_ZBO, CENA_DPH_OWN from ZBOZI"));
    int rows = 0;
    // Every row of ZBOZI is checked: listed goods get the new price, and the others keep their
    // fixture own price or null.
    for (st.execute(); !st.eof(); st.next()) {
        const CatalogGoods& g = CatalogData().byCode(st.value(0).toInt());
        SCOPED_TRACE(g.kod);
        const QVariant own = st.value(1);
        if (listed.count(g.kod)) {
            // For CENA 100 and KOD_DPH_ACTUAL 21, the expected own price is 100 * 1.1 * 1.21 =
            // 133.1.
            EXPECT_NEAR(own.toDouble(), g.cena * 1.1 * (1 + g.kodDphActual / 100.0), 1e-9);
        } else if (g.cenaDphOwn) {
            EXPECT_DOUBLE_EQ(own.toDouble(), *g.cenaDphOwn);
        } else {
            EXPECT_TRUE(own.isNull());
        }
        ++rows;
    }
    EXPECT_EQ(rows, int(CatalogData().goods.size()));
    // The list was reopened and shows the new own prices.
    EXPECT_EQ(codes(), listed);
    // The reopened list shows the new own price in its first row.
    ASSERT_TRUE(query->IBQ_zbozi().first());
    const CatalogGoods& first =
        CatalogData().byCode(query->IBQ_zbozi().value(QStringLiteral("KOD_ZBO")).toInt());
    EXPECT_NEAR(query->IBQ_zbozi().value(QStringLiteral("CENA_DPH_OWN")).toDouble(),
                first.cena * 1.1 * (1 + first.kodDphActual / 100.0), 1e-9);
}

TEST_F(CatalogQueryTest, OwnPricesOfThePlainListTouchEveryListedGoodsAndNothingElse) {
    db::Transaction write(*database);
    query->setOwnPrices(write);
    const int touched =
        testsupport::Scalar(
            *database, QStringLiteral("select count(*) from ZBOZI where CENA_DPH_OWN is not null"))
            .toInt();
    int expected = 0;
    // A goods counts if it is listed, because it is then given an own price, or if it already had
    // one.
    for (const CatalogGoods& g : CatalogData().goods)
        expected += CatalogData().listed(g) || g.cenaDphOwn ? 1 : 0;
    EXPECT_EQ(touched, expected);
}

// A searched word that reads like the name of the list's marker comments is
// only a word: the own prices reach the found goods and no others.
TEST_F(CatalogQueryTest, OwnPricesUnderASearchForAMarkerNameTouchOnlyTheFoundGoods) {
    fill(QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 10) DO
  BEGIN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, BALENI1,
                       AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO, KOD_PRI)
    VALUES (100000 + :I, IIF(MOD(:I, 2) = 0, 'Vzorek from_end', 'Vzorek jiný'), 1, 'SK', 1,
            'A01', 'CZ', 1, 1, 9, 1, 10 + :I, 21, 21, 0, 'V' || :I);
    I = I + 1;
  END
END)"));
    for (const char* text : {"from_end", "vzorek+from_end"}) {
        SCOPED_TRACE(text);
        {
            db::Transaction tr(*database);
            db::Statement clear(*database, tr);
            clear.setSql(QStringLiteral("update ZBOZI set CENA_DPH_OWN = null"));
            clear.execute();
            tr.commit();
        }
        ASSERT_TRUE(query->setQuickSearch(QString::fromLatin1(text)));
        const std::set<int> found = codes();
        ASSERT_EQ(found, (std::set<int>{100000, 100002, 100004, 100006, 100008}));
        db::Transaction write(*database);
        query->setOwnPrices(write);
        std::set<int> touched;
        db::Transaction read(*database);
        db::Statement st(*database, read);
        st.setSql(QStringLiteral("select KOD_ZBO from ZBOZI where CENA_DPH_OWN is not null"));
        for (st.execute(); !st.eof(); st.next())
            touched.insert(st.value(QStringLiteral("KOD_ZBO")).toInt());
        EXPECT_EQ(touched, found);
        query->clearQuickSearch();
    }
}

TEST_F(CatalogQueryTest, PriceListGetsTheTextBeforeItsOrder) {
    query->setFavorites(true);
    // A word of the search that holds "order" does not cut the text short.
    ASSERT_TRUE(query->setQuickSearch(QStringLiteral("border")));
    const catalog::PriceListVariables variables = query->priceListVariables();
    const QString text = query->IBQ_zbozi().sqlText();
    // podm is the held text up to the last "order by nazev". The search word "border" contains
    // "order" earlier in the text and must not cut it there.
    EXPECT_EQ(variables.podm, text.left(text.lastIndexOf(QStringLiteral("order by nazev"))));
    EXPECT_TRUE(variables.podm.endsWith(QStringLiteral("/*from_end*/\n ")));
    EXPECT_TRUE(variables.podm.contains(QStringLiteral("%border%")));
    EXPECT_EQ(variables.volne, CatalogData().op);
    // prir is the account margin as a factor: 10 percent gives 1.1.
    EXPECT_DOUBLE_EQ(variables.prir, 1.1);
}

// ---- calculated prices ----

TEST(CatalogPrices, AreWorkedOutFromTheRow) {
    struct Case {
        QVariant cenaNakup;
        double cena, kodDph, kodDphActual;
        QVariant cenaDphOwn;
        double procento;
        std::optional<double> nakupDph;
        double prodej, prodejDph;
        std::optional<double> own;
    };
    // In the first case, purchase 80 with VAT 21 gives 96.8, sale 100 plus 10 percent gives 110
    // and 133.1 with VAT, and own 121 without VAT gives 100. The third case shows that KOD_DPH
    // applies to the purchase price (50 * 1.12 = 56). KOD_DPH_ACTUAL applies to the sale and own
    // prices (250 * 1.15 = 287.5, 230 / 1.15 = 200). Null purchase and own prices give no value.
    const std::vector<Case> cases = {
        {80.0, 100, 21, 21, 121.0, 10, 96.8, 110, 133.1, 100},
        {QVariant(), 100, 21, 0, QVariant(), 0, std::nullopt, 100, 100, std::nullopt},
        {50.0, 200, 12, 15, 230.0, 25, 56, 250, 287.5, 200},
    };
    for (const Case& c : cases) {
        const catalog::CalculatedPrices p = catalog::CalculatePrices(
            c.cenaNakup, c.cena, c.kodDph, c.kodDphActual, c.cenaDphOwn, c.procento);
        EXPECT_EQ(p.cena_nakup_dph.has_value(), c.nakupDph.has_value());
        if (c.nakupDph) {
            EXPECT_NEAR(*p.cena_nakup_dph, *c.nakupDph, 1e-9);
        }
        EXPECT_NEAR(p.cena_prodej, c.prodej, 1e-9);
        EXPECT_NEAR(p.cena_prodej_dph, c.prodejDph, 1e-9);
        EXPECT_EQ(p.cena_own.has_value(), c.own.has_value());
        if (c.own) {
            EXPECT_NEAR(*p.cena_own, *c.own, 1e-9);
        }
    }
}

TEST_F(CatalogQueryTest, CurrentRowPricesUseTheUsersMargin) {
    moveTo(12); // own price kept, purchase price of the account
    const CatalogGoods& g = CatalogData().byCode(12);
    // currentPrices reads the current row and works with the user's margin of 10 percent.
    const catalog::CalculatedPrices p = query->currentPrices();
    ASSERT_TRUE(p.cena_nakup_dph && p.cena_own);
    EXPECT_NEAR(*p.cena_nakup_dph, *g.cenaNakup * (1 + g.kodDph / 100.0), 1e-9);
    EXPECT_NEAR(p.cena_prodej, g.cena * 1.1, 1e-9);
    EXPECT_NEAR(p.cena_prodej_dph, g.cena * 1.1 * (1 + g.kodDphActual / 100.0), 1e-9);
    EXPECT_NEAR(*p.cena_own, *g.cenaDphOwn / (1 + g.kodDphActual / 100.0), 1e-9);
}

// Every open of the list runs the form that sorts only the keys and reads each
// row by its key: the rows are those of the list's own text, field for field,
// in its order, goods of one name (or of none) following each other by code.
// A sort line naming a sub-select runs the text as it stands.
struct KeyOrderCase {
    const char* column; // the column clicked, as often as given, after the case before
    // Cases run in sequence, so one click on the column the previous case sorted by turns that
    // sort descending.
    int clicks;
    const char* sortName; // the field the list is sorted by
    bool descending;
    // keyOrdered says the list's text must have a key-ordered open form.
    bool keyOrdered;
};

TEST_F(CatalogQueryTest, OpensThroughSortedKeysGiveThePlainTextsRowsInItsOrder) {
    {
        db::Transaction tr(*database);
        db::Statement fill(*database, tr);
        fill.setParamCheck(false);
        fill.setSql(QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 400) DO
  BEGIN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, BALENI1,
                       AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, CENA_DPH_OWN,
                       ZMENENO, KOD_PRI)
    VALUES (100000 + MOD(:I * 37, 400), IIF(MOD(:I, 7) = 0, NULL, 'Shodné zboží ' || MOD(:I, 5)),
            1, 'SK', 1, 'A01', 'CZ', 1, 1, 9, 1, MOD(:I * 13, 40) + 0.5, 21, 21,
            IIF(MOD(:I, 4) = 0, NULL, MOD(:I, 3) + 0.25), 0, 'S' || :I);
    IF (MOD(:I, 3) <> 0) THEN
      INSERT INTO ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO) VALUES (%1, 100000 + MOD(:I * 37, 400));
    IF (MOD(:I, 6) <> 0) THEN
      INSERT INTO E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM)
      VALUES ('s' || :I, 100000 + MOD(:I * 37, 400), 20);
    I = I + 1;
  END
END)")
                        .arg(CatalogData().luId));
        fill.execute();
        tr.commit();
    }
    const KeyOrderCase cases[] = {
        {"NAZEV", 0, "NAZEV", false, true},
        {"NAZEV", 1, "NAZEV", true, true},
        {"CENA_DPH_OWN", 1, "CENA_DPH_OWN", false, true},
        {"CENA_DPH_OWN", 1, "CENA_DPH_OWN", true, true},
        {"s", 1, "NA_OBJEDNAVKU", false, true},
        {"s", 1, "NA_OBJEDNAVKU", true, true},
    };
    for (const KeyOrderCase& c : cases) {
        SCOPED_TRACE(c.column);
        SCOPED_TRACE(c.clicks);
        // Sections are cleared first, so the clicks sort the unfiltered list.
        query->setFavorites(false);
        query->clearSavedFilter();
        query->setCategory(QStringLiteral("0"));
        query->clearQuickFilter();
        for (int click = 0; click < c.clicks; ++click)
            ASSERT_TRUE(query->sortByColumn(QString::fromLatin1(c.column)));
        // The sections' reopens are plain opens of the list's text.
        moveTo(100005);
        query->setQuickFilter(QStringLiteral("s"));
        query->setFavorites(true);
        query->setSavedFilter({QStringLiteral("AND z.CENA < 35")});
        query->setCategory(QStringLiteral("20"));
        db::Query& list = query->IBQ_zbozi();
        // KeyOrderedOpenText gives the key-ordered form of the held text, or an empty text when
        // there is none.
        EXPECT_EQ(!catalog::KeyOrderedOpenText(list.sql()).isEmpty(), c.keyOrdered);
        ASSERT_EQ(query->sortDescending(), c.descending);
        const bool descending = c.descending;

        db::Query plain(*database, query->transaction());
        plain.setSql(list.sql());
        plain.setParam(QStringLiteral("volne"), query->volne());
        plain.open();
        plain.fetchAll();
        list.fetchAll();
        ASSERT_EQ(list.fieldNames(), plain.fieldNames());
        ASSERT_EQ(list.fetchedCount(), plain.fetchedCount());
        ASSERT_GT(list.fetchedCount(), 100);

        const int kod = list.fieldIndexOrThrow(QStringLiteral("KOD_ZBO"));
        const int sorted = list.fieldIndexOrThrow(QString::fromLatin1(c.sortName));
        // Plain rows are keyed by code, so each list row can be matched whole whatever the order
        // of ties. Each match is erased, so no code can match twice.
        std::map<int, QVariantList> plainRows;
        for (int row = 0; row < plain.fetchedCount(); ++row) {
            QVariantList values;
            for (int field = 0; field < plain.fieldCount(); ++field)
                values << plain.valueAt(row, field);
            plainRows[plain.valueAt(row, kod).toInt()] = values;
        }
        int nulls = 0, ties = 0;
        for (int row = 0; row < list.fetchedCount(); ++row) {
            SCOPED_TRACE(row);
            const QVariant value = list.valueAt(row, sorted);
            ASSERT_EQ(value, plain.valueAt(row, sorted));
            nulls += value.isNull();
            QVariantList values;
            for (int field = 0; field < list.fieldCount(); ++field)
                values << list.valueAt(row, field);
            const auto found = plainRows.find(list.valueAt(row, kod).toInt());
            ASSERT_NE(found, plainRows.end());
            EXPECT_EQ(values, found->second);
            plainRows.erase(found);
            // Among equal sort values, codes must rise, or fall in a descending list.
            if (c.keyOrdered && row > 0 && list.valueAt(row - 1, sorted) == value) {
                ++ties;
                const int before = list.valueAt(row - 1, kod).toInt();
                const int now = list.valueAt(row, kod).toInt();
                EXPECT_TRUE(descending ? before > now : before < now);
            }
        }
        // Every plain row was matched by exactly one list row.
        EXPECT_TRUE(plainRows.empty());
        if (c.keyOrdered) {
            // Every goods here has a known order type: no null flag.
            if (QLatin1String(c.sortName) != QLatin1String("NA_OBJEDNAVKU"))
                EXPECT_GT(nulls, 0);
            EXPECT_GT(ties, 0);
        }
    }
}

TEST_F(CatalogQueryTest, ReopenKeepsTheCurrentGoods) {
    moveTo(133);
    query->closeOpen();
    EXPECT_EQ(currentCode(), 133);
    query->setFavorites(true); // 133 is not a favourite: the first row becomes current
    EXPECT_EQ(currentCode(), codesInOrder().front());
}

} // namespace
