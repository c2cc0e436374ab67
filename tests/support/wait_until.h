#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace corvane::testing {

// The environment variable that stretches every wait of the tests: 2 doubles them. A busy CI
// machine may set it; the waits end as soon as what they wait for holds, so a larger limit only
// makes a broken test take longer to fail.
inline constexpr char kWaitScaleVariable[] = "CORVANE_TEST_WAIT_SCALE";

// How long a test waits for something real (the stand-in's answer, a coroutine, a decoded
// picture, a repaint): a minute, times the scale.
std::chrono::milliseconds waitLimit();

// Runs the event loop until condition holds; false when it still does not after limit. A
// condition that changes on another thread (the stand-in's) is looked at every few milliseconds.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = waitLimit());

// The window of widget is shown on the screen, or is the active window.
[[nodiscard]] bool waitUntilExposed(QWidget* widget);
[[nodiscard]] bool waitUntilActive(QWidget* widget);

}  // namespace corvane::testing
