/*
 * Reads a received document through its typed view and checks every value the way a fuzzer needs.
 * WalkDocument picks the bind function and walker by the root element's exact name. Each walker
 * calls the getters of its view and recurses into item lists through each(). Integer getters run
 * inside integer(), which swallows ConversionError. Decimals and dates are converted, and every
 * text, decimal and date string first passes CheckFitted. A broken expectation goes to fault(),
 * which aborts so the input is kept as a crash; any exception other than ConversionError escapes
 * to the caller.
 */
#include "DocumentWalk.h"

#include "protocol/Aktualizace.h"
#include "protocol/Cenik.h"
#include "protocol/Message.h"
#include "protocol/Obchod.h"
#include "protocol/Objednavka.h"
#include "protocol/ProtocolError.h"
#include "protocol/RemoteSql.h"
#include "util/Windows1250.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzing {

using namespace protocol;

namespace {

// Prints the check that failed and the offending text as UTF-8, then aborts instead of throwing,
// so no catch block above can hide the fault.
[[noreturn]] void fault(const char* what, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().constData());
    std::abort();
}

// Integers either read or fail with a ConversionError.
template <class Getter> void integer(Getter&& getter) {
    try {
        // The result is stored in a volatile so the getter's call and its value count as used;
        // only the getter's conversion is under test here.
        volatile qint64 value = getter();
        (void)value;
    } catch (const ConversionError&) {
    }
}

void text(const QString& value) {
    // Text values are only checked for fitting into Windows-1250; no conversion can fail for them.
    CheckFitted(value);
}

void decimal(const QString& value) {
    // Fitting is checked before conversion, so a string that ToDecimal refuses is still checked
    // for the character set.
    CheckFitted(value);
    try {
        ToDecimal(value, QStringLiteral("decimal"));
    } catch (const ConversionError&) {
    }
}

void date(const QString& value) {
    CheckFitted(value);
    try {
        const QDateTime read = ToDateTime(value, QStringLiteral("date"));
        // ToDateTime may refuse a value only by throwing; returning an invalid QDateTime without
        // an exception is treated as a fault.
        if (!read.isValid())
            fault("ToDateTime gave an invalid date for", value);
    } catch (const ConversionError&) {
    }
}

// Only INT defers the getter into a lambda, so its conversion error is caught inside integer().
// TEXT, DECIMAL and DATE call the getter at the macro site, so an exception thrown by those
// getters themselves is not caught here.
#define INT(view, getter) integer([&] { return (view).getter(); })
#define TEXT(view, getter) text((view).getter())
#define DECIMAL(view, getter) decimal((view).getter())
#define DATE(view, getter) date((view).getter())

// Works for any view with Count() and operator[]; an empty list makes no calls.
template <class List, class Walk> void each(const List& list, Walk&& walk) {
    for (int i = 0; i < list.Count(); ++i)
        walk(list[i]);
}

void walkMessage(const TXMLMessage& m) {
    INT(m, ID);
    TEXT(m, TEXT);
    each(m.Param(), [](const TXMLParam& p) {
        TEXT(p, NAME);
        TEXT(p, VALUE);
    });
}

void walkUserInfo(const TXMLUserInfoTyp& u) {
    INT(u, ID);
    TEXT(u, NAZEV);
    TEXT(u, ULICE);
    TEXT(u, MESTO);
    TEXT(u, PSC);
    TEXT(u, TEL1);
    TEXT(u, EMAIL);
    INT(u, OP);
    INT(u, VIP_IN);
    INT(u, VIP_OUT);
    INT(u, VIP_CHANGE);
}

void walkCenik(const TXMLCenikTyp& c) {
    // The Cenik view is itself the item list, so each() indexes it directly rather than a named
    // child list.
    each(c, [](const TXMLCeny& p) {
        INT(p, KOD_ZBO);
        DECIMAL(p, CENA);
    });
}

