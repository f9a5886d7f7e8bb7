/*
 * Typed views over the catalog update XML. Each class wraps a TXMLNode and maps its getters and
 * setters to fixed tag names: the key of an item is an attribute, and its other fields are child
 * elements. The root TXMLAktualizace reaches its sections through section<T>(tag). A section
 * holding I- and D-items hands them out through itemList, while the item classes carry their own
 * tag in ElementName. Setters write the same tags that the getters read, so a document built
 * through NewAktualizace reads back through the same classes.
 */
#pragma once

// The catalog update document: code lists, manufacturers, goods cards, substitutes,
// category placements and the free-stock snapshot. Each section holds I-items (insert
// or update by key) and D-items (delete by key). Decimal fields read as the text
// found; callers convert them with ToDecimal.

#include "protocol/Cenik.h"
#include "protocol/Obchod.h"
#include "protocol/XmlBinding.h"

namespace protocol {

// I-item of Cis_cenik. Its key KOD_CEN is an attribute read as text, so it is matched exactly as
// written; POPIS is a child element.
class TXMLICis_cenik : public TXMLNode {
public:
    static constexpr const char* ElementName = "ICis_cenik";
    using TXMLNode::TXMLNode;
    QString KOD_CEN() const { return attributeText("KOD_CEN"); }
    QString POPIS() const { return childText("POPIS"); }
    void Set_KOD_CEN(const QString& value) { setAttributeText("KOD_CEN", value); }
    void Set_POPIS(const QString& value) { setChildText("POPIS", value); }
};

// D-item of Cis_cenik: only the key, the same KOD_CEN attribute as in the I-item it removes.
class TXMLDCis_cenik : public TXMLNode {
public:
    static constexpr const char* ElementName = "DCis_cenik";
    using TXMLNode::TXMLNode;
    QString KOD_CEN() const { return attributeText("KOD_CEN"); }
    void Set_KOD_CEN(const QString& value) { setAttributeText("KOD_CEN", value); }
};

using TXMLICis_cenikList = TXMLItemList<TXMLICis_cenik>;
using TXMLDCis_cenikList = TXMLItemList<TXMLDCis_cenik>;

// A section class has no ElementName: the root's section("Cis_cenik") names it, and it only hands
// out its two item lists.
class TXMLCis_cenik : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLICis_cenikList ICis_cenik() const { return itemList<TXMLICis_cenikList>(); }
    TXMLDCis_cenikList DCis_cenik() const { return itemList<TXMLDCis_cenikList>(); }
};

// I-item of Cis_dz. KOD_DZ is an integer attribute key. SKUPINA and PORADI are integer child
// elements, read with no range given and narrowed to qint32 by the cast.
class TXMLICis_dz : public TXMLNode {
public:
    static constexpr const char* ElementName = "ICis_dz";
    using TXMLNode::TXMLNode;
    qint32 KOD_DZ() const { return qint32(attributeInteger("KOD_DZ")); }
    QString POPIS() const { return childText("POPIS"); }
    qint32 SKUPINA() const { return qint32(childInteger("SKUPINA")); }
    qint32 PORADI() const { return qint32(childInteger("PORADI")); }
    void Set_KOD_DZ(qint32 value) { setAttributeInteger("KOD_DZ", value); }
    void Set_POPIS(const QString& value) { setChildText("POPIS", value); }
    void Set_SKUPINA(qint32 value) { setChildInteger("SKUPINA", value); }
    void Set_PORADI(qint32 value) { setChildInteger("PORADI", value); }
};

// D-item of Cis_dz, carrying only the integer KOD_DZ key.
class TXMLDCis_dz : public TXMLNode {
public:
    static constexpr const char* ElementName = "DCis_dz";
    using TXMLNode::TXMLNode;
    qint32 KOD_DZ() const { return qint32(attributeInteger("KOD_DZ")); }
    void Set_KOD_DZ(qint32 value) { setAttributeInteger("KOD_DZ", value); }
};

using TXMLICis_dzList = TXMLItemList<TXMLICis_dz>;
using TXMLDCis_dzList = TXMLItemList<TXMLDCis_dz>;

