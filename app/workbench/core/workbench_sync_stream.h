/*
 * Hands values to listeners in the order they registered, on the caller's stack. Stream and
 * Subscription meet in one Core: the stream owns it, while a Subscription watches it through a
 * weak_ptr and names its listener by id. As listeners may change the map while they are being
 * called, add() walks a copy of the ids and close() empties the map before it calls anyone.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

// A broadcast of values to listeners, delivered synchronously inside add(); close() ends it and
// tells every listener. A listener may cancel itself or others while it is being called.
template <class T>
class WorkbenchSyncStream {
    struct Listener {
        std::function<void(const T&)> onValue;
        std::function<void()> onDone;
    };
    struct Core {
        std::map<int, Listener> listeners;
        // Starts at 1 because an id of 0 marks a Subscription without a listener.
        int nextId = 1;
        bool closed = false;
    };

public:
    // Cancels its listener when destroyed or reset; safe to outlive the stream.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<Core> core, int id) : m_core(std::move(core)), m_id(id) {}
        Subscription(Subscription&& other) noexcept
            : m_core(std::move(other.m_core)), m_id(std::exchange(other.m_id, 0)) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                // The listener held so far is cancelled first; otherwise it would stay registered
                // with nothing left to cancel it.
                reset();
                m_core = std::move(other.m_core);
                m_id = std::exchange(other.m_id, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        void reset() {
            if (const auto core = m_core.lock(); core && m_id != 0) core->listeners.erase(m_id);
            m_core.reset();
            m_id = 0;
        }
        bool isActive() const {
            const auto core = m_core.lock();
            return core && core->listeners.contains(m_id);
        }

    private:
        std::weak_ptr<Core> m_core;
        int m_id = 0;
    };

    WorkbenchSyncStream() = default;
    WorkbenchSyncStream(const WorkbenchSyncStream&) = delete;
    WorkbenchSyncStream& operator=(const WorkbenchSyncStream&) = delete;

    // A listener of a closed stream hears its end at once.
    [[nodiscard]] Subscription listen(std::function<void(const T&)> onValue, std::function<void()> onDone = {}) {
        if (m_core->closed) {
            if (onDone) onDone();
            return {};
        }
        const int id = m_core->nextId++;
        m_core->listeners.emplace(id, Listener{std::move(onValue), std::move(onDone)});
        return Subscription(m_core, id);
    }

    void add(const T& value) {
        if (m_core->closed) return;
        // Keeps the Core alive if a listener destroys the stream during the loop.
        const auto core = m_core;
        for (const int id : idsOf(*core)) {
            const auto it = core->listeners.find(id);
            // Cancelled earlier in this round, or the stream was closed. A listener added during
            // the round is not among the copied ids and first hears the next value.
            if (it == core->listeners.end()) continue;
            // A copy, since a listener that cancels itself erases the stored function while it is
            // running.
            const auto onValue = it->second.onValue;
            if (onValue) onValue(value);
        }
    }

    void close() {
        if (m_core->closed) return;
        m_core->closed = true;
        // Moved out first, so an onDone that resets its Subscription finds nothing to erase and
        // the loop's iterators stay valid.
        auto listeners = std::exchange(m_core->listeners, {});
        for (auto& [id, listener] : listeners)
            if (listener.onDone) listener.onDone();
    }

    bool isClosed() const { return m_core->closed; }
    std::size_t listenerCount() const { return m_core->listeners.size(); }

private:
    static std::vector<int> idsOf(const Core& core) {
        std::vector<int> ids;
        ids.reserve(core.listeners.size());
        for (const auto& [id, listener] : core.listeners) ids.push_back(id);
        return ids;
    }

    std::shared_ptr<Core> m_core = std::make_shared<Core>();
};

}  // namespace corvane
