#pragma once

// Serves documents from a folder: one file per document root (Aktualizace.xml,
// Cenik.xml, ...), read at every request. A file in the account's own subfolder
// (DIR/LOGIN/Cenik.xml) takes precedence. Orders are answered from the stock that
// Aktualizace.xml lists at start, split into the given number of batches per
// goods, with the discount actions of Rabats.xml at start (none when it cannot
// be read: it is still served as it is).

#include "distributor/DocumentSource.h"

namespace distributor {

class FolderSource : public DocumentSource {
public:
    // Throws std::runtime_error when Aktualizace.xml exists and cannot be read.
    // A Rabats.xml that cannot be read gives no discount actions.
    explicit FolderSource(const QString& folder, int stockBatches = 1);

    Answer answer(qint32 kind, const RequestContext& context, const OrderDesk& orders) override;
    Stock& stock() override { return m_stock; }
    std::vector<DiscountAction> discountActions() const override { return m_actions; }

private:
    // The file of that root for the account; empty when there is none.
    QString documentPath(const QString& root, const QString& login) const;

    QString m_folder;
    Stock m_stock;
    std::vector<DiscountAction> m_actions;
};

} // namespace distributor
