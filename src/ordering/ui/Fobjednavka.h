#pragma once

#include "widgets/WindowContext.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;

namespace db {
class DataSource;
class Query;
class Transaction;
} // namespace db

namespace widgets {
class DBGrid;
}

namespace ordering {

// The items of one order in a modal window ("Přehled položek objednávky
// č.%d"): ordered, confirmed and registered counts, the registration tick and
// the prices. The grid's pop-up menu copies the list to the clipboard.
class Tfobjednavka : public QDialog {
    Q_OBJECT
public:
    Tfobjednavka(const widgets::WindowContext& context, int orderId, QWidget* parent = nullptr);
    ~Tfobjednavka() override;

    int orderId() const { return m_orderId; }
    widgets::DBGrid* RxDBGrid() const { return m_grid; }
    db::Query& IBQ_obj_zbo() { return *m_items; }
    // "Kopírovat do schránky".
    QAction* CopyAction() const { return m_copy; }

    // Puts the listed items on the clipboard and tells the user.
    void CopyToClipboard();

private:
    widgets::WindowContext m_context;
    int m_orderId;
    std::unique_ptr<db::Transaction> m_transaction;
    std::unique_ptr<db::Query> m_items;
    std::unique_ptr<db::DataSource> m_source;
    widgets::DBGrid* m_grid = nullptr;
    QAction* m_copy = nullptr;
};

} // namespace ordering
