#pragma once

// Serves documents from a folder: one file per document root (Aktualizace.xml,
// Cenik.xml, ...), read at every request. A file in the account's own subfolder
// (DIR/LOGIN/Cenik.xml) takes precedence. Orders are answered from the stock that
// Aktualizace.xml lists at start.

#include "distributor/DocumentSource.h"

namespace distributor {

class FolderSource : public DocumentSource {
public:
    // Throws std::runtime_error when Aktualizace.xml exists and cannot be read.
    explicit FolderSource(const QString& folder);

    Answer answer(qint32 kind, const RequestContext& context, const OrderDesk& orders) override;
    Stock& stock() override { return m_stock; }
    std::vector<DiscountAction> discountActions() const override { return {}; }

private:
    // The file of that root for the account; empty when there is none.
    QString documentPath(const QString& root, const QString& login) const;

    QString m_folder;
    Stock m_stock;
};

} // namespace distributor
