/*
 * Gives typed views of the four order documents: the Bind functions pass each root element name to
 * BindRootView, and the New functions build an empty root with NewRootView.
 */
#include "protocol/Objednavka.h"

namespace protocol {

TXMLOrderTyp BindOrder(const XmlDocumentPtr& document) {
    return BindRootView<TXMLOrderTyp>(document, "Order");
}

TXMLOrderReplyTyp BindOrderReply(const XmlDocumentPtr& document) {
    return BindRootView<TXMLOrderReplyTyp>(document, "OrderReply");
}

TXMLOrderInfo BindOrderInfo(const XmlDocumentPtr& document) {
    return BindRootView<TXMLOrderInfo>(document, "OrderInfo");
}

TXMLEvidPolTyp BindEvidPol(const XmlDocumentPtr& document) {
    return BindRootView<TXMLEvidPolTyp>(document, "EvidPol");
}

TXMLOrderTyp NewOrder() {
    TXMLOrderTyp order = NewRootView<TXMLOrderTyp>("Order");
    // The name goes on the owning document rather than on the root element; NewOrderReply and
    // NewEvidPol leave theirs unset.
    order.ownerDocument()->setFileName(QLatin1String(OrderEntryName));
    return order;
}

TXMLOrderInfo NewOrderInfo() {
    TXMLOrderInfo info = NewRootView<TXMLOrderInfo>("OrderInfo");
    info.ownerDocument()->setFileName(QLatin1String(OrderEntryName));
    return info;
}

TXMLOrderReplyTyp NewOrderReply() {
    return NewRootView<TXMLOrderReplyTyp>("OrderReply");
}

TXMLEvidPolTyp NewEvidPol() {
    return NewRootView<TXMLEvidPolTyp>("EvidPol");
}

} // namespace protocol
