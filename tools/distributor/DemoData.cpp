/*
 * Builds the demo data for the distributor from a goods count, a seed, the current time and the
 * account list: catalog, stock, discount actions and per-account invoices, statistics and
 * registered items. GenerateDemoData makes a DemoGenerator, whose generate runs the steps in a
 * fixed order: pictures, code lists, manufacturers, category tree, goods, substitutes, actions,
 * action substitutes, then the accounts. Later steps read what earlier ones left in the generator:
 * the manufacturer count, tree nodes by subcategory name, goods codes per kind and the stock. The
 * catalog steps share one random stream, so reordering or adding a draw shifts every later value.
 * Each account draws from its own stream. Rows are stamped in the past relative to now, and some
 * are tombstones, so that incremental answers have deletions to list.
 */
#include "distributor/DemoData.h"

#include "distributor/DemoPictures.h"
#include "distributor/DemoRandom.h"

#include <algorithm>
#include <cmath>

namespace distributor {

namespace {

// Seconds in a day.
constexpr qint64 Day = 24 * 3600;
// Number of pictures made, and so the range of Goods::picture indices.
constexpr int PicturePool = 12;
// Months of invoices and statistics made per account, counted back to the current month.
constexpr int StatisticsMonths = 24;

// Rounds to cents, for example 3.14159 to 3.14.
double round2(double value) {
    return std::round(value * 100.0) / 100.0;
}

// A kind of product: its name, the subcategory it belongs to, name supplements and a
// typical price.
struct ProductKind {
    const char* name;
    // Must equal a child name in topCategories, because place looks the tree node up by this text;
    // an unmatched name yields node 0 from QHash::value.
    const char* category;
    std::vector<const char*> supplements;
    double price;
};

// A top category whose children become tree nodes under its own node.
struct TopCategory {
    const char* name;
    std::vector<const char*> children;
};

// A function-local static, built on the first call.
const std::vector<TopCategory>& topCategories() {
    static const std::vector<TopCategory> tops = {
        {"Výplňové materiály", {"Kompozity", "Skloionomery", "Adheziva"}},
        {"Endodoncie", {"Kořenové nástroje", "Výplně kořenových kanálků"}},
        {"Protetika", {"Otiskovací hmoty", "Cementy", "Provizorní korunky"}},
        {"Ortodoncie", {"Zámky", "Oblouky"}},
        {"Chirurgie", {"Šicí materiál", "Skalpely a čepele"}},
        {"Hygiena a dezinfekce", {"Dezinfekce", "Rukavice", "Roušky"}},
        {"Profylaxe", {"Leštící pasty", "Fluoridace"}},
        {"Rotační nástroje", {"Diamantové brusky", "Karbidové frézy"}},
        {"Jednorázový materiál", {"Savé materiály", "Odsávačky", "Kelímky a matrice"}},
    };
    return tops;
}

// Third-level categories, shown under the first subcategory of every top category.
const char* const SeriesCategories[] = {"Základní řada", "Profesionální řada"};

// The position of a kind in this list is also its index into m_goodsByKind.
const std::vector<ProductKind>& productKinds() {
    static const std::vector<ProductKind> kinds = {
        {"Kompozit", "Kompozity", {"A1 4 g", "A2 4 g", "A3 4 g", "A3,5 4 g", "B2 4 g"}, 890},
        {"Tekutý kompozit", "Kompozity", {"A2 2×2 g", "A3 2×2 g"}, 760},
        {"Skloionomerní cement", "Skloionomery", {"prášek 15 g", "sada", "kapsle 50 ks"}, 1450},
        {"Adhezivum", "Adheziva", {"5 ml", "lahvička 6 ml", "jednodávky 50 ks"}, 1890},
        {"Kořenový pilník",
         "Kořenové nástroje",
         {"K 25 mm ISO 15", "H 21 mm ISO 20", "sada 6 ks"},
         240},
        {"Gutaperčové čepy", "Výplně kořenových kanálků", {"ISO 25 120 ks", "ISO 30 120 ks"}, 320},
        {"Papírové čepy", "Výplně kořenových kanálků", {"ISO 20 200 ks"}, 180},
        {"Otiskovací hmota", "Otiskovací hmoty", {"putty 2×300 ml", "light 2×50 ml"}, 1320},
        {"Fixační cement", "Cementy", {"sada", "kapsle 50 ks"}, 2100},
        {"Provizorní korunky", "Provizorní korunky", {"sada 30 ks"}, 980},
        {"Ortodontické zámky", "Zámky", {"MBT 0,022 sada", "Roth 0,018 sada"}, 3200},
        {"Ortodontický oblouk", "Oblouky", {"NiTi 0,014 10 ks", "NiTi 0,016 10 ks"}, 450},
        {"Šicí materiál", "Šicí materiál", {"3-0 24 ks", "4-0 24 ks"}, 1150},
        {"Skalpelové čepele", "Skalpely a čepele", {"č. 15 100 ks", "č. 12 100 ks"}, 520},
        {"Dezinfekce ploch", "Dezinfekce", {"1 l", "5 l", "ubrousky 100 ks"}, 390},
        {"Dezinfekce nástrojů", "Dezinfekce", {"1 l", "2 l"}, 560},
        {"Rukavice nitrilové",
         "Rukavice",
         {"vel. S 100 ks", "vel. M 100 ks", "vel. L 100 ks"},
         190},
        {"Roušky třívrstvé", "Roušky", {"50 ks"}, 120},
        {"Leštící pasta", "Leštící pasty", {"jahoda 100 g", "máta 100 g"}, 280},
        {"Fluoridový lak", "Fluoridace", {"10 ml", "jednodávky 35 ks"}, 840},
        {"Diamantová bruska", "Diamantové brusky", {"FG 012", "FG 014", "FG 016"}, 95},
        {"Karbidová fréza", "Karbidové frézy", {"RA 010", "RA 012"}, 110},
        {"Vatové válečky", "Savé materiály", {"vel. 2 300 g"}, 150},
        {"Odsávačky slin", "Odsávačky", {"100 ks"}, 130},
        {"Matrice ocelové", "Kelímky a matrice", {"12 ks", "50 ks"}, 210},
        {"Kelímky plastové", "Kelímky a matrice", {"100 ks"}, 60},
    };
    return kinds;
}

// Brand names join one start and one end, for example "Den" and "fil".
const std::vector<const char*> BrandStarts = {"Den",   "Flu",   "Ceo", "Lux",  "Pro", "Max", "Opti",
                                              "Ultra", "Tetra", "Cal", "Vita", "Sil", "Nano"};
const std::vector<const char*> BrandEnds = {"fil", "cem", "bond", "flex", "dent", "seal",
                                            "mat", "tex", "on",   "lit",  "sept"};
// Manufacturer names join a start, an end and a legal form.
const std::vector<const char*> MakerStarts = {"Denta", "Medi",  "Orto",  "Stoma", "Bio",
                                              "Prema", "Zubo",  "Ceram", "Lumi",  "Nova",
                                              "Steri", "Hydro", "Poly",  "Flexi"};
const std::vector<const char*> MakerEnds = {"dent", "med",   "tech", "lab", "pharm",
                                            "care", "plast", "form", "line"};
const std::vector<const char*> LegalForms = {"s.r.o.", "a.s.", "spol. s r.o.", "GmbH", "Ltd."};
const std::vector<const char*> Streets = {"Vinohradská", "Masarykova", "Palackého", "Husova",
                                          "Nádražní",    "Komenského", "Zahradní",  "Školní"};
// Towns and Postcodes are read with one index in makeAccount, so both lists must keep the same
// length and order.
const std::vector<const char*> Towns = {"Praha 2", "Brno",    "Ostrava",          "Plzeň",
                                        "Olomouc", "Liberec", "České Budějovice", "Hradec Králové"};
const std::vector<const char*> Postcodes = {"120 00", "602 00", "702 00", "301 00",
                                            "779 00", "460 01", "370 01", "500 02"};

// Holds the state shared by the generation steps. generate moves m_data out, so one generator
// serves one call.
class DemoGenerator {
public:
    // The catalog steps draw from m_random, which is seeded with the seed. m_now and m_today are
    // the reference point for every past stamp and date.
    DemoGenerator(int goodsCount, quint64 seed, const QDateTime& now)
        : m_goodsCount(goodsCount), m_seed(seed), m_random(seed), m_now(now.toSecsSinceEpoch()),
          m_today(now.date()) {}

