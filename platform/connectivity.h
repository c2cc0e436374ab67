#pragma once

#include <QObject>

namespace corvane::platform {

inline constexpr auto kConnectivityChannel = "corvane/connectivity";

enum class ConnectivityState { online, offline };

// Whether the machine can reach a network. Without a way to tell, it says online, so that
// nothing is refused for want of knowledge.
class Connectivity : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~Connectivity() override = default;

    virtual ConnectivityState state() const = 0;
    bool isOnline() const { return state() == ConnectivityState::online; }

signals:
    void stateChanged(corvane::platform::ConnectivityState state);
};

}  // namespace corvane::platform