// The Cis_dz section with its I- and D-item lists.
class TXMLCis_dz : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLICis_dzList ICis_dz() const { return itemList<TXMLICis_dzList>(); }
    TXMLDCis_dzList DCis_dz() const { return itemList<TXMLDCis_dzList>(); }
};

// I-item of Cis_druh. It has the integer attribute key KOD_DRU and four integer child elements,
// DZ1 to DZ4, each read and written on its own.
class TXMLICis_druh : public TXMLNode {
public:
    static constexpr const char* ElementName = "ICis_druh";
    using TXMLNode::TXMLNode;
    qint32 KOD_DRU() const { return qint32(attributeInteger("KOD_DRU")); }
    qint32 DZ1() const { return qint32(childInteger("DZ1")); }
    qint32 DZ2() const { return qint32(childInteger("DZ2")); }
    qint32 DZ3() const { return qint32(childInteger("DZ3")); }
    qint32 DZ4() const { return qint32(childInteger("DZ4")); }
    void Set_KOD_DRU(qint32 value) { setAttributeInteger("KOD_DRU", value); }
    void Set_DZ1(qint32 value) { setChildInteger("DZ1", value); }
    void Set_DZ2(qint32 value) { setChildInteger("DZ2", value); }
    void Set_DZ3(qint32 value) { setChildInteger("DZ3", value); }
    void Set_DZ4(qint32 value) { setChildInteger("DZ4", value); }
};

// D-item of Cis_druh: only the KOD_DRU key.
class TXMLDCis_druh : public TXMLNode {
public:
    static constexpr const char* ElementName = "DCis_druh";
    using TXMLNode::TXMLNode;
    qint32 KOD_DRU() const { return qint32(attributeInteger("KOD_DRU")); }
    void Set_KOD_DRU(qint32 value) { setAttributeInteger("KOD_DRU", value); }
};

using TXMLICis_druhList = TXMLItemList<TXMLICis_druh>;
using TXMLDCis_druhList = TXMLItemList<TXMLDCis_druh>;

// The Cis_druh section with its I- and D-item lists.
class TXMLCis_druh : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLICis_druhList ICis_druh() const { return itemList<TXMLICis_druhList>(); }
    TXMLDCis_druhList DCis_druh() const { return itemList<TXMLDCis_druhList>(); }
};

// I-item of Cis_objtyp. Its key KOD_OBJTYP is text, like KOD_CEN, and TYP_OBJ is a text child
// element.
class TXMLICis_objtyp : public TXMLNode {
public:
    static constexpr const char* ElementName = "ICis_objtyp";
    using TXMLNode::TXMLNode;
    QString KOD_OBJTYP() const { return attributeText("KOD_OBJTYP"); }
    QString TYP_OBJ() const { return childText("TYP_OBJ"); }
    void Set_KOD_OBJTYP(const QString& value) { setAttributeText("KOD_OBJTYP", value); }
    void Set_TYP_OBJ(const QString& value) { setChildText("TYP_OBJ", value); }
};

// D-item of Cis_objtyp: only the text KOD_OBJTYP key.
class TXMLDCis_objtyp : public TXMLNode {
public:
    static constexpr const char* ElementName = "DCis_objtyp";
    using TXMLNode::TXMLNode;
    QString KOD_OBJTYP() const { return attributeText("KOD_OBJTYP"); }
    void Set_KOD_OBJTYP(const QString& value) { setAttributeText("KOD_OBJTYP", value); }
};

using TXMLICis_objtypList = TXMLItemList<TXMLICis_objtyp>;
using TXMLDCis_objtypList = TXMLItemList<TXMLDCis_objtyp>;

// The Cis_objtyp section with its I- and D-item lists.
class TXMLCis_objtyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLICis_objtypList ICis_objtyp() const { return itemList<TXMLICis_objtypList>(); }
    TXMLDCis_objtypList DCis_objtyp() const { return itemList<TXMLDCis_objtypList>(); }
};

