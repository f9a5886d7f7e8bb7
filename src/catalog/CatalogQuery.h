#pragma once

// The catalog browser's data: the goods query with its named sections, the
// category tree query, and what every filtering command does to the SQL text.
// The catalog window and the order entry window bind their controls to it;
// nothing here knows a window.

#include "accounts/Session.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace db {
class Database;
}

namespace catalog {

// How a grid column of the catalog gets its value.
enum class ColumnKind {
    Data,       // a column of the goods table
    SubSelect,  // a sub-select of the query (the purchase price)
    Calculated, // worked out for every row by the program
};

// One column of the goods grid, in the grid's order. The tag decides how the
// quick filter treats the column: 0 text value, 1 discount flag, 2 "on order"
// flag, 10 price; negative: no quick filter.
struct CatalogColumn {
    QString field;
    QString title;
    int width; // 0: the grid's default
    ColumnKind kind;
    int tag;
};
const std::vector<CatalogColumn>& CatalogColumns();
// Nullptr for a field that is not a column of the grid (case-insensitive).
const CatalogColumn* FindCatalogColumn(const QString& field);

// Names of the sections of the goods query.
namespace section {
inline const QString cena = QStringLiteral("cena");
inline const QString fav = QStringLiteral("fav");
inline const QString qsearch = QStringLiteral("qsearch");
inline const QString filtr = QStringLiteral("filtr");
inline const QString tree = QStringLiteral("tree");
inline const QString fast_filtr = QStringLiteral("fast_filtr");
} // namespace section

// The goods query's text as the window starts with it: every section empty,
// the sort by name as last line.
QStringList InitialCatalogSql();
// The account's purchase price as a sub-select of the goods query: the text of
// its section "cena".
QString PurchasePriceSubSelect(int ruId);
// The category tree's query: the nodes in pre-order with their depth, and the
// row "Všechny kategorie" (id 0) on top.
QStringList CategoryTreeSql();

// The quick-search condition for a typed text: groups separated by "+" must all
// match, the words of a group (separated by blanks) are alternatives, each word
// is looked for anywhere in the name. Empty when the text has no word. With
// `accentInsensitive` the name is compared under the collation that ignores
// case and diacritics, so "zubni" finds "Zubní"; otherwise case-insensitively
// under the Czech collation.
QString QuickSearchCondition(const QString& text, bool accentInsensitive);

// Whether the quick filter can be switched on for a column (it can always be
// switched off). Calculated columns without a flag tag, columns with a
// negative tag and the purchase-price sub-select, which the database cannot
// compare inside the join, are refused.
bool QuickFilterAllowed(const QString& field);
// The quick-filter condition for a column and the value of its field in the
// current row (for tag 1 the row's MA_RABAT, for tag 2 its NA_OBJEDNAVKU).
// Throws std::invalid_argument for a column the quick filter refuses.
QString QuickFilterCondition(const QString& field, const QVariant& value);

// The SQL name a column sorts by: its field, `s` and `rbt` by their flags;
// empty for the other calculated columns, which cannot be sorted.
QString SortSqlName(const QString& field);

// Prices worked out for a row. `procento` is the user's margin in percent; the
// VAT rates are in percent. A missing purchase price gives no purchase price
// with VAT, a missing own price no own price without VAT.
struct CalculatedPrices {
    std::optional<double> cena_nakup_dph;
    double cena_prodej = 0;
    double cena_prodej_dph = 0;
    std::optional<double> cena_own;
};
CalculatedPrices CalculatePrices(const QVariant& cenaNakup, double cena, double kodDph,
                                 double kodDphActual, const QVariant& cenaDphOwn, double procento);

// The statement an open of the goods query runs for its text `sql`: the listed
// goods' keys sorted by the text's sort line (then by KOD_ZBO) and the select
// list read for each key, so the sort before the first row carries a key and
// its sort value instead of whole rows. The same rows in the same order as the
// text itself (the sub-select NA_OBJEDNAVKU is sorted by written out). Empty
// when the text has no from_start line or its sort line is not one the window
// writes: the text is then run as it stands.
QString KeyOrderedOpenText(const QStringList& sql);

// What the price-list report gets from the catalog.
struct PriceListVariables {
    QString podm; // the goods query's text before its ORDER BY
    int volne = 0;
    double prir = 1; // 1 + margin / 100
};

class CatalogQuery {
public:
    explicit CatalogQuery(db::Database& database);
    ~CatalogQuery();
    CatalogQuery(const CatalogQuery&) = delete;
    CatalogQuery& operator=(const CatalogQuery&) = delete;