    // Accounts get ids from 1 in list order; the catalog must be complete first, because accounts
    // pick goods, manufacturers and price codes from it.
    DemoData generate(const QList<Account>& accounts) {
        m_data.pictures = MakeDemoPictures(PicturePool, m_seed);
        makeCodeLists();
        makeManufacturers();
        makeCategoryTree();
        makeGoods();
        makeSubstitutes();
        makeActions();
        makeActionSubstitutes();
        for (qsizetype i = 0; i < accounts.size(); ++i)
            m_data.accounts.push_back(makeAccount(accounts[i], qint32(i + 1)));
        // Moving the data out leaves m_data empty, so a second generate call would start from a
        // moved-from object.
        return std::move(m_data);
    }

private:
    // A time within the last `days` days.
    Stamp pastStamp(int days) { return m_now - 60 - qint64(m_random.below(days * 24)) * 3600; }

    void makeCodeLists() {
        // 400 days back, earlier than any stamp drawn by pastStamp for live rows.
        const Stamp old = m_now - 400 * Day;
        Catalog& catalog = m_data.catalog;
        // The five live codes come first: makeGoods picks kodCen among the first five entries, so
        // the withdrawn code X appended after them is never given to goods.
        const char* priceCodes[][2] = {{"A", "Základní ceník"},
                                       {"B", "Velkoobchodní ceník"},
                                       {"C", "Akční ceník"},
                                       {"D", "Spotřební materiál"},
                                       {"E", "Přístroje a zařízení"}};
        for (const auto& code : priceCodes)
            catalog.priceListCodes.push_back(
                {{old, false}, QString::fromUtf8(code[0]), QString::fromUtf8(code[1])});
        // A price-list code withdrawn a while ago: incremental answers delete it.
        catalog.priceListCodes.push_back({{pastStamp(90), true}, QStringLiteral("X"), QString()});

        // Four groups of four entries; kodDz counts 1..16 group by group, and skupina and poradi
        // are the group and the position, both from 1.
        const char* classes[][4] = {
            {"Konzervační stomatologie", "Protetika", "Ortodoncie", "Chirurgie"},
            {"Kapsle", "Stříkačka", "Lahvička", "Sáček"},
            {"Jednotlivě", "Sada", "Velké balení", "Náhradní náplň"},
            {"Sterilní", "Nesterilní", "Jednorázové", "Opakovaně použitelné"}};
        qint32 kodDz = 1;
        for (int group = 0; group < 4; ++group) {
            for (int i = 0; i < 4; ++i)
                catalog.classEntries.push_back({{old, false},
                                                kodDz++,
                                                QString::fromUtf8(classes[group][i]),
                                                group + 1,
                                                i + 1});
        }
        // Each of the 20 kinds takes one entry per group as group * 4 + 1 + below(4); for group 2
        // and a draw of 3 that is 12, the last entry of group 3 (kodDz 9..12).
        for (qint32 kodDru = 1; kodDru <= 20; ++kodDru) {
            GoodsKind kind{{old, false}, kodDru, {}};
            for (int group = 0; group < 4; ++group)
                kind.dz[group] = group * 4 + 1 + m_random.below(4);
            catalog.goodsKinds.push_back(kind);
        }
        // The codes S, O and C that makeGoods assigns as kodObjtyp.
        const char* orderTypes[][2] = {
            {"S", "Skladem"}, {"O", "Na objednávku"}, {"C", "Chlazené zboží"}};
        for (const auto& type : orderTypes)
            catalog.orderTypes.push_back(
                {{old, false}, QString::fromUtf8(type[0]), QString::fromUtf8(type[1])});
    }

