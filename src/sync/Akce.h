#pragma once

#include "protocol/Message.h"

#include <memory>
#include <vector>

namespace synchro {

// The one queue of requests for the server session. It owns its messages; a
// message whose TEXT is already queued is dropped, so the captions act as keys
// (each update kind has a fixed one, each order's carry its number).
class TAkce {
public:
    TAkce() = default;
    TAkce(const TAkce&) = delete;
    TAkce& operator=(const TAkce&) = delete;

    // Takes the message; returns false when it was dropped as a duplicate.
    bool Add(std::unique_ptr<protocol::TIMessage> message);
    void Delete(int index);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    protocol::TIMessage& Item(int index) const;
    // Where the message is queued; -1 when it is not (any more).
    int IndexOf(const protocol::TIMessage* message) const;
    // Captions (TEXT) of the queued messages, in order.
    QStringList Texts() const;

private:
    std::vector<std::unique_ptr<protocol::TIMessage>> m_items;
};

} // namespace synchro