    db::Database& database() const { return m_database; }
    db::Transaction& transaction() { return m_transaction; }
    // The goods query and its data source (keyed by KOD_ZBO: every reopen
    // keeps the current goods where they are still listed).
    db::Query& IBQ_zbozi() { return m_zbozi; }
    db::DataSource& DS_zbozi() { return m_zboziSource; }
    // The category tree's query and its data source.
    db::Query& IBQKat() { return m_kat; }
    db::DataSource& DS_kat() { return m_katSource; }

    // Quick search and the search line compare names without regard to
    // diacritics (on by default).
    void setAccentInsensitiveSearch(bool on) { m_accentInsensitive = on; }
    bool accentInsensitiveSearch() const { return m_accentInsensitive; }

    // Takes the logged-in user's account, local user, margin and level, puts the
    // purchase price of the account into the query and opens both queries.
    void open(const accounts::TLoginUserInfo& user);
    void close();
    // Reopens the goods query keeping the current row.
    void closeOpen();
    // Reopens the category tree's query on the same node: an update of the
    // catalog may have brought or removed categories.
    void reloadCategories();

    const accounts::TLoginUserInfo& user() const { return m_user; }
    int volne() const { return m_user.Op; }

    // ---- the filtering commands: each rewrites only its own section, then
    // the goods query is reopened on the row that was current ----

    // False (and nothing changed) when the text holds no word; the last text
    // is kept either way, to be offered next time.
    bool setQuickSearch(const QString& text);
    void clearQuickSearch();
    const QString& lastSearch() const { return m_lastSearch; }
    bool quickSearchOn() const { return m_sectionOn[QSearch]; }

    // The column's field and the current row's values.
    void setQuickFilter(const QString& field);
    void clearQuickFilter();
    bool quickFilterOn() const { return m_sectionOn[FastFiltr]; }

    void setFavorites(bool on);
    bool favoritesOn() const { return m_sectionOn[Fav]; }
    // The current user's favourites (procedures ZBOZI_FAV_I / ZBOZI_FAV_D, in
    // a write transaction of their own). Removing reopens the favourites view.
    void addFavorite(int kodZbo);
    void deleteFavorite(int kodZbo);

    // The saved filter's condition lines (the first begins with AND), built by
    // the filter dialog; an empty list clears the section.
    void setSavedFilter(const QStringList& lines);
    void clearSavedFilter() { setSavedFilter({}); }
    bool savedFilterOn() const { return m_sectionOn[Filtr]; }

    // The tree node's stored id: "0" (all categories) or empty removes the
    // condition; anything else must be a number (std::invalid_argument).
    void setCategory(const QString& nodeId);
    const QString& category() const { return m_category; }

    // A click on a column title: sorts by it, descending when it was sorted
    // ascending already. False (nothing changed) for a column that cannot be
    // sorted.
    bool sortByColumn(const QString& field);
    const QString& sortField() const { return m_sortField; }
    bool sortDescending() const { return m_sortDescending; }
    // The field the search line searches: KOD_PRI while sorted by it, else NAZEV.
    QString searchField() const;
    // How the search line locates its row (db::LocateOption flags): a prefix
    // match ignoring case and, with the accent-insensitive search, diacritics.
    int searchLineLocateOptions() const;
    // The search line: makes current the first listed goods, in the list's
    // order, whose field (NAZEV or KOD_PRI) begins with the text under the
    // options. The database finds them and the list is opened around them;
    // a text that only grows the last one found goes on from the goods found
    // then through the rows read. False, the list unchanged, when no goods
    // begin so.
    bool findFromSearchLine(const QString& field, const QString& text, int options);