    void makeManufacturers() {
        // goodsCount / 40 held within 5..400; for example 1000 goods give 25 manufacturers, and
        // 100 goods give 5.
        const int count = std::clamp(m_goodsCount / 40, 5, 400);
        for (qint32 kodVyr = 1; kodVyr <= count; ++kodVyr) {
            const QString name = QString::fromUtf8(m_random.pick(MakerStarts)) +
                                 QString::fromUtf8(m_random.pick(MakerEnds)) + QLatin1Char(' ') +
                                 QString::fromUtf8(m_random.pick(LegalForms));
            m_data.catalog.manufacturers.push_back(
                {{pastStamp(400), false}, kodVyr, name, quint16(m_random.chance(95) ? 1 : 0)});
        }
        // The tombstone takes the code after the live ones; makeGoods and makeStatistics subtract
        // one from the list size so that they skip it.
        m_data.catalog.manufacturers.push_back({{pastStamp(60), true}, count + 1, QString(), 0});
    }

    void makeCategoryTree() {
        Catalog& catalog = m_data.catalog;
        // 300 days back; the whole tree shares this stamp.
        const Stamp old = m_now - 300 * Day;
        qint32 categoryId = 1;
        qint32 nodeId = 1;
        // Returns the id it assigned and then advances it; categories and nodes are numbered
        // separately.
        auto addCategory = [&](const char* name, qint32 poradi) {
            catalog.categories.push_back(
                {{old, false}, categoryId, QString::fromUtf8(name), poradi});
            return categoryId++;
        };
        auto addNode = [&](qint32 parent, qint32 category) {
            catalog.treeNodes.push_back({{old, false}, nodeId, parent, category});
            return nodeId++;
        };
        // The two series categories get ids 1 and 2 and poradi 90 and 91; all other categories get
        // poradi counting from 1.
        qint32 seriesIds[2];
        for (int i = 0; i < 2; ++i)
            seriesIds[i] = addCategory(SeriesCategories[i], 90 + i);
        qint32 poradi = 1;
        for (const TopCategory& top : topCategories()) {
            // A top node has parent 0.
            const qint32 topNode = addNode(0, addCategory(top.name, poradi++));
            bool first = true;
            for (const char* child : top.children) {
                const qint32 childNode = addNode(topNode, addCategory(child, poradi++));
                // Lets place find the node of a product kind's subcategory by name.
                m_nodeByCategory[QString::fromUtf8(child)] = childNode;
                // Only the first child of each top category gets the two series nodes, so the same
                // two category ids appear under nine nodes, eighteen in all.
                if (first) {
                    m_seriesNodes.push_back(addNode(childNode, seriesIds[0]));
                    m_seriesNodes.push_back(addNode(childNode, seriesIds[1]));
                    first = false;
                }
            }
        }
        // A category dropped from the tree a while ago.
        catalog.categories.push_back({{pastStamp(30), true}, categoryId, QString(), 0});
        // The deleted node takes the next node id and points at the deleted category, whose id
        // follows the last live category.
        catalog.treeNodes.push_back({{pastStamp(30), true}, nodeId, 0, categoryId});
    }

