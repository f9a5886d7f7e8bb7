/*
 * Binds and creates Cenik documents through the shared root-view helpers, using the one root name
 * "Cenik".
 */
#include "protocol/Cenik.h"

namespace protocol {

TXMLCenikTyp BindCenik(const XmlDocumentPtr& document) {
    return BindRootView<TXMLCenikTyp>(document, "Cenik");
}

TXMLCenikTyp NewCenik() {
    return NewRootView<TXMLCenikTyp>("Cenik");
}

} // namespace protocol
