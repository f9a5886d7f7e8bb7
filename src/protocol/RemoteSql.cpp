/*
 * Binds or creates the typed RemoteSql view by passing its root element name to the shared root
 * helpers.
 */
#include "protocol/RemoteSql.h"

namespace protocol {

TXMLRemoteSql BindRemoteSql(const XmlDocumentPtr& document) {
    return BindRootView<TXMLRemoteSql>(document, "RemoteSql");
}

TXMLRemoteSql NewRemoteSql() {
    return NewRootView<TXMLRemoteSql>("RemoteSql");
}

} // namespace protocol
