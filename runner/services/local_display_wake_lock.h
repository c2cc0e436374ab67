#pragma once

#include "platform/display_wake_lock.h"

#include <memory>

namespace corvane::runner {

// Remembers the wish only: this system offers the program no display-sleep control.
class LocalDisplayWakeLock : public platform::DisplayWakeLock {
public:
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool isEnabled() const override { return m_enabled; }

private:
    bool m_enabled = false;
};

// The display wake lock of this platform (on macOS a power-management assertion).
std::shared_ptr<platform::DisplayWakeLock> createDisplayWakeLock();

}  // namespace corvane::runner
