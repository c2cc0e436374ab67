#pragma once

#include "platform/clock.h"

#include <QObject>

namespace corvane {

// The 60 s wait before another SMS code may be asked for, ticking once a second on the clock.
class LoginCodeCountdown : public QObject {
    Q_OBJECT

public:
    static constexpr int kSeconds = 60;

    explicit LoginCodeCountdown(platform::Clock& clock, QObject* parent = nullptr);

    // Restarts at 60; any running countdown is dropped.
    void start();
    void stop();
    int remaining() const { return m_remaining; }
    bool isRunning() const { return m_remaining > 0; }

signals:
    void changed(int remaining);

private:
    void tick();

    platform::Clock& m_clock;
    platform::ClockTimer m_timer;
    int m_remaining = 0;
};

}  // namespace corvane
