#pragma once

// The distributor's catalog with its change history: code lists, manufacturers, the
// e-shop category tree, goods, substitutes and the placement of goods in the tree.
// Every row carries the time of its last change; a deleted row stays as a tombstone,
// so an incremental answer can list what changed after a date and what was deleted.

#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

namespace distributor {

class DemoRandom;
class Stock;

using Stamp = qint64; // seconds since the epoch: the documents' dates have no finer unit

struct Versioned {
    Stamp changed = 0;
    bool deleted = false;
};

struct PriceListCode : Versioned {
    QString kodCen;
    QString popis;
};

struct ClassEntry : Versioned {
    qint32 kodDz = 0;
    QString popis;
    qint32 skupina = 0;
    qint32 poradi = 0;
};

struct GoodsKind : Versioned {
    qint32 kodDru = 0;
    qint32 dz[4] = {0, 0, 0, 0};
};

struct OrderType : Versioned {
    QString kodObjtyp;
    QString typObj;
};

struct Manufacturer : Versioned {
    qint32 kodVyr = 0;
    QString nazev;
    quint16 aktiva = 1;
};

struct ShopCategory : Versioned {
    qint32 id = 0;
    QString popis;
    qint32 poradi = 0;
};

struct TreeNode : Versioned {
    qint32 id = 0;
    qint32 idParent = 0; // 0 at the top
    qint32 idKategorie = 0;
};

struct Goods : Versioned {
    qint32 kodZbo = 0;
    QString nazev;
    QString nazevDopl;
    double cena = 0; // catalog price without VAT
    quint16 aktiv = 1;
    qint32 kodVyr = 0;
    QString kodCen;
    qint32 kodDru = 0;
    QString kodCsk;
    qint32 dph = 0; // VAT rate in per cent
    quint16 volne = 1;
    qint32 baleni1 = 1;
    QString kodObjtyp;
    QString kodPri;
    QString logickeh;
    QString info;
    qint32 kodZboPokr = 0;
    int picture = -1; // index into the picture pool, -1 without one
};

struct Substitute : Versioned {
    qint32 id = 0;
    qint32 kodZbo = 0;
    qint32 kodZboNahr = 0;
    QString poznNahr;
};

struct Placement : Versioned {
    QString id; // a text key
    qint32 kodZbo = 0;
    qint32 idKatStrom = 0;
};

// Which changes an answer carries: everything (a first update) or what changed after
// a date. The category tree and the placements follow their own date.
struct CatalogWindow {
    std::optional<Stamp> since;
    std::optional<Stamp> categoriesSince;
};

// Whether a row belongs into an answer: a full answer lists the live rows, an
// incremental one every row changed or deleted after the date.
inline bool InWindow(const Versioned& row, const std::optional<Stamp>& since) {
    return since ? row.changed > *since : !row.deleted;
}

class Catalog {
public:
    std::vector<PriceListCode> priceListCodes;
    std::vector<ClassEntry> classEntries;
    std::vector<GoodsKind> goodsKinds;
    std::vector<OrderType> orderTypes;
    std::vector<Manufacturer> manufacturers;
    std::vector<ShopCategory> categories;
    std::vector<TreeNode> treeNodes;
    std::vector<Substitute> substitutes;
    std::vector<Placement> placements;

    const std::vector<Goods>& goods() const { return m_goods; }
    void addGoods(Goods goods);
    // Live goods of that code, or null.
    const Goods* findGoods(qint32 kodZbo) const;

    // The date an answer built now is stamped with: not before any change it holds.
    // Changes made afterwards are stamped later than it.
    Stamp serve(Stamp now);
    // Changes `count` live goods and deletes one more (with its substitutes and
    // placements), all stamped after the last served date.
    void changeAfterServing(int count, Stamp now, DemoRandom& random, Stock& stock);

private:
    void noteChange(Stamp stamp);

    std::vector<Goods> m_goods;
    std::unordered_map<qint32, size_t> m_goodsIndex;
    Stamp m_latestChange = 0;
    Stamp m_lastServed = 0;
};

} // namespace distributor