    QString brandName() {
        return QString::fromUtf8(m_random.pick(BrandStarts)) +
               QString::fromUtf8(m_random.pick(BrandEnds));
    }

    // Makes the live goods, their stock and their placements, then appends tombstones with codes
    // after them.
    void makeGoods() {
        Catalog& catalog = m_data.catalog;
        const auto& kinds = productKinds();
        // One list of goods codes per product kind, used later for substitutes.
        m_goodsByKind.assign(kinds.size(), {});
        // Minus one leaves out the deleted manufacturer appended last.
        const int manufacturerCount = int(catalog.manufacturers.size()) - 1;
        for (int i = 0; i < m_goodsCount; ++i) {
            const size_t kindIndex = size_t(m_random.below(int(kinds.size())));
            const ProductKind& kind = kinds[kindIndex];
            Goods goods;
            // Live codes run 10001 .. 10000 + goodsCount in order, and the withdrawn codes follow
            // straight after.
            goods.kodZbo = 10001 + i;
            goods.changed = pastStamp(365);
            goods.nazev = QString::fromUtf8(kind.name) + QLatin1Char(' ') + brandName();
            goods.nazevDopl = QString::fromUtf8(
                kind.supplements[size_t(m_random.below(int(kind.supplements.size())))]);
            // The typical price scaled by 0.6 + 1.2 * unit(); a unit of 0.5 turns 890 into
            // 1068.00.
            goods.cena = round2(kind.price * (0.6 + 1.2 * m_random.unit()));
            goods.aktiv = m_random.chance(98) ? 1 : 0;
            goods.kodVyr = 1 + m_random.below(manufacturerCount);
            // below(5) picks among the first five price codes, which are the live ones.
            goods.kodCen = catalog.priceListCodes[size_t(m_random.below(5))].kodCen;
            goods.kodDru = 1 + m_random.below(int(catalog.goodsKinds.size()));
            // Two characters, as the client's goods table holds the code.
            goods.kodCsk = QString::number(10 + m_random.below(90));
            // The VAT rate in per cent: the standard and the reduced one.
            goods.dph = m_random.chance(85) ? 21 : 12;
            goods.volne = m_random.chance(90) ? 1 : 0;
            goods.baleni1 = m_random.chance(70) ? 1 : m_random.between(2, 12);
            // The first chance that passes gives S, else the second gives O, else C.
            goods.kodObjtyp = m_random.chance(80)   ? QStringLiteral("S")
                              : m_random.chance(50) ? QStringLiteral("O")
                                                    : QStringLiteral("C");
            goods.kodPri = QStringLiteral("P-%1").arg(m_random.between(10000, 99999));
            goods.logickeh = QStringLiteral("LH%1").arg(m_random.between(100, 999));
            goods.info = m_random.chance(10) ? QStringLiteral("Skladujte při 5–25 °C.") : QString();
            // Points at a code made earlier, 10001 + below(i); the i > 0 test keeps the first
            // goods from calling below(0).
            goods.kodZboPokr = (i > 0 && m_random.chance(3)) ? 10001 + m_random.below(i) : 0;
            // An index into the picture pool, or -1.
            goods.picture = m_random.chance(10) ? m_random.below(PicturePool) : -1;
            if (m_random.chance(85))
                addStock(goods.kodZbo);
            // place and the kind list read the goods before the move on the next lines empties it.
            place(goods, kind);
            m_goodsByKind[kindIndex].push_back(goods.kodZbo);
            catalog.addGoods(std::move(goods));
        }
        // Goods withdrawn in the past few weeks: incremental answers delete them.
        const int withdrawn = std::max(1, m_goodsCount / 50);
        // goodsCount / 50 tombstones, at least one; for example 20 for 1000 goods.
        for (int i = 0; i < withdrawn; ++i) {
            Goods goods;
            // A tombstone carrying only a code and a stamp; every other field keeps its default.
            goods.kodZbo = 10001 + m_goodsCount + i;
            goods.changed = pastStamp(60);
            goods.deleted = true;
            catalog.addGoods(std::move(goods));
        }
    }

