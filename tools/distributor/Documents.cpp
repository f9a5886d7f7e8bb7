/*
 * Turns the distributor's model (catalog, stock, discount actions, account data and orders) into
 * the XML documents sent in answers. Each Build function creates a fresh document through its
 * typed root view and returns that view's owner document. Tables that can be sent as changes go
 * through writeTable, which filters rows by a window and routes each one to an insert list or a
 * delete list. The other builders write every row they are given. Dates, stamps and decimals all
 * pass through the three formatting helpers, so every document writes them alike.
 */
#include "distributor/Documents.h"

#include "protocol/Aktualizace.h"
#include "protocol/Cenik.h"
#include "protocol/Obchod.h"
#include "protocol/Objednavka.h"
#include "util/ProgramValues.h"

namespace distributor {

using namespace protocol;

// Both date helpers go through the same util::AppFormatSettings object, so all documents share one
// date and one date-time format.
QString FormatDate(const QDate& date) {
    return util::AppFormatSettings().formatDate(date);
}

// The stamp is taken as seconds since the Unix epoch and turned into a QDateTime before it is
// formatted.
QString FormatStamp(Stamp stamp) {
    return util::AppFormatSettings().formatFullDateTime(QDateTime::fromSecsSinceEpoch(stamp));
}

// QString::number does not use the locale, so the separator is always "." with exactly two places:
// 2 gives "2.00" and 3.14159 gives "3.14".
QString FormatDecimal(double value) {
    return QString::number(value, 'f', 2);
}

namespace {

// Walks the rows of one table that belong into an answer: live rows to the insert
// list, deleted ones to the delete list.
template <class Row, class InsertList, class DeleteList, class Insert, class Delete>
void writeTable(const std::vector<Row>& rows, const std::optional<Stamp>& since, InsertList inserts,
                DeleteList deletes, Insert writeInsert, Delete writeDelete) {
    // InWindow decides from the row and the optional since-stamp alone whether a row belongs in
    // the answer. Each admitted row then goes to exactly one of the two lists.
    for (const Row& row : rows) {
        if (!InWindow(row, since))
            continue;
        // A deleted row carries only what writeDelete sets, which in every table here is just the
        // row's key.
        if (row.deleted)
            writeDelete(deletes.Add(), row);
        else
            writeInsert(inserts.Add(), row);
    }
}

// Writes the six code lists into the Ciselniky section. Four of them follow window.since, while
// shop categories and the category tree follow window.categoriesSince, so the two groups can cover
// different windows.
void writeCodeLists(const Catalog& catalog, const CatalogWindow& window, TXMLCiselnikyTyp lists) {
    writeTable(
        catalog.priceListCodes, window.since, lists.Cis_cenik().ICis_cenik(),
        lists.Cis_cenik().DCis_cenik(),
        [](TXMLICis_cenik item, const PriceListCode& row) {
            item.Set_KOD_CEN(row.kodCen);
            item.Set_POPIS(row.popis);
        },
        [](TXMLDCis_cenik item, const PriceListCode& row) { item.Set_KOD_CEN(row.kodCen); });
    writeTable(
        catalog.classEntries, window.since, lists.Cis_dz().ICis_dz(), lists.Cis_dz().DCis_dz(),
        [](TXMLICis_dz item, const ClassEntry& row) {
            item.Set_KOD_DZ(row.kodDz);
            item.Set_POPIS(row.popis);
            item.Set_SKUPINA(row.skupina);
            item.Set_PORADI(row.poradi);
        },
        [](TXMLDCis_dz item, const ClassEntry& row) { item.Set_KOD_DZ(row.kodDz); });
    writeTable(
        catalog.goodsKinds, window.since, lists.Cis_druh().ICis_druh(),
        lists.Cis_druh().DCis_druh(),
        [](TXMLICis_druh item, const GoodsKind& row) {
            item.Set_KOD_DRU(row.kodDru);
            // A goods kind writes four class codes from dz[0] to dz[3] in order, so dz must hold
            // at least four entries.
            item.Set_DZ1(row.dz[0]);
            item.Set_DZ2(row.dz[1]);
            item.Set_DZ3(row.dz[2]);
            item.Set_DZ4(row.dz[3]);
        },
        [](TXMLDCis_druh item, const GoodsKind& row) { item.Set_KOD_DRU(row.kodDru); });
    writeTable(
        catalog.orderTypes, window.since, lists.Cis_objtyp().ICis_objtyp(),
        lists.Cis_objtyp().DCis_objtyp(),
        [](TXMLICis_objtyp item, const OrderType& row) {
            item.Set_KOD_OBJTYP(row.kodObjtyp);
            item.Set_TYP_OBJ(row.typObj);
        },
        [](TXMLDCis_objtyp item, const OrderType& row) { item.Set_KOD_OBJTYP(row.kodObjtyp); });
    writeTable(
        catalog.categories, window.categoriesSince, lists.E_KATEGORIE().IE_KATEGORIE(),
        lists.E_KATEGORIE().DE_KATEGORIE(),
        [](TXMLIE_KATEGORIE item, const ShopCategory& row) {
            item.Set_ID(row.id);
            item.Set_POPIS(row.popis);
            item.Set_PORADI(row.poradi);
        },
        [](TXMLDE_KATEGORIE item, const ShopCategory& row) { item.Set_ID(row.id); });
    writeTable(
        catalog.treeNodes, window.categoriesSince, lists.E_KAT_STROM().IE_KAT_STROM(),
        lists.E_KAT_STROM().DE_KAT_STROM(),
        [](TXMLIE_KAT_STROM item, const TreeNode& row) {
            item.Set_ID(row.id);
            item.Set_ID_PARENT(row.idParent);
            item.Set_ID_KATEGORIE(row.idKategorie);
        },
        [](TXMLDE_KAT_STROM item, const TreeNode& row) { item.Set_ID(row.id); });
}

// Fills one live goods card. The free quantity comes in as volno from the stock, not from the
// catalog row.
void writeGoodsCard(TXMLIKarta card, const Goods& goods, qint32 volno,
                    const std::vector<QString>& pictures) {
    card.Set_KOD_ZBO(goods.kodZbo);
    card.Set_NAZEV(goods.nazev);
    card.Set_VOLNO(volno);
    card.Set_CENA(FormatDecimal(goods.cena));
    card.Set_AKTIV(goods.aktiv);
    card.Set_KOD_VYR(goods.kodVyr);
    card.Set_KOD_CEN(goods.kodCen);
    card.Set_KOD_DRU(goods.kodDru);
    card.Set_KOD_CSK(goods.kodCsk);
    card.Set_DPH(goods.dph);
    card.Set_VOLNE(goods.volne);
    card.Set_BALENI1(goods.baleni1);
    card.Set_KOD_OBJTYP(goods.kodObjtyp);
    card.Set_KOD_PRI(goods.kodPri);
    card.Set_NAZEV_DOPL(goods.nazevDopl);
    card.Set_LOGICKEH(goods.logickeh);
    card.Set_INFO(goods.info);
    card.Set_KOD_ZBO_POKR(goods.kodZboPokr);
    // picture is an index into pictures, and a negative or too large index means no photo. For
    // example, with three pictures, index 2 sets FOTO to pictures[2] and IS_FOTO to 1, while 3 or
    // -1 leaves FOTO unset and sets IS_FOTO to 0.
    const bool hasPicture = goods.picture >= 0 && size_t(goods.picture) < pictures.size();
    if (hasPicture)
        card.Set_FOTO(pictures[size_t(goods.picture)]);
    card.Set_IS_FOTO(hasPicture ? 1 : 0);
}

} // namespace

// Writes the date stamp, code lists, manufacturers, goods cards, substitutes and category
// placements of the window, then the stock snapshot. When counts is non-null it receives the
// number of cards, deletions and stock entries, tallied inside the writeTable callbacks and the
// snapshot loop.
XmlDocumentPtr BuildCatalog(const Catalog& catalog, const Stock& stock,
                            const std::vector<QString>& pictures, const CatalogWindow& window,
                            Stamp datum, CatalogCounts* counts) {
    TXMLAktualizace update = NewAktualizace();
    update.Set_Datum(FormatStamp(datum));
    writeCodeLists(catalog, window, update.Ciselniky());
    TXMLVyrobciTyp makers = update.Vyrobci();
    writeTable(
        catalog.manufacturers, window.since, makers.IVyrobce(), makers.DVyrobce(),
        [](TXMLIVyrobce item, const Manufacturer& row) {
            item.Set_KOD_VYR(row.kodVyr);
            item.Set_NAZEV(row.nazev);
            item.Set_AKTIVA(row.aktiva);
        },
        [](TXMLDVyrobce item, const Manufacturer& row) { item.Set_KOD_VYR(row.kodVyr); });

    TXMLZboziTyp goods = update.Zbozi();
    CatalogCounts written;
    writeTable(
        catalog.goods(), window.since, goods.Karty().IKarta(), goods.Karty().DKarta(),
        [&](TXMLIKarta item, const Goods& row) {
            // The card's VOLNO and the snapshot entry below both call stock.freeQuantity for the
            // same code.
            writeGoodsCard(item, row, stock.freeQuantity(row.kodZbo), pictures);
            ++written.goods;
        },
        [&](TXMLDKarta item, const Goods& row) {
            item.Set_KOD_ZBO(row.kodZbo);
            ++written.deletedGoods;
        });
    writeTable(
        catalog.substitutes, window.since, goods.Nahrady().INahrada(), goods.Nahrady().DNahrada(),
        [](TXMLINahrada item, const Substitute& row) {
            item.Set_ID(row.id);
            item.Set_KOD_ZBO(row.kodZbo);
            item.Set_KOD_ZBO_NAHR(row.kodZboNahr);
            item.Set_POZN_NAHR(row.poznNahr);
        },
        [](TXMLDNahrada item, const Substitute& row) { item.Set_ID(row.id); });
    // Placements of goods in the category tree follow categoriesSince, like the category lists,
    // not the goods window.
    writeTable(
        catalog.placements, window.categoriesSince, goods.Kategorie().IKategorie(),
        goods.Kategorie().DKategorie(),
        [](TXMLIKategorie item, const Placement& row) {
            item.Set_ID(row.id);
            item.Set_KOD_ZBO(row.kodZbo);
            item.Set_ID_KAT_STROM(row.idKatStrom);
        },
        [](TXMLDKategorie item, const Placement& row) { item.Set_ID(row.id); });

    // The stock snapshot is complete whatever the window: goods missing from it have none.
    TXMLStavyTyp snapshot = goods.Stavy();
    // Walks every goods row, not only the window. Deleted goods count as 0, and any goods with
    // zero or negative free quantity is left out. For example, freeQuantity 5 yields an entry and
    // 0 yields none.
    for (const Goods& row : catalog.goods()) {
        const qint32 volno = row.deleted ? 0 : stock.freeQuantity(row.kodZbo);
        if (volno <= 0)
            continue;
        TXMLStavZbozi entry = snapshot.Add();
        entry.Set_KOD_ZBO(row.kodZbo);
        entry.Set_VOLNO(volno);
        ++written.stock;
    }
    // The caller's struct is written once, after every section is built.
    if (counts)
        *counts = written;
    return update.ownerDocument();
}

// Lists every live goods whatever the window, priced by PurchasePrice from that goods and the
// account's priceKey. Deleted goods get no row.
XmlDocumentPtr BuildPriceList(const Catalog& catalog, quint64 priceKey) {
    TXMLCenikTyp prices = NewCenik();
    for (const Goods& goods : catalog.goods()) {
        if (goods.deleted)
            continue;
        TXMLCeny price = prices.Add();
        price.Set_KOD_ZBO(goods.kodZbo);
        price.Set_CENA(FormatDecimal(PurchasePrice(goods, priceKey)));
    }
    return prices.ownerDocument();
}

// Flattens each action into one RABAT row, its buy rows into R_ZA and its gift rows into R_CO,
// with both kinds of row linked back through ID_RAB. ReadDiscountActions in the folder source
// rebuilds actions from this same layout.
XmlDocumentPtr BuildDiscounts(const std::vector<DiscountAction>& actions) {
    TXMLRabatsTyp discounts = NewRabats();
    TXMLTRABAT rabat = discounts.RABAT();
    TXMLTR_CO gifts = discounts.R_CO();
    TXMLTR_ZA buys = discounts.R_ZA();
    for (const DiscountAction& action : actions) {
        TXMLRABAT item = rabat.Add();
        item.Set_ID(action.id);
        item.Set_POPIS(action.popis);
        item.Set_DATUM_OD(FormatDate(action.datumOd));
        item.Set_DATUM_DO(FormatDate(action.datumDo));
        item.Set_ZA_POCET(action.zaPocet);
        for (const ActionBuy& buy : action.buy) {
            TXMLR_ZA row = buys.Add();
            row.Set_ID(buy.id);
            row.Set_ID_RAB(action.id);
            row.Set_KOD_ZBO(buy.kodZbo);
            row.Set_KOEF(FormatDecimal(buy.koef));
        }
        for (const ActionGift& gift : action.gifts) {
            TXMLR_CO row = gifts.Add();
            row.Set_ID(gift.id);
            row.Set_ID_RAB(action.id);
            row.Set_KOD_ZBO(gift.kodZbo);
            row.Set_POCET(gift.pocet);
            row.Set_INFO(gift.info);
        }
    }
    return discounts.ownerDocument();
}

// The list's own EL_N is always 0, and each entry carries its own EL_N. An item with no expiry
// gets an empty EXPIRACE, and one with an invalid datum gets an empty DATUM.
XmlDocumentPtr BuildRegisteredItems(const std::vector<RegisteredItem>& items) {
    TXMLEvidPolTyp list = NewEvidPol();
    list.Set_EL_N(0);
    for (const RegisteredItem& item : items) {
        TXMLEvidPolozka entry = list.Add();
        entry.Set_ID_VYDEJ(item.idVydej);
        entry.Set_EL_N(item.elN);
        entry.Set_KOD_ZBO(item.kodZbo);
        entry.Set_POCET(item.pocet);
        entry.Set_SARZE(item.sarze);
        entry.Set_EXPIRACE(item.expirace ? FormatDate(*item.expirace) : QString());
        entry.Set_RABAT(item.rabat);
        entry.Set_DATUM(item.datum.isValid()
                            ? util::AppFormatSettings().formatFullDateTime(item.datum)
                            : QString());
        entry.Set_DLUH(item.dluh);
    }
    return list.ownerDocument();
}

// Writes the five monthly sections in the order of the given vectors, with no sorting or
// filtering. Sums go through FormatDecimal and counts are written as integers.
XmlDocumentPtr BuildStatistics(const Statistics& statistics, qint32 accountId, Stamp datum) {
    TXMLStatistikyTyp stats = NewStatistiky();
    stats.Set_KOD_ICZ(accountId);
    stats.Set_DATUM(FormatStamp(datum));
    TXMLObraty turnover = stats.Obraty();
    for (const Turnover& month : statistics.turnover) {
        TXMLObrat row = turnover.Add();
        row.Set_ROK(month.rok);
        row.Set_MESIC(month.mesic);
        row.Set_SUMA(FormatDecimal(month.suma));
        row.Set_SUMA_DPH(FormatDecimal(month.sumaDph));
        row.Set_SUMA_DPH_EL(FormatDecimal(month.sumaDphEl));
        row.Set_SUMA_ZAKL(FormatDecimal(month.sumaZakl));
        row.Set_POC_DODAVEK(month.pocDodavek);
        row.Set_POC_FAKT(month.pocFakt);
    }
    TXMLSortimenty range = stats.Sortimenty();
    for (const RangeMonth& month : statistics.range) {
        TXMLSortiment row = range.Add();
        row.Set_ROK(month.rok);
        row.Set_MESIC(month.mesic);
        row.Set_CELK_POL(month.celkPol);
        row.Set_CELK_ZBO(month.celkZbo);
    }
    TXMLSortimenty_zbo goods = stats.Sortimenty_zbo();
    for (const GoodsMonth& month : statistics.goods) {
        TXMLSortiment_zbo row = goods.Add();
        row.Set_ROK(month.rok);
        row.Set_MESIC(month.mesic);
        row.Set_KOD_ZBO(month.kodZbo);
        row.Set_POC_KS(month.pocKs);
        row.Set_POCET_AJ(FormatDecimal(month.pocetAj));
        row.Set_CENA_DPH(FormatDecimal(month.cenaDph));
    }
    TXMLSortimenty_vyr makers = stats.Sortimenty_vyr();
    for (const ManufacturerMonth& month : statistics.manufacturers) {
        TXMLSortiment_vyr row = makers.Add();
        row.Set_ROK(month.rok);
        row.Set_MESIC(month.mesic);
        row.Set_KOD_VYR(month.kodVyr);
        row.Set_SUMA_DPH(FormatDecimal(month.sumaDph));
    }
    TXMLSortimenty_cen codes = stats.Sortimenty_cen();
    for (const PriceCodeMonth& month : statistics.priceCodes) {
        TXMLSortiment_cen row = codes.Add();
        row.Set_ROK(month.rok);
        row.Set_MESIC(month.mesic);
        row.Set_KOD_CEN(month.kodCen);
        row.Set_SUMA_DPH(FormatDecimal(month.sumaDph));
    }
    return stats.ownerDocument();
}

// ID is the accountId argument. Every other field is copied unchanged from user.
XmlDocumentPtr BuildUserInfo(const UserData& user, qint32 accountId) {
    TXMLUserInfoTyp info = NewUserInfo();
    info.Set_ID(accountId);
    info.Set_NAZEV(user.nazev);
    info.Set_ULICE(user.ulice);
    info.Set_MESTO(user.mesto);
    info.Set_PSC(user.psc);
    info.Set_TEL1(user.tel1);
    info.Set_EMAIL(user.email);
    info.Set_OP(user.op);
    info.Set_VIP_IN(user.vipIn);
    info.Set_VIP_OUT(user.vipOut);
    info.Set_VIP_CHANGE(user.vipChange);
    return info.ownerDocument();
}

// Invoices use the same windowing as catalog tables, and deleted invoices are sent by id only. An
// invoice without datumZapl gets an empty DATUM_ZAPL.
XmlDocumentPtr BuildInvoices(const std::vector<Invoice>& invoices,
                             const std::optional<Stamp>& since, Stamp datum) {
    TXMLFakturyTyp list = NewFaktury();
    list.Set_DATUM(FormatStamp(datum));
    writeTable(
        invoices, since, list.IFaktura(), list.DFaktura(),
        [](TXMLIFaktura item, const Invoice& row) {
            item.Set_ID_FAKTURA(row.idFaktura);
            item.Set_DOKLAD(row.doklad);
            item.Set_DATUM_F(FormatDate(row.datumF));
            item.Set_DATUM_SPL(FormatDate(row.datumSpl));
            item.Set_DATUM_ZAPL(row.datumZapl ? FormatDate(*row.datumZapl) : QString());
            item.Set_SUMA_DPH(FormatDecimal(row.sumaDph));
            item.Set_SUMA_UHR(FormatDecimal(row.sumaUhr));
            item.Set_DOBROPIS(row.dobropis);
        },
        [](TXMLDFaktura item, const Invoice& row) { item.Set_ID_FAKTURA(row.idFaktura); });
    return list.ownerDocument();
}

// Each line of the order becomes one Polozka, and lines without an expiry get an empty EXPIRACE.
XmlDocumentPtr BuildOrderReply(const Order& order) {
    TXMLOrderReplyTyp reply = NewOrderReply();
    reply.Set_EL_N(order.elN);
    for (const OrderLine& line : order.lines) {
        TXMLPolozka item = reply.Add();
        item.Set_ID_VYDEJ(line.idVydej);
        item.Set_KOD_ZBO(line.kodZbo);
        item.Set_POCET(line.pocet);
        item.Set_SARZE(line.sarze);
        item.Set_EXPIRACE(line.expirace ? FormatDate(*line.expirace) : QString());
        item.Set_DLUH(line.dluh);
        item.Set_RABAT(line.rabat);
    }
    return reply.ownerDocument();
}

// Summarises an order without its lines: POCET_POL is the number of lines, narrowed to qint32.
XmlDocumentPtr BuildOrderInfo(const Order& order) {
    TXMLOrderInfo info = NewOrderInfo();
    info.Set_EL_N(order.elN);
    info.Set_POZN(order.pozn);
    info.Set_EL_N_DLUH(order.elNDluh);
    info.Set_POCET_POL(qint32(order.lines.size()));
    return info.ownerDocument();
}

} // namespace distributor
