/*
 * Binds a received document's Aktualizace root, or creates a new document with one.
 */
#include "protocol/Aktualizace.h"

namespace protocol {

TXMLAktualizace BindAktualizace(const XmlDocumentPtr& document) {
    return BindRootView<TXMLAktualizace>(document, "Aktualizace");
}

TXMLAktualizace NewAktualizace() {
    return NewRootView<TXMLAktualizace>("Aktualizace");
}

} // namespace protocol
