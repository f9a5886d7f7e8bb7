/*
 * Declares the DocumentSource that serves demo data it generates itself. It owns the data, an
 * index from login to account, and a random stream that drives only the catalog changes made after
 * serving.
 */
#pragma once

// Serves generated demo data, and changes the catalog after each catalog answer
// when asked to.

#include "distributor/DemoData.h"
#include "distributor/DemoRandom.h"
#include "distributor/DocumentSource.h"

#include <QHash>

namespace distributor {

class DemoSource : public DocumentSource {
public:
    DemoSource(const Options& options, const QDateTime& now);

    Answer answer(qint32 kind, const RequestContext& context, const OrderDesk& orders) override;
    Stock& stock() override { return m_data.stock; }
    std::vector<DiscountAction> discountActions() const override { return m_data.actions; }

private:
    Answer catalog(const RequestContext& context);
    Answer invoices(const RequestContext& context, const AccountData& account);
    const AccountData* accountData(const QString& login) const;

    DemoData m_data;
    QHash<QString, size_t> m_accountIndex;
    // Zero or less turns off catalog changes after serving.
    int m_catalogChanges;
    DemoRandom m_changes;
};

} // namespace distributor
