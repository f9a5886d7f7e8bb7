#pragma once

#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QDialog>
#include <memory>

namespace widgets {
class DBGrid;
}

namespace ordering {

class OrderEntry;

// "Náhrady": the substitutes in stock of an order item's goods, as a small
// borderless list. A double click takes the substitute for the item's
// undelivered pieces and closes the list with OK, also when that failed (the
// error is shown); Escape closes it with Cancel.
class TDlgNahrSelect : public QDialog {
    Q_OBJECT
public:
    TDlgNahrSelect(OrderEntry& order, int idObjZbo, QWidget* parent = nullptr);
    ~TDlgNahrSelect() override;

    widgets::DBGrid* Grid() const { return m_grid; }
    db::Query& IBQ_nahr() { return m_query; }

    // What a double click does: takes the current substitute and closes with OK.
    void TakeCurrent();

    // Shows the list with its top left corner near the point (20 pixels left of
    // it and 80 above); true when a substitute was taken.
    static bool Execute(OrderEntry& order, int idObjZbo, const QPoint& at, QWidget* parent);

private:
    OrderEntry& m_order;
    int m_idObjZbo;
    db::Transaction m_transaction;
    db::Query m_query;
    db::DataSource m_source;
    widgets::DBGrid* m_grid = nullptr;
};

} // namespace ordering
