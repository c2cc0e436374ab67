/*
 * Counts the resend wait down from kSeconds on a repeating clock timer and emits changed with each
 * new value until it reaches 0 or is stopped.
 */
#include "app/account/login/login_code_countdown.h"

#include <chrono>

namespace corvane {

LoginCodeCountdown::LoginCodeCountdown(platform::Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

void LoginCodeCountdown::start() {
    m_timer.cancel();
    m_remaining = kSeconds;
    m_timer = m_clock.repeating(std::chrono::seconds(1), this, [this] { tick(); });
    emit changed(m_remaining);
}

void LoginCodeCountdown::stop() {
    m_timer.cancel();
    if (m_remaining == 0) return;
    m_remaining = 0;
    emit changed(0);
}

void LoginCodeCountdown::tick() {
    // From 2 this branch leaves 1; from 1 the code below cancels the timer and reports 0.
    if (m_remaining > 1) {
        --m_remaining;
        emit changed(m_remaining);
        return;
    }
    m_timer.cancel();
    m_remaining = 0;
    emit changed(0);
}

}  // namespace corvane
