/*
 * Keeps the session's request queue in order and owns its messages, refusing one whose TEXT
 * matches a queued caption; indexed access throws std::out_of_range outside 0..Count()-1.
 */
#include "Akce.h"

#include <stdexcept>

namespace synchro {

bool TAkce::Add(std::unique_ptr<protocol::TIMessage> message) {
    const QString text = message->Message().TEXT();
    // Linear scan: each Add compares against every queued caption.
    for (const auto& queued : m_items)
        if (queued->Message().TEXT() == text)
            return false;
    m_items.push_back(std::move(message));
    return true;
}

void TAkce::Delete(int index) {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TAkce::Delete: no request at this index");
    // Later requests shift down one index, so held indexes go stale.
    m_items.erase(m_items.begin() + index);
}

protocol::TIMessage& TAkce::Item(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TAkce::Item: no request at this index");
    return *m_items[size_t(index)];
}

int TAkce::IndexOf(const protocol::TIMessage* message) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == message)
            return int(i);
    return -1;
}

QStringList TAkce::Texts() const {
    QStringList texts;
    for (const auto& queued : m_items)
        texts << queued->Message().TEXT();
    return texts;
}

} // namespace synchro