    void addStock(qint32 kodZbo) {
        // One or two batches of the same goods.
        const int batches = m_random.chance(30) ? 2 : 1;
        for (int b = 0; b < batches; ++b) {
            Batch batch;
            batch.sarze = QStringLiteral("L%1").arg(m_random.between(100000, 999999));
            // The expiry falls between(6, 36) months after today.
            batch.expirace = m_today.addMonths(m_random.between(6, 36));
            batch.quantity = m_random.between(1, 200);
            m_data.stock.addBatch(kodZbo, batch);
        }
    }

    void place(const Goods& goods, const ProductKind& kind) {
        // The node of the kind's subcategory, filled by makeCategoryTree.
        const qint32 node = m_nodeByCategory.value(QString::fromUtf8(kind.category));
        // The id joins goods code and node, for example Z10005-7, so the same goods in two nodes
        // gets two keys; the placement shares the goods' stamp.
        m_data.catalog.placements.push_back({{goods.changed, false},
                                             QStringLiteral("Z%1-%2").arg(goods.kodZbo).arg(node),
                                             goods.kodZbo,
                                             node});
        // Some goods also sit in a series node, which never coincides with a subcategory node.
        if (m_random.chance(10)) {
            const qint32 series = m_random.pick(m_seriesNodes);
            m_data.catalog.placements.push_back(
                {{goods.changed, false},
                 QStringLiteral("Z%1-%2").arg(goods.kodZbo).arg(series),
                 goods.kodZbo,
                 series});
        }
    }

    void makeSubstitutes() {
        const char* notes[] = {"Ekvivalentní náhrada", "Jiné balení", "Jiný výrobce"};
        // goodsCount / 20 attempts, at least one; attempts that hit a kind with fewer than two
        // goods, or draw the same goods twice, add nothing.
        const int count = std::max(1, m_goodsCount / 20);
        qint32 id = 1;
        for (int i = 0; i < count; ++i) {
            const auto& sameKind = m_goodsByKind[size_t(m_random.below(int(m_goodsByKind.size())))];
            if (sameKind.size() < 2)
                continue;
            const qint32 a = m_random.pick(sameKind), b = m_random.pick(sameKind);
            if (a == b)
                continue;
            m_data.catalog.substitutes.push_back(
                {{pastStamp(200), false}, id++, a, b, QString::fromUtf8(notes[m_random.below(3)])});
        }
        // The deleted substitute takes the next id and points at no goods.
        m_data.catalog.substitutes.push_back({{pastStamp(20), true}, id, 0, 0, QString()});
    }

