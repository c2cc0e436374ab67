#include "platform/preferences_backend.h"

namespace corvane::platform {

QCoro::Task<PreferenceMap> InMemoryPreferencesBackend::readAll() {
    ++m_readCount;
    if (m_readGate) {
        const auto gate = *m_readGate;
        co_await gate.wait();
    }
    // Whoever released the gate keeps this backend alive; tests own it for the whole case.
    if (m_readFailure) throw PreferencesError(*m_readFailure);
    // A copy, spelled out: QCoro's return_value(U&&) would move from a named member.
    co_return PreferenceMap(m_entries);
}

QCoro::Task<bool> InMemoryPreferencesBackend::set(QString key, PreferenceValue value) {
    if (m_writeFailing) co_return false;
    m_entries[key] = std::move(value);
    co_return true;
}

QCoro::Task<bool> InMemoryPreferencesBackend::remove(QString key) {
    if (m_writeFailing) co_return false;
    m_entries.erase(key);
    co_return true;
}

void InMemoryPreferencesBackend::holdReads() {
    if (!m_readGate) m_readGate.emplace();
}

void InMemoryPreferencesBackend::releaseReads() {
    if (!m_readGate) return;
    auto gate = *m_readGate;
    m_readGate.reset();
    gate.complete();
}

}  // namespace corvane::platform
