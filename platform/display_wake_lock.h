#pragma once

namespace corvane::platform {

inline constexpr auto kDisplayWakeLockChannel = "corvane/display_wake";

// Keeps the display from sleeping while a video plays. Where the system offers no such
// control it only remembers the wish.
class DisplayWakeLock {
public:
    virtual ~DisplayWakeLock() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

}  // namespace corvane::platform
