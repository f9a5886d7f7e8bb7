/*
 * Builds the catalog database that search and report tests share. A category tree and 320
 * generated goods, with their prices, categories, discounts, favourites and replacements, are
 * written once into a template file in a temporary folder. openCatalogDatabase then gives each
 * test its own copy of that file. CatalogData exposes the same generated data in memory. listed
 * and listedCodes recompute from it which goods a listing should show, so tests can compare
 * database results with expectations from the same rules. The template is made on first use and
 * kept for the rest of the process.
 */
#include "CatalogFixture.h"

#include "AppFixtures.h"
#include "TestDatabase.h"

#include "db/Statement.h"
#include "db/Transaction.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

// Goods codes run from 1 to this count. Replacement targets (code + 1 for multiples of 29, at most
// 320) therefore always exist.
constexpr int GoodsCount = 320;

// Goods the search examples are about; the rest is generated.
const QStringList NamedGoods = {
    QStringLiteral("Calibra Dog Adult 15kg"),  // 1
    QStringLiteral("Calibra Cat Senior 3kg"),  // 2
    QStringLiteral("Calibra Puppy 1kg"),       // 3
    QStringLiteral("Purina One 15kg"),         // 4
    QStringLiteral("Purina Cat Chow 3kg"),     // 5
    QStringLiteral("Purina Felix 0,5kg"),      // 6
    QStringLiteral("Zubní pasta Mátová"),      // 7
    QStringLiteral("ZUBNÍ KARTÁČEK měkký"),    // 8
    QStringLiteral("Kartáček zubní dětský"),   // 9
    QStringLiteral("O'Neil krém na ruce"),     // 10
    QStringLiteral("Čaj heřmánkový"),          // 11
    QStringLiteral("Šampon kopřivový"),        // 12
};

const QStringList Words = {
    QStringLiteral("Vitamín C"), QStringLiteral("Sirup"),   QStringLiteral("Tablety"),
    QStringLiteral("Mast"),      QStringLiteral("Krém"),    QStringLiteral("Kapky"),
    QStringLiteral("Gel"),       QStringLiteral("Obvaz"),   QStringLiteral("Náplast"),
    QStringLiteral("Čípky"),
};
// Picked by i modulo the list size. The same list becomes VYROBCE rows 1 to 6, matching kodVyr = 1
// + i % 6.
const QStringList Makers = {QStringLiteral("Alfa"), QStringLiteral("Beta"),
                            QStringLiteral("Gama"), QStringLiteral("Delta"),
                            QStringLiteral("Epsilon"), QStringLiteral("Zeta")};

// The nodes goods are spread over.
const int NodesForGoods[] = {1, 2, 3, 10, 11, 20, 21, 30, 12};
// Codes marked as favourites of the first local user. All of them are at most 320, so each one is
// real goods.
const std::set<int> Favourites = {3, 5, 8, 13, 21, 34, 55, 89, 144, 233};

// Parent 0 marks a root and is stored as NULL. The order matters, because Fill gives PORADI by
// position in this list.
std::vector<CatalogTreeNode> MakeTree() {
    // Listed in pre-order: siblings by the category's PORADI.
    return {
        {1, 0, QStringLiteral("Léky"), 1},
        {10, 1, QStringLiteral("Analgetika"), 2},
        {11, 1, QStringLiteral("Vitamíny"), 2},
        {20, 11, QStringLiteral("Vitamín C"), 3},
        {30, 20, QStringLiteral("Šumivé tablety"), 4},
        {21, 11, QStringLiteral("Multivitamíny"), 3},
        {2, 0, QStringLiteral("Kosmetika"), 1},
        {12, 2, QStringLiteral("Zubní péče"), 2},
        {3, 0, QStringLiteral("Zdravotní pomůcky"), 1},
    };
}