void walkStatistiky(const TXMLStatistikyTyp& s) {
    // The section's own fields are read before its five item lists, each list walked in turn.
    INT(s, KOD_ICZ);
    DATE(s, DATUM);
    each(s.Obraty(), [](const TXMLObrat& o) {
        INT(o, ROK);
        INT(o, MESIC);
        DECIMAL(o, SUMA);
        DECIMAL(o, SUMA_DPH);
        DECIMAL(o, SUMA_DPH_EL);
        DECIMAL(o, SUMA_ZAKL);
        INT(o, POC_DODAVEK);
        INT(o, POC_FAKT);
    });
    each(s.Sortimenty(), [](const TXMLSortiment& o) {
        INT(o, ROK);
        INT(o, MESIC);
        INT(o, CELK_POL);
        INT(o, CELK_ZBO);
    });
    each(s.Sortimenty_zbo(), [](const TXMLSortiment_zbo& o) {
        INT(o, ROK);
        INT(o, MESIC);
        INT(o, KOD_ZBO);
        INT(o, POC_KS);
        DECIMAL(o, POCET_AJ);
        DECIMAL(o, CENA_DPH);
    });
    each(s.Sortimenty_vyr(), [](const TXMLSortiment_vyr& o) {
        INT(o, ROK);
        INT(o, MESIC);
        INT(o, KOD_VYR);
        DECIMAL(o, SUMA_DPH);
    });
    each(s.Sortimenty_cen(), [](const TXMLSortiment_cen& o) {
        INT(o, ROK);
        INT(o, MESIC);
        TEXT(o, KOD_CEN);
        DECIMAL(o, SUMA_DPH);
    });
}

void walkFaktury(const TXMLFakturyTyp& f) {
    DATE(f, DATUM);
    // Invoices to insert carry full fields, while invoices to delete carry only their ID_FAKTURA.
    each(f.IFaktura(), [](const TXMLIFaktura& i) {
        INT(i, ID_FAKTURA);
        TEXT(i, DOKLAD);
        DATE(i, DATUM_F);
        DATE(i, DATUM_SPL);
        DATE(i, DATUM_ZAPL);
        DECIMAL(i, SUMA_DPH);
        DECIMAL(i, SUMA_UHR);
        INT(i, DOBROPIS);
    });
    each(f.DFaktura(), [](const TXMLDFaktura& d) { INT(d, ID_FAKTURA); });
}

void walkRabats(const TXMLRabatsTyp& r) {
    each(r.RABAT(), [](const TXMLRABAT& a) {
        INT(a, ID);
        TEXT(a, POPIS);
        DATE(a, DATUM_OD);
        DATE(a, DATUM_DO);
        INT(a, ZA_POCET);
    });
    each(r.R_CO(), [](const TXMLR_CO& a) {
        INT(a, ID);
        INT(a, ID_RAB);
        INT(a, KOD_ZBO);
        INT(a, POCET);
        TEXT(a, INFO);
    });
    each(r.R_ZA(), [](const TXMLR_ZA& a) {
        INT(a, ID);
        INT(a, ID_RAB);
        INT(a, KOD_ZBO);
        DECIMAL(a, KOEF);
    });
}

void walkClientPrg(const TXMLClientPrgTyp& c) {
    TEXT(c, VERZE);
    TEXT(c, PROGRAM);
    TEXT(c, FILE_NAME);
}

void walkRabaty(const aktualizace::TXMLRabatyTyp& r) {
    // The rabaty section of an update is itself the list of items.
    each(r, [](const aktualizace::TXMLPolozka& p) {
        INT(p, ID);
        INT(p, KOD_ZBO);
        INT(p, POCET);
        INT(p, KOD_ZBO_RAB);
        INT(p, RABAT);
        TEXT(p, ZBO_RAB_NAZEV);
    });
}

