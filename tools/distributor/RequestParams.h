#pragma once

// Reading the Params of a request Message.

#include "distributor/Catalog.h"
#include "protocol/Message.h"

#include <QString>
#include <optional>

namespace distributor {

// VALUE of the first Param named exactly `name`; none when there is no such Param.
std::optional<QString> ParamValue(const protocol::TXMLMessage& request, const QString& name);

// A last-update date as the client sends it: the bare word null (or no Param) for
// "never updated", else the date between single quotes, "dd.mm.yyyy hh:nn:ss" or
// "dd.mm.yyyy" at midnight.
struct RequestDate {
    bool valid = true;
    std::optional<Stamp> since; // none: everything
};
RequestDate ParseRequestDate(const std::optional<QString>& value);

} // namespace distributor