    // The statements the last reopen or search ran against the list, in
    // order, with their parameters and the rows that had to be read of each
    // (with plusShown, as many more as a grid shows). For measuring them alone.
    struct RunStatement {
        QString sql;
        std::vector<std::pair<QString, QVariant>> params;
        int rows = 1;
        bool plusShown = false;
    };
    const std::vector<RunStatement>& lastStatements() const { return m_lastStatements; }

    // ---- the own prices and the price list ----

    // The statement that gives exactly the listed goods the own price
    // catalog price x (1 + margin) x (1 + own VAT rate).
    QString ownPriceSql() const;
    // Runs it in the given write transaction, commits and reopens the list;
    // on failure rolls back and throws.
    void setOwnPrices(db::Transaction& write);

    PriceListVariables priceListVariables() const;

    // The calculated prices of the goods query's current row.
    CalculatedPrices currentPrices() const;

private:
    enum Section { Fav, QSearch, Filtr, Tree, FastFiltr, SectionCount };
    static const QString& sectionName(Section section);
    // Replaces a section's lines (the first line first) and reopens.
    void replaceSection(Section section, const QStringList& lines);
    // Whether the goods kept current are certainly in the new list.
    enum class KeptGoods { Listed, MayBeGone };
    // Reopens on a new text (a section or the sort line changed, or the same
    // text again) keeping the current goods current where they are listed.
    void reopenKeeping(const QStringList& sql, const QString& sqlName, bool descending,
                       KeptGoods kept);
    // Opens the list of `sql` around the goods `key`, whose sort column holds
    // `value`: their place is counted on the server and only the rows around
    // them are read. Goods no longer listed leave the list on its first row.
    void openAround(const QStringList& sql, const QString& sqlName, bool descending,
                    const QVariant& key, const QVariant& value, KeptGoods kept);
    // Whether the goods are among those the held text lists.
    bool isListed(const QVariant& kodZbo);
    void trace(const db::Query& query, int rows);
    void rememberFind(const QString& field, const QString& text, int options);
    // How many goods the held text lists, and how many of them come before
    // the goods `kodZbo`, whose sort column holds `value`, in the order of the
    // sort column and then KOD_ZBO: one pass over the list.
    struct ListPlace {
        int listed = 0;
        int before = 0;
    };
    ListPlace placeOf(const QString& sqlName, bool descending, const QVariant& value,
                      const QVariant& kodZbo);
    // Opens a long list in name order around the goods at `position` by
    // walking the name index from the row RowsAroundKept above them, without
    // sorting the list. False, nothing changed, where the list cannot be
    // walked so (another text, goods without a name near them).
    bool openWalkingNames(const QStringList& sql, const QVariant& key, const QVariant& value,
                          int position);
    // Opens the list on `window`, its rows from `firstRow` on (`head` the rows
    // before them), and makes the goods `key` at `position` current; records
    // the statement for lastStatements.
    void openWindow(const QString& window, const QString& head, int firstRow, int position,
                    const QVariant& key);
    void runFavoriteProc(const QString& procedure, int kodZbo);

    db::Database& m_database;
    db::Transaction m_transaction;
    db::Query m_zbozi;
    db::Query m_kat;
    db::DataSource m_zboziSource;
    db::DataSource m_katSource;
    accounts::TLoginUserInfo m_user;
    bool m_accentInsensitive = true;
    bool m_sectionOn[SectionCount] = {};
    QString m_lastSearch;
    QString m_category;
    QString m_sortField = QStringLiteral("NAZEV");
    bool m_sortDescending = false;
    std::vector<RunStatement> m_lastStatements;
    // What the search line found last, and in which list.
    struct LastFind {
        bool valid = false;
        QString field;
        QString text;
        int options = 0;
        QStringList sql;
        QVariant key;
    } m_lastFind;
};

} // namespace catalog
