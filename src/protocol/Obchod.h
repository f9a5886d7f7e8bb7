/*
 * Typed views over the account and commercial documents. Each class wraps one XML element and maps
 * each field to a getter and a matching Set_. The getter reads the field from an attribute or from
 * a child element's text, and the Set_ writes the same name in the same place. Item classes
 * declare ElementName and are gathered by TXMLItemList types. The root views reach their lists in
 * two ways: section(), which names a wrapping element, or itemList(), which names none. Integer
 * getters read through childInteger or attributeInteger and then narrow the result with a cast, so
 * the range read and the return type have to agree.
 */
#pragma once

// The account and commercial documents: user data, statistics, invoices, discount
// actions and the program version, each the answer to a request of its own and each
// also a section of Aktualizace. Decimal and date fields read as the text found;
// callers convert them with ToDecimal and ToDateTime.

#include "protocol/XmlBinding.h"

namespace protocol {

// The remote account's own data.
class TXMLUserInfoTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // ID is read from an attribute of the root, while every other field is a child element. The
    // setters write to the same places, so moving a field between attribute and child changes both
    // what is sent and what is read.
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    QString NAZEV() const { return childText("NAZEV"); }
    QString ULICE() const { return childText("ULICE"); }
    QString MESTO() const { return childText("MESTO"); }
    QString PSC() const { return childText("PSC"); }
    QString TEL1() const { return childText("TEL1"); }
    QString EMAIL() const { return childText("EMAIL"); }
    // OP is the only qint16 field of the view. Its getter passes INT16_MIN and INT16_MAX to
    // childInteger, which is the range the qint16 cast needs to keep the value unchanged; the
    // qint32 getters pass no bounds.
    qint16 OP() const { return qint16(childInteger("OP", INT16_MIN, INT16_MAX)); }
    // Like Message's ID, these go through childInteger, which its comment there says fails with
    // ConversionError on a missing, empty or non-integer child rather than reading as zero.
    qint32 VIP_IN() const { return qint32(childInteger("VIP_IN")); }
    qint32 VIP_OUT() const { return qint32(childInteger("VIP_OUT")); }
    qint32 VIP_CHANGE() const { return qint32(childInteger("VIP_CHANGE")); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
    void Set_NAZEV(const QString& value) { setChildText("NAZEV", value); }
    void Set_ULICE(const QString& value) { setChildText("ULICE", value); }
    void Set_MESTO(const QString& value) { setChildText("MESTO", value); }
    void Set_PSC(const QString& value) { setChildText("PSC", value); }
    void Set_TEL1(const QString& value) { setChildText("TEL1", value); }
    void Set_EMAIL(const QString& value) { setChildText("EMAIL", value); }
    // Set_OP takes a qint16, so any value it writes lies inside the range that OP() reads back.
    void Set_OP(qint16 value) { setChildInteger("OP", value); }
    void Set_VIP_IN(qint32 value) { setChildInteger("VIP_IN", value); }
    void Set_VIP_OUT(qint32 value) { setChildInteger("VIP_OUT", value); }
    void Set_VIP_CHANGE(qint32 value) { setChildInteger("VIP_CHANGE", value); }
};

// A row of the Obraty section. Each of the four SUMA fields is returned as the raw text of its
// child element, with no check that the text parses.
class TXMLObrat : public TXMLNode {
public:
    // The element name of each row of this kind inside its section. It must match the name the
    // sender uses, since TXMLObraty adds no name of its own.
    static constexpr const char* ElementName = "Obrat";
    using TXMLNode::TXMLNode;
    qint32 ROK() const { return qint32(childInteger("ROK")); }
    qint32 MESIC() const { return qint32(childInteger("MESIC")); }
    QString SUMA() const { return childText("SUMA"); }               // decimal
    QString SUMA_DPH() const { return childText("SUMA_DPH"); }       // decimal
    QString SUMA_DPH_EL() const { return childText("SUMA_DPH_EL"); } // decimal
    QString SUMA_ZAKL() const { return childText("SUMA_ZAKL"); }     // decimal
    qint32 POC_DODAVEK() const { return qint32(childInteger("POC_DODAVEK")); }
    qint32 POC_FAKT() const { return qint32(childInteger("POC_FAKT")); }
    void Set_ROK(qint32 value) { setChildInteger("ROK", value); }
    void Set_MESIC(qint32 value) { setChildInteger("MESIC", value); }
    void Set_SUMA(const QString& value) { setChildText("SUMA", value); }
    void Set_SUMA_DPH(const QString& value) { setChildText("SUMA_DPH", value); }
    void Set_SUMA_DPH_EL(const QString& value) { setChildText("SUMA_DPH_EL", value); }
    void Set_SUMA_ZAKL(const QString& value) { setChildText("SUMA_ZAKL", value); }
    void Set_POC_DODAVEK(qint32 value) { setChildInteger("POC_DODAVEK", value); }
    void Set_POC_FAKT(qint32 value) { setChildInteger("POC_FAKT", value); }
};

// Obraty adds nothing to TXMLItemList. It exists so that Statistiky can give the section a type of
// its own.
class TXMLObraty : public TXMLItemList<TXMLObrat> {
public:
    using TXMLItemList::TXMLItemList;
};

// A row of the Sortimenty section. All four of its fields are integer children read through
// childInteger.
class TXMLSortiment : public TXMLNode {
public:
    static constexpr const char* ElementName = "Sortiment";
    using TXMLNode::TXMLNode;
    qint32 ROK() const { return qint32(childInteger("ROK")); }
    qint32 MESIC() const { return qint32(childInteger("MESIC")); }
    qint32 CELK_POL() const { return qint32(childInteger("CELK_POL")); }
    qint32 CELK_ZBO() const { return qint32(childInteger("CELK_ZBO")); }
    void Set_ROK(qint32 value) { setChildInteger("ROK", value); }
    void Set_MESIC(qint32 value) { setChildInteger("MESIC", value); }
    void Set_CELK_POL(qint32 value) { setChildInteger("CELK_POL", value); }
    void Set_CELK_ZBO(qint32 value) { setChildInteger("CELK_ZBO", value); }
};

class TXMLSortimenty : public TXMLItemList<TXMLSortiment> {
public:
    using TXMLItemList::TXMLItemList;
};

// A row of Sortimenty_zbo that mixes two kinds of number: POC_KS is read as an integer, while
// POCET_AJ and CENA_DPH stay decimal text.
class TXMLSortiment_zbo : public TXMLNode {
public:
    static constexpr const char* ElementName = "Sortiment_zbo";
    using TXMLNode::TXMLNode;
    qint32 ROK() const { return qint32(childInteger("ROK")); }
    qint32 MESIC() const { return qint32(childInteger("MESIC")); }
    // Here KOD_ZBO is a child element, while TXMLCeny reads KOD_ZBO from an attribute. The same
    // name is therefore not read the same way across documents.
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    qint32 POC_KS() const { return qint32(childInteger("POC_KS")); }
    QString POCET_AJ() const { return childText("POCET_AJ"); } // decimal
    QString CENA_DPH() const { return childText("CENA_DPH"); } // decimal
    void Set_ROK(qint32 value) { setChildInteger("ROK", value); }
    void Set_MESIC(qint32 value) { setChildInteger("MESIC", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_POC_KS(qint32 value) { setChildInteger("POC_KS", value); }
    void Set_POCET_AJ(const QString& value) { setChildText("POCET_AJ", value); }
    void Set_CENA_DPH(const QString& value) { setChildText("CENA_DPH", value); }
};

class TXMLSortimenty_zbo : public TXMLItemList<TXMLSortiment_zbo> {
public:
    using TXMLItemList::TXMLItemList;
};

class TXMLSortiment_vyr : public TXMLNode {
public:
    static constexpr const char* ElementName = "Sortiment_vyr";
    using TXMLNode::TXMLNode;
    qint32 ROK() const { return qint32(childInteger("ROK")); }
    qint32 MESIC() const { return qint32(childInteger("MESIC")); }
    // KOD_VYR is read as an integer, unlike KOD_CEN in the Sortiment_cen row.
    qint32 KOD_VYR() const { return qint32(childInteger("KOD_VYR")); }
    QString SUMA_DPH() const { return childText("SUMA_DPH"); } // decimal
    void Set_ROK(qint32 value) { setChildInteger("ROK", value); }
    void Set_MESIC(qint32 value) { setChildInteger("MESIC", value); }
    void Set_KOD_VYR(qint32 value) { setChildInteger("KOD_VYR", value); }
    void Set_SUMA_DPH(const QString& value) { setChildText("SUMA_DPH", value); }
};

class TXMLSortimenty_vyr : public TXMLItemList<TXMLSortiment_vyr> {
public:
    using TXMLItemList::TXMLItemList;
};

class TXMLSortiment_cen : public TXMLNode {
public:
    static constexpr const char* ElementName = "Sortiment_cen";
    using TXMLNode::TXMLNode;
    qint32 ROK() const { return qint32(childInteger("ROK")); }
    qint32 MESIC() const { return qint32(childInteger("MESIC")); }
    // KOD_CEN is kept as text, unlike KOD_ZBO and KOD_VYR in the sibling rows, which are read as
    // integers.
    QString KOD_CEN() const { return childText("KOD_CEN"); }
    QString SUMA_DPH() const { return childText("SUMA_DPH"); } // decimal
    void Set_ROK(qint32 value) { setChildInteger("ROK", value); }
    void Set_MESIC(qint32 value) { setChildInteger("MESIC", value); }
    void Set_KOD_CEN(const QString& value) { setChildText("KOD_CEN", value); }
    void Set_SUMA_DPH(const QString& value) { setChildText("SUMA_DPH", value); }
};

class TXMLSortimenty_cen : public TXMLItemList<TXMLSortiment_cen> {
public:
    using TXMLItemList::TXMLItemList;
};

// Monthly sales statistics of the account.
class TXMLStatistikyTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // KOD_ICZ and DATUM are attributes on the Statistiky root. The five lists are wrapping
    // sections beneath it.
    qint32 KOD_ICZ() const { return qint32(attributeInteger("KOD_ICZ")); }
    QString DATUM() const { return attributeText("DATUM"); } // date
    // Each section getter names the wrapping element, for example Obraty holding Obrat rows or
    // Sortimenty_zbo holding Sortiment_zbo rows. The section name and the row's ElementName are
    // two different strings, and both must match the document.
    TXMLObraty Obraty() const { return section<TXMLObraty>("Obraty"); }
    TXMLSortimenty Sortimenty() const { return section<TXMLSortimenty>("Sortimenty"); }
    TXMLSortimenty_zbo Sortimenty_zbo() const {
        return section<TXMLSortimenty_zbo>("Sortimenty_zbo");
    }
    TXMLSortimenty_vyr Sortimenty_vyr() const {
        return section<TXMLSortimenty_vyr>("Sortimenty_vyr");
    }
    TXMLSortimenty_cen Sortimenty_cen() const {
        return section<TXMLSortimenty_cen>("Sortimenty_cen");
    }
    // Only the two root attributes have setters here. The sections are reached only through their
    // getters.
    void Set_KOD_ICZ(qint32 value) { setAttributeInteger("KOD_ICZ", value); }
    void Set_DATUM(const QString& value) { setAttributeText("DATUM", value); }
};

// An invoice to insert or update; DATUM_ZAPL is empty while unpaid.
class TXMLIFaktura : public TXMLNode {
public:
    static constexpr const char* ElementName = "IFaktura";
    using TXMLNode::TXMLNode;
    // ID_FAKTURA is an attribute, the same one DFaktura carries; all other fields of the invoice
    // are child elements.
    qint32 ID_FAKTURA() const { return qint32(attributeInteger("ID_FAKTURA")); }
    QString DOKLAD() const { return childText("DOKLAD"); }
    QString DATUM_F() const { return childText("DATUM_F"); }       // date
    QString DATUM_SPL() const { return childText("DATUM_SPL"); }   // date
    // This is returned as whatever text is found. An empty result here is the unpaid state, not a
    // value to convert.
    QString DATUM_ZAPL() const { return childText("DATUM_ZAPL"); } // date
    QString SUMA_DPH() const { return childText("SUMA_DPH"); }     // decimal
    QString SUMA_UHR() const { return childText("SUMA_UHR"); }     // decimal
    // DOBROPIS is bounded to the qint16 range before the cast, in the same way as OP in UserInfo.
    qint16 DOBROPIS() const { return qint16(childInteger("DOBROPIS", INT16_MIN, INT16_MAX)); }
    void Set_ID_FAKTURA(qint32 value) { setAttributeInteger("ID_FAKTURA", value); }
    void Set_DOKLAD(const QString& value) { setChildText("DOKLAD", value); }
    void Set_DATUM_F(const QString& value) { setChildText("DATUM_F", value); }
    void Set_DATUM_SPL(const QString& value) { setChildText("DATUM_SPL", value); }
    void Set_DATUM_ZAPL(const QString& value) { setChildText("DATUM_ZAPL", value); }
    void Set_SUMA_DPH(const QString& value) { setChildText("SUMA_DPH", value); }
    void Set_SUMA_UHR(const QString& value) { setChildText("SUMA_UHR", value); }
    void Set_DOBROPIS(qint16 value) { setChildInteger("DOBROPIS", value); }
};

// Carries only the ID_FAKTURA attribute, the same one IFaktura uses, so an item of each kind can
// name the same invoice number.
class TXMLDFaktura : public TXMLNode {
public:
    static constexpr const char* ElementName = "DFaktura";
    using TXMLNode::TXMLNode;
    qint32 ID_FAKTURA() const { return qint32(attributeInteger("ID_FAKTURA")); }
    void Set_ID_FAKTURA(qint32 value) { setAttributeInteger("ID_FAKTURA", value); }
};

using TXMLIFakturaList = TXMLItemList<TXMLIFaktura>;
using TXMLDFakturaList = TXMLItemList<TXMLDFaktura>;

class TXMLFakturyTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    QString DATUM() const { return attributeText("DATUM"); } // date
    // itemList takes no section name here, so IFaktura and DFaktura items are direct children of
    // the Faktury root, told apart by their item type. DATUM is an attribute on that same root.
    TXMLIFakturaList IFaktura() const { return itemList<TXMLIFakturaList>(); }
    TXMLDFakturaList DFaktura() const { return itemList<TXMLDFakturaList>(); }
    void Set_DATUM(const QString& value) { setAttributeText("DATUM", value); }
};

// A discount action.
class TXMLRABAT : public TXMLNode {
public:
    // A row of the RABAT section; the section and its items share the one name RABAT.
    static constexpr const char* ElementName = "RABAT";
    using TXMLNode::TXMLNode;
    // Here ID is a child element, unlike the attribute IDs of UserInfo and IFaktura. Each getter
    // must read its field where the sender places it.
    qint32 ID() const { return qint32(childInteger("ID")); }
    QString POPIS() const { return childText("POPIS"); }
    QString DATUM_OD() const { return childText("DATUM_OD"); } // date
    QString DATUM_DO() const { return childText("DATUM_DO"); } // date
    qint32 ZA_POCET() const { return qint32(childInteger("ZA_POCET")); }
    void Set_ID(qint32 value) { setChildInteger("ID", value); }
    void Set_POPIS(const QString& value) { setChildText("POPIS", value); }
    void Set_DATUM_OD(const QString& value) { setChildText("DATUM_OD", value); }
    void Set_DATUM_DO(const QString& value) { setChildText("DATUM_DO", value); }
    void Set_ZA_POCET(qint32 value) { setChildInteger("ZA_POCET", value); }
};

// The list type for the RABAT section, kept as its own type so the Rabats view can name it.
class TXMLTRABAT : public TXMLItemList<TXMLRABAT> {
public:
    using TXMLItemList::TXMLItemList;
};

class TXMLR_CO : public TXMLNode {
public:
    static constexpr const char* ElementName = "R_CO";
    using TXMLNode::TXMLNode;
    // R_CO rows carry their own ID and an ID_RAB, both read as integer children.
    qint32 ID() const { return qint32(childInteger("ID")); }
    qint32 ID_RAB() const { return qint32(childInteger("ID_RAB")); }
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    qint32 POCET() const { return qint32(childInteger("POCET")); }
    QString INFO() const { return childText("INFO"); }
    void Set_ID(qint32 value) { setChildInteger("ID", value); }
    void Set_ID_RAB(qint32 value) { setChildInteger("ID_RAB", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_POCET(qint32 value) { setChildInteger("POCET", value); }
    void Set_INFO(const QString& value) { setChildText("INFO", value); }
};

class TXMLTR_CO : public TXMLItemList<TXMLR_CO> {
public:
    using TXMLItemList::TXMLItemList;
};

class TXMLR_ZA : public TXMLNode {
public:
    static constexpr const char* ElementName = "R_ZA";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(childInteger("ID")); }
    qint32 ID_RAB() const { return qint32(childInteger("ID_RAB")); }
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    // KOEF stays decimal text, while the other three R_ZA fields are integers.
    QString KOEF() const { return childText("KOEF"); } // decimal
    void Set_ID(qint32 value) { setChildInteger("ID", value); }
    void Set_ID_RAB(qint32 value) { setChildInteger("ID_RAB", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_KOEF(const QString& value) { setChildText("KOEF", value); }
};

class TXMLTR_ZA : public TXMLItemList<TXMLR_ZA> {
public:
    using TXMLItemList::TXMLItemList;
};

// The discount actions: each section holds repeated items of its own name.
class TXMLRabatsTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // Each getter wraps the section of that name, which holds items of the same name. The view
    // declares no setters of its own.
    TXMLTRABAT RABAT() const { return section<TXMLTRABAT>("RABAT"); }
    TXMLTR_CO R_CO() const { return section<TXMLTR_CO>("R_CO"); }
    TXMLTR_ZA R_ZA() const { return section<TXMLTR_ZA>("R_ZA"); }
};

// The newest program version; PROGRAM is the installation file in Base64.
class TXMLClientPrgTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // VERZE is returned as plain text, so comparing or ordering versions is left to the caller.
    QString VERZE() const { return attributeText("VERZE"); }
    // PROGRAM returns the Base64 text undecoded, so the whole installation file passes through one
    // QString.
    QString PROGRAM() const { return childText("PROGRAM"); }
    QString FILE_NAME() const { return childText("FILE_NAME"); }
    void Set_VERZE(const QString& value) { setAttributeText("VERZE", value); }
    void Set_PROGRAM(const QString& value) { setChildText("PROGRAM", value); }
    void Set_FILE_NAME(const QString& value) { setChildText("FILE_NAME", value); }
};

// Rabaty and FakturaInfo are only declared sections of Aktualizace, read nowhere. Their
// own namespace keeps their item names (Polozka above all) apart from the order documents'.
namespace aktualizace {

// ID is an attribute and the other fields are children. The RABAT field here is an integer field
// of an item, not the RABAT section of Rabats.
class TXMLPolozka : public TXMLNode {
public:
    static constexpr const char* ElementName = "Polozka";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    qint32 POCET() const { return qint32(childInteger("POCET")); }
    qint32 KOD_ZBO_RAB() const { return qint32(childInteger("KOD_ZBO_RAB")); }
    qint32 RABAT() const { return qint32(childInteger("RABAT")); }
    QString ZBO_RAB_NAZEV() const { return childText("ZBO_RAB_NAZEV"); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_POCET(qint32 value) { setChildInteger("POCET", value); }
    void Set_KOD_ZBO_RAB(qint32 value) { setChildInteger("KOD_ZBO_RAB", value); }
    void Set_RABAT(qint32 value) { setChildInteger("RABAT", value); }
    void Set_ZBO_RAB_NAZEV(const QString& value) { setChildText("ZBO_RAB_NAZEV", value); }
};

// The Rabaty section as a plain list of Polozka items, with nothing added.
class TXMLRabatyTyp : public TXMLItemList<TXMLPolozka> {
public:
    using TXMLItemList::TXMLItemList;
};

// Despite its Typ suffix, this is an item: it is named POLOZKY by ElementName and gathered under a
// FAKTURA by TXMLPolozkyTypList.
class TXMLPolozkyTyp : public TXMLNode {
public:
    static constexpr const char* ElementName = "POLOZKY";
    using TXMLNode::TXMLNode;
    // ID_VYDEJ is the one attribute of the item; the rest, including CENA as decimal text, are
    // child elements.
    qint32 ID_VYDEJ() const { return qint32(attributeInteger("ID_VYDEJ")); }
    qint32 POCET() const { return qint32(childInteger("POCET")); }
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    QString CENA() const { return childText("CENA"); } // decimal
    qint32 SAZBA_DPH() const { return qint32(childInteger("SAZBA_DPH")); }
    qint32 EL_N() const { return qint32(childInteger("EL_N")); }
    void Set_ID_VYDEJ(qint32 value) { setAttributeInteger("ID_VYDEJ", value); }
    void Set_POCET(qint32 value) { setChildInteger("POCET", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_CENA(const QString& value) { setChildText("CENA", value); }
    void Set_SAZBA_DPH(qint32 value) { setChildInteger("SAZBA_DPH", value); }
    void Set_EL_N(qint32 value) { setChildInteger("EL_N", value); }
};

using TXMLPolozkyTypList = TXMLItemList<TXMLPolozkyTyp>;

class TXMLFAKTURA : public TXMLNode {
public:
    static constexpr const char* ElementName = "FAKTURA";
    using TXMLNode::TXMLNode;
    QString DOKLAD() const { return childText("DOKLAD"); }
    QString CENA() const { return childText("CENA"); }   // decimal
    QString ZAKL1() const { return childText("ZAKL1"); } // decimal
    QString DPH1() const { return childText("DPH1"); }   // decimal
    QString DPH2() const { return childText("DPH2"); }   // decimal
    QString ZAKL0() const { return childText("ZAKL0"); } // decimal
    // These three are returned as text too, though they carry no date marker here.
    QString DATUMSPL() const { return childText("DATUMSPL"); }
    QString DATUM() const { return childText("DATUM"); }
    QString DATUM_UHR() const { return childText("DATUM_UHR"); }
    QString UHRAZENO() const { return childText("UHRAZENO"); } // decimal
    QString ZAKL2() const { return childText("ZAKL2"); }       // decimal
    QString CENA_DPH() const { return childText("CENA_DPH"); } // decimal
    // POLOZKY takes no section name, so the POLOZKY items are direct children of the FAKTURA
    // element.
    TXMLPolozkyTypList POLOZKY() const { return itemList<TXMLPolozkyTypList>(); }
    void Set_DOKLAD(const QString& value) { setChildText("DOKLAD", value); }
    void Set_CENA(const QString& value) { setChildText("CENA", value); }
    void Set_ZAKL1(const QString& value) { setChildText("ZAKL1", value); }
    void Set_DPH1(const QString& value) { setChildText("DPH1", value); }
    void Set_DPH2(const QString& value) { setChildText("DPH2", value); }
    void Set_ZAKL0(const QString& value) { setChildText("ZAKL0", value); }
    void Set_DATUMSPL(const QString& value) { setChildText("DATUMSPL", value); }
    void Set_DATUM(const QString& value) { setChildText("DATUM", value); }
    void Set_DATUM_UHR(const QString& value) { setChildText("DATUM_UHR", value); }
    void Set_UHRAZENO(const QString& value) { setChildText("UHRAZENO", value); }
    void Set_ZAKL2(const QString& value) { setChildText("ZAKL2", value); }
    void Set_CENA_DPH(const QString& value) { setChildText("CENA_DPH", value); }
};

// The list element itself also carries ID_OBJ and STAV attributes. One view therefore serves both
// the list node and its FAKTURA items.
class TXMLFakturaInfoTyp : public TXMLItemList<TXMLFAKTURA> {
public:
    using TXMLItemList::TXMLItemList;
    qint32 ID_OBJ() const { return qint32(attributeInteger("ID_OBJ")); }
    qint32 STAV() const { return qint32(attributeInteger("STAV")); }
    void Set_ID_OBJ(qint32 value) { setAttributeInteger("ID_OBJ", value); }
    void Set_STAV(qint32 value) { setAttributeInteger("STAV", value); }
};

} // namespace aktualizace

// Views of received documents by their root (a root of another name fails), and new
// documents holding only that empty root.
TXMLUserInfoTyp BindUserInfo(const XmlDocumentPtr& document);
TXMLStatistikyTyp BindStatistiky(const XmlDocumentPtr& document);
TXMLFakturyTyp BindFaktury(const XmlDocumentPtr& document);
TXMLRabatsTyp BindRabats(const XmlDocumentPtr& document);
TXMLClientPrgTyp BindClientPrg(const XmlDocumentPtr& document);
// The New functions pass the same root names as the Bind functions above, so a document built with
// New binds again with its own Bind.
TXMLUserInfoTyp NewUserInfo();
TXMLStatistikyTyp NewStatistiky();
TXMLFakturyTyp NewFaktury();
TXMLRabatsTyp NewRabats();
TXMLClientPrgTyp NewClientPrg();

} // namespace protocol