void walkFakturaInfo(const aktualizace::TXMLFakturaInfoTyp& f) {
    INT(f, ID_OBJ);
    INT(f, STAV);
    // Each invoice is walked together with its nested POLOZKY list, so a fault in an item is
    // reached only after its invoice's own fields have been read.
    each(f, [](const aktualizace::TXMLFAKTURA& a) {
        TEXT(a, DOKLAD);
        DECIMAL(a, CENA);
        DECIMAL(a, ZAKL1);
        DECIMAL(a, DPH1);
        DECIMAL(a, DPH2);
        DECIMAL(a, ZAKL0);
        // DATUMSPL, DATUM and DATUM_UHR are read here as texts, not converted as dates.
        TEXT(a, DATUMSPL);
        TEXT(a, DATUM);
        TEXT(a, DATUM_UHR);
        DECIMAL(a, UHRAZENO);
        DECIMAL(a, ZAKL2);
        DECIMAL(a, CENA_DPH);
        each(a.POLOZKY(), [](const aktualizace::TXMLPolozkyTyp& p) {
            INT(p, ID_VYDEJ);
            INT(p, POCET);
            INT(p, KOD_ZBO);
            DECIMAL(p, CENA);
            INT(p, SAZBA_DPH);
            INT(p, EL_N);
        });
    });
}

void walkCiselniky(const TXMLCiselnikyTyp& c) {
    // Each code list has an insert list with full rows and a delete list with only the key; both
    // are walked.
    each(c.Cis_cenik().ICis_cenik(), [](const TXMLICis_cenik& i) {
        TEXT(i, KOD_CEN);
        TEXT(i, POPIS);
    });
    each(c.Cis_cenik().DCis_cenik(), [](const TXMLDCis_cenik& d) { TEXT(d, KOD_CEN); });
    each(c.Cis_dz().ICis_dz(), [](const TXMLICis_dz& i) {
        INT(i, KOD_DZ);
        TEXT(i, POPIS);
        INT(i, SKUPINA);
        INT(i, PORADI);
    });
    each(c.Cis_dz().DCis_dz(), [](const TXMLDCis_dz& d) { INT(d, KOD_DZ); });
    each(c.Cis_druh().ICis_druh(), [](const TXMLICis_druh& i) {
        INT(i, KOD_DRU);
        INT(i, DZ1);
        INT(i, DZ2);
        INT(i, DZ3);
        INT(i, DZ4);
    });
    each(c.Cis_druh().DCis_druh(), [](const TXMLDCis_druh& d) { INT(d, KOD_DRU); });
    each(c.Cis_objtyp().ICis_objtyp(), [](const TXMLICis_objtyp& i) {
        TEXT(i, KOD_OBJTYP);
        TEXT(i, TYP_OBJ);
    });
    each(c.Cis_objtyp().DCis_objtyp(), [](const TXMLDCis_objtyp& d) { TEXT(d, KOD_OBJTYP); });
    each(c.E_KATEGORIE().IE_KATEGORIE(), [](const TXMLIE_KATEGORIE& i) {
        INT(i, ID);
        TEXT(i, POPIS);
        INT(i, PORADI);
    });
    each(c.E_KATEGORIE().DE_KATEGORIE(), [](const TXMLDE_KATEGORIE& d) { INT(d, ID); });
    each(c.E_KAT_STROM().IE_KAT_STROM(), [](const TXMLIE_KAT_STROM& i) {
        INT(i, ID);
        INT(i, ID_PARENT);
        INT(i, ID_KATEGORIE);
    });
    each(c.E_KAT_STROM().DE_KAT_STROM(), [](const TXMLDE_KAT_STROM& d) { INT(d, ID); });
}