// Every property comes from a modulus of i. For example, i = 30 gives name Words[0] Makers[0] "30
// ml", kodPri K110, kodVyr 1, volne 1, druhId 1, volno 30, stock type SK, cena 47.5, kodDph 12,
// kodDphActual 0, no purchase price, node 10 and cenaDphOwn 71.25.
CatalogGoods MakeGoods(int i) {
    CatalogGoods g;
    g.kod = i;
    g.nazev = i <= NamedGoods.size()
                  ? NamedGoods.at(i - 1)
                  : QStringLiteral("%1 %2 %3 ml").arg(Words.at(i % Words.size()),
                                                      Makers.at(i % Makers.size()))
                        .arg(i);
    // (i * 37) % 1000 is padded to three digits, so i = 2 gives 74 and then "K074".
    g.kodPri = QStringLiteral("K%1").arg((i * 37) % 1000, 3, 10, QLatin1Char('0'));
    g.kodVyr = 1 + i % 6;
    // The goods the examples name are all listed; the hidden ones come later.
    const bool examples = i <= 20;
    g.aktiva = !examples && i % 50 == 0 ? 0 : 1;
    // Multiples of 9 get volne 2 whatever their code.
    g.volne = !examples && i % 40 == 7 ? 0 : (i % 9 == 0 ? 2 : 1);
    // CIS_DRUH has only rows 1 to 5, so druh 99 matches no row, and listed excludes it.
    g.druhId = !examples && i % 23 == 0 ? 99 : 1 + i % 5;
    g.volno = i % 3 == 0 ? i : 0;
    g.naObjednavku = i % 4 == 0;
    g.kodObjtyp = g.naObjednavku ? QStringLiteral("OB") : QStringLiteral("SK");
    g.cena = 10 + i * 1.25;
    g.kodDph = i % 2 ? 21 : 12;
    g.kodDphActual = i % 10 == 0 ? 0 : g.kodDph;
    // Every fifth goods has no purchase price, and so gets no CENIK row for the main account.
    if (i % 5 != 0)
        g.cenaNakup = g.cena * 0.75;
    g.maRabat = i % 13 == 0;
    // Multiples of 11 belong to no node. Multiples of 7 get a second node four places further on,
    // so i = 7 gets nodes 30 and 3. The two indexes always differ, so a goods never gets the same
    // node twice.
    if (i % 11 != 0) {
        g.nodes.push_back(NodesForGoods[i % 9]);
        if (i % 7 == 0)
            g.nodes.push_back(NodesForGoods[(i + 4) % 9]);
    }
    g.favourite = Favourites.count(i) > 0;
    if (i % 6 == 0)
        g.cenaDphOwn = g.cena * 1.5;
    return g;
}

// Pairs the in-memory data with the path of the filled template file.
struct Template {
    CatalogFixtureData data;
    QString file;
};

