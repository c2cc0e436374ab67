#pragma once

#include "platform/connectivity.h"

namespace corvane::runner {

// Reachability from QNetworkInformation; online when the platform has no backend for it. The
// backend (a plug-in that talks to the system's network service) is loaded on the first
// question, not at start-up, where nobody asks yet.
class QtConnectivity : public platform::Connectivity {
    Q_OBJECT

public:
    QtConnectivity() = default;
    platform::ConnectivityState state() const override;

private:
    void ensureBackend() const;

    mutable bool m_loaded = false;
    mutable platform::ConnectivityState m_state = platform::ConnectivityState::online;
};

}  // namespace corvane::runner