void walkZbozi(const TXMLZboziTyp& z) {
    each(z.Karty().IKarta(), [](const TXMLIKarta& k) {
        INT(k, KOD_ZBO);
        TEXT(k, NAZEV);
        INT(k, VOLNO);
        DECIMAL(k, CENA);
        INT(k, AKTIV);
        INT(k, KOD_VYR);
        TEXT(k, KOD_CEN);
        INT(k, KOD_DRU);
        TEXT(k, KOD_CSK);
        INT(k, DPH);
        INT(k, VOLNE);
        INT(k, BALENI1);
        TEXT(k, KOD_OBJTYP);
        TEXT(k, KOD_PRI);
        TEXT(k, NAZEV_DOPL);
        TEXT(k, LOGICKEH);
        TEXT(k, INFO);
        INT(k, KOD_ZBO_POKR);
        TEXT(k, FOTO);
        INT(k, IS_FOTO);
    });
    each(z.Karty().DKarta(), [](const TXMLDKarta& d) { INT(d, KOD_ZBO); });
    each(z.Nahrady().INahrada(), [](const TXMLINahrada& n) {
        INT(n, ID);
        INT(n, KOD_ZBO);
        INT(n, KOD_ZBO_NAHR);
        TEXT(n, POZN_NAHR);
    });
    each(z.Nahrady().DNahrada(), [](const TXMLDNahrada& d) { INT(d, ID); });
    each(z.Kategorie().IKategorie(), [](const TXMLIKategorie& k) {
        // The category ID is read as text here, unlike the integer IDs of the other lists.
        TEXT(k, ID);
        INT(k, KOD_ZBO);
        INT(k, ID_KAT_STROM);
    });
    each(z.Kategorie().DKategorie(), [](const TXMLDKategorie& d) { TEXT(d, ID); });
    each(z.Stavy(), [](const TXMLStavZbozi& s) {
        INT(s, KOD_ZBO);
        INT(s, VOLNO);
    });
}

void walkAktualizace(const TXMLAktualizace& a) {
    // An update reuses the walkers of the standalone roots for its sections (UserInfo, Cenik,
    // Statistiky, Faktury, ClientPrg, Rabats), so both paths see the same checks.
    DATE(a, Datum);
    walkUserInfo(a.UserInfo());
    walkCiselniky(a.Ciselniky());
    each(a.Vyrobci().IVyrobce(), [](const TXMLIVyrobce& v) {
        INT(v, KOD_VYR);
        TEXT(v, NAZEV);
        INT(v, AKTIVA);
    });
    each(a.Vyrobci().DVyrobce(), [](const TXMLDVyrobce& d) { INT(d, KOD_VYR); });
    walkZbozi(a.Zbozi());
    walkStatistiky(a.Statistiky());
    walkCenik(a.Cenik());
    walkFaktury(a.Faktury());
    walkRabaty(a.Rabaty());
    // ExtStavy is held in a local because it is read twice: for its DATUM_SQL field and as its own
    // item list.
    const TXMLExtStavyTyp ext = a.ExtStavy();
    TEXT(ext, DATUM_SQL);
    each(ext, [](const TXMLEStavyKarta& e) {
        INT(e, KOD_ZBO_CENTRAL);
        INT(e, VOLNO);
        DECIMAL(e, CENA);
        TEXT(e, NAZEV);
    });
    walkClientPrg(a.ClientPrg());
    walkRabats(a.Rabats());
    walkFakturaInfo(a.FakturaInfo());
    each(a.AtributyZbozi().Atributy(), [](const TXMLAtributyList& l) {
        INT(l, ID);
        TEXT(l, POPIS);
        TEXT(l, TYP);
        TEXT(l, MJ);
    });
    each(a.AtributyZbozi().ZboziAtributy(), [](const TXMLAtributyZboziList& l) {
        INT(l, ID);
        INT(l, KOD_ZBO);
        INT(l, ID_ATRIBUT);
        TEXT(l, HODNOTA);
    });
}

void walkOrder(const TXMLOrderTyp& o) {
    INT(o, EL_N);
    TEXT(o, POZN);
    // Items to add are read in full; items to delete carry only ID_VYDEJ.
    each(o.IPolozka(), [](const TXMLIPolozka& p) {
        INT(p, KOD_ZBO);
        INT(p, POCET);
        INT(p, EVIDOVAT);
    });
    each(o.DPolozka(), [](const TXMLDPolozka& p) { INT(p, ID_VYDEJ); });
}

