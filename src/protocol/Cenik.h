#pragma once

// The purchase price list of the account, the answer to the price-list request.

#include "protocol/XmlBinding.h"

namespace protocol {

// One purchase price of the account.
class TXMLCeny : public TXMLNode {
public:
    static constexpr const char* ElementName = "Ceny";
    using TXMLNode::TXMLNode;
    qint32 KOD_ZBO() const { return qint32(attributeInteger("KOD_ZBO")); }
    QString CENA() const { return childText("CENA"); } // decimal
    void Set_KOD_ZBO(qint32 value) { setAttributeInteger("KOD_ZBO", value); }
    void Set_CENA(const QString& value) { setChildText("CENA", value); }
};

// The Cenik document (also a section of Aktualizace): a list of Ceny.
class TXMLCenikTyp : public TXMLItemList<TXMLCeny> {
public:
    using TXMLItemList::TXMLItemList;
};

// The Cenik view of a received document; a root of another name fails.
TXMLCenikTyp BindCenik(const XmlDocumentPtr& document);
// A new document with an empty Cenik root.
TXMLCenikTyp NewCenik();

} // namespace protocol
