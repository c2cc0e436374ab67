#pragma once

#include "platform/clock.h"
#include "platform/logger.h"

#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace corvane {

// Gathers items for the chat cache so a burst of incoming messages becomes one write: the items
// go to the sink together 16 ms after the first one, or at once when 10 are waiting. It never
// looks into its items. Single-threaded, on the clock's timers.
template <typename Item>
class ChatCacheWriteBuffer {
public:
    static constexpr int kBatchLimit = 10;
    static constexpr std::chrono::milliseconds kDelay{16};

    using Sink = std::function<void(QList<Item>)>;

    ChatCacheWriteBuffer(std::shared_ptr<platform::Clock> clock, Sink sink)
        : m_clock(std::move(clock)), m_sink(std::move(sink)) {}
    ChatCacheWriteBuffer(const ChatCacheWriteBuffer&) = delete;
    ChatCacheWriteBuffer& operator=(const ChatCacheWriteBuffer&) = delete;

    void add(Item item) {
        if (m_disposed) return;
        m_items.push_back(std::move(item));
        if (m_items.size() >= kBatchLimit) {
            flush();
        } else if (!m_timer.isActive()) {
            startTimer();
        }
    }

    void flush() {
        // Reached again through the sink: the running flush sees to what arrived meanwhile.
        if (m_flushing) return;
        m_timer.cancel();
        if (m_items.isEmpty() || m_disposed) return;
        m_flushing = true;
        QList<Item> batch = std::exchange(m_items, {});
        try {
            m_sink(std::move(batch));
        } catch (const std::exception& error) {
            // The sink writes a cache; its failure must not stop the chat that feeds it.
            platform::logDebug(QStringLiteral("ChatCacheWriteBuffer"),
                               QStringLiteral("[ChatCache] sink failed: ") + QString::fromUtf8(error.what()));
        }
        m_flushing = false;
        // What the sink added waits its own 16 ms instead of waiting for the next item.
        if (!m_items.isEmpty() && !m_disposed) startTimer();
    }

    // Drops what waits; later items are ignored.
    void dispose() {
        m_disposed = true;
        m_timer.cancel();
        m_items.clear();
    }

    bool isDisposed() const { return m_disposed; }
    int pendingCount() const { return int(m_items.size()); }
    bool hasPendingTimer() const { return m_timer.isActive(); }

private:
    void startTimer() {
        m_timer = m_clock->singleShot(kDelay, nullptr, [this] { flush(); });
    }

    std::shared_ptr<platform::Clock> m_clock;
    Sink m_sink;
    QList<Item> m_items;
    platform::ClockTimer m_timer;
    bool m_disposed = false;
    bool m_flushing = false;
};

}  // namespace corvane
