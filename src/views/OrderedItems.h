#pragma once

// The items the supplier has recorded for the account as ordered and not yet
// delivered (EVID_POL): their query, how a row is marked, and the list the
// window "Nevydané položky" shows.

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QStringList>
#include <memory>

namespace db {
class Database;
}

namespace views {

// The account's recorded items with the goods name, by name; parameter :idur;
// an empty "filtr" section before the sort.
QStringList OrderedItemsSql();

// How an item's row is marked.
struct ItemMarks {
    bool held = false;     // DLUH = 1: held in the supplier's records (yellow)
    bool discount = false; // RABAT = 1: a discount item (teal text, also on yellow)
};
ItemMarks MarksOf(int dluh, int rabat);

// The list of the window: one read-only read-committed transaction, the rows
// kept by their ID over every reread.
class OrderedItems {
public:
    explicit OrderedItems(db::Database& database);
    ~OrderedItems();

    db::Query& IBQ_evid() { return *m_query; }
    db::DataSource& DS_evid() { return *m_source; }

    // Opens the account's items on the first row.
    void open(int ruId);
    // Reads the items again, staying on the current row where it still exists.
    void refresh();
    void close();
    bool isOpen() const { return m_source->isOpen(); }

    // The marks of a row read so far.
    ItemMarks marksAt(int row) const;

private:
    std::unique_ptr<db::Transaction> m_transaction;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<db::DataSource> m_source;
};

} // namespace views
