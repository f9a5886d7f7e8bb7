#pragma once

// What the distributor keeps per customer account, and its discount actions.

#include "distributor/Catalog.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace distributor {

struct UserData {
    QString nazev;
    QString ulice;
    QString mesto;
    QString psc;
    QString tel1;
    QString email;
    qint16 op = 1;
    qint32 vipIn = 0;
    qint32 vipOut = 0;
    qint32 vipChange = 0;
};

struct Invoice : Versioned {
    qint32 idFaktura = 0;
    QString doklad;
    QDate datumF;
    QDate datumSpl;
    std::optional<QDate> datumZapl; // none while unpaid
    double sumaDph = 0;
    double sumaUhr = 0;
    qint16 dobropis = 0;
};

struct Turnover {
    int rok = 0, mesic = 0;
    double suma = 0, sumaDph = 0, sumaDphEl = 0, sumaZakl = 0;
    qint32 pocDodavek = 0, pocFakt = 0;
};
struct RangeMonth {
    int rok = 0, mesic = 0;
    qint32 celkPol = 0, celkZbo = 0;
};
struct GoodsMonth {
    int rok = 0, mesic = 0;
    qint32 kodZbo = 0, pocKs = 0;
    double pocetAj = 0, cenaDph = 0;
};
struct ManufacturerMonth {
    int rok = 0, mesic = 0;
    qint32 kodVyr = 0;
    double sumaDph = 0;
};
struct PriceCodeMonth {
    int rok = 0, mesic = 0;
    QString kodCen;
    double sumaDph = 0;
};

struct Statistics {
    std::vector<Turnover> turnover;
    std::vector<RangeMonth> range;
    std::vector<GoodsMonth> goods;
    std::vector<ManufacturerMonth> manufacturers;
    std::vector<PriceCodeMonth> priceCodes;
};

// An item the distributor keeps on record for the account.
struct RegisteredItem {
    qint32 idVydej = 0;
    qint32 elN = 0;
    qint32 kodZbo = 0;
    qint32 pocet = 0;
    QString sarze;
    std::optional<QDate> expirace;
    qint16 rabat = 0;
    QDateTime datum;
    qint16 dluh = 0;
};

struct AccountData {
    QString login;
    qint32 id = 0;
    quint64 priceKey = 0; // makes the account's purchase prices its own
    UserData user;
    std::vector<Invoice> invoices;
    Statistics statistics;
    std::vector<RegisteredItem> registered;
};

// The account's purchase price of a goods: a stable discount off the catalog price.
double PurchasePrice(const Goods& goods, quint64 priceKey);

// Buying enough of the R_ZA goods (pieces times KOEF, ZA_POCET per round) gives the
// R_CO goods.
struct ActionBuy {
    qint32 id = 0;
    qint32 kodZbo = 0;
    double koef = 1;
};
struct ActionGift {
    qint32 id = 0;
    qint32 kodZbo = 0;
    qint32 pocet = 1;
    QString info;
};
struct DiscountAction {
    qint32 id = 0;
    QString popis;
    QDate datumOd;
    QDate datumDo;
    qint32 zaPocet = 1;
    std::vector<ActionBuy> buy;
    std::vector<ActionGift> gifts;

    bool currentOn(const QDate& day) const { return datumOd <= day && day <= datumDo; }
};

} // namespace distributor
