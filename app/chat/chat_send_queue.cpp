/*
 * Holds outgoing chat messages in one vector, oldest first, until a caller drains them for
 * writing. Adding at either end is followed by a trim from the front, while age is checked only
 * during a drain. An item lost to either limit goes to the drop handler, unless a copy with the
 * same key is still to be sent.
 */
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
    // A waiting request for the list or for leaving keeps its place and first queue time, and the
    // new one is discarded. An enter request finds no match here after the erase above.
    if (isSessionRequest(action) && std::ranges::any_of(m_items, hasAction)) return;
    m_items.push_back(Item{.key = std::move(key), .message = std::move(message), .queuedAt = m_clock->elapsed()});
    keepWithinCapacity();
}

void ChatSendQueue::requeueAtHead(std::vector<Item> items) {
    if (items.empty()) return;
    m_items.insert(m_items.begin(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    keepWithinCapacity();
}

void ChatSendQueue::keepWithinCapacity() {
    if (m_items.size() <= std::size_t(kCapacity)) return;
    const auto excess = m_items.size() - std::size_t(kCapacity);
    // With 98 items queued and 5 requeued at the head the excess is 3, so three of the requeued
    // ones leave. They are out of the queue before the key check, which therefore sees only what
    // stays.
    std::vector<Item> out(std::make_move_iterator(m_items.begin()), std::make_move_iterator(m_items.begin() + excess));
    m_items.erase(m_items.begin(), m_items.begin() + excess);
    for (const auto& item : out) {
        // A later copy of the same message still waits.
        const auto sameKey = [&item](const Item& kept) { return kept.key == item.key; };
        if (item.key.isEmpty() || !std::ranges::any_of(m_items, sameKey)) dropped(item);
    }
}

std::vector<ChatSendQueue::Item> ChatSendQueue::drain() {
    const auto now = m_clock->elapsed();
    std::vector<Item> taken;
    std::vector<Item> expired;
    std::set<QString> keys;
    for (auto& item : m_items) {
        // An item exactly 300 s old still goes out. Expired keys are not recorded here, because an
        // old copy comes first and would suppress a younger one.
        if (now - item.queuedAt > kMaxAge) {
            expired.push_back(std::move(item));
            continue;
        }
        if (!item.key.isEmpty() && !keys.insert(item.key).second) continue;
        taken.push_back(std::move(item));
    }
    m_items.clear();
    for (const auto& item : expired) {
        // A newer copy of the same message still goes out; one of several old ones is told once.
        if (item.key.isEmpty() || keys.insert(item.key).second) dropped(item);
    }
    return taken;
}

void ChatSendQueue::dropped(const Item& item) const {
    if (m_onDropped) m_onDropped(item);
}

}  // namespace corvane
