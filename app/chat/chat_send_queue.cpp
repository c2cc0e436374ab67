#include "app/chat/chat_send_queue.h"

#include <algorithm>
#include <set>

namespace corvane {
namespace {

bool isSessionRequest(const QString& action) {
    return action == QLatin1String(chat_actions::kMySessions) || action == QLatin1String(chat_actions::kEnterSession) ||
           action == QLatin1String(chat_actions::kLeaveSession);
}

}  // namespace

ChatSendQueue::ChatSendQueue(std::shared_ptr<platform::Clock> clock) : m_clock(std::move(clock)) {}

void ChatSendQueue::enqueue(ChatOutgoingMessage message, QString key) {
    const QString action = chatActionOf(message);
    const auto hasAction = [&action](const Item& item) { return chatActionOf(item.message) == action; };
    // The newest request to enter a session replaces the older ones, so this one is kept.
    if (action == QLatin1String(chat_actions::kEnterSession)) std::erase_if(m_items, hasAction);
    if (isSessionRequest(action) && std::ranges::any_of(m_items, hasAction)) return;
    if (m_items.size() >= std::size_t(kCapacity)) m_items.erase(m_items.begin());
    m_items.push_back(Item{.key = std::move(key), .message = std::move(message), .queuedAt = m_clock->elapsed()});
}

std::vector<ChatSendQueue::Item> ChatSendQueue::drain() {
    const auto now = m_clock->elapsed();
    std::vector<Item> taken;
    std::set<QString> keys;
    for (auto& item : m_items) {
        if (now - item.queuedAt > kMaxAge) continue;
        if (!item.key.isEmpty() && !keys.insert(item.key).second) continue;
        taken.push_back(std::move(item));
    }
    m_items.clear();
    return taken;
}

}  // namespace corvane