// I-item of E_KATEGORIE. The integer ID is the attribute key; POPIS is text and PORADI an integer
// child element.
class TXMLIE_KATEGORIE : public TXMLNode {
public:
    static constexpr const char* ElementName = "IE_KATEGORIE";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    QString POPIS() const { return childText("POPIS"); }
    qint32 PORADI() const { return qint32(childInteger("PORADI")); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
    void Set_POPIS(const QString& value) { setChildText("POPIS", value); }
    void Set_PORADI(qint32 value) { setChildInteger("PORADI", value); }
};

// D-item of E_KATEGORIE: only the integer ID.
class TXMLDE_KATEGORIE : public TXMLNode {
public:
    static constexpr const char* ElementName = "DE_KATEGORIE";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
};

using TXMLIE_KATEGORIEList = TXMLItemList<TXMLIE_KATEGORIE>;
using TXMLDE_KATEGORIEList = TXMLItemList<TXMLDE_KATEGORIE>;

// The E_KATEGORIE section with its I- and D-item lists.
class TXMLE_KATEGORIE : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLIE_KATEGORIEList IE_KATEGORIE() const { return itemList<TXMLIE_KATEGORIEList>(); }
    TXMLDE_KATEGORIEList DE_KATEGORIE() const { return itemList<TXMLDE_KATEGORIEList>(); }
};

// I-item of E_KAT_STROM. The integer ID is the attribute key; ID_PARENT and ID_KATEGORIE are
// integer child elements.
class TXMLIE_KAT_STROM : public TXMLNode {
public:
    static constexpr const char* ElementName = "IE_KAT_STROM";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    qint32 ID_PARENT() const { return qint32(childInteger("ID_PARENT")); }
    qint32 ID_KATEGORIE() const { return qint32(childInteger("ID_KATEGORIE")); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
    void Set_ID_PARENT(qint32 value) { setChildInteger("ID_PARENT", value); }
    void Set_ID_KATEGORIE(qint32 value) { setChildInteger("ID_KATEGORIE", value); }
};

// D-item of E_KAT_STROM: only the integer ID.
class TXMLDE_KAT_STROM : public TXMLNode {
public:
    static constexpr const char* ElementName = "DE_KAT_STROM";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
};

using TXMLIE_KAT_STROMList = TXMLItemList<TXMLIE_KAT_STROM>;
using TXMLDE_KAT_STROMList = TXMLItemList<TXMLDE_KAT_STROM>;

// The E_KAT_STROM section with its I- and D-item lists.
class TXMLE_KAT_STROM : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLIE_KAT_STROMList IE_KAT_STROM() const { return itemList<TXMLIE_KAT_STROMList>(); }
    TXMLDE_KAT_STROMList DE_KAT_STROM() const { return itemList<TXMLDE_KAT_STROMList>(); }
};

// The code lists.
class TXMLCiselnikyTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // Each getter binds the child section of that tag; the six tags match the section classes
    // above.
    TXMLCis_cenik Cis_cenik() const { return section<TXMLCis_cenik>("Cis_cenik"); }
    TXMLCis_dz Cis_dz() const { return section<TXMLCis_dz>("Cis_dz"); }
    TXMLCis_druh Cis_druh() const { return section<TXMLCis_druh>("Cis_druh"); }
    TXMLCis_objtyp Cis_objtyp() const { return section<TXMLCis_objtyp>("Cis_objtyp"); }
    TXMLE_KATEGORIE E_KATEGORIE() const { return section<TXMLE_KATEGORIE>("E_KATEGORIE"); }
    TXMLE_KAT_STROM E_KAT_STROM() const { return section<TXMLE_KAT_STROM>("E_KAT_STROM"); }
};

// I-item of Vyrobce. The integer KOD_VYR is the attribute key and NAZEV a text child element.
class TXMLIVyrobce : public TXMLNode {
public:
    static constexpr const char* ElementName = "IVyrobce";
    using TXMLNode::TXMLNode;
    qint32 KOD_VYR() const { return qint32(attributeInteger("KOD_VYR")); }
    QString NAZEV() const { return childText("NAZEV"); }
    // AKTIVA passes the range 0 to UINT16_MAX to childInteger before the quint16 cast, unlike the
    // qint32 fields, which pass no range.
    quint16 AKTIVA() const { return quint16(childInteger("AKTIVA", 0, UINT16_MAX)); }
    void Set_KOD_VYR(qint32 value) { setAttributeInteger("KOD_VYR", value); }
    void Set_NAZEV(const QString& value) { setChildText("NAZEV", value); }
    // The setter takes a quint16, so it can only write values inside the range the getter accepts.
    void Set_AKTIVA(quint16 value) { setChildInteger("AKTIVA", value); }
};