    // Goods in stock, if possible with a picture too.
    qint32 goodsWithStock(bool withPicture = false) {
        const auto& goods = m_data.catalog.goods();
        // 200 attempts when a picture is also wanted, 50 otherwise.
        for (int attempt = 0; attempt < (withPicture ? 200 : 50); ++attempt) {
            // Draws only among the first goodsCount goods, the live ones, never the tombstones
            // appended after them.
            const Goods& candidate = goods[size_t(m_random.below(m_goodsCount))];
            if (m_data.stock.freeQuantity(candidate.kodZbo) > 0 &&
                (!withPicture || candidate.picture >= 0))
                return candidate.kodZbo;
        }
        // Without a picture match it tries again with stock alone, and without stock it falls back
        // to the first goods; the recursion is one level deep, because the retry passes false.
        return withPicture ? goodsWithStock() : goods.front().kodZbo;
    }

    void makeActions() {
        // goodsCount / 25 actions, held within 1..6.
        const int count = std::clamp(m_goodsCount / 25, 1, 6);
        qint32 rowId = 1;
        for (qint32 id = 1; id <= count; ++id) {
            DiscountAction action;
            action.id = id;
            // The action runs from 30 days before today to 60 days after, so currentOn(today)
            // holds.
            action.datumOd = m_today.addDays(-30);
            action.datumDo = m_today.addDays(60);
            // The round size is 5, 10 or 20 pieces.
            action.zaPocet = std::vector<int>{5, 10, 20}[size_t(m_random.below(3))];
            const int buyCount = m_random.between(1, 3);
            // The first goods to buy have a picture: the goods detail shows both.
            for (int i = 0; i < buyCount; ++i)
                action.buy.push_back(
                    {rowId++, goodsWithStock(i == 0), m_random.chance(80) ? 1.0 : 0.5});
            // Each action has a single gift of one piece.
            action.gifts.push_back({rowId++, goodsWithStock(), 1, QStringLiteral("zdarma")});
            // findGoods returns null for a deleted code; the description then leaves the name
            // empty.
            const Goods* gift = m_data.catalog.findGoods(action.gifts.front().kodZbo);
            // For example "Za každých 10 ks 1 ks <gift name> zdarma".
            action.popis =
                QStringLiteral("Za každých %1 ks 1 ks %2 zdarma")
                    .arg(QString::number(action.zaPocet), gift ? gift->nazev : QString());
            m_data.actions.push_back(std::move(action));
        }
    }

    // The first goods of every action get a substitute of their kind, so that a
    // goods detail shows a picture, an action and substitutes together.
    void makeActionSubstitutes() {
        // New ids start after the highest one present, the tombstone included.
        qint32 id = 0;
        for (const Substitute& substitute : m_data.catalog.substitutes)
            id = std::max(id, substitute.id);
        for (const DiscountAction& action : m_data.actions) {
            const qint32 kod = action.buy.front().kodZbo;
            // Finds the kind list holding the first goods to buy and pairs it with the first other
            // goods in that list; a goods alone in its kind gets no substitute.
            for (const auto& sameKind : m_goodsByKind) {
                if (std::find(sameKind.begin(), sameKind.end(), kod) == sameKind.end())
                    continue;
                for (const qint32 other : sameKind) {
                    if (other != kod) {
                        m_data.catalog.substitutes.push_back(
                            {{pastStamp(200), false}, ++id, kod, other,
                             QStringLiteral("Jiný výrobce")});
                        break;
                    }
                }
                // Stops after the kind that holds the goods.
                break;
            }
        }
    }

