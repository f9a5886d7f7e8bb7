/*
 * Each Bind function passes a received document to BindRootView with the root name of its view.
 * Each New function builds a fresh document through NewRootView with that same name. Nothing else
 * happens here: all checking and node handling is done by the two helpers. The name strings in a
 * Bind and New pair must stay identical, or a document made by New would not bind again with its
 * own Bind.
 */
#include "protocol/Obchod.h"

namespace protocol {

TXMLUserInfoTyp BindUserInfo(const XmlDocumentPtr& document) {
    return BindRootView<TXMLUserInfoTyp>(document, "UserInfo");
}

TXMLStatistikyTyp BindStatistiky(const XmlDocumentPtr& document) {
    return BindRootView<TXMLStatistikyTyp>(document, "Statistiky");
}

TXMLFakturyTyp BindFaktury(const XmlDocumentPtr& document) {
    return BindRootView<TXMLFakturyTyp>(document, "Faktury");
}

TXMLRabatsTyp BindRabats(const XmlDocumentPtr& document) {
    return BindRootView<TXMLRabatsTyp>(document, "Rabats");
}

TXMLClientPrgTyp BindClientPrg(const XmlDocumentPtr& document) {
    return BindRootView<TXMLClientPrgTyp>(document, "ClientPrg");
}

TXMLUserInfoTyp NewUserInfo() {
    return NewRootView<TXMLUserInfoTyp>("UserInfo");
}

TXMLStatistikyTyp NewStatistiky() {
    return NewRootView<TXMLStatistikyTyp>("Statistiky");
}

TXMLFakturyTyp NewFaktury() {
    return NewRootView<TXMLFakturyTyp>("Faktury");
}

TXMLRabatsTyp NewRabats() {
    return NewRootView<TXMLRabatsTyp>("Rabats");
}

TXMLClientPrgTyp NewClientPrg() {
    return NewRootView<TXMLClientPrgTyp>("ClientPrg");
}

} // namespace protocol