// D-item of Vyrobce: only the KOD_VYR key.
class TXMLDVyrobce : public TXMLNode {
public:
    static constexpr const char* ElementName = "DVyrobce";
    using TXMLNode::TXMLNode;
    qint32 KOD_VYR() const { return qint32(attributeInteger("KOD_VYR")); }
    void Set_KOD_VYR(qint32 value) { setAttributeInteger("KOD_VYR", value); }
};

using TXMLIVyrobceList = TXMLItemList<TXMLIVyrobce>;
using TXMLDVyrobceList = TXMLItemList<TXMLDVyrobce>;

// The manufacturers.
class TXMLVyrobciTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // The manufacturers' I- and D-item lists, reached from the root through section("Vyrobci").
    TXMLIVyrobceList IVyrobce() const { return itemList<TXMLIVyrobceList>(); }
    TXMLDVyrobceList DVyrobce() const { return itemList<TXMLDVyrobceList>(); }
};

// A goods card; FOTO holds the picture in Base64 when IS_FOTO is 1.
class TXMLIKarta : public TXMLNode {
public:
    static constexpr const char* ElementName = "IKarta";
    using TXMLNode::TXMLNode;
    // The only attribute of the card; every other field is a child element.
    qint32 KOD_ZBO() const { return qint32(attributeInteger("KOD_ZBO")); }
    QString NAZEV() const { return childText("NAZEV"); }
    qint32 VOLNO() const { return qint32(childInteger("VOLNO")); }
    QString CENA() const { return childText("CENA"); } // decimal
    // AKTIV, VOLNE and IS_FOTO are read with the range 0 to UINT16_MAX before the quint16 cast, as
    // AKTIVA is.
    quint16 AKTIV() const { return quint16(childInteger("AKTIV", 0, UINT16_MAX)); }
    qint32 KOD_VYR() const { return qint32(childInteger("KOD_VYR")); }
    // KOD_CEN, KOD_CSK, KOD_OBJTYP and KOD_PRI are text here, while KOD_VYR and KOD_DRU are
    // integers, matching the types of the keys of those code lists above.
    QString KOD_CEN() const { return childText("KOD_CEN"); }
    qint32 KOD_DRU() const { return qint32(childInteger("KOD_DRU")); }
    QString KOD_CSK() const { return childText("KOD_CSK"); }
    qint32 DPH() const { return qint32(childInteger("DPH")); }
    quint16 VOLNE() const { return quint16(childInteger("VOLNE", 0, UINT16_MAX)); }
    qint32 BALENI1() const { return qint32(childInteger("BALENI1")); }
    QString KOD_OBJTYP() const { return childText("KOD_OBJTYP"); }
    QString KOD_PRI() const { return childText("KOD_PRI"); }
    QString NAZEV_DOPL() const { return childText("NAZEV_DOPL"); }
    QString LOGICKEH() const { return childText("LOGICKEH"); }
    QString INFO() const { return childText("INFO"); }
    qint32 KOD_ZBO_POKR() const { return qint32(childInteger("KOD_ZBO_POKR")); }
    // Read as plain text; decoding the Base64 is left to the caller.
    QString FOTO() const { return childText("FOTO"); }
    quint16 IS_FOTO() const { return quint16(childInteger("IS_FOTO", 0, UINT16_MAX)); }
    // Setters write the same tags the getters read. Set_CENA and Set_FOTO write their text as
    // given, so the caller formats the decimal and encodes the picture.
    void Set_KOD_ZBO(qint32 value) { setAttributeInteger("KOD_ZBO", value); }
    void Set_NAZEV(const QString& value) { setChildText("NAZEV", value); }
    void Set_VOLNO(qint32 value) { setChildInteger("VOLNO", value); }
    void Set_CENA(const QString& value) { setChildText("CENA", value); }
    void Set_AKTIV(quint16 value) { setChildInteger("AKTIV", value); }
    void Set_KOD_VYR(qint32 value) { setChildInteger("KOD_VYR", value); }
    void Set_KOD_CEN(const QString& value) { setChildText("KOD_CEN", value); }
    void Set_KOD_DRU(qint32 value) { setChildInteger("KOD_DRU", value); }
    void Set_KOD_CSK(const QString& value) { setChildText("KOD_CSK", value); }
    void Set_DPH(qint32 value) { setChildInteger("DPH", value); }
    void Set_VOLNE(quint16 value) { setChildInteger("VOLNE", value); }
    void Set_BALENI1(qint32 value) { setChildInteger("BALENI1", value); }
    void Set_KOD_OBJTYP(const QString& value) { setChildText("KOD_OBJTYP", value); }
    void Set_KOD_PRI(const QString& value) { setChildText("KOD_PRI", value); }
    void Set_NAZEV_DOPL(const QString& value) { setChildText("NAZEV_DOPL", value); }
    void Set_LOGICKEH(const QString& value) { setChildText("LOGICKEH", value); }
    void Set_INFO(const QString& value) { setChildText("INFO", value); }
    void Set_KOD_ZBO_POKR(qint32 value) { setChildInteger("KOD_ZBO_POKR", value); }
    void Set_FOTO(const QString& value) { setChildText("FOTO", value); }
    void Set_IS_FOTO(quint16 value) { setChildInteger("IS_FOTO", value); }
};