void Fill(db::Database& database, CatalogFixtureData& data) {
    // The accounts and users are committed by their own helpers before the main transaction opens.
    // Both local users belong to the first account.
    data.ruId = AddAccount(database, QStringLiteral("Lékárna U Lípy"));
    data.otherRuId = AddAccount(database, QStringLiteral("Drogerie Na Rohu"));
    data.luId = AddLocalUser(database, data.ruId, QStringLiteral("jana"), QStringLiteral("heslo"),
                             QStringLiteral("Jana"));
    data.otherLuId = AddLocalUser(database, data.ruId, QStringLiteral("petr"),
                                  QStringLiteral("heslo"), QStringLiteral("Petr"));
    data.procento = 10;
    data.op = 1;
    data.tree = MakeTree();
    for (int i = 1; i <= GoodsCount; ++i)
        data.goods.push_back(MakeGoods(i));

    db::Transaction tr(database);
    auto exec = [&](const QString& sql,
                    std::initializer_list<std::pair<const char*, QVariant>> params = {}) {
        db::Statement st(database, tr);
        st.setSql(sql);
        for (const auto& [name, value] : params)
            st.setParam(QString::fromLatin1(name), value);
        st.execute();
    };
    // Kinds 1 to 5, matching druhId = 1 + i % 5 for listed goods.
    for (int id = 1; id <= 5; ++id)
        exec(QStringLiteral("insert into CIS_DRUH (ID, DZ1_ID) values (%1, %1)").arg(id));
    exec(QStringLiteral("insert into CIS_OBJTYP (KOD_OBJTYP, TYPOBJ, NA_OBJEDNAVKU) "
                        "values ('SK', 'Skladem', 0)"));
    exec(QStringLiteral("insert into CIS_OBJTYP (KOD_OBJTYP, TYPOBJ, NA_OBJEDNAVKU) "
                        "values ('OB', 'Na objednávku', 1)"));
    for (int i = 0; i < Makers.size(); ++i)
        exec(QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV, AKTIVA) values (:k, :n, 1)"),
             {{"k", i + 1}, {"n", Makers.at(i)}});
    // Counts positions in tree order, so siblings sort in the order MakeTree lists them.
    int poradi = 0;
    for (const CatalogTreeNode& node : data.tree) {
        // Category ids differ from node ids, so that mixing them up shows.
        exec(QStringLiteral("insert into E_KATEGORIE (ID, NAZEV, PORADI) values (:id, :n, :p)"),
             {{"id", node.id + 100}, {"n", node.nazev}, {"p", ++poradi}});
        exec(QStringLiteral("insert into E_KAT_STROM (ID, ID_PARENT, ID_KATEGORIE) "
                            "values (:id, :parent, :kat)"),
             {{"id", node.id},
              {"parent", node.parent == 0 ? QVariant() : QVariant(node.parent)},
              {"kat", node.id + 100}});
    }
    // Action 1 runs from ten days before today to ten days after. Action 2 ended thirty days ago.
    exec(QStringLiteral("insert into R_RABAT (ID, POPIS, DATUM_OD, DATUM_DO, ZA_POCET) values "
                        "(1, 'Jarní akce', cast('today' as timestamp) - 10, "
                        "cast('today' as timestamp) + 10, 1)"));
    exec(QStringLiteral("insert into R_RABAT (ID, POPIS, DATUM_OD, DATUM_DO, ZA_POCET) values "
                        "(2, 'Zimní akce', cast('today' as timestamp) - 60, "
                        "cast('today' as timestamp) - 30, 1)"));

    // These statements are prepared once and given new parameters for each goods row.
    db::Statement goods(database, tr);
    goods.setSql(QStringLiteral(
        "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, "
        "BALENI1, AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, CENA_DPH_OWN, ZMENENO, "
        "KOD_PRI) values (:kod, :nazev, :vyr, :objtyp, :druh, 'A01', 'CZ', 1, :aktiva, :volne, "
        ":volno, :cena, :dph, :dpha, :own, :zmeneno, :pri)"));
    db::Statement cenik(database, tr);
    cenik.setSql(QStringLiteral(
        "insert into CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) values (:kod, :ru, :cena)"));
    db::Statement kategorie(database, tr);
    kategorie.setSql(QStringLiteral("insert into E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM) "
                                    "values (:id, :kod, :node)"));
    db::Statement za(database, tr);
    za.setSql(QStringLiteral(
        "insert into R_ZA (ID, ID_RABAT, KOD_ZBO, KOEF) values (:id, :rabat, :kod, 0.9)"));
    db::Statement fav(database, tr);
    fav.setSql(QStringLiteral(
        "insert into ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO) values (:lu, :kod)"));
    db::Statement nahr(database, tr);
    nahr.setSql(QStringLiteral(
        "insert into ZBOZI_NAHR (ID, KOD_ZBO, KOD_ZBO_NAHR, POZNAMKA) values (:id, :kod, "
        ":nahr, 'Náhrada')"));

    for (const CatalogGoods& g : data.goods) {
        goods.setParam(QStringLiteral("kod"), g.kod);
        goods.setParam(QStringLiteral("nazev"), g.nazev);
        goods.setParam(QStringLiteral("vyr"), g.kodVyr);
        goods.setParam(QStringLiteral("objtyp"), g.kodObjtyp);
        goods.setParam(QStringLiteral("druh"), g.druhId);
        goods.setParam(QStringLiteral("aktiva"), g.aktiva);
        goods.setParam(QStringLiteral("volne"), g.volne);
        goods.setParam(QStringLiteral("volno"), g.volno);
        goods.setParam(QStringLiteral("cena"), g.cena);
        goods.setParam(QStringLiteral("dph"), g.kodDph);
        goods.setParam(QStringLiteral("dpha"), g.kodDphActual);
        goods.setParam(QStringLiteral("own"), g.cenaDphOwn ? QVariant(*g.cenaDphOwn) : QVariant());
        // Multiples of 7 are marked as changed.
        goods.setParam(QStringLiteral("zmeneno"), g.kod % 7 == 0 ? 1 : 0);
        goods.setParam(QStringLiteral("pri"), g.kodPri);
        goods.execute();
        if (g.cenaNakup) {
            cenik.setParam(QStringLiteral("kod"), g.kod);
            cenik.setParam(QStringLiteral("ru"), data.ruId);
            cenik.setParam(QStringLiteral("cena"), *g.cenaNakup);
            cenik.execute();
        }
        // The other account has a price for everything, and a different one.
        cenik.setParam(QStringLiteral("kod"), g.kod);
        cenik.setParam(QStringLiteral("ru"), data.otherRuId);
        cenik.setParam(QStringLiteral("cena"), g.cena * 0.5);
        cenik.execute();
        for (int node : g.nodes) {
            // The key "g<kod>-n<node>" is unique because a goods never repeats a node.
            kategorie.setParam(QStringLiteral("id"), QStringLiteral("g%1-n%2").arg(g.kod).arg(node));
            kategorie.setParam(QStringLiteral("kod"), g.kod);
            kategorie.setParam(QStringLiteral("node"), node);
            kategorie.execute();
        }
        auto addAction = [&](int rabat) {
            // kod * 10 + rabat is unique per goods and action, because rabat is only 1 or 2.
            za.setParam(QStringLiteral("id"), g.kod * 10 + rabat);
            za.setParam(QStringLiteral("rabat"), rabat);
            za.setParam(QStringLiteral("kod"), g.kod);
            za.execute();
        };
        if (g.maRabat)
            addAction(1);
        // Multiples of 17 get the expired action.
        if (g.kod % 17 == 0)
            addAction(2); // expired: no discount mark
        if (g.favourite) {
            fav.setParam(QStringLiteral("lu"), data.luId);
            fav.setParam(QStringLiteral("kod"), g.kod);
            fav.execute();
        }
        // Multiples of 29 are replaced by the next code, for example 29 by 30 and 319 by 320.
        if (g.kod % 29 == 0) {
            nahr.setParam(QStringLiteral("id"), g.kod);
            nahr.setParam(QStringLiteral("kod"), g.kod);
            nahr.setParam(QStringLiteral("nahr"), g.kod + 1);
            nahr.execute();
        }
    }
    // The other user's favourites, and a favourite of goods no longer sold.
    for (int kod : {1, 2, 4})
        exec(QStringLiteral("insert into ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO) values (:lu, :kod)"),
             {{"lu", data.otherLuId}, {"kod", kod}});
    // Code 9999 is outside the generated goods, so this favourite has no goods row.
    exec(QStringLiteral("insert into ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO) values (:lu, 9999)"),
         {{"lu", data.luId}});
    tr.commit();
}

