#pragma once

// The reply codes this server answers with; the request kinds are the protocol's.

#include "protocol/RequestKinds.h"

#include <QtGlobal>

namespace distributor {

namespace Request = protocol::Request;
using protocol::IsKnownRequest;
using protocol::RequestCarriesDocument;
using protocol::RequestHasDataDocument;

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