// D-item of Karty: only the KOD_ZBO key.
class TXMLDKarta : public TXMLNode {
public:
    static constexpr const char* ElementName = "DKarta";
    using TXMLNode::TXMLNode;
    qint32 KOD_ZBO() const { return qint32(attributeInteger("KOD_ZBO")); }
    void Set_KOD_ZBO(qint32 value) { setAttributeInteger("KOD_ZBO", value); }
};

using TXMLIKartaList = TXMLItemList<TXMLIKarta>;
using TXMLDKartaList = TXMLItemList<TXMLDKarta>;

// The goods cards' I- and D-item lists, reached through the Zbozi section's Karty getter.
class TXMLKarty : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLIKartaList IKarta() const { return itemList<TXMLIKartaList>(); }
    TXMLDKartaList DKarta() const { return itemList<TXMLDKartaList>(); }
};

// I-item of Nahrady. The integer ID is the attribute key; KOD_ZBO and KOD_ZBO_NAHR are two integer
// child elements, and POZN_NAHR is text.
class TXMLINahrada : public TXMLNode {
public:
    static constexpr const char* ElementName = "INahrada";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    qint32 KOD_ZBO_NAHR() const { return qint32(childInteger("KOD_ZBO_NAHR")); }
    QString POZN_NAHR() const { return childText("POZN_NAHR"); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_KOD_ZBO_NAHR(qint32 value) { setChildInteger("KOD_ZBO_NAHR", value); }
    void Set_POZN_NAHR(const QString& value) { setChildText("POZN_NAHR", value); }
};

// D-item of Nahrady: only the integer ID.
class TXMLDNahrada : public TXMLNode {
public:
    static constexpr const char* ElementName = "DNahrada";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
};

using TXMLINahradaList = TXMLItemList<TXMLINahrada>;
using TXMLDNahradaList = TXMLItemList<TXMLDNahrada>;

// The Nahrady section with its I- and D-item lists.
class TXMLNahrady : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLINahradaList INahrada() const { return itemList<TXMLINahradaList>(); }
    TXMLDNahradaList DNahrada() const { return itemList<TXMLDNahradaList>(); }
};

