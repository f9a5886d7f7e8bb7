#pragma once

// A catalog to browse: a few hundred goods of several makers in an uneven
// category tree, purchase prices of the account (and of another account),
// stock, discount actions (one valid today, one expired), substitutes, order
// types and favourites of two local users. The same facts are kept here as
// plain records, so a test can work out which goods a condition must list
// without asking the database.

#include "db/Database.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace testsupport {

struct CatalogGoods {
    int kod = 0;
    QString nazev;
    QString kodPri;
    int kodVyr = 0;
    int aktiva = 1;
    int volne = 1;
    int volno = 0;
    int druhId = 0;       // 99: a kind missing from CIS_DRUH, never listed
    QString kodObjtyp;    // "SK" in stock assortment, "OB" supplied on order
    double cena = 0;
    int kodDph = 0;
    int kodDphActual = 0;
    std::optional<double> cenaNakup; // the account's purchase price
    bool maRabat = false;            // counts towards the action valid today
    bool naObjednavku = false;
    std::vector<int> nodes; // category tree nodes the goods are placed in
    bool favourite = false; // of the fixture's local user
    std::optional<double> cenaDphOwn;
};

struct CatalogTreeNode {
    int id = 0;
    int parent = 0; // 0: top level
    QString nazev;
    int depth = 1;  // 1: top level
};

struct CatalogFixtureData {
    int ruId = 0;        // the account browsed
    int otherRuId = 0;   // another account with other purchase prices
    int luId = 0;        // the local user of the account (favourites, margin)
    int otherLuId = 0;   // another local user with favourites of his own
    int op = 1;          // the account's level: goods with VOLNE below it are hidden
    double procento = 10;
    std::vector<CatalogGoods> goods;
    std::vector<CatalogTreeNode> tree; // in the order the tree query lists them

    // Goods the plain catalog lists: active, VOLNE at least the level, of a
    // known kind.
    bool listed(const CatalogGoods& goods) const;
    // The codes of the listed goods that also satisfy the condition.
    std::set<int> listedCodes(const std::function<bool(const CatalogGoods&)>& also = {}) const;
    const CatalogGoods& byCode(int kod) const;
};

// The fixture's facts; the database behind them is made once per test program.
const CatalogFixtureData& CatalogData();

// A copy of the fixture database, open.
std::unique_ptr<db::Database> openCatalogDatabase(const QString& file);

} // namespace testsupport
