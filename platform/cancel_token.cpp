/*
 * Carries one cancellation from a source to the tokens and linked sources made from it. A source
 * and its tokens share one state, which holds the flag, the reason and the pending callbacks.
 * Cancelling sets the flag and the reason first, then runs the callbacks synchronously in order of
 * registration.
 */
#include "platform/cancel_token.h"

#include <map>
#include <vector>

namespace corvane::platform {
namespace detail {

struct CancelState {
    bool cancelled = false;
    QString reason;
    int nextId = 1;
    std::map<int, std::function<void()>> callbacks;
};

}  // namespace detail

bool CancelToken::isCancelled() const { return m_state && m_state->cancelled; }

QString CancelToken::reason() const { return m_state ? m_state->reason : QString(); }

int CancelToken::onCancel(std::function<void()> callback) const {
    if (!m_state) return 0;
    if (m_state->cancelled) {
        callback();
        return 0;
    }
    const int id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return id;
}

void CancelToken::removeCallback(int id) const {
    if (m_state) m_state->callbacks.erase(id);
}

CancelSource::CancelSource() : m_state(std::make_shared<detail::CancelState>()) {}

CancelToken CancelSource::token() const { return CancelToken(m_state); }

void CancelSource::cancel(const QString& reason) {
    if (m_state->cancelled) return;
    m_state->cancelled = true;
    m_state->reason = reason;
    // Callbacks may remove other registrations or drop the last source; hold the state.
    auto keep = m_state;
    // The flag is already set, so a callback that calls onCancel here runs its new callback at
    // once and leaves this map unchanged during the loop.
    auto callbacks = std::move(keep->callbacks);
    keep->callbacks.clear();
    for (auto& [id, cb] : callbacks) cb();
}

bool CancelSource::isCancelled() const { return m_state->cancelled; }

CancelSource CancelSource::linkedTo(const std::vector<CancelToken>& parents) {
    CancelSource child;
    std::weak_ptr<detail::CancelState> weak = child.m_state;
    for (const auto& parent : parents) {
        // Weak both ways: the parent's callback must not keep either state alive.
        std::weak_ptr<detail::CancelState> weakParent = parent.m_state;
        // A parent that is already cancelled runs this at once, so the child comes back cancelled;
        // with two such parents the first one's reason stays.
        parent.onCancel([weak, weakParent] {
            auto s = weak.lock();
            if (!s) return;
            CancelSource relay;
            relay.m_state = s;
            const auto p = weakParent.lock();
            relay.cancel(p ? p->reason : QString());
        });
    }
    return child;
}

}  // namespace corvane::platform