    AccountData makeAccount(const Account& account, qint32 id) {
        // The account draws from its own stream, seeded with the seed and the login hash, so its
        // values do not depend on the catalog draws or on other accounts.
        DemoRandom random(m_seed ^ TextHash(account.login));
        AccountData data;
        data.login = account.login;
        data.id = id;
        // The key that PurchasePrice mixes with each goods code.
        data.priceKey = MixBits(m_seed ^ TextHash(account.login));
        // One index picks both the town and its postcode.
        const int place = random.below(int(Towns.size()));
        data.user.nazev = account.displayName;
        data.user.ulice = QStringLiteral("%1 %2").arg(QString::fromUtf8(random.pick(Streets)),
                                                      QString::number(random.between(1, 120)));
        data.user.mesto = QString::fromUtf8(Towns[size_t(place)]);
        data.user.psc = QString::fromUtf8(Postcodes[size_t(place)]);
        data.user.tel1 = QStringLiteral("+420 %1 %2 %3")
                             .arg(random.between(601, 799))
                             .arg(random.between(100, 999))
                             .arg(random.between(100, 999));
        // The address is built from the lowercased login.
        data.user.email = QStringLiteral("objednavky@%1.example.cz").arg(account.login.toLower());
        data.user.op = 1;
        data.user.vipIn = random.between(0, 5000);
        // vipOut never exceeds vipIn.
        data.user.vipOut = random.between(0, data.user.vipIn);
        data.user.vipChange = random.between(-200, 500);
        makeInvoices(data, random);
        makeStatistics(data, random);
        makeRegistered(data, random);
        return data;
    }

    // Two invoices per month for 24 months, oldest first, numbered 1, 2, and so on, then one
    // cancelled invoice.
    void makeInvoices(AccountData& data, DemoRandom& random) {
        qint32 number = 1;
        for (int monthsBack = StatisticsMonths - 1; monthsBack >= 0; --monthsBack) {
            const QDate month = m_today.addMonths(-monthsBack);
            for (int i = 0; i < 2; ++i) {
                Invoice invoice;
                // For example account 2 and number 7 give 200007.
                invoice.idFaktura = data.id * 100000 + number;
                // Days 1..28 exist in every month.
                invoice.datumF = QDate(month.year(), month.month(), 1 + random.below(28));
                // In the current month the drawn day may lie after today, so it is pulled back to
                // today.
                if (invoice.datumF > m_today)
                    invoice.datumF = m_today;
                // The document number is the year and the number padded to five digits, for
                // example FV<year>/00007.
                invoice.doklad = QStringLiteral("FV%1/%2")
                                     .arg(invoice.datumF.year())
                                     .arg(number, 5, 10, QLatin1Char('0'));
                ++number;
                // Due 14 days after issue.
                invoice.datumSpl = invoice.datumF.addDays(14);
                // Every account has a credit note (half a year back) and an invoice
                // left unpaid long after its due date (three months back), besides
                // the random ones, so that each kind of invoice can be seen.
                const bool creditNote = monthsBack == 6 && i == 0;
                const bool overdue = monthsBack == 3 && i == 1;
                // Drawn for every invoice, the fixed ones too, so the stream advances by the same
                // number of draws either way.
                const bool randomCreditNote = random.chance(5);
                invoice.dobropis = creditNote || randomCreditNote ? 1 : 0;
                // The gross amount with 21 % VAT, for example 1000 giving 1210.00; a credit note
                // carries it as a negative sum.
                const double amount = round2(random.between(800, 40000) * 1.21);
                invoice.sumaDph = invoice.dobropis ? -amount : amount;
                QDate lastChange = invoice.datumF;
                // Only invoices due more than five days ago can be paid, and never the forced
                // overdue one; a paid invoice is paid in full, 3..20 days after issue.
                if (invoice.datumSpl < m_today.addDays(-5) && random.chance(92) && !overdue) {
                    invoice.datumZapl = invoice.datumF.addDays(random.between(3, 20));
                    invoice.sumaUhr = invoice.sumaDph;
                    // A payment date drawn after today is capped at today.
                    lastChange = std::min(*invoice.datumZapl, m_today);
                }
                // Stamped at 18:00 on the day of the last change, but no later than a minute
                // before now.
                invoice.changed =
                    std::min(m_now - 60, QDateTime(lastChange, QTime(18, 0)).toSecsSinceEpoch());
                data.invoices.push_back(invoice);
            }
        }
        // An invoice cancelled last week.
        Invoice cancelled;
        // Takes the next number and is a tombstone with no dates or sums.
        cancelled.idFaktura = data.id * 100000 + number;
        cancelled.changed = m_now - 7 * Day;
        cancelled.deleted = true;
        data.invoices.push_back(cancelled);
    }