void walkOrderReply(const TXMLOrderReplyTyp& r) {
    INT(r, EL_N);
    // The reply view is itself the list of items, read after its EL_N.
    each(r, [](const TXMLPolozka& p) {
        INT(p, ID_VYDEJ);
        INT(p, KOD_ZBO);
        INT(p, POCET);
        TEXT(p, SARZE);
        DATE(p, EXPIRACE);
        INT(p, DLUH);
        INT(p, RABAT);
    });
}

void walkOrderInfo(const TXMLOrderInfo& o) {
    INT(o, EL_N);
    TEXT(o, POZN);
    INT(o, EL_N_DLUH);
    INT(o, POCET_POL);
}

void walkEvidPol(const TXMLEvidPolTyp& e) {
    INT(e, EL_N);
    // Each item has its own EL_N besides the list's, and both are read.
    each(e, [](const TXMLEvidPolozka& p) {
        INT(p, ID_VYDEJ);
        INT(p, EL_N);
        INT(p, KOD_ZBO);
        INT(p, POCET);
        TEXT(p, SARZE);
        DATE(p, EXPIRACE);
        INT(p, RABAT);
        DATE(p, DATUM);
        INT(p, DLUH);
    });
}

void walkRemoteSql(const TXMLRemoteSql& r) {
    // Each remote SQL item is read as text only; the SQL is not run.
    each(r, [](const TXMLItems& i) {
        INT(i, ID);
        TEXT(i, INFO);
        TEXT(i, SQL);
    });
}

} // namespace

void CheckFitted(const QString& value) {
    // FitToWindows1250 reports through replaced whether it had to substitute any character.
    bool replaced = false;
    const QString fitted = util::FitToWindows1250(value, &replaced);
    // Whatever the input, the fitted text must be representable in Windows-1250.
    if (!util::FitsWindows1250(fitted))
        fault("fitted text does not fit", value);
    // Without a reported replacement, fitting may only normalize: for example an e followed by a
    // combining acute must come back as the single precomposed character, equal to the NFC form of
    // the input.
    if (!replaced && fitted != value.normalized(QString::NormalizationForm_C))
        fault("text changed without a replacement", value);
}

void WalkDocument(const XmlDocumentPtr& document) {
    // A document without a root gives an empty name, which matches no known root and takes the
    // final branch.
    const pugi::xml_node root = document->root();
    const char* name = root ? root.name() : "";
    // Names are compared exactly and case-sensitively, so a root differing only in case also goes
    // to the final branch.
    if (!std::strcmp(name, "Message"))
        walkMessage(BindMessage(document));
    else if (!std::strcmp(name, "Aktualizace"))
        walkAktualizace(BindAktualizace(document));
    else if (!std::strcmp(name, "Cenik"))
        walkCenik(BindCenik(document));
    else if (!std::strcmp(name, "UserInfo"))
        walkUserInfo(BindUserInfo(document));
    else if (!std::strcmp(name, "Statistiky"))
        walkStatistiky(BindStatistiky(document));
    else if (!std::strcmp(name, "Faktury"))
        walkFaktury(BindFaktury(document));
    else if (!std::strcmp(name, "Rabats"))
        walkRabats(BindRabats(document));
    else if (!std::strcmp(name, "ClientPrg"))
        walkClientPrg(BindClientPrg(document));
    else if (!std::strcmp(name, "Order"))
        walkOrder(BindOrder(document));
    else if (!std::strcmp(name, "OrderReply"))
        walkOrderReply(BindOrderReply(document));
    else if (!std::strcmp(name, "OrderInfo"))
        walkOrderInfo(BindOrderInfo(document));
    else if (!std::strcmp(name, "EvidPol"))
        walkEvidPol(BindEvidPol(document));
    else if (!std::strcmp(name, "RemoteSql"))
        walkRemoteSql(BindRemoteSql(document));
    else {
        // A root of another name is refused by every view.
        try {
            // Binding a root of an unknown name as a Message must throw ConversionError; returning
            // normally is a fault, and any other exception type escapes WalkDocument.
            BindMessage(document);
            fault("a root of another name was viewed as a Message", QString::fromUtf8(name));
        } catch (const ConversionError&) {
        }
    }
}

} // namespace fuzzing
