#pragma once

// The maintenance scripts the server hands out at the start of every session.

#include "protocol/XmlBinding.h"

namespace protocol {

// One maintenance script: its number, a line for the log and one or more
// statements separated by ";".
class TXMLItems : public TXMLNode {
public:
    static constexpr const char* ElementName = "items";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(childInteger("ID")); }
    QString INFO() const { return childText("INFO"); }
    QString SQL() const { return childText("SQL"); }
    void Set_ID(qint32 value) { setChildInteger("ID", value); }
    void Set_INFO(const QString& value) { setChildText("INFO", value); }
    void Set_SQL(const QString& value) { setChildText("SQL", value); }
};

// The scripts to run, in document order.
class TXMLRemoteSql : public TXMLItemList<TXMLItems> {
public:
    using TXMLItemList::TXMLItemList;
};

// The RemoteSql view of a received document; a root of another name fails.
TXMLRemoteSql BindRemoteSql(const XmlDocumentPtr& document);
// A new document with an empty RemoteSql root.
TXMLRemoteSql NewRemoteSql();

} // namespace protocol
