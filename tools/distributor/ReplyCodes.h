#pragma once

// Request kinds of the protocol and the reply codes this server answers with.

#include <QtGlobal>

namespace distributor {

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

namespace Reply {
inline constexpr qint32 Ok = 0;
inline constexpr qint32 NoNewerProgram = 1;
inline constexpr qint32 UnknownClient = 2;
inline constexpr qint32 NotLoggedIn = 3;
inline constexpr qint32 BadLogin = 4;
inline constexpr qint32 BadVersion = 5;
inline constexpr qint32 BadDate = 6;
inline constexpr qint32 NoData = 7;
inline constexpr qint32 BadDocument = 8;
inline constexpr qint32 UnknownRequest = 9;
inline constexpr qint32 UnknownOrderSend = 350;
inline constexpr qint32 UnknownOrderComplete = 351;
inline constexpr qint32 OrderAlreadyCompleted = 352;
} // namespace Reply

} // namespace distributor
