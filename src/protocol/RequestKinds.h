#pragma once

// Request kinds of the protocol (the ID of a request Message) and the kinds of
// update the local database records per account. Shared by the client and the
// distributor's server simulator.

#include <QtGlobal>

namespace protocol {

namespace Request {
inline constexpr qint32 Exit = -1;
inline constexpr qint32 PriceList = 7;
inline constexpr qint32 Catalog = 10;
inline constexpr qint32 ProgramVersion = 12;
inline constexpr qint32 Discounts = 16;
inline constexpr qint32 RegisteredItems = 17;
inline constexpr qint32 Statistics = 20;
inline constexpr qint32 UserData = 24;
inline constexpr qint32 Invoices = 30;
inline constexpr qint32 OrderSend = 50;
inline constexpr qint32 OrderComplete = 51;
inline constexpr qint32 Login = 100;
inline constexpr qint32 SystemScripts = 101;
} // namespace Request

// Kinds after whose Message the client sends a document of its own.
inline bool RequestCarriesDocument(qint32 kind) {
    return kind == Request::OrderSend || kind == Request::OrderComplete;
}
// Kinds answered by a reply Message and then a data document.
inline bool RequestHasDataDocument(qint32 kind) {
    return kind != Request::Login && kind != Request::Exit;
}
inline bool IsKnownRequest(qint32 kind) {
    switch (kind) {
    case Request::Exit:
    case Request::PriceList:
    case Request::Catalog:
    case Request::ProgramVersion:
    case Request::Discounts:
    case Request::RegisteredItems:
    case Request::Statistics:
    case Request::UserData:
    case Request::Invoices:
    case Request::OrderSend:
    case Request::OrderComplete:
    case Request::Login:
    case Request::SystemScripts:
        return true;
    default:
        return false;
    }
}

// Kinds of update (ID_CIS_AKT of AKTUALIZACE): the server's date of each goes
// back to the server with the next request of that kind.
namespace UpdateKind {
inline constexpr int Catalog = 1;
inline constexpr int PurchasePrices = 2;
inline constexpr int Statistics = 3;
inline constexpr int Invoices = 4;
inline constexpr int Discounts = 5;
inline constexpr int OrderedItems = 6;
inline constexpr int Categories = 7;
} // namespace UpdateKind

} // namespace protocol
