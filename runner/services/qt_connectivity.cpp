/*
 * Answers from a cached state. The first state() call loads the backend, reads the present
 * reachability and subscribes to changes, which then keep the cache current; before that call
 * stateChanged is not emitted.
 */
#include "runner/services/qt_connectivity.h"

#include <QNetworkInformation>

namespace corvane::runner {

namespace {

platform::ConnectivityState stateOf(QNetworkInformation::Reachability reachability) {
    // Only a plain "disconnected" is offline; an unknown answer must not block the app.
    return reachability == QNetworkInformation::Reachability::Disconnected ? platform::ConnectivityState::offline
                                                                            : platform::ConnectivityState::online;
}

}  // namespace

platform::ConnectivityState QtConnectivity::state() const {
    ensureBackend();
    return m_state;
}

void QtConnectivity::ensureBackend() const {
    if (m_loaded) return;
    // Set first, so a failed load is not repeated; the state then stays online.
    m_loaded = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    auto* information = QNetworkInformation::instance();
    if (!information) return;
    m_state = stateOf(information->reachability());
    // The const state() leads here, but the receiver must be non-const.
    auto* self = const_cast<QtConnectivity*>(this);
    connect(information, &QNetworkInformation::reachabilityChanged, self,
            [self](QNetworkInformation::Reachability reachability) {
                const auto next = stateOf(reachability);
                // Several reachabilities count as online, so a change from Local to Online emits
                // nothing.
                if (next == self->m_state) return;
                self->m_state = next;
                emit self->stateChanged(next);
            });
}

}  // namespace corvane::runner
