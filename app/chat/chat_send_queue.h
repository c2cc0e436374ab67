#pragma once

#include "app/chat/chat_protocol.h"
#include "platform/clock.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

// Messages waiting for a connection: at most 100, none older than 300 s when written. Session
// requests collapse (one pending "chat.my_sessions" and "chat.leave_session", the newest
// "chat.enter_session"); chat messages keyed by their client message id are written once.
class ChatSendQueue {
public:
    static constexpr int kCapacity = 100;
    static constexpr std::chrono::seconds kMaxAge{300};

    struct Item {
        QString key;  // "" when the sender gave none
        ChatOutgoingMessage message;
        platform::Clock::Duration queuedAt{0};  // on the clock's monotonic time
    };
    // Told of each item that leaves unsent by the limits: pushed out by a newer one or too old
    // when the queue is drained. Collapsed session requests and clear() tell nothing.
    using DropHandler = std::function<void(const Item&)>;

    explicit ChatSendQueue(std::shared_ptr<platform::Clock> clock);

    void setDropHandler(DropHandler handler) { m_onDropped = std::move(handler); }

    void enqueue(ChatOutgoingMessage message, QString key = {});
    // Puts written items whose delivery was not confirmed back before everything queued, in
    // their order and with their first queue time; the capacity then pushes out the oldest.
    void requeueAtHead(std::vector<Item> items);
    // Empties the queue: the items still young enough, oldest first, each key once.
    std::vector<Item> drain();
    void clear() { m_items.clear(); }

    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const std::vector<Item>& items() const { return m_items; }

    platform::Clock::Duration now() const { return m_clock->elapsed(); }

private:
    void keepWithinCapacity();
    void dropped(const Item& item) const;

    std::shared_ptr<platform::Clock> m_clock;
    std::vector<Item> m_items;
    DropHandler m_onDropped;
};

}  // namespace corvane
