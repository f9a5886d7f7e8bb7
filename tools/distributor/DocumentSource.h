#pragma once

// Where the data documents come from: generated demo data or a folder of documents.

#include "distributor/AccountData.h"
#include "distributor/Answer.h"
#include "distributor/Options.h"
#include "distributor/Stock.h"
#include "protocol/Message.h"

#include <QDateTime>
#include <vector>

namespace distributor {

class OrderDesk;

struct RequestContext {
    const Account& account;
    const protocol::TXMLMessage& request;
    QDateTime now;
};

class DocumentSource {
public:
    virtual ~DocumentSource() = default;

    // Answers the data requests 7, 10, 16, 17, 20, 24 and 30. The registered items
    // of the account's orders come from the order desk.
    virtual Answer answer(qint32 kind, const RequestContext& context, const OrderDesk& orders) = 0;

    // The stock the order desk hands out, and the discount actions it applies.
    virtual Stock& stock() = 0;
    virtual std::vector<DiscountAction> discountActions() const = 0;
};

} // namespace distributor
