#pragma once

// The order documents: the order the client sends and the supplier's answer, the
// order confirmation both ways, and the items the supplier keeps on record. Dates
// read as the text found; callers convert them with ToDateTime.

#include "protocol/XmlBinding.h"

namespace protocol {

// The archive entry name of the documents the client writes.
inline constexpr const char* OrderEntryName = "obj.xml";

// An order line to order.
class TXMLIPolozka : public TXMLNode {
public:
    static constexpr const char* ElementName = "IPolozka";
    using TXMLNode::TXMLNode;
    qint32 KOD_ZBO() const { return qint32(attributeInteger("KOD_ZBO")); }
    qint32 POCET() const { return qint32(childInteger("POCET")); }
    qint16 EVIDOVAT() const { return qint16(childInteger("EVIDOVAT", INT16_MIN, INT16_MAX)); }
    void Set_KOD_ZBO(qint32 value) { setAttributeInteger("KOD_ZBO", value); }
    void Set_POCET(qint32 value) { setChildInteger("POCET", value); }
    void Set_EVIDOVAT(qint16 value) { setChildInteger("EVIDOVAT", value); }
};

// An answered line the user cancelled.
class TXMLDPolozka : public TXMLNode {
public:
    static constexpr const char* ElementName = "DPolozka";
    using TXMLNode::TXMLNode;
    qint32 ID_VYDEJ() const { return qint32(attributeInteger("ID_VYDEJ")); }
    void Set_ID_VYDEJ(qint32 value) { setAttributeInteger("ID_VYDEJ", value); }
};

using TXMLIPolozkaList = TXMLItemList<TXMLIPolozka>;
using TXMLDPolozkaList = TXMLItemList<TXMLDPolozka>;

// The order the client sends after request 50.
class TXMLOrderTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    qint32 EL_N() const { return qint32(attributeInteger("EL_N")); }
    QString POZN() const { return attributeText("POZN"); }
    TXMLIPolozkaList IPolozka() const { return itemList<TXMLIPolozkaList>(); }
    TXMLDPolozkaList DPolozka() const { return itemList<TXMLDPolozkaList>(); }
    void Set_EL_N(qint32 value) { setAttributeInteger("EL_N", value); }
    void Set_POZN(const QString& value) { setAttributeText("POZN", value); }
};

// The supplier's answer to one order line; EXPIRACE is empty when there is none.
class TXMLPolozka : public TXMLNode {
public:
    static constexpr const char* ElementName = "Polozka";
    using TXMLNode::TXMLNode;
    qint32 ID_VYDEJ() const { return qint32(attributeInteger("ID_VYDEJ")); }
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    qint32 POCET() const { return qint32(childInteger("POCET")); }
    QString SARZE() const { return childText("SARZE"); }
    QString EXPIRACE() const { return childText("EXPIRACE"); } // date
    qint16 DLUH() const { return qint16(childInteger("DLUH", INT16_MIN, INT16_MAX)); }
    qint16 RABAT() const { return qint16(childInteger("RABAT", INT16_MIN, INT16_MAX)); }
    void Set_ID_VYDEJ(qint32 value) { setAttributeInteger("ID_VYDEJ", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_POCET(qint32 value) { setChildInteger("POCET", value); }
    void Set_SARZE(const QString& value) { setChildText("SARZE", value); }
    void Set_EXPIRACE(const QString& value) { setChildText("EXPIRACE", value); }
    void Set_DLUH(qint16 value) { setChildInteger("DLUH", value); }
    void Set_RABAT(qint16 value) { setChildInteger("RABAT", value); }
};

class TXMLOrderReplyTyp : public TXMLItemList<TXMLPolozka> {
public:
    using TXMLItemList::TXMLItemList;
    qint32 EL_N() const { return qint32(attributeInteger("EL_N")); }
    void Set_EL_N(qint32 value) { setAttributeInteger("EL_N", value); }
};

// Order confirmation, sent after request 51 and received back. In the answer
// EL_N and EL_N_DLUH are 0 when the supplier has no such number.
class TXMLOrderInfo : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    qint32 EL_N() const { return qint32(childInteger("EL_N")); }
    QString POZN() const { return childText("POZN"); }
    qint32 EL_N_DLUH() const { return qint32(childInteger("EL_N_DLUH")); }
    qint32 POCET_POL() const { return qint32(childInteger("POCET_POL")); }
    void Set_EL_N(qint32 value) { setChildInteger("EL_N", value); }
    void Set_POZN(const QString& value) { setChildText("POZN", value); }
    void Set_EL_N_DLUH(qint32 value) { setChildInteger("EL_N_DLUH", value); }
    void Set_POCET_POL(qint32 value) { setChildInteger("POCET_POL", value); }
};

// An item the supplier keeps on record; EXPIRACE and DATUM may be empty.
class TXMLEvidPolozka : public TXMLNode {
public:
    static constexpr const char* ElementName = "EvidPolozka";
    using TXMLNode::TXMLNode;
    qint32 ID_VYDEJ() const { return qint32(attributeInteger("ID_VYDEJ")); }
    qint32 EL_N() const { return qint32(childInteger("EL_N")); }
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    qint32 POCET() const { return qint32(childInteger("POCET")); }
    QString SARZE() const { return childText("SARZE"); }
    QString EXPIRACE() const { return childText("EXPIRACE"); } // date
    qint16 RABAT() const { return qint16(childInteger("RABAT", INT16_MIN, INT16_MAX)); }
    QString DATUM() const { return childText("DATUM"); } // date
    qint16 DLUH() const { return qint16(childInteger("DLUH", INT16_MIN, INT16_MAX)); }
    void Set_ID_VYDEJ(qint32 value) { setAttributeInteger("ID_VYDEJ", value); }
    void Set_EL_N(qint32 value) { setChildInteger("EL_N", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_POCET(qint32 value) { setChildInteger("POCET", value); }
    void Set_SARZE(const QString& value) { setChildText("SARZE", value); }
    void Set_EXPIRACE(const QString& value) { setChildText("EXPIRACE", value); }
    void Set_RABAT(qint16 value) { setChildInteger("RABAT", value); }
    void Set_DATUM(const QString& value) { setChildText("DATUM", value); }
    void Set_DLUH(qint16 value) { setChildInteger("DLUH", value); }
};

class TXMLEvidPolTyp : public TXMLItemList<TXMLEvidPolozka> {
public:
    using TXMLItemList::TXMLItemList;
    qint32 EL_N() const { return qint32(attributeInteger("EL_N")); }
    void Set_EL_N(qint32 value) { setAttributeInteger("EL_N", value); }
};

// Views of received documents by their root; a root of another name fails.
TXMLOrderTyp BindOrder(const XmlDocumentPtr& document);
TXMLOrderReplyTyp BindOrderReply(const XmlDocumentPtr& document);
TXMLOrderInfo BindOrderInfo(const XmlDocumentPtr& document);
TXMLEvidPolTyp BindEvidPol(const XmlDocumentPtr& document);
// New documents holding only the empty root; those the client sends (Order, OrderInfo)
// are named OrderEntryName.
TXMLOrderTyp NewOrder();
TXMLOrderInfo NewOrderInfo();
TXMLOrderReplyTyp NewOrderReply();
TXMLEvidPolTyp NewEvidPol();

} // namespace protocol