// Goods placed in a node of the category tree. The key is text: "12" and "012"
// are different keys.
class TXMLIKategorie : public TXMLNode {
public:
    static constexpr const char* ElementName = "IKategorie";
    using TXMLNode::TXMLNode;
    // Read with attributeText rather than attributeInteger; this is what keeps "012" apart from
    // "12".
    QString ID() const { return attributeText("ID"); }
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    qint32 ID_KAT_STROM() const { return qint32(childInteger("ID_KAT_STROM")); }
    void Set_ID(const QString& value) { setAttributeText("ID", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_ID_KAT_STROM(qint32 value) { setChildInteger("ID_KAT_STROM", value); }
};

class TXMLDKategorie : public TXMLNode {
public:
    static constexpr const char* ElementName = "DKategorie";
    using TXMLNode::TXMLNode;
    // The same text key as the I-item, so a D-item removes only the placement whose ID is written
    // identically.
    QString ID() const { return attributeText("ID"); }
    void Set_ID(const QString& value) { setAttributeText("ID", value); }
};

using TXMLIKategorieList = TXMLItemList<TXMLIKategorie>;
using TXMLDKategorieList = TXMLItemList<TXMLDKategorie>;

// The Kategorie section with its I- and D-item lists.
class TXMLKategorie : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLIKategorieList IKategorie() const { return itemList<TXMLIKategorieList>(); }
    TXMLDKategorieList DKategorie() const { return itemList<TXMLDKategorieList>(); }
};

// One entry of the free-stock snapshot. KOD_ZBO is the attribute key and VOLNO the integer child
// element.
class TXMLStavZbozi : public TXMLNode {
public:
    static constexpr const char* ElementName = "StavZbozi";
    using TXMLNode::TXMLNode;
    qint32 KOD_ZBO() const { return qint32(attributeInteger("KOD_ZBO")); }
    qint32 VOLNO() const { return qint32(childInteger("VOLNO")); }
    void Set_KOD_ZBO(qint32 value) { setAttributeInteger("KOD_ZBO", value); }
    void Set_VOLNO(qint32 value) { setChildInteger("VOLNO", value); }
};

// The complete free-stock snapshot: goods missing from it have none.
class TXMLStavyTyp : public TXMLItemList<TXMLStavZbozi> {
public:
    using TXMLItemList::TXMLItemList;
};

// The goods.
class TXMLZboziTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLKarty Karty() const { return section<TXMLKarty>("Karty"); }
    TXMLNahrady Nahrady() const { return section<TXMLNahrady>("Nahrady"); }
    TXMLKategorie Kategorie() const { return section<TXMLKategorie>("Kategorie"); }
    // Stavy is bound directly as an item list rather than as a section holding I- and D-lists,
    // since the snapshot has no D-items.
    TXMLStavyTyp Stavy() const { return section<TXMLStavyTyp>("Stavy"); }
};

// Item of ExtStavy. KOD_ZBO_CENTRAL is the integer attribute key; VOLNO, CENA and NAZEV are child
// elements.
class TXMLEStavyKarta : public TXMLNode {
public:
    static constexpr const char* ElementName = "EStavyKarta";
    using TXMLNode::TXMLNode;
    qint32 KOD_ZBO_CENTRAL() const { return qint32(attributeInteger("KOD_ZBO_CENTRAL")); }
    qint32 VOLNO() const { return qint32(childInteger("VOLNO")); }
    QString CENA() const { return childText("CENA"); } // decimal
    QString NAZEV() const { return childText("NAZEV"); }
    void Set_KOD_ZBO_CENTRAL(qint32 value) { setAttributeInteger("KOD_ZBO_CENTRAL", value); }
    void Set_VOLNO(qint32 value) { setChildInteger("VOLNO", value); }
    void Set_CENA(const QString& value) { setChildText("CENA", value); }
    void Set_NAZEV(const QString& value) { setChildText("NAZEV", value); }
};

// An item list that carries an attribute of its own, DATUM_SQL, on the list element itself.
class TXMLExtStavyTyp : public TXMLItemList<TXMLEStavyKarta> {
public:
    using TXMLItemList::TXMLItemList;
    // Read and written as text; no date parsing happens here.
    QString DATUM_SQL() const { return attributeText("DATUM_SQL"); }
    void Set_DATUM_SQL(const QString& value) { setAttributeText("DATUM_SQL", value); }
};