    void makeStatistics(AccountData& data, DemoRandom& random) {
        Statistics& stats = data.statistics;
        const auto& goods = m_data.catalog.goods();
        const Catalog& catalog = m_data.catalog;
        // One block of rows per month, oldest first, over the same 24 months as the invoices.
        for (int monthsBack = StatisticsMonths - 1; monthsBack >= 0; --monthsBack) {
            const QDate month = m_today.addMonths(-monthsBack);
            const int rok = month.year(), mesic = month.month();
            Turnover turnover{rok, mesic};
            // A whole amount plus the fraction from unit().
            turnover.sumaZakl = round2(random.between(5000, 60000) + random.unit());
            turnover.suma = turnover.sumaZakl;
            turnover.sumaDph = round2(turnover.sumaZakl * 1.21);
            // A share of 0.6 to 1.0 of sumaDph, given unit() in [0, 1).
            turnover.sumaDphEl = round2(turnover.sumaDph * (0.6 + 0.4 * random.unit()));
            turnover.pocDodavek = random.between(2, 8);
            // pocFakt never exceeds pocDodavek.
            turnover.pocFakt = random.between(1, turnover.pocDodavek);
            stats.turnover.push_back(turnover);
            const qint32 lines = random.between(10, 80);
            // celkZbo lies between half and all of the lines; for example 40 lines give 20..40.
            stats.range.push_back({rok, mesic, lines, random.between(lines / 2, lines)});
            for (int i = 0; i < 8; ++i) {
                // Eight picks per month from the live goods only; the same goods may appear twice.
                const Goods& item = goods[size_t(random.below(m_goodsCount))];
                const qint32 pieces = random.between(1, 30);
                // pocetAj counts packages, for example 7 pieces in packs of 4 giving 1.75; cenaDph
                // always applies 21 %, whatever the goods' own rate.
                stats.goods.push_back({rok, mesic, item.kodZbo, pieces,
                                       round2(double(pieces) / item.baleni1),
                                       round2(pieces * item.cena * 1.21)});
            }
            for (int i = 0; i < 5; ++i) {
                // The size minus one leaves out the deleted manufacturer appended last.
                const Manufacturer& maker =
                    catalog
                        .manufacturers[size_t(random.below(int(catalog.manufacturers.size()) - 1))];
                stats.manufacturers.push_back(
                    {rok, mesic, maker.kodVyr, round2(random.between(500, 15000) * 1.21)});
            }
            // One row per live price code in each month.
            for (const PriceListCode& code : catalog.priceListCodes) {
                if (!code.deleted)
                    stats.priceCodes.push_back(
                        {rok, mesic, code.kodCen, round2(random.between(0, 20000) * 1.21)});
            }
        }
    }

    // Twelve lines forming six orders of two lines each.
    void makeRegistered(AccountData& data, DemoRandom& random) {
        const auto& goods = m_data.catalog.goods();
        // A dozen lines of six orders: a third still owed, some given by an action.
        for (int i = 0; i < 12; ++i) {
            RegisteredItem item;
            // Below the numbers the order desk hands out.
            item.idVydej = 4000000 + data.id * 100 + i;
            item.elN = 100000 + data.id * 100 + i / 2;
            item.kodZbo = goods[size_t(random.below(m_goodsCount))].kodZbo;
            item.pocet = random.between(1, 10);
            item.datum = QDateTime::fromSecsSinceEpoch(pastStamp(60));
            item.dluh = i % 3 == 0 ? 1 : 0;
            item.rabat = i % 5 == 4 ? 1 : 0;
            // An owed line has no batch or expiry; the others get both.
            if (!item.dluh) {
                item.sarze = QStringLiteral("L%1").arg(random.between(100000, 999999));
                item.expirace = m_today.addMonths(random.between(6, 24));
            }
            data.registered.push_back(item);
        }
    }

    int m_goodsCount;
    quint64 m_seed;
    DemoRandom m_random;
    Stamp m_now;
    QDate m_today;
    DemoData m_data;
    // Subcategory name to tree node id; makeCategoryTree fills it and place reads it.
    QHash<QString, qint32> m_nodeByCategory;
    // Two series nodes under the first subcategory of each top category.
    std::vector<qint32> m_seriesNodes;
    // Goods codes per product kind, indexed like productKinds().
    std::vector<std::vector<qint32>> m_goodsByKind;
};

} // namespace

// Each call builds a fresh generator, so earlier calls leave no state behind.
DemoData GenerateDemoData(int goodsCount, quint64 seed, const QList<Account>& accounts,
                          const QDateTime& now) {
    return DemoGenerator(goodsCount, seed, now).generate(accounts);
}

} // namespace distributor
