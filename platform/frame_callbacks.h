#pragma once

#include <functional>

class QWidget;

namespace corvane::platform {

// Runs callback once, on the event loop turn after the first paint of widget or of anything
// inside it (the widget's first frame). Nothing runs when the widget goes away first.
void afterFirstFrame(QWidget* widget, std::function<void()> callback);

}  // namespace corvane::platform
