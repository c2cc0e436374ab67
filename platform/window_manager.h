#pragma once

#include <QCoroTask>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace corvane::platform {

inline constexpr auto kWindowManagerChannel = "corvane/window_manager";

// What may be applied to the window before it is first shown.
struct WindowOptions {
    std::optional<QSize> size;
    std::optional<QSize> minimumSize;
    std::optional<QString> title;
    bool center = false;

    bool operator==(const WindowOptions&) const = default;
};

// The main window, as start-up and screens may drive it. Every call fails with the service's
// own error when the window is gone.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    virtual QCoro::Task<void> ensureInitialized() = 0;
    // Applies the options, then runs onReady once the window can be shown (at once when it
    // already can). Returns when onReady was started; onReady's own work may go on after that.
    virtual QCoro::Task<void> waitUntilReadyToShow(std::optional<WindowOptions> options,
                                                   std::function<void()> onReady) = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<void> restore() = 0;
    // inactive: shown without taking the focus.
    virtual QCoro::Task<void> show(bool inactive) = 0;
    virtual QCoro::Task<void> focus() = 0;
};

}  // namespace corvane::platform
