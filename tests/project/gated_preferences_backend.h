#pragma once

#include "platform/completer.h"
#include "platform/preferences_backend.h"

#include <QCoroTask>

#include <utility>
#include <vector>

namespace corvane::testing {

// In-memory preferences whose writes can be held open, so that a test sees what other work
// does while a write is under way.
class GatedPreferencesBackend : public platform::InMemoryPreferencesBackend {
public:
    QCoro::Task<bool> set(QString key, platform::PreferenceValue value) override {
        if (m_holding) {
            platform::Completer<void> gate;
            m_gates.push_back(gate);
            co_await gate.wait();
        }
        if (m_refusals > 0) {
            --m_refusals;
            co_return false;
        }
        const bool stored = co_await InMemoryPreferencesBackend::set(std::move(key), std::move(value));
        co_return stored;
    }

    void holdWrites() { m_holding = true; }
    // Lets the held writes go on; later writes are not held.
    void releaseWrites() {
        m_holding = false;
        auto gates = std::exchange(m_gates, {});
        for (auto& gate : gates) gate.complete();
    }
    std::size_t heldWrites() const { return m_gates.size(); }
    // The next count writes store nothing and answer false.
    void refuseWrites(int count) { m_refusals = count; }

private:
    bool m_holding = false;
    int m_refusals = 0;
    std::vector<platform::Completer<void>> m_gates;
};

}  // namespace corvane::testing