// A single item, not a list: the list is TXMLAtributy. ID is the integer attribute key; POPIS, TYP
// and MJ are text child elements.
class TXMLAtributyList : public TXMLNode {
public:
    static constexpr const char* ElementName = "AtributyList";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    QString POPIS() const { return childText("POPIS"); }
    QString TYP() const { return childText("TYP"); }
    QString MJ() const { return childText("MJ"); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
    void Set_POPIS(const QString& value) { setChildText("POPIS", value); }
    void Set_TYP(const QString& value) { setChildText("TYP", value); }
    void Set_MJ(const QString& value) { setChildText("MJ", value); }
};

// Bound directly as an item list, with no I/D split.
class TXMLAtributy : public TXMLItemList<TXMLAtributyList> {
public:
    using TXMLItemList::TXMLItemList;
};

// A single item despite the name. ID is the integer attribute key; KOD_ZBO and ID_ATRIBUT are
// integer child elements, and HODNOTA is text.
class TXMLAtributyZboziList : public TXMLNode {
public:
    static constexpr const char* ElementName = "AtributyZboziList";
    using TXMLNode::TXMLNode;
    qint32 ID() const { return qint32(attributeInteger("ID")); }
    qint32 KOD_ZBO() const { return qint32(childInteger("KOD_ZBO")); }
    qint32 ID_ATRIBUT() const { return qint32(childInteger("ID_ATRIBUT")); }
    QString HODNOTA() const { return childText("HODNOTA"); }
    void Set_ID(qint32 value) { setAttributeInteger("ID", value); }
    void Set_KOD_ZBO(qint32 value) { setChildInteger("KOD_ZBO", value); }
    void Set_ID_ATRIBUT(qint32 value) { setChildInteger("ID_ATRIBUT", value); }
    void Set_HODNOTA(const QString& value) { setChildText("HODNOTA", value); }
};

// Bound directly as an item list, with no I/D split.
class TXMLZboziAtributy : public TXMLItemList<TXMLAtributyZboziList> {
public:
    using TXMLItemList::TXMLItemList;
};

// The AtributyZbozi section: both of its parts are plain item lists.
class TXMLAtributyZboziTyp : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLAtributy Atributy() const { return section<TXMLAtributy>("Atributy"); }
    TXMLZboziAtributy ZboziAtributy() const { return section<TXMLZboziAtributy>("ZboziAtributy"); }
};

// The catalog update. Datum is the server's date of the data, sent back with the next
// request. The catalog update reads Ciselniky, Vyrobci and Zbozi; the other sections
// are the documents of Obchod.h, which come as documents of their own.
class TXMLAktualizace : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // Read as attribute text, so it can be sent back exactly as it was received.
    QString Datum() const { return attributeText("Datum"); }
    // UserInfo and the sections from Statistiky onwards are types declared in Obchod.h and
    // Cenik.h; only the tag name is fixed here.
    TXMLUserInfoTyp UserInfo() const { return section<TXMLUserInfoTyp>("UserInfo"); }
    TXMLCiselnikyTyp Ciselniky() const { return section<TXMLCiselnikyTyp>("Ciselniky"); }
    TXMLVyrobciTyp Vyrobci() const { return section<TXMLVyrobciTyp>("Vyrobci"); }
    TXMLZboziTyp Zbozi() const { return section<TXMLZboziTyp>("Zbozi"); }
    TXMLStatistikyTyp Statistiky() const { return section<TXMLStatistikyTyp>("Statistiky"); }
    TXMLCenikTyp Cenik() const { return section<TXMLCenikTyp>("Cenik"); }
    TXMLFakturyTyp Faktury() const { return section<TXMLFakturyTyp>("Faktury"); }
    // Rabaty and FakturaInfo use the aktualizace namespace's types, which are apart from the
    // TXMLRabatsTyp that Rabats returns.
    aktualizace::TXMLRabatyTyp Rabaty() const {
        return section<aktualizace::TXMLRabatyTyp>("Rabaty");
    }
    TXMLExtStavyTyp ExtStavy() const { return section<TXMLExtStavyTyp>("ExtStavy"); }
    TXMLClientPrgTyp ClientPrg() const { return section<TXMLClientPrgTyp>("ClientPrg"); }
    TXMLRabatsTyp Rabats() const { return section<TXMLRabatsTyp>("Rabats"); }
    aktualizace::TXMLFakturaInfoTyp FakturaInfo() const {
        return section<aktualizace::TXMLFakturaInfoTyp>("FakturaInfo");
    }
    TXMLAtributyZboziTyp AtributyZbozi() const {
        return section<TXMLAtributyZboziTyp>("AtributyZbozi");
    }
    // Datum has the only setter on the root; sections are reached through the getters and filled
    // through their own setters.
    void Set_Datum(const QString& value) { setAttributeText("Datum", value); }
};

// The Aktualizace view of a received document; a root of another name fails.
TXMLAktualizace BindAktualizace(const XmlDocumentPtr& document);
// A new document with an empty Aktualizace root.
TXMLAktualizace NewAktualizace();

} // namespace protocol