// The statics are created on the first call. dir is constructed before made, so it is destroyed
// after it. forceClose releases the file so it can be copied.
const Template& TheTemplate() {
    static QTemporaryDir dir;
    static const Template made = [] {
        Template t;
        t.file = dir.filePath(QStringLiteral("catalog.fdb"));
        auto database = openSchemaDatabase(t.file);
        Fill(*database, t.data);
        database->forceClose();
        return t;
    }();
    return made;
}

} // namespace

// With op = 1, volne 1 and 2 are listed and volne 0 is not.
bool CatalogFixtureData::listed(const CatalogGoods& g) const {
    return g.aktiva == 1 && g.volne >= op && g.druhId >= 1 && g.druhId <= 5;
}

// An empty also adds no condition. Otherwise it narrows the listed goods further.
std::set<int> CatalogFixtureData::listedCodes(
    const std::function<bool(const CatalogGoods&)>& also) const {
    std::set<int> codes;
    for (const CatalogGoods& g : goods)
        if (listed(g) && (!also || also(g)))
            codes.insert(g.kod);
    return codes;
}

// Linear search over the goods. An unknown code throws std::out_of_range instead of returning a
// default.
const CatalogGoods& CatalogFixtureData::byCode(int kod) const {
    auto it = std::find_if(goods.begin(), goods.end(),
                           [kod](const CatalogGoods& g) { return g.kod == kod; });
    if (it == goods.end())
        throw std::out_of_range("No such goods in the catalog fixture.");
    return *it;
}

const CatalogFixtureData& CatalogData() {
    return TheTemplate().data;
}

std::unique_ptr<db::Database> openCatalogDatabase(const QString& file) {
    // QFile::copy does not overwrite, so an existing target file makes this throw.
    if (!QFile::copy(TheTemplate().file, file))
        throw std::runtime_error("Cannot copy the catalog fixture database.");
    // The copy gets read and write permission for its owner, so the opened database can be
    // changed.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    auto database = std::make_unique<db::Database>();
    database->open(embedded(file));
    return database;
}

} // namespace testsupport
